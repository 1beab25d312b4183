#pragma once

#include <functional>
#include <string>
#include "zelt/search_path.h"

namespace VELMOR {

/* The user's folders (created when missing unless version < 0 asks only for the name).
 * Linux: $XDG_CONFIG_HOME/praxel<major> (default ~/.config/praxel<major>), the cache under
 * $XDG_CACHE_HOME and the data under $XDG_DATA_HOME. VELMOR_CONFIG_HOME (tests) overrides all. */
std::string user_config_directory (int version = -1);
std::string user_cache_directory (std::string const& subdir = "");
std::string user_data_directory ();
std::string user_template_directory ();
std::string user_route_template_directory ();
std::string user_routestates_directory ();
std::string clip_library_dir (bool create_if_missing = false);
std::string been_here_before_path (int version = -1);
std::string demo_session_dir ();

/* The configuration of an older major version, offered to a user who runs
 * this version for the first time. check_for_old_configuration_files is asked
 * first thing at start, before anything makes the running version's folder:
 * true when that folder is not there and an older version's is (the newest
 * of them). `version` stands for the running version's major number (-1:
 * this library's). */
bool check_for_old_configuration_files (int version = -1);
/* After check_for_old_configuration_files found an older folder: asks
 * `copy_them` (the older folder, the running version's folder, the older
 * major version) and, on yes, copies the older folder's files (not its log
 * files) into the running version's. 1 when they were copied, 0 when there
 * was nothing to offer or the user said no, -1 when the copy failed (told on
 * the error channel; what was copied stays). */
int handle_old_configuration_files (std::function<bool (std::string const& old_folder, std::string const& new_folder, int old_version)> const& copy_them);

/* Search paths: VELMOR_DATA_PATH / VELMOR_CONFIG_PATH (colon-separated) first, then
 * the user's folder, then the installed ones. */
ZELT::Searchpath velmor_data_search_path ();
ZELT::Searchpath velmor_config_search_path ();
ZELT::Searchpath theme_search_path ();
ZELT::Searchpath lua_search_path ();
ZELT::Searchpath template_search_path ();
ZELT::Searchpath route_template_search_path ();

/* A description of where things come from (for the about box). */
std::string velmor_config_info ();

} /* namespace VELMOR */
