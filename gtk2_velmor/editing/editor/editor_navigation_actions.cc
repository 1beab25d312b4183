/* The editor's navigation and playback actions: the playhead and the
 * selected marker moved to region boundaries and points, to the ends of the
 * time selection, to the mouse and to each other; the playhead stepped by a
 * page, the rows scrolled by a page; playing from the edit point or over the
 * edit range. None of the moves makes an undo step of the session: moving a
 * range edge is a selection change ("alter selection") of its own history. */

#include <algorithm>
#include <cmath>
#include <limits>

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/markers/location_markers.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"
#include "editing/markers/velmor_marker.h"
#include "video/video_timeline.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

// This is both the ceiling for saturating position arithmetic and the starting value of minimum
// searches, where any real position or distance is expected to be smaller.
const samplepos_t max_sample = std::numeric_limits<samplepos_t>::max ();

/* one sample past `pos` in the direction; false when going back from zero */
bool
step_from (samplepos_t& pos, int dir)
{
	if (dir > 0) {
		// At the ceiling the position stays put, because adding one would overflow the signed
		// type. The result is still true, so a forward search goes ahead from there; only a
		// backward step from zero tells the caller to give up.
		if (pos < max_sample) {
			++pos;
		}
		return true;
	}
	if (pos <= 0) {
		return false;
	}
	--pos;
	return true;
}

// Gives the position used to compare candidates when the nearest region is chosen. Its end is
// end_position () as it stands, whereas target_of () gives the sample a cursor lands on, so the
// two must not be swapped for one another.
samplepos_t
point_of (VELMOR::Region const& r, VELMOR::RegionPoint point)
{
	switch (point) {
	case VELMOR::Start:
		return r.position_sample ();
	case VELMOR::End:
		return r.end_position ().samples ();
	case VELMOR::SyncPoint:
		return r.sync_position ().samples ();
	}
	return r.position_sample ();
}

/* where a cursor or marker lands on a region point: the region's last
 * sample for its end, the sync point itself for sync (not where the region
 * would have to start to put its sync point here) */
samplepos_t
target_of (VELMOR::Region const& r, VELMOR::RegionPoint point)
{
	switch (point) {
	case VELMOR::Start:
		return r.position_sample ();
	case VELMOR::End:
		// A region at 1000 with a length of 500 gives 1499. The outer max matters for a length of
		// zero: 1000 + 0 - 1 would be 999, ahead of the region, so the result is held at 1000.
		return std::max<samplepos_t> (r.position_sample (), r.position_sample () + r.length_samples () - 1);
	case VELMOR::SyncPoint:
		return r.sync_position ().samples ();
	}
	return r.position_sample ();
}

/* the start or end of what the mouse mode selects: the time selection for
 * the range tool, the selected regions for the object tool (zero when that
 * selection is empty); false for any other mode */
bool
selection_edge (Selection const& sel, MouseMode mode, bool end, samplepos_t& where)
{
	where = 0;
	switch (mode) {
	case MouseRange:
		if (!sel.time.empty ()) {
			where = end ? sel.time.end_time ().samples () : sel.time.start_time ().samples ();
		}
		return true;
	case MouseObject:
		if (!sel.regions.empty ()) {
			where = end ? 0 : max_sample;
			// The seed is the value that any region beats: zero when looking for the latest end,
			// max_sample when looking for the earliest start. Regions spanning 1000 to 3000 and
			// 2000 to 2500 give 1000 and 3000. The end is not reduced to the last sample here,
			// unlike in target_of ().
			for (RegionView* rv : sel.regions) {
				std::shared_ptr<VELMOR::Region> r = rv->region ();
				where = end ? std::max (where, r->end_position ().samples ()) : std::min (where, r->position_sample ());
			}
		}
		return true;
	// False means the mode has no selection of its own, and callers then leave the cursor or
	// marker alone. That differs from an empty selection, which returns true with zero and so
	// leads to a move to zero.
	default:
		return false;
	}
}

} // namespace

// Start and end are written only when the result is true; on false the caller's values are
// untouched and must not be used as a range.
bool
Editor::get_edit_op_range (timepos_t& start, timepos_t& end) const
{
	/* only a time selection made with the range tool (or the smart tool's
	 * range half) is an edit range */
	if (current_mouse_mode () != MouseRange && !get_smart_mode ()) {
		return false;
	}
	if (selection->time.empty ()) {
		return false;
	}
	start = selection->time.start_time ();
	end = selection->time.end_time ();
	return true;
}

// Gives the span the editor shows: the session's own start and end, widened by the regions of
// visible tracks, by a recording in progress and, on request, by slack at both ends. The method is
// const but refreshes the cached spread held in _regions_spread, _regions_start and _regions_end.
std::pair<timepos_t, timepos_t>
Editor::session_gui_extents (bool with_slack) const
{
	if (!_session) {
		// Without a session the pair is inverted, start at the maximum and end at zero, so a
		// caller can tell it from a real span by start being after end.
		return std::make_pair (timepos_t::max (Temporal::AudioTime), timepos_t ());
	}
	samplepos_t start = _session->current_start_sample ();
	samplepos_t end = _session->current_end_sample ();

	/* the spread of the shown tracks' regions is worked out again only
	 * after a region, a playlist or the rows changed: every zoom step
	 * asks for it, and the walk visits every playlist of the session */
	if (_extent_dirty.exchange (false)) {
		// Tells whether a usable playlist has been met yet. Without it the initial zero in `first`
		// would win every min () and pull the start of the spread to zero even when all regions
		// lie later.
		bool any = false;
		samplepos_t first = 0;
		samplepos_t last = 0;
		std::shared_ptr<VELMOR::RouteList const> routes = _session->get_routes ();
		for (std::shared_ptr<VELMOR::Route> const& r : *routes) {
			std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
			if (!t || t->is_hidden () || !t->playlist ()) {
				continue;
			}
			const std::pair<timepos_t, timepos_t> e = t->playlist ()->get_extent ();
			// An extent of no length has nothing to show. Counting it would stretch the spread to
			// wherever that empty extent happens to sit.
			if (e.first == e.second) {
				continue;
			}
			first = any ? std::min (first, e.first.samples ()) : e.first.samples ();
			last = any ? std::max (last, e.second.samples ()) : e.second.samples ();
			any = true;
		}
		_regions_spread = any;
		_regions_start = first;
		_regions_end = last;
	}
	if (_regions_spread) {
		start = std::min (start, _regions_start);
		end = std::max (end, _regions_end);
	}
	// The recording is added after the cached part and never stored in it, since the transport
	// position moves on between calls while the flag for the regions need not be set.
	if (_session->actively_recording ()) {
		start = std::min (start, _session->last_transport_start ());
		end = std::max (end, _session->transport_sample ());
	}
	if (with_slack) {
		// The setting is in minutes: a value of 1 at 48000 samples per second gives 2880000
		// samples on each side.
		const samplecnt_t extra = (samplecnt_t) (UIConfiguration::instance ().get_extra_ui_extents_time () * 60.f * (float) _session->nominal_sample_rate ());
		// The comparison is made by subtracting from the ceiling, because end + extra could
		// overflow before it was tested. The start may go below zero here and is brought back to
		// zero further down.
		end = end > max_sample - extra ? max_sample : end + extra;
		start -= extra;
	}
	if (start < 0) {
		start = 0;
	}
	return std::make_pair (timepos_t (start), timepos_t (end));
}

// Appends to `rows` without clearing it, so callers pass an empty list. Rows that are hidden or
// have a negative y position are left out.
void
Editor::get_onscreen_tracks (TrackViewList& rows) const
{
	const double top = vertical_adjustment.get_value ();
	const double bottom = top + vertical_adjustment.get_page_size ();
	for (TimeAxisView* tv : track_views) {
		if (tv->hidden () || tv->y_position () < 0) {
			continue;
		}
		// This tests for overlap, so a partly visible row counts. With the view from 200 to 800, a
		// row at 150 of height 60 reaches 210 and is taken; one of height 50 ends exactly at 200
		// and is not.
		if (tv->y_position () < bottom && tv->y_position () + tv->effective_height () > top) {
			rows.push_back (tv);
		}
	}
}

// Refills the cache of snap positions only when it is marked dirty. Which points go in depends on
// the snap settings, so a change to those settings must mark the cache dirty just as a region edit
// does.
void
Editor::build_region_boundary_cache () const
{
	if (!_region_boundary_cache_dirty) {
		return;
	}
	_region_boundary_cache.clear ();
	// The dirty mark is left set on this way out, so the cache is built by the first call made
	// once a session exists.
	if (!_session) {
		return;
	}
	UIConfiguration const& ui (UIConfiguration::instance ());
	std::vector<VELMOR::RegionPoint> points;
	if (ui.get_snap_to_region_start ()) {
		points.push_back (VELMOR::Start);
	}
	if (ui.get_snap_to_region_end ()) {
		points.push_back (VELMOR::End);
	}
	if (ui.get_snap_to_region_sync ()) {
		points.push_back (VELMOR::SyncPoint);
	}
	/* cleared first: a change while the rows are walked marks it again */
	_region_boundary_cache_dirty = false;
	// With no kind of region point switched on, the empty cache counts as up to date. The start of
	// the video is not added either, as it comes after this return.
	if (points.empty ()) {
		return;
	}

	// Tracks can share a playlist; keeping one row for each playlist avoids walking the same
	// regions again.
	TrackViewList rows = TrackViewList (track_views).filter_to_unique_playlists ();

	/* the start of the session's video snaps like a region's */
	if (_video_timeline && !_video_timeline->video_filename ().empty ()) {
		_region_boundary_cache.insert (timepos_t ((samplepos_t) _video_timeline->video_start_offset ()));
	}

	/* nothing beyond what the editor shows of the session is worth snapping to */
	const timepos_t shown_end = session_gui_extents (false).second;
	for (TimeAxisView* tv : rows) {
		std::shared_ptr<VELMOR::Playlist> pl = tv->playlist ();
		if (!pl) {
			continue;
		}
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			// Seeded with the maximum in the region's own time domain so that the first point
			// inserted replaces it.
			timepos_t earliest = timepos_t::max (r->position ().time_domain ());
			for (VELMOR::RegionPoint p : points) {
				timepos_t at;
				switch (p) {
				case VELMOR::Start:
					at = r->position ();
					break;
				case VELMOR::End:
					at = r->end_position ();
					break;
				case VELMOR::SyncPoint:
					at = r->sync_position ();
					break;
				}
				_region_boundary_cache.insert (at);
				earliest = std::min (earliest, at);
			}
			if (earliest >= shown_end) {
				break;
			}
		}
	}
}

// Selected regions take precedence, and the time selection is consulted only when there are none.
// Both arguments are overwritten at once, even when the result is false, so a caller must not
// expect its old values to survive a failure.
bool
Editor::get_selection_extents (timepos_t& start, timepos_t& end) const
{
	// The inverted starting pair lets min () and max () work from the first region on. If nothing
	// is selected it stays inverted and is caught by the end < start test below.
	start = timepos_t::max (start.time_domain ());
	end = timepos_t ();
	bool usable = false;
	if (!selection->regions.empty ()) {
		for (RegionView* rv : selection->regions) {
			std::shared_ptr<VELMOR::Region> r = rv->region ();
			start = std::min (start, r->position ());
			end = std::max (end, r->end_position ());
		}
		usable = true;
	} else if (!selection->time.empty ()) {
		start = selection->time.start_time ();
		end = selection->time.end_time ();
		usable = true;
	}
	if ((start.is_zero () && end.is_zero ()) || end < start) {
		return false;
	}
	return usable;
}

namespace {

/* Over the rows with a playlist, the candidate each playlist offers (when
 * `offer` gives one) that lies strictly nearest to `p`; ties keep the
 * earlier row. Returns the row of the winner, or null. */
template <typename Candidate, typename Offer>
TimeAxisView*
nearest_over_rows (TrackViewList const& rows, samplepos_t p, Candidate& best, Offer offer)
{
	// `best` is written only when a candidate wins, so whatever the caller put in it beforehand is
	// what it gets back when no row offers anything.
	TimeAxisView* row = nullptr;
	samplepos_t best_distance = max_sample;
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl) {
			continue;
		}
		Candidate c;
		samplepos_t at = 0;
		if (!offer (*pl, c, at)) {
			continue;
		}
		// The distance has no sign, so the direction of travel is not checked here. It is up to
		// `offer` to propose only candidates on the wanted side of `p`.
		const samplepos_t d = std::llabs (at - p);
		// Being strict, this keeps the earlier row on a tie: candidates at 900 and 1100 around
		// 1000 are both 100 away, and the one whose row comes first in the list stays.
		if (d < best_distance) {
			best_distance = d;
			best = c;
			row = tv;
		}
	}
	return row;
}

} // namespace

// Each playlist is asked for its own next region in the direction given, and nearest_over_rows ()
// picks among the answers by the distance of the requested point. Returns null when no row has
// one; `found_row` may be null and is left untouched when nothing is found.
std::shared_ptr<VELMOR::Region>
Editor::find_next_region (timepos_t const& pos, VELMOR::RegionPoint point, int dir, TrackViewList const& tracks, TimeAxisView** found_row)
{
	std::shared_ptr<VELMOR::Region> best;
	TimeAxisView* row = nearest_over_rows (tracks, pos.samples (), best,
	                                       [&] (VELMOR::Playlist& pl, std::shared_ptr<VELMOR::Region>& r, samplepos_t& at) {
		                                       r = pl.find_next_region (pos, point, dir);
		                                       if (!r) {
			                                       return false;
		                                       }
		                                       at = point_of (*r, point);
		                                       return true;
	                                       });
	if (row && found_row) {
		*found_row = row;
	}
	return best;
}

// Works like find_next_region () but on bare positions. The maximum of the time domain stands for
// "no boundary", and callers have to test for it before using the result as a place to go.
timepos_t
Editor::find_next_region_boundary (timepos_t const& pos, int dir, TrackViewList const& tracks)
{
	timepos_t best = timepos_t::max (pos.time_domain ());
	nearest_over_rows (tracks, pos.samples (), best, [&] (VELMOR::Playlist& pl, timepos_t& b, samplepos_t& at) {
		b = pl.find_next_region_boundary (pos, dir);
		// A playlist signals that it has no further boundary with the maximum value. That must be
		// dropped here, as must a negative position, or it would enter the comparison as if it
		// were a real candidate.
		if (b == timepos_t::max (b.time_domain ()) || b.samples () < 0) {
			return false;
		}
		at = b.samples ();
		return true;
	});
	return best;
}

/* the rows a move to a region point searches: the selected tracks, else
 * (when asked) the clicked row alone, else every row */
TrackViewList
Editor::region_point_rows (bool clicked_row_too) const
{
	if (!selection->tracks.empty ()) {
		return selection->tracks;
	}
	TrackViewList rows;
	if (clicked_row_too && clicked_routeview ()) {
		rows.push_back (clicked_routeview ());
		return rows;
	}
	return track_views;
}

// Picks the rows to search and leaves the search to find_next_region_boundary (). Selected tracks
// win if the caller and the configuration both allow them and there are some; otherwise the
// visible rows are used when asked for or configured, and failing that all rows, shown or not.
timepos_t
Editor::get_region_boundary (timepos_t const& pos, int dir, bool use_selected_tracks, bool onscreen_only)
{
	TrackViewList rows;
	if (use_selected_tracks && VELMOR::Config->get_region_boundaries_from_selected_tracks () && !selection->tracks.empty ()) {
		rows = selection->tracks;
	} else if (onscreen_only || VELMOR::Config->get_region_boundaries_from_onscreen_tracks ()) {
		get_onscreen_tracks (rows);
	} else {
		rows = track_views;
	}
	return find_next_region_boundary (pos, dir, rows);
}

// The playhead is moved by asking the session to locate, because its position belongs to the
// transport; any other cursor is simply placed. The session is used unchecked, so callers must
// have made sure there is one.
void
Editor::locate_cursor (EditorCursor* cursor, samplepos_t where)
{
	if (cursor == _playhead_cursor) {
		_session->request_locate (where, false, VELMOR::RollIfAppropriate);
	} else if (cursor) {
		cursor->set_position (where);
	}
}

// Starts the search one sample away from `pos` in the direction of travel, so that the boundary
// the cursor or marker already sits on is behind the starting point: going forward from 1000 the
// search begins at 1001. `pos` is a copy, so the caller's position does not change. True means `b`
// is a real boundary and not the maximum value.
bool
Editor::region_boundary_from (samplepos_t pos, int dir, bool use_selected_tracks, timepos_t& b)
{
	if (!step_from (pos, dir)) {
		return false;
	}
	b = get_region_boundary (timepos_t (pos), dir, use_selected_tracks, false);
	return b != timepos_t::max (b.time_domain ());
}

void
Editor::cursor_to_region_boundary (bool use_selected_tracks, int dir)
{
	if (!_session) {
		return;
	}
	timepos_t b;
	if (!region_boundary_from (_playhead_cursor->current_sample (), dir, use_selected_tracks, b)) {
		return;
	}
	_session->request_locate (b.samples (), false, VELMOR::RollIfAppropriate);
}

// The region is chosen from a position one sample along, then the cursor goes to target_of (),
// which for an end is the region's last sample. With no track selected, the clicked row alone is
// searched, and all rows when there is no clicked one.
void
Editor::cursor_to_region_point (EditorCursor* cursor, VELMOR::RegionPoint point, int dir)
{
	if (!_session || !cursor) {
		return;
	}
	samplepos_t pos = cursor->current_sample ();
	if (!step_from (pos, dir)) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = find_next_region (timepos_t (pos), point, dir, region_point_rows (true));
	if (!r) {
		return;
	}
	locate_cursor (cursor, target_of (*r, point));
}

void
Editor::cursor_to_selection_edge (EditorCursor* cursor, bool end)
{
	if (!_session || !cursor) {
		return;
	}
	samplepos_t where = 0;
	if (!selection_edge (*selection, current_mouse_mode (), end, where)) {
		return;
	}
	locate_cursor (cursor, where);
}

// Only the first selected marker counts, however many are selected. Which end of a range it marks
// is looked up but dropped, so the callers here work from the location's start.
VELMOR::Location*
Editor::first_selected_marker_location () const
{
	if (selection->markers.empty ()) {
		return nullptr;
	}
	bool is_start = false;
	return find_location_from_marker (selection->markers.front (), is_start);
}

// Moves the location of the first selected marker to the next boundary. Without a selected marker
// it first makes one at the pointer, and this needs the pointer to be over the canvas.
void
Editor::selected_marker_to_region_boundary (bool use_selected_tracks, int dir)
{
	if (!_session) {
		return;
	}
	if (selection->markers.empty ()) {
		/* no marker chosen: one is made at the pointer and then moved */
		samplepos_t where = 0;
		bool in_canvas = false;
		if (!mouse_sample (where, in_canvas) || !in_canvas) {
			return;
		}
		add_location_mark_with_flag (timepos_t (where), VELMOR::Location::IsMark, 0);
		// The new mark is looked up again by its position, with a tolerance of one sample, to get
		// at its on-screen marker. Selecting that marker lets the code below treat it like one the
		// user had chosen. If no boundary is then found, the mark stays where it was made.
		VELMOR::Location* made = _session->locations ()->mark_at (timepos_t (where), timecnt_t (1));
		LocationMarkers* lm = made ? find_location_markers (made) : nullptr;
		if (!lm || !lm->start) {
			return;
		}
		selection->set (lm->start);
	}
	VELMOR::Location* loc = first_selected_marker_location ();
	if (!loc) {
		return;
	}
	timepos_t b;
	if (!region_boundary_from (loc->start_sample (), dir, use_selected_tracks, b)) {
		return;
	}
	loc->move_to (b);
}

// Unlike the cursor version, this ignores the clicked row: without selected tracks it searches
// every row.
void
Editor::selected_marker_to_region_point (VELMOR::RegionPoint point, int dir)
{
	if (!_session) {
		return;
	}
	VELMOR::Location* loc = first_selected_marker_location ();
	if (!loc) {
		return;
	}
	samplepos_t pos = loc->start_sample ();
	if (!step_from (pos, dir)) {
		return;
	}
	std::shared_ptr<VELMOR::Region> r = find_next_region (timepos_t (pos), point, dir, region_point_rows (false));
	if (!r) {
		return;
	}
	loc->move_to (timepos_t (target_of (*r, point)));
}

// Follows the mouse mode in the same way as cursor_to_selection_edge (), so an empty selection in
// range or object mode sends the location to zero.
void
Editor::selected_marker_to_selection_edge (bool end)
{
	if (!_session) {
		return;
	}
	VELMOR::Location* loc = first_selected_marker_location ();
	if (!loc) {
		return;
	}
	samplepos_t where = 0;
	if (!selection_edge (*selection, current_mouse_mode (), end, where)) {
		return;
	}
	loc->move_to (timepos_t (where));
}

// Moves one edge of the time selection and keeps the other. Selected tracks are always preferred
// for the search, subject to the configuration, and a range without length is left alone.
void
Editor::move_range_selection_start_or_end_to_region_boundary (bool end_edge, bool forward)
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	timepos_t start = selection->time.start_time ();
	timepos_t end = selection->time.end_time ();
	if ((start.is_zero () && end.is_zero ()) || start == end) {
		return;
	}
	samplepos_t pos = end_edge ? end.samples () : start.samples ();
	if (!step_from (pos, forward ? 1 : -1)) {
		return;
	}
	const timepos_t b = get_region_boundary (timepos_t (pos), forward ? 1 : -1, true, false);
	if (b == timepos_t::max (b.time_domain ())) {
		return;
	}
	if (end_edge) {
		end = b;
	} else {
		start = b;
	}
	// An edge may not pass the opposite one. Moving the end of a range from 1000 to 5000 back to a
	// boundary at 800 would turn it over, so nothing happens and no selection step is opened.
	if (end < start) {
		return;
	}
	begin_reversible_selection_op (_("alter selection"));
	selection->set_preserving_all_ranges (start, end);
	commit_reversible_selection_op ();
}

void
Editor::scroll_playhead (bool forward)
{
	if (!_session) {
		return;
	}
	const samplepos_t pos = _playhead_cursor->current_sample ();
	// The step is a page and a quarter: with 48000 samples on a page it is 60000, so the playhead
	// always leaves the page it was on.
	const samplepos_t delta = (samplepos_t) std::floor (current_page_samples () * 1.25);
	samplepos_t target;
	if (forward) {
		if (pos == max_sample) {
			return;
		}
		// Tested by subtraction so that pos + delta cannot overflow near the ceiling. Going back,
		// a playhead at 40000 with a step of 60000 stops at zero.
		target = pos > max_sample - delta ? max_sample : pos + delta;
	} else {
		if (pos == 0) {
			return;
		}
		target = pos - delta > 0 ? pos - delta : 0;
	}
	_session->request_locate (target, false, VELMOR::RollIfAppropriate);
}

// The two directions are not symmetrical: the playhead goes to the first selected marker, while
// the other way round every selected marker's location is brought to the playhead.
void
Editor::cursor_align (bool playhead_to_edit)
{
	if (!_session) {
		return;
	}
	if (playhead_to_edit) {
		if (selection->markers.empty ()) {
			return;
		}
		_session->request_locate (selection->markers.front ()->position ().samples (), false, VELMOR::RollIfAppropriate);
		return;
	}
	const samplepos_t at = _playhead_cursor->current_sample ();
	for (VelmorMarker* m : selection->markers) {
		bool is_start = false;
		VELMOR::Location* loc = find_location_from_marker (m, is_start);
		if (!loc) {
			continue;
		}
		if (loc->is_mark ()) {
			loc->set_start (timepos_t (at), false);
		} else {
			// A range keeps its length and is moved as a whole, its start going to the playhead
			// even if the selected marker is the one at its end. A range from 1000 to 4000 with
			// the playhead at 6000 becomes 6000 to 9000.
			const timepos_t s (at);
			loc->set (s, s + loc->length ());
		}
	}
}

// A marker under the pointer gives its exact position, with no snapping; only a position read from
// the mouse goes through snap_to ().
void
Editor::set_playhead_cursor ()
{
	timepos_t where;
	if (_entered_marker) {
		where = _entered_marker->position ();
	} else {
		samplepos_t s = 0;
		bool in_canvas = false;
		if (!mouse_sample (s, in_canvas)) {
			return;
		}
		where = timepos_t (s);
		snap_to (where);
	}
	if (!_session) {
		return;
	}
	_session->request_locate (where.samples (), false, VELMOR::RollIfAppropriate);
}

// Without a selected marker a new mark is made at the snapped mouse position; otherwise the first
// selected marker's location is moved there.
void
Editor::set_edit_point ()
{
	samplepos_t s = 0;
	bool in_canvas = false;
	if (!_session || !mouse_sample (s, in_canvas)) {
		return;
	}
	timepos_t where (s);
	snap_to (where);
	if (selection->markers.empty ()) {
		add_location_mark_with_flag (where, VELMOR::Location::IsMark, 0);
		return;
	}
	if (VELMOR::Location* loc = first_selected_marker_location ()) {
		loc->move_to (where);
	}
}

void
Editor::scroll_tracks_down ()
{
	double target = vertical_adjustment.get_value () + vertical_adjustment.get_page_size ();
	// This is negative when the rows are shorter than the view. With an upper bound of 800 and a
	// page of 1000 it is -200, and the max () in the last line turns that into zero.
	const double last = vertical_adjustment.get_upper () - vertical_adjustment.get_page_size ();
	if (target > last) {
		target = last;
	}
	vertical_adjustment.set_value (std::max (0.0, target));
}

void
Editor::scroll_tracks_up ()
{
	vertical_adjustment.set_value (std::max (0.0, vertical_adjustment.get_value () - vertical_adjustment.get_page_size ()));
}

// While the transport rolls, this acts as a stop: it goes to the edit point and ends there. Only
// from standstill does it roll and arrange to come back.
void
Editor::play_from_edit_point_and_return ()
{
	if (!_session) {
		return;
	}
	const samplepos_t start = _get_preferred_edit_position (EDIT_IGNORE_PHEAD, true, false).samples ();
	if (_session->transport_rolling ()) {
		_session->request_locate (start, false, VELMOR::MustStop);
		return;
	}
	// A return point already requested is kept, so repeated use goes back to the first place and
	// not to where the last playback got to. A negative value means there is none, and the audible
	// position is used.
	const samplepos_t back = _session->requested_return_sample () >= 0 ? _session->requested_return_sample () : _session->audible_sample ();
	if (start >= 0) {
		_session->request_roll_at_and_return (start, back);
	}
}

void
Editor::play_edit_range ()
{
	timepos_t start, end;
	if (!_session || !get_edit_op_range (start, end)) {
		return;
	}
	_session->request_bounded_roll (start.samples (), end.samples ());
}

void
Editor::play_location (VELMOR::Location& loc)
{
	if (!_session || loc.end () <= loc.start ()) {
		return;
	}
	_session->request_bounded_roll (loc.start ().samples (), loc.end ().samples ());
}

// Copies the location's bounds into the session's loop location and plays that. A location without
// length is refused, since it would give nothing to loop over.
void
Editor::loop_location (VELMOR::Location& loc)
{
	if (!_session || loc.end () <= loc.start ()) {
		return;
	}
	VELMOR::Location* tll = transport_loop_location ();
	if (!tll) {
		return;
	}
	// The bounds are set before the locate because the locate reads its target back from the loop
	// location; in the other order it would go to the start of the previous loop.
	tll->set (loc.start (), loc.end ());
	_session->request_locate (tll->start ().samples (), false, VELMOR::MustRoll, VELMOR::TRS_UI);
	_session->request_play_loop (true, false);
}

// Does nothing while rolling, when following edits is switched off or when the transport is under
// external sync, so an edit never pulls the playhead away in those cases. A negative location is
// raised to zero before the preroll is worked out.
void
Editor::maybe_locate_with_edit_preroll (samplepos_t location)
{
	if (!_session || _session->transport_rolling () || !UIConfiguration::instance ().get_follow_edits () || _session->config.get_external_sync ()) {
		return;
	}
	samplepos_t pos = preroll_start (std::max<samplepos_t> (0, location));
	/* a view that follows the playhead keeps it in sight */
	if (follow_playhead () && pos < leftmost_sample ()) {
		pos = leftmost_sample ();
	}
	_session->request_locate (pos, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
}

void
Editor::audition_playlist_region_standalone (std::shared_ptr<VELMOR::Region> region)
{
	if (_session && region) {
		_session->audition_region (region);
	}
}

void
Editor::register_navigation_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	using VELMOR::End;
	using VELMOR::Start;
	using VELMOR::SyncPoint;
	// The bound value means something different for each method: whether to prefer selected tracks
	// for the boundary moves, the direction for scroll_playhead (), and which of the two follows
	// the other for cursor_align ().
	auto mf = [this] (void (Editor::*f) (bool), bool yn) { return sigc::bind (sigc::mem_fun (*this, f), yn); };
	// The playhead cursor is read when the action fires, not when it is registered, so the action
	// uses whichever cursor object the editor holds at that moment.
	auto cursor_point = [this] (void (Editor::*f) (EditorCursor*, VELMOR::RegionPoint), VELMOR::RegionPoint p) {
		return [this, f, p] () { (this->*f) (_playhead_cursor, p); };
	};
	auto marker_point = [this] (void (Editor::*f) (VELMOR::RegionPoint), VELMOR::RegionPoint p) { return sigc::bind (sigc::mem_fun (*this, f), p); };

	reg_sens (g, "playhead-to-next-region-boundary", _("Playhead to Next Region Boundary"), mf (&Editor::cursor_to_next_region_boundary, true));
	reg_sens (g, "playhead-to-next-region-boundary-noselection", _("Playhead to Next Region Boundary (No Track Selection)"),
	          mf (&Editor::cursor_to_next_region_boundary, false));
	reg_sens (g, "playhead-to-previous-region-boundary", _("Playhead to Previous Region Boundary"), mf (&Editor::cursor_to_previous_region_boundary, true));
	reg_sens (g, "playhead-to-previous-region-boundary-noselection", _("Playhead to Previous Region Boundary (No Track Selection)"),
	          mf (&Editor::cursor_to_previous_region_boundary, false));
	reg_sens (g, "playhead-to-next-region-start", _("Playhead to Next Region Start"), cursor_point (&Editor::cursor_to_next_region_point, Start));
	reg_sens (g, "playhead-to-next-region-end", _("Playhead to Next Region End"), cursor_point (&Editor::cursor_to_next_region_point, End));
	reg_sens (g, "playhead-to-next-region-sync", _("Playhead to Next Region Sync"), cursor_point (&Editor::cursor_to_next_region_point, SyncPoint));
	reg_sens (g, "playhead-to-previous-region-start", _("Playhead to Previous Region Start"), cursor_point (&Editor::cursor_to_previous_region_point, Start));
	reg_sens (g, "playhead-to-previous-region-end", _("Playhead to Previous Region End"), cursor_point (&Editor::cursor_to_previous_region_point, End));
	reg_sens (g, "playhead-to-previous-region-sync", _("Playhead to Previous Region Sync"),
	          cursor_point (&Editor::cursor_to_previous_region_point, SyncPoint));
	reg_sens (g, "selected-marker-to-next-region-boundary", _("To Next Region Boundary"), mf (&Editor::selected_marker_to_next_region_boundary, true));
	reg_sens (g, "selected-marker-to-next-region-boundary-noselection", _("To Next Region Boundary (No Track Selection)"),
	          mf (&Editor::selected_marker_to_next_region_boundary, false));
	reg_sens (g, "selected-marker-to-previous-region-boundary", _("To Previous Region Boundary"),
	          mf (&Editor::selected_marker_to_previous_region_boundary, true));
	reg_sens (g, "selected-marker-to-previous-region-boundary-noselection", _("To Previous Region Boundary (No Track Selection)"),
	          mf (&Editor::selected_marker_to_previous_region_boundary, false));
	reg_sens (g, "edit-cursor-to-next-region-start", _("To Next Region Start"), marker_point (&Editor::selected_marker_to_next_region_point, Start));
	reg_sens (g, "edit-cursor-to-next-region-end", _("To Next Region End"), marker_point (&Editor::selected_marker_to_next_region_point, End));
	reg_sens (g, "edit-cursor-to-next-region-sync", _("To Next Region Sync"), marker_point (&Editor::selected_marker_to_next_region_point, SyncPoint));
	reg_sens (g, "edit-cursor-to-previous-region-start", _("To Previous Region Start"), marker_point (&Editor::selected_marker_to_previous_region_point, Start));
	reg_sens (g, "edit-cursor-to-previous-region-end", _("To Previous Region End"), marker_point (&Editor::selected_marker_to_previous_region_point, End));
	reg_sens (g, "edit-cursor-to-previous-region-sync", _("To Previous Region Sync"),
	          marker_point (&Editor::selected_marker_to_previous_region_point, SyncPoint));
	reg_sens (g, "edit-cursor-to-range-start", _("To Range Start"), sigc::mem_fun (*this, &Editor::selected_marker_to_selection_start));
	reg_sens (g, "edit-cursor-to-range-end", _("To Range End"), sigc::mem_fun (*this, &Editor::selected_marker_to_selection_end));
	reg_sens (g, "playhead-to-range-start", _("Playhead to Range Start"), [this] () { cursor_to_selection_start (_playhead_cursor); });
	reg_sens (g, "playhead-to-range-end", _("Playhead to Range End"), [this] () { cursor_to_selection_end (_playhead_cursor); });
	reg_sens (g, "scroll-playhead-forward", _("Playhead Forward"), mf (&Editor::scroll_playhead, true));
	reg_sens (g, "scroll-playhead-backward", _("Playhead Backward"), mf (&Editor::scroll_playhead, false));
	reg_sens (g, "playhead-to-edit", _("Playhead to Active Mark"), mf (&Editor::cursor_align, true));
	reg_sens (g, "edit-to-playhead", _("Active Mark to Playhead"), mf (&Editor::cursor_align, false));
	reg_sens (g, "set-playhead", _("Playhead to Mouse"), sigc::mem_fun (*this, &Editor::set_playhead_cursor));
	reg_sens (g, "set-edit-point", _("Active Marker to Mouse"), sigc::mem_fun (*this, &Editor::set_edit_point));

	reg_sens (g, "main-menu-play-selected-regions", _("Play Selected Regions"), sigc::mem_fun (*this, &Editor::play_selected_region));
	reg_sens (g, "play-from-edit-point", _("Play from Edit Point"), sigc::mem_fun (*this, &Editor::play_from_edit_point));
	reg_sens (g, "play-from-edit-point-and-return", _("Play from Edit Point and Return"), sigc::mem_fun (*this, &Editor::play_from_edit_point_and_return));
	reg_sens (g, "play-edit-range", _("Play Edit Range"), sigc::mem_fun (*this, &Editor::play_edit_range));
	// In these four calls the first argument picks the edge, true for the end, and the second the
	// direction, true for forward. Both are plain bools, so swapping them would compile and move
	// the wrong edge.
	reg_sens (g, "move-range-start-to-previous-region-boundary", _("Move Range Start to Previous Region Boundary"),
	          [this] () { move_range_selection_start_or_end_to_region_boundary (false, false); });
	reg_sens (g, "move-range-start-to-next-region-boundary", _("Move Range Start to Next Region Boundary"),
	          [this] () { move_range_selection_start_or_end_to_region_boundary (false, true); });
	reg_sens (g, "move-range-end-to-previous-region-boundary", _("Move Range End to Previous Region Boundary"),
	          [this] () { move_range_selection_start_or_end_to_region_boundary (true, false); });
	reg_sens (g, "move-range-end-to-next-region-boundary", _("Move Range End to Next Region Boundary"),
	          [this] () { move_range_selection_start_or_end_to_region_boundary (true, true); });
	reg_sens (g, "scroll-tracks-up", _("Scroll Tracks Up"), sigc::mem_fun (*this, &Editor::scroll_tracks_up));
	reg_sens (g, "scroll-tracks-down", _("Scroll Tracks Down"), sigc::mem_fun (*this, &Editor::scroll_tracks_down));
}
