/* The editor's autoscroll: while a drag is held beyond an edge of the
 * canvas (or the lower edge of a track header beyond the headers' top or
 * bottom), the view moves every 30 ms and the drag is fed motion as it
 * goes. Across, each tick moves by the pointer's distance past the edge
 * plus a little more the longer it runs, scaled by "draggable-playhead-speed";
 * down and up, one row every tenth tick. */

#include <algorithm>
#include <cstdint>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/window.h>

#include "canvas/canvas.h"
#include "canvas/scroll_group.h"

#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "editing/editor/editor.h"

namespace {

/* the insets of the canvas that still count as inside: the pointer has
 * to get close to an edge, not past it, to scroll */
constexpr int inset = 10;

} // namespace

Gtk::Window*
Editor::autoscroll_toplevel () const
{
	Gtk::Widget* top = const_cast<Gtk::VBox&> (_contents).get_toplevel ();
	if (!top || !top->is_toplevel ()) {
		return nullptr;
	}
	return dynamic_cast<Gtk::Window*> (top);
}

void
Editor::note_autoscroll_pointer (Gtk::Widget& w, double x, double y, guint state)
{
	Gtk::Window* top = autoscroll_toplevel ();
	if (!top) {
		return;
	}
	int tx = 0, ty = 0;
	if (!w.translate_coordinates (*top, 0, 0, tx, ty)) {
		return;
	}
	_autoscroll_px = tx + x;
	_autoscroll_py = ty + y;
	_autoscroll_state = state;
}

void
Editor::maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers)
{
	Gtk::Window* top = autoscroll_toplevel ();
	if (!top || !UIConfiguration::instance ().get_autoscroll_editor () || autoscroll_active ()) {
		return;
	}
	Gtk::Widget* area = from_headers ? static_cast<Gtk::Widget*> (&controls_layout) : static_cast<Gtk::Widget*> (_track_canvas_viewport);
	if (!area || !area->get_realized ()) {
		return;
	}
	Gtk::Allocation a = area->get_allocation ();
	int x = 0, y = 0;
	if (!area->translate_coordinates (*top, 0, 0, x, y)) {
		return;
	}
	int width = a.get_width ();
	int height = a.get_height ();
	if (!from_headers) {
		/* the rulers are not where the rows scroll */
		const int rulers = hv_scroll_group ? (int) hv_scroll_group->position ().y : 0;
		y += rulers;
		height -= rulers;
		y += inset;
		height -= 2 * inset;
		if (width > 2 * inset) {
			x += inset;
			width -= 2 * inset;
		}
	}
	const VelmorCanvas::Rect boundary (x, y, x + width, y + height);
	const double px = _autoscroll_px;
	const double py = _autoscroll_py;
	const bool h = allow_horiz && autoscroll_h_allowed;
	const bool v = allow_vert && autoscroll_v_allowed;
	if ((h && ((px < boundary.x0 && _leftmost_sample > 0) || px >= boundary.x1))
	    || (v && ((py < boundary.y0 && vertical_adjustment.get_value () > 0) || py >= boundary.y1))) {
		start_canvas_autoscroll (h, v, boundary);
	}
}

void
Editor::start_canvas_autoscroll (bool allow_horiz, bool allow_vert, VelmorCanvas::Rect const& boundary)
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
	_autoscroll_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Editor::autoscroll_canvas), 30);
}

void
Editor::stop_canvas_autoscroll ()
{
	_autoscroll_timer.disconnect ();
	_autoscroll_ticks = 0;
}

/* a motion of the pointer at (x, y) of the top-level window, for the drags,
 * in the canvas's own coordinates as its events carry them */
void
Editor::autoscroll_motion (double x, double y)
{
	Gtk::Window* top = autoscroll_toplevel ();
	if (!top || !_track_canvas) {
		return;
	}
	int cx = 0, cy = 0;
	if (!top->translate_coordinates (*_track_canvas, 0, 0, cx, cy)) {
		return;
	}
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.x = x + cx;
	ev.motion.y = y + cy;
	ev.motion.state = _autoscroll_state;
	motion_handler (nullptr, &ev, true);
}

bool
Editor::autoscroll_canvas ()
{
	if (!autoscroll_toplevel ()) {
		return false;
	}
	const double px = _autoscroll_px;
	const double py = _autoscroll_py;
	VelmorCanvas::Rect const& b (_autoscroll_bounds);
	VisualChange vc;
	bool keep_going = false;

	if (_autoscroll_h_active) {
		if (px > b.x1 || px < b.x0) {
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
	}

	if (_autoscroll_v_active) {
		const bool every_tenth = _autoscroll_ticks != 0 && _autoscroll_ticks % 10 == 0;
		if (py < b.y0) {
			keep_going = true;
			if (every_tenth) {
				scroll_up_one_track (false);
			}
		} else if (py > b.y1) {
			keep_going = true;
			if (every_tenth) {
				scroll_down_one_track (false);
			}
		}
	}

	if (vc.pending) {
		visual_changer (vc);
		autoscroll_motion (px, py);
		++_autoscroll_ticks;
		return true;
	}
	if (!keep_going) {
		stop_canvas_autoscroll ();
		return false;
	}
	/* the view went as far as it can: the drag is held at the edge */
	const double y = std::min (b.y1, std::max (b.y0, py));
	const double x = _autoscroll_h_active ? std::min (b.x1, std::max (0.0, px)) : std::min (b.x1, std::max (b.x0, px));
	autoscroll_motion (x, y);
	++_autoscroll_ticks;
	return true;
}
