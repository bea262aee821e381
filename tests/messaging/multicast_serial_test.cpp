/*
 * Covers several routes out of a peer. Two peers exchange messages on one multicast group, and
 * several links share a single group membership. MulticastPacer spaces out datagrams, driven by
 * fake timers and a manual clock. A serial connection carries frames through a pseudo-terminal,
 * and RoutesTo picks connection ids from an application type's routing table.
 */
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "messaging/frames.h"
#include "messaging/multicastpacer.h"
#include "peerfixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

TEST(Multicast, PeersOnOneGroupExchangeMessages)
{
    Peer clock("CLOCK1", "Central", "127.0.1.20", Type::ctMultiCast);
    Peer buyer("BUYER1", "Buyer", "127.0.1.21", Type::ctMultiCast);
    // Both peers use the same port so each hears the group traffic of the other.
    for (Peer* p : {&clock, &buyer})
        p->link->NetworkPort = 18002;
    // The fourth argument is the multicast group the peer is known on.
    clock.Know("BUYER1", "Buyer", "127.0.1.21", "239.10.1.1");
    clock.Link("BUYER1", "Buyer");
    buyer.Know("CLOCK1", "Central", "127.0.1.20", "239.10.1.1");
    buyer.Link("CLOCK1", "Central");
    // Linking activates the connection on the peer's own interface address and joins the group.
    EXPECT_TRUE(clock.logs.contains("processed/2:Link -> Active = true,Networkinterface = "
                                    "127.0.1.20"));
    EXPECT_TRUE(clock.logs.contains("processed/2:Link Joined 239.10.1.1"));

    ASSERT_EQ(buyer.SendText("CLOCK1", "bid"), 1);
    ASSERT_TRUE(waitUntil([&] { return !clock.delivered.isEmpty(); }));
    // The tagged layout sends a group message to everybody on the group.
    EXPECT_EQ(clock.delivered.front(), "BUYER1>ALL:bid");
}

TEST(Multicast, LinksToOneGroupShareOneMembershipUntilTheLastUnlink)
{
    Peer clock("CLOCK2", "Central", "127.0.1.22", Type::ctMultiCast);
    clock.link->NetworkPort = 18003;
    for (const char* buyer : {"BA", "BB"}) {
        clock.Know(buyer, "Buyer", "127.0.1.23", "239.10.1.2");
        clock.Link(buyer, "Buyer");
    }
    // Two links to the same group log only one join.
    EXPECT_EQ(clock.CountLogs("processed/2:Link Joined"), 1);
    auto& info = clock.manager.NetworkInfo();
    // Releasing BA still leaves BB on the group, so nothing is left until BB goes as well.
    info.LinkApplication(true, "CLOCK2", "Buyer", "BA");
    EXPECT_EQ(clock.CountLogs("processed/2:Link LEFT"), 0);
    info.LinkApplication(true, "CLOCK2", "Buyer", "BB");
    EXPECT_TRUE(clock.logs.contains("processed/2:Link LEFT 239.10.1.2"));
}

TEST(MulticastPacer, DatagramsThatComeTooSoonWaitInOrderWithoutHoldingTheLoop)
{
    FakeTimers timers;
    ManualClock clock;
    MulticastPacer pacer(timers.Factory(), clock.Clock());
    QList<int> written;
    for (int i = 1; i <= 3; ++i)
        pacer.Submit([&, i] { written.append(i); });
    EXPECT_EQ(written, QList<int>{1});
    ASSERT_EQ(timers.All().size(), 1u);
    FakeTimers::Timer& timer = *timers.All().front();
    EXPECT_EQ(timer.Interval(), milliseconds(60));

    clock.now += milliseconds(60);
    timer.Fire();
    EXPECT_EQ(written, (QList<int>{1, 2}));
    // The timer fires after only 25 of the 60 ms, so nothing is written and its interval becomes
    // the remaining 35 ms.
    clock.now += milliseconds(25); // a late timer: only the rest of the gap is waited for
    timer.Fire();
    EXPECT_EQ(written, (QList<int>{1, 2}));
    EXPECT_EQ(timer.Interval(), milliseconds(35));
    clock.now += milliseconds(35);
    timer.Fire();
    EXPECT_EQ(written, (QList<int>{1, 2, 3}));

    clock.now += milliseconds(500);
    // After a pause longer than the gap, a new datagram is written at once without waiting.
    pacer.Submit([&] { written.append(4); });
    EXPECT_EQ(written.last(), 4);
}

TEST(SerialConnection, FramesTravelBothWaysOverAPseudoTerminal)
{
    int master = -1;
    int slave = -1;
    char name[128] = {};
    // The master side is made non-blocking so ReadAllFrom returns at once when nothing is there.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // The variable's suffix 9 matches the Comport given to the link below, and its value names the
    // pseudo-terminal's device.
    qputenv("FARBIDDER_SERIAL_DEVICE_9", name);

    Peer board("BOARD", "Buyer", "127.0.1.24", Type::ctSerial);
    board.link->Comport = 9;
    board.link->Baud = 9600;
    ASSERT_TRUE(board.manager.OpenConnection(1));
    // On opening, the board writes a lone CR, seen at the master side.
    ASSERT_TRUE(waitUntil([&] { return ReadAllFrom(master) == "\r"; }));

    TQMXMessageStruc incoming;
    incoming.Trigger = "TB";
    incoming.Body = "pressed;";
    incoming.SenderNetworkId = "CLOCK";
    incoming.DestinationNetworkId = "BOARD";
    const FrameFormat tagged{TQMXProtocolstructure::psKDZNormal, ';', false, false};
    const QByteArray frame = BuildFrame(tagged, {}, incoming, -1);
    // A serial read ends anywhere: the frame arrives in two pieces.
    ASSERT_EQ(::write(master, frame.constData(), 7), 7);
    // Lets the board read the first 7 bytes on their own before the rest arrives.
    pumpFor(milliseconds(20));
    ASSERT_EQ(::write(master, frame.constData() + 7, frame.size() - 7), frame.size() - 7);
    ASSERT_TRUE(waitUntil([&] { return !board.delivered.isEmpty(); }));
    EXPECT_EQ(board.delivered.front(), "CLOCK>BOARD:pressed");

    TQMXMessageStruc outgoing;
    outgoing.Trigger = "TC";
    outgoing.Body = "ack;";
    outgoing.DestinationNetworkId = "CLOCK";
    board.manager.Send(1, "BOARD", outgoing);
    QByteArray written;
    ASSERT_TRUE(waitUntil([&] {
        written += ReadAllFrom(master);
        // Reads build up until the frame ends in the check sum of "TC;ack;", which marks the frame
        // as fully written.
        return written.endsWith(CheckSum(QByteArrayLiteral("TC;ack;")));
    }));
    EXPECT_TRUE(written.contains("TC;ack;"));
    board.manager.CloseConnection(1);
    ::close(slave);
    ::close(master);
}

TEST(Routes, ATypedSendTakesExactlyTheRoutesOfTheAddresseesType)
{
    Peer buyer("B9", "Buyer", "127.0.1.25", Type::ctUDPUnicast);
    // A second connection, id 7, named "Second", alongside the peer's own link with id 1.
    TQMXConnectionInfo& second = buyer.manager.Connections().Add();
    second.SetName("Second");
    second.ConnectionID = 7;
    TQMXapptypeInfo& own = *buyer.manager.ApplicationTypes().ByName("Buyer");
    // Each route pair names an addressee type and a connection name.
    own.MessageRouting.push_back(
        {"Mixed",
         {{"Central", "Link"}, {"Clock", "Missing"}, {"Central", "Second"}, {"Clock", "second"}},
         {}});
    buyer.Know("C1", "Central", "127.0.1.26");
    buyer.Know("K1", "Clock", "127.0.1.27");
    buyer.Know("U1", "", "127.0.1.28");

    const struct {
        const char* group;
        const char* addressee;
        QList<int> routes;
    } cases[] = {
        {"Mixed", "C1", {1, 7}},
        {"Mixed", "K1", {7}}, // connection names ignore case; a missing
                              // connection is skipped
        {"Mixed", "U1", {}},  // registered without a type
        {"Mixed", "NOBODY", {}},
        {"ToCentral", "C1", {1}},
        {"ToCentral", "K1", {}},
        {"ToBuyer", "C1", {}}, // a group the own type does not send
    };
    for (const auto& c : cases) {
        // C1 (Central) gets "Link" and "Second". K1 (Clock) gets only "second", matched without
        // regard to case, since "Missing" names no connection.
        const auto routes = buyer.manager.RoutesTo(c.group, c.addressee);
        EXPECT_EQ(QList<int>(routes.begin(), routes.end()), c.routes)
            << c.group << " to " << c.addressee;
    }
    // With a MasterNetworkId that is not registered, no route is found even for an addressee that
    // had one.
    buyer.manager.MasterNetworkId = "UNREGISTERED";
    EXPECT_TRUE(buyer.manager.RoutesTo("Mixed", "C1").isEmpty());
}

} // namespace
} // namespace farbidder::test
