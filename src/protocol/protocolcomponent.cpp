/*
 * A message-manager base that loads a protocol's routing table and catalogue into the manager and
 * keeps its local identities in NetworkInfo. It also carries the untemplated half of the typed
 * send and receive path. Loaded must run before any traffic: it clears and reinstalls connections,
 * application types and message definitions, then lets the subclass bind its handlers. Registering
 * a local identity opens its type's connections, and peers are then registered and linked through
 * NetworkInfo. Prepare resolves a send's routes, group and definition. On receive, TargetOfAll
 * picks each addressed identity and RelayAlongReceiveRoutes forwards copies of the message.
 */
#include "protocol/protocolcomponent.h"

namespace farbidder::protocol {

using namespace messaging;

// Only references are kept, so the catalogue and routing table must outlive the component.
TQMXProtocolComponent::TQMXProtocolComponent(const MessageCatalogue& catalogue,
                                             const RoutingTable& routing)
    : catalogue_(catalogue), routing_(routing)
{
}

void TQMXProtocolComponent::Loaded()
{
    StopScanning();
    // Clearing before installing means a repeated Loaded replaces entries instead of appending
    // duplicates.
    Connections().Clear();
    NetworkInfo().Clear();
    ApplicationTypes().Clear();
    InstallConnections(Connections(), routing_.Connections);
    InstallApplicationTypes(ApplicationTypes(), routing_.ApplicationTypes);
    // The lambda captures this, so every message's log line goes through RelayUserLevelLog.
    // OnUserlevelLog can therefore be assigned after loading.
    InstallCatalogue(
        *this, catalogue_,
        [this](const QByteArray& address, TQMXDataDirection direction, const QByteArray& text) {
            RelayUserLevelLog(address, direction, text);
        });
    // Must follow InstallCatalogue, because binding handlers looks up definitions that exist only
    // from this point on.
    InitialiseEvents();
}

void TQMXProtocolComponent::ActivateConnections(const TQMXNetworkInfo& Entry)
{
    const TQMXapptypeInfo* type = ApplicationTypes().ByName(Entry.Applicationtype);
    // An identity whose type is not in the table opens nothing.
    if (!type)
        return;
    // Opening a TCP connection waits in the event loop, where the table may change: go by a copy.
    const std::vector<TQMXActiveconnectionInfo> items = type->ActivateTheseConnections;
    for (const TQMXActiveconnectionInfo& item : items) {
        const TQMXConnectionInfo* connection = Connections().ConnectionByName(item.connectionName);
        // Connection names missing from the table, and connections with port 0, are skipped.
        if (connection && connection->NetworkPort != 0)
            OpenConnection(connection->ConnectionID);
    }
}

void TQMXProtocolComponent::CloseAllConnections()
{
    StopScanning();
    // The connection table itself is kept, so new identities can reopen its entries without
    // another Loaded.
    NetworkInfo().Clear();
}

void TQMXProtocolComponent::RelayUserLevelLog(const QByteArray& Ipaddress,
                                              TQMXDataDirection Direction, const QByteArray& logmsg)
{
    // Does nothing while the event is unassigned.
    if (OnUserlevelLog)
        OnUserlevelLog(Ipaddress, Direction, logmsg);
}

void TQMXProtocolComponent::RegisterLocalIdentityOfType(const QByteArray& Networkid,
                                                        const QByteArray& type)
{
    TQMXNetworkInfo* entry = NetworkInfo().ByNetworkid(Networkid);
    // An existing identity is updated in place; only an unknown one gets a new entry.
    if (!entry)
        entry = &NetworkInfo().Add();
    entry->Networkid = Networkid;
    entry->Applicationtype = type;
    // Each known application type gets an empty location entry, which later peer registrations
    // fill.
    for (const TQMXapptypeInfo& other : ApplicationTypes())
        entry->OtherApplicationLocations.push_back({other.Name, {}, 0});
    ActivateConnections(*entry);
}

void TQMXProtocolComponent::RegisterApplicationOfType(
    const QByteArray& LocalNetworkid, const QByteArray& type, const QByteArray& NetworkID,
    const QByteArray& IpAddress, const QByteArray& MultiCastAddress, int ID, int PeerLocationId)
{
    NetworkInfo().RegisterApplication(LocalNetworkid, type, NetworkID, IpAddress, MultiCastAddress,
                                      ID, PeerLocationId);
}

void TQMXProtocolComponent::LinkApplicationOfType(quint8 Action, const QByteArray& LocalNetworkid,
                                                  const QByteArray& type,
                                                  const QByteArray& PeerNetworkid)
{
    // Only Action 1 passes true; every other value, 0 included, passes false.
    NetworkInfo().LinkApplication(Action == 1, LocalNetworkid, type, PeerNetworkid);
}

TQMXMessagesCollectionItem* TQMXProtocolComponent::Definition(int number)
{
    const CatalogueMessage& listing = catalogue_.Message(number);
    // Null when the group or trigger is not installed, for example before Loaded.
    return FindMessageByTrigger(MessageGroupByName(listing.Group), listing.Trigger);
}

std::optional<TQMXProtocolComponent::PreparedSend>
TQMXProtocolComponent::Prepare(const CatalogueMessage& listing, const QByteArray& sender,
                               const QByteArray& addressee)
{
    // Routes depend on the group, addressee and sender. With no route, or a missing group or
    // definition, SendTyped writes and sends nothing.
    PreparedSend send{RoutesTo(listing.Group, addressee, sender), MessageGroupByName(listing.Group),
                      nullptr};
    if (send.routes.isEmpty() || !send.group)
        return std::nullopt;
    send.definition = FindMessageByTrigger(send.group, listing.Trigger);
    if (!send.definition)
        return std::nullopt;
    return send;
}

QByteArray TQMXProtocolComponent::TargetOfAll(int entry, int connectionId, const QByteArray& sender,
                                              const QByteArray& previous) const
{
    // An unknown connection keeps the previous target, so the loop in DeliverTyped reuses the last
    // identity it found.
    const TQMXConnectionInfo* connection = Connections().ConnectionById(connectionId);
    if (!connection)
        return previous;
    // The entry is an index into NetworkInfo, which the caller keeps below Count.
    const QByteArray& identity = NetworkInfo().begin()[entry].Networkid;
    const TQMXClientConnectionInfo* client = connection->ClientConnections.ByNetworkId(identity);
    // The identity is chosen only when its client connection on this connection has joined the
    // sender; otherwise the target is empty.
    return client && client->JoinedRemoteHosts.ByNetworkId(sender) ? identity : QByteArray();
}

void TQMXProtocolComponent::RelayAlongReceiveRoutes(const CatalogueMessage& listing,
                                                    int connectionId, const QByteArray& target)
{
    TQMXNetworkInfo* entry = NetworkInfo().ByNetworkid(target);
    const TQMXapptypeInfo* type =
        entry ? ApplicationTypes().ByName(entry->Applicationtype) : nullptr;
    const TQMXMessageRoutingInfo* routing = type ? type->RoutingOf(listing.Group) : nullptr;
    // An unknown target, an unknown type, or a type that does not route this group means no relay.
    if (!routing)
        return;
    const TQMXMessageGroupInfo* group = MessageGroupByName(listing.Group);
    for (const TQMXReceiveRouteInfo& route : routing->ReceiveRoutes) {
        const TQMXConnectionInfo* out = Connections().ConnectionByName(route.SendConnectionName);
        const TQMXConnectionInfo* in = Connections().ConnectionByName(route.ReceiveConnectionName);
        // Only routes whose receive connection is the one the message arrived on are followed.
        if (!out || !in || in->ConnectionID != connectionId)
            continue;
        const TQMXAppTypeNetworkInfo* locations = entry->LocationsOf(route.ApplicationType);
        // A route type with no locations ends the whole relay, not just this route.
        if (!locations)
            return;
        for (const QByteArray& networkId : locations->Networkid) {
            // Each relayed copy is a new message of its own to its own addressee.
            TQMXMessageStruc record;
            EncodeMessage(group, listing.Trigger, record);
            record.DestinationNetworkId = networkId;
            Send(out->ConnectionID, target, record);
        }
    }
}

} // namespace farbidder::protocol
