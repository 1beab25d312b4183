/*
 * Draws the console strip's switches and keys with cairo and turns clicks on them into changes of
 * a control, an action or the mixer's view. Canvas events enter through event_handler(); a press
 * the widget keeps is remembered in _dragging, and its release goes on to release_step(), which
 * sets the bound control. The control's Changed signal comes back through update_display(), which
 * leads to the next render(). Derived classes replace single links of that chain: active_state()
 * to read the state from a route, an action or the mixer, or a handler on signal_press or
 * signal_release that acts instead of the control.
 */
#include "strips/console/praxel_toggles.h"

#include <cmath>

#include <gtkmm/toggleaction.h>
#include <pangomm/layout.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"
#include "strips/route/route_ui.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

// Makes a new layout for each drawing; the caller still has to set the text. The canvas pointer is
// dereferenced at once, so callers test canvas() first.
Glib::RefPtr<Pango::Layout>
layout_for (VelmorCanvas::Canvas* c, Pango::FontDescription const& f)
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (c->get_pango_context ());
	l->set_font_description (f);
	return l;
}

/* the shading over a button's body (which `body` traces): a lit button
 * darker at the top, pressed in; an unlit one darker at the bottom */
template <typename Body>
void
shade_body (Cairo::RefPtr<Cairo::Context> const& cr, double height, bool lit, Body const& body)
{
	// The gradient runs from y = 0 to `height` in the current coordinates, so the caller must
	// already have moved the origin to the button's top.
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, height);
	if (lit) {
		g->add_color_stop_rgba (0, 0, 0, 0, 0.5);
		g->add_color_stop_rgba (1, 0, 0, 0, 0);
	} else {
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, 0.7);
	}
	// cairo's fill() clears the path, so the body is traced again even when the caller has just
	// filled it.
	body ();
	cr->set_source (g);
	cr->fill ();
}

/* the ring in the LED colour inside a half-lit button of w by h, `inset`
 * from its edge and as wide */
void
led_ring (Cairo::RefPtr<Cairo::Context> const& cr, double inset, double w, double h, double radius, double const* led)
{
	// A stroke lies half on each side of its path. With an inset of 2 the ring therefore covers
	// the band from 1 to 3 pixels inside the edge, starting where the button's body starts.
	praxel_rrect (cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
	cr->set_source_rgb (led[0], led[1], led[2]);
	cr->set_line_width (inset);
	cr->stroke ();
}

/* the paler centre of an unlit button of w by h, `inset` from its edge */
void
dim_centre (Cairo::RefPtr<Cairo::Context> const& cr, double inset, double w, double h, double radius, double const* fill, double alpha)
{
	praxel_rrect (cr, inset, inset, w - 2 * inset, h - 2 * inset, radius);
	cr->set_source_rgba (fill[0], fill[1], fill[2], alpha);
	cr->fill ();
}

} // namespace

/* ---------------------------------------------------------------- toggle */

PraxelToggle::PraxelToggle (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, color_name ("praxel toggle")
	, active_value (1.f)
	, shown_value (0.f)
	, bus_index (-1)
{
	for (int i = 0; i < 3; ++i) {
		led_active_color[i] = fill_color[i] = 0;
	}
	// The lambda makes a virtual call, so a class that overrides event_handler() gets the events
	// without connecting again.
	Event.connect ([this] (GdkEvent* ev) { return event_handler (ev); });
	// The lambda holds a bare `this` that sigc does not track, so the connection is kept for the
	// destructor to cut. Otherwise a theme change after the widget's death would call into freed
	// memory.
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect ([this] () { color_handler (); });
	// Inside this constructor the call runs PraxelToggle's own color_handler() with the default
	// color_name, whatever the final class is.
	color_handler ();
}

PraxelToggle::~PraxelToggle ()
{
	_colors_connection.disconnect ();
}

float
PraxelToggle::radius (float h) const
{
	// The corner is at most a quarter of the height, so small lamps don't turn into discs. With a
	// unit of 1, a height of 12 gives min(4, 3) = 3 and a height of 20 gives min(4, 5) = 4.
	return UIConfiguration::instance ().get_boxy_buttons () ? 0.f : std::min (4.f * s (), h / 4.f);
}

void
PraxelToggle::color_handler ()
{
	// Takes the theme colours' alpha, which is dropped: the drawing code picks its own opacity for
	// each layer.
	double a;
	Zedor2ezu::color_to_rgba (UIConfiguration::instance ().color (color_name + ": fill"), fill_color[0], fill_color[1], fill_color[2], a);
	Zedor2ezu::color_to_rgba (UIConfiguration::instance ().color (color_name + ": led active"), led_active_color[0], led_active_color[1], led_active_color[2], a);
	redraw ();
}

void
PraxelToggle::set_controllable (std::shared_ptr<Stripable> st, std::shared_ptr<ZELT::Controllable> c)
{
	// The old control is cut off before the new one is stored, so its later changes can't be taken
	// for changes of the new one.
	_control_connection.disconnect ();
	_controllable.reset ();
	_stripable = st;
	_controllable = c;
	_binding_proxy.set_controllable (c);
	if (!c) {
		return;
	}
	// Starts from the control's present value, so update_display() compares the next change with
	// what is really shown.
	shown_value = (float) c->get_value ();
	// The call goes through gui_loop(), since a control may change in another thread while drawing
	// belongs to the GUI thread. update_display() is virtual, so a derived class chooses here how
	// it reacts to a change.
	c->Changed.connect (_control_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
	redraw ();
}

void
PraxelToggle::update_display ()
{
	if (_controllable) {
		show_value (shown_value, (float) _controllable->get_value ());
	}
}

void
PraxelToggle::show_interface_value ()
{
	if (_controllable) {
		show_value (shown_value, _controllable->get_interface (false));
	}
}

void
PraxelToggle::toggle_state ()
{
	if (!_controllable) {
		return;
	}
	double const v = _controllable->get_value ();
	// Any value other than active_value counts as off. With an active_value of 3, a control at 3
	// goes to 0, while one at 0 or 5 goes to 3, so a click on another bus's toggle moves the
	// assignment in one step.
	_controllable->set_value (v == (double) active_value ? 0.0 : active_value, ZELT::Controllable::NoGroup);
}

int
PraxelToggle::active_state () const
{
	// Gives 0 or 2 here; the partly-on state 1 comes only from overrides.
	return (_controllable && _controllable->get_value () == (double) active_value) ? 2 : 0;
}

void
PraxelToggle::release_step (GdkEventButton* ev)
{
	// A copy of the pointer keeps the control alive until the end of the click, even if setting
	// the value leads to the toggle being bound to something else.
	std::shared_ptr<ZELT::Controllable> c = _controllable;
	std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (c);
	// Only automation controls know about touch; for another kind of control the value is set
	// without the start and stop calls.
	if (ac) {
		ac->start_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
	bool const override_click = ev && Keyboard::is_group_override_event (ev);
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	uint32_t const no_bus_flags = 0x20 | 0x40 | 0x80 | 0x2000 | 0x8000;
	// The bus rules need all of this: the strip is a Route, none of the masked flags is set, its
	// praxel_bus_number() is 0 and the toggle has a bus index. If one fails, the click is a plain
	// toggle and the modifier keys have no effect.
	if (!r || (r->presentation_info ().flags () & no_bus_flags) || r->praxel_bus_number () != 0 || bus_index < 0) {
		toggle_state ();
	} else {
		float const v = (float) c->get_value ();
		// The same choice as in toggle_state(), worked out here because two of the branches below
		// pass the value on themselves.
		float const target = v != active_value ? active_value : 0.f;
		// The exact test for Primary+Tertiary has to come before the "contains Primary" test
		// below, which would also match that combination and take the click.
		if (ev && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
			r->session ().set_all_chan_bussing (bus_index, (int) target);
		} else if (ev && Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier)) {
			r->set_bus_exclusively (bus_index, ZELT::Controllable::UseGroup);
		} else if (override_click) {
			// The override click changes this route alone even when it belongs to a group, so it
			// must be tested before route_group().
			toggle_state ();
		} else if (r->route_group ()) {
			c->set_value (target, ZELT::Controllable::UseGroup);
		} else {
			toggle_state ();
		}
	}
	// The touch ends only after the value is set, and the position is read again because the
	// transport may have moved on since the start.
	if (ac) {
		ac->stop_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
	redraw ();
}

bool
PraxelToggle::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// With no handler connected the emission yields false, and the toggle goes on. When a
		// handler takes the press, _dragging stays false, which is what makes the later release do
		// nothing.
		if (signal_press (&ev->button)) {
			return true;
		}
		if (_binding_proxy.button_press_handler (&ev->button)) {
			return true;
		}
		grab ();
		_dragging = true;
		redraw ();
		return true;
	case GDK_2BUTTON_PRESS:
	// GDK sends these in addition to an ordinary press for each click. A double click has thus
	// already been handled as two presses and releases, and acting here as well would count it
	// once more.
	case GDK_3BUTTON_PRESS:
		return true;
	case GDK_BUTTON_RELEASE: {
		// Emitted for every release, before the checks on the control and the press. A key without
		// a control, such as PraxelActionToggle, can therefore still act from its handler.
		bool const taken = signal_release (&ev->button);
		/* only the release of a press this toggle took acts: the release
		 * after a context-menu press, or after a press a handler consumed,
		 * changes nothing */
		bool const was_pressed = _dragging;
		// The grab and the pressed look are dropped before the control is set, so the redraw that
		// follows shows the key as released.
		ungrab ();
		_dragging = false;
		if (taken || !_controllable || !was_pressed) {
			redraw ();
			return true;
		}
		release_step (&ev->button);
		return true;
	}
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY, _controllable);
		return true;
	case GDK_SCROLL:
		// Vertical scrolling over the toggle is swallowed without effect; left and right are
		// reported as not handled.
		return !(ev->scroll.direction == GDK_SCROLL_LEFT || ev->scroll.direction == GDK_SCROLL_RIGHT);
	default:
		return true;
	}
}

// Draws the lamp's shadow, shifted down and to the right. With a height of 20 and a unit of 1,
// draw_lamp()'s body covers 4 to 16 and the shadow 5 to 18, so 2 pixels of it show at the right
// and bottom.
void
PraxelToggle::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const h = r.height ();
	float const u = s ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	cr->translate (5 * u, 5 * u);
	cr->set_source_rgba (0, 0, 0, 0.3);
	praxel_rrect (cr, 0, 0, h - 7 * u, h - 7 * u, radius (h));
	cr->fill ();
	cr->restore ();
}

// Draws a square lamp of side l at the current origin, so the caller translates first; r is the
// outer radius, reduced here for the inset body. The order of the layers matters: the shading goes
// over the half-lit ring, but under the pale centre of an unlit lamp.
void
PraxelToggle::draw_lamp (Cairo::RefPtr<Cairo::Context> const& cr, double l, double r, int state) const
{
	float const u = s ();
	bool const flat = UIConfiguration::instance ().get_flat_buttons ();
	double const* led = led_active_color;
	double const* fill = fill_color;
	auto body = [&] () { praxel_rrect (cr, u, u, l - 2 * u, l - 2 * u, r - 1.5 * u); };

	if (state == 2) {
		body ();
		cr->set_source_rgb (led[0], led[1], led[2]);
		cr->fill ();
		if (!flat) {
			shade_body (cr, l, true, body);
			Cairo::RefPtr<Cairo::RadialGradient> glow = Cairo::RadialGradient::create (l / 2, 0.7 * l, 0.1 * l, l / 2, 0.7 * l, 0.45 * l);
			// The glow's core is the LED colour at double brightness, capped at 1: channels of 0.3
			// and 0.8 become 0.6 and 1. It fades to the plain LED colour at zero alpha, so it
			// leaves no visible rim.
			glow->add_color_stop_rgba (0, std::min (1.0, 2 * led[0]), std::min (1.0, 2 * led[1]), std::min (1.0, 2 * led[2]), 0.5);
			glow->add_color_stop_rgba (1, led[0], led[1], led[2], 0);
			cr->set_source (glow);
			cr->arc (l / 2, 0.55 * l, 0.45 * l, 0, 2 * M_PI);
			cr->fill ();
		}
	} else {
		body ();
		cr->set_source_rgb (fill[0], fill[1], fill[2]);
		cr->fill ();
		if (state == 1) {
			led_ring (cr, 2 * u, l, l, r - 1.5 * u, led);
		}
		if (!flat) {
			shade_body (cr, l, false, body);
		}
		if (state == 0) {
			dim_centre (cr, 4 * u, l, l, r - 1.5 * u, fill, 0.3);
		}
	}
	// The black outline comes last, so the fill and shading can't cover its inner half.
	body ();
	cr->set_source_rgba (0, 0, 0, 1);
	cr->set_line_width (1);
	cr->stroke ();
}

void
PraxelToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	double const r = radius (h);
	UIConfiguration& ui (UIConfiguration::instance ());

	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	double const l = h - 6 * u;
	cr->translate (3 * u, 3 * u);
	draw_lamp (cr, l, r, active_state ());
	// Undoes the lamp's shift, because the text and the pressed and hover layers below are placed
	// in the widget's own coordinates.
	cr->translate (-3 * u, -3 * u);

	// An item that is not on a canvas has no Pango context to make a layout from.
	if (!text.empty () && canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = layout_for (canvas (), ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->rectangle (u, u, w - 4 * u, h - 2 * u);
		cr->clip ();
		praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 0.8);
		// The text starts 2 units after the lamp's square: with a height of 20 and a unit of 1 the
		// lamp is 14 wide from x = 3 to 17, and the text begins at 19. Whole pixels keep the
		// glyphs sharp.
		cr->move_to (floor (5 * u + l), floor ((h - th) / 2));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}

	if (_dragging) {
		praxel_rrect (cr, 3 * u, 3 * u, w - 6 * u, h - 6 * u, r - 3 * u);
		cr->set_source_rgba (0, 0, 0, 0.6);
		cr->set_line_width (2);
		cr->stroke ();
	}
	// A held toggle gets the highlight even when prelight is switched off.
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		praxel_rrect (cr, 2 * u, 2 * u, w - 4 * u, h - 4 * u, r - 2 * u);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- styles */

void
PraxelVerticalToggle::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width ();
	float const u = s ();
	// The lamp's side comes from lamp_size, not from the widget's height as in PraxelToggle, so
	// the rest of the height is left for the label under it. A lamp_size of 20 with a unit of 1
	// gives a side of 14.
	double const l = (lamp_size - 6) * u;
	double const r = UIConfiguration::instance ().get_boxy_buttons () ? 0.0 : std::min (4.0 * u, lamp_size / 4.0);
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	cr->set_source_rgba (0, 0, 0, 0.3);
	praxel_rrect (cr, (w - l) / 2 + 2 * u, 5 * u, l - u, l - u, r);
	cr->fill ();
	cr->restore ();
}

void
PraxelVerticalToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const l = (lamp_size - 6) * u;
	double const r = ui.get_boxy_buttons () ? 0.0 : std::min (4.0 * u, lamp_size * u / 4.0);
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	// The inner save and restore confine the shift to the lamp; the label below is centred on the
	// whole width.
	cr->save ();
	cr->translate ((w - l) / 2, 3 * u);
	draw_lamp (cr, l, r, active_state ());
	cr->restore ();
	if (!text.empty () && canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = layout_for (canvas (), ScreenSizer::GetFontDesc (font_factor ()));
		// The text is parsed as Pango markup here, while PraxelToggle::render() takes it
		// literally. A plain "&" or "<" in a label must therefore be escaped for this style.
		layout->set_markup (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->rectangle (u, u, w - 4 * u, h - 2 * u);
		cr->clip ();
		uint32_t const c = get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart");
		double rr, gg, bb, aa;
		Zedor2ezu::color_to_rgba (c, rr, gg, bb, aa);
		cr->set_source_rgba (rr, gg, bb, aa);
		// Centred across, with the text's foot 3 units above the bottom: a height of 40, a text
		// height of 12 and a unit of 1 put its top at 25.
		cr->move_to (floor ((w - tw) / 2), floor (h - (3 * u + th)));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	if (_dragging) {
		praxel_rrect (cr, (w - l) / 2, 3 * u, l, l, r - 3 * u);
		cr->set_source_rgba (0, 0, 0, 0.6);
		cr->set_line_width (1);
		cr->stroke ();
	}
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		praxel_rrect (cr, 2 * u, 2 * u, w - 4 * u, h - 4 * u, radius (h) - 2 * u);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

void
PraxelSquareToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	UIConfiguration& ui (UIConfiguration::instance ());
	// The state is taken from shown_value, not from active_state(), so the partly-on state does
	// not exist for this style.
	bool const on = shown_value == active_value;
	double const* led = led_active_color;
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	if (!ui.get_flat_buttons ()) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h);
		g->add_color_stop_rgba (0, 0, 0, 0, 0.4);
		g->add_color_stop_rgba (1, 1, 1, 1, 0.5);
		cr->rectangle (0, 0, w, h);
		cr->set_source (g);
		cr->fill ();
	}
	// Each smaller rectangle covers the middle of the one before, leaving a bevel one unit wide
	// and then a black frame one unit wide around the colour.
	cr->rectangle (u, u, w - 2 * u, h - 2 * u);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	cr->rectangle (2 * u, 2 * u, w - 4 * u, h - 4 * u);
	// The off state is the same colour at 0.3 alpha over the black just painted, so it looks like
	// a dark version of the lit one.
	cr->set_source_rgba (led[0], led[1], led[2], on ? 1.0 : 0.3);
	cr->fill ();
	if (on) {
		Cairo::RefPtr<Cairo::RadialGradient> glow = Cairo::RadialGradient::create (w / 2, 0.7 * h, 0.2 * h, w / 2, 0.7 * h, 0.6 * h);
		glow->add_color_stop_rgba (0, std::min (1.0, 2 * led[0]), std::min (1.0, 2 * led[1]), std::min (1.0, 2 * led[2]), 0.5);
		glow->add_color_stop_rgba (1, led[0], led[1], led[2], 0);
		cr->set_source (glow);
		cr->arc (w / 2, 0.7 * h, 0.7 * h, 0, 2 * M_PI);
		cr->fill ();
	}
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		cr->rectangle (u, u, w - 2 * u, h - 2 * u);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

void
PraxelTinyToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const on = active_state () != 0;
	bool const flat = ui.get_flat_buttons ();
	// The radius of the outer ring; the black disc and the lamp are 1 and 3 pixels smaller. A
	// height of 20 gives radii of 7, 6 and 4. Below a height of 12 the lamp's radius would be
	// negative, hence the clamps to 0 on the arcs.
	double const m = (h - 6) / 2;
	double const* led = led_active_color;
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	cr->save ();
	cr->translate (w / 2, h / 2);
	if (!flat) {
		/* from the lamp's centre down: the upper half of the ring is all
		 * the dark end, the lower half lightens towards the foot */
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, h - 6);
		g->add_color_stop_rgba (0, 0, 0, 0, 0.4);
		g->add_color_stop_rgba (1, 1, 1, 1, 0.7);
		cr->arc (0, 0, std::max (0.0, m), 0, 2 * M_PI);
		cr->set_source (g);
		cr->fill ();
	}
	cr->arc (0, 0, std::max (0.0, m - 1), 0, 2 * M_PI);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	cr->arc (0, 0, std::max (0.0, m - 3), 0, 2 * M_PI);
	cr->set_source_rgba (led[0], led[1], led[2], on ? 1.0 : 0.3);
	cr->fill ();
	// The soft shading is left out at small strip scales and with flat buttons.
	if (!flat && ui.get_praxel_strip_scale () > 0.89) {
		Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (-h / 16, -h / 8, 1, -h / 16, -h / 8, h / 8);
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, on ? 0.3 : 0.5);
		cr->arc (0, 0, std::max (0.0, m - 3), 0, 2 * M_PI);
		cr->set_source (g);
		cr->fill ();
	}
	cr->restore ();
	if (_dragging) {
		praxel_rrect (cr, 3, 3, w - 6, h - 6, (h - 6) / 2);
		cr->set_source_rgba (0, 0, 0, 0.6);
		cr->set_line_width (2);
		cr->stroke ();
	}
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		praxel_rrect (cr, 2 * u, 2 * u, w - 4 * u, h - 4 * u, h / 2 - 2);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

void
PraxelExpandToggle::set_active (bool yn)
{
	expanded = yn;
	redraw ();
}

void
PraxelExpandToggle::toggle (bool all)
{
	// The new state is set before the signal goes out, so handlers that read `expanded` see the
	// result of the click.
	expanded = !expanded;
	redraw ();
	signal_expand (all);
}

// Replaces the base handler completely: signal_press and signal_release are not emitted, and
// events without a case here, scrolling and double clicks among them, are reported as not handled.
bool
PraxelExpandToggle::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		grab ();
		_dragging = true;
		redraw ();
		return true;
	case GDK_BUTTON_RELEASE: {
		ungrab ();
		_dragging = false;
		bool const all = Keyboard::modifier_state_equals (ev->button.state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
		toggle (all);
		return true;
	}
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY);
		return true;
	default:
		return false;
	}
}

void
PraxelExpandToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	double const c = floor (w / 2 - 2);
	double const a = expanded ? -0.1 * c : 0.1 * c;
	// Traces the chevron around the origin, pointing right while `expanded` is true and left
	// otherwise. With a width of 20, c is 8 and the tip lies at x = 3.2 or -3.2. It is a lambda
	// because every stroke() clears the path.
	auto chevron = [&] () {
		cr->move_to (a, -0.7 * c);
		cr->line_to (expanded ? 0.4 * c : -0.4 * c, 0);
		cr->line_to (a, 0.7 * c);
	};
	double lr, lg, lb, la;
	Zedor2ezu::color_to_rgba (get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), lr, lg, lb, la);
	cr->save ();
	cr->translate (wr.x0 + w / 2, wr.y0 - 0.5 + h / 2);
	chevron ();
	cr->set_line_width (u);
	cr->set_source_rgba (lr, lg, lb, 0.9);
	cr->stroke ();
	if (UIConfiguration::instance ().get_widget_prelight () && _hovering) {
		chevron ();
		cr->set_line_width (1.5 * u);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->stroke ();
	}
	if (_dragging) {
		cr->translate (expanded ? -0.5 : 0.5 * u, u);
		chevron ();
		cr->set_line_width (1.1 * u);
		// While pressed, the line is drawn over in the inverse of its colour, which stands out
		// against both light and dark themes' line art.
		cr->set_source_rgba (1 - lr, 1 - lg, 1 - lb, 0.9);
		cr->stroke ();
	}
	cr->restore ();
}

void
PraxelSoloToggle::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const h = wr.height ();
	float const u = s ();
	// The ring is stroked half outside this radius. With a height of 20 and a unit of 1 the radius
	// is 9 and the ring reaches 9.5, still inside the widget; the clamp covers heights under two
	// units.
	double const c = std::max (0.0, h / 2 - u);
	cr->save ();
	cr->translate (wr.x0 + h / 2, wr.y0 - 0.5 + h / 2);
	cr->arc (0, 0, c, 0, 2 * M_PI);
	cr->set_source_rgb (0.37, 0.35, 0.36);
	cr->fill ();
	cr->arc (0, 0, c, 0, 2 * M_PI);
	// Only the full on state turns the ring green; a partly-on state would look like off.
	if (active_state () == 2) {
		cr->set_source_rgb (0, 1, 0);
	} else {
		cr->set_source_rgb (0, 0, 0);
	}
	cr->set_line_width (u);
	cr->stroke ();
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = layout_for (canvas (), ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text ("S");
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->set_source_rgb (0, 0, 0);
		// Integer division keeps the offset in whole pixels: a text 7 wide moves left by 3. The
		// origin is the circle's centre.
		cr->move_to (-(tw / 2), -(th / 2));
		layout->show_in_cairo_context (cr);
	}
	if ((UIConfiguration::instance ().get_widget_prelight () && _hovering) || _dragging) {
		cr->arc (0, 0, c, 0, 2 * M_PI);
		cr->set_source_rgba (1, 1, 1, 0.2);
		cr->fill ();
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- keys */

PraxelButton::PraxelButton (VelmorCanvas::Item* parent, float active)
	: PraxelToggle (parent)
{
	// Set in the body because a base class's member can't stand in a derived class's initializer
	// list; it replaces the default of 1 that PraxelToggle has just set.
	active_value = active;
}

void
PraxelButton::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	float const u = s ();
	cr->save ();
	cr->translate (wr.x0 + 2 * u, wr.y0 - 0.5 + 2 * u);
	cr->set_source_rgba (0, 0, 0, 0.3);
	praxel_rrect (cr, 0, 0, wr.width (), wr.height (), UIConfiguration::instance ().get_boxy_buttons () ? 0 : 5 * u);
	cr->fill ();
	cr->restore ();
}

void
PraxelButton::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	float const u = s ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const R = ui.get_boxy_buttons () ? 0 : 5;
	int const state = active_state ();
	double const* led = led_active_color;
	double const* fill = fill_color;
	auto body = [&] () { praxel_rrect (cr, u, u, w - 2 * u, h - 2 * u, R - 1.5 * u); };

	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	body ();
	if (state == 2) {
		cr->set_source_rgb (led[0], led[1], led[2]);
	} else {
		cr->set_source_rgb (fill[0], fill[1], fill[2]);
	}
	cr->fill ();
	if (state == 1) {
		led_ring (cr, 2 * u, w, h, R - 1.5 * u, led);
	}
	if (!ui.get_flat_buttons ()) {
		// A partly-on key gets the pressed-in shading too, whereas draw_lamp() shades a partly-on
		// lamp like an unlit one.
		shade_body (cr, h, state != 0, body);
	}
	if (state == 0) {
		dim_centre (cr, 4 * u, w, h, R - 1.5 * u, fill, 0.3);
	}
	if (!text.empty () && canvas ()) {
		// Keys bound to a strip use the big bold font at a fixed factor; the others follow
		// font_factor().
		Pango::FontDescription const f = _stripable ? ScreenSizer::GetBigBoldFontDesc (1.0f) : ScreenSizer::GetFontDesc (font_factor ());
		Glib::RefPtr<Pango::Layout> layout = layout_for (canvas (), f);
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->rectangle (2 * u, u, w - 4 * u, h - 2 * u);
		cr->clip ();
		// The label is drawn twice for an engraved look: first a faint copy one unit off, then the
		// text itself. A lit key has dark text with a light copy below and to the right; otherwise
		// the text is light with a dark copy above and to the left.
		if (state == 2) {
			cr->set_source_rgba (1, 1, 1, 0.4);
			cr->move_to (floor (w / 2 - (tw / 2) + u), floor ((h - th) / 2 + u));
		} else {
			cr->set_source_rgba (0, 0, 0, 0.4);
			cr->move_to (floor (w / 2 - u - (tw / 2)), floor ((h - th) / 2 - u));
		}
		layout->show_in_cairo_context (cr);
		if (state == 2) {
			cr->set_source_rgba (0, 0, 0, 0.7);
		} else {
			cr->set_source_rgba (1, 1, 1, 0.7);
		}
		cr->move_to (floor (w / 2 - (tw / 2)), floor ((h - th) / 2));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	body ();
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (1.5);
	cr->stroke ();
	if (_dragging) {
		praxel_rrect (cr, 2 * u, 2 * u, w - 4 * u, h - 4 * u, R);
		cr->set_source_rgba (0, 0, 0, 0.5);
		cr->set_line_width (3 * u);
		cr->stroke ();
	}
	if (_dragging || (ui.get_widget_prelight () && _hovering)) {
		praxel_rrect (cr, 2 * u, 2 * u, w - 4 * u, h - 4 * u, R - 1.5 * u);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

PraxelBigToggle::PraxelBigToggle (VelmorCanvas::Item* parent, bool solo)
	: PraxelButton (parent, 1.f)
	, shows_solo (solo)
{
}

void
PraxelBigToggle::set_controllable (std::shared_ptr<Stripable> st, std::shared_ptr<ZELT::Controllable> c)
{
	// These connections are separate from the one the base class replaces, so they are dropped
	// here. Without this, a key moved to another strip would go on redrawing for the old one.
	_widget_connections.drop_connections ();
	PraxelToggle::set_controllable (st, c);
	if (!st) {
		return;
	}
	// A strip need not have each of these controls, so null ones are skipped. The redraw is
	// unconditional, because the look can change while the bound control's own value stays the
	// same.
	auto watch = [this] (std::shared_ptr<ZELT::Controllable> ctl) {
		if (ctl) {
			ctl->Changed.connect (_widget_connections, _invalidation,
			                      [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_solo_display (); }, gui_loop ());
		}
	};
	watch (st->solo_control ());
	watch (st->solo_isolate_control ());
	watch (st->solo_safe_control ());
	watch (st->mute_control ());
	// A solo elsewhere in the session can change the implied state of this strip, and the strip's
	// own controls need not report it.
	st->session ().SoloChanged.connect (_widget_connections, _invalidation, [this] () { update_solo_display (); }, gui_loop ());
}

void
PraxelBigToggle::update_display ()
{
	show_interface_value ();
}

void
PraxelBigToggle::update_solo_display ()
{
	redraw ();
}

int
PraxelBigToggle::active_state () const
{
	// The state depends on the strip, not on the bound control, so a key without a strip is off.
	if (!_stripable) {
		return 0;
	}
	/* the route buttons' rules, mapped to this family's numbers */
	Zedor2ezu::ActiveState const s = shows_solo ? RouteUI::solo_active_state (_stripable)
	                                            : RouteUI::mute_active_state (&_stripable->session (), _stripable);
	return s == Zedor2ezu::ExplicitActive ? 2 : (s == Zedor2ezu::ImplicitActive ? 1 : 0);
}

PraxelActionToggle::PraxelActionToggle (VelmorCanvas::Item* parent)
	: PraxelButton (parent, 1.f)
{
	signal_release.connect (sigc::mem_fun (*this, &PraxelActionToggle::button_release));
}

void
PraxelActionToggle::set_related_action (Glib::RefPtr<Gtk::Action> a)
{
	// Both connections belong to the previous action; left in place, they would keep redrawing the
	// key for an action it no longer shows.
	_toggled.disconnect ();
	_sensitive.disconnect ();
	Zedor2ezu::Activatable::set_related_action (a);
	// The cast gives null for an action that is not a toggle. Such a key stays off and ignores
	// clicks, but still redraws when the action's sensitivity changes.
	if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) {
		_toggled = t->signal_toggled ().connect (sigc::mem_fun (*this, &PraxelActionToggle::update_display));
	}
	if (a) {
		_sensitive = a->property_sensitive ().signal_changed ().connect (sigc::mem_fun (*this, &PraxelActionToggle::update_display));
	}
	// Shows the new action's state at once, and the off state after a null action, instead of
	// waiting for the next signal.
	update_display ();
}

void
PraxelActionToggle::update_display ()
{
	// There is no control value to compare with, so every notice from the action redraws the key.
	redraw ();
}

int
PraxelActionToggle::active_state () const
{
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_related_action ());
	// An active action gives 1, not 2, so PraxelButton::render() draws the LED ring over the fill
	// colour.
	return t ? (t->get_active () ? 1 : 0) : 0;
}

bool
PraxelActionToggle::button_release (GdkEventButton* ev)
{
	Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_related_action ());
	// For other buttons, or without a toggle action, this returns false and the base handler
	// carries on; having no control, it then only redraws.
	if (ev->button == 1 && t) {
		t->activate ();
		return true;
	}
	return false;
}

/* ---------------------------------------------------------------- spill */

PraxelSpillButton::PraxelSpillButton (VelmorCanvas::Item* parent)
	: PraxelButton (parent, 1.f)
{
	_spill_connection = Mixer_UI::instance ()->signal_spill_change.connect (sigc::mem_fun (*this, &PraxelSpillButton::set_spill_state));
	// The base constructor has already loaded the colours under its default name, so
	// color_handler() must run again after the name changes.
	color_name = "praxel spill button";
	color_handler ();
	// Acts on the press, unlike the other keys. spill_press() takes every press, so the base class
	// never starts a drag and the release that follows changes nothing.
	signal_press.connect (sigc::mem_fun (*this, &PraxelSpillButton::spill_press));
	// Called directly to give the tooltip its first text.
	set_spill_state (std::shared_ptr<Stripable> ());
}

PraxelSpillButton::~PraxelSpillButton ()
{
	// The mixer's signal is not owned by this button, so the connection is cut when the button
	// goes.
	_spill_connection.disconnect ();
}

int
PraxelSpillButton::active_state () const
{
	return (_stripable && Mixer_UI::instance ()->showing_spill_for (_stripable)) ? 1 : 0;
}

// Ignores its argument and asks the mixer through active_state() instead, so the same method
// serves the signal and the constructor's call with an empty pointer.
void
PraxelSpillButton::set_spill_state (std::shared_ptr<Stripable>)
{
	_tip = active_state () ? _("Click to show normal mixer") : _("Click to show assigned channels only");
	set_tooltip (_tip);
	redraw ();
}

bool
PraxelSpillButton::spill_press (GdkEventButton*)
{
	if (active_state ()) {
		// An empty pointer ends the spill and brings the normal mixer back.
		Mixer_UI::instance ()->show_spill (std::shared_ptr<Stripable> ());
	} else {
		Mixer_UI::instance ()->show_spill (_stripable);
	}
	redraw ();
	return true;
}

// Has its own drawing in fixed pixels, without the strip's unit, so the insets and line widths
// stay the same at every strip scale.
void
PraxelSpillButton::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	UIConfiguration& ui (UIConfiguration::instance ());
	int const state = active_state ();
	bool const flat = ui.get_flat_buttons ();
	double const R = ui.get_boxy_buttons () ? 0 : 5;
	double const* led = led_active_color;
	double const* fill = fill_color;

	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	if (!flat) {
		praxel_rrect (cr, 2, 2, W, H, R);
		cr->set_source_rgba (0, 0, 0, 0.3);
		cr->fill ();
	}
	praxel_rrect (cr, 1, 1, W - 2, H - 2, R - 1.5);
	if (state == 2) {
		cr->set_source_rgb (led[0], led[1], led[2]);
	} else {
		cr->set_source_rgb (fill[0], fill[1], fill[2]);
	}
	cr->fill ();
	if (state == 1) {
		led_ring (cr, 2, W, H, R - 1.5, led);
	}
	if (!flat) {
		// Traces the same rectangle as the fill above, with the same inset and radius, so the
		// shading ends exactly at the body's edge.
		shade_body (cr, H, state != 0, [&] () { praxel_rrect (cr, 1, 1, W - 2, H - 2, R - 1.5); });
	}
	if (!state) {
		dim_centre (cr, 3, W, H, R - 1.5, fill, 0.2);
	}
	if (!text.empty () && canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = layout_for (canvas (), ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		cr->rectangle (2, 1, W - 4, H - 2);
		cr->clip ();
		if (state == 2) {
			cr->set_source_rgb (0, 0, 0);
		} else {
			// The label uses the theme's text colour in a single pass, without the engraved copy
			// that PraxelButton draws.
			praxel_set_source (cr, ui.color ("gtk_texts"), 1.0);
		}
		cr->move_to (floor (W / 2 - (tw / 2)), floor ((H - th) / 2 + 1));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	praxel_rrect (cr, 1, 1, W - 2, H - 2, R - 1.5);
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (1.5);
	cr->stroke ();
	if (_dragging) {
		praxel_rrect (cr, 2, 2, W - 4, H - 4, R);
		cr->set_source_rgba (0, 0, 0, 0.5);
		cr->set_line_width (3);
		cr->stroke ();
	}
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		praxel_rrect (cr, 2, 2, W - 4, H - 4, R - 1.5);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}
