#pragma once

/* The program's name, version and web addresses. */

#include "zelt/i18n.h"

#include "zelt/compose.h"

#include "text/i18n.h"

#include "praxel_version.h"

using ZELT::string_compose;

/* the build's one version: the engine's revision and folders use it too */
#define PROGRAM_VERSION PRAXEL_VERSION
#define PROGRAM_MAJOR_VERSION PRAXEL_MAJOR_VERSION

#define PROGRAM_WEBSITE_URL "https://praxel.example.org/"
#define PROGRAM_BUGS_URL "https://praxel.example.org/bugs"
#define PROGRAM_MANUAL_URL "https://praxel.example.org/manual/"
#define PROGRAM_SUPPORT_URL "https://praxel.example.org/support"
#define PROGRAM_VIDEOS_URL "https://praxel.example.org/videos"
#define PROGRAM_DEVELOPMENT_URL "https://praxel.example.org/development"
#define PROGRAM_FORUMS_URL "https://praxel.example.org/forums"
#define PROGRAM_HOWTO_REPORT_URL "https://praxel.example.org/bugs/howto"

/* A text with a context before a bar ("Window|Scripting"): translated as a
 * whole; untranslated, the part after the last bar. */
#undef S_
#define S_(Text) ZELT::sgettext (GTK_VELMOR_TEXT_DOMAIN, Text)
