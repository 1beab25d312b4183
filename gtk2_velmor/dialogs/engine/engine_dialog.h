#pragma once

/* The audio/MIDI engine set-up dialog. The settings page is three sections
 * laid into one table: the backend (EngineBackendPanel: audio system, the
 * engine's state, the backend's options), the devices (EngineDevicePanel:
 * driver, devices, rate, buffer size, periods) and what lies under the
 * expanders (EngineAdvancedPanel: monitoring, MIDI system, hardware
 * latencies); the dialog's own buttons start and stop the engine or connect
 * to a running one. Then the MIDI devices page
 * (EngineMidiPanel) and the round-trip latency measurement page
 * (EngineLatencyPanel); the saved engine states (EngineStates). The dialog
 * applies the displayed settings to the backend and follows the engine.
 * GUI thread only. */

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/notebook.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_dialog.h"

#include "dialogs/engine/engine_advanced_panel.h"
#include "dialogs/engine/engine_backend_panel.h"
#include "dialogs/engine/engine_device_panel.h"
#include "dialogs/engine/engine_latency_panel.h"
#include "dialogs/engine/engine_midi_panel.h"
#include "dialogs/engine/engine_states.h"

class XMLNode;

namespace VELMOR {
class AudioBackend;
class AudioEngine;
}

// Made once by the main window at start-up and kept; GUI thread only. The
// engine's running, stopped and device-list signals reach it through the GUI
// loop.
class EngineControl : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	EngineControl ();
	~EngineControl () override;

	// the saved engine states (set_state also applies the first one that fits an
	// available backend and pushes it; false when none could)
	XMLNode& get_state () const;
	bool set_state (XMLNode const&);

	/* The engine the dialog and its pages set up, its current backend (null when
	 * none is chosen), and whether it runs. */
	static VELMOR::AudioEngine* engine ();
	static std::shared_ptr<VELMOR::AudioBackend> backend ();
	static bool engine_is_running ();

	// a session's rate (Hz): a running engine at another rate is stopped
	void set_desired_sample_rate (uint32_t);
	uint32_t desired_sample_rate_value () const { return desired_sample_rate; }

	// applies the displayed settings to the backend, stopping and restarting a
	// running engine when a change needs it (and starting it with start): 0 done,
	// 1 a setting was refused, -1 the engine did not start
	int push_state_to_backend (bool start);
	// push_state_to_backend (true) with the reason told in a message on failure
	bool start_engine ();
	// (for_latency: the stop a latency measurement makes); true when it stopped
	bool stop_engine (bool for_latency = false);

	typedef ::MidiDeviceSetting MidiDeviceSetting;
	typedef ::MidiDeviceSettings MidiDeviceSettings;

	typedef EngineState StateStruct;
	typedef EngineStates::State State;
	typedef EngineStates::StateList StateList;


	/* getters of the displayed choice */
	std::string get_backend () const { return _backend_panel.backend_name (); }
	std::string get_driver () const { return _device_panel.driver (); }
	std::string get_device_name () const { return _device_panel.device_name (); }
	std::string get_input_device_name () const { return _device_panel.input_device_name (); }
	std::string get_output_device_name () const { return _device_panel.output_device_name (); }
	std::string get_midi_option () const { return _advanced_panel.midi_option (); }
	float get_rate () const { return _device_panel.rate (); }
	uint32_t get_buffer_size () const { return _device_panel.buffer_size (); }
	uint32_t get_nperiods () const { return _device_panel.nperiods (); }
	uint32_t get_input_latency () const { return _advanced_panel.input_latency (); }
	uint32_t get_output_latency () const { return _advanced_panel.output_latency (); }
	bool get_use_buffered_io () const { return _backend_panel.use_buffered_io (); }

	/* for the start-up machine and tests */
	bool have_control_of_backend () const { return have_control; }
	StateList const& saved_states () const { return states.list (); }
	std::vector<MidiDeviceSettings> const& midi_device_settings () const { return _midi_panel.devices (); }
	Gtk::Notebook& pages () { return notebook; }
	EngineLatencyPanel& latency_panel () { return _latency_panel; }
	EngineMidiPanel& midi_panel () { return _midi_panel; }
	EngineBackendPanel& backend_panel () { return _backend_panel; }
	EngineDevicePanel& device_panel () { return _device_panel; }
	EngineAdvancedPanel& advanced_panel () { return _advanced_panel; }

	/* the action area's buttons, reachable for tests */
	VelmorWidgets::VelmorButton start_stop_button;
	Gtk::Button connect_disconnect_button;

	// The choices' changed handlers: each fills the dependent lists again (not
	// while the dialog itself fills them).
	void backend_changed ();
	void driver_changed ();
	void device_changed ();
	void input_device_changed ();
	void output_device_changed ();
	void match_device_choice (Gtk::ComboBoxText& other, bool chosen_is_input, char const* handler);
	void sample_rate_changed ();
	void buffer_size_changed ();
	void nperiods_changed ();
	void latency_changed ();
	void midi_option_changed ();

	// stops a running engine or starts one; the dialog then answers RESPONSE_OK
	// (RESPONSE_ACCEPT after a failed start)
	void start_stop_button_clicked ();
	// stops a running engine, else starts one (hiding the dialog first while no
	// session is loaded)
	void connect_disconnect_click ();
	void update_devices_button_clicked ();

	/* Show the latency page for the audio channels, or for one MIDI device. */
	void calibrate_audio_latency ();
	void calibrate_midi_latency (MidiDeviceSettings);

	State get_saved_state_for_currently_displayed_backend_and_device ();
	/* Stores the displayed settings as the saved state of their backend and device. */
	void post_push ();
	/* Pushes the displayed settings to the backend with the hardware latencies at
	 * zero (what a measurement needs), keeping them displayed. */
	void push_state_without_latencies ();

protected:
	void on_show () override;
	void on_map () override;
	// closing ends a running latency measurement
	bool on_delete_event (GdkEventAny*) override;
	void on_response (int) override;

private:
	// holds back the choices' changed signals for its lifetime (the reason is
	// for reading only)
	struct SignalBlocker {
		SignalBlocker (EngineControl& e, std::string const& reason) : ec (e), _reason (reason) { ec.block_changed_signals (); }
		~SignalBlocker () { ec.unblock_changed_signals (); }
		EngineControl& ec;
		std::string _reason;
	};

	// raises a counter for its lifetime and puts the old value back
	struct CounterGuard {
		CounterGuard (int32_t& c) : counter (c), was (c) { ++counter; }
		~CounterGuard () { counter = was; }
		int32_t& counter;
		int32_t was;
	};

	Gtk::Notebook notebook;
	Gtk::Table settings_table;

	Gtk::VBox audio_vbox;
	Gtk::HBox settings_hbox;
	EngineBackendPanel _backend_panel;
	EngineDevicePanel _device_panel;
	EngineAdvancedPanel _advanced_panel;
	EngineLatencyPanel _latency_panel;
	EngineMidiPanel _midi_panel;

	// the dialog runs the backend (false: it only joins a server running outside)
	bool have_control;
	// above 0 while the dialog fills its widgets itself (the changed handlers do
	// nothing then); ignore_device_changes likewise for the engine's device list
	int32_t ignore_changes;
	int32_t ignore_device_changes;
	int32_t block_signals;
	bool started_at_least_once;
	bool queue_device_changed;
	// Hz; 0: none asked for
	uint32_t desired_sample_rate;

	// the remembered settings (get_state and set_state read and write them)
	EngineStates states;

	sigc::connection backend_combo_connection, driver_combo_connection, sample_rate_combo_connection,
	    buffer_size_combo_connection, nperiods_combo_connection, device_combo_connection,
	    input_device_combo_connection, output_device_combo_connection, midi_option_combo_connection,
	    input_latency_connection, output_latency_connection, monitor_model_connection;

	ZELT::ScopedConnection running_connection;
	ZELT::ScopedConnectionList stopped_connection;
	ZELT::ScopedConnection devicelist_connection;

	// the settings page's table laid out anew for the chosen backend
	void build_notebook ();
	void build_full_control_notebook ();
	void build_no_control_notebook ();
	void populate_action_area (int page);
	void update_sensitivity ();
	void manage_control_app_sensitivity ();
	void connect_changed_signals ();
	void block_changed_signals ();
	void unblock_changed_signals ();
	/* the connections of the choices' changed signals that a SignalBlocker holds back */
	std::vector<sigc::connection*> changed_signal_connections ();
	// shows the MIDI devices page
	void configure_midi_devices ();
	void on_switch_page (GtkNotebookPage*, guint page_num);

	void engine_running_cb ();
	void engine_stopped ();
	void device_list_changed ();
	void config_parameter_changed (std::string const&);

	void list_devices ();
	/* the device section's rates, buffer sizes and periods for the chosen devices */
	void list_rates ();

	// the first available backend, with its defaults
	void set_default_state ();
	// the backend, devices and values of a saved state into the widgets; false
	// when its backend cannot be set
	bool set_current_state (State const&);
	bool set_state_for_backend (std::string const&);
	// the saved rate, buffer, latencies and MIDI settings of the displayed
	// backend and device (none: zero latencies); not while the engine runs
	void maybe_display_saved_state ();
	// the displayed settings into a state; save_state adds (or for a joined
	// server, refreshes) the state of the displayed settings and gives it
	void store_state (State);
	State save_state ();

	void show_midi_page ();
};
