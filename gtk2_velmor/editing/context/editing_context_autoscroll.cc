/* Autoscroll, shared by every timeline editor: while a drag is held near or
 * past an edge of the editor's area the view moves every 30 ms and the drag
 * is fed motion as it goes. The editors differ only in what they hand in:
 * the widget the pointer is measured in, the area, how a step up or down is
 * taken and where the pointer is put after a tick that scrolled. */

#include <algorithm>
#include <cstdint>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include "canvas/canvas.h"

#include "config/ui_config.h"
#include "editing/context/editing_context.h"
#include "editing/drags/drag_manager.h"

namespace {

/* how close to an edge (inside it) the pointer has to come to scroll */
constexpr double inset = 10;

/* ticks of the timer, and how often a step up or down is taken */
constexpr unsigned tick_ms = 30;
constexpr int32_t ticks_per_vertical_step = 10;

} // namespace

Gtk::Widget*
EditingContext::autoscroll_frame () const
{
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	if (!c || !dynamic_cast<Gtk::Window*> (c->get_toplevel ())) {
		return nullptr;
	}
	return c;
}

bool
EditingContext::autoscroll_area (bool h, bool v, bool, VelmorCanvas::Rect& r)
{
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	if (!c || !c->get_realized ()) {
		return false;
	}
	const Gtk::Allocation a = c->get_allocation ();
	r = VelmorCanvas::Rect (0, 0, a.get_width (), a.get_height ());
	if (v) {
		r.y0 += inset;
		r.y1 -= inset;
	}
	if (h && r.width () > 2 * inset) {
		r.x0 += inset;
		r.x1 -= inset;
	}
	return true;
}

bool
EditingContext::autoscroll_can_go_up () const
{
	return const_cast<Gtk::Adjustment&> (vertical_adjustment).get_value () > 0;
}

void
EditingContext::autoscroll_vertical_step (bool down)
{
	Gtk::Adjustment& v (vertical_adjustment);
	const double step = std::max (1.0, v.get_step_increment ());
	const double most = std::max (v.get_lower (), v.get_upper () - v.get_page_size ());
	v.set_value (std::max (v.get_lower (), std::min (most, v.get_value () + (down ? step : -step))));
}

void
EditingContext::autoscroll_motion (GdkEvent* ev)
{
	if (_drags && _drags->active ()) {
		_drags->motion_handler (ev, true);
	}
}

void
EditingContext::note_autoscroll_pointer (Gtk::Widget& w, double x, double y, guint state)
{
	Gtk::Widget* frame = autoscroll_frame ();
	if (!frame) {
		return;
	}
	int tx = 0, ty = 0;
	if (&w != frame && !w.translate_coordinates (*frame, 0, 0, tx, ty)) {
		return;
	}
	_autoscroll_px = tx + x;
	_autoscroll_py = ty + y;
	_autoscroll_state = state;
}

void
EditingContext::maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers)
{
	if (!autoscroll_frame () || !UIConfiguration::instance ().get_autoscroll_editor () || autoscroll_active ()) {
		return;
	}
	const bool h = allow_horiz && autoscroll_h_allowed;
	const bool v = allow_vert && autoscroll_v_allowed;
	VelmorCanvas::Rect b;
	if (!autoscroll_area (h, v, from_headers, b)) {
		return;
	}
	const double px = _autoscroll_px;
	const double py = _autoscroll_py;
	/* left of the area only while there is time to go back to, above it
	 * only while the view can go up */
	if ((h && (px >= b.x1 || (px < b.x0 && _leftmost_sample > 0)))
	    || (v && ((py >= b.y1 && autoscroll_can_go_down ()) || (py < b.y0 && autoscroll_can_go_up ())))) {
		start_canvas_autoscroll (h, v, b);
	}
}

void
EditingContext::start_canvas_autoscroll (bool allow_horiz, bool allow_vert, VelmorCanvas::Rect const& boundary)
{
	if (!_session) {
		return;
	}
	stop_canvas_autoscroll ();
	_autoscroll_h_active = allow_horiz;
	_autoscroll_v_active = allow_vert;
	_autoscroll_bounds = boundary;
	if (!autoscroll_canvas ()) {
		return;
	}
	_autoscroll_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &EditingContext::autoscroll_canvas), tick_ms);
}

void
EditingContext::stop_canvas_autoscroll ()
{
	_autoscroll_timer.disconnect ();
	_autoscroll_ticks = 0;
}

void
EditingContext::send_autoscroll_motion (double x, double y)
{
	Gtk::Widget* frame = autoscroll_frame ();
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	if (!frame || !c) {
		return;
	}
	int cx = 0, cy = 0;
	if (frame != c && !frame->translate_coordinates (*c, 0, 0, cx, cy)) {
		return;
	}
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.x = x + cx;
	ev.motion.y = y + cy;
	ev.motion.state = _autoscroll_state;
	autoscroll_motion (&ev);
}

bool
EditingContext::autoscroll_canvas ()
{
	if (!autoscroll_frame ()) {
		return false;
	}
	const double px = _autoscroll_px;
	const double py = _autoscroll_py;
	VelmorCanvas::Rect const b (_autoscroll_bounds);
	VisualChange vc;
	bool keep_going = false;
	bool vertical_step = false;

	if (_autoscroll_h_active && (px > b.x1 || px < b.x0)) {
		const int64_t d = (int64_t) (px > b.x1 ? px - b.x1 : b.x0 - px);
		/* two pixels more every two ticks */
		samplecnt_t step = (samplecnt_t) (_samples_per_pixel * (d + ((_autoscroll_ticks + 10) & ~1)));
		step = (samplecnt_t) ((float) step * UIConfiguration::instance ().get_draggable_playhead_speed ());
		samplepos_t to;
		if (px > b.x1) {
			const samplepos_t most = std::numeric_limits<samplepos_t>::max ();
			to = _leftmost_sample > most - step ? most : _leftmost_sample + step;
		} else {
			to = _leftmost_sample < step ? 0 : _leftmost_sample - step;
		}
		if (to != _leftmost_sample) {
			vc.add (VisualChange::TimeOrigin);
			vc.time_origin = to;
		}
		keep_going = true;
	}

	if (_autoscroll_v_active && (py < b.y0 || py > b.y1)) {
		keep_going = true;
		vertical_step = _autoscroll_ticks != 0 && _autoscroll_ticks % ticks_per_vertical_step == 0;
		if (vertical_step) {
			autoscroll_vertical_step (py > b.y1);
		}
	}

	const bool hold = autoscroll_holds_pointer_inside ();
	const double y = std::min (b.y1, std::max (b.y0, py));
	if (vc.pending || (hold && vertical_step)) {
		if (vc.pending) {
			visual_changer (vc);
		}
		if (hold) {
			send_autoscroll_motion (std::min (b.x1, std::max (b.x0, px)), y);
		} else {
			send_autoscroll_motion (px, py);
		}
		++_autoscroll_ticks;
		return true;
	}
	if (!keep_going) {
		stop_canvas_autoscroll ();
		return false;
	}
	/* the view went as far as it can: the drag is held at the edge, across
	 * no further left than the canvas's own */
	const double x = _autoscroll_h_active ? std::min (b.x1, std::max (0.0, px)) : std::min (b.x1, std::max (b.x0, px));
	send_autoscroll_motion (x, y);
	++_autoscroll_ticks;
	return true;
}
