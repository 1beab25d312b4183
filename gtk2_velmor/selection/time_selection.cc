/*
 * Finds, merges and measures the ranges of the list, which may stand in any order. The extent
 * calls scan the whole list each time, and the length and sample calls build on start_time () and
 * end_time (), so a merge or an edit of a range shows in the next call.
 */
#include <algorithm>

#include "selection/time_selection.h"

using namespace Temporal;
using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

VELMOR::TimelineRange*
TimeSelection::find (uint32_t id)
{
	for (auto& r : *this) {
		if (r.id == id) {
			return &r;
		}
	}
	return nullptr;
}

bool
TimeSelection::consolidate ()
{
	bool changed = false;
restart:
	for (iterator a = begin (); a != end (); ++a) {
		for (iterator b = begin (); b != end (); ++b) {
			if (a == b) {
				continue;
			}
			/* spans with the end taken one unit earlier: ranges that only
			 * touch do not overlap */
			const timepos_t ae = a->end ().is_zero () ? a->end () : a->end ().decrement ();
			const timepos_t be = b->end ().is_zero () ? b->end () : b->end ().decrement ();
			if (coverage_inclusive_ends (a->start (), ae, b->start (), be) != OverlapNone) {
				a->set_start (std::min (a->start (), b->start ()));
				a->set_end (std::max (a->end (), b->end ()));
				erase (b);
				changed = true;
				// The erase has ended iterator b, and the widened a may now reach ranges it was
				// already compared with, so both loops start again. Each round removes one range,
				// which bounds the restarts.
				goto restart;
			}
		}
	}
	return changed;
}

timepos_t
TimeSelection::start_time () const
{
	if (empty ()) {
		return timepos_t ();
	}
	// Starts from the greatest time in the first range's own time domain.
	timepos_t first = timepos_t::max (front ().start ().time_domain ());
	for (auto const& r : *this) {
		if (r.start () < first) {
			first = r.start ();
		}
	}
	return first;
}

timepos_t
TimeSelection::end_time () const
{
	timepos_t last;
	for (auto const& r : *this) {
		if (r.end () > last) {
			last = r.end ();
		}
	}
	return last;
}

samplepos_t
TimeSelection::start_sample () const
{
	return start_time ().samples ();
}

samplepos_t
TimeSelection::end_sample () const
{
	return end_time ().samples ();
}

timecnt_t
TimeSelection::length () const
{
	if (empty ()) {
		return timecnt_t ();
	}
	return start_time ().distance (end_time ());
}

samplecnt_t
TimeSelection::length_samples () const
{
	return length ().samples ();
}
