/* The program as users start it. */

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "../common/test_support.h"

#include "program_process.h"

#include "praxel_version.h"

namespace {

using namespace program_test;
using test_support::TempDir;

/* Runs the program with `args` in a fresh configuration folder; returns the
 * exit status and the standard output. */
int
run (std::string const& args, std::string& out, int timeout_seconds = 30, std::string const& extra_env = std::string ())
{
	TempDir const tmp ("praxel-prog");
	if (tmp.path.empty ()) {
		return -1;
	}
	std::string const& dir = tmp.path;
	mark_not_first_run (dir + "/config");
	std::string cmd = "cd " + dir + " && " + extra_env + " XDG_CONFIG_HOME=" + dir + "/config HOME=" + dir + " timeout " +
	                  std::to_string (timeout_seconds) + " " + binary () + " " + args + " 2>" + dir + "/err";
	FILE* p = popen (cmd.c_str (), "r");
	if (!p) {
		return -1;
	}
	char buf[4096];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
		out.append (buf, n);
	}
	int status = pclose (p);
	std::string err;
	Glib::file_get_contents (dir + "/err").swap (err);
	if (!WIFEXITED (status) || (WEXITSTATUS (status) != 0 && WEXITSTATUS (status) != 1)) {
		fprintf (stderr, "%s: %s\n", cmd.c_str (), err.c_str ());
	}
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

} // namespace

/* The banner names one version: the program's, which its engine goes by too. */
TEST (Program, VersionPrintsTheBannerAndExitsZero)
{
	std::string out;
	EXPECT_EQ (0, run ("--version", out));
	EXPECT_EQ (0u, out.find ("Praxel12.1.0 (built using 12.1.0 and GCC version ")) << out;
	EXPECT_EQ (std::string ("Praxel") + PRAXEL_VERSION + " (built using " + PRAXEL_VERSION, out.substr (0, out.find (" and GCC")));
	out.clear ();
	EXPECT_EQ (0, run ("-v", out));
}

TEST (Program, HelpPrintsUsageAndExitsZero)
{
	std::string out;
	EXPECT_EQ (0, run ("--help", out));
	EXPECT_NE (std::string::npos, out.find ("Usage: Praxel [ OPTIONS ] [ SESSION-NAME ]"));
}

TEST (Program, BadOptionsExitWithOne)
{
	for (const char* args : { "--bogus", "-s", "-C x", "-N a b", "--menus" }) {
		std::string out;
		EXPECT_EQ (1, run (args, out)) << args;
		EXPECT_NE (std::string::npos, out.find ("Usage:")) << args;
	}
}

#ifdef HAVE_XTST

#include <signal.h>
#include <X11/keysym.h>

/* A backend that dies before the engine processed anything ends the
 * program, after telling the user, with a failure status. */
TEST (Program, BackendDeathDuringStartUpEndsWithAFailure)
{
	DisplayConnection display;
	Display* dpy = display.dpy;
	ASSERT_NE (nullptr, dpy) << "no display";

	TempDir const tmp ("praxel-death");
	ASSERT_FALSE (tmp.path.empty ());
	const std::string& dir = tmp.path;

	/* a first run: the welcome questions hold the start-up before the engine runs */
	ProgramProcess program (dir, dir + "/config", {});
	const pid_t pid = program.pid ();
	ASSERT_GE (pid, 0);

	Window welcome = wait_for_window ([dpy] () { return find_dialog_titled (dpy, "Praxel"); }, 300);
	if (!welcome) {
		FAIL () << "the program did not reach its first question";
	}
	usleep (300000);
	const std::set<Window> before = mapped_toplevels (dpy);

	kill (pid, SIGPIPE);

	/* the backend-death message appears; its OK ends the program */
	Window msg = wait_for_window ([&] () {
		Window found = 0;
		for (Window w : mapped_toplevels (dpy)) {
			if (!before.count (w) && window_pid (dpy, w) == pid) {
				found = w;
			}
		}
		return found;
	}, 200);
	int status = 0;
	pid_t r = 0;
	if (msg) {
		usleep (300000);
		send_key (dpy, msg, XK_Return, 0);
		r = program.wait_for_exit (status);
	}
	ASSERT_TRUE (msg) << "no message about the backend";
	ASSERT_EQ (pid, r) << "the program went on";
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (1, WEXITSTATUS (status));
}

namespace {

/* Starts the program with a new session in `dir` (with `env` added), waits
 * for its main window and quits it with the Quit key; false (with a failure
 * recorded) when it did not start or quit cleanly. */
bool
start_and_quit (std::string const& dir, std::string const& config, std::vector<std::pair<std::string, std::string>> const& env = {})
{
	DisplayConnection display;
	Display* dpy = display.dpy;
	if (!dpy) {
		ADD_FAILURE () << "no display";
		return false;
	}
	mark_not_first_run (config);

	ProgramProcess program (dir, config, { "-N", dir + "/quitsession" }, env);
	const pid_t pid = program.pid ();
	if (pid < 0) {
		ADD_FAILURE () << "the program did not start";
		return false;
	}

	/* wait for the main window, named after the session */
	Window w = wait_for_window ([dpy] () { return find_window_named (dpy, DefaultRootWindow (dpy), "quitsession"); }, 300);
	if (!w) {
		ADD_FAILURE () << "the main window did not appear";
		return false;
	}
	/* the new session is written once the program has set it up */
	const std::string session_file = dir + "/quitsession/quitsession.praxel";
	for (int i = 0; i < 200 && !Glib::file_test (session_file, Glib::FILE_TEST_EXISTS); ++i) {
		usleep (50000);
	}
	EXPECT_TRUE (Glib::file_test (session_file, Glib::FILE_TEST_EXISTS));
	/* the key bindings are saved at quit only once the start-up has
	 * finished (its first idle turn): give it that turn */
	usleep (500000);

	/* Ctrl+Q, the key of Common/Quit. A loaded machine can map the window
	 * before the program takes keys, and a key sent then is lost: it is
	 * sent again until the program quits (X errors on a window already
	 * gone are ignored). */
	int status = 0;
	pid_t r = 0;
	for (int attempt = 0; attempt < 4 && r != pid; ++attempt) {
		send_key (dpy, w, XK_q, ControlMask);
		r = program.wait_for_exit (status, 50);
	}
	if (r != pid) {
		ADD_FAILURE () << "the program did not quit";
		return false;
	}
	EXPECT_TRUE (WIFEXITED (status));
	EXPECT_EQ (0, WEXITSTATUS (status));
	return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

/* the status items the saved GUI state shows, as saved ("" when none) */
std::string
saved_status_bar (std::string const& config)
{
	const std::string cfg = program_config (config) + "/config";
	if (!Glib::file_test (cfg, Glib::FILE_TEST_EXISTS)) {
		return std::string ();
	}
	const std::string text = Glib::file_get_contents (cfg);
	const std::string key = "status-bar=\"";
	const std::string::size_type b = text.find (key);
	if (b == std::string::npos) {
		return std::string ();
	}
	const std::string::size_type e = text.find ('"', b + key.size ());
	return text.substr (b + key.size (), e - b - key.size ());
}

} // namespace

TEST (Program, StartsWithANewSessionAndQuitsThroughTheQuitAction)
{
	TempDir const tmp ("praxel-quit");
	ASSERT_FALSE (tmp.path.empty ());
	const std::string& dir = tmp.path;
	const std::string config = dir + "/config";
	ASSERT_TRUE (start_and_quit (dir, config));

	/* the GUI state and the key bindings were saved */
	const std::string cfg = program_config (config) + "/config";
	ASSERT_TRUE (Glib::file_test (cfg, Glib::FILE_TEST_EXISTS));
	const std::string text = Glib::file_get_contents (cfg);
	EXPECT_NE (std::string::npos, text.find ("status-bar"));
	EXPECT_NE (std::string::npos, text.find ("Keyboard"));
	EXPECT_TRUE (Glib::file_test (program_config (config) + "/praxel.keys", Glib::FILE_TEST_EXISTS));
	EXPECT_NE (std::string::npos, Glib::file_get_contents (program_config (config) + "/instant.xml").find ("Main"));
}

/* The status row's default items follow the small-screen profile, which a
 * narrow screen or the narrow-screen switch chooses at start-up: the wide
 * items (latencies, disk space) start hidden on it, the sample rate and DSP
 * load are always shown; on the tests' wide screen without the switch all
 * five show. */
TEST (Program, StatusRowDefaultsFollowTheSmallScreenProfile)
{
	struct Case {
		bool narrow;
		const char* saved;
	};
	const Case cases[] = {
		{ false, "Latency,PDC,Audio,Disk,DSP" },
		{ true, "Audio,DSP" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.narrow ? "narrow-screen profile" : "wide screen");
		TempDir const tmp ("praxel-status");
		ASSERT_FALSE (tmp.path.empty ());
		std::vector<std::pair<std::string, std::string>> env;
		if (c.narrow) {
			env.push_back ({ "VELMOR_NARROW_SCREEN", "1" });
		}
		ASSERT_TRUE (start_and_quit (tmp.path, tmp.path + "/config", env));
		EXPECT_EQ (c.saved, saved_status_bar (tmp.path + "/config"));
	}
}

#endif

TEST (Program, ActionListIsWrittenAsHtmlAndTheProgramEnds)
{
	TempDir const tmp ("praxel-actions");
	ASSERT_FALSE (tmp.path.empty ());
	const std::string& out_dir = tmp.path;
	std::string out;
	/* the page goes to the temporary folder and is handed to the (stubbed) browser */
	EXPECT_EQ (0, run ("-A -N actions-session", out, 30, "TMPDIR=" + out_dir));
	std::string cmd = "cat " + out_dir + "/list-of-menu-actions*.html";
	FILE* p = popen (cmd.c_str (), "r");
	std::string html;
	char buf[4096];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), p)) > 0) {
		html.append (buf, n);
	}
	pclose (p);
	EXPECT_NE (std::string::npos, html.find ("<h2>Menu actions</h2>"));
	EXPECT_NE (std::string::npos, html.find ("Common/Quit"));
}

TEST (Program, MissingMenusFileEndsWithStatusOne)
{
	/* the menus file is read once the engine runs; a file that is nowhere ends the program */
	std::string out;
	EXPECT_EQ (1, run ("-m no-such-file.menus -N new-session", out, 20));
}
