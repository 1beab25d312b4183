/*
 * Provides small GTK building blocks: tooltip helpers, spacers, a labelled frame, input widgets, a
 * popup message, a drop shadow and a ring of marks. They are independent of each other; the
 * spacers and the ring take their size from the font or the interface scale. The popup has the
 * longest path: touch shows it and starts a timer, and the timer, a click or a close request all
 * end in remove, which hides it. Its hide handler then emits a signal and may schedule the
 * object's deletion.
 */
#include "widgets/misc_widgets.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <pangomm/layout.h>

#include "widgets/theme.h"
#include "zedor2ezu/utils.h"

using namespace Zedor2ezu;

namespace VelmorWidgets {

void
set_tooltip (Gtk::Widget& w, std::string const& text)
{
	if (text.empty ()) {
		w.set_has_tooltip (false);
		w.set_tooltip_text ("");
		// Setting a tooltip text, even an empty one, can switch the flag back on, so it is cleared
		// again afterwards.
		w.set_has_tooltip (false);
	} else if (pango_parse_markup (text.c_str (), -1, 0, nullptr, nullptr, nullptr, nullptr)) {
		/* "<b>Solo</b> ..." shows bold, not its tags */
		w.set_tooltip_markup (text);
	} else {
		/* a text that is no mark-up ("a < b", "R&B") shows as it is */
		w.set_tooltip_text (text);
	}
}

void
set_tooltip (Gtk::Widget* w, std::string const& text)
{
	// A null widget is accepted and ignored.
	if (w) {
		set_tooltip (*w, text);
	}
}

void
set_tooltip (Gtk::Widget& w, std::string const& text, std::string const&)
{
	set_tooltip (w, text);
}

/* ---------------------------------------------------------------- spacers */

static int
font_height (Gtk::Widget& w)
{
	// Uses the widget's own Pango context, so the spacers follow the font that applies to them.
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (w.get_pango_context ());
	l->set_text ("Ag");
	int tw, th;
	l->get_pixel_size (tw, th);
	return th;
}

VelmorVSpacer::VelmorVSpacer (float r)
	: _ratio (r)
{
}

void
VelmorVSpacer::on_size_request (Gtk::Requisition* req)
{
	req->width = 1;
	// Rounded up: a font height of 17 with ratio 0.5 gives 9 pixels. A negative ratio gives 0.
	req->height = std::max (0, (int) std::ceil (font_height (*this) * _ratio));
}

VelmorHSpacer::VelmorHSpacer (float r)
	: _ratio (r)
{
}

void
VelmorHSpacer::on_size_request (Gtk::Requisition* req)
{
	// The width also comes from the font height, so equal ratios give equal gaps in both
	// directions.
	req->width = std::max (0, (int) std::ceil (font_height (*this) * _ratio));
	req->height = 1;
}

VelmorScalingSpacer::VelmorScalingSpacer (int w, int h)
	: _width (w), _height (h)
{
}

void
VelmorScalingSpacer::on_size_request (Gtk::Requisition* req)
{
	const float s = ui_scale ();
	// A size of zero or less becomes one pixel whatever the scale; 10 at scale 1.5 becomes 15.
	req->width = _width > 0 ? (int) std::ceil (_width * s) : 1;
	req->height = _height > 0 ? (int) std::ceil (_height * s) : 1;
}

/* ---------------------------------------------------------------- Frame */

Frame::Frame (int orientation, bool boxy)
	: _orientation (orientation)
	, _boxy (boxy)
	, _padding (4)
	, _edge_color (0x808080ff)
	, _custom_edge_color (false)
	, _label_w (0)
	, _label_h (0)
{
	// Without a window of its own the frame draws on its parent's, which is why on_expose_event
	// adds the allocation's x and y to its coordinates.
	set_has_window (false);
	set_redraw_on_allocate (true);
}

Frame::~Frame ()
{
}

void
Frame::on_add (Gtk::Widget* w)
{
	Gtk::Bin::on_add (w);
}

void
Frame::on_remove (Gtk::Widget* w)
{
	Gtk::Bin::on_remove (w);
}

void
Frame::forall_vfunc (gboolean include_internals, GtkCallback cb, gpointer data)
{
	Gtk::Bin::forall_vfunc (include_internals, cb, data);
}

void
Frame::set_label (std::string const& t)
{
	_label_text = t;
	// The layout is made with the first label, so a frame that never gets one has none, and
	// drawing must check for that.
	if (!_layout) {
		_layout = Pango::Layout::create (get_pango_context ());
	}
	_layout->set_text (t);
	_layout->get_pixel_size (_label_w, _label_h);
	// An empty layout still has the height of a line, which would reserve a blank strip for a
	// label that is not there.
	if (t.empty ()) {
		_label_w = _label_h = 0;
	}
	queue_resize ();
}

void
Frame::set_padding (int p)
{
	_padding = std::max (0, p);
	queue_resize ();
}

void
Frame::set_edge_color (Color c)
{
	_edge_color = c;
	_custom_edge_color = true;
	// A colour does not alter the size, so a redraw is enough here, unlike for the label and the
	// padding.
	queue_draw ();
}

void
Frame::reset_edge_color ()
{
	_custom_edge_color = false;
	queue_draw ();
}

Color
Frame::edge_color () const
{
	// The theme is asked on each call, with a grey as fallback.
	return _custom_edge_color ? _edge_color : theme_color ("neutral:backgroundest", 0x808080ff);
}

void
Frame::on_size_request (Gtk::Requisition* req)
{
	Gtk::Requisition cr = { 0, 0 };
	if (Gtk::Widget* c = get_child ()) {
		// A hidden child takes no room, but the frame still asks for its padding, edge and label.
		if (c->get_visible ()) {
			cr = c->size_request ();
		}
	}
	// Padding and a one-pixel edge on both sides: a padding of 4 gives 10.
	const int b = 2 * _padding + 2;
	if (_orientation == 0) {
		// A child of 100 by 50 with a label of 120 by 16 and padding 4 asks for a width of
		// max(100, 128) + 10 = 138 and a height of 50 + 10 + 16 = 76.
		req->width = std::max (cr.width, _label_w + 2 * _padding) + b;
		req->height = cr.height + b + _label_h;
	} else {
		req->width = cr.width + b + _label_h;
		// The label is turned on its side here, so its text width counts towards the height and
		// its text height towards the width.
		req->height = std::max (cr.height, _label_w + 2 * _padding) + b;
	}
}

void
Frame::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::Bin::on_size_allocate (a);
	set_allocation (a);
	if (Gtk::Widget* c = get_child ()) {
		// Half of the border in on_size_request, so that the child gets back what it asked for: 76
		// - 10 - 16 = 50. Both methods must change together. Sizes below are held at 1 or more,
		// for a frame squeezed under its request.
		const int p = _padding + 1;
		Gtk::Allocation ca;
		if (_orientation == 0) {
			ca = Gtk::Allocation (a.get_x () + p, a.get_y () + p + _label_h, std::max (1, a.get_width () - 2 * p), std::max (1, a.get_height () - 2 * p - _label_h));
		} else {
			ca = Gtk::Allocation (a.get_x () + p + _label_h, a.get_y () + p, std::max (1, a.get_width () - 2 * p - _label_h), std::max (1, a.get_height () - 2 * p));
		}
		c->size_allocate (ca);
	}
}

bool
Frame::on_expose_event (GdkEventExpose* ev)
{
	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	cr->rectangle (ev->area.x, ev->area.y, ev->area.width, ev->area.height);
	cr->clip ();
	Gtk::Allocation a = get_allocation ();
	// The half pixel puts a one-pixel line on the pixel grid, where it stays sharp.
	const double x = a.get_x () + 0.5;
	// The top edge is lowered by half the label height, so it runs through the middle of the text:
	// 8 pixels down for a label of 16.
	const double y = a.get_y () + 0.5 + (_orientation == 0 ? _label_h / 2.0 : 0);
	const double w = a.get_width () - 1 - (_orientation == 0 ? 0 : _label_h / 2.0);
	const double h = a.get_height () - 1 - (_orientation == 0 ? _label_h / 2.0 : 0);
	const double xo = _orientation == 0 ? 0 : _label_h / 2.0;
	Color edge = edge_color ();
	set_source_rgba (cr, edge);
	cr->set_line_width (1);
	if (_boxy) {
		cr->rectangle (x + xo, y, w, h);
	} else {
		rounded_rectangle (cr, x + xo, y, w, h, 4);
	}
	cr->stroke ();
	if (_layout && !_label_text.empty ()) {
		Gdk::Color fg = get_style ()->get_fg (Gtk::STATE_NORMAL);
		if (_orientation == 0) {
			Gdk::Color bg = get_style ()->get_bg (Gtk::STATE_NORMAL);
			// Blanks the edge behind the label, with two pixels to spare on either side of the
			// text.
			cr->rectangle (a.get_x () + 8, a.get_y (), _label_w + 4, _label_h);
			cr->set_source_rgb (bg.get_red_p (), bg.get_green_p (), bg.get_blue_p ());
			cr->fill ();
			cr->move_to (a.get_x () + 10, a.get_y ());
			cr->set_source_rgb (fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
			_layout->show_in_cairo_context (cr);
		} else {
			cr->save ();
			// After the quarter turn the text runs upwards, so it starts its own length further
			// down and ends 10 pixels below the top.
			cr->move_to (a.get_x (), a.get_y () + 10 + _label_w);
			cr->rotate (-M_PI / 2);
			cr->set_source_rgb (fg.get_red_p (), fg.get_green_p (), fg.get_blue_p ());
			_layout->show_in_cairo_context (cr);
			cr->restore ();
		}
	}
	// The base class comes last so that the child is drawn over the frame.
	return Gtk::Bin::on_expose_event (ev);
}

/* ---------------------------------------------------------------- EventBoxExt */

EventBoxExt::EventBoxExt ()
{
	set_can_focus (true);
}

/* hands a key event to the window's focus widget when it lies inside box;
 * true when that widget handled it */
static bool
key_event_to_focus (Gtk::Widget& box, GdkEventKey* ev)
{
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (box.get_toplevel ());
	if (top) {
		Gtk::Widget* focus = top->get_focus ();
		// The box itself is excluded, as sending it the event would lead back into the handler
		// that called this.
		if (focus && focus != &box && focus->is_ancestor (box)) {
			return gtk_widget_event (focus->gobj (), reinterpret_cast<GdkEvent*> (ev));
		}
	}
	return false;
}

bool
EventBoxExt::on_key_press_event (GdkEventKey* ev)
{
	// The box's default handling runs only when the focus widget inside did not take the key.
	return key_event_to_focus (*this, ev) || Gtk::EventBox::on_key_press_event (ev);
}

bool
EventBoxExt::on_key_release_event (GdkEventKey* ev)
{
	return key_event_to_focus (*this, ev) || Gtk::EventBox::on_key_release_event (ev);
}

/* ---------------------------------------------------------------- FocusEntry */

FocusEntry::FocusEntry ()
	: _next_release_selects (false)
{
}

bool
FocusEntry::on_button_press_event (GdkEventButton* ev)
{
	// Has to be checked before the base handler, which takes the focus. The click that enters the
	// field then selects all on release, and later clicks place the cursor as usual.
	if (!has_focus ()) {
		_next_release_selects = true;
	}
	return Gtk::Entry::on_button_press_event (ev);
}

bool
FocusEntry::on_button_release_event (GdkEventButton* ev)
{
	if (_next_release_selects) {
		// The base handler goes first because it may change the selection that is set after it.
		bool ret = Gtk::Entry::on_button_release_event (ev);
		select_region (0, -1);
		_next_release_selects = false;
		return ret;
	}
	return Gtk::Entry::on_button_release_event (ev);
}

/* ---------------------------------------------------------------- StatefulToggleButton */

StatefulToggleButton::StatefulToggleButton ()
	: _state (Off), _setting (false)
{
}

StatefulToggleButton::StatefulToggleButton (std::string const& label)
	: Gtk::ToggleButton (label), _state (Off), _setting (false)
{
}

void
StatefulToggleButton::set_active_state (ActiveState s)
{
	_state = s;
	// set_active emits toggled at once when the value changes. The flag is up around it so that
	// on_toggled can tell this from a click by the user.
	_setting = true;
	set_active (s != Off);
	set_inconsistent (s == ImplicitActive);
	_setting = false;
}

void
StatefulToggleButton::on_toggled ()
{
	if (_setting) {
		return;
	}
	/* the owner decides: show the stored state again */
	Gtk::ToggleButton::on_toggled ();
}

/* ---------------------------------------------------------------- PopUp */

PopUp::PopUp (Gtk::WindowPosition pos, unsigned int msecs, bool delete_on_hide)
	: Gtk::Window (Gtk::WINDOW_POPUP)
	, _timeout_msecs (msecs)
	, _delete_on_hide (delete_on_hide)
{
	// Button presses must be asked for, or a click would not reach the handler that closes the
	// popup.
	add_events (Gdk::BUTTON_PRESS_MASK);
	set_border_width (12);
	add (_label);
	_label.show ();
	set_position (pos);
}

PopUp::~PopUp ()
{
	_timer.disconnect ();
}

void
PopUp::set_text (std::string const& t)
{
	_label.set_text (t);
}

void
PopUp::set_name (std::string const& n)
{
	Gtk::Window::set_name (n);
	// The label gets the same name, so style rules can address both by it.
	_label.set_name (n);
}

void
PopUp::touch ()
{
	// A second touch while the popup is visible hides it instead of starting the time again.
	if (get_visible ()) {
		remove ();
		return;
	}
	show_all ();
	// With a timeout of zero the popup stays until it is clicked, closed or touched again.
	if (_timeout_msecs > 0) {
		_timer.disconnect ();
		_timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &PopUp::timeout), _timeout_msecs);
	}
}

bool
PopUp::timeout ()
{
	remove ();
	// False ends the timeout, so it fires once per showing.
	return false;
}

void
PopUp::remove ()
{
	_timer.disconnect ();
	hide ();
}

void
PopUp::on_hide ()
{
	Gtk::Window::on_hide ();
	// Sent while the object is still whole, as the deletion is scheduled only after it.
	signal_hidden ();
	if (_delete_on_hide) {
		/* not from inside our own handler stack */
		PopUp* self = this;
		// The popup must be on the heap and nobody else may delete it in this mode. The deletion
		// waits for the main loop to go idle, after the current handlers have returned.
		Glib::signal_idle ().connect_once ([self] { delete self; });
	}
}

bool
PopUp::on_delete_event (GdkEventAny*)
{
	remove ();
	// True keeps GTK from destroying the window, which is only hidden.
	return true;
}

bool
PopUp::on_button_press_event (GdkEventButton*)
{
	remove ();
	return true;
}

/* ---------------------------------------------------------------- drop shadow */

VelmorDropShadow::VelmorDropShadow (ShadowMode m, float alpha)
	: _mode (m), _alpha (alpha)
{
	set_draw_background (false);
}

void
VelmorDropShadow::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const double w = get_width ();
	const double h = get_height ();
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
	g->add_color_stop_rgba (0, 0, 0, 0, _alpha);
	g->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->set_source (g);
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	if (_mode == DropShadowBoth) {
		// The side shadow starts at half strength and is no wider than the widget is high: 10
		// pixels for a size of 200 by 10.
		Cairo::RefPtr<Cairo::LinearGradient> s = Cairo::LinearGradient::create (0, 0, std::min (w, h), 0);
		s->add_color_stop_rgba (0, 0, 0, 0, _alpha * 0.5);
		s->add_color_stop_rgba (1, 0, 0, 0, 0);
		cr->set_source (s);
		cr->rectangle (0, 0, std::min (w, h), h);
		cr->fill ();
	}
}

/* ---------------------------------------------------------------- Bracelet */

Bracelet::Bracelet (int n)
	: _marks (std::max (0, n), false), _outline (0xc0c0c0ff), _fill (0xff8020ff)
{
}

void
Bracelet::set_n (int n)
{
	// Marks that remain keep their state, and added ones start unset.
	_marks.resize (std::max (0, n), false);
	set_dirty ();
}

void
Bracelet::set_mark (int i, bool yn)
{
	if (i >= 0 && i < (int) _marks.size ()) {
		_marks[i] = yn;
		set_dirty ();
	}
}

void
Bracelet::set_marks (std::vector<bool> const& m)
{
	// This also sets the number of positions, to the length of m.
	_marks = m;
	set_dirty ();
}

bool
Bracelet::mark (int i) const
{
	return i >= 0 && i < (int) _marks.size () && _marks[i];
}

void
Bracelet::set_colors (Color outline, Color fill)
{
	_outline = outline;
	_fill = fill;
	set_dirty ();
}

void
Bracelet::on_size_request (Gtk::Requisition* req)
{
	req->width = req->height = (int) std::ceil (60 * ui_scale ());
}

void
Bracelet::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const int n = (int) _marks.size ();
	// With no marks there is nothing to draw, and the radius below divides by n.
	if (n == 0) {
		return;
	}
	const double w = get_width ();
	const double h = get_height ();
	const double R = std::min (w, h) / 2.0 - 2;
	// Neighbouring circles would about touch at R * pi / n, and 0.8 of that leaves a gap. At 60 by
	// 60, R is 28: 16 marks give about 4.4, while 4 marks would give 17.6 and are capped at 5.6.
	const double r = std::max (1.5, std::min (R * M_PI / n * 0.8, R * 0.2));
	// Centres move inwards by the circle's radius, so the ring stays within R.
	const double Rc = R - r;
	for (int i = 0; i < n; ++i) {
		/* position 0 at the top, clockwise */
		const double a = -M_PI / 2 + 2 * M_PI * i / n;
		cr->arc (w / 2 + Rc * std::cos (a), h / 2 + Rc * std::sin (a), r, 0, 2 * M_PI);
		if (_marks[i]) {
			set_source_rgba (cr, _fill);
			// Keeps the path for the outline, whose stroke then clears it before the next circle.
			cr->fill_preserve ();
		}
		set_source_rgba (cr, _outline);
		cr->set_line_width (1);
		cr->stroke ();
	}
}

} // namespace VelmorWidgets
