#pragma once

/* The editors' enumerations and their saved names live below the editors, in
 * config/editing_enums.h, so that the GUI options can hold them; the editing
 * code includes them through here. */

#include "config/editing_enums.h"
