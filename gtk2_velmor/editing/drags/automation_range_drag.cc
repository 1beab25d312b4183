#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>

#include "zelt/transmitter.h"
#include "zelt/memento_command.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_fx_line.h"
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
	setup (atv->lines ());
}

AutomationRangeDrag::AutomationRangeDrag (EditingContext& ec, std::list<RegionView*> const& views, std::list<VELMOR::TimelineRange> const& ranges,
                                          VelmorCanvas::Item* band, double band_top, double band_height)
	: Drag (ec, views.empty () || !views.front () ? band : views.front ()->get_canvas_group (), Temporal::AudioTime, 0, true)
	, _time_ranges (ranges)
	, _no_points (false)
	, _empty_value (0)
	, _command_open (false)
	, _empty_is_normal (true)
	, _band (band)
	, _band_top (band_top)
	, _band_height (band_height)
{
	_copy = false;
	std::list<std::shared_ptr<AutomationLine>> lines;
	for (RegionView* rv : views) {
		if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
			if (std::shared_ptr<RegionFxLine> l = arv->get_fx_line ()) {
				lines.push_back (l);
			}
		} else if (AutomationRegionView* av = dynamic_cast<AutomationRegionView*> (rv)) {
			if (av->line ()) {
				lines.push_back (av->line ());
			}
			_integer_values = true;
		} else {
			ZELT::error << _("Automation range drag created for invalid region type") << ZELT::endmsg;
		}
	}
	setup (lines);
}

void
AutomationRangeDrag::setup (std::list<std::shared_ptr<AutomationLine>> const& lines)
{
	for (std::shared_ptr<AutomationLine> const& l : lines) {
		if (!l) {
			continue;
		}
		DraggedLine d;
		d.line = l;
		if (RegionFxLine* fx = dynamic_cast<RegionFxLine*> (l.get ())) {
			/* a region's line covers the region */
			std::shared_ptr<VELMOR::Region> r = fx->region_view ().region ();
			d.extent_start = r->position ().samples ();
			d.extent_end = r->end ().samples ();
		} else {
			d.extent_start = 0;
			d.extent_end = std::numeric_limits<samplepos_t>::max ();
		}
		for (VELMOR::TimelineRange const& r : _time_ranges) {
			/* any overlap of [start, end) with [extent start, extent end) */
			if (r.start ().samples () < d.extent_end && d.extent_start < r.end ().samples ()) {
				_line_entries.push_back (d);
				break;
			}
		}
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
	if (_band && _band_height > 0) {
		return 1.0 - (_band->window_to_item (VelmorCanvas::Duple (ex, ey)).y - _band_top) / _band_height;
	}
	if (_line_entries.empty ()) {
		return 0;
	}
	AutomationLine& l = *_line_entries.front ().line;
	return l.fraction_of_y (l.canvas_group ()->window_to_item (VelmorCanvas::Duple (ex, ey)).y);
}

double
AutomationRangeDrag::value (DraggedLine const& d, samplepos_t model) const
{
	std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
	if (list->empty () && !_empty_is_normal) {
		return _empty_value;
	}
	/* (an empty list gives its parameter's normal value: unity for a gain) */
	const double v = list->eval (timepos_t (model));
	return _integer_values ? std::nearbyint (v) : v;
}

void
AutomationRangeDrag::add_guard_points ()
{
	for (VELMOR::TimelineRange const& r : _time_ranges) {
		const samplepos_t start = r.start ().samples ();
		const samplepos_t end = r.end ().samples ();
		const samplepos_t half = (start + end) / 2;
		/* at the start and 64 samples in (at most to the middle), then at
		 * the end and 64 samples before it, with the line's values there;
		 * a line's times count from its origin (a region's start) */
		for (DraggedLine& d : _line_entries) {
			if (start < d.extent_start || start > d.extent_end) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			const samplepos_t o = d.line->get_origin ().samples ();
			const samplepos_t t1 = start - o;
			const samplepos_t t2 = std::min (start + 64, half) - o;
			const float v1 = value (d, t1), v2 = value (d, t2);
			list->editor_add (timepos_t (t1), v1, false);
			list->editor_add (timepos_t (t2), v2, false);
		}
		for (DraggedLine& d : _line_entries) {
			if (end < d.extent_start || end > d.extent_end) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			const samplepos_t o = d.line->get_origin ().samples ();
			const samplepos_t t1 = std::max (end - 64, half) - o;
			const samplepos_t t2 = end - o;
			list->editor_add (timepos_t (t1), value (d, t1), false);
			list->editor_add (timepos_t (t2), value (d, t2), false);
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
				const samplepos_t pos = d.line->get_origin ().samples () + p->model ()->when.samples ();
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
