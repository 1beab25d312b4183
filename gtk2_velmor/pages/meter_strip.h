#pragma once

/* One column of the meterbridge. A route strip shows one track or bus: its
 * peak display ("Reset Peak") over a tall level meter between two tick
 * scales, the rows of monitor, record, mute and solo buttons and the trim
 * knob as the session's "show-*-on-meterbridge" options say, and the route's
 * name read upwards with its track number under it. A right click on the
 * meter offers the meter types (for this strip, its group, all strips or all
 * of its kind), one on the name the label heights. A scale strip has no
 * route: a column of scale labels in the same frame, so that its labels line
 * up with the meters beside it. GUI thread only. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separator.h>

#include "zelt/signals.h"

#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"
#include "velmor/util/types.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"

#include "editing/rows/axis_view.h"
#include "strips/route/route_ui.h"

namespace VELMOR {
class Route;
class RouteGroup;
}

class LevelMeterHBox;

// Made and packed by the Meterbridge window (a route strip per shown track or
// bus, two scale strips at the ends); a route strip deletes itself when its
// route goes and tells the bridge through CatchDeletion.
class MeterStrip : public Gtk::VBox, public AxisView, public RouteUI
{
public:
	/* a route strip */
	MeterStrip (VELMOR::Session*, std::shared_ptr<VELMOR::Route>);
	/* a scale strip: mode 0 MIDI left, 1 audio left, 2 MIDI right, else audio right */
	MeterStrip (int metric_mode, VELMOR::MeterType);
	~MeterStrip () override;

	/* a route strip goes (from its destructor) */
	static ZELT::Signal<void (MeterStrip*)> CatchDeletion;
	/* the scales need new neighbours or sizes: a meter type changed, a meter
	 * began or stopped carrying MIDI, or the name area changed its height */
	static ZELT::Signal<void ()> MetricChanged;
	/* a meter's channels changed and its MIDI stayed as it was */
	static ZELT::Signal<void ()> ConfigurationChanged;

	/* AxisView */
	std::string name () const override;
	uint32_t color () const override;
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return RouteUI::stripable (); }
	// "mtrs " and the route's identity; "" for a scale strip
	std::string state_id () const override;

	/* RouteUI */
	void set_session (VELMOR::Session*) override;
	// the route went: the strip deletes itself
	void self_delete () override;
	void blink_rec_display (bool) override;
	void set_button_names () override;
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;

	/* one meter update: the bars and the peak display */
	// From the bridge's rapid meter timer. The peak display lights once a peak
	// passes the "meter peak" option, until it is reset.
	void fast_update ();

	/* bit 0: the left tick scale with a zone bar, bit 1: the right one */
	void set_tick_bar (int);
	int tick_bar () const { return _tick_bar; }
	bool has_midi () const { return _has_midi; }
	int metric_mode () const { return _metric_mode; }
	// Sets the scale's side and data type (modes as for the constructor) and the
	// meter type it is drawn for.
	void set_metric_mode (int, VELMOR::MeterType);
	// the route's meter type, or the scale's own type
	VELMOR::MeterType meter_type () const;
	/* 1 audio track, 2 MIDI track, 3 bus, 4 master; 0 for a scale */
	int strip_type () const { return _strip_type; }

	// The rows of buttons shown, by the session's "show-*-on-meterbridge" options.
	void update_button_box ();
	// The name area, by the session's "show-name-on-meterbridge" option.
	void update_name_box ();
	void redraw_metrics ();

	// Button 3 over a meter that carries audio: the meter type menu.
	bool level_meter_button_press (GdkEventButton*);
	// Resets the peak displays: this route's, with the primary modifier its
	// group's, with primary and tertiary every strip's.
	bool peak_button_release (GdkEventButton*);
	// Button 3: the label height menu (only while names are shown).
	bool name_label_button_release (GdkEventButton*);

	/* what a user sees and clicks (tests look at them) */
	LevelMeterHBox* level_meter () const { return _level_meter; }
	VelmorWidgets::VelmorButton& peak_display () { return _peak_display; }
	VelmorWidgets::VelmorButton& name_button () { return _name_label; }
	VelmorWidgets::VelmorButton& number_button () { return _number_label; }
	VelmorWidgets::VelmorKnob& trim_knob () { return _trim_knob; }
	Gtk::VBox& button_column () { return _btnbox; }
	Gtk::HBox& name_box () { return _namebx; }
	Gtk::HBox& mute_row () { return _btn_rows[3]; }
	Gtk::HBox& solo_row () { return _btn_rows[4]; }
	Gtk::HBox& rec_row () { return _btn_rows[2]; }
	Gtk::HBox& monitor_input_row () { return _btn_rows[0]; }
	Gtk::HBox& monitor_disk_row () { return _btn_rows[1]; }
	Gtk::HBox& trim_row () { return _btn_rows[5]; }
	Gtk::DrawingArea& left_ticks () { return _meter_ticks1; }
	Gtk::DrawingArea& right_ticks () { return _meter_ticks2; }
	Gtk::DrawingArea& metric_area () { return _meter_metric_area; }
	Gtk::EventBox& meter_container () { return _mtr_container; }
	bool peak_lit () const { return _peak_lit; }
	/* the name area's height (unscaled) for the session's label height
	 * option and a strip allocated `height` pixels high */
	static int label_height (uint32_t option, int height);
	/* the number label's height (unscaled) for a count of digits */
	static int number_height (int digits);

protected:
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;

private:
	void build_frame ();
	void parameter_changed (std::string const&);
	void on_theme_changed ();
	void meter_configuration_changed (VELMOR::ChanCount);
	// the route's meter type changed: the background, and through MetricChanged
	// the scales beside it, follow
	void meter_type_changed (VELMOR::MeterType);
	void update_background (VELMOR::MeterType);
	void name_changed ();
	// clears the route's held maximum; the next fast_update clears the meters
	void reset_peak_display ();
	void reset_route_peak_display (VELMOR::Route*);
	void reset_group_peak_display (VELMOR::RouteGroup*);
	// what: 0 every strip, -1 the strips of `group`, else the strips of that
	// strip_type
	void set_meter_type_multi (int, VELMOR::RouteGroup*, VELMOR::MeterType);
	void popup_level_meter_menu (GdkEventButton*);
	void set_meter_type (VELMOR::MeterType);
	void popup_name_label_menu (GdkEventButton*);
	void set_label_height (uint32_t);
	/* the shared popup menu, filled by `fill` while the items' own
	 * callbacks are held back (an item made active runs none), then shown */
	void popup_radio_menu (GdkEventButton*, std::function<void (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&)> const& fill);
	static void add_radio_item (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const& label, bool active, std::function<void ()> const& act);
	/* the meter column and the column of buttons and name, packed and shown */
	void pack_columns ();
	void gain_start_touch ();
	void gain_end_touch ();
	int scaled (int) const;

	ZELT::ScopedConnectionList _route_connections;
	ZELT::ScopedConnectionList _level_meter_connection;
	ZELT::ScopedConnectionList _config_connections;
	std::vector<sigc::connection> _ui_connections;
	LevelMeterHBox* _level_meter = nullptr;
	std::vector<VELMOR::DataType> _types;
	VELMOR::MeterType _metric_type = (VELMOR::MeterType) 4;
	int _metric_mode = -1;
	bool _reset_pending = true;
	bool _peak_lit = false;
	bool _has_midi = false;
	int _tick_bar = 0;
	int _strip_type = 0;
	bool _suspend_menu_callbacks = false;
	int _name_ellipsize_width = 48 * PANGO_SCALE;

	Gtk::EventBox _mtr_container;
	Gtk::VBox _mtr_vbox;
	Gtk::HBox _peak_row;
	Gtk::Alignment _peak_align;
	VelmorWidgets::VelmorButton _peak_display;
	Gtk::HBox _meterbox;
	Gtk::DrawingArea _meter_ticks1;
	Gtk::DrawingArea _meter_ticks2;
	Gtk::Alignment _meter_align;
	Gtk::HBox _spacer;
	Gtk::DrawingArea _meter_metric_area;
	Gtk::VBox _info_column;
	Gtk::HSeparator _separator;
	Gtk::VBox _btnbox;
	/* monitor input, monitor disk, record, mute, solo, trim */
	Gtk::HBox _btn_rows[6];
	VelmorWidgets::VelmorKnob _trim_knob;
	Gtk::HBox _namebx;
	Gtk::VBox _namenumberbx;
	VelmorWidgets::VelmorButton _name_label;
	VelmorWidgets::VelmorButton _number_label;
};
