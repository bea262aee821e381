#include "protocol/hallcatalogue.h"

#define CATALOGUE_TABLE "protocol/hallcatalogue.def"
#define CATALOGUE_ENUM farbidder::protocol::HallMessage
#include "protocol/cataloguetable.inc"

namespace farbidder::protocol {

const CatalogueSpec& HallCatalogue()
{
    static const CatalogueSpec catalogue(kCatalogueRows, kCatalogueDescriptions,
                                         kCatalogueLogTemplates);
    return catalogue;
}

} // namespace farbidder::protocol
