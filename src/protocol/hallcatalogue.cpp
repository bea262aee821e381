/*
 * Instantiates the shared catalogue table code for the hall protocol's definitions.
 */
#include "protocol/catalogues.h"

#define CATALOGUE_TABLE "protocol/hallcatalogue.def"
#define CATALOGUE_ENUM HallMessage
#define CATALOGUE_FUNCTION HallCatalogue
#include "protocol/cataloguetable.inc"
