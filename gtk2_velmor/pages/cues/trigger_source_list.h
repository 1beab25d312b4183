#pragma once

/* The cue page's "Sources" list: one row per source of the session (its
 * whole-file region) with its name, channel count, tags, the dropouts of
 * its recording and its take, dragged onto a slot by id. */

#include "editing/lists/source_list_base.h"

// Held by the cue page's sidebar; GUI thread only.
class TriggerSourceList : public SourceListBase
{
public:
	TriggerSourceList ();
};
