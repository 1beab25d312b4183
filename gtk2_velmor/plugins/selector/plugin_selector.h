#pragma once

/* The plug-in selector: every plug-in the engine found, filtered by kind,
 * status, format and creator or searched by name, tags and creator, with
 * favourites marked in the list; the plug-ins picked for adding wait in a
 * second list until "Insert Plugin(s)" hands them to the interested object
 * (a processor box). Its plug-in menu (favourites, the selector, the most
 * used, by creator, by tags) does the same for one plug-in. */

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin_info.h"
#include "velmor/session/session_handle.h"

#include "widgets/velmor_dropdown.h"

#include "windows/velmor_dialog.h"
#include "plugins/selector/plugin_interested_object.h"

// One per program in practice (shared); GUI thread only. It follows the
// engine's plug-in list, status and tag changes.
class PluginSelector : public VelmorDialog
{
public:
	PluginSelector ();
	~PluginSelector () override;

	/* the selector the mixer's strips share, made on first use, following the session */
	static PluginSelector* shared (VELMOR::Session*);

	/* who gets the plug-ins chosen (a processor box); the caller keeps it alive while
	 * the dialog runs */
	void set_interested_object (PluginInterestedObject&);
	PluginInterestedObject* interested_object () const { return interested_object_; }
	/* shows the dialog (the list filled anew) and runs it; plug-ins never
	 * indexed are offered a scan first. What `run` returns. */
	int show_manager ();
	/* the modal dialog until it is closed or its plug-ins were taken:
	 * "Insert Plugin(s)" loads the plug-ins to insert, in list order, and
	 * hands them to the interested object; one that cannot be loaded is
	 * reported, and the dialog stays while nothing could be handed over or
	 * the object could not take them. At the end the list is emptied, the
	 * object forgotten and changed tags and favourites saved. Returns the
	 * last response. */
	int run ();
	/* the question whether to scan first: (title, question, detail), true
	 * for yes (a modal question; tests may replace it) */
	static std::function<bool (std::string const&, std::string const&, std::string const&)> ask_to_discover;
	/* the message for a plug-in that could not be loaded, with its loader's
	 * reason when it gave one */
	static std::string load_failure_text (std::string const& name, std::string const& why = std::string ());
	/* the one menu of plug-ins, detached from any item it hangs on */
	Gtk::Menu* plugin_menu ();

	/* ---- the list (public for the mixer's lists and for tests) */
	enum Filter { ShowEffects, ShowInstruments, ShowUtilities, ShowFavorites, ShowHidden, ShowAll };
	/* the kind shown (its radio button); refill lists what the filters and the search
	 * text let through; show_this_plugin is that test for one plug-in */
	void set_filter (Filter);
	void refill ();
	bool show_this_plugin (VELMOR::PluginInfoPtr const&, std::string const& searchstr) const;
	/* the names listed, in list order */
	std::vector<std::string> listed_names () const;
	/* selects the listed plug-in of that name; false when none is listed */
	bool select_plugin (std::string const& name);
	/* the selected plug-in goes to the list of plug-ins to add */
	void btn_add_clicked ();
	// the selected plug-in to add leaves that list again
	void btn_remove_clicked ();
	std::vector<VELMOR::PluginInfoPtr> const& to_add () const { return _to_add; }
	/* marks or unmarks the plug-in as a favourite (saved when the dialog's
	 * run ends) */
	void set_favorite (VELMOR::PluginInfoPtr const&, bool);

	Gtk::Entry& search_entry () { return _search_entry; }
	VelmorWidgets::VelmorButton& name_search_button () { return _name_search_button; }
	VelmorWidgets::VelmorButton& tags_search_button () { return _tags_search_button; }
	VelmorWidgets::VelmorButton& ignore_filters_button () { return _ignore_filters_button; }
	VelmorWidgets::VelmorDropdown& format_dropdown () { return _format_dropdown; }
	VelmorWidgets::VelmorDropdown& creator_dropdown () { return _creator_dropdown; }
	Gtk::TreeView& plugin_view () { return _plugin_view; }
	Gtk::TreeView& added_view () { return _added_view; }
	Gtk::Button& insert_button () { return _btn_apply; }
	Gtk::Button& add_button_widget () { return _btn_add; }
	Gtk::Button& remove_button_widget () { return _btn_remove; }
	/* the selected plug-in's tags, and the button that gives it its own back */
	Gtk::Entry& tag_entry () { return _tag_entry; }
	Gtk::Button& tag_reset_button () { return _tag_reset_button; }
	bool tags_changed_since_shown () const { return tags_dirty; }
	bool statuses_changed_since_shown () const { return statuses_dirty; }

	/* rebuilds the plug-in menu and the creators' dropdown (put off while
	 * the dialog shows) */
	void build_plugin_menu ();
	/* the menu's parts; each sorts the list as it needs */
	// managed menus, made by build_plugin_menu
	Gtk::Menu* create_favs_menu (VELMOR::PluginInfoList&);
	Gtk::Menu* create_charts_menu (VELMOR::PluginInfoList&);
	Gtk::Menu* create_by_creator_menu (VELMOR::PluginInfoList&);
	Gtk::Menu* create_by_tags_menu (VELMOR::PluginInfoList&);
	/* a plug-in of the menu: loaded and handed to the interested object */
	void plugin_chosen_from_menu (VELMOR::PluginInfoPtr);
	/* a plug-in's menu label: its name and its format's name */
	static std::string menu_label (VELMOR::PluginInfoPtr const&);

	// the creator as the list shows it
	static std::string creator_cell (VELMOR::PluginInfoPtr const&);
	/* plug-ins never offered: the console's own processors */
	static bool excluded (VELMOR::PluginInfoPtr const&);
	/* the plug-in drag's data: "type\nunique id\n" per plug-in */
	static std::string drag_text (std::vector<VELMOR::PluginInfoPtr> const&);

	/* the plug-ins could not be loaded: (names) */
	sigc::signal<void, std::vector<std::string>> LoadFailed;

protected:
	void on_show () override;
	/* "Insert Plug-in(s)" leaves the dialog up: the run decides whether it goes */
	void on_response (int) override;

private:
	/* one "Insert Plugin(s)": true when the plug-ins were handed over and taken */
	bool insert_chosen ();
	void refiller (VELMOR::PluginInfoList const&, std::string const& searchstr, std::string const& label);
	void search_entry_changed ();
	void display_selection_changed ();
	void tag_entry_changed ();
	void tag_reset_button_clicked ();
	void set_sensitive_widgets ();
	// the Fav cell of a row: the status is changed now, saved at the end of the run
	void favorite_toggled (Glib::ustring const& path);
	void plugin_status_changed (VELMOR::PluginType, std::string, int);
	void tags_changed (VELMOR::PluginType, std::string, std::string);
	void add_menu_item (Gtk::Menu&, VELMOR::PluginInfoPtr const&);
	void add_submenu (Gtk::Menu&, std::string const& label, Gtk::Menu*);
	// a new instance of each plug-in for the session; the names of those that
	// failed go into failed
	SelectedPlugins load_plugins (std::vector<VELMOR::PluginInfoPtr> const&, std::vector<std::string>& failed);
	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData&, guint, guint);
	void refill_added ();

	/* A row of the plug-in list: its "Fav" box, the columns shown and the
	 * plug-in described. */
	struct PluginColumns : public Gtk::TreeModel::ColumnRecord {
		PluginColumns () { add (favorite); add (name); add (type_name); add (creator); add (tags); add (audio_io); add (midi_io); add (plugin); }
		Gtk::TreeModelColumn<bool> favorite;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> type_name;
		Gtk::TreeModelColumn<std::string> creator;
		Gtk::TreeModelColumn<std::string> tags;
		Gtk::TreeModelColumn<std::string> audio_io;
		Gtk::TreeModelColumn<std::string> midi_io;
		Gtk::TreeModelColumn<VELMOR::PluginInfoPtr> plugin;
	} plugin_columns;
	/* A row of "Plugins to be connected", in the order the plug-ins go
	 * in. */
	struct AddedColumns : public Gtk::TreeModel::ColumnRecord {
		AddedColumns () { add (name); add (plugin); }
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<VELMOR::PluginInfoPtr> plugin;
	} added_columns;

	Glib::RefPtr<Gtk::ListStore> plugin_model;
	Glib::RefPtr<Gtk::ListStore> added_model;
	Gtk::TreeView _plugin_view;
	Gtk::TreeView _added_view;
	Gtk::ScrolledWindow _plugin_scroller;
	Gtk::ScrolledWindow _added_scroller;
	Gtk::Entry _search_entry;
	Gtk::Button _search_clear_button;
	VelmorWidgets::VelmorButton _name_search_button;
	VelmorWidgets::VelmorButton _tags_search_button;
	VelmorWidgets::VelmorButton _ignore_filters_button;
	Gtk::RadioButtonGroup _radio_group;
	Gtk::RadioButton* _radios[6];
	VelmorWidgets::VelmorDropdown _format_dropdown;
	VelmorWidgets::VelmorDropdown _creator_dropdown;
	Gtk::Entry _tag_entry;
	Gtk::Button _tag_reset_button;
	sigc::connection _tag_entry_connection;
	bool tags_dirty = false;
	bool statuses_dirty = false;
	Gtk::Button _btn_add;
	Gtk::Button _btn_remove;
	Gtk::Button _btn_apply;
	Gtk::Menu* _plugin_menu = nullptr;
	PluginInterestedObject* interested_object_ = nullptr;
	std::vector<VELMOR::PluginInfoPtr> _to_add;
	// set while the dropdowns' sensitivity changes, so that does not refill
	bool refill_inhibited = false;
	bool menu_rebuild_pending = false;
	// a rebuild waiting for the menu that shows the plug-in menu to close, and
	// then for the idle after it (the item chosen there is handled first)
	sigc::connection _rebuild_on_hide;
	sigc::connection _rebuild_when_idle;
	// set while the list is refilled or a Fav click writes the status: the cell's
	// toggle signal then changes nothing
	bool row_change_guard = false;
	ZELT::ScopedConnectionList _manager_connections;
};
