#pragma once

#include "messaging/messagemanager.h"

#include <QByteArrayList>

namespace farbidder::test {

// Loads a protocol component the way its owner does, on its own loopback address so tests run
// in parallel on the protocol's fixed ports, and records what it writes and reports.
struct ComponentProbe {
    template <typename Component>
    ComponentProbe(Component& component, const QByteArray& address,
                   messaging::TQMXProtocolstructure layout)
        : manager(component)
    {
        component.Protocolstructure = layout;
        component.Loaded();
        for (const auto& connection : component.Connections())
            connection->NetworkInterface = address;
        component.OnProcesseddataLog = [this](messaging::TQMXDataDirection direction,
                                              const QByteArray&, int, const QByteArray& text) {
            if (direction == messaging::TQMXDataDirection::Sent)
                sent.append(text);
        };
        component.OnErrorlog = [this](messaging::TQMXDataDirection, const QByteArray&, int,
                                      const QByteArray& text) { errors.append(text); };
    }

    // The component outlives the probe in the tests and still logs while it closes.
    ~ComponentProbe()
    {
        manager.OnProcesseddataLog = nullptr;
        manager.OnErrorlog = nullptr;
    }
    ComponentProbe(const ComponentProbe&) = delete;
    ComponentProbe& operator=(const ComponentProbe&) = delete;

    messaging::TQMXMessageManager& manager;
    // "trigger;body" of every message written.
    QByteArrayList sent;
    QByteArrayList errors;
};

} // namespace farbidder::test
