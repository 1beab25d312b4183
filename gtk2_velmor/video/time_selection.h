#pragma once

/* The selected time ranges of the editor as the video export takes them: a
 * list of ranges [start, end) with the id the selection gave them, and their
 * overall start, end and length in samples. */

#include <list>

#include "temporal/timeline.h"

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

class TimeSelection : public std::list<VELMOR::TimelineRange>
{
public:
	TimeSelection () {}

	/* the earliest start; zero when empty */
	Temporal::timepos_t start_time () const
	{
		if (empty ()) {
			return Temporal::timepos_t ();
		}
		Temporal::timepos_t s = front ().start ();
		for (auto const& r : *this) {
			if (r.start () < s) {
				s = r.start ();
			}
		}
		return s;
	}

	/* the latest end; zero when empty */
	Temporal::timepos_t end_time () const
	{
		Temporal::timepos_t e;
		for (auto const& r : *this) {
			if (r.end () > e) {
				e = r.end ();
			}
		}
		return e;
	}

	VELMOR::samplepos_t start_sample () const { return empty () ? 0 : start_time ().samples (); }
	VELMOR::samplepos_t end_sample () const { return empty () ? 0 : end_time ().samples (); }

	Temporal::timecnt_t length () const
	{
		if (empty ()) {
			return Temporal::timecnt_t ();
		}
		return start_time ().distance (end_time ());
	}

	VELMOR::samplecnt_t length_samples () const { return empty () ? 0 : length ().samples (); }
};
