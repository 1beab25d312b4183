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

#include "dialogs/engine_midi_panel.h"

class EngineControl;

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
	void prepare ();

	void button_clicked ();
	void use_button_clicked ();
	void back_button_clicked ();
	void end_detection ();
	bool running () const { return _running; }
	bool results_available () const { return _have_results; }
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

	MidiDeviceSettings _measure_midi;
	bool _have_results;
	bool _running;
	bool _engine_was_running;
	sigc::connection _timeout;
	sigc::connection _back_connection;

	void enable ();
	void disable ();
	void start_detection ();
	void show_no_results ();
	void show_result (std::string const&);
};
