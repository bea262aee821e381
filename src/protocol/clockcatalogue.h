#pragma once

#include "protocol/cataloguespec.h"

namespace farbidder::protocol {

// The clock protocol's messages, numbered in catalogue order.
enum class ClockMessage : int {
#define CATALOGUE_MESSAGE(Name, Trigger, ...) Name,
#include "protocol/clockcatalogue.def"
};

// The clock protocol's catalogue: 26 groups, 71 messages.
const CatalogueSpec& ClockCatalogue();

} // namespace farbidder::protocol
