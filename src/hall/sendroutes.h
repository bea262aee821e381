#pragma once

#include "messaging/messagemanager.h"

namespace farbidder::hall {

// The hall's applications send more than the routing table gives their type: a send route of
// the group to the receiver type over the named connection, added once.
void AddSendRoute(messaging::TQMXMessageManager& manager, const QByteArray& group,
                  const QByteArray& receiverType, const QByteArray& connectionName);

} // namespace farbidder::hall
