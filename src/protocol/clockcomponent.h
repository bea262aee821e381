#pragma once

#include "protocol/catalogues.h"
#include "protocol/clockrouting.h"
#include "protocol/protocolcomponent.h"
#include "protocol/typedmessages.h"

namespace farbidder::protocol {

// TOn<Message>Event for every message of the clock catalogue.
#define CATALOGUE_MESSAGE FARBIDDER_EVENT_TYPE
#include "protocol/clockcatalogue.def"

// The clock protocol component: the clock catalogue on a message manager, with one typed send
// operation Send<Message>(Clientnetworkid, parts...) and one event On<Message>(Sendernetworkid,
// Clientnetworkid, parts...) per message, generated from the catalogue table.
class TVILOSqErLo
    : public TQMXTypedProtocolComponent<TClockApplicationType, &ClockApplicationTypeName> {
public:
    TVILOSqErLo();

#define CATALOGUE_MESSAGE FARBIDDER_EVENT_MEMBER
#include "protocol/clockcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_RECEIVE_DECLARATION
#include "protocol/clockcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_SEND_DECLARATION
#include "protocol/clockcatalogue.def"

protected:
    void InitialiseEvents() override;
};

} // namespace farbidder::protocol
