#pragma once

/* The latency page of the engine dialog: measures the round trip from an
 * output to an input joined by a cable (audio, or one MIDI device) and hands
 * the systemic latency it finds to the settings. */

#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/combobox.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/table.h>

#include "dialogs/engine/engine_midi_panel.h"

class EngineControl;

// A page of the engine dialog, owned by it; GUI thread only. While measuring
// it polls the engine's detector every 100 ms.
class EngineLatencyPanel : public Gtk::VBox
{
public:
	EngineLatencyPanel (EngineControl&);
	~EngineLatencyPanel () override;

	/* Shows the page for a measurement of the audio channels, or of one MIDI device. */
	void calibrate_audio ();
	void calibrate_midi (MidiDeviceSettings);
	/* The MIDI device being measured (null for audio or when none is). */
	MidiDeviceSettings const& measured_midi_device () const { return _measure_midi; }
	void forget_midi_device () { _measure_midi.reset (); }

	/* The page is shown: starts the engine for measuring and lists its channels. */
	// (the engine is stopped and restarted for measuring, the hardware latencies
	// pushed as zero)
	void prepare ();

	// "Measure" starts a measurement between the chosen ports, "Cancel" ends it
	void button_clicked ();
	// the measured systemic latency, half the round trip minus the engine's own
	// delay (samples), becomes the input and output latency (of the MIDI device,
	// or the audio settings, saved with the state)
	void use_button_clicked ();
	// ends the measurement and goes back to the settings page
	void back_button_clicked ();
	void end_detection ();
	bool running () const { return _running; }
	bool results_available () const { return _have_results; }
	// the detector's reading shown; false (the poll ends) once a solid result or
	// a lost engine ends the measurement
	bool check_audio_measurement ();
	bool check_midi_measurement ();

	Gtk::Label results_label;
	/* "Measure"/"Cancel", "Use Results", "Back to Settings": in the dialog's
	 * action area while the page shows. */
	Gtk::Button button;
	Gtk::Label button_label;
	Gtk::Button use_button;
	Gtk::Button back_button;
	Gtk::ComboBox playback_channel_combo;
	Gtk::ComboBox capture_channel_combo;

private:
	// A port per row of the channel drop-downs: the name shown and the
	// engine's port name.
	struct ChannelNameCols : public Gtk::TreeModelColumnRecord {
		ChannelNameCols () { add (pretty_name); add (port_name); }
		Gtk::TreeModelColumn<std::string> pretty_name;
		Gtk::TreeModelColumn<std::string> port_name;
	};

	EngineControl& _dialog;
	Gtk::Table _table;
	Gtk::Label _title_label;
	Gtk::Label _preamble_label;
	ChannelNameCols _port_columns;
	Glib::RefPtr<Gtk::ListStore> _output_channel_list;
	Glib::RefPtr<Gtk::ListStore> _input_channel_list;

	// the MIDI device measured (null: the audio channels)
	MidiDeviceSettings _measure_midi;
	// a solid result is there to use; _running: a measurement runs
	bool _have_results;
	bool _running;
	// the engine ran before the page stopped it for measuring
	bool _engine_was_running;
	// the 100 ms poll of the detector
	sigc::connection _timeout;
	sigc::connection _back_connection;

	void enable ();
	void disable ();
	void start_detection ();
	void show_no_results ();
	void show_result (std::string const&);
};
