#include "velmor/util/revision.h"

const char* VELMOR::revision = VELMOR_VERSION_STRING;
const char* VELMOR::date = __DATE__;
