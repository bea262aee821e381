#pragma once

#include "protocol/cataloguespec.h"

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
const CatalogueSpec& ClockCatalogue();
// The hall protocol's catalogue: the group "zaalberichten" with 9 messages.
const CatalogueSpec& HallCatalogue();

} // namespace farbidder::protocol
