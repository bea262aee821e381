// Messages the client handles that the hall sends when asked, over loopback on 127.0.22.x: the
// clock information and settings on the central system's multicast group, price changes, the
// lot information beyond the screen's, a clock that reopens, settings changed mid-session, a
// gateway that moves, updates offered or forced, and LAN and public addresses that differ.
#include "protocol/multicastloopback.h"
#include "common/eventloop.h"
#include "hallfixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::hall {
namespace {

using namespace Qt::StringLiterals;
using protocol::TClockApplicationType;
using test::TestBuyer;
using test::waitUntil;

// One lot record, '#'-separated and newline-ended, that StartHall gets in the tests that need a
// lot on the clock.
constexpr char kLot[] = "Kesta#1#D#1#12#Ar Mor##800#1100#Sole#2##Entier#30.0#3#SOL#1##E#######\n";

QByteArray Address(int n)
{
    return "127.0.22." + QByteArray::number(n);
}

// Uses the test config for the 22 range starting at `first` and drops its last gateway, so the
// tests below deal with Gateways[0] alone. The expected answers show that this gateway sits at
// host first+1: .2 for 1, .42 for 41 and .62 for 61.
THallConfig Config(int first)
{
    THallConfig config = test::TestHallConfig(22, first);
    config.Gateways.removeLast();
    return config;
}

// Somebody in the hall who listens to the central system's group, as a slave clock does.
struct GroupListener {
    // Joins the central system's multicast group from its own address. Each clock information or
    // settings message it hears is appended to `heard` as a short string.
    GroupListener(const THallConfig& config, const QByteArray& address)
    {
        component.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
        component.Loaded();
        messaging::TQMXConnectionInfo* multicast = component.Connections().ConnectionById(0);
        multicast->NetworkPort = config.Central.MulticastPort;
        multicast->NetworkInterface = address;
        component.Connections().ConnectionById(1)->NetworkPort = 0;
        // The frames arrive encrypted, so the hook swaps the raw bytes for their decryption in
        // place, since `data` is passed by reference.
        component.onrawdatain = [this](QByteArray& data) { data = cipher.Decrypt(data); };
        // Keeps only the clock number, name and gateway, as "info:clock/name/gateway"; the
        // trailing arguments are taken by auto&&... and dropped.
        component.OnClockInfoMulticast = [this](const QByteArray&, const QByteArray&, int clock,
                                                const QByteArray& name, const QByteArray&, bool,
                                                const QByteArray& gateway, auto&&...) {
            heard.append("info:" + QByteArray::number(clock) + '/' + name + '/' + gateway);
        };
        // Keeps only the clock, down and good values; after "settings 1 down=40 good=90" this
        // gives "settings:1/40/90".
        component.OnClockSettingsMulticast = [this](const QByteArray&, const QByteArray&, int clock,
                                                    int, int down, int, int good, auto&&...) {
            heard.append("settings:" + QByteArray::number(clock) + '/' + QByteArray::number(down) +
                         '/' + QByteArray::number(good));
        };
        component.MasterNetworkId = "LISTENER";
        // The listener registers under its own id, then registers and links the central system
        // with its network id, address and multicast group, which ties connection 0 to that group.
        component.RegisterLocalIdentity("LISTENER", TClockApplicationType::ISDNBuyer);
        component.RegisterApplication("LISTENER", TClockApplicationType::VEngine,
                                      config.Central.NetworkId, config.Central.Address.toLatin1(),
                                      config.Central.MulticastGroup, 0, 0);
        component.LinkApplication(0, "LISTENER", TClockApplicationType::VEngine,
                                  config.Central.NetworkId);
    }
    // Closing here means the group socket does not outlive the test that made it.
    ~GroupListener() { component.CloseAllConnections(); }

    support::TQmxEncryption cipher;
    protocol::TVILOSqErLo component;
    // Arrival order is kept, because the test compares the whole list at once.
    QByteArrayList heard;
};

class Messages : public test::HallTest {};

TEST_F(Messages, TheClockInformationAndSettingsGoToTheCentralSystemsGroup)
{
    THallConfig config = Config(1);
    // The group is set before StartHall so that the log-in answer already carries it.
    config.Central.MulticastGroup = "239.255.22.1";
    QByteArray whyNot;
    // Without loopback multicast the test is skipped, and whyNot gives the reason.
    if (!test::EnsureLoopbackMulticast(config.Central.MulticastGroup, whyNot))
        GTEST_SKIP() << whyNot.constData();
    StartHall(config);
    GroupListener listener(config_, Address(7));
    auto buyer = LoggedIn("ACH1001", Address(6), "MAREE");
    EXPECT_EQ(buyer->lastLogin.MulticastGroup, "239.255.22.1");
    // The port is not set here, so 8002 is the one the test config carries.
    EXPECT_EQ(buyer->lastLogin.MulticastPort, "8002");

    EXPECT_EQ(hall_->Execute(u"clockinfo 1 all"_s), u"clock 1 at 127.0.22.2 told to 1 buyer(s)"_s);
    hall_->Execute(u"settings 1 down=40 good=90"_s);
    // Three messages are expected: the clock information, then settings with down 30 and good 150,
    // then the changed settings with down 40 and good 90.
    ASSERT_TRUE(waitUntil([&] { return listener.heard.size() == 3; }));
    EXPECT_EQ(listener.heard, (QByteArrayList{"info:1/Criee de Kesta - cadran 1/127.0.22.2",
                                              "settings:1/30/150", "settings:1/40/90"}));
}

TEST_F(Messages, APriceChangeGoesToTheBuyersAsked)
{
    StartHall(Config(11));
    auto buyer = LoggedIn("ACH1001", Address(16), "MAREE");
    // The id is given in lower case and still reaches ACH1001; the message carries clock 1, price
    // 1234 and 5.
    EXPECT_EQ(hall_->Execute(u"pricechange ach1001 1 1234 5"_s), u"sent to 1 buyer(s)"_s);
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("PriceChange:1/1234/5"); }));
}

TEST_F(Messages, AClosedClockReopensWithItsInformationAnOfferAndTheLotsDetails)
{
    StartHall(Config(21), kLot);
    auto buyer = Following("ACH1001", Address(26), "MAREE");
    // Reopening a clock that is already open only says so.
    EXPECT_EQ(hall_->Execute(u"reopen 1"_s), u"clock 1 is open"_s);
    hall_->Execute(u"close 1"_s);
    ASSERT_TRUE(waitUntil([&] { return buyer->received.contains("AuctionClosed:1"); }));
    // Only the messages received after this index count, so those from the first opening and the
    // close cannot pass the check below.
    const qsizetype from = buyer->received.size();
    EXPECT_EQ(hall_->Execute(u"reopen 1"_s), u"clock 1 open again"_s);
    ASSERT_TRUE(waitUntil([&] { return buyer->received.mid(from).contains("ODL"); }));
    const QByteArrayList after = buyer->received.mid(from);
    const QByteArrayList expected{"ClockBuyerData:ACH1001/1/1001/T", "ClockInfoUnicast:1",
                                  "ClockSettingsUnicast:1/20/30/150/300/600", "ActualOffer:1",
                                  "AdditionalCurrentLotInformation:1/3/10/3/D"};
    // Each expected message must come after the one before it. indexOf gives -1 for a missing
    // message, and -1 is never greater than `at`, which starts at -1, so a missing message fails
    // too; with duplicates, the first occurrence counts.
    qsizetype at = -1;
    for (const QByteArray& message : expected) {
        const qsizetype next = after.indexOf(message);
        EXPECT_GT(next, at) << message.constData() << ' ' << after.join(' ').constData();
        at = next;
    }
    EXPECT_EQ(hall_->Clock(1)->CurrentLot()->LotNumber, "12");
}

TEST_F(Messages, SettingsChangedMidSessionReachTheBuyersAndTheNextRun)
{
    StartHall(Config(31), kLot);
    auto buyer = LoggedIn("ACH1001", Address(36), "MAREE");
    // Only down and the three score limits change. Up 20, set-back 10 and max input 0 keep the
    // values that the reopen test shows as 20/30/150/300/600.
    EXPECT_EQ(hall_->Execute(u"settings 1 down=40 good=50 average=100 poor=200"_s),
              u"clock 1: up 20 ms, down 40 ms, set-back 10, good 50, average 100, poor 200 ms, "
              u"max input 0"_s);
    // The unicast carries up/down/good/average/poor; the defaults 30/150/300/600 have become
    // 40/50/100/200.
    EXPECT_TRUE(waitUntil(
        [&] { return buyer->received.contains("ClockSettingsUnicast:1/20/40/50/100/200"); }));
    // After Phase() both the clock speed and the step timer interval take the new down value, 40
    // ms.
    Phase();
    EXPECT_EQ(hall_->Clock(1)->State().ClockSpeed, 40);
    EXPECT_EQ(stepTimers_.All().front()->Interval(), std::chrono::milliseconds(40));
    // A down value of 5 is refused with the usage text instead of being applied.
    EXPECT_TRUE(hall_->Execute(u"settings 1 down=5"_s).startsWith(u"usage: settings"_s));
}

TEST_F(Messages, TheClockInformationRepeatedWithANewGatewayAddress)
{
    StartHall(Config(41), kLot);
    auto buyer = LoggedIn("ACH1001", Address(46), "MAREE");
    // The test waits for the log-in's own gateway report first, so the last() checked below can
    // only be the new one.
    ASSERT_TRUE(waitUntil([&] { return !buyer->gatewayAddresses.isEmpty(); }));
    EXPECT_EQ(hall_->Execute(u"clockinfo 1 ach1001 127.0.22.49"_s),
              u"clock 1 at 127.0.22.49 told to 1 buyer(s)"_s);
    EXPECT_TRUE(
        waitUntil([&] { return buyer->gatewayAddresses.last() == "1/127.0.22.49/127.0.22.49"; }));
    config_.Gateways[0].Address = u"127.0.22.49"_s;
    buyer->JoinGateway(config_.Gateways[0]);
    buyer->RequestLot(config_.Gateways[0]);
    EXPECT_TRUE(waitUntil([&] { return buyer->received.contains("ODL"); }));
    QTcpSocket old;
    old.connectToHost(u"127.0.22.42"_s, 8528);
    // The old gateway, at host first+1 = .42, no longer takes connections on 8528, the gateway
    // port.
    EXPECT_FALSE(old.waitForConnected(1000));
}

TEST_F(Messages, UpdatesAreOfferedOrForcedPerBuyer)
{
    THallConfig config = Config(51);
    // Buyers[1] is ACH1002, which logs in below with "CRIEE" and gets this work version from the
    // config. ACH1001's versions are set by command after the start instead.
    config.Buyers[1].WorkVersion = 1050000;
    StartHall(config);
    EXPECT_EQ(hall_->Execute(u"versions ach1001 1040400 0"_s),
              u"log-ins of ACH1001 get current version 1040400, work version 0"_s);
    auto offered = LoggedIn("ACH1001", Address(56), "MAREE");
    auto forced = LoggedIn("ACH1002", Address(57), "CRIEE");
    EXPECT_EQ(offered->lastLogin.CurrentVersion, 1040400);
    EXPECT_EQ(offered->lastLogin.WorkVersion, 0);
    EXPECT_EQ(forced->lastLogin.CurrentVersion, 0);
    EXPECT_EQ(forced->lastLogin.WorkVersion, 1050000);
}

TEST_F(Messages, TheClockInformationGivesTheGatewaysPublicAndLanAddresses)
{
    THallConfig config = Config(61);
    config.Gateways[0].PublicAddress = "203.0.113.7";
    StartHall(config);
    auto buyer = LoggedIn("ACH1001", Address(66), "MAREE");
    EXPECT_TRUE(waitUntil(
        [&] { return buyer->gatewayAddresses == QByteArrayList{"1/203.0.113.7/127.0.22.62"}; }));
}

} // namespace
} // namespace farbidder::hall
