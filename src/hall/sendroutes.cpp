/*
 * Adds one send route for a message group to the routing of this application's own type, which is
 * found through the network entry of MasterNetworkId.
 */
#include "hall/sendroutes.h"

namespace farbidder::hall {

void AddSendRoute(messaging::TQMXMessageManager& manager, const QByteArray& group,
                  const QByteArray& receiverType, const QByteArray& connectionName)
{
    const messaging::TQMXNetworkInfo* own =
        manager.NetworkInfo().ByNetworkid(manager.MasterNetworkId);
    messaging::TQMXapptypeInfo* type =
        own ? manager.ApplicationTypes().ByName(own->Applicationtype) : nullptr;
    // Without that network entry or its application type, nothing is added.
    if (!type)
        return;
    messaging::TQMXMessageRoutingInfo* routing = type->RoutingOf(group);
    if (!routing)
        routing =
            &type->MessageRouting.emplace_back(messaging::TQMXMessageRoutingInfo{group, {}, {}});
    const messaging::TQMXSEndRouteInfo route{receiverType, connectionName};
    // A route with the same receiver type and connection name is not added again, so repeated
    // calls have no further effect.
    for (const messaging::TQMXSEndRouteInfo& existing : routing->SendRoutes) {
        if (existing.ApplicationType == route.ApplicationType &&
            existing.ConnectionName == route.ConnectionName)
            return;
    }
    routing->SendRoutes.push_back(route);
}

} // namespace farbidder::hall
