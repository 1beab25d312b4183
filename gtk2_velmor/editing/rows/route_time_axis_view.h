#pragma once

/* The row of a track or bus: the header with record, mute, solo,
 * playlist and automation buttons, the gain slider and a level meter, the
 * track's lane (its stream view), the layer display, the height and the
 * per-row GUI properties under "rtav <route id>". GUI thread only. The row
 * owns its lane, its automation rows (children) and its menus; the route
 * is the engine's. */

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/menushell.h>

#include "widgets/fastmeter.h"
#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"

#include "velmor/mixer/route.h"

#include "strips/meters/gain_meter.h"
#include "strips/meters/level_meter.h"
#include "strips/route/route_ui.h"

#include "editing/rows/stream_view.h"
#include "editing/rows/time_axis_view.h"

namespace VELMOR {
class Track;
}
class AutomationLine;
class LazyCommand;
class AutomationTimeAxisView;
class RegionView;

/* What the rows of tracks, busses and VCAs share: finding their automation
 * rows by control. */
class StripableTimeAxisView : public TimeAxisView
{
public:
	StripableTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	std::shared_ptr<VELMOR::Stripable> stripable () const override = 0;

	/* The automation row of a control, by the control's id; none when the
	 * row has no such child. */
	virtual std::shared_ptr<AutomationTimeAxisView> automation_child (ZELT::ID const& ctrl_id) const;
	/* The line of a child row by the id that stands for its list. The
	 * engine's automation lists carry no id of their own; their control's id
	 * names them. */
	virtual std::shared_ptr<AutomationLine> automation_child_by_alist_id (ZELT::ID const&) const;

protected:
	VelmorCanvas::Canvas& _canvas;
};

/* The route's buttons (mute, solo, record) and their gestures come from
 * RouteUI, the base of every view of a route. */
class RouteTimeAxisView : public RouteUI, public StripableTimeAxisView
{
public:
	RouteTimeAxisView (PublicEditor&, VELMOR::Session*, VelmorCanvas::Canvas&);
	~RouteTimeAxisView () override;

	/* once, after construction: the header's buttons, the lane of a
	 * track and the route's automation rows */
	void set_route (std::shared_ptr<VELMOR::Route>) override;
	/* M and S, or P or A while solo listens before or after the fader; a
	 * solo-safe route's solo button looks insensitive */
	void set_button_names () override;
	/* a frozen track's playlist button does nothing */
	void map_frozen () override;
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;
	/* the track number moves to the inactive panel and back */
	void route_active_changed () override;
	/* not while the route is inactive or the track record-armed */
	bool can_edit_name () const override;
	void set_selected (bool) override;

	using RouteUI::route;
	using RouteUI::track;
	using RouteUI::is_track;
	std::shared_ptr<VELMOR::Stripable> stripable () const override { return _route; }
	/* a console mix bus keeps whether the editor shows it in a flag of its own */
	bool marked_for_display () const override;
	bool set_marked_for_display (bool) override;
	std::string state_id () const override;
	uint32_t color () const override;

	std::shared_ptr<VELMOR::Playlist> playlist () const override;
	StreamView* view () const override { return _view; }
	int layer_display () const override;
	void set_layer_display (StreamView::LayerDisplay d);
	/* the row's selected regions into one compound region, recorded into the
	 * open undo step; the new region's view, or null (editor_combine.cc) */
	RegionView* combine_regions ();
	/* the row's selected compound regions into their parts, recorded into
	 * the step (opened only when a compound is taken apart) */
	void uncombine_regions (LazyCommand&);
	void toggle_layer_display ();
	/* "Scale...": the route's own key in the "Scale Editor" */
	void edit_scale ();

	void set_height (uint32_t h, TrackHeightMode m = OnlySelf, bool from_idle = false) override;
	void set_samples_per_pixel (double) override;
	/* the time-stretch box, made on first use and kept: from start to the
	 * sample before end, over the band of `layer` of `layers` */
	void show_timestretch (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int layers, int layer) override;
	void hide_timestretch () override;
	VelmorCanvas::Rectangle* timestretch_box () const { return timestretch_rect; }
	void set_selected_regionviews (RegionSelection&) override;
	/* the selection's time ranges cut or copied out of the track's
	 * playlist into the editor's cut buffer (a cut rippling when the edit
	 * mode says so), the change added to the open undo step */
	void cut_copy_clear (Selection&, Editing::CutCopyOp) override;
	void get_regionviews_at_or_after (Temporal::timepos_t const&, RegionSelection&) override;
	void _get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                       std::list<Selectable*>& results, bool within) override;
	void get_inverted_selectables (Selection&, std::list<Selectable*>& results) override;
	/* renames the route: the edges trimmed; an empty name, or one its
	 * ports cannot take, refused with a message */
	bool name_entry_changed (std::string const&) override;
	void build_display_menu () override;
	/* a kind of row's own entries of the display menu, after "Height" */
	virtual void append_extra_display_menu_items () {}
	/* entries that go with the route's scale, after "Scale..." */
	virtual void add_scale_related_menu_items (Gtk::Menu_Helpers::MenuList&) {}
	/* the lane attaches to the playlist's regions once the editor is idle */
	void first_idle () override;

	/* the header's style name, selected or not (by kind and active state) */
	std::string const& header_style_name (bool selected) const { return selected ? controls_base_selected_name : controls_base_unselected_name; }
	/* the header's panel of an inactive route, and its controls */
	Gtk::Table const& inactive_panel () const { return inactive_table; }
	Gtk::Table const& header_controls () const { return controls_table; }
	/* the playlist button's tooltip: the take of the route's group when
	 * the group selects together and the playlist is one of its takes,
	 * else the playlist's name (markup) */
	void update_playlist_tip ();

	/* the header's own controls (the route's buttons are RouteUI's) */
	VelmorWidgets::VelmorButton playlist_button;
	VelmorWidgets::VelmorButton automation_button;
	VelmorWidgets::VelmorButton route_group_button;
	/* the track's number, while the session shows track numbers */
	VelmorWidgets::VelmorButton number_label;
	/* a click on the group button: with the primary modifier the route
	 * leaves its group, otherwise the group menu for the route pops up */
	bool route_group_click (GdkEventButton*);
	/* the track's place among the session's tracks (1 for the first); 0
	 * for a bus */
	int64_t track_number () const;
	/* the automation menu (shown lanes, "Processor automation", the
	 * route's own lanes) made anew */
	virtual void build_automation_action_menu (bool for_selection);
	Gtk::Menu* automation_menu () const { return automation_action_menu; }
	VelmorWidgets::SliderController* gpm_gain_slider () const { return &gain_meter.gain_fader (); }
	/* a bar per metered channel, as long as the row is high */
	LevelMeterHBox* level_meter () const { return &const_cast<GainMeterBase&> (gain_meter).level_meter_widget (); }

	/* one step of the header's level meter, while it is mapped and the row
	 * lies in the editor's view */
	void update_meter ();
	/* the meter's bars laid out for the row's height and the route's
	 * channels, or hidden while "show-track-meters" is off */
	void reset_meter ();
	/* the meter's bars hidden, their held peak forgotten */
	void hide_meter ();
	/* the route's meter moved: its bars laid out again, the rows too while
	 * meters show, and its held peak forgotten */
	void meter_changed ();
	/* the route's inputs or outputs changed: the bars follow the meter's
	 * channels and the rows are laid out again */
	void io_changed ();

	/* The row of the gain automation (always there, hidden until shown). */
	std::shared_ptr<AutomationTimeAxisView> gain_automation_row () const { return gain_track; }
	void show_gain_automation (bool);

	/* What of this route can be automated, in the order of the automation
	 * menu: fader, trim, mute, pan, then every automatable parameter of
	 * each plug-in and of the surround send, in the route's processor order
	 * (`group` is the processor's name, empty for the route's own
	 * controls). */
	struct AutomatableParameter {
		std::string name;
		std::string group;
		std::shared_ptr<VELMOR::AutomationControl> control;
		/* the processor the parameter is of; null for the route's own */
		std::shared_ptr<VELMOR::Processor> processor = std::shared_ptr<VELMOR::Processor> ();
	};
	std::vector<AutomatableParameter> automatable_parameters () const;

	/* A processor's sub-menu of the automation menu holds its parameters
	 * straight from page_min_count of them up in pages ("Parameters 1 -
	 * 32", ...) of page_size, the last taking what remains: for `count`
	 * parameters, the page of each (from 0), and each page's first and last
	 * number (from 1). Empty when the sub-menu is not paged. */
	static const int page_size = 32;
	static const int page_min_count = 38;
	struct ParameterPage {
		int first;
		int last;
	};
	static std::vector<ParameterPage> parameter_pages (int count);

	/* The automation row of a control of this route, made on first use. */
	std::shared_ptr<AutomationTimeAxisView> automation_row (std::shared_ptr<VELMOR::AutomationControl> const&);
	void show_automation (std::shared_ptr<VELMOR::AutomationControl> const&, bool yn);
	/* The panner's lanes, for audio and MIDI rows alike: each made on need
	 * (its parameter has automation, a mode other than Manual or a lane
	 * saved shown), every one made and shown with `show`; the lanes of
	 * parameters the route's panner no longer automates go. */
	void ensure_pan_views (bool show);
	/* f on every selected route row, then on this one when it is not
	 * among them (and_this_one) */
	void for_each_selected_row (std::function<void (RouteTimeAxisView&)> f, bool and_this_one = true);
	/* with apply_to_selection, on every selected row (and this one) */
	virtual void show_all_automation (bool apply_to_selection = false);
	virtual void show_existing_automation (bool apply_to_selection = false);
	virtual void hide_all_automation (bool apply_to_selection = false);

	/* Lanes shown by a touch of their control: emitted with true, every row
	 * hides what its last touch showed; with false, it only forgets. */
	static sigc::signal<void, bool> signal_ctrl_touched;

protected:
	/* Ctrl+Shift: the rows' selection cleared when this row is in it, else
	 * every visible lane selected; otherwise set, toggle or extend as the
	 * modifiers say, and the editor's mixer strip shows this route */
	void selection_click (GdkEventButton*) override;
	void playlist_click ();
	void automation_click ();
	/* rows of the automation menu that a kind of track adds at its end;
	 * for_selection: the menu speaks for the editor's selected rows */
	virtual void add_automation_menu_items (Gtk::Menu&, bool /*for_selection*/ = false) {}
	void build_automation_rows ();
	void processors_changed ();
	/* the instrument plug-in's own MIDI names followed: the patch selector
	 * shows them again when the plug-in says they changed */
	void follow_instrument_names ();
	void reread_midnam ();
	void drop_instrument_ref ();
	void update_track_number_visibility ();
	void label_view ();

	StreamView* _view;
	Gtk::HBox gain_meter_box;
	/* the header's fader and level meter */
	GainMeterBase gain_meter;
	/* the bars' width: a lone channel's wider */
	int _meter_width = 3;
	void update_meter_width ();
	/* a click on the bars: theirs, but for the right button's header menu */
	bool meter_button_release (GdkEventButton*);
	/* a release on the fader: the right button's is the header menu's */
	bool fader_button_release (GdkEventButton*);
	/* the row was out of the editor's view at the meter's last step */
	bool _meter_off_screen = false;
	Gtk::Menu* automation_action_menu;
	sigc::connection meter_connection;
	sigc::connection show_meters_connection;
	std::vector<sigc::connection> meter_look_connections;
	ZELT::ScopedConnectionList row_connections;
	/* to the instrument plug-in whose names are followed */
	ZELT::ScopedConnectionList instrument_connections;
	VelmorCanvas::Rectangle* timestretch_rect = nullptr;
	sigc::connection timestretch_colors_connection;
	void timestretch_color_handler ();
	/* the name of the track's playlist, for the playlist button's tip */
	ZELT::ScopedConnection playlist_connection;
	std::shared_ptr<AutomationTimeAxisView> gain_track;
	std::unique_ptr<class RouteGroupMenu> route_group_menu;
	int _number_char_width = 0;

	/* showing the lane of a touched control (route_time_axis_touch.cc) */
	void watch_touched_controls ();
	void show_touched_automation (std::weak_ptr<ZELT::Controllable>);
	void maybe_hide_automation (bool hide, std::vector<std::weak_ptr<VELMOR::AutomationControl>> const&);
	/* The automation rows that the last touch of a control showed: hidden again
	 * at the next touch, the connection dropped with the row. */
	struct TouchHide {
		sigc::connection c;
		~TouchHide () { c.disconnect (); }
	} touch_hide;
};
