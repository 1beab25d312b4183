#pragma once

/* Mixer_UI: the mixer tab. One console strip per track and bus of the
 * session in presentation order, the mix busses in their own pane, the VCA
 * masters in another, the master strip at the right; a sidebar with the
 * strip list ("Show" and "Strips": hide and reorder strips) and the twelve
 * mixer scenes. It keeps the mask of strip elements the section switches
 * show, the spill (the strips of one VCA or bus only), the "Mixer" actions
 * acting on the selected strips, its saved state ("Mixer" node) and writes
 * a picture of all strips to a PNG file. GUI thread only. */

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/treestore.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>
#include <sigc++/signal.h>

#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"
#include "zelt/unwinder.h"

#include "velmor/plugins/plugin.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "widgets/containers.h"
#include "widgets/misc_widgets.h"

#include "strips/console/praxel_strip.h"
#include "shared_widgets/strip_width.h"

class XMLNode;
class FoldbackStrip;
class PluginSelector;
class AxisView;
class AxisViewProvider;
class ProcessorSelection;
class RouteProcessorSelection;
class MixerActions;
class MixerGroupList;
class MixerGroupTabs;
class MixerPaneScroller;
class MixerPluginList;
class MixerPropertiesPane;
class MixerScenes;
class MixerBusColumns;
class MixerStripList;
class MixerStripPanes;
class MixerTemplateList;
class PraxelSectionCanvas;
class MixerStrip;
class MonitorSection;

namespace VELMOR {
class AutomationControl;
class MixerScene;
class PluginInfo;
class RouteGroup;
class Route;
class Stripable;
class VCA;
}

namespace VelmorWidgets {
class MetaButton;
class Tabbable;
class VelmorButton;
}

class ControlSlaveUI;
class SelectionPropertiesBox;
class SurroundStrip;
class VCAMasterStrip;
// The mixer: made once on first use (instance) and shown by the mixer page;
// the session is handed over with set_session. GUI thread only; engine changes
// reach it through the GUI event loop.
class Mixer_UI : public VELMOR::SessionHandlePtr, public sigc::trackable
{
public:
	// the console elements of the strips, by bit number in visible_elements
	enum StripElemVis {
		ElemCtrl = 0,
		ElemBus = 1,
		ElemEQ = 2,
		ElemComp = 3,
		ElemGate = 4,
		ElemSrnd = 5,
		ElemDeEss = 6,
		ElemDenoise = 7,
	};

	/* The one mixer. Its strips are made when the mixer is first shown or
	 * first asked for here, not when it is given a session. */
	static Mixer_UI* instance ();
	/* The one mixer, its strips left waiting: for what needs the mixer's
	 * own parts (its selections, its plug-in selector), not its strips. */
	static Mixer_UI* instance_without_strips ();
	~Mixer_UI () override;

	/* the tab's contents */
	Gtk::Widget& contents () { return _contents; }
	/* the sidebar (strip list, groups, plug-ins, templates, scenes): at the
	 * left of the contents until the mixer page takes it into its right
	 * side; shown while "ToggleMixerList" is active */
	Gtk::Widget& sidebar () { return _sidebar; }
	/* the properties of the selected strip's route, below the strips: the
	 * mixer page's bottom side, shown while "ToggleMixerProps" is active */
	Gtk::Widget& properties_row () { return _properties_scroller; }
	SelectionPropertiesBox& properties_box () const { return *_properties_box; }
	/* the properties pane is asked for and its page side shows */
	bool properties_pane_shown () const;
	/* the panes of the strips and of the mix busses */
	Gtk::ScrolledWindow& strip_scroller () { return _strip_scroller; }
	Gtk::ScrolledWindow& praxel_scroller () { return _praxel_scroller; }
	Gtk::Widget& vca_pane () { return _vca_pane; }
	Gtk::ScrolledWindow& vca_scroller () { return _vca_scroll_area; }
	VelmorWidgets::Pane& strip_pane () { return _strip_pane; }
	/* where the divider between the strips and the mix busses sits, as a
	 * fraction of the pane's width (while the mix busses show; room the
	 * strips pane's strips do not use may go to the mix busses) */
	float strip_pane_position () const { return _strip_pane_pos; }
	void set_strip_pane_position (float);

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;
	/* a session option changed: the group tabs follow "show-group-tabs" */
	void parameter_changed (std::string const&);

	/* the "Mixer" node's properties, and reading them back */
	void add_state (XMLNode&) const;
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* bit n set while element n is shown */
	uint64_t visible_elements () const { return _visible; }
	/* shows or hides one element; at most `num_allowed_strip_elems` show,
	 * others go from the highest element down. `third`: only clear */
	void switch_strip_elem (int element, bool on, bool third = false);
	void toggle_strip_elem (int element);
	// How many elements fit the window's height, or the "number of strip
	// elements" option when that is set and smaller.
	float num_allowed_strip_elems () const;
	// Tells every strip to show the elements now visible, then refits.
	void sync_rui_visibility ();
	/* the mixer's page was attached, detached, shown or hidden: the strips
	 * show their elements again */
	void tabbable_state_change (VelmorWidgets::Tabbable&);
	/* the own window's title: session, unsaved changes, "Mixer" */
	void update_title ();
	/* The own window shown with all it holds: the group tabs as the
	 * session has them again, each strip's width applied again, and the
	 * keyboard on the empty strip area. */
	void own_window_shown ();
	/* The own window full screen and back (nothing in the main window's
	 * tabs); `maximised` while it is. */
	void maximise_mixer_space ();
	void restore_mixer_space ();
	bool maximised () const { return _maximised; }
	/* The height the strips' input controls get (0: a full section's).
	 * When the window is too short for whole strips the controls give up
	 * their spare room first, so the fader, the VCA and group buttons stay
	 * in view instead of scrolling off at the bottom. */
	int controls_height () const { return _controls_height; }
	/* fits the strips to the panes' height once the toolkit is idle */
	void queue_fit_strips ();
	// A strip element's button asked for its element's visibility to flip.
	void HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string);

	// Shows only the strips of the given stripable's spill (a VCA's slaves, or
	// the routes feeding a bus directly), or ends the spill with none. Emits
	// signal_spill_change; the spill ends by itself when the stripable goes.
	void show_spill (std::shared_ptr<VELMOR::Stripable>);
	// true for the one being spilled; with none, true while nothing is spilled
	bool showing_spill_for (std::shared_ptr<VELMOR::Stripable>) const;
	std::shared_ptr<VELMOR::Stripable> spilled () const { return _spilled.lock (); }
	// emitted with the new spilled stripable (empty when the spill ended)
	sigc::signal<void, std::shared_ptr<VELMOR::Stripable>> signal_spill_change;

	/* strips */
	// the route's strip, or nullptr
	MixerStrip* strip_by_route (std::shared_ptr<VELMOR::Route>) const;
	std::list<MixerStrip*> const& strips () const { return _strips; }
	FoldbackStrip* foldback_strip () const { return _foldback_strip; }
	MixerGroupTabs* group_tabs () const { return _group_tabs.get (); }
	/* the processor clipboard the strips' processor lists share, and the
	 * plug-in selector they add plug-ins with (made on first use) */
	ProcessorSelection& processor_selection ();
	/* the strips selected in the mixer (mixer and VCA strips) with the
	 * processors selected in them; the strips follow the session's selection */
	RouteProcessorSelection& strip_selection () { return *_selection; }
	/* the mixer's strip of a stripable (a route's or a VCA's), or null */
	AxisView* axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable>) const;
	PluginSelector* plugin_selector ();
	/* the strip of the surround master (null without one) and its section */
	SurroundStrip* surround_strip () const { return _surround_strip; }
	PraxelSectionCanvas* surround_master_canvas () const;
	/* the monitor route's output strip, inside the monitor section (none
	 * while the session has no monitor bus) */
	PraxelSectionCanvas* monitor_canvas () const;
	MonitorSection& monitor_section () const { return *_monitor_section; }
	Gtk::VBox& monitor_column () { return _monitor_column; }
	/* the feet of the master, monitor and surround columns, as high as the
	 * strips' scroll bar below them: shown while the bottom pane is not */
	void showhide_bottom_spacers (bool yn);
	VelmorWidgets::VelmorScalingSpacer& master_spacer () { return _master_spacer; }
	VelmorWidgets::VelmorScalingSpacer& monitor_spacer () { return _monitor_spacer; }
	VelmorWidgets::VelmorScalingSpacer& surround_spacer () { return _surround_spacer; }
	VelmorWidgets::VelmorButton& mon_button () const { return *_mon_button; }
	/* the VCA pane's toggle above the master */
	VelmorWidgets::VelmorButton& vca_pane_toggle () const { return *_vca_pane_toggle; }
	/* the mix bus pane, VCA pane and monitor section toggles above the master */
	Gtk::HBox& pane_toggles () { return _pane_toggles; }

	/* the monitor section, foldback strip and surround master toggles */
	void toggle_monitor_section ();
	void showhide_monitor_section (bool);
	void monitor_section_attached ();
	void monitor_section_detached ();
	void monitor_section_going_away ();
	bool mon_button_press (GdkEventButton*);
	/* asks to add the monitor section once the button's own click is over */
	bool ask_for_monitor_section (bool was_shown);
	Gtk::Menu* mon_button_menu () const { return _mon_menu; }
	void toggle_foldback_strip ();
	void showhide_foldback_strip (bool);
	void toggle_surround_master ();
	void sync_surround_action ();
	/* the strips shown in the strip pane, left to right */
	std::vector<MixerStrip*> shown_strips () const;
	// Takes the strip out of the list and the pane; it is deleted on the next idle
	// pass (its route is going).
	void remove_strip (MixerStrip*);
	/* button 1 on a strip: a selected one, with the primary modifier, leaves
	 * the selection; without, it becomes the only one of several. One not
	 * selected joins with its group (primary modifier), extends the selection
	 * to it (range modifier) or becomes the only one */
	void strip_clicked (MixerStrip*, guint modifier_state);
	void extend_strip_selection_to (MixerStrip*);
	// every strip to the width; `save` marks it as the strip's own choice
	void set_strip_width (Width, bool save);

	/* the strip list: row order is the display order */
	Gtk::TreeView& strip_list ();
	void redisplay_track_list ();
	void sync_presentation_info_from_treeview ();
	void sync_treeview_from_presentation_info (ZELT::PropertyChange const&);
	/* shows or hides the strip of a stripable as the "Show" box does */
	void set_strip_shown (std::shared_ptr<VELMOR::Stripable>, bool);
	/* every ordinary and mix bus strip, or those of one kind (0 all, 1
	 * audio tracks, 2 busses, 3 MIDI tracks), shown or hidden */
	void set_all_strips_visibility (bool);
	void set_all_audio_midi_visibility (int kind, bool);
	/* the strip list's context menu and presses */
	Gtk::Menu* build_track_menu ();
	bool track_display_button_press (GdkEventButton*);
	/* the strips pane scrolled so that the stripable's strip shows whole */
	void move_stripable_into_view (std::shared_ptr<VELMOR::Stripable>);
	/* moves a row of the strip list and writes the order to the engine */
	void move_strip_row (int from, int to);

	/* the sidebar's route group list: "Show" and the editable name */
	Gtk::TreeView& group_list ();
	/* the group list: presses (menus), the order of its rows, switches */
	bool group_display_button_press (GdkEventButton*);
	void route_group_row_deleted ();
	void activate_all_route_groups ();
	void disable_all_route_groups ();
	void remove_selected_route_group ();
	void route_groups_changed ();
	void set_group_shown (VELMOR::RouteGroup*, bool);

	/* Raised while many strips come at once (strips loaded from a file), so
	 * that they are packed, ordered and grouped once, afterwards: the strips
	 * are not packed again (redisplay_track_list does nothing), the strip
	 * list's row order is not written to the engine, and the route group
	 * list's row changes are not the user's, as while it is filled again.
	 * StripsArriving holds the first two for its life, GroupRebuild the
	 * third; whoever holds them packs the strips and fills the group list
	 * again (the group list's rebuild flag still raised as it is filled). */
	bool track_list_redisplay_suppressed () const { return _no_track_list_redisplay; }
	bool track_reorder_ignored () const { return _ignore_track_reorder; }
	bool group_rebuild_in_progress () const { return _in_group_rebuild_or_clear; }
	/* the strip list's two flags raised while it lives, and as they were
	 * again on every way out */
	class StripsArriving
	{
	public:
		explicit StripsArriving (Mixer_UI& m)
			: _redisplay (m._no_track_list_redisplay, true)
			, _reorder (m._ignore_track_reorder, true)
		{
		}

	private:
		ZELT::Unwinder<bool> _redisplay;
		ZELT::Unwinder<bool> _reorder;
	};
	/* the group list's rebuild flag raised while it lives, and as it was
	 * again on every way out */
	class GroupRebuild
	{
	public:
		explicit GroupRebuild (Mixer_UI& m)
			: _groups (m._in_group_rebuild_or_clear, true)
		{
		}

	private:
		ZELT::Unwinder<bool> _groups;
	};
	void set_sidebar_page (int);
	/* the two choosers above the sidebar's pages: the plug-in list's four
	 * modes, then "Tracks", "Groups" and "Strip FX"; each chooser marks the
	 * page shown (the plug-in list's mode on its page) */
	VelmorWidgets::MetaButton& sidebar_pager (int n) const { return n == 1 ? *_sidebar_pager_1 : *_sidebar_pager_2; }
	Gtk::Notebook& sidebar_pages () { return _sidebar_pages; }
	void add_sidebar_page (std::string const& name, std::string const& tip, Gtk::Widget& page);
	void update_sidebar_pagers (unsigned int page);

	/* the sidebar's plug-in list: favourites (in the user's order),
	 * recently used, most used, or a search of all */
	enum PluginListMode {
		FavoritePlugins,
		RecentPlugins,
		TopTenPlugins,
		SearchAllPlugins,
	};
	enum ProcessorPosition {
		InsertTop,
		InsertPreFader,
		InsertPostFader,
		InsertEnd,
	};
	void set_plugin_list_mode (PluginListMode);
	PluginListMode plugin_list_mode () const;
	void refill_favorite_plugins ();
	Gtk::TreeView& plugin_list ();
	// the plug-in list's context menu last popped up (null before the first)
	Gtk::Menu* plugin_list_menu () const;
	/* the empty area after the strips: a favourite instrument dropped there
	 * gets a new MIDI track */
	Gtk::EventBox& strip_pane_filler () { return _strip_pane_filler; }
	Gtk::Entry& plugin_search_entry ();
	/* adds the plug-in of a row to every selected strip */
	void add_favorite_processor (std::shared_ptr<VELMOR::PluginInfo>, ProcessorPosition);
	/* the same with one of the plug-in's user presets loaded (none: as it comes) */
	void add_favorite_processor (std::shared_ptr<VELMOR::PluginInfo>, ProcessorPosition, VELMOR::Plugin::PresetRecord const&);
	/* removes a user preset of a plug-in (the list follows) */
	void delete_preset (std::shared_ptr<VELMOR::PluginInfo>, VELMOR::Plugin::PresetRecord const&);
	/* drops of a plug-in ("type\nunique id\npreset"): on the list it
	 * becomes a favourite (false when it is unknown); on the empty strip
	 * area an instrument gets a new MIDI track (how many were asked for) */
	bool favorite_dropped (std::string const& text);
	int instruments_dropped (std::string const& text);
	/* the favourites' order, kept in the plug-in order file */
	void save_plugin_order_file ();

	/* the sidebar's strip templates: applied to the selected strips */
	Gtk::TreeView& template_list ();
	MixerTemplateList& template_page () { return *_templates; }
	void strip_templates_changed ();
	/* only a template of the list is applied; false when nothing was */
	bool apply_strip_template (std::string const& path);

	/* clears the mixer's strip selection (the session's selection of
	 * tracks and busses) */
	void select_none ();
	/* every strip's processor selection emptied, the strips stay selected */
	void deselect_all_strip_processors ();
	/* the program's Escape, wherever it was pressed: no strip and no
	 * processor stays selected */
	void escape ();

	/* the "Mixer" actions */
	void solo_action ();
	void mute_action ();
	void rec_enable_action ();
	void step_gain_up_action ();
	void step_gain_down_action ();
	void unity_gain_action ();
	void copy_processors ();
	void cut_processors ();
	void paste_processors ();
	void delete_processors ();
	void select_all_processors ();
	void toggle_processors ();
	void select_next_strip ();
	void select_prev_strip ();
	void ab_plugins ();
	/* the selected strips' routes assigned to, or taken from, a VCA */
	void do_vca_assign (std::shared_ptr<VELMOR::VCA>);
	void do_vca_unassign (std::shared_ptr<VELMOR::VCA>);
	/* MIDI input of the MIDI tracks among the targets; the last one
	 * visited decides */
	void toggle_midi_input_active (bool flip_others);
	/* flips one monitoring choice on each target route: with `second`
	 * every route gets the new value, with `first` the group's sharing is
	 * inverted */
	void toggle_monitor_action (VELMOR::MonitorChoice, bool first, bool second);
	/* one strip step of the strips pane */
	void scroll_left ();
	void scroll_right ();
	bool on_strip_scroll_event (GdkEventScroll*);
	/* one VCA step of the VCA pane, one slot step of the mix busses' pane */
	void vca_scroll_left ();
	void vca_scroll_right ();
	void zp_scroll_left ();
	void zp_scroll_right ();
	/* the pane of the VCAs, or of the mix busses, scrolled so that the
	 * VCA's or the bus's strip shows whole */
	void move_vca_into_view (std::shared_ptr<VELMOR::Stripable>);
	void move_praxel_into_view (std::shared_ptr<VELMOR::Stripable>);
	/* presses and releases on the empty strip area */
	bool strip_scroller_button_event (GdkEventButton*);
	/* the strip under a position of the window's contents, or null */
	MixerStrip* strip_by_x (int x);
	void new_track_or_bus ();
	/* the strips the actions act on: the selected ones */
	std::vector<MixerStrip*> targets () const;

	/* scenes, slot 0 to 11 */
	void store_mixer_scene (int, std::string const& name = std::string ());
	void recall_mixer_scene (int, bool ask, bool selected_only);
	void clear_mixer_scene (int, bool ask);
	void update_scene_buttons ();
	std::string scene_label_text (int) const;
	VelmorWidgets::VelmorButton* scene_button (int i) const;
	// the box around slot i's name label, which takes its clicks
	Gtk::EventBox* scene_label_box (int i) const;

	/* writes all strips side by side to a PNG file; false without a
	 * session or when the file could not be written */
	bool screenshot (std::string const& filename);

	/* fans the outputs of a route's instrument out to new busses or tracks */
	void fan_out (std::weak_ptr<VELMOR::Route>, bool to_busses, bool group);

	/* the 40 ms meter update of the strips */
	void fast_update_strips ();

	/* the VCA assignment row under a VCA's strip, null without one */
	ControlSlaveUI* vca_assign_row (std::shared_ptr<VELMOR::VCA> const&) const;
	/* the strip of a VCA in the VCA pane, null without one */
	VCAMasterStrip* vca_strip (std::shared_ptr<VELMOR::VCA> const&) const;
	/* a button release on a VCA's strip: button 1 selects by the VCA
	 * strips' rules (a selected one, with the primary modifier, leaves the
	 * selection; without, it becomes the only one of several; one not
	 * selected joins with the primary modifier, else is the only one) */
	bool vca_button_release_event (GdkEventButton*, VCAMasterStrip*);
	/* the empty area after the VCA strips: clicks there add channels */
	Gtk::EventBox& vca_pane_filler () { return _vca_pane_filler; }

private:
	Mixer_UI ();
	void build_window ();
	void add_stripables (std::list<std::shared_ptr<VELMOR::Stripable>>);
	/* the session's strips, made once the mixer is needed */
	bool _strips_pending = false;
	bool _maximised = false;
	/* the own window while the mixer is in it */
	Gtk::Window* own_window_in_use ();
	/* see track_list_redisplay_suppressed and the two after it */
	bool _no_track_list_redisplay = false;
	bool _ignore_track_reorder = false;
	bool _in_group_rebuild_or_clear = false;
	/* the strips' page is on the screen (as the last tick of the strips'
	 * update found it) */
	bool strips_on_screen () const;
	bool _strips_on_screen = true;
	void make_pending_strips ();
	void add_vca (std::shared_ptr<VELMOR::VCA>);
	void remove_vca_column (VELMOR::Stripable*);
	void clear_strips ();
	void unbind_session ();

public:
	/* asks for the name (and before overwriting a stored scene) */
	void prompt_store_mixer_scene (int);
	void rename_mixer_scene (int);

private:

	uint64_t _visible;
	std::weak_ptr<VELMOR::Stripable> _spilled;
	ZELT::ScopedConnection _spill_gone;
	ZELT::ScopedConnection _reflector;
	ZELT::ScopedConnection _fan_out;
	ZELT::ScopedConnectionList _session_connections;
	ZELT::ScopedConnectionList _stripable_connections;
	sigc::connection _fast_update;
	Width _strip_width;
	bool _show_vca_pane;
	bool _show_praxel_pane;
	bool _show_mixer_list;
	bool _show_mixer_props = true;
	void toggle_mixer_props ();
	MixerStrip* _entered_strip;
	float _fitting_strip_elems;
	bool _spilling;
	/* raised while a click on a strip is handled: the selection it makes
	 * does not scroll the mixer to the first selected strip (the click
	 * scrolls to the clicked one) */
	bool _selecting_by_click = false;
	/* the session's selection changed: the strips follow it and, unless
	 * `scroll` is false, the first selected one is scrolled into view */
	void selection_changed (bool scroll);
	FoldbackStrip* _foldback_strip;
	SurroundStrip* _surround_strip = nullptr;
	ZELT::ScopedConnection _vca_strip_gone;
	Gtk::VBox _surround_column;
	Gtk::VBox _monitor_column;
	VelmorWidgets::VelmorScalingSpacer _master_spacer { 0, 20 };
	VelmorWidgets::VelmorScalingSpacer _monitor_spacer { 0, 1 };
	VelmorWidgets::VelmorScalingSpacer _surround_spacer { 0, 1 };
	Gtk::EventBox _monitor_section_box;
	std::unique_ptr<MonitorSection> _monitor_section;
	std::list<sigc::connection> _tearoff_connections;
	ZELT::ScopedConnection _monitor_gone;
	VelmorWidgets::VelmorButton* _mon_button = nullptr;
	VelmorWidgets::VelmorButton* _vca_pane_toggle = nullptr;
	VelmorWidgets::VelmorButton* _praxel_label = nullptr;
	VelmorWidgets::VelmorButton* _vca_label = nullptr;
	Gtk::Menu* _mon_menu = nullptr;
	Gtk::HBox _pane_toggles;
	bool _show_foldback_strip = true;
	void set_special_route (std::shared_ptr<VELMOR::Route>);
	Gtk::HBox _foldback_box;
	int _last_height;
	void mixer_size_allocate (Gtk::Allocation&);
	int _controls_height = 0;
	sigc::connection _ui_option_connection;
	int _fit_room = -1;
	sigc::connection _fit_idle;
	void sync_praxel_pane ();
	/* the mix busses there are: the slots that hold a strip */
	int praxel_bus_count () const;
	void sync_vca_pane ();

	/* the parts of the mixer in classes of their own */
	friend class MixerActions;
	friend class MixerPaneScroller;
	friend class MixerPropertiesPane;
	friend class MixerScreenshot;
	friend class MixerBusColumns;
	friend class MixerState;
	friend class MixerStripPanes;
	std::unique_ptr<MixerStripList> _strip_list;
	std::unique_ptr<MixerStripPanes> _panes;
	std::unique_ptr<MixerPaneScroller> _scroller;
	std::unique_ptr<MixerBusColumns> _bus_columns;
	std::unique_ptr<MixerPropertiesPane> _properties;
	/* the sidebar's plug-in page */
	std::unique_ptr<MixerPluginList> _plugins;
	std::unique_ptr<MixerTemplateList> _templates;
	ZELT::ScopedConnection _templates_changed;
	std::unique_ptr<MixerGroupList> _groups;
	Gtk::Notebook _sidebar_pages;
	VelmorWidgets::MetaButton* _sidebar_pager_1 = nullptr;
	VelmorWidgets::MetaButton* _sidebar_pager_2 = nullptr;

	std::list<MixerStrip*> _strips;
	/* a VCA's place in the pane: its strip above its assignment row */
	struct VcaColumn {
		std::shared_ptr<VELMOR::VCA> vca;
		Gtk::VBox* box;
		VCAMasterStrip* strip;
		ControlSlaveUI* assign;
	};
	std::list<VcaColumn> _vca_columns;

	/* finds the strips for the selection */
	std::unique_ptr<AxisViewProvider> _strip_finder;
	std::unique_ptr<RouteProcessorSelection> _selection;
	/* while set, no stripable has a strip here (see forget_selected_strips) */
	bool _finding_no_strips = false;
	void forget_selected_strips ();
	std::unique_ptr<PluginSelector> _plugin_selector;

	std::unique_ptr<MixerGroupTabs> _group_tabs;
	Gtk::HBox _contents;
	Gtk::VBox _sidebar;
	Gtk::HBox _properties_row;
	Gtk::ScrolledWindow _properties_scroller;
	SelectionPropertiesBox* _properties_box = nullptr;
	std::unique_ptr<MixerScenes> _scenes;
	std::unique_ptr<MixerActions> _actions;
	/* the strips, then the mix busses; the divider is a fraction of the
	 * width, so it means the same in any window */
	VelmorWidgets::Pane _strip_pane;
	float _strip_pane_pos = 0.8f;
	int _strip_pane_width = -1;
	Gtk::ScrolledWindow _strip_scroller;
	Gtk::VBox _strip_stack;
	Gtk::HBox _strip_row;
	Gtk::EventBox _strip_pane_filler;
	Gtk::VBox _praxel_pane;
	Gtk::ScrolledWindow _praxel_scroller;
	Gtk::HBox _praxel_packer;
	Gtk::EventBox _praxel_slots[12];
	Gtk::EventBox _praxel_filler;
	Gtk::VBox _vca_pane;
	Gtk::ScrolledWindow _vca_scroll_area;
	Gtk::HBox _vca_packer;
	Gtk::EventBox _vca_pane_filler;
	Gtk::VBox _master_column;
	Gtk::EventBox _master_strip_box;
};
