#pragma once

/* The scripts the program finds in its script folders, each described by
 * its descriptor: the call `velmor { ["type"] = ..., name = ...,
 * description = ... }` at the top of the file. */

#include <string>
#include <vector>

#include "zelt/search_path.h"

struct LuaScriptInfo {
	std::string name;
	std::string path;
	std::string description;
	std::string type;          /* "EditorAction", "EditorHook", "SessionInit", ... */
	bool route_setup = false;  /* defines "route_setup": it sets up new routes */
	bool factory = false;      /* defines "factory": it can run as an action */
};

/* Reads the descriptor of one script (run sandboxed and bounded); false when
 * the file cannot be read or has no descriptor with a type and a name. */
bool read_lua_script_info (std::string const& path, LuaScriptInfo&);

/* The scripts of a type ("EditorAction", ...) in the folders, in file order,
 * by file name within a folder. */
std::vector<LuaScriptInfo> lua_scripts_of_type (std::string const& type, ZELT::Searchpath const&);

/* The route set-up scripts (action scripts that define "route_setup") of the
 * folders, in file order, by file name within a folder. */
std::vector<LuaScriptInfo> route_setup_scripts (ZELT::Searchpath const&);
/* ... of the program's script folders */
std::vector<LuaScriptInfo> route_setup_scripts ();
