/*
 * Shows one table row for each available MIDI device and writes the user's switches and latencies
 * into shared settings objects. update_devices has to run before refresh, because refresh draws
 * what _devices holds and asks the backend for no device list. The settings are shared by pointer,
 * so a row's handlers, _devices and a saved state filled from devices() see the same change at
 * once. Edits reach the backend directly while the engine runs; otherwise they wait in the
 * settings until the dialog pushes its state.
 */
#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "zelt/compose.h"

#include "widgets/velmor_button.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"

#include "text/i18n.h"

#include "dialogs/engine/engine_dialog.h"
#include "dialogs/engine/engine_midi_panel.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;
using std::vector;

EngineMidiPanel::EngineMidiPanel (EngineControl& dialog)
	: back_button (_("Back to Settings"))
	, _dialog (dialog)
	, _device_table (1, 1, false)
	, _latency_settable (false)
{
	_device_table.set_border_width (12);
	set_border_width (12);
	pack_start (_device_table, true, true);
	back_button.signal_clicked ().connect ([this] { _dialog.pages ().set_current_page (0); });
}

EngineMidiPanel::~EngineMidiPanel ()
{
	// The idle handler captures this, so a rebuild that is still queued must not outlive the
	// panel.
	_refresh_connection.disconnect ();
}

void
EngineMidiPanel::update_devices (AudioBackend& b)
{
	vector<AudioBackend::DeviceStatus> devices = b.enumerate_midi_devices ();
	_latency_settable = b.can_set_systemic_midi_latencies ();

	std::vector<MidiDeviceSettings> new_devices;
	for (auto const& d : devices) {
		// A device that is unavailable now leaves _devices together with its settings. When it
		// returns it starts from the backend's values, unless set_devices has supplied its
		// settings again.
		if (!d.available) {
			continue;
		}
		MidiDeviceSettings mds;
		for (auto const& m : _devices) {
			// The same object is taken over, not a copy, so edits made earlier survive a new
			// device list and stay shared with the saved states. The name is the only key.
			if (m->name == d.name) {
				mds = m;
				break;
			}
		}
		if (!mds) {
			// Without settable latencies both stay 0 and the backend is not asked for them.
			uint32_t il = 0, ol = 0;
			if (_latency_settable) {
				il = b.systemic_midi_input_latency (d.name);
				ol = b.systemic_midi_output_latency (d.name);
			}
			mds.reset (new MidiDeviceSetting (d.name, b.midi_device_enabled (d.name), il, ol));
		}
		new_devices.push_back (mds);
	}
	// Replaced only now, because the loop above still searches the old list for settings to keep.
	_devices = new_devices;
}

void
EngineMidiPanel::apply_enabled (AudioBackend& b) const
{
	for (auto const& m : _devices) {
		b.set_midi_device_enabled (m->name, m->enabled);
	}
}

void
EngineMidiPanel::clear_table ()
{
	// The children are gathered first, so that removing them does not disturb the sequence being
	// walked.
	std::vector<Gtk::Widget*> children;
	for (auto c : _device_table.get_children ()) {
		children.push_back (c);
	}
	for (auto* c : children) {
		_device_table.remove (*c);
		// The rows are made with plain new and not with Gtk::manage, so taking them out of the
		// table does not free them.
		delete c;
	}
}

void
EngineMidiPanel::refresh (string const& focus)
{
	_refresh_connection.disconnect ();
	clear_table ();

	Gtk::AttachOptions xopt = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);
	_device_table.set_row_spacings (6);
	_device_table.set_col_spacings (6);

	Gtk::Label* l = new Gtk::Label;
	l->set_markup (string_compose ("<span size=\"large\" weight=\"bold\">%1</span>", _("MIDI Devices")));
	l->set_alignment (0.5, 0.5);
	_device_table.attach (*l, 0, 4, 0, 1, xopt, Gtk::AttachOptions (0));
	l = new Gtk::Label (_("Device"));
	_device_table.attach (*l, 0, 1, 1, 3, xopt, Gtk::AttachOptions (0));
	l = new Gtk::Label (_("Systemic Latency [samples]"));
	_device_table.attach (*l, 1, 3, 1, 2, xopt, Gtk::AttachOptions (0));
	l = new Gtk::Label (_("Input"));
	_device_table.attach (*l, 1, 2, 2, 3, xopt, Gtk::AttachOptions (0));
	l = new Gtk::Label (_("Output"));
	_device_table.attach (*l, 2, 3, 2, 3, xopt, Gtk::AttachOptions (0));

	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	// Rows 0 to 2 hold the title and the two lines of column headings, so the first device goes to
	// row 3.
	int row = 3;
	for (auto const& m : _devices) {
		VelmorWidgets::VelmorButton* btn = new VelmorWidgets::VelmorButton (m->name, VelmorWidgets::VelmorButton::led_default_elements);
		btn->set_name ("midi device");
		btn->set_can_focus (true);
		btn->add_events (Gdk::BUTTON_RELEASE_MASK);
		btn->set_active (m->enabled);
		// The shared pointer is bound by value: the setting lives as long as this row, even if
		// _devices is replaced meanwhile.
		btn->signal_clicked.connect (sigc::bind (sigc::mem_fun (*this, &EngineMidiPanel::device_enabled_toggled), btn, m));
		_device_table.attach (*btn, 0, 1, row, row + 1, xopt, Gtk::AttachOptions (0));
		if (m->name == focus) {
			btn->grab_focus ();
		}

		/* the spin button holds its adjustment: both go with the table */
		Gtk::Adjustment* a = Gtk::manage (new Gtk::Adjustment (0, 0, 99999, 1, 10, 0));
		// Set before the handler is connected, so that filling the row does not count as an edit
		// and write to the backend.
		a->set_value (m->input_latency);
		Gtk::SpinButton* s = new Gtk::SpinButton (*a);
		s->set_sensitive (_latency_settable && m->enabled);
		a->signal_value_changed ().connect (sigc::bind (sigc::mem_fun (*this, &EngineMidiPanel::latency_adjustment_changed), a, m, true));
		_device_table.attach (*s, 1, 2, row, row + 1, xopt, Gtk::AttachOptions (0));

		a = Gtk::manage (new Gtk::Adjustment (0, 0, 99999, 1, 10, 0));
		a->set_value (m->output_latency);
		s = new Gtk::SpinButton (*a);
		s->set_sensitive (_latency_settable && m->enabled);
		a->signal_value_changed ().connect (sigc::bind (sigc::mem_fun (*this, &EngineMidiPanel::latency_adjustment_changed), a, m, false));
		_device_table.attach (*s, 2, 3, row, row + 1, xopt, Gtk::AttachOptions (0));

		Gtk::Button* cal = new Gtk::Button (_("Calibrate"));
		cal->signal_clicked ().connect (sigc::bind (sigc::mem_fun (_dialog, &EngineControl::calibrate_midi_latency), m));
		// With the engine stopped, the button can be used only for a backend that cannot change
		// its systemic latency while running.
		cal->set_sensitive (m->enabled && _latency_settable &&
		                    (EngineControl::engine_is_running () || (b && !b->can_change_systemic_latency_when_running ())));
		_device_table.attach (*cal, 3, 4, row, row + 1, xopt, Gtk::AttachOptions (0));
		++row;
	}
	_device_table.show_all ();
}

void
EngineMidiPanel::device_enabled_toggled (VelmorWidgets::VelmorButton* btn, MidiDeviceSettings device)
{
	bool const yn = !btn->get_active ();
	btn->set_active (yn);
	device->enabled = yn;
	/* The device's latency controls follow its switch: the table is made again,
	 * once the click is over (btn is still handling it, and goes with the table). */
	string const focus = device->name;
	// Two quick clicks leave one rebuild queued, the later one, which puts the focus on the device
	// clicked last.
	_refresh_connection.disconnect ();
	_refresh_connection = Glib::signal_idle ().connect ([this, focus] () {
		refresh (focus);
		return false;
	});

	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	if (b && EngineControl::engine_is_running ()) {
		b->set_midi_device_enabled (device->name, device->enabled);
		// latency_adjustment_changed sends nothing for a device that is off, so the latencies are
		// sent when it is switched on.
		if (device->enabled) {
			b->set_systemic_midi_input_latency (device->name, device->input_latency);
			b->set_systemic_midi_output_latency (device->name, device->output_latency);
		}
	}
}

void
EngineMidiPanel::latency_adjustment_changed (Gtk::Adjustment* a, MidiDeviceSettings device, bool for_input)
{
	uint32_t const v = (uint32_t) a->get_value ();
	if (for_input) {
		device->input_latency = v;
	} else {
		device->output_latency = v;
	}
	std::shared_ptr<AudioBackend> b = EngineControl::backend ();
	// During a MIDI measurement the new value stays in the settings, just as push_state_to_backend
	// sends no MIDI latencies then.
	if (b && EngineControl::engine_is_running () && !_dialog.latency_panel ().measured_midi_device () && device->enabled) {
		if (for_input) {
			b->set_systemic_midi_input_latency (device->name, v);
		} else {
			b->set_systemic_midi_output_latency (device->name, v);
		}
	}
}
