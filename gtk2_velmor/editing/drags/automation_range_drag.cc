#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "zelt/memento_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/verbose_cursor.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

AutomationRangeDrag::AutomationRangeDrag (EditingContext& ec, AutomationTimeAxisView* atv, float empty_value,
                                          std::list<VELMOR::TimelineRange> const& ranges)
	: Drag (ec, atv->base_item (), Temporal::AudioTime, 0, true)
	, _time_ranges (ranges)
	, _no_points (false)
	, _empty_value (empty_value)
	, _command_open (false)
{
	_copy = false;
	for (std::shared_ptr<AutomationLine> const& l : atv->lines ()) {
		DraggedLine d;
		d.line = l;
		_line_entries.push_back (d);
	}
}

AutomationRangeDrag::~AutomationRangeDrag ()
{
	for (DraggedLine& d : _line_entries) {
		delete d.saved_state;
	}
	if (_command_open && _editing_context.session ()) {
		_editing_context.session ()->abort_reversible_command ();
	}
}

void
AutomationRangeDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	for (DraggedLine& d : _line_entries) {
		d.saved_state = &d.line->the_list ()->get_state ();
	}
}

double
AutomationRangeDrag::y_fraction (GdkEvent* e) const
{
	double ex = 0, ey = 0;
	gdk_event_get_coords (e, &ex, &ey);
	if (_line_entries.empty ()) {
		return 0;
	}
	AutomationLine& l = *_line_entries.front ().line;
	return l.fraction_of_y (l.canvas_group ()->window_to_item (VelmorCanvas::Duple (ex, ey)).y);
}

double
AutomationRangeDrag::value (DraggedLine const& d, timepos_t const& t) const
{
	std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
	if (list->empty ()) {
		return _empty_value;
	}
	return list->eval (t);
}

void
AutomationRangeDrag::add_guard_points ()
{
	for (VELMOR::TimelineRange const& r : _time_ranges) {
		const samplepos_t half = (r.start ().samples () + r.end ().samples ()) / 2;
		for (DraggedLine& d : _line_entries) {
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			/* at the start and 64 samples in (at most to the middle), with the line's values there */
			const timepos_t s1 = r.start ();
			const timepos_t s2 ((samplepos_t) std::min (r.start ().samples () + 64, half));
			const timepos_t e1 ((samplepos_t) std::max (r.end ().samples () - 64, half));
			const timepos_t e2 = r.end ();
			const float vs1 = value (d, s1), vs2 = value (d, s2);
			list->editor_add (s1, vs1, false);
			list->editor_add (s2, vs2, false);
			const double ve1 = value (d, e1);
			list->editor_add (e1, ve1, false);
			const double ve2 = value (d, e2);
			list->editor_add (e2, ve2, false);
		}
	}
}

void
AutomationRangeDrag::motion (GdkEvent* e, bool first_move)
{
	if (_no_points && !first_move) {
		return;
	}
	if (first_move) {
		if (VELMOR::Session* s = _editing_context.session ()) {
			s->begin_reversible_command (_("automation range move"));
			_command_open = true;
		}
		add_guard_points ();
		/* the lines show the guard points before their points are chosen */
		for (DraggedLine& d : _line_entries) {
			d.line->reset ();
		}
		_no_points = true;
		for (DraggedLine& d : _line_entries) {
			for (uint32_t i = 0; i < d.line->npoints (); ++i) {
				ControlPoint* p = d.line->nth (i);
				const samplepos_t pos = p->model ()->when.samples ();
				for (VELMOR::TimelineRange const& r : _time_ranges) {
					if (r.start ().samples () < pos && pos < r.end ().samples ()) {
						_no_points = false;
						d.grabbed_points.push_back (p);
						break;
					}
				}
			}
			d.line->start_drag_multiple (d.grabbed_points, (float) y_fraction (e));
		}
	}
	for (DraggedLine& d : _line_entries) {
		const std::pair<float, float> r = d.line->drag_motion (timecnt_t ((samplepos_t) 0), (float) y_fraction (e), true, false);
		if (!d.grabbed_points.empty ()) {
			show_verbose_cursor_text (d.line->get_verbose_cursor_relative_string (d.line->fraction_of_y (d.grabbed_points.front ()->get_y ()), r.second));
		}
	}
}

void
AutomationRangeDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!movement_occurred) {
		return;
	}
	VELMOR::Session* s = _editing_context.session ();
	if (_no_points) {
		/* nothing moved: the guard points go too */
		aborted (true);
		return;
	}
	motion (e, false);
	for (DraggedLine& d : _line_entries) {
		d.line->end_drag (false);
		if (s && d.saved_state) {
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, d.saved_state, &list->get_state ()));
			d.saved_state = nullptr;
		}
	}
	if (s && _command_open) {
		s->commit_reversible_command ();
		s->set_dirty ();
		_command_open = false;
	}
}

void
AutomationRangeDrag::aborted (bool)
{
	/* the lists as they were, guard points and all */
	for (DraggedLine& d : _line_entries) {
		if (d.saved_state) {
			d.line->the_list ()->set_state (*d.saved_state, ZELT::Stateful::current_state_version);
		}
		d.line->end_drag_aborted ();
	}
	if (_command_open && _editing_context.session ()) {
		_editing_context.session ()->abort_reversible_command ();
		_command_open = false;
	}
}
