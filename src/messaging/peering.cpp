// Peers: the join handshake, recognising senders, and linking known applications.
#include "messaging/errortext.h"
#include "messaging/messagemanager.h"
#include "messaging/transports.h"
#include "messaging/uniquename.h"

namespace farbidder::messaging {

namespace {

// As a destination, "ALL" addresses every local identity and passes every destination filter
// below.
const QByteArray kAll = QByteArrayLiteral("ALL");

// The whole body is split each time. An index past the last token gives an empty array; for
// example, "A;B" split at ';' with index 2 gives empty.
QByteArray Token(const QByteArray& body, char delimiter, int index)
{
    const QList<QByteArray> tokens = body.split(delimiter);
    return index < tokens.size() ? tokens[index] : QByteArray();
}

// A repeated join only counts up. The address and port stay those of the first join.
void AddJoined(TQMXClientConnectionInfo& client, const QByteArray& networkId,
               const QByteArray& address, int port)
{
    if (TQMXRemoteHostInfo* joined = client.JoinedRemoteHosts.ByNetworkId(networkId)) {
        ++joined->JoinCount;
        return;
    }
    TQMXRemoteHostInfo& joined = client.JoinedRemoteHosts.Add();
    joined.RemoteHostNetworkID = networkId;
    joined.RemoteHostAddress = address;
    joined.RemoteHostPort = port;
    joined.JoinCount = 1;
}

// Finds or creates the client under that id. The address is set only when the client is created.
TQMXClientConnectionInfo& ClientOf(TQMXConnectionInfo& c, const QByteArray& networkId,
                                   const QByteArray& address)
{
    if (TQMXClientConnectionInfo* client = c.ClientConnections.ByNetworkId(networkId))
        return *client;
    TQMXClientConnectionInfo& client = c.ClientConnections.Add();
    client.NetworkID = networkId;
    client.Networkaddress = address;
    return client;
}

// Drops a peer from a client's joined hosts; a client left without any is dropped too.
void RemoveJoined(TQMXConnectionInfo& c, TQMXClientConnectionInfo* client,
                  const QByteArray& networkId)
{
    // A null client is tolerated because callers pass lookup results straight in.
    if (!client)
        return;
    client->JoinedRemoteHosts.RemoveNetworkId(networkId);
    if (client->JoinedRemoteHosts.isEmpty())
        c.ClientConnections.Remove(client);
}

} // namespace

TQMXNetworkInfo* TQMXMessageManager::OwnEntry()
{
    // The own entry is the identity named MasterNetworkId; the result is null when that identity
    // is not in the collection.
    return networkInfo_.ByNetworkid(MasterNetworkId);
}

const TQMXNetworkInfo* TQMXMessageManager::OwnEntry() const
{
    return networkInfo_.ByNetworkid(MasterNetworkId);
}

const TQMXapptypeInfo* TQMXMessageManager::OwnApplicationType() const
{
    const TQMXNetworkInfo* own = OwnEntry();
    // The result is null when there is no own entry or its application type is not registered.
    return own ? applicationTypes_.ByName(own->Applicationtype) : nullptr;
}

TQMXApplicationDataInfo& TQMXMessageManager::AddKnownApplication(TQMXNetworkInfo& entry)
{
    TQMXApplicationDataInfo& app = entry.Applications.emplace_back();
    // The table is sized to the number of connections at this moment, with every slot at 0 meaning
    // nothing received yet.
    app.LastSerialNumbers.assign(static_cast<size_t>(connections_.Count()), 0);
    return app;
}

// Only the own identity's entry for that id is reset; other identities' entries are untouched.
void TQMXMessageManager::ResetSerialsOf(const QByteArray& networkId)
{
    if (TQMXNetworkInfo* own = OwnEntry()) {
        if (TQMXApplicationDataInfo* app = own->ApplicationByNetworkId(networkId))
            app->ResetSerialBookkeeping();
    }
}

// Internal messages always go out under MasterNetworkId.
void TQMXMessageManager::SendInternal(TQMXConnectionInfo& connection, const QByteArray& trigger,
                                      const QByteArray& destination, const QByteArray& body)
{
    TQMXMessageStruc msg;
    msg.Trigger = trigger;
    msg.Body = body;
    msg.DestinationNetworkId = destination;
    Send(connection.ConnectionID, MasterNetworkId, msg);
}

void TQMXMessageManager::StartJoinTimer(TQMXConnectionInfo& connection)
{
    // The timer is made once per connection. The lambda captures the connection id rather than a
    // reference, so a timeout for a connection that has since gone does nothing.
    if (!connection.JoinTimer) {
        connection.JoinTimer = timers_();
        connection.JoinTimer->OnTimeout = [this, id = connection.ConnectionID] {
            JoinTimedOut(id);
        };
    }
    // An interval of 0 means no time-out at all.
    if (connection.JoinInterval.count() > 0)
        connection.JoinTimer->Start(connection.JoinInterval);
}

void TQMXMessageManager::JoinTimedOut(int connectionId)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(connectionId);
    if (!c)
        return;
    // The timer is stopped before the hook runs. A retry below starts it again through
    // JoinRemoteHost.
    c->JoinTimer->Stop();
    bool tryAgain = false;
    // The hook decides through tryAgain whether to retry, and it may also close the connection.
    DoConnectionProblem(c->ConnectionID, c->HostNetworkId, tryAgain);
    // The connection is looked up again because the hook may have removed it.
    c = connections_.ConnectionById(connectionId);
    // A TCP client still connecting has waited as long as it may: the attempt ends.
    auto* client = c ? dynamic_cast<TcpClientTransport*>(c->Transport.get()) : nullptr;
    if (client && client->IsConnecting()) {
        client->Disconnect();
        TcpClientConnectFailed(*c);
    }
    // A retry happens only when the hook asked for it, and only on UDP unicast connections.
    if (tryAgain && c && c->ConnectionType == TQMXConnectiontype::ctUDPUnicast)
        JoinRemoteHost(*c, c->HostNetworkId);
}

void TQMXMessageManager::JoinRemoteHost(TQMXConnectionInfo& connection, const QByteArray& networkId)
{
    // Clearing the serial bookkeeping and the host's global serial means that serials the peer
    // sends after the join are not compared with those from before it.
    ResetSerialsOf(networkId);
    if (TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(networkId))
        host->GlobalSerialnumber = 0;
    // The body is our own id; the receiver takes token 0 of the body as the sender.
    SendInternal(connection, QByteArrayLiteral("_UCI"), networkId, MasterNetworkId);
    // ConnectionTimeout is read as milliseconds. A value of 0 leaves the join without a time-out.
    connection.JoinInterval = std::chrono::milliseconds(connection.ConnectionTimeout);
    StartJoinTimer(connection);
}

void TQMXMessageManager::LeaveRemoteHost(TQMXConnectionInfo& connection,
                                         const QByteArray& networkId)
{
    ResetSerialsOf(networkId);
    if (TQMXRemoteHostInfo* host = connection.RemoteHosts.ByNetworkId(networkId))
        host->GlobalSerialnumber = 0;
    // Unlike the join, a leave starts no timer: no answer is awaited.
    SendInternal(connection, QByteArrayLiteral("_UCO"), networkId, MasterNetworkId);
}

void TQMXMessageManager::ProcessInternalProtocol(TQMXConnectionInfo& connection,
                                                 TQMXMessageStruc& msg)
{
    try {
        const QByteArray& destination = msg.DestinationNetworkId;
        // The message is dropped unless it is for "ALL", for a client known on this connection, or
        // for one of our identities.
        if (destination != kAll && !connection.ClientConnections.ByNetworkId(destination) &&
            networkInfo_.IndexOf(destination) < 0)
            return;
        const QByteArray& t = msg.Trigger;
        // The gateway flag holds only on the configured gateway connection. _GCI and _GCO need
        // that flag, while _ACI and _ACO need only the gateway role.
        const bool gateway = GatewaySettings.IsGateway &&
                             connection.ConnectionID == GatewaySettings.Gatewayconnectionid;
        // A trigger not listed here is ignored without any report.
        if (t == "_UCI")
            ReceiveJoin(connection, msg);
        else if (t == "_UCC")
            ReceiveJoinAnswer(connection, msg);
        else if (t == "_UCO")
            ReceiveLeave(connection, msg);
        else if (t == "_ACK")
            ReceiveAcknowledgement(msg);
        else if (t == "_CA")
            ReceiveCheckAlive(connection, msg);
        else if (t == "_CAR")
            ReceiveCheckAliveAnswer(connection, msg);
        else if (t == "_CPI")
            ReceiveConnectionPort(msg);
        else if (t == "_CMI")
            ReceiveMessageSettings(msg);
        else if (t == "_ACI" && GatewaySettings.IsGateway)
            ReceiveGatewayRequest(connection, msg);
        else if (t == "_ACC")
            ReceiveGatewayAnswer(msg);
        else if (t == "_ACO" && GatewaySettings.IsGateway)
            ReceiveGatewayLeave(connection, msg);
        else if ((t == "_GCI" || t == "_GCO") && gateway)
            ReceiveLocation(connection, msg);
        else if (t == "_RSD" || t == "_RMM" || t == "_RMO" || t == "_RMT" || t == "_RSM" ||
                 t == "_IER") {
            // These triggers carry error reports. They are passed on as "trigger:body" with the
            // direction Internal.
            if (OnErrorlog)
                OnErrorlog(TQMXDataDirection::Internal, msg.PeerAddress, msg.PeerPort,
                           t + ":" + msg.Body);
        }
    } catch (const std::exception& e) {
        // Any exception from a handler, such as ReceiveJoinAnswer's non-numeric client number, is
        // reported here and ends the handling of this message.
        ReportError(ErrorText(e, "QMXMessageManager!  //  Procedure : "
                                 "TQMXConnectionInfo.ProcessInternalProtocol"));
    }
}

void TQMXMessageManager::ReceiveJoin(TQMXConnectionInfo& c, TQMXMessageStruc& msg)
{
    // The sender comes from body token 0, not from the header, and it overwrites the header field.
    const QByteArray sender = Token(msg.Body, delimiter_, 0);
    msg.SenderNetworkId = sender;
    const QByteArray address = msg.PeerAddress;
    const int port = msg.PeerPort;
    const bool server = c.ConnectionType == TQMXConnectiontype::ctTCPServer;
    TQMXClientConnectionInfo* line =
        server ? c.AcceptedClients.ByAddressAndPort(address, port) : nullptr;
    // This must be read before TakeJoinOnLine fills JoinedAs.
    const bool firstJoinOfLine = line && line->JoinedAs.isEmpty();
    // A line is bound to the first id that joined on it. A join under another id is dropped with
    // no answer.
    if (line && !TakeJoinOnLine(*line, sender))
        return;
    // Only the psMarvo layout gives an address-learnt entry its id here.
    if (FormatFor(&c).Layout == TQMXProtocolstructure::psMarvo)
        NameJoiningSender(msg, address);

    TQMXRemoteHostInfo* host = c.RemoteHosts.ByNetworkId(sender);
    // A new host starts with JoinCount 1. On a server, a rejoin moves the host to the new line. A
    // host that joined from port 5001 and rejoins from 5002 ends up with RemoteHostPort 5002 and
    // OldRemoteHostPort 5001.
    if (!host) {
        host = &c.RemoteHosts.Add();
        host->RemoteHostNetworkID = sender;
        host->RemoteHostAddress = address;
        host->RemoteHostPort = port;
        host->JoinCount = 1;
    } else {
        ++host->JoinCount;
        if (server) {
            host->OldRemoteHostPort = host->RemoteHostPort;
            host->RemoteHostAddress = address;
            host->RemoteHostPort = port;
        }
    }
    // The accepted client is known by the id it joined with from now on, so answers find it.
    if (line)
        line->NetworkID = sender;
    // Every remote host at this address gets its global serial reset, not only the one that
    // joined.
    for (const auto& other : c.RemoteHosts) {
        if (other->RemoteHostAddress == address)
            other->GlobalSerialnumber = 0;
    }
    host->Joined = true;
    // The client is keyed by the local identity that was addressed, and the joining peer is
    // recorded under it.
    TQMXClientConnectionInfo& client = ClientOf(c, msg.DestinationNetworkId, address);
    AddJoined(client, sender, address, port);
    // Taken before the hooks run: a hook may close the connection and free its peers.
    const int clientNumber = client.ClientConnectionID;
    // JoinAddedApplication records whether this first join on the line brings a new application
    // entry. It must be worked out before RegisterApplication below adds that entry.
    if (firstJoinOfLine) {
        TQMXNetworkInfo* own = OwnEntry();
        line->JoinAddedApplication = own && !own->ApplicationByNetworkId(sender);
    }
    if (OnProcesseddataLog)
        OnProcesseddataLog(TQMXDataDirection::Received, address, port,
                           msg.Trigger + delimiter_ + msg.Body);
    // The sender is registered with an empty type, which keeps any type already known for it.
    networkInfo_.RegisterApplication(MasterNetworkId, {}, sender, address, {}, 0, 0);
    ResetSerialsOf(sender);
    // The answer body is our client number, then the sender's address as we see it.
    // ReceiveJoinAnswer reads these as AssignedClientId and as its local address.
    SendInternal(c, QByteArrayLiteral("_UCC"), sender,
                 QByteArray::number(clientNumber) + delimiter_ + address);
    if (IsConnectionInfoController)
        SendConnectionInformation(c, sender);
    // This hook runs last, after the answer has been sent.
    DoNewUdpunicastConnection(c.ConnectionID, msg.DestinationNetworkId, sender);
}

bool TQMXMessageManager::TakeJoinOnLine(TQMXClientConnectionInfo& line, const QByteArray& sender)
{
    // The first id that joins on a line binds the line to it.
    if (line.JoinedAs.isEmpty()) {
        line.JoinedAs = sender;
        return true;
    }
    if (SameName(line.JoinedAs, sender))
        return true;
    // The refusal is reported only once per line, but every refused join still returns false.
    if (!line.RefusedAnotherName) {
        line.RefusedAnotherName = true;
        ReportError("ERROR : " + line.Networkaddress + ':' + QByteArray::number(line.NetworkPort) +
                        " joined as " + line.JoinedAs +
                        "; joins under other names on that line are refused",
                    line.Networkaddress);
    }
    return false;
}

void TQMXMessageManager::ReceiveJoinAnswer(TQMXConnectionInfo& c, TQMXMessageStruc& msg)
{
    const QByteArray number = Token(msg.Body, delimiter_, 0);
    bool numeric = false;
    // "12" gives 12. An empty or non-numeric token throws, which leaves the join timer running, so
    // JoinTimedOut still follows.
    const int assigned = number.toInt(&numeric);
    // An answer without a client number completes nothing: the join goes on waiting.
    if (!numeric)
        throw EQMXProtocolException(NotAnIntegerText(number).toStdString());
    c.AssignedClientId = assigned;
    try {
        // A local address that cannot be set is ignored.
        SetLocalAddress(Token(msg.Body, delimiter_, 1));
    } catch (const std::exception&) {
        // The join stands even when the address cannot be taken.
    }
    // Stopping the timer is what completes the join; without it JoinTimedOut would still report a
    // problem.
    if (c.JoinTimer)
        c.JoinTimer->Stop();
    // Here the sender is the header's id, unlike in ReceiveJoin, which reads it from the body.
    DoNewUdpunicastConnection(c.ConnectionID, msg.DestinationNetworkId, msg.SenderNetworkId);
}

void TQMXMessageManager::ReceiveLeave(TQMXConnectionInfo& c, TQMXMessageStruc& msg)
{
    const QByteArray& sender = msg.SenderNetworkId;
    if (TQMXRemoteHostInfo* host = c.RemoteHosts.ByNetworkId(sender)) {
        // Leaves are counted. With JoinCount 2 a leave keeps the host and only resets its serials;
        // the leave that brings the count to 0 removes the host.
        if (--host->JoinCount > 0) {
            host->GlobalSerialnumber = 0;
            ResetSerialsOf(sender);
        } else {
            c.RemoteHosts.Remove(host);
        }
    }
    // The peer joined the addressee's client; leaving it there would keep "ALL" copies going
    // to a peer that left.
    RemoveJoined(c, c.ClientConnections.ByNetworkId(msg.DestinationNetworkId), sender);
    // This second removal covers a client registered under the sender's own id.
    RemoveJoined(c, c.ClientConnections.ByNetworkId(sender), sender);
    if (OnProcesseddataLog)
        OnProcesseddataLog(TQMXDataDirection::Received, msg.PeerAddress, msg.PeerPort,
                           msg.Trigger + delimiter_ + msg.Body);
}

QByteArray TQMXMessageManager::SenderOf(const TQMXConnectionInfo& connection,
                                        const QByteArray& sourceAddress, int sourcePort)
{
    // Buyers behind one address (one machine, one NAT) are told apart by their own connection.
    if (connection.ConnectionType == TQMXConnectiontype::ctTCPServer) {
        const TQMXClientConnectionInfo* accepted =
            connection.AcceptedClients.ByAddressAndPort(sourceAddress, sourcePort);
        if (accepted && accepted->NetworkID != sourceAddress + '_' + QByteArray::number(sourcePort))
            return accepted->NetworkID;
    }
    TQMXNetworkInfo* own = OwnEntry();
    const TQMXApplicationDataInfo* app = own ? own->ApplicationByAddress(sourceAddress) : nullptr;
    // An unknown sender gives an empty id.
    return app ? app->NetworkID : QByteArray();
}

void TQMXMessageManager::NameJoiningSender(TQMXMessageStruc& msg, const QByteArray& sourceAddress)
{
    msg.SenderNetworkId = Token(msg.Body, delimiter_, 0);
    TQMXNetworkInfo* own = OwnEntry();
    // Nothing is changed when the address already belongs to an entry with an id.
    if (!own || own->ApplicationByAddress(sourceAddress))
        return;
    // Only the first entry at that address without an id receives the name.
    for (TQMXApplicationDataInfo& app : own->Applications) {
        if (app.NetworkID.isEmpty() && app.IpAddress == sourceAddress) {
            app.NetworkID = msg.SenderNetworkId;
            return;
        }
    }
}

bool TQMXMessageManager::AcceptForDelivery(TQMXConnectionInfo& connection, TQMXMessageStruc& msg,
                                           const TQMXMessagesCollectionItem* definition)
{
    const QByteArray& destination = msg.DestinationNetworkId;
    // Messages that arrive through a gateway are never delivered here. Otherwise the destination
    // must be "ALL", the master id or one of our identities.
    if (connection.ViaGateway || (destination != kAll && destination != MasterNetworkId &&
                                  networkInfo_.IndexOf(destination) < 0))
        return false;
    // The sender is learnt before the duplicate check so that an empty sender id is filled in from
    // the address first.
    LearnSender(msg);
    return !IsDuplicate(connection, msg, definition);
}

void TQMXMessageManager::LearnSender(TQMXMessageStruc& msg)
{
    const auto learnIn = [&](TQMXNetworkInfo& entry) {
        // An empty sender is named from its address. A named sender that is unknown gets a new
        // entry, and a known one changes nothing.
        if (msg.SenderNetworkId.isEmpty()) {
            if (const TQMXApplicationDataInfo* app = entry.ApplicationByAddress(msg.PeerAddress))
                msg.SenderNetworkId = app->NetworkID;
        } else if (!entry.ApplicationByNetworkId(msg.SenderNetworkId)) {
            TQMXApplicationDataInfo& app = AddKnownApplication(entry);
            app.IpAddress = msg.PeerAddress;
            app.NetworkID = msg.SenderNetworkId;
        }
        // A sender that stays unknown adds nothing: an entry without a network id would never
        // be found again, and one per message would grow without end.
    };
    // A targeted message teaches only the addressed identity, while "ALL" teaches every identity.
    if (msg.DestinationNetworkId != kAll) {
        if (TQMXNetworkInfo* entry = networkInfo_.ByNetworkid(msg.DestinationNetworkId))
            learnIn(*entry);
        return;
    }
    for (TQMXNetworkInfo& entry : networkInfo_)
        learnIn(entry);
}

void TQMXMessageManager::LinkKnownApplication(bool unlink, const QByteArray& own,
                                              const QByteArray& otherType, const QByteArray& other)
{
    TQMXNetworkInfo* entry = networkInfo_.ByNetworkid(own);
    TQMXApplicationDataInfo* app = entry ? entry->ApplicationByNetworkId(other) : nullptr;
    // Only an application that this identity already knows can be linked.
    if (!app)
        return;
    // The location list is changed only when one exists for that type; none is created here. A
    // link adds the id once and copies its LocationId, while an unlink removes the id and resets
    // the serials.
    if (TQMXAppTypeNetworkInfo* locations = entry->LocationsOf(otherType)) {
        if (!unlink) {
            if (!locations->Networkid.contains(other))
                locations->Networkid.append(other);
            locations->LocationId = app->LocationId;
        } else {
            locations->Networkid.removeAll(other);
            app->ResetSerialBookkeeping();
        }
    }
    const TQMXapptypeInfo* type = applicationTypes_.ByName(entry->Applicationtype);
    if (!type)
        return;
    // Opening a TCP connection runs the event loop, which may change any of these tables: work
    // from copies and find each connection again.
    const TQMXApplicationDataInfo application = *app;
    QByteArrayList names;
    // The connection names are collected first, since opening connections below may change the
    // type's tables.
    for (const TQMXActiveconnectionInfo& item : type->ActivateTheseConnections) {
        if (item.ApplicationType == otherType)
            names.append(item.connectionName);
    }
    for (const QByteArray& name : names) {
        // A named connection that does not exist is skipped.
        if (TQMXConnectionInfo* c = connections_.ConnectionByName(name))
            LinkOn(c->ConnectionID, unlink, own, other, application);
    }
}

void TQMXMessageManager::LinkOn(int connectionId, bool unlink, const QByteArray& own,
                                const QByteArray& other, const TQMXApplicationDataInfo& application)
{
    TQMXConnectionInfo* c = connections_.ConnectionById(connectionId);
    if (!c)
        return;
    // Linking opens a connection that has a port first. The opening may remove the connection, so
    // it is looked up again.
    if (!unlink && c->NetworkPort != 0) {
        OpenConnection(connectionId);
        c = connections_.ConnectionById(connectionId);
        if (!c)
            return;
    }
    const bool multicast = c->ConnectionType == TQMXConnectiontype::ctMultiCast;
    const QByteArray& group = application.MultiCastAddress;
    auto* multicastTransport = dynamic_cast<MulticastTransport*>(c->Transport.get());

    if (!unlink) {
        // The own identity's client on a multicast connection carries our local address.
        TQMXClientConnectionInfo& client =
            ClientOf(*c, own, multicast ? localAddress_ : QByteArray());
        if (multicast) {
            // Multicast hosts are keyed by group and port and shared between applications. Only
            // the first user of a group joins the socket to it; later users just count up.
            if (TQMXRemoteHostInfo* host = c->RemoteHosts.ByAddressAndPort(group, c->NetworkPort)) {
                ++host->JoinCount;
            } else {
                // When the transport is not a multicast one, the socket join is skipped but the
                // bookkeeping is still done.
                if (multicastTransport)
                    multicastTransport->Join(group);
                LogInternal(c->Name() + " Joined " + group);
                TQMXRemoteHostInfo& added = c->RemoteHosts.Add();
                added.RemoteHostAddress = group;
                added.RemoteHostPort = c->NetworkPort;
                added.JoinCount = 1;
            }
            AddJoined(client, other, group, c->NetworkPort);
            return;
        }
        // Unicast hosts are keyed by network id. A new host is joined with _UCI only when it is
        // not one of our own identities.
        if (TQMXRemoteHostInfo* host = c->RemoteHosts.ByNetworkId(other)) {
            ++host->JoinCount;
        } else {
            TQMXRemoteHostInfo& added = c->RemoteHosts.Add();
            added.RemoteHostAddress = application.IpAddress;
            added.RemoteHostNetworkID = other;
            added.RemoteHostPort = c->NetworkPort;
            added.JoinCount = 1;
            if (networkInfo_.IndexOf(other) < 0)
                JoinRemoteHost(*c, other);
        }
        AddJoined(client, other, application.IpAddress, c->NetworkPort);
        return;
    }

    if (multicast) {
        // The socket leaves the group only when its last user unlinks.
        if (TQMXRemoteHostInfo* host = c->RemoteHosts.ByAddressAndPort(group, c->NetworkPort);
            host && --host->JoinCount <= 0) {
            if (multicastTransport)
                multicastTransport->Leave(group);
            c->RemoteHosts.Remove(host);
            LogInternal(c->Name() + " LEFT " + group);
        }
    } else {
        if (c->ConnectionType == TQMXConnectiontype::ctTCPServer) {
            // Unlinking on a TCP server also drops the accepted line of that application.
            auto* server = dynamic_cast<TcpServerTransport*>(c->Transport.get());
            const TQMXClientConnectionInfo* accepted = c->AcceptedClients.ByNetworkId(other);
            if (server && accepted)
                server->DisconnectClient(accepted->ClientConnectionID);
        }
        // Unlike linking, unlinking finds the unicast host by address and port rather than by id.
        if (TQMXRemoteHostInfo* host =
                c->RemoteHosts.ByAddressAndPort(application.IpAddress, c->NetworkPort);
            host && --host->JoinCount <= 0) {
            LeaveRemoteHost(*c, other);
            // Looked up again: the leave's hooks may have closed the connection meanwhile.
            c->RemoteHosts.Remove(
                c->RemoteHosts.ByAddressAndPort(application.IpAddress, c->NetworkPort));
        }
    }
    // On every unlink the peer leaves the own client's joined list, even when the host's count
    // stays above 0. The client itself is kept even when left empty, unlike in RemoveJoined.
    if (TQMXClientConnectionInfo* client = c->ClientConnections.ByNetworkId(own))
        client->JoinedRemoteHosts.RemoveNetworkId(other);
}

} // namespace farbidder::messaging
