// The clock protocol component over real loopback sockets: an off-site buyer and the central
// system log in through the typed operations and events.
#include "common/eventloop.h"
#include "componentfixture.h"
#include "messaging/frames.h"
#include "protocol/gatewayroutes.h"
#include "protocol/clockcomponent.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>

namespace {

using namespace farbidder::protocol;
using farbidder::messaging::TQMXProtocolstructure;
using farbidder::test::ComponentProbe;
using farbidder::test::waitUntil;
using Type = TClockApplicationType;

// A buyer ("BUYER7", an "InternetBuyer") and the central system ("VENGINE", a "VEngine") that
// know each other, with the buyer joined to the central system. Each test gives its own pair of
// addresses: the tests run side by side on the protocol's ports.
struct LoginPair : testing::Test {
    TVILOSqErLo buyer;
    TVILOSqErLo central;
    std::optional<ComponentProbe> buyerProbe;
    std::optional<ComponentProbe> centralProbe;

    void Join(const QByteArray& buyerAddress, const QByteArray& centralAddress)
    {
        buyerProbe.emplace(buyer, buyerAddress, TQMXProtocolstructure::psMarvo);
        centralProbe.emplace(central, centralAddress, TQMXProtocolstructure::psMarvo);
        central.MasterNetworkId = "VENGINE";
        central.RegisterLocalIdentity("VENGINE", Type::VEngine);
        central.RegisterApplication("VENGINE", Type::InternetBuyer, "BUYER7", buyerAddress, {}, 0,
                                    0);
        buyer.MasterNetworkId = "BUYER7";
        buyer.RegisterLocalIdentity("BUYER7", Type::InternetBuyer);
        buyer.RegisterApplication("BUYER7", Type::VEngine, "VENGINE", centralAddress, {}, 0, 0);
        buyer.LinkApplication(0, "BUYER7", Type::VEngine, "VENGINE");
        // The central system's join answer tells the buyer the address it was seen at.
        ASSERT_TRUE(waitUntil([&] { return buyer.LocalAddress() == buyerAddress; }));
    }
};

TEST_F(LoginPair, LoginAndResponseArriveWithEveryValueIntact)
{
    ASSERT_NO_FATAL_FAILURE(Join("127.0.5.1", "127.0.5.2"));
    QByteArrayList login;
    central.OnFarbidderLogin = [&](const QByteArray& sender, const QByteArray& client,
                                   bool IsSlaveClock, const QByteArray& ClusterId, int Version,
                                   const QByteArray& PassWord, bool HasAudio, bool IsForwarded,
                                   bool InternetBuyer, const QByteArray& IPAddress) {
        login = {sender,
                 client,
                 IsSlaveClock ? "T" : "F",
                 ClusterId,
                 QByteArray::number(Version),
                 PassWord,
                 HasAudio ? "T" : "F",
                 IsForwarded ? "T" : "F",
                 InternetBuyer ? "T" : "F",
                 IPAddress};
    };
    // Values carrying the delimiter travel escaped.
    buyer.SendFarbidderLogin("VENGINE", true, "B;7", 1003, "pass;word;", false, true, true,
                             "127.0.5.1");
    ASSERT_TRUE(waitUntil([&] { return !login.isEmpty(); }));
    EXPECT_EQ(login, (QByteArrayList{"BUYER7", "VENGINE", "T", "B;7", "1003", "pass;word;", "F",
                                     "T", "T", "127.0.5.1"}));

    QByteArrayList response;
    TOnLoginResponseFarbidderEvent handler =
        [&](const QByteArray& sender, const QByteArray& client, int LoginResult,
            const QByteArray& MultiCastMask, const QByteArray& MultiCastPort,
            const QByteArray& AdminMulticastgroup, int CurrentVersion, int WorkVersion,
            const QByteArray& AstaPublicIP, const QByteArray& AstaPrivateIP,
            const QByteArray& UrlNewVersion, const QByteArray& WebLogin,
            const QByteArray& WebPassword, const QByteArray& ExtraData) {
            response = {sender,
                        client,
                        QByteArray::number(LoginResult),
                        MultiCastMask,
                        MultiCastPort,
                        AdminMulticastgroup,
                        QByteArray::number(CurrentVersion),
                        QByteArray::number(WorkVersion),
                        AstaPublicIP,
                        AstaPrivateIP,
                        UrlNewVersion,
                        WebLogin,
                        WebPassword,
                        ExtraData};
        };
    buyer.OnLoginResponseFarbidder = handler;
    central.SendLoginResponseFarbidder("BUYER7", -6, "255.255.255.0", "8002", "239.5.5.5", 1003,
                                       1004, "198.51.100.1", "10.0.0.1", "http://h/x?a=1;b=2",
                                       "web", "", "#|*");
    ASSERT_TRUE(waitUntil([&] { return !response.isEmpty(); }));
    EXPECT_EQ(response, (QByteArrayList{"VENGINE", "BUYER7", "-6", "255.255.255.0", "8002",
                                        "239.5.5.5", "1003", "1004", "198.51.100.1", "10.0.0.1",
                                        "http://h/x?a=1;b=2", "web", "", "#|*"}));
}

TEST_F(LoginPair, MessagesWithoutPartsCarryOnlyTheIds)
{
    ASSERT_NO_FATAL_FAILURE(Join("127.0.5.13", "127.0.5.14"));
    int raised = 0;
    buyer.OnOutOfSync = [&](const QByteArray& sender, const QByteArray& client) {
        EXPECT_EQ(sender, "VENGINE");
        EXPECT_EQ(client, "BUYER7");
        ++raised;
    };
    // The central system plays the gateway engine's part here: "OutOfSync" is a gateway message.
    central.RegisterLocalIdentity("VENGINE", Type::GEngine);
    central.SendOutOfSync("BUYER7");
    EXPECT_TRUE(centralProbe->sent.contains("OS;"));
    EXPECT_TRUE(waitUntil([&] { return raised == 1; }));
}

TEST_F(LoginPair, ReadableLogLinesReachTheComponentsRelay)
{
    ASSERT_NO_FATAL_FAILURE(Join("127.0.5.15", "127.0.5.16"));
    QByteArrayList lines;
    central.UseUserLevelLogEvent = true;
    central.OnUserlevelLog = [&](const QByteArray&, farbidder::messaging::TQMXDataDirection,
                                 const QByteArray& line) { lines.append(line); };
    int logins = 0;
    central.OnFarbidderLogin = [&](auto&&...) { ++logins; };
    buyer.SendCheckAlive("VENGINE", "BUYER7"); // its template is empty: no line
    buyer.SendFarbidderLogin("VENGINE", false, "B7", 1003, "pw", false, false, true, "x");
    ASSERT_TRUE(waitUntil([&] { return logins == 1; }));
    // The password is the one value no readable line shows.
    EXPECT_EQ(lines,
              QByteArrayList{"FarbidderLogin IsSlaveClock : F ClusterId : B7 Version : 1003 "
                             "PassWord : *** HasAudio : F IsForwarded : F InternetBuyer : T "});
}

TEST_F(LoginPair, ReceiveRoutesPassAMessageOnToTheLinkedApplications)
{
    ASSERT_NO_FATAL_FAILURE(Join("127.0.5.17", "127.0.5.18"));
    // The shipped table has no receive routes; a central system that has one relays what it
    // receives to the applications linked under the route's type, as itself.
    central.ApplicationTypes()
        .ByName("VEngine")
        ->RoutingOf("ClockMessagesToFarbidders")
        ->ReceiveRoutes.push_back({"GEngine", "UnicastGeneral", "UnicastGeneral"});
    central.RegisterApplication("VENGINE", Type::GEngine, "GENGINE1", "127.0.5.19", {}, 0, 0);
    central.LinkApplication(0, "VENGINE", Type::GEngine, "GENGINE1");
    buyer.RegisterLocalIdentity("BUYER7", Type::Clock);
    int received = 0;
    central.OnPriceChange = [&](auto&&...) { ++received; };
    centralProbe->sent.clear();
    buyer.SendPriceChange("VENGINE", 1, 2500, 10);
    ASSERT_TRUE(waitUntil([&] { return received == 1; }));
    EXPECT_EQ(centralProbe->sent, QByteArrayList{"PC;1;2500;10;"});
}

struct Unsent {
    const char* what;
    std::function<void(TVILOSqErLo&)> send;
};

// Sends that must not leave: the addressee is unknown or known under another type, the group
// has no route for the sender's type, or the sender has no usable identity.
TEST(ClockComponent, SendsWithoutARouteSendNothing)
{
    TVILOSqErLo buyer;
    ComponentProbe probe(buyer, "127.0.5.3", TQMXProtocolstructure::psMarvo);
    buyer.MasterNetworkId = "BUYER8";
    buyer.RegisterLocalIdentity("BUYER8", Type::InternetBuyer);
    buyer.RegisterApplication("BUYER8", Type::VEngine, "VENGINE", "127.0.5.4", {}, 0, 0);
    buyer.RegisterApplication("BUYER8", Type::Clock, "CLOCK1", "127.0.5.4", {}, 0, 0);
    buyer.RegisterApplication("BUYER8", Type::GEngine, "GENGINE1", "127.0.5.4", {}, 0, 0);

    const Unsent cases[] = {
        {"addressee never registered", [](auto& b) { b.SendCheckAlive("NOBODY", "BUYER8"); }},
        {"addressee known as another type",
         [](auto& b) {
             b.SendFarbidderLogin("CLOCK1", false, "B8", 1, "", false, false, true, "");
         }},
        {"group without a route for the type",
         [](auto& b) { b.SendGeneralMessage("VENGINE", "text", 1, 2); }},
        {"redirected route without its connection",
         [](auto& b) { b.SendLineCheck("GENGINE1", "B8", "B8", 0); }},
    };
    buyer.ApplicationTypes()
        .ByName("InternetBuyer")
        ->RoutingOf("LineCheckMessage")
        ->SendRoutes[0]
        .ConnectionName = "GatewayCon";
    for (const Unsent& c : cases) {
        c.send(buyer);
        EXPECT_TRUE(probe.sent.isEmpty()) << c.what << ": " << probe.sent.join('|').constData();
        probe.sent.clear();
    }
    EXPECT_TRUE(probe.errors.isEmpty()) << probe.errors.join('\n').constData();

    // The same identity does reach a registered addressee, so the silence above is the routing's.
    buyer.SendCheckAlive("VENGINE", "BUYER8");
    EXPECT_EQ(probe.sent, QByteArrayList{"CA;BUYER8;"});

    // An identity whose type is outside the table sends nothing at all.
    probe.sent.clear();
    buyer.RegisterLocalIdentity("BUYER8", static_cast<Type>(9));
    buyer.SendCheckAlive("VENGINE", "BUYER8");
    EXPECT_TRUE(probe.sent.isEmpty());

    // After a log-out nothing is sent either.
    buyer.RegisterLocalIdentity("BUYER8", Type::InternetBuyer);
    buyer.CloseAllConnections();
    buyer.SendCheckAlive("VENGINE", "BUYER8");
    EXPECT_TRUE(probe.sent.isEmpty());
}

// A frame addressed to "ALL" as the central system writes it in the tagged layout.
void SendToAll(QUdpSocket& from, const QByteArray& to, int serial)
{
    farbidder::messaging::TQMXMessageStruc msg;
    msg.Trigger = "AC";
    msg.Body = "CENTRAL;";
    msg.SenderNetworkId = "VENGINE";
    msg.DestinationNetworkId = "ALL";
    msg.SerialNumber = serial;
    const QByteArray frame = farbidder::messaging::BuildFrame(
        {TQMXProtocolstructure::psKDZNormal, ';', false, false}, {}, msg, -1);
    from.writeDatagram(frame, QHostAddress(QString::fromLatin1(to)), 8001);
}

TEST(ClockComponent, AllMessageRaisesItsEventOncePerLocalIdentity)
{
    TVILOSqErLo buyers;
    ComponentProbe probe(buyers, "127.0.5.5", TQMXProtocolstructure::psKDZNormal);
    buyers.MasterNetworkId = "BUYER1";
    buyers.RegisterLocalIdentity("BUYER1", Type::InternetBuyer);
    buyers.RegisterLocalIdentity("BUYER2", Type::InternetBuyer);
    QUdpSocket central;
    ASSERT_TRUE(central.bind(QHostAddress(QStringLiteral("127.0.5.6")), 8001));

    QByteArrayList raised;
    buyers.OnCheckAliveAnswer = [&](const QByteArray& sender, const QByteArray& client,
                                    const QByteArray& ClusterID) {
        raised.append(sender + '>' + client + ':' + ClusterID);
    };
    SendToAll(central, "127.0.5.5", 1);
    ASSERT_TRUE(waitUntil([&] { return raised.size() == 2; }));
    // Neither identity has joined the sender: the event does not name one.
    EXPECT_EQ(raised, (QByteArrayList{"VENGINE>:CENTRAL", "VENGINE>:CENTRAL"}));

    // Once the first identity has joined the central system, its pass names it.
    buyers.RegisterApplication("BUYER1", Type::VEngine, "VENGINE", "127.0.5.6", {}, 0, 0);
    buyers.LinkApplication(0, "BUYER1", Type::VEngine, "VENGINE");
    raised.clear();
    SendToAll(central, "127.0.5.5", 2);
    ASSERT_TRUE(waitUntil([&] { return raised.size() == 2; }));
    EXPECT_EQ(raised, (QByteArrayList{"VENGINE>BUYER1:CENTRAL", "VENGINE>:CENTRAL"}));
}

TEST(ClockComponent, LoadingReplacesWhateverWasThere)
{
    TVILOSqErLo component;
    EXPECT_EQ(component.MessageDelimiter(), ';');
    component.Protocolstructure = TQMXProtocolstructure::psMarvo;
    component.AddMessageGroup("Stored");
    component.Connections().Add().SetName("Stored");
    component.ApplicationTypes().Add().Name = "Stored";
    component.NetworkInfo().Add().Networkid = "STORED";
    component.Loaded();
    component.Loaded();
    EXPECT_EQ(component.MessageGroups().Count(), 26);
    EXPECT_EQ(component.Connections().Count(), 2);
    EXPECT_EQ(component.ApplicationTypes().Count(), 9);
    EXPECT_EQ(component.NetworkInfo().Count(), 0);
    EXPECT_EQ(component.MessageDelimiter(), ';');
    EXPECT_EQ(component.Protocolstructure, TQMXProtocolstructure::psMarvo);
    for (const auto& group : component.MessageGroups()) {
        for (const auto& message : group->Messages)
            EXPECT_TRUE(message->Ontrigger && message->OnUserLevelLog) << message->name().data();
    }
}

TEST(ClockComponent, ReceivedMessageWithoutIdentitiesRaisesNothing)
{
    TVILOSqErLo buyer;
    ComponentProbe probe(buyer, "127.0.5.7", TQMXProtocolstructure::psKDZNormal);
    buyer.MasterNetworkId = "BUYER9";
    buyer.RegisterLocalIdentity("BUYER9", Type::InternetBuyer);
    int raised = 0;
    buyer.OnCheckAliveAnswer = [&](const QByteArray&, const QByteArray&, const QByteArray&) {
        ++raised;
    };
    QUdpSocket central;
    ASSERT_TRUE(central.bind(QHostAddress(QStringLiteral("127.0.5.8")), 8001));
    SendToAll(central, "127.0.5.7", 1);
    ASSERT_TRUE(waitUntil([&] { return raised == 1; }));

    // A log-out empties the table; the connection is reopened, but no identity is left.
    buyer.CloseAllConnections();
    buyer.OpenConnection(1);
    SendToAll(central, "127.0.5.7", 2);
    farbidder::test::pumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(raised, 1);
}

// A TCP server of ours at the given address and port on "UnicastGeneral", as the central system
// and the gateway engines listen.
void ServeUnicastAt(TVILOSqErLo& component, const QByteArray& address, int port)
{
    auto* unicast = component.Connections().ConnectionById(kUnicastGeneralId);
    unicast->ConnectionType = farbidder::messaging::TQMXConnectiontype::ctTCPServer;
    unicast->NetworkAddress = address;
    unicast->NetworkPort = port;
}

// The client's own configuration: the central system over TCP once its address is known, and the
// chosen clock's gateway engine over "GatewayCon".
TEST(ClockComponent, BuyerReachesCentralSystemAndGatewayOverTcp)
{
    TVILOSqErLo central, gateway, buyer;
    ComponentProbe centralProbe(central, "127.0.5.11", TQMXProtocolstructure::psMarvo);
    ComponentProbe gatewayProbe(gateway, "127.0.5.12", TQMXProtocolstructure::psMarvo);
    ComponentProbe buyerProbe(buyer, "127.0.5.10", TQMXProtocolstructure::psMarvo);
    ServeUnicastAt(central, "127.0.5.11", kCentralSystemPort);
    central.MasterNetworkId = "VENGINE";
    central.RegisterLocalIdentity("VENGINE", Type::VEngine);
    central.RegisterApplication("VENGINE", Type::InternetBuyer, "BUYER7", "127.0.5.10", {}, 0, 0);
    ServeUnicastAt(gateway, "127.0.5.12", kGatewayEnginePort);
    gateway.MasterNetworkId = "GENGINE1";
    gateway.RegisterLocalIdentity("GENGINE1", Type::GEngine);

    MakeUnicastTcpClient(buyer.Connections());
    buyer.MasterNetworkId = "BUYER7";
    buyer.RegisterLocalIdentity("BUYER7", Type::InternetBuyer);
    buyer.RegisterApplication("BUYER7", Type::VEngine, "VENGINE", "127.0.5.11", {}, 0, 0);
    buyer.SendCheckAlive("VENGINE", "BUYER7");
    EXPECT_TRUE(buyerProbe.sent.isEmpty()) << "port 0 keeps the connection closed";

    PointUnicastAtCentralSystem(buyer.Connections(), "127.0.5.11");
    buyer.LinkApplication(0, "BUYER7", Type::VEngine, "VENGINE");
    int logins = 0;
    central.OnFarbidderLogin = [&](auto&&...) { ++logins; };
    buyer.SendFarbidderLogin("VENGINE", false, "B7", 1003, "pw", false, false, true, "x");
    ASSERT_TRUE(waitUntil([&] { return logins == 1; })) << centralProbe.errors.join('\n').data();
    QByteArray result;
    buyer.OnLoginResponseFarbidder = [&](const QByteArray&, const QByteArray&, int LoginResult,
                                         auto&&...) { result = QByteArray::number(LoginResult); };
    central.SendLoginResponseFarbidder("BUYER7", 1, {}, {}, {}, 1003, 1003, {}, {}, {}, {}, {}, {});
    ASSERT_TRUE(waitUntil([&] { return !result.isEmpty(); }));
    EXPECT_EQ(result, "1");

    // A clock is chosen: its gateway engine takes the line checks.
    auto& gatewayConnection =
        AddGatewayConnection(buyer.Connections(), buyer.ApplicationTypes(), "127.0.5.12");
    gatewayConnection.NetworkInterface = "127.0.5.10";
    buyer.RegisterApplication("BUYER7", Type::GEngine, "GENGINE1", "127.0.5.12", {}, 0, 0);
    ASSERT_TRUE(buyer.OpenConnection(kGatewayConnectionId));
    QByteArrayList checks;
    gateway.OnLineCheck = [&](const QByteArray&, const QByteArray& client, const QByteArray&,
                              const QByteArray& BuyerID, int LastTime) {
        checks.append(client + ':' + BuyerID + ':' + QByteArray::number(LastTime));
    };
    buyer.SendLineCheck("GENGINE1", "B7", "B7", 250);
    ASSERT_TRUE(waitUntil([&] { return !checks.isEmpty(); }));
    EXPECT_EQ(checks, QByteArrayList{"GENGINE1:B7:250"});

    // The clock is left: line checks go nowhere until the next clock is chosen.
    RemoveGatewayConnections(buyer);
    buyerProbe.sent.clear();
    buyer.SendLineCheck("GENGINE1", "B7", "B7", 251);
    EXPECT_TRUE(buyerProbe.sent.isEmpty());
}

} // namespace
