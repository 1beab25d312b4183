/*
 * Defines the file suffixes, each with its leading dot, so that one is appended to a bare name as
 * it stands: "take" becomes "take.template".
 */
#include "velmor/session/filename_extensions.h"

const char* const VELMOR::template_suffix = ".template";
const char* const VELMOR::statefile_suffix = ".praxel";
const char* const VELMOR::pending_suffix = ".pending";
const char* const VELMOR::peakfile_suffix = ".peak";
const char* const VELMOR::backup_suffix = ".bak";
const char* const VELMOR::temp_suffix = ".tmp";
const char* const VELMOR::history_suffix = ".history";
const char* const VELMOR::export_preset_suffix = ".preset";
const char* const VELMOR::export_format_suffix = ".format";
// The archive suffixes have two dots; cutting a name at its last dot would leave ".tar" behind.
const char* const VELMOR::session_archive_suffix = ".tar.xz";
const char* const VELMOR::template_archive_suffix = ".tar.gz";
const char* const VELMOR::advanced_authoring_format_suffix = ".aaf";
const char* const VELMOR::routestate_suffix = ".rsx";
