/* The editor's everyday operations on regions: split, trim to the edit
 * point, nudge, duplicate, crop, region gain, region flags and fades,
 * alignment, insert and remove time, and selecting everything before or
 * after the edit point. Each one is a single undo step, opened at the
 * first change only, so an operation that changes nothing leaves the
 * history as it was. */

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "zelt/transmitter.h"
#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "zedor2ezu/actions.h"

#include "program/actions.h"
#include "zedor2ezu/bindings.h"

#include "text/i18n.h"

#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/lazy_command.h"
#include "editing/context/paste_context.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

using namespace Editing;
using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

// Amplitude uses 20 dB per factor of ten, so 0 dB gives 1.0, 20 dB gives 10.0 and -20 dB gives
// 0.1. The result is positive for any finite input, which is why adjust_region_gain has to carry
// the sign of an inverted region separately.
double
db_to_gain (double db)
{
	return std::pow (10.0, db / 20.0);
}

// Zero and negative gains map to a floor of -200 dB, because the logarithm of zero is minus
// infinity and adding 1 dB to that would change nothing. Callers pass a magnitude:
// adjust_region_gain strips the sign first.
double
gain_to_db (double g)
{
	return g > 0 ? 20.0 * std::log10 (g) : -200.0;
}

} // namespace

timepos_t
Editor::region_op_position ()
{
	return _get_preferred_edit_position (EDIT_IGNORE_NONE, false, false);
}

// Keeps the selection's order but drops rows that are not track rows, such as busses and
// automation lanes. duplicate_selection relies on this: it casts each row to RouteTimeAxisView
// with static_cast and no further check.
TrackViewList
Editor::region_op_tracks () const
{
	TrackViewList rows;
	for (TimeAxisView* tv : selection->tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			if (rtv->is_track ()) {
				rows.push_back (tv);
			}
		}
	}
	return rows;
}

std::list<std::shared_ptr<VELMOR::Region>>
Editor::operation_regions (timepos_t const& where) const
{
	return regions_from_selection_and_edit_point (where).regionlist ();
}

// A mark has no length, so there is nothing to cut between. A range location is wrapped as a
// one-range time selection and takes the same path as a user's range, including the configured
// change of selection after the split.
void
Editor::separate_regions_using_location (VELMOR::Location& loc)
{
	if (loc.is_mark ()) {
		return;
	}
	TimeSelection ts;
	ts.push_back (VELMOR::TimelineRange (loc.start (), loc.end (), 1));
	separate_regions_between (ts);
}

void
Editor::split_region ()
{
	/* not while dragging, except the playhead */
	if (!_session || (_drags->active () && !dragging_playhead ())) {
		return;
	}
	if (!selection->time.empty ()) {
		/* a time selection splits its regions at the edges of its ranges */
		const TimeSelection ts = selection->time;
		separate_regions_between (ts);
		return;
	}
	/* regions are split with the object and range tools only */
	if (current_mouse_mode () != MouseObject && current_mouse_mode () != MouseRange) {
		return;
	}
	const RegionSelection regions = regions_to_split ();
	if (!regions.empty ()) {
		split_regions_at (region_op_position (), regions);
	}
}

namespace {

/* whether a region shares a position with a range, both taken with their
 * last position (a region's end position less one unit of its time) */
bool
overlaps_range (VELMOR::Region const& r, VELMOR::TimelineRange const& range)
{
	const timepos_t rs = r.position ();
	const timepos_t re = r.end_position ().decrement ().decrement ();
	const timepos_t s = range.start ();
	const timepos_t e = range.end ().decrement ();
	// An empty range has its last position before its first and is turned away here; the closed
	// interval test below would otherwise accept it inside a longer region.
	if (re < rs || e < s) {
		return false;
	}
	return rs <= e && s <= re;
}

} // namespace

// Cuts every track playlist at both edges of each range, then adjusts the selection as the
// configuration asks. One undo step covers all tracks, with one record per playlist that was
// really cut. The regions found inside the ranges are remembered along the way, since they can
// only be selected once all the cutting is done.
void
Editor::separate_regions_between (TimeSelection const& ts)
{
	if (!_session || ts.empty ()) {
		return;
	}
	VELMOR::RegionGroupRetainer retain;
	bool open = false;
	/* the regions inside the ranges once cut; their views come with the
	 * lanes' next redisplay */
	std::list<std::shared_ptr<VELMOR::Region>> found;
	TrackViewList rows = get_tracks_for_range_action ();
	sort_track_selection (rows);
	for (TimeAxisView* tv : rows) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track ()) {
			continue;
		}
		std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
		if (!pl) {
			continue;
		}
		// Both the playlist's own changes and those of the regions it owns are reset, so that the
		// record taken after the cuts holds this operation alone and not leftovers from an earlier
		// one.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		bool cut = false;
		for (VELMOR::TimelineRange const& range : ts) {
			if (!open) {
				// The step is opened before the first cut is tried, when it is not yet known
				// whether any region will be hit. If no playlist adds a record,
				// abort_empty_reversible_command below drops the step and the selection stays as
				// it was.
				_session->begin_reversible_command (_("separate"));
				open = true;
			}
			// This is a copy of the list from before the cut. If the list compares equal
			// afterwards, the range divided nothing on this playlist, so it adds no record and no
			// regions to select.
			const VELMOR::RegionList before = pl->region_list ();
			pl->partition (range.start (), range.end (), false);
			if (pl->region_list () == before) {
				continue;
			}
			cut = true;
			for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
				// Two ranges can meet the same region, so it is looked up before it is added. The
				// regions are collected per range, while later ranges may still cut some of them
				// again.
				if (overlaps_range (*r, range) && std::find (found.begin (), found.end (), r) == found.end ()) {
					found.push_back (r);
				}
			}
		}
		/* one record of all the ranges' cuts: a record per range would
		 * each hold the cuts before it too, and undo would put the first
		 * range's regions back twice */
		if (cut) {
			pl->rdiff_and_add_command (_session);
		}
	}
	if (!open) {
		return;
	}
	if (_session->abort_empty_reversible_command ()) {
		return;
	}
	switch (VELMOR::Config->get_range_selection_after_split ()) {
	case VELMOR::ForceSel: {
		/* the regions still in a playlist; those without a view yet are
		 * selected when their views come */
		RegionSelection views;
		std::list<ZELT::ID> waiting;
		for (std::shared_ptr<VELMOR::Region> const& r : found) {
			// A piece found for one range may have been replaced when a later range cut it. It
			// then belongs to no playlist and must not be selected.
			if (!r->playlist ()) {
				continue;
			}
			RegionSelection rvs;
			get_regionviews_by_id (r->id (), rvs);
			if (rvs.empty ()) {
				waiting.push_back (r->id ());
			}
			for (RegionView* rv : rvs) {
				views.add (rv);
			}
		}
		selection->clear_time ();
		selection->set (views);
		selection->regions.pending.insert (selection->regions.pending.end (), waiting.begin (), waiting.end ());
		break;
	}
	case VELMOR::ClearSel:
		selection->clear_time ();
		break;
	case VELMOR::PreserveSel:
		break;
	}
	// The commit comes after the selection has been changed, as in duplicate_some_regions, so that
	// redo brings back the selection along with the cuts.
	_session->commit_reversible_command ();
}

// The fixed distance is wrapped as a function that ignores the position, so both forms share one
// implementation. Capturing by reference is enough because the function is used only during this
// call.
bool
Editor::nudge_regions (bool forward, timecnt_t const& distance)
{
	return nudge_regions (forward, [&distance] (timepos_t const&) { return distance; });
}

bool
Editor::nudge_regions (bool forward, std::function<timecnt_t (timepos_t const&)> const& distance_at)
{
	if (!_session) {
		return false;
	}
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (regions.empty ()) {
		return false;
	}
	LazyCommand cmd (_session, forward ? _("nudge regions forward") : _("nudge regions backward"));
	cmd.open ();
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		// Pending changes are cleared first so that the undo record holds only this move. The same
		// pattern of clear, change and add appears in the other region operations below.
		r->clear_changes ();
		// The distance is asked for at the region's position before it moves, so a caller can
		// supply a different distance for each region.
		const timecnt_t distance = distance_at (r->position ());
		if (forward) {
			r->set_position (r->position () + distance);
		} else if (r->position () > timepos_t (distance)) {
			r->set_position (r->position ().earlier (distance));
		} else {
			r->set_position (timepos_t (r->position ().time_domain ()));
		}
		cmd.add (r);
	}
	// True means that there were regions to nudge, not that any of them moved: a region already at
	// zero still counts.
	return true;
}

// The distance is the one that applies at position zero. The second value that get_nudge_distance
// fills in is not needed here and is dropped.
timecnt_t
Editor::region_nudge_distance () const
{
	timecnt_t next;
	return get_nudge_distance (timepos_t (), next);
}

void
Editor::duplicate_regions (float times)
{
	RegionSelection rs = get_regions_from_selection_and_entered ();
	duplicate_some_regions (rs, times);
}

// Places copies of the regions after the last end among them. Regions at 0 to 10 and 20 to 30 give
// a span of 30 and an end of 30, so their first copies start at 30 and 50. A count of zero or less
// does nothing.
void
Editor::duplicate_some_regions (RegionSelection& views, float times)
{
	if (!_session || views.empty () || times <= 0) {
		return;
	}
	/* the copies go right after the selection's whole span, keeping the
	 * regions' distances to each other */
	std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> regions;
	for (RegionView* rv : views) {
		// Region and lane are noted before selection->clear_regions runs below, so the rest of the
		// work no longer depends on the views, even if the caller handed in the selection's own
		// list.
		regions.emplace_back (dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ()), rv->region ());
	}
	std::stable_sort (regions.begin (), regions.end (), [] (auto const& x, auto const& y) { return x.second->position () < y.second->position (); });
	timepos_t start = regions.front ().second->position ();
	timepos_t after_end = regions.front ().second->end_position ();
	for (auto const& r : regions) {
		start = std::min (start, r.second->position ());
		// Every end must be compared, because sorting by position says nothing about ends: with
		// regions at 0 to 50 and 10 to 20, the first one ends last and the copies start at 50.
		after_end = std::max (after_end, r.second->end_position ());
	}
	const timecnt_t span = start.distance (after_end);
	VELMOR::RegionGroupRetainer retain;
	_session->begin_reversible_command (VELMOR::Operations::duplicate_region);
	selection->clear_regions ();

	/* each playlist once, in the order first met, with what it held before */
	std::vector<std::pair<std::shared_ptr<VELMOR::Playlist>, RouteTimeAxisView*>> playlists;
	std::set<std::shared_ptr<VELMOR::Playlist>> pset;
	std::map<std::shared_ptr<VELMOR::Playlist>, std::set<std::shared_ptr<VELMOR::Region>>> held;
	for (auto const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r.second->playlist ();
		// The set insertion succeeds only the first time a playlist is met, so several regions on
		// one playlist still freeze it once and match the single thaw below. The snapshot in held
		// is taken before anything is rippled or copied, which lets the copies be told apart
		// later.
		if (pl && pset.insert (pl).second) {
			playlists.emplace_back (pl, r.first);
			pl->clear_changes ();
			pl->clear_owned_changes ();
			pl->freeze ();
			const VELMOR::RegionList& had = pl->region_list ();
			held[pl] = std::set<std::shared_ptr<VELMOR::Region>> (had.begin (), had.end ());
		}
	}
	if (should_ripple ()) {
		/* what lies after the selection makes room for the whole copies;
		 * the duplicated regions stay, and rippling all moves every other
		 * track and the markers once */
		VELMOR::RegionList exclude;
		for (auto const& r : regions) {
			exclude.push_back (r.second);
		}
		// Only whole copies make room. With a span of 30, a count of 2.5 shifts the later material
		// by 60, and a count of 0.5 shifts nothing.
		const int64_t whole = (int64_t) std::fabs (std::trunc (times));
		if (whole > 0) {
			ripple_playlists (pset, start, span.scale (Temporal::ratio_t (whole, 1)), &exclude);
		}
	}
	for (auto const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r.second->playlist ();
		if (!pl) {
			continue;
		}
		// The region's offset from the start of the selection is added to the end of the
		// selection. This is what keeps the copies spaced like the originals, across tracks as
		// well.
		timepos_t at = after_end + start.distance (r.second->position ());
		pl->duplicate (r.second, at, span, times);
	}
	std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> made;
	for (auto const& p : playlists) {
		// Each playlist is thawed before its record is taken and its list is read again, so both
		// see the finished contents.
		p.first->thaw ();
		p.first->rdiff_and_add_command (_session);
		for (std::shared_ptr<VELMOR::Region> const& r : p.first->region_list ()) {
			// A region that was not in the snapshot can only have been added by this operation, so
			// it is one of the copies to select. Regions that were merely shifted by the ripple
			// are in the snapshot and stay out.
			if (!held[p.first].count (r)) {
				made.emplace_back (p.second, r);
			}
		}
	}
	/* the copies end up selected, as their views appear; before the
	 * commit, so that redo selects them again */
	select_regions_as_shown (made);
	_session->commit_reversible_command ();
}

void
Editor::paste (float times, bool from_context_menu)
{
	paste_internal (get_preferred_edit_position (EDIT_IGNORE_NONE, from_context_menu, false), times);
}

// Pastes one copy at the pointer, whatever the edit point is set to. The position is snapped
// first, and nothing happens when the pointer gives no position.
void
Editor::mouse_paste ()
{
	samplepos_t where = 0;
	bool in_canvas = false;
	if (!mouse_sample (where, in_canvas)) {
		return;
	}
	timepos_t pos (where);
	snap_to (pos, Temporal::RoundNearest, SnapToAny_Visual, false);
	paste_internal (pos, 1);
}

// Tries the cut buffer's contents in turn: notes first, then automation alone, then whole
// playlists with any automation beside them. The return value tells whether anything was pasted.
// The paste count and last position are members, so successive calls at one position form a
// series.
bool
Editor::paste_internal (timepos_t const& where, float times)
{
	if (paste_notes (where, times)) {
		return true;
	}
	if (!_session || (cut_buffer->playlists.empty () && cut_buffer->lines.empty ()) || times <= 0) {
		return false;
	}
	/* the regions of one paste share their region groups */
	VELMOR::RegionGroupRetainer retain;
	timepos_t pos = where;
	// The largest position in the time domain stands for no position given, and the edit point
	// takes its place.
	if (pos == timepos_t::max (pos.time_domain ())) {
		pos = region_op_position ();
	}
	// A new position starts a new series. Two zero positions are treated as the same place even if
	// they compare as different, so repeated pastes at the session start keep counting.
	if (pos != _last_paste_pos && !(pos.is_zero () && _last_paste_pos.is_zero ())) {
		_paste_count = 0;
		_last_paste_pos = pos;
	}
	if (cut_buffer->playlists.empty ()) {
		if (selection->tracks.empty () && cut_buffer->lines.size () == 1) {
			/* one list and no row to take it: the gain envelope of the
			 * audio region under the pointer, if that is what is there */
			RegionView* rv = region_view_under_pointer ();
			bool pasted = false;
			if (rv) {
				// The step is opened before the attempt, so that what the view records has a step
				// to go into. It therefore has to be aborted when there is no audio region view or
				// the paste is refused.
				_session->begin_reversible_command (VELMOR::Operations::paste);
				PasteContext ctx (_paste_count, times, ItemCounts (), true);
				AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
				pasted = arv && arv->paste (pos, *cut_buffer, ctx);
				if (pasted) {
					_session->commit_reversible_command ();
				} else {
					_session->abort_reversible_command ();
				}
			}
			/* a paste that found nowhere to go still counts in its series */
			++_paste_count;
			return pasted;
		}
		const bool pasted = paste_automation (pos, times);
		++_paste_count;
		return pasted;
	}
	const std::vector<TimeAxisView*> rows = paste_target_rows ();
	// This returns before the paste count is raised, so an attempt without any target row does not
	// push the next paste further along.
	if (rows.empty ()) {
		return false;
	}

	/* a repeated paste at one position goes after the previous ones */
	timecnt_t duration;
	for (std::shared_ptr<VELMOR::Playlist> const& bp : cut_buffer->playlists) {
		// The length is measured from zero to the end of each buffer playlist, and the longest
		// wins. Ends at 40 and 100 give 100, so all tracks advance by the same amount and stay
		// aligned in a repeated paste.
		const timecnt_t d = timepos_t (pos.time_domain ()).distance (bp->get_extent ().second);
		if (d > duration) {
			duration = d;
		}
	}
	const timepos_t at = pos + get_paste_offset (pos, _paste_count, duration);

	/* each track takes the buffer's next playlist of its own kind, each
	 * automation lane the next list of its own parameter */
	std::map<VELMOR::DataType, size_t> taken;
	PasteContext ctx (_paste_count, times, ItemCounts (), false);
	LazyCommand cmd (_session, VELMOR::Operations::paste);
	bool pasted = false;
	// One row that will receive something. An automation lane has no playlists here, and the loop
	// that does the pasting uses the null pl to recognise it. Targets are gathered first because
	// the ripple needs the full set of receiving playlists before the first paste.
	struct Target {
		TimeAxisView* row;
		std::shared_ptr<VELMOR::Playlist> pl, what;
	};
	std::vector<Target> targets;
	std::set<std::shared_ptr<VELMOR::Playlist>> receiving;
	for (TimeAxisView* tv : rows) {
		if (dynamic_cast<AutomationTimeAxisView*> (tv)) {
			targets.push_back (Target { tv, nullptr, nullptr });
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv && rtv->is_track () ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl) {
			continue;
		}
		std::shared_ptr<VELMOR::Playlist> what;
		size_t n = taken[pl->data_type ()];
		for (std::shared_ptr<VELMOR::Playlist> const& bp : cut_buffer->playlists) {
			// The type is tested first, so n counts down only on playlists of the right kind. With
			// a buffer of audio A, MIDI M and audio B, the first audio track has n at 0 and takes
			// A; the second starts with 1, passes A, ignores M and takes B.
			if (bp->data_type () == pl->data_type () && n-- == 0) {
				what = bp;
				break;
			}
		}
		if (!what) {
			continue;
		}
		// The buffer playlist counts as used even when it turns out to be empty just below. An
		// empty track in the copied material thus still takes up its row, and the following tracks
		// receive the contents meant for them.
		++taken[pl->data_type ()];
		if (what->empty ()) {
			continue;
		}
		// The changes are cleared before the ripple, not right before the paste, so that the
		// regions moved to make room are part of the same record as the pasted ones.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		targets.push_back (Target { tv, pl, what });
		receiving.insert (pl);
	}
	if (should_ripple () && !receiving.empty ()) {
		/* the material after the paste makes room, on every receiving
		 * playlist, and when rippling all once on every other track and
		 * the markers too */
		cmd.open ();
		// The count is rounded up here: a count of 1.5 makes room for two lengths, enough for the
		// partial copy as well.
		ripple_playlists (receiving, at, duration.scale (Temporal::ratio_t ((int64_t) std::ceil (times), 1)), (VELMOR::RegionList*) 0);
	}
	for (Target const& t : targets) {
		if (!t.pl) {
			if (cut_buffer->lines.empty ()) {
				continue;
			}
			/* the lane records into the step itself */
			cmd.open ();
			// The call stands to the left of the or, so that it runs for every lane; the other way
			// round, one successful paste would skip all later lanes. The lane is given the plain
			// position, since ctx already carries the paste count.
			pasted = static_cast<AutomationTimeAxisView*> (t.row)->paste (pos, *cut_buffer, ctx) || pasted;
			continue;
		}
		t.pl->paste (t.what, at, times);
		cmd.open ();
		// The record is taken after the paste and needs an open step. When nothing was rippled,
		// the line above is what opens it.
		t.pl->rdiff_and_add_command (_session);
		pasted = true;
	}
	++_paste_count;
	return pasted && cmd.changed ();
}

timecnt_t
Editor::get_paste_offset (timepos_t const& pos, unsigned count, timecnt_t const& duration) const
{
	// The first paste goes exactly where it was asked for and is not moved to the grid here.
	if (count == 0) {
		return timecnt_t (pos.time_domain ());
	}
	/* n lengths later, on to the next grid point unless already on one */
	timepos_t later = pos + duration.scale (Temporal::ratio_t (count, 1));
	snap_to (later, Temporal::RoundUpMaybe, SnapToAny_Visual, false);
	return pos.distance (later);
}

TimeAxisView*
Editor::row_under_pointer () const
{
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	Glib::RefPtr<Gdk::Window> canvas_window = c ? c->get_window () : Glib::RefPtr<Gdk::Window> ();
	if (!canvas_window) {
		return 0;
	}
	int x, y;
	GdkWindow* pointer_window = gdk_display_get_window_at_pointer (gdk_display_get_default (), &x, &y);
	// The coordinates from GDK are relative to the window found under the pointer, so y means
	// something to the canvas only when that window is the canvas. A null window, with the pointer
	// outside the program, fails the comparison too.
	if (pointer_window != canvas_window->gobj ()) {
		return 0;
	}
	return trackview_by_y_position (y, false).first;
}

// Finds the view whose region covers the pointer's sample on the row below it. Where regions
// overlap, the one on the highest layer wins. The result is null when the pointer is off the
// canvas or the row has no stream view.
RegionView*
Editor::region_view_under_pointer () const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (row_under_pointer ());
	samplepos_t where = 0;
	bool in_canvas = false;
	if (!rtv || !rtv->view () || !mouse_sample (where, in_canvas)) {
		return 0;
	}
	RegionView* top = 0;
	for (RegionView* rv : rtv->view ()->region_views ()) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		// The end is exclusive, so where one region ends at the sample at which the next begins,
		// only the later one matches.
		if (r->position_sample () <= where && where < r->position_sample () + r->length_samples ()) {
			if (!top || r->layer () > top->region ()->layer ()) {
				top = rv;
			}
		}
	}
	return top;
}

// Decides which rows a paste may reach and in what order. The order matters because paste_internal
// hands out the buffer's playlists from the first row down. An empty result means that there is
// neither a selection nor a row to start from.
std::vector<TimeAxisView*>
Editor::paste_target_rows () const
{
	std::vector<TimeAxisView*> rows;
	if (!selection->tracks.empty ()) {
		/* the selected rows, once per playlist, in editor order */
		TrackViewList sel = selection->tracks;
		sel = sel.filter_to_unique_playlists ();
		sort_track_selection (sel);
		rows.assign (sel.begin (), sel.end ());
		return rows;
	}
	/* the row under the pointer when editing at the mouse, else the row
	 * last cut or copied from, and every row below it, each followed by
	 * its automation lanes */
	TimeAxisView* base = _edit_point == EditAtMouse ? row_under_pointer () : 0;
	if (!base) {
		base = _last_cut_copy_source_track;
	}
	if (!base) {
		return rows;
	}
	// The starting row may be an automation lane. Climbing to its topmost parent makes the paste
	// begin at the track that owns it.
	while (base->get_parent ()) {
		base = base->get_parent ();
	}
	std::vector<TimeAxisView*> tops;
	for (TimeAxisView* tv : track_views) {
		if (tv->order () >= base->order () && !tv->hidden ()) {
			tops.push_back (tv);
		}
	}
	std::stable_sort (tops.begin (), tops.end (), [] (TimeAxisView* x, TimeAxisView* y) { return x->order () < y->order (); });
	for (TimeAxisView* tv : tops) {
		rows.push_back (tv);
		if (dynamic_cast<RouteTimeAxisView*> (tv)) {
			for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
				/* only the lanes the user can see take a paste */
				if (dynamic_cast<AutomationTimeAxisView*> (c.get ()) && c->marked_for_display ()) {
					// The lane is still owned by its parent's child list; rows holds bare pointers
					// and is meant for use within the current operation only.
					rows.push_back (c.get ());
				}
			}
		}
	}
	return rows;
}

// The caller must have opened an undo step, since records are added to the session directly.
// Locked regions are left alone, and an empty or reversed range does nothing. The two ends are
// handled in separate passes, so a region that spans the whole range is trimmed in both.
void
Editor::crop_region_to (timepos_t const& start, timepos_t const& end)
{
	if (!_session || end <= start) {
		return;
	}
	/* the regions across the range's ends on the selected tracks (every
	 * track when none is selected), trimmed to it; fades keep their outer
	 * ends where they fall inside. Each change goes into the open step. */
	TrackViewList rows = selection->tracks.empty () ? track_views : TrackViewList (selection->tracks);
	rows = rows.filter_to_unique_playlists ();
	std::vector<TimeAxisView*> sorted (rows.begin (), rows.end ());
	std::stable_sort (sorted.begin (), sorted.end (), [] (TimeAxisView* x, TimeAxisView* y) { return x->order () < y->order (); });
	const samplepos_t s = start.samples ();
	const samplepos_t e = end.samples ();
	for (TimeAxisView* tv : sorted) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Playlist> pl = rtv && rtv->is_track () ? rtv->playlist () : std::shared_ptr<VELMOR::Playlist> ();
		if (!pl) {
			continue;
		}
		std::shared_ptr<VELMOR::RegionList> at_start = pl->regions_at (start);
		for (std::shared_ptr<VELMOR::Region> const& r : *at_start) {
			if (r->locked () || r->position () >= start) {
				continue;
			}
			r->clear_changes ();
			if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
				// This must be worked out before the trim, which changes the region's position. A
				// region at 1000 with a fade-in of 500 has its fade end at 1500; cropping from
				// 1200 leaves 300, so the fade still ends at 1500. A negative value means that the
				// crop starts past the fade.
				const samplecnt_t left = r->position_sample () + ar->fade_in_length () - s;
				if (left >= 0) {
					ar->set_fade_in_length (left);
				}
			}
			r->trim_front (start);
			if (r->changed ()) {
				_session->add_command (new ZELT::StatefulDiffCommand (r));
			}
		}
		// The regions at the end are looked up only now, after the fronts have been trimmed, so
		// this pass works with the current positions.
		std::shared_ptr<VELMOR::RegionList> at_end = pl->regions_at (end);
		for (std::shared_ptr<VELMOR::Region> const& r : *at_end) {
			if (r->locked () || r->position () >= end || r->end_position () <= end) {
				continue;
			}
			r->clear_changes ();
			if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
				// The same idea mirrored: a region ending at 5000 with a fade-out of 800 begins
				// its fade at 4200. Cropping at 4500 gives a fade-out of 300 that still begins at
				// 4200.
				const samplepos_t fade_start = r->position_sample () + r->length_samples () - ar->fade_out_length ();
				if (e >= fade_start) {
					ar->set_fade_out_length (e - fade_start);
				}
			}
			/* the region then ends exactly at the range's end */
			r->trim_end (end.decrement ());
			if (r->changed ()) {
				_session->add_command (new ZELT::StatefulDiffCommand (r));
			}
		}
	}
}

void
Editor::crop_region_to_selection ()
{
	/* the edit range only: without one nothing is cropped */
	timepos_t start, end;
	if (!_session || !get_edit_op_range (start, end)) {
		return;
	}
	_session->begin_reversible_command (_("Crop Regions to Edit Range"));
	crop_region_to (start, end);
	_session->commit_reversible_command ();
}

// Shared by the gain and fade operations. Regions that are not audio are left out without notice,
// so a mixed selection acts on its audio part only.
std::vector<std::shared_ptr<VELMOR::AudioRegion>>
Editor::gain_op_regions () const
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> out;
	for (std::shared_ptr<VELMOR::Region> const& r : get_regions_from_selection_and_entered ().regionlist ()) {
		if (std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)) {
			out.push_back (ar);
		}
	}
	return out;
}

void
Editor::adjust_region_gain (bool up)
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	if (!_session || regions.empty ()) {
		return;
	}
	/* each playlist tells of its changed contents once, after the whole
	 * step, not once per region */
	std::vector<std::shared_ptr<VELMOR::Playlist>> frozen;
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = ar->playlist ();
		if (pl && std::find (frozen.begin (), frozen.end (), pl) == frozen.end ()) {
			pl->freeze ();
			frozen.push_back (pl);
		}
	}
	{
		// The inner block ends the LazyCommand, and with it the undo step, before the playlists
		// are thawed below. Without the block the thaw would come while the step was still open.
		LazyCommand cmd (_session, "adjust region gain");
		for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
			ar->clear_changes ();
			const double a = ar->scale_amplitude ();
			// The step of 1 dB is applied to the magnitude and the sign is put back afterwards, so
			// an inverted region stays inverted. An amplitude of -0.5 is about -6.02 dB; raised to
			// -5.02 dB it becomes about -0.561.
			const double db = gain_to_db (std::fabs (a)) + (up ? 1.0 : -1.0);
			const double g = db_to_gain (db);
			ar->set_scale_amplitude ((float) (a < 0 ? -g : g));
			cmd.add (ar);
		}
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : frozen) {
		pl->thaw ();
	}
}

void
Editor::reset_region_gain ()
{
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	if (!_session || regions.empty ()) {
		return;
	}
	LazyCommand cmd (_session, "reset region gain");
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		// Regions already at unity are passed over, so resetting them adds nothing to the history.
		// An inverted region at -1.0 does not count as unity and loses its inversion here.
		if (ar->scale_amplitude () == 1.0) {
			continue;
		}
		ar->clear_changes ();
		ar->set_scale_amplitude (1.0f);
		cmd.add (ar);
	}
}

void
Editor::toggle_region_flag (RegionFlag flag)
{
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (!_session || regions.empty ()) {
		return;
	}
	// The flag is the index into this table, so a further flag needs both an entry at its own
	// position and a case in the switch below. N_ only marks the text for translation; _ looks it
	// up when it is used.
	const char* names[] = { N_("change region mute") };
	LazyCommand cmd (_session, _(names[flag]));
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		r->clear_changes ();
		switch (flag) {
		case RegionMute:
			// Each region flips its own state, so a selection of muted and unmuted regions stays
			// mixed. The fade toggle works differently and brings all regions to one state.
			r->set_muted (!r->muted ());
			break;
		}
		cmd.add (r);
	}
}

void
Editor::do_layer_operation (LayerOperation op)
{
	/* the selected views only: layering never follows the pointer */
	if (!_session || selection->regions.empty ()) {
		return;
	}
	const bool several = selection->regions.size () > 1;
	// Both tables are indexed by the operation, so their order must follow that of the
	// LayerOperation values.
	const char* one[] = { N_("raise region"), N_("raise region to top"), N_("lower region"), N_("lower region to bottom") };
	const char* many[] = { N_("raise regions"), N_("raise regions to top"), N_("lower regions"), N_("lower regions to bottom") };
	const std::set<std::shared_ptr<VELMOR::Playlist>> playlists = selection->regions.playlists ();
	_session->begin_reversible_command (_(several ? many[op] : one[op]));
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->clear_owned_changes ();
	}
	for (RegionView* rv : selection->regions) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		switch (op) {
		case Raise:
			r->raise ();
			break;
		case RaiseToTop:
			r->raise_to_top ();
			break;
		case Lower:
			r->lower ();
			break;
		case LowerToBottom:
			r->lower_to_bottom ();
			break;
		}
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		std::vector<ZELT::Command*> cmds;
		// The records are taken from the playlist and not from the selected regions, because
		// moving one region to another layer can change the layers of its neighbours as well.
		pl->rdiff (cmds);
		_session->add_commands (cmds);
	}
	_session->commit_reversible_command ();
}

// Removes the regions from their playlists and, if asked and if rippling is on, closes each gap.
// With as_part_of_other_command the caller must already have a step open and commits it itself;
// otherwise the whole removal is one step of its own.
void
Editor::remove_regions (RegionSelection const& views, bool can_ripple, bool as_part_of_other_command)
{
	if (!_session || views.empty ()) {
		return;
	}
	/* the walk runs over a copy: removing regions deletes their views */
	std::list<std::shared_ptr<VELMOR::Region>> regions = views.regionlist ();
	if (!as_part_of_other_command) {
		_session->begin_reversible_command (_("remove regions"));
	}
	/* every playlist that loses a region is cleared once, before any
	 * removal: rippling one never clears another's pending removals */
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	std::set<std::shared_ptr<VELMOR::Playlist>> edited;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (pl && edited.insert (pl).second) {
			playlists.push_back (pl);
			pl->clear_changes ();
			pl->clear_owned_changes ();
			pl->freeze ();
		}
	}
	const bool ripple = can_ripple && should_ripple ();
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl) {
			continue;
		}
		// Position and length are read just before each removal, not gathered up front, because an
		// earlier ripple may have moved this region. Removing 0 to 10 shifts a region from 20 to
		// 10, and its own gap must then be closed at 10.
		const timepos_t at = r->position ();
		const timecnt_t len = r->length ();
		pl->remove_region (r);
		if (ripple) {
			do_ripple (pl, at, -len, nullptr, edited);
		}
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->thaw ();
		pl->rdiff_and_add_command (_session);
	}
	if (!as_part_of_other_command) {
		_session->commit_reversible_command ();
	}
}

void
Editor::remove_selected_regions ()
{
	remove_regions (get_regions_from_selection_and_entered (), true, false);
}

// Acts on the clicked region only, whatever is selected. The region is held by a shared pointer of
// its own, since removing it can delete the view it came from.
void
Editor::remove_clicked_region (RouteTimeAxisView* clicked_row, RegionView* clicked_view)
{
	if (!_session || !clicked_row || !clicked_view) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = clicked_row->playlist ();
	std::shared_ptr<VELMOR::Region> r = clicked_view->region ();
	if (!pl || !r) {
		return;
	}
	_session->begin_reversible_command (_("remove region"));
	pl->clear_changes ();
	pl->clear_owned_changes ();
	const timepos_t at = r->position ();
	const timecnt_t len = r->length ();
	pl->remove_region (r);
	if (should_ripple ()) {
		do_ripple (pl, at, -len, nullptr, {});
	}
	pl->rdiff_and_add_command (_session);
	_session->commit_reversible_command ();
}

void
Editor::toggle_region_polarity ()
{
	// The toggle actions are also set while they follow the selection. Without this guard, merely
	// selecting a region could run the handler and change it.
	if (_updating_region_toggles || !_session) {
		return;
	}
	LazyCommand cmd (_session, _("region polarity invert"));
	for (RegionView* rv : get_regions_from_selection_and_entered ()) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (rv->region ());
		if (!ar) {
			continue;
		}
		ar->clear_changes ();
		// Inversion is stored as a negative gain, so the level stays the same and a second toggle
		// restores the first value.
		ar->set_scale_amplitude (-ar->scale_amplitude ());
		cmd.add (ar);
	}
}

void
Editor::toggle_region_video_lock ()
{
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (_updating_region_toggles || !_session || regions.empty ()) {
		return;
	}
	LazyCommand cmd (_session, _("Toggle Video Lock"));
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		r->clear_changes ();
		r->set_video_locked (!r->video_locked ());
		cmd.add (r);
	}
}

// A positive dir means the fade-in, a negative one the fade-out and zero both. With zero, the
// first region's fade-in alone decides: if it is on and the fade-out is off, both end up off on
// all regions.
void
Editor::toggle_region_fades (int dir)
{
	if (_updating_region_toggles) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> regions = gain_op_regions ();
	if (!_session || regions.empty ()) {
		return;
	}
	/* the first audio region decides (its fade-out for the fade-out toggle,
	 * else its fade-in): all follow its opposite */
	std::shared_ptr<VELMOR::AudioRegion> const& first = regions.front ();
	// The new state is settled before the loop, since the first region is itself changed in the
	// loop and could not serve as the reference afterwards.
	const bool yn = dir < 0 ? !first->fade_out_active () : !first->fade_in_active ();
	LazyCommand cmd (_session, _("toggle fade active"));
	for (std::shared_ptr<VELMOR::AudioRegion> const& ar : regions) {
		ar->clear_changes ();
		if (dir >= 0) {
			ar->set_fade_in_active (yn);
		}
		if (dir <= 0) {
			ar->set_fade_out_active (yn);
		}
		cmd.add (ar);
	}
}

void
Editor::sequence_regions ()
{
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (!_session || regions.empty ()) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::Region>> sorted (regions.begin (), regions.end ());
	std::stable_sort (sorted.begin (), sorted.end (),
	                  [] (std::shared_ptr<VELMOR::Region> const& x, std::shared_ptr<VELMOR::Region> const& y) { return x->position () < y->position (); });
	/* end to end from the earliest; locked regions stay and are left out */
	LazyCommand cmd (_session, _("sequence regions"));
	std::shared_ptr<VELMOR::Region> prev;
	for (std::shared_ptr<VELMOR::Region> const& r : sorted) {
		// A locked region does not become prev either, so the next free region is laid against the
		// last free one and may come to overlap the locked one.
		if (r->locked () || r->position_locked ()) {
			continue;
		}
		r->clear_changes ();
		if (prev) {
			// The end is read after the previous region has moved, so the shifts add up. Regions
			// at 100 to 150, 300 to 320 and 500 to 600 end up starting at 100, 150 and 170.
			r->set_position (prev->end_position ());
		}
		prev = r;
		cmd.add (r);
	}
}

void
Editor::set_region_sync_position ()
{
	set_sync_point (get_preferred_edit_position (), get_regions_from_selection_and_edit_point ());
}

void
Editor::set_sync_point (timepos_t const& where, RegionSelection const& views)
{
	if (!_session) {
		return;
	}
	LazyCommand cmd (_session, _("set sync point"));
	for (RegionView* rv : views) {
		std::shared_ptr<VELMOR::Region> r = rv->region ();
		/* only a region that holds the position */
		if (r->position () <= where && where < r->end_position ()) {
			r->clear_changes ();
			r->set_sync_position (where);
			cmd.add (r);
		}
	}
}

void
Editor::remove_region_sync ()
{
	LazyCommand cmd (_session, _("remove region sync"));
	for (std::shared_ptr<VELMOR::Region> const& r : get_regions_from_selection_and_entered ().regionlist ()) {
		r->clear_changes ();
		r->clear_sync_position ();
		cmd.add (r);
	}
}

void
Editor::naturalize_region ()
{
	std::list<std::shared_ptr<VELMOR::Region>> regions = get_regions_from_selection_and_entered ().regionlist ();
	if (!_session || regions.empty ()) {
		return;
	}
	LazyCommand cmd (_session, regions.size () == 1 ? _("move region to original position") : _("move regions to original position"));
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		r->clear_changes ();
		r->move_to_natural_position ();
		cmd.add (r);
	}
}

// Copies the selected time ranges on each selected track, visiting a playlist shared by several
// tracks once so that it does not receive the copies twice.
void
Editor::duplicate_selection (float times)
{
	if (!_session || selection->time.empty ()) {
		return;
	}
	/* the range last clicked, when there is one, else all of them */
	VELMOR::TimelineRange const* clicked = _clicked_selection ? selection->time.find (_clicked_selection) : nullptr;
	LazyCommand cmd (_session, _("duplicate range selection"));
	for (TimeAxisView* tv : region_op_tracks ().filter_to_unique_playlists ()) {
		std::shared_ptr<VELMOR::Playlist> pl = static_cast<RouteTimeAxisView*> (tv)->playlist ();
		if (!pl) {
			continue;
		}
		pl->clear_changes ();
		if (clicked) {
			VELMOR::TimelineRange range (*clicked);
			pl->duplicate_range (range, times);
		} else {
			std::list<VELMOR::TimelineRange> ranges (selection->time.begin (), selection->time.end ());
			pl->duplicate_ranges (ranges, times);
		}
		cmd.add (pl);
	}
	// The selection moves only after a single copy was made on at least one playlist. For the
	// range 100 to 200 it moves by 100; for ranges 0 to 10 and 30 to 40 it moves by 40, from the
	// first start to the last end.
	if (cmd.opened () && times == 1.0f) {
		/* the next duplicate continues after this copy */
		selection->move_time (clicked ? clicked->start ().distance (clicked->end ())
		                              : selection->time.start_time ().distance (selection->time.end_time ()));
	}
}

void
Editor::duplicate_range (bool with_dialog)
{
	// Ranges are duplicated only when there is both a time selection and a selected track to apply
	// it to; otherwise the regions are used. This is checked before the dialog, so the user is not
	// asked for a count when there is nothing to duplicate.
	const bool range = !selection->time.empty () && !region_op_tracks ().empty ();
	if (!range && get_regions_from_selection_and_entered ().empty ()) {
		return;
	}
	float times = 1;
	if (with_dialog && !ask_duplication_count (times)) {
		return;
	}
	if (range) {
		duplicate_selection (times);
	} else {
		duplicate_regions (times);
	}
}

// Ties action names to the editor's methods in two groups, the general editor actions and the
// region ones. The names are the keys by which actions are looked up, so renaming one breaks
// whatever refers to it, while the translated labels can change freely.
void
Editor::register_region_actions ()
{
	/* the editor's commands */
	Glib::RefPtr<Gtk::ActionGroup> g = _editor_actions;
	reg_sens (g, "split-region", _("Split/Separate"), sigc::mem_fun (*this, &Editor::split_region));
	// The bound value is with_dialog: this action makes one copy at once, while
	// "multi-duplicate-region" binds true to the same method and asks for the count.
	reg_sens (g, "duplicate", _("Duplicate"), sigc::bind (sigc::mem_fun (*this, &Editor::duplicate_range), false));
	reg_sens (g, "crop", _("Crop"), sigc::mem_fun (*this, &Editor::crop_region_to_selection));
	/* the same operation as "crop", but only while there is a time selection */
	ActionManager::time_selection_sensitive_actions.push_back (reg_sens (g, "editor-crop", _("Crop"), sigc::mem_fun (*this, &Editor::crop_region_to_selection)));
	reg_sens (g, "select-all-after-edit-cursor", _("Select All After Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), true, false));
	reg_sens (g, "select-all-before-edit-cursor", _("Select All Before Edit Point"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_selectables_using_edit), false, false));
	reg_sens (g, "select-all-objects", _("Select All Objects"), sigc::bind (sigc::mem_fun (*this, &Editor::select_all_objects), VELMOR::SelectionSet));
	reg_sens (g, "remove-track", _("Remove Selected Track(s)"), sigc::mem_fun (*this, &Editor::remove_tracks));
	reg_sens (g, "toggle-track-active", _("Toggle Active"), sigc::mem_fun (*this, &Editor::toggle_tracks_active));
	/* time is inserted and removed on the selected tracks */
	ActionManager::track_selection_sensitive_actions.push_back (reg_sens (g, "insert-time", _("Insert Time"), sigc::mem_fun (*this, &Editor::do_insert_time)));
	ActionManager::track_selection_sensitive_actions.push_back (reg_sens (g, "remove-time", _("Remove Time"), sigc::mem_fun (*this, &Editor::do_remove_time)));
	// The lambda captures with_processing by value, so each of the two actions keeps its own
	// setting after the loop has ended.
	for (bool with_processing : { false, true }) {
		ActionManager::time_selection_sensitive_actions.push_back (
		        reg_sens (g, with_processing ? "editor-consolidate-with-processing" : "editor-consolidate",
		                  with_processing ? _("Consolidate Range (with processing)") : _("Consolidate Range"),
		                  [this, with_processing] () { bounce_range_selection (ReplaceRange, with_processing); }));
	}

	/* the commands on regions, found by menus, keys and scripts as "Region" */
	Glib::RefPtr<Gtk::ActionGroup> r = ActionManager::create_action_group (own_bindings, X_("Region"));
	reg_sens (r, "trim-front", _("Trim Start at Edit Point"), sigc::mem_fun (*this, &Editor::trim_region_front));
	reg_sens (r, "trim-back", _("Trim End at Edit Point"), sigc::mem_fun (*this, &Editor::trim_region_back));
	reg_sens (r, "trim-to-next-region", _("Trim to Next"), sigc::mem_fun (*this, &Editor::trim_region_to_next_region_start));
	reg_sens (r, "trim-to-previous-region", _("Trim to Previous"), sigc::mem_fun (*this, &Editor::trim_region_to_previous_region_end));
	reg_sens (r, "sequence-regions", _("Sequence Regions"), sigc::mem_fun (*this, &Editor::sequence_regions));
	reg_sens (r, "region-lock", _("Lock"), sigc::mem_fun (*this, &Editor::region_lock));
	reg_sens (r, "region-unlock", _("Unlock"), sigc::mem_fun (*this, &Editor::region_unlock));
	reg_sens (r, "set-region-sync-position", _("Set Sync Position"), sigc::mem_fun (*this, &Editor::set_region_sync_position));
	reg_sens (r, "remove-region-sync", _("Remove Sync"), sigc::mem_fun (*this, &Editor::remove_region_sync));
	reg_sens (r, "naturalize-region", _("Move to Original Position"), sigc::mem_fun (*this, &Editor::naturalize_region));
	reg_sens (r, "nudge-forward", _("Nudge Later"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_forward), false, false));
	reg_sens (r, "alternate-nudge-forward", _("Nudge Later"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_forward), false, false));
	reg_sens (r, "nudge-backward", _("Nudge Earlier"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_backward), false, false));
	reg_sens (r, "alternate-nudge-backward", _("Nudge Earlier"), sigc::bind (sigc::mem_fun (*this, &Editor::nudge_backward), false, false));
	reg_sens (r, "quantize-region", _("Quantize..."), sigc::mem_fun (*this, &EditingContext::quantize_region));
	reg_sens (r, "nudge-forward-by-capture-offset", _("Nudge Later by Capture Offset"), sigc::mem_fun (*this, &Editor::nudge_forward_capture_offset));
	reg_sens (r, "nudge-backward-by-capture-offset", _("Nudge Earlier by Capture Offset"), sigc::mem_fun (*this, &Editor::nudge_backward_capture_offset));
	reg_sens (r, "duplicate-region", _("Duplicate"), [this] () { duplicate_regions (1); });
	reg_sens (r, "insert-region-from-source-list", _("Insert Region from Source List"), [this] () { insert_source_list_selection (1); });
	reg_sens (r, "normalize-region", _("Normalize..."), sigc::mem_fun (*this, &Editor::normalize_region));
	reg_sens (r, "boost-region-gain", _("Boost Gain"), [this] () { adjust_region_gain (true); });
	reg_sens (r, "cut-region-gain", _("Cut Gain"), [this] () { adjust_region_gain (false); });
	reg_sens (r, "reset-region-gain", _("Reset Gain"), sigc::mem_fun (*this, &Editor::reset_region_gain));
	register_gain_actions (r);
	register_cue_actions (r);
	/* toggles that show the selected region's state (set while following the
	 * selection, when they do nothing) */
	toggle_reg_sens (r, "toggle-region-mute", _("Mute"), sigc::mem_fun (*this, &Editor::toggle_region_mute));
	toggle_reg_sens (r, "toggle-region-lock", _("Lock (toggle)"), sigc::mem_fun (*this, &Editor::toggle_region_lock));
	toggle_reg_sens (r, "toggle-opaque-region", _("Opaque"), sigc::mem_fun (*this, &Editor::toggle_opaque_region));
	// The numbers select the fades in toggle_region_fades: 1 for the fade-in, -1 for the fade-out
	// and 0 for both.
	toggle_reg_sens (r, "toggle-region-fade-in", _("Fade In"), [this] () { toggle_region_fades (1); });
	toggle_reg_sens (r, "toggle-region-fade-out", _("Fade Out"), [this] () { toggle_region_fades (-1); });
	toggle_reg_sens (r, "toggle-region-fades", _("Fades"), [this] () { toggle_region_fades (0); });
	toggle_reg_sens (r, "toggle-region-polarity", _("Invert Polarity"), sigc::mem_fun (*this, &Editor::toggle_region_polarity));
	toggle_reg_sens (r, "toggle-region-video-lock", _("Lock to Video"), sigc::mem_fun (*this, &Editor::toggle_region_video_lock));
	reg_sens (r, "raise-region", _("Raise"), sigc::mem_fun (*this, &Editor::raise_region));
	reg_sens (r, "raise-region-to-top", _("Raise to Top"), sigc::mem_fun (*this, &Editor::raise_region_to_top));
	reg_sens (r, "lower-region", _("Lower"), sigc::mem_fun (*this, &Editor::lower_region));
	reg_sens (r, "lower-region-to-bottom", _("Lower to Bottom"), sigc::mem_fun (*this, &Editor::lower_region_to_bottom));
	reg_sens (r, "play-selected-regions", _("Play Selected Regions"), sigc::mem_fun (*this, &Editor::play_selected_region));
	// This action and "loop-region" share one method, and the bound flag is all that tells them
	// apart.
	reg_sens (r, "set-loop-from-region", _("Set Loop Range"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_region), false));
	reg_sens (r, "loop-region", _("Loop"), sigc::bind (sigc::mem_fun (*this, &Editor::set_loop_from_region), true));
	reg_sens (r, "set-punch-from-region", _("Set Punch"), sigc::mem_fun (*this, &Editor::set_punch_from_region));
	reg_sens (r, "remove-region", _("Remove"), sigc::mem_fun (*this, &Editor::remove_selected_regions));
	reg_sens (r, "set-selection-from-region", _("Set Range Selection"), sigc::mem_fun (*this, &Editor::set_selection_from_region));
	reg_sens (r, "loudness-analyze-region", _("Loudness Analysis..."), sigc::mem_fun (*this, &Editor::loudness_analyze_region_selection));
	reg_sens (r, "spectral-analyze-region", _("Spectral Analysis..."), sigc::mem_fun (*this, &Editor::spectral_analyze_region_selection));
	reg_sens (r, "rename-region", _("Rename..."), sigc::mem_fun (*this, &Editor::rename_region));
	reg_sens (r, "export-region", _("Export..."), sigc::mem_fun (*this, &Editor::export_region));
	reg_sens (r, "edit-region-dedicated-window", _("Edit in separate window..."), sigc::mem_fun (*this, &Editor::edit_region_in_dedicated_window));
	reg_sens (r, "align-regions-start", _("Align Start"), [this] () { align_regions (VELMOR::Start); });
	reg_sens (r, "align-regions-end", _("Align End"), [this] () { align_regions (VELMOR::End); });
	reg_sens (r, "align-regions-sync", _("Align Sync"), [this] () { align_regions (VELMOR::SyncPoint); });
	reg_sens (r, "multi-duplicate-region", _("Multi-Duplicate..."), sigc::bind (sigc::mem_fun (*this, &Editor::duplicate_range), true));
	reg_sens (r, "region-fill-track", _("Fill Track"), sigc::mem_fun (*this, &Editor::region_fill_track));
	reg_sens (r, "add-range-marker-from-region", _("Add Single Range Marker"), sigc::mem_fun (*this, &Editor::add_location_from_region));
	reg_sens (r, "add-range-markers-from-region", _("Add Range Marker Per Region"), sigc::mem_fun (*this, &Editor::add_locations_from_region));
	reg_sens (r, "snap-regions-to-grid", _("Snap Position to Grid"), sigc::mem_fun (*this, &Editor::snap_regions_to_grid));
	reg_sens (r, "close-region-gaps", _("Close Gaps"), [this] () { close_region_gaps (); });
	reg_sens (r, "separate-under-region", _("Separate Under"), sigc::mem_fun (*this, &Editor::separate_under_selected_regions));
	reg_sens (r, "split-multichannel-region", _("Make Mono Regions"), sigc::mem_fun (*this, &Editor::split_multichannel_region));
	reg_sens (r, "bounce-regions-unprocessed", _("Bounce (without processing)"), sigc::bind (sigc::mem_fun (*this, &Editor::bounce_region_selection), false));
	/* the alternates are twins, so that a second key can reach each command */
	reg_sens (r, "set-fade-in-length", _("Set Fade In Length"), sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_length), true));
	reg_sens (r, "alternate-set-fade-in-length", _("Set Fade In Length"), sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_length), true));
	reg_sens (r, "set-fade-out-length", _("Set Fade Out Length"), sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_length), false));
	reg_sens (r, "alternate-set-fade-out-length", _("Set Fade Out Length"), sigc::bind (sigc::mem_fun (*this, &Editor::set_fade_length), false));
	// These helpers add to the same group and have to run before the closing call that makes the
	// region actions insensitive; an action registered after that call would miss it.
	register_processing_actions (r);
	register_combine_actions (r);
	register_region_dialog_actions (r);
	/* none has a region to act on yet: the selection makes them usable */
	sensitize_all_region_actions (false);
}
