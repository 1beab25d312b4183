/*
 * Merges, searches and filters ordered lists of row pointers. The results are new lists in the
 * same order, and only add changes the list it is called on.
 */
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
		// The check sees rows appended earlier in this loop: adding B, A, B to a list holding A
		// appends B once and returns just B.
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
			// The insert succeeds only for the first row with a given playlist; later rows sharing
			// it are left out.
			if (seen.insert (track->playlist ()).second) {
				ts.push_back (t);
			}
		} else {
			ts.push_back (t);
		}
	}
	return ts;
}
