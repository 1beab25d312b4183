#pragma once

/* MonitorSection: the mixer's panel for the session's monitor bus. The
 * engineer's listening controls (solo in place, after- or pre-fader listen,
 * exclusive solo, solo overriding mute, solo boost, the solo-in-place cut,
 * dim level, whole-output mute, dim and mono), indicators that light while
 * something is soloed, solo-isolated or auditioning, a table of cut, dim,
 * solo and invert buttons per monitor channel, the monitor route's processor
 * box, its output strip and its output button. Every button works through an
 * action of the groups "Monitor", "Solo" and "Monitor Section", so the same
 * operations have key bindings ("Monitor Section" binding set).
 *
 * One object, held by the mixer window and built with it before any session
 * exists; bound to a session's monitor route by set_session. The whole panel
 * sits in a tear-off that can float in a window of its own. GUI thread only. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/viewport.h>

#include "zelt/signals.h"

#include "widgets/velmor_button.h"

#include "plugins/processors/processor_selection.h"
#include "routing/io_button.h"
#include "strips/route/route_ui.h"

class PluginSelector;
class ProcessorBox;
class PraxelMonitorStripCanvas;

namespace VELMOR {
class MonitorProcessor;
class Processor;
}

namespace VelmorWidgets {
class TearOff;
class VelmorKnob;
class VelmorDisplay;
}

namespace Zedor2ezu {
class Bindings;
}

/* The monitor section of the mixer: the controls of the session's monitor bus
 * (cut, dim, mono, solo boost and per-channel buttons), the solo model and the
 * rude solo, isolate and audition indicators. Owned by the mixer window, shown
 * while the session has a monitor bus; GUI thread. */
class MonitorSection : public RouteUI, public Gtk::EventBox
{
public:
	MonitorSection ();
	~MonitorSection () override;

	/* binds to the session's monitor bus (none: the controls are unassigned) */
	void set_session (VELMOR::Session*) override;
	void set_button_names () override {}
	void processors_changed (VELMOR::RouteProcessorChange) override { update_processor_box (); }
	void route_property_changed (ZELT::PropertyChange const&) override {}

	/* the panel the mixer window takes into its monitor column: the section
	 * itself, so that the pointer over it gives the keyboard to its
	 * "Monitor Section" keys (its enter and leave handlers) */
	Gtk::EventBox& main_box () { return *this; }
	VelmorWidgets::TearOff& tearoff () const { return *_tearoff; }
	// the section's node name in the GUI object state
	std::string state_id () const { return "monitor-section"; }

	/* the monitor processor's state into the actions */
	// (cut, dim, mono and every channel's buttons, and the solo model); nothing
	// without a monitor route
	void map_state ();
	// the processor box and its show button follow count_processors
	void update_processor_box ();
	/* the monitor route's processors shown to the user, its gain stage aside */
	uint32_t count_processors ();
	// unbinds (and binds) the knobs, displays and buttons from the monitor
	// processor's controls
	void unassign_controllables ();
	void assign_controllables ();
	/* rebuilds the per-channel table from the monitor's channel count */
	void populate_buttons ();
	// forgets the monitor route (it went): controls unbound, indicators off
	void drop_route ();
	/* "Soloing" cancels every solo through the global action */
	void use_others_actions ();
	// the solo radio actions follow the engine's listen options (unless
	// inhibit_solo_model_update is set while the section itself changes them)
	void update_solo_model ();
	// a program option changed (listen, solo-mute override, exclusive solo ...)
	void parameter_changed (std::string key);

	/* one blink phase of the indicators (true: lit) */
	// with blinking alerts off the indicators stay lit while active
	void do_blink (bool);
	void solo_blink (bool);
	void audition_blink (bool);
	// clicks on the indicators: every route's solo isolate off, or the audition
	// stopped; always consumed
	bool cancel_isolate (GdkEventButton*);
	bool cancel_audition (GdkEventButton*);

	/* Action handlers (the "Monitor", "Monitor Section" and "Solo" groups): each sets the monitor processor or
	 * the engine's solo options, and the buttons follow through map_state. */
	// switches the session's monitor bus on or off through the program option
	// (the engine adds or removes the bus; turning it on also shows the section)
	void toggle_use_monitor_section ();
	void mono ();
	void cut_all ();
	void dim_all ();
	// channel: 0-based monitor channel; the per-channel actions are "monitor-cut-N" etc.
	void cut_channel (uint32_t);
	void dim_channel (uint32_t);
	void solo_channel (uint32_t);
	void invert_channel (uint32_t);
	void solo_use_in_place ();
	void solo_use_afl ();
	void solo_use_pfl ();
	void toggle_exclusive_solo ();
	void toggle_mute_overrides_solo ();

	/* what tests and the mixer look at */
	std::shared_ptr<VELMOR::MonitorProcessor> monitor () const { return monitor_processor; }
	PraxelMonitorStripCanvas& output_strip () const { return *monitor_canvas; }
	ProcessorBox& processors () const { return *processor_box; }
	Gtk::Table* channels () const { return channel_table; }
	Gtk::ScrolledWindow& channel_scroller () { return channel_table_scroller; }
	VelmorWidgets::VelmorKnob& dim_knob () const { return *dim_control; }
	VelmorWidgets::VelmorKnob& solo_boost_knob () const { return *solo_boost_control; }
	VelmorWidgets::VelmorKnob& solo_cut_knob () const { return *solo_cut_control; }
	VelmorWidgets::VelmorDisplay& solo_cut_readout () const { return *solo_cut_display; }
	VelmorWidgets::VelmorDisplay& dim_readout () const { return *dim_display; }
	VelmorWidgets::VelmorDisplay& solo_boost_readout () const { return *solo_boost_display; }
	VelmorWidgets::VelmorButton& rude_solo () { return rude_solo_button; }
	VelmorWidgets::VelmorButton& rude_isolate () { return rude_iso_button; }
	VelmorWidgets::VelmorButton& rude_audition () { return rude_audition_button; }
	VelmorWidgets::VelmorButton& processors_button () { return toggle_processorbox_button; }
	VelmorWidgets::VelmorButton& mono_toggle () { return mono_button; }
	VelmorWidgets::VelmorButton& dim_toggle () { return dim_all_button; }

	// one row of the per-channel table, owned by the section
	struct ChannelButtonSet {
		ChannelButtonSet ();
		VelmorWidgets::VelmorButton cut_button;
		VelmorWidgets::VelmorButton dim_button;
		VelmorWidgets::VelmorButton solo_button;
		VelmorWidgets::VelmorButton invert_button;
	};
	std::vector<ChannelButtonSet*> const& channel_rows () const { return channel_buttons; }

private:
	void register_actions ();
	void register_channel_actions (uint32_t chn);
	void help_count_processors (std::weak_ptr<VELMOR::Processor>, uint32_t* cnt) const;
	// the mixer's plugin selector (for the processor box)
	PluginSelector* plugin_selector ();
	// the pointer over the section gives it the keyboard focus (its bindings);
	// leaving (when not torn off) unsets the focus of the window it sits in
	bool enter_handler (GdkEventCrossing*);
	bool leave_handler (GdkEventCrossing*);
	// sets one channel's flag on the monitor processor from its toggle action
	void channel_handler (char const* format, uint32_t chn, void (VELMOR::MonitorProcessor::*set) (uint32_t, bool));

	Gtk::HBox hpacker;
	Gtk::VBox vpacker;
	VelmorWidgets::TearOff* _tearoff;
	Gtk::HBox channel_area;
	Gtk::HBox channel_table_holder;
	Gtk::HBox processor_spacer;
	Gtk::Table channel_table_header;
	Gtk::Table* channel_table;
	Gtk::ScrolledWindow channel_table_scroller;
	Gtk::Viewport channel_table_viewport;
	Glib::RefPtr<Gtk::SizeGroup> channel_size_group;
	std::vector<ChannelButtonSet*> channel_buttons;

	// the knobs and readouts are owned by the section
	VelmorWidgets::VelmorKnob* gain_control;
	VelmorWidgets::VelmorKnob* dim_control;
	VelmorWidgets::VelmorKnob* solo_boost_control;
	VelmorWidgets::VelmorKnob* solo_cut_control;
	VelmorWidgets::VelmorDisplay* gain_display;
	VelmorWidgets::VelmorDisplay* dim_display;
	VelmorWidgets::VelmorDisplay* solo_boost_display;
	VelmorWidgets::VelmorDisplay* solo_cut_display;

	IOButton output_button;
	std::shared_ptr<VELMOR::MonitorProcessor> monitor_processor;
	Glib::RefPtr<Gtk::ActionGroup> monitor_group;
	Glib::RefPtr<Gtk::ActionGroup> solo_group;

	VelmorWidgets::VelmorButton solo_in_place_button;
	VelmorWidgets::VelmorButton afl_button;
	VelmorWidgets::VelmorButton pfl_button;
	VelmorWidgets::VelmorButton cut_all_button;
	VelmorWidgets::VelmorButton dim_all_button;
	VelmorWidgets::VelmorButton mono_button;
	VelmorWidgets::VelmorButton rude_solo_button;
	VelmorWidgets::VelmorButton rude_iso_button;
	VelmorWidgets::VelmorButton rude_audition_button;
	VelmorWidgets::VelmorButton exclusive_solo_button;
	VelmorWidgets::VelmorButton solo_mute_override_button;
	VelmorWidgets::VelmorButton toggle_processorbox_button;

	PraxelMonitorStripCanvas* monitor_canvas;
	Gtk::HBox tearoff_contents;
	ZELT::ScopedConnection _config_connection;
	ZELT::ScopedConnectionList route_connections;
	bool inhibit_solo_model_update;
	ProcessorBox* processor_box;
	ProcessorSelection _processor_selection;
	Glib::RefPtr<Gtk::ToggleAction> proctoggle;
	// set at the end of the constructor; set_session fills the processor box only after
	bool construction_complete;
	Zedor2ezu::Bindings* section_bindings;
	sigc::connection _blink_connection;
};
