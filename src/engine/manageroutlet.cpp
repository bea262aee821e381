/*
 * Sends one message to an addressee: it looks up the routes, then the group's message for the
 * trigger, and only when both exist fills its parts and sends it on those routes.
 */
#include "engine/manageroutlet.h"

namespace farbidder::engine {

void TManagerOutlet::Send(messaging::TQMXMessageGroupInfo& group, QByteArrayView trigger,
                          const QByteArray& addressee, const PartFiller& fill)
{
    const messaging::TQMXMessageManager::RouteList routes =
        manager_.RoutesTo(group.Name(), addressee);
    if (routes.isEmpty())
        return;
    messaging::TQMXMessagesCollectionItem* message =
        messaging::TQMXMessageManager::FindMessageByTrigger(&group, trigger);
    if (!message)
        return;
    fill(*message);
    manager_.SendOnRoutes(routes, group, trigger, addressee);
}

} // namespace farbidder::engine
