#pragma once

/* The drawing vocabulary of scripts that draw: number arrays ("C"), the cairo
 * context with its enumerations, off-screen images and text layouts
 * ("Cairo"). Shared by the script host's interpreters and the inline
 * displays of Lua DSP plug-ins, each of which draws in a state of its own. */

struct lua_State;

namespace LuaCairo {

/* Registers "C" and "Cairo" in the state. GUI thread only. */
void bind (lua_State*);

} /* namespace LuaCairo */
