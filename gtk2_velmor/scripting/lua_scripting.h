#pragma once

/* The route set-up scripts the add-route dialog offers: action scripts of
 * the script folders that define "route_setup" (the engine's script index,
 * VELMOR::LuaScripting, describes every script). */

#include <vector>

#include "zelt/search_path.h"

#include "velmor/scripting/lua_script_info.h"
#include "velmor/scripting/lua_scripting.h"

typedef VELMOR::LuaScriptInfo LuaScriptInfo;

/* The route set-up scripts of the folders, in folder order, by file name
 * within a folder. */
std::vector<LuaScriptInfo> route_setup_scripts (ZELT::Searchpath const&);
/* ... of the program's script folders */
std::vector<LuaScriptInfo> route_setup_scripts ();
