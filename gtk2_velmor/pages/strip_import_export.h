#pragma once

/* Strip templates: the states of tracks and busses saved under a name, in
 * the session's folder (local) or the user's configuration folder (global),
 * and the import of strips from a strip template, a session or a session
 * template onto tracks and busses of this session or as new tracks. */

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserwidget.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/notebook.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/treestore.h>
#include <gtkmm/treeview.h>

#include "zelt/id.h"
#include "zelt/search_path.h"

#include "velmor/session/session.h"
#include "velmor/session/route_states.h"
#include "velmor/session/template_utils.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "windows/progress_reporter.h"
#include "windows/velmor_dialog.h"

class PublicEditor;

// The "Save as strip template" dialog: VELMOR_UI runs it modally on the stack.
// GUI thread only.
class StripExportDialog : public VelmorDialog
{
public:
	StripExportDialog (PublicEditor&, VELMOR::Session*);

	/* where the template goes: empty while no usable name is typed */
	std::string const& path () const { return _path; }
	// the path again from the typed name (made fit for a file name) and the
	// chosen place; OK only with a name
	void path_changed ();
	/* writes the template (asking before replacing one) and ends the dialog */
	// The selected tracks and busses, or all of them; nothing while recording.
	// Answers accept when the template was written, reject when not; no undo.
	void export_strips ();

	/* reached by tests */
	VelmorWidgets::VelmorDropdown& what_dropdown () { return _what_dropdown; }
	VelmorWidgets::VelmorDropdown& where_dropdown () { return _where_dropdown; }
	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::Button& ok_button () { return *_ok_button; }
	/* the folder a local or global template named `name` is kept in */
	static std::string template_path (VELMOR::Session const&, bool global, std::string const& name);

private:
	// "Global strip template" is chosen
	bool global () const;

	VelmorWidgets::VelmorDropdown _what_dropdown;
	VelmorWidgets::VelmorDropdown _where_dropdown;
	Gtk::Button* _ok_button;
	Gtk::Entry _name_entry;
	Gtk::Table _table;
	PublicEditor& _editor;
	std::string _path;
};

// The "Import strips" dialog: a first page picks the source (a session
// template, a strip template, a recent session or a file), the second pairs
// this session's routes with the source's. VELMOR_UI runs it modally on the
// stack and then calls do_import. GUI thread; the import reports its
// progress through the ProgressReporter side.
class StripImportDialog : public VelmorDialog, public ProgressReporter
{
public:
	enum SelectionType { SessionTemplate = 0, StripTemplate = 1, RecentSession = 2 };

	typedef VELMOR::RouteStateInfo RouteStateInfo;
	// the routes of the source and of the session, by their identities
	typedef std::map<ZELT::ID, RouteStateInfo> RouteStates;
	// target (a route of the session, or a new track's key) -> source route
	typedef std::map<ZELT::ID, ZELT::ID> Mapping;

	StripImportDialog (VELMOR::Session*);
	~StripImportDialog () override;

	/* the engine's import of the chosen pairs; its result */
	// 0 when every pair was applied, -1 otherwise (also without a session).
	// Makes no undo step. The Lua DSP plug-ins it brings are held
	// (ScriptApproval), for the caller to ask about afterwards.
	int do_import ();
	/* where the imported strips came from, for the user: "the strips of "x"" */
	std::string import_origin () const;

	/* the source: what the engine read from a path (tests call it too) */
	// Reads the routes of a file (nothing after the mapping page is shown); the
	// count shows in the info line and Forward is offered when there are any.
	void parse_route_state (std::string const& path);
	// Forward: to the mapping page, once a source with routes is read.
	void maybe_switch_to_import_page ();
	// Pairs by identity (a source of this session) or else by mix-bus number and,
	// for ordinary routes, by name.
	void set_default_mapping (bool refill);
	// Every source track (only the shown ones with visible_only) as a new track,
	// in the source's order; mix busses and special routes are left out.
	void import_all_strips (bool visible_only);
	void clear_mapping ();
	// A pair's source chosen in a row's dropdown; source 0 removes the pair.
	void change_mapping (VelmorWidgets::VelmorDropdown*, ZELT::ID target, ZELT::ID source, std::string const& name);
	void remove_mapping (ZELT::ID target);
	// the "add" row's target or source, picked before add_mapping
	void prepare_mapping (bool source_side, ZELT::ID id, std::string const& name);
	void add_mapping ();
	void refill_import_table ();

	/* strip templates: the folders directly inside each folder of `sp`, sorted by name */
	static void find_presets (ZELT::Searchpath const& sp, std::vector<VELMOR::TemplateInfo>& out);
	/* the first free key of a new track */
	// New tracks' keys count down from 2^64 - 2; the first one not in use.
	ZELT::ID next_new_track_key () const;

	/* reached by tests */
	Mapping const& mapping () const { return _mapping; }
	RouteStates const& source_routes () const { return _source_routes; }
	RouteStates const& local_routes () const { return _local_routes; }
	std::string const& source_path () const { return _source_path; }
	bool match_by_id () const { return _match_by_id; }
	Gtk::Notebook& notebook () { return _notebook; }
	Gtk::FileChooserWidget& chooser () { return _chooser; }
	Gtk::Button& forward_button () { return *_forward_button; }
	Gtk::Button& ok_button () { return *_ok_button; }
	Gtk::Button& cancel_button () { return *_cancel_button; }
	Gtk::Label& info_label () { return _info_label; }
	Gtk::Table& table () { return _table; }
	Gtk::ProgressBar& progress_bar () { return _progress_bar; }
	VelmorWidgets::VelmorDropdown& action_dropdown () { return _action_dropdown; }
	VelmorWidgets::VelmorButton& show_all_button () { return _show_all_button; }
	bool on_mapping_page () const { return _on_strip_page; }
	/* the page's list of a kind, or null when it has none */
	Gtk::TreeView* view_of_page (int page) const;

protected:
	// The window cannot be closed while the import runs (Cancel is off then).
	bool on_delete_event (GdkEventAny*) override;
	// Any answer turns OK and Cancel off: nothing more can be pressed.
	void on_response (int) override;
	// shows the progress bar in place of the action row
	void update_progress_gui (float) override;

private:
	// A session template per row: its name and its folder.
	struct SessionTemplateColumns : public Gtk::TreeModel::ColumnRecord {
		SessionTemplateColumns ()
		{
			add (name);
			add (path);
		}
		Gtk::TreeModelColumn<std::string> name;
		Gtk::TreeModelColumn<std::string> path;
	};

	void setup_file_page ();
	void setup_model (Glib::RefPtr<Gtk::ListStore>, std::vector<VELMOR::TemplateInfo> const&);
	void add_list_page (Gtk::TreeView&, Gtk::ScrolledWindow&, Glib::RefPtr<Gtk::TreeModel>, std::string const& column, std::string const& label, SelectionType);
	void file_selection_changed ();
	void treeview_selection_changed (Gtk::TreeView*, SelectionType);
	void page_changed (GtkNotebookPage*, guint);
	void setup_strip_import_page ();
	void idle_refill_import_table ();
	void ok_activated ();

	SessionTemplateColumns _columns;
	Glib::RefPtr<Gtk::TreeStore> _recent_model;
	Glib::RefPtr<Gtk::ListStore> _session_template_model;
	Glib::RefPtr<Gtk::ListStore> _local_template_model;
	Glib::RefPtr<Gtk::ListStore> _global_template_model;

	std::map<int, Gtk::TreeView*> _page_views;
	std::map<int, SelectionType> _page_types;

	Gtk::VBox _file_page;
	Gtk::VBox _strip_page;
	Gtk::Notebook _notebook;
	Gtk::FileChooserWidget _chooser;

	Gtk::Button* _forward_button;
	Gtk::Button* _ok_button;
	Gtk::Button* _cancel_button;
	Gtk::Label _info_label;

	Gtk::ScrolledWindow _recent_scroller, _session_template_scroller, _local_template_scroller, _global_template_scroller;
	Gtk::TreeView _recent_view, _session_template_view, _local_template_view, _global_template_view;

	Gtk::Table _table;
	Gtk::ScrolledWindow _table_scroller;
	VelmorWidgets::VelmorDropdown* _add_target_dropdown;
	VelmorWidgets::VelmorDropdown* _add_source_dropdown;
	VelmorWidgets::VelmorButton* _add_button;
	VelmorWidgets::VelmorDropdown _action_dropdown;
	VelmorWidgets::VelmorButton _show_all_button;
	Gtk::HBox _action_box;
	Gtk::ProgressBar _progress_bar;

	// the source is a state of this session (pairs by identity)
	bool _match_by_id;
	std::string _source_path;
	Mapping _mapping;
	RouteStates _source_routes;
	RouteStates _local_routes;
	ZELT::ID _add_target;
	ZELT::ID _add_source;
	// the mapping page is shown; the source can no longer change
	bool _on_strip_page;

	sigc::connection _page_switch_connection;
	sigc::connection _file_selection_connection;
};
