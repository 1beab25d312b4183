extern "C" {
#include <lauxlib.h>
}

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "scripting/lua_script_env.h"

namespace {

// Called for a script's own descriptor, velmor { ... }: it ignores the table and returns nothing,
// so the header runs without error.
int
no_descriptor (lua_State*)
{
	return 0;
}

} // namespace

void
LuaScriptEnv::push_args (lua_State* L, std::map<std::string, std::string> const& args)
{
	lua_newtable (L);
	for (auto const& kv : args) {
		// Pushed with its length, so a value may hold zero bytes; a key goes in as a C string and
		// ends at its first one.
		lua_pushlstring (L, kv.second.data (), kv.second.size ());
		lua_setfield (L, -2, kv.first.c_str ());
	}
}

LuaScriptEnv::Instance
LuaScriptEnv::instantiate (LuaState& lua, std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
                           bool with_icon)
{
	lua_State* L = lua.state ();
	const int top = lua_gettop (L);
	if (luaL_loadbufferx (L, script.data (), script.size (), ("=" + name).c_str (), "t") != LUA_OK) {
		const std::string e = lua_tostring (L, -1) ? lua_tostring (L, -1) : "cannot load the script";
		lua_settop (L, top);
		throw luabinder::LuaException (e);
	}
	/* the script's own globals, over the interpreter's */
	lua_newtable (L);
	lua_pushcfunction (L, &no_descriptor);
	lua_setfield (L, -2, "velmor");
	lua_newtable (L);
	lua_rawgeti (L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
	lua_setfield (L, -2, "__index");
	lua_setmetatable (L, -2);
	const int env = lua_gettop (L);
	lua_pushvalue (L, env);
	// The first upvalue of a loaded chunk is _ENV. Pointing it at the new table keeps the script's
	// globals there, while reads of missing names go through __index to the interpreter's.
	lua_setupvalue (L, env - 1, 1);
	lua_pushvalue (L, env - 1);
	Instance inst;
	try {
		lua.call (0, 0);
		lua_getfield (L, env, "factory");
		if (!lua_isfunction (L, -1)) {
			lua_pop (L, 1);
			throw luabinder::LuaException ("the script has no factory function");
		}
		push_args (L, args);
		lua.call (1, 1);
		if (lua_isfunction (L, -1)) {
			inst.fn = luaL_ref (L, LUA_REGISTRYINDEX);
		} else {
			lua_pop (L, 1);
		}
		if (with_icon) {
			lua_getfield (L, env, "icon");
			if (lua_isfunction (L, -1)) {
				push_args (L, args);
				lua.call (1, 1);
				if (lua_isfunction (L, -1)) {
					inst.icon = luaL_ref (L, LUA_REGISTRYINDEX);
				} else {
					lua_pop (L, 1);
				}
			} else {
				lua_pop (L, 1);
			}
		}
	} catch (...) {
		// A reference may already be held when a later step throws, for example fn when the icon
		// factory fails, so it is given back first.
		release (lua, inst);
		lua_settop (L, top);
		throw;
	}
	lua_settop (L, top);
	return inst;
}

void
LuaScriptEnv::release (LuaState& lua, Instance& inst)
{
	// Unreferencing LUA_NOREF does nothing, so an instance that is empty or already released can
	// be passed.
	luaL_unref (lua.state (), LUA_REGISTRYINDEX, inst.fn);
	luaL_unref (lua.state (), LUA_REGISTRYINDEX, inst.icon);
	inst.fn = inst.icon = LUA_NOREF;
}
