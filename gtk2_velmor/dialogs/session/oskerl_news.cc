#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>

#include "zelt/curl_library.h"

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "zelt/compose.h"
#include "zelt/file_archive.h"
#include "zelt/md5.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "dialogs/session/demo_session_index.h"
#include "network/http_get.h"
#include "dialogs/session/oskerl_news.h"
#include "praxel_version.h"

using std::string;

namespace {

std::mutex news_lock;
bool news_shown = false;
string running_version = PRAXEL_VERSION;

uint64_t const news_picture_max_bytes = 8 << 20;
long const news_picture_max_seconds = 60;

string
manifest_path ()
{
	return Glib::build_filename (OskerlNews::news_folder (), "manifest.xml");
}

string
read_mark_path ()
{
	return Glib::build_filename (OskerlNews::news_folder (), ".read");
}

string
file_md5 (string const& path)
{
	ZELT::MD5 md5;
	char* d = md5.digestFile (path.c_str ());
	return d ? string (d) : string ();
}

bool
is_picture (string const& name)
{
	static std::regex const re ("\\.(jpg|png|jpeg)$");
	return std::regex_search (name, re);
}

/* the cached file of a picture address: its last path component, when that is a plain picture name */
string
local_picture (string const& src)
{
	string name = src;
	string::size_type q = name.find_first_of ("?#");
	if (q != string::npos) {
		name = name.substr (0, q);
	}
	name = Glib::path_get_basename (name);
	if (!DemoSessionIndex::plain_file_name (name) || !is_picture (name)) {
		return string ();
	}
	return Glib::build_filename (OskerlNews::news_folder (), name);
}

} // namespace

void
OskerlNews::set_running_version (string const& v)
{
	running_version = v;
}

string
OskerlNews::news_folder ()
{
	string const dir = Glib::build_filename (VELMOR::user_cache_directory (), "OskerlAudio", "news");
	if (Glib::file_test (dir, Glib::FILE_TEST_EXISTS)) {
		if (!Glib::file_test (dir, Glib::FILE_TEST_IS_DIR)) {
			ZELT::error << ZELT::string_compose (_("Cache directory %1 already exists and is not a directory/folder"), dir) << ZELT::endmsg;
			return string ();
		}
		return dir;
	}
	if (g_mkdir_with_parents (dir.c_str (), 0755) != 0) {
		ZELT::error << ZELT::string_compose (_("Cannot create cache directory %1"), dir) << ZELT::endmsg;
		return string ();
	}
	return dir;
}

int
OskerlNews::compare_versions (string const& a, string const& b)
{
	auto parts = [] (string const& v) {
		std::vector<long> out;
		string::size_type i = 0;
		while (i <= v.size ()) {
			string::size_type j = v.find ('.', i);
			if (j == string::npos) {
				j = v.size ();
			}
			if (j > i) {
				out.push_back (atol (v.substr (i, j - i).c_str ()));
			}
			i = j + 1;
		}
		return out;
	};
	std::vector<long> const pa = parts (a);
	std::vector<long> const pb = parts (b);
	for (size_t i = 0; i < std::max (pa.size (), pb.size ()); ++i) {
		long const x = i < pa.size () ? pa[i] : 0;
		long const y = i < pb.size () ? pb[i] : 0;
		if (x != y) {
			return x < y ? -1 : 1;
		}
	}
	return 0;
}

void
OskerlNews::get_news (string const& version, string const& notice_path)
{
	if (!VELMOR::Config) {
		return;
	}
	string const url = VELMOR::Config->get_oskerl_news_url ();
	if (url.empty () || !VELMOR::Config->get_oskerl_news_enable () || !DemoSessionIndex::url_is_web (url)) {
		return;
	}
	string const dir = news_folder ();
	if (dir.empty ()) {
		return;
	}

	VelmorCurl::HttpGet h (false);
	ZELT::Curl::easy_setopt (h.curl (), CURLOPT_FOLLOWLOCATION, 1L);
	ZELT::Curl::easy_setopt (h.curl (), CURLOPT_REDIR_PROTOCOLS, (long) (CURLPROTO_HTTP | CURLPROTO_HTTPS));
	string const body = h.get (url, false);
	if (h.status () != 200 || body.empty ()) {
		return;
	}
	XMLTree tree;
	string current;
	if (!tree.read_buffer (body) || !tree.root () || tree.root ()->name () != "News" ||
	    !tree.root ()->get_property ("current-version", current)) {
		return;
	}

	/* the notice is shown to the user as the maker's word: only a version
	 * number goes into it, never other text the server sent */
	bool const a_version = !current.empty () && current.find_first_not_of ("0123456789.") == string::npos;
	if (!notice_path.empty () && a_version && compare_versions (version, current) < 0) {
		try {
			Glib::file_set_contents (notice_path, ZELT::string_compose (_("%1 version %2 has been released."), PROGRAM_NAME, current));
		} catch (Glib::Error const&) {
		}
	}

	std::vector<string> stale;
	{
		Glib::Dir d (dir);
		for (auto const& f : d) {
			if (is_picture (f)) {
				stale.push_back (Glib::build_filename (dir, f));
			}
		}
	}

	for (XMLNode const* item : tree.root ()->children ("NewsItem")) {
		for (XMLNode const* img : item->children ("img")) {
			string src;
			if (!img->get_property ("src", src)) {
				continue;
			}
			string const local = local_picture (src);
			if (local.empty ()) {
				continue;
			}
			stale.erase (std::remove (stale.begin (), stale.end (), local), stale.end ());
			if (Glib::file_test (local, Glib::FILE_TEST_EXISTS)) {
				continue;
			}
			std::unique_ptr<ZELT::Downloader> dl;
			try {
				dl.reset (new ZELT::Downloader (src, dir));
				/* a picture for the news page: what is far larger, or comes for
				 * longer, is no picture of the maker's and is not kept */
				dl->set_limits (news_picture_max_bytes, news_picture_max_seconds);
				if (dl->start () != 0) {
					continue;
				}
			} catch (std::exception const&) {
				continue;
			}
			if (notice_path.empty ()) {
				/* in the GUI thread: it stays responsive while the picture comes */
				while (dl->status () == 0) {
					while (Gtk::Main::events_pending ()) {
						Gtk::Main::iteration (false);
					}
					g_usleep (10000);
				}
			}
			dl->cleanup ();
			if (dl->status () > 0 && dl->download_path () != local) {
				g_rename (dl->download_path ().c_str (), local.c_str ());
			}
		}
	}

	std::lock_guard<std::mutex> lm (news_lock);
	if (!news_shown) {
		for (auto const& f : stale) {
			g_unlink (f.c_str ());
		}
	}
	try {
		Glib::file_set_contents (manifest_path (), body);
	} catch (Glib::Error const&) {
	}
}

void
OskerlNews::parse_news (std::vector<std::pair<string, string> >& items, int size)
{
	items.clear ();
	XMLTree tree;
	{
		std::lock_guard<std::mutex> lm (news_lock);
		string const m = manifest_path ();
		if (news_folder ().empty () || !Glib::file_test (m, Glib::FILE_TEST_IS_REGULAR) || !tree.read (m) || !tree.root ()) {
			return;
		}
		try {
			Glib::file_set_contents (read_mark_path (), file_md5 (m));
		} catch (Glib::Error const&) {
		}
		news_shown = true;
	}
	if (tree.root ()->name () != "News") {
		return;
	}
	for (XMLNode const* item : tree.root ()->children ("NewsItem")) {
		string v;
		if (item->get_property ("at-least-version", v) && compare_versions (running_version, v) != 1) {
			continue;
		}
		if (item->get_property ("at-most-version", v) && compare_versions (running_version, v) == 1) {
			continue;
		}
		string link;
		item->get_property ("url", link);
		string best;
		long best_diff = -1;
		for (XMLNode const* img : item->children ("img")) {
			string src;
			string sz;
			if (!img->get_property ("src", src) || !img->get_property ("size", sz)) {
				continue;
			}
			char* end = 0;
			long const s = strtol (sz.c_str (), &end, 10);
			if (end == sz.c_str ()) {
				continue;
			}
			string const local = local_picture (src);
			if (local.empty () || !Glib::file_test (local, Glib::FILE_TEST_IS_REGULAR)) {
				continue;
			}
			long const diff = labs (s - size);
			if (best_diff < 0 || diff < best_diff) {
				best_diff = diff;
				best = local;
			}
		}
		if (!best.empty ()) {
			items.push_back (std::make_pair (link, best));
		}
	}
}

bool
OskerlNews::have_new_news ()
{
	std::lock_guard<std::mutex> lm (news_lock);
	string const dir = news_folder ();
	if (dir.empty ()) {
		return false;
	}
	string const m = manifest_path ();
	if (!Glib::file_test (m, Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	string const r = read_mark_path ();
	if (!Glib::file_test (r, Glib::FILE_TEST_EXISTS)) {
		return true;
	}
	string mark;
	try {
		mark = Glib::file_get_contents (r);
	} catch (Glib::Error const&) {
		return true;
	}
	return mark != file_md5 (m);
}
