#pragma once

#include "protocol/messagecatalogue.h"

namespace farbidder::protocol {

// The clock protocol's messages, numbered in catalogue order.
enum class ClockMessage : int {
#define CATALOGUE_MESSAGE(Name, Trigger, ...) Name,
#include "protocol/clockcatalogue.def"
};

// The hall protocol's messages, numbered in catalogue order.
enum class HallMessage : int {
#define CATALOGUE_MESSAGE(Name, Trigger, ...) Name,
#include "protocol/hallcatalogue.def"
};

// The clock protocol's catalogue: 26 groups, 71 messages.
const MessageCatalogue& ClockCatalogue();
// The hall protocol's catalogue: the group "zaalberichten" with 9 messages.
const MessageCatalogue& HallCatalogue();

} // namespace farbidder::protocol
