#pragma once

/* GainMeterBase: the gain fader and level meter block of every place that
 * shows a track's, bus's or VCA's level: fader with its adjustment, gain
 * entry, peak-hold display, automation-state and meter-point buttons with
 * their menus, the level meter and the drawing areas of its scale. It binds
 * them to one stripable's gain control, amp and peak meter but does not pack
 * them; GainMeter packs them into a vertical box for strips and windows.
 * GUI thread only. The block owns its widgets and menus; the controls,
 * amp and meter it is bound to are the engine's. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <sigc++/trackable.h>

#include "zelt/signals.h"

#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/misc_widgets.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "shared_widgets/strip_width.h"

namespace VELMOR {
class Amp;
class ControlGroup;
class GainControl;
class PeakMeter;
class Route;
class RouteGroup;
class Stripable;
}

class LevelMeterHBox;

/* Never made on its own: GainMeter (the mixer strip's send fader, the VCA
 * strip, the send and insert windows, the sound file browser) is the block
 * that is used. A move of the fader reaches the gain control at once; the
 * owner calls update_meters from its meter timer. */
class GainMeterBase : public VELMOR::SessionHandlePtr, public virtual sigc::trackable
{
public:
	GainMeterBase (VELMOR::Session*, bool horizontal, int fader_length, int fader_girth);
	virtual ~GainMeterBase ();

	/* binds the block (again) to a stripable's meter, amp and gain
	 * control; with neither meter nor control it shows nothing */
	virtual void set_controls (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::PeakMeter>,
	                           std::shared_ptr<VELMOR::Amp>, std::shared_ptr<VELMOR::GainControl>);
	// lays the level meter out for the bound meter's channel count; len is the
	// bars' length in pixels (0: the fader's length)
	virtual void setup_meters (int len = 0);
	virtual void hide_all_meters ();
	// the fader's minimum size again from the UI scale (and the meters with it)
	virtual void reset_dpi ();

	/* one step of the level meter and the peak display (the strips' meter timer) */
	void update_meters ();
	// Wide gives a lone channel a 10 pixel bar, everything else gets 5
	void set_width (Width, int len = 0);
	Width width () const { return _width; }
	/* the fader moved to the control's value */
	void effective_gain_display ();

	// The widgets, for the views that pack them; the block keeps owning them.
	Gtk::Widget& get_gain_slider () const { return *gain_slider; }
	VelmorWidgets::SliderController& gain_fader () const { return *gain_slider; }
	Gtk::Adjustment& gain_adjustment () { return _gain_adjustment; }
	Gtk::Entry& gain_entry () { return gain_display; }
	Gtk::Entry& peak_entry () { return peak_display; }
	VelmorWidgets::VelmorButton& automation_button () { return gain_automation_state_button; }
	VelmorWidgets::VelmorButton& meter_point_button_widget () { return meter_point_button; }
	LevelMeterHBox& level_meter_widget () { return *level_meter; }
	Gtk::Menu& automation_menu () { return gain_astate_menu; }
	Gtk::Menu& meter_point_menu_widget () { return meter_point_menu; }

	// widget names (for the theme) and the fader's fill colour (RGBA)
	void set_fader_name (std::string const&);
	void set_fader_fg (uint32_t);
	void unset_fader_fg ();
	void set_meter_strip_name (std::string const&);
	// the bound meter's inputs (else the route's shared meter); empty without either
	VELMOR::ChanCount meter_channels () const;

	// translated meter-point names for the buttons ("Pre Fader"); the
	// automation states' names are in text/control_names.h
	static std::string meterpt_string (VELMOR::MeterPoint);

	/* the route's held peak forgotten (shown again from the next update) */
	void reset_peak_display ();
	/* the meter point of one route, or of every route of its group */
	// (a route without a group takes it alone)
	static void set_meter_point (VELMOR::Route&, VELMOR::MeterPoint);
	static void set_route_group_meter_point (VELMOR::Route&, VELMOR::MeterPoint);

	// a click on the level meter, passed on to the view; true: handled
	ZELT::Signal<bool (GdkEventButton*)> MeterButtonPress;
	/* every bound block applies an automation state chosen with primary+tertiary */
	static sigc::signal<void, VELMOR::AutoState> ChangeGainAutomationState;

	/* the block's data mode: 0 audio (fader in dB), 1 MIDI (linear 0 to 2) */
	int data_type () const { return _data_type; }
	// true while the peak display shows an overload (only a track's input meter,
	// or a meter of no route, lights up); cleared by reset_peak_display
	bool peak_lit () const { return _peak_lit; }

protected:
	// ranges the adjustment for the amp's data: fader position (0..1, from gain
	// coefficients) for audio, the value itself for MIDI; made again only when
	// the amp's outputs change
	void setup_gain_adjustment ();
	// the control changed in the engine: the fader and entry follow
	void gain_changed ();
	void show_gain ();
	// the adjustment moved: sets the control (through its group, or against it
	// with the group-override modifiers); no undo step, automation-aware
	void fader_moved ();
	// the entry was confirmed: dB (capped at the control's maximum) for audio,
	// the value for MIDI; text that is no number is ignored
	void gain_activated ();
	bool gain_focused (GdkEventFocus*);
	bool gain_key_press (GdkEventKey*);
	// a fader grab starts (and ends) a touch, and while grabbed moves the
	// selected routes sharing gain relatively with it
	void amp_start_touch (int);
	void amp_stop_touch (int);
	void move_fader_to_control ();
	bool gain_automation_state_button_event (GdkEventButton*);
	void set_gain_astate (VELMOR::AutoState);
	void gain_automation_state_changed ();
	void update_gain_sensitive ();
	bool peak_button_press (GdkEventButton*);
	// resets held peaks: this route's, its group's with Primary, everyone's with
	// Primary+Tertiary
	bool peak_button_release (GdkEventButton*);
	void reset_route_peak_display (VELMOR::Route*);
	void reset_group_peak_display (VELMOR::RouteGroup*);
	virtual void redraw_metrics ();
	void color_handler ();
	// pops the meter-point menu; the choice applies to this route, its group
	// (Primary) or every route (Primary+Tertiary), see _meter_point_change
	bool meter_press (GdkEventButton*);
	void meter_point_clicked (VELMOR::MeterPoint);
	bool level_meter_button_press (GdkEventButton*);
	// the bound stripable as a route (null for VCAs and without one)
	std::shared_ptr<VELMOR::Route> route () const;
	void no_text_cursor ();

	std::shared_ptr<VELMOR::Stripable> _stripable;
	std::shared_ptr<VELMOR::PeakMeter> _meter;
	std::shared_ptr<VELMOR::Amp> _amp;
	std::shared_ptr<VELMOR::GainControl> _control;
	std::vector<sigc::connection> _connections;
	ZELT::ScopedConnectionList _model_connections;
	// set while the block itself moves the fader, so fader_moved does not echo
	bool _ignore_toggle;

	VelmorWidgets::SliderController* gain_slider;
	Gtk::Adjustment _gain_adjustment;
	VelmorWidgets::FocusEntry gain_display;
	VelmorWidgets::FocusEntry peak_display;
	Gtk::DrawingArea meter_metric_area;
	Gtk::DrawingArea meter_ticks1_area;
	Gtk::DrawingArea meter_ticks2_area;
	LevelMeterHBox* level_meter;

	VelmorWidgets::VelmorButton gain_automation_state_button;
	Gtk::Menu gain_astate_menu;
	VelmorWidgets::VelmorButton meter_point_button;
	Gtk::Menu meter_point_menu;

	// the automation state chosen applies to every block (ChangeGainAutomationState)
	bool _gain_astate_propagate;
	Width _width;
	// highest peak shown since the last reset, in dB (-inf after a reset)
	float _max_peak;
	// the routes moved with the fader during a grab (relative); null otherwise
	std::shared_ptr<VELMOR::ControlGroup> _touch_control_group;
	// whom the meter-point menu's choice goes to: 0 all routes, 1 the group, 2 the route
	int _meter_point_change;
	int _data_type;
	// the amp outputs the adjustment was last ranged for
	VELMOR::ChanCount _previous_amp_output_streams;
	// the next update_meters clears the bars and the peak display
	bool _peak_reset_pending;
	bool _peak_lit;
	// the fader's size in pixels at UI scale 1
	int _fader_length;
	int _fader_girth;
	ZELT::ScopedConnection _level_meter_connection;
	ZELT::ScopedConnectionList _class_connections;
	std::vector<sigc::connection> _ui_connections;
};

/* The block packed for strips and windows: gain entry and peak display on
 * top, the vertical fader beside the meter row (ticks, bars, ticks, scale). */
class GainMeter : public GainMeterBase, public Gtk::VBox
{
public:
	// fader_length in pixels at UI scale 1; the girth is fixed
	GainMeter (VELMOR::Session*, int fader_length);
	~GainMeter () override;

	void set_controls (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<VELMOR::PeakMeter>,
	                   std::shared_ptr<VELMOR::Amp>, std::shared_ptr<VELMOR::GainControl>) override;
	void setup_meters (int len = 0) override;
	void hide_all_meters () override;
	void reset_dpi () override;

	std::vector<VELMOR::DataType> const& data_types () const { return _types; }
	Gtk::DrawingArea& metric_area () { return meter_metric_area; }
	Gtk::DrawingArea& ticks_left () { return meter_ticks1_area; }
	Gtk::DrawingArea& ticks_right () { return meter_ticks2_area; }
	Gtk::HBox& fader_and_meter_row () { return fader_vbox_row; }

protected:
	void meter_configuration_changed (VELMOR::ChanCount);
	bool meter_metrics_expose (GdkEventExpose*);
	bool meter_ticks1_expose (GdkEventExpose*);
	bool meter_ticks2_expose (GdkEventExpose*);
	void redraw_metrics () override;
	void route_active_changed ();
	void on_style_changed (Glib::RefPtr<Gtk::Style> const&) override;

private:
	VELMOR::MeterType scale_type (std::vector<VELMOR::DataType>&) const;

	Gtk::HBox gain_display_box;
	Gtk::VBox fader_vbox;
	Gtk::HBox fader_vbox_row;
	Gtk::HBox meter_hbox;
	Gtk::Alignment fader_alignment;
	Gtk::Alignment meter_alignment;
	/* the bars in a window of their own: their many small redraws stay in
	 * it instead of walking the whole strip window */
	Gtk::EventBox meter_window;
	std::vector<VELMOR::DataType> _types;
};
