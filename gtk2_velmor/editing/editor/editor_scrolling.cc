/* Moving the view without editing: the timeline scrolled by pages, the rows
 * by a line or one row (or lane) at a time, the row covering a height
 * brought to the top, row heights changed smoothly for control surfaces,
 * the playhead sent to the session's start or end, and the control-surface
 * entries that reach these. None of them makes an undo step. */

#include <cmath>
#include <limits>
#include <vector>

#include "velmor/session/session.h"
#include "velmorcp/control_protocol.h"

#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/rows/time_axis_view.h"

namespace {

const samplepos_t max_sample = std::numeric_limits<samplepos_t>::max ();

/* a line of the rows: what one step of the control surfaces or the line
 * scroll moves them by */
const double line_step = 60.0;

/* the lanes of a row that show, top to bottom */
std::vector<TimeAxisView*>
shown_lanes (TimeAxisView const& tv)
{
	std::vector<TimeAxisView*> lanes;
	for (std::shared_ptr<TimeAxisView> const& c : tv.get_child_list ()) {
		if (c && !c->hidden ()) {
			lanes.push_back (c.get ());
		}
	}
	return lanes;
}

bool
covers (TimeAxisView const* tv, double y)
{
	return tv->covers_y_position (y).first != nullptr;
}

} // namespace

void
Editor::scroll_backward (float pages)
{
	const samplepos_t page = (samplepos_t) std::rint (_visible_canvas_width * _samples_per_pixel);
	const samplepos_t delta = (samplepos_t) std::floor ((float) page * pages);
	const samplepos_t left = _leftmost_sample < delta ? 0 : _leftmost_sample - delta;
	reset_x_origin (left);
}

void
Editor::scroll_forward (float pages)
{
	const samplepos_t page = (samplepos_t) std::rint (_visible_canvas_width * _samples_per_pixel);
	const samplepos_t delta = (samplepos_t) std::floor ((float) page * pages);
	const samplepos_t left = _leftmost_sample > max_sample - delta ? max_sample - delta : _leftmost_sample + delta;
	reset_x_origin (left);
}

void
Editor::scroll_tracks_down_line ()
{
	double target = vertical_adjustment.get_value () + line_step;
	const double last = vertical_adjustment.get_upper () - vertical_adjustment.get_page_size ();
	if (target > last) {
		target = last;
	}
	vertical_adjustment.set_value (std::max (0.0, target));
}

void
Editor::scroll_tracks_up_line ()
{
	reset_y_origin (std::max (0.0, vertical_adjustment.get_value () - line_step));
}

bool
Editor::scroll_down_one_track (bool skip_child_views)
{
	const double top = vertical_adjustment.get_value ();

	/* from the bottom up: the nearest shown row below the one at the top */
	TimeAxisView* next = nullptr;
	TimeAxisView* at_top = nullptr;
	for (auto t = track_views.rbegin (); t != track_views.rend (); ++t) {
		if ((*t)->hidden ()) {
			continue;
		}
		if (covers (*t, top)) {
			at_top = *t;
			break;
		}
		next = *t;
	}

	if (!skip_child_views && at_top) {
		const std::vector<TimeAxisView*> lanes = shown_lanes (*at_top);
		if (!lanes.empty ()) {
			TimeAxisView* lane_below = nullptr;
			for (auto l = lanes.rbegin (); l != lanes.rend (); ++l) {
				if (covers (*l, top)) {
					break;
				}
				lane_below = *l;
			}
			/* the row's own area is at the top: its first lane follows;
			 * a lane is at the top: the one below it, unless it is the last */
			if (lane_below) {
				ensure_time_axis_view_is_visible (*lane_below, true);
				return true;
			}
		}
	}

	if (!next) {
		return false;
	}
	ensure_time_axis_view_is_visible (*next, true);
	return true;
}

bool
Editor::scroll_up_one_track (bool skip_child_views)
{
	if (track_views.empty ()) {
		return false;
	}
	const double top = vertical_adjustment.get_value ();

	TimeAxisView* prev = nullptr;
	TimeAxisView* at_top = nullptr;
	for (TimeAxisView* t : track_views) {
		if (t->hidden ()) {
			continue;
		}
		if (covers (t, top)) {
			at_top = t;
			break;
		}
		prev = t;
	}

	if (!skip_child_views && at_top) {
		TimeAxisView* passed = nullptr;
		for (TimeAxisView* l : shown_lanes (*at_top)) {
			if (covers (l, top)) {
				/* the first lane goes back to its row, a later one to the lane above */
				ensure_time_axis_view_is_visible (passed ? *passed : *at_top, true);
				return true;
			}
			passed = l;
		}
	}

	if (!prev) {
		return false;
	}
	if (!skip_child_views) {
		const std::vector<TimeAxisView*> lanes = shown_lanes (*prev);
		if (!lanes.empty ()) {
			ensure_time_axis_view_is_visible (*lanes.back (), true);
			return true;
		}
	}
	ensure_time_axis_view_is_visible (*prev, true);
	return true;
}

bool
Editor::scroll_to_track_at_y (double y, bool top_level_only)
{
	for (TimeAxisView* t : track_views) {
		if (t->hidden ()) {
			continue;
		}
		TimeAxisView* hit = t->covers_y_position (y).first;
		if (hit) {
			ensure_time_axis_view_is_visible (top_level_only ? *t : *hit, true);
			return true;
		}
	}
	return false;
}

void
Editor::tav_zoom_smooth (bool coarser, bool force_all)
{
	enter_track_list_suspension ();
	const TrackViewList rows = (force_all || selection->tracks.empty ()) ? track_views : TrackViewList (selection->tracks);
	const uint32_t least = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	for (TimeAxisView* tv : rows) {
		const uint32_t h = tv->current_height ();
		if (coarser) {
			if (h > 5 && h - 5 >= least) {
				tv->set_height (h - 5);
			}
		} else {
			tv->set_height (h + 5);
		}
	}
	leave_track_list_suspension ();
}

void
Editor::move_to_start ()
{
	if (_session) {
		_session->goto_start (false);
	}
}

void
Editor::move_to_end ()
{
	if (_session) {
		_session->request_locate (_session->current_end_sample (), false, VELMOR::RollIfAppropriate);
	}
}

/* ---- control surfaces */

void
Editor::control_view (uint32_t n)
{
	goto_visual_state (n);
}

void
Editor::control_step_tracks_up ()
{
	scroll_tracks_up_line ();
}

void
Editor::control_step_tracks_down ()
{
	scroll_tracks_down_line ();
}

void
Editor::control_vertical_zoom_in_all ()
{
	tav_zoom_smooth (false, true);
}

void
Editor::control_vertical_zoom_out_all ()
{
	tav_zoom_smooth (true, true);
}

void
Editor::control_vertical_zoom_in_selected ()
{
	tav_zoom_smooth (false, false);
}

void
Editor::control_vertical_zoom_out_selected ()
{
	tav_zoom_smooth (true, false);
}

void
Editor::connect_control_surface_view_commands ()
{
	ZELT::EventLoop* gui = ZELT::EventLoop::get_event_loop_for_thread ();
	using VELMOR::ControlProtocol;
	ControlProtocol::StepTracksUp.connect (_editor_connections, ZELT::invalidator (*this), [this] () { control_step_tracks_up (); }, gui);
	ControlProtocol::StepTracksDown.connect (_editor_connections, ZELT::invalidator (*this), [this] () { control_step_tracks_down (); }, gui);
	ControlProtocol::GotoView.connect (_editor_connections, ZELT::invalidator (*this), [this] (uint32_t n) { control_view (n); }, gui);
	ControlProtocol::VerticalZoomInAll.connect (_editor_connections, ZELT::invalidator (*this), [this] () { control_vertical_zoom_in_all (); }, gui);
	ControlProtocol::VerticalZoomOutAll.connect (_editor_connections, ZELT::invalidator (*this), [this] () { control_vertical_zoom_out_all (); }, gui);
	ControlProtocol::VerticalZoomInSelected.connect (_editor_connections, ZELT::invalidator (*this),
	                                                 [this] () { control_vertical_zoom_in_selected (); }, gui);
	ControlProtocol::VerticalZoomOutSelected.connect (_editor_connections, ZELT::invalidator (*this),
	                                                  [this] () { control_vertical_zoom_out_selected (); }, gui);
}
