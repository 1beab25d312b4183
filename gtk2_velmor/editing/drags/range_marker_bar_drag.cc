/*
 * Sweeps out a time span and adds it to the session as a range or skip marker. The span is kept in
 * the editor's temp location: start_grab () makes sure there is one, motion () sets it, show_span
 * () draws it and finished () reads it back to make the new location. A click instead selects
 * between the marks on either side, as time or as objects depending on the mouse mode.
 */
#include <algorithm>
#include <limits>

#include <gtkmm/window.h>

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/context/selection.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/range_marker_bar_drag.h"
#include "editing/editor/editor.h"

using namespace Temporal;

RangeMarkerBarDrag::RangeMarkerBarDrag (Editor& e, VelmorCanvas::Item* i, Operation op)
	: EditorDrag (e, i, e.time_domain (), 0, true)
	, _op (op)
	, _rect (0)
	, _drag_band (0)
{
	_copy = false;
	/* the editor's own span on the range bar */
	_rect = e.range_drag_rect ();
	if (e.time_line_group ()) {
		/* down over every row: as tall as the screen can be */
		int h = 0;
		if (Gtk::Window* top = e.current_toplevel ()) {
			if (top->get_window ()) {
				h = Zedor2ezu::physical_screen_height (top->get_window ());
			}
		}
		// Used when there is no toplevel, its window does not exist yet, or the screen reports no
		// height.
		if (h <= 0) {
			h = 4096;
		}
		_drag_band = new VelmorCanvas::Rectangle (e.time_line_group (), VelmorCanvas::Rect (0, 0, 0, h));
		_drag_band->set_name ("range drag band");
		_drag_band->set_fill_color (UIConfiguration::instance ().color ("range drag rect"));
		_drag_band->set_outline_color (UIConfiguration::instance ().color ("range drag rect"));
		// The band covers the rows, so it must not take pointer events meant for what lies under
		// it.
		_drag_band->set_ignore_events (true);
		_drag_band->hide ();
	}
}

RangeMarkerBarDrag::~RangeMarkerBarDrag ()
{
	// Only the band is the drag's own; _rect is borrowed from the editor and must outlive the
	// drag.
	delete _drag_band;
}

void
RangeMarkerBarDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	VELMOR::Session* s = _editor.session ();
	// Without a session this returns before the base class starts the grab.
	if (!s) {
		return;
	}
	// The temp location stays with the editor and is used again by later drags.
	if (!_editor.temp_location ()) {
		_editor.set_temp_location (new VELMOR::Location (*s));
	}
	/* the copy modifier only asks for more movement before the drag starts */
	_copy = Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::CopyModifier);
	Drag::start_grab (e, _editor.cursors ().i_beam);
	show_verbose_cursor_time (adjusted_current_time (e));
}

void
RangeMarkerBarDrag::show_span (bool show_them)
{
	// With show_them false only the edges move, and whether the rectangles are visible stays as it
	// was.
	VELMOR::Location* t = _editor.temp_location ();
	if (!t) {
		return;
	}
	const double x0 = _editor.time_to_pixel (t->start ());
	const double x1 = _editor.time_to_pixel (t->end ());
	if (_rect) {
		_rect->set_x0 (x0);
		_rect->set_x1 (x1);
		if (show_them) {
			_rect->show ();
		}
	}
	if (_drag_band) {
		_drag_band->set_x0 (x0);
		_drag_band->set_x1 (x1);
		if (show_them) {
			_drag_band->show ();
			_drag_band->raise_to_top ();
		}
	}
}

void
RangeMarkerBarDrag::motion (GdkEvent* e, bool first_move)
{
	VELMOR::Location* t = _editor.temp_location ();
	if (!t) {
		return;
	}
	const timepos_t p = adjusted_current_time (e);
	// The side is decided by the unsnapped grab time, but the span begins or ends at the snapped
	// one. On a one-beat grid, a grab at beat 4.3 snaps to 4: a pointer at 7 gives 4 to 7, and a
	// pointer at 2 gives 2 to 4.
	timepos_t g = _grab_time;
	_editor.snap_to (g, RoundNearest, SnapToAny_Visual, false);
	const timepos_t start = p < _grab_time ? p : g;
	const timepos_t end = p < _grab_time ? g : p;
	if (first_move) {
		t->set (start, end);
		show_span (true);
	}
	/* an empty span changes nothing */
	if ((!start.is_zero () || !end.is_zero ()) && start != end) {
		t->set (start, end);
		show_span (false);
	}
	show_verbose_cursor_time (p);
}

void
RangeMarkerBarDrag::finished (GdkEvent* e, bool movement_occurred)
{
	VELMOR::Session* s = _editor.session ();
	if (movement_occurred) {
		// One more motion takes in the release position before the span is read.
		motion (e, false);
		if (_drag_band) {
			_drag_band->hide ();
		}
		if (_rect) {
			_rect->hide ();
		}
		VELMOR::Location* t = _editor.temp_location ();
		// A span without positive length adds no marker.
		if (s && t && t->end () > t->start ()) {
			VELMOR::Session* session = s;
			const timepos_t start = t->start ();
			const timepos_t end = t->end ();
			const bool skip = _op == NewSkipRange;
			std::string name;
			s->locations ()->next_available_name (name, skip ? _("skip") : _("unnamed"));
			const VELMOR::Location::Flags flags = skip ? VELMOR::Location::Flags (VELMOR::Location::IsRangeMarker | VELMOR::Location::IsSkip) : VELMOR::Location::IsRangeMarker;
			// The command captures copies of the times, name and flags, so it does not depend on
			// the temp location, which the next drag overwrites.
			_editor.locations_command (skip ? _("new skip marker") : _("new range marker"), [session, start, end, name, flags] () {
				session->locations ()->add (new VELMOR::Location (*session, start, end, name, flags, 0), true);
			});
		}
	} else if (s) {
		/* a click: what lies between the marks on either side of it */
		timepos_t before, after;
		// A result of timepos_t::max means there is no mark on that side, and the session's end or
		// start stands in. With marks at beats 4 and 12, a click at 7 gives 4 to 12.
		s->locations ()->marks_either_side (_grab_time, before, after);
		if (after == timepos_t::max (after.time_domain ())) {
			after = s->current_end ();
		}
		if (before == timepos_t::max (before.time_domain ())) {
			before = s->current_start ();
		}
		switch (_editor.current_mouse_mode ()) {
		case Editing::MouseRange:
			_editor.get_selection ().set (before, after);
			break;
		case Editing::MouseObject:
			// Zero to the largest float spans the full height, so only time limits what is
			// selected.
			_editor.select_all_within (before, after, 0, std::numeric_limits<float>::max (), _editor.selectable_owners (), VELMOR::SelectionSet, false);
			break;
		default:
			break;
		}
	}
	if (_manager) {
		_manager->stop_autoscroll ();
	}
}

void
RangeMarkerBarDrag::aborted (bool movement_occurred)
{
	// The rectangles are first shown by motion (), so without movement there is nothing to hide.
	if (movement_occurred) {
		if (_drag_band) {
			_drag_band->hide ();
		}
		if (_rect) {
			_rect->hide ();
		}
	}
}
