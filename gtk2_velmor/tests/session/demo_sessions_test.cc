/* The session dialog's demo page against a web server on loopback: the index
 * is read (entries with other than web addresses or with folder parts in
 * their file names are left out), the chosen archive is downloaded, checked
 * against its sum, unpacked under the typed name and handed back; failures,
 * a cancelled download, closing the window during a download and an archive
 * whose entries leave their folder. */

#include <csignal>
#include <cstdlib>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "dialogs/session/demo_session_index.h"
#include "dialogs/session/session_dialog.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

class DemoSessionsTest : public Fixture
{
protected:
	void SetUp () override
	{
		Fixture::SetUp ();
		VELMOR::AudioEngine::instance ()->set_backend ("None (Dummy)", "praxel", "");
		www = dir + "/www";
		g_mkdir_with_parents (www.c_str (), 0755);
		ASSERT_TRUE (server.start (www, dir));
		target = dir + "/target";
		g_mkdir_with_parents (target.c_str (), 0755);
	}

	void TearDown () override
	{
		server.stop ();
		VELMOR::Config->set_demo_session_index_url ("");
		Fixture::TearDown ();
	}

	std::string url (std::string const& path) { return server.url (path); }

	/* a session packed as <file> in the served folder; returns its sum */
	std::string make_demo_archive (std::string const& file, std::string const& session = "song")
	{
		std::string const src = dir + "/src";
		{
			VELMOR::Session s (*VELMOR::AudioEngine::instance (), src + "/" + session, session);
		}
		std::string const cmd = "tar -cJf '" + www + "/" + file + "' -C '" + src + "' '" + session + "'";
		EXPECT_EQ (system (cmd.c_str ()), 0);
		return sha256 (www + "/" + file);
	}

	static std::string sha256 (std::string const& path)
	{
		std::string const data = read_file (path);
		gchar* s = g_compute_checksum_for_data (G_CHECKSUM_SHA256, (guchar const*) data.data (), data.size ());
		std::string r = s;
		g_free (s);
		return r;
	}

	struct Entry {
		std::string name, url, file, sum;
	};

	void write_index (std::vector<Entry> const& entries)
	{
		std::string x = "<Library><Sessions>\n";
		for (auto const& e : entries) {
			x += "<Resource name=\"" + e.name + "\" author=\"Tester\" url=\"" + e.url + "\" file=\"" + e.file +
			     "\" size=\"1 MB\" license=\"CC &lt;a href=&quot;https://example.org/l&quot;&gt;BY&lt;/a&gt;\"" +
			     (e.sum.empty () ? std::string () : " sha256=\"" + e.sum + "\"") + "><Description>About " + e.name +
			     "</Description></Resource>\n";
		}
		x += "</Sessions></Library>\n";
		write_file (www + "/index.xml", x);
		VELMOR::Config->set_demo_session_index_url (url ("index.xml"));
	}

	/* a dialog on the demo page with its list filled */
	SessionDialog* open_demo_page ()
	{
		SessionDialog* sd = new SessionDialog (SessionDialog::New, "", "", "", true);
		sd->signal_response ().connect ([this] (int r) { responses.push_back (r); });
		sd->show ();
		EXPECT_TRUE (sd->has_demo_page ());
		sd->notebook ().set_current_page (3);
		sd->demo_folder ().set_current_folder (target);
		run_main_loop_until ([&] { return sd->demo_folder ().get_filename () == target; }, 2000);
		return sd;
	}

	void select_row (SessionDialog* sd, int n)
	{
		Glib::RefPtr<Gtk::TreeModel> m = sd->demo_view ().get_model ();
		sd->demo_view ().get_selection ()->select (m->children ()[n]);
	}

	int rows (SessionDialog* sd) { return sd->demo_view ().get_model ()->children ().size (); }

	std::string www;
	std::string target;
	WebServer server;
	std::vector<int> responses;
};

} // namespace

TEST_F (DemoSessionsTest, TheChosenDemoIsDownloadedCheckedUnpackedUnderTheTypedNameAndHandedBack)
{
	std::string const sum = make_demo_archive ("song.tar.xz");
	write_index ({
	    { "Song", url ("song.tar.xz"), "song.tar.xz", sum },
	    { "Local", "file:///etc/passwd", "passwd", "" },
	    { "Climber", url ("song.tar.xz"), "../song.tar.xz", "" },
	});

	SessionDialog* sd = open_demo_page ();
	ASSERT_EQ (rows (sd), 1);
	EXPECT_EQ (sd->demo_size_text (0), "1 MB");

	select_row (sd, 0);
	EXPECT_EQ (sd->demo_name ().get_text (), "Song");
	EXPECT_EQ (sd->demo_author ().get_text (), "Tester");
	EXPECT_TRUE (sd->open_sensitive ());

	sd->demo_name ().set_text ("My Demo");
	sd->open_pressed ();
	ASSERT_EQ (responses, std::vector<int> { Gtk::RESPONSE_ACCEPT });
	std::string const folder = target + "/My Demo";
	EXPECT_TRUE (exists (folder + "/My Demo.praxel"));
	EXPECT_TRUE (exists (VELMOR::demo_session_dir () + "/song.tar.xz"));
	EXPECT_EQ (sd->demo_size_text (0), "Downloaded");
	bool should_be_new = true;
	EXPECT_EQ (sd->session_name (should_be_new), "My Demo");
	EXPECT_EQ (sd->session_folder (), folder);
	/* the folder holds a session the engine reads */
	float rate;
	VELMOR::SampleFormat fmt;
	std::string version;
	EXPECT_EQ (VELMOR::Session::get_info_from_path (folder + "/My Demo.praxel", rate, fmt, version, 0), 0);
	/* nothing is left beside it */
	int entries = 0;
	for (auto const& e : Glib::Dir (target)) {
		(void) e;
		++entries;
	}
	EXPECT_EQ (entries, 1);

	/* the same name again: the existing folder is offered instead; No keeps the dialog */
	responses.clear ();
	AutoAnswer no { "already exists", Gtk::RESPONSE_NO };
	auto_answer (&no);
	sd->open_pressed ();
	EXPECT_EQ (no.answered, 1);
	EXPECT_TRUE (responses.empty ());

	/* a second dialog finds the archive already downloaded */
	delete sd;
	sd = open_demo_page ();
	EXPECT_EQ (sd->demo_size_text (0), "Downloaded");
	delete sd;
}

TEST_F (DemoSessionsTest, FailuresAreReportedAndLeaveNoFiles)
{
	std::string const sum = make_demo_archive ("song.tar.xz");
	/* an archive whose entry climbs out of its folder */
	write_file (dir + "/stage/x/x.praxel", "<Session/>");
	write_file (dir + "/stage/evil.txt", "x");
	std::string const cmd = "cd '" + dir + "/stage/x' && tar -cJPf '" + www + "/evil.tar.xz' x.praxel ../evil.txt 2>/dev/null";
	ASSERT_EQ (system (cmd.c_str ()), 0);

	write_index ({
	    { "Wrong sum", url ("song.tar.xz"), "song.tar.xz", std::string (64, '0') },
	    { "Missing", url ("gone.tar.xz"), "gone.tar.xz", "" },
	    { "Evil", url ("evil.tar.xz"), "evil.tar.xz", "" },
	});
	SessionDialog* sd = open_demo_page ();
	ASSERT_EQ (rows (sd), 3);

	struct {
		int row;
		char const* message;
	} const cases[] = {
		{ 0, "Downloading demo session failed" },
		{ 1, "Downloading demo session failed" },
		{ 2, "Failed to extract demo session archive" },
	};
	for (auto const& c : cases) {
		select_row (sd, c.row);
		AutoAnswer msg { c.message, Gtk::RESPONSE_OK };
		auto_answer (&msg);
		sd->open_pressed ();
		EXPECT_EQ (msg.answered, 1) << c.message;
		stop_auto_answers ();
		EXPECT_TRUE (responses.empty ()) << c.message;
		EXPECT_TRUE (sd->tab_sensitive (0)) << c.message;
	}
	/* no archive is kept and nothing was unpacked */
	for (char const* f : { "song.tar.xz", "gone.tar.xz", "evil.tar.xz" }) {
		EXPECT_FALSE (exists (VELMOR::demo_session_dir () + "/" + f)) << f;
	}
	int entries = 0;
	for (auto const& e : Glib::Dir (target)) {
		(void) e;
		++entries;
	}
	EXPECT_EQ (entries, 0);
	EXPECT_FALSE (exists (dir + "/evil.txt"));
	delete sd;
	(void) sum;
}

TEST_F (DemoSessionsTest, AnUnreadableIndexIsReportedOnEveryVisit)
{
	VELMOR::Config->set_demo_session_index_url (url ("no-such-index.xml"));
	SessionDialog* sd = new SessionDialog (SessionDialog::New, "", "", "", true);
	sd->show ();
	AutoAnswer first { "Failed to retrieve demo sessions list", Gtk::RESPONSE_OK };
	auto_answer (&first);
	sd->notebook ().set_current_page (3);
	EXPECT_EQ (first.answered, 1);
	EXPECT_EQ (rows (sd), 0);
	stop_auto_answers ();

	sd->notebook ().set_current_page (0);
	AutoAnswer second { "Failed to retrieve demo sessions list", Gtk::RESPONSE_OK };
	auto_answer (&second);
	sd->notebook ().set_current_page (3);
	EXPECT_EQ (second.answered, 1);
	delete sd;

	/* without an address there is no demo page */
	VELMOR::Config->set_demo_session_index_url ("");
	SessionDialog plain (SessionDialog::New, "", "", "", true);
	EXPECT_FALSE (plain.has_demo_page ());
}

TEST_F (DemoSessionsTest, CancelAndCloseDuringADownloadStopItWithoutClosingUnderIt)
{
	/* a large archive sent slowly */
	std::string const src = dir + "/big";
	write_file (src + "/big/big.praxel", "<Session/>");
	std::string noise;
	for (int i = 0; i < 64 * 1024; ++i) {
		noise += (char) ('a' + (i * 7919) % 26);
	}
	write_file (src + "/big/noise.txt", noise);
	std::string const cmd = "tar -cf '" + www + "/big.tar' -C '" + src + "' big";
	ASSERT_EQ (system (cmd.c_str ()), 0);
	write_index ({ { "Big", url ("slow/big.tar"), "big.tar", "" } });

	SessionDialog* sd = open_demo_page ();
	ASSERT_EQ (rows (sd), 1);
	select_row (sd, 0);

	/* Cancel while downloading: no response, no message, buttons come back */
	bool tabs_were_off = false;
	bool open_was_off = false;
	Glib::signal_timeout ().connect_once ([&] {
		tabs_were_off = sd->demo_downloading () && !sd->tab_sensitive (0) && !sd->tab_sensitive (1) && sd->tab_sensitive (3);
		open_was_off = !sd->open_sensitive ();
		sd->cancel_pressed ();
	}, 300);
	AutoAnswer any_message { "failed", Gtk::RESPONSE_OK };
	auto_answer (&any_message);
	sd->open_pressed ();
	EXPECT_TRUE (tabs_were_off);
	EXPECT_TRUE (open_was_off);
	EXPECT_FALSE (sd->demo_downloading ());
	EXPECT_EQ (any_message.answered, 0);
	EXPECT_TRUE (responses.empty ());
	EXPECT_TRUE (sd->tab_sensitive (0));
	EXPECT_FALSE (exists (VELMOR::demo_session_dir () + "/big.tar"));

	/* closing the window during a download: cancelled, and the dialog is
	 * answered only after the download loop has ended */
	bool still_downloading_after_close = false;
	Glib::signal_timeout ().connect_once ([&] {
		GdkEvent* ev = gdk_event_new (GDK_DELETE);
		ev->any.window = GDK_WINDOW (g_object_ref (sd->get_window ()->gobj ()));
		gtk_main_do_event (ev);
		gdk_event_free (ev);
		still_downloading_after_close = sd->demo_downloading () && responses.empty ();
	}, 300);
	sd->open_pressed ();
	EXPECT_TRUE (still_downloading_after_close);
	EXPECT_TRUE (responses.empty ());
	run_main_loop_until ([&] { return !responses.empty (); }, 2000);
	EXPECT_EQ (responses, std::vector<int> { Gtk::RESPONSE_CANCEL });
	EXPECT_EQ (any_message.answered, 0);
	delete sd;
}
