/* The online sound library's client against two web servers on this
 * machine, the service and another host: hostile answers (error pages, ids
 * and names that climb, downloads and redirects to the other host, odd token
 * answers, a login answer of another state) write nothing outside the
 * working folder, send no key or token to the other host and refuse the
 * login; searches carry the key in a header, never in the address. */

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gdkmm/cursor.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include "velmor/media/audio_library.h"
#include "zelt/transmitter.h"

#include "config/ui_config.h"
#include "import/razarore.h"
#include "import/sound_file_browser.h"

#include "../common/slow_web_server.h"
#include "import_test_files.h"

using namespace import_test;

namespace {

/* serves root/<path> (or the answers below) and writes every request's
 * line, headers and body to root/requests.log */
std::string const server_script = R"PY(
import http.server, os, sys, time
root, port_file = sys.argv[1], sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def record(self, body=b''):
        with open(os.path.join(root, 'requests.log'), 'a') as f:
            f.write(self.command + ' ' + self.path + '\n' + str(self.headers) + body.decode('latin-1') + '\n----\n')
    def answer(self, code, body, ctype='text/plain', extra=None):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
    def do_GET(self):
        self.record()
        p = self.path.split('?')[0]
        if p.startswith('/slow/'):
            data = open(os.path.join(root, p[6:]), 'rb').read()
            self.send_response(200)
            self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            try:
                for i in range(0, len(data), 64):
                    self.wfile.write(data[i:i+64])
                    self.wfile.flush()
                    time.sleep(0.2)
            except Exception:
                pass
            return
        if p == '/dl/404':
            return self.answer(404, b'<html>not found</html>' * 20, 'text/html')
        if p == '/dl/500':
            return self.answer(500, b'<html>oops</html>' * 20, 'text/html')
        if p == '/dl/redirect':
            return self.answer(302, b'', extra={'Location': open(os.path.join(root, 'elsewhere.txt')).read()})
        f = os.path.join(root, p.lstrip('/'))
        if os.path.isdir(f):
            f = os.path.join(f, 'index.xml')
        if os.path.isfile(f):
            return self.answer(200, open(f, 'rb').read(), 'application/octet-stream')
        self.answer(404, b'no')
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.record(body)
        mode = open(os.path.join(root, 'token_mode.txt')).read().strip()
        if mode == 'good':
            return self.answer(200, b'{"access_token": "tok3n-value", "token_type": "Bearer", "expires_in": 86399}', 'application/json')
        if mode == 'number':
            return self.answer(200, b'{"access_token": 5, "token_type": "Bearer"}', 'application/json')
        if mode == 'notype':
            return self.answer(200, b'{"access_token": "abc"}', 'application/json')
        if mode == 'error':
            return self.answer(500, b'{"access_token": "abc", "token_type": "Bearer"}', 'application/json')
        self.answer(200, b'<html>access_token is not here</html>', 'text/html')
)PY" + test_web::serve_on_a_free_port ();

// The tests steer a running server through files in root: token_mode.txt is read at each POST and
// requests.log is opened at each request, so a change made by a test counts from the next request
// on, with no restart. root is also the tree that GET serves, so a test adds an answer by writing
// a file there.
struct Server {
	std::string root;
	std::string base;
	pid_t pid = -1;

	// Returns false when the port file does not show up within 20 seconds; base is then still
	// empty. The folder has to be made first, because the script, the port file, the token mode
	// and the log all live in it.
	bool start (std::string const& dir)
	{
		root = dir;
		g_mkdir_with_parents (root.c_str (), 0755);
		std::string const script = Glib::build_filename (root, "server.py");
		std::string const port_file = Glib::build_filename (root, "port");
		Glib::file_set_contents (script, server_script);
		// do_POST opens this file without a fallback, so it has to be there before the first
		// login.
		Glib::file_set_contents (Glib::build_filename (root, "token_mode.txt"), "good");
		pid = test_web::start_server (script, root, port_file);
		if (!wait_for ([&] { return Glib::file_test (port_file, Glib::FILE_TEST_EXISTS); }, 20000)) {
			return false;
		}
		// The file's text is put behind the colon as it stands, so it must hold the bare port
		// number.
		base = "http://127.0.0.1:" + Glib::file_get_contents (port_file);
		return true;
	}
	void stop () { test_web::stop_server (pid); }
	// A log that does not exist reads as empty text instead of throwing, so a server that was
	// never asked compares equal to "".
	std::string log () const
	{
		std::string const p = Glib::build_filename (root, "requests.log");
		return Glib::file_test (p, Glib::FILE_TEST_EXISTS) ? Glib::file_get_contents (p) : std::string ();
	}
	// Deleting is enough: the server opens the log in append mode for each request and so makes a
	// new one with the next.
	void clear_log () const { g_unlink (Glib::build_filename (root, "requests.log").c_str ()); }
};

// Both servers live as long as the suite. Files put under their roots and lines in their logs
// therefore carry over from one test to the next, so a test that counts requests clears the log
// first and one that needs a certain answer writes its own index.xml.
Server service, elsewhere;
std::string work;
std::string const key = "k3y0123456789abcdefghijklmnopqrstuvwxyz0";

// The tests share the two servers, the client's global settings and the working folder; what is
// set anew for each test is the pair of static hooks through which Razarore opens the login page
// and asks for the code.
class OnlineSearch : public ::testing::Test
{
public:
	// The order matters: the servers' addresses are known only after start (), and both the
	// client's base_url and the redirect target are made from them.
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (start ());
		ASSERT_TRUE (service.start (Glib::build_filename (dir (), "service")));
		ASSERT_TRUE (elsewhere.start (Glib::build_filename (dir (), "elsewhere")));
		Razarore::Settings s;
		// With this prefix the client's requests map to files below service.root/api. The server
		// cuts the query off and answers a folder with its index.xml, so
		// /api/sounds/1001/?fields=... is served from api/sounds/1001/index.xml.
		s.base_url = service.base + "/api";
		s.client_id = "abcdefghij0123456789";
		s.api_key = key;
		Razarore::set_settings (s);
		work = Glib::build_filename (dir (), "sounds");
		// The client keeps its downloads in the folder named by this setting; work holds the same
		// path for the checks.
		UIConfiguration::instance ().set_freesound_dir (work);
		g_mkdir_with_parents ((service.root + "/dl").c_str (), 0755);
		g_mkdir_with_parents ((service.root + "/api/sounds/1001").c_str (), 0755);
		std::string const wav = write_wav ("served.wav", 1, 4800);
		Glib::file_set_contents (service.root + "/dl/ok.wav", Glib::file_get_contents (wav));
		// The server sends this with status 200 and as application/octet-stream, under a name
		// ending in .wav, so nothing but the content tells that it is no sound.
		Glib::file_set_contents (service.root + "/dl/page.wav", "<html>a login page, not a sound</html>");
		Glib::file_set_contents (service.root + "/api/sounds/1001/index.xml", "<root><name>ok.wav</name><tags><list-item>kick</list-item><list-item>dry</list-item></tags></root>");
		// The server reads this file for each /dl/redirect and sends it as the Location header.
		// There is no file at that address, but a client that followed it would still leave a line
		// in the other server's log.
		Glib::file_set_contents (service.root + "/elsewhere.txt", elsewhere.base + "/steal");
	}
	static void TearDownTestSuite ()
	{
		service.stop ();
		elsewhere.stop ();
	}
	void SetUp () override
	{
		// No browser is opened and nobody is asked: the address of the login page is kept for
		// state (), and the prompt answers with typed. An empty typed makes the prompt return
		// false, as when the question is dismissed.
		Razarore::uri_opener = [this] (std::string const& u) { opened = u; return true; };
		Razarore::code_prompt = [this] (std::string& c) { c = typed; return !typed.empty (); };
	}
	void TearDown () override
	{
		// The hooks are static and hold this fixture's address, so they have to go before the
		// fixture does.
		Razarore::uri_opener = nullptr;
		Razarore::code_prompt = nullptr;
	}

	/* the state the last login page was opened with */
	std::string state () const
	{
		// Everything behind "state=" is taken, so this holds only while the state is the last
		// parameter of the login address; one behind it would be counted in and break the length
		// check of the login test.
		size_t const p = opened.find ("state=");
		return p == std::string::npos ? std::string () : opened.substr (p + 6);
	}

	std::string opened;
	std::string typed = "the-code";
};

/* every file below the working folder, relative to it */
void
files_under (std::string const& d, std::string const& rel, std::vector<std::string>& out)
{
	// A folder that was not made yet counts as empty; opening it with Glib::Dir would throw.
	if (!Glib::file_test (d, Glib::FILE_TEST_IS_DIR)) {
		return;
	}
	Glib::Dir dir (d);
	for (std::string const& e : dir) {
		std::string const p = Glib::build_filename (d, e);
		if (Glib::file_test (p, Glib::FILE_TEST_IS_DIR)) {
			// rel grows by one folder and a slash at each level: c.wav in a/b comes out as
			// "a/b/c.wav", while a file directly in the folder has no slash. The caller tells
			// nested files by that slash.
			files_under (p, rel + e + "/", out);
		} else {
			out.push_back (rel + e);
		}
	}
}

// Each case asks for one download and checks two things: whether fetchAudioFile takes it on at
// all, and which path its callback gets. After the loop the folder and both logs are searched as a
// whole, which also catches files or requests that no callback told of.
TEST_F (OnlineSearch, HostileDownloadsKeepToTheWorkingFolderAndTheService)
{
	struct Case {
		char const* what;
		char const* id;
		char const* name;
		std::string url;
		// An id or an address that is wrong in itself is refused before anything starts. The error
		// pages, the page that is no sound and the redirect show only in the answer, so those
		// downloads start and then end with an empty path.
		bool started;
		char const* kept; /* the file kept in the working folder, or "" */
	};
	std::vector<Case> const cases = {
		{ "a sound", "1001", "ok.wav", service.base + "/dl/ok.wav", true, "1001-ok.wav" },
		{ "a name with a slash", "1002", "up/../../evil.wav", service.base + "/dl/ok.wav", true, nullptr },
		{ "an id that climbs", "../x", "x.wav", service.base + "/dl/ok.wav", false, "" },
		{ "a 404 page", "1003", "e.wav", service.base + "/dl/404", true, "" },
		{ "a 500 page", "1004", "f.wav", service.base + "/dl/500", true, "" },
		{ "a page that is no sound", "1005", "g.wav", service.base + "/dl/page.wav", true, "" },
		{ "a download on another host", "1006", "h.wav", elsewhere.base + "/dl/ok.wav", false, "" },
		{ "a redirect to another host", "1007", "i.wav", service.base + "/dl/redirect", true, "" },
	};
	// Shared by all the cases and passed by name to each call: it is empty at first, and after the
	// loop it has to hold the token the server handed out.
	std::string token;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Razarore* r = new Razarore (token);
		bool finished = false;
		std::string got;
		bool const started = r->fetchAudioFile (c.name, c.id, c.url, token, [&] (std::string const&, std::string const& path) {
			finished = true;
			got = path;
		});
		EXPECT_EQ (started, c.started);
		if (!started) {
			// A refused download leaves the object with the caller. One that started is not
			// deleted here, and r is not used again after its callback.
			delete r;
			continue;
		}
		// The callback writes to this round's finished and got, so the loop must not go on before
		// it has run.
		ASSERT_TRUE (wait_for ([&] { return finished; }, 20000));
		// kept has three states: a name has to match exactly, "" means that no path may be
		// reported, and nullptr means that a file is kept under a name not fixed here, as long as
		// it lies directly in the working folder.
		if (c.kept && *c.kept) {
			EXPECT_EQ (got, Glib::build_filename (work, c.kept));
		} else if (c.kept) {
			EXPECT_EQ (got, "");
		} else {
			EXPECT_EQ (Glib::path_get_dirname (got), work) << got;
		}
	}
	EXPECT_EQ (token, "tok3n-value") << "one login served every download";

	std::vector<std::string> kept;
	files_under (work, "", kept);
	for (std::string const& f : kept) {
		EXPECT_EQ (f.find ('/'), std::string::npos) << f << " is below the working folder";
		EXPECT_EQ (f.find (".part"), std::string::npos) << f;
	}
	// This is where the second case would land if its slashes were kept:
	// sounds/1002-up/../../evil.wav goes up from 1002-up to sounds and then to the folder above,
	// which is dir ().
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (dir (), "evil.wav"), Glib::FILE_TEST_EXISTS) == false);
	/* the other host saw nothing, the service no key or token in an address */
	EXPECT_EQ (elsewhere.log (), "");
	std::string const log = service.log ();
	// The log holds request lines, headers and POST bodies, and "token=" also matches
	// "access_token=", so this one search covers both spellings in all three places.
	EXPECT_EQ (log.find ("token="), std::string::npos) << log;
	// The login page's address went to uri_opener and was not fetched, and the code is exchanged
	// by POST, so no GET for the login may show up.
	EXPECT_EQ (log.find ("GET /api/oauth2"), std::string::npos);
	EXPECT_NE (log.find ("Authorization: Bearer tok3n-value"), std::string::npos);
	/* the tags of the sound's record */
	EXPECT_EQ (VELMOR::Library->get_tags ("//" + Glib::build_filename (work, "1001-ok.wav")), (std::vector<std::string> { "kick", "dry" }));
}

// Each case sets how the server answers the token request and what the user types, then logs in
// with a new client that has no token. A typed answer can be a bare code or the whole address the
// login page led to; in an address the state has to be the one sent out.
TEST_F (OnlineSearch, OnlyAProperTokenAnswerToThisLoginLogsIn)
{
	struct Case {
		char const* mode;
		std::string typed; /* "" : the state is filled in */
		bool in;
	};
	// "number" sends a token that is not a string and "notype" leaves out token_type. "error"
	// sends a well-formed token with status 500, so the status has to count and not just the body.
	// "html" has no branch of its own in do_POST and gets the page at its end.
	std::vector<Case> const cases = {
		{ "good", "code&client_id=other", true },
		{ "number", "c1", false },
		{ "notype", "c2", false },
		{ "error", "c3", false },
		{ "html", "c4", false },
		{ "good", "https://app.example/cb?code=c5&state=not-the-state", false },
		{ "good", "", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.mode) + " " + c.typed);
		// The mode stays in the file after the test; the last case writes "good" again, the value
		// the suite began with.
		Glib::file_set_contents (service.root + "/token_mode.txt", c.mode);
		service.clear_log ();
		Razarore r ("");
		bool with_state = c.typed.empty ();
		std::string pasted = c.typed;
		// Each login makes a new state, which is known only once the login page has been opened,
		// so the full address is put together inside the prompt. This works because the client
		// opens the page before it asks for the code.
		Razarore::code_prompt = [&] (std::string& t) {
			t = with_state ? "https://app.example/cb?code=c6&state=" + state () : pasted;
			return true;
		};
		EXPECT_EQ (r.get_oauth_token (), c.in);
		// A refused login must leave no token behind, so the return value and the token are held
		// to the same expectation.
		EXPECT_EQ (!r.access_token ().empty (), c.in);
		EXPECT_EQ (state ().size (), 32u) << opened;
		// The & becomes %26 and the = becomes %3D. Sent as typed, the text would end the code at
		// "code" and add a second client_id to the form.
		if (c.typed == "code&client_id=other") {
			/* the typed code is one escaped value */
			EXPECT_NE (service.log ().find ("&code=code%26client_id%3Dother"), std::string::npos) << service.log ();
		}
	}
	/* two logins, two states */
	Razarore a (""), b ("");
	a.get_oauth_token ();
	std::string const first = state ();
	b.get_oauth_token ();
	EXPECT_NE (state (), first);
}

// The first half looks only at the requests; the answers do not matter, and the server may well
// have none for these addresses. The second half checks when a file in the working folder may be
// used in place of a download.
TEST_F (OnlineSearch, SearchesAndCachedCopies)
{
	service.clear_log ();
	Razarore r ("");
	// The text is sent as a phrase in quotes, so "kick drum" becomes %22kick%20drum%22. In the
	// filter : [ and ] become %3A, %5B and %5D.
	r.searchText ("kick drum", 2, "duration:[0 TO 5]", Razarore::sort_rating_desc);
	r.searchSimilar ("1001");
	// An id that is not all digits is refused with an empty answer, as it would become part of the
	// address.
	EXPECT_EQ (r.searchSimilar ("1/../2"), "");
	std::string const log = service.log ();
	EXPECT_NE (log.find ("GET /api/search/text/?page=2&query=%22kick%20drum%22&filter=duration%3A%5B0%20TO%205%5D&sort=rating_desc&fields="), std::string::npos) << log;
	EXPECT_NE (log.find ("GET /api/sounds/1001/similar/?fields="), std::string::npos) << log;
	EXPECT_NE (log.find ("Authorization: Token " + key), std::string::npos);
	// In the header the key ends the line. Followed by an & it could only be a parameter with
	// another one behind it.
	EXPECT_EQ (log.find (key + "&"), std::string::npos) << "the key in an address";

	/* a cached copy counts when it is a sound file */
	g_mkdir_with_parents (work.c_str (), 0775);
	// Cached copies are named by id, dash and name, so this is the file that checkAudioFile
	// ("junk.wav", "2001") looks for. Its 300 letters are no sound, and the copy has to turn up
	// under a .bad name.
	Glib::file_set_contents (Glib::build_filename (work, "2001-junk.wav"), std::string (300, 'x'));
	EXPECT_FALSE (r.checkAudioFile ("junk.wav", "2001"));
	EXPECT_TRUE (Glib::file_test (Glib::build_filename (work, "2001-junk.wav.bad"), Glib::FILE_TEST_EXISTS));
	Glib::file_set_contents (Glib::build_filename (work, "2002-real.wav"), Glib::file_get_contents (service.root + "/dl/ok.wav"));
	EXPECT_TRUE (r.checkAudioFile ("real.wav", "2002"));
	EXPECT_FALSE (r.checkAudioFile ("x.wav", "20a2")) << "ids are digits";
}

// Goes the way a user does: search, read the row, choose it, and get the file as the path to
// import. The second item of the answer lacks most of its fields, to show that an incomplete one
// costs only its own row.
TEST_F (OnlineSearch, TheBrowsersOnlinePageListsResultsAndDownloadsTheChosenOne)
{
	g_mkdir_with_parents ((service.root + "/api/search/text").c_str (), 0755);
	std::string const item = "<list-item><id>3001</id><name>snare &amp; more.wav</name><download>" + service.base +
	                         "/dl/ok.wav</download><duration>3725.5</duration><filesize>2500000</filesize><samplerate>48000</samplerate>"
	                         "<license>https://creativecommons.org/licenses/by/4.0/</license></list-item>";
	Glib::file_set_contents (service.root + "/api/search/text/index.xml",
	                         "<root><count>250</count><results>" + item + "<list-item><id>3002</id><name>no download</name></list-item></results></root>");
	SoundFileBrowser b ("online", session (), false);
	b.show_all ();
	b.notebook.set_current_page (2);
	b.freesound_entry.set_text ("snare");
	b.freesound_search_clicked ();
	ASSERT_EQ (b.freesound_list->children ().size (), 1u) << "the item without its fields is left out";
	Gtk::TreeModel::Row row = *b.freesound_list->children ().begin ();
	// 3725.5 seconds are 1 hour (3600), 2 minutes (120) and 5.5 seconds. The leading blank pads
	// the hours to two places.
	EXPECT_EQ (std::string (row[b.freesound_list_columns.duration]), " 1h:02m:05.5s");
	EXPECT_EQ (std::string (row[b.freesound_list_columns.filesize]), "2.5 MB");
	EXPECT_EQ (std::string (row[b.freesound_list_columns.license]), "CC-BY");
	EXPECT_TRUE (b.freesound_more_btn.get_sensitive ()) << "250 results are three pages";
	// The tooltip counts the pages still to come: 250 results at 100 a page make three, of which
	// one is shown.
	EXPECT_EQ (b.freesound_more_btn.get_tooltip_text (), "2 more pages of 100 results available");

	/* choosing it downloads it; then it is the preview's and the import's */
	b.freesound_list_view.get_selection ()->select (row);
	// The preview gets its path only when the download has ended. The id and dash at the front of
	// the name tell that it is the copy in the working folder.
	ASSERT_TRUE (wait_for ([&] { return b.preview.path ().find ("3001-") != std::string::npos; }, 20000));
	std::vector<std::string> const paths = b.get_paths ();
	ASSERT_EQ (paths.size (), 1u);
	EXPECT_EQ (Glib::path_get_dirname (paths.front ()), work);
	EXPECT_TRUE (b.get_action_sensitive ());
}

/* the names of this process's threads */
std::vector<std::string>
thread_names ()
{
	std::vector<std::string> out;
	Glib::Dir tasks ("/proc/self/task");
	for (std::string const& t : tasks) {
		std::string comm;
		// A thread can end between the listing of the folder and this read, which makes the read
		// throw; such a thread is left out.
		try {
			comm = Glib::file_get_contents ("/proc/self/task/" + t + "/comm");
		} catch (...) {
			continue;
		}
		// The system ends the name with a newline, which would make a comparison with the bare
		// name fail.
		while (!comm.empty () && comm.back () == '\n') {
			comm.pop_back ();
		}
		out.push_back (comm);
	}
	return out;
}

/* A download shows its row (the file's name, its progress, "Cancel") at
 * the start of the page, on a thread of its own; Cancel hides the row,
 * stops the transfer and keeps nothing; the row goes with the download. */
TEST_F (OnlineSearch, ADownloadShowsItsRowAndCancelStopsIt)
{
	std::string const wav = write_wav ("long.wav", 1, 8000);
	// Asked for below /slow/, the file comes in pieces of 64 bytes with 0.2 s after each, at most
	// 320 bytes a second. That keeps the download running while its row, thread and bar are looked
	// at.
	Glib::file_set_contents (service.root + "/dl/long.wav", Glib::file_get_contents (wav));
	Gtk::Window win;
	Gtk::VBox page;
	Gtk::Label results ("results");
	page.pack_start (results);
	win.add (page);
	win.show_all ();

	// With a token handed in, the transfer needs no login first, so the bar shows the file's name.
	std::string token = "tok3n-value";
	Razarore* r = new Razarore (token);
	bool finished = false;
	// Not empty to begin with, so that the "" checked after Cancel must have come from the
	// callback.
	std::string got = "unset";
	ASSERT_TRUE (r->fetchAudioFile ("long.wav", "1010", service.base + "/slow/dl/long.wav", token, [&] (std::string const&, std::string const& path) {
		finished = true;
		got = path;
	}, &page));
	std::vector<Gtk::Widget*> kids = page.get_children ();
	ASSERT_EQ (kids.size (), 2u);
	EXPECT_EQ (kids[1], &r->progress_row ()) << "below what the page holds";
	EXPECT_TRUE (r->progress_row ().get_visible ());
	EXPECT_EQ (r->download_bar ().get_text (), "long.wav");
	EXPECT_EQ (r->cancel_button ().get_label (), "Cancel");
	EXPECT_TRUE (wait_for ([] {
		std::vector<std::string> const names = thread_names ();
		/* the system keeps 15 characters of a thread's name */
		return std::find (names.begin (), names.end (), "freesound_impor") != names.end ();
	}));
	ASSERT_TRUE (wait_for ([&] { return r->download_bar ().get_fraction () > 0; }, 20000)) << "progress reaches the bar";
	// The fraction is the part of the whole file that is in, so soon after the start of a slow
	// transfer it is still small.
	EXPECT_LT (r->download_bar ().get_fraction (), 0.5);

	r->cancel_button ().clicked ();
	// Checked before the main loop runs again, so the click itself has to hide the row; the
	// transfer ends later, on its own thread.
	EXPECT_FALSE (r->progress_row ().get_visible ()) << "hidden at once";
	// From here on r is left alone, since its row goes with the download; what is left is read
	// from the page and the disk.
	ASSERT_TRUE (wait_for ([&] { return finished; }, 10000)) << "the transfer stops";
	EXPECT_EQ (got, "");
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (work, "1010-long.wav"), Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (Glib::build_filename (work, "1010-long.wav.part"), Glib::FILE_TEST_EXISTS));
	// Fetched again because the old list still holds a pointer to the progress row.
	kids = page.get_children ();
	ASSERT_EQ (kids.size (), 1u) << "the row went with the download";
	EXPECT_EQ (kids[0], &results);
}

/* While the code is exchanged for a token, the row says so, without the code. */
TEST_F (OnlineSearch, TheTokenExchangeIsToldWithoutTheCode)
{
	Glib::file_set_contents (service.root + "/token_mode.txt", "good");
	Razarore r ("");
	// SetUp's prompt hands this out as the code. The bar keeps its last text after the login, so
	// it can be read once the call has returned.
	typed = "secret-code-42";
	ASSERT_TRUE (r.get_oauth_token ());
	EXPECT_EQ (r.download_bar ().get_text (), "Fetching the access token...");
	EXPECT_EQ (std::string (r.download_bar ().get_text ()).find (typed), std::string::npos);
}

size_t
count_of (std::string const& text, std::string const& what)
{
	size_t n = 0;
	// The search goes on one character after each hit, so overlapping hits count too: "aa" is
	// found twice in "aaa".
	for (size_t p = text.find (what); p != std::string::npos; p = text.find (what, p + 1)) {
		++n;
	}
	return n;
}

/* "More" appends pages while the answer's count (of results, 100 a page)
 * says there are some; "Similar" replaces the list with the sounds like
 * the chosen one under the watch cursor and gives the window its cursor
 * back; a download that left nothing is tried again when its row is
 * chosen again. */
TEST_F (OnlineSearch, MorePagesSimilarSoundsAndRetries)
{
	g_mkdir_with_parents ((service.root + "/api/search/text").c_str (), 0755);
	g_mkdir_with_parents ((service.root + "/api/sounds/3101/similar").c_str (), 0755);
	// The download address is the server's 404 page, so choosing a row made from this leaves no
	// file, which the retry part below needs.
	auto item = [] (std::string const& id, std::string const& name) {
		return "<list-item><id>" + id + "</id><name>" + name + "</name><download>" + service.base +
		       "/dl/404</download><duration>1.5</duration><filesize>2000</filesize><samplerate>48000</samplerate>"
		       "<license>http://creativecommons.org/publicdomain/zero/1.0/</license></list-item>";
	};
	// The server ignores the query, so this one answer serves every page: each request adds one
	// row, and the count stays at 250.
	Glib::file_set_contents (service.root + "/api/search/text/index.xml", "<root><count>250</count><results>" + item ("3101", "kick.wav") + "</results></root>");
	Glib::file_set_contents (service.root + "/api/sounds/3101/similar/index.xml",
	                         "<root><results>" + item ("3201", "kick 2.wav") + item ("3202", "kick 3.wav") + "</results></root>");
	service.clear_log ();

	SoundFileBrowser b ("online pages", session (), false);
	b.show_all ();
	b.notebook.set_current_page (2);
	b.freesound_entry.set_text ("kick");
	b.freesound_search_clicked ();
	ASSERT_EQ (b.freesound_list->children ().size (), 1u);

	// The states after page 2 and after page 3. With 250 results page 3 is the last, so the button
	// goes off there.
	struct Page {
		size_t rows;
		bool more;
		char const* tooltip;
	} const pages[] = {
		{ 2, true, "1 more page of 100 results available" },
		{ 3, false, "No more results available" },
	};
	EXPECT_TRUE (b.freesound_more_btn.get_sensitive ());
	EXPECT_EQ (b.freesound_more_btn.get_tooltip_text (), "2 more pages of 100 results available");
	// The search itself asked for page 1, so the first click on "More" has to ask for page 2.
	int n = 2;
	for (Page const& p : pages) {
		SCOPED_TRACE (n);
		b.freesound_more_btn.clicked ();
		EXPECT_EQ (b.freesound_list->children ().size (), p.rows) << "appended";
		EXPECT_EQ (b.freesound_more_btn.get_sensitive (), p.more);
		EXPECT_EQ (b.freesound_more_btn.get_tooltip_text (), p.tooltip);
		EXPECT_NE (service.log ().find ("page=" + std::to_string (n) + "&"), std::string::npos) << service.log ();
		++n;
	}
	b.freesound_search_clicked ();
	ASSERT_EQ (b.freesound_list->children ().size (), 1u) << "a new search starts over";
	EXPECT_TRUE (b.freesound_more_btn.get_sensitive ());
	// A further page would belong to the old words, so the button goes off as soon as the text
	// changes.
	b.freesound_entry.set_text ("kick drum");
	EXPECT_FALSE (b.freesound_more_btn.get_sensitive ()) << "until the next answer";

	/* choosing the row downloads it; nothing came, so choosing it again tries again */
	Gtk::TreeModel::Row row = *b.freesound_list->children ().begin ();
	for (size_t attempt = 1; attempt <= 2; ++attempt) {
		SCOPED_TRACE (attempt);
		// Choosing a row that is already chosen changes nothing in the selection, so it is cleared
		// first.
		b.freesound_list_view.get_selection ()->unselect_all ();
		b.freesound_list_view.get_selection ()->select (row);
		// The log was cleared at the start of the test, so the count is the number of tries so
		// far.
		ASSERT_TRUE (wait_for ([&] { return count_of (service.log (), "GET /dl/404") == attempt; }, 20000));
		// The second try has to wait until the row is no longer marked as started; a row still
		// marked would not be downloaded again.
		ASSERT_TRUE (wait_for ([&] { return !row[b.freesound_list_columns.started]; }, 20000));
	}
	EXPECT_TRUE (b.freesound_similar_btn.get_sensitive ()) << "one row chosen";

	/* similar sounds: the cursor the window had is back afterwards */
	Glib::RefPtr<Gdk::Window> win = b.get_window ();
	ASSERT_TRUE (win);
	// A cursor other than the default, so that giving the old one back can be told from merely
	// taking the watch away.
	win->set_cursor (Gdk::Cursor (Gdk::HAND2));
	b.freesound_similar_btn.clicked ();
	std::vector<std::string> ids;
	for (auto const& r : b.freesound_list->children ()) {
		ids.push_back (r[b.freesound_list_columns.id]);
	}
	EXPECT_EQ (ids, (std::vector<std::string> { "3201", "3202" }));
	EXPECT_NE (service.log ().find ("GET /api/sounds/3101/similar/"), std::string::npos);
	GdkCursor* c = gdk_window_get_cursor (win->gobj ());
	ASSERT_TRUE (c);
	EXPECT_EQ (gdk_cursor_get_cursor_type (c), GDK_HAND2);
	win->set_cursor ();
}

/* what the program says on its error channel while it lives */
struct Errors : public ZELT::Receiver {
	std::vector<std::string> got;
	// Listens from construction until hangup () in the destructor, so one made inside a loop
	// collects the messages of that round only. It listens to the error channel alone, which is
	// why receive () need not look at the channel it is given.
	Errors () { listen_to (ZELT::error); }
	~Errors () override { hangup (); }
	void receive (ZELT::Transmitter::Channel, const char* m) override { got.push_back (m); }
};

// The values go into the XML as they are, so a caller has to escape & and < itself. The default
// address is for tests that choose no row and so download nothing.
std::string
list_item (std::string const& id, std::string const& duration, std::string const& size, std::string const& licence,
           std::string const& download = "http://127.0.0.1:1/none")
{
	return "<list-item><id>" + id + "</id><name>sound " + id + ".wav</name><download>" + download + "</download><duration>" + duration +
	       "</duration><filesize>" + size + "</filesize><samplerate>44100</samplerate><license>" + licence + "</license></list-item>";
}

// The texts come in the order of the rows, so comparing them with a list checks the order as well.
std::vector<std::string>
column (SoundFileBrowser& b, Gtk::TreeModelColumn<std::string> const& c)
{
	std::vector<std::string> out;
	for (auto const& r : b.freesound_list->children ()) {
		out.push_back (r[c]);
	}
	return out;
}

/* An answer the service should not give is said on the error channel; what
 * came before the fault stays, the rest is left out. */
TEST_F (OnlineSearch, BadAnswersAreSaidAndKeepWhatCameBeforeTheFault)
{
	std::string const good = list_item ("1", "1", "1", "x");
	// The two faulty items differ in effect. One with a strange name ends the reading, so item 2
	// behind it is missing, while one that only lacks its licence is skipped and the good item
	// after it is still listed.
	struct Case {
		char const* what;
		std::string answer;
		char const* error;
		std::vector<std::string> ids;
		bool more;
	} const cases[] = {
		{ "empty", "", "no root XML node!", {}, false },
		{ "not XML", "<<not xml", "no root XML node!", {}, false },
		{ "another root", "<answer><count>900</count></answer>", "root node name == answer != \"root\"", {}, false },
		{ "no results", "<root><count>900</count></root>", "no child node \"results\" found!", {}, true },
		{ "a stranger item", "<root><results>" + good + "<item/>" + list_item ("2", "1", "1", "x") + "</results></root>",
		  "node->name()=item != \"list-item\"", { "1" }, false },
		{ "an item short of a field", "<root><results><list-item><id>9</id><name>a</name><download>d</download><duration>1</duration>"
		  "<filesize>1</filesize><samplerate>1</samplerate></list-item>" + good + "</results></root>",
		  "Failed to retrieve XML for file", { "1" }, false },
	};
	SoundFileBrowser b ("bad answers", session (), false);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// The handler is called directly, without a search, so the list and the button are put
		// back by hand; what is checked below then comes from this answer alone.
		b.freesound_list->clear ();
		b.freesound_more_btn.set_sensitive (false);
		Errors errors;
		b.handle_freesound_results (c.answer);
		EXPECT_EQ (std::count (errors.got.begin (), errors.got.end (), c.error), 1) << "said once";
		EXPECT_EQ (column (b, b.freesound_list_columns.id), c.ids);
		EXPECT_EQ (b.freesound_more_btn.get_sensitive (), c.more) << "set from the count before the results are read";
	}
}

/* Durations, sizes and licences are shown in their short forms, each at
 * the edges where the form changes. */
TEST_F (OnlineSearch, DurationsSizesAndLicencesAtTheirEdges)
{
	// 95 characters long: 29 up to the last folder, 60 letters and 6 for "/terms". The column
	// shows the first 63, which are the 29 and 34 of the letters.
	std::string const long_licence = "https://example.org/licences/" + std::string (60, 'l') + "/terms";
	// The unit is chosen before rounding, so 999999 is still in kB and shows as 1000.0. Megabytes
	// have one decimal up to 9999999, which rounds to 10.0, and two from 10000000. 356400 seconds
	// are exactly 99 hours and keep the long form; half a second more gives ">99h". The last
	// licence has the site's name in its path and not as its host, so it is not shortened.
	struct Case {
		char const* duration;
		char const* size;
		std::string licence;
		char const* duration_text;
		char const* size_text;
		std::string licence_text;
	} const cases[] = {
		{ "0.5", "999", "http://creativecommons.org/publicdomain/zero/1.0/", " 0.5s", "999 B", "PD" },
		{ "75.3", "1000", "https://creativecommons.org/licenses/by-nc/3.0/", " 1m:15.3s", "1.0 kB", "CC-BY-NC" },
		{ "3725", "9999999", "https://creativecommons.org/licenses/by/4.0/", " 1h:02m:05.0s", "10.0 MB", "CC-BY" },
		{ "356400", "10000000", "http://creativecommons.org/licenses/sampling+/1.0/", "99h:00m:00.0s", "10.00 MB", "sampling+" },
		{ "356400.5", "1000000000", long_licence, ">99h", "1.00 GB", long_licence.substr (0, 63) },
		{ "0", "999999", "https://example.org/creativecommons.org/publicdomain/", " 0.0s", "1000.0 kB", "https://example.org/creativecommons.org/publicdomain/" },
	};
	std::string items;
	int n = 0;
	for (Case const& c : cases) {
		items += list_item (std::to_string (++n), c.duration, c.size, c.licence);
	}
	SoundFileBrowser b ("edges", session (), false);
	b.handle_freesound_results ("<root><results>" + items + "</results></root>");
	ASSERT_EQ (b.freesound_list->children ().size (), std::size (cases));
	// Rows stand in the order of the items, so the row and the case are moved on together.
	auto row = b.freesound_list->children ().begin ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.duration);
		EXPECT_EQ (std::string ((*row)[b.freesound_list_columns.duration]), c.duration_text);
		EXPECT_EQ (std::string ((*row)[b.freesound_list_columns.filesize]), c.size_text);
		EXPECT_EQ (std::string ((*row)[b.freesound_list_columns.license]), c.licence_text);
		EXPECT_EQ (std::string ((*row)[b.freesound_list_columns.tooltip]), std::string ((*row)[b.freesound_list_columns.filename]) + "\n" + c.licence)
		    << "the whole licence in the tooltip";
		++row;
	}

	/* the licence site's host is a setting */
	Razarore::Settings const was = Razarore::settings ();
	EXPECT_EQ (was.licence_host, "creativecommons.org");
	// A copy of all the settings, so that only the licence host differs when they are set.
	Razarore::Settings other = was;
	other.licence_host = "licences.example.org";
	Razarore::set_settings (other);
	// After the change the former host is like any other, so its address is shown in full.
	struct Host {
		char const* licence;
		char const* shown;
	} const hosts[] = {
		{ "https://licences.example.org/licenses/by/4.0/", "CC-BY" },
		{ "https://licences.example.org/publicdomain/zero/1.0/", "PD" },
		{ "https://creativecommons.org/licenses/by/4.0/", "https://creativecommons.org/licenses/by/4.0/" },
	};
	for (Host const& h : hosts) {
		SCOPED_TRACE (h.licence);
		EXPECT_EQ (SoundFileBrowser::licence_text (h.licence), h.shown);
	}
	// The settings are shared by the whole suite, and later tests count on the old host.
	Razarore::set_settings (was);
}

/* Three rows chosen start three downloads, clear the preview and leave
 * "Similar" off; choosing them again while they run starts none; a
 * download that ends while another row is chosen changes nothing. */
TEST_F (OnlineSearch, ThreeRowsChosenStartThreeDownloadsOnce)
{
	std::string const wav = write_wav ("slow three.wav", 1, 8000);
	Glib::file_set_contents (service.root + "/dl/three.wav", Glib::file_get_contents (wav));
	std::string items;
	for (char const* id : { "4101", "4102", "4103" }) {
		// The server drops the query, so all three ids get the same slow file, while each request
		// can still be told apart in the log.
		items += list_item (id, "1", "1", "x", service.base + "/slow/dl/three.wav?" + id);
	}
	service.clear_log ();
	SoundFileBrowser b ("three rows", session (), false);
	b.show_all ();
	b.notebook.set_current_page (2);
	b.handle_freesound_results ("<root><results>" + items + "</results></root>");
	ASSERT_EQ (b.freesound_list->children ().size (), 3u);
	// The preview gets a path and the button is turned on, so that finding them cleared and off
	// below is the work of the selection.
	b.preview.setup_labels (wav);
	b.freesound_similar_btn.set_sensitive (true);

	// The second round chooses the same rows while their downloads still run, and the same five
	// children must be there: the search row, the list and three progress rows.
	for (int round = 1; round <= 2; ++round) {
		SCOPED_TRACE (round);
		b.freesound_list_view.get_selection ()->unselect_all ();
		b.freesound_list_view.get_selection ()->select_all ();
		for (auto const& r : b.freesound_list->children ()) {
			EXPECT_TRUE (r[b.freesound_list_columns.started]);
		}
		EXPECT_EQ (b.preview.path (), "") << "the preview is cleared";
		EXPECT_FALSE (b.freesound_similar_btn.get_sensitive ());
		std::vector<Gtk::Widget*> const kids = b.freesound_page.get_children ();
		ASSERT_EQ (kids.size (), 5u) << "three progress rows below the search row and the list";
		EXPECT_FALSE (dynamic_cast<Gtk::ScrolledWindow*> (kids[0]));
		EXPECT_TRUE (dynamic_cast<Gtk::ScrolledWindow*> (kids[1])) << "the results stay under the search row";
	}
	ASSERT_TRUE (wait_for ([&] { return count_of (service.log (), "GET /slow/dl/three.wav") == 3; }, 20000)) << service.log ();
	EXPECT_EQ (count_of (service.log (), "GET /slow/dl/three.wav"), 3u) << "none started twice";

	/* a download's end for a row not chosen alone leaves the screen as it is */
	b.freesound_list_view.get_selection ()->unselect_all ();
	b.freesound_list_view.get_selection ()->select (*b.freesound_list->children ().begin ());
	bool const action = b.get_action_sensitive ();
	// Called by hand as if the download of 4102 had ended, while 4101 is the row chosen. Taking it
	// up would put the file into the preview.
	b.refresh_display ("4102", wav);
	EXPECT_EQ (b.preview.path (), "");
	EXPECT_EQ (b.get_action_sensitive (), action);

	/* stop them: their rows go with them */
	for (Gtk::Widget* w : b.freesound_page.get_children ()) {
		// Other boxes on the page may match as well, so it is the "Cancel" label of the last
		// widget that marks a progress row.
		if (Gtk::HBox* row = dynamic_cast<Gtk::HBox*> (w)) {
			std::vector<Gtk::Widget*> parts = row->get_children ();
			if (Gtk::Button* cancel = dynamic_cast<Gtk::Button*> (parts.back ())) {
				if (cancel->get_label () == "Cancel") {
					cancel->clicked ();
				}
			}
		}
	}
	// Waits until only the search row and the list are left, so that no download still runs when
	// the browser goes.
	EXPECT_TRUE (wait_for ([&] { return b.freesound_page.get_children ().size () == 2u; }, 20000));
}

} // namespace

namespace {

/* The sort and licence choices made on the page go into the search the
 * "Search" button sends: each licence row as its filter, each sort row as
 * the service's sort key (none for "None"). */
TEST_F (OnlineSearch, ThePagesSortAndLicenceChoicesReachTheRequest)
{
	g_mkdir_with_parents ((service.root + "/api/search/text").c_str (), 0755);
	// The results are empty because only the requests are looked at.
	Glib::file_set_contents (service.root + "/api/search/text/index.xml", "<root><count>1</count><results></results></root>");
	SoundFileBrowser b ("choices", session (), false);
	b.show_all ();
	b.notebook.set_current_page (2);
	b.freesound_entry.set_text ("bell");

	// The table follows the order of the rows in the chooser. The & at the end of each filter
	// matters: without it, "Attribution" could also match a longer value that begins the same.
	// Values with blanks are sent in quotes, %22.
	struct Licence {
		char const* text;
		char const* filter; /* as escaped in the address, or "" for none */
	} const licences[] = {
		{ "Any", "" },
		{ "CC-BY", "&filter=license%3A%20Attribution&" },
		{ "CC-BY-NC", "&filter=license%3A%20%22Attribution%20Noncommercial%22&" },
		{ "PD", "&filter=license%3A%20%22Creative%20Commons%200%22&" },
	};
	int row = 0;
	for (Licence const& l : licences) {
		SCOPED_TRACE (l.text);
		b.freesound_licence.set_active (row++);
		EXPECT_EQ (b.freesound_licence.get_active_text (), l.text);
		service.clear_log ();
		b.freesound_search_btn.clicked ();
		std::string const log = service.log ();
		// A search for the first page sends no page number, so the query comes directly after the
		// question mark.
		ASSERT_NE (log.find ("GET /api/search/text/?query=%22bell%22"), std::string::npos) << log;
		if (*l.filter) {
			EXPECT_NE (log.find (l.filter), std::string::npos) << log;
		} else {
			EXPECT_EQ (log.find ("filter="), std::string::npos) << log;
		}
	}
	// Back to "Any", so that the searches below differ in their sort key only.
	b.freesound_licence.set_active (0);

	struct Sort {
		char const* text;
		char const* key; /* "" : no sort sent */
	} const sorts[] = {
		{ "None", "" },
		{ "Longest", "duration_desc" },
		{ "Shortest", "duration_asc" },
		{ "Newest", "created_desc" },
		{ "Oldest", "created_asc" },
		{ "Most downloaded", "downloads_desc" },
		{ "Least downloaded", "downloads_asc" },
		{ "Highest rated", "rating_desc" },
		{ "Lowest rated", "rating_asc" },
	};
	row = 0;
	for (Sort const& s : sorts) {
		SCOPED_TRACE (s.text);
		b.freesound_sort.set_active (row++);
		EXPECT_EQ (b.freesound_sort.get_active_text (), s.text);
		service.clear_log ();
		// The loop above used the button; this one starts the search by Enter in the entry, so
		// both ways are covered.
		b.freesound_entry.activate ();
		std::string const log = service.log ();
		ASSERT_NE (log.find ("GET /api/search/text/"), std::string::npos) << "the entry's Enter searches";
		if (*s.key) {
			EXPECT_NE (log.find (std::string ("&sort=") + s.key + "&"), std::string::npos) << log;
		} else {
			EXPECT_EQ (log.find ("sort="), std::string::npos) << log;
		}
	}
}

/* After "More" the first row of the new page is at the top of the view. */
TEST_F (OnlineSearch, MoreScrollsToTheFirstRowOfTheNewPage)
{
	g_mkdir_with_parents ((service.root + "/api/search/text").c_str (), 0755);
	std::string items;
	// The same 100 items answer each page, so ids repeat, and only its number in the list tells
	// which page a row belongs to.
	for (int i = 0; i < 100; ++i) {
		items += list_item (std::to_string (5000 + i), "1", "1", "x");
	}
	/* 300 results: three pages of 100 */
	Glib::file_set_contents (service.root + "/api/search/text/index.xml", "<root><count>300</count><results>" + items + "</results></root>");
	SoundFileBrowser b ("scroll", session (), false);
	b.set_default_size (800, 600);
	b.show_all ();
	b.notebook.set_current_page (2);
	b.freesound_entry.set_text ("wind");
	b.freesound_search_btn.clicked ();
	ASSERT_EQ (b.freesound_list->children ().size (), 100u);

	/* the row whose top is the top of the view */
	auto top_row = [&] () -> int {
		for (int row = 0; row < (int) b.freesound_list->children ().size (); ++row) {
			Gdk::Rectangle area;
			b.freesound_list_view.get_background_area (Gtk::TreePath (std::to_string (row)), *b.freesound_list_view.get_column (0), area);
			if (area.get_y () == 0) {
				return row;
			}
		}
		return -1;
	};

	ASSERT_TRUE (wait_for ([&] { return top_row () == 0; })) << top_row ();
	for (int page = 2; page <= 3; ++page) {
		SCOPED_TRACE (page);
		ASSERT_TRUE (b.freesound_more_btn.get_sensitive ()) << "a page is left to ask for";
		b.freesound_more_btn.clicked ();
		ASSERT_EQ (b.freesound_list->children ().size (), (size_t) page * 100);
		// Rows count from 0, so page 2 begins at row 100 and page 3 at row 200.
		int const first = (page - 1) * 100;
		// The scrolling may take effect only once the main loop runs, so it is waited for.
		EXPECT_TRUE (wait_for ([&] { return top_row () == first; })) << "top row " << top_row ();
		Gtk::TreeModel::Path start, end;
		b.freesound_list_view.get_visible_range (start, end);
		EXPECT_GT (end[0], first) << "more than one row shows";
	}
	EXPECT_FALSE (b.freesound_more_btn.get_sensitive ()) << "the last page shown";
}

/* The result columns: the file name takes the room that is left at a
 * width of its own (not measured row by row), durations line up at the
 * right. */
TEST_F (OnlineSearch, ResultColumnsSizeTheNameAndAlignTheDurations)
{
	SoundFileBrowser b ("columns", session (), false);
	// In the order of the view's columns, which are fetched by number below. An xalign of 0 is
	// left and 1 is right.
	struct Column {
		char const* title;
		bool expand;
		Gtk::TreeViewColumnSizing sizing;
		float xalign;
	} const columns[] = {
		{ "ID", false, Gtk::TREE_VIEW_COLUMN_GROW_ONLY, 0.0 },
		{ "Filename", true, Gtk::TREE_VIEW_COLUMN_FIXED, 0.0 },
		{ "Duration", false, Gtk::TREE_VIEW_COLUMN_GROW_ONLY, 1.0 },
		{ "Size", false, Gtk::TREE_VIEW_COLUMN_GROW_ONLY, 0.0 },
		{ "Sample Rate", false, Gtk::TREE_VIEW_COLUMN_GROW_ONLY, 0.0 },
		{ "License", false, Gtk::TREE_VIEW_COLUMN_GROW_ONLY, 0.0 },
	};
	ASSERT_EQ (b.freesound_list_view.get_columns ().size (), std::size (columns));
	int n = 0;
	for (Column const& c : columns) {
		SCOPED_TRACE (c.title);
		Gtk::TreeViewColumn* col = b.freesound_list_view.get_column (n++);
		ASSERT_TRUE (col);
		EXPECT_EQ (col->get_title (), c.title);
		EXPECT_EQ (col->get_expand (), c.expand);
		EXPECT_EQ (col->get_sizing (), c.sizing);
		std::vector<Gtk::CellRenderer*> cells = col->get_cell_renderers ();
		ASSERT_EQ (cells.size (), 1u);
		EXPECT_FLOAT_EQ (cells[0]->property_xalign ().get_value (), c.xalign);
	}
	EXPECT_TRUE (b.freesound_list_view.get_column (1)->get_resizable ());
	EXPECT_GT (b.freesound_list_view.get_column (1)->get_fixed_width (), 1) << "a width a name can be read in";

	/* a right-aligned duration ends at the column's right edge, whatever its length */
	b.handle_freesound_results ("<root><results>" + list_item ("1", "0.5", "1", "x") + list_item ("2", "3725", "1", "x") + "</results></root>");
	b.set_default_size (900, 400);
	b.show_all ();
	b.notebook.set_current_page (2);
	// A column has no width until the list has been laid out, and the measuring below needs a real
	// one.
	ASSERT_TRUE (wait_for ([&] { return b.freesound_list_view.get_column (2)->get_width () > 0; }));
	Gtk::TreeViewColumn* duration = b.freesound_list_view.get_column (2);
	Gtk::CellRenderer* cell = duration->get_first_cell ();
	int right[2];
	for (int row = 0; row < 2; ++row) {
		Gdk::Rectangle area;
		b.freesound_list_view.get_cell_area (Gtk::TreePath (std::to_string (row)), *duration, area);
		// One renderer draws the cells of all rows, so it has to be loaded with this row's text
		// before it is measured; otherwise both rows would give the size of whichever text it held
		// last.
		duration->cell_set_cell_data (b.freesound_list, b.freesound_list->get_iter (Gtk::TreePath (std::to_string (row))), false, false);
		int x, y, w, h;
		cell->get_size (b.freesound_list_view, area, x, y, w, h);
		// get_size gives the offset of the text within the cell and its width. Aligned right in a
		// cell 80 wide, a text of 30 has offset 50 and one of 70 has offset 10, and both add up to
		// 80. Aligned left, the sums would differ.
		right[row] = x + w;
		// A negative offset would mean that the text is wider than its cell.
		EXPECT_GE (x, 0);
	}
	EXPECT_EQ (right[0], right[1]) << "the short and the long duration end together";
}

} // namespace
