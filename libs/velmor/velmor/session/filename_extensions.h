#pragma once

namespace VELMOR {

/* The file suffixes the program writes and looks for: ".template", ".praxel" (the
 * state file), ".pending" (the crash-recovery state), ".peak", ".bak", ".tmp",
 * ".history", ".preset" and ".format" (export), ".tar.xz" (session archives),
 * ".tar.gz" (template archives), ".aaf", ".rsx" (route states). Stored in files and
 * looked for on disk: never change one. */
extern const char* const template_suffix;
extern const char* const statefile_suffix;
extern const char* const pending_suffix;
extern const char* const peakfile_suffix;
extern const char* const backup_suffix;
extern const char* const temp_suffix;
extern const char* const history_suffix;
extern const char* const export_preset_suffix;
extern const char* const export_format_suffix;
extern const char* const session_archive_suffix;
extern const char* const template_archive_suffix;
extern const char* const advanced_authoring_format_suffix;
extern const char* const routestate_suffix;

} /* namespace VELMOR */
