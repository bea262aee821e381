// The route resolution of typed sends: the own application type's send routes of a group.
#include "messaging/messagemanager.h"

namespace farbidder::messaging {

TQMXMessageManager::RouteList TQMXMessageManager::RoutesTo(QByteArrayView group,
                                                           QByteArrayView addressee) const
{
    // Resolves routes for our own identity.
    return RoutesTo(group, addressee, MasterNetworkId);
}

TQMXMessageManager::RouteList TQMXMessageManager::RoutesTo(QByteArrayView group,
                                                           QByteArrayView addressee,
                                                           const QByteArray& ownId) const
{
    RouteList routes;
    // Follows our own entry to its application type and then to the group's routing; if any step
    // is missing, the list is empty.
    const TQMXNetworkInfo* own = networkInfo_.ByNetworkid(ownId);
    const TQMXapptypeInfo* type = own ? applicationTypes_.ByName(own->Applicationtype) : nullptr;
    const TQMXMessageRoutingInfo* routing = type ? type->RoutingOf(group) : nullptr;
    if (!routing)
        return routes;
    for (const TQMXSEndRouteInfo& route : routing->SendRoutes) {
        // A route counts only if its connection exists by name and our entry knows the addressee
        // under the route's type. Two routes naming one connection add it twice.
        const TQMXConnectionInfo* c = connections_.ConnectionByName(route.ConnectionName);
        if (c && own->Knows(addressee, route.ApplicationType))
            routes.append(c->ConnectionID);
    }
    return routes;
}

void TQMXMessageManager::SendOnRoutes(const RouteList& routes, const TQMXMessageGroupInfo& group,
                                      QByteArrayView trigger, const QByteArray& addressee)
{
    // Sends as our own identity.
    SendOnRoutes(routes, group, trigger, addressee, MasterNetworkId);
}

void TQMXMessageManager::SendOnRoutes(const RouteList& routes, const TQMXMessageGroupInfo& group,
                                      QByteArrayView trigger, const QByteArray& addressee,
                                      const QByteArray& own)
{
    // One record for all routes: after the first send it carries its sender and numbers, which
    // later routes keep.
    TQMXMessageStruc record;
    for (const int connectionId : routes) {
        // The record is encoded again on every route while keeping what earlier sends set; an
        // empty route list sends nothing.
        EncodeMessage(&group, trigger, record);
        record.DestinationNetworkId = addressee;
        Send(connectionId, own, record);
    }
}

} // namespace farbidder::messaging
