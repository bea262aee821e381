#pragma once

#include "engine/groupoutlet.h"
#include "messaging/messagemanager.h"

namespace farbidder::engine {

// Sends along the manager's send routes of the own application type: the message is filled only
// when at least one route reaches the addressee, and a message without a route goes nowhere,
// unreported.
class TManagerOutlet final : public IGroupOutlet {
public:
    explicit TManagerOutlet(messaging::TQMXMessageManager& manager) : manager_(manager) {}
    void Send(messaging::TQMXMessageGroupInfo& group, QByteArrayView trigger,
              const QByteArray& addressee, const PartFiller& fill) override;

private:
    messaging::TQMXMessageManager& manager_;
};

} // namespace farbidder::engine
