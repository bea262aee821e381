#pragma once

#include "messaging/messagedefinitions.h"

#include <functional>

namespace farbidder::engine {

using PartFiller = std::function<void(messaging::TQMXMessagesCollectionItem& message)>;

// Where the engine's group messages go. The filler sets the definition's part values and is run
// only when the message will really be sent.
class IGroupOutlet {
public:
    virtual ~IGroupOutlet() = default;
    virtual void Send(messaging::TQMXMessageGroupInfo& group, QByteArrayView trigger,
                      const QByteArray& addressee, const PartFiller& fill) = 0;
};

} // namespace farbidder::engine
