#include "protocol/clockcatalogue.h"

#define CATALOGUE_TABLE "protocol/clockcatalogue.def"
#define CATALOGUE_ENUM farbidder::protocol::ClockMessage
#include "protocol/cataloguetable.inc"

namespace farbidder::protocol {

const CatalogueSpec& ClockCatalogue()
{
    static const CatalogueSpec catalogue(kCatalogueRows, kCatalogueDescriptions,
                                         kCatalogueLogTemplates);
    return catalogue;
}

} // namespace farbidder::protocol
