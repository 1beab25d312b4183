#pragma once

/* Making instances of stored scripts inside a long-lived interpreter: the
 * script text is compiled (text only, never byte code) into globals of its
 * own that fall back on the interpreter's, its "factory" is called with the
 * instance's arguments, and what it returns is kept in the interpreter's
 * registry. */

#include <map>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

class LuaState;

// Used by the script host for the action scripts and by each hook for its own
// interpreter; GUI thread only. No state of its own: the instances live in
// the interpreter given.
class LuaScriptEnv
{
public:
	// The registry references of what the script's factories gave
	// (LUA_NOREF for none); release them with release () before the
	// interpreter goes.
	struct Instance {
		int fn = LUA_NOREF;   /* what "factory" returned (when it is a function) */
		int icon = LUA_NOREF; /* what "icon" returned (when asked for and a function) */
	};

	/* Throws luabinder::LuaException when the text does not compile, has no
	 * "factory" or a factory fails. */
	static Instance instantiate (LuaState&, std::string const& name, std::string const& script, std::map<std::string, std::string> const& args,
	                             bool with_icon);
	static void release (LuaState&, Instance&);
	/* pushes a table of the arguments */
	static void push_args (lua_State*, std::map<std::string, std::string> const&);
};
