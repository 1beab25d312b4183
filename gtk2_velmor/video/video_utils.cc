/*
 * Helpers for talking to the video server and for placing video files where it can read them. A
 * file path is first mapped to a name below the document root and escaped, then put into a
 * request, and the CSV reply is split into rows and checked. The destination helpers choose a
 * folder and file name, ask the user before going ahead, and create folders as needed. The dialogs
 * block until answered, so they belong on the GUI thread.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/stock.h>

#include "zelt/ccurl.h"
#include "zelt/compose.h"
#include "zelt/string_convert.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"

#include "network/http_get.h"
#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"

#include "video/video_utils.h"

using std::string;

unsigned int VideoUtils::telvaro_version = 0;

namespace {

bool
make_folder (string const& dir)
{
	// A folder that already exists counts as success here, so callers need no test of their own.
	if (g_mkdir_with_parents (dir.c_str (), 0755) != 0) {
		ZELT::error << ZELT::string_compose (_("Cannot create video folder \"%1\" (%2)"), dir, strerror (errno)) << ZELT::endmsg;
		return false;
	}
	return true;
}

bool
has_prefix (string const& s, string const& prefix)
{
	return s.compare (0, prefix.size (), prefix) == 0;
}

/* The position of the dot that starts the extension, or npos. */
string::size_type
extension_dot (string const& path)
{
	const string::size_type dot = path.rfind ('.');
	if (dot == string::npos) {
		return string::npos;
	}
	// A slash after the dot means it belongs to a folder: "/a.b/clip" has no extension, while
	// "/a.b/clip.mov" has "mov".
	if (path.find ('/', dot) != string::npos) {
		return string::npos;
	}
	return dot;
}

} // namespace

// Joins base and path with exactly one added slash when base lacks it. bufsize counts a
// terminating byte, so 2048 leaves at most 2047 characters; 0 sets no limit.
string
VideoUtils::server_request (string const& base, string const& path, size_t bufsize)
{
	string url = base;
	if (url.empty () || url.back () != '/') {
		url += '/';
	}
	url += path;
	if (bufsize > 0 && url.size () > bufsize - 1) {
		url.resize (bufsize - 1);
	}
	return url;
}

// Returns true only once the user has agreed to each question that applies and the target folder
// exists. An empty docroot skips the first question, and closing that dialog counts as a refusal.
// The folder is made last, so a refusal leaves the disk untouched.
bool
VideoUtils::confirm_video_outfn (Gtk::Window& parent, string outfn, string docroot)
{
	if (!docroot.empty () && !has_prefix (outfn, docroot)) {
		VelmorMessageDialog dlg (parent, _("The destination file path is outside of the Video Server's docroot. The file will not be readable by the Video Server. Do you still want to continue?"),
		                         false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
		dlg.set_title (_("Destination is outside Video Server's docroot. "));
		dlg.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		dlg.add_button (_("Continue"), Gtk::RESPONSE_ACCEPT);
		dlg.set_default_response (Gtk::RESPONSE_ACCEPT);
		dlg.show_all ();
		if (dlg.run () != Gtk::RESPONSE_ACCEPT) {
			return false;
		}
	}

	if (Glib::file_test (outfn, Glib::FILE_TEST_EXISTS)) {
		if (!VELMOR_UI_UTILS::overwrite_file_dialog (parent, _("Confirm Overwrite"),
		                                             _("A file with the same name already exists. Do you want to overwrite it?"))) {
			return false;
		}
	}

	return make_folder (Glib::path_get_dirname (outfn));
}

// Prefers the session folder when the server can reach it, that is, when docroot is empty or a
// prefix of it; otherwise docroot itself is used. The result ends in a slash and is returned even
// if the folder could not be made, which is then only logged.
string
VideoUtils::video_dest_dir (const string sessiondir, const string docroot)
{
	string dir = docroot;
	if (dir.empty () || has_prefix (sessiondir, dir)) {
		dir = sessiondir;
	}
	if (dir.empty () || dir.back () != '/') {
		dir += '/';
	}
	make_folder (dir);
	return dir;
}

string
VideoUtils::video_get_docroot (VELMOR::RCConfiguration* config)
{
	// Without the advanced setup the root is "/", so any absolute path counts as inside it.
	if (config && config->get_video_advanced_setup ()) {
		return config->get_video_server_docroot ();
	}
	return X_("/");
}

string
VideoUtils::video_get_server_url (VELMOR::RCConfiguration* config)
{
	if (config && config->get_video_advanced_setup ()) {
		return config->get_video_server_url ();
	}
	return X_("http://127.0.0.1:1554");
}

string
VideoUtils::strip_file_extension (const string infile)
{
	const string::size_type dot = extension_dot (infile);
	return dot == string::npos ? infile : infile.substr (0, dot);
}

string
VideoUtils::get_file_extension (const string infile)
{
	const string::size_type dot = extension_dot (infile);
	return dot == string::npos ? string () : infile.substr (dot + 1);
}

string
VideoUtils::video_dest_file (const string dir, const string infile)
{
	return Glib::build_filename (dir, strip_file_extension (Glib::path_get_basename (infile)) + ".avi");
}

// With docroot "/srv/" the path "/srv/a.mov" becomes "a.mov" before escaping; a path outside
// docroot keeps its full length.
string
VideoUtils::video_map_path (string server_docroot, string filepath)
{
	string rv = filepath;
	if (!server_docroot.empty () && has_prefix (rv, server_docroot)) {
		rv = rv.substr (server_docroot.size ());
	}

	const string esc = ZELT::CCurl::escape (rv);
	// An empty result from escaping falls back to the unescaped name.
	return esc.empty () ? rv : esc;
}

// Splits on commas and line ends outside quotes; the quotes themselves are dropped. The row
// a,"b,c" gives the two fields a and b,c.
void
VideoUtils::ParseCSV (const string& csv, std::vector<std::vector<string> >& lines)
{
	bool inQuote (false);
	bool newLine (false);
	string field;
	lines.clear ();
	std::vector<string> line;

	for (string::const_iterator it = csv.begin (); it != csv.end (); ++it) {
		const char c = *it;
		switch (c) {
			case '"':
				newLine = false;
				inQuote = !inQuote;
				break;
			case ',':
				newLine = false;
				if (inQuote) {
					field += c;
				} else {
					line.push_back (field);
					field.clear ();
				}
				break;
			case '\n':
			case '\r':
				if (inQuote) {
					field += c;
				} else {
					// newLine makes a run of line ends close one row only, so "\r\n" adds no empty
					// row after it.
					if (!newLine) {
						line.push_back (field);
						lines.push_back (line);
						field.clear ();
						line.clear ();
					}
					inQuote = false;
					newLine = true;
				}
				break;
			default:
				newLine = false;
				field.push_back (c);
				break;
		}
	}

	// The last row may come without a line end, so what is left over is stored here.
	if (!field.empty ()) {
		line.push_back (field);
	}
	if (!line.empty ()) {
		lines.push_back (line);
	}
}

// filepath goes into the query as it is, so it must already be escaped, as video_map_path does.
// The outputs stay untouched when the reply is missing or has the wrong form.
bool
VideoUtils::video_query_info (string video_server_url, string filepath,
                              double& video_file_fps, long long int& video_duration,
                              double& video_start_offset, double& video_aspect_ratio)
{
	const string url = server_request (video_server_url, string ("info/?file=") + filepath + "&format=csv", 2048);
	const string res = VelmorCurl::http_get (url, false);
	if (res.empty ()) {
		return false;
	}

	std::vector<std::vector<string> > lines;
	ParseCSV (res, lines);
	if (lines.empty () || lines.front ().empty ()) {
		return false;
	}

	std::vector<string> const& f = lines.front ();
	int32_t version = 0;
	// Only a first row of exactly six fields that starts with version 1 is accepted, which makes
	// the fixed indexes below valid.
	if (f.size () != 6 || !ZELT::string_to_int32 (f[0], version) || version != 1) {
		return false;
	}

	double aspect = 0;
	double fps = 0;
	int64_t duration = 0;
	ZELT::string_to_double (f[3], aspect);
	ZELT::string_to_double (f[4], fps);
	ZELT::string_to_int64 (f[5], duration);

	video_start_offset = 0.0;
	video_aspect_ratio = aspect;
	video_file_fps = fps;
	video_duration = duration;

	// The outputs are already set at this point, even for a false result. The lower bounds keep a
	// zero rate or aspect from being reported as success.
	return video_aspect_ratio >= 0.01 && video_file_fps >= 0.01;
}

// Draws both diagonals straight into the pixels of img, in light grey, and makes them opaque where
// there is an alpha channel.
void
VideoUtils::video_draw_cross (Glib::RefPtr<Gdk::Pixbuf> img)
{
	const int rowstride = img->get_rowstride ();
	const int n_channels = img->get_n_channels ();
	const int width = img->get_width ();
	const int height = img->get_height ();
	guint8* pixels = img->get_pixels ();

	for (int x = 0; x < width; ++x) {
		// x stays below width, so y stays below height: at 160 by 90, x = 159 gives y = 89. A zero
		// width never gets to this division.
		const int y = x * height / width;
		for (int xx : { x, width - 1 - x }) {
			guint8* p = pixels + y * rowstride + xx * n_channels;
			p[0] = 192;
			p[1] = 192;
			p[2] = 192;
			if (n_channels > 3) {
				p[3] = 255;
			}
		}
	}
}
