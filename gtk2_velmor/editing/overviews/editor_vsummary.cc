/*
 * Maps the editor's scrolling height onto a narrow widget in both directions: scroll position to
 * band when drawing, pointer to scroll position when the mouse is used. One scale serves both, the
 * strip's height over _content_height, and that height is recomputed only while the bars are
 * rendered, so bars, band and clicks agree. Changes to rows or groups go through
 * set_background_dirty, while a mere scroll needs only a redraw. render stores the band's edges in
 * _view_top and _view_bottom, and the mouse handlers work from these, that is, from the band as
 * last painted.
 */
#include "editing/overviews/editor_vsummary.h"

#include <algorithm>
#include <cmath>

#include "zelt/event_loop.h"

#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"

#include "canvas/container.h"

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"
#include "editing/rows/vca_time_axis_view.h"
#include "dialogs/routes/route_group_dialog.h"

using Zedor2ezu::set_source_rgb_a;
using Zedor2ezu::set_source_rgba;

EditorVSummary::EditorVSummary (Editor& e)
	: EditorComponent (e)
	, _last_mouse_y (0)
	, _grab_offset (0)
	, _last_editor_y (-1.0)
	, _moving (false)
	, _view_top (0)
	, _view_bottom (0)
	, _view_rect_color (0)
	, _base_color (0)
	, _audio_track_color (0)
	, _midi_track_color (0)
	, _bus_color (0)
	, _vca_color (0)
	, _content_height (0)
	, _background_dirty (true)
	, _background_renders (0)
{
	/* a window of its own: the drag's cursor is the strip's alone */
	set_visible_window (true);
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::SCROLL_MASK);
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &EditorVSummary::parameter_changed));
	set_colors ();
}

EditorVSummary::~EditorVSummary ()
{
	_colors_connection.disconnect ();
	drop_connections ();
}

void
EditorVSummary::set_session (VELMOR::Session* s)
{
	// This signal belongs to no session, so its connection is kept apart from the session's own
	// and cut by hand; with a null session it then stays cut.
	_presentation_info_connection.disconnect ();
	SessionHandlePtr::set_session (s);
	if (_session) {
		ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
		VELMOR::PresentationInfo::Change.connect (_presentation_info_connection, ZELT::invalidator (*this),
		                                          [this] (ZELT::PropertyChange const& c) { presentation_info_changed (c); }, loop);
		_session->RouteGroupPropertyChanged.connect (_session_connections, ZELT::invalidator (*this), [this] (VELMOR::RouteGroup*) { set_background_dirty (); }, loop);
		_session->RouteAddedToRouteGroup.connect (_session_connections, ZELT::invalidator (*this),
		                                          [this] (VELMOR::RouteGroup*, std::weak_ptr<VELMOR::Route>) { set_background_dirty (); }, loop);
		_session->RouteRemovedFromRouteGroup.connect (_session_connections, ZELT::invalidator (*this),
		                                              [this] (VELMOR::RouteGroup*, std::weak_ptr<VELMOR::Route>) { set_background_dirty (); }, loop);
		_session->RouteGroupRemoved.connect (_session_connections, ZELT::invalidator (*this), [this] () { set_background_dirty (); }, loop);
	}
	// Assigning a sigc connection does not cut the old one, so without this each new session would
	// add one more call of set_colors per colour change.
	_colors_connection.disconnect ();
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &EditorVSummary::set_colors));
	set_colors ();
	set_dirty ();
}

void
EditorVSummary::set_colors ()
{
	UIConfiguration& ui (UIConfiguration::instance ());
	_view_rect_color = ui.color_mod ("summary: view rect", "summary view rect alpha");
	_base_color = ui.color ("summary: base");
	_audio_track_color = ui.color ("gtk_audio_track");
	_midi_track_color = ui.color ("gtk_midi_track");
	_bus_color = ui.color ("gtk_audio_bus");
	_vca_color = ui.color ("gtk_control_master");
}

void
EditorVSummary::parameter_changed (std::string const& p)
{
	if (p == "vertical-summary-uses-track-colors") {
		set_background_dirty ();
	}
}

void
EditorVSummary::presentation_info_changed (ZELT::PropertyChange const& c)
{
	if (c.contains (VELMOR::Properties::color) || c.contains (VELMOR::Properties::order)) {
		set_background_dirty ();
	}
}

void
EditorVSummary::set_background_dirty ()
{
	// The flag stays set until render has redrawn the bars, so a burst of changes costs one
	// rendering. It is set from construction on, so calls before the first rendering end here.
	if (_background_dirty) {
		return;
	}
	_background_dirty = true;
	set_dirty ();
}

void
EditorVSummary::set_overlays_dirty ()
{
	// The cached bars remain valid when only the band moves; render works out the band afresh from
	// the editor's scroll position.
	set_dirty ();
}

void
EditorVSummary::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	// The image has the widget's exact pixel size and its bars are scaled to that height, so a new
	// allocation makes it stale.
	set_background_dirty ();
}

double
EditorVSummary::editor_y_to_summary (double y) const
{
	if (_content_height <= 0) {
		return 0;
	}
	// With a content height of 680 and a strip 340 pixels high, canvas y 100 lands at 50.
	return y * get_height () / _content_height;
}

void
EditorVSummary::get_editor (std::pair<double, double>* y) const
{
	if (_content_height <= 0) {
		*y = std::make_pair (0.0, 0.0);
		return;
	}
	const double v = _editor.vertical_adjustment.get_value ();
	VelmorCanvas::Container* g = _editor.get_trackview_group ();
	const double origin = g ? g->canvas_origin ().y : _editor.ruler_height ();
	y->first = v * get_height () / _content_height;
	// The rows begin below the canvas origin, so that part of the visible height is taken off.
	// Scrolled to 100, with 500 visible, an origin of 20, content 680 and a strip of 340, the band
	// runs from 50 to 290.
	y->second = (v + _editor.visible_canvas_height () - origin) * get_height () / _content_height;
}

// Three shown rows of 100 pixels, 500 pixels of visible canvas and a ruler of 20 give 300 + 500 -
// (20 + 100) = 680. Hidden rows add nothing, and the last shown row is searched for from the end
// of the list.
void
EditorVSummary::compute_content_height ()
{
	TrackViewList const& rows = _editor.get_track_views ();
	TimeAxisView* last = nullptr;
	for (auto i = rows.rbegin (); i != rows.rend (); ++i) {
		if (!(*i)->hidden ()) {
			last = *i;
			break;
		}
	}
	if (!last) {
		/* nothing shown: the mapping stays as it was */
		return;
	}
	double total = 0;
	for (TimeAxisView* tv : rows) {
		if (!tv->hidden ()) {
			total += tv->effective_height ();
		}
	}
	/* the rows, and the room that lets the last one scroll to the top */
	_content_height = (int) (total + _editor.visible_canvas_height () - (_editor.ruler_height () + last->current_height ()));
}

void
EditorVSummary::render_background_image ()
{
	// A widget without a size still gets a one pixel image, so the drawing below has a surface to
	// work on.
	const int w = std::max (1, get_width ());
	const int h = std::max (1, get_height ());
	_image = Cairo::ImageSurface::create (Cairo::FORMAT_RGB24, w, h);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_image);
	++_background_renders;

	set_source_rgba (cr, _base_color);
	cr->paint ();
	// The bars are collected in a group and blended over the base colour as a whole at the end;
	// the base itself, painted before, stays opaque.
	cr->push_group ();

	compute_content_height ();

	if (_content_height > 0) {
		const bool own_colors = UIConfiguration::instance ().get_vsummary_uses_track_colors ();
		double y = -1.0;
		VELMOR::RouteGroup* prev_group = nullptr;
		for (TimeAxisView* tv : _editor.get_track_views ()) {
			if (tv->hidden ()) {
				continue;
			}
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			VCATimeAxisView* vtv = dynamic_cast<VCATimeAxisView*> (tv);
			VELMOR::RouteGroup* group = rtv ? rtv->route_group () : nullptr;

			uint32_t color;
			double alpha = 1.0;
			if (own_colors) {
				// The master keeps the bus colour at full strength even when tracks show their
				// own. The other rows get 0.75 here and 0.75 again from the group, about 0.56 in
				// all.
				if (rtv && rtv->is_master ()) {
					color = _bus_color;
				} else if (vtv) {
					color = vtv->vca () ? vtv->vca ()->presentation_info ().color () : _vca_color;
					alpha = 0.75;
				} else {
					color = tv->color ();
					alpha = 0.75;
				}
			} else if (vtv) {
				color = _vca_color;
			} else if (rtv && rtv->is_midi_track ()) {
				color = _midi_track_color;
			} else if (rtv && rtv->is_audio_track ()) {
				color = _audio_track_color;
			} else {
				color = _bus_color;
			}

			// A row of 100 pixels in a content height of 680 becomes 50 pixels on a strip of 340.
			// The stroke is centred on yc and one pixel thinner, which leaves a gap between
			// neighbouring bars.
			const double t = tv->effective_height () * (double) h / _content_height;
			const double yc = y + t * 0.5;
			cr->set_line_width (t - 1);
			set_source_rgb_a (cr, color, alpha);
			cr->move_to (group ? 5.0 : 0.0, yc);
			cr->line_to (w, yc);
			cr->stroke ();

			if (group) {
				// One pixel thicker than the row's share, so the marks of neighbouring rows in one
				// group join without a gap.
				cr->set_line_width (t + 1);
				set_source_rgb_a (cr, RouteGroupDialog::group_color (group), 1.0);
				cr->move_to (0, yc);
				cr->line_to (4.0, yc);
				cr->stroke ();
			}
			// Drawn after the mark so that it lies on top: a base coloured line parts two adjacent
			// groups, and also ends a group followed by an ungrouped row.
			if (group != prev_group) {
				cr->set_line_width (1);
				set_source_rgb_a (cr, _base_color, 1.0);
				cr->move_to (0, y);
				cr->line_to (4.0, y);
				cr->stroke ();
				prev_group = group;
			}
			y += t;
		}
		// The loop draws a line only at the top of a row, so a group reaching the last shown row
		// is closed here.
		if (prev_group) {
			cr->set_line_width (1);
			set_source_rgb_a (cr, _base_color, 1.0);
			cr->move_to (0, y);
			cr->line_to (4.0, y);
			cr->stroke ();
		}
	}

	cr->pop_group_to_source ();
	cr->paint_with_alpha (0.75);
	_image->flush ();
}

void
EditorVSummary::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	if (!_session) {
		return;
	}
	if (!_image || _background_dirty) {
		render_background_image ();
		_background_dirty = false;
	}
	const double w = get_width ();
	const double wh = get_height ();
	cr->rectangle (0, 0, w, wh);
	cr->set_source (_image, 0, 0);
	cr->fill ();

	if (_content_height <= 0) {
		/* no row was ever shown: there is nothing the band could stand for */
		return;
	}
	std::pair<double, double> band;
	get_editor (&band);
	_view_top = band.first;
	_view_bottom = band.second;
	int h = (int) (_view_bottom - _view_top);
	// A band as tall as the strip is cut to one pixel less, which keeps its lower outline inside;
	// _view_bottom itself is not cut.
	if (h >= wh) {
		h = (int) wh - 1;
	}
	cr->rectangle (0, _view_top, w, h);
	set_source_rgba (cr, _view_rect_color);
	cr->fill ();

	cr->set_line_width (1);
	// The half pixel offset makes the one pixel outline fill whole pixels instead of smearing over
	// two.
	cr->rectangle (0.5, std::trunc (_view_top) + 0.5, w - 1, h);
	set_source_rgb_a (cr, _view_rect_color, 0.5);
	cr->stroke ();
}

void
EditorVSummary::set_editor (double y)
{
	Editor::VisualChange const& vc = _editor.pending_visual_change_record ();
	// While the editor is applying a visual change, a scroll from here is dropped.
	if (vc.idle_handler_id >= 0 && vc.being_handled) {
		return;
	}
	if (_content_height <= 0) {
		return;
	}
	const double h = get_height ();
	if (y < 0) {
		y = 0;
	} else {
		const double b = _view_bottom - _view_top;
		// Holds the band at the strip's lower end: with a strip of 340 and a band of 240, a wanted
		// top of 190 becomes 101, which is 202 in editor pixels.
		if (y + b > h) {
			y = h - b + 1;
		}
	}
	const double e = y * _content_height / h;
	if (e == _last_editor_y) {
		return;
	}
	_editor.scroll_to_track_at_y (e, false);
	_last_editor_y = e;
}

bool
EditorVSummary::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return true;
	}
	// No clamped position from an earlier drag may suppress this press's scroll in set_editor,
	// which skips a repeated value.
	_last_editor_y = -1.0;
	double top = _view_top;
	if (ev->y < _view_top || ev->y > _view_bottom) {
		// A press outside the band centres it on the pointer: half the band's height is subtracted
		// from the pointer's y.
		set_editor ((int) (ev->y + (_view_top - _view_bottom) * 0.5));
		if (_content_height > 0) {
			// _view_top changes only at the next redraw, so the new top is worked back from the
			// position just sent to the editor.
			top = _last_editor_y * get_height () / _content_height;
		}
	}
	// Distance from the pointer to the band's top, negative when the pointer is below it. Adding
	// it to each later pointer y keeps the band under the same grip.
	_grab_offset = (int) (top - ev->y);
	_last_mouse_y = (int) ev->y;
	_moving = true;
	if (get_window ()) {
		MouseCursors::show (get_window (), _editor.cursors ().expand_up_down);
	}
	return true;
}

bool
EditorVSummary::on_motion_notify_event (GdkEventMotion* ev)
{
	// Sideways motion, or motion within the same whole pixel, does not scroll.
	if (_moving && (int) ev->y != _last_mouse_y) {
		set_editor (ev->y + _grab_offset);
		_last_mouse_y = (int) ev->y;
	}
	return true;
}

bool
EditorVSummary::on_button_release_event (GdkEventButton*)
{
	_moving = false;
	if (get_window ()) {
		get_window ()->set_cursor ();
	}
	return true;
}
