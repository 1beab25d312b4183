#pragma once

/* The audio/MIDI engine set-up dialog: backend, driver, devices, rate,
 * buffer size, latencies, MIDI system and devices; saved engine states and
 * round-trip latency measurement. */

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

class XMLNode;

class EngineControl : public VelmorDialog, public ZELT::ScopedConnectionList
{
public:
	EngineControl ();
	~EngineControl () override;

	XMLNode& get_state () const;
	bool set_state (XMLNode const&);

	void set_desired_sample_rate (uint32_t);
	uint32_t desired_sample_rate_value () const { return desired_sample_rate; }

	int push_state_to_backend (bool start);
	bool start_engine ();
	bool stop_engine (bool for_latency = false);

	struct MidiDeviceSetting {
		MidiDeviceSetting (std::string n, bool en = true, uint32_t inl = 0, uint32_t oul = 0)
			: name (n), enabled (en), input_latency (inl), output_latency (oul) {}
		std::string name;
		bool enabled;
		uint32_t input_latency;
		uint32_t output_latency;
	};
	typedef std::shared_ptr<MidiDeviceSetting> MidiDeviceSettings;

	struct StateStruct {
		std::string backend;
		std::string driver;
		std::string device;
		std::string input_device;
		std::string output_device;
		float sample_rate = 48000;
		uint32_t buffer_size = 1024;
		uint32_t n_periods = 0;
		uint32_t input_latency = 0;
		uint32_t output_latency = 0;
		bool active = false;
		bool use_buffered_io = false;
		std::string midi_option;
		std::vector<MidiDeviceSettings> midi_devices;
		std::string lm_input;
		std::string lm_output;
		int64_t lru = 0;
	};
	typedef std::shared_ptr<StateStruct> State;
	typedef std::list<State> StateList;

	static bool state_sort_cmp (State const& a, State const& b);
	static bool equivalent_states (State const& a, State const& b);

	/* getters of the displayed choice */
	std::string get_backend () const { return backend_combo.get_active_text (); }
	std::string get_driver () const;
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
	StateList const& saved_states () const { return states; }
	std::vector<MidiDeviceSettings> const& midi_device_settings () const { return midi_devices; }
	Gtk::Notebook& pages () { return notebook; }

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

	/* latency page */
	Gtk::Label latency_results_label;
	Gtk::Button latency_button;
	Gtk::Label latency_button_label;
	Gtk::Button use_latency_button;
	Gtk::Button latency_back_button;
	Gtk::ComboBox playback_channel_combo;
	Gtk::ComboBox capture_channel_combo;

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

	void calibrate_audio_latency ();
	void calibrate_midi_latency (MidiDeviceSettings);
	void latency_button_clicked ();
	void use_latency_button_clicked ();
	void latency_back_button_clicked ();
	bool latency_measurement_running () const { return latency_running; }
	bool latency_results_available () const { return have_latency_results; }
	bool check_audio_latency_measurement ();
	bool check_midi_latency_measurement ();

	void refresh_midi_display (std::string focus = "");

	State get_saved_state_for_currently_displayed_backend_and_device ();

protected:
	void on_show () override;
	void on_map () override;
	bool on_delete_event (GdkEventAny*) override;
	void on_response (int) override;

private:
	struct SignalBlocker {
		SignalBlocker (EngineControl& e, std::string const& reason) : ec (e), _reason (reason) { ec.block_changed_signals (); }
		~SignalBlocker () { ec.unblock_changed_signals (); }
		EngineControl& ec;
		std::string _reason;
	};

	struct CounterGuard {
		CounterGuard (int32_t& c) : counter (c), was (c) { ++counter; }
		~CounterGuard () { counter = was; }
		int32_t& counter;
		int32_t was;
	};

	struct ChannelNameCols : public Gtk::TreeModelColumnRecord {
		ChannelNameCols () { add (pretty_name); add (port_name); }
		Gtk::TreeModelColumn<std::string> pretty_name;
		Gtk::TreeModelColumn<std::string> port_name;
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
	Gtk::VBox latency_vbox;
	Gtk::Table latency_table;
	Gtk::Label latency_title_label;
	Gtk::Label latency_preamble_label;
	Gtk::VBox midi_vbox;
	Gtk::Table midi_device_table;
	Gtk::Button midi_back_button;

	ChannelNameCols lm_port_columns;
	Glib::RefPtr<Gtk::ListStore> lm_output_channel_list;
	Glib::RefPtr<Gtk::ListStore> lm_input_channel_list;

	bool have_control;
	int32_t ignore_changes;
	int32_t ignore_device_changes;
	int32_t block_signals;
	bool started_at_least_once;
	bool queue_device_changed;
	uint32_t desired_sample_rate;
	bool midi_latency_settable;

	StateList states;
	std::vector<MidiDeviceSettings> midi_devices;
	MidiDeviceSettings measure_midi;
	bool have_latency_results;
	bool latency_running;
	bool engine_was_running;

	sigc::connection latency_timeout;
	sigc::connection latency_back_connection;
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
	void post_push ();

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
	State get_matching_state (std::string const& backend, std::string const& driver, std::string const& device, float rate);
	State get_matching_state (std::string const& backend, std::string const& driver, std::string const& input_device,
	                          std::string const& output_device, float rate);
	void store_state (State);
	State save_state ();

	void start_latency_detection ();
	void end_latency_detection ();
	void enable_latency_tab ();
	void disable_latency_tab ();
	void prepare_latency_page ();

	void update_midi_options ();
	void midi_device_enabled_toggled (VelmorWidgets::VelmorButton*, MidiDeviceSettings);
	void midi_latency_adjustment_changed (Gtk::Adjustment*, MidiDeviceSettings, bool for_input);
	void show_midi_page ();
};
