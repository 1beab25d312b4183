/* The content library downloader. */

#include <cmath>

#include <glib/gstdio.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/util/filesystem_paths.h"

#include "zedor2ezu/gtk_ui.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "dialogs/library_download_dialog.h"

using namespace VELMOR;
using ZELT::string_compose;

// Builds the widgets only; the rows come from refill() when the dialog is shown. action_column is
// kept in a member because display_button_press() recognises clicks on it by comparing column
// pointers.
LibraryDownloadDialog::LibraryDownloadDialog ()
	: VelmorDialog (_("Loop Download Manager"), true, false)
	, action_column (nullptr)
{
	set_size_request (-1, 600);
	library_model = Gtk::ListStore::create (library_columns);
	library_view.set_model (library_model);
	library_view.append_column (_("Name"), library_columns.name);
	library_view.append_column (_("Author"), library_columns.author);
	library_view.append_column (_("License"), library_columns.license);
	library_view.append_column (_("Size"), library_columns.size);

	action_column = Gtk::manage (new Gtk::TreeViewColumn (""));
	action_column->pack_start (action_renderer);
	action_column->add_attribute (action_renderer.property_text (), library_columns.action_label);
	library_view.append_column (*action_column);

	Gtk::TreeViewColumn* progress = Gtk::manage (new Gtk::TreeViewColumn (""));
	// A scale of 1.5 gives 150 pixels; one of 0.8 gives 80, which the lower bound raises to 100.
	progress_renderer.set_fixed_size (std::max (100, (int) std::lround (100 * UIConfiguration::instance ().get_ui_scale ())), -1);
	progress->pack_start (progress_renderer);
	progress->add_attribute (progress_renderer.property_value (), library_columns.percent);
	progress->add_attribute (progress_renderer.property_visible (), library_columns.show_progress);
	library_view.append_column (*progress);

	library_view.set_headers_visible (true);
	library_view.set_hover_selection (true);
	// Connecting with false puts the handler ahead of the tree view's own, so returning true keeps
	// the click from reaching it.
	library_view.signal_button_press_event ().connect (sigc::mem_fun (*this, &LibraryDownloadDialog::display_button_press), false);
	library_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	library_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &LibraryDownloadDialog::library_selected));

	library_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	library_scroller.add (library_view);
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 8));
	box->set_border_width (8);
	box->pack_start (library_scroller, true, true);
	get_vbox ()->set_spacing (8);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (*box, true, true);

	description_view.set_size_request (-1, 80);
	description_view.set_wrap_mode (Gtk::WRAP_WORD);
	description_view.set_editable (false);
	get_vbox ()->pack_start (description_view, false, false);
}

LibraryDownloadDialog::~LibraryDownloadDialog ()
{
	/* nothing polls, downloads or unpacks for a dialog that is gone */
	for (auto& j : _jobs) {
		j.second->timer.disconnect ();
		j.second->inflater_connection.disconnect ();
		if (j.second->downloader) {
			j.second->downloader->cancel ();
		}
	}
	// Destroying a checksum future made by std::async waits for its thread, so this can block
	// until a hash in progress is finished.
	_jobs.clear ();
}

void
LibraryDownloadDialog::on_show ()
{
	VelmorDialog::on_show ();
	refill ();
}

// Rebuilds the list from a freshly fetched index. A failed fetch and an empty index are treated
// alike, and both return before the model is cleared, so the earlier rows stay.
void
LibraryDownloadDialog::refill ()
{
	LibraryFetcher fetcher (LibraryFetcher::configured_index_url (), clip_library_dir (true), "Libraries");
	bool const ok = fetcher.get_descriptions () == 0 && !fetcher.descriptions ().empty ();
	if (!ok) {
		std::string const text = _("Failed to download library index.\nPlease check your internet connection.");
		if (message_runner) {
			message_runner (text);
		} else {
			VelmorMessageDialog msg (*this, text, false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK);
			msg.run ();
		}
		return;
	}
	/* rows that download or unpack stay as they are */
	std::map<std::string, std::pair<std::string, int>> running;
	// clear() discards the labels and percentages, so they are copied out first. The URL is the
	// key because iterators do not survive the clear; a job whose URL the new index lacks is left
	// without a row.
	for (auto const& j : _jobs) {
		Gtk::TreeModel::iterator r = row_of (j.first);
		if (r) {
			running[j.first] = std::make_pair (std::string ((*r)[library_columns.action_label]), (int) (*r)[library_columns.percent]);
		}
	}
	library_model->clear ();
	fetcher.foreach_description ([this] (RemoteResourceInfo const& i) { add_library (i); });
	for (auto const& r : running) {
		if (Gtk::TreeModel::iterator it = row_of (r.first)) {
			(*it)[library_columns.action_label] = r.second.first;
			(*it)[library_columns.percent] = r.second.second;
			(*it)[library_columns.show_progress] = true;
		}
	}
}

void
LibraryDownloadDialog::add_library (RemoteResourceInfo const& info)
{
	Gtk::TreeModel::Row row = *library_model->append ();
	row[library_columns.name] = info.name;
	row[library_columns.author] = info.author;
	row[library_columns.license] = info.license;
	row[library_columns.size] = info.size;
	row[library_columns.installed] = info.installed;
	row[library_columns.url] = info.url;
	row[library_columns.top_folder] = info.toplevel;
	row[library_columns.show_progress] = false;
	row[library_columns.action_label] = info.installed ? _("Installed") : _("Install");
	row[library_columns.description] = Glib::Markup::escape_text (info.description);
	row[library_columns.percent] = 0;
	// Kept by URL outside the model, so clearing the rows does not lose the value that
	// checksum_timer_callback() compares with.
	_checksums[info.url] = info.sha256;
}

// Finds the row by a linear scan and returns an iterator that tests false when there is none.
// Callers look the row up anew rather than keep an iterator, as refill() can clear the model
// between two callbacks.
Gtk::TreeModel::iterator
LibraryDownloadDialog::row_of (std::string const& url)
{
	for (Gtk::TreeModel::iterator i = library_model->children ().begin (); i != library_model->children ().end (); ++i) {
		if (std::string ((*i)[library_columns.url]) == url) {
			return i;
		}
	}
	return Gtk::TreeModel::iterator ();
}

void
LibraryDownloadDialog::library_selected ()
{
	Gtk::TreeModel::iterator i = library_view.get_selection ()->get_selected ();
	description_view.get_buffer ()->set_text (i ? std::string ((*i)[library_columns.description]) : std::string ());
}

bool
LibraryDownloadDialog::display_button_press (GdkEventButton* ev)
{
	if (ev->type != GDK_BUTTON_PRESS || ev->button != 1) {
		return false;
	}
	Gtk::TreeModel::Path path;
	Gtk::TreeViewColumn* column = nullptr;
	int cx, cy;
	if (!library_view.get_path_at_pos ((int) ev->x, (int) ev->y, path, column, cx, cy) || column != action_column) {
		return false;
	}
	Gtk::TreeModel::iterator i = library_model->get_iter (path);
	if (i) {
		install_clicked ((*i)[library_columns.url]);
	}
	return true;
}

// The label is the row's state: "Install" starts a download, while under another label a click
// cancels the downloader if the job still has one. During "Installing" the downloader is gone, so
// a click does nothing; an "Error" row has no job and waits for refill() to rebuild it.
void
LibraryDownloadDialog::install_clicked (std::string const& url)
{
	Gtk::TreeModel::iterator i = row_of (url);
	if (!i || (*i)[library_columns.installed]) {
		return;
	}
	std::string const label = (*i)[library_columns.action_label];
	if (label != _("Install")) {
		auto j = _jobs.find (url);
		if (j != _jobs.end () && j->second->downloader) {
			j->second->downloader->cancel ();
		}
		return;
	}
	(*i)[library_columns.action_label] = _("Cancel");
	download (url);
}

void
LibraryDownloadDialog::download (std::string const& url)
{
	Gtk::TreeModel::iterator i = row_of (url);
	if (!i) {
		return;
	}
	std::unique_ptr<Job> job (new Job);
	try {
		// Thrown so that a refused URL takes the same path as a failing constructor: a warning, an
		// "Error" label and no entry in _jobs.
		if (!LibraryFetcher::acceptable_url (url)) {
			throw std::invalid_argument ("not https");
		}
		job->downloader.reset (new ZELT::Downloader (url, clip_library_dir (true)));
	} catch (std::exception const& e) {
		ZELT::warning << string_compose (_("Content libraries: \"%1\" cannot be downloaded (%2)"), url, e.what ()) << endmsg;
		(*i)[library_columns.action_label] = _("Error");
		return;
	}
	// Polls every 40 ms, about 25 times a second. The main loop runs the timer, so it cannot fire
	// before the job is stored in _jobs below.
	job->timer = Glib::signal_timeout ().connect (sigc::bind (sigc::mem_fun (*this, &LibraryDownloadDialog::dl_timer_callback), url), 40);
	(*i)[library_columns.show_progress] = true;
	job->downloader->start ();
	_jobs[url] = std::move (job);
}

// One timer serves two phases: it polls the downloader while the job has one, then the checksum.
// Returning false ends it. url is taken by value because end_job() disconnects the slot that holds
// the bound copy.
bool
LibraryDownloadDialog::dl_timer_callback (std::string url)
{
	auto j = _jobs.find (url);
	if (j != _jobs.end () && !j->second->downloader && j->second->checksum.valid ()) {
		return checksum_timer_callback (url);
	}
	if (j == _jobs.end () || !j->second->downloader) {
		return false;
	}
	Gtk::TreeModel::iterator i = row_of (url);
	// Zero is taken as still running, negative as failed and positive as complete.
	int const status = j->second->downloader->status ();
	if (status == 0) {
		if (i) {
			(*i)[library_columns.percent] = (int) std::lround (j->second->downloader->progress () * 100);
		}
		return true;
	}
	std::string const archive = j->second->downloader->download_path ();
	j->second->downloader.reset ();
	if (i) {
		(*i)[library_columns.percent] = 0;
	}
	// Without a row there is no folder name left to install by, so even a finished download ends
	// here.
	if (status < 0 || !i) {
		j->second->timer.disconnect ();
		if (i) {
			(*i)[library_columns.action_label] = _("Install");
			(*i)[library_columns.show_progress] = false;
		}
		end_job (url);
		return false;
	}
	/* the archive is checked before anything of it is unpacked; the timer
	 * goes on until the check is done */
	(*i)[library_columns.action_label] = _("Installing");
	j->second->archive = archive;
	// Hashing runs on its own thread so that a large archive does not stall the interface. The
	// assignment makes checksum valid, which routes the following ticks to
	// checksum_timer_callback().
	j->second->checksum = std::async (std::launch::async, &LibraryFetcher::sha256_of_file, archive);
	return true;
}

bool
LibraryDownloadDialog::checksum_timer_callback (std::string url)
{
	auto j = _jobs.find (url);
	if (j == _jobs.end () || !j->second->checksum.valid ()) {
		return false;
	}
	if (j->second->checksum.wait_for (std::chrono::seconds (0)) != std::future_status::ready) {
		return true;
	}
	std::string const sum = j->second->checksum.get ();
	std::string const archive = j->second->archive;
	j->second->timer.disconnect ();
	auto const expected = _checksums.find (url);
	// An empty sum is refused on its own, since it would otherwise equal an empty checksum from
	// the index. The comparison is exact, so letter case counts.
	if (sum.empty () || expected == _checksums.end () || sum != expected->second) {
		ZELT::warning << string_compose (_("Content libraries: the archive from %1 does not match the checksum the index gives it; it was deleted and nothing of it installed"), url) << endmsg;
		g_unlink (archive.c_str ());
		if (Gtk::TreeModel::iterator i = row_of (url)) {
			(*i)[library_columns.action_label] = _("Error");
			(*i)[library_columns.show_progress] = false;
			(*i)[library_columns.percent] = 0;
		}
		end_job (url);
		return false;
	}
	install (archive, url);
	return false;
}

void
LibraryDownloadDialog::install (std::string const& archive, std::string const& url)
{
	auto j = _jobs.find (url);
	if (j == _jobs.end ()) {
		return;
	}
	j->second->archive = archive;
	j->second->inflater.reset (new ZELT::Inflater (archive, Glib::path_get_dirname (archive)));
	j->second->inflater->ProgressChanged.connect (j->second->inflater_connection, ZELT::invalidator (*this),
	                                              std::bind (&LibraryDownloadDialog::install_progress, this, std::placeholders::_1, url),
	                                              Zedor2ezu::UI::instance ());
	// A failed start goes through install_finished() too, so that the row is reset, the archive
	// deleted and the job ended.
	if (j->second->inflater->start () != 0) {
		install_finished (url, -1);
	}
}

void
LibraryDownloadDialog::install_progress (float p, std::string url)
{
	auto j = _jobs.find (url);
	if (j == _jobs.end () || !j->second->inflater) {
		return;
	}
	// The sense differs from the downloader's status: here negative means still unpacking, zero
	// success and positive failure. The -1 that install() passes to install_finished() is a
	// failure there, as only zero is success.
	int const status = j->second->inflater->status ();
	if (status < 0) {
		if (Gtk::TreeModel::iterator i = row_of (url)) {
			(*i)[library_columns.percent] = (int) std::lround (p * 100);
		}
		return;
	}
	install_finished (url, status);
}

bool
LibraryDownloadDialog::add_to_sample_path (std::string const& folder)
{
	std::string const old = Config->get_sample_lib_path ();
	/* whole entries compared: "/x/lib" is not on a path that holds "/x/lib2" */
	size_t start = 0;
	// The bound includes old.size() so that an empty last entry is looked at too; substr() accepts
	// a start equal to the length. For "/a:/b" the entries start at 0 and 3.
	while (start <= old.size ()) {
		size_t const end = old.find (':', start);
		if (old.substr (start, end == std::string::npos ? std::string::npos : end - start) == folder) {
			return false;
		}
		if (end == std::string::npos) {
			break;
		}
		start = end + 1;
	}
	// The new folder goes in front: "/a:/b" becomes "/new:/a:/b". An empty path gets no colon,
	// which would add an empty entry.
	Config->set_sample_lib_path (old.empty () ? folder : folder + ":" + old);
	Config->save_state ();
	return true;
}

// Serves success and failure alike. If the row has gone, the archive is still deleted and the job
// ended, but nothing is added to the sample path.
void
LibraryDownloadDialog::install_finished (std::string const& url, int status)
{
	auto j = _jobs.find (url);
	if (j == _jobs.end ()) {
		return;
	}
	std::string const archive = j->second->archive;
	Gtk::TreeModel::iterator i = row_of (url);
	if (i) {
		std::string const top = (*i)[library_columns.top_folder];
		std::string const folder = Glib::build_filename (Glib::path_get_dirname (archive), top);
		// A zero status is not enough: the folder name comes from the index, so it must be
		// acceptable and name a directory that is really there before it goes on the sample path.
		if (status == 0 && LibraryFetcher::acceptable_folder (top) && Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
			add_to_sample_path (folder);
			(*i)[library_columns.installed] = true;
			(*i)[library_columns.action_label] = _("Installed");
			(*i)[library_columns.percent] = 100;
		} else {
			(*i)[library_columns.installed] = false;
			(*i)[library_columns.action_label] = _("Install");
			(*i)[library_columns.percent] = 0;
		}
		(*i)[library_columns.show_progress] = false;
	}
	if (!archive.empty ()) {
		g_unlink (archive.c_str ());
	}
	/* not from inside the inflater's own signal: the job goes once it has returned */
	Glib::signal_idle ().connect (sigc::bind_return (sigc::bind (sigc::mem_fun (*this, &LibraryDownloadDialog::end_job), url), false));
	// The job stays in _jobs until the idle call, so this keeps a later progress signal from
	// finishing the install a second time.
	j->second->inflater_connection.disconnect ();
}

// Does nothing for a URL without a job, so it may be called twice. Disconnecting comes before the
// erase, because destroying a sigc::connection would leave the timer running.
void
LibraryDownloadDialog::end_job (std::string const& url)
{
	auto j = _jobs.find (url);
	if (j == _jobs.end ()) {
		return;
	}
	j->second->timer.disconnect ();
	j->second->inflater_connection.disconnect ();
	_jobs.erase (j);
}
