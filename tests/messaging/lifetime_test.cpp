// Handlers may close or delete what they are called about, and a closed connection stays closed:
// the manager never touches a peer, a timer or a line that a handler freed, and nothing keeps
// writing to a connection once it is closed. Managers on their own 127.0.70.x addresses.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "peerfixture.h"

#include <QTcpSocket>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

constexpr auto kTagged = TQMXProtocolstructure::psKDZNormal;
constexpr auto kPlain = TQMXProtocolstructure::psMarvo;

// A central system whose check-alive timers the test fires, with peers that joined it and then
// fell silent; its connection-problem handler closes the connection, as an application may, and
// then answers whether to try again.
struct WatchingCentral {
    explicit WatchingCentral(const QByteArray& address, bool tryAgain = true,
                             Type kind = Type::ctUDPUnicast, TQMXProtocolstructure layout = kTagged)
        : central("CENTRAL", "Central", address, kind, layout)
    {
        central.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
        central.link->CheckaliveInterval = 1000;
        central.manager.OnConnectionProblem = [this, tryAgain](int id, const QByteArray& who,
                                                               bool& again) {
            central.problems.append(who);
            central.manager.CloseConnection(id);
            again = tryAgain;
        };
    }
    void JoinFrom(const QByteArray& buyer, const QByteArray& address)
    {
        central.manager.UDPDataIn(
            *central.link, FrameOf(kTagged, "_UCI", buyer + ';', buyer, "CENTRAL"), address, 8001);
    }
    FakeTimers timers;
    Peer central;
};

TEST(HandlersThatClose, ClosingFromTheCheckAliveProblemEndsTheTickAndLeavesNoPeer)
{
    WatchingCentral w("127.0.70.1");
    ASSERT_TRUE(w.central.manager.OpenConnection(1));
    w.JoinFrom("B1", "127.0.70.2");
    w.JoinFrom("B2", "127.0.70.3");
    FakeTimers::Timer* tick = w.timers.WithInterval(milliseconds(1000));
    ASSERT_NE(tick, nullptr);

    for (int i = 0; i < 4; ++i) // three unanswered rounds, then the problem
        tick->Fire();
    EXPECT_EQ(w.central.problems, QByteArrayList{"B1"});
    EXPECT_TRUE(w.central.link->RemoteHosts.isEmpty());
    EXPECT_EQ(w.central.CountLogs("processed/1:_CA;"), 6);
    EXPECT_FALSE(tick->IsActive());
}

TEST(HandlersThatClose, ClosingFromTheWatchdogOfAPeerFreesItSafely)
{
    WatchingCentral w("127.0.70.4", false);
    ASSERT_TRUE(w.central.manager.OpenConnection(1));
    w.JoinFrom("B1", "127.0.70.5");
    w.central.manager.UDPDataIn(*w.central.link,
                                FrameOf(kTagged, "_CA", "CENTRAL;1000;", "B1", "CENTRAL"),
                                "127.0.70.5", 8001);
    FakeTimers::Timer* watchdog = w.timers.WithInterval(milliseconds(3000));
    ASSERT_NE(watchdog, nullptr);

    watchdog->Fire(); // the handler frees the peer, and with it this very timer
    EXPECT_EQ(w.central.problems, QByteArrayList{"B1"});
    EXPECT_TRUE(w.central.link->RemoteHosts.isEmpty());
    EXPECT_EQ(w.timers.WithInterval(milliseconds(3000)), nullptr);
}

// A line that joined and then never reads: its socket takes a few bytes, then nothing.
int SilentLine(const char* from, const char* to, int port, const QByteArray& firstBytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &local.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, to, &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0 ||
        ::write(fd, firstBytes.constData(), size_t(firstBytes.size())) != firstBytes.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(HandlersThatClose, ALineDroppedByTheCheckAliveItselfIsForgottenSafely)
{
    WatchingCentral w("127.0.70.6", true, Type::ctTCPServer, kPlain);
    ASSERT_TRUE(w.central.manager.OpenConnection(1));
    const int line =
        SilentLine("127.0.70.7", "127.0.70.6", 8001, FrameOf(kPlain, "_UCI", "B1;") + '\r');
    ASSERT_GE(line, 0);
    ASSERT_TRUE(waitUntil([&] { return w.central.link->RemoteHosts.ByNetworkId("B1"); }));
    // More than the manager keeps for a line that does not read: the next frame drops it.
    TQMXMessageStruc bulk;
    bulk.Trigger = "TB";
    bulk.Body = QByteArray(5 * 1024 * 1024, 'x') + ';';
    bulk.DestinationNetworkId = "B1";
    w.central.manager.Send(1, "CENTRAL", bulk);

    w.timers.WithInterval(milliseconds(1000))->Fire();
    EXPECT_EQ(w.central.CountLogs("error/2:Client 127.0.70.7"), 1);
    EXPECT_TRUE(w.central.link->RemoteHosts.isEmpty());
    EXPECT_TRUE(w.central.link->AcceptedClients.isEmpty());
    ::close(line);
}

TEST(ClosedConnection, NothingWritesToAClosedUdpConnectionAndReopeningBindsItsOwnPort)
{
    FakeTimers timers;
    Peer buyer("B1", "Buyer", "127.0.70.10", Type::ctUDPUnicast);
    buyer.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
    auto& settings = buyer.manager.MessageGroupByName("ToCentral")
                         ->Messages.begin()
                         ->get()
                         ->CertifiedMessagingSettings;
    settings.IsCertified = true;
    settings.AckOnUniCastSend = true;
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    buyer.Know("CENTRAL", "Central", "127.0.70.11"); // nobody acknowledges there
    ASSERT_EQ(buyer.SendText("CENTRAL", "waits for its acknowledgement"), 1);
    ASSERT_TRUE(buyer.manager.CloseConnection(1));

    // Neither the resend timer nor the application writes any more.
    if (FakeTimers::Timer* resend = timers.WithInterval(milliseconds(10)))
        resend->Fire();
    const int written = buyer.CountLogs("raw/1:");
    EXPECT_EQ(buyer.SendText("CENTRAL", "too late"), 1);
    EXPECT_EQ(buyer.CountLogs("raw/1:"), written);
    EXPECT_EQ(buyer.CountLogs("error/2:"), 1); // the refused write is reported

    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    QUdpSocket sender;
    sender.writeDatagram(FrameOf(kTagged, "TB", "after reopening;", "CENTRAL", "B1", 1),
                         QHostAddress(QStringLiteral("127.0.70.10")), 8001);
    EXPECT_TRUE(waitUntil([&] { return buyer.delivered.contains("CENTRAL>B1:after reopening"); }));
}

TEST(ClosedConnection, WhatALineSentBeforeItClosedIsAllTaken)
{
    Peer central("CENTRAL", "Central", "127.0.70.20", Type::ctTCPServer, kPlain);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    QTcpSocket line;
    line.bind(QHostAddress(QStringLiteral("127.0.70.21")));
    line.connectToHost(QStringLiteral("127.0.70.20"), 8001);
    ASSERT_TRUE(line.waitForConnected(2000));
    ASSERT_TRUE(waitUntil([&] { return !central.link->AcceptedClients.isEmpty(); }));
    // More than one turn of the loop takes from a socket, then the line goes at once.
    QByteArray burst;
    for (int i = 0; i < 100; ++i)
        burst += FrameOf(kPlain, "TC", QByteArray::number(i) + QByteArray(400, 'x') + ';', {}, {},
                         i + 1) +
                 '\r';
    line.write(burst);
    line.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return central.link->AcceptedClients.isEmpty(); }));
    EXPECT_EQ(central.delivered.size(), 100);
}

} // namespace
} // namespace farbidder::test
