/*
 * Holds the hall protocol's routing data: one multicast connection on port 8350, which both
 * application types activate toward Clock, and a single route that sends the group "zaalberichten"
 * to Clock over it.
 */
#include "protocol/hallrouting.h"

namespace farbidder::protocol {

namespace {

constexpr std::string_view kZaVuze = "ZaVuze";

constexpr ConnectionRow kConnections[] = {
    {0, kZaVuze, messaging::TQMXConnectiontype::ctMultiCast, 8350},
};

// clang-format off
constexpr RoutingRow kApplicationTypes[] = {
    AppType("LocalBuyer"),
    Activates(kZaVuze, "Clock"),

    AppType("Clock"),
    Activates(kZaVuze, "Clock"),
    Routes("zaalberichten"), SendTo("Clock", kZaVuze),
};
// clang-format on

} // namespace

const RoutingTable& HallRouting()
{
    static constexpr RoutingTable table{kConnections, kApplicationTypes};
    return table;
}

QByteArray LocalApplicationTypeName(TLocalApplicationType type)
{
    return HallRouting().TypeName(static_cast<int>(type));
}

} // namespace farbidder::protocol
