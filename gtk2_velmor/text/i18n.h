#pragma once

/* The program's message catalogue. */

#include <libintl.h>

#include "zelt/compose.h"
#include "zelt/i18n.h"

#define GTK_VELMOR_TEXT_DOMAIN "gtk2_velmor12"

#undef _
#define _(Text) dgettext (GTK_VELMOR_TEXT_DOMAIN, Text)
/* a text with a context prefix ("Mute|M"): the prefix goes when untranslated */
#undef S_
#define S_(Text) ZELT::sgettext (GTK_VELMOR_TEXT_DOMAIN, Text)
#undef X_
// text never translated (keys, file names)
#define X_(Text) Text
#undef N_
// text marked for translation, translated later where it is shown
#define N_(Text) Text

/* The program's name as users see it. */
#ifndef PROGRAM_NAME
#define PROGRAM_NAME "Praxel"
#endif
