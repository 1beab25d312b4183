/*
 * Gathers the audio and MIDI set-up in combos and spin buttons and ties it to a backend and to
 * saved states. The inline getters read the widgets themselves, so what is displayed is the
 * current choice, with no second copy to keep in step. The MIDI and latency pages are members, and
 * the latency page holds a reference back to this dialog. Filling a combo from code fires the same
 * changed signal as a user's choice, so SignalBlocker and CounterGuard let code mark the scopes
 * where it makes such changes itself.
 */
#pragma once

/* The audio/MIDI engine set-up dialog: backend, driver, devices, rate,
 * buffer size, latencies, MIDI system (the settings page, here); the MIDI
 * devices page (EngineMidiPanel) and the round-trip latency measurement page
 * (EngineLatencyPanel); the saved engine states (EngineStates). */

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/combobox.h>
#include <gtkmm/expander.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "config/velmor_dialog.h"

#include "dialogs/engine_latency_panel.h"
#include "dialogs/engine_midi_panel.h"
#include "dialogs/engine_states.h"

class XMLNode;

namespace VELMOR {
/* Named here in pointers and a returned shared_ptr, for which incomplete types are enough; code
   that calls into them needs their own headers. */
class AudioBackend;
class AudioEngine;
}

class EngineControl : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	EngineControl ();
	~EngineControl () override;

	XMLNode& get_state () const;
	bool set_state (XMLNode const&);

	/* The engine the dialog and its pages set up, its current backend (null when
	 * none is chosen), and whether it runs. */
	static VELMOR::AudioEngine* engine ();
	/* Returned by value, so a caller that keeps the pointer keeps the backend object alive even if
	   another is chosen meanwhile. Test it for null before use. */
	static std::shared_ptr<VELMOR::AudioBackend> backend ();
	static bool engine_is_running ();

	void set_desired_sample_rate (uint32_t);
	uint32_t desired_sample_rate_value () const { return desired_sample_rate; }

	int push_state_to_backend (bool start);
	bool start_engine ();
	bool stop_engine (bool for_latency = false);

	/* The leading :: names the global type. Without it the name would clash with the member alias
	   being declared. */
	typedef ::MidiDeviceSetting MidiDeviceSetting;
	typedef ::MidiDeviceSettings MidiDeviceSettings;

	typedef EngineState StateStruct;
	typedef EngineStates::State State;
	typedef EngineStates::StateList StateList;


	/* getters of the displayed choice */
	std::string get_backend () const { return backend_combo.get_active_text (); }
	std::string get_driver () const;
	/* gtkmm gives an empty string while nothing is active, so callers have to take that as "no
	   choice". */
	std::string get_device_name () const { return device_combo.get_active_text (); }
	std::string get_input_device_name () const { return input_device_combo.get_active_text (); }
	std::string get_output_device_name () const { return output_device_combo.get_active_text (); }
	std::string get_midi_option () const { return midi_option_combo.get_active_text (); }
	float get_rate () const;
	uint32_t get_buffer_size () const;
	uint32_t get_nperiods () const;
	uint32_t get_input_latency () const;
	uint32_t get_output_latency () const;
	bool get_use_buffered_io () const;

	static std::string bufsize_as_string (uint32_t);
	static std::vector<float> get_default_sample_rates ();
	static std::vector<uint32_t> get_default_buffer_sizes ();
	static std::string get_default_device (std::string const& current, std::vector<std::string> const& devices);

	/* for the start-up machine and tests */
	bool have_control_of_backend () const { return have_control; }
	StateList const& saved_states () const { return states.list (); }
	std::vector<MidiDeviceSettings> const& midi_device_settings () const { return _midi_panel.devices (); }
	Gtk::Notebook& pages () { return notebook; }
	EngineLatencyPanel& latency_panel () { return _latency_panel; }
	EngineMidiPanel& midi_panel () { return _midi_panel; }

	/* widgets, reachable for tests */
	Gtk::ComboBoxText backend_combo;
	Gtk::ComboBoxText driver_combo;
	Gtk::ComboBoxText device_combo;
	Gtk::ComboBoxText input_device_combo;
	Gtk::ComboBoxText output_device_combo;
	Gtk::ComboBoxText sample_rate_combo;
	Gtk::ComboBoxText midi_option_combo;
	Gtk::ComboBoxText buffer_size_combo;
	Gtk::ComboBoxText nperiods_combo;
	Gtk::ComboBoxText monitor_model_combo;
	/* Declared ahead of its spin button, as members are constructed in this order and destroyed in
	   reverse: the adjustment exists before input_latency can be attached to it, and outlives it.
	   The output pair follows the same order. */
	Gtk::Adjustment input_latency_adjustment;
	Gtk::SpinButton input_latency;
	Gtk::Adjustment output_latency_adjustment;
	Gtk::SpinButton output_latency;
	Gtk::Label engine_status;
	Gtk::Label buffer_size_duration_label;
	VelmorWidgets::VelmorButton start_stop_button;
	VelmorWidgets::VelmorButton use_buffered_io_button;
	VelmorWidgets::VelmorButton try_autostart_button;
	VelmorWidgets::VelmorButton calibrate_audio_button;
	VelmorWidgets::VelmorButton midi_devices_button;
	VelmorWidgets::VelmorButton update_devices_button;
	VelmorWidgets::VelmorButton control_app_button;
	Gtk::Button connect_disconnect_button;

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
	void monitor_model_changed ();

	void start_stop_button_clicked ();
	void connect_disconnect_click ();
	void update_devices_button_clicked ();
	void use_buffered_io_button_clicked ();
	void try_autostart_button_clicked ();
	void control_app_button_clicked ();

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
	bool on_delete_event (GdkEventAny*) override;
	void on_response (int) override;

private:
	/* Holds the changed signals back from construction to the end of the scope, early returns and
	   exceptions included. It has to be a named local: an unnamed temporary would unblock at the
	   end of its own statement. It keeps a reference, so it must not outlive the dialog. */
	struct SignalBlocker {
		SignalBlocker (EngineControl& e, std::string const& reason) : ec (e), _reason (reason) { ec.block_changed_signals (); }
		~SignalBlocker () { ec.unblock_changed_signals (); }
		EngineControl& ec;
		std::string _reason;
	};

	/* Raises a counter for a scope and then writes back the value it found, rather than
	   subtracting one, so guards on one counter must end in reverse order. From 0, an outer guard
	   remembers 0 and an inner one 1. Ended inner first, the counter goes 2, 1, 0; ended outer
	   first it would go 2, 0, 1 and stay raised. */
	struct CounterGuard {
		CounterGuard (int32_t& c) : counter (c), was (c) { ++counter; }
		~CounterGuard () { counter = was; }
		int32_t& counter;
		int32_t was;
	};

	Gtk::Notebook notebook;
	Gtk::Table settings_table;
	Gtk::Label no_control_label;
	Gtk::Expander latency_expander;
	Gtk::Expander monitor_expander;

	Gtk::Label lbl_audio_system, lbl_midi_system, lbl_driver, lbl_device, lbl_input_device, lbl_output_device;
	Gtk::Label lbl_sample_rate, lbl_buffer_size, lbl_periods, lbl_input_latency, lbl_output_latency, lbl_monitoring;
	Gtk::Label lbl_in_samples, lbl_out_samples;

	Gtk::VBox audio_vbox;
	Gtk::HBox settings_hbox;
	/* Constructed with this dialog while the fields declared further down, such as have_control,
	   the counters and states, are not initialised yet. The panel's constructor may keep the
	   reference but must not read those through it. */
	EngineLatencyPanel _latency_panel;
	EngineMidiPanel _midi_panel;

	bool have_control;
	/* A count rather than a flag, so that nested scopes can each raise it; its type is the one
	   CounterGuard binds to. */
	int32_t ignore_changes;
	int32_t ignore_device_changes;
	int32_t block_signals;
	bool started_at_least_once;
	bool queue_device_changed;
	uint32_t desired_sample_rate;

	EngineStates states;

	/* A sigc::connection can be blocked and unblocked while the slot stays connected, which suits
	   SignalBlocker. Destroying one does not disconnect its slot. */
	sigc::connection backend_combo_connection, driver_combo_connection, sample_rate_combo_connection,
	    buffer_size_combo_connection, nperiods_combo_connection, device_combo_connection,
	    input_device_combo_connection, output_device_combo_connection, midi_option_combo_connection,
	    input_latency_connection, output_latency_connection, monitor_model_connection;

	ZELT::ScopedConnection running_connection;
	ZELT::ScopedConnectionList stopped_connection;
	ZELT::ScopedConnection devicelist_connection;

	void build_notebook ();
	void build_full_control_notebook ();
	void build_no_control_notebook ();
	/* The latency page keeps its buttons in the dialog's action area while it shows, so the
	   content of the area depends on the page. */
	void populate_action_area (int page);
	void update_sensitivity ();
	void manage_control_app_sensitivity ();
	void connect_changed_signals ();
	void block_changed_signals ();
	void unblock_changed_signals ();
	/* the connections of the choices' changed signals that a SignalBlocker holds back */
	std::vector<sigc::connection*> changed_signal_connections ();
	void on_monitor_expand ();
	void on_latency_expand ();
	void configure_midi_devices ();
	void on_switch_page (GtkNotebookPage*, guint page_num);

	void engine_running_cb ();
	void engine_stopped ();
	void device_list_changed ();
	void config_parameter_changed (std::string const&);

	bool set_driver_popdown_strings ();
	bool set_device_popdown_strings ();
	bool set_input_device_popdown_strings ();
	bool set_output_device_popdown_strings ();
	void list_devices ();
	void set_samplerate_popdown_strings ();
	void set_buffersize_popdown_strings ();
	void set_nperiods_popdown_strings ();
	std::vector<float> get_sample_rates_for_all_devices ();
	std::vector<uint32_t> get_buffer_sizes_for_all_devices ();
	void show_buffer_duration ();

	void set_default_state ();
	bool set_current_state (State const&);
	bool set_state_for_backend (std::string const&);
	void maybe_display_saved_state ();
	void store_state (State);
	State save_state ();

	void update_midi_options ();
	void show_midi_page ();
};
