/*
 * Turns mouse and scroll events on a dial into writes to an engine control, and draws the dial
 * from the value that control reports back. knob_event reads the control's interface value, adds a
 * step and writes it; the drawing uses copies that update_display takes when a control signals
 * Changed, so a write becomes visible through that round trip. start_touch and stop_touch bracket
 * a gesture and share _touch_group, the strips moved along, so they must come in pairs. A second
 * control may exist just as a factory until concentric_control makes it. The subclasses swap
 * drawing, drag step or slate text and keep the event path.
 */
#include "strips/console/praxel_knob.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <pangomm/layout.h>

#include "zelt/compose.h"
#include "zelt/controllable.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/control_group.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/stripable.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_strip.h"
#include "strips/route/route_ui_support.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

float
clamp01 (float v)
{
	// Comparisons with a NaN are false, so the negated test catches it together with the
	// negatives; a plain v < 0 would let it through into the drawing angles.
	if (!(v >= 0.f)) {
		return 0.f; /* also not a number */
	}
	return std::min (v, 1.f);
}

/* horizontal shares of a legend's width by position */
float const legend_shift[11] = { 0.65f, 0.75f, 1.0f, 0.85f, 0.65f, 0.5f, 0.35f, 0.15f, 0.0f, 0.25f, 0.35f };

// Spreads the eleven positions over three quarters of a turn with the gap at the bottom: 0 gives
// 45 degrees, 5 gives 180 (straight up), 10 gives 315. The pointer angle in the render methods
// uses the same start and sweep, so legend i marks the value i / 10; change them together.
double
legend_angle (int i)
{
	return M_PI / 4 + (i / 10.0) * 3 * M_PI / 2;
}

/* a point at radius r and angle a (from straight down, clockwise on screen) */
void
polar (double cx, double cy, double r, double a, double& x, double& y)
{
	// Screen y grows downwards, so angle 0 gives (cx, cy + r), a quarter turn gives (cx - r, cy)
	// on the left and half a turn the top.
	x = cx - r * sin (a);
	y = cy + r * cos (a);
}

Glib::RefPtr<Pango::Layout>
make_layout (VelmorCanvas::Canvas* c, float font)
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (c ? c->get_pango_context () : Glib::RefPtr<Pango::Context> ());
	l->set_font_description (ScreenSizer::GetFontDesc (font));
	return l;
}

// Null comes back both for a null control and for one that is not an automation control, so
// callers test the result before using it.
std::shared_ptr<AutomationControl>
automation (std::shared_ptr<ZELT::Controllable> c)
{
	return std::dynamic_pointer_cast<AutomationControl> (c);
}

bool
gain_like (std::shared_ptr<AutomationControl> ac)
{
	// Reads through ac without a test, so the caller has ruled out null. update_slate converts the
	// values of these types to decibels; start_touch keeps a separate, shorter list for choosing
	// its group.
	int const t = (int) ac->desc ().type;
	return t == 1 || t == 24 || t == 27;
}

// Expects the caller to have moved the origin to the knob's corner and set colour and line width.
// An empty legend leaves its position bare, "|" makes a tick or dot, "*" a line, and other text is
// written out.
void
draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, std::string const (&legends)[11], Glib::RefPtr<Pango::Layout> const& layout,
              double h, double text_radius, bool dots, double line)
{
	double const cx = h / 2, cy = h / 2;
	for (int i = 0; i <= 10; ++i) {
		std::string const& l = legends[i];
		if (l.empty ()) {
			continue;
		}
		double const a = legend_angle (i);
		if (l == "|") {
			double x0, y0, x1, y1;
			if (dots) {
				// With dots set, `line` serves as the dot's radius; otherwise the tick is stroked
				// at the line width already in force.
				polar (cx, cy, 0.55 * h, a, x0, y0);
				cr->arc (x0, y0, line, 0, 2 * M_PI);
				cr->fill ();
			} else {
				polar (cx, cy, 0.4 * h, a, x0, y0);
				polar (cx, cy, 0.55 * h, a, x1, y1);
				cr->move_to (x0, y0);
				cr->line_to (x1, y1);
				cr->stroke ();
			}
		} else if (l == "*") {
			// This line runs level from the centre to the right whatever the position's angle. The
			// width is put back afterwards because the ticks of later positions are stroked with
			// it.
			cr->set_line_width (1.5 * line);
			cr->move_to (cx, cy);
			cr->line_to (cx + 0.6 * h, cy);
			cr->stroke ();
			cr->set_line_width (line);
		} else {
			layout->set_text (l);
			int tw, th;
			layout->get_pixel_size (tw, th);
			double x, y;
			polar (cx, cy, text_radius * h, a, x, y);
			// The share of the width moves the text away from the dial: position 2, on the left,
			// has 1.0, so a 20 pixel text ends at the point; position 8, on the right, has 0 and
			// starts there; position 5, at the top, has 0.5 and is centred.
			cr->move_to (x - legend_shift[i] * tw, y - th / 2.0);
			layout->show_in_cairo_context (cr);
		}
	}
}

/* the shadow a knob casts down and to the right of itself: `core` opaque near its middle */
void
drop_shadow (Cairo::RefPtr<Cairo::Context> const& cr, double cx, double cy, double h, double core)
{
	// The stops count from the inner circle of radius 1 to the rim at 0.5 h: `core` holds over the
	// first 0.4 of that way, then fades to 0.1, so the rim stays faintly visible.
	Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (cx, cy, 1, cx, cy, 0.5 * h);
	g->add_color_stop_rgba (0, 0, 0, 0, core);
	g->add_color_stop_rgba (0.4, 0, 0, 0, core);
	g->add_color_stop_rgba (1, 0, 0, 0, 0.1);
	cr->set_source (g);
	cr->arc (cx, cy, 0.5 * h, 0, 2 * M_PI);
	cr->fill ();
}

/* the cap's fill and pointer colours of a knob's colour name, blue scaled by `tint` */
struct CapColours {
	// The fill is split into channels so that the tint can scale one of them; `line` stays packed
	// because praxel_set_source takes it that way with a separate alpha.
	double r, g, b;
	uint32_t line;
};

CapColours
cap_colours (UIConfiguration& ui, std::string const& name, double tint)
{
	CapColours c;
	double a;
	Zedor2ezu::color_to_rgba (ui.color (name + ": fill"), c.r, c.g, c.b, a);
	// Scaling blue alone shifts the face slightly towards yellow instead of darkening it evenly: a
	// blue of 0.5 at tint 0.88 becomes 0.44 while red and green stay. The fill's own alpha is read
	// and dropped.
	c.b *= tint;
	c.line = ui.color (name + ": line");
	return c;
}

/* the shade under a cap of radius `rb` and the light on its top */
void
shade_cap (Cairo::RefPtr<Cairo::Context> const& cr, double cx, double cy, double h, double rb)
{
	// Both gradients are placed by h from the origin, not from cx and cy, so the context must
	// already be translated to the knob's corner. They keep their place when `rb` shrinks, so a
	// smaller cap sits under the same light.
	Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (0.6 * h, 0.925 * h, 1, 0.6 * h, 0.925 * h, 0.65 * h);
	g->add_color_stop_rgba (0, 0, 0, 0, 0.4);
	g->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->set_source (g);
	cr->arc (cx, cy, 1.1 * rb, 0, 2 * M_PI);
	cr->fill ();
	Cairo::RefPtr<Cairo::RadialGradient> g2 = Cairo::RadialGradient::create (0.4 * h, 0.175 * h, 1, 0.4 * h, 0.175 * h, 0.55 * h);
	g2->add_color_stop_rgba (0, 1, 1, 1, 0.25);
	g2->add_color_stop_rgba (1, 1, 1, 1, 0);
	cr->set_source (g2);
	cr->arc (cx, cy, 0.85 * rb, 0, 2 * M_PI);
	cr->fill ();
}

/* the pointer at angle `p` of a knob `w` wide, from radius `r0` out: its
 * shadow to `r_shadow`, its light edge to `r_light`, the line to `r_line`
 * in `line` at `alpha` */
void
draw_pointer (Cairo::RefPtr<Cairo::Context> const& cr, double w, double p, double r0, double r_shadow, double r_light,
              double r_line, uint32_t line, double alpha)
{
	// The pointer turns about (w / 2, w / 2), while the callers centre the cap on (h / 2, h / 2):
	// the two share a centre when the window is square.
	double const pc = w / 2;
	// Width and round caps stay set on the context after the return; the callers' closing restore
	// undoes them.
	cr->set_line_width (w / 18);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	// `off` shifts the whole ray diagonally, half a pixel down and right for the shadow and up and
	// left for the light. The coloured line goes last so that it covers the middle of both.
	auto ray = [&] (double r1, double off) {
		double x0, y0, x1, y1;
		polar (pc + off, pc + off, r0, p, x0, y0);
		polar (pc + off, pc + off, r1, p, x1, y1);
		cr->move_to (x0, y0);
		cr->line_to (x1, y1);
		cr->stroke ();
	};
	cr->set_source_rgba (0, 0, 0, 0.4);
	ray (r_shadow, 0.5);
	cr->set_source_rgba (1, 1, 1, 0.2);
	ray (r_light, -0.5);
	praxel_set_source (cr, line, alpha);
	ray (r_line, 0);
}

} // namespace

PraxelKnob::PraxelKnob (VelmorCanvas::Item* parent, bool reversed)
	: PraxelWidget (parent)
	, _color_name ("praxel widget knob default")
	, _rotary (true)
	, _reversed (reversed)
	, _last_y (0)
	, _display_value (0)
	, _normal_position (0)
	, _send_mode_menu (0)
	, _concentric_value (0)
	, _concentric_mode_value (0)
	, _presend_value (0)
{
	Event.connect ([this] (GdkEvent* ev) { return knob_event (ev); });
	// The remainder runs from 0 to 254, so 4 values in 255 give 0.88, 28 give 0.95, 32 give 0.98
	// and the other 191 leave the face untinted.
	long const r = random () % 255;
	_tint = r < 4 ? 0.88f : (r < 32 ? 0.95f : (r < 64 ? 0.98f : 1.0f));
	// The signal belongs to the shared configuration object, so the connection is kept for the
	// destructor to cut before the knob goes away.
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &PraxelKnob::color_handler));
	redraw ();
}

PraxelKnob::~PraxelKnob ()
{
	_colors_connection.disconnect ();
	// The pointer is null if no menu was built, and deleting null does nothing. The managed items
	// go with their menu.
	delete _send_mode_menu;
}

void
PraxelKnob::color_handler ()
{
	redraw ();
}

// Stores the texts without asking for a redraw, so a later change shows when the background is
// next drawn.
void
PraxelKnob::set_legends (std::string const (&l)[11])
{
	for (int i = 0; i < 11; ++i) {
		_legends[i] = l[i];
	}
}

// Drops the factory along with the made controls. Left in place it would keep has_concentric ()
// true, and a click could still open the menu or make a second control for a strip the knob has
// left.
void
PraxelKnob::clear_connections ()
{
	PraxelWidget::clear_connections ();
	_presend_connection.disconnect ();
	_concentric_mode_connection.disconnect ();
	_concentric_connection.disconnect ();
	_presend_control.reset ();
	_concentric_mode_control.reset ();
	_concentric_control.reset ();
	_make_concentric = nullptr;
}

void
PraxelKnob::set_controllable (std::shared_ptr<Stripable> s, std::shared_ptr<ZELT::Controllable> c)
{
	// The old control is cut off first, so its changes can no longer reach this knob. With a null
	// control the last drawn value stays in _display_value and no redraw is asked for here.
	_control_connection.disconnect ();
	_stripable = s;
	_controllable = c;
	_binding_proxy.set_controllable (c);
	if (c) {
		_normal_position = (float) c->internal_to_interface (c->normal (), false);
		_display_value = c->get_interface (_rotary);
		// The handler is given gui_loop () to run in, which keeps update_display and the drawing
		// state on the GUI thread when a change comes from elsewhere.
		c->Changed.connect (_control_connection, _invalidation,
		                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
		redraw ();
	}
}

void
PraxelKnob::rebind (std::shared_ptr<ZELT::Controllable>& member, ZELT::ScopedConnection& conn, std::shared_ptr<ZELT::Controllable> c)
{
	// `member` and `conn` are references to one of the knob's pairs, and both change together: a
	// null control leaves the pair empty and unconnected. The setters call update_display
	// themselves afterwards, since nothing is drawn from here.
	conn.disconnect ();
	member = c;
	if (c) {
		c->Changed.connect (conn, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
	}
}

void
PraxelKnob::set_concentric_controllables (std::shared_ptr<ZELT::Controllable> mode, std::shared_ptr<ZELT::Controllable> concentric)
{
	// A factory left from an earlier call would keep has_concentric () true after a null control
	// is passed, and concentric_control would then make the old one.
	_make_concentric = nullptr;
	rebind (_concentric_mode_control, _concentric_mode_connection, mode);
	rebind (_concentric_control, _concentric_connection, concentric);
	update_display ();
}

void
PraxelKnob::set_concentric_controllables (std::shared_ptr<ZELT::Controllable> mode, std::function<std::shared_ptr<ZELT::Controllable> ()> make_concentric)
{
	// The old second control goes first, so that concentric_control finds nothing made and turns
	// to the new factory. If the mode already stands above 0.5, update_display at the end calls
	// that factory at once.
	rebind (_concentric_control, _concentric_connection, std::shared_ptr<ZELT::Controllable> ());
	_make_concentric = std::move (make_concentric);
	rebind (_concentric_mode_control, _concentric_mode_connection, mode);
	update_display ();
}

std::shared_ptr<ZELT::Controllable>
PraxelKnob::concentric_control ()
{
	if (!_concentric_control && _make_concentric) {
		std::function<std::shared_ptr<ZELT::Controllable> ()> make;
		// Swapping with an empty function is sure to empty the member before make () runs, so a
		// nested call finds no factory and cannot make a second control. The factory runs once
		// even when it returns null, after which has_concentric () is false.
		make.swap (_make_concentric);
		rebind (_concentric_control, _concentric_connection, make ());
	}
	return _concentric_control;
}

void
PraxelKnob::set_presend_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	rebind (_presend_control, _presend_connection, c);
	update_display ();
}

void
PraxelKnob::set_presend_mode (int m)
{
	if (_presend_control) {
		// Nothing is redrawn here; the display follows when the control signals Changed to the
		// handler that rebind connected.
		_presend_control->set_value (m, ZELT::Controllable::UseGroup);
	}
}

void
PraxelKnob::set_concentric_mode (int m)
{
	if (_concentric_mode_control) {
		_concentric_mode_control->set_value (m, ZELT::Controllable::UseGroup);
	}
}

void
PraxelKnob::update_display ()
{
	if (_controllable) {
		show_value (_display_value, _controllable->get_interface (_rotary));
	}
	// Comes before the next test so that a control made here is shown in the same pass.
	// concentric_control does not call back into update_display, so this does not recurse by
	// itself.
	if (_make_concentric && _concentric_mode_control && _concentric_mode_control->get_value () > 0.5) {
		/* the send's own pan is drawn from now on */
		concentric_control ();
	}
	// Mode 0 with the second control still unmade is passed over. Turning the mode to 1 makes that
	// control just above, so the flip is seen here.
	if (_concentric_control && _concentric_mode_control) {
		show_value (_concentric_value, _concentric_control->get_interface (_rotary));
		show_value (_concentric_mode_value, _concentric_mode_control->get_interface (false));
	}
	if (_presend_control) {
		show_value (_presend_value, _presend_control->get_interface (false));
	}
}

void
PraxelKnob::build_send_mode_menu ()
{
	// Overwrites the stored pointer, so an earlier menu has to be deleted first, as knob_event
	// does. The check marks are read once while building, which is why the menu is made anew for
	// each opening.
	_send_mode_menu = new Gtk::Menu;
	_send_mode_menu->set_name ("VelmorContextMenu");
	bool const pre = _presend_control && _presend_control->get_value () > 0.5;
	bool const send_pan = _concentric_mode_control && _concentric_mode_control->get_value () > 0.5;

	auto item = [this] (std::string const& text, bool active, std::function<void ()> act) {
		Gtk::CheckMenuItem* i = Gtk::manage (new Gtk::CheckMenuItem (text));
		// Set before the handler is connected: GTK emits "activate" when the mark changes, and a
		// handler already in place would write to the control merely because the menu was built.
		i->set_active (active);
		i->signal_activate ().connect (act);
		_send_mode_menu->append (*i);
	};
	item (_("Pre Fader"), pre, [this] { set_presend_mode (1); });
	item (_("Post Fader"), !pre, [this] { set_presend_mode (0); });
	_send_mode_menu->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
	item (_("Main Pan"), !send_pan, [this] { set_concentric_mode (0); });
	item (ZELT::string_compose (_("Send Pan (use %1 to adjust)"), Keyboard::tertiary_modifier_short_name ()), send_pan,
	      [this] { set_concentric_mode (1); });
	_send_mode_menu->show_all ();
}

bool
PraxelKnob::shift_held ()
{
	// Asks the keyboard and not an event's state, so it also works in disposition (), which has no
	// event at hand.
	return Keyboard::key_is_down (GDK_Shift_L) || Keyboard::key_is_down (GDK_Shift_R);
}

ZELT::Controllable::GroupControlDisposition
PraxelKnob::disposition () const
{
	if (shift_held ()) {
		// Scrolling a fader with Shift gives NoGroup, since _dragging is set by a press and not by
		// the wheel.
		return (is_fader () && _dragging) ? ZELT::Controllable::InverseGroup : ZELT::Controllable::NoGroup;
	}
	return ZELT::Controllable::UseGroup;
}

bool
PraxelKnob::knob_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS: {
		GdkEventButton* b = &ev->button;
		// An unmade second control is enough to open the menu, and opening it makes nothing;
		// choosing the send pan does so through the mode control's change and update_display.
		if (has_concentric () && Keyboard::is_context_menu_event (b)) {
			delete _send_mode_menu;
			_send_mode_menu = 0;
			build_send_mode_menu ();
			_send_mode_menu->popup (1, b->time);
			return true;
		}
		// A press the binding proxy takes starts no touch and no grab, and the release that
		// follows finds _dragging false and leaves everything alone.
		if (_binding_proxy.button_press_handler (b)) {
			return true;
		}
		bool const tertiary = b->state & Keyboard::TertiaryModifier;
		std::shared_ptr<ZELT::Controllable> const second = (has_concentric () && b->button == 1 && tertiary) ? concentric_control () : std::shared_ptr<ZELT::Controllable> ();
		// Remembered so that the release ends the touch of the very control the press began, even
		// if the modifier has been let go in between.
		_touched = second ? second : _controllable;
		start_touch (_touched);
		// The grab keeps motion and release events coming when the mouse leaves the knob; without
		// it a touch could stay open.
		grab ();
		_last_y = b->y;
		_hovering = true;
		_dragging = true;
		update_slate (_touched);
		return true;
	}

	case GDK_MOTION_NOTIFY: {
		if (!_dragging) {
			return true;
		}
		GdkEventMotion* m = &ev->motion;
		/* the canvas may hand fractions of a pixel: none is lost */
		float const dy = (float) (_last_y - m->y);
		// Distances run from one event to the next, so changing the fine modifier in mid-drag
		// alters later steps without a jump.
		_last_y = m->y;
		if (dy == 0) {
			return true;
		}
		// Moving up lowers y, so dy is positive: from y 100 to 90 it is 10, which at the plain
		// step of 0.0025 adds 0.025 to the interface value, or takes it away when reversed.
		float s = drag_step (m->state & Keyboard::GainFineScaleModifier);
		if (_reversed) {
			s = -s;
		}
		ZELT::Controllable::GroupControlDisposition const gcd = disposition ();
		// Starts from the control's present value, not the drawn copy, which may lag behind. The
		// lower end is held at 0 here; the upper end is not.
		float const v = std::max (0.f, _controllable ? _controllable->get_interface (_rotary) + s * dy : 0.f);
		if (is_fader ()) {
			if (_controllable) {
				// Converts back with the non-rotary mapping although v was read with _rotary, so a
				// subclass that is a fader needs _rotary false for a drag to read and write on one
				// scale.
				_controllable->set_value (_controllable->interface_to_internal (v, false), gcd);
			}
		} else if (has_concentric () && (m->state & Keyboard::TertiaryModifier) && concentric_control ()) {
			// The condition above has just made the control if need be and found it non-null, so
			// the member can be used directly.
			float const w = std::max (0.f, _concentric_control->get_interface (_rotary) + s * dy);
			_concentric_control->set_interface (w, _rotary, gcd);
			update_slate (_concentric_control);
		} else if (_controllable) {
			_controllable->set_interface (v, _rotary, gcd);
			update_slate (_controllable);
		}
		return true;
	}

	case GDK_2BUTTON_PRESS: {
		GdkEventButton* b = &ev->button;
		if (b->button == 1 && (b->state & Keyboard::TertiaryModifier)) {
			if (_concentric_mode_control) {
				// Flips about the 0.5 threshold, so 0 becomes 1 and 1 becomes 0, for this strip
				// alone; the menu's items write the same control through the group.
				_concentric_mode_control->set_value (_concentric_mode_control->get_value () > 0.5 ? 0 : 1, ZELT::Controllable::NoGroup);
				update_slate (_concentric_mode_control);
			}
			return true;
		}
		if (!_controllable) {
			return false;
		}
		// GDK delivers the second click's plain press before this event, so the reset normally
		// falls inside the touch that press began, and the coming release closes it.
		_controllable->set_value (_controllable->normal (), ZELT::Controllable::NoGroup);
		update_slate (std::shared_ptr<ZELT::Controllable> ());
		return true;
	}

	case GDK_BUTTON_RELEASE:
		// The touch is ended before _touched is cleared, because stop_touch needs it, and
		// _dragging falls before the redraw so that the highlight goes out.
		if (_dragging) {
			ungrab ();
			stop_touch (_touched);
			_touched.reset ();
			_dragging = false;
			redraw ();
		}
		return true;

	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY, _controllable);
		// Left unclaimed, so that others can see the crossing events too.
		return false;

	case GDK_SCROLL: {
		GdkEventScroll* sc = &ev->scroll;
		if (sc->direction == GDK_SCROLL_LEFT || sc->direction == GDK_SCROLL_RIGHT) {
			return true;
		}
		// Scrolling picks the second control with Shift where dragging uses Tertiary. On a knob
		// that is no fader the same Shift makes disposition () return NoGroup, so this write stays
		// with the one strip.
		std::shared_ptr<ZELT::Controllable> c = (shift_held () && has_concentric ()) ? concentric_control () : std::shared_ptr<ZELT::Controllable> ();
		if (!c) {
			c = _controllable;
		}
		std::shared_ptr<AutomationControl> ac = automation (c);
		if (!ac) {
			return true;
		}
		// A scroll step is a whole touch, begun and ended below, and in Touch mode playback would
		// take the control back straight after it. The state stays at Write; nothing here returns
		// it.
		if (ac->automation_state () == Touch) {
			ac->set_automation_state (Write);
		}
		float step = 0.02f;
		if (sc->state & Keyboard::GainFineScaleModifier) {
			// The extra fine modifier counts only while the fine one is held as well; alone it
			// leaves the step at 0.02.
			step = (sc->state & Keyboard::GainExtraFineScaleModifier) ? 0.0002f : 0.002f;
		}
		if (_reversed) {
			step = -step;
		}
		start_touch (c);
		float v = c->get_interface (_rotary) + (sc->direction == GDK_SCROLL_UP ? step : -step);
		ZELT::Controllable::GroupControlDisposition const gcd = disposition ();
		if (is_fader ()) {
			_controllable->set_value (_controllable->interface_to_internal (std::max (v, 0.f), false), gcd);
		} else {
			c->set_interface (v, _rotary, gcd);
		}
		update_slate (c);
		stop_touch (c);
		return true;
	}

	default:
		return false;
	}
}

void
PraxelKnob::start_touch (std::shared_ptr<ZELT::Controllable> c)
{
	std::shared_ptr<AutomationControl> ac = automation (c);
	if (!ac) {
		return;
	}
	Session& s = ac->session ();
	// Filled from the selection and the strips sharing gain with this one; without a stripable it
	// stays empty.
	StripableList sl;
	if (_stripable) {
		s.selection ().get_stripables_for_op (sl, _stripable, &RouteGroup::is_gain);
	}
	// A group left from a touch that was not closed is emptied first, so its strips do not stay
	// tied together.
	if (_touch_group) {
		_touch_group->pop_all ();
		_touch_group.reset ();
	}
	int const type = (int) ac->parameter ().type ();
	_touch_group = gesture_touch_group (sl, _stripable, ac,
	                                    type == 1 || type == 24 ? std::make_shared<GainControlGroup> (AutomationType (type))
	                                                            : std::make_shared<ControlGroup> (ac->parameter ()));
	// Comes after the group is formed, so the other strips are already in it when the touch
	// begins.
	ac->start_touch (Temporal::timepos_t (s.transport_sample ()));
}

void
PraxelKnob::stop_touch (std::shared_ptr<ZELT::Controllable> c)
{
	std::shared_ptr<AutomationControl> ac = automation (c);
	if (!ac) {
		return;
	}
	// Undoes start_touch in reverse order: the touch ends while the group still stands, then the
	// strips are let go.
	ac->stop_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	if (_touch_group) {
		_touch_group->pop_all ();
		_touch_group.reset ();
	}
}

void
PraxelKnob::slate_conversion_func (char* buf, size_t size, float) const
{
	if (_controllable && size > 0) {
		// The text goes in as an argument, so a percent sign in it is printed and not read as a
		// format; snprintf cuts it to `size` with the ending zero. An unbound knob leaves the
		// buffer as it was, so callers clear it first.
		snprintf (buf, size, "%s", _controllable->get_user_string ().c_str ());
	}
}

void
PraxelKnob::update_slate (std::shared_ptr<ZELT::Controllable> c)
{
	if (!c) {
		c = _controllable;
	}
	std::shared_ptr<AutomationControl> ac = automation (c);
	if (!ac) {
		return;
	}
	char buf[64];
	buf[0] = '\0';
	// c is non-null by now, so a missing second control cannot match. Its 0 to 1 becomes degrees:
	// 0.5 gives 0.0 and 0.75 gives 45.0.
	if (c == _concentric_control) {
		snprintf (buf, sizeof (buf), "%2.1f", ac->get_value () * 180.0 - 90.0);
	} else {
		float v = (float) ac->get_value ();
		if (gain_like (ac)) {
			// A coefficient of 1 gives 0 dB and 0.5 about -6. The floor keeps zero and negative
			// values out of the logarithm.
			v = v < 1e-15f ? -INFINITY : 20.f * log10f (v);
		}
		slate_conversion_func (buf, sizeof (buf), v);
	}
	// Works when the strip is the knob's direct parent; under another parent the text is dropped.
	if (PraxelStrip* strip = dynamic_cast<PraxelStrip*> (parent ())) {
		strip->set_slate_text (buf);
	}
}

void
PraxelKnob::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const h = r.height ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	cr->set_line_width (1);
	praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 1.0);
	Glib::RefPtr<Pango::Layout> layout = make_layout (canvas (), font_factor ());
	// Texts stand 0.625 h from the centre, beyond the knob's own edge at 0.5 h, so they belong to
	// the background and not to render.
	draw_legends (cr, _legends, layout, h, 0.625, false, 1.0);
	cr->restore ();

	// Drawn after the restore, so the window's corner is added by hand. A centre at 0.6 h and 0.7
	// h instead of 0.5 h is what lets it show right of and below the knob.
	drop_shadow (cr, r.x0 + 0.6 * h, r.y0 + 0.7 * h, h, 0.8);
}

void
PraxelKnob::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const h = r.height ();
	double const w = r.width ();
	double const cx = h / 2, cy = h / 2;
	UIConfiguration& ui (UIConfiguration::instance ());

	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);

	// From here the layers go from back to front: disc, grips or send marker, cap, shading,
	// pointer, highlight. Later ones cover parts of earlier ones, so their order matters.
	CapColours const cap = cap_colours (ui, _color_name, _tint);
	bool const send_pan = _concentric_mode_control && _concentric_mode_control->get_value () > 0.5;

	cr->set_source_rgb (0, 0, 0);
	cr->arc (cx, cy, 0.435 * h, 0, 2 * M_PI);
	cr->fill ();

	if (send_pan) {
		double const u = clamp01 (_concentric_control ? _concentric_control->get_interface (_rotary) : 0.f);
		// The marker is drawn above the centre while pointer angles count from straight down,
		// hence the extra half turn: u 0.5 gives 45 + 180 + 135 = 360 degrees, straight up.
		double const b = M_PI / 4 + M_PI + u * 3 * M_PI / 2;
		cr->save ();
		cr->translate (cx, cy);
		cr->rotate (b);
		cr->set_source_rgb (0, 0, 0);
		Zedor2ezu::rounded_rectangle (cr, -0.15 * w, -0.46 * w, 0.3 * w, 0.1 * w, 0.05 * w);
		cr->fill ();
		cr->set_source_rgb (1, 1, 1);
		Zedor2ezu::rounded_rectangle (cr, -0.05 * w, -0.44 * w, 0.1 * w, 0.1 * w, 0.05 * w);
		cr->fill ();
		cr->restore ();
	} else {
		double const t = clamp01 (_display_value) * 3 * M_PI / 2;
		double const g1 = 5 * M_PI / 4 + t;
		double const g2 = 9 * M_PI / 4 + t;
		// Brings the second grip's angle back by a full turn once it reaches 11/4 pi, so that its
		// distance from the light can be measured directly.
		double const x = g2 < 11 * M_PI / 4 ? g2 : t + M_PI / 4;
		// Each grip is brightest at 7/4 pi, up and to the left, and darkens as it turns away: the
		// first has 0.2 at t = pi / 2 and about 0.04 at t = 0. Far from the light the result is
		// negative, so it is held at 0 below.
		double const greys[2] = { 0.2 - 0.1 * fabs (t - M_PI / 2), 0.3 - 0.2 * fabs (x - 7 * M_PI / 4) };
		double const angles[2] = { g1, g2 };
		for (int i = 0; i < 2; ++i) {
			cr->save ();
			cr->translate (cx, cy);
			cr->rotate (angles[i]);
			double const grey = std::max (0.0, greys[i]);
			cr->set_source_rgb (grey, grey, grey);
			Zedor2ezu::rounded_rectangle (cr, -0.15 * h, -0.485 * h, 0.3 * h, 0.1 * h, 0.05 * h);
			cr->fill ();
			cr->restore ();
		}
	}

	// The cap shrinks by 15 percent in send pan mode, which leaves room for the marker around it.
	double const rb = send_pan ? 0.85 * h / 2 : h / 2;
	cr->set_source_rgb (cap.r, cap.g, cap.b);
	cr->arc (cx, cy, 0.7 * rb, 0, 2 * M_PI);
	cr->fill ();

	if (!ui.get_flat_buttons ()) {
		shade_cap (cr, cx, cy, h, rb);
	}

	cr->set_source_rgba (cap.r, cap.g, cap.b, 0.45);
	cr->arc (cx, cy, 0.55 * rb, 0, 2 * M_PI);
	cr->fill ();

	if (_stripable) {
		double const p = M_PI / 4 + clamp01 (_display_value) * 3 * M_PI / 2;
		// The pointer fades to 0.3 while the value lies within 0.005 of the normal, so controls
		// moved from their default stand out. Its light edge is shortened on the smaller send pan
		// cap.
		draw_pointer (cr, w, p, w / 6, 5 * w / 12, send_pan ? 10 * w / 29 : 10 * w / 23, 10 * w / 29, cap.line,
		              fabs (_display_value - _normal_position) < 0.005 ? 0.3 : 1.0);

		if ((ui.get_widget_prelight () && _hovering) || _dragging) {
			double const S = ui.get_praxel_strip_scale () * (_fat ? (double) _fat_scale : 1.0);
			cr->set_source_rgba (1, 1, 1, 0.2);
			// The highlight is inset by one scale unit; the maximum keeps the radius from going
			// negative in a very small window.
			cr->arc (h / 2, h / 2 - 0.5, std::max (0.0, h / 2 - S), 0, 2 * M_PI);
			cr->fill ();
		}
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- Qurn */

void
PraxelQurnKnob::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const h = r.height ();
	// One unit of the strip's scale, enlarged for fat strips; it sets both the line width and the
	// dots' radius, so the marks grow with the strip.
	double const L = UIConfiguration::instance ().get_praxel_strip_scale () * (_fat ? (double) _fat_scale : 1.0);
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	cr->set_line_width (L);
	praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 1.0);
	Glib::RefPtr<Pango::Layout> layout = make_layout (canvas (), font_factor ());
	draw_legends (cr, _legends, layout, h, 0.75, true, L);
	cr->restore ();

	drop_shadow (cr, r.x0 + 0.6 * h, r.y0 + 0.75 * h, h, 0.9);
}

void
PraxelQurnKnob::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const h = r.height ();
	double const w = r.width ();
	double const cx = h / 2, cy = h / 2, rr = h / 2;
	UIConfiguration& ui (UIConfiguration::instance ());
	// A reversed knob is drawn mirrored, so 0.2 appears at 0.8. The stored value stays unmirrored,
	// which is why the comparison with the normal below uses _display_value.
	double const position = clamp01 (_reversed ? 1.f - _display_value : _display_value);
	double const L = ui.get_praxel_strip_scale () * (_fat ? (double) _fat_scale : 1.0);

	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	CapColours const cap = cap_colours (ui, _color_name, _tint);

	// Drawn first, so the black disc of radius 0.475 h covers all but a thin rim out to 0.495 h.
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		cr->set_source_rgba (1, 1, 1, 0.2);
		cr->arc (cx, cy, 0.495 * h, 0, 2 * M_PI);
		cr->fill ();
	}
	cr->set_source_rgb (0, 0, 0);
	cr->arc (cx, cy, 0.95 * rr, 0, 2 * M_PI);
	cr->fill ();
	cr->set_source_rgb (0.5, 0.5, 0.5);
	cr->arc (cx, cy, 0.85 * rr, 0, 2 * M_PI);
	cr->fill ();

	bool const send_pan = _concentric_mode_control && _concentric_mode_control->get_value () > 0.5;
	// In send pan mode the grips are left out and the plain grey ring shows.
	if (!send_pan) {
		double const t = position * 3 * M_PI / 2;
		double const rot[6] = { t - M_PI, t - 2 * M_PI / 3, t - M_PI / 3, t, t + M_PI / 3, t + 2 * M_PI / 3 };
		for (int i = 0; i < 6; ++i) {
			double grey;
			if (i == 0) {
				grey = 0.1 - 0.1 * fabs (t - 11 * M_PI / 4);
			} else {
				double const x = rot[i] < 11 * M_PI / 4 ? rot[i] : rot[i] - 2 * M_PI;
				grey = 0.2 - 0.2 * fabs (x - 7 * M_PI / 4);
			}
			grey = std::max (0.0, grey);
			cr->save ();
			cr->translate (cx, cy);
			cr->rotate (rot[i]);
			cr->set_source_rgb (grey, grey, grey);
			Zedor2ezu::rounded_rectangle (cr, -0.15 * h, -0.435 * h, 0.05 * h, 0.1 * h, 0.05 * h);
			cr->fill ();
			cr->restore ();
		}
	}

	cr->set_source_rgb (cap.r, cap.g, cap.b);
	cr->arc (cx, cy, 0.68 * rr, 0, 2 * M_PI);
	cr->fill ();

	if (!ui.get_flat_buttons ()) {
		Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (0.6 * h, 0.925 * h, 1, 0.6 * h, 0.925 * h, 0.65 * h);
		g->add_color_stop_rgba (0, 0, 0, 0, 0.8);
		g->add_color_stop_rgba (1, 1, 1, 1, 0);
		cr->set_source (g);
		cr->set_line_width (L);
		cr->arc (cx, cy, 0.6 * rr, 0, 2 * M_PI);
		cr->stroke ();
		shade_cap (cr, cx, cy, h, rr);
	}
	// This strong tint hides most of the shading inside 0.6 of the radius, leaving it clearest on
	// the rim out to 0.68.
	cr->set_source_rgba (cap.r, cap.g, cap.b, 0.8);
	cr->arc (cx, cy, 0.6 * rr, 0, 2 * M_PI);
	cr->fill ();

	if (_stripable) {
		double const p = M_PI / 4 + position * 3 * M_PI / 2;
		draw_pointer (cr, w, p, w / 12, w / 3, w / 3, 10 * w / 33, cap.line,
		              fabs (_display_value - _normal_position) < 0.005 ? 0.3 : 1.0);
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- threshold */

void
PraxelThresh::update_display ()
{
	// Only the main control is followed; the base version's second and pre/post controls play no
	// part here.
	if (_controllable) {
		show_value (_display_value, _controllable->get_interface (_rotary));
	}
}

void
PraxelThresh::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const w = r.width (), h = r.height ();
	double const m = unit ();
	double const left = _side ? w / 2 : w / 2 - 4 * m;
	double const top = (w - 2 * m) / 2 - 2;
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		/* the slot's light edge, one unit down and right, as round as the slot */
		cr->set_source_rgba (1, 1, 1, 0.1);
		Zedor2ezu::rounded_rectangle (cr, left + m, (w - 2 * m) / 2 - m, 4 * m, h - w + 8 * m, 2 * m);
		cr->fill ();
	}
	cr->set_source_rgba (0, 0, 0, 0.9);
	Zedor2ezu::rounded_rectangle (cr, left, top, 4 * m, h - w + 8 * m, 2 * m);
	cr->fill ();
	cr->restore ();
}

double
PraxelThresh::pointer_travel () const
{
	VelmorCanvas::Rect const r = window_rect ();
	// Takes off two units of margin at each end and the pointer's own height: 32 wide, 140 high
	// and a unit of 1 give 140 - 4 - 12 = 124 pixels. The margin and the 0.375 must agree with
	// render, or the pointer drifts from the mouse.
	return r.height () - 4 * unit () - 0.375 * r.width ();
}

float
PraxelThresh::drag_step (bool fine) const
{
	double const travel = pointer_travel ();
	// A window not yet laid out or too small would give a division by zero or a negative step that
	// drags backwards, so the base step is used.
	if (travel < 1) {
		return PraxelKnob::drag_step (fine);
	}
	return (float) ((fine ? 0.1 : 1.0) / travel);
}

void
PraxelThresh::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const w = r.width ();
	double const m = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const v = clamp01 (_display_value);
	double const ph = 0.375 * w;
	double const travel = pointer_travel ();
	// With a travel of 124 and a unit of 1, value 1 puts the pointer's top at 2 and value 0 at
	// 126, so its 12 pixels end at 138 of 140.
	double const y = 2 * m + (1.0 - v) * travel;
	double const x = w / 4;
	double const pw = w / 2;

	/* the pointer: a flat part 4 units long at the blunt end, then the
	 * slopes to the tip, which points right with the side flag, else left */
	auto pointer = [&] () {
		if (_side) {
			cr->move_to (x, y);
			cr->rel_line_to (4 * m, 0);
			cr->rel_line_to (pw - 4 * m, ph / 2);
			cr->rel_line_to (4 * m - pw, ph / 2);
			cr->rel_line_to (-4 * m, 0);
		} else {
			cr->move_to (x + pw, y);
			cr->rel_line_to (-4 * m, 0);
			cr->rel_line_to (4 * m - pw, ph / 2);
			cr->rel_line_to (pw - 4 * m, ph / 2);
			cr->rel_line_to (4 * m, 0);
		}
		cr->close_path ();
	};

	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	if (!ui.get_flat_buttons ()) {
		/* the shadow is the plain triangle, three units down and right */
		double const sx = x + 3 * m, sy = y + 3 * m;
		cr->set_source_rgba (0, 0, 0, 0.4);
		if (_side) {
			cr->move_to (sx, sy);
			cr->line_to (sx + pw, sy + ph / 2);
			cr->line_to (sx, sy + ph);
		} else {
			cr->move_to (sx + pw, sy);
			cr->line_to (sx, sy + ph / 2);
			cr->line_to (sx + pw, sy + ph);
		}
		cr->close_path ();
		cr->fill ();
	}
	bool const lit = (ui.get_widget_prelight () && _hovering) || _dragging;
	// One path serves both fill and outline: fill_preserve keeps it, where a plain fill would
	// clear it and leave the stroke nothing to draw.
	pointer ();
	if (lit) {
		cr->set_source_rgb (0, 0, 0);
		cr->fill_preserve ();
		cr->set_source_rgb (1, 1, 1);
		cr->set_line_width (m);
	} else {
		praxel_set_source (cr, ui.color ("praxel fader: fill"), 1.0);
		cr->fill_preserve ();
		cr->set_source_rgb (0, 0, 0);
		cr->set_line_width (2 * m);
	}
	cr->stroke ();
	cr->restore ();
}

/* ---------------------------------------------------------------- variants */

void
PraxelWidthKnob::slate_conversion_func (char* buf, size_t size, float v) const
{
	// Halves are rounded away from zero, so 0.375 prints as 38%.
	snprintf (buf, size, "%d%%", (int) lround (100.0 * (double) v));
}

void
PraxelWidthKnob::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const w = r.width (), h = r.height ();
	double const m = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	Glib::RefPtr<Pango::Layout> layout = make_layout (canvas (), font_factor ());
	char buf[32];
	buf[0] = '\0';
	// The widget is its own readout, formatted by the slate's function so that both read alike.
	slate_conversion_func (buf, sizeof (buf), _display_value);
	layout->set_text (buf);
	int tw, th;
	layout->get_pixel_size (tw, th);
	cr->save ();
	// Keeps a long text inside the window. The inner save and restore end the clip before the
	// highlight is drawn.
	cr->rectangle (0, 0, w, h);
	cr->clip ();
	// Rounded down to a whole pixel: 30 wide with a 21 pixel text starts at 4. A text wider than
	// the window starts left of it and is cut on both sides.
	cr->move_to (floor ((w - tw) / 2), 0);
	praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 1.0);
	layout->show_in_cairo_context (cr);
	cr->restore ();
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		cr->set_source_rgba (1, 1, 1, 0.2);
		Zedor2ezu::rounded_rectangle (cr, m, m, w - 2 * m, h - 2 * m, ui.get_boxy_buttons () ? 0 : std::max (0.0, h / 2 - 1));
		cr->fill ();
	}
	cr->restore ();
}

void
PraxelPanKnob::slate_conversion_func (char* buf, size_t size, float v) const
{
	// Maps 0 to -90.0, 0.25 to -45.0 and 0.5 to 0.0.
	snprintf (buf, size, "%2.1f", 180.0 * (double) v - 90.0);
}

void
Praxel_Filter_Knob::slate_conversion_func (char* buf, size_t size, float) const
{
	// Has the same body as the base version it overrides, so a change there does not reach this
	// knob.
	if (_controllable && size > 0) {
		snprintf (buf, size, "%s", _controllable->get_user_string ().c_str ());
	}
}

void
PraxelSendKnob::slate_conversion_func (char* buf, size_t size, float v) const
{
	// For gain-like controls update_slate has already turned the value into decibels: 1 prints as
	// 0.0, 0.5 as -6.0 and silence as -inf.
	snprintf (buf, size, "%3.1f", v);
}
