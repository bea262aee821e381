#pragma once

#include "protocol/cataloguespec.h"

namespace farbidder::protocol {

// The hall protocol's messages, numbered in catalogue order.
enum class HallMessage : int {
#define CATALOGUE_MESSAGE(Name, Trigger, ...) Name,
#include "protocol/hallcatalogue.def"
};

// The hall protocol's catalogue: the group "zaalberichten" with 9 messages.
const CatalogueSpec& HallCatalogue();

} // namespace farbidder::protocol
