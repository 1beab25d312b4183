/*
 * Reads the parameters a script declares by running it in a throwaway interpreter, and carries
 * their values between parameter lists, string maps and Lua tables. The script's top level runs
 * first, then the named function, whose table entries become parameters. Values go out through
 * params_to_map, which params_to_ref builds on, and come back by name through ref_to_params or
 * map_to_params.
 */
#include <algorithm>

#include "zelt/file_utils.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/scripting/lua_script_params.h"

using namespace VELMOR;

namespace {

const uint64_t params_work_limit = 1000000;

// Numbers are accepted too and become text, so default = 0.5 gives "0.5"; any other type gives an
// empty string.
std::string
text_field (lua_State* L, int t, char const* key)
{
	lua_getfield (L, t, key);
	std::string v;
	if (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER) {
		v = lua_tostring (L, -1);
	}
	lua_pop (L, 1);
	return v;
}

bool
bool_field (lua_State* L, int t, char const* key)
{
	lua_getfield (L, t, key);
	const bool v = lua_toboolean (L, -1);
	lua_pop (L, 1);
	return v;
}

} // namespace

LuaScriptParamList
LuaScriptParams::script_params (std::string const& script, std::string const& fn)
{
	LuaScriptParamList rv;
	LuaState lua (true, true);
	lua.set_print ([] (std::string const&) {});
	lua.set_work_limit (params_work_limit);
	lua_State* L = lua.state ();
	// A script's top level calls velmor with its descriptor; this stub lets that call succeed and
	// ignores the table.
	if (lua.do_command ("function velmor () end") != 0) {
		return rv;
	}
	if (luaL_loadbufferx (L, script.data (), script.size (), "=script", "t") != LUA_OK) {
		lua_pop (L, 1);
		return rv;
	}
	try {
		lua.call (0, 0);
		lua_getglobal (L, fn.c_str ());
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			return rv;
		}
		lua.call (0, 1);
	} catch (...) {
		return rv;
	}
	if (!lua_istable (L, -1)) {
		lua_pop (L, 1);
		return rv;
	}
	const int t = lua_gettop (L);
	lua_pushnil (L);
	while (lua_next (L, t)) {
		// The key must already be a string: lua_tostring would convert a numeric key in place and
		// confuse lua_next.
		if (lua_type (L, -2) == LUA_TSTRING && lua_istable (L, -1)) {
			const int e = lua_gettop (L);
			// Each helper pops what it pushes, so the unspecified order in which the arguments are
			// evaluated does no harm.
			rv.push_back (LuaScriptParamPtr (new LuaScriptParam (lua_tostring (L, -2), text_field (L, e, "title"), text_field (L, e, "default"),
			                                                     bool_field (L, e, "optional"), bool_field (L, e, "preseeded"))));
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	/* tables have no order: by name, so that dialogs and saved state agree */
	std::sort (rv.begin (), rv.end (), [] (LuaScriptParamPtr const& a, LuaScriptParamPtr const& b) { return a->name < b->name; });
	return rv;
}

LuaScriptParamList
LuaScriptParams::script_params (LuaScriptInfoPtr const& info, std::string const& fn)
{
	std::string code;
	if (!info || !ZELT::read_file (info->path, code, 1 << 20)) {
		return LuaScriptParamList ();
	}
	return script_params (code, fn);
}

std::map<std::string, std::string>
LuaScriptParams::params_to_map (LuaScriptParamList const& params)
{
	std::map<std::string, std::string> m;
	for (auto const& p : params) {
		if (p->optional && !p->is_set) {
			continue;
		}
		m[p->name] = p->value;
	}
	return m;
}

void
LuaScriptParams::params_to_ref (lua_State* L, LuaScriptParamList const& params)
{
	lua_newtable (L);
	for (auto const& kv : params_to_map (params)) {
		lua_pushlstring (L, kv.second.data (), kv.second.size ());
		lua_setfield (L, -2, kv.first.c_str ());
	}
}

void
LuaScriptParams::ref_to_params (LuaScriptParamList& params, lua_State* L, int idx)
{
	// Made absolute because the pushes below would shift a negative index: -1 on a stack of three
	// becomes 3.
	idx = lua_absindex (L, idx);
	if (!lua_istable (L, idx)) {
		return;
	}
	// A required parameter missing from the table keeps its former value and flag.
	for (auto& p : params) {
		lua_getfield (L, idx, p->name.c_str ());
		if (lua_type (L, -1) == LUA_TSTRING || lua_type (L, -1) == LUA_TNUMBER) {
			p->value = lua_tostring (L, -1);
			p->is_set = true;
		} else if (p->optional) {
			p->is_set = false;
		}
		lua_pop (L, 1);
	}
}

void
LuaScriptParams::map_to_params (LuaScriptParamList& params, std::map<std::string, std::string> const& m)
{
	for (auto& p : params) {
		auto i = m.find (p->name);
		if (i != m.end ()) {
			p->value = i->second;
			p->is_set = true;
		} else if (p->optional) {
			p->is_set = false;
		}
	}
}
