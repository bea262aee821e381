#pragma once

#include "protocol/catalogues.h"
#include "protocol/hallrouting.h"
#include "protocol/protocolcomponent.h"
#include "protocol/typedmessages.h"

namespace farbidder::protocol {

// TOn<Message>Event for every message of the hall catalogue.
#define CATALOGUE_MESSAGE FARBIDDER_EVENT_TYPE
#include "protocol/hallcatalogue.def"

// The hall protocol component, generated like the clock protocol component from its own table;
// SendClockmessage is told which network id it sends as.
class TViloSqerlo_Local
    : public TQMXTypedProtocolComponent<TLocalApplicationType, &LocalApplicationTypeName> {
public:
    // The delimiter starts empty: the owner configures it before loading.
    TViloSqerlo_Local();

#define CATALOGUE_MESSAGE FARBIDDER_EVENT_MEMBER
#include "protocol/hallcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_RECEIVE_DECLARATION
#include "protocol/hallcatalogue.def"

#define CATALOGUE_MESSAGE FARBIDDER_SEND_DECLARATION
#define CATALOGUE_MESSAGE_FROM_SENDER FARBIDDER_SEND_FROM_SENDER_DECLARATION
#include "protocol/hallcatalogue.def"

protected:
    void InitialiseEvents() override;
};

} // namespace farbidder::protocol
