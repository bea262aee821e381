// What a join may create: one identity per TCP line, all of it freed when the line closes, and a
// join answer that cannot be read completes nothing. Managers on their own 127.0.71.x addresses.
#include "common/eventloop.h"
#include "common/faketimer.h"
#include "peerfixture.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace messaging;
using Type = TQMXConnectiontype;
using std::chrono::milliseconds;

constexpr auto kPlain = TQMXProtocolstructure::psMarvo;
constexpr auto kTagged = TQMXProtocolstructure::psKDZNormal;

QByteArray JoinLine(const QByteArray& name)
{
    return FrameOf(kPlain, "_UCI", name + ';') + '\r';
}

int JoinedHosts(const TQMXConnectionInfo& connection)
{
    int joined = 0;
    for (const auto& client : connection.ClientConnections)
        joined += client->JoinedRemoteHosts.Count();
    return joined;
}

TEST(JoinsOnATcpLine, ALineJoinsAsOneIdentityAndLeavesNothingBehindWhenItCloses)
{
    Peer central("CENTRAL", "Central", "127.0.71.1", Type::ctTCPServer, kPlain);
    ASSERT_TRUE(central.manager.OpenConnection(1));
    central.Know("B2", "Buyer", "127.0.71.3"); // configured by the application, not by a join
    TQMXNetworkInfo& own = *central.manager.NetworkInfo().ByNetworkid("CENTRAL");
    TQMXConnectionInfo& server = *central.link;

    QTcpSocket flooder, configured;
    for (auto [socket, address] :
         {std::pair{&flooder, "127.0.71.2"}, {&configured, "127.0.71.3"}}) {
        socket->bind(QHostAddress(QString::fromLatin1(address)));
        socket->connectToHost(QStringLiteral("127.0.71.1"), 8001);
        ASSERT_TRUE(socket->waitForConnected(2000));
    }
    // A client joins twice on its line (at the connect and when it links); made-up names after
    // that are refused, and said once.
    flooder.write(JoinLine("B1") + JoinLine("B1") + JoinLine("FAKE1") + JoinLine("FAKE2"));
    configured.write(JoinLine("B2"));
    ASSERT_TRUE(waitUntil(
        [&] { return central.CountLogs("error/2:") == 1 && server.RemoteHosts.Count() == 2; }));
    EXPECT_EQ(central.CountLogs("processed/0:_UCI;B1"), 2);
    EXPECT_EQ(central.CountLogs("processed/0:_UCI;FAKE"), 0);
    EXPECT_EQ(server.RemoteHosts.ByNetworkId("FAKE1"), nullptr);
    EXPECT_EQ(own.ApplicationByNetworkId("FAKE2"), nullptr);
    EXPECT_EQ(JoinedHosts(server), 2);

    flooder.abort();
    configured.abort();
    ASSERT_TRUE(waitUntil([&] { return server.AcceptedClients.isEmpty(); }));
    EXPECT_TRUE(server.RemoteHosts.isEmpty());
    EXPECT_EQ(JoinedHosts(server), 0);
    EXPECT_EQ(own.ApplicationByNetworkId("B1"), nullptr); // learnt from the join: forgotten
    ASSERT_NE(own.ApplicationByNetworkId("B2"), nullptr); // configured: kept, with its type
    EXPECT_EQ(own.ApplicationByNetworkId("B2")->ApplicationType, "Buyer");
}

TEST(JoinAnswer, AClientNumberThatIsNotANumberIsReportedAndTheJoinStillWaits)
{
    FakeTimers timers;
    Peer buyer("B1", "Buyer", "127.0.71.10", Type::ctUDPUnicast);
    buyer.manager.SetTiming(timers.Factory(), support::SystemSteadyClock());
    buyer.link->ConnectionTimeout = 3000;
    QByteArrayList joined;
    buyer.manager.OnNewUdpunicastConnection = [&](int, const QByteArray&, const QByteArray& peer) {
        joined.append(peer);
    };
    ASSERT_TRUE(buyer.manager.OpenConnection(1));
    buyer.Know("CENTRAL", "Central", "127.0.71.11");
    buyer.Link("CENTRAL", "Central");
    FakeTimers::Timer* join = timers.WithInterval(milliseconds(3000));
    ASSERT_TRUE(join && join->IsActive());
    const auto answer = [&](const QByteArray& body) {
        buyer.manager.UDPDataIn(*buyer.link, FrameOf(kTagged, "_UCC", body, "CENTRAL", "B1"),
                                "127.0.71.11", 8001);
    };

    answer("x7;127.0.71.10;");
    EXPECT_EQ(buyer.CountLogs("error/2:"), 1);
    EXPECT_TRUE(join->IsActive());
    EXPECT_TRUE(joined.isEmpty());
    EXPECT_TRUE(buyer.manager.LocalAddress().isEmpty());

    answer("7;127.0.71.10;");
    EXPECT_FALSE(join->IsActive());
    EXPECT_EQ(joined, QByteArrayList{"CENTRAL"});
    EXPECT_EQ(buyer.link->AssignedClientId, 7);
}

} // namespace
} // namespace farbidder::test
