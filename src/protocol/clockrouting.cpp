/*
 * Holds the clock protocol's routing data as constant tables: two connections, and for each
 * application type the connections it activates and where each message group is sent. ClockRouting
 * wraps both tables in one static RoutingTable. ClockApplicationTypeName reads names through that
 * table, so the enum's order must match the order of the AppType rows.
 */
#include "protocol/clockrouting.h"

namespace farbidder::protocol {

namespace {

using messaging::TQMXConnectiontype;

// These are the connection names that the Activates and SendTo rows refer to; the short aliases
// keep those rows readable.
constexpr std::string_view M = "MulticastGeneral";
constexpr std::string_view U = "UnicastGeneral";

// Id 0 is the multicast connection on port 8002 and id 1 the UDP unicast one on port 8001. Id 1 is
// the connection the gateway code looks up as kUnicastGeneralId and turns into a TCP client.
constexpr ConnectionRow kConnections[] = {
    {0, M, TQMXConnectiontype::ctMultiCast, 8002},
    {1, U, TQMXConnectiontype::ctUDPUnicast, 8001},
};

// Every application of the auction system carries this table and uses the row of its own type;
// sends try the routes in order, so the order is part of the protocol.
// clang-format off
constexpr RoutingRow kApplicationTypes[] = {
    AppType("GEngine"),
    Activates(M, "GEngine"), Activates(U, "VEngine"), Activates(U, "Clock"),
    Activates(M, "Clock"), Activates(U, "InternetBuyer"), Activates(M, "VEngine"),
    Routes("ClockMessagesToFarbidders"), SendTo("InternetBuyer", U), SendTo("Clock", M),
    Routes("AdminMessages"), SendTo("InternetBuyer", U), SendTo("VEngine", M),
    Routes("BuyMessageMC"), SendTo("Clock", M),
    Routes("BuyMessageUC"), SendTo("InternetBuyer", U), SendTo("Clock", U),
    Routes("FarbidderToClock"), SendTo("Clock", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    // Names no group of the catalogue, so it never matches a send; peers carry it as it is.
    Routes("LineCheckAnswerMessage"), SendTo("InternetBuyer", U),
    Routes("GEToVEMessages"), SendTo("VEngine", U),
    Routes("GWMCMessage"), SendTo("GEngine", M),
    Routes("GEToClockMessage"), SendTo("Clock", U),
    Routes("GEToFarbidderMessages"), SendTo("InternetBuyer", U), SendTo("Clock", U),
    Routes("VEToFarbidderMessages"), SendTo("InternetBuyer", U),
    Routes("VEToGMMessage"), SendTo("InternetBuyer", U), SendTo("Clock", U),

    AppType("VEngine"),
    Activates(M, "VEngine"), Activates(M, "VMonitor"), Activates(U, "VMonitor"),
    Activates(M, "Clock"), Activates(U, "Clock"), Activates(U, "InternetBuyer"),
    Activates(U, "ISDNBuyer"), Activates(U, "GEngine"), Activates(U, "GMonitor"),
    Activates(U, "AudioSwitch"),
    Routes("AdminMessages"), SendTo("VEngine", M),
    Routes("VEToClockMessages"), SendTo("Clock", U), SendTo("GMonitor", U),
    Routes("VEToFarbidderMessages"), SendTo("InternetBuyer", U), SendTo("ISDNBuyer", U),
        SendTo("GMonitor", U), SendTo("GEngine", U),
    Routes("CheckAliveAnswerMessage"), SendTo("GEngine", U), SendTo("GMonitor", U),
        SendTo("InternetBuyer", U), SendTo("ISDNBuyer", U), SendTo("VMonitor", U),
        SendTo("Clock", U), SendTo("AudioSwitch", U),
    Routes("VEToGEMessages"), SendTo("GEngine", U), SendTo("GMonitor", U), SendTo("Clock", U),
    Routes("VEToGMMessage"), SendTo("GMonitor", U), SendTo("Clock", U),
    Routes("VEToVMMessage"), SendTo("VMonitor", U),
    Routes("ZephMCMessage"), SendTo("VMonitor", M),
    Routes("VEToAudioSwitchMessage"), SendTo("AudioSwitch", U),
    Routes("ClockMessagesToVE"), SendTo("ISDNBuyer", U), SendTo("InternetBuyer", U),
    Routes("VEToFarbidderClock"), SendTo("Clock", U), SendTo("InternetBuyer", U),
        SendTo("ISDNBuyer", U),
    Routes("ClockMessagesToFarbidders"), SendTo("InternetBuyer", U), SendTo("ISDNBuyer", U),
        SendTo("GEngine", U),

    AppType("InternetBuyer"),
    Activates(U, "VEngine"), Activates(U, "GEngine"),
    Routes("FarbidderToVEMessages"), SendTo("VEngine", U),
    Routes("BuyMessageUC"), SendTo("GEngine", U),
    Routes("FarbidderToClock"), SendTo("GEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    Routes("LineCheckMessage"), SendTo("GEngine", U),

    AppType("ISDNBuyer"),
    Activates(U, "VEngine"), Activates(M, "VEngine"), Activates(U, "Clock"),
    Activates(M, "Clock"), Activates(U, "GEngine"),
    Routes("FarbidderToVEMessages"), SendTo("VEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),

    AppType("GMonitor"),
    Activates(U, "VEngine"), Activates(M, "GMonitor"), Activates(M, "VEngine"),
    Activates(M, "Clock"),
    Routes("GMToVEMessages"), SendTo("VEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    Routes("GWMCMessage"), SendTo("GMonitor", M),

    AppType("VMonitor"),
    Activates(U, "VEngine"), Activates(M, "VEngine"),
    Routes("VMToVEMessages"), SendTo("VEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    Routes("ZephMCMessage"), SendTo("VMonitor", M),

    AppType("Clock"),
    Activates(M, "Clock"), Activates(U, "VEngine"), Activates(M, "VEngine"),
    Activates(U, "GEngine"),
    Routes("ClockMessagesToVE"), SendTo("VEngine", U),
    Routes("ClockMessagesToFarbidders"), SendTo("Clock", M), SendTo("GEngine", U),
        SendTo("VEngine", U),
    Routes("AdminMessages"), SendTo("VEngine", M), SendTo("GEngine", U),
    Routes("BuyMessageMC"), SendTo("Clock", M), SendTo("GEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    Routes("LineCheckMessage"), SendTo("GEngine", U),

    AppType("AudioSwitch"),
    Activates(U, "VEngine"), Activates(M, "VEngine"),
    Routes("AudioSwitchToVEMessages"), SendTo("VEngine", U),
    Routes("CheckAliveMessage"), SendTo("VEngine", U),
    Routes("AdminMessages"), SendTo("VEngine", M),

    AppType("Commpc"),
    Activates(M, "VEngine"),
    Routes("ClockMessagesToFarbidders"), SendTo("VEngine", M),
    Routes("CommpcToVE"), SendTo("VEngine", M),
};
// clang-format on

} // namespace

// The application-type table is one flat list. An AppType row starts a type, and each Activates
// row after it pairs a connection name with a type name. A Routes row starts a group, and the
// SendTo rows that follow list a type and a connection in sending order. For example, GEngine
// sends BuyMessageUC first to InternetBuyer and then to Clock, both over UnicastGeneral.
const RoutingTable& ClockRouting()
{
    // Built as a constant from the two arrays, so the returned reference stays valid for the whole
    // program.
    static constexpr RoutingTable table{kConnections, kApplicationTypes};
    return table;
}

QByteArray ClockApplicationTypeName(TClockApplicationType type)
{
    // The enum value picks an AppType row by position, and the enum lists the types in the table's
    // order. For example, Clock has value 6 and names the seventh AppType row, "Clock"; Commpc,
    // value 8, names the last row.
    return ClockRouting().TypeName(static_cast<int>(type));
}

} // namespace farbidder::protocol
