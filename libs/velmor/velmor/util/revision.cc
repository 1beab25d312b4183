/*
 * Fixes the version text and the date when this is compiled.
 */
#include "velmor/util/revision.h"

#include "praxel_version.h"

const char* VELMOR::revision = PRAXEL_VERSION;
const char* VELMOR::date = __DATE__;
