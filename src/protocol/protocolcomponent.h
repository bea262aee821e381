#pragma once

#include "messaging/messagemanager.h"
#include "protocol/messagecatalogue.h"
#include "protocol/routingtable.h"

#include <QByteArrayList>
#include <tuple>
#include <utility>

namespace farbidder::protocol {

// What every generated protocol component shares: a message manager that installs its
// protocol's catalogue, connections and application types when loaded, takes part under local
// network identities, and turns its typed operations into routed messages and received messages
// into typed events. The per-message operations come from the catalogue table
// (typedmessages.h); they all end in SendTyped and DeliverTyped here.
class TQMXProtocolComponent : public messaging::TQMXMessageManager {
public:
    // The client's version; stored for the application, not read here.
    int ApplicationVersion = 0;
    // Every readable log line of any message of the catalogue (while UseUserLevelLogEvent).
    messaging::TQMXUserlevelLogEvent OnUserlevelLog;
    // Stored for the application, not read here.
    QByteArrayList MessageWrongApplicationVersion;

    // Replaces whatever the component holds (connections, groups, identities, types) by its
    // protocol's configuration and binds the receive handlers. Delimiter, layout, identity and
    // events are left as they are.
    void Loaded();

    // Opens the connections that the entry's application type activates, but none with port 0.
    virtual void ActivateConnections(const messaging::TQMXNetworkInfo& Entry);
    // Closes every connection and forgets every identity; sends and events stop until the next
    // identity is registered.
    virtual void CloseAllConnections();

    void RelayUserLevelLog(const QByteArray& Ipaddress, messaging::TQMXDataDirection Direction,
                           const QByteArray& logmsg);

    const MessageCatalogue& Catalogue() const { return catalogue_; }

protected:
    TQMXProtocolComponent(const MessageCatalogue& catalogue, const RoutingTable& routing);

    virtual void InitialiseEvents() = 0;

    // The identity management behind the typed-enumeration operations of the components.
    void RegisterLocalIdentityOfType(const QByteArray& Networkid, const QByteArray& type);
    void RegisterApplicationOfType(const QByteArray& LocalNetworkid, const QByteArray& type,
                                   const QByteArray& NetworkID, const QByteArray& IpAddress,
                                   const QByteArray& MultiCastAddress, int ID, int PeerLocationId);
    void LinkApplicationOfType(quint8 Action, const QByteArray& LocalNetworkid,
                               const QByteArray& type, const QByteArray& PeerNetworkid);

    template <typename Component>
    using ReceiveHandlerOf = void (Component::*)(int, const QByteArray&, const QByteArray&,
                                                 messaging::TQMXMessagePartsCollection&,
                                                 const QByteArray&, const QByteArray&, int);

    // Binds the definition of catalogue message `number` to a (virtual) receive handler.
    template <typename Component>
    void BindReceiveHandler(int number, Component* self, ReceiveHandlerOf<Component> handler)
    {
        if (messaging::TQMXMessagesCollectionItem* definition = Definition(number))
            definition->Ontrigger = [self, handler](auto&&... arguments) {
                (self->*handler)(std::forward<decltype(arguments)>(arguments)...);
            };
    }

    // A typed send: when the addressee is reachable on a route of the sender's own type, the
    // values go into the message's parts in wire order and out on every such route.
    template <typename... Values>
    void SendTyped(int number, const QByteArray& sender, const QByteArray& addressee,
                   const Values&... values)
    {
        const CatalogueMessage& listing = catalogue_.Message(number);
        const std::optional<PreparedSend> send = Prepare(listing, sender, addressee);
        if (!send)
            return;
        WriteParts(*send->definition, listing, std::index_sequence_for<Values...>{}, values...);
        SendOnRoutes(send->routes, *send->group, listing.Trigger, addressee, sender);
    }

    // A typed receive: the parts as typed values, relayed along the receive routes and raised
    // once per addressed identity (when the event is assigned).
    template <typename... Parts>
    void
    DeliverTyped(int number, int connectionId, const QByteArray& sender, const QByteArray& client,
                 const messaging::TQMXMessagePartsCollection& parts,
                 const std::function<void(const QByteArray&, const QByteArray&, Parts...)>& event)
    {
        const CatalogueMessage& listing = catalogue_.Message(number);
        const std::tuple<std::decay_t<Parts>...> values =
            ReadParts<std::decay_t<Parts>...>(listing, parts, std::index_sequence_for<Parts...>{});
        const bool toAll = client == "ALL";
        QByteArray target;
        // By index: a handler may empty the table (a log-out) while we go through it.
        for (int entry = 0; entry < NetworkInfo().Count(); ++entry) {
            target = toAll ? TargetOfAll(entry, connectionId, sender, target) : client;
            RelayAlongReceiveRoutes(listing, connectionId, target);
            if (event)
                std::apply([&](const auto&... v) { event(sender, target, v...); }, values);
            if (!toAll)
                break;
        }
    }

private:
    struct PreparedSend {
        RouteList routes;
        messaging::TQMXMessageGroupInfo* group;
        messaging::TQMXMessagesCollectionItem* definition;
    };

    messaging::TQMXMessagesCollectionItem* Definition(int number);
    std::optional<PreparedSend> Prepare(const CatalogueMessage& listing, const QByteArray& sender,
                                        const QByteArray& addressee);
    QByteArray TargetOfAll(int entry, int connectionId, const QByteArray& sender,
                           const QByteArray& previous) const;
    void RelayAlongReceiveRoutes(const CatalogueMessage& listing, int connectionId,
                                 const QByteArray& target);

    static void WritePart(messaging::TQMXMessagePartsCollectionitem& part, const QByteArray& value)
    {
        part.SetAsString(value);
    }
    static void WritePart(messaging::TQMXMessagePartsCollectionitem& part, int value)
    {
        part.SetAsInteger(value);
    }
    static void WritePart(messaging::TQMXMessagePartsCollectionitem& part, bool value)
    {
        part.SetAsBoolean(value);
    }
    static void WritePart(messaging::TQMXMessagePartsCollectionitem& part, double value)
    {
        part.SetAsFloat(value);
    }

    template <typename T> static T ReadPart(const messaging::TQMXMessagePartsCollectionitem& part)
    {
        if constexpr (std::is_same_v<T, QByteArray>)
            return part.AsString();
        else if constexpr (std::is_same_v<T, int>)
            return part.AsInteger();
        else if constexpr (std::is_same_v<T, bool>)
            return part.AsBoolean();
        else
            return part.AsFloat();
    }

    template <size_t... I, typename... Values>
    static void WriteParts(const messaging::TQMXMessagesCollectionItem& definition,
                           [[maybe_unused]] const CatalogueMessage& listing,
                           std::index_sequence<I...>, const Values&... values)
    {
        (WritePart(PartByName(definition, listing.Parts[I].Name), values), ...);
    }

    template <typename... T, size_t... I>
    static std::tuple<T...>
    ReadParts([[maybe_unused]] const CatalogueMessage& listing,
              [[maybe_unused]] const messaging::TQMXMessagePartsCollection& parts,
              std::index_sequence<I...>)
    {
        return {ReadPart<T>(parts.PartByName(listing.Parts[I].Name))...};
    }

    const MessageCatalogue& catalogue_;
    const RoutingTable& routing_;
};

// The operations that name application types by the protocol's own enumeration.
template <typename TAppType, QByteArray (*TypeName)(TAppType)>
class TQMXTypedProtocolComponent : public TQMXProtocolComponent {
public:
    // Records a peer of a local identity: its network id, type, address and multicast group.
    virtual void RegisterApplication(const QByteArray& LocalNetworkid, TAppType AppType,
                                     const QByteArray& NetworkID, const QByteArray& IpAddress,
                                     const QByteArray& MultiCastAddress, int ID, int PeerLocationId)
    {
        RegisterApplicationOfType(LocalNetworkid, TypeName(AppType), NetworkID, IpAddress,
                                  MultiCastAddress, ID, PeerLocationId);
    }

    // Action 0 links the peer to the local identity on the connections of its type, opening and
    // joining them; 1 unlinks it.
    virtual void LinkApplication(quint8 Action, const QByteArray& LocalNetworkid, TAppType AppType,
                                 const QByteArray& PeerNetworkid)
    {
        LinkApplicationOfType(Action, LocalNetworkid, TypeName(AppType), PeerNetworkid);
    }

    // Declares a network id this application takes part under, acting as the given type, and
    // opens that type's connections.
    void RegisterLocalIdentity(const QByteArray& Networkid, TAppType AppType)
    {
        RegisterLocalIdentityOfType(Networkid, TypeName(AppType));
    }

protected:
    using TQMXProtocolComponent::TQMXProtocolComponent;
};

} // namespace farbidder::protocol
