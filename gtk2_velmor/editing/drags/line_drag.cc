/*
 * Turns vertical pointer movement into a new height for one automation segment and records the
 * result as an undo step. setup () looks up the points on either side of the press and must
 * succeed before start_grab (), which reads both. Motion events feed a running offset, and the
 * line is redrawn from grab height plus offset. The list is written at release, between the two
 * state snapshots the undo command takes.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "zelt/memento_command.h"

#include "noktal/control_list.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/poly_line.h"

#include "app/shell/keyboard.h"
#include "zedor2ezu/keyboard.h"

#include "text/i18n.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/line_drag.h"

using namespace Temporal;

LineDrag::LineDrag (EditingContext& e, VelmorCanvas::Item* i, AutomationLine* l, ClickFunctor click)
	: Drag (e, i, AudioTime, 0, true)
	, _list (l ? l->the_list () : std::shared_ptr<VELMOR::AutomationList> ())
	, _before (0)
	, _line (l)
	, _click (click)
	, _before_point (0)
	, _after_point (0)
	, _fixed_grab_y (0)
	, _cumulative_y_drag (0)
{
}

LineDrag::~LineDrag ()
{
	delete _before;
}

bool
LineDrag::setup (GdkEvent* e)
{
	if (!_list || !_line) {
		return false;
	}
	const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (e->button.x, e->button.y));
	return _line->control_points_adjacent (std::floor (p.x * _editing_context.get_current_zoom ()), _before_point, _after_point);
}

void
LineDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	/* the segment's height under the press */
	const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (e->button.x, e->button.y));
	ControlPoint* b = _line->nth (_before_point);
	ControlPoint* a = _line->nth (_after_point);
	const double xb = b->get_x (), yb = b->get_y ();
	const double xa = a->get_x (), ya = a->get_y ();
	// Linear interpolation between the two points: with b at (100, 40), a at (200, 20) and the
	// press at x 150, this gives 20 + 50 * 20 / 100 = 30. Points at the same x would divide by
	// zero, so b's height is used.
	_fixed_grab_y = xa > xb ? ya + (xa - p.x) * (yb - ya) / (xa - xb) : yb;
	show_verbose_cursor_text (_line->get_verbose_cursor_string (_line->fraction_of_y (_fixed_grab_y)));
}

void
LineDrag::line_motion (GdkEvent* e, bool first_move)
{
	guint state = 0;
	if (e && e->type == GDK_MOTION_NOTIFY) {
		state = e->motion.state;
	} else if (e && (e->type == GDK_BUTTON_PRESS || e->type == GDK_BUTTON_RELEASE)) {
		state = e->button.state;
	}
	// The match below is exact, so a held mouse button left in the state would keep the modifier
	// from being recognised.
	state &= ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	double dy = current_pointer_y () - _last_pointer_y;
	if (VelmorKeyboard::fine_adjust_modifier () && Zedor2ezu::Keyboard::modifier_state_equals (state, VelmorKeyboard::fine_adjust_modifier ())) {
		dy *= 0.1;
	}
	// Summing the steps lets the modifier change mid-drag without a jump: 10 pixels plain and 10
	// fine make 11.
	_cumulative_y_drag += dy;
	if (first_move) {
		_before = &_list->get_state ();
		_line->start_drag_line (_before_point, _after_point, (float) _line->fraction_of_y (_fixed_grab_y));
	}
	double cy = _fixed_grab_y + _cumulative_y_drag;
	// Canvas y grows downwards, so fraction 1.0 is the smaller bound. The offset itself is not
	// clamped: after overshooting by 30 pixels the pointer must come back 30 before the line
	// moves.
	cy = std::max (_line->y_of_fraction (1.0), std::min (_line->y_of_fraction (0.0), cy));
	const std::pair<float, float> r = _line->drag_motion (timecnt_t ((samplepos_t) 0), (float) _line->fraction_of_y (cy), true, false);
	ControlPoint* first = _line->nth (_before_point);
	show_verbose_cursor_text (_line->get_verbose_cursor_relative_string (_line->fraction_of_y (first->get_y ()), r.second));
}

void
LineDrag::motion (GdkEvent* e, bool first_move)
{
	line_motion (e, first_move);
}

void
LineDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred) {
		if (_click) {
			_click (e, _grab_time, e ? e->button.y : 0.0);
		}
		return;
	}
	line_motion (e, false);
	ZELT::HistoryOwner* h = _editing_context.history ();
	if (!_line->drag_changes_list ()) {
		/* dragged back to where it was: no step that undoes nothing */
		_line->end_drag_aborted ();
		delete _before;
		_before = 0;
		return;
	}
	// Without a history the edit still goes into the list, and the destructor frees the snapshot.
	if (!h || !_before) {
		_line->end_drag (false);
		return;
	}
	/* the step is open while the line writes: it may add to it */
	h->begin_reversible_command (_("automation range move"));
	_line->end_drag (false);
	XMLNode* after = &_list->get_state ();
	h->add_command (_line->memento_command (_before, after));
	// The command has the snapshot now; clearing the pointer keeps the destructor from deleting
	// it.
	_before = 0;
	h->commit_reversible_command ();
	if (VELMOR::Session* s = _editing_context.session ()) {
		s->set_dirty ();
	}
}

void
LineDrag::aborted (bool)
{
	/* the list never changed: the line shows it again */
	_line->end_drag_aborted ();
}
