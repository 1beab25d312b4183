#include <algorithm>

#include "zelt/file_utils.h"

#include "velmor/util/filesystem_paths.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "scripting/lua_scripting.h"

namespace {

/* a descriptor is read by running the script's top level: a little work only */
const uint64_t descriptor_work_limit = 1000000;

std::string
string_field (lua_State* L, char const* key)
{
	lua_getfield (L, -1, key);
	std::string v;
	if (lua_type (L, -1) == LUA_TSTRING) {
		v = lua_tostring (L, -1);
	}
	lua_pop (L, 1);
	return v;
}

} // namespace

bool
read_lua_script_info (std::string const& path, LuaScriptInfo& info)
{
	std::string code;
	if (!ZELT::is_regular_file (path) || !ZELT::read_file (path, code, 1 << 20)) {
		return false;
	}
	LuaState lua (true, true);
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (descriptor_work_limit);
	lua_State* L = lua.state ();
	try {
		if (lua.do_command ("function velmor (entry) velmor_script_descriptor = entry end") != 0) {
			return false;
		}
		if (luaL_loadbufferx (L, code.data (), code.size (), ("@" + path).c_str (), "t") != LUA_OK) {
			lua_pop (L, 1);
			return false;
		}
		lua.call (0, 0);
	} catch (...) {
		return false;
	}
	lua_getglobal (L, "velmor_script_descriptor");
	if (!lua_istable (L, -1)) {
		return false;
	}
	info = LuaScriptInfo ();
	info.path = path;
	info.type = string_field (L, "type");
	info.name = string_field (L, "name");
	info.description = string_field (L, "description");
	lua_pop (L, 1);
	lua_getglobal (L, "route_setup");
	info.route_setup = lua_isfunction (L, -1);
	lua_pop (L, 1);
	lua_getglobal (L, "factory");
	info.factory = lua_isfunction (L, -1);
	lua_pop (L, 1);
	return !info.type.empty () && !info.name.empty ();
}

std::vector<LuaScriptInfo>
lua_scripts_of_type (std::string const& type, ZELT::Searchpath const& sp)
{
	std::vector<LuaScriptInfo> scripts;
	for (std::string const& dir : sp) {
		std::vector<std::string> files;
		ZELT::find_files_matching_pattern (files, ZELT::Searchpath (dir), "*.lua");
		std::sort (files.begin (), files.end ());
		for (std::string const& f : files) {
			LuaScriptInfo info;
			if (read_lua_script_info (f, info) && info.type == type) {
				scripts.push_back (info);
			}
		}
	}
	return scripts;
}

std::vector<LuaScriptInfo>
route_setup_scripts (ZELT::Searchpath const& sp)
{
	std::vector<LuaScriptInfo> scripts = lua_scripts_of_type ("EditorAction", sp);
	scripts.erase (std::remove_if (scripts.begin (), scripts.end (), [] (LuaScriptInfo const& i) { return !i.route_setup; }), scripts.end ());
	return scripts;
}

std::vector<LuaScriptInfo>
route_setup_scripts ()
{
	return route_setup_scripts (VELMOR::lua_search_path ());
}
