/* The session's locations on the editor's marker bars: marks (plain, cue,
 * CD, scene) on the location bar, ranges with the loop, punch and session
 * ranges on the range bar, arrangement sections on the arrangement bar;
 * one LocationMarkers pair per location, following its signals; the label
 * room between neighbours; the loop and punch bands and the section
 * rectangles. */

#include <algorithm>

#include <gtkmm/menu.h>

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"

#include "velmor/media/playlist.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/region_selection.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/marker_labels.h"
#include "editing/context/selection.h"
#include "editing/markers/selection_marker.h"
#include "editing/drags/selection_marker_drag.h"
#include "editing/markers/velmor_marker.h"

using namespace VELMOR;
using namespace VelmorCanvas;
using Temporal::timepos_t;

namespace {

/* the marker type that shows a location of that kind (its start) */
VelmorMarker::Type
kind_of (Location const* l)
{
	if (l->is_mark ()) {
		// CD is asked first, so a mark that is flagged both CD and cue, or both CD and section, is
		// shown as a plain mark.
		if (l->is_cd_marker ()) {
			return VelmorMarker::Mark;
		}
		if (l->is_cue_marker ()) {
			return VelmorMarker::CueMark;
		}
		if (l->is_section ()) {
			return VelmorMarker::ArrangementSection;
		}
		return VelmorMarker::Mark;
	}
	if (l->is_auto_loop ()) {
		return VelmorMarker::LoopStart;
	}
	if (l->is_auto_punch ()) {
		return VelmorMarker::PunchIn;
	}
	if (l->is_session_range ()) {
		return VelmorMarker::SessionStart;
	}
	return VelmorMarker::RangeStart;
}

// The end marker's type for a range whose start type is `t`. A plain RangeStart falls to the
// default; mark types would land there too, but the caller asks only for locations that are not
// marks.
VelmorMarker::Type
end_kind_of (VelmorMarker::Type t)
{
	switch (t) {
	case VelmorMarker::LoopStart:
		return VelmorMarker::LoopEnd;
	case VelmorMarker::PunchIn:
		return VelmorMarker::PunchOut;
	case VelmorMarker::SessionStart:
		return VelmorMarker::SessionEnd;
	default:
		return VelmorMarker::RangeEnd;
	}
}

// The colour name for both markers of a location. The section test has to stand before the general
// mark test, since a section is a mark too and would otherwise come out as "location marker". Cue
// marks have no name of their own here and share that of plain marks.
std::string
colour_name_of (Location const* l)
{
	if (l->is_cd_marker ()) {
		return "location cd marker";
	}
	if (l->is_section ()) {
		return "location arrangement marker";
	}
	if (l->is_mark ()) {
		return "location marker";
	}
	if (l->is_session_range ()) {
		return "location session";
	}
	if (l->is_auto_loop ()) {
		return "location loop";
	}
	if (l->is_auto_punch ()) {
		return "location punch";
	}
	if (l->is_scene () && l->scene_change ()) {
		return "location scene";
	}
	return "location range";
}

} // namespace

// Each bar is one row high and its marker group starts at the same y, so markers are placed
// relative to their bar. With a row height of 20 the range bar runs from y 60 to 80 and the
// arrangement bar from 80 to 100. Call this before making markers for these bars: until the groups
// exist, marker_group_for falls back to the location bar's group.
void
Editor::build_marker_bars (double row_height)
{
	/* below the location bar: the ranges, then the arrangement */
	_range_marker_bar = new Rectangle (h_scroll_group, Rect (0, 3 * row_height, COORD_MAX, 4 * row_height));
	_range_marker_bar->set_name ("range marker bar");
	_range_marker_bar->set_outline_what (Rectangle::BOTTOM);
	_range_marker_bar->set_fill_color (UIConfiguration::instance ().color_mod ("range marker bar", "marker bar"));
	_range_marker_bar->set_outline_color (UIConfiguration::instance ().color ("marker bar separator"));
	_range_marker_group = new Container (h_scroll_group, Duple (0, 3 * row_height));
	_range_marker_group->set_name ("range marker group");
	/* the sweep's span on the bar, under the range markers */
	_range_drag_rect = new Rectangle (_range_marker_group, Rect (0, 0, 100, row_height));
	_range_drag_rect->set_name ("range drag");
	_range_drag_rect->set_outline (false);
	_range_drag_rect->set_fill_color (UIConfiguration::instance ().color ("range drag bar rect"));
	_range_drag_rect->set_outline_color (UIConfiguration::instance ().color ("range drag bar rect"));
	// The sweep's rectangle must not take pointer events away from the bar it is drawn on.
	_range_drag_rect->set_ignore_events (true);
	_range_drag_rect->hide ();

	_arranger_marker_bar = new Rectangle (h_scroll_group, Rect (0, 4 * row_height, COORD_MAX, 5 * row_height));
	_arranger_marker_bar->set_name ("arrangement marker bar");
	_arranger_marker_bar->set_outline_what (Rectangle::BOTTOM);
	_arranger_marker_bar->set_fill_color (UIConfiguration::instance ().color_mod ("arrangement marker bar", "marker bar"));
	_arranger_marker_bar->set_outline_color (UIConfiguration::instance ().color ("marker bar separator"));
	// Holds the coloured rectangles that update_section_rects empties and rebuilds. The markers
	// get a separate group, so that emptying this one leaves them alone.
	_section_group = new Container (h_scroll_group, Duple (0, 4 * row_height));
	_section_group->set_name ("arrangement sections");
	_arranger_marker_group = new Container (h_scroll_group, Duple (0, 4 * row_height));
	_arranger_marker_group->set_name ("arrangement marker group");
	_marker_row_height = row_height;
	/* every marker from here on fits its bar */
	VelmorMarker::setup_sizes (row_height);
}

// Picks the bar by kind. The CD flag is asked without asking for a mark, so a range with that flag
// goes on the location bar as well. update_marker_display compares a marker's parent with this
// result to decide whether its pair can be kept.
Container*
Editor::marker_group_for (Location const* l) const
{
	if (l->is_cd_marker () || (l->is_mark () && !l->is_section ())) {
		return _marker_group;
	}
	if (l->is_section ()) {
		return _arranger_marker_group ? _arranger_marker_group : _marker_group;
	}
	return _range_marker_group ? _range_marker_group : _marker_group;
}

// The hidden flag wins over every filter. After that a location is tested against the one filter
// bit of its kind; a section has no bit and is shown whenever it is not hidden. The masked value
// becomes true when it is not zero.
bool
Editor::location_kind_visible (Location const* l) const
{
	if (l->is_hidden ()) {
		return false;
	}
	if (l->is_mark ()) {
		if (l->is_section ()) {
			return true;
		}
		if (l->is_cd_marker ()) {
			return _visible_marker_types & CDMarks;
		}
		if (l->is_cue_marker ()) {
			return _visible_marker_types & CueMarks;
		}
		/* the scene flag alone makes no scene marker: it needs a change to send */
		if (l->is_scene () && l->scene_change ()) {
			return _visible_marker_types & SceneMarks;
		}
		return _visible_marker_types & LocationMarks;
	}
	if (l->is_auto_loop ()) {
		return _visible_range_types & LoopRange;
	}
	if (l->is_auto_punch ()) {
		return _visible_range_types & PunchRange;
	}
	if (l->is_session_range ()) {
		return _visible_range_types & SessionRange;
	}
	return _visible_range_types & OtherRange;
}

// Builds the pair for `l`, puts its markers in the flat list used for labels and zoom, connects
// the location's signals and stores the pair under the location's address. It does not lay out
// labels or bands; the callers do that afterwards, so that a full refresh does it once and not per
// location.
LocationMarkers*
Editor::add_new_location_internal (Location* l)
{
	const std::string colour = colour_name_of (l);
	const VelmorMarker::Type kind = kind_of (l);
	Container* group = marker_group_for (l);
	LocationMarkers* lam = new LocationMarkers;
	const bool session_range = l->is_session_range ();
	lam->start = new VelmorMarker (*this, *group, colour, session_range ? _("start") : l->name (), kind, l->start (), true);
	if (kind == VelmorMarker::CueMark) {
		lam->start->set_cue_index (l->cue_id ());
		lam->start->set_name (l->name ());
	}
	if (!l->is_mark ()) {
		lam->end = new VelmorMarker (*this, *group, colour, session_range ? _("end") : l->name (), end_kind_of (kind), l->end (), true);
	}
	for (VelmorMarker* m : { lam->start, lam->end }) {
		if (m) {
			_location_marker_list.push_back (m);
		}
	}
	/* what the class-wide signals do not tell: a new name, a new cue, a
	 * new kind; they come through the GUI's loop, after the change */
	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	// The handlers capture `l` and not the pair: each looks the pair up again and checks that the
	// location is still in the session, since a queued call may arrive after either has gone.
	l->NameChanged.connect (lam->connections, ZELT::invalidator (*this), [this, l] () { location_changed (l); }, loop);
	l->CueChanged.connect (lam->connections, ZELT::invalidator (*this), [this, l] () { location_changed (l); }, loop);
	l->FlagsChanged.connect (lam->connections, ZELT::invalidator (*this), [this, l] () { location_flags_changed (l); }, loop);
	if (location_kind_visible (l)) {
		lam->show ();
	} else {
		lam->hide ();
	}
	// toggle_marker_lines reaches only the pairs already in the map, so a new pair has to pick up
	// the present setting here.
	lam->set_show_lines (_show_marker_lines);
	if (_select_new_marker && l->is_mark ()) {
		/* the mark just added from a command */
		_select_new_marker = false;
		selection->set (lam->start);
	}
	auto i = _location_markers.find (l);
	if (i != _location_markers.end ()) {
		// A pair already stored for this location, for instance one of another kind, is replaced.
		// It must leave the flat list before it is deleted, or the label and zoom passes would
		// follow dangling pointers.
		forget_location_markers (i->second);
		delete i->second;
		i->second = lam;
	} else {
		_location_markers[l] = lam;
	}
	return lam;
}

// Drops the pair's markers from the flat list and from the entered-marker pointer. It neither
// deletes the pair nor takes it out of the map: the caller does both, and must call this first,
// while the marker pointers can still be read.
void
Editor::forget_location_markers (LocationMarkers* lam)
{
	for (VelmorMarker* m : { lam->start, lam->end }) {
		if (!m) {
			continue;
		}
		_location_marker_list.erase (std::remove (_location_marker_list.begin (), _location_marker_list.end (), m), _location_marker_list.end ());
		if (_entered_marker == m) {
			_entered_marker = 0;
		}
	}
}

// Brings the pairs in line with the session's list by marking and sweeping. With pairs for A and B
// and a session list of B and C, B is updated in place, C gets a new pair, and A, still not valid,
// is deleted. Locations that have gone are matched by address only and never read.
void
Editor::update_marker_display ()
{
	if (!_session || !_session->locations () || !_marker_group) {
		return;
	}
	Locations::LocationList ll = _session->locations ()->list_copy ();
	for (auto& p : _location_markers) {
		p.second->valid = false;
	}
	for (Location* l : ll) {
		auto i = _location_markers.find (l);
		// A pair is kept only if both its type and its bar still fit, because the update below
		// changes neither. Otherwise add_new_location_internal replaces it.
		if (i != _location_markers.end () && i->second->start->type () == kind_of (l) && i->second->start->parent_group () == marker_group_for (l)) {
			/* the same kind: follow the location */
			LocationMarkers* lam = i->second;
			lam->valid = true;
			if (lam->start->type () == VelmorMarker::CueMark) {
				lam->start->set_cue_index (l->cue_id ());
			}
			lam->set_name (l->name ());
			lam->set_position (l->start (), l->end ());
			lam->set_color (colour_name_of (l));
			if (location_kind_visible (l)) {
				lam->show ();
			} else {
				lam->hide ();
			}
			continue;
		}
		add_new_location_internal (l);
	}
	for (auto i = _location_markers.begin (); i != _location_markers.end ();) {
		if (!i->second->valid) {
			forget_location_markers (i->second);
			delete i->second;
			// Erasing returns the next entry, so the iterator is advanced by hand only in the
			// other branch.
			i = _location_markers.erase (i);
		} else {
			++i;
		}
	}
	update_marker_labels ();
	update_punch_range_view ();
	update_loop_range_view ();
	// Has to come after the loop above, which gives section markers their plain colour; this call
	// then paints them in the colour of their band.
	update_section_rects ();
	marker_selection_changed ();
}

// Hands `l` over to _temp_location, which lets go of the one it held before; null just empties it.
void
Editor::set_temp_location (Location* l)
{
	_temp_location.reset (l);
}

// Compares addresses only, so it may be asked about a location that has been deleted already. The
// handlers here rely on that and call it before they read anything from `l`.
bool
Editor::location_in_session (Location const* l) const
{
	if (!_session || !_session->locations ()) {
		return false;
	}
	bool found = false;
	_session->locations ()->apply ([l, &found] (Locations::LocationList const& ll) { found = std::find (ll.begin (), ll.end (), l) != ll.end (); });
	return found;
}

void
Editor::add_new_location (Location* l)
{
	if (!location_in_session (l) || !_marker_group) {
		/* taken away again before its news came */
		return;
	}
	LocationMarkers* lam = add_new_location_internal (l);
	// Both markers of a new pair are made in the same group, so only that bar's neighbours need
	// their label room worked out again.
	update_marker_labels (lam->start->parent_group ());
	if (l->is_auto_punch ()) {
		update_punch_range_view ();
	}
	if (l->is_auto_loop ()) {
		update_loop_range_view ();
	}
	/* the last section runs to the session's end */
	if (l->is_section () || l->is_session_range ()) {
		update_section_rects ();
	}
	marker_selection_changed ();
}

void
Editor::location_changed (Location* l)
{
	LocationMarkers* lam = find_location_markers (l);
	// Nothing may be read from `l` before this test: the call was queued, and the location can
	// have been removed in the meantime. The lookup above uses the address alone.
	if (!lam || !location_in_session (l)) {
		return;
	}
	lam->set_name (l->name ());
	if (l->is_mark () && l->is_cue_marker ()) {
		lam->start->set_cue_index (l->cue_id ());
	}
	lam->set_position (l->start (), l->end ());
	if (l->is_auto_loop ()) {
		update_loop_range_view ();
	} else if (l->is_auto_punch ()) {
		update_punch_range_view ();
	}
	update_marker_labels (lam->start->parent_group ());
	if (lam->end && lam->end->parent_group () != lam->start->parent_group ()) {
		update_marker_labels (lam->end->parent_group ());
	}
	if (l->is_section () || l->is_session_range ()) {
		update_section_rects ();
	}
}

void
Editor::location_flags_changed (Location* l)
{
	LocationMarkers* lam = find_location_markers (l);
	if (!lam || !location_in_session (l)) {
		return;
	}
	if (lam->start->type () != kind_of (l)) {
		/* another kind of marker: the refresh makes the right one */
		location_gone (l);
		// location_gone has deleted `lam` and, as `l` is still in the session, the refresh has
		// built a new pair for it. The code below would use the old pointer.
		return;
	}
	/* the bar its kind is shown on */
	Container* group = marker_group_for (l);
	for (VelmorMarker* m : { lam->start, lam->end }) {
		if (m && m->parent_group () != group) {
			// The old bar is noted before the move, because the markers left behind on it gain the
			// room this one gives up.
			Item* was = m->parent_group ();
			m->reparent (*group);
			update_marker_labels (was);
		}
	}
	// For a section this colour lasts only until update_section_rects, at the end, sets the one of
	// its band.
	lam->set_color (colour_name_of (l));
	/* the hidden flag alone: a location shown again is shown whatever its
	 * bar's filter (the filters apply when they are set) */
	if (l->is_hidden ()) {
		lam->hide ();
	} else {
		lam->show ();
	}
	update_marker_labels (group);
	update_punch_range_view ();
	update_loop_range_view ();
	update_section_rects ();
}

void
Editor::location_gone (Location* l)
{
	/* `l` may be deleted already: only its address is used */
	auto i = _location_markers.find (l);
	if (i != _location_markers.end ()) {
		// The pair leaves the map before the refresh, so update_marker_display does not find it.
		// If the location is still in the session it gets a fresh pair there; if not, it simply
		// disappears.
		LocationMarkers* lam = i->second;
		_location_markers.erase (i);
		forget_location_markers (lam);
		delete lam;
		update_marker_display ();
	} else {
		// Without a pair there is nothing to delete, but the bands and section rectangles are
		// drawn from the session and may still show the old state.
		update_loop_range_view ();
		update_punch_range_view ();
		update_section_rects ();
	}
}

// Collects the markers at or after `pos`, judging each end by itself. For a range from 100 to 500
// and a position of 300 only the end marker is added; at exactly 500 it still is. The loop, punch
// and session ranges never ripple. The playlist is not used.
void
Editor::get_markers_to_ripple (std::shared_ptr<Playlist>, timepos_t const& pos, std::vector<VelmorMarker*>& markers) const
{
	if (!_session || !_session->locations ()) {
		return;
	}
	/* markers ripple from the position itself */
	const timepos_t from = pos;
	Locations::LocationList const live = _session->locations ()->list_copy ();
	for (auto const& p : _location_markers) {
		Location const* l = p.first;
		// The search in the live list comes first so that the tests after it, which read the
		// location, are skipped for one that is no longer there.
		if (std::find (live.begin (), live.end (), l) == live.end () || l->is_auto_punch () || l->is_auto_loop () || l->is_session_range ()) {
			continue;
		}
		if (l->start () >= from) {
			markers.push_back (p.second->start);
		}
		if (p.second->end && l->end () >= from) {
			markers.push_back (p.second->end);
		}
	}
}

// The map is swapped out and the flat list emptied before the first pair is deleted, so a lookup
// made during the deletions finds no half-dead entries. The menus go too, with their pointers set
// to null so that they can be built anew and a second call does no harm.
void
Editor::clear_location_markers ()
{
	_entered_marker = 0;
	std::map<Location*, LocationMarkers*> pairs;
	pairs.swap (_location_markers);
	_location_marker_list.clear ();
	for (auto& p : pairs) {
		delete p.second;
	}
	if (_section_group) {
		_section_group->clear (true);
	}
	delete _marker_menu;
	_marker_menu = 0;
	delete _range_marker_menu;
	_range_marker_menu = 0;
	delete _ruler_menu;
	_ruler_menu = 0;
	_marker_menu_marker = 0;
}

LocationMarkers*
Editor::find_location_markers (Location* l) const
{
	auto i = _location_markers.find (l);
	return i == _location_markers.end () ? 0 : i->second;
}

namespace {

/* A location of the pairs may have been taken away (and deleted) by an undo
 * or a reload just now, while its removal from the canvas is still queued:
 * only one still in the session's list is looked at. */
bool
in_session (VELMOR::Session* s, Location const* l)
{
	if (!s || !s->locations ()) {
		return false;
	}
	Locations::LocationList const ll = s->locations ()->list_copy ();
	return std::find (ll.begin (), ll.end (), l) != ll.end ();
}

} // namespace

// Finds which location a marker belongs to and which end it is. It returns null for a marker of no
// pair and for one whose location has left the session. `is_start` is false in those cases, so
// test the returned pointer before trusting it.
Location*
Editor::find_location_from_marker (VelmorMarker* m, bool& is_start) const
{
	for (auto const& p : _location_markers) {
		// Only the pair that owns the marker is checked against the session, which saves copying
		// the list for each pair passed over.
		if ((p.second->start == m || p.second->end == m) && !in_session (_session, p.first)) {
			break;
		}
		if (p.second->start == m) {
			is_start = true;
			return p.first;
		}
		if (p.second->end == m) {
			is_start = false;
			return p.first;
		}
	}
	is_start = false;
	return 0;
}

VelmorMarker*
Editor::find_marker_from_location_id (ZELT::ID const& id, bool is_start) const
{
	if (!_session || !_session->locations ()) {
		return 0;
	}
	for (Location* l : _session->locations ()->list_copy ()) {
		if (l->id () != id) {
			continue;
		}
		auto p = _location_markers.find (l);
		if (p != _location_markers.end ()) {
			// Asking for the end of a mark gives null, as its pair has only a start.
			return is_start ? p->second->start : p->second->end;
		}
	}
	return 0;
}

// Sets both filters at once and applies them in one pass. Unlike the two setters that take a
// single type, it emits no signal.
void
Editor::set_visible_marker_types (uint32_t marks, uint32_t ranges)
{
	_visible_marker_types = marks;
	_visible_range_types = ranges;
	for (auto const& p : _location_markers) {
		if (location_kind_visible (p.first)) {
			p.second->show ();
		} else {
			p.second->hide ();
		}
	}
}

void
Editor::toggle_marker_lines ()
{
	_show_marker_lines = !_show_marker_lines;
	for (auto const& p : _location_markers) {
		p.second->set_show_lines (_show_marker_lines);
	}
}

/* ---- label room */

void
Editor::update_marker_labels ()
{
	for (Container* g : { _marker_group, _range_marker_group, _arranger_marker_group }) {
		if (g) {
			update_marker_labels (g);
		}
	}
}

// Works out, for the markers of one bar, how far each label may reach to either side. It must run
// again whenever a marker on the bar moves or joins or leaves it, and after a zoom, because the
// limits are in pixels.
void
Editor::update_marker_labels (Item* group)
{
	std::vector<VelmorMarker*> list;
	for (VelmorMarker* m : _location_marker_list) {
		if (m->parent_group () == group) {
			list.push_back (m);
		}
	}
	if (list.empty ()) {
		return;
	}
	/* by position; at one position the labels drawn on the left first */
	std::stable_sort (list.begin (), list.end (), [] (VelmorMarker* a, VelmorMarker* b) {
		if (a->position () != b->position ()) {
			return a->position () < b->position ();
		}
		return a->label_on_left () && !b->label_on_left ();
	});
	const double unlimited = COORD_MAX;
	for (size_t i = 0; i < list.size (); ++i) {
		VelmorMarker* m = list[i];
		const double x = time_to_pixel (m->position ());
		/* the nearest marker at another position on each side: markers at
		 * the same place do not leave each other unlimited room */
		double left = unlimited;
		// The index is tested before it is lowered, so the loop is safe with an unsigned type:
		// from 2 it visits 1 and 0, and from 0 it does not run.
		for (size_t j = i; j-- > 0;) {
			if (list[j]->position () != m->position ()) {
				const double d = x - time_to_pixel (list[j]->position ());
				// A neighbour whose label points away leaves the whole gap; one whose label points
				// into the gap shares it half and half. With labels on the right and markers at x
				// 100, 200 and 300, the middle one gets 50 on its left and 100 on its right.
				left = list[j]->label_on_left () ? d : d / 2;
				break;
			}
		}
		double right = unlimited;
		for (size_t j = i + 1; j < list.size (); ++j) {
			if (list[j]->position () != m->position ()) {
				const double d = time_to_pixel (list[j]->position ()) - x;
				right = list[j]->label_on_left () ? d / 2 : d;
				break;
			}
		}
		/* a loop and a punch range from one selection: their labels would be
		 * drawn over each other, so only the first is */
		if (!MarkerLabels::label_drawn (i, [&] (size_t j) { return list[j]->position (); }, [&] (size_t j) { return list[j]->label_on_left (); }, [&] (size_t j) { return list[j]->the_item ().visible (); })) {
			(m->label_on_left () ? left : right) = 0;
		}
		m->set_left_label_limit (left);
		m->set_right_label_limit (right);
	}
}

/* ---- bands */

void
Editor::update_loop_range_view ()
{
	if (!_session || !_loop_rect) {
		return;
	}
	Location* loop = _session->locations () ? _session->locations ()->auto_loop_location () : 0;
	/* the band marks the range being looped: only while loop play is on */
	if (loop && _session->get_play_loop ()) {
		_loop_rect->set_x0 (time_to_pixel (loop->start ()));
		_loop_rect->set_x1 (time_to_pixel (loop->end ()));
		_loop_rect->show ();
	} else {
		_loop_rect->hide ();
	}
}

void
Editor::update_punch_range_view ()
{
	if (!_session || !_punch_rect) {
		return;
	}
	Location* punch = _session->locations () ? _session->locations ()->auto_punch_location () : 0;
	const bool in = _session->config.get_punch_in ();
	const bool out = _session->config.get_punch_out ();
	if (punch && (in || out)) {
		// An edge that is switched off leaves the band open on that side. With only punch-in on
		// and the range starting at x 300, the band runs from 300 to the far end of the canvas;
		// with only punch-out on, it runs from 0 to the range's end.
		_punch_rect->set_x0 (in ? time_to_pixel (punch->start ()) : 0);
		_punch_rect->set_x1 (out ? time_to_pixel (punch->end ()) : COORD_MAX);
		_punch_rect->show ();
	} else {
		_punch_rect->hide ();
	}
}

// Rebuilds the section rectangles from nothing. Their x values are pixels worked out here, so a
// zoom, a moved section or a new session end each need another call.
void
Editor::update_section_rects ()
{
	if (!_session || !_section_group || !_session->locations ()) {
		return;
	}
	_section_group->clear (true);
	timepos_t start, end;
	std::vector<std::pair<timepos_t, Location*>> cache;
	Location* l = 0;
	bool alt = true;
	// Passing null starts the walk, and handing back the last section moves on to the next, until
	// null ends it. The colours alternate from the first: "arrangement rect alt", "arrangement
	// rect", then "alt" again.
	while ((l = _session->locations ()->next_section_iter (l, start, end, cache)) != 0) {
		const std::string colour = alt ? "arrangement rect alt" : "arrangement rect";
		alt = !alt;
		Rectangle* r = new Rectangle (_section_group, Rect (time_to_pixel (start), 1.0, time_to_pixel (end), _marker_row_height));
		r->set_name ("section " + l->name ());
		r->set_outline (false);
		r->set_fill_color (section_tint (colour));
		r->raise_to_top ();
		r->Event.connect ([this, l, r, colour] (GdkEvent* ev) { return section_rect_event (ev, l, r, colour); });
		/* the section's marker in its band's colour, so the two read as one */
		auto m = _location_markers.find (l);
		if (m != _location_markers.end ()) {
			m->second->set_color (colour);
		}
	}
}

/* ---- what the zoom changes */

void
Editor::reposition_location_markers ()
{
	for (VelmorMarker* m : _location_marker_list) {
		m->reposition ();
	}
	for (VelmorMarker* m : { (VelmorMarker*) _selection_start_marker, (VelmorMarker*) _selection_end_marker }) {
		if (m) {
			m->reposition ();
		}
	}
	// Follows the markers' new places: label room, bands and rectangles are all held in pixels,
	// and none of them moves along with a marker.
	update_marker_labels ();
	update_loop_range_view ();
	update_punch_range_view ();
	update_section_rects ();
	update_section_box ();
}

// While a tempo mapping is under way, moves the pairs to the places the session holds for them. A
// location for which it has none keeps its markers where they are. Only the markers move, so
// update_all_marker_lanes can put them back from the locations themselves.
void
Editor::place_held_location_markers ()
{
	if (!_session || !_in_tempo_mapping) {
		return;
	}
	for (auto const& p : _location_markers) {
		timepos_t start, end;
		if (_session->domain_bounce_place (p.first, start, end)) {
			p.second->set_position (start, end);
		}
	}
}

void
Editor::release_held_location_markers ()
{
	update_all_marker_lanes ();
}

void
Editor::update_all_marker_lanes ()
{
	/* every pair back at its location (a mark's pair has no end) */
	for (auto const& p : _location_markers) {
		p.second->set_position (p.first->start (), p.first->end ());
	}
	reposition_location_markers ();
}

/* ---- the bar filters */

void
Editor::set_visible_marker_types (MarkerBarType t)
{
	// The new filter is stored and applied before the signal goes out, so a listener finds the
	// markers already in their new state.
	_visible_marker_types = t;
	update_mark_and_range_visibility ();
	VisibleMarkerTypesChanged (); /* EMIT SIGNAL */
}

void
Editor::set_visible_range_types (RangeBarType t)
{
	_visible_range_types = t;
	update_mark_and_range_visibility ();
	VisibleRangeTypesChanged (); /* EMIT SIGNAL */
}

void
Editor::update_mark_and_range_visibility ()
{
	for (auto const& p : _location_markers) {
		if (location_kind_visible (p.first)) {
			p.second->show ();
		} else {
			p.second->hide ();
		}
	}
}

namespace {

// Matches one exact bit. A value with several bits set, such as cue and scene marks together,
// falls to the default and stands for the action that shows all.
const char*
marker_type_action (uint32_t t)
{
	switch (t) {
	case Editor::CueMarks: return "show-cue-markers";
	case Editor::SceneMarks: return "show-scene-markers";
	case Editor::CDMarks: return "show-cd-markers";
	case Editor::LocationMarks: return "show-location-markers";
	default: return "show-all-markers";
	}
}

const char*
range_type_action (uint32_t t)
{
	switch (t) {
	case Editor::PunchRange: return "show-punch-range";
	case Editor::LoopRange: return "show-loop-range";
	case Editor::SessionRange: return "show-session-range";
	case Editor::OtherRange: return "show-other-ranges";
	default: return "show-all-ranges";
	}
}

// An action that cannot be found counts as not active.
bool
radio_active (const char* name)
{
	Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action (X_("Rulers"), name, false);
	return a && a->get_active ();
}

} // namespace

void
Editor::show_marker_type (MarkerBarType t)
{
	/* the action switched off announces itself too: only the active one counts */
	if (radio_active (marker_type_action (t))) {
		set_visible_marker_types (t);
	}
}

void
Editor::show_range_type (RangeBarType t)
{
	if (radio_active (range_type_action (t))) {
		set_visible_range_types (t);
	}
}

/* ---- selection markers */

void
Editor::build_selection_markers ()
{
	_selection_ruler_group = new Container (cursor_scroll_group);
	_selection_ruler_group->set_name ("Canvas Selection Ruler");
	_selection_start_marker = new SelectionMarker (*this, *_selection_ruler_group, "selection rect", VelmorMarker::SelectionStart);
	_selection_end_marker = new SelectionMarker (*this, *_selection_ruler_group, "selection rect", VelmorMarker::SelectionEnd);
	// Both stay hidden until update_selection_markers finds a selection to mark.
	_selection_start_marker->hide ();
	_selection_end_marker->hide ();
	_selection_ruler_group->raise_to_top ();
}

void
Editor::update_selection_markers ()
{
	update_section_box ();
	if (!_selection_start_marker) {
		return;
	}
	timepos_t s, e;
	const bool some = get_selection_extents (s, e);
	if (some) {
		_selection_start_marker->set_position (s);
		if (_selection_end_marker && !e.is_zero ()) {
			// An end at zero is not taken over, and the end marker keeps the place it had.
			_selection_end_marker->set_position (e);
		}
		_selection_start_marker->show ();
		_selection_end_marker->show ();
	} else {
		_selection_start_marker->hide ();
		_selection_end_marker->hide ();
	}
	// Both commands work on the selected span, so they can be used only while there is one. A name
	// without an action is passed over.
	for (const char* name : { "cut-paste-section", "copy-paste-section" }) {
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (X_("Editor"), name, false)) {
			a->set_sensitive (some);
		}
	}
}

void
Editor::toggle_cue_behavior ()
{
	/* the option tells its watchers (the cue buttons, the mini locator) itself */
	if (_session) {
		// The exclusive-or flips the FollowCues bit and leaves the other bits as they were; the
		// cast turns the integer result back into the option's type.
		_session->config.set_cue_behavior (VELMOR::CueBehavior (_session->config.get_cue_behavior () ^ VELMOR::FollowCues));
	}
}

/* on the lowest time ruler shown, while the option lets it show */
void
Editor::layout_selection_ruler ()
{
	if (!_selection_ruler_group) {
		return;
	}
	// The lowest edge among the rulers shown; a negative row position means that a ruler is not
	// shown. With rows at 0 and 20 and a bar height of 20 the result is 40, and the group is
	// placed at 30. It stays at -1 when none of the four is shown, and the group is then hidden.
	double bottom = -1;
	for (RulerRow r : { RulerMinsec, RulerTimecode, RulerSamples, RulerBBT }) {
		const double y = ruler_row_y (r);
		if (y >= 0) {
			bottom = std::max (bottom, y + timebar_height);
		}
	}
	if (bottom < 0 || !UIConfiguration::instance ().get_show_selection_marker ()) {
		_selection_ruler_group->hide ();
		return;
	}
	/* the corners are three quarters of a mark high and hang from here */
	_selection_ruler_group->set_y_position (bottom - 10);
	_selection_ruler_group->show ();
}

// Takes presses of the first and third buttons and returns true for those. Other events, and
// presses without a session, are left for someone else to handle.
bool
Editor::canvas_selection_marker_event (GdkEvent* ev, VelmorCanvas::Item* item)
{
	if (ev->type != GDK_BUTTON_PRESS || !_session) {
		return false;
	}
	if (ev->button.button == 1) {
		/* the edge nearer the press follows the pointer */
		_drags->set (new SelectionMarkerDrag (*this, item), ev);
		return true;
	}
	if (ev->button.button == 3) {
		// A press left of the start would give a negative sample, so it is held at 0 before it is
		// snapped. snap_to changes `where` in place, and the menu opens for the snapped position.
		timepos_t where (std::max<samplepos_t> (0, canvas_event_sample (ev)));
		snap_to (where);
		popup_ruler_menu (where, SelectionMarkerItem);
		return true;
	}
	return false;
}
