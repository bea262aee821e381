// Serial numbers, resends, acknowledgements, duplicates, gaps, check-alive and the gateway,
// between managers on their own 127.0.4.x addresses.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "messaging/frames.h"
#include "peerfixture.h"

#include <QUdpSocket>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

// Each group holds one message, so the first is the definition whose settings and queue the tests
// inspect.
TQMXMessagesCollectionItem& Definition(Peer& peer, const char* group)
{
    return *peer.manager.MessageGroupByName(group)->Messages.begin()->get();
}

// The serial numbers of the messages a peer wrote, read back from its raw log.
QList<int> SentSerials(const Peer& peer)
{
    // Only "raw/1:" lines are decoded, with the six-character prefix cut off. Frames with an
    // internal trigger are skipped, so three sends give {1, 2, 3}.
    QList<int> serials;
    for (const QByteArray& line : peer.logs) {
        if (!line.startsWith("raw/1:"))
            continue;
        TQMXMessageStruc msg;
        int clientNumber = -1;
        // Built from the peer's own layout, so frames decode the way that peer wrote them.
        const FrameFormat format{peer.manager.Protocolstructure, ';', false, false};
        if (DecodeFrame(format, {{}, false, {}, 0}, line.mid(6), msg, &clientNumber, {}) &&
            !IsInternalTrigger(msg.Trigger))
            serials.append(msg.SerialNumber);
    }
    return serials;
}

// The buyer learns and links the central first. Its local address is empty until the manager fills
// it, so the test waits for it. Only then does the central register the buyer at that address;
// done earlier, it would register an empty one.
void Join(Peer& buyer, Peer& central, const QByteArray& centralAddress)
{
    buyer.Know(central.id, central.type, centralAddress);
    buyer.Link(central.id, central.type);
    ASSERT_TRUE(waitUntil([&] { return !buyer.manager.LocalAddress().isEmpty(); }));
    central.Know(buyer.id, buyer.type, buyer.manager.LocalAddress());
}

// The two counters wrap at different values. After 99997 calls the multicast serial returns 99998
// and then 1. A host's global serial goes 99998, 99999 and then 1.
TEST(SerialNumbers, WrapAsPeersExpect)
{
    TQMXConnectionCollection connections({});
    TQMXConnectionInfo& multicast = connections.Add();
    for (int i = 1; i < 99998; ++i)
        multicast.NextMulticastSerial();
    EXPECT_EQ(multicast.NextMulticastSerial(), 99998);
    EXPECT_EQ(multicast.NextMulticastSerial(), 1);

    TQMXRemoteHostInfo host;
    host.GlobalSerialnumber = 99998;
    EXPECT_EQ(host.GetNextGlobalSerialnumber(), 99999);
    EXPECT_EQ(host.GetNextGlobalSerialnumber(), 1);
}

// With default settings nothing is queued and no "_ACK" is written, yet the messages still carry
// serials 1, 2, 3.
TEST(Certified, WithDefaultSettingsNothingIsQueuedOrAcknowledgedButSerialsCount)
{
    Peer central("CENTRAL", "Central", "127.0.4.1", Type::ctUDPUnicast);
    Peer buyer("B1", "Buyer", "127.0.4.2", Type::ctUDPUnicast);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    Join(buyer, central, "127.0.4.1");
    for (const char* text : {"a", "b", "c"})
        buyer.SendText("CENTRAL", text);
    ASSERT_TRUE(waitUntil([&] { return central.delivered.size() == 3; }));
    EXPECT_EQ(SentSerials(buyer), (QList<int>{1, 2, 3}));
    EXPECT_EQ(Definition(buyer, "ToCentral").Queue, nullptr);
    EXPECT_FALSE(buyer.logs.join().contains("_ACK"));
}

// A buyer whose resend timers and clock the test drives, joined to a central system; both give
// "ToCentral" the same reliability settings.
struct TimedPair {
    TimedPair(const char* buyerId, const QByteArray& centralAddress, const QByteArray& buyerAddress,
              const std::function<void(TQMXCertifiedMessagingSettings&)>& configure)
        : central("CENTRAL", "Central", centralAddress, Type::ctUDPUnicast),
          buyer(buyerId, "Buyer", buyerAddress, Type::ctUDPUnicast)
    {
        // Only the buyer runs on fake timers and the manual clock; the central keeps real timing.
        buyer.manager.SetTiming(timers.Factory(), clock.Clock());
        for (Peer* p : {&central, &buyer}) {
            configure(Definition(*p, "ToCentral").CertifiedMessagingSettings);
            // Both sides are configured before their connections open. Join comes only after both
            // are open.
            p->manager.OpenConnection(1);
        }
        Join(buyer, central, centralAddress);
    }
    FakeTimers timers;
    ManualClock clock;
    Peer central;
    Peer buyer;
};

TEST(Certified, AutomaticallyResentUnicastMessageIsDeliveredOnce)
{
    TimedPair pair("B2", "127.0.4.3", "127.0.4.4", [](auto& s) { s.AutoResendonUniCast = true; });
    auto& [timers, clock, central, buyer] = pair;

    buyer.SendText("CENTRAL", "once");
    TQMXCMsgQueueCollection* queue = Definition(buyer, "ToCentral").Queue.get();
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(queue->Count(), 1);
    // The resend timer is found by its 10 ms interval.
    FakeTimers::Timer* resend = timers.WithInterval(milliseconds(10));
    ASSERT_NE(resend, nullptr);
    // Each clock advance followed by a fire resends the message. After two fires the queue is
    // empty, so the message went out three times, plus the join frame: four raw writes.
    clock.now += milliseconds(10);
    resend->Fire();
    clock.now += milliseconds(20);
    resend->Fire();
    EXPECT_EQ(queue->Count(), 0);
    EXPECT_EQ(buyer.CountLogs("raw/1:"), 3 + 1); // the join, then the message three times

    // Waits until the central has received all four frames. It then pumps 30 ms more so a late
    // duplicate could still show up, yet only one delivery is expected.
    ASSERT_TRUE(waitUntil([&peer = central] { return peer.CountLogs("raw/0:") >= 4; }));
    pumpFor(milliseconds(30));
    EXPECT_EQ(central.delivered, QByteArrayList{"B2>CENTRAL:once"});
}

TEST(Certified, LostAcknowledgementMeansAResendThatIsThenAcknowledged)
{
    TimedPair pair("B3", "127.0.4.5", "127.0.4.6", [](auto& s) {
        s.IsCertified = true;
        s.AckOnUniCastSend = true;
    });
    auto& [timers, clock, central, buyer] = pair;
    int acks = 0;
    // Clearing the data before processing drops the first acknowledgement and no other.
    buyer.manager.onrawdatain = [&](QByteArray& data) {
        if (data.contains("_ACK") && ++acks == 1)
            data.clear(); // the first acknowledgement is lost on the way
    };

    buyer.SendText("CENTRAL", "sure");
    TQMXCMsgQueueCollection& queue = *Definition(buyer, "ToCentral").Queue;
    ASSERT_TRUE(waitUntil([&] { return acks == 1; }));
    // Still queued, because the only acknowledgement so far was dropped.
    EXPECT_EQ(queue.Count(), 1);

    // Advancing 200 ms makes the resend due on this fire. The second acknowledgement then empties
    // the queue and stops its timer.
    clock.now += milliseconds(200);
    timers.WithInterval(milliseconds(10))->Fire();
    ASSERT_TRUE(waitUntil([&] { return acks == 2; }));
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_FALSE(queue.TimerRunning());
}

TEST(Certified, NeverAcknowledgedMessageIsGivenUpAfterThreeResends)
{
    FakeTimers timers;
    ManualClock clock;
    Peer buyer("B4", "Buyer", "127.0.4.7", Type::ctUDPUnicast);
    buyer.manager.SetTiming(timers.Factory(), clock.Clock());
    auto& definition = Definition(buyer, "ToCentral");
    definition.CertifiedMessagingSettings.IsCertified = true;
    definition.CertifiedMessagingSettings.AckOnUniCastSend = true;
    definition.SetUserLevelLogMessage("ToCentral #Text#");
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    // With nobody at that address, four ticks of 200 ms give four raw writes in all. The error
    // line ends with the user-level template set above, exactly as written.
    buyer.Know("CENTRAL", "Central", "127.0.4.8"); // nobody answers there

    buyer.SendText("CENTRAL", "lost");
    for (int tick = 0; tick < 4; ++tick) {
        clock.now += milliseconds(200);
        timers.WithInterval(milliseconds(10))->Fire();
    }
    EXPECT_EQ(buyer.CountLogs("raw/1:"), 4);
    EXPECT_TRUE(buyer.logs.contains("error/1:NO ACK RECEIVED (After 4 times) !!ToCentral #Text#"));
    EXPECT_EQ(definition.Queue->Count(), 0);
}

// A sender whose frames the test writes by hand, with the serial numbers it chooses.
struct HandSender {
    QUdpSocket socket;
    explicit HandSender(const char* address)
    {
        // Binds port 8001, the port the Peer links use, so the central sees datagrams from the
        // address it registered for HAND.
        socket.bind(QHostAddress(QString::fromLatin1(address)), 8001);
    }
    void Send(int serial, const char* text, const char* to)
    {
        TQMXMessageStruc msg;
        msg.Trigger = "TC";
        msg.Body = QByteArray(text) + ';';
        msg.SenderNetworkId = "HAND";
        msg.DestinationNetworkId = "CENTRAL";
        msg.SerialNumber = serial;
        const FrameFormat tagged{TQMXProtocolstructure::psKDZNormal, ';', false, false};
        socket.writeDatagram(BuildFrame(tagged, {}, msg, -1), QHostAddress(QString::fromLatin1(to)),
                             8001);
    }
};

// Starting from 10: a 13 is reported as expected-11 and still delivered. A 9 after 12 is reported
// as expected-13; it is dropped at priority 0 and delivered at priority 1. A fall back to 1 and 2
// is delivered with no report.
TEST(Gaps, JumpsAreReportedOldSerialsDroppedUnlessPriorityOneAndRestartsAccepted)
{
    const struct {
        int priority;
        QList<int> serials;
        QByteArrayList delivered;
        QByteArrayList reports;
    } cases[] = {
        {0, {10, 13}, {"10", "13"}, {"HAND->CENTRAL CONN 1 RCV 13 EXP 11 MSGDATA TC:13;"}},
        {0,
         {10, 11, 12, 9},
         {"10", "11", "12"},
         {"HAND->CENTRAL CONN 1 RCV 9 EXP 13 MSGDATA TC:9;"}},
        {1,
         {10, 11, 12, 9},
         {"10", "11", "12", "9"},
         {"HAND->CENTRAL CONN 1 RCV 9 EXP 13 MSGDATA TC:9;"}},
        {0, {10, 11, 12, 1, 2}, {"10", "11", "12", "1", "2"}, {}},
    };
    int run = 0;
    for (const auto& c : cases) {
        // Each case gets its own pair of addresses: run 0 uses .20 and .21, run 1 uses .22 and
        // .23.
        const QByteArray centralAddress = "127.0.4." + QByteArray::number(20 + 2 * run);
        const QByteArray handAddress = "127.0.4." + QByteArray::number(21 + 2 * run);
        ++run;
        Peer central("CENTRAL", "Central", centralAddress, Type::ctUDPUnicast);
        auto& s = Definition(central, "ToCentral").CertifiedMessagingSettings;
        s.AutoResendonUniCast = true;
        s.Priority = c.priority;
        ASSERT_TRUE(central.manager.OpenConnection(1));
        central.Know("HAND", "Buyer", handAddress);
        HandSender hand(handAddress.constData());
        for (const int serial : c.serials) {
            hand.Send(serial, QByteArray::number(serial).constData(), centralAddress.constData());
            // Waits for each frame to arrive before sending the next, so serials arrive in the
            // listed order. indexOf works because the serials within a case are distinct.
            ASSERT_TRUE(waitUntil(
                [&] { return central.CountLogs("raw/0:") == c.serials.indexOf(serial) + 1; }));
        }
        QByteArrayList delivered;
        // Only the text after "sender>destination:" is compared.
        for (const QByteArray& d : central.delivered)
            delivered.append(d.mid(d.indexOf(':') + 1));
        EXPECT_EQ(delivered, c.delivered) << "case " << run;
        QByteArrayList reports;
        for (const QByteArray& line : central.logs) {
            // mid(8) strips the eight-character "error/2:" prefix.
            if (line.startsWith("error/2:HAND->"))
                reports.append(line.mid(8));
        }
        EXPECT_EQ(reports, c.reports) << "case " << run;
    }
}

TEST(CheckAlive, SilentPeerIsReportedAfterThreeUnansweredAndThenLeftAlone)
{
    FakeTimers timers;
    Peer central("CENTRAL", "Central", "127.0.4.40", Type::ctUDPUnicast);
    // Only the central's timers are fake; its clock is the system one.
    central.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
    // The 1000 ms interval is how the test finds the tick timer.
    central.link->CheckaliveInterval = 1000;
    Peer buyer("B5", "Buyer", "127.0.4.41", Type::ctUDPUnicast);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    Join(buyer, central, "127.0.4.40");
    FakeTimers::Timer* tick = timers.WithInterval(milliseconds(1000));
    ASSERT_NE(tick, nullptr);

    // One tick sends a check-alive and counts it missed; the buyer's "_CAR" answer resets the
    // count to 0.
    tick->Fire();
    const TQMXRemoteHostInfo& watched =
        *central.manager.Connections().ConnectionById(1)->RemoteHosts.ByNetworkId("B5");
    EXPECT_EQ(watched.MissedCheckAlives, 1);
    ASSERT_TRUE(waitUntil([&] { return watched.MissedCheckAlives == 0; })); // "_CAR" came

    buyer.manager.CloseConnection(1); // the buyer goes silent
    for (int i = 0; i < 3; ++i)
        tick->Fire();
    EXPECT_TRUE(central.problems.isEmpty());
    // Ticks two to four each send an unanswered check-alive. The fifth reports the problem instead
    // of sending, so four were written, and a sixth tick writes none.
    tick->Fire(); // three unanswered: the application is asked, says no
    EXPECT_EQ(central.problems, QByteArrayList{"B5"});
    const int sent = central.CountLogs("processed/1:_CA;");
    tick->Fire();
    EXPECT_EQ(central.CountLogs("processed/1:_CA;"), sent);
    EXPECT_EQ(sent, 4);
}

TEST(ConnectionInformation, AJoiningPeerTakesOverPortsAndMessageSettings)
{
    Peer central("CENTRAL", "Central", "127.0.4.45", Type::ctUDPUnicast);
    // As connection-info controller the central hands its ToCentral settings to the buyer on
    // joining; the buyer's ToBuyer stays uncertified.
    central.manager.IsConnectionInfoController = true;
    auto& sent = Definition(central, "ToCentral").CertifiedMessagingSettings;
    sent.IsCertified = true;
    sent.TTL = 500;
    sent.Priority = 1;
    sent.QueueCapacityType = TQMXQueueCapacityType::ctDeleteLast;
    sent.CertificationLevel = TQMXCertificationLevel::clSerializedwithAck;
    Peer buyer("B6", "Buyer", "127.0.4.46", Type::ctUDPUnicast);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    Join(buyer, central, "127.0.4.45");

    const auto& taken = Definition(buyer, "ToCentral").CertifiedMessagingSettings;
    ASSERT_TRUE(waitUntil([&] { return taken.IsCertified; }));
    EXPECT_EQ(taken.TTL, 500);
    EXPECT_EQ(taken.Priority, 1);
    EXPECT_EQ(taken.QueueCapacityType, TQMXQueueCapacityType::ctDeleteLast);
    EXPECT_EQ(taken.CertificationLevel, TQMXCertificationLevel::clSerializedwithAck);
    EXPECT_FALSE(Definition(buyer, "ToBuyer").CertifiedMessagingSettings.IsCertified);
}

TEST(Gateway, RelaysBetweenAMulticastSegmentAndAUnicastClientElsewhere)
{
    // CLOCK is on multicast port 18010 and knows REMOTE under this group. GW has unicast link 1
    // and a multicast segment 0 on the same port. REMOTE joins GW over unicast and asks it to
    // connect through to CLOCK's group.
    const QByteArray group = "239.10.4.1";
    Peer clock("CLOCK", "Central", "127.0.4.50", Type::ctMultiCast);
    clock.link->NetworkPort = 18010;
    clock.Know("REMOTE", "Buyer", "127.0.4.52", group);
    clock.Link("REMOTE", "Buyer");

    Peer gateway("GW", "Central", "127.0.4.51", Type::ctUDPUnicast);
    TQMXConnectionInfo& segment = gateway.manager.Connections().Add();
    segment.SetName("Segment");
    segment.ConnectionID = 0;
    segment.ConnectionType = Type::ctMultiCast;
    segment.NetworkPort = 18010;
    segment.NetworkInterface = "127.0.4.51";
    gateway.manager.GatewaySettings.IsGateway = true;
    gateway.manager.GatewaySettings.Gatewayconnectionid = 1;
    gateway.manager.SetLocalAddress("127.0.4.51");

    Peer remote("REMOTE", "Buyer", "127.0.4.52", Type::ctUDPUnicast);
    ASSERT_TRUE(remote.manager.OpenConnection(1));
    Join(remote, gateway, "127.0.4.51");
    remote.manager.GatewaySettings.GatewayNetworkId = "GW";
    remote.manager.GatewaySettings.Gatewayconnectionid = 1;
    remote.Know("CLOCK", "Central", "127.0.4.51"); // reached through the gateway
    const int viaGateway =
        remote.manager.ConnectThroughGateway("CLOCK", Type::ctMultiCast, group, 18010, 5, false);
    ASSERT_GE(viaGateway, 0);
    // The wait ends when the gateway connection's remote id equals the segment's ConnectionID, 0.
    ASSERT_TRUE(waitUntil([&] {
        return remote.manager.Connections().ConnectionById(viaGateway)->RemoteConnectionId == 0;
    }));

    // CLOCK's message reaches REMOTE addressed to ALL. REMOTE's answer, sent on the gateway
    // connection, reaches CLOCK.
    ASSERT_EQ(clock.SendText("REMOTE", "from the hall"), 1);
    ASSERT_TRUE(waitUntil([&] { return remote.delivered.contains("CLOCK>ALL:from the hall"); }));

    TQMXMessageStruc answer;
    answer.Trigger = "TC";
    answer.Body = "from afar;";
    answer.DestinationNetworkId = "CLOCK";
    remote.manager.Send(viaGateway, "REMOTE", answer);
    ASSERT_TRUE(waitUntil([&] { return clock.delivered.contains("REMOTE>CLOCK:from afar"); }));
}

TEST(Gateway, MissingSettingsAreReportedAndGiveNoConnection)
{
    Peer remote("REMOTE", "Buyer", "127.0.4.60", Type::ctUDPUnicast);
    // Without GatewayNetworkId the call fails with one error. With it set but no connection to the
    // gateway, it fails with another. Both return -1.
    EXPECT_EQ(
        remote.manager.ConnectThroughGateway("X", Type::ctMultiCast, "239.1.1.1", 18011, 5, false),
        -1);
    EXPECT_TRUE(remote.logs.contains("error/2:Can't connect to X Gateway not set !"));
    remote.manager.GatewaySettings.GatewayNetworkId = "GW";
    EXPECT_EQ(
        remote.manager.ConnectThroughGateway("X", Type::ctMultiCast, "239.1.1.1", 18011, 5, false),
        -1);
    EXPECT_TRUE(remote.logs.contains("error/2:connection to Gateway not established !"));
}

} // namespace
} // namespace farbidder::test
