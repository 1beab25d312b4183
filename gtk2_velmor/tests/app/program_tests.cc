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

namespace {

std::string
binary ()
{
	const char* b = getenv ("PRAXEL_BINARY");
	return b ? b : "praxel";
}

using test_support::TempDir;

/* The configuration folder of a user who has run the program before: no
 * welcome questions. */
void
mark_not_first_run (std::string const& config)
{
	g_mkdir_with_parents ((config + "/praxel0").c_str (), 0755);
	Glib::file_set_contents (config + "/praxel0/.a0", "");
}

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

TEST (Program, VersionPrintsTheBannerAndExitsZero)
{
	std::string out;
	EXPECT_EQ (0, run ("--version", out));
	EXPECT_EQ (0u, out.find ("Praxel12.1.0 (built using "));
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
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

namespace {

/* Other test programs open and close windows on the same display while these
 * tests walk the window tree: a window that vanished between listing and
 * asking is no error of ours. */
int
ignore_x_errors (Display*, XErrorEvent*)
{
	return 0;
}

Display*
open_display ()
{
	Display* dpy = XOpenDisplay (nullptr);
	if (dpy) {
		XSetErrorHandler (ignore_x_errors);
	}
	return dpy;
}

/* A key press and release delivered to the window itself: other programs on
 * the display may take the keyboard focus at any moment. */
void
send_key (Display* dpy, Window w, KeySym sym, unsigned int state)
{
	for (int type : { KeyPress, KeyRelease }) {
		XEvent ev = {};
		ev.xkey.type = type;
		ev.xkey.display = dpy;
		ev.xkey.window = w;
		ev.xkey.root = DefaultRootWindow (dpy);
		ev.xkey.subwindow = None;
		ev.xkey.time = CurrentTime;
		ev.xkey.same_screen = True;
		ev.xkey.state = state;
		ev.xkey.keycode = XKeysymToKeycode (dpy, sym);
		XSendEvent (dpy, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
	}
	XSync (dpy, False);
}

Window
find_window_named (Display* dpy, Window w, std::string const& part)
{
	char* name = nullptr;
	if (XFetchName (dpy, w, &name) && name) {
		std::string n (name);
		XFree (name);
		if (n.find (part) != std::string::npos) {
			return w;
		}
	}
	Window root, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	if (XQueryTree (dpy, w, &root, &parent, &children, &n)) {
		for (unsigned int i = 0; i < n; ++i) {
			Window found = find_window_named (dpy, children[i], part);
			if (found) {
				XFree (children);
				return found;
			}
		}
		if (children) {
			XFree (children);
		}
	}
	return 0;
}

/* The process that made a window (its _NET_WM_PID), or 0. */
long
window_pid (Display* dpy, Window w)
{
	Atom prop = XInternAtom (dpy, "_NET_WM_PID", True);
	if (prop == None) {
		return 0;
	}
	Atom type;
	int format;
	unsigned long n, after;
	unsigned char* data = nullptr;
	long pid = 0;
	if (XGetWindowProperty (dpy, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data) {
		if (type == XA_CARDINAL && format == 32 && n == 1) {
			pid = *(long*) data;
		}
		XFree (data);
	}
	return pid;
}

/* The mapped top-level windows (children of the root, as there is no window manager). */
std::set<Window>
mapped_toplevels (Display* dpy)
{
	std::set<Window> out;
	Window root, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	if (XQueryTree (dpy, DefaultRootWindow (dpy), &root, &parent, &children, &n)) {
		for (unsigned int i = 0; i < n; ++i) {
			XWindowAttributes a;
			if (XGetWindowAttributes (dpy, children[i], &a) && a.map_state == IsViewable) {
				out.insert (children[i]);
			}
		}
		if (children) {
			XFree (children);
		}
	}
	return out;
}

/* The mapped dialog window (by its _NET_WM_WINDOW_TYPE) titled exactly
 * `title`, or 0: the splash screen and the main window may bear the
 * program's name too, as their titles or within them. */
Window
find_dialog_titled (Display* dpy, std::string const& title)
{
	Atom const type_prop = XInternAtom (dpy, "_NET_WM_WINDOW_TYPE", True);
	Atom const dialog = XInternAtom (dpy, "_NET_WM_WINDOW_TYPE_DIALOG", True);
	if (type_prop == None || dialog == None) {
		return 0;
	}
	for (Window w : mapped_toplevels (dpy)) {
		char* name = nullptr;
		bool named = false;
		if (XFetchName (dpy, w, &name) && name) {
			named = title == name;
			XFree (name);
		}
		if (!named) {
			continue;
		}
		Atom type;
		int format;
		unsigned long n, after;
		unsigned char* data = nullptr;
		bool is_dialog = false;
		if (XGetWindowProperty (dpy, w, type_prop, 0, 8, False, XA_ATOM, &type, &format, &n, &after, &data) == Success && data) {
			for (unsigned long i = 0; i < n; ++i) {
				is_dialog = is_dialog || ((Atom*) data)[i] == dialog;
			}
			XFree (data);
		}
		if (is_dialog) {
			return w;
		}
	}
	return 0;
}

/* Polls `find` every 50 ms, `tries` times at most; the window it found, or 0. */
Window
wait_for_window (std::function<Window ()> const& find, int tries)
{
	Window w = 0;
	for (int i = 0; i < tries && !w; ++i) {
		usleep (50000);
		w = find ();
	}
	return w;
}

/* A connection to the display, closed when the test leaves. */
struct DisplayConnection {
	DisplayConnection () : dpy (open_display ()) {}
	~DisplayConnection ()
	{
		if (dpy) {
			XCloseDisplay (dpy);
		}
	}
	Display* dpy;
};

/* The program run in a child process with its home in `home` and its
 * configuration in `config`, on the installed search paths. A program still
 * running when the test leaves is killed. */
class ProgramProcess
{
public:
	ProgramProcess (std::string const& home, std::string const& config, std::vector<std::string> const& args)
	{
		_pid = fork ();
		if (_pid == 0) {
			setenv ("XDG_CONFIG_HOME", config.c_str (), 1);
			setenv ("HOME", home.c_str (), 1);
			unsetenv ("VELMOR_CONFIG_PATH");
			unsetenv ("VELMOR_DATA_PATH");
			std::string const b = binary ();
			std::vector<char*> argv;
			argv.push_back (const_cast<char*> (b.c_str ()));
			for (auto const& a : args) {
				argv.push_back (const_cast<char*> (a.c_str ()));
			}
			argv.push_back (nullptr);
			execv (b.c_str (), argv.data ());
			_exit (127);
		}
	}

	~ProgramProcess ()
	{
		if (_pid > 0) {
			kill (_pid, SIGKILL);
			waitpid (_pid, nullptr, 0);
		}
	}

	pid_t pid () const { return _pid; }

	/* Waits up to 10 s for the program to end: its pid then (with its wait
	 * status), or 0. */
	/* waits up to `tenths` tenths of a second (10 s by default) */
	pid_t wait_for_exit (int& status, int tenths = 100)
	{
		pid_t r = 0;
		for (int i = 0; i < 2 * tenths && r == 0 && _pid > 0; ++i) {
			usleep (50000);
			r = waitpid (_pid, &status, WNOHANG);
		}
		if (r == _pid) {
			_pid = -1;
		}
		return r;
	}

private:
	pid_t _pid;
};

} // namespace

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

TEST (Program, StartsWithANewSessionAndQuitsThroughTheQuitAction)
{
	DisplayConnection display;
	Display* dpy = display.dpy;
	ASSERT_NE (nullptr, dpy) << "no display";

	TempDir const tmp ("praxel-quit");
	ASSERT_FALSE (tmp.path.empty ());
	const std::string& dir = tmp.path;
	const std::string config = dir + "/config";
	mark_not_first_run (config);

	ProgramProcess program (dir, config, { "-N", dir + "/quitsession" });
	const pid_t pid = program.pid ();
	ASSERT_GE (pid, 0);

	/* wait for the main window, named after the session */
	Window w = wait_for_window ([dpy] () { return find_window_named (dpy, DefaultRootWindow (dpy), "quitsession"); }, 300);
	if (!w) {
		FAIL () << "the main window did not appear";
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
	ASSERT_EQ (pid, r) << "the program did not quit";
	ASSERT_TRUE (WIFEXITED (status));
	EXPECT_EQ (0, WEXITSTATUS (status));

	/* the GUI state and the key bindings were saved */
	const std::string cfg = config + "/praxel0/config";
	ASSERT_TRUE (Glib::file_test (cfg, Glib::FILE_TEST_EXISTS));
	const std::string text = Glib::file_get_contents (cfg);
	EXPECT_NE (std::string::npos, text.find ("status-bar"));
	EXPECT_NE (std::string::npos, text.find ("Keyboard"));
	EXPECT_TRUE (Glib::file_test (config + "/praxel0/praxel.keys", Glib::FILE_TEST_EXISTS));
	EXPECT_NE (std::string::npos, Glib::file_get_contents (config + "/praxel0/instant.xml").find ("Main"));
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
