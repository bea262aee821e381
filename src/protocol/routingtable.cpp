/*
 * Copies a protocol's constexpr connection and application-type tables into the messaging layer's
 * collections, and maps an enumeration value to a type name. The type table is read in order:
 * Activates and Routes rows attach to the latest Type row, and SendTo rows attach to the latest
 * Routes entry of that type.
 */
#include "protocol/routingtable.h"

#include "protocol/textbytes.h"

namespace farbidder::protocol {

void InstallConnections(messaging::TQMXConnectionCollection& connections,
                        std::span<const ConnectionRow> rows)
{
    for (const ConnectionRow& row : rows) {
        messaging::TQMXConnectionInfo& connection = connections.Add();
        connection.SetName(Bytes(row.Name));
        connection.NetworkPort = row.NetworkPort;
        connection.ConnectionID = row.ConnectionID;
        connection.Baud = 0;
        connection.ConnectionTimeout = 0;
        connection.CheckaliveInterval = 0;
        connection.RemoteLocationId = 0;
        connection.ConnectionType = row.ConnectionType;
    }
}

void InstallApplicationTypes(messaging::TQMXAppTypeInfoCollection& types,
                             std::span<const RoutingRow> rows)
{
    // Stays null until the first Type row, so the table must begin with one.
    messaging::TQMXapptypeInfo* type = nullptr;
    for (const RoutingRow& row : rows) {
        switch (row.kind) {
        case RoutingRow::Kind::Type:
            type = &types.Add();
            type->Name = Bytes(row.name);
            break;
        case RoutingRow::Kind::Activates:
            type->ActivateTheseConnections.push_back({Bytes(row.name), Bytes(row.with)});
            break;
        case RoutingRow::Kind::Routes:
            type->MessageRouting.push_back({Bytes(row.name), {}, {}});
            break;
        case RoutingRow::Kind::SendTo:
            // A SendTo row needs a Routes row before it within the same type.
            type->MessageRouting.back().SendRoutes.push_back({Bytes(row.name), Bytes(row.with)});
            break;
        }
    }
}

// Only Type rows are counted. For rows Type A, Activates, Type B, value 1 gives B, and value 2 or
// a negative value gives empty.
QByteArray RoutingTable::TypeName(int value) const
{
    int index = 0;
    for (const RoutingRow& row : ApplicationTypes) {
        // Short-circuiting means index advances only on Type rows.
        if (row.kind == RoutingRow::Kind::Type && index++ == value)
            return Bytes(row.name);
    }
    return {};
}

} // namespace farbidder::protocol
