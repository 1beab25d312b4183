#pragma once

/* MixerFanOut: fans the audio outputs of a route's instrument out to busses
 * or tracks of their own, one per output group the plug-in describes (its
 * stereo pairs and mono outputs), named after the group and the route, and
 * optionally gathers them in a route group named after the plug-in. Every
 * target is made first; when one cannot be made the ones made go again and
 * the route plays on as before. Problems are told in a modal message. GUI
 * thread only (it makes routes and runs dialogs). */

#include <memory>

namespace VELMOR {
class Route;
class Session;
}

/* Made on the stack for one run by Mixer_UI::fan_out, from a strip's "Fan out
 * to Busses" and "Fan out to Tracks" items or the engine's Route::FanOut
 * request. The new routes join the session at once, outside any undo step. */
class MixerFanOut
{
public:
	/* `src`: the source given to the port connection changes */
	MixerFanOut (VELMOR::Session&, void* src);

	/* `to_busses`: busses, else tracks; `group`: the targets gathered in
	 * a new route group. Nothing for a route without an instrument; a
	 * plug-in whose audio outputs are not the route's says why and does
	 * nothing. */
	void run (std::shared_ptr<VELMOR::Route>, bool to_busses, bool group);

private:
	VELMOR::Session& _session;
	void* _src;
};
