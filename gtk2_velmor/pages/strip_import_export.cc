/* Strip templates: saving the states of tracks and busses, and bringing the
 * strips of a template, a session or a session template into this session. */

#include <algorithm>

#include <sigc++/adaptors/bind_return.h>

#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

#include "zedor2ezu/utils.h"
#include "widgets/misc_widgets.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "editing/context/selection.h"
#include "editing/context/track_view_list.h"
#include "editing/editor/public_editor.h"

#include "pages/strip_import_export.h"
#include "scripting/script_approval.h"

using namespace VELMOR;
using ZELT::string_compose;

/* ---- saving ---- */

StripExportDialog::StripExportDialog (PublicEditor& editor, Session* s)
	: VelmorDialog (_("Export Track/Bus State"), false, false)
	, _table (3, 2)
	, _editor (editor)
{
	/* opened from the Mixer menu, like the import dialog: centred on the
	 * pointer it would sit against the screen's top edge */
	set_position (get_transient_for () ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
	set_session (s);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_ok_button = Gtk::manage (new Gtk::Button (Gtk::Stock::OK));
	get_action_area ()->pack_end (*_ok_button, true, true, 0);
	_ok_button->show ();
	// The button stays off until path_changed() has made a path out of a usable name.
	_ok_button->set_sensitive (false);

	_what_dropdown.append_text_item (_("Complete Session"));
	// The entry depends on there being a selection now, but export_strips() reads the selection
	// again, so what is saved is what is selected when OK is pressed.
	if (!_editor.get_selection ().tracks.empty ()) {
		_what_dropdown.append_text_item (_("Selected Tracks/Busses"));
	}
	_what_dropdown.set_active (_("Complete Session"));
	_where_dropdown.append_text_item (_("Local strip template (saved in session folder)"));
	_where_dropdown.append_text_item (_("Global strip template (available for all sessions)"));
	_where_dropdown.set_active (_("Local strip template (saved in session folder)"));

	_where_dropdown.signal_changed.connect (sigc::mem_fun (*this, &StripExportDialog::path_changed));
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &StripExportDialog::path_changed));
	// Enter in the name field reaches export_strips() without passing the OK button, even while
	// that button is insensitive. This is why export_strips() tests _path itself.
	_name_entry.signal_activate ().connect (sigc::mem_fun (*this, &StripExportDialog::export_strips));
	_ok_button->signal_clicked ().connect (sigc::mem_fun (*this, &StripExportDialog::export_strips));

	_table.set_col_spacings (10);
	_table.set_row_spacings (8);
	char const* labels[] = { N_("What to export:"), N_("Export as:"), N_("Name:") };
	Gtk::Widget* values[] = { &_what_dropdown, &_where_dropdown, &_name_entry };
	for (int r = 0; r < 3; ++r) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_(labels[r])));
		l->set_alignment (1, 0.5);
		_table.attach (*l, 0, 1, r, r + 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
		_table.attach (*values[r], 1, 2, r, r + 1, Gtk::FILL, Gtk::SHRINK, 0, 0);
	}
	get_vbox ()->pack_start (_table, false, false);
	_table.show_all ();
}

bool
StripExportDialog::global () const
{
	return _where_dropdown.get_active () == _("Global strip template (available for all sessions)");
}

// A template is an entry of this name in the routestates folder, either below the user's
// configuration directory or below the session's own folder. StripImportDialog::setup_file_page()
// searches the same two places, so a change of the layout has to be made on both sides.
std::string
StripExportDialog::template_path (Session const& s, bool global, std::string const& name)
{
	std::string const base = global ? user_config_directory (-1) : s.path ();
	return Glib::build_filename (Glib::build_filename (base, routestates_dir_name), name);
}

void
StripExportDialog::path_changed ()
{
	// The name is tested after it has been made fit for a path, since that is the form that ends
	// up on disk. An empty result clears _path too, so that an earlier valid name cannot still be
	// exported with Enter.
	std::string const name = legalize_for_path (_name_entry.get_text ());
	if (name.empty () || !_session) {
		_path.clear ();
		_ok_button->set_sensitive (false);
		return;
	}
	_path = template_path (*_session, global (), name);
	_ok_button->set_sensitive (true);
}

void
StripExportDialog::export_strips ()
{
	// Each of these cases returns without a response, so the dialog stays as it is and the user
	// can try again, for instance once recording has stopped.
	if (!_session || _session->record_status () == Session::Recording || _path.empty ()) {
		return;
	}
	std::shared_ptr<RouteList> routes (new RouteList);
	// The choice is recognised by its translated text, which must stay the same string as the one
	// appended in the constructor. Any other text leads to the branch that exports all routes.
	if (_what_dropdown.get_active () == _("Selected Tracks/Busses")) {
		for (auto const& r : _editor.get_selection ().tracks.routelist ()) {
			routes->push_back (r);
		}
	} else {
		std::shared_ptr<RouteList const> all = _session->get_routes ();
		routes->insert (routes->end (), all->begin (), all->end ());
	}
	// The question comes before anything is written. Declining it gives no response, so the user
	// can go on to type another name.
	if (Glib::file_test (_path, Glib::FILE_TEST_EXISTS)) {
		if (!VELMOR_UI_UTILS::overwrite_file_dialog (*this, _("Confirm Template Overwrite"),
		                                             _("A template already exists with that name. Do you want to overwrite it?"))) {
			return;
		}
	}
	bool const ok = VELMOR::export_route_state (*_session, routes, _path, false);
	response (ok ? Gtk::RESPONSE_ACCEPT : Gtk::RESPONSE_REJECT);
}

/* ---- importing ---- */

namespace {

/* the route kinds that are never imported onto: kept out of the session's list */
uint32_t const local_hidden_kinds = 0xA040;
// This bit overrules the mask above. Flags of 0x2000 keep a route out of the list, while 0x2020
// leave it in, because the second test in setup_strip_import_page() finds 0x20 set.
uint32_t const local_shown_anyway = 0x20;
/* source routes that never become new tracks, and hidden ones */
uint32_t const not_a_new_track = 0x80E0;
uint32_t const hidden_route = 0x100;

/* new tracks: the keys from 2^64 - 2 downwards */
uint64_t const first_new_track = UINT64_MAX - 1;

// Targets that exist and targets still to be made share one map, and nothing but the absence of a
// local route with that ID marks a key as a new track.
bool
is_new_track_key (ZELT::ID id, std::map<ZELT::ID, VELMOR::RouteStateInfo> const& local)
{
	return local.find (id) == local.end ();
}

} // namespace

// The dialog has two pages that follow each other. The constructor builds just the file page; the
// strip page is filled in maybe_switch_to_import_page(), when the source is known. OK then gives a
// response, and do_import() carries out the mapping made on the second page.
StripImportDialog::StripImportDialog (Session* s)
	: VelmorDialog (_("Import Track/Bus State"), false, false)
	, _chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, _add_target_dropdown (nullptr)
	, _add_source_dropdown (nullptr)
	, _add_button (nullptr)
	, _show_all_button (_("Show all local tracks"), VelmorWidgets::VelmorButton::led_default_elements)
	, _action_box (false, 4)
	, _match_by_id (false)
	, _add_target (0)
	, _add_source (0)
	, _on_strip_page (false)
{
	/* Opened from the Mixer menu at the top of the main window: centred on
	 * the pointer it would be pushed against the screen's top edge, and a
	 * window manager's frame would then start above the screen. Centred
	 * on the main window it keeps clear of both edges. */
	set_position (get_transient_for () ? Gtk::WIN_POS_CENTER_ON_PARENT : Gtk::WIN_POS_CENTER);
	// This has to come before setup_file_page(), which needs _session to look for the session's
	// own strip templates and may already parse a selected source.
	set_session (s);
	_file_page.set_homogeneous (false);
	_strip_page.set_homogeneous (false);

	_cancel_button = Gtk::manage (new Gtk::Button (Gtk::Stock::CANCEL));
	_forward_button = Gtk::manage (new Gtk::Button (Gtk::Stock::GO_FORWARD));
	_ok_button = Gtk::manage (new Gtk::Button (Gtk::Stock::OK));
	get_action_area ()->pack_start (_info_label, true, true);
	get_action_area ()->pack_end (*_cancel_button, true, true, 0);
	get_action_area ()->pack_end (*_forward_button, true, true, 0);
	get_action_area ()->pack_end (*_ok_button, true, true, 0);
	_cancel_button->show ();
	_forward_button->show ();
	_ok_button->hide ();
	_ok_button->set_no_show_all (true);
	_info_label.set_no_show_all (true);
	_forward_button->set_sensitive (false);
	_ok_button->set_sensitive (false);
	// The bar is packed into the strip page, whose show_all() would otherwise bring it up at once.
	// It stays hidden until update_progress_gui() shows it.
	_progress_bar.set_no_show_all (true);

	_forward_button->signal_clicked ().connect (sigc::mem_fun (*this, &StripImportDialog::maybe_switch_to_import_page));
	_ok_button->signal_clicked ().connect (sigc::mem_fun (*this, &StripImportDialog::ok_activated));
	_cancel_button->signal_clicked ().connect ([this] () { response (Gtk::RESPONSE_CANCEL); });

	get_vbox ()->pack_start (_file_page, true, true);
	setup_file_page ();
}

// Both connections lead to handlers that use the maps and buttons of this dialog, so they are cut
// before the members start to go.
StripImportDialog::~StripImportDialog ()
{
	_page_switch_connection.disconnect ();
	_file_selection_connection.disconnect ();
}

// The number returned by append_page() is the key under which page_changed() finds the view and
// its type again. Pages must therefore be appended and never inserted before or removed, or the
// two maps would point at the wrong lists. Activating a row does the same as the Forward button.
void
StripImportDialog::add_list_page (Gtk::TreeView& view, Gtk::ScrolledWindow& scroller, Glib::RefPtr<Gtk::TreeModel> model, std::string const& column,
                                  std::string const& label, SelectionType type)
{
	view.set_model (model);
	view.append_column (column, _columns.name);
	view.set_headers_visible (true);
	view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	view.get_selection ()->signal_changed ().connect ([this, &view, type] () { treeview_selection_changed (&view, type); });
	view.signal_row_activated ().connect ([this] (Gtk::TreeModel::Path const&, Gtk::TreeViewColumn*) { maybe_switch_to_import_page (); });
	scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	scroller.add (view);
	int const page = _notebook.append_page (scroller, label);
	_page_views[page] = &view;
	_page_types[page] = type;
}

void
StripImportDialog::setup_file_page ()
{
	_chooser.set_size_request (450, 300);
	_chooser.set_current_folder (ZELT::poor_mans_glob (Config->get_default_session_parent_dir ()));

	Gtk::FileFilter routestates, templates, sessions, all;
	routestates.add_pattern (string_compose ("*%1", routestate_suffix));
	routestates.set_name (string_compose (_("%1 tracks"), PROGRAM_NAME));
	templates.add_pattern (string_compose ("*%1", template_suffix));
	templates.set_name (string_compose (_("%1 tracks"), PROGRAM_NAME));
	sessions.add_pattern (string_compose ("*%1", statefile_suffix));
	sessions.set_name (string_compose (_("%1 sessions"), PROGRAM_NAME));
	all.add_pattern (string_compose ("*%1", statefile_suffix));
	all.add_pattern (string_compose ("*%1", template_suffix));
	all.add_pattern (string_compose ("*%1", routestate_suffix));
	all.set_name (_("All supported files"));
	_chooser.add_filter (routestates);
	_chooser.add_filter (templates);
	_chooser.add_filter (sessions);
	_chooser.add_filter (all);
	_chooser.set_filter (all);
	Zedor2ezu::add_volume_shortcuts (_chooser);
	_file_selection_connection = _chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &StripImportDialog::file_selection_changed));
	_chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &StripImportDialog::maybe_switch_to_import_page));
	// The chooser has to be the first page: page_changed() takes index 0 for it, and it has no
	// entry in _page_views or _page_types.
	_notebook.append_page (_chooser, _("File"));

	/* recent sessions, each with its snapshots */
	RecentSessions recent;
	read_recent_sessions (recent);
	int recent_page = -1;
	if (!recent.empty ()) {
		_recent_model = Gtk::TreeStore::create (_columns);
		for (auto const& rs : recent) {
			std::string dir = rs.second;
			// A folder "/a/song/" becomes "/a/song" here, while a lone "/" becomes empty and is
			// skipped by the next test.
			if (!dir.empty () && dir.back () == '/') {
				dir.pop_back ();
			}
			if (dir.empty () || !Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
				continue;
			}
			std::vector<std::string> const states = Session::possible_states (dir);
			if (states.empty ()) {
				continue;
			}
			// A session with one state gets a single row that can be chosen directly. With two or
			// more states the folder becomes a parent row and each state a child below it.
			if (states.size () == 1) {
				Gtk::TreeModel::Row row = *_recent_model->append ();
				row[_columns.name] = states.front ();
				row[_columns.path] = Glib::build_filename (dir, states.front () + statefile_suffix);
				continue;
			}
			Gtk::TreeModel::Row parent = *_recent_model->append ();
			parent[_columns.name] = ZELT::basename_nosuffix (dir);
			// The parent row stands for no file. Its empty path makes parse_route_state() clear
			// the source, so Forward is off while this row is selected.
			parent[_columns.path] = std::string ();
			for (std::string const& st : states) {
				Gtk::TreeModel::Row row = *_recent_model->append (parent.children ());
				row[_columns.name] = st;
				row[_columns.path] = Glib::build_filename (dir, st + statefile_suffix);
			}
		}
		if (!_recent_model->children ().empty ()) {
			add_list_page (_recent_view, _recent_scroller, _recent_model, _("Session Name"), _("Recent Sessions"), RecentSession);
			// The chooser is page 0 and this is the first list to be added, hence 1. A page
			// appended earlier would shift this number.
			recent_page = 1;
		}
	}

	std::vector<TemplateInfo> templates_found;
	find_session_templates (templates_found, false);
	if (!templates_found.empty ()) {
		_session_template_model = Gtk::ListStore::create (_columns);
		setup_model (_session_template_model, templates_found);
		add_list_page (_session_template_view, _session_template_scroller, _session_template_model, _("Name"), _("Session Templates"), SessionTemplate);
	}

	if (_session) {
		ZELT::Searchpath local (_session->path ());
		local.add_subdirectory_to_paths (routestates_dir_name);
		std::vector<TemplateInfo> found;
		find_presets (local, found);
		if (!found.empty ()) {
			_local_template_model = Gtk::ListStore::create (_columns);
			setup_model (_local_template_model, found);
			add_list_page (_local_template_view, _local_template_scroller, _local_template_model, _("Name"), _("Local Strip Templates"), StripTemplate);
		}
	}

	/* the user's configuration folder (where global templates are saved), then the program's data */
	ZELT::Searchpath global (user_config_directory (-1));
	global += velmor_data_search_path ();
	global.add_subdirectory_to_paths (routestates_dir_name);
	std::vector<TemplateInfo> found;
	find_presets (global, found);
	if (!found.empty ()) {
		_global_template_model = Gtk::ListStore::create (_columns);
		setup_model (_global_template_model, found);
		add_list_page (_global_template_view, _global_template_scroller, _global_template_model, _("Name"), _("Global Strip Templates"), StripTemplate);
	}

	// Connected after the pages and their maps are complete, so that appending pages does not
	// reach page_changed(), whereas the set_current_page() calls below can already load the
	// selection of the page they open.
	_page_switch_connection = _notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &StripImportDialog::page_changed));
	_file_page.pack_start (_notebook, true, true);
	_file_page.show_all ();

	// Recent sessions open first if there are any. Otherwise the list added last is shown, and
	// with no list at all the chooser stays in front.
	if (recent_page > 0) {
		_notebook.set_current_page (recent_page);
	} else if (_notebook.get_n_pages () > 1) {
		_notebook.set_current_page (_notebook.get_n_pages () - 1);
	}
}

void
StripImportDialog::setup_model (Glib::RefPtr<Gtk::ListStore> model, std::vector<TemplateInfo> const& list)
{
	for (TemplateInfo const& t : list) {
		Gtk::TreeModel::Row row = *model->append ();
		row[_columns.name] = t.name;
		row[_columns.path] = t.path;
	}
}

void
StripImportDialog::find_presets (ZELT::Searchpath const& sp, std::vector<TemplateInfo>& out)
{
	for (std::string const& dir : sp) {
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		// A folder that cannot be read is passed over and the search goes on with the next one.
		// Entries found before the error are kept.
		try {
			Glib::Dir d (dir);
			for (std::string const& e : d) {
				std::string const full = Glib::build_filename (dir, e);
				// Plain files are ignored, because a template is a folder. Its name is used twice:
				// as the text in the list and, in treeview_selection_changed(), as the name of the
				// state file inside it.
				if (Glib::file_test (full, Glib::FILE_TEST_IS_DIR)) {
					TemplateInfo t;
					t.name = e;
					t.path = full;
					out.push_back (t);
				}
			}
		} catch (Glib::Error&) {
		}
	}
	// Templates whose names compare equal are all listed, and the stable sort leaves them in the
	// order of the search path. In the global list the user's own template thus comes before one
	// of the same name from the program's data.
	std::stable_sort (out.begin (), out.end (), [] (TemplateInfo const& a, TemplateInfo const& b) { return cmp_nocase_utf8 (a.name, b.name) < 0; });
}

Gtk::TreeView*
StripImportDialog::view_of_page (int page) const
{
	auto i = _page_views.find (page);
	return i == _page_views.end () ? nullptr : i->second;
}

void
StripImportDialog::file_selection_changed ()
{
	// The chooser may also report a folder or nothing at all. parse_route_state() accepts regular
	// files alone, so both of these clear the source.
	parse_route_state (_chooser.get_filename ());
}

// What a row's path means depends on the list. For the two template kinds it is a folder holding a
// file of the same name, so "/t/Band" becomes "/t/Band/Band" plus the suffix of that kind; for
// recent sessions it is already the state file. Losing the selection passes an empty path, which
// clears the source.
void
StripImportDialog::treeview_selection_changed (Gtk::TreeView* view, SelectionType type)
{
	Gtk::TreeIter it = view->get_selection ()->get_selected ();
	if (!it) {
		parse_route_state (std::string ());
		return;
	}
	std::string const p = (*it)[_columns.path];
	switch (type) {
	case SessionTemplate:
		parse_route_state (p.empty () ? p : Glib::build_filename (p, Glib::path_get_basename (p) + template_suffix));
		break;
	case StripTemplate:
		parse_route_state (p.empty () ? p : Glib::build_filename (p, Glib::path_get_basename (p) + routestate_suffix));
		break;
	case RecentSession:
		parse_route_state (p);
		break;
	}
}

// The selection of the page coming to the front is read again, because each page keeps its own.
// Without this, Forward would go on with the choice made on the page just left.
void
StripImportDialog::page_changed (GtkNotebookPage*, guint index)
{
	if (index == 0) {
		file_selection_changed ();
		return;
	}
	auto v = _page_views.find ((int) index);
	auto t = _page_types.find ((int) index);
	if (v != _page_views.end () && t != _page_types.end ()) {
		treeview_selection_changed (v->second, t->second);
	}
}

void
StripImportDialog::parse_route_state (std::string const& path)
{
	// do_import() hands over _source_path together with a mapping whose sources are IDs from
	// _source_routes. The two have to describe the same file, so neither may change once the strip
	// page is in use.
	if (_on_strip_page) {
		return;
	}
	_source_routes.clear ();
	_source_path = path;
	if (_session && !path.empty () && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		_source_routes = VELMOR::parse_route_state (*_session, path, _match_by_id);
	}
	size_t const n = _source_routes.size ();
	if (n > 0) {
		_info_label.set_text (string_compose (dngettext (GTK_VELMOR_TEXT_DOMAIN, "%1 Track", "%1 Tracks", n), n));
		_info_label.show ();
	} else {
		_info_label.set_text ("");
		_info_label.hide ();
	}
	_forward_button->set_sensitive (n > 0);
}

void
StripImportDialog::maybe_switch_to_import_page ()
{
	// The button, an activated list row and an activated file all lead here, and the last two do
	// not depend on the button being sensitive. The flag also stops a second pass, which would
	// fill the menu and pack the strip page again.
	if (_source_routes.empty () || _on_strip_page) {
		return;
	}
	/* the source is chosen for good: the lists going off screen change nothing */
	_on_strip_page = true;
	_page_switch_connection.disconnect ();
	_file_selection_connection.disconnect ();
	setup_strip_import_page ();
	get_vbox ()->remove (_file_page);
	get_vbox ()->pack_start (_strip_page, true, true);
	_info_label.hide ();
	_forward_button->hide ();
	_ok_button->show ();
}

void
StripImportDialog::setup_strip_import_page ()
{
	_local_routes.clear ();
	for (auto const& r : *_session->get_routes ()) {
		uint32_t const flags = (uint32_t) r->presentation_info ().flags ();
		if ((flags & local_hidden_kinds) && !(flags & local_shown_anyway)) {
			continue;
		}
		// The table works from this copy of name, bus number and order, taken once when the page
		// is set up. Routes added to the session afterwards are not offered as targets.
		RouteStateInfo info;
		info.name = r->name ();
		info.bus_number = (int32_t) r->praxel_bus_number ();
		info.presentation_info = r->presentation_info ();
		_local_routes[r->id ()] = info;
	}

	_action_dropdown.add_menu_elem (_("Clear Mapping"), sigc::mem_fun (*this, &StripImportDialog::clear_mapping));
	_action_dropdown.add_menu_elem (_("Import all as new tracks"), sigc::bind (sigc::mem_fun (*this, &StripImportDialog::import_all_strips), false));
	_action_dropdown.add_menu_elem (_("Import visible as new tracks"), sigc::bind (sigc::mem_fun (*this, &StripImportDialog::import_all_strips), true));
	_action_dropdown.add_menu_elem (_match_by_id ? _("Reset - auto-map by ID") : _("Reset - auto-map by name"),
	                                sigc::bind (sigc::mem_fun (*this, &StripImportDialog::set_default_mapping), true));
	_action_dropdown.set_text (_("Actions"));

	_show_all_button.set_led_left (true);
	_show_all_button.set_can_focus (true);
	/* the click turns the light over, then the table follows its new state
	 * (a toggling button would tell its click before it turns over) */
	_show_all_button.signal_clicked.connect ([this] () {
		_show_all_button.set_active (!_show_all_button.get_active ());
		refill_import_table ();
	});

	_action_box.pack_start (_action_dropdown, true, false);
	_action_box.pack_start (_show_all_button, true, false);
	Gtk::VBox* box = Gtk::manage (new Gtk::VBox);
	box->pack_start (_table, false, false, 4);
	_table_scroller.add (*box);
	_table_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_strip_page.set_spacing (4);
	_strip_page.pack_start (_table_scroller, true, true);
	_strip_page.pack_end (_progress_bar, false, false, 4);
	_strip_page.pack_end (_action_box, false, false, 4);
	_strip_page.show_all ();

	_ok_button->set_sensitive (true);
	// No queued rebuild is wanted here, since the table is filled directly on the next line. The
	// menu's reset entry passes true instead.
	set_default_mapping (false);
	refill_import_table ();
}

// The mapping goes from target to source. Without matching by ID, the bus numbers must be equal,
// and for numbers of 0 or less the names as well: source bus 3 "Verb" goes onto local bus 3
// "Echo", but source "Bass" with number 0 needs a local "Bass" with number 0. A source takes the
// first local route that fits; if two sources fit the same route, the later one replaces the
// earlier.
void
StripImportDialog::set_default_mapping (bool refill)
{
	_mapping.clear ();
	if (_match_by_id) {
		for (auto const& s : _source_routes) {
			if (_local_routes.count (s.first)) {
				_mapping[s.first] = s.first;
			}
		}
	} else {
		for (auto const& s : _source_routes) {
			for (auto const& l : _local_routes) {
				if (l.second.bus_number != s.second.bus_number) {
					continue;
				}
				if (s.second.bus_number <= 0 && l.second.name != s.second.name) {
					continue;
				}
				_mapping[l.first] = s.first;
				break;
			}
		}
	}
	if (refill) {
		idle_refill_import_table ();
	}
}

// Whatever was mapped before is dropped, including mappings onto existing routes. Sources with a
// positive bus number or with one of the masked flags are left out, so the result can be an empty
// mapping.
void
StripImportDialog::import_all_strips (bool visible_only)
{
	_mapping.clear ();
	uint32_t const mask = not_a_new_track | (visible_only ? hidden_route : 0);
	std::vector<std::pair<ZELT::ID, RouteStateInfo>> candidates;
	for (auto const& s : _source_routes) {
		if (((uint32_t) s.second.presentation_info.flags () & mask) || s.second.bus_number > 0) {
			continue;
		}
		candidates.push_back (s);
	}
	// _source_routes is ordered by ID, so the candidates are put into their presentation order
	// before keys are handed out.
	std::stable_sort (candidates.begin (), candidates.end (),
	                  [] (auto const& a, auto const& b) { return a.second.presentation_info.order () < b.second.presentation_info.order (); });
	uint64_t const n = candidates.size ();
	for (uint64_t k = 0; k < n; ++k) {
		// Keys rise with the order of the tracks, so that the map lists them in that order. For n
		// = 3 they are UINT64_MAX - 4, - 3 and - 2, which leaves first_new_track, UINT64_MAX - 1,
		// free for the next track added by hand.
		_mapping[ZELT::ID (UINT64_MAX - n - 1 + k)] = candidates[k].first;
	}
	idle_refill_import_table ();
}

void
StripImportDialog::clear_mapping ()
{
	_mapping.clear ();
	idle_refill_import_table ();
}

// A source of ID 0 means "none" and removes the entry instead of storing it. Outside the view of
// all local tracks that choice is not offered, so rows neither come nor go and the new text on the
// dropdown is enough. In the full view the table is rebuilt, as a new track that loses its source
// also loses its row.
void
StripImportDialog::change_mapping (VelmorWidgets::VelmorDropdown* dd, ZELT::ID target, ZELT::ID source, std::string const& name)
{
	if (source == ZELT::ID (0)) {
		_mapping.erase (target);
	} else {
		_mapping[target] = source;
	}
	if (dd) {
		dd->set_text (name);
	}
	if (_show_all_button.get_active ()) {
		idle_refill_import_table ();
	}
}

void
StripImportDialog::remove_mapping (ZELT::ID target)
{
	_mapping.erase (target);
	idle_refill_import_table ();
}

// Remembers one half of the add row until the other is chosen as well. ID 0 stands for "not chosen
// yet", and the add button becomes sensitive when both halves are set. Nothing enters _mapping
// before add_mapping().
void
StripImportDialog::prepare_mapping (bool source_side, ZELT::ID id, std::string const& name)
{
	if (source_side) {
		if (_add_source_dropdown) {
			_add_source_dropdown->set_text (name);
		}
		_add_source = id;
	} else {
		if (_add_target_dropdown) {
			_add_target_dropdown->set_text (name);
		}
		_add_target = id;
	}
	if (_add_button) {
		_add_button->set_sensitive (!(_add_target == ZELT::ID (0)) && !(_add_source == ZELT::ID (0)));
	}
}

void
StripImportDialog::add_mapping ()
{
	if (_add_target == ZELT::ID (0) || _add_source == ZELT::ID (0)) {
		return;
	}
	// The target menu offers unmapped routes or an unused new-track key, so this adds an entry and
	// does not replace one.
	_mapping[_add_target] = _add_source;
	idle_refill_import_table ();
}

// Counts down from first_new_track to the first key not in use: with UINT64_MAX - 1 taken, the
// result is UINT64_MAX - 2. The key of a removed new track is given out again.
ZELT::ID
StripImportDialog::next_new_track_key () const
{
	uint64_t k = first_new_track;
	while (_mapping.count (ZELT::ID (k))) {
		--k;
	}
	return ZELT::ID (k);
}

// Most callers run inside a signal of a dropdown or button in the table, and the rebuild deletes
// those widgets. Waiting for the main loop lets the handler return first. The bound result false
// makes the idle handler run once. The "show all" button lies outside the table and can rebuild
// directly.
void
StripImportDialog::idle_refill_import_table ()
{
	/* bound to the dialog, so that a rebuild still queued when it closes
	 * never runs on it */
	Glib::signal_idle ().connect (sigc::bind_return (sigc::mem_fun (*this, &StripImportDialog::refill_import_table), false), 110);
}

void
StripImportDialog::refill_import_table ()
{
	// The children are created with plain new and not managed, so this loop is what frees them.
	// get_children() returns a separate list, which allows removing while going through it.
	for (Gtk::Widget* w : _table.get_children ()) {
		_table.remove (*w);
		delete w;
	}
	// These three pointed at widgets just deleted. prepare_mapping() tests them before use, so
	// they must not keep their old values.
	_add_target_dropdown = nullptr;
	_add_source_dropdown = nullptr;
	_add_button = nullptr;
	_table.set_row_spacings (3);
	_table.set_col_spacings (3);
	Glib::RefPtr<Gtk::SizeGroup> sizes = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);

	bool const show_all = _show_all_button.get_active ();
	Gtk::AttachOptions const fill = Gtk::FILL | Gtk::EXPAND;
	Gtk::AttachOptions const shrink = Gtk::SHRINK;

	auto header = [&] (std::string const& text, int col) {
		Gtk::Label* l = new Gtk::Label;
		l->set_markup (string_compose ("<b>%1</b>", text));
		_table.attach (*l, col, col + 1, 0, 1, Gtk::FILL, shrink, 0, 0);
		sizes->add_widget (*l);
	};
	header (_("Target Track/Bus"), 0);
	header (_("Source Track/Bus"), 2);
	_table.attach (*new VelmorWidgets::VelmorVSpacer (1.0), 1, 2, 0, 1, shrink, fill, 8, 4);
	_table.attach (*new VelmorWidgets::VelmorHSpacer (1.0), 0, 4, 1, 2, fill, shrink, 4, 8);

	std::vector<std::pair<ZELT::ID, ZELT::ID>> rows;
	// The full view gives each local route a row, with ID 0 where it has no source, and adds the
	// new tracks, which are found in _mapping alone. The short view shows the mapped targets and
	// nothing else.
	if (show_all) {
		for (auto const& l : _local_routes) {
			auto m = _mapping.find (l.first);
			rows.push_back (std::make_pair (l.first, m == _mapping.end () ? ZELT::ID (0) : m->second));
		}
		for (auto const& m : _mapping) {
			if (is_new_track_key (m.first, _local_routes)) {
				rows.push_back (m);
			}
		}
	} else {
		rows.assign (_mapping.begin (), _mapping.end ());
	}
	/* by the targets' order; the new tracks after every route, as their keys were given */
	std::stable_sort (rows.begin (), rows.end (), [this] (auto const& a, auto const& b) {
		auto la = _local_routes.find (a.first);
		auto lb = _local_routes.find (b.first);
		if (la == _local_routes.end () || lb == _local_routes.end ()) {
			// True just when a route is compared with a new track. Two new tracks count as equal,
			// so the stable sort leaves them in the order in which they came from _mapping.
			return la != _local_routes.end () && lb == _local_routes.end ();
		}
		return la->second.presentation_info.order () < lb->second.presentation_info.order ();
	});

	// Table rows 0 and 1 are taken by the headers and the line below them.
	int r = 2;
	for (auto const& row : rows) {
		ZELT::ID const target = row.first;
		auto local = _local_routes.find (target);
		Gtk::Label* tl = new Gtk::Label;
		if (local != _local_routes.end ()) {
			tl->set_text (local->second.name);
		} else {
			tl->set_markup (_("<i>New Track</i>"));
		}
		tl->set_alignment (0, 0.5);
		_table.attach (*tl, 0, 1, r, r + 1, fill, shrink, 0, 0);

		VelmorWidgets::VelmorDropdown* dd = new VelmorWidgets::VelmorDropdown;
		// A row without a source can remain in the full view, so "none" is a choice there. In the
		// short view the remove button serves for this.
		if (show_all) {
			dd->add_menu_elem ("---", [this, dd, target] () { change_mapping (dd, target, ZELT::ID (0), "---"); });
		}
		for (auto const& s : _source_routes) {
			ZELT::ID const source = s.first;
			std::string const name = s.second.name;
			// The menu entry takes the name escaped for markup, while the handler keeps the plain
			// name, which change_mapping() puts on the dropdown with set_text().
			dd->add_menu_elem (Zedor2ezu::markup_escape_text (name), [this, dd, target, source, name] () { change_mapping (dd, target, source, name); });
		}
		auto src = _source_routes.find (row.second);
		dd->set_text (row.second == ZELT::ID (0) || src == _source_routes.end () ? std::string ("---") : src->second.name);
		_table.attach (*dd, 2, 3, r, r + 1, fill, shrink, 0, 0);

		// In the full view the row of a local route is permanent and is emptied with "---", so
		// just the new tracks get a remove button there.
		if (!show_all || local == _local_routes.end ()) {
			VelmorWidgets::VelmorButton* rm = new VelmorWidgets::VelmorButton ("\u2212");
			rm->set_tooltip_text (_("Remove"));
			rm->signal_clicked.connect ([this, target] () { remove_mapping (target); });
			_table.attach (*rm, 3, 4, r, r + 1, shrink, shrink, 4, 0);
		}
		++r;
	}
	// The vertical line spans table rows 2 to r. With no rows r is still 2 and the span would be
	// empty, which a table does not accept.
	if (!rows.empty ()) {
		_table.attach (*new VelmorWidgets::VelmorVSpacer (1.0), 1, 2, 2, r, shrink, fill, 8, 4);
		++r;
		_table.attach (*new VelmorWidgets::VelmorHSpacer (1.0), 0, 4, r, r + 1, fill, shrink, 4, 8);
		++r;
	}

	/* the add row */
	_add_target = ZELT::ID (0);
	// The dropdowns of the add row are made anew and show no choice, so a half-made pair from
	// before the rebuild is forgotten along with them.
	_add_source = ZELT::ID (0);
	// Worked out once per rebuild and held by the menu entry. Adding a mapping queues another
	// rebuild, which then finds the next free key.
	ZELT::ID const free_key = next_new_track_key ();
	std::vector<std::string> sizing;
	_add_target_dropdown = new VelmorWidgets::VelmorDropdown;
	_add_target_dropdown->add_menu_elem (_(" -- New Track -- "), [this, free_key] () { prepare_mapping (false, free_key, _("New Track")); });
	sizing.push_back (_(" -- New Track -- "));
	// In the full view each local route already has its own row with a dropdown, which leaves a
	// new track as the one target to add.
	if (!show_all) {
		for (auto const& l : _local_routes) {
			if (_mapping.count (l.first)) {
				continue;
			}
			ZELT::ID const id = l.first;
			std::string const name = l.second.name;
			_add_target_dropdown->add_menu_elem (Zedor2ezu::markup_escape_text (name), [this, id, name] () { prepare_mapping (false, id, name); });
			sizing.push_back (name);
		}
	}
	_add_source_dropdown = new VelmorWidgets::VelmorDropdown;
	for (auto const& s : _source_routes) {
		ZELT::ID const id = s.first;
		std::string const name = s.second.name;
		_add_source_dropdown->add_menu_elem (Zedor2ezu::markup_escape_text (name), [this, id, name] () { prepare_mapping (true, id, name); });
		sizing.push_back (name);
	}
	// Both dropdowns are measured against the names of both sides, and the size group joins them
	// with the headers, so the target and source columns come out equally wide.
	_add_target_dropdown->set_sizing_texts (sizing);
	_add_source_dropdown->set_sizing_texts (sizing);
	sizes->add_widget (*_add_target_dropdown);
	sizes->add_widget (*_add_source_dropdown);
	_table.attach (*_add_target_dropdown, 0, 1, r, r + 1, fill, shrink, 0, 0);
	_table.attach (*_add_source_dropdown, 2, 3, r, r + 1, fill, shrink, 0, 0);
	_add_button = new VelmorWidgets::VelmorButton ("+");
	_add_button->set_tooltip_text (_("Add"));
	_add_button->signal_clicked.connect (sigc::mem_fun (*this, &StripImportDialog::add_mapping));
	_table.attach (*_add_button, 3, 4, r, r + 1, shrink, shrink, 4, 0);

	bool const both = _add_target_dropdown->n_items () > 0 && _add_source_dropdown->n_items () > 0;
	_add_target_dropdown->set_sensitive (both);
	_add_source_dropdown->set_sensitive (both);
	_add_button->set_sensitive (false);
	// OK needs at least one mapping. Changes that add or remove entries end in a rebuild, which
	// makes this the one place that has to follow them; swapping a source in the short view leaves
	// the number of entries as it was.
	_ok_button->set_sensitive (!_mapping.empty ());
	_table.show_all ();
}

void
StripImportDialog::ok_activated ()
{
	response (Gtk::RESPONSE_ACCEPT);
}

// Gives -1 without a session, otherwise the result of the engine's import. The source is handed
// over as a path, with _mapping telling which of its routes goes to which target.
int
StripImportDialog::do_import ()
{
	if (!_session) {
		return -1;
	}
	/* the Lua DSP plug-ins of the strips came with a file someone else may
	 * have made: held, as a session's are, until the user lets them run */
	ScriptApproval::ask_for_session_scripts (import_origin ());
	const int r = VELMOR::import_route_state (*_session, _source_path, _mapping, UseExistingRouteGroups, this);
	// Reached whether the import succeeded or not, so that the asking begun above does not carry
	// over to scripts loaded later. An early return put between the two calls would break this.
	ScriptApproval::stop_asking ();
	return r;
}

std::string
StripImportDialog::import_origin () const
{
	return string_compose (_("the strips of \"%1\""), Glib::path_get_basename (_source_path));
}

// The buttons are switched off before the response goes out, so a second click cannot give another
// one. The Cancel button's state also tells on_delete_event() that a response has been given.
void
StripImportDialog::on_response (int r)
{
	_cancel_button->set_sensitive (false);
	_ok_button->set_sensitive (false);
	Gtk::Dialog::on_response (r);
}

bool
StripImportDialog::on_delete_event (GdkEventAny* ev)
{
	if (_cancel_button->get_sensitive ()) {
		return VelmorDialog::on_delete_event (ev);
	}
	// Once a response has been given, closing the window is refused: true ends the handling of the
	// event, and the dialog stays up while an import may be using it.
	return true;
}

// The actions make way for the bar on the first call. The text is set at exactly 0, so a run has
// to begin with that value to show it; after that p is the finished share, from 0 to 1, as the
// progress bar expects.
void
StripImportDialog::update_progress_gui (float p)
{
	_action_box.hide ();
	_progress_bar.show ();
	if (p == 0) {
		_progress_bar.set_text (_("Importing Track State"));
	}
	_progress_bar.set_fraction (p);
}
