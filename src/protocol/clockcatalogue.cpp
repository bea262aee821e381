/*
 * Instantiates the shared catalogue table code for the clock protocol's definitions.
 */
#include "protocol/catalogues.h"

#define CATALOGUE_TABLE "protocol/clockcatalogue.def"
#define CATALOGUE_ENUM ClockMessage
#define CATALOGUE_FUNCTION ClockCatalogue
#include "protocol/cataloguetable.inc"
