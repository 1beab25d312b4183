#pragma once

/* The mixer's foldback strip: one monitor-mix (foldback) bus at a time, with
 * a row per route that feeds it (name with the send's on/off LED, pan on a
 * two-input bus, level), the listen button, a peak meter, the level knob,
 * output and comments, buttons to step between foldback busses, a chooser
 * and the bus operations menu (duplicate, rename, recolour, deactivate,
 * remove). Foldback sends do not show in the sending routes' own strips.
 * GUI thread only. */

#include <memory>
#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "zelt/signals.h"

#include "zedor2ezu/persistent_tooltip.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"

#include "panners/panner_ui.h"
#include "routing/io_button.h"
#include "plugins/processors/processor_selection.h"
#include "strips/route/route_ui.h"

namespace VELMOR {
class Processor;
class Route;
class Send;
}
namespace VelmorWidgets {
class FastMeter;
}
class Mixer_UI;
class PluginSelector;
class ProcessorBox;

// One row of the strip: the send of one source route to the shown foldback
// bus. Made by FoldbackStrip::update_send_box, owned by the strip's send list,
// remade whenever the bus's sources change.
class FoldbackSend : public Gtk::VBox
{
public:
	// width: the row's width in pixels
	FoldbackSend (std::shared_ptr<VELMOR::Send>, std::shared_ptr<VELMOR::Route> source, std::shared_ptr<VELMOR::Route> foldback_bus, uint32_t width);
	~FoldbackSend () override;

	// turns the send on or off
	bool led_clicked (GdkEventButton*);
	// a context-menu click pops the send's menu (levels, pre/post, remove)
	bool button_press (GdkEventButton*);
	// the delete gesture removes the send, button 2 turns it on or off
	bool button_release (GdkEventButton*);
	// a context-menu click links the send's panner to the route's or unlinks it
	bool pan_knob_press (GdkEventButton*);

	// the send's gain changed in the engine: the slider follows
	void level_changed ();
	// the slider moved: sets the send's gain (no group, no undo step)
	void level_adjusted ();
	void send_state_changed ();
	void send_pan_changed ();
	void route_property_changed (ZELT::PropertyChange const&);
	void name_changed ();

	// a new menu each time (managed; null without a send)
	Gtk::Menu* build_send_menu ();
	/* a negative value copies the source's fader gain */
	// (a gain coefficient; 0 is -inf, 1 is 0 dB)
	void set_gain (float);
	// moves the send before or after the source's fader by replacing it with a
	// new send of the same gain, state and pan; the old placement is made again
	// when the new send cannot be made. The row goes with the old send.
	void set_send_position (bool post_fader);
	// removes the send from its source route (the row goes with it)
	void remove_me ();
	void set_tooltip ();

	std::shared_ptr<VELMOR::Send> send () const { return _send; }
	std::shared_ptr<VELMOR::Route> source () const { return _source_route; }
	VelmorWidgets::VelmorButton& name_button () { return _name_button; }
	VelmorWidgets::VelmorKnob& pan_knob () { return _pan_knob; }
	Gtk::Adjustment& level_adjustment () { return _level_adjustment; }
	VelmorWidgets::HSliderController& level_slider () { return _level_slider; }
	std::string level_tip () const { return _level_tip; }
	bool has_pan () const { return _pan_knob.get_visible (); }
	/* whether the send sits before the source's fader */
	static bool pre_fader (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::Processor>);

private:
	VelmorWidgets::VelmorButton _name_button;
	std::shared_ptr<VELMOR::Send> _send;
	std::shared_ptr<VELMOR::Route> _source_route;
	std::shared_ptr<VELMOR::Route> _foldback_bus;
	// the send as the source's processor, and as a delivery (for its panner)
	std::shared_ptr<VELMOR::Processor> _send_processor;
	std::shared_ptr<VELMOR::Send> _send_delivery;
	uint32_t _row_width;
	VelmorWidgets::VelmorKnob _pan_knob;
	Gtk::Adjustment _level_adjustment;
	VelmorWidgets::HSliderController _level_slider;
	// set while the row moves the slider itself, so level_adjusted does not echo
	bool _updating_level;
	Zedor2ezu::PersistentTooltip _level_tooltip;
	std::string _level_tip;
	ZELT::ScopedConnectionList _send_connections;
};

// Made and owned by the mixer's bus columns; shows one foldback bus at a time
// (set_route switches buses). Emits CatchDeletion from its destructor.
class FoldbackStrip : public RouteUI, public Gtk::EventBox
{
public:
	FoldbackStrip (Mixer_UI&, VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	~FoldbackStrip () override;

	static ZELT::Signal<void (FoldbackStrip*)> CatchDeletion;

	// null empties the send rows and keeps the strip bound to the old bus
	void set_route (std::shared_ptr<VELMOR::Route>) override;
	void set_button_names () override;
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_active_changed () override;
	void route_color_changed () override;
	void create_sends (VELMOR::Placement, bool) override {}
	// a foldback send to this bus on every selected route except the master,
	// monitor, surround master and foldback buses
	void create_selected_sends (VELMOR::Placement, bool include_buses) override;

	// one step of the peak meter (the mixer's meter timer)
	void fast_update ();
	// clears the selection of the bus's processor box
	void deselect_all_processors ();
	// the mixer's plug-in selector (the processor box asks for it)
	PluginSelector* plugin_selector ();
	// the shown bus's name (empty without one)
	std::string name () const;

	// shows the next or previous foldback bus (wrapping); keeps spilling sends
	void cycle_foldbacks (bool next);
	// double click: the bus colour; context menu: the operations menu
	bool number_button_press (GdkEventButton*);
	// button 1: the chooser of foldback buses (with two or more); context menu:
	// the bus operations
	bool name_button_button_press (GdkEventButton*);
	Gtk::Menu* build_route_select_menu ();
	Gtk::Menu* build_route_ops_menu ();
	// a new foldback bus of the same width at a quarter of the gain, fed by
	// copies of this bus's sends
	void duplicate_current_fb ();
	// removes the shown bus and shows another foldback bus, if any
	void remove_current_fb ();

	/* ---- what the strip shows */
	// the rows in presentation order of their sources
	std::vector<FoldbackSend*> send_rows () const;
	VelmorWidgets::VelmorButton& prev_button () { return _prev_button; }
	VelmorWidgets::VelmorButton& next_button () { return _next_button; }
	VelmorWidgets::VelmorButton& number_label () { return _number_label; }
	VelmorWidgets::VelmorButton& name_button () { return _name_button; }
	VelmorWidgets::VelmorButton& comment_button () { return _comment_button; }
	IOButton& output_button () { return _output_button; }
	VelmorWidgets::VelmorKnob& level_knob () { return _level_knob; }
	VelmorWidgets::FastMeter* peak_meter () const { return _peak_meter; }
	PannerUI& panners () { return _panners; }
	ProcessorBox& processor_box () { return *_processor_box; }
	Gtk::ScrolledWindow& send_scroller () { return _send_scroller; }
	// true while the mixer spills this bus's sends
	bool sends_spilled () const { return _sends_spilled; }
	/* deflection 0 to 100 of a level in dB on the strip's meter */
	static float deflection (float db);

private:
	void init ();
	bool send_scroller_press (GdkEventButton*);
	bool fb_strip_enter_event (GdkEventCrossing*);
	// hides the strip through the mixer's foldback strip action
	void hide_clicked ();
	void spill_change (std::shared_ptr<VELMOR::Stripable>);
	void presentation_info_changed (ZELT::PropertyChange const&);
	void update_output_display ();
	void update_panner_choices ();
	void connect_to_pan ();
	void io_changed_proxy ();
	void update_send_box ();
	void clear_send_box ();
	void setup_comment_button ();
	void name_changed ();
	void reset_strip_style ();
	void update_sensitivity ();
	// the session's foldback buses (empty without a session)
	VELMOR::RouteList foldbacks () const;

	Mixer_UI& _mixer;
	bool _sends_spilled;
	// pixels (80)
	uint32_t _strip_width;
	Gtk::VBox _send_list;
	Gtk::ScrolledWindow _send_scroller;
	Gtk::Frame _strip_frame;
	Gtk::VBox _strip_box;
	Gtk::HBox _nav_box;
	Gtk::HBox _level_box;
	Gtk::VBox _level_knob_box;
	// what the bus feeds; offers the routing menu
	IOButton _output_button;
	VelmorWidgets::VelmorButton _number_label;
	VelmorWidgets::VelmorButton _name_button;
	VelmorWidgets::VelmorButton _prev_button;
	VelmorWidgets::VelmorButton _next_button;
	VelmorWidgets::VelmorButton _hide_button;
	VelmorWidgets::VelmorButton _comment_button;
	VelmorWidgets::VelmorKnob _level_knob;
	VelmorWidgets::FastMeter* _peak_meter;
	// the bus's own clipboard of processors, and its processor box (owned)
	ProcessorSelection _processor_selection;
	ProcessorBox* _processor_box;
	PannerUI _panners;
	sigc::connection _panner_choices_idle;
	ZELT::ScopedConnectionList _panner_connections;
	ZELT::ScopedConnectionList _send_connections;
	ZELT::ScopedConnectionList _strip_connections;
	sigc::connection _spill_connection;
};
