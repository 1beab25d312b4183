#pragma once

/* MixerStrip: one console strip of the mixer window, the column that shows
 * one track or bus. From the top: the place of the route's processor list,
 * then the console sections (de-esser, denoiser, gate, compressor and EQ in
 * the style the route's type controls choose, bus section, input controls,
 * K-meter), the section switcher, the panner, the slate and the fader. Which
 * sections show follows the kind of route and the mixer's section switches.
 * The strip is a RouteStrip: a RouteUI (mute, solo, record gestures) and an
 * AxisView (its GUI properties, e.g. its width, live in the GUI object state).
 * GUI thread only. The mixer owns its strips; a strip owns its sections,
 * its processor list and its menus. */

#include <list>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <sigc++/signal.h>

#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "shared_widgets/strip_width.h"
#include "mixer/sections/route_strip.h"
#include "plugins/processors/send_display_host.h"

class ControlSlaveUI;
class GainMeter;
class IOButton;
class Mixer_UI;
class PannerUI;
class PluginSelector;
class ProcessorBox;
class RouteGroupMenu;
class PraxelBusCanvas;
class PraxelCompCanvas;
class PraxelDeEsserCanvas;
class PraxelDenoiserCanvas;
class PraxelEQCanvas;
class PraxelEQQurnCanvas;
class PraxelCompQurnCanvas;
class PraxelGateQurnCanvas;
class PraxelGateCanvas;
class PraxelStripCanvas;
class PraxelStripFaderCanvas;
class PraxelStripPannerCanvas;
class PraxelStripSlateCanvas;
class PraxelSrndCanvas;
class PraxelSwitcherCanvas;
class Praxel_K_Canvas;

namespace VELMOR {
class Delivery;
class Send;
class VCA;
}

namespace VelmorWidgets {
class Frame;
class VelmorButton;
}

/* Made by the mixer, one per route it shows (in_mixer true), and by the
 * editor for its editor-mixer strip (in_mixer false, made without a route).
 * When its route goes the mixer takes the strip out of its lists and deletes
 * it on the next idle pass; CatchDeletion fires then, from the destructor. */
class MixerStrip : public RouteStrip, public SendDisplayHost
{
public:
	MixerStrip (Mixer_UI&, VELMOR::Session*, std::shared_ptr<VELMOR::Route>, bool in_mixer);
	~MixerStrip () override;

	/* emitted from the destructor, for the lists that hold strips */
	static ZELT::Signal<void (MixerStrip*)> CatchDeletion;
	/* SendDisplayHost: CurrentDeliveryChanged tells the route's main
	 * outputs or the send the strip now shows */
	std::shared_ptr<VELMOR::Delivery> current_delivery () const override { return RouteStrip::current_delivery (); }
	void set_current_delivery (std::shared_ptr<VELMOR::Delivery>);

	/* AxisView: "strip <route id>", apart from the route's editor row */
	std::string state_id () const override;
	/* the route's own hidden flag (shared with the editor), not a GUI property */
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	void set_selected (bool) override;

	/* RouteUI */
	void set_route (std::shared_ptr<VELMOR::Route>) override;
	void set_button_names () override;
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;
	/* the route went: the mixer forgets the strip and deletes it once idle */
	void self_delete () override;
	void processors_changed (VELMOR::RouteProcessorChange) override;
	void bus_send_display_changed (std::shared_ptr<VELMOR::Route>) override;
	/* the sends display: the strip's fader block shows one send's level
	 * instead of the route's fader section */
	void show_send (std::shared_ptr<VELMOR::Send>) override;
	void revert_to_default_display () override;
	bool showing_send () const;
	GainMeter& send_gain_meter () { return *_send_gain; }
	ControlSlaveUI& control_slave_ui () { return *_control_slave_ui; }
	/* the master's output volume (shown with the option "use-master-volume") */
	Gtk::Widget* master_volume () const { return _volume_control; }
	Gtk::Table& master_volume_table () { return _master_volume_table; }
	/* the master's "LAN": the loudness assistant over the session */
	VelmorWidgets::VelmorButton* loudness_button () const { return _loudness_button; }

	/* a MIDI track's input switch (shown for MIDI tracks only) */
	VelmorWidgets::VelmorButton& midi_input_button () { return *_midi_input; }
	VelmorWidgets::VelmorButton& group_button () { return *_group_button; }
	/* the group button's menu, made on its first press */
	RouteGroupMenu* group_menu () const { return _group_menu.get (); }
	/* what feeds the route (in the input controls) and where it goes (the
	 * master's strip only) */
	IOButton& input_button () { return *_input_button; }
	IOButton& output_button () { return *_output_button; }
	Gtk::HBox& input_button_box () { return _input_button_box; }
	Gtk::TextView& comment_view () { return _comment_view; }
	VelmorWidgets::Frame& comments_frame () { return *_comments_frame; }
	VelmorWidgets::VelmorButton& name_button () { return *_name_button; }
	Gtk::Table& bottom_table () { return _bottom; }
	Gtk::Table& gain_peak_table () { return _gain_peak_table; }
	/* in a pane too short for the strip's fixed sections the gain and peak
	 * row gives way (the mixer decides), and comes back with the room */
	void spare_gain_peak_row (bool);
	bool gain_peak_row_spared () const { return _gain_peak_spared; }
	/* the route's fader block: shown in place of the console fader while
	 * a send is shown; its automation and meter point buttons sit in the
	 * bottom table */
	GainMeter& gain_meter () { return *_send_gain; }
	VelmorWidgets::VelmorButton* solo_isolate_button () const { return solo_isolated_led; }
	VelmorWidgets::VelmorButton* solo_lock_button () const { return solo_safe_led; }
	Gtk::HBox& polarity_box () { return _invert_buttons_box; }
	/* the panner of a shown send (hidden otherwise: the console's panner
	 * section stands in its place) */
	PannerUI& panner_area () { return *_panner_area; }
	void update_midi_input_display ();
	/* follow the route's input and output changes */
	void update_input_display ();
	void update_output_display ();
	void meter_changed ();
	void setup_comment_button ();
	void name_changed ();
	/* the group's name (five letters at most) or "Grp" on the group button */
	void route_group_changed ();
	/* the widget names the theme draws the strip and its fader by: kind
	 * of route, active or not, a send shown; the fader takes the route's
	 * colour with "use-route-color-widely" */
	void reset_strip_style ();
	/* what may be used while the strip shows a send or a frozen track */
	void update_sensitivity ();
	void map_frozen () override;
	void route_active_changed () override;
	/* the panner choices for the route's current input and output counts */
	void update_panner_choices ();
	void io_changed_proxy ();
	/* the meter point button's text */
	/* empty until the strip has its first width */
	std::string meter_point_string (VELMOR::MeterPoint) const;
	/* a right click on the fader block's meter: meter points and types */
	bool level_meter_button_press (GdkEventButton*);
	void popup_level_meter_menu (GdkEventButton*);

	/* the route given to or taken from a VCA */
	void vca_assign (std::shared_ptr<VELMOR::VCA>);
	void vca_unassign (std::shared_ptr<VELMOR::VCA>);

	/* the processor list's operations, for the mixer's actions */
	void cut_processors ();
	void copy_processors ();
	void paste_processors ();
	/* false when no processor was selected */
	bool delete_processors ();
	void select_all_processors ();
	void deselect_all_processors ();
	void toggle_processors ();
	void ab_plugins ();
	/* the surround master came or went: the send too */
	void surround_changed ();

	/* shows the sections for the kind of route and the mixer's switches */
	void sync_rui_visibility ();
	/* in the mixer beside its properties pane: only the processors,
	 * panner, name and fader show (on the master's strip also its bottom
	 * buttons and its output button) */
	bool compact () const;
	void sync_eq_type ();
	void sync_comp_type ();
	void sync_gate_type ();
	void apply_strip_scale ();
	void set_slate_height (float scale);
	/* the console fader, panner and switcher: hidden while a send shows */
	void sync_send_sections ();

	/* the mixer's 40 ms meter update: the fader block's meter and peak
	 * display, of the route or of the send shown */
	void fast_update ();
	/* one meter update of every section shown (what their timers do) */
	void meter_sections ();
	/* the mixer's page came on the screen or left it: the sections' meter
	 * polls follow */
	void set_on_screen (bool);

	/* the layout: wide (also before the first width) */
	Width get_width_enum () const { return Wide; }
	/* the strip has had a width (its labels are set) */
	bool has_width () const { return _strip_width >= 0; }
	/* owner: the strip itself (kept as its width) or the mixer (all strips) */
	void set_width_enum (Width, void* owner);
	/* the strip the editor shows beside its rows (the editor says so; the
	 * flag changes nothing of the strip) */
	void set_embedded (bool yn) { _embedded = yn; }
	bool embedded () const { return _embedded; }
	/* who chose the width: the strip itself (kept in its GUI state) or the mixer */
	void* width_owner () const { return _strip_width_owner; }
	sigc::signal<void> StripWidthChanged;

	/* the container the route's processor list is packed into */
	Gtk::VBox& processor_box_place () { return _processor_place; }
	PluginSelector* plugin_selector ();


	/* the route's processor list */
	ProcessorBox* processor_box () const { return _processor_box; }

	/* the strip under the pointer, or null (the editor deletes the selected
	 * processors of its strip while the pointer is over it) */
	static MixerStrip* entered_mixer_strip () { return _entered_mixer_strip; }

	/* The console sections above the input controls (surround, de-esser,
	 * denoiser, gate, compressor, EQ, bus, K-meter). A strip of the strips
	 * pane makes them when it first comes into view (the mixer asks): a
	 * pane of a hundred strips shows a dozen, and these are most of what a
	 * strip holds. Until then it holds their places at their sizes and
	 * shows and hides them as it would the sections, so that the strip
	 * lays out, and answers the mixer, as a made one does. Other strips
	 * make them at once. */
	bool sections_made () const { return _sections_made; }
	void make_sections ();

	/* the sections, for the mixer and tests (made on this ask) */
	PraxelEQCanvas* eq_canvas () { make_sections (); return _eq; }
	PraxelCompCanvas* comp_canvas () { make_sections (); return _comp; }
	PraxelGateCanvas* gate_canvas () { make_sections (); return _gate; }
	PraxelSrndCanvas* surround_canvas () { make_sections (); return _surround; }
	PraxelDeEsserCanvas* deesser_canvas () { make_sections (); return _deesser; }
	PraxelDenoiserCanvas* denoiser_canvas () { make_sections (); return _denoiser; }
	PraxelBusCanvas* bus_canvas () { make_sections (); return _bus; }
	Praxel_K_Canvas* k_meter_canvas () { make_sections (); return _k_meter; }
	PraxelSwitcherCanvas* switcher_canvas () const { return _switcher; }
	PraxelStripPannerCanvas* panner_canvas () const { return _panner; }
	PraxelStripSlateCanvas* slate_canvas () const { return _slate; }
	PraxelStripFaderCanvas* fader_canvas () const { return _fader; }
	Gtk::EventBox& eq_box () { make_sections (); return _eq_box; }
	Gtk::EventBox& comp_box () { make_sections (); return _comp_box; }
	Gtk::EventBox& gate_box () { make_sections (); return _gate_box; }
	Gtk::VBox& controls_section () { return _controls; }
	/* the least height the input controls can do with */
	int controls_minimum ();
	/* the canvas shown in a style holder (the EQ, compressor, gate box) */
	static Gtk::Widget* held (Gtk::EventBox&);

private:
	/* the route operations menu (rename, colour, comments, routing, ...) */
	void fill_route_ops_menu (Gtk::Menu_Helpers::MenuList&) override;
	static MixerStrip* _entered_mixer_strip;
	bool mixer_strip_enter_event (GdkEventCrossing*);
	bool mixer_strip_leave_event (GdkEventCrossing*);
	void handle_reflector (ZELT::ID, int message, std::string const&);
	bool strip_button_press (GdkEventButton*);
	void connect_style (std::shared_ptr<VELMOR::AutomationControl>, void (MixerStrip::*) ());
	/* the console inserts of the route asked to show or toggle their view:
	 * the mixer shows or toggles that section on all its strips */
	void connect_strip_views ();
	ZELT::ScopedConnectionList _strip_view_connections;
	/* shows `chosen` in the style holder, `other` (null: not made yet) hidden */
	void set_style (Gtk::EventBox&, Gtk::Widget& chosen, Gtk::Widget* other);
	/* the Qurn-style canvas of a pair, made on its first choice */
	template <typename C> C& styled (C*&);
	/* the mixer's page is on the screen (what a section made late is told) */
	bool _sections_on_screen = true;
	void show_panner_area_if_sending ();
	void add_level_meter_item_point (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&, VELMOR::MeterPoint);
	void add_level_meter_item_type (Gtk::Menu_Helpers::MenuList&, Gtk::RadioMenuItem::Group&, std::string const&, VELMOR::MeterType);
	void set_meter_point (VELMOR::MeterPoint);
	void set_meter_type (VELMOR::MeterType);
	bool _meter_menu_building = false;
	ZELT::ScopedConnection _level_meter_connection;
	bool _had_surround_send = false;
	std::unique_ptr<RouteGroupMenu> _group_menu;
	GainMeter* _send_gain;
	ControlSlaveUI* _control_slave_ui = nullptr;
	Gtk::Table _master_volume_table;
	Gtk::Widget* _volume_control = nullptr;
	VelmorWidgets::VelmorButton* _loudness_button = nullptr;
	std::unique_ptr<Gtk::Menu> _volume_menu;
	ZELT::ScopedConnection _config_connection;
	void build_master_volume ();
	VelmorWidgets::VelmorButton* _midi_input;
	ZELT::ScopedConnection _midi_input_connection;
	ZELT::ScopedConnection _send_connection;
	void drop_send ();

	ProcessorBox* _processor_box;
	Mixer_UI& _mixer;
	bool _in_mixer;
	bool _embedded = false;
	/* -1 until the first width, then Wide */
	int _strip_width;
	void* _strip_width_owner;
	sigc::connection _ui_connection;
	ZELT::ScopedConnectionList _strip_connections;
	ZELT::ScopedConnectionList _style_connections;

	Gtk::VBox _vbox;
	Gtk::VBox _processor_place;
	/* the processor list's own height when last laid out, and the idle that
	 * sizes the strip for it */
	int _processor_list_height = -1;
	sigc::connection _processor_rows_idle;
	Gtk::EventBox _eq_box;
	Gtk::EventBox _comp_box;
	Gtk::EventBox _gate_box;
	/* the places of the sections without a second style */
	Gtk::VBox _surround_box;
	Gtk::VBox _deesser_box;
	Gtk::VBox _denoiser_box;
	Gtk::VBox _bus_box;
	Gtk::VBox _k_meter_box;
	bool _sections_made = false;
	/* a section's place and the section (null: not made yet) shown or hidden together */
	static void show_section (Gtk::Widget& place, Gtk::Widget* section, bool);
	/* the sizes of the places while the sections are not made */
	void size_section_places (float scale);
	Gtk::VBox _controls;
	Gtk::HBox _rec_row;
	Gtk::HBox _input_button_box;
	Gtk::TextView _comment_view;
	VelmorWidgets::Frame* _comments_frame = nullptr;
	/* under the fader: the gain entry and the peak display */
	Gtk::Table _gain_peak_table;
	bool _gain_peak_spared = false;
	Gtk::Table _bottom;
	Glib::RefPtr<Gtk::SizeGroup> _io_row_size_group;
	VelmorWidgets::VelmorButton* _group_button;
	VelmorWidgets::VelmorButton* _name_button = nullptr;
	IOButton* _input_button = nullptr;
	IOButton* _output_button = nullptr;
	PannerUI* _panner_area = nullptr;
	ZELT::ScopedConnectionList _io_connections;

	PraxelSrndCanvas* _surround;
	PraxelDeEsserCanvas* _deesser;
	PraxelDenoiserCanvas* _denoiser;
	PraxelGateCanvas* _gate;
	/* the Qurn styles: null until a route chooses them */
	PraxelGateQurnCanvas* _gate_qurn;
	PraxelCompCanvas* _comp;
	PraxelCompQurnCanvas* _comp_qurn;
	PraxelEQCanvas* _eq;
	PraxelEQQurnCanvas* _eq_qurn;
	PraxelBusCanvas* _bus;
	Praxel_K_Canvas* _k_meter;
	PraxelSwitcherCanvas* _switcher;
	PraxelStripPannerCanvas* _panner;
};
