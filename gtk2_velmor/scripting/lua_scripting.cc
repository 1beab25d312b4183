/*
 * Picks the route set-up scripts out of the script folders by reading the description of each Lua
 * file.
 */
#include <algorithm>

#include "zelt/file_utils.h"

#include "scripting/lua_scripting.h"

std::vector<LuaScriptInfo>
route_setup_scripts (ZELT::Searchpath const& sp)
{
	std::vector<LuaScriptInfo> scripts;
	for (std::string const& dir : sp) {
		std::vector<std::string> files;
		// Folders are searched and sorted one by one, so the search path's order ranks above the
		// file names.
		ZELT::find_files_matching_pattern (files, ZELT::Searchpath (dir), "*.lua");
		std::sort (files.begin (), files.end ());
		for (std::string const& f : files) {
			VELMOR::LuaScriptInfoPtr info = VELMOR::LuaScripting::file_info (f);
			if (info && info->type == VELMOR::LuaScriptInfo::EditorAction && info->route_setup ()) {
				scripts.push_back (*info);
			}
		}
	}
	return scripts;
}

std::vector<LuaScriptInfo>
route_setup_scripts ()
{
	return route_setup_scripts (VELMOR::LuaScripting::search_path ());
}
