/*
 * Moves the two points around the press vertically, in one of two modes chosen by the constructor.
 * With an AutomationLine, the line object carries the drag and the list is written when the drag
 * ends; with a region view, motion writes the envelope directly while it is frozen. setup must
 * have returned true before start_grab, which uses the points it found. _before holds the list's
 * earlier state for undo and belongs to the drag until a command takes it.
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

#include "app/keyboard.h"
#include "zedor2ezu/keyboard.h"

#include "config/i18n.h"
#include "editing/audio_region_view.h"
#include "editing/automation_line.h"
#include "editing/control_point.h"
#include "editing/drag_manager.h"
#include "editing/editor.h"
#include "editing/line_drag.h"

using namespace Temporal;

LineDrag::LineDrag (Editor& e, VelmorCanvas::Item* i, AudioRegionView* v)
	: EditorDrag (e, i, AudioTime, 0, true)
	, _view (v)
	, _list (v->audio_region ()->envelope ())
	, _before (0)
	, _before_index (0)
	, _f0 (0)
	, _f1 (0)
	, _frozen (false)
	, _line (0)
	, _before_point (0)
	, _after_point (0)
	, _fixed_grab_y (0)
	, _cumulative_y_drag (0)
{
}

// A null line leaves both _line and _list empty, and setup then refuses the drag.
LineDrag::LineDrag (Editor& e, VelmorCanvas::Item* i, AutomationLine* l, ClickFunctor click)
	: EditorDrag (e, i, AudioTime, 0, true)
	, _view (0)
	, _list (l ? l->the_list () : std::shared_ptr<VELMOR::AutomationList> ())
	, _before (0)
	, _before_index (0)
	, _f0 (0)
	, _f1 (0)
	, _frozen (false)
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

// Unity gain sits at 0.8 of the height and the range from 1 to 2 fills the top fifth: 0.5 gives
// 0.4, 1.0 gives 0.8 and 1.5 gives 0.9. value_of is the inverse within these limits, so a change
// to one needs the same change in the other.
double
LineDrag::fraction_of (double v)
{
	v = std::max (0.0, std::min (2.0, v));
	return v <= 1.0 ? v * 0.8 : 0.8 + (v - 1.0) * 0.2;
}

double
LineDrag::value_of (double f)
{
	f = std::max (0.0, std::min (1.0, f));
	return f <= 0.8 ? f / 0.8 : 1.0 + (f - 0.8) / 0.2;
}

bool
LineDrag::setup (GdkEvent* e)
{
	if (!_list) {
		return false;
	}
	if (_line) {
		const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (e->button.x, e->button.y));
		return _line->control_points_adjacent (std::floor (p.x * _editor.get_current_zoom ()), _before_point, _after_point);
	}
	const samplepos_t at = std::max<samplepos_t> (0, _editor.window_event_sample (e)) - _view->region ()->position_sample ();
	size_t i = 0;
	size_t n = 0;
	bool found = false;
	for (auto const& ev : _list->events ()) {
		// Keeps the last point at or before the press. With points at 0, 100 and 200, a press at
		// 150 gives index 1; one at 250 gives index 2, which has no point after it and is refused
		// below.
		if (ev->when.samples () <= at) {
			i = n;
			found = true;
		}
		++n;
	}
	/* a point before the press and one after it */
	if (!found || i + 1 >= n) {
		return false;
	}
	_before_index = i;
	return true;
}

void
LineDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	if (_line) {
		/* the segment's height under the press */
		const VelmorCanvas::Duple p = _line->canvas_group ()->window_to_item (VelmorCanvas::Duple (e->button.x, e->button.y));
		ControlPoint* b = _line->nth (_before_point);
		ControlPoint* a = _line->nth (_after_point);
		const double xb = b->get_x (), yb = b->get_y ();
		const double xa = a->get_x (), ya = a->get_y ();
		// Linear interpolation between the points: (0, 10) and (100, 30) with the press at x = 25
		// give 15. Points at the same x would divide by zero, so the first one's height is used.
		_fixed_grab_y = xa > xb ? ya + (xa - p.x) * (yb - ya) / (xa - xb) : yb;
		show_verbose_cursor_text (_line->fraction_to_string (_line->fraction_of_y (_fixed_grab_y)));
		return;
	}
	_before = &_list->get_state ();
	auto it = std::next (_list->begin (), _before_index);
	_f0 = fraction_of ((*it)->value);
	_f1 = fraction_of ((*std::next (it))->value);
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
	// The held mouse button is also part of the state; it is dropped so that only the remaining
	// bits are compared with the modifier.
	state &= ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	double dy = current_pointer_y () - _last_pointer_y;
	if (VelmorKeyboard::fine_adjust_modifier () && Zedor2ezu::Keyboard::modifier_state_equals (state, VelmorKeyboard::fine_adjust_modifier ())) {
		dy *= 0.1;
	}
	// Steps are summed, so the modifier scales only the movement made while it is held: 10 pixels
	// without it and 10 with it move the line by 11.
	_cumulative_y_drag += dy;
	if (first_move) {
		_before = &_list->get_state ();
		_line->start_drag_line (_before_point, _after_point, (float) _line->fraction_of_y (_fixed_grab_y));
	}
	double cy = _fixed_grab_y + _cumulative_y_drag;
	// Only the resulting height is limited, not the running sum. After overshooting the edge by 30
	// pixels, the pointer has to come back 30 before the line moves again.
	cy = std::max (_line->y_of_fraction (1.0), std::min (_line->y_of_fraction (0.0), cy));
	const std::pair<float, float> r = _line->drag_motion (timecnt_t ((samplepos_t) 0), (float) _line->fraction_of_y (cy), true, false);
	ControlPoint* first = _line->nth (_before_point);
	show_verbose_cursor_text (_line->get_verbose_cursor_relative_string (_line->fraction_of_y (first->get_y ()), r.second));
}

void
LineDrag::motion (GdkEvent* e, bool first_move)
{
	if (_line) {
		line_motion (e, first_move);
		return;
	}
	if (first_move) {
		_list->freeze ();
		_frozen = true;
	}
	const double h = std::max (1.0, _view->content_height () - 2);
	/* up is louder */
	double df = -(current_pointer_y () - _grab_y) / h;
	/* both points stay inside the line's range */
	df = std::min (df, 1.0 - std::max (_f0, _f1));
	// The same df goes to both points, so their distance in height is kept, though not in gain.
	// Starting at gains 1.0 and 0.5 (fractions 0.8 and 0.4), a df of 0.1 gives 1.5 and 0.625.
	df = std::max (df, -std::min (_f0, _f1));
	auto it = std::next (_list->begin (), _before_index);
	auto next = std::next (it);
	const timepos_t t0 = (*it)->when;
	const timepos_t t1 = (*next)->when;
	_list->modify (it, t0, value_of (_f0 + df));
	// The second point is looked up again by index, so nothing relies on an iterator obtained
	// before the first modify.
	_list->modify (std::next (_list->begin (), _before_index + 1), t1, value_of (_f1 + df));
	char buf[64];
	// The floor keeps log10 away from zero; the lowest reading is -120.0 dB.
	snprintf (buf, sizeof (buf), "%.1f dB", 20.0 * std::log10 (std::max (1e-6, value_of (_f0 + df))));
	show_verbose_cursor_text (buf);
}

void
LineDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (_line) {
		if (!movement_occurred) {
			if (_click) {
				_click (e, _grab_time, e ? e->button.y : 0.0);
			}
			return;
		}
		line_motion (e, false);
		// Has to come before the list's state is read below, because ending the drag is what puts
		// the new values into the list.
		_line->end_drag (false);
		VELMOR::Session* s = _editor.session ();
		if (!s || !_before) {
			return;
		}
		XMLNode* after = &_list->get_state ();
		if (*after == *_before) {
			/* dragged back to where it was: no step that undoes nothing */
			delete after;
			delete _before;
			_before = 0;
			return;
		}
		s->begin_reversible_command (_("automation range move"));
		s->add_command (_line->memento_command (_before, after));
		// The command now holds this state; clearing the pointer keeps the destructor from
		// deleting it.
		_before = 0;
		s->commit_reversible_command ();
		s->set_dirty ();
		return;
	}
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	VELMOR::Session* s = _editor.session ();
	if (!movement_occurred || !s || !_before) {
		return;
	}
	XMLNode* after = &_list->get_state ();
	if (*after == *_before) {
		delete after;
		delete _before;
		_before = 0;
		return;
	}
	s->begin_reversible_command (_("automation range move"));
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*_list, _before, after));
	_before = 0;
	s->commit_reversible_command ();
}

void
LineDrag::aborted (bool)
{
	if (_line) {
		/* the list never changed: the line shows it again */
		_line->end_drag_aborted ();
		return;
	}
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	if (_before) {
		// _before is only read here and stays with the drag, whose destructor frees it.
		_list->set_state (*_before, 0);
	}
}
