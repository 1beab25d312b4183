#pragma once

/* The MIDI page of the engine dialog: the devices of the backend's MIDI
 * system, each switched on or off, with its systemic latencies and a button
 * that measures them on the latency page. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/table.h>

namespace VELMOR {
class AudioBackend;
}
namespace VelmorWidgets {
class VelmorButton;
}

class EngineControl;

/* What the dialog keeps of one MIDI device (also in its saved states). */
struct MidiDeviceSetting {
	MidiDeviceSetting (std::string n, bool en = true, uint32_t inl = 0, uint32_t oul = 0)
		: name (n), enabled (en), input_latency (inl), output_latency (oul) {}
	std::string name;
	bool enabled;
	// systemic latencies, samples
	uint32_t input_latency;
	uint32_t output_latency;
};
typedef std::shared_ptr<MidiDeviceSetting> MidiDeviceSettings;

// A page of the engine dialog, owned by it; GUI thread only.
class EngineMidiPanel : public Gtk::VBox
{
public:
	EngineMidiPanel (EngineControl&);
	~EngineMidiPanel () override;

	std::vector<MidiDeviceSettings> const& devices () const { return _devices; }
	/* The settings to show (a saved state's); the next update_devices keeps them. */
	void set_devices (std::vector<MidiDeviceSettings> const& d) { _devices = d; }
	void clear () { _devices.clear (); }

	/* The available devices of the backend's current MIDI system, each with the
	 * settings it had or the backend's own. */
	void update_devices (VELMOR::AudioBackend&);
	/* Rebuilds the table (the device called `focus` gets the keyboard focus). */
	void refresh (std::string const& focus = "");
	/* Switches every device on or off as its setting says (after a measurement
	 * that switched the others off). */
	void apply_enabled (VELMOR::AudioBackend&) const;

	/* "Back to Settings", in the dialog's action area while the page shows. */
	Gtk::Button back_button;

private:
	EngineControl& _dialog;
	Gtk::Table _device_table;
	std::vector<MidiDeviceSettings> _devices;
	// the backend lets MIDI latencies be set (only then are its own values read)
	bool _latency_settable;
	// the table made again after a device's switch was clicked
	sigc::connection _refresh_connection;

	// a device switched on or off, or its latency changed (the backend follows
	// a latency while the engine runs and the device is on)
	void device_enabled_toggled (VelmorWidgets::VelmorButton*, MidiDeviceSettings);
	void latency_adjustment_changed (Gtk::Adjustment*, MidiDeviceSettings, bool for_input);
	void clear_table ();
};
