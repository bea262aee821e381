// Reaching peers through a gateway, and relaying as one.
#include "messaging/messagemanager.h"
#include "messaging/multicastpacer.h"
#include "messaging/transports.h"

#include <QNetworkInterface>

namespace farbidder::messaging {

namespace {

// The destination id that addresses every client. RelayToClients lets it through for any client,
// and ReceiveLocation sends its announcements onward to it.
const QByteArray kAll = QByteArrayLiteral("ALL");

// A field past the end reads as empty text, so a short body yields empty addresses and toInt()
// gives 0 instead of indexing out of range.
QByteArray Field(const QList<QByteArray>& fields, int index)
{
    return index < fields.size() ? fields[index] : QByteArray();
}

// The first address of this machine that a peer elsewhere could reach.
QByteArray MachineAddress()
{
    // Takes the first non-loopback IPv4 address in the order the interfaces report them. It falls
    // back to loopback so the result is never empty.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return AddressText(address);
    }
    return QByteArrayLiteral("127.0.0.1");
}

} // namespace

// Reuses the connection with the same port and type, so a second request for the same group or
// peer shares one connection. Otherwise it adds a connection whose id is one past the highest in
// use (ids 0 and 3 give 4). The new connection is named prefix plus id, such as "Gateway4", and is
// bound to the local address.
TQMXConnectionInfo& TQMXMessageManager::ConnectionOfKind(TQMXConnectiontype kind, int port,
                                                         const char* namePrefix)
{
    if (TQMXConnectionInfo* existing = connections_.ConnectionByPortandType(port, kind))
        return *existing;
    int id = 0;
    for (const auto& c : connections_)
        id = std::max(id, c->ConnectionID + 1);
    TQMXConnectionInfo& made = connections_.Add();
    made.ConnectionID = id;
    made.ConnectionType = kind;
    made.NetworkPort = port;
    made.NetworkInterface = localAddress_;
    made.SetName(namePrefix + QByteArray::number(id));
    return made;
}

// Without an error handler the error becomes an exception. With one, it is logged as internal and
// the caller carries on and returns -1.
void TQMXMessageManager::ReportOrThrow(const QByteArray& text)
{
    if (!OnErrorlog)
        throw EmcmanagerEXception(text.toStdString());
    OnErrorlog(TQMXDataDirection::Internal, QByteArrayLiteral("Internal"), 0, text);
}

// Returns the local connection id in every successful case. In the same location, with a direct
// connection asked for or multicast allowed, the connection is opened and joined here. Otherwise
// it is marked ViaGateway and the gateway gets _ACI, with body
// "id;kind;address;port;location;master;T/F" split by the manager's delimiter. The gateway's _ACC
// answer is stored by ReceiveGatewayAnswer.
int TQMXMessageManager::ConnectThroughGateway(const QByteArray& networkId, TQMXConnectiontype kind,
                                              const QByteArray& address, int port, int locationId,
                                              bool direct)
{
    TQMXConnectionInfo* c = &ConnectionOfKind(kind, port, "Gateway");
    c->NetworkAddress = address;
    const int id = c->ConnectionID;
    if (locationId == LocationId && (direct || GatewaySettings.CanMultiCast)) {
        c->ViaGateway = false;
        OpenConnection(id);
        // The connection is looked up by id again instead of reusing c, and the join is skipped
        // when the id no longer resolves after opening.
        if (TQMXConnectionInfo* opened = connections_.ConnectionById(id))
            JoinPeerOrGroup(*opened, networkId, address);
        return id;
    }
    c->ViaGateway = true;
    // Without the gateway's network id the request has no one to be addressed to.
    if (GatewaySettings.GatewayNetworkId.isEmpty()) {
        ReportOrThrow("Can't connect to " + networkId + " Gateway not set !");
        return -1;
    }
    TQMXConnectionInfo* gateway = connections_.ConnectionById(GatewaySettings.Gatewayconnectionid);
    if (!gateway) {
        ReportOrThrow(QByteArrayLiteral("connection to Gateway not established !"));
        return -1;
    }
    const char d = delimiter_;
    SendInternal(*gateway, QByteArrayLiteral("_ACI"), GatewaySettings.GatewayNetworkId,
                 QByteArray::number(id) + d +
                     (kind == TQMXConnectiontype::ctMultiCast ? "1" : "2") + d + address + d +
                     QByteArray::number(port) + d + QByteArray::number(locationId) + d +
                     MasterNetworkId + d + (GatewaySettings.CanMultiCast ? "T" : "F"));
    return id;
}

// Non-multicast connections join through JoinRemoteHost. A multicast group is joined on the socket
// only once; each later join of the same address only raises JoinCount, which ReceiveGatewayLeave
// counts down again.
void TQMXMessageManager::JoinPeerOrGroup(TQMXConnectionInfo& c, const QByteArray& networkId,
                                         const QByteArray& address)
{
    if (c.ConnectionType != TQMXConnectiontype::ctMultiCast) {
        JoinRemoteHost(c, networkId);
        return;
    }
    if (TQMXRemoteHostInfo* host = c.RemoteHosts.ByAddressAndPort(address, c.NetworkPort)) {
        ++host->JoinCount;
        return;
    }
    if (auto* transport = dynamic_cast<MulticastTransport*>(c.Transport.get()))
        transport->Join(address);
    LogInternal(c.Name() + " JOINED " + address);
    TQMXRemoteHostInfo& host = c.RemoteHosts.Add();
    host.RemoteHostAddress = address;
    host.RemoteHostNetworkID = address;
    host.RemoteHostPort = c.NetworkPort;
    host.JoinCount = 1;
}

// Gateway side of _ACI. Fields 0 to 5 are the requester's connection id, kind, address, port,
// location and network id; the trailing T/F is not read. It opens its own relay connection,
// records the requester with the sender address of this datagram, and answers _ACC
// "requesterId;ownId".
void TQMXMessageManager::ReceiveGatewayRequest(TQMXConnectionInfo& gateway,
                                               const TQMXMessageStruc& msg)
{
    const QList<QByteArray> f = msg.Body.split(delimiter_);
    const QByteArray address = Field(f, 2);
    const int port = Field(f, 3).toInt();
    const QByteArray requester = Field(f, 5);
    // "1" asks for a multicast group, "2" for a UDP peer.
    const TQMXConnectiontype kind =
        Field(f, 1) == "1" ? TQMXConnectiontype::ctMultiCast : TQMXConnectiontype::ctUDPUnicast;
    TQMXConnectionInfo* own = &ConnectionOfKind(kind, port, "Relay");
    const int ownId = own->ConnectionID;
    OpenConnection(ownId);
    if (TQMXConnectionInfo* opened = connections_.ConnectionById(ownId))
        JoinPeerOrGroup(*opened, address, address);

    // A repeated request from the same network id updates that client's address and location. Its
    // joined host is added only once per address and port.
    TQMXClientConnectionInfo* client = gateway.ClientConnections.ByNetworkId(requester);
    if (!client) {
        client = &gateway.ClientConnections.Add();
        client->NetworkID = requester;
    }
    client->Networkaddress = msg.PeerAddress;
    client->NetworkPort = msg.PeerPort;
    client->LocationId = Field(f, 4).toInt();
    if (!client->JoinedRemoteHosts.ByAddressAndPort(address, port)) {
        TQMXRemoteHostInfo& joined = client->JoinedRemoteHosts.Add();
        joined.RemoteHostAddress = address;
        joined.RemoteHostNetworkID = address;
        joined.RemoteHostPort = port;
        joined.JoinCount = 1;
    }
    SendInternal(gateway, QByteArrayLiteral("_ACC"), requester,
                 Field(f, 0) + delimiter_ + QByteArray::number(ownId));
}

// Field 0 is our own connection id, echoed from _ACI, and field 1 is the gateway's relay
// connection. An unknown id is ignored.
void TQMXMessageManager::ReceiveGatewayAnswer(const TQMXMessageStruc& msg)
{
    const QList<QByteArray> f = msg.Body.split(delimiter_);
    if (TQMXConnectionInfo* c = connections_.ConnectionById(Field(f, 0).toInt()))
        c->RemoteConnectionId = Field(f, 1).toInt();
}

// Only connections routed through the gateway are released. The _ACO body names the gateway's
// relay connection, which ReceiveGatewayLeave reads as its own id.
void TQMXMessageManager::DisconnectFromGateway(int connectionId)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(connectionId);
    TQMXConnectionInfo* gateway = connections_.ConnectionById(GatewaySettings.Gatewayconnectionid);
    if (!c || !gateway || !c->ViaGateway)
        return;
    SendInternal(*gateway, QByteArrayLiteral("_ACO"), GatewaySettings.GatewayNetworkId,
                 QByteArray::number(c->RemoteConnectionId));
    c->RemoteConnectionId = -1;
}

// Each host the client joined is counted down. Only at zero is the multicast group or UDP peer
// left and its record removed, so other clients sharing it keep receiving. The client record is
// removed even when the named connection no longer exists.
void TQMXMessageManager::ReceiveGatewayLeave(TQMXConnectionInfo& gateway,
                                             const TQMXMessageStruc& msg)
{
    TQMXClientConnectionInfo* client = gateway.ClientConnections.ByNetworkId(msg.SenderNetworkId);
    TQMXConnectionInfo* own = connections_.ConnectionById(msg.Body.toInt());
    if (!client)
        return;
    if (own) {
        for (const auto& joined : client->JoinedRemoteHosts.Snapshot()) {
            const QByteArray address = joined->RemoteHostAddress;
            const int port = own->NetworkPort;
            TQMXRemoteHostInfo* host = own->RemoteHosts.ByAddressAndPort(address, port);
            if (!host || --host->JoinCount > 0)
                continue;
            if (own->ConnectionType == TQMXConnectiontype::ctMultiCast) {
                if (auto* transport = dynamic_cast<MulticastTransport*>(own->Transport.get()))
                    transport->Leave(address);
                LogInternal(own->Name() + " LEFT " + address);
            } else {
                LeaveRemoteHost(*own, host->RemoteHostNetworkID);
            }
            // Looked up again: the leave's hooks may have closed the connection meanwhile.
            own->RemoteHosts.Remove(own->RemoteHosts.ByAddressAndPort(address, port));
        }
    }
    gateway.ClientConnections.Remove(client);
}

// Forwards the received frame unchanged over the gateway's unicast socket, to each client's
// address at the gateway port. Clients are skipped when they are ourselves, listed in
// networkInfo_, excluded, without an address, or not the destination when it isn't ALL. Clients
// that never joined the address and port the frame came from are skipped as well.
void TQMXMessageManager::RelayToClients(const TQMXMessageStruc& msg, const QByteArray& frame)
{
    TQMXConnectionInfo* gateway = connections_.ConnectionById(GatewaySettings.Gatewayconnectionid);
    auto* transport =
        gateway ? dynamic_cast<UdpUnicastTransport*>(gateway->Transport.get()) : nullptr;
    if (!transport)
        return;
    for (const auto& client : gateway->ClientConnections) {
        const QByteArray& id = client->NetworkID;
        if (id == MasterNetworkId || networkInfo_.IndexOf(id) >= 0 ||
            IsExcluded(msg.ExcludedNetworkIds, id) || client->Networkaddress.isEmpty() ||
            (msg.DestinationNetworkId != kAll && msg.DestinationNetworkId != id) ||
            !client->JoinedRemoteHosts.ByAddressAndPort(msg.PeerAddress, msg.PeerPort))
            continue;
        transport->SendDatagram(frame, client->Networkaddress, gateway->NetworkPort);
    }
}

void TQMXMessageManager::RelayAsGateway(const TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                                        const QByteArray& frame, const QByteArray& sourceAddress)
{
    // Overwrites any earlier exclusions so the frame is not relayed back to its sender.
    msg.ExcludedNetworkIds = msg.SenderNetworkId;
    RelayToClients(msg, frame);
    // Filled lazily so the own-address comparison below has a value to compare with.
    if (localAddress_.isEmpty())
        SetLocalAddress(MachineAddress());
    // What came from the segment is on the segment already.
    if (connection.ConnectionType == TQMXConnectiontype::ctMultiCast ||
        sourceAddress == localAddress_)
        return;
    // The segment is the multicast connection that the frame's RemoteConnectionId names; anything
    // else is not sent on.
    const TQMXConnectionInfo* segment = connections_.ConnectionById(msg.RemoteConnectionId);
    if (!segment || segment->ConnectionType != TQMXConnectiontype::ctMultiCast)
        return;
    // Sending is paced. When the job runs it looks up the connection by id again, and does nothing
    // if the connection has gone or its transport is inactive by then.
    pacer_->Submit([this, id = segment->ConnectionID, frame, group = msg.PeerAddress] {
        const TQMXConnectionInfo* c = connections_.ConnectionById(id);
        auto* transport = c ? dynamic_cast<MulticastTransport*>(c->Transport.get()) : nullptr;
        if (transport && transport->IsActive())
            transport->SendDatagram(frame, group);
    });
}

// _GCI adds or updates the location keyed by FirstLocationid (fields: first location, last
// location, first network id, last network id). Any other trigger removes the location with that
// id.
void TQMXMessageManager::ReceiveLocation(TQMXConnectionInfo& gateway, const TQMXMessageStruc& msg)
{
    const QList<QByteArray> f = msg.Body.split(delimiter_);
    const int location = Field(f, 0).toInt();
    bool changed = false;
    if (msg.Trigger == "_GCI") {
        const TQMXLocationInfo announced{location, Field(f, 1).toInt(), Field(f, 2), Field(f, 3)};
        const auto it = std::find_if(Locations.begin(), Locations.end(),
                                     [&](const auto& l) { return l.FirstLocationid == location; });
        if (it == Locations.end()) {
            Locations.push_back(announced);
            changed = true;
        } else if (!(*it == announced)) {
            *it = announced;
            changed = true;
        }
    } else {
        changed = std::erase_if(Locations,
                                [&](const auto& l) { return l.FirstLocationid == location; }) > 0;
    }
    // Passed on only when it told us something new, so gateways never echo it between them.
    if (!changed)
        return;
    TQMXMessageStruc onward;
    onward.Trigger = msg.Trigger;
    onward.Body = msg.Body;
    onward.DestinationNetworkId = kAll;
    // Excludes the sender and ourselves, so the news is not sent back to where it came from.
    onward.ExcludedNetworkIds = msg.SenderNetworkId + ';' + MasterNetworkId;
    Send(gateway.ConnectionID, MasterNetworkId, onward);
}

} // namespace farbidder::messaging
