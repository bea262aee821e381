/*
 * Builds the clock controller and attaches its collaborators. The constructor configures both
 * message managers, wires the engine and component events, and encrypts every outgoing frame and
 * decrypts incoming data through one cipher. It also loads the word list and fills the screen
 * context with callbacks into the engine and the data server. Timer and engine handlers are
 * wrapped so that they do nothing until SetHost and SetScreen have both been called. SelectClock
 * then switches the followed clock, and the diagnostic logger exists only when the command line
 * asks for it.
 */
#include "client/clockcontroller.h"

#include "client/clockwords.h"
#include "engine/buykeyvalues.h"
#include "protocol/gatewayroutes.h"
#include "support/versioninfo.h"

#include <QDir>
#include <algorithm>

namespace farbidder::app {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

namespace {

constexpr int kBoardButtons = 48;
constexpr int kDebounceMs = 40;

// Without a board factory in the environment, the buyer board gets a null board.
std::unique_ptr<devices::IButtonBoard> MakeBoard(const TKlokEnvironment& environment)
{
    return environment.Board ? environment.Board() : nullptr;
}

// Matches anywhere in an argument and ignores case, so "-qmxlog" and "/QMXLOG=1" both count.
bool HasSwitch(const QStringList& arguments, QLatin1StringView name)
{
    return std::any_of(arguments.begin(), arguments.end(), [name](const QString& argument) {
        return argument.contains(name, Qt::CaseInsensitive);
    });
}

} // namespace

// environment_ is the first member, so it is moved in before the others; from here on, every
// member reads environment_, because the parameter is already moved from. Each timer gets its own
// Timers() call.
TdmKlok::TdmKlok(serverdata::TdmAsta& asta, TKlokEnvironment environment)
    : environment_(std::move(environment)), asta_(asta), engine_(environment_.Engine),
      localBuyers_(MakeBoard(environment_), environment_.Timers),
      checkAlive_(environment_.Timers()), checkAliveTimeout_(environment_.Timers()),
      relogin_(environment_.Timers())
{
    ConfigureComponents();
    WireEngine();
    engine_.LinkMessageManager(component_, engine::TOmhoogDraaiEngine::OffSiteBuyerRole, "TAV");
    engine_.SetDrukToets(engine::TBuyKeyValues::SpaceBar);
    engine_.SetDenderTijd(kDebounceMs);
    component_.ApplicationVersion =
        support::ApplicationVersion(support::FileVersionText(environment_.ProgramFile));
    protocol::MakeUnicastTcpClient(component_.Connections());
    // Incoming raw data is decrypted in place, and each outgoing frame is encrypted just before it
    // leaves, both with the same cipher_.
    component_.onrawdatain = [this](QByteArray& data) { data = cipher_.Decrypt(data); };
    component_.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    WireComponent();

    words_.Languages = kKlokLanguages;
    words_.Words = KlokWords();
    // One character-set entry for each language, all the same.
    words_.CharSets = QStringList(kKlokLanguages, u"MS Sans Serif,1"_s);
    // environment_.Language counts from 1, while the word list counts from 0: language 1 becomes
    // index 0.
    words_.SetActiveLanguage(environment_.Language - 1);

    context_.StartConnectionMonitor = [this] { StartConnectionMonitor(); };
    context_.StepAt = [this](int price, int defaultStep) {
        return engine_.StepSizeFor(price, defaultStep);
    };
    context_.SetBuyKey = [this](quint16 keyCode) { engine_.SetDrukToets(keyCode); };
    context_.BuyerAllowed = [this](const QByteArray& buyerId, const QByteArray& speciesCode,
                                   int typeCode, std::function<void(bool)> answer) {
        asta_.IsBuyerAllowed(QString::fromLatin1(buyerId), QString::fromLatin1(speciesCode),
                             typeCode, std::move(answer));
    };

    // Guarded by WhenAttached, so a timer that fires before the screen and host are attached is
    // ignored.
    checkAlive_->OnTimeout = WhenAttached([this] { MonitoringPass(true); });
    checkAliveTimeout_->OnTimeout = WhenAttached([this] { CheckAliveAnswerOverdue(); });
    // The re-login timer is one-shot in effect: it stops itself before asking the host to log in.
    relogin_->OnTimeout = WhenAttached([this] {
        relogin_->Stop();
        host_->Login();
    });
    CreateLogger();
}

TdmKlok::~TdmKlok() = default;

void TdmKlok::ConfigureComponents()
{
    component_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component_.Loaded();
    localClock_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    localClock_.SetMessageDelimiter(';');
    localClock_.Loaded();
    // The network interface is applied to every connection of both managers, and only when one is
    // configured.
    if (!environment_.NetworkInterface.isEmpty()) {
        for (messaging::TQMXMessageManager* manager :
             std::initializer_list<messaging::TQMXMessageManager*>{&component_, &localClock_}) {
            for (const auto& connection : manager->Connections())
                connection->NetworkInterface = environment_.NetworkInterface;
        }
    }
    localBuyers_.SetAantalKnoppen(kBoardButtons);
    localBuyers_.SetSerieNr(BoardSerialNumber);
    // Board presses reach only a slave relay; without one they are dropped.
    localBuyers_.OnKoop = [this](devices::TQMX_48DI&, int desk) {
        if (slave_)
            slave_->BoardPress(desk);
    };
}

void TdmKlok::CreateLogger()
{
    // Without the switch no logger exists, and LogLine does nothing.
    if (!HasSwitch(environment_.Engine.Arguments, "QMXLOG"_L1))
        return;
    QDir().mkpath(environment_.Engine.LogDirectory);
    support::LoggerEnvironment loggerEnvironment;
    loggerEnvironment.Now = environment_.Engine.Now;
    loggerEnvironment.Timers = environment_.Timers;
    loggerEnvironment.ProgramFile = environment_.ProgramFile;
    logger_ = std::make_unique<support::TQMX_Logger>(environment_.Engine.LogDirectory,
                                                     std::move(loggerEnvironment));
    logger_->EnableCleanUpTimer(true);
    logger_->SetMode(support::TQMX_BasicLogger::KeepOpen);
    logger_->Level = 0;
    logger_->SetPrefix(u"DIRIRO"_s);
    logger_->SetRetention(7);
}

void TdmKlok::LogLine(messaging::TQMXDataDirection direction, const QByteArray& address,
                      const QByteArray& text)
{
    if (!logger_)
        return;
    static constexpr const char* kDirections[] = {"IN ", "OUT", "---"};
    const auto index = static_cast<size_t>(direction);
    // A direction outside the three-entry table is shown as "---".
    const char* shown = index < std::size(kDirections) ? kDirections[index] : "---";
    // A line reads, for example, "OUT : address :  text".
    logger_->WriteLine(QString::fromLatin1(shown + QByteArray(" : ") + address + " :  " + text));
}

void TdmKlok::SetHost(IKlokHost& host)
{
    host_ = &host;
    // The callbacks read host_ at call time, so they follow the host last set.
    context_.AuctionName = [this](int clock) { return host_->AuctionName(clock); };
    context_.MarkClockButton = [this](int clock, bool highlighted) {
        host_->MarkClockButton(clock, highlighted);
    };
}

void TdmKlok::SetScreen(display::IKlokScherm& screen)
{
    // The logic is built on context_, and a second call replaces the previous logic.
    logic_ = std::make_unique<display::TfrmKloklogic>(context_, screen);
}

void TdmKlok::SetSlaveRelay(IKlokSlaveRelay* relay)
{
    slave_ = relay;
    context_.SlaveMode = relay != nullptr;
}

void TdmKlok::StopClockFollowing()
{
    localBuyers_.SetEnabled(false);
    clockRunning_ = false;
    gatewayBlocked_ = false;
    engine_.StopClock();
}

// Nothing is followed outside a session: a clock button pressed while logged out does nothing.
void TdmKlok::SelectClock(int clock)
{
    // A clock outside 0..2 is ignored.
    if (!Attached() || !LoggedIn || clock < 0 || clock > 2)
        return;
    // The active clock is read back after setting it, so the steps below go by what the screen
    // took rather than by the argument.
    const int previous = Screen().GetActiveClock();
    Screen().SetActiveClock(clock);
    const int current = Screen().GetActiveClock();
    // Going from no clock to a clock drops any pending line check and measures the line at once
    // for the new clock.
    if (previous == 0 && current != 0) {
        ForgetLineCheck();
        StartConnectionMonitor();
    }
    if (previous == current)
        return;
    logic_->ClearLots();
    const QByteArray& own = Login.OwnBuyerNetworkId;
    // A clock left behind has its gateway cluster id passed to LinkApplication as a GEngine
    // application.
    if (previous != 0)
        component_.LinkApplication(1, own, TClockApplicationType::GEngine,
                                   context_.Clock(previous).GatewayClusterId);
    // Stepping stays off until the next KlokStart, and the previous clock's gateway block no
    // longer applies.
    clockSteppingEnabled_ = false;
    gatewayBlocked_ = false;
    component_.SendClockChange(Login.CentralNetworkId, own, previous, current, true);
    // Clocks is indexed 0..2, including 0. From 1 to 2, for example: Clocks[1] is deselected,
    // Clocks[2] is selected, and clock 2's buyer data is applied.
    context_.Clocks[previous].Selected = false;
    context_.Clocks[current].Selected = true;
    ApplyBuyerData(current);
    Screen().RefreshHeader();
}

} // namespace farbidder::app
