/*
 * Runs a quick hall on loopback addresses, logs the rig's controller in to it and waits for what
 * the controller shows. StartHall must come before every other call, since it creates hall_ and
 * rig_. LogIn sets up by hand the identity, the central application and the unicast line a real
 * log-in would open, sends the login, and waits for the reply callback to fill loginResult_. Await
 * and AwaitStart poll the recording screen's Calls and give the index of the first match, or -1
 * once the wait runs out.
 */
#include "hallrig.h"

#include "common/eventloop.h"
#include "common/quickhall.h"
#include "protocol/gatewayroutes.h"

namespace farbidder::test {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;

QByteArray KlokHallTest::Address(int block, int n)
{
    return "127.0.30." + QByteArray::number(block * 8 + n + 1);
}

void KlokHallTest::StartHall(int block, const QStringList& arguments)
{
    ASSERT_TRUE(dir_.isValid());
    const QString catalogue = WriteQuickCatalogue(dir_.path());
    ASSERT_FALSE(catalogue.isEmpty());

    config_ = QuickHallConfig([block](int n) { return QString::fromLatin1(Address(block, n)); },
                              catalogue);
    config_.Gateways[1].Clock.Loop = true;
    hall_ = std::make_unique<hall::THall>(config_);
    // The hall logs to standard output only when HALL_TEST_LOG is set.
    hall_->Log().ToStandardOutput = qEnvironmentVariableIsSet("HALL_TEST_LOG");
    QString error;
    ASSERT_TRUE(hall_->Start(error)) << error.toStdString();
    // The controller's own address is the block's sixth, beside the hall's.
    rig_ = std::make_unique<KlokRig>(Address(block, 5), arguments);
}

int KlokHallTest::LogIn(const QByteArray& buyer, const QByteArray& password)
{
    app::TdmKlok& klok = rig_->klok;
    protocol::TVILOSqErLo& component = klok.Component();
    // The network id is the buyer upper-cased; LoginBuyerId keeps the buyer as given.
    const QByteArray own = buyer.toUpper();
    const QByteArray central = config_.Central.NetworkId;
    const QByteArray address = config_.Central.Address.toLatin1();
    klok.Login.OwnBuyerNetworkId = own;
    klok.Login.CentralNetworkId = central;
    klok.Login.CentralAddress = address;
    klok.Login.LoginBuyerId = buyer;
    // Every clock starts unavailable and closed, so only the central system's clock information
    // can make one available.
    for (display::TClockState& clock : klok.Context().Clocks) {
        clock.Available = false;
        clock.Selected = false;
        clock.Closed = true;
    }
    // Stores any result, but only 1 and 2 mark the controller logged in, give the engine its buyer
    // cluster id and show the central system as OK.
    component.OnLoginResponseFarbidder = [this](const QByteArray&, const QByteArray&, int result,
                                                auto&&...) {
        loginResult_ = result;
        if (result != 1 && result != 2)
            return;
        rig_->klok.LoggedIn = true;
        rig_->klok.Engine().MyBuyerClusterID = rig_->klok.Component().MasterNetworkId;
        rig_->screen.SetCentralStatus(u"OK"_s);
    };
    component.MasterNetworkId = own;
    component.RegisterLocalIdentity(own, TClockApplicationType::InternetBuyer);
    protocol::PointUnicastAtCentralSystem(component.Connections(), address);
    component.RegisterApplication(own, TClockApplicationType::VEngine, central, address, {}, 0, 0);
    component.LinkApplication(0, own, TClockApplicationType::VEngine, central);
    if (messaging::TQMXConnectionInfo* unicast =
            component.Connections().ConnectionById(protocol::kUnicastGeneralId))
        component.JoinRemoteHost(*unicast, central);
    // The login carries the local address; without one no login is sent and 0 is returned, the
    // same value as no reply.
    if (!waitUntil([&] { return !component.LocalAddress().isEmpty(); }))
        return 0;
    // Reset just before sending, so the wait below ends only on this login's reply.
    loginResult_ = 0;
    component.SendFarbidderLogin(central, false, own, klok.ApplicationVersion(), password, false,
                                 false, true, component.LocalAddress());
    waitUntil([this] { return loginResult_ != 0; });
    // The connection monitor starts only after an accepted login.
    if (klok.LoggedIn)
        klok.StartConnectionMonitor();
    return loginResult_;
}

void KlokHallTest::Admin(const QString& command)
{
    const QString answer = hall_->Execute(command);
    // Anything other than an answer starting with "sent" or containing "closed" fails the test
    // without stopping it.
    EXPECT_TRUE(answer.startsWith(u"sent"_s) || answer.contains(u"closed"_s))
        << command.toStdString() << ": " << answer.toStdString();
}

qsizetype KlokHallTest::Await(qsizetype from, const QString& prefix, const QString& part,
                              std::chrono::milliseconds wait) const
{
    qsizetype found = -1;
    waitUntil(
        [&] {
            for (qsizetype i = from; i < rig_->screen.Calls.size(); ++i) {
                const QString& call = rig_->screen.Calls[i];
                // A call matches only if it starts with prefix and also contains part.
                if (call.startsWith(prefix) && call.contains(part)) {
                    found = i;
                    return true;
                }
            }
            return false;
        },
        wait);
    return found;
}

// The sale method of the lot a screen call shows, from the hall's catalogue.
QByteArray KlokHallTest::MethodOfLotCall(const QString& call) const
{
    static const QString kLot = u"ShowLotData(1, 0, "_s;
    // The lot number is the fifth '#'-separated field after the prefix; value(4) yields an empty
    // array when there are fewer fields.
    const QByteArray number = call.mid(kLot.size()).toLatin1().split('#').value(4);
    for (int clock : {1, 2}) {
        for (const hall::THallLot& lot : hall_->Clock(clock)->Lots()) {
            if (lot.LotNumber == number)
                return lot.SalesType;
        }
    }
    // An empty method when neither clock has a lot with that number.
    return {};
}

qsizetype KlokHallTest::AwaitStart(qsizetype from, const QByteArray& method) const
{
    qsizetype found = -1;
    waitUntil(
        [&] {
            // A lot starts turning at the first start after it was shown; later starts are the
            // upward runs of "DM".
            QByteArray lotMethod;
            // True at first, so a start before any lot was shown is not taken for a lot's start.
            bool started = true;
            const QStringList& calls = rig_->screen.Calls;
            // Scans from the first call, not from `from`, because the lot's method and whether it
            // already started depend on earlier calls; only the index found must be at or after
            // `from`.
            for (qsizetype i = 0; i < calls.size(); ++i) {
                if (calls[i].startsWith(u"ShowLotData(1, 0, "_s)) {
                    lotMethod = MethodOfLotCall(calls[i]);
                    started = false;
                } else if (calls[i] == u"ClockStarted()"_s && !started) {
                    started = true;
                    if (i >= from && lotMethod == method) {
                        found = i;
                        return true;
                    }
                }
            }
            return false;
        },
        kLotWait);
    return found;
}

QStringList KlokHallTest::HostCallsFrom(qsizetype from, qsizetype count) const
{
    // Waits for at least count new calls but returns every call from `from`, more than count if
    // more came; after a timeout, whatever is there.
    waitUntil([&] { return rig_->host.Calls.size() >= from + count; });
    return rig_->host.Calls.mid(from);
}

const messaging::TQMXConnectionInfo* KlokHallTest::GatewayLine() const
{
    // Null while no connection carries the gateway's name.
    return rig_->klok.Component().Connections().ConnectionByName(protocol::kGatewayConnectionName);
}

} // namespace farbidder::test
