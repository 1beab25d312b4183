#pragma once

/* The "Plugin Manager" window: the engine's scan log, a row per plug-in found
 * (and per scanned file in which none was found) with the result of its last
 * scan; a search over name, type, tags, maker, file or path; favourite and
 * hidden marks and the ignore list; the counts per standard and the scan
 * actions. It keeps nothing of its own: statuses, tags, the ignore list and
 * the log are the engine's, and the list is rebuilt from them. */

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/liststore.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "zelt/signals.h"

#include "velmor/plugins/plugin_manager.h"

#include "widgets/velmor_button.h"

#include "windows/velmor_window.h"

// Made by the main window on first use of its "Plugin Manager" window; GUI
// thread only. The engine's status, favourite and ignore changes refill it.
class PluginManagerUI : public VelmorWindow
{
public:
	PluginManagerUI ();
	~PluginManagerUI () override;

	// rebuilds the list from the scan log (keeping the selection and sort)
	void refill ();
	// the Name column's order: natural, numbers by their value
	int name_sorter (Gtk::TreeModel::iterator const&, Gtk::TreeModel::iterator const&) const;

	/* The tally of one plug-in type in the scan log: every entry, those
	 * with errors, those the last scan did not see (stale), and those
	 * new, updated or timed out in it. */
	struct PluginCount {
		int32_t n_total = 0;
		int32_t n_error = 0;
		int32_t n_stale = 0;
		int32_t n_new = 0;
		// counts one log entry (with its errors, stale and new ones)
		void set (VELMOR::PluginScanLogEntry const&);
	};
	/* the counts of the last refill, by plug-in type */
	std::map<VELMOR::PluginType, PluginCount> const& counts () const { return _counts; }

	/* for tests and the program's own use */
	struct Row {
		std::string status, type, path, name, creator, tags;
		bool ignored, favorite, hidden;
	};
	// the rows in display order
	std::vector<Row> rows () const;
	Gtk::Entry& search_entry () { return _search_entry; }
	// the search-field toggle with that label ("Name", "Type" ...)
	VelmorWidgets::VelmorButton& filter_button (std::string const& label);
	/* the Fav and Hide cells of the row (by its place in the list) */
	void toggle_favorite (int row);
	void toggle_hidden (int row);
	void select_row (int row);
	// the selected row's scan log
	std::string log_text () const;
	VelmorWidgets::VelmorButton& rescan_faulty_button () { return _btn_rescan_err; }
	VelmorWidgets::VelmorButton& clear_log_button () { return _btn_clear; }
	VelmorWidgets::VelmorButton& rescan_selected_button () { return _btn_rescan_sel; }
	VelmorWidgets::VelmorButton& rescan_all_button () { return _btn_rescan_all; }

	// the scan buttons: each runs a scan dialog to its end (modal) and refills.
	// Reindex reads the cache only, discover scans for new plug-ins, rescan all
	// asks first, then forgets the ignore lists, faulty and selected rescan just those
	void reindex ();
	void discover ();
	void rescan_all ();
	void rescan_faulty ();
	void rescan_selected ();
	// drops the log entries of plug-ins no longer found
	void clear_log ();
	void show_plugin_prefs ();
	/* "VST3 Path": the additional VST3 folders of the engine configuration,
	 * edited with edit_vst_path (a list of folders, then a rescan offered) */
	void vst_path_cb (VELMOR::PluginType);
	void edit_vst_path (std::string const& title, std::string const& dflt, std::function<std::string ()> get, std::function<bool (std::string)> set);
	// the "Plugin Count" table (rebuilt at each refill)
	Gtk::Table& count_table () { return _tbl_nfo; }

private:
	// whether a row passes the search (upper-cased, in the fields switched on);
	// an empty search passes every row
	bool show_this_plugin (std::shared_ptr<VELMOR::PluginScanLogEntry> const&, VELMOR::PluginInfoPtr const&, std::string const& searchstr) const;
	void selection_changed ();
	void plugin_status_changed (VELMOR::PluginType, std::string, VELMOR::PluginManager::PluginStatusType);
	void favorite_changed (std::string const& path);
	void hidden_changed (std::string const& path);
	void blacklist_changed (std::string const& path);
	// a search-field toggle changed (base name and full path exclude each other)
	void maybe_refill (VelmorWidgets::VelmorButton*);
	void rebuild_counts (bool has_stale, bool has_faulty);

	/* A row: one plug-in of a scan log entry (a file may hold several),
	 * or the entry alone with "-" for name, creator and tags when it gave
	 * none (plugin_info null then); can_ignore and can_fav_hide say which
	 * boxes the user may tick. */
	struct PluginColumns : public Gtk::TreeModel::ColumnRecord {
		PluginColumns ()
		{
			add (status); add (is_ignored); add (is_favorite); add (is_hidden); add (type); add (path); add (name); add (creator); add (tags);
			add (scan_entry); add (plugin_info); add (can_ignore); add (can_fav_hide);
		}
		Gtk::TreeModelColumn<std::string> status;
		Gtk::TreeModelColumn<bool> is_ignored;
		Gtk::TreeModelColumn<bool> is_favorite;
		Gtk::TreeModelColumn<bool> is_hidden;
		Gtk::TreeModelColumn<std::string> type;
		Gtk::TreeModelColumn<std::string> path;
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> creator;
		Gtk::TreeModelColumn<std::string> tags;
		Gtk::TreeModelColumn<std::shared_ptr<VELMOR::PluginScanLogEntry>> scan_entry;
		Gtk::TreeModelColumn<VELMOR::PluginInfoPtr> plugin_info;
		Gtk::TreeModelColumn<bool> can_ignore;
		Gtk::TreeModelColumn<bool> can_fav_hide;
	} plugin_columns;

	Glib::RefPtr<Gtk::ListStore> plugin_model;
	Gtk::TreeView plugin_display;
	Gtk::ScrolledWindow _scroller;
	Gtk::TextView _log;
	Gtk::ScrolledWindow _log_scroller;
	Gtk::VPaned _pane;
	VelmorWidgets::VelmorButton _btn_reindex;
	VelmorWidgets::VelmorButton _btn_discover;
	VelmorWidgets::VelmorButton _btn_rescan_all;
	VelmorWidgets::VelmorButton _btn_rescan_err;
	VelmorWidgets::VelmorButton _btn_rescan_sel;
	VelmorWidgets::VelmorButton _btn_clear;
	VelmorWidgets::VelmorButton _btn_prefs;
	Gtk::Table _tbl_nfo;
	Gtk::Table _tbl_search;
	Gtk::Entry _search_entry;
	Gtk::Button _search_clear;
	VelmorWidgets::VelmorButton _cb_search_name;
	VelmorWidgets::VelmorButton _cb_search_type;
	VelmorWidgets::VelmorButton _cb_search_tags;
	VelmorWidgets::VelmorButton _cb_search_creator;
	VelmorWidgets::VelmorButton _cb_search_base_name;
	VelmorWidgets::VelmorButton _cb_search_full_path;
	Gtk::Table _top;
	// set while a Fav or Hide click writes the status, so the cell's own echo
	// does not write it again
	bool status_change_guard = false;
	bool filter_change_guard = false;
	std::map<VELMOR::PluginType, PluginCount> _counts;
	ZELT::ScopedConnectionList _manager_connections;
};
