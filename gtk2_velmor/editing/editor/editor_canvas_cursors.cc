/* The pointer's cursor over the editor canvas: the mouse mode's cursor,
 * refined by what is under the pointer (a region's body, its trim edges,
 * fade handles and name bar, an automation point or line, markers and
 * rulers) and, in smart mode, by the half of the row the pointer is in.
 * Nothing changes while a drag runs: the drag keeps the cursor it has. */

#include <algorithm>
#include <cmath>

#include "velmor/media/region.h"

#include "canvas/canvas.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"
#include "canvas/scroll_group.h"

#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/cross_cursor.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/velocity_drags.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace Editing;

namespace {

/* which ways a region's edges can be trimmed: 1 its start earlier, 8 its
 * end later (a shrinking trim is always possible) */
int
trim_capabilities (VELMOR::Region const& r)
{
	if (r.locked ()) {
		return 0;
	}
	int caps = 0;
	if (r.start ().samples () > 0) {
		caps |= 1;
	}
	const Temporal::timecnt_t src = r.source_length (0);
	if (src.is_zero () || r.start ().samples () + r.length ().samples () < src.samples ()) {
		/* MIDI sources (and sources of no known length) grow with the region */
		caps |= 8;
	}
	return caps;
}

} // namespace

RegionView*
Editor::region_view_at_window (double wx, double wy) const
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (trackview_by_y_position (wy, false).first);
	if (!rtv || !rtv->view ()) {
		return 0;
	}
	RegionView* top = 0;
	for (RegionView* rv : rtv->view ()->region_views ()) {
		VelmorCanvas::Item* g = rv->get_canvas_group ();
		if (!g || !g->visible () || !rv->sensitive ()) {
			continue;
		}
		const VelmorCanvas::Rect box = g->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()), false);
		if (wx < box.x0 || wx >= box.x1 || wy < box.y0 || wy >= box.y1) {
			continue;
		}
		if (!top || rv->region ()->layer () > top->region ()->layer ()) {
			top = rv;
		}
	}
	return top;
}

Gdk::Cursor*
Editor::which_mode_cursor () const
{
	MouseCursors& mc = cursors ();
	Gdk::Cursor* cursor = MouseCursors::invalid_cursor ();
	switch (current_mouse_mode ()) {
	case MouseRange:
		cursor = mc.i_beam;
		break;
	case MouseCut:
		cursor = mc.scissors;
		break;
	case MouseTimeFX:
		cursor = mc.sizing;
		break;
	case MouseDraw:
		cursor = mc.pencil;
		break;
	default:
		break;
	}
	/* in smart mode a time selection on an automation lane moves its
	 * points up and down: the cursor says so. This runs on every motion,
	 * so it reads the motion's own position, and looks for the item under
	 * it only over a lane whose selection shows. */
	if (get_smart_mode () && _track_canvas && _pointer_event_point_known && within_track_canvas) {
		const VelmorCanvas::Duple at = _pointer_event_point;
		AutomationTimeAxisView* lane = at.y >= _timebars_height
		                                       ? dynamic_cast<AutomationTimeAxisView*> (trackview_by_y_position (at.y, false).first)
		                                       : 0;
		VelmorCanvas::Container const* shown = lane ? lane->selection_display () : 0;
		const VelmorCanvas::Duple where = _track_canvas->window_to_canvas (at);
		if (shown && shown->visible () && where.x >= 0 && where.y >= 0) {
			std::vector<VelmorCanvas::Item const*> under;
			hv_scroll_group->add_items_at_point (where, under);
			/* the topmost that the pointer can reach (the grid zone over
			 * everything takes no events) */
			VelmorCanvas::Item const* top = 0;
			for (auto i = under.rbegin (); i != under.rend () && !top; ++i) {
				if (!(*i)->ignore_events ()) {
					top = *i;
				}
			}
			if (top && top->parent () && top->parent ()->get_data ("timeselection")) {
				cursor = mc.up_down;
			}
		}
	}
	return cursor;
}

Gdk::Cursor*
Editor::which_track_cursor () const
{
	switch (_join_object_range_state) {
	case 0:
	case 1:
		return cursors ().grabber;
	case 2:
		return cursors ().i_beam;
	default:
		break;
	}
	return MouseCursors::invalid_cursor ();
}

Gdk::Cursor*
Editor::which_trim_cursor (bool left) const
{
	RegionView* rv = _entered_regionview;
	if (!rv || !rv->region ()) {
		return 0;
	}
	const int caps = trim_capabilities (*rv->region ());
	MouseCursors& mc = cursors ();
	if (left) {
		return (caps & 1) ? mc.trim_left : mc.trim_left_right_only;
	}
	return (caps & 8) ? mc.trim_right : mc.trim_right_left_only;
}

Gdk::Cursor*
Editor::which_canvas_cursor (ItemType type) const
{
	MouseCursors& mc = cursors ();
	Gdk::Cursor* cursor = which_mode_cursor ();
	const MouseMode mode = current_mouse_mode ();
	bool go_on = true;

	/* the range tool moves a selection's edges */
	if (mode == MouseRange) {
		if (type == EndSelectionTrimItem) {
			cursor = mc.trim_right;
		} else if (type == StartSelectionTrimItem) {
			cursor = mc.trim_left;
		}
	}

	if (mode == MouseObject || mode == MouseContent || get_smart_mode ()) {
		switch (type) {
		case RegionItem:
		case StreamItem:
		case WaveItem:
		case AutomationTrackItem:
			cursor = which_track_cursor ();
			break;
		case PlayheadCursorItem:
		case VelocityBaseItem:
			cursor = mc.grabber;
			go_on = false;
			break;
		case SelectionItem:
			cursor = mc.i_beam;
			go_on = false;
			break;
		case StartSelectionTrimItem:
			cursor = mc.trim_left;
			go_on = false;
			break;
		case EndSelectionTrimItem:
			cursor = mc.trim_right;
			go_on = false;
			break;
		case NoteItem:
		case VelocityItem:
			/* a note or a velocity bar: dragged up and down */
			cursor = mc.up_down;
			break;
		case ControlPointItem:
			cursor = mc.fader;
			go_on = false;
			break;
		case GainLineItem:
		case EditorAutomationLineItem:
		case FeatureLineItem:
		case CrossfadeViewItem:
			cursor = mc.cross_hair;
			go_on = false;
			break;
		case RegionViewNameHighlight:
		case RegionViewName: {
			/* the half of the name bar says which edge a drag trims */
			cursor = MouseCursors::invalid_cursor ();
			samplepos_t where;
			bool in_canvas;
			if (_entered_regionview && _entered_regionview->region () && mouse_sample (where, in_canvas)) {
				const samplepos_t start = _entered_regionview->region ()->position_sample ();
				const samplepos_t last = start + _entered_regionview->region ()->length_samples () - 1;
				cursor = which_trim_cursor (where - start < last - where);
			}
			break;
		}
		case FadeInItem:
		case FadeInHandleItem:
		case FadeInTrimHandleItem:
		case StartCrossFadeItem:
			cursor = mc.fade_in;
			go_on = false;
			break;
		case FadeOutItem:
		case FadeOutHandleItem:
		case FadeOutTrimHandleItem:
		case EndCrossFadeItem:
			cursor = mc.fade_out;
			go_on = false;
			break;
		case LeftFrameHandle:
			cursor = effective_mouse_mode () == MouseObject ? which_trim_cursor (true) : mc.i_beam;
			go_on = false;
			break;
		case RightFrameHandle:
			cursor = effective_mouse_mode () == MouseObject ? which_trim_cursor (false) : mc.i_beam;
			go_on = false;
			break;
		default:
			break;
		}
	} else if (mode == MouseDraw) {
		switch (type) {
		case SelectionItem:
			/* over a lane, or over an audio region's gain: a drawn line's height */
			if (dynamic_cast<AutomationTimeAxisView*> (_entered_track) || dynamic_cast<AudioRegionView*> (_entered_regionview)) {
				cursor = mc.up_down;
			}
			break;
		case ControlPointItem:
			cursor = mc.fader;
			go_on = false;
			break;
		case NoteItem:
			cursor = mc.grabber_note;
			go_on = false;
			break;
		case VelocityItem:
			cursor = mc.up_down;
			go_on = false;
			break;
		default:
			break;
		}
	}
	if (!go_on) {
		/* no trim cursor without an entered region: keep the one there is */
		return cursor ? cursor : MouseCursors::invalid_cursor ();
	}

	switch (type) {
	case MarkerItem:
	case MarkerBarItem:
	case RangeMarkerBarItem:
	case SectionMarkerBarItem:
	case VideoBarItem:
	case MeterMarkerItem:
	case BBTMarkerItem:
	case TempoMarkerItem:
	case MeterBarItem:
	case TempoBarItem:
	case TempoCurveItem:
	case SelectionMarkerItem:
	case DropZoneItem:
	case GridZoneItem:
		return mc.grabber;
	case TimecodeRulerItem:
	case MinsecRulerItem:
	case BBTRulerItem:
	case SamplesRulerItem:
		/* the plain arrow */
		return 0;
	default:
		break;
	}
	return cursor ? cursor : MouseCursors::invalid_cursor ();
}

namespace {

/* an event's position in the window it came to */
bool
window_point (GdkEvent const* ev, double& x, double& y)
{
	gdouble ex, ey;
	if (!gdk_event_get_coords (ev, &ex, &ey)) {
		return false;
	}
	x = ex;
	y = ey;
	return true;
}

} // namespace

ItemType
Editor::canvas_item_type_at (GdkEvent const* ev) const
{
	double x, y;
	if (!window_point (ev, x, y)) {
		return NoItem;
	}
	if (y < _timebars_height) {
		return ruler_item_at (y);
	}
	if (control_point_near (x, y)) {
		return ControlPointItem;
	}
	if (automation_line_near (x, y)) {
		return EditorAutomationLineItem;
	}
	if (RegionView* rv = region_view_at_window (x, y)) {
		return region_item_type_at (rv, ev);
	}
	if (trackview_by_y_position (y, false).first) {
		return StreamItem;
	}
	if (drop_zone && drop_zone->visible ()) {
		const VelmorCanvas::Rect z = drop_zone->item_to_window (drop_zone->get ());
		if (z.contains (VelmorCanvas::Duple (x, y))) {
			return DropZoneItem;
		}
	}
	return NoItem;
}

void
Editor::pointer_cursor_follow (GdkEvent const* ev)
{
	if (drag_active ()) {
		return;
	}
	double x, y;
	if (!window_point (ev, x, y)) {
		return;
	}
	double cx = 0, cy = 0;
	window_event_sample (ev, &cx, &cy);

	/* smart mode: the upper half of a region or a row is the range tool's */
	set_entered_regionview (region_view_at_window (x, y));
	update_join_object_range_location (cx, cy - _trackview_group->canvas_origin ().y);

	const ItemType type = canvas_item_type_at (ev);
	/* what the pointer is over now shows it, what it left lets go */
	set_entered_control_point (type == ControlPointItem ? control_point_near (x, y) : 0);
	set_entered_automation_line (type == EditorAutomationLineItem ? automation_line_near (x, y) : std::shared_ptr<AutomationLine> ());
	Gdk::Cursor* c = which_canvas_cursor (type);
	if (c != MouseCursors::invalid_cursor ()) {
		set_canvas_cursor (c);
	} else if (type == NoItem) {
		/* off every row and item: the mode's cursor, or the plain arrow */
		Gdk::Cursor* m = which_mode_cursor ();
		set_canvas_cursor (m == MouseCursors::invalid_cursor () ? 0 : m);
	}
}

void
Editor::update_cross_cursor (GdkEvent const* ev)
{
	if (!_cross_cursor) {
		return;
	}
	TimeAxisView* row = _entered_track;
	const bool drawing = drag_active () && row && UIConfiguration::instance ().get_use_cross_cursor ()
	                     && (dynamic_cast<AutomationTimeAxisView*> (row) || (dynamic_cast<MidiTimeAxisView*> (row) && internal_editing ()));
	if (!drawing) {
		_cross_cursor->hide ();
		return;
	}
	Drag* d = _drags->drags ().front ();
	if (dynamic_cast<LollipopDrag*> (d)) {
		/* a velocity is dragged up and down on its own stalk */
		_cross_cursor->hide ();
		return;
	}
	double x, y;
	if (!window_point (ev, x, y)) {
		return;
	}
	VelmorCanvas::Item* item = d->item ();
	const VelmorCanvas::Rect bounds = item ? item->bounding_box () : VelmorCanvas::Rect ();
	if (item && !bounds.empty ()) {
		/* held on what the drag moves */
		const VelmorCanvas::Rect box = item->item_to_window (bounds, false);
		x = std::max (box.x0, std::min (box.x1, x));
		y = std::max (box.y0, std::min (box.y1, y));
	} else {
		/* held inside the row */
		const double top = row->y_position () - vertical_adjustment.get_value () + _timebars_height;
		const double bottom = top + row->current_height () - 1;
		y = std::max (top, std::min (bottom, y));
	}
	_cross_cursor->set_position (VelmorCanvas::Duple (x, y));
	_cross_cursor->show ();
}

std::shared_ptr<AutomationLine>
Editor::automation_line_near (double wx, double wy) const
{
	AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (trackview_by_y_position (wy, false).first);
	if (!atv || atv->hidden ()) {
		return std::shared_ptr<AutomationLine> ();
	}
	std::shared_ptr<AutomationLine> line = atv->line ();
	VelmorCanvas::PolyLine* pl = line ? line->line_item () : 0;
	if (!pl || !pl->visible () || !(line->visibility () & AutomationLine::Line)) {
		return std::shared_ptr<AutomationLine> ();
	}
	/* within a few pixels of the line drawn, anywhere along it */
	const VelmorCanvas::Duple o = pl->item_to_window (VelmorCanvas::Duple (0, 0), false);
	const double x = wx - o.x;
	const double y = wy - o.y;
	VelmorCanvas::Points const& pts = pl->get ();
	for (size_t i = 0; i + 1 < pts.size (); ++i) {
		if (x < pts[i].x || x > pts[i + 1].x) {
			continue;
		}
		const double ly = pts[i + 1].x > pts[i].x ? pts[i].y + (pts[i + 1].y - pts[i].y) * (x - pts[i].x) / (pts[i + 1].x - pts[i].x)
		                                          : std::min (std::max (y, std::min (pts[i].y, pts[i + 1].y)), std::max (pts[i].y, pts[i + 1].y));
		if (std::fabs (y - ly) <= 4.0) {
			return line;
		}
	}
	return std::shared_ptr<AutomationLine> ();
}

void
Editor::set_entered_control_point (ControlPoint* cp)
{
	if (cp == _entered_control_point) {
		return;
	}
	if (_entered_control_point) {
		/* the value shown was the point's */
		if (VerboseCursor* vc = _drags->existing_verbose_cursor ()) {
			vc->hide ();
		}
	}
	_entered_control_point = cp;
	if (!cp || !cp->line ()) {
		return;
	}
	const MouseMode m = current_mouse_mode ();
	if (m != MouseObject && m != MouseDraw && m != MouseContent) {
		return;
	}
	cp->show ();
	AutomationLine* line = cp->line ();
	if (VerboseCursor* vc = _drags->verbose_cursor ()) {
		vc->set (line->get_verbose_cursor_string (line->fraction_of_y (cp->get_y ())));
		vc->show ();
	}
}

void
Editor::set_entered_automation_line (std::shared_ptr<AutomationLine> const& line)
{
	std::shared_ptr<AutomationLine> was = _entered_automation_line.lock ();
	if (line == was) {
		return;
	}
	if (was && was->line_item ()) {
		was->line_item ()->set_outline_color (_entered_line_color);
	}
	_entered_automation_line.reset ();
	if (!line || !line->line_item ()) {
		return;
	}
	const MouseMode m = current_mouse_mode ();
	if (m != MouseDraw && m != MouseObject) {
		return;
	}
	_entered_automation_line = line;
	_entered_line_color = line->line_item ()->outline_color ();
	line->line_item ()->set_outline_color (UIConfiguration::instance ().color ("entered automation line"));
}
