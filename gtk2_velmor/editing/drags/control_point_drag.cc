#include <algorithm>
#include <cmath>

#include "zelt/memento_command.h"

#include "zedor2ezu/keyboard.h"

#include "noktal/control_list.h"

#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/drags/control_point_drag.h"
#include "editing/context/editing_context.h"
#include "editing/context/selection.h"

using namespace Temporal;

double ControlPointDrag::_zero_gain_fraction = -1.0;

ControlPointDrag::ControlPointDrag (EditingContext& e, ControlPoint* p)
	: Drag (e, p->item (), AudioTime, 0, false)
	, _point (p)
	, _fixed_grab_x (p->get_x ())
	, _fixed_grab_y (p->get_y ())
	, _cumulative_y_drag (0)
	, _pushing (false)
{
}

ControlPointDrag::~ControlPointDrag ()
{
	for (auto& l : _lines) {
		delete l.second;
	}
}

void
ControlPointDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_fixed_grab_x = _point->get_x ();
	_fixed_grab_y = _point->get_y ();
	_pushing = Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, VelmorKeyboard::push_points_modifier ());
	if (AutomationLine* line = _point->line ()) {
		if (_point->model ()) {
			/* how far the point lies from the grid, kept with the snap-delta modifier */
			setup_snap_delta (line->get_origin () + _point->model ()->when);
		}
		show_verbose_cursor_text (line->get_verbose_cursor_string (line->fraction_of_y (_point->get_y ())));
	}
}

timecnt_t
ControlPointDrag::total_dt (GdkEvent* e) const
{
	AutomationLine* line = _point->line ();
	if (_x_constrained || !_point->model () || !line) {
		return timecnt_t ((samplepos_t) 0);
	}
	const samplepos_t dx = (samplepos_t) ((current_pointer_x () - _grab_x) * _editing_context.samples_per_pixel ());
	/* A list's times count from the line's origin (a region's list from its
	 * source's start, in beats): the grid lies on the timeline, so the point
	 * is moved and snapped there and the result counted from the origin
	 * again, in the list's own time. */
	const timepos_t when = _point->model ()->when;
	const timepos_t origin = line->get_origin ();
	const timepos_t pos = origin + when;
	/* with the snap-delta modifier the point keeps its distance from the
	 * grid: it is snapped as if it were on it, then put back off it */
	const timecnt_t sd = snap_delta (e->button.state);
	timepos_t cx = pos + timecnt_t (dx, pos) + sd;
	if (cx.is_negative ()) {
		cx = timepos_t (pos.time_domain ());
	}
	_editing_context.snap_to_with_modifier (cx, e);
	cx = cx.earlier (sd);
	if (cx < origin) {
		cx = origin;
	}
	const timecnt_t from_origin = origin.distance (cx);
	const timepos_t new_when = when.time_domain () == BeatTime ? timepos_t (from_origin.beats ()) : timepos_t ((samplepos_t) from_origin.samples ());
	return when.distance (new_when);
}

void
ControlPointDrag::motion (GdkEvent* e, bool first_move)
{
	AutomationLine* line = _point->line ();
	if (!line || !_point->model ()) {
		return;
	}
	const guint state = e->motion.state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	double dy = current_pointer_y () - _last_pointer_y;
	if (VelmorKeyboard::fine_adjust_modifier () && Zedor2ezu::Keyboard::modifier_state_equals (state, VelmorKeyboard::fine_adjust_modifier ())) {
		dy *= 0.1;
	}
	double cy = _y_constrained ? _fixed_grab_y : _fixed_grab_y + _cumulative_y_drag + dy;
	_cumulative_y_drag = cy - _fixed_grab_y;
	cy = std::max (line->y_of_fraction (1.0), std::min (line->y_of_fraction (0.0), cy));

	if (line->uses_gain_mapping ()) {
		/* passing unity stops there once */
		if (_zero_gain_fraction < 0) {
			_zero_gain_fraction = line->model_to_view_fraction (1.0);
		}
		const double zero_y = line->y_of_fraction (line->model_to_view_fraction (1.0)) - 0.01;
		if ((cy < zero_y && cy - dy > zero_y) || (cy > zero_y && cy - dy < zero_y)) {
			cy = zero_y;
		}
	}

	const timecnt_t dt = _point->can_slide () ? total_dt (e) : timecnt_t ((samplepos_t) 0);

	if (first_move) {
		const float f0 = (float) line->fraction_of_y (_fixed_grab_y);
		_lines.push_back (std::make_pair (line, &line->the_list ()->get_state ()));
		line->start_drag_single (_point, _fixed_grab_x, f0);
		for (ControlPoint* cp : _editing_context.get_selection ().points) {
			AutomationLine* l = cp->line ();
			if (!l || std::find_if (_lines.begin (), _lines.end (), [l] (auto const& p) { return p.first == l; }) != _lines.end ()) {
				continue;
			}
			_lines.push_back (std::make_pair (l, &l->the_list ()->get_state ()));
			l->start_drag_single (cp, _fixed_grab_x, f0);
		}
	}

	const float fraction = (float) line->fraction_of_y (cy);
	std::pair<float, float> result (fraction, 0);
	for (auto const& l : _lines) {
		const std::pair<float, float> r = l.first->drag_motion (dt, fraction, false, _pushing);
		if (l.first == line) {
			result = r;
		}
	}
	/* the value where the point is now, and how far it moved */
	show_verbose_cursor_text (line->get_verbose_cursor_relative_string (line->fraction_of_y (_point->get_y ()), result.second));
	/* the snapped cursor stands where the point does */
	_editing_context.set_snapped_cursor_position (line->session_position (line->time_of_x (_point->get_x ())));
}

void
ControlPointDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred) {
		if (Zedor2ezu::Keyboard::modifier_state_equals (e->button.state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK), Zedor2ezu::Keyboard::TertiaryModifier)) {
			_editing_context.reset_point_selection ();
		} else {
			/* a click: the release's part of the point's selection rule */
			if (_editing_context.clicked_control_point () != _point) {
				_editing_context.set_clicked_control_point (_point);
			}
			if (_editing_context.set_selected_control_point_from_click (false, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (e->button.state))) {
				_editing_context.point_selection_changed ();
			}
		}
		return;
	}
	/* the context's history: the session's in the editor, a clip editor's own */
	ZELT::HistoryOwner* h = _editing_context.history ();
	if (!h) {
		for (auto& l : _lines) {
			l.first->end_drag (_pushing);
		}
		return;
	}
	/* the step is open while the lines write: they may add to it */
	h->begin_reversible_command (_("automation event move"));
	for (auto& l : _lines) {
		l.first->end_drag (_pushing);
	}
	for (auto& l : _lines) {
		std::shared_ptr<VELMOR::AutomationList> list = l.first->the_list ();
		h->add_command (l.first->memento_command (l.second, &list->get_state ()));
		l.second = 0;
	}
	h->commit_reversible_command ();
	if (VELMOR::Session* s = _editing_context.session ()) {
		s->set_dirty ();
	}
	_lines.clear ();
}

void
ControlPointDrag::aborted (bool)
{
	/* the lists never changed: the lines show them again */
	for (auto& l : _lines) {
		l.first->end_drag_aborted ();
	}
}
