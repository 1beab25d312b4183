#pragma once

/* The transport bar at the top of every main page: the transport buttons with
 * their option buttons, the primary and secondary clocks, the shuttle with its
 * varispeed button, the external-sync button, the selection clocks, the marker
 * buttons, the alert buttons (solo, audition, feedback), the set-up and
 * preferences buttons and the action-script buttons. Every bar drives the same
 * global actions and follows the same session. */

#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "scripting/lua_action_button.h"

#include "transport/main_clock.h"
#include "transport/mini_locator.h"
#include "transport/shuttle_control.h"
#include "transport/transport_control.h"

class TimeInfoBox;
class LevelMeterHBox;

/* The bar at the top of every main page: transport buttons, shuttle, clocks, the
 * mini-timeline, record mode, the solo, audition and feedback alerts, the editor
 * meter and the action-script buttons. One per page, owned by its ShellPage;
 * GUI thread. */
class ApplicationBar : public Gtk::HBox, public VELMOR::SessionHandlePtr
{
public:
	ApplicationBar ();
	// Stops its timers and deletes the editor meter and the time info box.
	~ApplicationBar () override;

	/* hands the session to the clocks, shuttle, transport buttons and locator */
	// Also follows the session's transport state, options, solo, audition,
	// feedback and latency (GUI thread), rebuilds the editor meter on the
	// master's output and starts the blink and meter timers; without a session
	// the timers stop.
	void set_session (VELMOR::Session*) override;
	/* binds the buttons to their actions, once the actions exist */
	void ui_actions_ready ();
	// Starts an edit of the primary clock.
	void focus_on_clock ();
	/* the transport actions and the shuttle usable or not */
	void set_transport_sensitivity (bool);

	// A session or GUI option changed: the bar repacks, relights or reselects
	// what shows it.
	void parameter_changed (std::string);
	/* the buttons and shuttle follow the transport (the record mode only while stopped) */
	void map_transport_state ();
	// Sets the session's record mode (nothing without a session).
	void set_record_mode (VELMOR::RecordMode);
	// The blink timer: the sync button blinks while the external master is not
	// locked (and is put on the bar), the solo, audition and feedback alerts
	// blink while they hold (steady with blinking or strobing turned off).
	void blink_handler (bool onoff);
	// The feedback alert: lit while feedback or ambiguous latency ("No
	// Align") holds, blinking in its alternate colour; hidden otherwise.
	void feedback_blink (bool onoff);
	void soloing_changed (bool);
	// The transport is insensitive while something is auditioned; the
	// alert and the transport follow one turn of the GUI loop later.
	void auditioning_changed (bool);
	// Feedback found by the engine lights the feedback alert until the next
	// successful graph sort.
	void feedback_detected ();
	void successful_graph_sort ();
	// A right click on the sync button opens the transport masters window.
	bool sync_button_clicked (GdkEventButton*);
	// Flips the "roll-will-loop" option.
	bool roll_will_loop_clicked (GdkEventButton*);
	/* a press on action-script button `slot`: assigns (right button, or an empty
	 * slot's left button) or, with the tertiary modifier, empties the slot */
	bool bind_lua_action_script (GdkEventButton*, int slot);
	// A slot's script changed: its button (the first twelve slots have one)
	// shows its icon or its first letter, else the slot's number in hex, and
	// the key editors list the slot's action anew.
	void action_script_changed (int slot, std::string const& name);
	VelmorWidgets::VelmorButton& action_script_button (int i) { return _action_script_call_btn[i]; }

	/* What a user sees, for tests and the owner pages. */
	TransportControlUI& transport_ctrl () { return _transport_ctrl; }
	ShuttleControl& shuttle () { return _shuttle; }
	TransportClock& primary_clock () { return _primary_clock; }
	TransportClock& secondary_clock () { return _secondary_clock; }
	VelmorWidgets::VelmorButton& sync_button () { return _sync_button; }
	VelmorWidgets::VelmorButton& cue_play_button () { return _cue_play_button; }
	VelmorWidgets::VelmorButton& cue_rec_button () { return _cue_rec_button; }
	/* The eight holders the page fills with its navigation (part of the page,
	 * not of the bar): 0 left pane, 1 bottom pane, 2 right pane, 3 recorder,
	 * 4 preferences menu (placed nowhere), 5 cues, 6 editor, 7 mixer. */
	static constexpr int n_editor_lights = 8;
	Gtk::EventBox& editor_light (int i) { return _editor_lights[i]; }
	Gtk::Label& route_latency_value () { return _route_latency_value; }
	VelmorWidgets::VelmorButton& solo_alert_button () { return _solo_alert_button; }
	VelmorWidgets::VelmorButton& auditioning_alert_button () { return _auditioning_alert_button; }
	VelmorWidgets::VelmorButton& feedback_alert_button () { return _feedback_alert_button; }
	VelmorWidgets::VelmorDropdown& record_mode_selector () { return _record_mode_selector; }
	TimeInfoBox* time_info_box () const { return _time_info_box; }
	MiniLocator& mini_locator () { return _mini_locator; }
	LevelMeterHBox* editor_meter () const { return _editor_meter; }
	VelmorWidgets::VelmorButton& editor_meter_peak_display () { return _editor_meter_peak_display; }
	VelmorWidgets::VelmorButton& lua_caption () { return _lua_caption; }
	VelmorWidgets::VelmorButton& latency_disable_button () { return _latency_disable_button; }
	Gtk::Table& transport_table () { return _transport_table; }
	bool have_layout () const { return _have_layout; }
	/* the editor meter's refresh (a timer of the application) */
	// (skipped while the meter is hidden); lights the peak button once a peak
	// is over the GUI's meter peak.
	void every_point_zero_something_seconds ();
	// Clears the peak button and the master's held maximum.
	void reset_peak_display ();
	// The same, when the reset is for the master bus, or for the master's
	// route group (none for a master in no group).
	void reset_route_peak_display (VELMOR::Route*);
	void reset_group_peak_display (VELMOR::RouteGroup*);

protected:
	// The bar lays itself out the first time it is packed.
	void on_parent_changed (Gtk::Widget*) override;

public:
	// Shows and packs the parts the GUI options ask for; nothing before the
	// layout is made.
	void repack_transport_hbox ();
	// The secondary clock and the shuttle follow "show-secondary-clock"
	// (left as they are on a small screen).
	void update_clock_visibility ();

private:
	// the audition alert lit and the transport made insensitive, or back
	void _auditioning_changed (bool);
	// the button of one of the first twelve slots as its script says
	void show_action_script (int slot, std::string const& name);
	// the bar has been laid out (on its first packing)
	bool _have_layout;
	// In a window narrower than the bar asks for (the window is kept within
	// the screen), the "Monitor:" caption before the monitor buttons gives
	// way, so that the controls after it keep their room; it comes back once
	// the bar has the room for it.
	Gtk::Label* _monitor_label = nullptr;
	sigc::connection _give_way_idle;
	void queue_give_way ();
	bool give_way ();
	Gtk::Table _transport_table;
	TransportControlUI _transport_ctrl;
	ShuttleControl _shuttle;
	VelmorWidgets::VelmorButton _sync_button;
	VelmorWidgets::VelmorButton _punch_in_button;
	VelmorWidgets::VelmorButton _punch_out_button;
	VelmorWidgets::VelmorDropdown _record_mode_selector;
	VelmorWidgets::VelmorButton _auto_return_button;
	TransportClock _primary_clock;
	TransportClock _secondary_clock;
	VelmorWidgets::VelmorVSpacer _clock_spacer;
	VelmorWidgets::VelmorVSpacer _latency_spacer;
	VelmorWidgets::VelmorVSpacer _meter_spacer;
	VelmorWidgets::VelmorVSpacer _lua_spacer;
	Gtk::VBox _latency_box;
	VelmorWidgets::VelmorButton _stop_caption;
	VelmorWidgets::VelmorButton _roll_caption;
	VelmorWidgets::VelmorButton _loop_caption;
	VelmorWidgets::VelmorButton _lua_caption;
	VelmorWidgets::VelmorButton _sync_caption;
	VelmorWidgets::VelmorButton _latency_caption;
	VelmorWidgets::VelmorButton _selection_caption;
	Gtk::Label _sync_separator;
	Gtk::Label _selection_separator;
	VelmorWidgets::VelmorButton _auditioning_alert_button;
	VelmorWidgets::VelmorButton _solo_alert_button;
	VelmorWidgets::VelmorButton _feedback_alert_button;
	VelmorWidgets::VelmorButton _latency_disable_button;
	VelmorWidgets::VelmorButton _lookahead_button;
	Gtk::Label _route_latency_value;
	VelmorWidgets::VelmorButton _monitor_dim_button;
	VelmorWidgets::VelmorButton _monitor_mono_button;
	VelmorWidgets::VelmorButton _monitor_mute_button;
	VelmorWidgets::VelmorButton _cue_rec_button;
	VelmorWidgets::VelmorButton _cue_play_button;
	VelmorWidgets::VelmorButton _engine_setup_button;
	VelmorWidgets::VelmorButton _preferences_button;
	VelmorWidgets::VelmorButton _roll_will_loop_button;
	VelmorWidgets::VelmorButton _add_marker_button;
	VelmorWidgets::VelmorButton _prev_marker_button;
	VelmorWidgets::VelmorButton _next_marker_button;
	VelmorWidgets::VelmorButton _auto_input_button;
	VelmorWidgets::VelmorButton _click_on_rec_button;
	VelmorWidgets::VelmorButton _remove_marker_button;
	MiniLocator _mini_locator;
	TimeInfoBox* _time_info_box;
	Gtk::Table _action_script_table;
	LuaActionButton _action_script_call_btn[12];
	VelmorWidgets::EventBoxExt _editor_lights[8];
	Gtk::Table _editor_meter_table;
	VelmorWidgets::VelmorButton _editor_meter_peak_display;
	// owned here; null without a master with audio outputs
	LevelMeterHBox* _editor_meter;
	// the meter and the peak button clear on the next tick; the master's
	// maximum may need a few ticks to go after a reset
	bool _clear_editor_meter;
	bool _editor_meter_peaked;
	int _ticks_until_peaks;
	sigc::connection _point_zero_something_second_connection;
	// feedback found and not yet cleared by a graph sort
	bool _feedback_exists;
	bool _ambiguous_latency;
	std::vector<std::string> _record_mode_strings;
	sigc::connection _blink_connection;
	sigc::connection _ui_config_connection;
	ZELT::ScopedConnectionList _forever_connections;

	void zp_parent_changed ();
	void zp_repack_transport_hbox ();
	void zp_update_clock_visibility ();
	// The action-script buttons shown, two per bit of "action-table-columns".
	void action_table_columns_changed ();
	void latency_switch_changed ();
	// A new meter on the master's peak meter, attached by the repack.
	void rebuild_editor_meter ();
	void setup_tooltips ();
	void update_sync_button_text ();
	void audition_alert_clicked ();
	// Shows the session's worst route latency (playback updates only).
	void session_latency_updated (bool for_playback);
	// Flips whether cue markers trigger their cues in the session.
	void cue_ffwd_state_clicked ();
	void cue_rec_state_clicked ();
	void cue_rec_state_changed ();
};
