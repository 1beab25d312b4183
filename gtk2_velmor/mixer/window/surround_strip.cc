/*
 * Builds the strip once in init, then binds it to a route in set_route, which can be called again
 * with another route or none. The canvas's size follows the console-strip scale and is set again
 * on a configuration change or when the route's gain control reports a change of masters.
 */
#include "mixer/window/surround_strip.h"

#include <cmath>

#include <gtkmm/label.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"

using namespace VELMOR;

ZELT::Signal<void (SurroundStrip*)> SurroundStrip::CatchDeletion;

namespace {

int
scaled (int n)
{
	// Never goes below n: at a scale of 1.5, 3 becomes rint (4.5) = 4, while at 0.5 it stays 3.
	return std::max (n, (int) rint (n * UIConfiguration::instance ().get_ui_scale ()));
}

} // namespace

SurroundStrip::SurroundStrip (Mixer_UI&, Session* sess, std::shared_ptr<Route> rt)
	: SessionHandlePtr (sess)
	, RouteUI (sess)
	, _width (80)
	, _global_vpacker (false, 0)
	, _output_button (false)
{
	init ();
	set_route (rt);
}

SurroundStrip::~SurroundStrip ()
{
	_ui_connection.disconnect ();
	CatchDeletion (this);
}

void
SurroundStrip::init ()
{
	_canvas_box.pack_start (_canvas, false, false);
	_canvas_box.set_name (X_("AudioBusStripBase"));

	_output_button.set_text (_("Output"));
	_output_button.set_name (X_("mixer strip button"));
	_output_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	// Pango measures in 1/PANGO_SCALE of a pixel, so the pixel width has to be multiplied up.
	_output_button.set_layout_ellipsize_width (scaled (_width) * PANGO_SCALE);

	_global_vpacker.set_border_width (1);
	_global_vpacker.set_spacing (2);
	Gtk::Label* top = Gtk::manage (new Gtk::Label (""));
	_global_vpacker.pack_start (*top, false, false, scaled (3));
	top->show ();

	update_spacers ();

	_global_vpacker.pack_end (_output_button, Gtk::PACK_SHRINK, 1);
	// pack_end fills from the bottom, so the canvas, packed second, sits above the output button.
	_global_vpacker.pack_end (_canvas_box, Gtk::PACK_SHRINK, 0);

	add (_global_vpacker);
	add_events (Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK);
	set_flags (Gtk::CAN_FOCUS);

	_ui_connection = UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &SurroundStrip::parameter_changed));
}

void
SurroundStrip::set_route (std::shared_ptr<Route> rt)
{
	RouteUI::set_route (rt);
	// Without this, the gain control of the route bound before would go on calling this strip.
	_gain_connections.drop_connections ();
	_canvas.bind (rt, true);
	_output_button.set_route (rt, this);
	// An empty route has by now been handed to the canvas and the button; the rest needs a real
	// one.
	if (!rt) {
		return;
	}
	rt->set_meter_type (MeterPeak0dB);
	if (rt->gain_control ()) {
		rt->gain_control ()->MasterStatusChange.connect (_gain_connections, ZELT::invalidator (*this), [this] () { update_spacers (); }, gui_loop ());
	}
	name_changed ();
	add_events (Gdk::BUTTON_RELEASE_MASK);
	show_all ();
}

void
SurroundStrip::update_spacers ()
{
	const float s = (float) UIConfiguration::instance ().get_praxel_strip_scale ();
	// The products are cut to whole pixels: at a scale of 1.5 the request is 216 by 1024, from
	// 1024.5.
	_canvas.set_size_request (144.f * s, 683.f * s);
}

void
SurroundStrip::parameter_changed (std::string const& p)
{
	if (p == "mixer-element-visibility") {
		update_spacers ();
	}
}

void
SurroundStrip::route_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		name_changed ();
	}
}

void
SurroundStrip::name_changed ()
{
	/* the section shows no name of its own */
}

void
SurroundStrip::set_button_names ()
{
	mute_button->set_text (_("Mute"));
}
