#pragma once

/* The editor's "Tracks & Busses" page: every track, bus and VCA master with
 * its name and the cells visible, on the cue page, active, MIDI input,
 * record, record safe, mute, solo, solo isolate, solo safe and analyser. */

#include "editing/lists/route_list_base.h"

/* Made by the editor with its side pane ("Tracks") and deleted with the
 * editor; the columns and their behaviour are RouteListBase's. */
class EditorRoutes : public RouteListBase
{
public:
	EditorRoutes ();
};
