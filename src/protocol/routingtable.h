#pragma once

#include "messaging/connectioninfo.h"
#include "messaging/routingdata.h"

#include <span>
#include <string_view>

namespace farbidder::protocol {

// A connection as a protocol ships it; the properties not named keep a new connection's defaults.
struct ConnectionRow {
    int ConnectionID;
    std::string_view Name;
    messaging::TQMXConnectiontype ConnectionType;
    int NetworkPort;
};

// One line of an application-type table: a type, a connection it activates towards a peer type,
// the routing entry of a group it sends, or a send route of that entry.
struct RoutingRow {
    enum class Kind : quint8 { Type, Activates, Routes, SendTo };
    Kind kind;
    std::string_view name; // type, connection, group, receiver type
    std::string_view with; // Activates: the peer type; SendTo: the connection
};

constexpr RoutingRow AppType(std::string_view name)
{
    return {RoutingRow::Kind::Type, name, {}};
}
constexpr RoutingRow Activates(std::string_view connection, std::string_view peerType)
{
    return {RoutingRow::Kind::Activates, connection, peerType};
}
constexpr RoutingRow Routes(std::string_view group)
{
    return {RoutingRow::Kind::Routes, group, {}};
}
constexpr RoutingRow SendTo(std::string_view receiverType, std::string_view connection)
{
    return {RoutingRow::Kind::SendTo, receiverType, connection};
}

// A protocol's connections and application types.
struct RoutingTable {
    std::span<const ConnectionRow> Connections;
    std::span<const RoutingRow> ApplicationTypes;

    // The name of the value-th application type, or empty when there is no such type.
    QByteArray TypeName(int value) const;
};

// Adds the connections in order, with Baud, ConnectionTimeout, CheckaliveInterval and
// RemoteLocationId 0.
void InstallConnections(messaging::TQMXConnectionCollection& connections,
                        std::span<const ConnectionRow> rows);

// Adds the application types of the table in order.
void InstallApplicationTypes(messaging::TQMXAppTypeInfoCollection& types,
                             std::span<const RoutingRow> rows);

} // namespace farbidder::protocol
