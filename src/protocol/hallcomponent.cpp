/*
 * Defines the hall protocol component from the hall catalogue and the hall routing, and sets no
 * delimiter here. Each message's receive binding, receive handler and send operation are generated
 * from the catalogue table.
 */
#include "protocol/hallcomponent.h"

namespace farbidder::protocol {

#define FARBIDDER_COMPONENT TViloSqerlo_Local
#define FARBIDDER_MESSAGE_ENUM HallMessage

TViloSqerlo_Local::TViloSqerlo_Local() : TQMXTypedProtocolComponent(HallCatalogue(), HallRouting())
{
}

void TViloSqerlo_Local::InitialiseEvents()
{
#define CATALOGUE_MESSAGE(Name, Trigger, ...)                                                      \
    BindReceiveHandler(static_cast<int>(HallMessage::Name), this,                                  \
                       &TViloSqerlo_Local::Receive##Name);
#include "protocol/hallcatalogue.def"
}

#define CATALOGUE_MESSAGE FARBIDDER_RECEIVE_DEFINITION
#include "protocol/hallcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_SEND_DEFINITION
// Messages marked as sent from the sender get the send definition that takes the sender's network
// id; all others get the ordinary one.
#define CATALOGUE_MESSAGE_FROM_SENDER FARBIDDER_SEND_FROM_SENDER_DEFINITION
#include "protocol/hallcatalogue.def"

} // namespace farbidder::protocol
