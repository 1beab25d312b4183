#pragma once

/* The editor that shows any plug-in: one row per control input (a bar, a
 * knob, a switch or a list of named values, with its automation state), the
 * outputs as values and level meters, the common tool bar on top. Rows follow their
 * controls, automation playback included. Plug-ins that take MIDI get an
 * on-screen keyboard that auditions notes on a chosen channel and velocity,
 * and a table of the 16 channels' programs, named from the plug-in's MIDI
 * names, that sends bank select and program change when one is chosen. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/expander.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/table.h>

#include "velmor/util/types.h"
#include "velmor/util/variant.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "plugins/windows/plugin_ui.h"

class APianoKeyboard;
class PluginDisplay;
class AutomationController;

namespace VelmorWidgets {
class FastMeter;
}

namespace VELMOR {
class AutomationControl;
class MidiTrack;
class ReadOnlyControl;
}

// Made by a PluginUIWindow (which owns it), the route parameters window and
// the plug-in panel strips (embedded, controls only); GUI thread only.
class GenericPluginUI : public PlugUIBase, public Gtk::VBox
{
public:
	// controls_only: no tool bar, keyboard or program table (an embedded panel)
	GenericPluginUI (std::shared_ptr<VELMOR::PlugInsertBase>, bool scrollable = false, bool controls_only = false);
	~GenericPluginUI () override;

	int get_preferred_height () override { return preferred_height; }
	int get_preferred_width () override { return -1; }
	// the output rows are polled on the super-rapid timer while shown; both
	// return false (the event goes on)
	bool start_updating (GdkEventAny*) override;
	bool stop_updating (GdkEventAny*) override;

	/* One row: an input control or an output value. */
	class ControlUI : public Gtk::HBox
	{
	public:
		// Owned by the editor; bound to its control once, by bind_input or bind_output.
		// `port` is a parameter index, or a property's key for a property row
		ControlUI (GenericPluginUI&, uint32_t port, std::string const& label, VELMOR::AutomationType = VELMOR::PluginAutomation);
		~ControlUI () override;

		// the plug-in's parameter index (the property's key in a property row)
		uint32_t port () const { return _port; }
		// what the row controls: a parameter or a property of the plug-in
		Noktal::Parameter parameter () const { return Noktal::Parameter (_type, 0, _port); }
		bool is_property () const { return _type == VELMOR::PluginPropertyAutomation; }
		std::string label () const { return _label.get_text (); }
		bool is_input () const { return (bool) _control.lock (); }
		bool is_switch () const { return _is_switch; }
		/* the bar, knob or on/off button of a controller row */
		std::shared_ptr<AutomationController> controller () const { return _controller; }
		VelmorWidgets::VelmorDropdown* choices () { return _choices; }
		/* shows the automation state; a press chooses another from a menu */
		VelmorWidgets::VelmorButton& automation_button () { return _automation; }
		Gtk::Label& value_label () { return _value; }
		Gtk::Label& name_label () { return _label; }
		Gtk::EventBox* value_box () { return _value_box; }
		/* its automation state can be chosen (a plug-in insert's control
		 * that is not kept from automation) */
		bool automatable () const { return _automatable; }
		VelmorWidgets::FastMeter* meter () const { return _meter.first; }
		bool meter_packed () const { return _meter.second; }

		// a list of named values when they name every step (or the parameter is an
		// enumeration), a switch for toggles, else a bar or knob; the row follows the
		// control's changes
		void bind_input (std::shared_ptr<VELMOR::AutomationControl>);
		// a value display, with a level meter for outputs that are not integers or notes
		void bind_output (std::shared_ptr<VELMOR::ReadOnlyControl>);
		/* the control changed: its display is refreshed once, when the GUI
		 * is idle again */
		void ui_parameter_changed ();
		void control_changed ();
		bool display_pending () const { return _display_pending; }
		uint64_t display_refreshes () const { return _display_refreshes; }
		void automation_state_changed ();
		/* one-letter state texts ("M", "P", ...) or the long ones */
		void set_short_autostate (bool);
		bool short_autostate () const { return _short_automation_text; }
		// one poll of an output row: value text and meter
		void output_update ();

	private:
		void knob_size_request (Gtk::Requisition*);
		// a list entry chosen: the control takes its value (no group, no undo step)
		void choose (float value);

		GenericPluginUI& _ui;
		uint32_t _port;
		VELMOR::AutomationType _type;
		Gtk::Label _label;
		Gtk::Label _value;
		std::shared_ptr<AutomationController> _controller;
		VelmorWidgets::VelmorDropdown* _choices = nullptr;
		VelmorWidgets::VelmorButton _automation;
		/* owned by the row; whether it is packed */
		std::pair<VelmorWidgets::FastMeter*, bool> _meter { nullptr, false };
		Gtk::EventBox* _value_box = nullptr;
		Gtk::HBox* _meter_row = nullptr;
		bool _automatable = false;
		bool _is_switch = false;
		bool _display_pending = false;
		bool _short_automation_text = false;
		uint64_t _display_refreshes = 0;
		std::weak_ptr<VELMOR::AutomationControl> _control;
		std::weak_ptr<VELMOR::ReadOnlyControl> _output;
		// set while the row updates its widgets from the control
		bool _ignore = false;
		ZELT::ScopedConnectionList _connections;
	};

	std::vector<ControlUI*> const& input_rows () const { return _input_rows; }
	std::vector<ControlUI*> const& output_rows () const { return _output_rows; }
	// the input or output row of a parameter index; null when it has none
	ControlUI* row_for_port (uint32_t) const;
	// the row of a numeric property (by key); null when it has none
	ControlUI* row_for_property (uint32_t key) const;
	void output_update ();
	// every input row redisplayed from its control
	void update_input_displays ();
	// the state for every automatable parameter of the insert
	void set_all_automation (VELMOR::AutoState);
	/* the frames of the control area, by label ("Switches", "Controls", "Meters") */
	std::vector<std::string> frame_labels () const;
	/* the "Controls" columns, left to right: the rows' labels top down, "-"
	 * for a separator line between groups */
	std::vector<std::vector<std::string>> control_columns () const;
	/* the rows' labels in the "Switches" table, column by column, top down */
	std::vector<std::string> switch_rows () const;
	/* How much each label looks like the one before it: 1 for the first;
	 * else the common start and end (any digit matching any digit) over
	 * both lengths, plus 1 when both carry the same number. A column breaks
	 * or a line is drawn before a label that scores at or below
	 * group_threshold of the list. */
	static std::vector<float> label_similarity (std::vector<std::string> const& labels);
	static float group_threshold (std::vector<float> const& scores);
	/* the plug-in's picture of itself in the control area, when it wants
	 * it there (never in a controls-only editor); null otherwise */
	PluginDisplay* inline_display () const { return _inline_display; }
	static std::string automation_state_name (VELMOR::AutoState);
	/* a press on a row's automation button: button 1 pops the state menu
	 * up on the button; every press is taken */
	bool astate_button_event (GdkEventButton*, ControlUI*);
	// one row's parameter's state (plug-in inserts only)
	void set_automation_state (VELMOR::AutoState, ControlUI*);
	/* the row's parameter's automation state (Manual outside a plug-in insert) */
	VELMOR::AutoState automation_state_of (ControlUI const*) const;
	/* made on the first press of an automation button */
	Gtk::Menu* automation_state_menu () const { return _automation_state_menu; }

	/* the rows of the plug-in's text and file properties, by the
	 * property's key */
	std::map<uint32_t, Gtk::Entry*> const& string_entries () const { return _string_entries; }
	std::map<uint32_t, Gtk::FileChooserButton*> const& path_choosers () const { return _path_choosers; }
	/* a property's value came from the plug-in: into its row */
	void string_property_changed (uint32_t key, VELMOR::Variant const&);

	/* the audition keyboard: null for plug-ins without MIDI input and in a
	 * controls-only editor */
	APianoKeyboard* keyboard () const { return piano_keyboard; }
	Gtk::Expander& keyboard_expander_widget () { return keyboard_expander; }
	Gtk::SpinButton& keyboard_channel () { return channel_spin; }
	Gtk::SpinButton& keyboard_velocity () { return velocity_spin; }
	/* the program table: empty for plug-ins that keep no programs */
	std::vector<VelmorWidgets::VelmorDropdown*> const& program_dropdowns () const { return program_selectors; }
	std::string program_table_title () const;
	/* a channel's (0..15) program as it shows, and what choosing one sends */
	// shows the channel's program ("--Unset--" when the plug-in has none); select
	// sends bank select (MSB, LSB) and program change for key (bank * 128 +
	// program), through the MIDI track's controls when on a MIDI track
	void midi_bank_patch_change (uint8_t channel);
	void midi_bank_patch_select (uint8_t channel, uint32_t key);

private:
	void build_keyboard ();
	void toggle_pianokeyboard ();
	// the keyboard's notes on the chosen channel (1 to 16) and velocity
	void note_on_event_handler (int note, int velocity);
	void note_off_event_handler (int note);
	// a MIDI message to the plug-in now: through the MIDI track's own input when
	// the insert is on one (so it is recorded and passed on), else to the insert
	void send_to_plugin (uint8_t const* msg, uint32_t size);
	// the track the insert sits on when it is a MIDI track, else null
	VELMOR::MidiTrack* midi_track () const;
	void build_midi_table ();
	void midi_refill_patches ();

	/* a row as the layout takes it, parameters' and properties' alike: a
	 * switch or a file button goes to the switch table, a controller, list
	 * or text entry to the control columns, an output to the meters */
	struct LayoutRow {
		enum Place { Switch, Control, Meter };
		Gtk::Widget* widget;
		std::string label;
		Place place;
	};
	static LayoutRow layout_row (ControlUI*);

	void build ();
	// places the rows in the order given
	void automatic_layout (std::vector<LayoutRow> const&);
	/* an editor that does not scroll down asks to be as wide as its
	 * controls, at most 0.9 of its monitor's width (1024 pixels before it
	 * is on a screen); rows switch to one-letter automation states while
	 * the controls are wider than that */
	void scroller_size_request (Gtk::Requisition*);
	// the property rows, appended to `rows` by ascending key whatever their
	// kind: a numeric property's row works through its control, texts and
	// files get their entries and buttons
	void build_property_rows (std::vector<LayoutRow>& rows);
	// the plug-in's numeric properties have rows: what it announces of them is
	// taken on the output timer
	bool _polls_properties = false;
	// an entry or file chooser changed: the LV2 plug-in's property takes it
	void set_string_property (uint32_t key, Gtk::Entry*);
	void set_path_property (uint32_t key, Gtk::FileChooserButton*);
	/* the rows of the text and file properties, with their labels */
	std::vector<Gtk::Widget*> _property_rows;
	std::vector<std::string> _property_labels;
	// a row's label: a parameter's or property's row of this editor
	std::string row_label (Gtk::Widget const*) const;
	std::map<uint32_t, Gtk::Entry*> _string_entries;
	std::map<uint32_t, Gtk::FileChooserButton*> _path_choosers;
	bool _ignore_property_change = false;
	ZELT::ScopedConnection _property_connection;

	PluginDisplay* _inline_display = nullptr;
	Gtk::VBox content_box;
	Gtk::VBox header_box;
	Gtk::HBox control_area;
	Gtk::ScrolledWindow control_scroller;
	// pixels; -1: no preference
	int preferred_height = -1;
	bool scrollable;
	bool controls_only;
	std::vector<ControlUI*> _input_rows;
	// the input rows whose automation state can be chosen
	std::vector<ControlUI*> _automatable_rows;
	std::vector<ControlUI*> _output_rows;
	Gtk::Menu* _automation_state_menu = nullptr;
	sigc::connection meter_timer_connection;

	Gtk::Expander keyboard_expander;
	APianoKeyboard* piano_keyboard = nullptr;
	Gtk::VBox keyboard_box;
	Gtk::Adjustment velocity_adjustment;
	Gtk::Adjustment channel_adjustment;
	Gtk::SpinButton velocity_spin;
	Gtk::SpinButton channel_spin;

	Gtk::Frame* program_frame = nullptr;
	std::vector<VelmorWidgets::VelmorDropdown*> program_selectors; /* by channel */
	ZELT::ScopedConnectionList midi_signal_connections;
	std::map<uint32_t, std::string> patch_names; /* by bank x 128 + program */
};
