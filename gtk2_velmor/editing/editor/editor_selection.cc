/* The editor's selection rules: rows selected by clicks and extended to a
 * clicked row, the route and playlist mappings that apply one action to a
 * set of rows, the region views that count as the same region on a route
 * group's other tracks, the selection from region clicks and from the
 * region list, and the select-all commands over spans, rectangles and
 * rows. */

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "zelt/unwinder.h"

#include "velmor/control/controls.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor_cursor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/midi_view.h"
#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selectable_owner.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "widgets/tabbable.h"

using namespace Editing;
using namespace Temporal;
using VELMOR::SelectionOperation;

namespace {

/* the last position of a region: one unit before its end, never below zero */
timepos_t
last_position (std::shared_ptr<VELMOR::Region> const& r)
{
	// A region from 0 to 100 gives 99. An end of zero is returned as it is, since decrementing it
	// would go below zero.
	const timepos_t e = r->end_position ();
	return e.is_zero () ? e : e.decrement ();
}

std::vector<RegionView*>
region_views_of (std::list<Selectable*> const& l)
{
	std::vector<RegionView*> v;
	for (Selectable* s : l) {
		if (RegionView* rv = dynamic_cast<RegionView*> (s)) {
			v.push_back (rv);
		}
	}
	return v;
}

/* a list (vector or list of pointers) without repeats, first occurrence kept */
template <typename Container>
Container
unique (Container const& in)
{
	Container out;
	std::set<typename Container::value_type> seen;
	for (auto const& t : in) {
		// The second member of the result is false for an item already seen. The set serves for
		// lookup alone, so the order of the output comes from the input and not from pointer
		// values.
		if (seen.insert (t).second) {
			out.push_back (t);
		}
	}
	return out;
}

/* the slot once for each row, while it is connected and not blocked */
void
call_each (std::vector<RouteUI*> const& rows, sigc::slot<void, RouteUI&> const& sl)
{
	// The slot is tested again before every row because a call may disconnect or block it, which
	// stops the calls that follow.
	for (RouteUI* r : rows) {
		if (!sl.empty () && !sl.blocked ()) {
			sl (*r);
		}
	}
}

/* the slot once for each row with the number of rows, while it is
 * connected and not blocked */
void
call_each (std::vector<RouteTimeAxisView*> const& rows, sigc::slot<void, RouteTimeAxisView&, uint32_t> const& sl)
{
	for (RouteTimeAxisView* r : rows) {
		if (!sl.empty () && !sl.blocked ()) {
			sl (*r, (uint32_t) rows.size ());
		}
	}
}

/* the row added unless it is a track whose playlist an added row already plays */
void
add_if_playlist_new (std::vector<RouteTimeAxisView*>& rows, std::set<std::shared_ptr<VELMOR::Playlist>>& playlists, RouteTimeAxisView* rtv)
{
	// Two tracks can play one playlist, and a second row for it would make an action on playlists
	// run twice on the same one. Rows without a track have no playlist to compare and are added
	// without a test.
	if (std::shared_ptr<VELMOR::Track> t = rtv->track ()) {
		if (playlists.insert (t->playlist ()).second) {
			rows.push_back (rtv);
		}
	} else {
		rows.push_back (rtv);
	}
}

/* whether any of the rows is selected */
bool
any_row_selected (TrackViewList const& rows, Selection& selection)
{
	return std::any_of (rows.begin (), rows.end (), [&selection] (TimeAxisView* tv) { return selection.selected (tv); });
}

uint32_t
order_of (TimeAxisView const* tv)
{
	RouteTimeAxisView const* rtv = dynamic_cast<RouteTimeAxisView const*> (tv);
	return rtv && rtv->route () ? rtv->route ()->presentation_info ().order () : 0;
}

/* the undo step names of one selecting command, by operation; an operation
 * without a name leaves the selection as it is */
struct SelectionSteps {
	// A null name switches the operation off in select_as_one_step (); the select-all commands do
	// so for extend.
	char const* set;
	char const* add;
	char const* toggle;
	char const* extend;
};

/* what toggling does to the items: toggles them, or adds them as adding does */
enum class ToggleMeans { Toggle, Add };

/* the items set, added or toggled (extending adds) as one undo step of the
 * selection */
template <typename Items>
void
select_as_one_step (Editor& editor, Selection& selection, SelectionOperation op, Items& items, SelectionSteps const& steps,
                    ToggleMeans toggle = ToggleMeans::Toggle)
{
	// The name is looked up before anything begins, so an operation without one returns with no
	// undo step left open.
	char const* step = nullptr;
	switch (op) {
	case VELMOR::SelectionSet:
		step = steps.set;
		break;
	case VELMOR::SelectionAdd:
		step = steps.add;
		break;
	case VELMOR::SelectionToggle:
		step = steps.toggle;
		break;
	case VELMOR::SelectionExtend:
		step = steps.extend;
		break;
	default:
		break;
	}
	if (!step) {
		return;
	}
	editor.begin_reversible_selection_op (step);
	if (op == VELMOR::SelectionSet) {
		selection.set (items);
	} else if (op == VELMOR::SelectionToggle && toggle == ToggleMeans::Toggle) {
		selection.toggle (items);
	} else {
		selection.add (items);
	}
	editor.commit_reversible_selection_op ();
}

} // namespace

/* ---- what was clicked */

void
Editor::set_clicked_items (RegionView* rv, TimeAxisView* tv, ControlPoint* cp)
{
	// All three are replaced together, so nothing of an earlier click lingers. A given row wins
	// over the region view's own row; with a region view alone the row is taken from it, and with
	// neither it is null.
	_clicked_regionview = rv;
	_clicked_axisview = tv ? tv : (rv ? &rv->get_time_axis_view () : 0);
	_clicked_control_point = cp;
}

RouteTimeAxisView*
Editor::clicked_route_row () const
{
	return dynamic_cast<RouteTimeAxisView*> (_clicked_axisview);
}

/* ---- rows */

void
Editor::set_selected_track (TimeAxisView& view, SelectionOperation op, bool no_remove)
{
	// Each handled operation begins its own undo step and shares the commit at the end; any other
	// returns before a step is open.
	switch (op) {
	case VELMOR::SelectionSet:
		begin_reversible_selection_op (X_("Set track selection"));
		selection->set (&view);
		break;
	case VELMOR::SelectionAdd:
		begin_reversible_selection_op (X_("Add track selection"));
		selection->add (&view);
		break;
	case VELMOR::SelectionToggle:
		begin_reversible_selection_op (X_("Toggle track selection"));
		// With no_remove a row that is already selected stays so, and the step is committed
		// without a change.
		if (!selection->selected (&view)) {
			selection->add (&view);
		} else if (!no_remove) {
			selection->remove (&view);
		}
		break;
	case VELMOR::SelectionExtend:
		begin_reversible_selection_op (X_("Extend track selection"));
		extend_selection_to_track (view);
		break;
	default:
		return;
	}
	commit_reversible_selection_op ();
}

// Fills the gap between the clicked row and a selected row, then adds the clicked row itself. Take
// six rows from top to bottom: with row 2 selected and row 5 clicked, rows 4, 3 and 5 are added;
// with row 5 selected and row 2 clicked, rows 3, 4 and 2. Returns false when the row is selected
// already and nothing changes.
bool
Editor::extend_selection_to_track (TimeAxisView& view)
{
	if (selection->selected (&view)) {
		return false;
	}
	const bool any = any_row_selected (track_views, *selection);
	if (!any) {
		selection->set (&view);
		return true;
	}

	std::vector<TimeAxisView*> sorted (track_views.begin (), track_views.end ());
	std::stable_sort (sorted.begin (), sorted.end (), [] (TimeAxisView* a, TimeAxisView* b) { return a->y_position () < b->y_position (); });

	/* towards the first selected row from the top: down when the clicked
	 * row lies above it, up otherwise */
	bool passed = false;
	bool down = true;
	for (TimeAxisView* tv : sorted) {
		if (tv == &view) {
			passed = true;
		}
		if (selection->selected (tv)) {
			down = passed;
			break;
		}
	}
	// Reversing the list lets one loop serve both directions: it walks from the clicked row
	// towards the selected one.
	if (!down) {
		std::reverse (sorted.begin (), sorted.end ());
	}
	TrackViewList to_add;
	passed = false;
	for (TimeAxisView* tv : sorted) {
		if (tv == &view) {
			passed = true;
			continue;
		}
		// The hidden test comes before the selected test, so a hidden row is neither added nor
		// able to end the walk.
		if (!passed || tv->hidden ()) {
			continue;
		}
		if (selection->selected (tv)) {
			break;
		}
		to_add.push_back (tv);
	}
	to_add.push_back (&view);
	selection->add (to_add);
	return true;
}

void
Editor::select_all_tracks ()
{
	if (!_session) {
		return;
	}
	TrackViewList tracks;
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->is_track ()) {
			tracks.push_back (tv);
		}
	}
	// The flag has to cover selection_changed () as well; the unwinder puts its old value back
	// when the function returns.
	ZELT::Unwinder<bool> no_scroll (_no_scroll_on_track_selection, true);
	selection->set (tracks);	/* the commands on the selected strips follow at once */
	selection_changed ();
}

void
Editor::select_all_visible_lanes ()
{
	if (!_session) {
		return;
	}
	TrackViewList shown;
	for (TimeAxisView* tv : track_views) {
		if (tv->marked_for_display ()) {
			shown.push_back (tv);
		}
	}
	ZELT::Unwinder<bool> no_scroll (_no_scroll_on_track_selection, true);
	selection->set (shown);	/* the commands on the selected strips follow at once */
	selection_changed ();
}

// Changes the row selection without an undo step of its own, unlike set_selected_track (), and
// keeps _no_scroll_on_editor_track_selection raised until it returns.
void
Editor::set_selected_track_as_side_effect (SelectionOperation op)
{
	if (!_clicked_axisview) {
		return;
	}
	ZELT::Unwinder<bool> no_scroll (_no_scroll_on_editor_track_selection, true);
	switch (op) {
	case VELMOR::SelectionSet:
		selection->clear ();
		selection->set (_clicked_axisview);
		break;
	case VELMOR::SelectionAdd:
		selection->add (_clicked_axisview);
		break;
	case VELMOR::SelectionToggle:
		if (selection->selected (_clicked_axisview)) {
			selection->remove (_clicked_axisview);
		} else {
			selection->add (_clicked_axisview);
		}
		break;
	case VELMOR::SelectionExtend:
		selection->clear ();
		break;
	default:
		break;
	}
}

// Acts on the press alone, so the release of the same click cannot toggle the row back.
void
Editor::set_selected_track_from_click (bool press, SelectionOperation op, bool no_remove)
{
	RouteTimeAxisView* rtv = clicked_route_row ();
	if (!press || !rtv) {
		return;
	}
	set_selected_track (*rtv, op, no_remove);
}

/* ---- mappings */

void
Editor::mapover_grouped_routes (sigc::slot<void, RouteUI&> sl, RouteUI* basis, ZELT::PropertyID prop) const
{
	if (!basis) {
		return;
	}
	// The basis comes first, whether or not its route has a group. The others join when the group
	// has the property enabled and is active: in such a group of three rows the slot runs three
	// times, once for the basis and once for each of the two others.
	std::vector<RouteUI*> rows (1, basis);
	std::shared_ptr<VELMOR::Route> br = basis->route ();
	VELMOR::RouteGroup* g = br ? br->route_group () : 0;
	if (g && g->enabled_property (prop) && g->enabled_property (VELMOR::Properties::active.property_id)) {
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->route () && rtv->route () != br && rtv->route ()->route_group () == g) {
				rows.push_back (rtv);
			}
		}
	}
	call_each (unique (rows), sl);
}

// Armed means a record-enable control with a value other than zero. The rows are gathered first
// and the slot called afterwards, so a slot that changes arming does not alter which rows are
// visited.
void
Editor::mapover_armed_routes (sigc::slot<void, RouteUI&> sl) const
{
	std::vector<RouteUI*> rows;
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		std::shared_ptr<VELMOR::Track> t = rtv ? rtv->track () : std::shared_ptr<VELMOR::Track> ();
		if (t && t->rec_enable_control () && t->rec_enable_control ()->get_value () != 0) {
			rows.push_back (rtv);
		}
	}
	call_each (unique (rows), sl);
}

void
Editor::mapover_selected_routes (sigc::slot<void, RouteUI&> sl) const
{
	std::vector<RouteUI*> rows;
	for (TimeAxisView* tv : selection->tracks) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rows.push_back (rtv);
		}
	}
	call_each (unique (rows), sl);
}

void
Editor::mapover_all_routes (sigc::slot<void, RouteUI&> sl) const
{
	std::vector<RouteUI*> rows;
	for (TimeAxisView* tv : track_views) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			rows.push_back (rtv);
		}
	}
	call_each (unique (rows), sl);
}

void
Editor::mapover_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis, ZELT::PropertyID prop) const
{
	RouteTimeAxisView* b = dynamic_cast<RouteTimeAxisView*> (basis);
	if (!b) {
		return;
	}
	// The basis heads the list and may be met again in the loop below. unique () drops that repeat
	// before the calls, so the count handed to the slot is one of distinct rows.
	std::vector<RouteTimeAxisView*> rows (1, b);
	std::set<std::shared_ptr<VELMOR::Playlist>> playlists;
	VELMOR::RouteGroup* g = b->route () ? b->route ()->route_group () : 0;
	if (g && g->enabled_property (prop) && g->enabled_property (VELMOR::Properties::active.property_id)) {
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->route () && rtv->route ()->route_group () == g) {
				add_if_playlist_new (rows, playlists, rtv);
			}
		}
	}
	call_each (unique (rows), sl);
}

void
Editor::mapover_all_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl) const
{
	std::vector<RouteTimeAxisView*> rows;
	std::set<std::shared_ptr<VELMOR::Playlist>> playlists;
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv) {
			add_if_playlist_new (rows, playlists, rtv);
		}
	}
	call_each (rows, sl);
}

/* ---- equivalent regions */

void
Editor::mapped_get_equivalent_regions (RouteTimeAxisView& row, uint32_t, RegionView* basis, std::vector<RegionView*>* out) const
{
	// Runs as the slot of the playlist mappings, once for each row, and appends to out; the row
	// count it is given goes unused. A row without a track or a stream view adds nothing.
	std::shared_ptr<VELMOR::Track> t = row.track ();
	if (!t || !basis || !out) {
		return;
	}
	const uint64_t group = basis->region ()->region_group ();
	if (group == 1) {
		/* ungrouped by the user: no counterparts anywhere */
		return;
	}
	// With group 0 the basis's own row is skipped, so counterparts come from other rows. For a
	// group number of 2 or more the basis's own row is searched as well.
	if (&row == &basis->get_time_axis_view () && group == 0) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = t->playlist ();
	if (!pl || !row.view ()) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::Region>> found;
	pl->get_equivalent_regions (basis->region (), found);
	for (std::shared_ptr<VELMOR::Region> const& r : found) {
		if (RegionView* v = row.view ()->find_view (r)) {
			out->push_back (v);
		}
	}
}

// Appends to out without clearing it. An explicitly grouped region is looked for on all tracks,
// any other on the rows tied to its own by the route group. The basis is added last even if the
// mapping found it already, so the callers here pass the result through unique ().
void
Editor::get_equivalent_regions (RegionView* basis, std::vector<RegionView*>& out, ZELT::PropertyID prop) const
{
	if (!basis) {
		return;
	}
	sigc::slot<void, RouteTimeAxisView&, uint32_t> step = sigc::bind (sigc::mem_fun (*this, &Editor::mapped_get_equivalent_regions), basis, &out);
	if (basis->region ()->is_explicitly_grouped ()) {
		mapover_all_tracks_with_unique_playlists (step);
	} else {
		mapover_tracks_with_unique_playlists (step, &basis->get_time_axis_view (), prop);
	}
	out.push_back (basis);
}

// Searches all tracks whatever the route groups are. A region with group number 1 still ends up
// alone, because the slot refuses it.
void
Editor::get_all_equivalent_regions (RegionView* basis, std::vector<RegionView*>& out) const
{
	if (!basis) {
		return;
	}
	mapover_all_tracks_with_unique_playlists (sigc::bind (sigc::mem_fun (*this, &Editor::mapped_get_equivalent_regions), basis, &out));
	out.push_back (basis);
}

// Gathers the counterparts of every region in the basis without repeats: two selected regions that
// are each other's counterpart give two views, not four. The rows searched come from each region's
// route group.
RegionSelection
Editor::get_equivalent_regions (RegionSelection& basis, ZELT::PropertyID prop) const
{
	RegionSelection result;
	for (RegionView* rv : basis) {
		std::vector<RegionView*> eq;
		mapover_tracks_with_unique_playlists (sigc::bind (sigc::mem_fun (*this, &Editor::mapped_get_equivalent_regions), rv, &eq),
		                                      &rv->get_time_axis_view (), prop);
		eq.push_back (rv);
		for (RegionView* v : eq) {
			if (!result.contains (v)) {
				result.add (v);
			}
		}
	}
	return result;
}

void
Editor::get_regionview_corresponding_to (std::shared_ptr<VELMOR::Region> const& region, std::vector<RegionView*>& out) const
{
	for (TimeAxisView* tv : track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (rtv && rtv->is_track () && rtv->view ()) {
			if (RegionView* rv = rtv->view ()->find_view (region)) {
				out.push_back (rv);
			}
		}
	}
}

/* ---- region views from clicks and lists */

bool
Editor::set_selected_regionview_from_click (bool press, SelectionOperation op)
{
	// Press and release of one click both come here, and true is returned where the selection was
	// changed. A press on an unselected region can select it at once, while a press on a selected
	// one under set or toggle changes nothing yet and leaves the decision to the release.
	RegionView* clicked = _clicked_regionview;
	RouteTimeAxisView* row = clicked_route_row ();
	if (!clicked || !row) {
		return false;
	}
	if (press) {
		// Each press starts afresh. The flag is raised again by a toggle press on a selected
		// region and by nothing else here, so the release after adding a region does not remove
		// it.
		_region_release_may_deselect = false;
	}
	auto equivalents = [this, clicked] () {
		std::vector<RegionView*> v;
		if (should_ripple_all ()) {
			get_all_equivalent_regions (clicked, v);
		} else {
			get_equivalent_regions (clicked, v, VELMOR::Properties::group_select.property_id);
		}
		return unique (v);
	};
	const bool is_selected = selection->selected (clicked);

	switch (op) {
	case VELMOR::SelectionSet: {
		// A release on a selected region narrows the selection to it and its equivalents if two or
		// more regions are selected. With one selected there is nothing to narrow.
		if (is_selected && (press || selection->regions.size () < 2)) {
			/* the selection stays for a drag of every selected region */
			return false;
		}
		std::vector<RegionView*> v = equivalents ();
		selection->set (v);
		return true;
	}
	case VELMOR::SelectionToggle:
		if (!is_selected) {
			if (!press) {
				return false;
			}
			std::vector<RegionView*> v;
			if (should_ripple_all ()) {
				get_all_equivalent_regions (clicked, v);
			} else if (selection->selected (row)) {
				// Counterparts join when the row itself is selected; on an unselected row the
				// clicked region is added alone.
				get_equivalent_regions (clicked, v, VELMOR::Properties::group_select.property_id);
			} else {
				v.push_back (clicked);
			}
			v = unique (v);
			selection->add (v);
			return true;
		}
		if (press) {
			// Removal is put off to the release, so the region is still selected if this press
			// begins a drag.
			_region_release_may_deselect = true;
			return false;
		}
		if (!_region_release_may_deselect) {
			return false;
		}
		{
			std::vector<RegionView*> v;
			if (should_ripple_all ()) {
				get_all_equivalent_regions (clicked, v);
				v = unique (v);
			} else {
				v.push_back (clicked);
			}
			selection->remove (v);
		}
		_region_release_may_deselect = false;
		return true;
	case VELMOR::SelectionExtend:
		break;
	default:
		return false;
	}

	/* extend: from the selected regions of the clicked row (or of any row)
	 * to the clicked region, on the rows to search */
	std::shared_ptr<VELMOR::Region> const& cr = clicked->region ();
	const TimeDomain td = selection->regions.empty () ? AudioTime : selection->regions.front ()->region ()->position ().time_domain ();
	timepos_t first = timepos_t::max (td);
	timepos_t last (td);
	bool on_row = false;
	for (RegionView* rv : selection->regions) {
		if (&rv->get_time_axis_view () != row) {
			continue;
		}
		on_row = true;
		first = std::min (first, rv->region ()->position ());
		last = std::max (last, last_position (rv->region ()));
	}
	if (on_row) {
		const timepos_t cl = last_position (cr);
		const timepos_t cl_end = cl.is_zero () ? cl : cl.decrement ();
		const timepos_t span_end = last.is_zero () ? last : last.decrement ();
		const OverlapType ot = Temporal::coverage_inclusive_ends (first, span_end, cr->position (), cl_end);
		if (ot == OverlapNone || ot == OverlapInternal || ot == OverlapExternal) {
			// For a clicked region clear of the span, the search runs from the near edge of the
			// selection to the far edge of the region. Selected 0 to 100 and clicked 300 to 400
			// give 99 to 399; selected 300 to 400 and clicked 0 to 100 give 0 to 300.
			if (last < cr->position ()) {
				first = last;
				last = cl;
			} else {
				last = first;
				first = cr->position ();
			}
		}
	} else {
		// With nothing selected on the clicked row, the span takes in the clicked region and every
		// selected one: 100 to 200 on another row and 500 to 600 clicked give 100 to 599.
		first = cr->position ();
		last = last_position (cr);
		for (RegionView* rv : selection->regions) {
			first = std::min (first, rv->region ()->position ());
			last = std::max (last, last_position (rv->region ()));
		}
	}

	std::vector<TimeAxisView*> rows;
	auto put = [&rows] (TimeAxisView* tv) {
		if (std::find (rows.begin (), rows.end (), tv) == rows.end ()) {
			rows.push_back (tv);
		}
	};
	if (should_ripple_all ()) {
		for (TimeAxisView* tv : track_views) {
			if (dynamic_cast<RouteTimeAxisView*> (tv)) {
				put (tv);
			}
		}
	} else {
		for (TimeAxisView* tv : selection->tracks) {
			if (dynamic_cast<RouteTimeAxisView*> (tv)) {
				put (tv);
			}
		}
	}
	// Without rows to search, those from the clicked row towards the nearest one holding selected
	// regions are used. With the clicked row at order 5 and selected regions at orders 2 and 9,
	// the distances are 3 and 4, so the rows of orders 3, 4 and 5 are searched; the row at 2 holds
	// selected regions already and is left out.
	if (rows.empty () && !is_selected) {
		put (row);
		/* the nearest row, by order, that holds selected regions */
		const uint32_t mine = order_of (row);
		TimeAxisView* nearest = 0;
		uint32_t best = 0;
		for (RegionView* rv : selection->regions) {
			TimeAxisView* tv = &rv->get_time_axis_view ();
			if (tv == row) {
				continue;
			}
			const uint32_t o = order_of (tv);
			const uint32_t d = o > mine ? o - mine : mine - o;
			if (!nearest || d < best) {
				nearest = tv;
				best = d;
			}
		}
		if (nearest) {
			const uint32_t lo = std::min (mine, order_of (nearest));
			const uint32_t hi = std::max (mine, order_of (nearest));
			for (TimeAxisView* tv : track_views) {
				if (tv == row || !dynamic_cast<RouteTimeAxisView*> (tv)) {
					continue;
				}
				const uint32_t o = order_of (tv);
				if (o < lo || o > hi || selection->regions.involves (*tv)) {
					continue;
				}
				put (tv);
			}
		}
	}

	std::list<Selectable*> found;
	for (TimeAxisView* tv : rows) {
		/* no vertical limit */
		tv->_get_selectables (first, last, 0, std::numeric_limits<double>::max (), found, false);
	}
	std::vector<RegionView*> views = unique (region_views_of (found));
	if (!views.empty ()) {
		selection->add (views);
		return true;
	}
	// Reached when the searched rows gave no region view. With no region selected before, the
	// clicked one becomes the selection.
	if (selection->regions.empty () && !is_selected) {
		selection->set (clicked, true);
		return true;
	}
	return false;
}

// The list is taken by value, so dropping repeats leaves the caller's list alone. A repeat would
// matter most for a toggle, where the same item could be switched twice.
void
Editor::set_selection (std::list<Selectable*> items, SelectionOperation op)
{
	if (items.empty ()) {
		return;
	}
	items = unique (items);
	select_as_one_step (*this, *selection, op, items,
	                    { X_("set selection"), X_("add to selection"), X_("toggle selection"), X_("extend selection") });
}

// The weak pointer allows for a region that is gone by the time of the event; then, or without a
// lane or a view, nothing is selected. A selection of two or more regions is left alone. The
// answer is true in every case.
bool
Editor::set_selected_regionview_from_map_event (GdkEventAny*, StreamView* lane, std::weak_ptr<VELMOR::Region> weak)
{
	std::shared_ptr<VELMOR::Region> region = weak.lock ();
	RegionView* rv = region && lane ? lane->find_view (region) : 0;
	if (rv && selection->regions.size () <= 1) {
		begin_reversible_selection_op (X_("set selected regions"));
		selection->set (rv, true);
		commit_reversible_selection_op ();
	}
	return true;
}

/* ---- MIDI notes and the owners of selectables */

void
Editor::catch_up_on_midi_selection ()
{
	RegionSelection holding;
	for (TimeAxisView* tv : track_views) {
		MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv);
		if (mtv && !tv->hidden ()) {
			mtv->get_regions_with_selected_data (holding);
		}
	}
	// The regions found replace the selection. Without any the selection stays, so a call while no
	// shown MIDI row has selected data does not empty it.
	if (!holding.empty ()) {
		selection->set (holding);
	}
}

std::list<SelectableOwner*>
Editor::selectable_owners ()
{
	std::list<SelectableOwner*> owners;
	for (TimeAxisView* tv : track_views) {
		owners.push_back (tv);
	}
	return owners;
}

/* ---- select all */

void
Editor::selectables_in_span (timepos_t const& start, timepos_t const& end, std::list<Selectable*>& out, bool within) const
{
	/* the selected rows, or every row without any; never hidden ones */
	std::vector<TimeAxisView*> rows;
	const bool any = any_row_selected (track_views, *selection);
	if (any) {
		for (TimeAxisView* tv : selection->tracks) {
			rows.push_back (tv);
		}
	} else {
		rows.assign (track_views.begin (), track_views.end ());
	}
	for (TimeAxisView* tv : rows) {
		if (!tv->hidden ()) {
			tv->_get_selectables (start, end, 0, std::numeric_limits<double>::max (), out, within);
		}
	}
	out = unique (out);
}

// The entered region view may be among the selected ones too, hence unique () below. The operation
// plays no part. False means that no MIDI view was found, and select_all_objects () then goes on
// to whole objects.
bool
Editor::select_all_internal_edit (SelectionOperation)
{
	std::vector<RegionView*> views (selection->regions.begin (), selection->regions.end ());
	if (RegionView* e = entered_region_view ()) {
		views.push_back (e);
	}
	bool any = false;
	for (RegionView* rv : unique (views)) {
		if (MidiView* mv = dynamic_cast<MidiView*> (rv)) {
			mv->select_all_notes ();
			any = true;
		}
	}
	return any;
}

void
Editor::select_all_objects (SelectionOperation op)
{
	if (internal_editing () && select_all_internal_edit (op)) {
		return;
	}
	std::list<Selectable*> found;
	selectables_in_span (timepos_t (), timepos_t::max (AudioTime), found, false);
	select_as_one_step (*this, *selection, op, found,
	                    { X_("select all"), X_("add select all"), X_("toggle select all"), nullptr });
}

void
Editor::select_all_in_track (SelectionOperation op)
{
	RouteTimeAxisView* rtv = clicked_routeview ();
	if (!rtv) {
		return;
	}
	std::list<Selectable*> found;
	rtv->_get_selectables (timepos_t (), timepos_t::max (AudioTime), 0, std::numeric_limits<double>::max (), found, false);
	found = unique (found);
	// ToggleMeans::Add makes a toggle add, so repeating it does not deselect the track's contents;
	// the undo step keeps the toggle name.
	select_as_one_step (*this, *selection, op, found,
	                    { X_("Select All in Track"), X_("Add Select All in Track"), X_("Toggle Select All in Track"), nullptr }, ToggleMeans::Add);
}

void
Editor::invert_selection_in_track ()
{
	RouteTimeAxisView* rtv = clicked_routeview ();
	if (!rtv) {
		return;
	}
	std::list<Selectable*> found;
	rtv->get_inverted_selectables (*selection, found);
	begin_reversible_selection_op (X_("Invert Selection in Track"));
	selection->set (unique (found));
	commit_reversible_selection_op ();
}

// Inverts at one of three levels. During internal editing it is the notes of the selected MIDI
// regions, with no undo step begun here; with no row selected it is the objects of the rows that
// are not hidden; otherwise it is the rows themselves.
void
Editor::invert_selection ()
{
	if (!_session) {
		return;
	}
	if (internal_editing ()) {
		for (RegionView* rv : selection->regions) {
			if (MidiView* mv = dynamic_cast<MidiView*> (rv)) {
				mv->invert_selection ();
			}
		}
		return;
	}
	const bool any = any_row_selected (track_views, *selection);
	if (!any) {
		std::list<Selectable*> found;
		for (TimeAxisView* tv : track_views) {
			if (!tv->hidden ()) {
				tv->get_inverted_selectables (*selection, found);
			}
		}
		begin_reversible_selection_op (X_("Invert ObjectSelection"));
		selection->set (unique (found));
		commit_reversible_selection_op ();
		return;
	}
	TrackViewList inverted;
	for (TimeAxisView* tv : track_views) {
		if (!selection->selected (tv)) {
			inverted.push_back (tv);
		}
	}
	begin_reversible_selection_op (X_("Invert Track Selection"));
	selection->set (inverted);
	commit_reversible_selection_op ();
	selection_changed ();
}

// Selects what the owners hold between two times and two heights, passing over owners that are
// hidden rows. Finding nothing, or having no owner to ask, clears the objects and the time
// selection.
void
Editor::select_all_within (timepos_t const& start, timepos_t const& end, double top, double bottom, std::list<SelectableOwner*> const& owners,
                           SelectionOperation op, bool keep_if_all_selected)
{
	if (owners.empty ()) {
		selection->clear_objects (true);
		selection->clear_time (true);
		return;
	}
	std::list<Selectable*> found;
	for (SelectableOwner* o : owners) {
		TimeAxisView* tv = dynamic_cast<TimeAxisView*> (o);
		if (tv && tv->hidden ()) {
			continue;
		}
		o->_get_selectables (start, end, top, bottom, found, false);
	}
	found = unique (found);
	if (found.empty ()) {
		selection->clear_objects (true);
		selection->clear_time (true);
		return;
	}
	// When every found item is selected already, the selection is kept whole and no step is made.
	// Toggling is exempt, since it has to be able to deselect them.
	if (op != VELMOR::SelectionToggle && keep_if_all_selected
	    && std::all_of (found.begin (), found.end (), [] (Selectable* s) { return s->selected (); })) {
		return;
	}
	select_as_one_step (*this, *selection, op, found,
	                    { X_("select all within"), X_("add select all within"), X_("toggle select all within"), nullptr });
}

// The cursor, edit point, range, punch and loop commands below all end here. With notes set and
// internal editing on, the span is applied to the notes of the selected MIDI regions instead,
// without an undo step begun here.
void
Editor::select_span (timepos_t const& start, timepos_t const& end, bool notes, std::string const& step, bool within)
{
	if (notes && internal_editing ()) {
		for (RegionView* rv : selection->regions) {
			if (MidiView* mv = dynamic_cast<MidiView*> (rv)) {
				mv->select_range (start, end);
			}
		}
		return;
	}
	std::list<Selectable*> found;
	selectables_in_span (start, end, found, within);
	begin_reversible_selection_op (step);
	if (found.empty ()) {
		/* nothing there: the objects go, a time selection stays */
		selection->clear_objects ();
	} else {
		selection->set (found);
	}
	commit_reversible_selection_op ();
}

// A session ending at 1000 with a region that runs to 1500 gives 1500; without a session the
// search starts from zero.
timepos_t
Editor::after_end () const
{
	/* the session's end, or the end of a region that lies beyond it */
	timepos_t end (_session ? _session->current_end_sample () : 0);
	for (TimeAxisView* tv : track_views) {
		if (StreamView* sv = tv->view ()) {
			for (RegionView* rv : sv->region_views ()) {
				end = std::max (end, rv->region ()->end_position ());
			}
		}
	}
	return end;
}

// Before a cursor at 48000 the span is 0 to 47999, so the cursor's own position belongs to the
// span after it. At zero there is nothing before, and nothing changes.
void
Editor::select_all_selectables_using_cursor (EditorCursor* cursor, bool after)
{
	if (!_session || !cursor) {
		return;
	}
	const samplepos_t at = cursor->current_sample ();
	if (after) {
		select_span (timepos_t (at), after_end (), true, X_("select all after cursor"));
	} else if (at > 0) {
		select_span (timepos_t (), timepos_t (at - 1), true, X_("select all before cursor"));
	}
}

void
Editor::select_all_selectables_using_edit (bool after, bool from_context_menu)
{
	if (!_session) {
		return;
	}
	const timepos_t at = _get_preferred_edit_position (EDIT_IGNORE_NONE, from_context_menu, false);
	if (after) {
		select_span (at, after_end (), true, X_("select all after edit"));
	} else if (at.samples () >= 2) {
		// The lower end is built in the edit position's time domain, so both ends of the span
		// match. An edit point less than two samples in selects nothing before it.
		select_span (timepos_t (at.time_domain ()), at.decrement (), true, X_("select all before edit"));
	}
}

void
Editor::select_all_selectables_using_time_selection ()
{
	if (selection->time.empty ()) {
		return;
	}
	/* the range the user last clicked, else the first */
	VELMOR::TimelineRange const* r = 0;
	for (VELMOR::TimelineRange const& t : selection->time) {
		if (!r || t.id == _clicked_selection) {
			r = &t;
		}
	}
	if (!r || r->end () <= r->start ()) {
		return;
	}
	// Copies, because r points into the selection, which select_span () changes.
	const timepos_t start = r->start ();
	const timepos_t end = r->end ();
	select_span (start, end, false, X_("select all from range"));
}

// Without a session or a punch location, or with one shorter than two samples, nothing happens.
// Notes are not asked for, so whole objects are selected even during internal editing.
void
Editor::select_all_selectables_using_punch ()
{
	VELMOR::Location* loc = _session ? _session->locations ()->auto_punch_location () : nullptr;
	if (!loc || loc->length ().samples () < 2) {
		return;
	}
	select_span (loc->start (), loc->end (), false, X_("select all from punch"));
}

void
Editor::select_all_selectables_using_loop ()
{
	VELMOR::Location* loc = _session ? _session->locations ()->auto_loop_location () : nullptr;
	if (!loc || loc->length ().samples () < 2) {
		return;
	}
	select_span (loc->start (), loc->end (), false, X_("select all from loop"));
}

void
Editor::select_all_selectables_between (bool within)
{
	if ((current_mouse_mode () != MouseRange && !get_smart_mode ()) || selection->time.empty ()) {
		return;
	}
	select_span (selection->time.start_time (), selection->time.end_time (), true, X_("Select all Selectables Between"), within);
}

/* ---- what the rows show, and the actions that follow the pointer */

void
Editor::point_selection_changed ()
{
	for (TimeAxisView* tv : track_views) {
		tv->set_selected_points (selection->points);
		/* and the lines inside the row's audio regions */
		if (StreamView* sv = tv->view ()) {
			for (RegionView* rv : sv->region_views ()) {
				AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
				if (std::shared_ptr<RegionFxLine> fx = arv ? arv->get_fx_line () : std::shared_ptr<RegionFxLine> ()) {
					fx->set_selected_points (selection->points);
				}
			}
		}
	}
}

void
Editor::sensitize_all_region_actions (bool yn)
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::get_action_group (X_("Region"));
	if (!group) {
		return;
	}
	for (Glib::RefPtr<Gtk::Action> const& a : group->get_actions ()) {
		a->set_sensitive (yn);
	}
}

void
Editor::reset_canvas_action_sensitivity (bool pointer_in_canvas)
{
	// An edit point at the mouse needs the pointer over the canvas; with any other edit point
	// these actions stay usable wherever the pointer is.
	ActionManager::set_sensitive (ActionManager::mouse_edit_point_requires_canvas_actions, pointer_in_canvas || _edit_point != EditAtMouse);
}

void
Editor::maybe_edit_region_in_bottom_pane (RegionView&)
{
	if (UIConfiguration::instance ().get_region_edit_disposition () != Editing::OpenBottomPane) {
		return;
	}
	if (VelmorWidgets::Tabbable* page = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->tabbable_by_name ("editor") : 0) {
		page->show_att_bottom ();
	}
}

/* ---- dragging track headers */

void
Editor::install_track_drag_cursor ()
{
	Gtk::Widget* top = edit_controls_vbox.get_toplevel ();
	Glib::RefPtr<Gdk::Window> win = top ? top->get_window () : Glib::RefPtr<Gdk::Window> ();
	if (!win) {
		return;
	}
	MouseCursors::show (win, cursors ().move);
	// _track_header_drag must exist by now, and both callers see to that. The window is remembered
	// so that end_track_drag () resets the cursor on the same one.
	_track_header_drag->cursor_window = win;
	_track_header_drag->cursor_installed = true;
}

void
Editor::start_track_drag (TimeAxisView& tv, int y, Gtk::Widget& w, bool cursor_at_once)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&tv);
	if (!rtv) {
		return;
	}
	delete _track_header_drag;
	_track_header_drag = new TrackHeaderDrag;
	_track_header_drag->dragged_row = rtv;
	int bx = 0, by = y;
	// Heights are kept in the coordinates of edit_controls_vbox, so that values from different
	// widgets can be compared. If the translation fails, the widget's own y is used.
	if (!w.translate_coordinates (edit_controls_vbox, 0, y, bx, by)) {
		by = y;
	}
	if (cursor_at_once) {
		install_track_drag_cursor ();
	}
	_track_header_drag->last_y = by;
}

void
Editor::mid_track_drag (GdkEventMotion* ev, Gtk::Widget& w)
{
	TrackHeaderDrag* d = _track_header_drag;
	if (!d || !ev) {
		return;
	}
	int bx = 0, by = (int) ev->y;
	if (!w.translate_coordinates (edit_controls_vbox, (int) ev->x, (int) ev->y, bx, by)) {
		by = (int) ev->y;
	}
	const double y = by;
	if (d->awaiting_threshold) {
		// The distance is measured from the press, as last_y does not move until the threshold is
		// passed. At scale 1 the limit is 4 pixels: from 100, 103 is ignored and 104 starts the
		// drag. Scale 1.2 gives 4.8, cut to 4.
		if (std::fabs (y - d->last_y) < (int) (UIConfiguration::instance ().get_ui_scale () * 4)) {
			return;
		}
		// maybe_move_tracks () moves the selected rows, so the dragged row has to be among them.
		if (!selection->selected (d->dragged_row)) {
			set_selected_track (*d->dragged_row, VELMOR::SelectionSet, false);
		}
		if (!d->cursor_installed) {
			install_track_drag_cursor ();
		}
		d->awaiting_threshold = false;
	}
	d->pointer_y = y;
	// Turning round forgets the last passed row, so that the row just passed can be passed again
	// the other way.
	if (y > d->last_y && d->direction != 1) {
		d->last_passed_row = 0;
		d->direction = 1;
	} else if (y < d->last_y && d->direction != -1) {
		d->last_passed_row = 0;
		d->direction = -1;
	}
	if (y != d->last_y) {
		/* a move changes the order, which queues the relayout */
		maybe_move_tracks ();
		d->last_y = y;
	}
}

// Finds the displayed row under the pointer and moves the selection past it once the pointer is
// beyond its middle in the direction of the drag. A row at 100 with height 60 has its middle at
// 130: going down takes 131, going up 129. One call makes at most one move.
void
Editor::maybe_move_tracks ()
{
	TrackHeaderDrag* d = _track_header_drag;
	if (!d) {
		return;
	}
	for (TimeAxisView* tv : track_views) {
		if (!tv->marked_for_display () || tv == d->dragged_row) {
			continue;
		}
		const double top = tv->y_position ();
		const uint32_t h = tv->effective_height ();
		if (d->pointer_y < top || d->pointer_y >= top + h) {
			continue;
		}
		// After a move the pointer can still be over the row just passed; without this test each
		// further motion would move the selection again.
		if (tv == d->last_passed_row) {
			return;
		}
		const double middle = top + (h / 2);
		if (d->direction == -1 && d->pointer_y < middle) {
			d->last_passed_row = tv;
			move_selected_tracks (true);
		} else if (d->direction == 1 && d->pointer_y > middle) {
			d->last_passed_row = tv;
			move_selected_tracks (false);
		}
		return;
	}
}

// Resets the cursor on the window where it was set and frees the state. The pointer has to become
// null, since the other drag methods take a non-null one for a drag in progress.
void
Editor::end_track_drag ()
{
	if (!_track_header_drag) {
		return;
	}
	if (_track_header_drag->cursor_installed && _track_header_drag->cursor_window) {
		_track_header_drag->cursor_window->set_cursor ();
	}
	delete _track_header_drag;
	_track_header_drag = 0;
}

void
Editor::set_selected_regionview_from_region_list (std::shared_ptr<VELMOR::Region> region, SelectionOperation op)
{
	std::vector<RegionView*> views;
	get_regionview_corresponding_to (region, views);
	views = unique (views);
	// A region without a view on any track leaves the selection as it is, without an empty undo
	// step.
	if (views.empty ()) {
		return;
	}
	select_as_one_step (*this, *selection, op, views,
	                    { X_("set selected regions"), X_("add selected regions"), X_("toggle selected regions"), X_("extend selected regions") });
}
