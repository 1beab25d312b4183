/*
 * Moves the automation points inside the selected time ranges up or down together, on a lane's
 * lines or on those of several regions. Construction picks the lines that a range touches, and the
 * press stores the state of each list. The first motion opens an undo command, adds guard points
 * at the range edges and collects the points between them; later motions only shift those.
 * Finishing records the change of each line and commits, while an abort puts the stored states
 * back. State nodes belong to the drag until an undo record takes them.
 */
#include <algorithm>
#include <vector>
#include <cfenv>
#include <cmath>

#include "zelt/transmitter.h"

#include "velmor/control/automation_list.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/i18n.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing_context.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_fx_line.h"
#include "editing/regions/region_view.h"
#include "editing/rows/time_axis_view.h"

using Temporal::timecnt_t;
using Temporal::timepos_t;

namespace {

/* the group the rows are laid out in: heights are measured from its top,
 * so they follow the rows when they scroll */
VelmorCanvas::Item const*
rows_group_of (TimeAxisView* tv)
{
	// Null for a missing row or one without a canvas display.
	return tv && tv->canvas_display () ? tv->canvas_display ()->parent () : 0;
}

VelmorCanvas::Item*
first_group (std::list<RegionView*> const& views)
{
	for (RegionView* rv : views) {
		if (rv) {
			return rv->get_canvas_group ();
		}
	}
	return 0;
}

TimeAxisView*
first_row (std::list<RegionView*> const& views)
{
	for (RegionView* rv : views) {
		if (rv) {
			return &rv->get_time_axis_view ();
		}
	}
	return 0;
}

/* a position moved one step earlier in its own domain */
timepos_t
one_before (timepos_t const& t)
{
	return t.decrement ();
}

} // namespace

AutomationRangeDrag::AutomationRangeDrag (EditingContext& ec, AutomationTimeAxisView* atv, float empty_value,
                                          std::list<VELMOR::TimelineRange> const& ranges)
	: Drag (ec, atv->base_item (), ec.time_domain (), rows_group_of (atv), true)
	, _time_ranges (ranges)
	, _band_top (atv->y_position ())
	, _band_height (atv->effective_height ())
	, _no_points (false)
	, _integer_values (false)
	, _have_empty_value (true)
	, _empty_value (empty_value)
	, _command_open (false)
{
	_copy = false;
	setup (atv->lines ());
}

AutomationRangeDrag::AutomationRangeDrag (EditingContext& ec, std::list<RegionView*> const& views, std::list<VELMOR::TimelineRange> const& ranges,
                                          double band_top, double band_height)
	: Drag (ec, first_group (views), ec.time_domain (), rows_group_of (first_row (views)), true)
	, _time_ranges (ranges)
	, _band_top (band_top)
	, _band_height (band_height)
	, _no_points (false)
	, _integer_values (false)
	, _have_empty_value (false)
	, _empty_value (0)
	, _command_open (false)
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
			/* MIDI controller values are whole numbers */
			_integer_values = true;
		} else {
			ZELT::error << _("Automation range drag created for invalid region type") << endmsg;
		}
	}
	setup (lines);
}

// Frees the states still held; `finished` clears guarded_state once an undo record has it, which
// prevents a second delete. A command still open here was neither committed nor aborted, so it is
// rolled back.
AutomationRangeDrag::~AutomationRangeDrag ()
{
	for (DraggedLine& d : _line_entries) {
		delete d.saved_state;
		delete d.guarded_state;
	}
	if (_command_open && _editing_context.session ()) {
		_editing_context.session ()->abort_reversible_command ();
	}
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
			/* a region's line covers where its points are, and the region
			 * itself: an envelope may have no points (or one) and is still
			 * drawn across the whole region */
			d.extent = l->get_point_x_range ();
			std::shared_ptr<VELMOR::Region> r = fx->region_view ().region ();
			if (d.extent.second < d.extent.first) {
				d.extent = std::make_pair (r->position (), r->end_position ());
			} else {
				d.extent = std::make_pair (std::min (d.extent.first, r->position ()), std::max (d.extent.second, r->end_position ()));
			}
		} else {
			// A lane's line spans its whole time domain, so even one without points can take guard
			// points.
			const Temporal::TimeDomain td = l->the_list ()->time_domain ();
			d.extent = std::make_pair (timepos_t (td), timepos_t::max (td));
		}
		if (!(d.extent.first < d.extent.second)) {
			/* no events: nothing of the timeline is covered */
			continue;
		}
		for (VELMOR::TimelineRange const& r : _time_ranges) {
			/* the two spans, each without its last step, overlap at all */
			const timepos_t rs = r.start (), re = one_before (r.end ());
			const timepos_t es = d.extent.first, ee = one_before (d.extent.second);
			// Ends are exclusive: a range ending at 100 has 99 as its last step and misses a line
			// that starts at 100. An empty range fails the last test.
			if (!(re < es) && !(ee < rs) && rs <= re) {
				_line_entries.push_back (d);
				// One entry per line, however many ranges touch it; a second would drag the same
				// points twice.
				break;
			}
		}
	}
}

void
AutomationRangeDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	for (DraggedLine& d : _line_entries) {
		// Taken before any guard point exists, so that an abort removes those as well. A state
		// from an earlier grab is replaced.
		delete d.saved_state;
		d.saved_state = &d.line->the_list ()->get_state ();
	}
}

double
AutomationRangeDrag::y_fraction (double y) const
{
	if (_band_height <= 0) {
		return 0;
	}
	// 1 at the top of the band and 0 at the bottom: with the top at 40 and a height of 100, y = 65
	// gives 0.75. A pointer outside the band gives values beyond 0 and 1.
	return 1.0 - (y - _band_top) / _band_height;
}

double
AutomationRangeDrag::value (DraggedLine const& d, timepos_t const& t) const
{
	std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
	if (list->empty ()) {
		/* a list without points: what the line shows for it */
		return _have_empty_value ? _empty_value : d.line->desc ().normal;
	}
	const double v = list->eval (t);
	// The rounding flag covers the whole drag, so a single automation region view turns it on for
	// the other lines too. An evaluated 63.7 is then added as 64.
	return _integer_values ? std::nearbyint (v) : v;
}

void
AutomationRangeDrag::add_guard_points ()
{
	VELMOR::Session* s = _editing_context.session ();
	// Both vectors run parallel to _line_entries and are matched by index at the end, so the
	// entries mustn't change in between.
	std::vector<XMLNode*> before;
	std::vector<size_t> counts;
	for (DraggedLine& d : _line_entries) {
		before.push_back (&d.line->the_list ()->get_state ());
		counts.push_back (d.line->the_list ()->size ());
	}
	for (VELMOR::TimelineRange const& r : _time_ranges) {
		const samplepos_t s = r.start ().samples ();
		const samplepos_t e = r.end ().samples ();
		// From 1000 to 2000 the inner points fall at 1064 and 1936. From 0 to 100 the middle is
		// 50, and both land there instead of crossing over at 64 and 36.
		const samplepos_t half = (s + e) / 2;
		/* ranges shorter than 128 samples get their inner points at the middle */
		const timepos_t start_in ((samplepos_t) std::min (s + 64, half));
		const timepos_t end_in ((samplepos_t) std::max (e - 64, half));
		for (DraggedLine& d : _line_entries) {
			// A pair is added just where the line covers that edge: a range that starts ahead of a
			// region and ends within it gets the end pair alone.
			if (r.start () < d.extent.first || d.extent.second < r.start ()) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			// Ranges are in session time and lists in the line's own, so positions are converted
			// before they are read or added.
			const timepos_t t1 = d.line->model_time (r.start ());
			const timepos_t t2 = d.line->model_time (start_in);
			/* both values from the line as it was */
			const float v1 = value (d, t1);
			const float v2 = value (d, t2);
			list->editor_add (t1, v1, false);
			list->editor_add (t2, v2, false);
		}
		for (DraggedLine& d : _line_entries) {
			if (r.end () < d.extent.first || d.extent.second < r.end ()) {
				continue;
			}
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			const timepos_t t1 = d.line->model_time (end_in);
			const timepos_t t2 = d.line->model_time (r.end ());
			list->editor_add (t1, value (d, t1), false);
			list->editor_add (t2, value (d, t2), false);
		}
	}
	/* the guard points are a record of their own, before the drag's: undo
	 * takes the drag back first, then them (a region's line records the
	 * region in between, as it stood with them) */
	size_t n = 0;
	for (DraggedLine& d : _line_entries) {
		std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
		// The undo record takes over the earlier state. If the list didn't grow there is nothing
		// to undo, and the node is freed here.
		if (s && list->size () != counts[n]) {
			s->add_command (d.line->memento_command (before[n], &list->get_state ()));
		} else {
			delete before[n];
		}
		delete d.guarded_state;
		// Becomes the "before" side of the record made in `finished`, so that record covers the
		// movement alone.
		d.guarded_state = &list->get_state ();
		++n;
	}
}

void
AutomationRangeDrag::motion (GdkEvent* e, bool first_move)
{
	// The first move found nothing to shift, so later ones have no work.
	if (_no_points && !first_move) {
		return;
	}
	const float fraction = (float) y_fraction (current_pointer_y ());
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
				const timepos_t pos = d.line->session_position (p->model ()->when);
				for (VELMOR::TimelineRange const& r : _time_ranges) {
					// Strict at both ends: the outer guard points sit on the edges and stay, which
					// holds the line outside the range, while the inner ones move with the rest.
					if (r.start () < pos && pos < r.end ()) {
						_no_points = false;
						d.grabbed_points.push_back (p);
						break;
					}
				}
			}
			d.line->start_drag_multiple (d.grabbed_points, fraction);
		}
	}
	(void) e;
	for (DraggedLine& d : _line_entries) {
		// The time distance is zero, so points change in height only. Each line replaces the
		// cursor text, leaving that of the last one.
		const std::pair<float, float> r = d.line->drag_motion (timecnt_t (_time_domain), fraction, true, false);
		show_verbose_cursor_text (d.line->get_verbose_cursor_relative_string (r.first, r.second));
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
	// Brings the points to the release position before the lines end their drag.
	motion (e, false);
	for (DraggedLine& d : _line_entries) {
		d.line->end_drag (false);
		if (s && d.guarded_state) {
			std::shared_ptr<VELMOR::AutomationList> list = d.line->the_list ();
			s->add_command (d.line->memento_command (d.guarded_state, &list->get_state ()));
			d.guarded_state = nullptr;
		}
	}
	if (s && _command_open) {
		s->commit_reversible_command ();
		s->set_dirty ();
		// Cleared so that the destructor doesn't abort a command already committed.
		_command_open = false;
	}
}

void
AutomationRangeDrag::aborted (bool)
{
	/* the lists as they were, guard points and all */
	for (DraggedLine& d : _line_entries) {
		// Absent if the grab never started; the list is then left as it is.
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
