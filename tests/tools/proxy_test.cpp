// The wire tool's proxy between two managers, run as an operator runs it.
#include "common/eventloop.h"
#include "jsonlines.h"
#include "messaging/peerfixture.h"
#include "protocol/catalogues.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace farbidder::test {
namespace {

using namespace messaging;

// Collects, in logged order, the peer's logged lines that start with prefix, with the prefix cut
// off.
QByteArrayList RawFrames(const Peer& peer, const char* prefix)
{
    QByteArrayList frames;
    for (const QByteArray& line : peer.logs) {
        if (line.startsWith(prefix))
            frames.append(line.mid(qsizetype(qstrlen(prefix))));
    }
    return frames;
}

TEST(WireProxy, ShowsEveryMessageOfBothDirectionsAndChangesNoByte)
{
    Peer central("CENTRAL", "Central", "127.0.2.1", TQMXConnectiontype::ctTCPServer,
                 TQMXProtocolstructure::psMarvo);
    ASSERT_TRUE(central.manager.OpenConnection(1));

    QProcess proxy;
    proxy.start(QStringLiteral(WIRE_BIN), {QStringLiteral("proxy"), QStringLiteral("--listen"),
                                           QStringLiteral("127.0.2.2:8001"), QStringLiteral("--to"),
                                           QStringLiteral("127.0.2.1:8001")});
    ASSERT_TRUE(proxy.waitForStarted());
    // The test waits for the proxy's startup line on stderr before any peer connects to 127.0.2.2.
    ASSERT_TRUE(waitUntil([&] { return proxy.readAllStandardError().contains("proxy"); }));

    Peer buyer("BUYER1", "Buyer", "127.0.2.3", TQMXConnectiontype::ctTCPClient,
               TQMXProtocolstructure::psMarvo);
    // The buyer is pointed at the proxy's address, and CENTRAL is made known at that address too,
    // so all of the buyer's traffic passes through the proxy.
    buyer.link->NetworkAddress = "127.0.2.2";
    buyer.link->ConnectionTimeout = 5000;
    buyer.Know("CENTRAL", "Central", "127.0.2.2");
    buyer.Link("CENTRAL", "Central");
    // A non-empty local address shows that the buyer's connection is up.
    ASSERT_TRUE(waitUntil([&] { return !buyer.manager.LocalAddress().isEmpty(); }));
    ASSERT_EQ(buyer.SendText("CENTRAL", "bid;with delimiter"), 1);
    ASSERT_TRUE(waitUntil([&] { return !central.delivered.isEmpty(); }));
    // CENTRAL learns BUYER1 only after the first delivery, and then answers.
    central.Know("BUYER1", "Buyer", "127.0.2.3");
    ASSERT_EQ(central.SendText("BUYER1", "sold"), 1);
    ASSERT_TRUE(waitUntil([&] { return !buyer.delivered.isEmpty(); }));
    EXPECT_EQ(central.delivered.front(), "BUYER1>CENTRAL:bid;with delimiter");
    EXPECT_EQ(buyer.delivered.front(), "CENTRAL>BUYER1:sold");

    // Every frame each side wrote arrived byte for byte at the other.
    EXPECT_EQ(RawFrames(buyer, "raw/1:"), RawFrames(central, "raw/0:"));
    EXPECT_EQ(RawFrames(central, "raw/1:"), RawFrames(buyer, "raw/0:"));

    QList<QJsonObject> lines;
    // readAllStandardOutput returns only output not read before, so lines grows across polls until
    // exactly one TB line has been printed.
    ASSERT_TRUE(waitUntil([&] {
        lines += JsonLines(proxy.readAllStandardOutput());
        return std::count_if(lines.begin(), lines.end(), [](const QJsonObject& o) {
                   return o.value(QStringLiteral("trigger")) == QStringLiteral("TB");
               }) == 1;
    }));
    // Each message line carries a direction and a trigger; lines without a trigger, such as event
    // lines, are left out.
    QStringList seen;
    for (const QJsonObject& o : lines) {
        if (o.contains(QStringLiteral("trigger")))
            seen.append(o.value(QStringLiteral("direction")).toString() + u' ' +
                        o.value(QStringLiteral("trigger")).toString());
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("to-server _UCI")));
    EXPECT_TRUE(seen.contains(QStringLiteral("to-client _UCC")));
    EXPECT_TRUE(seen.contains(QStringLiteral("to-server TC")));
    EXPECT_TRUE(seen.contains(QStringLiteral("to-client TB")));

    // What the proxy prints is a session log: a buyer's password never shows in it.
    TQMXMessageStruc login;
    // The login body holds the password SECRET among its fields. The wait below ends once the
    // proxy has printed the login's trigger, and after that no printed line may contain the
    // password.
    login.Trigger = protocol::ClockCatalogue().ByName("FarbidderLogin")->Trigger;
    login.Body = "F;BUYER1;1003;SECRET;F;F;T;127.0.2.3;";
    login.DestinationNetworkId = "CENTRAL";
    buyer.manager.Send(1, "BUYER1", login);
    ASSERT_TRUE(waitUntil([&] {
        lines += JsonLines(proxy.readAllStandardOutput());
        return std::any_of(lines.begin(), lines.end(), [&](const QJsonObject& o) {
            return o.value(QStringLiteral("trigger")).toString().toLatin1() == login.Trigger;
        });
    }));
    for (const QJsonObject& o : lines)
        EXPECT_FALSE(QJsonDocument(o).toJson().contains("SECRET"));

    // A peer that goes away ends its session; the proxy goes on serving.
    buyer.manager.CloseConnection(1);
    ASSERT_TRUE(waitUntil([&] {
        lines += JsonLines(proxy.readAllStandardOutput());
        return std::any_of(lines.begin(), lines.end(), [](const QJsonObject& o) {
            return o.value(QStringLiteral("event")) == QStringLiteral("client closed");
        });
    }));
    // kill and waitForFinished end the process so it does not outlive the test.
    EXPECT_EQ(proxy.state(), QProcess::Running);
    proxy.kill();
    proxy.waitForFinished();
}

TEST(WireProxy, WhatASideSentBeforeHangingUpReachesTheOtherWhole)
{
    QTcpServer server;
    // A plain server stands in for the far side, so the test controls exactly what is sent and
    // when the connection is closed.
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.74.1")), 8001));
    QProcess proxy;
    proxy.start(QStringLiteral(WIRE_BIN),
                {QStringLiteral("proxy"), QStringLiteral("--listen"),
                 QStringLiteral("127.0.74.2:8001"), QStringLiteral("--to"),
                 QStringLiteral("127.0.74.1:8001")});
    ASSERT_TRUE(proxy.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return proxy.readAllStandardError().contains("proxy"); }));

    QTcpSocket client;
    // With at most 64 KiB buffered, the client socket stops taking data from the proxy until
    // readAll drains it.
    client.setReadBufferSize(64 * 1024); // a slow reader: the proxy has to keep what it read
    client.connectToHost(QStringLiteral("127.0.74.2"), 8001);
    ASSERT_TRUE(waitUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* far = server.nextPendingConnection();
    // Far more than the sockets in between hold: the proxy still has some of it when the server
    // hangs up.
    const QByteArray sent(16 * 1024 * 1024, 'x');
    far->write(sent);
    // disconnectFromHost closes only after the pending data is written, so the unconnected state
    // below means all 16 MiB have left the server socket.
    far->disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return far->state() == QAbstractSocket::UnconnectedState; },
                          std::chrono::milliseconds(20000)));
    // A short pause lets the proxy see the hang-up before the client starts draining.
    pumpFor(std::chrono::milliseconds(300));
    QByteArray received;
    // The client keeps draining until the proxy closes its side; the read after the loop takes
    // whatever arrived together with the close.
    ASSERT_TRUE(waitUntil(
        [&] {
            received += client.readAll();
            return client.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::milliseconds(20000)));
    received += client.readAll();
    // Equal sizes show the proxy delivered everything it still held before passing on the close.
    EXPECT_EQ(received.size(), sent.size());
    proxy.kill();
    proxy.waitForFinished();
}

} // namespace
} // namespace farbidder::test
