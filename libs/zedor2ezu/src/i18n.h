#pragma once

/* Texts of this library that users read go through its own message catalogue. */

#include <libintl.h>

#define _(Text) dgettext("zedor2ezu", Text)
