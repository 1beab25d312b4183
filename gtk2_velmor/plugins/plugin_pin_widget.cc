/*
 * Sets up the pin editor's controls and turns their use into changes of a plug-in insert's
 * instance count, output count and channel maps. Changes of shape go through the route that holds
 * the insert, while map edits and strict I/O go to the insert itself. The insert's signals queue
 * one idle refill, which writes the insert's state back into the controls and then has the drawing
 * rebuilt. The insert is held weakly, so an edit locks it first and does nothing once it is gone.
 */
#include "plugins/plugin_pin_widget.h"

#include <algorithm>
#include <cmath>

#include <glibmm/main.h>
#include <pango/pangocairo.h>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "plugins/plugin_report.h"
#include "strips/route_ui_support.h"

using namespace VELMOR;

// The spin button's range is set before its value handler is connected, so moving the value into 1
// to 64 here starts no edit. The closing refill fills the controls through the same path a later
// change takes.
PluginPinWidget::PluginPinWidget (std::shared_ptr<PluginInsert> pi)
	: Gtk::VBox (false, 6)
	, _pi (pi)
	, _strict_io (_("Strict I/O"))
	, _manual (_("Manual Config"))
	, _add_out ("+")
	, _remove_out ("-")
{
	set_border_width (6);
	_instances.set_range (1, 64);
	_instances.set_increments (1, 1);
	_top.set_spacing (6);
	_top.pack_start (*Gtk::manage (new Gtk::Label (_("Instances"))), false, false);
	_top.pack_start (_instances, false, false);
	_top.pack_start (_strict_io, false, false);
	_top.pack_start (_manual, false, false);
	_top.pack_start (*Gtk::manage (new Gtk::Label (_("Outputs"))), false, false);
	_top.pack_start (_remove_out, false, false);
	_top.pack_start (_add_out, false, false);
	// The button already shows its new state when this runs, so after a refusal an idle refill
	// brings back the state the insert really has.
	_manual.signal_toggled ().connect ([this] () {
		if (!_ignore && !set_manual (_manual.get_active ())) {
			PluginReport::report (_("Pin Configuration"), _("Failed to reset plugin configuration."));
			Glib::signal_idle ().connect ([this] () { refill (); return false; });
		}
	});
	_add_out.signal_clicked ().connect ([this] () {
		if (!add_remove_port (true)) {
			PluginReport::report (_("Pin Configuration"), _("Failed to alter plugin output configuration."));
		}
	});
	_remove_out.signal_clicked ().connect ([this] () {
		if (!add_remove_port (false)) {
			PluginReport::report (_("Pin Configuration"), _("Failed to alter plugin output configuration."));
		}
	});
	pack_start (_top, false, false);

	/* sizes follow the GUI scale: even, not below a floor */
	float const scale = UIConfiguration::instance ().get_ui_scale ();
	// Base 10 at scale 1.25 gives 12.5; half of that rounds up to 7, so the result is 14. At scale
	// 0.5 the product is 5, the floor of 8 wins, and 8 is already even.
	auto scaled = [scale] (double base, double floor) { return 2.0 * std::ceil (std::max (base * scale, floor) / 2.0); };
	_pin_size = scaled (10, 8);
	_margin_x = scaled (28, 24);
	_margin_y = scaled (40, 36);

	_reset_menu.set_name ("VelmorContextMenu");
	{
		using namespace Gtk::Menu_Helpers;
		MenuList& items = _reset_menu.items ();
		items.push_back (MenuElem (_("Reset to default"), sigc::mem_fun (*this, &PluginPinWidget::reset_mapping)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_("Disconnect Inputs"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearInputs)));
		items.push_back (MenuElem (_("Disconnect Outputs"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearOutputs)));
		items.push_back (MenuElem (_("Disconnect All"), sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::clear_mapping), ClearAll)));
	}

	// A drawing area gets no motion or button events unless they are asked for, so the three
	// pointer handlers below depend on this mask.
	_area.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	_area.signal_size_request ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_size_request));
	_area.signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_size_allocate));
	_area.signal_expose_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_expose_event));
	_area.signal_button_press_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_button_press_event));
	_area.signal_button_release_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_button_release_event));
	_area.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &PluginPinWidget::darea_motion_notify_event));
	pack_start (_area, true, true);

	_instances.signal_value_changed ().connect (sigc::mem_fun (*this, &PluginPinWidget::instances_changed));
	_strict_io.signal_toggled ().connect ([this] () { if (!_ignore) set_strict_io (_strict_io.get_active ()); });

	pi->PluginMapChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());
	pi->PluginConfigChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());
	pi->PluginIoReConfigure.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::queue_idle_update, this), gui_loop ());
	/* both names are drawn */
	pi->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { _area.queue_draw (); }, gui_loop ());
	if (std::shared_ptr<Route> r = route ()) {
		r->PropertyChanged.connect (_connections, ZELT::invalidator (*this), [this] (ZELT::PropertyChange const&) { _area.queue_draw (); }, gui_loop ());
	}
	refill ();
}

PluginPinWidget::~PluginPinWidget ()
{
	_idle_update.disconnect ();
}

// One change can raise several of the insert's signals. While an idle call is pending further
// requests are dropped, so the refill runs once, after them. The destructor disconnects the
// pending call because it captures this widget.
void
PluginPinWidget::queue_idle_update ()
{
	if (_idle_update.connected ()) {
		return;
	}
	_idle_update = Glib::signal_idle ().connect ([this] () { refill (); return false; }, 200);
}

// Asks each route of the session for the insert's ID and compares the pointer that comes back. An
// empty result means the insert is gone or sits in no route, and the methods that change its shape
// then return false.
std::shared_ptr<Route>
PluginPinWidget::route () const
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return std::shared_ptr<Route> ();
	}
	std::shared_ptr<RouteList const> routes = pi->session ().get_routes ();
	for (auto const& r : *routes) {
		if (r->processor_by_id (pi->id ()) == pi) {
			return r;
		}
	}
	return std::shared_ptr<Route> ();
}

// Setting the controls fires their change signals, so the flag is raised around it; without it the
// values just read would be sent back as edits. Instances and outputs can be changed only in a
// manual configuration, and the last audio output cannot be removed.
void
PluginPinWidget::refill ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi) {
		return;
	}
	_ignore = true;
	_instances.set_value (pi->get_count ());
	_strict_io.set_active (pi->strict_io ());
	_manual.set_active (pi->custom_cfg ());
	_instances.set_sensitive (pi->custom_cfg ());
	_add_out.set_sensitive (pi->custom_cfg ());
	_remove_out.set_sensitive (pi->custom_cfg () && pi->output_streams ().n_audio () > 1);
	_ignore = false;
	plugin_reconfigured ();
}

// Changes one entry and hands the whole map back, since the insert takes a full map per instance.
// The pin is the key and the channel its value, so connecting a pin again replaces its earlier
// channel. Instances count from 0.
bool
PluginPinWidget::connect_input (uint32_t channel, uint32_t instance, uint32_t pin)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->input_map (instance);
	m.set (DataType::AUDIO, pin, channel);
	return pi->set_input_map (instance, m);
}

bool
PluginPinWidget::disconnect_input (uint32_t instance, uint32_t pin)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->input_map (instance);
	m.unset (DataType::AUDIO, pin);
	return pi->set_input_map (instance, m);
}

bool
PluginPinWidget::connect_output (uint32_t instance, uint32_t pin, uint32_t channel)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	if (!pi || instance >= pi->get_count ()) {
		return false;
	}
	ChanMapping m = pi->output_map (instance);
	m.set (DataType::AUDIO, pin, channel);
	return pi->set_output_map (instance, m);
}

// Keeps the present outputs and scales the sinks with the count: a plug-in with 2 audio inputs and
// 1 MIDI input run 3 times asks for 6 audio and 3 MIDI sinks.
bool
PluginPinWidget::set_instance_count (uint32_t n)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r || n < 1) {
		return false;
	}
	ChanCount outs = pi->output_streams ();
	ChanCount sinks = pi->natural_input_streams ();
	sinks.set (DataType::AUDIO, sinks.n_audio () * n);
	sinks.set (DataType::MIDI, sinks.n_midi () * n);
	return r->customize_plugin_insert (pi, n, outs, sinks);
}

bool
PluginPinWidget::set_manual (bool yn)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r) {
		return false;
	}
	if (!yn) {
		return r->reset_plugin_insert (pi);
	}
	return r->customize_plugin_insert (pi, pi->get_count (), pi->output_streams (), pi->natural_input_streams () * pi->get_count ());
}

// Needs a manual configuration. With 2 audio outputs, adding asks for 3 and removing for 1;
// removing the last is refused, which also keeps the unsigned count from wrapping below 0.
bool
PluginPinWidget::add_remove_port (bool add)
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	if (!pi || !r || !pi->custom_cfg ()) {
		return false;
	}
	ChanCount out = pi->output_streams ();
	uint32_t const n = out.n_audio ();
	if (!add && n < 2) {
		return false;
	}
	out.set (DataType::AUDIO, add ? n + 1 : n - 1);
	return r->customize_plugin_insert (pi, pi->get_count (), out, pi->natural_input_streams () * pi->get_count ());
}

bool
PluginPinWidget::reset_configuration ()
{
	std::shared_ptr<PluginInsert> pi = _pi.lock ();
	std::shared_ptr<Route> r = route ();
	return pi && r && r->reset_plugin_insert (pi);
}

void
PluginPinWidget::set_strict_io (bool yn)
{
	if (std::shared_ptr<PluginInsert> pi = _pi.lock ()) {
		pi->set_strict_io (yn);
	}
}

void
PluginPinWidget::instances_changed ()
{
	if (_ignore) {
		return;
	}
	if (!set_instance_count ((uint32_t) _instances.get_value_as_int ())) {
		Glib::signal_idle ().connect ([this] () { refill (); return false; });
	}
}

PluginPinWindow::PluginPinWindow (std::shared_ptr<PluginInsert> pi)
	: VelmorWindow (ZELT::string_compose (_("Pin Configuration: %1"), pi->name ()))
	, _widget (pi)
{
	add (_widget);
	_widget.show_all ();
}
