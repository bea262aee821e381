#pragma once

#include "protocol/routingtable.h"

namespace farbidder::protocol {

// The application types of the clock protocol, in the order of the routing table.
enum class TClockApplicationType : quint8 {
    GEngine,
    VEngine,
    InternetBuyer,
    ISDNBuyer,
    GMonitor,
    VMonitor,
    Clock,
    AudioSwitch,
    Commpc
};

// The type's name in the routing data; empty for a value outside the table.
QByteArray ClockApplicationTypeName(TClockApplicationType type);

// "MulticastGeneral" (0), "UnicastGeneral" (1), and the nine application types with what they
// activate and route.
const RoutingTable& ClockRouting();

} // namespace farbidder::protocol
