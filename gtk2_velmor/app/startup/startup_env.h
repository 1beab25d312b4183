#pragma once

/* Preparing the process before any window exists: log files, the search
 * paths of an installed program, fonts, the locale. */

#include <string>

namespace StartupEnv {

/* Log files and search paths. With VELMOR_BUNDLED set, the program's
 * installation folder (found from the running executable) provides the data,
 * configuration, plug-in and library paths, and `localedir` becomes its
 * locale folder. Returns 0, or the exit status of a failed log-file step
 * (11 to 14). */
int fixup_bundle_environment (int argc, char* argv[], std::string& localedir);

/* A build tree's plug-in folders ("plugins/ladspa", "plugins/lv2",
 * "plugins/vamp" under `prefix`, where they exist) go first in LADSPA_PATH,
 * LV2_PATH and VAMP_PATH; a variable that was unset keeps its standard
 * folders after them. */
void add_plugin_folders_of_tree (std::string const& prefix);

/* The installation prefix of the running executable (the folder above its
 * "bin" folder), or "" when it cannot be found. */
std::string install_prefix_of (std::string const& executable_path);

/* Registers the program's fonts for this process; a missing font is reported
 * and does not stop start-up. Returns how many fonts were registered. */
int load_custom_fonts ();

/* The same in a thread of its own (fontconfig reading its configuration and
 * cache is a good part of a start), the files looked for here first; the
 * process environment must not change until wait_for_custom_fonts, which
 * comes before anything measures or draws text. Returns how many fonts were
 * registered (0 when none were being loaded). */
void start_loading_custom_fonts ();
int wait_for_custom_fonts ();

/* With translations off: the bits of VELMOR_LOCALE_DEBUG (6 when unset or
 * empty) set LC_ALL (bit 0), LANG (bit 1), LC_MESSAGES (bit 2) to "C" and
 * reset the locale from the environment (bit 3). */
void apply_locale_debug_bits ();

} // namespace StartupEnv
