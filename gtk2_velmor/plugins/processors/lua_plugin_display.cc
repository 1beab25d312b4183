/*
 * Draws a Lua plug-in's inline picture by calling the script's render_inline function in an
 * interpreter that belongs to the display. The constructor prepares that interpreter and keeps a
 * registry reference to the function; each drawing pushes it with three arguments and reads the
 * height from the table it returns.
 */
#include "plugins/processors/lua_plugin_display.h"

#include <cairomm/context.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "zelt/transmitter.h"

#include "luabinder/lua_state.h"
#include "luabinder/luabinder.h"

#include "velmor/plugins/lua_proc.h"

#include "lua_drawing/lua_cairo.h"

using namespace VELMOR;

namespace {
/* VM instructions one drawing may take: the GUI thread is not held by a
 * script that never ends */
const uint64_t render_work_limit = 10000000;
/* nor by one that takes long in few instructions, or wants all the memory
 * (the script may have come with a session) */
const double render_time_limit = 0.25;
const size_t render_memory_limit = 64 << 20;
}

// The print handler and the limits are in place before the script is set up in the interpreter.
// luaL_ref takes the function off the stack, so only the other branch has to pop.
ProcessorEntry::LuaPluginDisplay::LuaPluginDisplay (ProcessorEntry& e, std::shared_ptr<LuaProc> p, uint32_t max_height)
	: PluginInlineDisplay (e, p, max_height)
	, _luaproc (p)
	, _lua_gui (new LuaState (true, true))
	, _render_inline_ref (LUA_NOREF)
{
	_lua_gui->set_print ([] (std::string const& s) { ZELT::info << "Lua: " << s << ZELT::endmsg; });
	_lua_gui->set_work_limit (render_work_limit);
	_lua_gui->set_time_limit (render_time_limit);
	_lua_gui->set_memory_limit (render_memory_limit);
	_luaproc->setup_lua_inline_gui (_lua_gui);
	lua_State* L = _lua_gui->state ();
	LuaCairo::bind (L);
	lua_getglobal (L, "render_inline");
	if (lua_isfunction (L, -1)) {
		_render_inline_ref = luaL_ref (L, LUA_REGISTRYINDEX);
	} else {
		lua_pop (L, 1);
	}
}

// The reference is released first, because that needs the state which goes with the interpreter.
ProcessorEntry::LuaPluginDisplay::~LuaPluginDisplay ()
{
	if (_render_inline_ref != LUA_NOREF) {
		luaL_unref (_lua_gui->state (), LUA_REGISTRYINDEX, _render_inline_ref);
	}
	delete _lua_gui;
	_luaproc.reset ();
}

uint32_t
ProcessorEntry::LuaPluginDisplay::render_inline (cairo_t* cr, uint32_t width)
{
	lua_State* L = _lua_gui->state ();
	uint32_t h = 0;
	try {
		Cairo::Context ctx (cr, false);
		if (_render_inline_ref == LUA_NOREF) {
			throw luabinder::LuaException ("the script has no render_inline function");
		}
		lua_rawgeti (L, LUA_REGISTRYINDEX, _render_inline_ref);
		luabinder::push (L, &ctx);
		lua_pushinteger (L, width);
		lua_pushinteger (L, _max_height);
		_lua_gui->call (3, 1);
		if (lua_istable (L, -1)) {
			// Entry 2 is the height; a value that is no integer, or not above zero, gives 0.
			lua_rawgeti (L, -1, 2);
			int ok = 0;
			const lua_Integer v = lua_tointegerx (L, -1, &ok);
			h = ok && v > 0 ? (uint32_t) v : 0;
			lua_pop (L, 1);
		}
		lua_pop (L, 1);
		lua_gc (L, LUA_GCSTEP, 0);
	} catch (luabinder::LuaException const& e) {
		ZELT::warning << "LuaException: " << e.what () << ZELT::endmsg;
		// A failure can leave values behind, so the stack is emptied for the next drawing.
		lua_settop (L, 0);
		return 0;
	} catch (...) {
		lua_settop (L, 0);
		return 0;
	}
	if (h > 0) {
		++_renders;
	}
	return h;
}
