/* New regions cut from a time range, and what the range operations share:
 * the rows they act on in the editor's order, the row and range last
 * clicked, the list that collects the region views an operation makes, and
 * dropping the whole selection. */

#include <algorithm>
#include <map>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* where a row stands in the editor: its track's place, then its own place
 * among the track's lanes (0 for the track itself) */
std::pair<size_t, size_t>
row_rank (TrackViewList const& rows, TimeAxisView const* tv)
{
	TimeAxisView const* top = tv;
	size_t lane = 0;
	if (TimeAxisView const* parent = tv->get_parent ()) {
		top = parent;
		lane = 1;
		for (std::shared_ptr<TimeAxisView> const& c : parent->get_child_list ()) {
			if (c.get () == tv) {
				break;
			}
			++lane;
		}
	}
	TrackViewList::const_iterator i = std::find (rows.begin (), rows.end (), top);
	return std::make_pair ((size_t) std::distance (rows.begin (), i), lane);
}

/* a region made of what `r` holds from `from` on, `len` long, not placed
 * anywhere */
std::shared_ptr<VELMOR::Region>
region_from_range (std::shared_ptr<VELMOR::Region> const& r, timepos_t const& from, timecnt_t const& len, bool bottom_layer)
{
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, r->start () + r->position ().distance (from));
	plist.add (VELMOR::Properties::length, len);
	plist.add (VELMOR::Properties::name, VELMOR::RegionFactory::region_name (r->name (), true));
	if (bottom_layer) {
		plist.add (VELMOR::Properties::layer, (VELMOR::layer_t) 0);
	}
	return VELMOR::RegionFactory::create (r, plist, true);
}

} // namespace

void
Editor::sort_track_selection (TrackViewList& rows) const
{
	std::map<TimeAxisView const*, std::pair<size_t, size_t>> rank;
	for (TimeAxisView* tv : rows) {
		rank[tv] = row_rank (track_views, tv);
	}
	rows.sort ([&rank] (TimeAxisView* a, TimeAxisView* b) { return rank[a] < rank[b]; });
}

void
Editor::collect_new_region_view (RegionView* rv)
{
	if (rv) {
		_new_region_views.add (rv);
	}
}

void
Editor::cancel_selection ()
{
	for (TimeAxisView* tv : track_views) {
		tv->hide_selection ();
	}
	selection->clear ();
	_clicked_selection = 0;
}

TrackViewList
Editor::get_tracks_for_range_action () const
{
	TrackViewList rows;
	if (!selection->tracks.empty ()) {
		rows = selection->tracks;
	} else {
		for (RegionView* rv : selection->regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (!rows.contains (tv)) {
				rows.push_back (tv);
			}
		}
		if (rows.empty ()) {
			rows = track_views;
		}
	}
	return rows.filter_to_unique_playlists ();
}

void
Editor::region_from_selection ()
{
	if (!clicked_axisview () || selection->time.empty ()) {
		return;
	}
	VELMOR::TimelineRange const* range = selection->time.find (_clicked_selection);
	if (!range) {
		return;
	}
	const timepos_t start = range->start ();
	const timecnt_t len = start.distance (range->end ());
	for (TimeAxisView* tv : get_tracks_for_range_action ()) {
		std::shared_ptr<VELMOR::Playlist> pl = tv->playlist ();
		if (!pl) {
			continue;
		}
		if (std::shared_ptr<VELMOR::Region> r = pl->top_region_at (start)) {
			region_from_range (r, start, len, true);
		}
	}
}

void
Editor::new_region_from_selection ()
{
	region_from_selection ();
	cancel_selection ();
}

void
Editor::create_region_from_selection (std::vector<std::shared_ptr<VELMOR::Region>>& made)
{
	if (selection->time.empty () || selection->tracks.empty ()) {
		return;
	}
	timepos_t start = selection->time.start_time ();
	timepos_t end = selection->time.end_time ();
	if (_clicked_selection) {
		if (VELMOR::TimelineRange const* r = selection->time.find (_clicked_selection)) {
			start = r->start ();
			end = r->end ();
		}
	}
	TrackViewList rows = TrackViewList (selection->tracks).filter_to_unique_playlists ();
	sort_track_selection (rows);
	for (TimeAxisView* tv : rows) {
		std::shared_ptr<VELMOR::Playlist> pl = tv->playlist ();
		if (!pl) {
			continue;
		}
		if (std::shared_ptr<VELMOR::Region> r = pl->top_region_at (start)) {
			if (std::shared_ptr<VELMOR::Region> made_one = region_from_range (r, start, start.distance (end), false)) {
				made.push_back (made_one);
			}
		}
	}
}
