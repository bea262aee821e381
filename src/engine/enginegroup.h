#pragma once

#include "messaging/messagemanager.h"

namespace farbidder::engine {

// The gateway engine's message group and the triggers of its fifteen messages.
inline constexpr char OmhoogDraaiGroupName[] = "OmhoogDraaiGroup";

namespace trigger {
inline constexpr char Bevestiging[] = "ODB";
inline constexpr char BevestigingZaal[] = "ODZ";
inline constexpr char Status[] = "ODS";
inline constexpr char Winnaar[] = "ODW";
inline constexpr char Lot[] = "ODL";
inline constexpr char Transactie[] = "ODT";
inline constexpr char ClockStatus[] = "ODC";
inline constexpr char NextLots[] = "ODN";
inline constexpr char BlockStatus[] = "ODBS";
inline constexpr char RealTimeLogging[] = "ODRT";
inline constexpr char RealTimeStatus[] = "ODRS";
inline constexpr char Fourchettes[] = "ODF";
inline constexpr char DrukkendeKopers[] = "ODDK";
inline constexpr char GeneralMessage[] = "OGM";
inline constexpr char BuyerCount[] = "OBC";
} // namespace trigger

// Adds "OmhoogDraaiGroup" with its fifteen message definitions, in the gateway's order and
// layout, to the manager; every message's trigger event is `handler`.
messaging::TQMXMessageGroupInfo&
RegisterOmhoogDraaiGroup(messaging::TQMXMessageManager& manager,
                         const messaging::TQMXTriggerEvent& handler);

} // namespace farbidder::engine
