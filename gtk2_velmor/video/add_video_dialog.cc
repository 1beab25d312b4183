/*
 * Builds a dialog that picks a video either from a local file chooser or from a video server's
 * index, and previews the choice. A selection on either page ends in request_preview, which asks
 * the server for the timing and one frame and paints it into a pixbuf that is reused throughout.
 * Listing goes through telvaro_request, which fills the list that the selection and activation
 * handlers read back. preview_path holds the last path that was shown successfully and is what the
 * seek bar asks for again. All requests run in the calling thread, so each handler returns after
 * its answer has come. After the dialog is accepted, file_name and import_option tell the caller
 * what was chosen, both deciding by the page in use.
 */
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "zelt/curl_library.h"
#include <glibmm/fileutils.h>
#include <gtkmm/alignment.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/compose.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"

#include "temporal/timecode.h"

#include "zedor2ezu/utils.h"

#include "app_hooks/gui_shell.h"
#include "network/http_get.h"
#include "text/i18n.h"

#include "video/add_video_dialog.h"
#include "video/video_timeline.h"
#include "video/video_utils.h"

using std::string;

namespace {

/* the canonical form of a folder, ending in a separator; empty when it does not exist */
string
canonical_folder (string const& dir)
{
	// With a null second argument realpath allocates the result, so it has to be freed here. It
	// also resolves symbolic links and "..", which makes the later prefix comparison meaningful.
	char* r = realpath (dir.c_str (), nullptr);
	if (!r) {
		return string ();
	}
	string s (r);
	free (r);
	// The closing separator keeps a sibling out: "/srv/video/" is no prefix of
	// "/srv/video2/a.mp4", while "/srv/video" would be.
	if (s.empty () || s[s.size () - 1] != '/') {
		s += '/';
	}
	return s;
}

/* whether a path, once canonical, is a file inside the canonical folder */
bool
inside_folder (string const& path, string const& folder)
{
	// An empty folder would be a prefix of any path, so a document root that could not be resolved
	// has to refuse here.
	if (folder.empty ()) {
		return false;
	}
	char* r = realpath (path.c_str (), nullptr);
	if (!r) {
		return false;
	}
	string const s (r);
	free (r);
	// The path must be longer than the folder. For "/srv/video/", the file "/srv/video/a.mp4"
	// passes, while the folder itself resolves to "/srv/video" and fails.
	return s.size () > folder.size () && s.compare (0, folder.size (), folder) == 0;
}

/* whether a listing's address is one of the configured server's */
bool
on_configured_server (string const& url)
{
	string base = VideoUtils::video_get_server_url (VELMOR::Config);
	if (base.empty ()) {
		return false;
	}
	if (base[base.size () - 1] != '/') {
		base += '/';
	}
	return url.compare (0, base.size (), base) == 0;
}

// The size of the preview area, 4:3. request_preview fits each frame inside it and centres it.
const int preview_width = 240;
const int preview_height = 180;

// Decodes percent escapes, so "a%20b" becomes "a b". The text comes back unchanged when curl gives
// no handle or cannot decode it.
string
unescape (string const& s)
{
	CURL* curl = ZELT::Curl::easy_init ();
	if (!curl) {
		return s;
	}
	int len = 0;
	char* u = ZELT::Curl::easy_unescape (curl, s.c_str (), s.size (), &len);
	// The length comes from curl rather than from a terminating zero, so a decoded zero byte does
	// not cut the string short.
	string rv = u ? string (u, len) : s;
	ZELT::Curl::free (u);
	ZELT::Curl::easy_cleanup (curl);
	return rv;
}

// This id is more than a picture: the selection and activation handlers compare a row's icon id
// with it to tell folders from files. It must therefore differ from file_icon.
string
folder_icon ()
{
	return Gtk::StockID (Gtk::Stock::DIRECTORY).get_string ();
}

string
file_icon ()
{
	return Gtk::StockID (Gtk::Stock::MEDIA_PLAY).get_string ();
}

} // namespace

// Builds the widgets once and connects their signals. The two pages are not placed into
// browser_box here; on_show does that, because their arrangement depends on the configuration at
// that moment.
AddVideoDialog::AddVideoDialog (VELMOR::Session* s)
	: VelmorDialog (_("Set Video Track"))
	, seek_scale (0, 1000, 1)
	, preview_pixbuf (Gdk::Pixbuf::create (Gdk::COLORSPACE_RGB, true, 8, preview_width, preview_height))
	, start_value_label ("-", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, end_value_label ("-", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, aspect_value_label ("-", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, fps_value_label ("-", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, file_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
	, open_monitor_check (_("Open Video Monitor Window"))
	, set_session_fps_check (_("Adjust Session Framerate to Match Video Framerate"))
	, ok_button (0)
	, index_listed (false)
	, folder_label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER)
	, reload_button (_("Reload docroot"))
	, advanced_layout (false)
	, docroot_requested (false)
	, going_away (false)
{
	set_session (s);

	set_name ("AddVideoDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (true);
	set_size_request (800, -1);

	// The bar runs from 0 to 1000, thousandths of the video's length, so its number would mean
	// little to the user.
	seek_scale.set_draw_value (false);

	/* server index page */
	Gtk::HBox* folder_row = Gtk::manage (new Gtk::HBox);
	folder_row->pack_start (folder_label, true, true);
	folder_row->pack_start (reload_button, false, false);
	server_page.pack_start (*folder_row, false, false);

	index_store = Gtk::ListStore::create (index_columns);
	index_view.set_model (index_store);
	Gtk::TreeViewColumn* icon_col = Gtk::manage (new Gtk::TreeViewColumn ("", icon_renderer));
	icon_col->add_attribute (icon_renderer.property_stock_id (), index_columns.icon_id);
	icon_col->set_alignment (0.5);
	index_view.append_column (*icon_col);
	index_view.append_column (_("Filename"), index_columns.display_name);
	// Column 0 is the icon, so the name is column 1. Its request path is in the store but has no
	// column in the view.
	if (Gtk::TreeViewColumn* c = index_view.get_column (1)) {
		c->set_expand (true);
		c->set_sort_column (index_columns.display_name);
	}
	index_view.set_enable_search (true);
	index_view.set_search_column (1);
	index_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	index_view.get_selection ()->signal_changed ().connect (sigc::mem_fun (*this, &AddVideoDialog::telvaro_list_view_selected));
	index_view.signal_row_activated ().connect (sigc::mem_fun (*this, &AddVideoDialog::telvaro_list_view_activated));

	Gtk::ScrolledWindow* scroll = Gtk::manage (new Gtk::ScrolledWindow);
	scroll->set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	scroll->add (index_view);
	server_page.pack_start (*scroll, true, true);

	/* local file page */
	file_chooser.set_border_width (4);
	Zedor2ezu::add_volume_shortcuts (file_chooser);
	file_chooser.signal_selection_changed ().connect (sigc::mem_fun (file_chooser, &Gtk::Widget::queue_draw));
	if (_session) {
		file_chooser.set_current_folder (VideoUtils::video_dest_dir (_session->session_directory ().video_path (), VideoUtils::video_get_docroot (VELMOR::Config)));
	}
	file_chooser.set_select_multiple (false);

	Gtk::FileFilter video_filter;
	video_filter.add_custom (Gtk::FILE_FILTER_FILENAME, sigc::mem_fun (*this, &AddVideoDialog::on_video_filter));
	video_filter.set_name (_("Video files"));
	file_chooser.add_filter (video_filter);
	Gtk::FileFilter all_filter;
	all_filter.add_pattern ("*.*");
	all_filter.set_name (_("All files"));
	file_chooser.add_filter (all_filter);
	file_page.pack_start (file_chooser, true, true);

	/* preview column */
	Gtk::VBox* preview_box = Gtk::manage (new Gtk::VBox);
	preview_box->pack_start (preview_image, false, false);
	preview_box->pack_start (seek_scale, false, false);
	Gtk::Alignment* spacer = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1, 1));
	spacer->set_size_request (-1, 20);
	preview_box->pack_start (*spacer, false, false);

	Gtk::Table* info = Gtk::manage (new Gtk::Table (5, 2));
	info->set_row_spacings (2);
	info->set_col_spacings (4);
	Gtk::Label* heading = Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_CENTER, Gtk::ALIGN_CENTER));
	heading->set_markup (_("<b>Video Information</b>"));
	info->attach (*heading, 0, 2, 0, 1, Gtk::FILL, Gtk::FILL);
	const char* names[] = { _("Start:"), _("End:"), _("Frame rate:"), _("Aspect Ratio:") };
	Gtk::Label* values[] = { &start_value_label, &end_value_label, &fps_value_label, &aspect_value_label };
	// The heading takes table row 0, so entry i goes to row i + 1. The two arrays must stay in the
	// same order, or a value ends up beside the wrong caption.
	for (int i = 0; i < 4; ++i) {
		info->attach (*Gtk::manage (new Gtk::Label (names[i], Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER)), 0, 1, i + 1, i + 2, Gtk::FILL, Gtk::FILL);
		info->attach (*values[i], 1, 2, i + 1, i + 2, Gtk::FILL, Gtk::FILL);
	}
	Gtk::HBox* info_box = Gtk::manage (new Gtk::HBox);
	info_box->pack_start (*info, true, false);
	preview_box->pack_start (*info_box, true, true, 6);

	Gtk::HBox* top = Gtk::manage (new Gtk::HBox);
	top->pack_start (browser_box, true, true);
	top->pack_start (*preview_box, false, false);

	Gtk::VBox* options = Gtk::manage (new Gtk::VBox);
	Gtk::Label* options_label = Gtk::manage (new Gtk::Label ("", Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
	options_label->set_markup (_("<b>Options</b>"));
	options->pack_start (*options_label, false, true, 4);
	options->pack_start (open_monitor_check, false, true, 2);
	options->pack_start (set_session_fps_check, false, true, 2);

	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*top, true, true);
	get_vbox ()->pack_start (*options, false, false);

	// video_timeline is a hook that may not be set, and it may return null. The monitor option is
	// offered when the timeline reports the program and a document root is configured; otherwise
	// it is unticked and disabled.
	VideoTimeLine* vtl = GUIShell::video_timeline ? GUIShell::video_timeline () : 0;
	if (vtl && vtl->monitor_program_found () && !VideoUtils::video_get_docroot (VELMOR::Config).empty ()) {
		open_monitor_check.set_active (true);
	} else {
		std::cout << "quivara was not found or video-server docroot is unset (remote video-server)" << std::endl;
		open_monitor_check.set_active (false);
		open_monitor_check.set_sensitive (false);
	}
	set_session_fps_check.set_active (true);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	ok_button = add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	// Needs ok_button, which was assigned on the line above. Besides disabling the button it draws
	// the empty preview.
	set_action_ok (false);

	// The chooser's selection handler and the page handler reach set_action_ok, which dereferences
	// ok_button, so they are connected after the button exists.
	file_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &AddVideoDialog::file_selection_changed));
	file_chooser.signal_file_activated ().connect (sigc::mem_fun (*this, &AddVideoDialog::file_activated));
	page_notebook.signal_switch_page ().connect (sigc::mem_fun (*this, &AddVideoDialog::page_switch), true);
	seek_scale.signal_value_changed ().connect (sigc::mem_fun (*this, &AddVideoDialog::seek_preview));
	reload_button.signal_clicked ().connect (sigc::mem_fun (*this, &AddVideoDialog::telvaro_load_docroot));
}

AddVideoDialog::~AddVideoDialog ()
{
	// Set before the members are destroyed, since those may still emit selection or page signals.
	// The handlers that test the flag then leave the half-destroyed widgets alone.
	going_away = true;
}

// Lays the pages out afresh each time the dialog is shown. The pages are members and a widget can
// have one parent at a time, so they are taken out of the notebook and the box before being packed
// again.
void
AddVideoDialog::on_show ()
{
	for (Gtk::Widget* w : page_notebook.get_children ()) {
		page_notebook.remove (*w);
	}
	for (Gtk::Widget* w : browser_box.get_children ()) {
		browser_box.remove (*w);
	}

	if (VELMOR::Config && VELMOR::Config->get_video_advanced_setup ()) {
		// The order is relied on elsewhere: page_switch, file_name and import_option take page 1
		// as the local file browser. Without a document root the index is the sole page.
		page_notebook.append_page (server_page, _("VideoServerIndex"));
		if (!VideoUtils::video_get_docroot (VELMOR::Config).empty ()) {
			page_notebook.append_page (file_page, _("Browse Files"));
		}
		browser_box.pack_start (page_notebook, true, true);
		advanced_layout = true;
		// The index is fetched at the first showing in this layout; later showings keep the list
		// already there.
		if (!docroot_requested) {
			telvaro_load_docroot ();
		}
	} else {
		browser_box.pack_start (file_page, true, true);
		advanced_layout = false;
		// Going through the simple layout forgets the earlier request, so a later change back to
		// the advanced layout fetches the index again.
		docroot_requested = false;
	}

	show_all_children ();
	VelmorDialog::on_show ();
}

// Compares the end of the name with each extension, once all lower and once all upper case.
// "clip.mp4" and "clip.MP4" match, a mixed "clip.Mp4" does not.
bool
AddVideoDialog::video_file_filter (string const& filename)
{
	static const char* const extensions[] = {
		".avi", ".mov", ".ogg", ".ogv", ".mpg", ".mpeg", ".mts", ".m2t", ".mp4", ".mkv", ".vob", ".asf",
		".avs", ".dts", ".flv", ".m4v", ".matroska", ".h264", ".dv", ".dirac", ".webm", ".wmv", ".ts", ".mxf",
	};
	for (const char* e : extensions) {
		string lower = e;
		string upper = lower;
		for (char& c : upper) {
			c = toupper (c);
		}
		for (string const& ext : { lower, upper }) {
			// The size test comes first because the subtraction is unsigned and would wrap for a
			// name shorter than the extension.
			if (filename.size () >= ext.size () && filename.compare (filename.size () - ext.size (), ext.size (), ext) == 0) {
				return true;
			}
		}
	}
	return false;
}

bool
AddVideoDialog::on_video_filter (Gtk::FileFilter::Info const& info)
{
	return video_file_filter (info.filename);
}

// The two directions are not symmetrical. True just enables the button; false also forgets the
// previewed path, which silences the seek bar, and resets the labels and the picture.
void
AddVideoDialog::set_action_ok (bool yn)
{
	if (yn) {
		ok_button->set_sensitive (true);
		return;
	}
	preview_path = "";
	for (Gtk::Label* l : { &start_value_label, &end_value_label, &aspect_value_label, &fps_value_label }) {
		l->set_text ("-");
	}
	ok_button->set_sensitive (false);
	clear_preview_image ();
}

void
AddVideoDialog::clear_preview_image ()
{
	// The colour is given as RGBA, so this is opaque black and not transparent.
	preview_pixbuf->fill (0x000000ff);
	VideoUtils::video_draw_cross (preview_pixbuf);
	preview_image.set (preview_pixbuf);
	preview_image.show ();
}

bool
AddVideoDialog::usable_local_file (string const& path)
{
	// Combined flags succeed when one of them holds, so the first test accepts a regular file or a
	// symbolic link. The second follows links and thereby rejects a link to a directory.
	return !path.empty () && Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR | Glib::FILE_TEST_IS_SYMLINK)
	       && !Glib::file_test (path, Glib::FILE_TEST_IS_DIR);
}

void
AddVideoDialog::file_selection_changed ()
{
	if (going_away) {
		return;
	}
	const string path = file_chooser.get_filename ();
	if (path.empty ()) {
		set_action_ok (false);
		return;
	}
	const bool usable = usable_local_file (path);
	set_action_ok (usable);
	if (usable) {
		// The bar goes back to the start first because request_preview takes the wanted frame from
		// its position.
		seek_scale.set_value (0);
		// The server knows files by their path relative to its document root, so the chooser's
		// path is mapped before it is asked for.
		request_preview (VideoUtils::video_map_path (VideoUtils::video_get_docroot (VELMOR::Config), path));
	}
}

void
AddVideoDialog::file_activated ()
{
	if (usable_local_file (file_chooser.get_filename ())) {
		response (Gtk::RESPONSE_ACCEPT);
	}
}

void
AddVideoDialog::page_switch (GtkNotebookPage*, guint page)
{
	if (going_away) {
		return;
	}
	// In the simple layout there is no index to show, so the local chooser counts whatever the
	// page number is.
	if (page == 1 || !advanced_layout) {
		file_selection_changed ();
	} else if (index_listed) {
		telvaro_list_view_selected ();
	} else {
		telvaro_load_docroot ();
	}
}

void
AddVideoDialog::telvaro_load_docroot ()
{
	set_action_ok (false);
	docroot_requested = true;
	telvaro_request (VideoUtils::server_request (VideoUtils::video_get_server_url (VELMOR::Config), "index/", 2048));
	// Set whatever the outcome of the request, so a switch back to this page uses the list as it
	// stands; the reload button asks again.
	index_listed = true;
}

void
AddVideoDialog::telvaro_request (string url)
{
	/* listings name their folders by address: only the configured server's are followed */
	if (!on_configured_server (url)) {
		std::cout << "not a folder of the video server: " << url << std::endl;
		return;
	}
	string req = url + "?format=csv";
	if (req.size () > 2047) {
		req.resize (2047);
	}
	// From here on iterators into the old rows are invalid, and a failed request leaves the list
	// empty.
	index_store->clear ();

	int status = 0;
	char* res = VelmorCurl::http_get (req.c_str (), &status, false);
	if (status != 200) {
		std::cout << "request failed" << std::endl;
		folder_label.set_text (" - request failed -");
		free (res);
		return;
	}

	const string::size_type q = url.find ("/index/");
	const string::size_type p = url.size () > 1 ? url.rfind ('/', url.size () - 2) : string::npos;
	if (p != string::npos && q != string::npos && p > q) {
		Gtk::TreeModel::Row row = *index_store->append ();
		row[index_columns.icon_id] = folder_icon ();
		row[index_columns.display_name] = "..";
		row[index_columns.request_path] = url.substr (0, p + 1);
	}
	if (p != string::npos && q != string::npos) {
		folder_label.set_text (unescape (url.substr (q + 6)));
	} else {
		folder_label.set_text (" ??? ");
	}

	if (res) {
		std::vector<std::vector<string> > lines;
		VideoUtils::ParseCSV (res, lines);
		for (auto const& f : lines) {
			// A folder row is "D", address, name. Other rows carry the path in field 2 and the
			// name in field 3, hence the different minimum sizes.
			const bool folder = !f.empty () && f[0] == "D";
			/* rows without the fields of their kind are left out */
			if ((folder && f.size () < 3) || (!folder && f.size () < 4)) {
				continue;
			}
			Gtk::TreeModel::Row row = *index_store->append ();
			row[index_columns.icon_id] = folder ? folder_icon () : file_icon ();
			row[index_columns.request_path] = folder ? f[1] : f[2];
			row[index_columns.display_name] = folder ? f[2] : f[3];
		}
		free (res);
	}
}

void
AddVideoDialog::telvaro_list_view_selected ()
{
	if (going_away) {
		return;
	}
	Gtk::TreeModel::iterator i = index_view.get_selection ()->get_selected ();
	// With nothing or a folder selected there is nothing to accept. The empty iterator has to be
	// tested before the row is read.
	if (!i || string ((*i)[index_columns.icon_id]) == folder_icon ()) {
		set_action_ok (false);
		return;
	}
	ok_button->set_sensitive (true);
	seek_scale.set_value (0);
	request_preview (string ((*i)[index_columns.request_path]));
}

void
AddVideoDialog::telvaro_list_view_activated (Gtk::TreePath const& path, Gtk::TreeViewColumn*)
{
	Gtk::TreeModel::iterator i = index_store->get_iter (path);
	if (!i) {
		return;
	}
	// A file's activation accepts the dialog; the caller then reads the selected row through
	// file_name.
	if (string ((*i)[index_columns.icon_id]) != folder_icon ()) {
		response (Gtk::RESPONSE_ACCEPT);
		return;
	}
	/* the list is rebuilt: copy the path first */
	const string next = (*i)[index_columns.request_path];
	telvaro_request (next);
}

// Works on hundredths so that nearby values share a name: 16/9 gives 177.78, rounded to 178, and a
// ratio stored as 1.77 gives 177; both read " 16:9". A ratio without a name, such as 1.9, becomes
// " 1.9:1".
string
AddVideoDialog::aspect_label (double aspect)
{
	switch ((int) rint (aspect * 100)) {
		case 100: return " 1:1";
		case 125: return " 5:4";
		case 133: return " 4:3";
		case 134: return " 47:35";
		case 137:
		case 138: return " 1.37:1";
		case 141: return " 1.41:1";
		case 150: return " 3:2";
		case 160: return " 8:5";
		case 162: return " 16:10";
		case 166:
		case 167: return " 5:3";
		case 177:
		case 178: return " 16:9";
		case 180: return " 9:5";
		case 185: return " 1.85:1";
		case 200: return " 2:1";
		case 239:
		case 240: return " 2.40:1";
		case 266:
		case 267: return " 2.66:1";
		case 275: return " 2.75:1";
		case 400: return " 4.00:1";
		default: return ZELT::string_compose (" %1:1", aspect);
	}
}

// Asks for the timing first, because the frame's number and size are computed from it. The path is
// taken by value: seek_preview passes preview_path itself, which is overwritten here. The OK
// button is left as it is, so a file whose preview fails can still be chosen.
void
AddVideoDialog::request_preview (string path)
{
	const string server_url = VideoUtils::video_get_server_url (VELMOR::Config);
	double fps = 0;
	long long int duration = 0;
	double start = 0;
	double aspect = 0;

	if (!VideoUtils::video_query_info (server_url, path, fps, duration, start, aspect)) {
		std::cout << "image preview info request failed" << std::endl;
		preview_path = "";
		for (Gtk::Label* l : { &start_value_label, &end_value_label, &aspect_value_label, &fps_value_label }) {
			l->set_text ("-");
		}
		clear_preview_image ();
		return;
	}

	// 29.97 and 30000/1001 both round to 2997 and select drop-frame timecode.
	const bool drop = rint (fps * 100) == 2997;
	// Start and duration count frames, so the frame rate is passed as the sample rate as well.
	start_value_label.set_text (Timecode::timecode_format_sampletime ((int64_t) start, fps, fps, drop));
	end_value_label.set_text (Timecode::timecode_format_sampletime ((int64_t) (start + duration), fps, fps, drop));

	int w;
	int h;
	// Fits the frame into 240 by 180. At 16:9 the width is 240 and the height 240 / 1.778 = 135;
	// at 1:1 the height is 180 and the width 180.
	if (aspect < 4.0 / 3.0) {
		h = preview_height;
		w = (int) std::min (rint (aspect * preview_height), (double) preview_width);
	} else {
		w = preview_width;
		h = (int) std::min (rint (preview_width / aspect), (double) preview_height);
	}
	// An aspect of 0 would give a width of 0, and the pixbuf needs at least one pixel each way.
	w = std::max (w, 1);
	h = std::max (h, 1);

	aspect_value_label.set_text (aspect_label (aspect));
	fps_value_label.set_text (ZELT::string_compose (_(" %1 fps"), fps));

	// The factor turns thousandths into a fraction: the bar at 500 in a video of 2000 frames asks
	// for frame 1000.
	const int64_t frame = (int64_t) (seek_scale.get_value () * duration * 0.001);
	std::ostringstream q;
	q << "?frame=" << frame << "&w=" << w << "&h=" << h << "&file=" << path << "&format=rgb";
	const string url = VideoUtils::server_request (server_url, q.str (), 2048);

	VelmorCurl::HttpGet fetch (true);
	char* data = fetch.get (url.c_str (), false);
	// RGB takes three bytes per pixel, so 240 by 135 needs 97200 bytes. A shorter answer must not
	// reach the pixbuf, which would read past its end.
	if (data && fetch.data_size () >= (size_t) (3 * w * h)) {
		// This pixbuf uses the received memory in place. The pixels are copied into preview_pixbuf
		// before the memory is freed below.
		Glib::RefPtr<Gdk::Pixbuf> img = Gdk::Pixbuf::create_from_data ((guint8*) data, Gdk::COLORSPACE_RGB, false, 8, w, h, 3 * w);
		// A smaller frame leaves borders that would still show the previous picture. At 240 by 135
		// the frame is placed 22 pixels down.
		if (w != preview_width || h != preview_height) {
			preview_pixbuf->fill (0x000000ff);
		}
		img->copy_area (0, 0, w, h, preview_pixbuf, (preview_width - w) / 2, (preview_height - h) / 2);
		preview_path = path;
	} else {
		printf ("image preview request failed %s\n", url.c_str ());
		preview_pixbuf->fill (0x000000ff);
		VideoUtils::video_draw_cross (preview_pixbuf);
		preview_path = "";
	}
	free (data);

	preview_image.set (preview_pixbuf);
	preview_image.show ();
}

void
AddVideoDialog::seek_preview ()
{
	if (going_away) {
		return;
	}
	// An empty path means that nothing is on display, so moving the bar sends no request.
	if (!preview_path.empty ()) {
		request_preview (preview_path);
	}
}

// The selected index row is turned into a local path where possible, which spares the caller a
// transfer from the server.
string
AddVideoDialog::file_name (bool& local)
{
	if (page_notebook.get_current_page () == 1 || !advanced_layout) {
		local = true;
		return file_chooser.get_filename ();
	}

	local = false;
	Gtk::TreeModel::iterator i = index_view.get_selection ()->get_selected ();
	if (!i) {
		return "";
	}
	const string request_path = (*i)[index_columns.request_path];

	const string docroot = VideoUtils::video_get_docroot (VELMOR::Config);
	const string server_url = VideoUtils::video_get_server_url (VELMOR::Config);
	// Both prefixes are 16 characters long. What follows is not compared, so a port may come after
	// the host.
	if (!docroot.empty () && (server_url.compare (0, 16, "http://127.0.0.1") == 0 || server_url.compare (0, 16, "http://localhost") == 0)) {
		/* a listed path is the server's: it names a local file only inside the document root */
		const string local_path = docroot + unescape (request_path);
		// The check resolves ".." and links, so a listed name leading out of the document root
		// stays a server path. The same happens when the file cannot be read by this process.
		if (inside_folder (local_path, canonical_folder (docroot)) && access (local_path.c_str (), R_OK) == 0) {
			local = true;
			return local_path;
		}
	}
	return request_path;
}

int
AddVideoDialog::import_option ()
{
	// Must use the same test as file_name, or the option would not fit the path returned there.
	if (page_notebook.get_current_page () == 1 || !advanced_layout) {
		return 1;
	}
	return 0;
}

bool
AddVideoDialog::launch_quivara ()
{
	return open_monitor_check.get_active ();
}

bool
AddVideoDialog::auto_set_session_fps ()
{
	return set_session_fps_check.get_active ();
}
