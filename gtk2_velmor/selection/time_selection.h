#pragma once

/* The selected time ranges of an editor: a value type, GUI thread only. The
 * editor's Selection holds one; the video export takes a copy of it. */

#include <cstdint>
#include <list>

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

// the ranges of a Selection, with ids that only grow (see Selection::set)
class TimeSelection : public std::list<VELMOR::TimelineRange>
{
public:
	/* The range with the id, or null: rows and drags keep ids of ranges
	 * that a merge may have removed since. */
	VELMOR::TimelineRange* find (uint32_t id);
	/* merges overlapping ranges (not ranges that only touch); true when
	 * something merged */
	bool consolidate ();

	// the earliest start and the latest end of the ranges (zero when empty),
	// as times or samples
	Temporal::timepos_t start_time () const;
	Temporal::timepos_t end_time () const;
	VELMOR::samplepos_t start_sample () const;
	VELMOR::samplepos_t end_sample () const;
	// from the earliest start to the latest end, gaps included (zero when empty)
	Temporal::timecnt_t length () const;
	VELMOR::samplecnt_t length_samples () const;
};
