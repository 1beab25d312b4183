/*
 * Collects a freehand stroke as points of time and height while drawing it as a poly line. Each
 * motion goes through maybe_add_point (), which snaps the pointer and then ignores it, appends it
 * or puts it in place of the last point. _points and the line's own points are changed in step, so
 * they must stay equal in number. finished () leaves _points running forward in time.
 */
#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>

#include "zedor2ezu/keyboard.h"

#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/freehand_line_drag.h"

using namespace VelmorCanvas;
using Temporal::timepos_t;

FreehandLineDrag::FreehandLineDrag (EditingContext& ec, Item* parent, Rectangle& area, bool x_in_area, Temporal::TimeDomain td)
	: Drag (ec, &area, td, 0, true)
	, _parent_item (parent)
	, _area (area)
	, _stroke (0)
	, _x_in_area (x_in_area)
	, _heading (0)
	, _last_column (0)
	, _snapped (false)
	, _break_requested (false)
	, _stroke_start (-1, -1)
{
}

FreehandLineDrag::~FreehandLineDrag ()
{
	// Null when the press never became a drag, which delete accepts.
	delete _stroke;
}

void
FreehandLineDrag::motion (GdkEvent* ev, bool first_move)
{
	if (first_move) {
		_stroke = new PolyLine (_parent_item ? _parent_item : &_area);
		_stroke->set_ignore_events (true);
		_stroke->set_outline_width (2.0);
		_stroke->set_outline_color (UIConfiguration::instance ().color ("automation line"));
		_stroke->raise_to_top ();
		_heading = 0;
		_last_column = -1;
		// The stroke begins at the time of the press, not where the threshold was passed; its
		// height still comes from this event.
		maybe_add_point (ev, _unsnapped_grab_time, true);
		return;
	}
	maybe_add_point (ev, _manager ? _manager->current_pointer_time () : adjusted_current_time (ev, false), false);
}

void
FreehandLineDrag::maybe_add_point (GdkEvent* ev, timepos_t const& cpos, bool first)
{
	timepos_t pos (cpos);
	_editing_context.snap_to_with_modifier (pos, ev, Temporal::RoundNearest, SnapToAny_Visual, true);
	/* whether snapping moved any point: a line on the grid is kept as drawn,
	 * a free one is thinned */
	_snapped = _snapped || (!(pos.is_zero () && cpos.is_zero ()) && pos != cpos);

	const double x = _editing_context.time_to_pixel (pos);
	if (_last_column == -1) {
		_last_column = (int32_t) x;
	}
	const Rect r = _area.item_to_canvas (_area.get ());
	/* x is the timeline's; the area's left edge lies at a canvas x, which
	 * is past the timeline's start by the context's origin */
	const double xa = _x_in_area ? x + _editing_context.timeline_origin () - r.x0 : x;
	/* the pointer's height inside the area, from the event itself */
	double ex = 0, ey = 0;
	gdk_event_get_coords (ev, &ex, &ey);
	const double y = _area.window_to_item (Duple (ex, ey)).y - _area.get ().y0;
	if (_points.empty ()) {
		_stroke_start = Duple (x + _editing_context.timeline_origin (), y);
	}
	const double h = r.y1 - r.y0;
	// Together with the lower bound on yv this keeps the height inside the area: with h 80, a y of
	// 95 becomes 80 and a y of -5 becomes 0.
	const double yc = std::min (y, h);
	guint state = 0;
	gdk_event_get_state (ev, (GdkModifierType*) &state);
	// The button held for drawing shows in the state as well, so its bits are cleared before the
	// modifier is compared.
	state &= ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	const bool straight = Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier);
	const int32_t d = x > _last_column ? 1 : (x < _last_column ? -1 : 0);

	bool replaced = false;
	bool keep_column = false;
	// The direction is fixed by the first sideways step. A straight line of at most two points may
	// still swing to the other side of its start.
	if (_heading == 0 || (straight && _stroke->get ().size () <= 2)) {
		_heading = d;
	} else if (d != 0 && d != _heading) {
		/* against the drawing direction: nothing */
		return;
	}
	// A straight line, or a move within the same column, replaces the last point instead of adding
	// one. The first point is never replaced. _last_column then stays where it was, so a straight
	// line can be shortened again without counting as a turn.
	if (straight || d == 0) {
		if (_stroke->get ().size () >= 2) {
			keep_column = true;
			if (_break_requested) {
				/* a corner: the last point stays */
				_break_requested = false;
			} else {
				Points p = _stroke->get ();
				p.pop_back ();
				_stroke->set (p);
				_points.pop_back ();
				replaced = true;
			}
		}
	} else {
		/* a new column: only inside the area */
		if (d > 0 && !(xa < r.x1 - r.x0)) {
			return;
		}
		if (d < 0 && !(xa >= 0)) {
			return;
		}
	}

	const double yv = std::max (yc, 0.0);
	bool added = false;
	// Neighbouring points never share a time. A replaced point is already gone here, so a change
	// of height alone still gets through.
	if (_points.empty () || pos != _points.back ().when) {
		Points p = _stroke->get ();
		p.push_back (Duple (xa, yv));
		_stroke->set (p);
		_points.push_back (Noktal::ControlList::OrderedPoint (pos, yv));
		added = true;
	}
	if (added || replaced) {
		const double cx = x + _editing_context.timeline_origin ();
		if (straight && !first) {
			line_extended (_stroke_start, Duple (cx, yv), _area, cx);
		} else {
			// The first point has no column before it and passes -1 instead.
			point_added (Duple (cx, yv), _area, first ? -1.0 : _editing_context.timeline_origin () + _last_column);
		}
	}
	if (!keep_column) {
		_last_column = (int32_t) x;
	}
}

void
FreehandLineDrag::finished (GdkEvent*, bool movement_occurred)
{
	/* drawn leftwards: the points still run forward in time */
	if (movement_occurred && !_points.empty () && _points.back ().when < _points.front ().when) {
		std::reverse (_points.begin (), _points.end ());
	}
}

bool
FreehandLineDrag::mid_drag_key_event (GdkEventKey* ev)
{
	if (ev->type == GDK_KEY_PRESS && (ev->keyval == GDK_KEY_Alt_L || ev->keyval == GDK_KEY_Alt_R)) {
		// The request waits for the next motion that would replace the last point; that point then
		// stays as a corner.
		_break_requested = true;
		return true;
	}
	return false;
}
