#pragma once

/* Lua's string pattern functions (string.find, string.match, string.gmatch,
 * string.gsub) with the same patterns, captures and results as the standard
 * library's, but whose matching is counted against the interpreter's bounds
 * (LuaState::charge): a pattern that backtracks without end on a long
 * subject stops with the script instead of holding its thread. Plain finds
 * take linear time. */

extern "C" {
#include <lua.h>
}

namespace luabinder {

/* puts the four functions into the "string" table of `L` (strings' methods
 * included); nothing when there is no such table */
void bound_string_patterns (lua_State* L);

} // namespace luabinder
