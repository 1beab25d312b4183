/*
 * Shows a strip's bus assignment and its number, and follows changes through signals delivered on
 * the GUI loop. A bus toggle takes its name and colour from the route it is bound to; the label
 * adds a second control, the send's pre/post switch, with its own connection and remembered
 * position. A menu choice only writes that control, and the control's Changed signal brings the
 * new mode back to the display. The number badge stores no text: it works the number out at each
 * render, and its signals only ask for a redraw.
 */
#include "strips/console/praxel_bus_toggles.h"

#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <pangomm/layout.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;

/* ---------------------------------------------------------------- bus toggle */

Praxel_BusToggle::Praxel_BusToggle (VelmorCanvas::Item* parent)
	: PraxelToggle (parent)
{
	// This placeholder begins with "Praxel ", so a label not yet bound to a bus counts as dimmed.
	text = "Praxel #";
}

Praxel_BusToggle::~Praxel_BusToggle ()
{
	bus_connections.drop_connections ();
	_bus_route.reset ();
}

void
Praxel_BusToggle::set_bus_route (std::shared_ptr<Route> r)
{
	// The old route's signals go first; otherwise the previous bus could still change this
	// toggle's name and colour after a rebind.
	bus_connections.drop_connections ();
	_bus_route = r;
	if (!r) {
		return;
	}
	r->presentation_info ().PropertyChanged.connect (bus_connections, _invalidation,
	                                                 [this] (ZELT::PropertyChange const& pc) { route_gui_changed (pc); }, gui_loop ());
	r->PropertyChanged.connect (bus_connections, _invalidation, [this] (ZELT::PropertyChange const& pc) { property_changed (pc); }, gui_loop ());
	// The signals report later changes only, so the present colour and name are fetched here once.
	color_handler ();
	text = r->name ();
	redraw ();
}

void
Praxel_BusToggle::route_gui_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::color)) {
		color_handler ();
	}
}

void
Praxel_BusToggle::property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name) && _bus_route) {
		text = _bus_route->name ();
		redraw ();
	}
}

void
Praxel_BusToggle::color_handler ()
{
	// The base handler runs first so that the bus colour is the last one written to
	// led_active_color.
	PraxelToggle::color_handler ();
	if (_bus_route) {
		double a;
		// The route colour's alpha goes to a local that is not used; only red, green and blue
		// reach the lamp.
		Zedor2ezu::color_to_rgba (_bus_route->presentation_info ().color (), led_active_color[0], led_active_color[1], led_active_color[2], a);
	}
	redraw ();
}

void
Praxel_BusToggle::update_display ()
{
	show_interface_value ();
}

void
Praxel_MasterToggle::update_display ()
{
	show_interface_value ();
}

/* ---------------------------------------------------------------- label */

Praxel_BusLabel::Praxel_BusLabel (VelmorCanvas::Item* parent)
	: Praxel_BusToggle (parent)
	, _send_menu (0)
	, _presend_position (0)
{
}

Praxel_BusLabel::~Praxel_BusLabel ()
{
	_presend_connection.disconnect ();
	_presend_control.reset ();
	delete _send_menu;
}

void
Praxel_BusLabel::set_presend_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// Disconnecting before the swap keeps the previous send's changes from reaching this label.
	_presend_connection.disconnect ();
	_presend_control = c;
	if (c) {
		c->Changed.connect (_presend_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
	}
	// Changed fires only on later changes, so the new control's state is shown at once.
	update_display ();
}

void
Praxel_BusLabel::set_presend_mode (int m)
{
	if (_presend_control) {
		_presend_control->set_value (m, ZELT::Controllable::UseGroup);
	}
}

bool
Praxel_BusLabel::pre_fader () const
{
	// The mode is written as 1 or 0, so 0.5 separates the two. Without a control the send reads as
	// post-fader.
	return _presend_control && _presend_control->get_value () > 0.5;
}

bool
Praxel_BusLabel::dimmed () const
{
	// The seven characters compared include the space: "Praxel 3" is dimmed, while "Praxel" alone
	// is not. A shorter text simply compares unequal.
	return text.compare (0, 7, "Praxel ") == 0;
}

void
Praxel_BusLabel::build_send_mode_menu ()
{
	// The pointer is overwritten without freeing the old menu, so a caller deletes that first, as
	// send_mode_button_press does.
	_send_menu = new Gtk::Menu;
	_send_menu->set_name ("VelmorContextMenu");
	bool const pre = pre_fader ();
	Gtk::CheckMenuItem* p = Gtk::manage (new Gtk::CheckMenuItem (_("Pre Fader")));
	// The check mark is set before the handler is connected, because set_active itself emits
	// activate when the state changes. In the other order, merely opening the menu would write the
	// send's mode.
	p->set_active (pre);
	p->signal_activate ().connect ([this] () { set_presend_mode (1); });
	_send_menu->append (*p);
	Gtk::CheckMenuItem* q = Gtk::manage (new Gtk::CheckMenuItem (_("Post Fader")));
	q->set_active (!pre);
	q->signal_activate ().connect ([this] () { set_presend_mode (0); });
	_send_menu->append (*q);
	_send_menu->show_all ();
}

bool
Praxel_BusLabel::send_mode_button_press (GdkEvent* ev)
{
	// The menu is rebuilt for each click so that its check marks show the current mode. It is kept
	// in a member because popup returns while the menu is still open.
	delete _send_menu;
	_send_menu = 0;
	build_send_mode_menu ();
	_send_menu->popup (1, ev->button.time);
	return true;
}

bool
Praxel_BusLabel::event_handler (GdkEvent* ev)
{
	// The context click is tested before the base handler sees the event, so it opens the menu and
	// does not toggle the send.
	if (ev->type == GDK_BUTTON_PRESS && Zedor2ezu::Keyboard::is_context_menu_event (&ev->button)) {
		return send_mode_button_press (ev);
	}
	return PraxelToggle::event_handler (ev);
}

void
Praxel_BusLabel::clear_connections ()
{
	PraxelWidget::clear_connections ();
	/* no more changes from the previous route's send either */
	_presend_connection.disconnect ();
	// With the control released, pre_fader returns false and the pre-fader mark is no longer
	// drawn.
	_presend_control.reset ();
}

void
Praxel_BusLabel::update_display ()
{
	Praxel_BusToggle::update_display ();
	if (_presend_control) {
		// The mode keeps its own last position, apart from the value of the toggle's main control,
		// so that a change in either one can be noticed.
		show_value (_presend_position, _presend_control->get_interface (false));
	}
}

void
Praxel_BusLabel::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = window_rect ();
	double const w = rr.width (), h = rr.height ();
	float const s = unit ();
	bool const pre = pre_fader ();
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), r, g, b, a);
	cr->save ();
	cr->translate (rr.x0, rr.y0 - 0.5);
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text (text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		// A pre-fader send gives up another 8 units of text width for its mark. With w = 60 and s
		// = 1 the text is cut at 50 and the mark lies between 52 and 56.
		cr->rectangle (0, 0, w - 2 * s - (pre ? 8 * s : 0), h);
		cr->clip ();
		double const k = dimmed () ? 0.6 : 1.0;
		cr->set_source_rgba (r * k, g * k, b * k, 1);
		cr->move_to (floor (3 * s), floor (h / 2 - th / 2.0));
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}
	if (pre) {
		cr->set_source_rgba (r * 0.6, g * 0.6, b * 0.6, 1);
		cr->set_line_width (1.5 * s);
		cr->move_to (w - 6 * s, 6 * s);
		cr->line_to (w - 4 * s, h / 2);
		cr->line_to (w - 6 * s, h - 6 * s);
		cr->stroke ();
		cr->move_to (w - 4 * s, h / 2);
		cr->line_to (w - 8 * s, h / 2);
		cr->stroke ();
	}
	if (_dragging) {
		Zedor2ezu::rounded_rectangle (cr, s, s, w - 4 * s, h - 2 * s, 4 * s);
		cr->set_line_width (2 * s);
		cr->set_source_rgba (r, g, b, 1);
		cr->stroke ();
	}
	// A drag highlights the plate even when prelight is switched off; hovering does so only when
	// it is on.
	if (_dragging || (_hovering && UIConfiguration::instance ().get_widget_prelight ())) {
		Zedor2ezu::rounded_rectangle (cr, s, s, w - 2 * s, h - 2 * s, 4 * s);
		cr->set_source_rgba (1, 1, 1, 0.3);
		cr->fill ();
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- number */

PraxelTrackNumber::PraxelTrackNumber (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
{
	Event.connect (sigc::mem_fun (*this, &PraxelTrackNumber::event_handler));
}

void
PraxelTrackNumber::set_stripable (std::shared_ptr<Stripable> s)
{
	_stripable = s;
	// Cleared before the cast, so that a strip which is not a track does not keep the previous
	// track's record control and show as armed.
	_rec.reset ();
	std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (s);
	if (t) {
		_rec = t->rec_enable_control ();
		_rec->Changed.connect (_widget_connections, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { redraw (); }, gui_loop ());
		t->session ().RecordStateChanged.connect (_widget_connections, _invalidation, [this] () { redraw (); }, gui_loop ());
	}
}

bool
PraxelTrackNumber::event_handler (GdkEvent* ev)
{
	if (ev->type == GDK_BUTTON_PRESS) {
		// With no listener the event is reported as unhandled.
		return ButtonPress.empty () ? false : ButtonPress.emit (ev);
	}
	if (ev->type == GDK_BUTTON_RELEASE) {
		return ButtonRelease.empty () ? false : ButtonRelease.emit (ev);
	}
	return false;
}

std::string
PraxelTrackNumber::number_text () const
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	// A route that is neither a track nor a numbered mix bus has no number, and neither has a
	// strip that is not a route.
	if (!r || (!r->is_track () && r->praxel_bus_number () == 0)) {
		return std::string ();
	}
	int n = (int) r->praxel_bus_number ();
	if (n == 0) {
		/* the track's place among the session's tracks: busses in between
		 * do not count */
		n = 1;
		std::shared_ptr<RouteList const> const routes = r->session ().get_routes ();
		for (auto const& o : *routes) {
			// Counts the tracks placed before this one. With tracks at orders 0, 2 and 5 and
			// busses at 1 and 3, the track at order 5 shows 3.
			if (o != r && o->is_track () && o->presentation_info ().order () < r->presentation_info ().order ()) {
				++n;
			}
		}
	}
	char buf[16];
	snprintf (buf, sizeof (buf), "%d", n);
	return buf;
}

void
PraxelTrackNumber::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	std::string const num = number_text ();
	// This return also protects the code below: a non-empty number means the strip is a route, so
	// r is used there without a null check.
	if (num.empty ()) {
		return;
	}
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	VelmorCanvas::Rect const rr = window_rect ();
	double const W = rr.width (), H = rr.height ();
	float const s = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	// A mix bus has no record control, so it is never drawn as armed.
	bool const armed = _rec && _rec->get_value () != 0;
	bool const recording = r->session ().record_status () == Session::Recording;
	auto set = [&] (uint32_t c, double alpha) {
		double cr_, cg, cb, ca;
		Zedor2ezu::color_to_rgba (c, cr_, cg, cb, ca);
		cr->set_source_rgba (cr_, cg, cb, alpha);
	};
	cr->save ();
	cr->translate (rr.x0, rr.y0 - 0.5);
	// Bus number 0 means a track here, which gets a full-width pill with the arm dot; a mix bus
	// gets a square of side H without a dot.
	if (r->praxel_bus_number () == 0) {
		Zedor2ezu::rounded_rectangle (cr, 2, 0, W - 4, H, H / 2);
		set (ui.color ((armed && recording) ? "transport recenable button: fill active" : "praxel tracknum circle"), 1.0);
		cr->fill_preserve ();
		cr->set_source_rgb (0, 0, 0);
		cr->set_line_width (s);
		cr->stroke ();
		cr->arc (W / 4, H / 2, H / 3, 0, 2 * M_PI);
		set (ui.color (armed ? "widget:red" : "neutral:background"), 0.5);
		cr->fill_preserve ();
		cr->set_source_rgb (0, 0, 0);
		cr->stroke ();
	} else {
		Zedor2ezu::rounded_rectangle (cr, 0, 0, H, H, 3 * s);
		set (ui.color ("praxel tracknum circle"), 1.0);
		cr->fill_preserve ();
		cr->set_source_rgb (0, 0, 0);
		cr->set_line_width (s);
		cr->stroke ();
	}
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetBigBoldFontDesc (1.0f));
		layout->set_text (num);
		int tw, th;
		layout->get_pixel_size (tw, th);
		if (_fat) {
			tw = (int) (tw * 0.9);
			th = (int) (th * 0.9);
		}
		cr->rectangle (0, 0, W, H);
		cr->clip ();
		if (armed && recording) {
			cr->set_source_rgb (0, 0, 0);
		} else {
			cr->set_source_rgb (0.75, 0.75, 0.75);
		}
		// The number is centred right of the middle to leave room for the dot at W / 4: with W =
		// 40 the dot's centre is at 10 and the number's at 25.
		cr->move_to (floor (0.625 * W - (tw / 2)), floor (H / 2 - (th / 2)));
		layout->show_in_cairo_context (cr);
	}
	cr->restore ();
}
