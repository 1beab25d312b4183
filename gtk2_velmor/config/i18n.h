#pragma once

/* The program's message catalogue. */

#include <libintl.h>

#include "zelt/compose.h"

#define GTK_VELMOR_TEXT_DOMAIN "gtk2_velmor12"

#undef _
#define _(Text) dgettext (GTK_VELMOR_TEXT_DOMAIN, Text)
#undef X_
#define X_(Text) Text
#undef N_
#define N_(Text) Text

/* The program's name as users see it. */
#ifndef PROGRAM_NAME
#define PROGRAM_NAME "Praxel"
#endif
