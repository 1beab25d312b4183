#pragma once

/* Every list of tracks, busses and VCA masters: one row per stripable of the
 * session, in presentation order both ways (dragging a row reorders the
 * tracks everywhere, a reorder elsewhere reorders the list), the engine's
 * selection mirrored, state cells (record, mute, solo, ...) that act on the
 * row's stripable and follow it, renaming in place, m/s/r keys and a menu to
 * show or hide kinds of rows. A derived list picks its columns; the name
 * column is always first. */

#include <list>
#include <memory>
#include <set>
#include <string>

#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

namespace Zedor2ezu {
class CellRendererPixbufMulti;
}

namespace VELMOR {
class AutomationControl;
class Route;
class Stripable;
class VCA;
typedef std::list<std::shared_ptr<AutomationControl>> AutomationControlList;
typedef std::list<std::shared_ptr<Route>> RouteList;
typedef std::list<std::shared_ptr<Stripable>> StripableList;
typedef std::list<std::shared_ptr<VCA>> VCAList;
} // namespace VELMOR

/* The list of the session's tracks, busses and VCAs in presentation order, with
 * the cells that show and set their state (shown, record, mute, solo, ...). The
 * editor's "Tracks & Busses" list and the cue page's track list build on it. GUI
 * thread; the rows hold the stripables, the list owns its widgets. */
class RouteListBase : public VELMOR::SessionHandlePtr
{
public:
	RouteListBase ();
	~RouteListBase () override;

	/* a row per stripable of the session, following its additions, removals and order */
	void set_session (VELMOR::Session*) override;
	/* empties the list */
	void clear ();

	/* the list as packed in a pane, its tree view, and the context menu (null until made) */
	Gtk::Widget& widget () { return _scroll_box; }
	Gtk::TreeView& view () { return _view; }
	Gtk::Menu* menu () const { return _list_menu; }

	/* one row's columns: the name, the state cells (icons are the states' numbers) and
	 * which cells a row of its kind shows */
	struct ModelColumns : public Gtk::TreeModel::ColumnRecord {
		ModelColumns ()
		{
			add (label_text);
			add (shown);
			add (on_cue_page);
			add (record_icon);
			add (record_safe_icon);
			add (mute_icon);
			add (solo_icon);
			add (solo_shown);
			add (isolate_and_safe_shown);
			add (isolate_icon);
			add (safe_icon);
			add (analyzer_attached);
			add (track_row);
			add (stripable_ref);
			add (name_editable);
			add (midi_input_on);
			add (midi_row);
			add (active_shown);
			add (route_active);
			add (every_row);
		}
		// the stripable's name
		Gtk::TreeModelColumn<std::string> label_text;
		// shown in the editor (its presentation's hidden flag, inverted)
		Gtk::TreeModelColumn<bool> shown;
		// a track of the cue page
		Gtk::TreeModelColumn<bool> on_cue_page;
		// 0 off, 1 recording, 2 armed but not recording, 3 step editing (MIDI)
		Gtk::TreeModelColumn<uint32_t> record_icon;
		// 1 while record safe, else 0
		Gtk::TreeModelColumn<uint32_t> record_safe_icon;
		// mute, solo, isolate and safe: the RouteUI active states as numbers
		Gtk::TreeModelColumn<uint32_t> mute_icon;
		Gtk::TreeModelColumn<uint32_t> solo_icon;
		// every row but the master's shows a solo cell
		Gtk::TreeModelColumn<bool> solo_shown;
		Gtk::TreeModelColumn<bool> isolate_and_safe_shown;
		Gtk::TreeModelColumn<uint32_t> isolate_icon;
		Gtk::TreeModelColumn<uint32_t> safe_icon;
		// the route is attached to the real-time analyser
		Gtk::TreeModelColumn<bool> analyzer_attached;
		// the row is a track's (record cells show)
		Gtk::TreeModelColumn<bool> track_row;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::Stripable>> stripable_ref;
		/* a record-armed track cannot be renamed here */
		Gtk::TreeModelColumn<bool> name_editable;
		// a MIDI track's input is active, and the row is a MIDI track's
		Gtk::TreeModelColumn<bool> midi_input_on;
		Gtk::TreeModelColumn<bool> midi_row;
		// the active cell shows (not for the master, monitor or special routes)
		Gtk::TreeModelColumn<bool> active_shown;
		Gtk::TreeModelColumn<bool> route_active;
		// true on every row (cells every kind of row shows)
		Gtk::TreeModelColumn<bool> every_row;
	};
	ModelColumns const& columns () const { return _cols; }
	Glib::RefPtr<Gtk::ListStore> store () const { return _store; }
	std::set<Gtk::TreeViewColumn*> const& toggle_columns () const { return _toggle_columns; }

	/* the cells' handlers, by row path */
	// Each cell toggles the row stripable's control at once (no undo step):
	// record, record safe, mute, solo, isolate, safe, MIDI input, shown, on the
	// cue page, active; analyser on and off (on opens the analyser window).
	void on_tv_rec_enable_changed (std::string const& path);
	void on_tv_rec_safe_toggled (std::string const& path);
	void on_tv_mute_enable_toggled (std::string const& path);
	void on_tv_solo_enable_toggled (std::string const& path);
	void on_tv_solo_isolate_toggled (std::string const& path);
	void on_tv_solo_safe_toggled (std::string const& path);
	void on_tv_input_active_changed (std::string const& path);
	void on_tv_visible_changed (std::string const& path);
	void on_tv_trigger_changed (std::string const& path);
	void on_tv_active_changed (std::string const& path);
	void on_tv_rta_enable_toggled (std::string const& path);

	/* kind: 0 all, 1 audio tracks, 2 busses, 3 MIDI tracks
	 * shows or hides every row of a kind in the editor (their presentation's hidden flag) */
	void set_all_audio_midi_visibility (int kind, bool show);
	// hides every row with no region under the playhead and shows the others
	void show_tracks_with_regions_at_playhead ();
	// Renames the stripable; a name its ports cannot take is refused with a
	// message.
	void name_edit (std::string const& path, std::string const& new_text);

	/* refreshes the state cells of every row, now */
	void idle_update_mute_rec_solo_etc ();
	bool update_pending () const { return _refresh_connection.connected (); }
	/* the row order, written to the stripables' presentation order and
	 * visibility */
	void sync_presentation_info_from_treeview ();
	void sync_treeview_from_presentation_info (ZELT::PropertyChange const&);

protected:
	ModelColumns& cols () { return _cols; }
	/* the header of a column: the text behind the bar of `label`, the tooltip */
	void setup_col (Gtk::TreeViewColumn*, const char* label, const char* tooltip, bool require_mod1);
	void add_toggle_column (Gtk::TreeModelColumn<bool>& shown_by, Gtk::TreeModelColumn<bool>& visible_where,
	                        void (RouteListBase::*handler) (std::string const&), const char* label, const char* tooltip);
	Zedor2ezu::CellRendererPixbufMulti* append_state_column (const char* label, const char* tooltip, Gtk::TreeModelColumn<uint32_t>& state,
	                                                         Gtk::TreeModelColumn<bool>& visible_where,
	                                                         void (RouteListBase::*handler) (std::string const&));
	void append_col_input_active ();
	void append_col_rec_enable ();
	void append_col_rec_safe ();
	void append_col_mute ();
	void append_col_solo ();

private:
	Gtk::TreeView _view;
	Gtk::ScrolledWindow _scroll_box;
	ModelColumns _cols;
	Glib::RefPtr<Gtk::ListStore> _store;
	Gtk::Menu* _list_menu = 0;
	Gtk::Widget* _focus_before_entry = 0;
	Gtk::CellEditable* _name_entry = 0;
	std::set<Gtk::TreeViewColumn*> _toggle_columns;
	bool _reorder_guard = false;
	bool _bulk_visibility_guard = false;
	bool _selection_guard = false;
	bool _toggle_click_guard = false;
	bool _adding_guard = false;
	bool _removal_guard = false;
	sigc::connection _refresh_connection;
	ZELT::ScopedConnectionList _row_connections;

	void add_name_column ();
	// rows cannot be selected while a cell's click is handled
	bool select_function (Glib::RefPtr<Gtk::TreeModel> const&, Gtk::TreeModel::Path const&, bool);
	void initial_display ();
	void add_masters (VELMOR::VCAList&);
	void add_routes (VELMOR::RouteList&);
	void add_stripables (VELMOR::StripableList&);
	void remove_strip (std::weak_ptr<VELMOR::Stripable>);
	void queue_idle_update ();
	void update_input_active_display ();
	void handle_gui_changes (std::string const& what, void* src);
	void route_property_changed (ZELT::PropertyChange const&, std::weak_ptr<VELMOR::Stripable>);
	void presentation_info_changed (ZELT::PropertyChange const&);
	void row_deleted (Gtk::TreeModel::Path const&);
	void reordered (Gtk::TreeModel::Path const&, Gtk::TreeModel::iterator const&, int*);
	Gtk::TreeModel::iterator row_of (std::shared_ptr<VELMOR::Stripable> const&) const;
	std::shared_ptr<VELMOR::Stripable> stripable_at (std::string const& path) const;
	// flips a control of the row's stripable between 0 and 1
	void toggle_control (std::string const& path, std::shared_ptr<VELMOR::AutomationControl> (*get) (VELMOR::Stripable const&));
	void select_rows_of_selected_stripables ();

	void selection_changed ();
	bool button_press (GdkEventButton*);
	bool button_release (GdkEventButton*);
	// m, s and r flip mute, solo or record arm of the first selected row's route
	// (or the one under the pointer)
	bool key_press (GdkEventKey*);
	bool focus_in (GdkEventFocus*);
	bool focus_out (GdkEventFocus*);
	bool enter_notify (GdkEventCrossing*);
	bool leave_notify (GdkEventCrossing*);
	void build_menu ();
	bool get_relevant_routes (std::shared_ptr<VELMOR::RouteList>);
	std::shared_ptr<VELMOR::AutomationControlList> collect_route_controls (
	        std::shared_ptr<VELMOR::RouteList>, std::shared_ptr<VELMOR::AutomationControl> (*get) (VELMOR::Route const&));
	void name_edit_started (Gtk::CellEditable*, std::string const& path);
};
