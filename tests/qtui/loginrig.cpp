/*
 * Builds the test rig for the buyer client's log-in. ScriptedLoginForms answers the log-in form
 * from a queue of passwords. LoginRig is a client wired to fake timers, its own settings folder
 * and a chosen network interface. LoginHallTest starts a hall on private addresses and hands out
 * clients pointed at it. The forms answer AskForLogin on a zero-delay timer, so the log-in gets
 * its answer only after the event loop runs again. LoginHallTest needs Configure before StartHall
 * and NewClient, because both read the block, net and configuration that Configure stores.
 */
#include "loginrig.h"

#include "uisupport/wordlists.h"
#include "common/eventloop.h"
#include "common/quickhall.h"

#include <QTimer>

namespace farbidder::test {

using namespace Qt::StringLiterals;

ScriptedLoginForms::ScriptedLoginForms(support::TRegInst& settings) : settings_(settings)
{
    app::LoadWordList(words_, u"frm_connect"_s, 4);
    // The settings hold the language counted from 1, while the word list counts from 0: Language 2
    // selects index 1.
    words_.SetActiveLanguage(settings_.Language - 1);
}

// What pressing connect on the log-in form leaves in the settings.
void ScriptedLoginForms::AskForLogin(std::function<void(bool connect)> answer)
{
    ++Asked;
    // Queuing on context_ keeps the answer out of the log-in's own call, and Qt drops a pending
    // answer once context_ is destroyed with the forms.
    QTimer::singleShot(0, &context_, [this, answer = std::move(answer)] {
        // An empty queue answers as the cancel button would, leaving the settings untouched.
        if (Passwords.empty())
            return answer(false);
        // The same fields the real form fills on connect: no auto log-in, the configured buyer id
        // and the next scripted password.
        settings_.AutoLogin = false;
        settings_.LoginBuyerId = settings_.BuyerNetworkid;
        settings_.LoginPassword = Passwords.front();
        Passwords.pop_front();
        answer(true);
    });
}

void ScriptedLoginForms::ShowConnecting(std::function<void()> cancelled)
{
    Connecting = true;
    cancelled_ = std::move(cancelled);
}

void ScriptedLoginForms::CloseConnecting()
{
    // The exchange makes a second close do nothing, so Closed counts only closes of a form that
    // was showing.
    if (!std::exchange(Connecting, false))
        return;
    ++Closed;
    cancelled_ = nullptr;
}

void ScriptedLoginForms::CancelConnecting()
{
    Connecting = false;
    // The callback is taken out before it runs, so it runs at most once, and a cancel or close
    // reached from inside it finds none.
    if (const std::function<void()> cancelled = std::exchange(cancelled_, nullptr))
        cancelled();
}

namespace {

// The dial-up step's progress window, as lines.
class DialUpLines final : public support::IDialUpProgress {
public:
    explicit DialUpLines(QStringList& lines) : lines_(lines) {}
    void AddLine(const QString& text) override { lines_ << text; }

private:
    QStringList& lines_;
};

app::TKlokEnvironment ClientEnvironment(FakeTimers& timers, const QString& logs,
                                        const QByteArray& address)
{
    // Only timers, log folder and interface differ from the system environment, so every client
    // gets fake timers and lines from its own address.
    app::TKlokEnvironment environment = app::TKlokEnvironment::System();
    environment.Timers = timers.Factory();
    environment.Engine.LogDirectory = logs;
    environment.NetworkInterface = address;
    return environment;
}

} // namespace

// Members are built in declaration order, so dir exists before settings uses its path. A null
// boxes selects the scripted prompter.
LoginRig::LoginRig(const QByteArray& address, const QStringList& arguments, app::IPrompter* boxes)
    : settings(dir.path() + u"/registry"_s, [] { return QString(); }),
      prompts(boxes ? *boxes : prompter),
      klok(asta, ClientEnvironment(timers, dir.path(), address)), screen(klok.Context()),
      window(klok, asta, settings, prompts, u"1.4.3.0"_s, arguments, timers.Factory()),
      forms(settings), dialUp(phoneBook, timers.Factory()),
      dialUpProcedure(
          dialUp, [this] { return std::make_unique<DialUpLines>(dialUpLines); }, timers.Factory()),
      login(app::TLoginParts{klok, asta, settings, prompts, forms, window, opener,
                             window.Translation(), &dialUpProcedure,
                             InstantTimers(app::TLoginProcedure::ConnectTimeOut, &waitTime)})
{
    klok.SetScreen(screen);
    klok.SetHost(window);
    window.SetLoginProcedure(login);
    window.SetListPageWindows(lists);
    login.OnEndProgram = [this] { ++endings; };
}

LoginRig::~LoginRig()
{
    // Closes the controller's connections and deactivates the data server's connection before the
    // members are destroyed in reverse order.
    klok.Component().CloseAllConnections();
    asta.AstaConnection.SetActive(false);
}

bool LoginRig::LogIn()
{
    login.Login();
    // Returns false if the log-in is still busy after 20 s.
    const bool ended = waitUntil([this] { return !login.Busy(); }, std::chrono::seconds(20));
    // The boxes it asked for open once the event loop is back.
    pumpFor(std::chrono::milliseconds(20));
    return ended;
}

bool LoginRig::LogOut()
{
    bool done = false;
    // done lives on this stack frame, and waitUntil runs the event loop until the log-out's
    // callback sets it.
    login.Logout([&done] { done = true; });
    return waitUntil([&done] { return done; });
}

void LoginRig::PointAt(support::TRegInst& settings, const hall::THallConfig& hall,
                       const QString& buyer)
{
    // Public and private addresses both get the central system's one address.
    settings.ZephNetworkId = QString::fromLatin1(hall.Central.NetworkId);
    settings.ZephPublicAdres = hall.Central.Address;
    settings.ZephPrivateAdres = hall.Central.Address;
    settings.BuyerNetworkid = buyer;
}

QByteArray LoginHallTest::Address(int block, int n) const
{
    return net_ + QByteArray::number(block * 8 + n + 1);
}

hall::THallConfig& LoginHallTest::Configure(int block, const QByteArray& net)
{
    block_ = block;
    net_ = net;
    const QString catalogue = WriteQuickCatalogue(dir_.path());
    // EXPECT keeps going, so an empty catalogue path still reaches QuickHallConfig.
    EXPECT_FALSE(catalogue.isEmpty());
    config_ = QuickHallConfig(
        [this, block](int n) { return QString::fromLatin1(Address(block, n)); }, catalogue);
    // Halls of other tests run at the same time: nothing goes to a group they all hear.
    config_.Central.MulticastGroup.clear();
    return config_;
}

void LoginHallTest::StartHall()
{
    hall_ = std::make_unique<hall::THall>(config_);
    // Output goes to standard output only when HALL_TEST_LOG is set. Every line is also kept for
    // HallLog.
    hall_->Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
    hall_->Log().OnLine = [this](const QString& line) { hallLog_ << line; };
    QString error;
    // A failed start returns from StartHall here, before the login and logout counters are hooked.
    ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
    protocol::TVILOSqErLo& central = hall_->Central().Component();
    // The original handler is captured by value and still runs after each count, so the hall
    // behaves as without the counter.
    central.OnFarbidderLogin = [this, handle = central.OnFarbidderLogin](auto&&... parts) {
        ++logins_;
        handle(parts...);
    };
    central.OnFarbidderLogout = [this, handle = central.OnFarbidderLogout](auto&&... parts) {
        ++logouts_;
        handle(parts...);
    };
}

std::unique_ptr<LoginRig> LoginHallTest::NewClient(int n, const QString& buyer,
                                                   app::IPrompter* boxes)
{
    auto client = std::make_unique<LoginRig>(Address(block_, n), QStringList(), boxes);
    LoginRig::PointAt(client->settings, config_, buyer);
    return client;
}

QStringList LoginHallTest::HallLog(const QString& text) const
{
    // Case-sensitive substring match.
    return hallLog_.filter(text);
}

} // namespace farbidder::test
