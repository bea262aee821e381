/*
 * Runs one TCP listener for off-site buyers on a clock-protocol component. The constructor sets
 * every connection's port to 0 and wires decryption of incoming data, encryption of outgoing
 * frames and error logging. Listen later configures and opens only the UnicastGeneral connection.
 * When a client connects, the component reports the buyer id, and Joins registers that buyer as an
 * InternetBuyer, keeps one line per id and records the join. Joined, IsJoined and Drop read or cut
 * the accepted clients of that same connection, and RouteToBuyers adds send routes so a message
 * group also goes out over it.
 */
#include "buyerserver.h"

#include "messaging/transports.h"
#include "protocol/gatewayroutes.h"

#include <algorithm>

namespace farbidder::hall {

using namespace Qt::StringLiterals;
using messaging::TQMXConnectiontype;
using protocol::TClockApplicationType;

namespace {
// The application-type name under which joined buyers are registered and routed.
const QByteArray kInternetBuyer =
    protocol::ClockApplicationTypeName(TClockApplicationType::InternetBuyer);
} // namespace

TBuyerServer::TBuyerServer(const char* name, const QByteArray& networkId,
                           TClockApplicationType type, TEventLog& log)
    : name_(name), log_(log)
{
    component_.Protocolstructure = messaging::TQMXProtocolstructure::psMarvo;
    component_.Loaded();
    component_.MasterNetworkId = networkId;
    // Only the buyers' TCP line: nothing opens until Listen, and no multicast at all.
    for (const auto& connection : component_.Connections())
        connection->NetworkPort = 0;
    component_.RegisterLocalIdentity(networkId, type);

    // Incoming bytes are decrypted in place before the component parses them, and each outgoing
    // frame is replaced by its encrypted form; both use the same cipher_.
    component_.onrawdatain = [this](QByteArray& data) { data = cipher_.Decrypt(data); };
    component_.OnBeforeDataOut = [this](int, messaging::TQMXMessageStruc&, QByteArray& frame) {
        frame = cipher_.Encrypt(frame);
    };
    // Component errors go to the event log, with " from <address>" appended when the error carries
    // an address.
    component_.OnErrorlog = [this](messaging::TQMXDataDirection, const QByteArray& address, int,
                                   const QByteArray& text) {
        log_.Write(name_, QString::fromLatin1(text) +
                              (address.isEmpty() ? QString()
                                                 : u" from "_s + QString::fromLatin1(address)));
    };
    // Each new client line reports the buyer id it joined with.
    component_.OnNewUdpunicastConnection = [this](int, const QByteArray&, const QByteArray& buyer) {
        Joins(buyer);
    };
}

TBuyerServer::~TBuyerServer()
{
    // component_ is declared last and so is destroyed first among the members; clearing these
    // callbacks keeps its teardown from logging or handling joins through this object.
    component_.OnErrorlog = nullptr;
    component_.OnNewUdpunicastConnection = nullptr;
}

void TBuyerServer::Joins(const QByteArray& buyer)
{
    // Duplicate lines under this id are cut first, before the buyer is registered and announced.
    KeepOneLine(buyer);
    const messaging::TQMXConnectionInfo* server = Server();
    const messaging::TQMXClientConnectionInfo* client =
        server ? server->AcceptedClients.ByNetworkId(buyer) : nullptr;
    if (buyer.isEmpty() || !client)
        return;
    // Registers the buyer as an InternetBuyer at his client's address under the hall's id, so
    // typed sends to him find a route; this runs on repeat joins too.
    component_.NetworkInfo().RegisterApplication(component_.MasterNetworkId, kInternetBuyer, buyer,
                                                 client->Networkaddress, {}, 0, 0);
    // A client joins twice on one line (at the connect and when it links us): one event.
    if (joined_.contains(buyer))
        return;
    // joined_ keeps join order, and OnJoined fires only for the first join until Joined() prunes
    // the id or Close clears the list.
    joined_.append(buyer);
    log_.Write(name_, u"%1 joined from %2"_s.arg(QString::fromLatin1(buyer),
                                                 QString::fromLatin1(client->Networkaddress)));
    if (OnJoined)
        OnJoined(buyer);
}

// Two lines under one id would share every answer meant for one of them: one of them goes.
void TBuyerServer::KeepOneLine(const QByteArray& buyer)
{
    messaging::TQMXConnectionInfo* server = Server();
    auto* transport =
        server ? dynamic_cast<messaging::TcpServerTransport*>(server->Transport.get()) : nullptr;
    if (!transport)
        return;
    QList<int> lines;
    for (const auto& accepted : server->AcceptedClients) {
        if (accepted->NetworkID == buyer)
            lines.append(accepted->ClientConnectionID);
    }
    if (lines.size() < 2)
        return;
    // The code treats the lowest id as the first line and the highest as the newest. For example,
    // lines {7, 3} with KeepsFirstLine true keep 3 and cut 7; otherwise they keep 7 and cut 3.
    std::sort(lines.begin(), lines.end());
    // With no KeepsFirstLine callback, the newest line stays.
    const int kept = KeepsFirstLine && KeepsFirstLine(buyer) ? lines.front() : lines.back();
    log_.Write(name_,
               u"%1 joined on a second line; only the %2 one stays"_s.arg(
                   QString::fromLatin1(buyer), kept == lines.front() ? u"first"_s : u"new"_s));
    for (const int line : lines) {
        if (line != kept)
            transport->DisconnectClient(line);
    }
}

messaging::TQMXConnectionInfo* TBuyerServer::Server() const
{
    return component_.Connections().ConnectionById(protocol::kUnicastGeneralId);
}

bool TBuyerServer::Listen(const QString& address, int port, QString& error)
{
    messaging::TQMXConnectionInfo* server = Server();
    // Turns the connection the constructor left at port 0 into a TCP server, with the same address
    // used as address and interface.
    server->ConnectionType = TQMXConnectiontype::ctTCPServer;
    server->NetworkAddress = address.toLatin1();
    server->NetworkInterface = address.toLatin1();
    server->NetworkPort = port;
    if (!component_.OpenConnection(server->ConnectionID)) {
        error = u"%1 cannot listen on %2:%3"_s.arg(QString::fromLatin1(name_), address).arg(port);
        return false;
    }
    log_.Write(name_, u"listening on %1:%2 as %3"_s.arg(address).arg(port).arg(
                          QString::fromLatin1(component_.MasterNetworkId)));
    return true;
}

void TBuyerServer::Close()
{
    if (messaging::TQMXConnectionInfo* server = Server())
        component_.CloseConnection(server->ConnectionID);
    // Recorded joins are forgotten, so after a reopen every buyer joins afresh and OnJoined fires
    // again.
    joined_.clear();
}

QByteArrayList TBuyerServer::Joined()
{
    // Pruning happens on read: ids no longer among the accepted clients are dropped, and the
    // others keep their join order.
    joined_.removeIf([this](const QByteArray& buyer) { return !IsJoined(buyer); });
    return joined_;
}

bool TBuyerServer::IsJoined(QByteArrayView buyer) const
{
    const messaging::TQMXConnectionInfo* server = Server();
    // True while any accepted client on the buyer connection holds this id.
    return server && server->AcceptedClients.ByNetworkId(buyer);
}

void TBuyerServer::Drop(QByteArrayView buyer)
{
    messaging::TQMXConnectionInfo* server = Server();
    const messaging::TQMXClientConnectionInfo* client =
        server ? server->AcceptedClients.ByNetworkId(buyer) : nullptr;
    auto* transport =
        server ? dynamic_cast<messaging::TcpServerTransport*>(server->Transport.get()) : nullptr;
    // Nothing happens for an unknown buyer or for a transport that cannot cut one client.
    if (client && transport) {
        log_.Write(name_, u"line of %1 cut"_s.arg(QString::fromLatin1(buyer)));
        transport->DisconnectClient(client->ClientConnectionID);
    }
}

void TBuyerServer::RouteToBuyers(const QByteArray& group)
{
    // Looks up the hall's own application type through its network id.
    const QByteArray own =
        component_.NetworkInfo().ByNetworkid(component_.MasterNetworkId)->Applicationtype;
    messaging::TQMXapptypeInfo* type = component_.ApplicationTypes().ByName(own);
    if (!type)
        return;
    messaging::TQMXMessageRoutingInfo* routing = type->RoutingOf(group);
    // A group without routing gets an empty entry first.
    if (!routing)
        routing =
            &type->MessageRouting.emplace_back(messaging::TQMXMessageRoutingInfo{group, {}, {}});
    const messaging::TQMXSEndRouteInfo route{kInternetBuyer, Server()->Name()};
    // An identical route already present ends the call, so repeated calls add it only once.
    for (const messaging::TQMXSEndRouteInfo& existing : routing->SendRoutes) {
        if (existing.ApplicationType == route.ApplicationType &&
            existing.ConnectionName == route.ConnectionName)
            return;
    }
    routing->SendRoutes.push_back(route);
}

} // namespace farbidder::hall
