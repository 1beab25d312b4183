#pragma once

/* The program's own bindings for scripts: the engine's groups first, then
 * the names of the GUI ("VelmorUI"). */

extern "C" {
#include <lua.h>
}

class LuaInstance
{
public:
	/* Fills a new interpreter. `sandbox` leaves out everything that starts
	 * processes. */
	static void register_classes (lua_State*, bool sandbox);
};
