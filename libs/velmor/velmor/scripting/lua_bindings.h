#pragma once

/* The session engine as scripts see it: the classes, lists and constants of
 * namespace "VELMOR" (and "ZELT" for controllables), and the global
 * "Session". */

extern "C" {
#include <lua.h>
}

namespace VELMOR {

class Session;

namespace LuaBindings {

/* standard containers of engine objects (the list classes) */
void stddef (lua_State*);
/* value types, enumerations, routes, tracks, controls, route groups */
void common (lua_State*);
/* the session and what only the GUI thread may call */
void non_rt (lua_State*);
/* what session scripts may call in the process thread (instead of non_rt) */
void rt (lua_State*);
/* remote-control surfaces: nothing of theirs is scriptable yet */
void osc (lua_State*);

/* Sets the global "Session" (nil without a session). */
void set_session (lua_State*, Session*);

} // namespace LuaBindings
} // namespace VELMOR
