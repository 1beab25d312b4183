/*
 * Builds a tabbed dialog for managing session templates, track/bus templates and strip states. A
 * shared panel class holds the list, the description editor, and the rename, delete, export and
 * import flows, while subclasses supply the folder, the file layout and the XML handling. Its hub
 * is _selected_row: selection changes update it, and the description, save and delete code read
 * from it. Operations work on disk first where they can fail part way, then update the list row.
 * Templates may embed plugin state paths, so a rename, export or import also has to rewrite those
 * inside the XML.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stock.h>

#include "zelt/event_loop.h"
#include "zelt/file_archive.h"
#include "zelt/file_utils.h"
#include "zelt/search_path.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "zedor2ezu/utils.h"

#include "velmor/session/directory_names.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"
#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"

#include "program/session_names.h"
#include "dialogs/session/template_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

// The pages are created with Gtk::manage, so the notebook they are appended to takes over their
// lifetime and no destructor has to delete them.
TemplateDialog::TemplateDialog (int first_tab)
	: VelmorDialog ("Manage Templates", false, false)
	, _session (Gtk::manage (new SessionTemplateManager))
	, _route (Gtk::manage (new RouteTemplateManager))
	, _strip (Gtk::manage (new StripStateManager))
{
	_notebook.append_page (*_session, _("Session Templates"));
	_notebook.append_page (*_route, _("Track/Bus Templates"));
	_notebook.append_page (*_strip, _("Global Strip Templates"));
	get_vbox ()->pack_start (_notebook, true, true);
	add_button (_("Done"), Gtk::RESPONSE_OK);
	get_vbox ()->show_all ();

	// init() calls get_templates(), which the subclasses implement. A base class constructor
	// cannot reach a subclass override, so the lists are filled here, once the objects are
	// complete. It also has to follow show_all(), which reveals the progress bar that the panel
	// constructor had hidden; init() hides it again.
	_session->init ();
	_route->init ();
	_strip->init ();
	// GtkNotebook does not switch to a page whose child is hidden, so this comes after show_all().
	// It also precedes the switch-page handler below, so opening on a given tab does not run that
	// handler.
	_notebook.set_current_page (first_tab);

	ZELT::EventLoop* loop = ZELT::EventLoop::get_event_loop_for_thread ();
	// import_template_set_from() reloads its own page before it emits ArchiveImported. The session
	// and track/bus signals are therefore crossed, each reloading the other page's list.
	_session->ArchiveImported.connect (*this, ZELT::invalidator (*this), [this] () { _route->init (); }, loop);
	_route->ArchiveImported.connect (*this, ZELT::invalidator (*this), [this] () { _session->init (); }, loop);
	_strip->ArchiveImported.connect (*this, ZELT::invalidator (*this), [this] () { _strip->init (); }, loop);

	// Hiding the dialog or changing tabs would take an edited description out of sight, so both
	// offer to save it first. The strip page is left out because its description view stays
	// insensitive and its edited flag is cleared on selection.
	signal_hide ().connect ([this] () {
		_session->handle_dirty_description ();
		_route->handle_dirty_description ();
	});
	_notebook.signal_switch_page ().connect ([this] (GtkNotebookPage*, guint) {
		_session->handle_dirty_description ();
		_route->handle_dirty_description ();
	});
}

/* ------------------------------------------------------------- the panel */

TemplateManager::TemplateManager ()
	: Gtk::HBox (false)
	, _save_description_button (_("Save Description"))
	, _description_edited (false)
	, _remove_button (_("Remove"))
	, _rename_button (_("Rename"))
	, _export_button (_("Export all"))
	, _import_button (_("Import"))
{
	_list_model = Gtk::ListStore::create (_columns);
	_template_list.set_model (_list_model);
	_name_column.set_title (_("Template Name"));
	_name_column.pack_start (_name_renderer, true);
	_template_list.append_column (_name_column);
	_name_renderer.property_editable () = true;
	_name_column.set_cell_data_func (_name_renderer, sigc::mem_fun (*this, &TemplateManager::render_template_names));
	_name_renderer.signal_edited ().connect (sigc::mem_fun (*this, &TemplateManager::validate_edit));

	// The connection is kept so that start_edit() can block it while it moves the cursor.
	_selection_connection = _template_list.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &TemplateManager::row_selection_changed));
	// The false argument connects this handler ahead of the tree view's default one, so Delete and
	// F2 get here before the widget can act on them.
	_template_list.signal_key_press_event ().connect (sigc::mem_fun (*this, &TemplateManager::key_event), false);

	Gtk::ScrolledWindow* sw = Gtk::manage (new Gtk::ScrolledWindow);
	sw->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	sw->add (_template_list);
	sw->set_size_request (300, 200);

	Gtk::VBox* vb_btns = Gtk::manage (new Gtk::VBox (false, 4));
	vb_btns->pack_start (_rename_button, false, false);
	vb_btns->pack_start (_remove_button, false, false);
	vb_btns->pack_start (_save_description_button, false, false);
	vb_btns->pack_start (*Gtk::manage (new Gtk::VSeparator), true, true);
	vb_btns->pack_start (_export_button, false, false);
	vb_btns->pack_start (_import_button, false, false);
	_rename_button.set_sensitive (false);
	_remove_button.set_sensitive (false);
	_save_description_button.set_sensitive (false);
	_export_button.set_sensitive (false);
	_rename_button.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::start_edit));
	_remove_button.signal_clicked ().connect ([this] () { delete_selected_template (); });
	_export_button.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::export_all_templates));
	_import_button.signal_clicked ().connect (sigc::mem_fun (*this, &TemplateManager::import_template_set));
	_save_description_button.signal_clicked ().connect ([this] () { save_template_desc (); });

	set_spacing (6);
	Gtk::VBox* vb = Gtk::manage (new Gtk::VBox);
	vb->pack_start (*sw, true, true);
	vb->pack_start (_progress_bar, true, true);

	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame (_("Description")));
	_description_view.set_wrap_mode (Gtk::WRAP_WORD);
	_description_view.set_size_request (300, 400);
	_description_view.set_border_width (6);
	desc_frame->add (_description_view);
	// The buffer emits this for set_text() as well as for typing. Code that loads text into the
	// view must therefore clear _description_edited afterwards, or merely selecting a row would
	// count as an edit.
	_description_view.get_buffer ()->signal_changed ().connect (sigc::mem_fun (*this, &TemplateManager::set_desc_dirty));

	pack_start (*vb, true, true);
	pack_start (*desc_frame, true, true);
	pack_start (*vb_btns, true, true);
	show_all_children ();
	_progress_bar.hide ();
}

// Reloads the panel from disk and can be called repeatedly, for instance after an import. No row
// is selected afterwards, so the description view and its save button are disabled until the user
// picks one.
void
TemplateManager::init ()
{
	std::vector<TemplateInfo> templates;
	get_templates (templates);
	setup_model (templates);
	_progress_bar.hide ();
	_description_view.set_sensitive (false);
	_save_description_button.set_sensitive (false);
}

void
TemplateManager::setup_model (std::vector<TemplateInfo> const& templates)
{
	// Clearing the store can emit a selection change while rows are going away. With _selected_row
	// already empty, row_selection_changed() skips the unsaved-description prompt and does not
	// read from a row that no longer exists.
	_selected_row = Gtk::TreeModel::iterator ();
	_list_model->clear ();
	for (auto const& t : templates) {
		Gtk::TreeModel::Row row = *_list_model->append ();
		row[_columns.name] = t.name;
		row[_columns.path] = t.path;
		row[_columns.description] = t.description;
	}
	_export_button.set_sensitive (!templates.empty ());
}

void
TemplateManager::render_template_names (Gtk::CellRenderer*, Gtk::TreeModel::iterator const& it)
{
	if (it) {
		string const n = (*it)[_columns.name];
		_name_renderer.property_text () = n;
	}
}

// Starts in-place editing of the name at the cursor row. The typed result arrives in
// validate_edit(), which decides whether a rename takes place.
void
TemplateManager::start_edit ()
{
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* col;
	_template_list.get_cursor (path, col);
	// An empty path means the list has no cursor, for example when it has no rows, so there is
	// nothing to edit.
	if (path.empty ()) {
		return;
	}
	// set_cursor() also selects the row and can emit a selection change. Blocking the handler
	// keeps the description from being reloaded, and the save prompt from appearing, just as the
	// name editor opens.
	_selection_connection.block ();
	_template_list.set_cursor (path, _name_column, true);
	_selection_connection.unblock ();
}

// Returning true ends the handling of the key; other keys return false and keep their normal tree
// view behaviour, such as moving the cursor.
bool
TemplateManager::key_event (GdkEventKey* ev)
{
	if (ev->keyval == GDK_KEY_Delete) {
		delete_selected_template ();
		return true;
	}
	if (ev->keyval == GDK_KEY_F2) {
		start_edit ();
		return true;
	}
	return false;
}

// Gatekeeper between the cell editor and rename_template(). It does not change the row itself: the
// subclass does that once the files have been renamed, so after a refused or failed name the list
// still shows the old one.
void
TemplateManager::validate_edit (Glib::ustring const& path_string, Glib::ustring const& new_name)
{
	Gtk::TreeModel::iterator it = _list_model->get_iter (path_string);
	if (!it) {
		return;
	}
	string const old = (*it)[_columns.name];
	// An unchanged name has to leave here quietly. Otherwise the duplicate search below would find
	// the row being edited and report that its own name already exists.
	if (Glib::ustring (old).compare (new_name) == 0) {
		return;
	}
	/* a template name becomes a file and folder name: it may not leave the template folder */
	if (new_name.empty () || !illegal_name_characters (new_name).empty ()) {
		ZELT::error << string_compose (_("The template name \"%1\" cannot be used: template names may not be empty or contain path separators or control characters."), new_name) << ZELT::endmsg;
		return;
	}
	for (auto const& row : _list_model->children ()) {
		string const n = row[_columns.name];
		// The comparison is exact, so \"Band\" and \"band\" count as different names here.
		if (Glib::ustring (n).compare (new_name) == 0) {
			ZELT::error << string_compose (_("Template of name \"%1\" already exists"), new_name) << ZELT::endmsg;
			return;
		}
	}
	rename_template (it, new_name);
}

void
TemplateManager::set_desc_dirty ()
{
	_description_edited = true;
	_save_description_button.set_sensitive (true);
}

// Moves the panel from the previously selected row to the current one. Until _selected_row is
// reassigned it still refers to the old row, which is what lets an unsaved description be written
// to the template it belongs to.
void
TemplateManager::row_selection_changed ()
{
	if (_selected_row) {
		// Must run before _selected_row is replaced and before the view gets new text; later, the
		// edited text would be gone or be stored under the wrong template.
		handle_dirty_description ();
	} else {
		_description_view.get_buffer ()->set_text ("");
	}
	_selected_row = _template_list.get_selection ()->get_selected ();
	if (_selected_row) {
		string const d = (*_selected_row)[_columns.description];
		_description_view.get_buffer ()->set_text (d);
	} else {
		_description_view.get_buffer ()->set_text ("");
	}
	// The set_text() calls above have triggered set_desc_dirty(), so the flag and the button are
	// reset after them, not before.
	_description_edited = false;
	_save_description_button.set_sensitive (false);
	bool const sel = (bool) _selected_row;
	_description_view.set_sensitive (sel);
	_rename_button.set_sensitive (sel);
	_remove_button.set_sensitive (sel);
}

// Selects the first row whose name matches exactly and returns false if there is none. The
// selection change then loads the description and enables the buttons, as if the user had clicked
// the row.
bool
TemplateManager::select_row_named (string const& name)
{
	for (auto it = _list_model->children ().begin (); it != _list_model->children ().end (); ++it) {
		string const n = (*it)[_columns.name];
		if (n == name) {
			_template_list.get_selection ()->select (it);
			return true;
		}
	}
	return false;
}

// Does nothing unless there is both an edit and a selected row. It is called from selection
// changes, tab switches and the hiding of the dialog, so it has to cope with being run when
// nothing is pending.
void
TemplateManager::handle_dirty_description ()
{
	if (!_description_edited || !_selected_row) {
		return;
	}
	string const name = (*_selected_row)[_columns.name];
	VelmorDialog dialog (_("Description not saved"), true, false);
	Gtk::Label label (string_compose (_("The description of template \"%1\" has been modified but has not been saved yet.\nDo you want to save it?"), name));
	dialog.get_vbox ()->pack_start (label, true, true);
	dialog.add_button (_("Save"), Gtk::RESPONSE_ACCEPT);
	dialog.add_button (_("Discard"), Gtk::RESPONSE_REJECT);
	dialog.set_default_response (Gtk::RESPONSE_REJECT);
	dialog.show_all ();
	if (dialog.run () == Gtk::RESPONSE_ACCEPT) {
		save_template_desc ();
	} else {
		// Any answer other than Save, including closing the window, discards the edit and puts
		// back the text held in the row.
		string const d = (*_selected_row)[_columns.description];
		_description_view.get_buffer ()->set_text (d);
	}
	_description_edited = false;
}

void
TemplateManager::save_template_desc ()
{
	if (!_selected_row) {
		return;
	}
	string const file = template_file (_selected_row);
	string desc = _description_view.get_buffer ()->get_text ();
	// Trailing white space is dropped, so \"Warm pad \\n\\n\" is stored as \"Warm pad\". A text of
	// nothing but white space ends up empty, and then no description node is written at all. The
	// cast to unsigned char is needed because isspace() is undefined for negative values, which
	// bytes of UTF-8 text can be.
	while (!desc.empty () && isspace ((unsigned char) desc[desc.size () - 1])) {
		desc.erase (desc.size () - 1);
	}
	(*_selected_row)[_columns.description] = desc;

	XMLTree tree;
	if (!tree.read (file)) {
		ZELT::error << string_compose (_("Could not parse template file \"%1\"."), file) << ZELT::endmsg;
		return;
	}
	// Old nodes go first, so saving repeatedly leaves at most one description in the file and
	// saving an empty text removes it.
	tree.root ()->remove_nodes_and_delete ("description");
	if (!desc.empty ()) {
		// The node is handed to the tree without being copied, so it must not be deleted here.
		XMLNode* d = new XMLNode ("description");
		d->add_content (desc);
		tree.root ()->add_child_nocopy (*d);
	}
	if (!tree.write (file)) {
		ZELT::error << string_compose ("Could not write to template file \"%1\".", file) << ZELT::endmsg;
		return;
	}
	_save_description_button.set_sensitive (false);
	_description_edited = false;
}

// By default the path column is the template file itself. Session templates override this, since
// their path is a folder.
string
TemplateManager::template_file (Gtk::TreeModel::const_iterator const& it) const
{
	string const p = (*it)[_columns.path];
	return p;
}

// Values below 1.0 show the bar with _progress_text, so 0.25 gives a quarter-filled bar; 1.0 or
// more hides it. Export and import finish with an explicit 1.0, so the bar goes away even if the
// archive work stopped early.
void
TemplateManager::update_progress_gui (float p)
{
	if (p >= 1.0) {
		_progress_bar.hide ();
		return;
	}
	_progress_bar.show ();
	_progress_bar.set_text (_progress_text);
	_progress_bar.set_fraction (p);
}

// Returns true only for an explicit Yes; closing the question counts as a no. The message has a
// parent window only if the panel currently sits in one.
bool
TemplateManager::confirm_delete (string const& what)
{
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	VelmorMessageDialog q (top ? top : 0, string_compose (_("Remove the template \"%1\"? This cannot be undone."), what), false,
	                       Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
	return q.run () == Gtk::RESPONSE_YES;
}

void
TemplateManager::remove_selected_row ()
{
	// _selected_row is cleared before the erase because erasing the selected row can emit a
	// selection change. The handler would otherwise treat the vanishing row as the previous one
	// and might ask to save its description. The direct call at the end then brings the view and
	// buttons in line with whatever is selected.
	Gtk::TreeModel::iterator it = _selected_row;
	_selected_row = Gtk::TreeModel::iterator ();
	_list_model->erase (it);
	row_selection_changed ();
}

// Replaces the tail of each LV2 processor's template-dir when it equals name, and returns true if
// at least one was changed. With name \"Band\", new_name \"Trio\" and the 7-character value
// \"/t/Band\", the first 7 - 4 = 3 characters \"/t/\" are kept and the result is \"/t/Trio\".
// Renames pass bare names, while repoint_files() passes whole paths. The tree is changed in memory
// only; callers write it out.
bool
TemplateManager::adjust_plugin_paths (XMLNode* node, string const& name, string const& new_name) const
{
	bool adjusted = false;
	for (XMLNode* proc : node->children ("Processor")) {
		XMLNode* lv2 = proc->child ("lv2");
		if (!lv2) {
			continue;
		}
		string dir;
		if (!lv2->get_property ("template-dir", dir)) {
			continue;
		}
		// Without this test the unsigned subtraction below would wrap around for a template-dir
		// shorter than the name, and compare() would throw for a position beyond the end.
		if (dir.length () < name.length ()) {
			std::cerr << "Template name\"" << name << "\" longer than template-dir \"" << dir << "\", WTH?" << std::endl;
			continue;
		}
		if (dir.compare (dir.length () - name.length (), name.length (), name) != 0) {
			std::cerr << "Template name \"" << name << "\" no suffix of template-dir \"" << dir << "\"" << std::endl;
			continue;
		}
		lv2->set_property ("template-dir", dir.substr (0, dir.length () - name.length ()) + new_name);
		adjusted = true;
	}
	return adjusted;
}

// Makes plugin state paths portable for export and local again on import. With templates_dir()
// \"/t\" and a file Band.template, export turns \"/t/Band\" into \"$TEMPLATEDIR/Band\" and import
// does the reverse. The placeholder is literal text in the XML, not an environment variable that
// gets expanded.
void
TemplateManager::repoint_files (string const& under, bool to_placeholder)
{
	std::vector<string> files;
	ZELT::Searchpath sp (under);
	ZELT::find_files_matching_regex (files, sp, "\\.template$", true);
	ZELT::find_files_matching_regex (files, sp, to_placeholder ? "\\.routestate" : "\\.routestate$", true);
	/* strip states as they are saved now */
	string const rs = string ("\\") + routestate_suffix + "$";
	// If the current suffix is .routestate itself, the search above has already covered it, and a
	// second one would list the same files twice.
	if (rs != "\\.routestate$") {
		ZELT::find_files_matching_regex (files, sp, rs, true);
	}
	for (auto const& f : files) {
		string const b = ZELT::basename_nosuffix (f);
		string const dir = templates_dir ();
		string const old_path = to_placeholder ? Glib::build_filename (dir, b) : Glib::build_filename ("$TEMPLATEDIR", b);
		string const new_path = to_placeholder ? Glib::build_filename ("$TEMPLATEDIR", b) : Glib::build_filename (dir, b);
		XMLTree tree;
		// adjust_xml_tree() reports whether it changed anything, so files that cannot be read or
		// hold no matching path are left unwritten.
		if (tree.read (f) && adjust_xml_tree (tree, old_path, new_path)) {
			tree.write (f);
		}
	}
}

// Archives a temporary copy of the template folder, because repoint_files() rewrites files in
// place and the user's own templates must keep their real paths. Returns the result of creating
// the archive, or -1 if no temporary folder could be made.
int
TemplateManager::export_all_templates_to (string const& archive_name)
{
	gchar* td = g_dir_make_tmp ("velmor-templates-XXXXXX", 0);
	if (!td) {
		ZELT::error << string_compose (_("Could not make tmpdir: %1"), strerror (errno)) << ZELT::endmsg;
		return -1;
	}
	// The paths found later are matched against this prefix by plain text, so it is brought into
	// canonical form first.
	string const tmpdir = ZELT::canonical_path (td);
	g_free (td);

	// The copy keeps the folder's own name as its top level. That name ends up in the archive
	// entries, and import looks for the folder name in each entry to decide where it belongs.
	ZELT::copy_recurse (templates_dir (), Glib::build_filename (tmpdir, Glib::path_get_basename (templates_dir ())), false);
	repoint_files (tmpdir, true);

	std::vector<string> files;
	ZELT::get_paths (files, ZELT::Searchpath (tmpdir), true, true);
	std::map<string, string> filemap;
	for (auto const& f : files) {
		// Maps each file on disk to its name inside the archive. With tmpdir \"/tmp/x\", 6
		// characters long, \"/tmp/x/templates/A\" is cut at position 7 and stored as
		// \"templates/A\".
		if (f.compare (0, tmpdir.size () + 1, tmpdir + G_DIR_SEPARATOR_S) == 0) {
			filemap[f] = f.substr (tmpdir.size () + 1);
		}
	}
	_progress_text = _("Exporting templates");
	int rv;
	{
		// The inner scope ends the archive object's life before the temporary folder it reads from
		// is removed.
		ZELT::FileArchive ar (archive_name, this);
		rv = ar.create (filemap, ZELT::FileArchive::CompressGood);
	}
	ZELT::remove_directory (tmpdir);
	update_progress_gui (1.0);
	return rv;
}

void
TemplateManager::export_all_templates ()
{
	Gtk::FileChooserDialog dialog (_("Save Exported Template Archive"), Gtk::FILE_CHOOSER_ACTION_SAVE);
	Zedor2ezu::add_volume_shortcuts (dialog);
	dialog.set_current_name (X_("templates"));
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	Gtk::FileFilter filter;
	filter.add_pattern (string ("*") + template_archive_suffix);
	filter.set_name (_("Template archives"));
	dialog.add_filter (filter);

	if (dialog.run () != Gtk::RESPONSE_OK || dialog.get_filename ().empty ()) {
		return;
	}
	string const filename = dialog.get_filename () + template_archive_suffix;
	dialog.hide ();

	// The suffix is added after the chooser has returned, so the overwrite question has to be
	// asked here, about the final file name.
	if (Glib::file_test (filename, Glib::FILE_TEST_EXISTS)) {
		VelmorDialog q (_("File exists"), true, false);
		Gtk::Label l (string_compose (_("The file %1 already exists."), filename));
		q.get_vbox ()->pack_start (l);
		q.add_button (_("Overwrite"), Gtk::RESPONSE_ACCEPT);
		q.add_button (_("Cancel"), Gtk::RESPONSE_REJECT);
		q.set_default_response (Gtk::RESPONSE_REJECT);
		q.show_all ();
		if (q.run () != Gtk::RESPONSE_ACCEPT) {
			return;
		}
	}
	export_all_templates_to (filename);
}

// Unpacks into a temporary folder, copies the entries that belong to this page into the user's
// configuration folder, turns the path placeholders into real paths and reloads the list. Returns
// 0 on success and -1 if the temporary folder or the unpacking failed; in those cases the
// installed templates have not been touched.
int
TemplateManager::import_template_set_from (string const& archive)
{
	gchar* td = g_dir_make_tmp ("velmor-templates-XXXXXX", 0);
	if (!td) {
		ZELT::error << string_compose (_("Could not make tmpdir: %1"), strerror (errno)) << ZELT::endmsg;
		return -1;
	}
	string const tmpdir = td;
	g_free (td);

	_progress_text = _("Importing templates");
	int rv;
	std::vector<string> entries;
	{
		/* unpacked into a private folder first: entries with absolute names,
		 * ".." parts or links are refused there and nothing is taken */
		ZELT::FileArchive ar (archive, this);
		entries = ar.contents ();
		rv = ar.inflate (tmpdir);
	}
	update_progress_gui (1.0);
	if (rv != 0) {
		ZELT::remove_directory (tmpdir);
		return -1;
	}

	string const config = user_config_directory (-1);
	string const base = templates_dir_basename ();
	string const target_root = Glib::build_filename (config, base);
	for (auto const& e : entries) {
		// Whatever precedes the folder name in an entry is dropped. With base \"templates\",
		// \"old/templates/Band\" matches at position 4 and lands in \"templates/Band\" below the
		// configuration folder. Entries without the name belong to something else and are skipped.
		string::size_type pos = e.find (base);
		if (pos == string::npos) {
			continue;
		}
		string const src = Glib::build_filename (tmpdir, e);
		string const dest = Glib::build_filename (config, e.substr (pos));
		/* only into the page's own folder */
		if (!ZELT::path_is_within (target_root, dest) && dest != target_root) {
			continue;
		}
		if (Glib::file_test (src, Glib::FILE_TEST_IS_DIR)) {
			ZELT::make_directories (dest);
		} else if (Glib::file_test (src, Glib::FILE_TEST_IS_REGULAR) && !Glib::file_test (src, Glib::FILE_TEST_IS_SYMLINK)) {
			// An archive may list a file before its folder, or not list the folder at all, so the
			// parent is created here as well.
			ZELT::make_directories (Glib::path_get_dirname (dest));
			ZELT::copy_file (src, dest);
		}
	}
	ZELT::remove_directory (tmpdir);

	// Needs the files in their final place, since it writes paths below templates_dir() into them.
	// It comes before init() and the signal so that listeners find finished files.
	repoint_files (templates_dir (), false);
	init ();
	ArchiveImported ();
	return 0;
}

void
TemplateManager::import_template_set ()
{
	Gtk::FileChooserDialog dialog (_("Import template archives"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	Gtk::FileFilter filter;
	filter.add_pattern (string ("*") + template_archive_suffix);
	filter.add_pattern ("*.tar.xz");
	filter.set_name (_("Template archives"));
	dialog.add_filter (filter);
	if (dialog.run () != Gtk::RESPONSE_OK || dialog.get_filename ().empty ()) {
		return;
	}
	string const f = dialog.get_filename ();
	dialog.hide ();
	import_template_set_from (f);
}

/* ------------------------------------------------- session templates */

void
SessionTemplateManager::get_templates (std::vector<TemplateInfo>& templates) const
{
	find_session_templates (templates, true);
}

string
SessionTemplateManager::templates_dir () const
{
	return user_template_directory ();
}

string
SessionTemplateManager::templates_dir_basename () const
{
	return templates_dir_name;
}

string
SessionTemplateManager::file_suffix () const
{
	return ".template";
}

// A session template is a folder holding a file of the same name: path \"/t/Band\" and name
// \"Band\" give \"/t/Band/Band.template\".
string
SessionTemplateManager::template_file (Gtk::TreeModel::const_iterator const& it) const
{
	string const path = (*it)[_columns.path];
	string const name = (*it)[_columns.name];
	return Glib::build_filename (path, name + file_suffix ());
}

// A session template holds many routes below a Routes node, and each can have plugins of its own.
// The result is true if any of them changed; a file without that node is left alone.
bool
SessionTemplateManager::adjust_xml_tree (XMLTree& tree, string const& old_path, string const& new_path) const
{
	XMLNode* routes = tree.root ()->child ("Routes");
	if (!routes) {
		return false;
	}
	bool adjusted = false;
	for (XMLNode* r : routes->children ("Route")) {
		if (adjust_plugin_paths (r, old_path, new_path)) {
			adjusted = true;
		}
	}
	return adjusted;
}

// Both the folder and the file in it carry the name. For \"Band\" to \"Trio\", Trio.template is
// first written beside Band.template, then the folder is renamed, and only then is the old file
// deleted. Up to the folder rename the original is intact, so a failure there is undone by
// deleting the new file.
void
SessionTemplateManager::rename_template (Gtk::TreeModel::iterator const& it, Glib::ustring const& new_name_u)
{
	string const old_path = (*it)[_columns.path];
	string const old_name = (*it)[_columns.name];
	string const new_name = new_name_u;
	if (old_name == new_name) {
		return;
	}
	string const old_file = Glib::build_filename (old_path, old_name + file_suffix ());
	XMLTree tree;
	if (!tree.read (old_file)) {
		ZELT::error << string_compose (_("Could not parse template file \"%1\"."), old_file) << ZELT::endmsg;
		return;
	}
	if (XMLNode* routes = tree.root ()->child ("Routes")) {
		for (XMLNode* r : routes->children ("Route")) {
			adjust_plugin_paths (r, old_name, new_name);
		}
	}
	string const new_file = Glib::build_filename (old_path, new_name + file_suffix ());
	if (!tree.write (new_file)) {
		ZELT::error << string_compose (_("Could not write to new template file \"%1\"."), new_file) << ZELT::endmsg;
		return;
	}
	string const new_path = Glib::build_filename (templates_dir (), new_name);
	if (g_rename (old_path.c_str (), new_path.c_str ()) != 0) {
		ZELT::error << string_compose (_("Could not rename template directory from \"%1\" to \"%2\": %3"), old_path, new_path, strerror (errno)) << ZELT::endmsg;
		g_unlink (new_file.c_str ());
		return;
	}
	// The old file moved along with its folder, so it has to be deleted through the new path. If
	// that fails, the error is reported but the rename stands, and the row is updated all the
	// same.
	string const old_file_moved = Glib::build_filename (new_path, old_name + file_suffix ());
	if (g_unlink (old_file_moved.c_str ()) != 0) {
		ZELT::error << string_compose ("Could not delete old template file \"%1\": %2", old_file_moved, strerror (errno)) << ZELT::endmsg;
	}
	(*it)[_columns.name] = new_name;
	(*it)[_columns.path] = new_path;
}

// Returns true only after the row has been removed. Passing false for ask skips the question but
// not the check that the folder lies inside templates_dir().
bool
SessionTemplateManager::delete_selected_template (bool ask)
{
	if (!_selected_row) {
		return false;
	}
	string const path = (*_selected_row)[_columns.path];
	string const name = (*_selected_row)[_columns.name];
	/* only folders inside this page's template folder are removed, and only when the user agrees */
	if (!ZELT::path_is_within (templates_dir (), path) || ZELT::canonical_path (path) == ZELT::canonical_path (templates_dir ())) {
		ZELT::error << string_compose (_("The template \"%1\" is not in the template folder and was not removed."), name) << ZELT::endmsg;
		return false;
	}
	if (ask && !confirm_delete (name)) {
		return false;
	}
	ZELT::remove_directory (path, templates_dir ());
	remove_selected_row ();
	return true;
}

/* ------------------------------------------------- track/bus templates */

void
RouteTemplateManager::get_templates (std::vector<TemplateInfo>& templates) const
{
	find_route_templates (templates);
}

string
RouteTemplateManager::templates_dir () const
{
	return user_route_template_directory ();
}

string
RouteTemplateManager::templates_dir_basename () const
{
	return route_templates_dir_name;
}

// In a track/bus template the root node is the route itself, so its processors are searched
// directly, with no Routes level in between.
bool
RouteTemplateManager::adjust_xml_tree (XMLTree& tree, string const& old_path, string const& new_path) const
{
	return adjust_plugin_paths (tree.root (), old_path, new_path);
}

void
RouteTemplateManager::save_template_desc ()
{
	TemplateManager::save_template_desc ();
	Session::RouteTemplatesChanged ();
}

// A track/bus template is a single file, with an optional folder of plugin state beside it:
// Band.template and Band. The state folder is moved before the new file is written, because the
// new XML already refers to its new name; if the write fails, the folder is moved back. The old
// file is deleted last, so a complete template exists until the new one has been written.
void
RouteTemplateManager::rename_template (Gtk::TreeModel::iterator const& it, Glib::ustring const& new_name_u)
{
	string const old_name = (*it)[_columns.name];
	string const old_filepath = (*it)[_columns.path];
	string const new_name = new_name_u;
	string const new_filepath = Glib::build_filename (templates_dir (), new_name + ".template");
	if (Glib::ustring (old_name).compare (new_name_u) == 0) {
		return;
	}
	XMLTree tree;
	if (!tree.read (old_filepath)) {
		ZELT::error << string_compose (_("Could not parse template file \"%1\"."), old_filepath) << ZELT::endmsg;
		return;
	}
	tree.root ()->set_property ("name", new_name);
	// The name is stored on the root and also on its first child node, so both are changed to keep
	// them in step.
	if (!tree.root ()->children ().empty ()) {
		tree.root ()->children ().front ()->set_property ("name", new_name);
	}
	bool const adjusted = adjust_plugin_paths (tree.root (), old_name, new_name);

	string const old_state_dir = Glib::build_filename (templates_dir (), old_name);
	string const new_state_dir = Glib::build_filename (templates_dir (), new_name);
	bool moved = false;
	// The folder is moved only if some plugin path in the XML was rewritten to the new name;
	// otherwise nothing in the file would follow the move.
	if (adjusted && Glib::file_test (old_state_dir, Glib::FILE_TEST_EXISTS)) {
		if (g_rename (old_state_dir.c_str (), new_state_dir.c_str ()) != 0) {
			ZELT::error << string_compose (_("Could not rename state dir \"%1\" to \"%2\": %3"), old_state_dir, new_state_dir, strerror (errno)) << ZELT::endmsg;
			return;
		}
		moved = true;
	}
	if (!tree.write (new_filepath)) {
		ZELT::error << string_compose (_("Could not write new template file \"%1\"."), new_filepath) << ZELT::endmsg;
		if (moved) {
			g_rename (new_state_dir.c_str (), old_state_dir.c_str ());
		}
		return;
	}
	if (g_unlink (old_filepath.c_str ()) != 0) {
		ZELT::error << string_compose (_("Could not remove old template file \"%1\": %2"), old_filepath, strerror (errno)) << ZELT::endmsg;
	}
	(*it)[_columns.name] = new_name;
	(*it)[_columns.path] = new_filepath;
	Session::RouteTemplatesChanged ();
}

bool
RouteTemplateManager::delete_selected_template (bool ask)
{
	if (!_selected_row) {
		return false;
	}
	string const file = (*_selected_row)[_columns.path];
	string const name = (*_selected_row)[_columns.name];
	if (!ZELT::path_is_within (templates_dir (), file)) {
		ZELT::error << string_compose (_("The template \"%1\" is not in the template folder and was not removed."), name) << ZELT::endmsg;
		return false;
	}
	if (ask && !confirm_delete (name)) {
		return false;
	}
	// The file goes first, and if it cannot be deleted, the state folder and the row both stay, so
	// the list still matches what is on disk.
	if (g_unlink (file.c_str ()) != 0) {
		ZELT::error << string_compose (_("Could not delete template file \"%1\": %2"), file, strerror (errno)) << ZELT::endmsg;
		return false;
	}
	// Names read from disk have not been through validate_edit(), so this one is checked before it
	// is used to build the path of a folder to delete.
	if (illegal_name_characters (name).empty ()) {
		ZELT::remove_directory (Glib::build_filename (templates_dir (), name), templates_dir ());
	}
	remove_selected_row ();
	Session::RouteTemplatesChanged ();
	return true;
}

/* ------------------------------------------------- strip states */

string
StripStateManager::templates_dir () const
{
	return Glib::build_filename (user_config_directory (-1), routestates_dir_name);
}

string
StripStateManager::templates_dir_basename () const
{
	return routestates_dir_name;
}

string
StripStateManager::file_suffix () const
{
	return routestate_suffix;
}

string
StripStateManager::template_file (Gtk::TreeModel::const_iterator const& it) const
{
	/* a strip state is a folder of its own, named by its row */
	return TemplateManager::template_file (it);
}

// Each subfolder of a strip state folder becomes one row, with name and path set and the
// description left empty. Plain files are ignored.
void
StripStateManager::get_templates (std::vector<TemplateInfo>& templates) const
{
	ZELT::Searchpath sp (velmor_data_search_path ());
	sp.add_subdirectory_to_paths (routestates_dir_name);
	/* the user's own strip states (where they are saved, and where a rename
	 * moves one) are listed too, though their folder lies outside the data
	 * search path; a folder met twice is read once */
	std::vector<string> dirs;
	dirs.push_back (templates_dir ());
	for (auto const& d : sp) {
		dirs.push_back (d);
	}
	std::vector<string> seen;
	std::vector<TemplateInfo> found;
	for (auto const& dir : dirs) {
		// Glib::Dir throws when a folder cannot be opened, and search path entries need not exist,
		// so absent ones are skipped first.
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		// Two spellings of one folder, for example through a symbolic link, have the same
		// canonical path, which keeps its strip states from being listed twice. The user's folder
		// was put in first, so its spelling is the one kept in the rows.
		string const canonical = ZELT::canonical_path (dir);
		if (std::find (seen.begin (), seen.end (), canonical) != seen.end ()) {
			continue;
		}
		seen.push_back (canonical);
		Glib::Dir d (dir);
		for (auto const& n : d) {
			string const full = Glib::build_filename (dir, n);
			if (Glib::file_test (full, Glib::FILE_TEST_IS_DIR)) {
				TemplateInfo t;
				t.name = n;
				t.path = full;
				found.push_back (t);
			}
		}
	}
	// Sorting after all folders have been read mixes the user's and the other strip states into
	// one list that ignores case, so \"alto\" comes before \"Bass\".
	std::sort (found.begin (), found.end (), [] (TemplateInfo const& a, TemplateInfo const& b) { return cmp_nocase_utf8 (a.name, b.name) < 0; });
	templates.insert (templates.end (), found.begin (), found.end ());
}

// Replaces the base handling because there is no description to load or save here: a fixed notice
// is shown and no save prompt can arise. Setting that text still marks the description as edited,
// so the flag and the save button are reset after it.
void
StripStateManager::row_selection_changed ()
{
	_description_view.get_buffer ()->set_text ("Strip Templates currently have no user-editable description");
	_description_view.set_sensitive (false);
	_description_edited = false;
	_save_description_button.set_sensitive (false);
	_selected_row = _template_list.get_selection ()->get_selected ();
	bool const sel = (bool) _selected_row;
	_rename_button.set_sensitive (sel);
	_remove_button.set_sensitive (sel);
}
