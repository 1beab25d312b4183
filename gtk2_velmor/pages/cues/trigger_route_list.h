#pragma once

/* The cue page's "Tracks & Busses" list: every track and bus with its name
 * and whether it is visible ("V"), shown on the cue page ("C": clearing it
 * takes the track's strip off the page) and active ("A"). */

#include "editing/lists/route_list_base.h"

// Held by the cue page's sidebar; each box reaches the route at once. GUI
// thread only.
class TriggerRouteList : public RouteListBase
{
public:
	TriggerRouteList ();

	/* the three toggle columns */
	void init ();
};
