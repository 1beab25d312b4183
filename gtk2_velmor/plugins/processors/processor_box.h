#pragma once

/* A strip's processor list: the processors of one route in signal-flow order
 * (plug-ins, sends, returns, external inserts and the fader), one row each,
 * with selection, reordering and dragging between boxes, a context menu over
 * the "ProcessorMenu" actions, the processor clipboard, adding plug-ins from
 * the plug-in selector and opening the processors' editor windows.
 *
 * GUI thread only. The box changes the route's processors only through the
 * route's add, remove and reorder operations and rebuilds its rows on the
 * route's processors-changed signal. It owns its rows and menus; the
 * processors stay the route's, the clipboard the `ProcessorSelection` it
 * is given (the mixer's strips share one). */

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/actiongroup.h>
#include <gtkmm/box.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/toggleaction.h>
#include <sigc++/signal.h>

#include "zelt/signals.h"

#include "zedor2ezu/dnd_vbox.h"

#include "velmor/mixer/route.h"
#include "velmor/session/session_handle.h"

#include "plugins/selector/plugin_interested_object.h"
#include "plugins/processors/processor_entry.h"
#include "plugins/processors/processor_selection.h"
#include "routing/port_matrix_result.h"
#include "shared_widgets/strip_width.h"

class SendDisplayHost;
class VelmorMessageDialog;
class IOSelectorWindow;
class PluginSelector;
class XMLNode;

namespace Zedor2ezu {
class Bindings;
}

namespace VELMOR {
class Delivery;
class PluginInsert;
class Processor;
class Session;
}

/* Made by the mixer strip (managed, in its processor place), the route
 * properties box, the monitor section, the route parameters window and the
 * cue page's strips; each owns its box. The "ProcessorMenu" actions and key
 * bindings are shared by every box and act on the one the pointer last
 * entered or whose menu opened last (_current_processor_box). Removals and
 * reorders reach the route at once, with no undo step; a reorder the route
 * refuses puts the rows back at idle and says why. */
class ProcessorBox : public Gtk::HBox, public PluginInterestedObject, public VELMOR::SessionHandlePtr
{
public:
	enum ProcessorOperation {
		OpCut,
		OpCopy,
		OpPaste,
		OpDelete,
		OpSelectAll,
		OpDeselectAll,
		OpToggleActive,
		OpAB,
	};

	// get_plugin_selector: asked each time one is needed (the mixer's); parent:
	// the strip whose fader shows aux sends (null for boxes outside a strip)
	ProcessorBox (VELMOR::Session*, std::function<PluginSelector* ()> get_plugin_selector, ProcessorSelection&, SendDisplayHost* parent = nullptr, bool owner_is_mixer = false);
	~ProcessorBox () override;

	/* follows a route's processors (none: empty); when the route drops
	 * its references the rows go and the box lets go of it */
	void set_route (std::shared_ptr<VELMOR::Route>);
	std::shared_ptr<VELMOR::Route> route () const { return _route; }
	/* every row takes the strip's width */
	void set_width (Width);
	Width width () const { return _width; }
	// each row's inline controls shown or hidden again as each control says
	void hide_things ();
	/* the rows made again from the route's processors */
	void redisplay_processors ();

	/* The parent strip's GUI-state id ("strip %1"): rows keep their saved state
	 * under it. Boxes without a parent strip keep none. */
	void set_parent_state_id (std::string const& id) { _parent_state_id = id; }

	/* ---- operations (the actions and the strip call these) */
	/* one operation on the selected rows (select all and none on all);
	 * false only for a delete with nothing selected */
	bool processor_operation (ProcessorOperation);
	// appends the selected rows' processors, in row order
	void get_selected_processors (std::vector<std::shared_ptr<VELMOR::Processor>>&) const;
	// the plug-ins (not the channel strip's own), sends and returns among them go
	// to the clipboard as state; cut also removes them from the route, delete
	// removes every one but the fader (no clipboard). No undo step.
	void copy_processors (std::vector<std::shared_ptr<VELMOR::Processor>> const&);
	void cut_processors (std::vector<std::shared_ptr<VELMOR::Processor>> const&);
	void delete_processors (std::vector<std::shared_ptr<VELMOR::Processor>> const&);
	/* copies of the clipboard's processors, before `before` (none: at the
	 * placement) */
	void paste_processors ();
	void paste_processors (std::shared_ptr<VELMOR::Processor> before);
	/* whether the route took the processors the states make (false when
	 * there were none or the route refused them) */
	bool paste_processor_state (std::vector<XMLNode const*> const& nodes, std::shared_ptr<VELMOR::Processor> before);
	/* both ask first ("Yes, remove them all") */
	void clear_processors ();
	void clear_processors (VELMOR::Placement);
	// asks for a new name for each selected processor in turn
	void rename_processors ();
	/* sends to busses: an aux send (or a foldback send) to `target`, and its removal */
	void choose_aux (std::weak_ptr<VELMOR::Route> target);
	void remove_aux (std::weak_ptr<VELMOR::Route> target);
	// menus of the buses this route may send to (aux), of the foldback buses it
	// may feed and of those it feeds; null when there is none or the route may not
	// send (master, monitor, foldback). Managed: the caller attaches or pops them.
	Gtk::Menu* build_possible_aux_menu ();
	Gtk::Menu* build_possible_listener_menu ();
	Gtk::Menu* build_possible_remove_listener_menu ();
	Gtk::Menu* build_send_target_menu (uint32_t refused, std::function<bool (std::shared_ptr<VELMOR::Route> const&)> const& offered,
	                                   void (ProcessorBox::*act) (std::weak_ptr<VELMOR::Route>));
	void rename_processor (std::shared_ptr<VELMOR::Processor>);
	void select_all_processors ();
	void deselect_all_processors ();
	/* A: every ordinary plug-in bypassed, the route remembering which ran;
	 * B: those back on. Each box keeps its own direction. */
	void ab_plugins ();
	void for_selected_processors (void (ProcessorBox::*method) (std::shared_ptr<VELMOR::Processor>));

	/* ---- adding */
	/* opens the plug-in selector; what it hands back goes in at the placement */
	void choose_plugin ();
	bool use_plugins (SelectedPlugins const&) override;
	// a new external insert at the placement
	void choose_insert ();
	/* a new external send with as many outputs as the master takes (a route
	 * without audio: as it has itself); the routing window of its outputs
	 * opens, and the send goes in at the placement once that window is
	 * accepted (or closed), not when it is cancelled */
	void choose_send ();
	void send_io_finished (PortMatrixResult::Value, std::weak_ptr<VELMOR::Processor>, IOSelectorWindow*);
	IOSelectorWindow* send_routing_window () const { return _send_routing; }
	/* the new send while its routing window is open */
	std::shared_ptr<VELMOR::Processor> processor_being_created () const { return _processor_being_created; }
	// removes a processor from an idle callback (the delete gesture on a row);
	// not the fader or a fixed row; always 0 (the idle is done)
	int idle_delete_processor (std::weak_ptr<VELMOR::Processor>);
	/* where new processors go: an index among the shown processors, -1 for the end */
	void set_placement (int p) { _placement = p; }
	int placement () const { return _placement; }

	/* where a track's disk reader and writer sit (a bus: nothing), and whether
	 * the master's volume is applied at its output or at a custom position */
	void set_disk_io_position (VELMOR::DiskIOPoint);
	void toggle_custom_loudness_pos ();

	/* ---- editors */
	/* an aux send is shown in its strip's fader instead of a window:
	 * shown there, the fader goes back to the route's; true when `p` was
	 * an aux send (handled, with or without a strip) */
	bool edit_aux_send (std::shared_ptr<VELMOR::Processor>);
	// whether a selected row, or p, has an editor: plug-ins (not channel strip
	// sections), sends, returns and inserts; nothing on a frozen track
	bool one_processor_can_be_edited ();
	bool processor_can_be_edited (std::shared_ptr<VELMOR::Processor>);
	/* what the selected rows hold: a stand-in for a plug-in that could not
	 * be loaded, a section of the console strip, a surround send; and
	 * whether some of it can be cut (plug-ins, sends, returns) */
	bool stub_processor_selected () const;
	bool channelstrip_selected () const;
	bool surrsend_selected () const;
	bool can_cut () const;
	/* the processor's window (the plug-in's own editor, or the generic
	 * one), made by its window proxy on first use and kept by it */
	void edit_processor (std::shared_ptr<VELMOR::Processor>);
	void generic_edit_processor (std::shared_ptr<VELMOR::Processor>);
	// shows the plug-in's pin manager (plug-ins only)
	void manage_pins (std::shared_ptr<VELMOR::Processor>);
	static bool plugin_has_own_editor (std::shared_ptr<VELMOR::PluginInsert> const&);
	// window title: "route: plug-in (by maker) [type]" (the maker's e-mail cut,
	// at most 32 bytes of it)
	static std::string generate_processor_title (std::shared_ptr<VELMOR::PluginInsert> const&, std::shared_ptr<VELMOR::Route> const&);

	/* ---- rows */
	typedef Zedor2ezu::DnDVBox<ProcessorEntry> ProcessorDisplay;
	ProcessorDisplay& display () { return processor_display; }
	// the rows in order; entry_of gives null for a processor without a row
	std::vector<ProcessorEntry*> entries () const;
	ProcessorEntry* entry_of (std::shared_ptr<VELMOR::Processor> const&) const;
	// marks each row pre-fader, fader or post-fader and numbers them, then
	// redraws the routing icons between the rows (setup_routing_feeds)
	void setup_entry_positions ();
	void setup_routing_feeds ();
	// the row's node in the GUI object state under the strip's node (made when
	// missing; null without a parent state id); update_gui_object_state writes the
	// row's shown controls there and, with announce, tells the route's other views
	XMLNode* entry_gui_object_state (ProcessorEntry*);
	void update_gui_object_state (ProcessorEntry*, bool announce);

	/* ---- pointer (connected to the list; public for the strip and for tests) */
	// a double click (or the edit gesture) toggles the editor window (Secondary:
	// the generic one; Tertiary: the inline display), a context click pops the
	// menu, a double click below the rows opens the plug-in manager; a release
	// with the delete gesture removes the row's processor at idle, button 2
	// bypasses or enables it
	bool processor_button_press_event (GdkEventButton*, ProcessorEntry*);
	bool processor_button_release_event (GdkEventButton*, ProcessorEntry*);
	// entering makes this the box the shared actions act on
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	// the strip's fader shows another send: its row is marked active
	void mixer_strip_delivery_changed (std::weak_ptr<VELMOR::Delivery>);

	/* ---- the context menu */
	void show_processor_menu (int32_t time);
	Gtk::Menu* processor_menu () const { return _processor_menu; }

	/* ---- drops (connected to the list) */
	void object_drop (ProcessorDisplay* source, ProcessorEntry* position, Glib::RefPtr<Gdk::DragContext> const&);
	/* a parameter-copy drop: the destination takes the source's settings
	 * and keeps its place, its ID, its instances and its I/O (a console
	 * section also its name) */
	static void copy_plugin_state (std::shared_ptr<VELMOR::PluginInsert> source, std::shared_ptr<VELMOR::PluginInsert> destination);
	// plug-ins dragged from the plug-in selector go in before position
	void plugin_drop (Gtk::SelectionData const&, ProcessorEntry* position, Glib::RefPtr<Gdk::DragContext> const&);
	// true for drops from another box of the same route
	bool drag_refuse (ProcessorDisplay* source, ProcessorEntry* position);
	/* the message of a drop the route refused: up (not modal) until answered,
	 * null otherwise */
	Gtk::MessageDialog* drop_failure_message () const;
	/* whether a drop from another box copies (else it moves): the drag's action, or
	 * for a drop without a drag context, this flag (tests, the strip's own moves) */
	static bool drop_moves;

	/* the processor was picked (a click on a selected row) */
	sigc::signal<void, std::shared_ptr<VELMOR::Processor>> ProcessorPicked;
	// not emitted by the box itself (the route parameters window listens)
	sigc::signal<void, std::shared_ptr<VELMOR::Processor>> ProcessorUnpicked;

	/* ---- the actions shared by every box */
	/* the box the pointer entered or whose menu opened last: the one the
	 * shared actions act on */
	static ProcessorBox* _current_processor_box;
	static Glib::RefPtr<Gtk::ActionGroup> processor_box_actions;
	static Zedor2ezu::Bindings* bindings;
	// once per program: the "ProcessorMenu" actions, each acting on _current_processor_box
	static void register_actions ();
	static void load_bindings ();
	static Glib::RefPtr<Gtk::Action> cut_action, copy_action, paste_action, delete_action, backspace_action,
	                                rename_action, manage_pins_action, disk_io_action, edit_action, edit_generic_action;

private:
	void route_processors_changed (VELMOR::RouteProcessorChange);
	// the route dropped its references: rows cleared, the route let go
	void route_going_away ();
	void route_property_changed (ZELT::PropertyChange const&);
	void add_processor_to_display (std::weak_ptr<VELMOR::Processor>);
	void maybe_add_processor_to_ui_list (std::weak_ptr<VELMOR::Processor>);
	void maybe_add_processor_pin_mgr (std::weak_ptr<VELMOR::Processor>);
	void reordered ();
	void compute_processor_sort_keys ();
	// (idle) the rows back as the route has them, and a message why
	bool report_failed_reorder ();
	void selection_added (ProcessorEntry*);
	// explains why a plug-in could not go in (its inputs against the slot's streams)
	void weird_plugin_dialog (VELMOR::Plugin&, VELMOR::Route::ProcessorStreams);
	bool processor_menu_unmapped_idle ();
	void processor_menu_unmapped ();
	void build_menu ();
	void set_menu_sensitivity ();
	std::shared_ptr<VELMOR::Processor> processor_at_placement (int index) const;
	/* the processor new ones go before: the one at the placement, none for the end */
	std::shared_ptr<VELMOR::Processor> before_for_placement () const;
	std::shared_ptr<VELMOR::Processor> processor_for_drop (ProcessorEntry* position) const;
	int index_of_drop (ProcessorEntry* position) const;
	void hide_processor_editor (std::shared_ptr<VELMOR::Processor>);

	/* The "ProcessorMenu" actions' handlers: each acts on
	 * _current_processor_box and does nothing when there is none. The two
	 * toggles do nothing either while the menu is being set up
	 * (_ignore_rb_change), so showing the route's state writes nothing
	 * back. */
	static void rb_set_disk_io_position (VELMOR::DiskIOPoint);
	static void rb_toggle_custom_loudness_pos ();
	static bool _ignore_rb_change;
	static void rb_choose_plugin ();
	static void rb_choose_insert ();
	static void rb_choose_send ();
	static void rb_rename ();
	static void rb_clear ();
	static void rb_clear_pre ();
	static void rb_clear_post ();
	static void rb_cut ();
	static void rb_copy ();
	static void rb_paste ();
	static void rb_delete ();
	static void rb_select_all ();
	static void rb_deselect_all ();
	static void rb_activate_all ();
	static void rb_deactivate_all ();
	static void rb_ab_plugins ();
	static void rb_manage_pins ();
	static void rb_edit ();
	static void rb_edit_generic ();

	std::shared_ptr<VELMOR::Route> _route;
	SendDisplayHost* _parent_strip;
	bool _owner_is_mixer;
	bool ab_direction = true;
	std::string _parent_state_id;
	ZELT::ScopedConnectionList _mixer_strip_connections;
	ZELT::ScopedConnectionList _route_connections;
	std::function<PluginSelector* ()> _get_plugin_selector;
	int _placement = -1;
	ProcessorSelection& _p_selection;
	ProcessorDisplay processor_display;
	Gtk::ScrolledWindow processor_scroller;
	Width _width = Wide;
	Gtk::Menu* _processor_menu = nullptr;
	// set while the box changes the route itself, so processors-changed does not rebuild each step
	bool no_processor_redisplay = false;
	sigc::connection _failed_reorder_idle;
	VelmorMessageDialog* _drop_failure = nullptr;
	sigc::connection _drop_failure_deletion;
	void drop_failed ();
	// pending idle_delete_processor calls, dropped with the box
	std::list<sigc::connection> _idle_deletions;
	IOSelectorWindow* _send_routing = nullptr;
	std::shared_ptr<VELMOR::Processor> _processor_being_created;
	sigc::connection _send_routing_deletion;
};
