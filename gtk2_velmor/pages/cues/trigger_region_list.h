#pragma once

/* The cue page's "Regions" list: the regions on the session's tracks, each
 * with its name, channel count and tags, dragged onto a slot (or the empty
 * area) by id. Filling, sorting, renaming and dragging are the base's. */

#include "editing/lists/region_list_base.h"

// Held by the cue page's sidebar; GUI thread only.
class TriggerRegionList : public RegionListBase
{
public:
	TriggerRegionList ();
};
