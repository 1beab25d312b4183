#include <algorithm>
#include <set>

#include "velmor/media/playlist.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"

#include "editing/rows/route_time_axis_view.h"
#include "editing/context/track_view_list.h"

using namespace Temporal;

TrackViewList
TrackViewList::add (TrackViewList const& other)
{
	TrackViewList added;
	for (TimeAxisView* r : other) {
		if (!contains (r)) {
			added.push_back (r);
			push_back (r);
		}
	}
	return added;
}

bool
TrackViewList::contains (TimeAxisView const* t) const
{
	return std::find (begin (), end (), t) != end ();
}

std::list<std::shared_ptr<VELMOR::Route>>
TrackViewList::routelist () const
{
	std::list<std::shared_ptr<VELMOR::Route>> rl;
	for (TimeAxisView* t : *this) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (t)) {
			if (rtv->route ()) {
				rl.push_back (rtv->route ());
			}
		}
	}
	return rl;
}

TrackViewList
TrackViewList::filter_to_unique_playlists ()
{
	std::set<std::shared_ptr<VELMOR::Playlist>> seen;
	TrackViewList ts;
	for (TimeAxisView* t : *this) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (t);
		std::shared_ptr<VELMOR::Track> track = rtv ? rtv->track () : std::shared_ptr<VELMOR::Track> ();
		if (track) {
			if (seen.insert (track->playlist ()).second) {
				ts.push_back (t);
			}
		} else {
			ts.push_back (t);
		}
	}
	return ts;
}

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
