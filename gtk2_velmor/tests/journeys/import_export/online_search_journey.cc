/* A sound found in the online library and imported, as a user does it,
 * against a library service on this machine: Ctrl+I, the "Search Freesound"
 * page, "kick" typed and searched; the result chosen starts the login (the
 * service's page opened in the browser, the code pasted into "Authorization
 * Code"), then the download, whose row shows under the results while it
 * runs; once on disk the sound is in the preview, and "Import" puts it on a
 * new track of the saved session. The key and the token travel in headers,
 * never in an address. A picture of the page while the sound comes in is
 * kept in build/tests/journey-screens/. */

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/notebook.h>
#include <gtkmm/box.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/treeview.h>

#include "config/ui_config.h"
#include "import/razarore.h"
#include "import/sound_file_omega.h"

#include "../../common/slow_web_server.h"
#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* the library service: the files of its folder (a folder's "index.xml"),
 * "/slow/<file>" a little at a time, the token exchange; every request's
 * line, headers and body in requests.log */
std::string const service_script = R"PY(
import http.server, os, sys, time
root, port_file = sys.argv[1], sys.argv[2]
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def record(self, body=b''):
        with open(os.path.join(root, 'requests.log'), 'a') as f:
            f.write(self.command + ' ' + self.path + '\n' + str(self.headers) + body.decode('latin-1') + '\n----\n')
    def answer(self, code, body, ctype='application/octet-stream'):
        self.send_response(code)
        self.send_header('Content-Type', ctype)
        self.send_header('Content-Length', str(len(body)))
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
                for i in range(0, len(data), 8192):
                    self.wfile.write(data[i:i+8192])
                    self.wfile.flush()
                    time.sleep(0.1)
            except Exception:
                pass
            return
        f = os.path.join(root, p.lstrip('/'))
        if os.path.isdir(f):
            f = os.path.join(f, 'index.xml')
        if os.path.isfile(f):
            return self.answer(200, open(f, 'rb').read())
        self.answer(404, b'no')
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', 0)))
        self.record(body)
        self.answer(200, b'{"access_token": "journey-token-0123456789", "token_type": "Bearer", "expires_in": 86399}', 'application/json')
)PY" + test_web::serve_on_a_free_port ();

size_t
count_of (std::string const& text, std::string const& what)
{
	size_t n = 0;
	for (size_t p = text.find (what); p != std::string::npos; p = text.find (what, p + 1)) {
		++n;
	}
	return n;
}

} // namespace

TEST (Journeys, ASoundFoundOnlineIsLoggedInForDownloadedAndImported)
{
	JourneyHome home ("online");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the service, with one sound of a second and a half */
	std::string const root = home.home () + "/service";
	g_mkdir_with_parents ((root + "/api/search/text").c_str (), 0755);
	g_mkdir_with_parents ((root + "/api/sounds/4100").c_str (), 0755);
	g_mkdir_with_parents ((root + "/dl").c_str (), 0755);
	ASSERT_TRUE (write_stereo_tone (root + "/dl/kick.wav", 1.5, 440, 0.5, 0.5));
	std::string const script = root + "/server.py";
	std::string const port_file = root + "/port";
	Glib::file_set_contents (script, service_script);
	pid_t const server = test_web::start_server (script, root, port_file);
	for (int i = 0; i < 400 && !Glib::file_test (port_file, Glib::FILE_TEST_EXISTS); ++i) {
		g_usleep (50000);
	}
	ASSERT_TRUE (Glib::file_test (port_file, Glib::FILE_TEST_EXISTS)) << "the service did not start";
	std::string const base = "http://127.0.0.1:" + Glib::file_get_contents (port_file);
	Glib::file_set_contents (root + "/api/search/text/index.xml",
	                         "<root><count>1</count><results><list-item><id>4100</id><name>kick.wav</name>"
	                         "<download>" + base + "/slow/dl/kick.wav</download><duration>1.5</duration><filesize>576044</filesize>"
	                         "<samplerate>48000</samplerate><license>https://creativecommons.org/publicdomain/zero/1.0/</license>"
	                         "<previews></previews></list-item></results></root>");
	Glib::file_set_contents (root + "/api/sounds/4100/index.xml", "<root><name>kick.wav</name><tags><list-item>kick</list-item><list-item>tone</list-item></tags></root>");

	/* the browser the login page opens in: it only notes the address */
	std::string const opened = home.home () + "/opened.txt";
	std::string const opener = home.home () + "/opener.sh";
	Glib::file_set_contents (opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + "'\n");
	g_chmod (opener.c_str (), 0755);
	RunOptions options;
	options.environment.push_back (std::make_pair ("PRAXEL_URI_OPENER", opener));
	options.limit_s = 90;

	std::string const screens = PRAXEL_BUILD_DIR "/tests/journey-screens";
	g_mkdir_with_parents (screens.c_str (), 0755);
	/* where downloads go for a new user: the "freesound" folder of the program's cache */
	std::string const downloaded = home.root () + "/cache/" + JourneyHome::program_folder () + "/freesound/4100-kick.wav";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "online"));
		/* where this machine's service is: a setting of the program */
		u.gui ([&] {
			Razarore::Settings s = Razarore::settings ();
			s.base_url = base + "/api";
			s.client_id = "abcdefghij0123456789";
			s.api_key = "k3y0123456789abcdefghijklmnopqrstuvwxyz0";
			Razarore::set_settings (s);
			return true;
		});
		EXPECT_EQ (u.gui ([] { return UIConfiguration::instance ().get_freesound_dir (); }) + "/4100-kick.wav", downloaded);
		std::string const dialog = "Add Existing Media";
		ASSERT_TRUE (u.key ("<Control>i"));
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Search Freesound").in (dialog)));
		ASSERT_TRUE (u.wait_until ("the online page showing", [&] {
			return u.gui ([] { return import_window () && import_window ()->notebook.get_current_page () == 2; });
		}));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (dialog), "kick"));
		ASSERT_TRUE (u.click (Look::text ("Search").is<Gtk::Button> ().in (dialog)));
		Look const results = Look::of<Gtk::TreeView> ().in (dialog);
		ASSERT_TRUE (u.wait_until ("the sound listed", [&] {
			return u.gui ([] { return import_window () && import_window ()->freesound_list->children ().size () == 1; });
		}));
		EXPECT_EQ (u.gui ([] { return std::string ((*import_window ()->freesound_list->children ().begin ())[import_window ()->freesound_list_columns.license]); }), "PD");

		/* chosen: the login first, its code pasted */
		ASSERT_TRUE (u.click_row (results, "kick.wav"));
		ASSERT_TRUE (u.wait_for_window ("Authorization Code"));
		ASSERT_TRUE (u.wait_until ("the login page opened", [&] { return Glib::file_test (opened, Glib::FILE_TEST_EXISTS); }));
		EXPECT_EQ (Glib::file_get_contents (opened).find (base + "/api/oauth2/authorize/?client_id=abcdefghij0123456789&response_type=code&state="), 0u)
		        << Glib::file_get_contents (opened);
		ASSERT_TRUE (u.type ("the-journey-code", "Authorization Code"));
		ASSERT_TRUE (u.key ("Return", "Authorization Code"));
		ASSERT_TRUE (u.wait_for_window_gone ("Authorization Code"));

		/* the download's row, under the search row and the results, while the sound comes in */
		ASSERT_TRUE (u.wait_for (Look::of<Gtk::ProgressBar> ().in (dialog), 10000));
		EXPECT_TRUE (u.save_screen (screens + "/online-search-download.png"));
		EXPECT_EQ (u.gui ([] {
			/* the page's last child: the row, its bar first */
			std::vector<Gtk::Widget*> const kids = import_window ()->freesound_page.get_children ();
			Gtk::HBox* row = kids.size () > 2 ? dynamic_cast<Gtk::HBox*> (kids.back ()) : nullptr;
			std::vector<Gtk::Widget*> const parts = row ? std::vector<Gtk::Widget*> (row->get_children ()) : std::vector<Gtk::Widget*> ();
			Gtk::ProgressBar* bar = parts.empty () ? nullptr : dynamic_cast<Gtk::ProgressBar*> (parts.front ());
			return bar ? std::string (bar->get_text ()) : std::string ();
		}), "kick.wav");
		Area const list = u.area_of (results);
		Area const bar = u.area_of (Look::of<Gtk::ProgressBar> ().in (dialog));
		EXPECT_GE (bar.y, list.y + list.height) << "the row lies below the results";

		/* on disk, in the preview, then imported */
		ASSERT_TRUE (u.wait_until ("the sound downloaded and shown", [&] {
			return u.gui ([&] { return import_window () && import_window ()->preview.path () == downloaded; });
		}, 30000));
		ASSERT_TRUE (u.wait_for_gone (Look::of<Gtk::ProgressBar> ().in (dialog), 10000)) << "the row went with the download";
		ASSERT_TRUE (u.click (Look::text ("Import").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the import done", [&] {
			return u.gui ([] { return import_window () && !import_window ()->importing () && import_window ()->status () == Gtk::RESPONSE_OK; });
		}, 30000));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	bool const ran = run_program (home, { "-N", "online" }, steps, options);
	std::string const log = Glib::file_test (root + "/requests.log", Glib::FILE_TEST_EXISTS) ? Glib::file_get_contents (root + "/requests.log") : std::string ();
	test_web::stop_server (server);
	ASSERT_TRUE (ran);

	/* the sound where downloads go, tagged, on a track of the saved session */
	EXPECT_TRUE (Glib::file_test (downloaded, Glib::FILE_TEST_IS_REGULAR)) << downloaded;
	EXPECT_FALSE (Glib::file_test (downloaded + ".part", Glib::FILE_TEST_EXISTS));
	std::string const saved = test_support::read_file (home.home () + "/online/online.praxel");
	ASSERT_FALSE (saved.empty ());
	size_t const region = saved.find ("<Region ");
	ASSERT_NE (region, std::string::npos) << "no region saved";
	EXPECT_NE (saved.find ("name=\"4100-kick", region), std::string::npos);

	/* what the service heard: the search, the code exchanged once, the download with the token, the tags */
	EXPECT_EQ (count_of (log, "GET /api/search/text/?query=%22kick%22&fields="), 1u) << log;
	EXPECT_EQ (count_of (log, "POST /api/oauth2/access_token/"), 1u) << log;
	EXPECT_NE (log.find ("code=the-journey-code"), std::string::npos) << log;
	EXPECT_EQ (count_of (log, "GET /slow/dl/kick.wav"), 1u) << log;
	EXPECT_NE (log.find ("Authorization: Bearer journey-token-0123456789"), std::string::npos) << log;
	EXPECT_EQ (count_of (log, "GET /api/sounds/4100/?format=xml"), 1u) << log;
	EXPECT_EQ (log.find ("token="), std::string::npos) << "neither key nor token in an address";
}
