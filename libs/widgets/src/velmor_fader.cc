/*
 * Turns pointer and wheel input into changes of a Gtk::Adjustment and draws the result as a filled
 * bar. FaderWidget handles the input: a press starts a grab and a gesture, motion moves the value
 * by fractions of the widget's length, and release or end_drag() undoes both. The adjustment is
 * the only store of the value; its change signal marks the widget dirty, so outside changes are
 * redrawn the same way. VelmorFader adds sizing, colours, text and the unity line, and draws with
 * the same fraction() the drag code uses.
 */
#include "widgets/velmor_fader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "widgets/theme.h"
#include "zedor2ezu/keyboard.h"

using namespace Zedor2ezu;

namespace VelmorWidgets {

FaderWidget::FaderWidget (Gtk::Adjustment& adj, int orientation)
	: _adjustment (adj)
	, _orien (orientation)
	, _default_value ((float) adj.get_value ())
	, _tweaks (Tweaks (0))
	, _dragging (false)
	, _hovering (false)
	, _grab_loc (0)
	, _grab_start (0)
	, _grab_button (0)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK
	            | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	_adj_connection = _adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &FaderWidget::adjustment_changed));
}

FaderWidget::~FaderWidget ()
{
	// The adjustment is held by reference and not owned, so it may outlive this widget and must
	// not call back into it.
	_adj_connection.disconnect ();
}

void
FaderWidget::set_default_value (float v)
{
	_default_value = v;
}

void
FaderWidget::set_tweaks (Tweaks t)
{
	_tweaks = t;
	set_dirty ();
}

void
FaderWidget::adjustment_changed ()
{
	set_dirty ();
}

double
FaderWidget::fraction () const
{
	// The reachable top is upper minus page size. With lower 0, upper 110 and page size 10 the
	// range is 100, so a value of 50 gives 0.5. An empty range yields 0 instead of a division by
	// zero.
	const double range = _adjustment.get_upper () - _adjustment.get_page_size () - _adjustment.get_lower ();
	if (range <= 0) {
		return 0;
	}
	return std::max (0.0, std::min (1.0, (_adjustment.get_value () - _adjustment.get_lower ()) / range));
}

void
FaderWidget::set_fraction (double f)
{
	f = std::max (0.0, std::min (1.0, f));
	const double range = _adjustment.get_upper () - _adjustment.get_page_size () - _adjustment.get_lower ();
	_adjustment.set_value (_adjustment.get_lower () + f * range);
}

double
FaderWidget::span_pixels () const
{
	// At least 1, since callers divide by it.
	return std::max (1, (_orien == 1) ? get_height () : get_width ());
}

bool
FaderWidget::on_button_press_event (GdkEventButton* ev)
{
	focus_handler (this);
	// GDK delivers the second press before this event, so a drag is already active here and the
	// following release ends it.
	if (ev->type == GDK_2BUTTON_PRESS && (_tweaks & DoubleClickReset) && ev->button == 1) {
		_adjustment.set_value (_default_value);
		return true;
	}
	if (ev->type != GDK_BUTTON_PRESS) {
		return (_tweaks & NoButtonForward) ? true : false;
	}
	if (ev->button != 1 && ev->button != 2) {
		return (_tweaks & NoButtonForward) ? true : false;
	}
	add_modal_grab ();
	StartGesture (ev->state);
	_dragging = true;
	_grab_button = ev->button;
	_grab_loc = (_orien == 1) ? ev->y : ev->x;
	// _grab_loc follows the pointer on each motion, while _grab_start stays put so that release
	// can tell a click from a drag.
	_grab_start = _grab_loc;
	return true;
}

bool
FaderWidget::on_button_release_event (GdkEventButton* ev)
{
	// Only the button that began the drag can end it; releases of others leave the grab in place.
	if (!_dragging || ev->button != _grab_button) {
		return (_tweaks & NoButtonForward) ? true : false;
	}
	const double here = (_orien == 1) ? ev->y : ev->x;
	_dragging = false;
	remove_modal_grab ();
	StopGesture (ev->state);
	// Compares just the press and release points, so a drag that returns to its start counts as a
	// click too. The modifier is tested first and therefore wins over the middle-button jump.
	if (std::fabs (here - _grab_start) < 1) {
		/* a click */
		if (ev->state & Keyboard::PrimaryModifier) {
			_adjustment.set_value (_default_value);
		} else if (ev->button == 2) {
			/* middle click jumps to the pointer */
			double f = (_orien == 1) ? 1.0 - here / span_pixels () : here / span_pixels ();
			// Window y grows downwards, hence the inversion when vertical: y = 25 on a span of 100
			// gives 0.75.
			set_fraction (f);
		}
	}
	return true;
}

void
FaderWidget::end_drag (guint state)
{
	// Makes repeated calls harmless and keeps each grab and gesture start matched by one stop.
	if (!_dragging) {
		return;
	}
	_dragging = false;
	remove_modal_grab ();
	StopGesture (state);
}

bool
FaderWidget::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_dragging) {
		return false;
	}
	const double here = (_orien == 1) ? ev->y : ev->x;
	double delta = here - _grab_loc;
	// Taking the delta from the last event means a modifier pressed mid-drag scales only later
	// movement and causes no jump. It also lets the value respond at once when the pointer turns
	// back after overshooting an end.
	_grab_loc = here;
	if (_orien == 1) {
		delta = -delta;
	}
	double scale = 1.0;
	if (ev->state & Keyboard::GainFineScaleModifier) {
		// The extra-fine modifier counts only together with the fine one. Ten pixels on a span of
		// 200 move the fraction by 0.05, 0.005 with fine, or 0.0005 with both.
		scale = (ev->state & Keyboard::GainExtraFineScaleModifier) ? 0.01 : 0.1;
	}
	set_fraction (fraction () + delta * scale / span_pixels ());
	return true;
}

bool
FaderWidget::on_scroll_event (GdkEventScroll* ev)
{
	const bool vertical_wheel = ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN;
	// Blocks up and down only; left and right scrolling still change the value.
	if (vertical_wheel && (_tweaks & NoVerticalScroll)) {
		return false;
	}
	double step = (ev->state & Keyboard::GainFineScaleModifier) ? _adjustment.get_step_increment () : _adjustment.get_page_increment ();
	if (step <= 0) {
		// Fallback for an adjustment without increments: a 0 to 1 range moves by 0.05 per notch.
		step = (_adjustment.get_upper () - _adjustment.get_lower ()) / 20.0;
	}
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		_adjustment.set_value (std::min (_adjustment.get_upper () - _adjustment.get_page_size (), _adjustment.get_value () + step));
		return true;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		_adjustment.set_value (std::max (_adjustment.get_lower (), _adjustment.get_value () - step));
		return true;
	default:
		return false;
	}
}

bool
FaderWidget::on_enter_notify_event (GdkEventCrossing* ev)
{
	_hovering = true;
	set_dirty ();
	return CairoWidget::on_enter_notify_event (ev);
}

bool
FaderWidget::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hovering = false;
	set_dirty ();
	return CairoWidget::on_leave_notify_event (ev);
}

/* ---------------------------------------------------------------- VelmorFader */

VelmorFader::VelmorFader (Gtk::Adjustment& adj, int orientation, int span, int girth)
	: FaderWidget (adj, orientation == HORIZ ? 2 : 1)
	, _span (span)
	, _girth (girth)
	, _min_span (span)
	, _min_girth (girth)
	, _centered_text (true)
	, _unity_value ((float) adj.get_value ())
	, _have_fg_color (false)
	, _fg_color (0)
{
	update_min_size (span, girth);
}

void
VelmorFader::set_fg_color (uint32_t rgba)
{
	// Setting the same colour again costs no redraw.
	if (_have_fg_color && _fg_color == rgba) {
		return;
	}
	_have_fg_color = true;
	_fg_color = rgba;
	set_dirty ();
}

void
VelmorFader::unset_fg_color ()
{
	if (!_have_fg_color) {
		return;
	}
	_have_fg_color = false;
	set_dirty ();
}

VelmorFader::~VelmorFader ()
{
}

void
VelmorFader::flush_pattern_cache ()
{
	/* nothing is cached between draws */
}

void
VelmorFader::update_min_size (int span, int girth)
{
	const float s = ui_scale ();
	// The arguments are unscaled sizes: 100 at a UI scale of 1.5 becomes 150, and negative ones
	// count as 0.
	_min_span = (int) std::lround (std::max (span, 0) * s);
	_min_girth = (int) std::lround (std::max (girth, 0) * s);
	queue_resize ();
}

void
VelmorFader::on_size_request (Gtk::Requisition* req)
{
	// These floors apply after scaling, so they stay 16 and 8 pixels at any UI scale.
	const int span = std::max (_min_span, 16);
	const int girth = std::max (_min_girth, 8);
	if (_orien == 1) {
		req->width = girth;
		req->height = span;
	} else {
		req->width = span;
		req->height = girth;
	}
}

double
VelmorFader::span_pixels () const
{
	// Leaves out the one-pixel border at each end, matching the h - 2 and w - 2 used in render().
	return std::max (1.0, (double) ((_orien == 1) ? get_height () : get_width ()) - 2);
}

void
VelmorFader::set_unity_value (float v)
{
	_unity_value = v;
	set_dirty ();
}

void
VelmorFader::set_text (std::string const& t, bool centered, bool expose)
{
	_text = t;
	_centered_text = centered;
	if (!_layout) {
		_layout = Pango::Layout::create (get_pango_context ());
	}
	_layout->set_text (t);
	// With expose false the new text is stored but appears only at the next redraw.
	if (expose) {
		set_dirty ();
	}
}

void
VelmorFader::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	// Runs before colours, value and text are read, so what it changes shows up in this same draw.
	OnExpose ();
	const double w = get_width ();
	const double h = get_height ();
	const std::string n = get_name ();
	const Color bg = theme_color (n + ": fill", 0x282828ff);
	const Color fg = _have_fg_color ? _fg_color : theme_color (n + ": fill active", 0x4a7ec3ff);
	const double f = fraction ();

	cr->rectangle (0, 0, w, h);
	set_source_rgba (cr, bg);
	cr->fill ();

	if (_orien == 1) {
		const double bh = std::round (f * (h - 2));
		// Grows from the bottom, inside the border: h = 102 and f = 0.25 give a height of 25, from
		// y = 76 to 101.
		cr->rectangle (1, h - 1 - bh, w - 2, bh);
	} else {
		const double bw = std::round (f * (w - 2));
		cr->rectangle (1, 1, bw, h - 2);
	}
	// Testing _dragging as well keeps the highlight while a drag has left the widget.
	set_source_rgba (cr, _hovering || _dragging ? HSV (fg).lighter (0.1).color () : fg);
	cr->fill ();

	if (!(_tweaks & NoShowUnityLine)) {
		const double range = _adjustment.get_upper () - _adjustment.get_page_size () - _adjustment.get_lower ();
		if (range > 0) {
			const double uf = (_unity_value - _adjustment.get_lower ()) / range;
			// A unity value at or beyond either end gets no line, as it would fall on the border.
			if (uf > 0 && uf < 1) {
				cr->set_line_width (1);
				cr->set_source_rgba (1, 1, 1, 0.4);
				if (_orien == 1) {
					// The half-pixel offset centres the one-pixel line on a pixel row, which keeps
					// it sharp.
					const double y = std::round (h - 1 - uf * (h - 2)) - 0.5;
					cr->move_to (1, y);
					cr->line_to (w - 1, y);
				} else {
					const double x = std::round (1 + uf * (w - 2)) + 0.5;
					cr->move_to (x, 1);
					cr->line_to (x, h - 1);
				}
				cr->stroke ();
			}
		}
	}

	cr->rectangle (0.5, 0.5, w - 1, h - 1);
	cr->set_source_rgba (0, 0, 0, 0.8);
	cr->set_line_width (1);
	cr->stroke ();

	if (!_text.empty () && _layout) {
		int tw, th;
		_layout->get_pixel_size (tw, th);
		const double tx = _centered_text ? (w - tw) / 2 : 3;
		cr->move_to (std::round (tx), std::round ((h - th) / 2));
		set_source_rgba (cr, theme_color (n + ": text", 0xe0e0e0ff));
		_layout->show_in_cairo_context (cr);
	}

	// Drawn last, so the half-transparent background colour dims bar, text and border alike.
	if (_visual_state & Insensitive) {
		set_source_rgba (cr, change_alpha (background_color (), 0.5));
		cr->rectangle (0, 0, w, h);
		cr->fill ();
	}
}

} // namespace VelmorWidgets
