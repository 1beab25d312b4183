#include <algorithm>
#include <set>

#include "zelt/memento_command.h"

#include "velmor/session/location.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/drags/marker_drag.h"
#include "editing/context/selection.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"

using namespace Temporal;

MarkerDrag::MarkerDrag (Editor& e, VelmorCanvas::Item* i, VelmorMarker* m)
	: TimelinePointDrag (e, i, e.time_domain (), 0, true)
	, _marker (m)
	, _selection_touched (false)
	, _gone (false)
{
}

MarkerDrag::~MarkerDrag ()
{
	for (auto i = _suspended.rbegin (); i != _suspended.rend (); ++i) {
		(*i)->resume_signals ();
	}
}

timepos_t
MarkerDrag::marker_time (VelmorMarker* m) const
{
	bool is_start = false;
	VELMOR::Location* l = _editor.find_location_from_marker (m, is_start);
	if (!l) {
		return m->position ();
	}
	return is_start ? l->start () : l->end ();
}

void
MarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	bool is_start = false;
	if (!_editor.find_location_from_marker (_marker, is_start)) {
		/* the marker of a location just taken away, still on the canvas
		 * until its removal runs: nothing to select, move or locate to */
		_gone = true;
		return;
	}
	const timepos_t pos = marker_time (_marker);
	show_verbose_cursor_time (pos);
	show_view_preview (pos + _video_offset);
	setup_snap_delta (pos);

	Selection& sel = _editor.get_selection ();
	switch (VelmorKeyboard::selection_type (e->button.state)) {
	case VELMOR::SelectionExtend: {
		/* the markers of every location that starts between the selected
		 * markers and this one (with none selected, from the start of the
		 * session's time), both of a range's */
		timepos_t s = sel.markers.empty () ? timepos_t (pos.time_domain ()) : pos, t = pos;
		for (VelmorMarker* m : sel.markers) {
			s = std::min (s, m->position ());
			t = std::max (t, m->position ());
		}
		if (t < timepos_t::max (t.time_domain ())) {
			/* (a location just at the far end too) */
			t = t.increment ();
		}
		VELMOR::Locations::LocationList found;
		if (VELMOR::Session* session = _editor.session ()) {
			session->locations ()->find_all_between (s, t, found, VELMOR::Location::Flags (0));
		}
		std::list<VelmorMarker*> add;
		for (VELMOR::Location* l : found) {
			if (LocationMarkers* lm = _editor.find_location_markers (l)) {
				if (lm->start) {
					add.push_back (lm->start);
				}
				if (lm->end) {
					add.push_back (lm->end);
				}
			}
		}
		if (!add.empty ()) {
			sel.add (add);
			_selection_touched = true;
		}
		break;
	}
	case VELMOR::SelectionSet:
		if (!sel.selected (_marker)) {
			sel.set (_marker);
			_selection_touched = true;
		}
		break;
	default:
		break;
	}

	std::list<VelmorMarker*> markers (sel.markers.begin (), sel.markers.end ());
	if (std::find (markers.begin (), markers.end (), _marker) == markers.end ()) {
		markers.push_back (_marker);
	}
	for (VelmorMarker* m : markers) {
		bool is_start = false;
		VELMOR::Location* l = _editor.find_location_from_marker (m, is_start);
		if (!l) {
			continue;
		}
		l->suspend_signals ();
		_suspended.push_back (l);
		_moving.push_back (Moving { l, m, is_start ? l->start () : l->end () });
	}
}

void
MarkerDrag::motion (GdkEvent* e, bool)
{
	if (_gone) {
		return;
	}
	const timecnt_t sd = snap_delta (e->button.state);
	const timepos_t newpos = adjusted_time (_manager->current_pointer_time () + sd, e).earlier (sd);
	const timepos_t ref = marker_time (_marker);
	const timecnt_t delta = ref.distance (newpos);

	/* nothing before zero: the earliest marker stops there */
	timecnt_t d = delta;
	for (Moving const& m : _moving) {
		if (m.location->locked ()) {
			continue;
		}
		const timepos_t np = m.start + d;
		if (np.is_negative ()) {
			d = m.start.distance (timepos_t (m.start.time_domain ()));
		}
	}
	const bool push = Zedor2ezu::Keyboard::modifier_state_contains (e->button.state, VelmorKeyboard::push_points_modifier ());
	std::set<VELMOR::Location*> ranges;
	for (Moving const& m : _moving) {
		if (m.location->locked ()) {
			continue;
		}
		timepos_t p = m.start + d;
		if (m.location->is_cue_marker ()) {
			/* cues start on the grid: never on another marker or the playhead */
			_editor.snap_to_with_modifier (p, e, RoundNearest, SnapToGrid_Scaled, false);
		}
		if (m.location->is_mark ()) {
			m.marker->set_position (p);
			continue;
		}
		if (!ranges.insert (m.location).second) {
			/* (a range dragged by both its markers is placed once) */
			continue;
		}
		/* a range shows on the way what the release makes of it: one end
		 * moved, the whole range moved, or both ends at the pointer */
		timepos_t rs, re;
		range_after (m, p, push, rs, re);
		if (LocationMarkers* lm = _editor.find_location_markers (m.location)) {
			lm->set_position (rs, re);
		} else {
			m.marker->set_position (p);
		}
	}
	show_verbose_cursor_time (_marker->position ());
	show_view_preview (_marker->position () + _video_offset);
	_editor.set_snapped_cursor_position (_marker->position ());
}

void
MarkerDrag::range_after (Moving const& m, timepos_t const& np, bool push, timepos_t& rs, timepos_t& re) const
{
	bool is_start = false;
	_editor.find_location_from_marker (m.marker, is_start);
	VELMOR::Location const* l = m.location;
	const bool both = std::count_if (_moving.begin (), _moving.end (), [&m] (Moving const& o) { return o.location == m.location; }) > 1;
	rs = l->start ();
	re = l->end ();
	if (both || push) {
		timecnt_t shift = (is_start ? l->start () : l->end ()).distance (np);
		if ((l->start () + shift).is_negative ()) {
			/* a whole range stops at zero, keeping its length */
			shift = l->start ().distance (timepos_t (l->start ().time_domain ()));
		}
		rs = l->start () + shift;
		re = l->end () + shift;
	} else if (is_start) {
		if (np < l->end ()) {
			rs = np;
		} else if (np > timepos_t () && !l->is_session_range ()) {
			rs = re = np;
		}
	} else {
		if (np > l->start ()) {
			re = np;
		} else if (np > timepos_t () && !l->is_session_range ()) {
			rs = re = np;
		}
	}
}

void
MarkerDrag::finished (GdkEvent* e, bool movement_occurred)
{
	VELMOR::Session* s = _editor.session ();
	if (!s || _gone) {
		return;
	}
	if (!movement_occurred) {
		if (_double_click) {
			_editor.edit_marker (_marker, true);
			return;
		}
		Selection& sel = _editor.get_selection ();
		switch (VelmorKeyboard::selection_type (e->button.state)) {
		case VELMOR::SelectionToggle:
			sel.toggle (_marker);
			break;
		case VELMOR::SelectionSet:
			if (sel.selected (_marker) && sel.markers.size () > 1) {
				sel.set (_marker);
			}
			break;
		default:
			break;
		}
		const Editing::MarkerClickBehavior b = _editor.marker_click_behavior ();
		/* a session that follows an external transport is not located from here */
		const bool locates = b == Editing::MarkerClickLocate || (b == Editing::MarkerClickLocateWhenStopped && !s->transport_rolling ());
		if (locates && !s->config.get_external_sync ()) {
			if (_editor.edit_point () != Editing::EditAtSelectedMarker) {
				s->request_locate (marker_time (_marker).samples (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
			}
		}
		return;
	}

	VELMOR::Locations* locs = s->locations ();
	XMLNode& before = locs->get_state ();
	bool applied = false;
	for (Moving const& m : _moving) {
		if (m.location->locked ()) {
			continue;
		}
		if (!applied) {
			s->begin_reversible_command (_("move marker"));
			applied = true;
		}
		const timepos_t np = m.marker->position ();
		if (m.location->is_mark ()) {
			m.location->set_start (np);
		} else {
			bool is_start = false;
			_editor.find_location_from_marker (m.marker, is_start);
			/* a range moves whole when both its markers are dragged (or
			 * with the push-points modifier); dragged by one of them,
			 * only that end moves */
			const bool both = std::count_if (_moving.begin (), _moving.end (), [&m] (Moving const& o) { return o.location == m.location; }) > 1;
			const bool push = Zedor2ezu::Keyboard::modifier_state_contains (e->button.state, VelmorKeyboard::push_points_modifier ());
			if (both || push) {
				if (!both || is_start) {
					/* (the range's other marker would move it a second time) */
					const timecnt_t shift = (is_start ? m.location->start () : m.location->end ()).distance (np);
					m.location->set (m.location->start () + shift, m.location->end () + shift);
				}
			} else if (is_start) {
				if (np < m.location->end ()) {
					m.location->set_start (np);
				} else if (np > timepos_t () && !m.location->is_session_range ()) {
					/* a start dragged past the end collapses the range at the pointer */
					m.location->set_end (np);
					m.location->set_start (np);
				}
			} else {
				if (np > m.location->start ()) {
					m.location->set_end (np);
				} else if (np > timepos_t () && !m.location->is_session_range ()) {
					/* and an end dragged before the start likewise */
					m.location->set_start (np);
					m.location->set_end (np);
				}
			}
			if (m.location->is_session_range ()) {
				s->set_session_range_is_free (false);
			}
		}
	}
	if (applied) {
		XMLNode& after = locs->get_state ();
		s->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &after));
		s->commit_reversible_command ();
	} else {
		delete &before;
	}
}

void
MarkerDrag::aborted (bool)
{
	for (Moving const& m : _moving) {
		m.marker->set_position (m.start);
		/* a range's other marker may have gone along */
		if (!m.location->is_mark ()) {
			if (LocationMarkers* lm = _editor.find_location_markers (m.location)) {
				lm->set_position (m.location->start (), m.location->end ());
			}
		}
	}
}
