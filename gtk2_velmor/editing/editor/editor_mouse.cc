/* The editor's mouse: what a button press starts in each mouse mode (the
 * drags), what a release ends or does as a click, the motion fed to the
 * drags, and the small click operations (point trim, split at the mouse,
 * the click on empty space). */

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "zelt/base_ui.h"
#include "zelt/stateful_diff_command.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/edit/region_group_retainer.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "zedor2ezu/keyboard.h"

#include "zedor2ezu/actions.h"

#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/automation_draw_drag.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/automation/automation_region_view.h"
#include "editing/drags/control_point_drag.h"
#include "editing/drags/cursor_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_stream_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor_items.h"
#include "editing/drags/feature_line_drag.h"
#include "editing/drags/fade_in_drag.h"
#include "editing/drags/fade_out_drag.h"
#include "editing/drags/line_drag.h"
#include "editing/drags/marker_drag.h"
#include "editing/drags/range_marker_bar_drag.h"
#include "editing/drags/region_create_drag.h"
#include "editing/drags/region_cut_drag.h"
#include "editing/regions/region_fx_line.h"
#include "editing/drags/region_move_drag.h"
#include "editing/regions/region_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/drags/rubberband_select_drag.h"
#include "editing/context/selection.h"
#include "editing/drags/selection_drag.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/stream_view.h"
#include "editing/drags/time_fx_drag.h"
#include "editing/drags/trim_drag.h"
#include "editing/drags/video_time_line_drag.h"
#include "editing/markers/velmor_marker.h"
#include "editing/context/mouse_cursors.h"
#include "editing/tempo/metric_marker.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

char const*
item_type_name (ItemType t)
{
	switch (t) {
	case RegionItem: return "RegionItem";
	case StreamItem: return "StreamItem";
	case WaveItem: return "WaveItem";
	case PlayheadCursorItem: return "PlayheadCursorItem";
	case MarkerItem: return "MarkerItem";
	case SceneMarkerItem: return "SceneMarkerItem";
	case MarkerBarItem: return "MarkerBarItem";
	case RangeMarkerBarItem: return "RangeMarkerBarItem";
	case SectionMarkerBarItem: return "SectionMarkerBarItem";
	case VideoBarItem: return "VideoBarItem";
	case SelectionItem: return "SelectionItem";
	case ControlPointItem: return "ControlPointItem";
	case GainLineItem: return "GainLineItem";
	case EditorAutomationLineItem: return "EditorAutomationLineItem";
	case MeterMarkerItem: return "MeterMarkerItem";
	case BBTMarkerItem: return "BBTMarkerItem";
	case TempoCurveItem: return "TempoCurveItem";
	case TempoMarkerItem: return "TempoMarkerItem";
	case MeterBarItem: return "MeterBarItem";
	case TempoBarItem: return "TempoBarItem";
	case RegionViewNameHighlight: return "RegionViewNameHighlight";
	case RegionViewName: return "RegionViewName";
	case StartSelectionTrimItem: return "StartSelectionTrimItem";
	case EndSelectionTrimItem: return "EndSelectionTrimItem";
	case AutomationTrackItem: return "AutomationTrackItem";
	case FadeInItem: return "FadeInItem";
	case FadeInHandleItem: return "FadeInHandleItem";
	case FadeInTrimHandleItem: return "FadeInTrimHandleItem";
	case FadeOutItem: return "FadeOutItem";
	case FadeOutHandleItem: return "FadeOutHandleItem";
	case FadeOutTrimHandleItem: return "FadeOutTrimHandleItem";
	case NoteItem: return "NoteItem";
	case FeatureLineItem: return "FeatureLineItem";
	case LeftFrameHandle: return "LeftFrameHandle";
	case RightFrameHandle: return "RightFrameHandle";
	case StartCrossFadeItem: return "StartCrossFadeItem";
	case EndCrossFadeItem: return "EndCrossFadeItem";
	case CrossfadeViewItem: return "CrossfadeViewItem";
	case TimecodeRulerItem: return "TimecodeRulerItem";
	case MinsecRulerItem: return "MinsecRulerItem";
	case BBTRulerItem: return "BBTRulerItem";
	case SamplesRulerItem: return "SamplesRulerItem";
	case SelectionMarkerItem: return "SelectionMarkerItem";
	case DropZoneItem: return "DropZoneItem";
	case GridZoneItem: return "GridZoneItem";
	case VelocityItem: return "VelocityItem";
	case VelocityBaseItem: return "VelocityBaseItem";
	case ClipStartItem: return "ClipStartItem";
	case ClipEndItem: return "ClipEndItem";
	case NoItem: return "NoItem";
	}
	return "?";
}

namespace {

/* how close (pixels) to an edge or a fade's end the pointer must be */
const double trim_zone = 8.0;
const double fade_handle_width = 10.0;
const double fade_band = 10.0;

/* the id of the time range of `row` under the press, 0 when none (the
 * ranges show only on selected rows) */
uint32_t
clicked_range_at (Editor const& ed, GdkEvent const* ev, TimeAxisView* row)
{
	Selection const& sel = ed.get_selection ();
	if (!row || !sel.selected (row)) {
		return 0;
	}
	const timepos_t where (std::max<samplepos_t> (0, ed.window_event_sample (ev)));
	uint32_t id = 0;
	for (VELMOR::TimelineRange const& r : sel.time) {
		if (where >= r.start () && where < r.end ()) {
			id = r.id;
		}
	}
	return id;
}

std::list<RegionView*>
selected_in_layer_order (Selection& sel)
{
	std::list<RegionView*> l (sel.regions.begin (), sel.regions.end ());
	l.sort ([] (RegionView* a, RegionView* b) { return a->region ()->layer () < b->region ()->layer (); });
	return l;
}

/* What a press on an item of `type` makes the clicked context (the clicked
 * region view, row and control point): the parts of a region view give the
 * region view and its row; a row's background, an automation row and an
 * automation line give their row and no region (a region's own line gives
 * its region too); a control point gives itself and its line's row; a
 * transient line clears it all. Presses on markers, rulers, bars, the
 * playhead, a time selection and the zones leave it as it was. */
void
set_clicked_context_for (Editor& e, ItemType type, VelmorCanvas::Item* item, RegionView* rv, TimeAxisView* tv)
{
	switch (type) {
	case RegionItem:
	case WaveItem:
	case StartCrossFadeItem:
	case EndCrossFadeItem:
	case CrossfadeViewItem:
	case FadeInItem:
	case FadeOutItem:
	case FadeInHandleItem:
	case FadeOutHandleItem:
	case FadeInTrimHandleItem:
	case FadeOutTrimHandleItem:
	case LeftFrameHandle:
	case RightFrameHandle:
	case RegionViewNameHighlight:
	case RegionViewName:
	case GainLineItem:
		if (rv) {
			e.set_clicked_items (rv, &rv->get_time_axis_view (), 0);
		} else {
			e.set_clicked_items (0, tv, 0);
		}
		return;
	case StreamItem:
	case AutomationTrackItem:
	case EditorAutomationLineItem:
		e.set_clicked_items (rv, tv, 0);
		return;
	case FeatureLineItem:
		e.set_clicked_items (0, 0, 0);
		return;
	case ControlPointItem:
		if (ControlPoint* cp = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0) {
			TimeAxisView* row = cp->line () && cp->line ()->trackview () ? cp->line ()->trackview () : tv;
			e.set_clicked_items (0, row, cp);
		}
		return;
	default:
		return;
	}
}

} // namespace

ItemType
Editor::region_item_type_at (RegionView* rv, GdkEvent const* ev) const
{
	double x = 0, y = 0;
	window_event_sample (ev, &x, &y);
	const Duple o = rv->get_canvas_group ()->canvas_origin ();
	const double lx = x - o.x;
	const double ly = y - o.y;
	const double w = rv->width ();
	const double h = rv->height ();
	const double edge = std::min (trim_zone, w / 4.0);

	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		std::shared_ptr<VELMOR::AudioRegion> ar = arv->audio_region ();
		if (ar && ly >= 0 && ly < std::min (fade_band, h / 3.0)) {
			/* where the view draws its handles: just inside the fade's
			 * end (a fade shorter than 64 samples counts as 64) */
			const double fi = std::max<double> ((double) ar->fade_in_length (), 64.0) / (double) _samples_per_pixel;
			const double fo = w - std::max<double> ((double) ar->fade_out_length (), 64.0) / (double) _samples_per_pixel;
			if (lx >= fi - 1 && lx <= fi + fade_handle_width + 1) {
				return FadeInHandleItem;
			}
			if (lx >= fo - fade_handle_width - 1 && lx <= fo + 1) {
				return FadeOutHandleItem;
			}
		}
		if (ar && ly > h - fade_band && ly <= h) {
			/* the edges under the fades: trims that keep the fades' far ends */
			if (lx < fade_handle_width) {
				return FadeInTrimHandleItem;
			}
			if (lx >= w - fade_handle_width) {
				return FadeOutTrimHandleItem;
			}
		}
	}
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		/* on the shown line while it takes events, within a few pixels */
		std::shared_ptr<RegionFxLine> fx = arv->get_fx_line ();
		VelmorCanvas::PolyLine* gl = fx ? fx->line_item () : 0;
		if (gl && gl->visible () && !fx->canvas_group ()->ignore_events () && lx >= edge && lx < w - edge) {
			const Duple go = fx->canvas_group ()->canvas_origin ();
			const double gx = x - go.x;
			const double gy = y - go.y;
			VelmorCanvas::Points const& pts = gl->get ();
			for (size_t i = 0; i + 1 < pts.size (); ++i) {
				if (gx >= pts[i].x && gx <= pts[i + 1].x && pts[i + 1].x > pts[i].x) {
					const double ly_line = pts[i].y + (pts[i + 1].y - pts[i].y) * (gx - pts[i].x) / (pts[i + 1].x - pts[i].x);
					if (std::fabs (gy - ly_line) <= 4.0) {
						return GainLineItem;
					}
				}
			}
		}
	}
	if (lx < edge) {
		return LeftFrameHandle;
	}
	if (lx >= w - edge) {
		return RightFrameHandle;
	}
	if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
		/* on a transient line, within two pixels */
		if (ly >= 0 && ly < arv->content_height () && arv->transient_line_at (lx, 2.0)) {
			return FeatureLineItem;
		}
	}
	if (ly >= h - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE) {
		return RegionViewNameHighlight;
	}
	return RegionItem;
}

void
Editor::register_mouse_actions ()
{
	_smart_mode_action = toggle_reg_sens (_editor_actions, "set-mouse-mode-object-range", _("Smart Mode"), [this] () {
		/* the tool shows its new self at once */
		set_mouse_mode (current_mouse_mode (), true);
	});
	_show_editor_mixer_action = toggle_reg_sens (_editor_actions, "show-editor-mixer", _("Show Editor Mixer"), [this] () {
		show_editor_mixer (_show_editor_mixer_action->get_active ());
	});
	_show_editor_mixer_action->set_tooltip (_("Show/Hide Left Panel"));
	reg_sens (_editor_actions, "write-selection-to-files", _("Write Selection to Sound Files"), sigc::mem_fun (*this, &Editor::write_selection));
}

bool
Editor::get_smart_mode () const
{
	return current_mouse_mode () == MouseObject && _smart_mode_action && _smart_mode_action->get_active ();
}

MouseMode
Editor::effective_mouse_mode () const
{
	switch (_join_object_range_state) {
	case 1:
		return MouseObject;
	case 2:
		return MouseRange;
	default:
		return current_mouse_mode ();
	}
}

void
Editor::update_join_object_range_location (double y)
{
	double x = 0, unused = 0;
	get_pointer_position (x, unused);
	update_join_object_range_location (x, y);
}

void
Editor::update_join_object_range_location (double x, double y)
{
	if (!get_smart_mode ()) {
		_join_object_range_state = 0;
		return;
	}
	const int before = _join_object_range_state;
	_join_object_range_state = current_mouse_mode () == MouseRange ? 2 : 1;

	/* the upper half of a region, or of a row's layer, is the range tool's */
	std::pair<TimeAxisView*, double> const r = trackview_by_y_position (y);
	RegionView* rv = _entered_regionview;
	if (rv && r.first && &rv->get_time_axis_view () != r.first) {
		/* a view the pointer has left for another row */
		rv = 0;
	}
	if (AutomationTimeAxisView* lane = dynamic_cast<AutomationTimeAxisView*> (r.first)) {
		/* a controller's region under the pointer: neither tool's halves */
		if (StreamView* sv = lane->automation_view ()) {
			for (RegionView* arv : sv->region_views ()) {
				const double left = arv->get_canvas_group ()->canvas_origin ().x;
				if (x >= left && x < left + arv->width ()) {
					_join_object_range_state = 0;
					return;
				}
			}
		}
	}
	bool changed_here = false;
	if (rv) {
		if (dynamic_cast<AutomationRegionView*> (rv)) {
			/* a controller's region: neither tool's halves */
			_join_object_range_state = 0;
			return;
		}
		const double top = rv->get_canvas_group ()->canvas_origin ().y - _trackview_group->canvas_origin ().y;
		const double h = rv->height ();
		_join_object_range_state = (h > 0 && (y - top) / h <= 0.5) ? 2 : 1;
		changed_here = true;
	} else if (r.first) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (r.first);
		if (rtv && rtv->view ()) {
			double h = rtv->view ()->child_height ();
			if (UIConfiguration::instance ().get_show_name_highlight ()) {
				h -= TimeAxisViewItem::NAME_HIGHLIGHT_SIZE;
			}
			const double within = y - rtv->y_position ();
			_join_object_range_state = (h > 0 && within / h <= 0.5) ? 2 : 1;
		} else {
			/* automation rows and the rest: the object tool */
			_join_object_range_state = 1;
		}
		changed_here = true;
	}
	if (changed_here && _join_object_range_state != before) {
		set_canvas_cursor (which_track_cursor ());
	}
}

bool
Editor::button_press_handler (VelmorCanvas::Item* item, GdkEvent* ev, ItemType type, RegionView* rv, TimeAxisView* tv, VelmorMarker* marker)
{
	if (!_session) {
		return false;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (_drags->active ()) {
			_drags->mark_double_click ();
		}
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	if (_drags->active ()) {
		/* a second button during a drag starts nothing */
		return true;
	}
	_track_canvas->grab_focus ();
	if (_session->actively_recording ()) {
		/* no mouse editing while recording */
		return true;
	}
	_bar_click_type = NoItem;
	_gain_line_pressed = type == GainLineItem;
	if (ev->button.button >= 1 && ev->button.button <= 3) {
		start_button_selection ();
	}
	/* what was pressed on, as the kind of item says */
	set_clicked_context_for (*this, type, item, rv, tv);
	if (Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
		/* acted on at the release over the same thing */
		ControlPoint* cp = (type == ControlPointItem && item) ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0;
		_pending_delete = PendingDelete { type, rv ? rv->region () : std::shared_ptr<VELMOR::Region> (), marker, cp, (int) ev->button.button };
		return true;
	}
	if (Zedor2ezu::Keyboard::is_edit_event (&ev->button)) {
		/* the editor opens at the release over the same thing */
		ControlPoint* cp = (type == ControlPointItem && item) ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0;
		_pending_edit = PendingDelete { type, rv ? rv->region () : std::shared_ptr<VELMOR::Region> (), marker, cp, (int) ev->button.button };
		return true;
	}
	if (type != FadeInHandleItem && type != FadeOutHandleItem && !Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)
	    && !Zedor2ezu::Keyboard::is_edit_event (&ev->button)) {
		follow_edits_locate (ev);
	}
	if (ev->button.button == 1 || ev->button.button == 2) {
		return button_press_handler_1 (item, ev, type, rv, tv, marker);
	}
	if (ev->button.button == 3) {
		/* the context menus come with the release */
		return false;
	}
	return button_press_dispatch (&ev->button);
}

void
Editor::follow_edits_locate (GdkEvent* ev)
{
	/* the range tool edits where the playhead goes, when the user wants
	 * edits followed (and the transport is not someone else's) */
	if (_drags->active () || !_session || _session->transport_rolling () || !UIConfiguration::instance ().get_follow_edits ()
	    || _session->config.get_external_sync ()) {
		return;
	}
	{
		double wx = 0, wy = 0;
		window_event_sample (ev, &wx, &wy);
		update_join_object_range_location (wx, wy - _trackview_group->canvas_origin ().y);
	}
	if (effective_mouse_mode () != MouseRange) {
		return;
	}
	timepos_t where (std::max<samplepos_t> (0, window_event_sample (ev)));
	snap_to (where, Temporal::RoundNearest, SnapToAny_Visual, false);
	_session->request_locate (where.samples (), false, VELMOR::MustStop, VELMOR::TRS_UI);
}

bool
Editor::button_press_dispatch (GdkEventButton* ev)
{
	return button_binding_activated (ev, true);
}

bool
Editor::button_release_dispatch (GdkEventButton* ev)
{
	return button_binding_activated (ev, false);
}

bool
Editor::button_press_handler_1 (VelmorCanvas::Item* item, GdkEvent* ev, ItemType type, RegionView* rv, TimeAxisView* tv, VelmorMarker* marker)
{
	const guint state = ev->button.state;
	{
		double wx = 0, wy = 0;
		window_event_sample (ev, &wx, &wy);
		update_join_object_range_location (wx, wy - _trackview_group->canvas_origin ().y);
	}
	const MouseMode mode = effective_mouse_mode ();
	if (ev->button.button == 2 && mode == MouseRange) {
		/* the range tool has nothing for the middle button */
		return true;
	}

	/* the things every mode drags the same way */
	switch (type) {
	case PlayheadCursorItem:
		_drags->set (new CursorDrag (*this, *_playhead_cursor, item, true), ev);
		return true;
	case TimecodeRulerItem:
	case MinsecRulerItem:
	case SamplesRulerItem:
	case BBTRulerItem:
	case TempoBarItem:
	case MeterBarItem:
	case SectionMarkerBarItem:
	case MarkerBarItem:
		/* with exactly primary (or the constraint modifier) a click adds
		 * at the release, the playhead stays */
		if (type != TempoBarItem
		    && (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier) || VelmorKeyboard::indicates_constraint (state))) {
			_bar_click_type = type;
			return true;
		}
		_drags->set (new CursorDrag (*this, *_playhead_cursor, item, false), ev);
		return true;
	case RangeMarkerBarItem:
		/* the tertiary modifier sweeps a skip range, exactly primary a named
		 * one; any other press moves the playhead */
		if (Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
			_drags->set (new RangeMarkerBarDrag (*this, item, RangeMarkerBarDrag::NewSkipRange), ev);
		} else if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			_drags->set (new RangeMarkerBarDrag (*this, item, RangeMarkerBarDrag::NewRangeMarker), ev);
		} else {
			_drags->set (new CursorDrag (*this, *_playhead_cursor, item, false), ev);
		}
		return true;
	case MarkerItem:
		if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::TertiaryModifier)) {
			hide_marker (item, ev);
		} else if (marker) {
			_drags->set (new MarkerDrag (*this, item, marker), ev);
		}
		return true;
	case VideoBarItem:
		if (ev->button.button == 1) {
			_drags->set (new VideoTimeLineDrag (*this, item), ev);
		}
		return true;
	case TempoMarkerItem:
	case MeterMarkerItem:
	case BBTMarkerItem:
		return start_tempo_marker_drag (item, ev, type, marker);
	case TempoCurveItem:
		/* exactly primary: the tempo of the curve's section (a click adds
		 * one); the constraint modifier: nothing; otherwise the playhead */
		if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			return start_tempo_marker_drag (item, ev, type, marker);
		}
		if (!VelmorKeyboard::indicates_constraint (state)) {
			_drags->set (new CursorDrag (*this, *_playhead_cursor, item, false), ev);
		}
		return true;
	case ControlPointItem:
		if (ControlPoint* cp = item ? static_cast<ControlPoint*> (item->get_data ("control_point")) : 0) {
			set_clicked_items (0, tv, cp);
			set_selected_control_point_from_click (true, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (state));
			_drags->set (new ControlPointDrag (*this, cp), ev);
		}
		return true;
	default:
		break;
	}

	/* the grid tool maps the tempo onto what is under it */
	if (mode == MouseGrid && (type == StreamItem || rv)) {
		choose_mapping_drag (item, ev);
		return true;
	}

	if (type == EditorAutomationLineItem) {
		/* a lane's line: its points beside the pointer, then its segment */
		line_button_selection (item, ev, type);
		AutomationTimeAxisView* lane = dynamic_cast<AutomationTimeAxisView*> (tv);
		if (lane && ev->button.button == 1 && (mode == MouseObject || mode == MouseContent)) {
			lane->start_line_drag (ev);
		}
		return true;
	}

	if ((type == StartSelectionTrimItem || type == EndSelectionTrimItem) && (mode == MouseRange || _join_object_range_state == 1)) {
		/* a range's edge handle moves that edge, with the range tool and
		 * with the smart tool's object half alike */
		/* the range whose handle was pressed, as the press found it; worked
		 * out from where the press fell only when none was */
		uint32_t id = clicked_selection ();
		if (!id || !selection->time.find (id)) {
			id = clicked_range_at (*this, ev, tv);
		}
		set_clicked_selection (id);
		_drags->set (new SelectionDrag (*this, item, type == StartSelectionTrimItem ? SelectionDrag::SelectionStartTrim : SelectionDrag::SelectionEndTrim, tv, id), ev);
		return true;
	}

	const TimeDomain td = rv ? rv->region ()->position ().time_domain () : time_domain ();

	switch (mode) {
	case MouseCut:
		if (rv || type == StreamItem || type == AutomationTrackItem) {
			_drags->set (new RegionCutDrag (*this, item), ev);
			return true;
		}
		break;

	case MouseRange:
		if (type == RegionViewNameHighlight && rv && ev->button.button == 1) {
			/* a region's name bar trims the region, as with the grab tool
			 * (a locked region's edges stay) */
			if (!rv->region ()->locked ()) {
				/* the range tool selects no regions: the one pressed, unless
				 * it is among the selected ones */
				std::list<RegionView*> views = selected_in_layer_order (*selection);
				if (std::find (views.begin (), views.end (), rv) == views.end ()) {
					views = { rv };
				}
				_drags->set (new TrimDrag (*this, item, rv, views, td, false), ev);
			}
			return true;
		}
		if (type == StreamItem || type == SelectionItem || type == AutomationTrackItem || (rv && type != NoItem)) {
			TimeAxisView* row = tv ? tv : (rv ? &rv->get_time_axis_view () : 0);
			/* a press inside a range of a selected row is a press on that range */
			const timepos_t where (std::max<samplepos_t> (0, window_event_sample (ev)));
			const uint32_t id = clicked_range_at (*this, ev, row);
			set_clicked_selection (id);
			if (id && Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier)) {
				/* the region the range lies over, under the press, is the clicked one */
				RegionView* under = rv;
				RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (row);
				if (!under && rtv && rtv->view () && rtv->playlist ()) {
					if (std::shared_ptr<VELMOR::Region> top = rtv->playlist ()->top_region_at (where)) {
						under = rtv->view ()->find_view (top);
					}
				}
				set_clicked_items (under, row, 0);
				start_selection_grab (item, ev);
				return true;
			}
			if (id && Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::SecondaryModifier)) {
				_drags->set (new SelectionDrag (*this, item, SelectionDrag::SelectionMove, row, id), ev);
			} else if (!id && !selection->time.empty () && Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::RangeSelectModifier)) {
				/* a click with the range-select modifier outside the ranges
				 * extends the time selection */
				_drags->set (new SelectionDrag (*this, item, SelectionDrag::ExtendSelection, row), ev);
			} else {
				/* a plain press, inside a range too, starts a new one (its
				 * edges are moved by their handles); a click on a range
				 * without moving keeps it */
				_drags->set (new SelectionDrag (*this, item, SelectionDrag::CreateSelection, row, id), ev);
			}
			return true;
		}
		break;

	case MouseObject:
	case MouseTimeFX:
	case MouseGrid:
	case MouseDraw:
	case MouseContent:
		if (mode == MouseObject && ev->button.button == 1
		    && Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier)) {
			/* the object tool's band from anywhere, over regions too */
			TimeAxisView* clicked = tv;
			_drags->set (new RubberbandSelectDrag (*this, item, [this, clicked] (GdkEvent* e, timepos_t const& p) { return rb_click (e, p, clicked); }), ev);
			return true;
		}
		if (mode == MouseContent && rv && type == RegionItem && ev->button.button == 1) {
			/* the content tool edits what is inside regions: a press on one
			 * sweeps a band over its contents, it never moves the region */
			TimeAxisView* clicked = tv ? tv : &rv->get_time_axis_view ();
			_drags->set (new RubberbandSelectDrag (*this, item, [this, clicked] (GdkEvent* e, timepos_t const& p) { return rb_click (e, p, clicked); }), ev);
			return true;
		}
		if (mode == MouseObject && type == RegionItem && dynamic_cast<AutomationRegionView*> (rv)) {
			/* a region in a controller lane is its track's: the grab tool
			 * neither moves nor selects it from there */
			return true;
		}
		if (type == AutomationTrackItem && mode == MouseObject && ev->button.button == 1) {
			AutomationTimeAxisView* lane = dynamic_cast<AutomationTimeAxisView*> (tv);
			MidiTimeAxisView* mtv = lane ? dynamic_cast<MidiTimeAxisView*> (lane->get_parent ()) : 0;
			if (lane && lane->automation_view () && mtv) {
				midi_lane_press (item, ev, mtv);
				return true;
			}
		}
		if (rv) {
			/* the press's part of the click rule; the release (a click
			 * without a drag) does the rest */
			set_clicked_items (rv, tv, 0);
			set_selected_regionview_from_click (true, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (state));
			if (!selection->selected (rv)) {
				return true;
			}
			if (type == GainLineItem) {
				if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
					if (std::shared_ptr<RegionFxLine> fx = arv->get_fx_line ()) {
						line_button_selection (fx->line_item (), ev, type);
					}
				}
			}
			if (mode == MouseDraw && ev->button.button == 1 && (type == RegionItem || type == GainLineItem) && rv->get_canvas_frame ()) {
				/* a stroke over the region goes into its shown line; a
				 * click (no stroke) adds a point there on release */
				_drags->set (new AutomationDrawDrag (*this, rv->get_canvas_group (), *rv->get_canvas_frame (), true, AudioTime,
				                                     [] (GdkEvent*, timepos_t const&) { return false; }),
				             ev);
				return true;
			}
			std::list<RegionView*> views = selected_in_layer_order (*selection);
			switch (type) {
			case LeftFrameHandle:
			case RightFrameHandle:
			case RegionViewNameHighlight:
			case FadeInTrimHandleItem:
			case FadeOutTrimHandleItem:
				/* a locked region's edges stay: no trim to show and snap back */
				if (rv->region ()->locked ()) {
					return true;
				}
				break;
			default:
				break;
			}
			switch (type) {
			case FadeInHandleItem:
				if (ev->button.button == 1) {
					_drags->set (new FadeInDrag (*this, item, rv, views, td), ev);
					return true;
				}
				break;
			case FadeOutHandleItem:
				if (ev->button.button == 1) {
					_drags->set (new FadeOutDrag (*this, item, rv, views, td), ev);
					return true;
				}
				break;
			case LeftFrameHandle:
			case RightFrameHandle:
			case RegionViewNameHighlight:
				_drags->set (new TrimDrag (*this, item, rv, views, td, false), ev);
				return true;
			case GainLineItem:
				if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
					std::shared_ptr<RegionFxLine> fx = arv->get_fx_line ();
					if (!fx) {
						return true;
					}
					/* a click on the line adds a point there */
					LineDrag* ld = new LineDrag (*this, fx->line_item (), fx.get (), [arv] (GdkEvent* e, timepos_t const&, double) {
						if (std::shared_ptr<RegionFxLine> l = arv->get_fx_line ()) {
							arv->add_gain_point_event (l->canvas_group (), e, false);
						}
					});
					/* a line without points on both sides of the press has no
					 * segment to drag: the press adds a point there */
					if (ld->setup (ev)) {
						_drags->set (ld, ev);
					} else {
						delete ld;
						arv->add_gain_point_event (fx->canvas_group (), ev, false);
					}
				}
				return true;
			case FadeInTrimHandleItem:
			case FadeOutTrimHandleItem:
				_drags->set (new TrimDrag (*this, item, rv, views, td, ev->button.button == 1), ev);
				return true;
			case FeatureLineItem:
				/* with the tertiary modifier a click takes the transient away */
				if (Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
					if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
						double x = 0, y = 0;
						window_event_sample (ev, &x, &y);
						if (VelmorCanvas::Line* l = arv->transient_line_at (x - rv->get_canvas_group ()->canvas_origin ().x, 2.0)) {
							remove_transient (l);
						}
					}
					return true;
				}
				/* without it the line moves sideways, and the transient with it */
				if (AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv)) {
					double x = 0, y = 0;
					window_event_sample (ev, &x, &y);
					if (VelmorCanvas::Line* l = arv->transient_line_at (x - rv->get_canvas_group ()->canvas_origin ().x, 2.0)) {
						_drags->set (new FeatureLineDrag (*this, l, arv), ev);
						return true;
					}
				}
				break;
			default:
				break;
			}
			if (mode == MouseTimeFX) {
				_drags->set (new TimeFXDrag (*this, item, rv, views, rv->region ()->position ().time_domain ()), ev);
				return true;
			}
			if (mode == MouseObject && ev->button.button == 2) {
				/* the middle button moves (or copies) the region, nothing else */
				add_region_drag (rv->get_canvas_group (), ev, rv, VelmorKeyboard::indicates_copy (state));
				return true;
			}
			if (mode == MouseObject && Zedor2ezu::Keyboard::modifier_state_equals (state, VelmorKeyboard::slip_contents_modifier ())) {
				add_region_slip_drag (rv->get_canvas_group (), ev, rv, views);
				return true;
			}
			if (mode == MouseObject && !VelmorKeyboard::indicates_copy (state) && Zedor2ezu::Keyboard::key_is_down (GDK_KEY_b)) {
				add_region_brush_drag (rv->get_canvas_group (), ev, rv);
				return true;
			}
			if (mode == MouseObject || mode == MouseContent || mode == MouseDraw || mode == MouseGrid) {
				add_region_drag (rv->get_canvas_group (), ev, rv, VelmorKeyboard::indicates_copy (state));
			}
			return true;
		}
		if (type == StreamItem && mode == MouseDraw && ev->button.button == 1 && dynamic_cast<MidiTimeAxisView*> (tv)) {
			/* the draw tool on an empty stretch of a MIDI track draws a region */
			_drags->set (new RegionCreateDrag (*this, item, tv), ev);
			return true;
		}
		if (type == DropZoneItem && (mode == MouseObject || mode == MouseContent)) {
			/* below the last row: a band over the rows above */
			_drags->set (new RubberbandSelectDrag (*this, item, [this] (GdkEvent* e, timepos_t const& p) { return rb_click (e, p, 0); }), ev);
			return true;
		}
		if (type == StreamItem) {
			/* the row is selected by a click, not by the band */
			TimeAxisView* clicked = tv;
			_drags->set (new RubberbandSelectDrag (*this, item, [this, clicked] (GdkEvent* e, timepos_t const& p) { return rb_click (e, p, clicked); }), ev);
			return true;
		}
		break;
	}
	return false;
}

void
Editor::add_region_drag (VelmorCanvas::Item* item, GdkEvent* ev, RegionView* rv, bool copy)
{
	/* a view left from a playlist that has gone has nothing to move */
	if (!rv || !rv->region ()->playlist ()) {
		return;
	}
	_drags->set (new RegionMoveDrag (*this, item, rv, selected_in_layer_order (*selection), copy, rv->region ()->position ().time_domain ()), ev);
}

void
Editor::midi_lane_press (VelmorCanvas::Item* item, GdkEvent* ev, MidiTimeAxisView* mtv)
{
	/* a press on a controller lane of a MIDI track: the last region that
	 * ends before it now ends there, or a new region is drawn from it */
	std::shared_ptr<VELMOR::Playlist> pl = mtv->playlist ();
	if (!pl || !_session) {
		return;
	}
	const timepos_t where (std::max<samplepos_t> (0, window_event_sample (ev)));
	std::shared_ptr<VELMOR::Region> r = pl->region_list ().empty () ? std::shared_ptr<VELMOR::Region> () : pl->find_next_region (where, VELMOR::End, -1);
	if (!r) {
		_drags->set (new RegionCreateDrag (*this, item, mtv), ev);
		return;
	}
	const timecnt_t len = r->position ().distance (where);
	if (!len.is_positive ()) {
		return;
	}
	begin_reversible_command (_("extend region"));
	r->clear_changes ();
	r->set_length (len);
	_session->add_command (new ZELT::StatefulDiffCommand (r));
	commit_reversible_command ();
}

void
Editor::line_button_selection (VelmorCanvas::Item* line_item, GdkEvent* ev, ItemType type)
{
	if (!line_item || ev->type != GDK_BUTTON_PRESS || ev->button.button < 1 || ev->button.button > 3) {
		return;
	}
	const MouseMode m = current_mouse_mode ();
	if (m != MouseObject && m != MouseDraw && m != MouseContent) {
		return;
	}
	const MouseMode e = effective_mouse_mode ();
	if (e == MouseRange || (e == MouseDraw && type == EditorAutomationLineItem)) {
		return;
	}
	if (ev->button.button == 3 && (ev->button.state & Zedor2ezu::Keyboard::RelevantModifierKeyMask)) {
		return;
	}
	select_automation_line (&ev->button, line_item, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (ev->button.state));
}

void
Editor::button3_menu_select (TimeAxisView* tv, guint state)
{
	const MouseMode m = current_mouse_mode ();
	if (!tv || (m != MouseObject && m != MouseDraw && m != MouseContent)) {
		return;
	}
	if (state & Zedor2ezu::Keyboard::RelevantModifierKeyMask) {
		return;
	}
	set_clicked_items (0, tv, 0);
	/* (an internal history name) */
	begin_reversible_selection_op (X_("Button 3 Menu Select"));
	selection->clear_tracks ();
	set_selected_track_as_side_effect ((VELMOR::SelectionOperation) VelmorKeyboard::selection_type (state));
	commit_reversible_selection_op ();
}

void
Editor::start_selection_grab (VelmorCanvas::Item*, GdkEvent* ev)
{
	RouteTimeAxisView* rtv = clicked_route_row ();
	if (!_clicked_regionview || !rtv || !rtv->view () || !_session) {
		return;
	}
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	if (!pl) {
		return;
	}
	std::vector<std::shared_ptr<VELMOR::Region>> made;
	create_region_from_selection (made);
	if (made.empty ()) {
		return;
	}
	timepos_t at = selection->time.start_time ();
	if (VELMOR::TimelineRange const* r = _clicked_selection ? selection->time.find (_clicked_selection) : 0) {
		at = r->start ();
	}

	_new_region_views.clear ();
	sigc::connection collect = rtv->view ()->RegionViewAdded.connect (sigc::mem_fun (*this, &Editor::collect_new_region_view));
	begin_reversible_command (VELMOR::Operations::selection_grab);
	pl->clear_changes ();
	pl->add_region (made.front (), at, 1.0, false);
	_session->add_command (new ZELT::StatefulDiffCommand (pl));
	/* the lane makes its view from a queued call: run it now, so that the
	 * drag below has the view to move */
	if (_new_region_views.empty ()) {
		if (ZELT::BaseUI* loop = dynamic_cast<ZELT::BaseUI*> (ZELT::EventLoop::get_event_loop_for_thread ())) {
			if (loop->caller_is_self ()) {
				loop->handle_requests ();
			}
		}
	}
	collect.disconnect ();

	if (_new_region_views.empty ()) {
		abort_reversible_command ();
		return;
	}
	selection->set (_new_region_views);
	commit_reversible_command ();
	RegionView* rv = _new_region_views.front ();
	std::list<RegionView*> views (_new_region_views.begin (), _new_region_views.end ());
	_drags->set (new RegionMoveDrag (*this, rv->get_canvas_group (), rv, views, false, rv->region ()->position ().time_domain ()), ev);
}

void
Editor::start_button_selection ()
{
	if (!_watching_button_selection) {
		_watching_button_selection = true;
		auto changed = [this] () {
			if (_button_selecting) {
				_mouse_changed_selection = true;
			}
		};
		selection->RegionsChanged.connect (changed);
		selection->TracksChanged.connect (changed);
		selection->PointsChanged.connect (changed);
		selection->MarkersChanged.connect (changed);
		selection->TimeChanged.connect (changed);
	}
	_button_selecting = true;
	_mouse_changed_selection = false;
}

void
Editor::finish_button_selection ()
{
	const bool changed = _button_selecting && _mouse_changed_selection;
	_button_selecting = false;
	_mouse_changed_selection = false;
	if (changed) {
		/* (an internal history name) */
		begin_reversible_selection_op (X_("Button Selection"));
		commit_reversible_selection_op ();
	}
}

bool
Editor::button_release_handler (VelmorCanvas::Item*, GdkEvent* ev, ItemType)
{
	if (_session && _session->actively_recording ()) {
		/* no mouse editing while recording (the press started nothing) */
		_pending_delete = PendingDelete ();
		_pending_edit = PendingDelete ();
		return true;
	}
	if (!_drags->active () && ev->button.button > 3 && _pending_delete.button != (int) ev->button.button && button_release_dispatch (&ev->button)) {
		return true;
	}
	bool handled = true;
	/* an open "Choose Top Region" window follows plain clicks */
	const bool follow_layering = !_drags->active () && !Zedor2ezu::Keyboard::is_context_menu_event (&ev->button);
	if (_pending_edit.button == (int) ev->button.button) {
		PendingDelete d = _pending_edit;
		_pending_edit = PendingDelete ();
		if (!_drags->active ()) {
			edit_click (d, ev);
		}
	} else if (_pending_delete.button == (int) ev->button.button) {
		PendingDelete d = _pending_delete;
		_pending_delete = PendingDelete ();
		delete_click (d, ev);
	} else if (!_drags->active ()) {
		handled = bar_click (ev);
	} else if (/* pressed on a ruler or bar itself, not on a marker lying on it (the marker's own drag selects or locates) */
	           const bool on_bar = std::any_of (_drags->drags ().begin (), _drags->drags ().end (), [] (Drag* d) { return dynamic_cast<CursorDrag*> (d) != nullptr; });
	           _drags->end_grab (ev)) {
		/* a drag, not a click */
	} else if (on_bar && ev->button.button == 1 && ev->button.y < _timebars_height && ruler_item_at (ev->button.y) == MarkerBarItem) {
		/* a click on the location markers' bar adds a mark there */
		timepos_t where ((samplepos_t) std::max (0.0, (ev->button.x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
		snap_to_with_modifier (where, ev, Temporal::RoundNearest, SnapToGrid_Scaled, false);
		add_location_mark_with_flag (where, VELMOR::Location::IsMark, 0);
	} else if (ev->button.button == 2 && middle_click (ev)) {
		/* raised or lowered */
	} else if (_clicked_regionview && ev->button.button == 1 && effective_mouse_mode () != MouseRange && effective_mouse_mode () != MouseCut) {
		/* a click on a region view, not a drag of it (the tools that
		 * select regions by clicks): the draw tool adds
		 * a gain point there (with guard points, when primary is held) */
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (_clicked_regionview);
		if (arv && effective_mouse_mode () == MouseDraw && arv->get_fx_line ()) {
			const bool guards = Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state & ~(GDK_BUTTON1_MASK), Zedor2ezu::Keyboard::PrimaryModifier);
			arv->add_gain_point_event (arv->get_fx_line ()->canvas_group (), ev, guards);
		} else if (!_gain_line_pressed) {
			set_selected_regionview_from_click (false, (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (ev->button.state));
		}
	}
	finish_button_selection ();
	if (follow_layering) {
		update_region_layering_order_editor ();
	}
	return handled;
}

bool
Editor::bar_click (GdkEvent* ev)
{
	/* a click that started no playhead drag (exactly primary, or the
	 * constraint modifier, held at the press) */
	if (ev->button.button != 1 || ev->button.y >= _timebars_height || !_session) {
		return false;
	}
	const ItemType t = ruler_item_at (ev->button.y);
	const ItemType pressed = _bar_click_type;
	_bar_click_type = NoItem;
	if (t != pressed) {
		/* pressed elsewhere */
		return false;
	}
	const bool primary = Zedor2ezu::Keyboard::modifier_state_equals (ev->button.state, Zedor2ezu::Keyboard::PrimaryModifier);
	timepos_t where ((samplepos_t) std::max (0.0, (ev->button.x + horizontal_adjustment.get_value ()) * _samples_per_pixel));
	switch (t) {
	case MarkerBarItem:
		snap_to_with_modifier (where, ev, Temporal::RoundNearest, SnapToGrid_Scaled, false);
		add_location_mark_with_flag (where, VELMOR::Location::IsMark, 0);
		return true;
	case SectionMarkerBarItem:
		if (primary) {
			/* a new arrangement section starts there */
			snap_to_with_modifier (where, ev, Temporal::RoundNearest, SnapToGrid_Scaled, false);
			add_location_mark_with_flag (where, VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsSection), 0);
		}
		return true;
	case MeterBarItem:
		if (primary) {
			/* a new time signature where the click is, unsnapped */
			mouse_add_new_meter_event (where);
		}
		return true;
	default:
		break;
	}
	return false;
}

void
Editor::delete_click (PendingDelete const& d, GdkEvent* ev)
{
	if (!_session) {
		return;
	}
	switch (d.type) {
	case RegionItem:
	case RegionViewNameHighlight:
	case LeftFrameHandle:
	case RightFrameHandle:
	case FadeInHandleItem:
	case FadeOutHandleItem:
	case FadeInTrimHandleItem:
	case FadeOutTrimHandleItem:
	case FeatureLineItem: {
		/* the object tool's delete click removes the region under it */
		std::shared_ptr<VELMOR::Region> r = d.region;
		if (current_mouse_mode () != MouseObject || !r || !r->playlist ()) {
			return;
		}
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!pl->top_region_at (timepos_t (std::max<samplepos_t> (0, window_event_sample (ev))))) {
			/* released elsewhere */
			return;
		}
		/* the row that shows the region's playlist, and its view there */
		for (TimeAxisView* tv : track_views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->playlist () == pl && rtv->view ()) {
				remove_clicked_region (rtv, rtv->view ()->find_view (r));
				break;
			}
		}
		break;
	}
	case MarkerItem:
		remove_marker (d.marker);
		break;
	case ControlPointItem:
		/* released over the point pressed */
		if (d.point && d.point->line () && control_point_near (ev->button.x, ev->button.y) == d.point && can_remove_control_point (*d.point)) {
			d.point->line ()->remove_point (*d.point);
		}
		break;
	default:
		break;
	}
}

bool
Editor::middle_click (GdkEvent* ev)
{
	/* the object tool's middle click on a region: with the tertiary
	 * modifier the selected regions go up a layer, with secondary and
	 * tertiary down one */
	if (effective_mouse_mode () != MouseObject || !_clicked_regionview) {
		return false;
	}
	const guint state = ev->button.state;
	if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		raise_region ();
		return true;
	}
	if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::SecondaryModifier | Zedor2ezu::Keyboard::TertiaryModifier)) {
		lower_region ();
		return true;
	}
	return false;
}

void
Editor::edit_click (PendingDelete const& d, GdkEvent*)
{
	if (!_session) {
		return;
	}
	switch (d.type) {
	case RegionItem:
	case RegionViewNameHighlight: {
		/* the editor of the region clicked, or on its name bar its name
		 * (a view gone since leaves it) */
		if (!d.region || !d.region->playlist ()) {
			return;
		}
		if (RegionView* rv = regionview_from_region (d.region)) {
			if (d.type == RegionViewNameHighlight) {
				set_clicked_items (rv, &rv->get_time_axis_view (), 0);
				mouse_rename_region (nullptr, nullptr);
				return;
			}
			if (!selection->selected (rv)) {
				selection->set (rv);
			}
			edit_region_in_dedicated_window ();
			return;
		}
		break;
	}
	case ControlPointItem:
		/* a point still on its line */
		if (d.point && d.point->line ()) {
			for (uint32_t i = 0; i < d.point->line ()->npoints (); ++i) {
				if (d.point->line ()->nth (i) == d.point) {
					edit_control_point (d.point->item ());
					return;
				}
			}
		}
		break;
	case TempoMarkerItem:
	case MeterMarkerItem:
	case BBTMarkerItem: {
		/* a marker the tempo map still shows */
		Marks const& marks = d.type == TempoMarkerItem ? _tempo_marks : (d.type == MeterMarkerItem ? _meter_marks : _bbt_marks);
		MetricMarker* m = dynamic_cast<MetricMarker*> (d.marker);
		if (!m || std::find (marks.begin (), marks.end (), m) == marks.end ()) {
			return;
		}
		if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
			edit_tempo_marker (*tm);
		} else if (MeterMarker* mm = dynamic_cast<MeterMarker*> (m)) {
			edit_meter_marker (*mm);
		} else if (BBTMarker* bm = dynamic_cast<BBTMarker*> (m)) {
			edit_bbt_marker (*bm);
		}
		break;
	}
	default:
		break;
	}
}

bool
Editor::can_remove_control_point (ControlPoint const& cp) const
{
	AutomationLine* line = cp.line ();
	if (dynamic_cast<RegionFxLine*> (line) && (line->is_first_point (cp) || line->is_last_point (cp))) {
		return false;
	}
	return true;
}

bool
Editor::motion_handler (VelmorCanvas::Item* item, GdkEvent* ev, bool from_autoscroll)
{
	if (_session && _session->actively_recording ()) {
		return true;
	}
	if (!_drags->active ()) {
		if (item && item == grid_zone && current_mouse_mode () == MouseGrid && _session) {
			/* over the grid, the cursor tells what a press would drag:
			 * a beat stretches, a bar's line moves, elsewhere the map is
			 * grabbed */
			const timepos_t where (std::max<samplepos_t> (0, window_event_sample (ev)));
			switch (determine_mapping_grid_snap (where)) {
			case 2:
				set_canvas_cursor (cursors ().expand_left_right);
				break;
			case 1:
				set_canvas_cursor (cursors ().sizing);
				break;
			default:
				set_canvas_cursor (cursors ().grabber);
				break;
			}
		}
		return false;
	}
	return _drags->motion_handler (ev, from_autoscroll);
}

bool
Editor::rb_click (GdkEvent* ev, timepos_t const&, TimeAxisView* clicked)
{
	/* a click on an audio row's empty space: the objects go, the row is
	 * selected as the modifiers say */
	if (!clicked) {
		return true;
	}
	const guint state = ev ? ev->button.state : 0;
	if (!Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::PrimaryModifier)
	    && !Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		selection->clear_objects ();
	}
	/* the click's own selection step records this */
	const VELMOR::SelectionOperation op = (VELMOR::SelectionOperation) VelmorKeyboard::selection_type (state);
	if (op == VELMOR::SelectionExtend) {
		extend_selection_to_track (*clicked);
	} else {
		set_clicked_items (0, clicked, 0);
		set_selected_track_as_side_effect (op);
	}
	return false;
}

void
Editor::point_trim (GdkEvent* ev, timepos_t const& where, RegionView* rv)
{
	if (!_session || !rv) {
		return;
	}
	/* the first button trims starts, the middle one ends */
	const guint button = ev ? ev->button.button : 1;
	if (button != 1 && button != 2) {
		return;
	}
	const bool end = button == 2;
	/* a click on a selected region trims the whole selection with it */
	std::list<RegionView*> views;
	if (selection->selected (rv)) {
		views = selected_in_layer_order (*selection);
	} else {
		views.push_back (rv);
	}
	_session->begin_reversible_command (end ? _("end point trim") : _("start point trim"));
	bool changed = false;
	for (RegionView* v : views) {
		std::shared_ptr<VELMOR::Region> r = v->region ();
		if (r->locked ()) {
			continue;
		}
		r->clear_changes ();
		if (end) {
			r->trim_end (where.decrement ());
		} else {
			r->trim_front (where);
		}
		ZELT::StatefulDiffCommand* c = new ZELT::StatefulDiffCommand (r);
		if (c->empty ()) {
			delete c;
			continue;
		}
		_session->add_command (c);
		changed = true;
	}
	if (!changed) {
		_session->abort_reversible_command ();
		return;
	}
	_session->commit_reversible_command ();
}

std::list<std::shared_ptr<VELMOR::Region>>
Editor::regions_from_selection_and_mouse (timepos_t const& pos, double trackview_y) const
{
	std::list<std::shared_ptr<VELMOR::Region>> out;
	/* selected regions under the position win */
	for (RegionView* rv : selection->regions) {
		if (rv->region ()->covers (pos)) {
			out.push_back (rv->region ());
		}
	}
	if (!out.empty ()) {
		return out;
	}
	std::pair<TimeAxisView*, double> const r = trackview_by_y_position (trackview_y);
	TimeAxisView* row = r.first;
	/* an automation lane shows its track's regions */
	if (dynamic_cast<AutomationTimeAxisView*> (row)) {
		row = row->get_parent ();
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (row);
	if (!rtv || !rtv->playlist ()) {
		return out;
	}
	if (std::shared_ptr<VELMOR::Region> top = rtv->playlist ()->top_region_at (pos)) {
		out.push_back (top);
	}
	return out;
}

void
Editor::split_regions_at (timepos_t const& pos, RegionSelection const& views)
{
	split_regions_at (pos, views.regionlist ());
}

void
Editor::split_regions_at (timepos_t const& pos, std::list<std::shared_ptr<VELMOR::Region>> const& regions)
{
	if (!_session) {
		return;
	}
	std::list<std::shared_ptr<VELMOR::Region>> splittable;
	for (std::shared_ptr<VELMOR::Region> const& r : regions) {
		/* a split at an edge splits nothing */
		if (r->locked () || pos <= r->position () || pos >= r->end_position () || !r->playlist ()) {
			continue;
		}
		splittable.push_back (r);
	}
	if (splittable.empty ()) {
		return;
	}
	/* the pieces of one split share their region groups */
	VELMOR::RegionGroupRetainer retain;
	_session->begin_reversible_command (_("split"));
	/* the region lists wait for the whole split (and its announcements)
	 * before they update */
	const bool bulk = regions.size () > 1;
	if (bulk) {
		BulkEditBegin ();
	}
	/* each playlist frozen once, in the order first met, with the regions
	 * it had: what it has after the thaw besides them are the pieces */
	std::vector<std::shared_ptr<VELMOR::Playlist>> playlists;
	std::map<std::shared_ptr<VELMOR::Playlist>, std::set<std::shared_ptr<VELMOR::Region>>> had;
	for (std::shared_ptr<VELMOR::Region> const& r : splittable) {
		std::shared_ptr<VELMOR::Playlist> pl = r->playlist ();
		if (!had.count (pl)) {
			playlists.push_back (pl);
			const VELMOR::RegionList all = pl->region_list ();
			had[pl] = std::set<std::shared_ptr<VELMOR::Region>> (all.begin (), all.end ());
			pl->clear_changes ();
			pl->clear_owned_changes ();
			pl->freeze ();
		}
		pl->split_region (r, pos);
	}
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		pl->thaw (false);
		pl->rdiff_and_add_command (_session);
	}
	if (bulk) {
		BulkEditEnd ();
	}
	/* the pieces' views come with the playlists' announcements */
	std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> pieces;
	for (std::shared_ptr<VELMOR::Playlist> const& pl : playlists) {
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			if (had[pl].count (r)) {
				continue;
			}
			for (TimeAxisView* tv : track_views) {
				RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
				if (rtv && rtv->view () && rtv->playlist () == pl) {
					pieces.emplace_back (rtv, r);
				}
			}
		}
	}
	if (!_session->collected_undo_commands ()) {
		/* nothing was cut: no step, and the selection stays */
		_session->abort_reversible_command ();
		return;
	}
	/* what is selected after: the option's flags 1 (the pieces before the
	 * split point), 2 (those after it) and 4 (keep the selection) */
	const int after = (int) VELMOR::Config->get_region_selection_after_split ();
	if (!(after & 4)) {
		selection->clear_objects ();
		selection->clear_time ();
	}
	if (current_mouse_mode () == MouseObject) {
		std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> chosen;
		for (auto const& p : pieces) {
			const bool before = p.second->position () < pos;
			if ((before && (after & 1)) || (!before && (after & 2))) {
				chosen.push_back (p);
			}
		}
		select_regions_as_shown (chosen);
	}
	/* after the selection: the step's record of it is what redo brings back */
	_session->commit_reversible_command ();
}

ControlPoint*
Editor::control_point_near (double wx, double wy) const
{
	/* points may be drawn small or not at all: a few pixels around count */
	const double reach = 6.0;
	ControlPoint* best = 0;
	double best_d = reach * reach;
	auto nearest = [&] (AutomationLine& line, bool shown_only) {
		for (uint32_t n = 0; n < line.npoints (); ++n) {
			ControlPoint* p = line.nth (n);
			if (!p || !p->item () || (shown_only && !p->visible ())) {
				continue;
			}
			const Duple w = line.canvas_group ()->item_to_window (Duple (p->get_x (), p->get_y ()), false);
			const double d = (w.x - wx) * (w.x - wx) + (w.y - wy) * (w.y - wy);
			if (d <= best_d) {
				best_d = d;
				best = p;
			}
		}
	};
	for (TimeAxisView* tv : track_views) {
		/* the lines of the audio regions, where their points show */
		if (StreamView* sv = tv->hidden () ? 0 : tv->view ()) {
			for (RegionView* rv : sv->region_views ()) {
				AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
				std::shared_ptr<RegionFxLine> fx = arv ? arv->get_fx_line () : std::shared_ptr<RegionFxLine> ();
				if (fx && (fx->visibility () & AutomationLine::ControlPoints)) {
					nearest (*fx, true);
				}
			}
		}
		for (std::shared_ptr<TimeAxisView> const& c : tv->get_child_list ()) {
			AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (c.get ());
			if (!atv || atv->hidden ()) {
				continue;
			}
			/* the lane's line, or the lines of the regions in it */
			for (std::shared_ptr<AutomationLine> const& line : atv->lines ()) {
				for (uint32_t n = 0; n < line->npoints (); ++n) {
					ControlPoint* p = line->nth (n);
					if (!p || !p->item ()) {
						continue;
					}
					const Duple w = line->canvas_group ()->item_to_window (Duple (p->get_x (), p->get_y ()), false);
					const double d = (w.x - wx) * (w.x - wx) + (w.y - wy) * (w.y - wy);
					if (d <= best_d) {
						best_d = d;
						best = p;
					}
				}
			}
		}
	}
	return best;
}

bool
Editor::region_range_press (GdkEvent* ev, RouteTimeAxisView* rtv, samplepos_t where, double y)
{
	/* the draw tool on the time selection over regions moves their lines
	 * up or down inside the ranges: the pressed automation region, the
	 * pressed audio region with the tertiary modifier, or else the audio
	 * regions of the selected tracks that the ranges touch */
	std::list<VELMOR::TimelineRange> ranges (selection->time.begin (), selection->time.end ());
	RegionView* pressed = 0;
	if (rtv->view () && rtv->playlist ()) {
		if (std::shared_ptr<VELMOR::Region> top = rtv->playlist ()->top_region_at (timepos_t (where))) {
			pressed = rtv->view ()->find_view (top);
		}
	}
	if (pressed
	    && (dynamic_cast<AutomationRegionView*> (pressed)
	        || (dynamic_cast<AudioRegionView*> (pressed)
	            && Zedor2ezu::Keyboard::modifier_state_contains (ev->button.state, Zedor2ezu::Keyboard::TertiaryModifier)))) {
		/* the band is where the view is drawn: in a row that shows its
		 * layers, the band of the region's own layer */
		TimeAxisView& row = pressed->get_time_axis_view ();
		const double within = pressed->get_canvas_group ()->canvas_origin ().y - row.canvas_display ()->canvas_origin ().y;
		_drags->set (new AutomationRangeDrag (*this, std::list<RegionView*> (1, pressed), ranges, row.y_position () + within, pressed->height ()), ev,
		             cursors ().up_down);
		return true;
	}
	std::list<RegionView*> views;
	for (TimeAxisView* tv : selection->tracks.filter_to_unique_playlists ()) {
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!r || !r->view () || !std::dynamic_pointer_cast<VELMOR::AudioPlaylist> (r->playlist ())) {
			continue;
		}
		for (VELMOR::TimelineRange const& range : ranges) {
			std::shared_ptr<VELMOR::RegionList> touched = r->playlist ()->regions_touched (range.start (), range.end ());
			for (std::shared_ptr<VELMOR::Region> const& reg : *touched) {
				RegionView* v = r->view ()->find_view (reg);
				if (v && std::find (views.begin (), views.end (), v) == views.end ()) {
					views.push_back (v);
				}
			}
		}
	}
	if (views.empty () || !rtv->view ()) {
		return false;
	}
	/* the band of the row pressed, or of its layer when it stacks them,
	 * measured from the top of the rows */
	StreamView* sv = rtv->view ();
	double top = 0;
	double height = rtv->current_height ();
	if (sv->layer_display () == StreamView::Stacked && sv->layers () > 1) {
		height /= sv->layers ();
		const double within = y - rtv->y_position ();
		top = std::floor (std::max (0.0, within) / height) * height;
	}
	_drags->set (new AutomationRangeDrag (*this, views, ranges, rtv->y_position () + top, height), ev, cursors ().up_down);
	return true;
}

bool
Editor::canvas_selection_start_trim_event (GdkEvent* ev, VelmorCanvas::Item* handle, TimeAxisView* tv, uint32_t range)
{
	return selection_trim_press (ev, handle, tv, range, true);
}

bool
Editor::canvas_selection_end_trim_event (GdkEvent* ev, VelmorCanvas::Item* handle, TimeAxisView* tv, uint32_t range)
{
	return selection_trim_press (ev, handle, tv, range, false);
}

bool
Editor::selection_trim_press (GdkEvent* ev, VelmorCanvas::Item* handle, TimeAxisView* tv, uint32_t range, bool start)
{
	/* a first-button press on a track's range handle, with the range tool
	 * or the smart tool; anything else goes on to the range itself (motion
	 * and release to the canvas, which feeds the drag), as does a press
	 * that an automation point beside it takes */
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
	if (ev->type != GDK_BUTTON_PRESS || ev->button.button != 1 || !rtv || !selection->time.find (range)
	    || control_point_near (ev->button.x, ev->button.y)) {
		return false;
	}
	double wx = 0, wy = 0;
	window_event_sample (ev, &wx, &wy);
	update_join_object_range_location (wx, wy - _trackview_group->canvas_origin ().y);
	if (effective_mouse_mode () != MouseRange && !get_smart_mode ()) {
		return false;
	}
	set_clicked_selection (range);
	return button_press_handler (handle, ev, start ? StartSelectionTrimItem : EndSelectionTrimItem, 0, rtv, 0);
}

bool
Editor::selection_item_press (VelmorCanvas::Item* item, GdkEvent* ev)
{
	double wx = 0, wy = 0;
	const samplepos_t where = std::max<samplepos_t> (0, window_event_sample (ev, &wx, &wy));
	const double y = wy - _trackview_group->canvas_origin ().y;
	update_join_object_range_location (wx, y);
	std::pair<TimeAxisView*, double> const r = trackview_by_y_position (y);
	if (AutomationTimeAxisView* atv = dynamic_cast<AutomationTimeAxisView*> (r.first)) {
		/* the automation in the ranges up or down (the range tool moves the ranges) */
		if (effective_mouse_mode () == MouseRange || selection->time.empty () || ev->button.button != 1 || !atv->line ()) {
			return false;
		}
		std::list<VELMOR::TimelineRange> ranges (selection->time.begin (), selection->time.end ());
		_drags->set (new AutomationRangeDrag (*this, atv, atv->control () ? (float) atv->control ()->get_value () : 0.f, ranges), ev,
		             cursors ().up_down);
		return true;
	}
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (r.first);
	if (!rtv) {
		return false;
	}
	if (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_context_menu_event (&ev->button) && !_drags->active ()) {
		/* a right click inside the range: what to do with it */
		note_context_click (ev);
		popup_range_context_menu (ev->button.button, ev->button.time);
		return true;
	}
	if (effective_mouse_mode () == MouseRange) {
		return button_press_handler (item, ev, SelectionItem, 0, rtv, 0);
	}
	if (effective_mouse_mode () == MouseDraw && ev->type == GDK_BUTTON_PRESS && ev->button.button == 1 && !selection->time.empty ()
	    && region_range_press (ev, rtv, where, y)) {
		return true;
	}
	/* the other tools act on what the selection lies over */
	if (rtv->view () && rtv->playlist ()) {
		if (std::shared_ptr<VELMOR::Region> top = rtv->playlist ()->top_region_at (timepos_t (where))) {
			if (RegionView* rv = rtv->view ()->find_view (top)) {
				return button_press_handler (rv->get_canvas_group (), ev, region_item_type_at (rv, ev), rv, rtv, 0);
			}
		}
		return button_press_handler (rtv->view ()->background (), ev, StreamItem, 0, rtv, 0);
	}
	return false;
}
