/*
 * Previews a stretch as a box on the region's row and hands the final ratio to the editor's
 * time_stretch. start_grab fixes which edge moves; motion redraws the box between the pointer and
 * the opposite edge; finished measures the span again and turns it into a ratio. _box_row
 * remembers the row whose box is visible, so that each way out of the drag can hide it.
 */
#include "editing/drags/time_fx_drag.h"

#include "zelt/transmitter.h"

#include "velmor/media/region.h"

#include "config/i18n.h"

#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/context/selection.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

using namespace Temporal;

TimeFXDrag::TimeFXDrag (Editor& e, VelmorCanvas::Item* i, RegionView* primary, std::list<RegionView*> const& v, TimeDomain td)
        : RegionDrag (e, i, primary, v, td, true)
{
}

TimeFXDrag::~TimeFXDrag ()
{
	hide_box ();
}

void
TimeFXDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	std::shared_ptr<VELMOR::Region> r = _primary->region ();
	// Puts the grabbed region in the selection, since finished stretches the selection and gives
	// up when it is empty.
	_editor.get_selection ().add (_primary);
	setup_snap_delta (r->position ());
	const timepos_t p = adjusted_current_time (e, true);
	show_verbose_cursor_duration (r->position (), p);
	// A region at 1000 with length 400 has its middle at 1200: a press at 1150 drags the start,
	// one at 1200 the end.
	_start_edge = p < r->position () + r->length ().scale (ratio_t (1, 2));
}

void
TimeFXDrag::show_box (timepos_t const& start, timepos_t const& end)
{
	/* on a stacked lane, over the band of the layer grabbed */
	TimeAxisView& row = _primary->get_time_axis_view ();
	int layers = 1;
	int layer = 0;
	// The layer comes from where the press landed, not from the current pointer, so the box keeps
	// its band when the pointer strays to another.
	std::pair<TimeAxisView*, double> under = _editor.trackview_by_y_position (_grab_y, true);
	if (under.first && under.first->layer_display () != StreamView::Overlaid && row.view ()) {
		layers = (int) row.view ()->layers ();
		layer = (int) under.second;
	}
	row.show_timestretch (start, end, layers, layer);
	_box_row = &row;
}

void
TimeFXDrag::hide_box ()
{
	if (_box_row) {
		_box_row->hide_timestretch ();
		_box_row = nullptr;
	}
}

VelmorCanvas::Rectangle*
TimeFXDrag::stretch_box () const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (_box_row);
	return rtv ? rtv->timestretch_box () : nullptr;
}

void
TimeFXDrag::motion (GdkEvent* e, bool)
{
	std::shared_ptr<VELMOR::Region> r = _primary->region ();
	const timecnt_t sd = snap_delta (e->button.state);
	// Snapping is tried at the pointer plus the snap delta, and the delta comes off again
	// afterwards to give the edge.
	timepos_t p = _editing_context.canvas_event_time (e) + sd;
	_editing_context.snap_to_with_modifier (p, e, RoundNearest, SnapToAny_Visual, false);
	p = p.earlier (sd);
	if (_start_edge) {
		if (p < r->end_position ()) {
			show_box (p, r->end_position ());
		}
	} else if (p > r->position ()) {
		show_box (r->position (), p);
	}
	show_verbose_cursor_duration (r->position (), p);
}

void
TimeFXDrag::finished (GdkEvent* e, bool movement_occurred)
{
	RegionSelection& sel = _editor.get_selection ().regions;
	if (sel.empty ()) {
		hide_box ();
		return;
	}
	int res;
	if (movement_occurred) {
		motion (e, false);
		hide_box ();
		std::shared_ptr<VELMOR::Region> r = _primary->region ();
		const timepos_t p = adjusted_current_time (e, true);
		timecnt_t n;
		if (_start_edge) {
			if (p > r->end_position ()) {
				return;
			}
			n = p.distance (r->end_position ());
		} else {
			if (p < r->position ()) {
				return;
			}
			n = r->position ().distance (p);
		}
		// New span over old length, both in the region's own time domain: 1500 samples over 1000
		// gives 3/2.
		ratio_t ratio;
		if (r->length ().time_domain () == BeatTime) {
			ratio = ratio_t (std::llabs (n.beats ().to_ticks ()), std::llabs (r->length ().beats ().to_ticks ()));
		} else {
			ratio = ratio_t (std::llabs (n.samples ()), std::llabs (r->length ().samples ()));
		}
		// A release exactly on the opposite edge gives a zero span, which is no usable ratio.
		if (ratio.numerator () == 0 || ratio.denominator () == 0) {
			return;
		}
		RegionSelection copy = sel;
		res = _editor.time_stretch (copy, ratio, _start_edge);
	} else {
		hide_box ();
		RegionSelection copy = sel;
		res = _editor.time_stretch (copy, ratio_t (1, 1), false);
	}
	if (res == -1) {
		ZELT::error << _("An error occurred while executing time stretch operation") << ZELT::endmsg;
	}
}

void
TimeFXDrag::aborted (bool)
{
	hide_box ();
}
