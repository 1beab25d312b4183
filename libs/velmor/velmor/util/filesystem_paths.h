#pragma once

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
