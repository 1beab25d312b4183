/* The session dialog's demo-session page: the list of demo sessions offered
 * by the configured index, the download of the chosen archive, and its
 * unpacking into a new session folder that the dialog's owner then opens. */

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/cellrendererprogress.h>
#include <gtkmm/main.h>
#include <gtkmm/menu.h>
#include <gtkmm/menu_elems.h>

#include "zelt/file_archive.h"
#include "zelt/file_utils.h"
#include "zelt/openuri.h"
#include "zelt/strutils.h"

#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session_archive.h"
#include "velmor/util/utils.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

#include "dialogs/session/demo_session_index.h"
#include "dialogs/session/session_dialog.h"
#include "program/session_names.h"

using namespace VELMOR;
using ZELT::string_compose;
using std::string;

// Fills the demo page and turns the selected row into an opened session. query_demo_sessions fills
// the list model, and selecting a row copies its details into the labels and the name entry.
// Activating a row or the name entry runs deploy_demo_session, which downloads the archive if it
// is not on disk and unpacks it. Only a true result makes those callers answer the dialog with
// ACCEPT. The downloading flag is shared by the handlers: it blocks new actions while
// download_demo_archive runs its own event loop. setup_demo_sessions must run before
// query_demo_sessions, which returns early without a model.
void
SessionDialog::setup_demo_sessions ()
{
	demo_session_model = Gtk::ListStore::create (demo_columns);
	demo_session_display.set_model (demo_session_model);
	demo_session_display.append_column (_("Session Name"), demo_columns.name);
	demo_session_display.append_column (_("Download Size"), demo_columns.size_text);

	float const scale = UIConfiguration::instance ().get_ui_scale ();
	Gtk::CellRendererProgress* pr = Gtk::manage (new Gtk::CellRendererProgress);
	// The floor keeps the bar at 100 pixels or more: a scale of 1.5 gives 150, while 0.75 still
	// gives 100.
	pr->set_fixed_size (std::max (100, (int) lrintf (100 * scale)), -1);
	Gtk::TreeViewColumn* pc = Gtk::manage (new Gtk::TreeViewColumn ("", *pr));
	pc->add_attribute (pr->property_value (), demo_columns.progress);
	// Visibility is bound per row, so the bar shows only in the row being downloaded and the other
	// rows leave the column blank.
	pc->add_attribute (pr->property_visible (), demo_columns.progress_visible);
	demo_session_display.append_column (*pc);
	demo_session_display.set_headers_visible (true);
	demo_session_display.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	demo_session_display.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::demo_session_selected));
	demo_session_display.signal_row_activated ().connect (sigc::mem_fun (*this, &SessionDialog::demo_row_activated));
	// Connected with false to run before the tree view's own handler, so that demo_button_press
	// can swallow a click before it changes the selection.
	demo_session_display.signal_button_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::demo_button_press), false);

	demo_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	demo_scroller.set_shadow_type (Gtk::SHADOW_IN);
	demo_scroller.add (demo_session_display);

	demo_folder_chooser.set_title (_("Select folder for session"));
	Zedor2ezu::add_volume_shortcuts (demo_folder_chooser);
	demo_folder_chooser.set_current_folder (ZELT::poor_mans_glob (Config->get_default_session_parent_dir ()));

	demo_author_label.set_alignment (0, 0.5);
	demo_license_label.set_alignment (0, 0.5);
	// Runs ahead of GTK's default link handler, which would otherwise open the address without the
	// check in demo_license_link.
	demo_license_label.signal_activate_link ().connect (sigc::mem_fun (*this, &SessionDialog::demo_license_link), false);

	demo_desc_text.set_editable (false);
	demo_desc_text.set_wrap_mode (Gtk::WRAP_WORD);
	demo_desc_text.set_name ("TextOnBackground");
	demo_desc_text.set_border_width (6);
	demo_desc_text.set_size_request (-1, std::max (80, (int) lrintf (80 * scale)));
	Gtk::ScrolledWindow* desc_scroll = Gtk::manage (new Gtk::ScrolledWindow);
	desc_scroll->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	desc_scroll->add (demo_desc_text);
	Gtk::Frame* desc_frame = Gtk::manage (new Gtk::Frame);
	desc_frame->set_name ("TextHighlightFrame");
	desc_frame->add (*desc_scroll);

	demo_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::demo_name_changed));
	demo_name_entry.signal_activate ().connect (sigc::mem_fun (*this, &SessionDialog::demo_name_activated));
	// Also placed before the default handler, so name_edited sees a key before the entry acts on
	// it.
	demo_name_entry.signal_key_press_event ().connect (sigc::mem_fun (*this, &SessionDialog::name_edited), false);

	Gtk::Table* info = Gtk::manage (new Gtk::Table (2, 2));
	info->set_spacings (8);
	Gtk::Label* al = Gtk::manage (new Gtk::Label (_("Author:")));
	Gtk::Label* ll = Gtk::manage (new Gtk::Label (_("License:")));
	al->set_alignment (0, 0.5);
	ll->set_alignment (0, 0.5);
	info->attach (*al, 0, 1, 0, 1, Gtk::FILL, Gtk::FILL);
	info->attach (demo_author_label, 1, 2, 0, 1, Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND), Gtk::FILL);
	info->attach (*ll, 0, 1, 1, 2, Gtk::FILL, Gtk::FILL);
	info->attach (demo_license_label, 1, 2, 1, 2, Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND), Gtk::FILL);

	Gtk::HBox* folder_row = Gtk::manage (new Gtk::HBox (false, 8));
	folder_row->pack_start (*Gtk::manage (new Gtk::Label (_("Extract demo session to:"))), false, false);
	folder_row->pack_start (demo_folder_chooser, true, true);
	Gtk::HBox* name_row = Gtk::manage (new Gtk::HBox (false, 8));
	name_row->pack_start (*Gtk::manage (new Gtk::Label (_("Session name:"))), false, false);
	name_row->pack_start (demo_name_entry, true, true);

	demo_page.set_spacing (8);
	demo_page.pack_start (demo_scroller, true, true);
	demo_page.pack_start (*desc_frame, false, true);
	demo_page.pack_start (*info, false, true);
	demo_page.pack_start (*folder_row, false, true);
	demo_page.pack_start (*name_row, false, true);
	demo_page.show_all ();
}

void
SessionDialog::demo_error (string const& text)
{
	VelmorMessageDialog msg (*this, text, false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, false);
	msg.run ();
}

// Fills the list once: a model that already has rows is left alone, so repeated calls cost no
// further fetch. After a failed fetch the model stays empty, and the next call tries again. An
// empty index address returns without a message.
void
SessionDialog::query_demo_sessions ()
{
	string const url = Config->get_demo_session_index_url ();
	if (url.empty () || !demo_session_model || !demo_session_model->children ().empty ()) {
		return;
	}
	DemoSessionIndex index (url, "Sessions");
	if (index.fetch () != 0 || index.entries ().empty ()) {
		demo_error (_("Failed to retrieve demo sessions list. Please check your internet connection."));
		return;
	}
	demo_session_model->clear ();
	string const dir = demo_session_dir ();
	for (auto const& e : index.entries ()) {
		Gtk::TreeModel::Row row = *demo_session_model->append ();
		row[demo_columns.name] = e.name;
		row[demo_columns.size] = e.size;
		// size_text is what the user sees and may be replaced by "Downloaded"; size keeps the
		// original text so that it can be put back when the archive is deleted.
		row[demo_columns.size_text] = e.size;
		row[demo_columns.url] = e.url;
		row[demo_columns.archive] = e.file;
		row[demo_columns.sha256] = e.sha256;
		row[demo_columns.downloading] = false;
		row[demo_columns.progress_visible] = false;
		row[demo_columns.progress] = 0;
		row[demo_columns.status] = 0;
		row[demo_columns.description] = Glib::Markup::escape_text (e.description);
		row[demo_columns.license] = e.license;
		row[demo_columns.author] = e.author;
		// The mark depends only on a file of that name being in the demo folder; its contents are
		// not read here.
		if (Glib::file_test (Glib::build_filename (dir, e.file), Glib::FILE_TEST_EXISTS)) {
			row[demo_columns.size_text] = "Downloaded";
		}
	}
}

// Returns the text shown in the size column of row n, which is "Downloaded" for an archive on
// disk. A missing model or an index outside the list gives an empty string.
string
SessionDialog::demo_size_text (int n)
{
	if (!demo_session_model || n < 0 || n >= (int) demo_session_model->children ().size ()) {
		return string ();
	}
	return demo_session_model->children ()[n][demo_columns.size_text];
}

void
SessionDialog::demo_session_selected ()
{
	Gtk::TreeModel::iterator it = demo_session_display.get_selection ()->get_selected ();
	// The changed signal also fires when the selection is cleared, so the details of the former
	// row are emptied and opening is disabled.
	if (!it) {
		demo_desc_text.get_buffer ()->set_text ("");
		demo_license_label.set_text ("");
		demo_author_label.set_text ("");
		open_button->set_sensitive (false);
		return;
	}
	string const license = (*it)[demo_columns.license];
	demo_name_entry.set_text ((string) (*it)[demo_columns.name]);
	demo_author_label.set_text ((string) (*it)[demo_columns.author]);
	if (license.find ("<a href=") != string::npos) {
		demo_license_label.property_track_visited_links () = false;
	}
	demo_license_label.set_markup (license);
	demo_desc_text.get_buffer ()->set_text ((string) (*it)[demo_columns.description]);
	// Called directly because the entry emits no changed signal when the new text equals the old
	// one, and the open button would then keep its former state.
	demo_name_changed ();
}

// Returning true tells GTK the link was handled, which is how a refused address stops here. A
// false from open_uri lets GTK's default handler try the link next.
bool
SessionDialog::demo_license_link (Glib::ustring const& uri)
{
	/* links come from a remote index: only web pages are opened */
	if (!DemoSessionIndex::url_is_web (uri)) {
		return true;
	}
	return ZELT::open_uri (uri);
}

// Updates the open button after a change of name or selection. When scrub_typed_name returns false
// the button is left as it is.
void
SessionDialog::demo_name_changed ()
{
	if (!scrub_typed_name (demo_name_entry)) {
		return;
	}
	// The open button serves the other tabs too, so it is touched only while page 3, the demo
	// page, is current. It then needs one selected row, a name that is not empty and no running
	// download.
	if (open_button && tab_notebook.get_current_page () == 3) {
		open_button->set_sensitive (!downloading && demo_session_display.get_selection ()->count_selected_rows () == 1 &&
		                            !demo_name_entry.get_text ().empty ());
	}
}

// Enter in the name entry acts like the open button, so it does nothing while that button is
// insensitive. On page 3 the session must be deployed before the dialog is answered; on other
// pages the answer is given at once.
void
SessionDialog::demo_name_activated ()
{
	if (!open_button->is_sensitive () || downloading) {
		return;
	}
	if (tab_notebook.get_current_page () != 3 || deploy_demo_session ()) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

void
SessionDialog::demo_row_activated (Gtk::TreePath const&, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator it = demo_session_display.get_selection ()->get_selected ();
	if (!it || downloading) {
		return;
	}
	// A name the user has typed is kept; the row's name is used only when the entry is empty or
	// has not been edited.
	if (demo_name_entry.get_text ().empty () || !demo_name_edited) {
		demo_name_entry.set_text ((string) (*it)[demo_columns.name]);
	}
	if (tab_notebook.get_current_page () != 3 || deploy_demo_session ()) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

bool
SessionDialog::demo_button_press (GdkEventButton* ev)
{
	// Swallowing clicks during a download keeps the mouse from moving the selection away from the
	// row in progress.
	if (downloading) {
		return true;
	}
	// Returning false passes the click on to the tree view, so ordinary clicks still select rows.
	// The context menu needs a row that is already selected.
	if (demo_session_display.get_selection ()->count_selected_rows () != 1 || !Zedor2ezu::Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	Gtk::TreeModel::iterator it = demo_session_display.get_selection ()->get_selected ();
	string const archive = Glib::build_filename (demo_session_dir (), (string) (*it)[demo_columns.archive]);

	Gtk::Menu* m = GUIShell::shared_popup_menu ? GUIShell::shared_popup_menu () : 0;
	if (!m) {
		return false;
	}
	m->items ().push_back (Gtk::Menu_Helpers::MenuElem (_("Delete Downloaded Session Archive"),
	                                                    sigc::mem_fun (*this, &SessionDialog::delete_demo_archive)));
	// The entry stays visible but greyed out when there is no archive on disk to delete.
	m->items ().back ().set_sensitive (Glib::file_test (archive, Glib::FILE_TEST_EXISTS));
	m->popup (ev->button, ev->time);
	return true;
}

// Removes the selected row's archive and restores its original size text, so the next deploy
// downloads it again. The selection and the download flag are checked anew because this runs
// later, when the menu entry is chosen.
void
SessionDialog::delete_demo_archive ()
{
	Gtk::TreeModel::iterator it = demo_session_display.get_selection ()->get_selected ();
	if (!it || downloading) {
		return;
	}
	string const file = (*it)[demo_columns.archive];
	// The name came from the index and is about to be joined to a folder and deleted, so one that
	// fails plain_file_name is left alone.
	if (!DemoSessionIndex::plain_file_name (file)) {
		return;
	}
	g_unlink (Glib::build_filename (demo_session_dir (), file).c_str ());
	(*it)[demo_columns.size_text] = (string) (*it)[demo_columns.size];
}

// Switches the flag and the controls together. demo_button is left out, as its page is the one
// showing the progress. The other tab buttons go insensitive, which tab_sensitive then reports as
// well.
void
SessionDialog::set_downloading (bool yn)
{
	downloading = yn;
	open_button->set_sensitive (!yn);
	new_button.set_sensitive (!yn);
	recent_button.set_sensitive (!yn);
	existing_button.set_sensitive (!yn);
	news_button.set_sensitive (!yn);
}

// The array order is the notebook's page order, so demo is 3 and news is 4. Out-of-range pages are
// clamped: -1 gives the first button and 7 the last.
VelmorWidgets::VelmorButton const&
SessionDialog::tab_button (int page) const
{
	VelmorWidgets::VelmorButton const* b[] = { &new_button, &recent_button, &existing_button, &demo_button, &news_button };
	return *b[std::max (0, std::min (page, 4))];
}

// Checks the range before calling tab_button, whose clamping would otherwise report a neighbouring
// tab's state for a page that does not exist.
bool
SessionDialog::tab_sensitive (int page) const
{
	return page >= 0 && page < 5 && tab_button (page).is_sensitive ();
}

// Downloads the row's archive to archive_path and returns true only when the file is in place and
// has passed the checksum step. It blocks its caller but keeps handling events, so other handlers
// of this dialog can run in the middle of it; the downloading flag is what holds them off.
bool
SessionDialog::download_demo_archive (Gtk::TreeModel::iterator const& it, string const& archive_path)
{
	string const dir = demo_session_dir ();
	g_mkdir_with_parents (dir.c_str (), 0755);

	std::unique_ptr<ZELT::Downloader> dl;
	try {
		dl.reset (new ZELT::Downloader ((string) (*it)[demo_columns.url], dir));
		if (dl->start () != 0) {
			dl.reset ();
		}
	} catch (std::exception const&) {
		// A constructor that throws and a start that fails both end with an empty pointer, so one
		// test below covers the two cases.
		dl.reset ();
	}
	if (!dl) {
		demo_error (_("Failed to initiate downloading."));
		return false;
	}

	// Cleared before the loop so that a cancel left over from an earlier download does not stop
	// this one.
	cancel_download = false;
	(*it)[demo_columns.downloading] = true;
	(*it)[demo_columns.progress_visible] = true;
	(*it)[demo_columns.progress] = 0;
	set_downloading (true);

	/* The dialog stays responsive while the download runs: the progress bar
	 * moves and Cancel or the close box ask for the transfer to stop. Neither
	 * may end the dialog while this loop runs on it; a close is carried out
	 * once the download has ended. */
	gint64 next_update = 0;
	// Status 0 means still running; a value above 0 is success, and other values are treated as
	// failure.
	while (dl->status () == 0) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
		gint64 const now = g_get_monotonic_time ();
		// The bar is updated and a cancel request passed on at most every 40 ms, while events are
		// handled about every 10 ms. Progress is a fraction, so 0.25 shows as 25.
		if (now >= next_update) {
			(*it)[demo_columns.progress] = (int) lrint (100.0 * dl->progress ());
			if (cancel_download) {
				dl->cancel ();
			}
			next_update = now + 40000;
		}
		g_usleep (10000);
	}
	int const status = dl->status ();
	// The path is read before cleanup and reset, since the downloader is gone after them.
	string const got = dl->download_path ();
	dl->cleanup ();
	dl.reset ();

	(*it)[demo_columns.status] = status;
	(*it)[demo_columns.progress] = 0;
	(*it)[demo_columns.progress_visible] = false;
	(*it)[demo_columns.downloading] = false;
	set_downloading (false);

	bool ok = status > 0;
	// The downloader picks its own file name, so the result is renamed to the name
	// deploy_demo_session looks for. If that fails, the stray file is removed.
	if (ok && got != archive_path) {
		ok = g_rename (got.c_str (), archive_path.c_str ()) == 0;
		if (!ok) {
			g_unlink (got.c_str ());
		}
	}
	string const sum = (*it)[demo_columns.sha256];
	// An entry whose checksum is empty skips this comparison. On a mismatch the file must go,
	// because its mere presence would make the next deploy use it without downloading.
	if (ok && !sum.empty () && !DemoSessionIndex::file_has_sha256 (archive_path, sum)) {
		/* not the file the index describes */
		g_unlink (archive_path.c_str ());
		ok = false;
	}

	// Tested before the result, so a user who closed the window sees no error message and nothing
	// gets unpacked.
	if (close_after_download) {
		/* answered from idle: the owner may delete the dialog on this response */
		close_after_download = false;
		Glib::signal_idle ().connect (sigc::mem_fun (*this, &SessionDialog::close_after_download_idle));
		return false;
	}
	if (!ok) {
		// A cancelled download also ends as not ok, but the user asked for it, so no message
		// appears.
		if (!cancel_download) {
			demo_error (_("Downloading demo session failed."));
		}
		return false;
	}
	(*it)[demo_columns.size_text] = "Downloaded";
	return true;
}

bool
SessionDialog::close_after_download_idle ()
{
	// Returning false removes the idle handler, so the answer is given once.
	response (Gtk::RESPONSE_CANCEL);
	return false;
}

// Stopping the emission only holds back handlers that run later, so this one must be connected
// ahead of the owner's. The two flags it sets are read by download_demo_archive: one ends the
// transfer, the other sends the postponed CANCEL.
void
SessionDialog::guard_response (int r)
{
	/* the window's close box answers the dialog before anything else sees
	 * the event; during a download that answer must not reach the owner, who
	 * would delete the dialog under the running download loop */
	if (downloading && r == Gtk::RESPONSE_DELETE_EVENT) {
		cancel_download = true;
		close_after_download = true;
		g_signal_stop_emission_by_name (gobj (), "response");
	}
}

// Returns 0 on success, the code from inflate_demo_session when that fails, and -2 when a step
// here fails. Each failure after the temporary folder is made removes that folder again.
int
SessionDialog::unpack_demo_session (string const& archive_path, string const& session_folder, string const& name)
{
	/* unpacked beside the target first, then moved into place under the
	 * chosen name, with its main state file named after it */
	string const parent = Glib::path_get_dirname (session_folder);
	g_mkdir_with_parents (parent.c_str (), 0755);
	// g_mkdtemp replaces the X characters in place, so it needs a writable string. Making the
	// folder in the target's parent lets the later rename move the session without copying it.
	string tmpl = Glib::build_filename (parent, ".demo-XXXXXX");
	if (!g_mkdtemp (&tmpl[0])) {
		return -2;
	}
	string const tmp = tmpl;
	int const rv = inflate_demo_session (archive_path, tmp);
	if (rv != 0) {
		ZELT::remove_directory (tmp);
		return rv;
	}
	string top;
	{
		Glib::Dir d (tmp);
		// With one top folder in the archive, the loop ends with its name in top. With nothing
		// unpacked, top stays empty and the test further down returns -2.
		for (auto const& e : d) {
			top = e;
		}
	}
	string const unpacked = Glib::build_filename (tmp, top);
	string state = Glib::build_filename (unpacked, top + statefile_suffix);
	// The state file is expected to bear the folder's name. If it does not, the first file found
	// with the suffix and at least one character before it is taken instead.
	if (!Glib::file_test (state, Glib::FILE_TEST_IS_REGULAR)) {
		state.clear ();
		Glib::Dir d (unpacked);
		for (auto const& e : d) {
			if (e.size () > strlen (statefile_suffix) && e.compare (e.size () - strlen (statefile_suffix), string::npos, statefile_suffix) == 0) {
				state = Glib::build_filename (unpacked, e);
				break;
			}
		}
	}
	if (top.empty () || state.empty () || g_rename (unpacked.c_str (), session_folder.c_str ()) != 0) {
		ZELT::remove_directory (tmp);
		return -2;
	}
	ZELT::remove_directory (tmp);
	// The folder has moved, so the path in state is stale and only its last part is still of use.
	string const moved_state = Glib::build_filename (session_folder, Glib::path_get_basename (state));
	string const named_state = Glib::build_filename (session_folder, name + statefile_suffix);
	// A file already bearing the wanted name is not overwritten.
	if (moved_state != named_state && !Glib::file_test (named_state, Glib::FILE_TEST_EXISTS)) {
		g_rename (moved_state.c_str (), named_state.c_str ());
	}
	return 0;
}

// Returns true when a new session folder is ready for the caller to open. False covers refused
// input, errors already shown to the user, and an existing session that was answered here.
bool
SessionDialog::deploy_demo_session ()
{
	if (downloading || demo_session_display.get_selection ()->count_selected_rows () != 1) {
		return false;
	}
	Gtk::TreeModel::iterator it = demo_session_display.get_selection ()->get_selected ();

	string name = demo_name_entry.get_text ();
	ZELT::strip_whitespace_edges (name);
	// The names "." and ".." pass as ordinary characters but would point at the chosen folder or
	// its parent, so they are refused separately.
	if (name.empty () || !illegal_name_characters (name).empty () || name == "." || name == "..") {
		demo_error (_("Invalid Session Name."));
		return false;
	}
	string const folder = Glib::build_filename (demo_folder_chooser.get_filename (), legalize_for_path (name));

	if (Glib::file_test (folder, Glib::FILE_TEST_EXISTS)) {
		if (ask_to_open_existing_session (folder)) {
			// The answer is given here and false returned, so the caller does not send ACCEPT a
			// second time.
			response (Gtk::RESPONSE_ACCEPT);
		}
		return false;
	}

	string const file = (*it)[demo_columns.archive];
	if (!DemoSessionIndex::plain_file_name (file)) {
		demo_error (_("Demo Session not found."));
		return false;
	}
	string const archive = Glib::build_filename (demo_session_dir (), file);
	// An archive kept from an earlier download is used as it is, which also lets it be unpacked
	// without a network.
	if (!Glib::file_test (archive, Glib::FILE_TEST_EXISTS)) {
		if (!download_demo_archive (it, archive)) {
			return false;
		}
	}

	int const rv = unpack_demo_session (archive, folder, name);
	switch (rv) {
	case 0:
		return true;
	// On -1 the archive is left on disk, unlike the default case, which deletes it so that the
	// next try downloads a new copy.
	case -1:
		demo_error (_("Demo Session not found."));
		break;
	default:
		/* a damaged or unsafe archive is not kept for the next try */
		g_unlink (archive.c_str ());
		(*it)[demo_columns.size_text] = (string) (*it)[demo_columns.size];
		demo_error (_("Failed to extract demo session archive."));
		break;
	}
	return false;
}
