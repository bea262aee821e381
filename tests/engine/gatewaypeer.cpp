/*
 * Builds both ends of a loopback TCP test link with the messaging library. The gateway end is a
 * manager acting as TCP server; it registers the engine's message group and records each received
 * message as a map of part values. The buyer end is a manager configured as TCP client. Identify
 * gives both ends the same protocol settings and their own network entry. SetUpBuyer has to run
 * before LinkBuyer. LinkBuyer opens the server, makes each side know the other and waits until the
 * buyer's connection carries its local address.
 */
#include "gatewaypeer.h"

#include "common/eventloop.h"
#include "engine/enginegroup.h"

namespace farbidder::test {

using namespace messaging;
using engine::OmhoogDraaiGroupName;

namespace {

void Identify(TQMXMessageManager& manager, const QByteArray& id, const QByteArray& type)
{
    // Both ends need the same protocol structure and the ';' delimiter, or bodies would not decode
    // on the other side.
    manager.Protocolstructure = TQMXProtocolstructure::psMarvo;
    manager.SetMessageDelimiter(';');
    manager.MasterNetworkId = id;
    TQMXNetworkInfo& own = manager.NetworkInfo().Add();
    own.Networkid = id;
    own.Applicationtype = type;
    for (const char* t : {"GEngine", "InternetBuyer"})
        own.OtherApplicationLocations.push_back({t, {}, 0});
}

} // namespace

GatewayPeer::GatewayPeer(const QByteArray& address)
{
    Identify(manager, "2201GE01", "GEngine");
    TQMXapptypeInfo& type = manager.ApplicationTypes().Add();
    type.Name = "GEngine";
    // Routes the group to InternetBuyer applications over the connection named "Link", which is
    // the server set up below.
    type.MessageRouting.push_back({OmhoogDraaiGroupName, {{"InternetBuyer", "Link"}}, {}});
    TQMXConnectionInfo& link = manager.Connections().Add();
    link.SetName("Link");
    link.ConnectionID = 1;
    link.ConnectionType = TQMXConnectiontype::ctTCPServer;
    link.NetworkAddress = address;
    link.NetworkInterface = address;
    link.NetworkPort = kGatewayPort;
    engine::RegisterOmhoogDraaiGroup(
        manager,
        [this](int, const QByteArray& sender, const QByteArray&, TQMXMessagePartsCollection& parts,
               const QByteArray& trigger, const QByteArray&, int) {
            // Trigger and sender are recorded under angle-bracket keys beside the parts. emplace
            // in the loop leaves these two entries unchanged.
            PartValues values{{"<trigger>", trigger}, {"<sender>", sender}};
            for (const auto& part : parts)
                values.emplace(part->name(), part->Value);
            received.append(values);
        });
}

bool GatewayPeer::Send(const char* trigger, const QByteArray& addressee, const PartValues& values)
{
    // Routes are resolved before any parts are filled. An empty list means nothing goes out and
    // Send returns false.
    const auto routes = manager.RoutesTo(OmhoogDraaiGroupName, addressee);
    TQMXMessageGroupInfo* group = manager.MessageGroupByName(OmhoogDraaiGroupName);
    TQMXMessagesCollectionItem* message = TQMXMessageManager::FindMessageByTrigger(group, trigger);
    for (const auto& part : message->messageparts) {
        const auto given = values.find(part->name());
        // Every part is written, either with its given value or "0", so no value from an earlier
        // send carries over.
        part->Value = given == values.end() ? QByteArray("0") : given->second;
    }
    manager.SendOnRoutes(routes, *group, trigger, addressee);
    return !routes.isEmpty();
}

void SetUpBuyer(TQMXMessageManager& buyer, const QByteArray& gatewayAddress,
                const QByteArray& buyerAddress)
{
    Identify(buyer, "BUYER7", "InternetBuyer");
    TQMXapptypeInfo& type = buyer.ApplicationTypes().Add();
    type.Name = "InternetBuyer";
    type.ActivateTheseConnections.push_back({"GatewayCon", "GEngine"});
    TQMXConnectionInfo& con = buyer.Connections().Add();
    con.SetName("GatewayCon");
    // The id kGatewayConnection is the one the engine's gateway route names in the tests.
    con.ConnectionID = kGatewayConnection;
    con.ConnectionType = TQMXConnectiontype::ctTCPClient;
    con.NetworkAddress = gatewayAddress;
    // Binding the client to its own loopback address keeps parallel tests apart and lets LinkBuyer
    // recognise when the connection is up.
    con.NetworkInterface = buyerAddress;
    con.NetworkPort = kGatewayPort;
    con.ConnectionTimeout = 5000;
}

bool LinkBuyer(TQMXMessageManager& buyer, GatewayPeer& gateway, const QByteArray& gatewayAddress,
               const QByteArray& buyerAddress)
{
    // The server must listen before the buyer connects; connection 1 is the "Link" server from the
    // constructor.
    if (!gateway.manager.OpenConnection(1))
        return false;
    buyer.NetworkInfo().RegisterApplication("BUYER7", "GEngine", "2201GE01", gatewayAddress, {}, 0,
                                            0);
    buyer.NetworkInfo().LinkApplication(false, "BUYER7", "GEngine", "2201GE01");
    // Returns false if the buyer's connection never reports buyerAddress as its local address
    // within waitUntil.
    if (!waitUntil([&] { return buyer.LocalAddress() == buyerAddress; }))
        return false;
    // The gateway learns the buyer only after the connection is up, with the buyer's address, so
    // that its sends reach BUYER7.
    gateway.manager.NetworkInfo().RegisterApplication("2201GE01", "InternetBuyer", "BUYER7",
                                                      buyerAddress, {}, 0, 0);
    return true;
}

} // namespace farbidder::test
