/*
 * Edits a loaded clock routing setup in place for an off-site buyer. The unicast connection, id 1,
 * becomes a TCP client and is later aimed at the central system. A TCP client to the chosen
 * clock's gateway engine is added or reused, and some InternetBuyer routes are moved onto it. The
 * unicast edits do nothing when connection 1 is missing.
 */
#include "protocol/gatewayroutes.h"

#include "protocol/clockrouting.h"

namespace farbidder::protocol {

namespace {

using messaging::TQMXConnectiontype;

messaging::TQMXapptypeInfo* InternetBuyer(messaging::TQMXAppTypeInfoCollection& types)
{
    // The type is looked up by the name the clock routing gives the enum, so it follows the table;
    // callers check for null.
    return types.ByName(ClockApplicationTypeName(TClockApplicationType::InternetBuyer));
}

} // namespace

void MakeUnicastTcpClient(messaging::TQMXConnectionCollection& connections)
{
    messaging::TQMXConnectionInfo* unicast = connections.ConnectionById(kUnicastGeneralId);
    if (!unicast)
        return;
    unicast->ConnectionType = TQMXConnectiontype::ctTCPClient;
    unicast->NetworkAddress.clear();
    unicast->NetworkPort = 0;
    unicast->ConnectionTimeout = kTcpConnectTimeoutMs;
}

void PointUnicastAtCentralSystem(messaging::TQMXConnectionCollection& connections,
                                 const QByteArray& address)
{
    messaging::TQMXConnectionInfo* unicast = connections.ConnectionById(kUnicastGeneralId);
    if (!unicast)
        return;
    unicast->NetworkAddress = address;
    unicast->NetworkPort = kCentralSystemPort;
}

messaging::TQMXConnectionInfo&
AddGatewayConnection(messaging::TQMXConnectionCollection& connections,
                     messaging::TQMXAppTypeInfoCollection& types, const QByteArray& gatewayAddress)
{
    messaging::TQMXConnectionInfo* gateway = connections.ConnectionByName(kGatewayConnectionName);
    if (!gateway) {
        // A left-over gateway connection is reused, so choosing clocks repeatedly does not stack
        // connections; the fields below are set either way.
        gateway = &connections.Add();
        gateway->SetName(kGatewayConnectionName);
    }
    gateway->ConnectionID = kGatewayConnectionId;
    gateway->ConnectionType = TQMXConnectiontype::ctTCPClient;
    gateway->NetworkAddress = gatewayAddress;
    gateway->NetworkPort = kGatewayEnginePort;
    gateway->ConnectionTimeout = kTcpConnectTimeoutMs;

    if (messaging::TQMXapptypeInfo* buyer = InternetBuyer(types)) {
        for (const char* group : {"LineCheckMessage", "FarbidderToClock"}) {
            messaging::TQMXMessageRoutingInfo* routing = buyer->RoutingOf(group);
            // Only the first send route of each group is moved to the gateway, and only when the
            // buyer has that routing with at least one route; any later routes keep their
            // connection.
            if (routing && !routing->SendRoutes.empty())
                routing->SendRoutes.front().ConnectionName = kGatewayConnectionName;
        }
    }
    return *gateway;
}

void RouteGroupOverGateway(messaging::TQMXAppTypeInfoCollection& types, const QByteArray& group)
{
    messaging::TQMXapptypeInfo* buyer = InternetBuyer(types);
    // The new entry sends to GEngine over the gateway connection.
    if (!buyer || buyer->RoutingOf(group))
        return;
    buyer->MessageRouting.push_back(
        {group,
         {{ClockApplicationTypeName(TClockApplicationType::GEngine), kGatewayConnectionName}},
         {}});
}

void RemoveGatewayConnections(messaging::TQMXMessageManager& manager)
{
    // Loops until no connection by that name is left, closing each by its id before deleting it,
    // so duplicate entries are removed too.
    while (messaging::TQMXConnectionInfo* gateway =
               manager.Connections().ConnectionByName(kGatewayConnectionName)) {
        manager.CloseConnection(gateway->ConnectionID);
        manager.Connections().Delete(gateway);
    }
}

} // namespace farbidder::protocol
