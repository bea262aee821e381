// Two or three managers talking over real loopback sockets, each on its own 127.0.1.x address.
#include "common/eventloop.h"
#include "messaging/socketerrors.h"
#include "peerfixture.h"

#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;

// Protocol structure given to the TCP peers and to the peers of the secret-part and scanning
// tests; the other UDP peers are built without it.
constexpr auto kMarvo = TQMXProtocolstructure::psMarvo;

TEST(TcpConnection, ClientJoinsServerAndBothExchangeMessages)
{
    Peer central("CENTRAL", "Central", "127.0.1.1", Type::ctTCPServer, kMarvo);
    // Opens the central's connection 1 as a TCP server; the raw sockets further down reach such a
    // server on port 8001.
    ASSERT_TRUE(central.manager.OpenConnection(1));
    Peer buyer("BUYER1", "Buyer", "127.0.1.2", Type::ctTCPClient, kMarvo);
    EXPECT_TRUE(buyer.manager.OpenConnection(1)); // no server known yet: nothing to connect to
    buyer.link->NetworkAddress = "127.0.1.1";
    buyer.link->ConnectionTimeout = 5000;
    // Link sends the join to CENTRAL, so its address is recorded first; the central then logs the
    // join as processed/0:_UCI with the buyer's id.
    buyer.Know("CENTRAL", "Central", "127.0.1.1");

    buyer.Link("CENTRAL", "Central");
    // The join answer tells the buyer the address under which the central system sees it.
    ASSERT_TRUE(waitUntil([&] { return buyer.manager.LocalAddress() == "127.0.1.2"; }));
    EXPECT_TRUE(central.logs.contains("processed/0:_UCI;BUYER1"));

    ASSERT_EQ(buyer.SendText("CENTRAL", "hello"), 1);
    ASSERT_TRUE(waitUntil([&] { return !central.delivered.isEmpty(); }));
    EXPECT_EQ(central.delivered.front(), "BUYER1>CENTRAL:hello");

    // The central is told where BUYER1 is before it answers; a message to an addressee the manager
    // does not know is dropped, as UnknownAddresseeIsDroppedWithoutAWord shows.
    central.Know("BUYER1", "Buyer", "127.0.1.2");
    ASSERT_EQ(central.SendText("BUYER1", "welcome"), 1);
    ASSERT_TRUE(waitUntil([&] { return !buyer.delivered.isEmpty(); }));
    EXPECT_EQ(buyer.delivered.front(), "CENTRAL>BUYER1:welcome");
    EXPECT_EQ(buyer.CountLogs("error"), 0);
}

TEST(TcpConnection, APeerJoiningAgainOnANewLineIsAnsweredOnThatLine)
{
    Peer central("CENTRAL", "Central", "127.0.1.30", Type::ctTCPServer, kMarvo);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    std::vector<std::unique_ptr<Peer>> lines;
    for (const char* address : {"127.0.1.31", "127.0.1.32"}) {
        // Each Peer lives on the heap, so the reference and the lambda below still point at it
        // when the vector grows for the second line.
        auto& line = *lines.emplace_back(
            std::make_unique<Peer>("BUYER1", "Buyer", address, Type::ctTCPClient, kMarvo));
        line.link->NetworkAddress = "127.0.1.30";
        line.link->ConnectionTimeout = 5000;
        line.Know("CENTRAL", "Central", "127.0.1.30");
        line.Link("CENTRAL", "Central");
        ASSERT_TRUE(waitUntil([&] { return line.manager.LocalAddress() == address; }));
    }
    // Both lines joined as BUYER1; the central is given the newer address, and only the line there
    // may get the text.
    central.Know("BUYER1", "Buyer", "127.0.1.32");
    ASSERT_EQ(central.SendText("BUYER1", "to the new line"), 1);
    ASSERT_TRUE(waitUntil([&] { return !lines[1]->delivered.isEmpty(); }));
    EXPECT_TRUE(lines[0]->delivered.isEmpty());
}

TEST(TcpConnection, RefusedConnectIsReportedAtOnce)
{
    Peer buyer("BUYER1", "Buyer", "127.0.1.3", Type::ctTCPClient, kMarvo);
    QByteArrayList socketErrors;
    buyer.manager.OnSocketError = [&](const QByteArray& text) { socketErrors.append(text); };
    buyer.link->NetworkAddress = "127.0.1.4"; // nobody listens there

    // The open only starts the connect; its end is an event like any other.
    EXPECT_TRUE(buyer.manager.OpenConnection(1));
    // The refused connect comes back as a socket error through the event loop, so the test waits;
    // the log names port 8001 though the test set no port, and the text is the one SocketErrorText
    // gives for a refused connect.
    ASSERT_TRUE(waitUntil([&] { return !socketErrors.isEmpty(); }));
    EXPECT_TRUE(
        buyer.logs.contains("error/2:Can't connect to Link at address 127.0.1.4 on port 8001 !"));
    EXPECT_EQ(socketErrors, QByteArrayList{" Connection refused."});
}

// What is sent while the connect is under way leaves once it is made, after the join and in
// the order it was sent; a connect that outlasts the join time-out is given up and said so.
TEST(TcpConnection, MessagesSentWhileConnectingLeaveAfterTheJoinOrAreDroppedWithTheConnect)
{
    Peer central("CENTRAL", "Central", "127.0.100.1", Type::ctTCPServer, kMarvo);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    for (const bool joinTimesOut : {false, true}) {
        FakeTimers timers;
        Peer buyer("BUYER1", "Buyer", joinTimesOut ? "127.0.100.3" : "127.0.100.2",
                   Type::ctTCPClient, kMarvo);
        buyer.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
        buyer.link->NetworkAddress = "127.0.100.1";
        buyer.link->ConnectionTimeout = 5000;
        buyer.Know("CENTRAL", "Central", "127.0.100.1");
        buyer.Link("CENTRAL", "Central"); // opens the link and joins the central system
        ASSERT_EQ(buyer.SendText("CENTRAL", "first"), 1);
        ASSERT_EQ(buyer.SendText("CENTRAL", "second"), 1);
        EXPECT_EQ(buyer.CountLogs("processed/1:"), 0) << "nothing written before the connect";
        if (joinTimesOut) {
            // The link's ConnectionTimeout of 5000 ms is the join time-out; firing that timer
            // makes the connect give up before it is made, and the two queued texts must then
            // never be written.
            FakeTimers::Timer* join = timers.WithInterval(std::chrono::milliseconds(5000));
            ASSERT_NE(join, nullptr);
            join->Fire();
            EXPECT_TRUE(buyer.logs.contains(
                "error/2:Can't connect to Link at address 127.0.100.1 on port 8001 !"));
            // Gives the event loop time to write anything still queued, so that the zero below
            // means the texts were dropped.
            pumpFor(std::chrono::milliseconds(100));
            EXPECT_EQ(buyer.CountLogs("processed/1:"), 0);
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return central.delivered.size() == 2; }));
        EXPECT_EQ(central.delivered,
                  (QByteArrayList{"BUYER1>CENTRAL:first", "BUYER1>CENTRAL:second"}));
        QByteArrayList sent;
        for (const QByteArray& line : buyer.logs) {
            if (line.startsWith("processed/1:"))
                sent << line.mid(12, 4);
        }
        // "processed/1:" is 12 bytes long, so mid(12, 4) takes the first four bytes of each
        // outgoing frame: two joins, then the two texts in the order they were sent.
        EXPECT_EQ(sent, (QByteArrayList{"_UCI", "_UCI", "TC;f", "TC;s"}));
    }
}

TEST(TcpConnection, BadPeersLeaveTheServerAndItsOtherClientsWorking)
{
    Peer central("CENTRAL", "Central", "127.0.1.5", Type::ctTCPServer, kMarvo);
    ASSERT_TRUE(central.manager.OpenConnection(1));

    QTcpSocket garbage, half, flood;
    for (QTcpSocket* s : {&garbage, &half, &flood}) {
        s->bind(QHostAddress(QStringLiteral("127.0.1.6")));
        s->connectToHost(QStringLiteral("127.0.1.5"), 8001);
        ASSERT_TRUE(s->waitForConnected(2000));
    }
    garbage.write("\x01\x02\xff\xfe junk \x03\x03\x10\r\x01\x02\x03\r");
    half.write("\x01\x02Li;7;12");
    flood.write(QByteArray(1024 * 1024, 'x'));
    for (QTcpSocket* s : {&garbage, &half, &flood})
        s->flush();
    // Lets the server read all three inputs while their sockets are still open; only the
    // unfinished one is aborted afterwards.
    pumpFor(std::chrono::milliseconds(200));
    half.abort();

    Peer buyer("BUYER2", "Buyer", "127.0.1.7", Type::ctTCPClient, kMarvo);
    buyer.link->NetworkAddress = "127.0.1.5";
    buyer.link->ConnectionTimeout = 5000;
    buyer.Know("CENTRAL", "Central", "127.0.1.5");
    buyer.Link("CENTRAL", "Central");
    // Any local address means that the join was answered in spite of the bad peers.
    ASSERT_TRUE(waitUntil([&] { return !buyer.manager.LocalAddress().isEmpty(); }));
    ASSERT_EQ(buyer.SendText("CENTRAL", "still here"), 1);
    ASSERT_TRUE(waitUntil([&] { return !central.delivered.isEmpty(); }));
    EXPECT_EQ(central.delivered, QByteArrayList{"BUYER2>CENTRAL:still here"});
}

TEST(UdpConnection, JoinAssignsClientNumbersAndAllReachesEveryJoinedHostButTheExcluded)
{
    Peer central("CENTRAL", "Central", "127.0.1.8", Type::ctUDPUnicast);
    Peer first("B1", "Buyer", "127.0.1.9", Type::ctUDPUnicast);
    Peer second("B2", "Buyer", "127.0.1.10", Type::ctUDPUnicast);
    for (Peer* p : {&central, &first, &second})
        ASSERT_TRUE(p->manager.OpenConnection(1));
    for (Peer* buyer : {&first, &second}) {
        buyer->Know("CENTRAL", "Central", "127.0.1.8");
        buyer->Link("CENTRAL", "Central");
    }
    ASSERT_TRUE(waitUntil([&] {
        return first.manager.LocalAddress() == "127.0.1.9" &&
               second.manager.LocalAddress() == "127.0.1.10";
    }));
    EXPECT_EQ(first.link->AssignedClientId, 1);
    EXPECT_EQ(second.link->AssignedClientId, 1); // both joined the client "CENTRAL" uses: one each

    TQMXMessageStruc msg;
    msg.Trigger = "TB";
    msg.Body = "to all;";
    msg.DestinationNetworkId = "ALL";
    // Sent on connection 1 as CENTRAL to the network id ALL; the trailing delimiter of the body
    // does not appear in what is delivered.
    central.manager.Send(1, "CENTRAL", msg);
    ASSERT_TRUE(
        waitUntil([&] { return !first.delivered.isEmpty() && !second.delivered.isEmpty(); }));
    EXPECT_EQ(first.delivered.front(), "CENTRAL>ALL:to all");

    TQMXMessageStruc excluded;
    excluded.Trigger = "TB";
    excluded.Body = "not B2;";
    excluded.DestinationNetworkId = "ALL";
    excluded.ExcludedNetworkIds = "B2";
    central.manager.Send(1, "CENTRAL", excluded);
    ASSERT_TRUE(waitUntil([&] { return first.delivered.size() == 2; }));
    // Waits a little longer after B1 has the second message, so that a copy to B2, had one been
    // sent, would arrive before the count is checked.
    pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(second.delivered.size(), 1);
}

TEST(UdpConnection, UnknownAddresseeIsDroppedWithoutAWord)
{
    Peer buyer("B3", "Buyer", "127.0.1.11", Type::ctUDPUnicast);
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    TQMXMessageStruc msg;
    msg.Trigger = "TC";
    msg.DestinationNetworkId = "NOBODY";
    buyer.manager.Send(1, "B3", msg);
    // With connection 1 open but NOBODY unknown, nothing is written and nothing is logged.
    EXPECT_EQ(buyer.CountLogs("raw"), 0);
    EXPECT_EQ(buyer.CountLogs("error"), 0);

    // Connection 42 was never opened, and unlike an unknown addressee this is logged as an error.
    buyer.manager.Send(42, "B3", msg);
    EXPECT_TRUE(buyer.logs.last().startsWith("error/2:ERROR : Connection = nil Module : "));
}

TEST(UdpConnection, UnansweredJoinAsksTheApplicationWhetherToTryAgain)
{
    FakeTimers timers;
    Peer buyer("B4", "Buyer", "127.0.1.12", Type::ctUDPUnicast);
    buyer.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
    buyer.link->HostNetworkId = "CENTRAL";
    buyer.link->ConnectionTimeout = 3000;
    int asked = 0;
    // Answers yes only the first time: the first fire of the time-out resends the join, and the
    // second gets no, so nothing is resent and the timer stops.
    buyer.manager.OnConnectionProblem = [&](int, const QByteArray& networkId, bool& tryAgain) {
        buyer.problems.append(networkId);
        tryAgain = ++asked == 1;
    };
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    buyer.Know("CENTRAL", "Central", "127.0.1.13"); // nobody answers there
    buyer.Link("CENTRAL", "Central");
    ASSERT_EQ(buyer.CountLogs("processed/1:_UCI"), 1);

    // The 3000 ms timer is the join time-out set through ConnectionTimeout.
    FakeTimers::Timer* join = timers.WithInterval(std::chrono::milliseconds(3000));
    ASSERT_NE(join, nullptr);
    join->Fire();
    EXPECT_EQ(buyer.problems, QByteArrayList{"CENTRAL"});
    EXPECT_EQ(buyer.CountLogs("processed/1:_UCI"), 2);
    join->Fire();
    EXPECT_EQ(buyer.problems.size(), 2);
    EXPECT_EQ(buyer.CountLogs("processed/1:_UCI"), 2);
    EXPECT_FALSE(join->IsActive());
}

TEST(Hooks, BeforeDataOutChangesWhatIsWrittenButNotWhatIsLogged)
{
    QUdpSocket listener;
    ASSERT_TRUE(listener.bind(QHostAddress(QStringLiteral("127.0.1.15")), 8001));
    Peer buyer("B5", "Buyer", "127.0.1.14", Type::ctUDPUnicast);
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    buyer.Know("CENTRAL", "Central", "127.0.1.15");
    buyer.manager.NetworkInfo().LinkApplication(false, "B5", "Central", "CENTRAL");
    buyer.manager.OnBeforeDataOut = [](int, TQMXMessageStruc&, QByteArray& frame) {
        frame += "XYZ";
    };
    listener.readAll();
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams(); }));
    while (listener.hasPendingDatagrams())
        listener.receiveDatagram();

    ASSERT_EQ(buyer.SendText("CENTRAL", "hi"), 1);
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingDatagrams(); }));
    const QByteArray written = listener.receiveDatagram().data();
    // The text's raw/1: line is either the last log line or the one before it; mid(6) drops the
    // prefix and leaves the frame as logged, before the hook appended XYZ.
    const QByteArray logged = buyer.logs.last().startsWith("raw/1:")
                                  ? buyer.logs.last().mid(6)
                                  : buyer.logs[buyer.logs.size() - 2].mid(6);
    EXPECT_EQ(written, logged + "XYZ");
}

TEST(Hooks, SecretPartsTravelAsTheyAreButNoLogShowsThem)
{
    Peer central("CENTRAL", "Central", "127.0.1.40", Type::ctUDPUnicast, kMarvo);
    Peer buyer("B6", "Buyer", "127.0.1.41", Type::ctUDPUnicast, kMarvo);
    for (Peer* p : {&central, &buyer}) {
        // On both sides the Text part of the first message in the ToCentral group is marked secret
        // and given a user-level log line, so that both the sending log and the receiving log can
        // be checked.
        TQMXMessagesCollectionItem& login =
            *p->manager.MessageGroupByName("ToCentral")->Messages.begin()->get();
        login.messageparts.PartByName("Text").IsSecret = true;
        login.SetUserLevelLogMessage("login #Text#");
        login.OnUserLevelLog = [p](const QByteArray&, TQMXDataDirection, const QByteArray& line) {
            p->logs.append("user:" + line);
        };
        p->manager.UseUserLevelLogEvent = true;
        ASSERT_TRUE(p->manager.OpenConnection(1));
    }
    central.Know("B6", "Buyer", "127.0.1.41");
    buyer.Know("CENTRAL", "Central", "127.0.1.40");
    ASSERT_EQ(buyer.SendText("CENTRAL", "PASSWORD7"), 1);
    ASSERT_TRUE(waitUntil([&] { return !central.delivered.isEmpty(); }));

    EXPECT_EQ(central.delivered.front(), "B6>CENTRAL:PASSWORD7");
    // The text arrives as it was sent, but on both peers the frame logs show the part as *** and
    // the user-level line as login ***.
    for (const Peer* p : {&central, &buyer}) {
        EXPECT_FALSE(p->logs.join('\n').contains("PASSWORD7")) << p->id.constData();
        EXPECT_TRUE(p->logs.join('\n').contains("TC;***;")) << p->id.constData();
        EXPECT_TRUE(p->logs.contains("user:login ***")) << p->id.constData();
    }
}

TEST(Scanning, TcpConnectionsOpenOnlyWhenTheOwnTypeActivatesThem)
{
    Peer central("CENTRAL", "Central", "127.0.1.16", Type::ctUDPUnicast, kMarvo);
    // A TCP server connection with id 2 is added beside the central's UDP connection;
    // StartScanning opens the UDP one, as the probe's raw/0 log shows, but leaves port 8527
    // closed.
    TQMXConnectionInfo& server = central.manager.Connections().Add();
    server.SetName("NotActivated");
    server.ConnectionID = 2;
    server.ConnectionType = Type::ctTCPServer;
    server.NetworkAddress = "127.0.1.16";
    server.NetworkPort = 8527;
    central.manager.StartScanning();

    QUdpSocket probe;
    probe.writeDatagram("\x01\x02ping;\x03X", QHostAddress(QStringLiteral("127.0.1.16")), 8001);
    EXPECT_TRUE(waitUntil([&] { return central.CountLogs("raw/0:") == 1; }));
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.1.16"), 8527);
    EXPECT_FALSE(client.waitForConnected(1000));
}

TEST(SocketErrors, QtErrorsMapOntoTheNumbersAndTextsPeersKnow)
{
    using E = QAbstractSocket::SocketError;
    const struct {
        E error;
        int code;
        const char* text;
    } cases[] = {
        {E::ConnectionRefusedError, 10061, " Connection refused."},
        {E::HostNotFoundError, 11001, " Host not found."},
        {E::AddressInUseError, 10048, " Address already in use."},
        {E::SocketTimeoutError, 10060, " Connection timed out."},
        {E::RemoteHostClosedError, 0, ""},
    };
    // Each Qt socket error becomes a number, and that number becomes a text with a leading space;
    // a remote close maps to 0 and an empty text.
    for (const auto& c : cases) {
        EXPECT_EQ(SocketErrorCode(c.error), c.code);
        EXPECT_EQ(SocketErrorText(c.code), QByteArray(c.text));
    }
}

} // namespace
} // namespace farbidder::test
