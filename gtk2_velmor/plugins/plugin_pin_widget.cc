#include "plugins/plugin_pin_widget.h"

#include <glibmm/main.h>

#include "zelt/compose.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/session/session.h"

#include "config/i18n.h"
#include "plugins/plugin_report.h"
#include "strips/route_ui_support.h"

using namespace VELMOR;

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
	_instances.signal_value_changed ().connect (sigc::mem_fun (*this, &PluginPinWidget::instances_changed));
	_strict_io.signal_toggled ().connect ([this] () { if (!_ignore) set_strict_io (_strict_io.get_active ()); });

	pi->PluginMapChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::refill, this), gui_loop ());
	pi->PluginConfigChanged.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::refill, this), gui_loop ());
	pi->PluginIoReConfigure.connect (_connections, ZELT::invalidator (*this), std::bind (&PluginPinWidget::refill, this), gui_loop ());
	refill ();
}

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

	if (_in_table) {
		remove (*_in_table);
		delete _in_table;
	}
	if (_out_table) {
		remove (*_out_table);
		delete _out_table;
	}
	_cells.clear ();

	uint32_t const count = pi->get_count ();
	uint32_t const in_pins = pi->natural_input_streams ().n_audio ();
	uint32_t const out_pins = pi->natural_output_streams ().n_audio ();
	uint32_t const in_ch = pi->internal_streams ().n_audio () ? pi->internal_streams ().n_audio () : pi->input_streams ().n_audio ();
	uint32_t const out_ch = pi->output_streams ().n_audio ();

	/* rows: channels; columns: instance pins */
	_in_table = new Gtk::Table (in_ch + 1, count * in_pins + 1, false);
	_out_table = new Gtk::Table (count * out_pins + 1, out_ch + 1, false);
	_in_table->set_spacings (2);
	_out_table->set_spacings (2);
	for (uint32_t c = 0; c < in_ch; ++c) {
		_in_table->attach (*Gtk::manage (new Gtk::Label (ZELT::string_compose (_("In %1"), c + 1))), 0, 1, c + 1, c + 2);
	}
	for (uint32_t n = 0; n < count; ++n) {
		ChanMapping const im = pi->input_map (n);
		for (uint32_t p = 0; p < in_pins; ++p) {
			uint32_t const col = n * in_pins + p + 1;
			_in_table->attach (*Gtk::manage (new Gtk::Label (ZELT::string_compose ("%1:%2", n + 1, p + 1))), col, col + 1, 0, 1);
			bool valid = false;
			uint32_t const ch = im.get (DataType::AUDIO, p, &valid);
			for (uint32_t c = 0; c < in_ch; ++c) {
				Gtk::CheckButton* b = Gtk::manage (new Gtk::CheckButton);
				b->set_active (valid && ch == c);
				b->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::cell_toggled), b, true, c, n, p));
				_in_table->attach (*b, col, col + 1, c + 1, c + 2);
				_cells.push_back (Cell { true, c, n, p, b });
			}
		}
		ChanMapping const om = pi->output_map (n);
		for (uint32_t p = 0; p < out_pins; ++p) {
			uint32_t const row = n * out_pins + p + 1;
			_out_table->attach (*Gtk::manage (new Gtk::Label (ZELT::string_compose ("%1:%2", n + 1, p + 1))), 0, 1, row, row + 1);
			bool valid = false;
			uint32_t const ch = om.get (DataType::AUDIO, p, &valid);
			for (uint32_t c = 0; c < out_ch; ++c) {
				Gtk::CheckButton* b = Gtk::manage (new Gtk::CheckButton);
				b->set_active (valid && ch == c);
				b->signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &PluginPinWidget::cell_toggled), b, false, c, n, p));
				_out_table->attach (*b, c + 1, c + 2, row, row + 1);
				_cells.push_back (Cell { false, c, n, p, b });
			}
		}
	}
	for (uint32_t c = 0; c < out_ch; ++c) {
		_out_table->attach (*Gtk::manage (new Gtk::Label (ZELT::string_compose (_("Out %1"), c + 1))), c + 1, c + 2, 0, 1);
	}
	pack_start (*_in_table, false, false);
	pack_start (*_out_table, false, false);
	show_all ();
}

Gtk::CheckButton*
PluginPinWidget::input_cell (uint32_t channel, uint32_t instance, uint32_t pin)
{
	for (Cell const& c : _cells) {
		if (c.input && c.channel == channel && c.instance == instance && c.pin == pin) {
			return c.button;
		}
	}
	return nullptr;
}

void
PluginPinWidget::cell_toggled (Gtk::CheckButton* b, bool input, uint32_t channel, uint32_t instance, uint32_t pin)
{
	if (_ignore) {
		return;
	}
	bool ok;
	if (input) {
		ok = b->get_active () ? connect_input (channel, instance, pin) : disconnect_input (instance, pin);
	} else {
		ok = b->get_active () && connect_output (instance, pin, channel);
	}
	if (!ok) {
		/* the engine keeps its map: show it again */
		Glib::signal_idle ().connect ([this] () { refill (); return false; });
	}
}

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
