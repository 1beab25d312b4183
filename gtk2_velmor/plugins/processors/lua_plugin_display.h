#pragma once

/* The inline display of a Lua DSP plug-in: the script draws it with its own
 * function "render_inline" (context, width, maximum height → { width,
 * height }), run in an interpreter of the display's own in the GUI thread
 * with the drawing bindings scripts have. The script reads what its runs
 * hand over ("Shared") and its controls ("CtrlPorts"). */

#include <memory>

#include "plugins/processors/plugin_inline_display.h"

class LuaState;

namespace VELMOR {
class LuaProc;
}

/* Made by a processor row instead of PluginInlineDisplay when its plug-in is
 * a Lua DSP script with an inline display, and deleted with the row. A script
 * that fails (a Lua error goes to the log), has no "render_inline" or runs
 * past its instruction limit draws nothing and the display hides; the script
 * cannot hold the GUI. */
class ProcessorEntry::LuaPluginDisplay : public ProcessorEntry::PluginInlineDisplay
{
public:
	LuaPluginDisplay (ProcessorEntry&, std::shared_ptr<VELMOR::LuaProc>, uint32_t max_height);
	~LuaPluginDisplay () override;

protected:
	uint32_t render_inline (cairo_t*, uint32_t width) override;

private:
	std::shared_ptr<VELMOR::LuaProc> _luaproc;
	LuaState* _lua_gui;
	int _render_inline_ref;
};
