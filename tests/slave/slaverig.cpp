/*
 * Builds a slave clock and a hall for the in-process slave tests. SlaveHallTest::StartHall starts
 * a quick hall on the block's own addresses and groups and collects every hall log line into log_.
 * StartSlave, which needs block_ and config_ from StartHall, then builds a SlaveClient, writes the
 * central system into its settings and waits for the real log-in procedure to finish.
 * DisplayEvents and AwaitLog read back what the hall logged. CountDownForms and the unattended
 * prompter answer what a person would.
 */
#include "slaverig.h"

#include "common/eventloop.h"
#include "common/instanttimers.h"
#include "common/quickhall.h"

namespace farbidder::test {

using namespace Qt::StringLiterals;

// Asked is read before it is incremented, so only the very first call connects; every later call
// answers false.
void CountDownForms::AskForLogin(std::function<void(bool connect)> answer)
{
    // Nobody is there to try again after a refusal.
    if (Asked++ > 0)
        return answer(false);
    // The log-in runs as buyer-network id, not by auto-login.
    settings_.AutoLogin = false;
    settings_.LoginBuyerId = settings_.BuyerNetworkid;
    answer(true);
}

namespace {

// The system environment with fake timers, logs in the test's directory and a simulated board. The
// board factory writes the raw pointer of each board it makes into `board`, so the referenced
// pointer must outlive the environment.
app::TKlokEnvironment SlaveEnvironment(FakeTimers& timers, const QString& logs,
                                       const QByteArray& address, devices::TSimulatedBoard*& board)
{
    app::TKlokEnvironment environment = app::TKlokEnvironment::System();
    environment.Timers = timers.Factory();
    environment.Engine.LogDirectory = logs;
    environment.NetworkInterface = address;
    environment.Board = [&board] {
        auto made = std::make_unique<devices::TSimulatedBoard>();
        board = made.get();
        return made;
    };
    return environment;
}

} // namespace

// Members are built in their header order: dir exists before settings and the environment use its
// path, and waitTime exists before InstantTimers gets its address.
SlaveClient::SlaveClient(const QByteArray& address, const QStringList& arguments,
                         app::TSlaveHallGroups groups)
    : settings(dir.path() + u"/registry"_s, [] { return QString(); }),
      klok(asta, SlaveEnvironment(timers, dir.path(), address, board)), screen(klok.Context()),
      window(klok, asta, settings, prompter, u"1.4.3.0"_s, arguments, timers.Factory()),
      forms(settings),
      login(app::TLoginParts{klok, asta, settings, prompter, forms, window, opener,
                             window.Translation(), nullptr,
                             InstantTimers(app::TLoginProcedure::ConnectTimeOut, &waitTime)})
{
    // The screen, the host window and the log-in are wired into the clock before slave mode starts
    // with them.
    klok.SetScreen(screen);
    klok.SetHost(window);
    window.SetLoginProcedure(login);
    relay = app::StartSlaveMode(klok, login, settings, std::move(groups));
}

SlaveClient::~SlaveClient()
{
    // The relay goes first, while the clock's connections are still open.
    relay.reset();
    klok.Component().CloseAllConnections();
    klok.LocalClock().CloseAllConnections();
    asta.AstaConnection.SetActive(false);
}

void SlaveClient::PollBoard()
{
    // Fires the timer whose interval is the board's poll interval, if one is running; otherwise
    // nothing happens.
    if (FakeTimers::Timer* poll = timers.WithInterval(devices::TQMX_48DI::PollInterval))
        poll->Fire();
}

QByteArray SlaveHallTest::Address(int block, int n)
{
    const int host = block * 8 + n + 1;
    return "127.0." + QByteArray::number(60 + host / 250) + '.' + QByteArray::number(host % 250);
}

app::TSlaveHallGroups SlaveHallTest::Groups(int block)
{
    const QByteArray prefix = "239.255.60.";
    return {prefix + QByteArray::number(block * 2 + 1), prefix + QByteArray::number(block * 2 + 2)};
}

void SlaveHallTest::StartHall(int block)
{
    block_ = block;
    ASSERT_TRUE(dir_.isValid());
    const QString catalogue = WriteQuickCatalogue(dir_.path());
    ASSERT_FALSE(catalogue.isEmpty());
    // The hall's hosts all come from this block's addresses. Host 6 is its display, and StartSlave
    // uses host 5.
    config_ = QuickHallConfig([block](int n) { return QString::fromLatin1(Address(block, n)); },
                              catalogue);
    // Halls of other tests run at the same time: nothing goes to a group they all hear.
    config_.Central.MulticastGroup.clear();
    const app::TSlaveHallGroups groups = Groups(block);
    config_.Display.Clock1Group = groups.Clock1;
    config_.Display.Clock2Group = groups.Clock2;
    config_.Display.Interface = QString::fromLatin1(Address(block, 6));
    // The slave relays one datagram every 70 ms and keeps only the newest dots: dots as far
    // apart as several relays, as in a real hall (a second), each reach the display.
    for (hall::TGatewayConfig& gateway : config_.Gateways)
        gateway.Clock.DotIntervalMs = 300;
    // The log handler is set before Start, so no line of the start-up is missed.
    hall_ = std::make_unique<hall::THall>(config_);
    hall_->Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
    hall_->Log().OnLine = [this](const QString& line) { log_ << line; };
    QString error;
    ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
}

bool SlaveHallTest::StartSlave(const QString& auctionCode)
{
    const QStringList arguments{u"slave"_s, u"auctioncode="_s + auctionCode, u"clusterid=ACH1001"_s,
                                u"password=maree"_s, u"astaip="_s + config_.DataServer.Address};
    slave_ = std::make_unique<SlaveClient>(Address(block_, 5), arguments, Groups(block_));
    slave_->settings.ZephNetworkId = QString::fromLatin1(config_.Central.NetworkId);
    slave_->settings.ZephPublicAdres = config_.Central.Address;
    // The settings are filled before Login, which reads where the central system is.
    slave_->window.Login();
    // Waits at most 20 s. If the log-in is still busy, LoggedIn decides the result as it stands.
    waitUntil([this] { return !slave_->login.Busy(); }, std::chrono::milliseconds(20000));
    return slave_->klok.LoggedIn;
}

QStringList SlaveHallTest::DisplayEvents(int hallClock, qsizetype from) const
{
    QStringList events;
    // With the leading space, only the hall's own display lines match. Each event keeps only the
    // text after "display 2201C1: ".
    const QString source = u" display 2201C%1: "_s.arg(hallClock);
    for (qsizetype i = from; i < log_.size(); ++i) {
        const qsizetype at = log_[i].indexOf(source);
        if (at >= 0)
            events << log_[i].sliced(at + source.size());
    }
    return events;
}

qsizetype SlaveHallTest::AwaitLog(const QString& text, qsizetype from,
                                  std::chrono::milliseconds wait) const
{
    qsizetype found = -1;
    // Rescans from `from` on every poll, so a line logged during the wait is found. It returns the
    // first match, or -1 when the wait ends first.
    waitUntil(
        [&] {
            for (qsizetype i = from; i < log_.size(); ++i) {
                if (log_[i].contains(text)) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        wait);
    return found;
}

} // namespace farbidder::test
