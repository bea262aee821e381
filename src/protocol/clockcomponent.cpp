/*
 * Defines the clock protocol component. It pairs the clock catalogue with the clock routing table
 * and sets ';' as the delimiter, and it generates each message's receive binding, receive handler
 * and send operation from the catalogue table.
 */
#include "protocol/clockcomponent.h"

namespace farbidder::protocol {

#define FARBIDDER_COMPONENT TVILOSqErLo
#define FARBIDDER_MESSAGE_ENUM ClockMessage

TVILOSqErLo::TVILOSqErLo() : TQMXTypedProtocolComponent(ClockCatalogue(), ClockRouting())
{
    SetMessageDelimiter(';');
}

void TVILOSqErLo::InitialiseEvents()
{
// Each message's enum value is bound to the Receive handler of the same name.
#define CATALOGUE_MESSAGE(Name, Trigger, ...)                                                      \
    BindReceiveHandler(static_cast<int>(ClockMessage::Name), this, &TVILOSqErLo::Receive##Name);
#include "protocol/clockcatalogue.def"
}

#define CATALOGUE_MESSAGE FARBIDDER_RECEIVE_DEFINITION
#include "protocol/clockcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_SEND_DEFINITION
#include "protocol/clockcatalogue.def"

} // namespace farbidder::protocol
