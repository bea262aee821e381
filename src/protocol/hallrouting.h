#pragma once

#include "protocol/routingtable.h"

namespace farbidder::protocol {

// The application types of the hall protocol, in the order of its routing table.
enum class TLocalApplicationType : quint8 { LocalBuyer, Clock };

// The type's name in the routing data; empty for a value outside the table.
QByteArray LocalApplicationTypeName(TLocalApplicationType type);

// "ZaVuze", the hall's multicast connection, and the types "LocalBuyer" and "Clock"; only a
// clock sends hall messages.
const RoutingTable& HallRouting();

} // namespace farbidder::protocol
