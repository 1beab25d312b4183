#pragma once

/* The editor's "Tracks & Busses" page: every track, bus and VCA master with
 * its name and the cells visible, on the cue page, active, MIDI input,
 * record, record safe, mute, solo, solo isolate, solo safe and analyser. */

#include "editing/lists/route_list_base.h"

class EditorRoutes : public RouteListBase
{
public:
	EditorRoutes ();
};
