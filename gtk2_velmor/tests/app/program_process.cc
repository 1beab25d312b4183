/*
 * Forks and execs the program under test with a private home and configuration, then tracks it
 * through one pid that is positive only while a child remains to be reaped. Polling and
 * destruction both depend on that pid, so whichever reaps the child first settles it for the
 * other. With X, free functions walk the window tree afresh on every call and keep nothing between
 * calls, so a caller polls them until a window turns up and then sends it keys.
 */
#include "program_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <glib.h>
#include <glibmm/fileutils.h>

#include "praxel_version.h"

namespace program_test {

std::string
binary ()
{
	const char* b = getenv ("PRAXEL_BINARY");
	return b ? b : "praxel";
}

std::string
program_config (std::string const& config)
{
	return config + "/praxel" + std::to_string (PRAXEL_MAJOR_VERSION);
}

void
mark_not_first_run (std::string const& config)
{
	g_mkdir_with_parents (program_config (config).c_str (), 0755);
	// The folder has to exist before the marker can be written; with major version 12 the marker
	// is `config`/praxel12/.a12.
	Glib::file_set_contents (program_config (config) + "/.a" + std::to_string (PRAXEL_MAJOR_VERSION), "");
}

ProgramProcess::ProgramProcess (std::string const& home, std::string const& config, std::vector<std::string> const& args,
                                std::vector<std::pair<std::string, std::string>> const& env, std::string const& log)
{
	/* everything the child needs is made before the fork */
	std::string const b = binary ();
	std::vector<char*> argv;
	argv.push_back (const_cast<char*> (b.c_str ()));
	for (auto const& a : args) {
		argv.push_back (const_cast<char*> (a.c_str ()));
	}
	argv.push_back (nullptr);
	// A failed fork leaves -1 here, which the waiting methods and the destructor take as no child.
	_pid = fork ();
	if (_pid == 0) {
		setenv ("XDG_CONFIG_HOME", config.c_str (), 1);
		setenv ("HOME", home.c_str (), 1);
		unsetenv ("VELMOR_CONFIG_PATH");
		unsetenv ("VELMOR_DATA_PATH");
		// Applied last, so an entry can replace HOME or bring back one of the two paths just
		// unset.
		for (auto const& e : env) {
			setenv (e.first.c_str (), e.second.c_str (), 1);
		}
		if (!log.empty ()) {
			int const fd = open (log.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			// If the log can't be opened, the child keeps the output it inherited.
			if (fd >= 0) {
				dup2 (fd, 1);
				dup2 (fd, 2);
				close (fd);
			}
		}
		execv (b.c_str (), argv.data ());
		// Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
		// from the test process.
		_exit (127);
	}
}

ProgramProcess::~ProgramProcess ()
{
	// The guard matters: kill with -1 would signal every process the user may signal.
	if (_pid > 0) {
		kill (_pid, SIGKILL);
		waitpid (_pid, nullptr, 0);
	}
}

pid_t
ProgramProcess::wait_for_exit (int& status, int tenths)
{
	pid_t r = 0;
	// Two polls of 50 ms make a tenth: the default 100 gives 200 polls, about 10 s. With 0 the
	// child isn't checked at all.
	for (int i = 0; i < 2 * tenths && r == 0 && _pid > 0; ++i) {
		usleep (50000);
		r = ended (status);
	}
	return r;
}

pid_t
ProgramProcess::ended (int& status)
{
	if (_pid <= 0) {
		return 0;
	}
	pid_t const r = waitpid (_pid, &status, WNOHANG);
	if (r != _pid) {
		return 0;
	}
	// Once reaped, the number may be given to another process, so it is forgotten here. pid ()
	// returns -1 from now on; callers that compare need a copy taken earlier.
	_pid = -1;
	return r;
}

} // namespace program_test

#ifdef HAVE_XTST

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace program_test {

namespace {

/* Other test programs open and close windows on the same display while these
 * tests walk the window tree: a window that vanished between listing and
 * asking is no error of ours. */
int
ignore_x_errors (Display*, XErrorEvent*)
{
	return 0;
}

} // namespace

DisplayConnection::DisplayConnection ()
	: dpy (XOpenDisplay (nullptr))
{
	if (dpy) {
		// The handler holds for the whole process and outlives this connection; Xlib's default one
		// would exit the test.
		XSetErrorHandler (ignore_x_errors);
	}
}

DisplayConnection::~DisplayConnection ()
{
	if (dpy) {
		XCloseDisplay (dpy);
	}
}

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
	// Returns only after the server has handled both events.
	XSync (dpy, False);
}

Window
find_window_named (Display* dpy, Window w, std::string const& part)
{
	char* name = nullptr;
	// The window itself is tested before its children, depth first, so an outer match wins over an
	// inner one.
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

long
window_pid (Display* dpy, Window w)
{
	// True means the atom isn't created: None tells that no client has ever used the name.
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
			// Xlib hands over format 32 items as longs, even where a long has 64 bits.
			pid = *(long*) data;
		}
		XFree (data);
	}
	return pid;
}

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
			// The call fails for a window that vanished since the listing, which is then left out.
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
			// The property is a list of types, so a dialog entry in any of the first eight places
			// counts.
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

Window
wait_for_window (std::function<Window ()> const& find, int tries)
{
	Window w = 0;
	for (int i = 0; i < tries && !w; ++i) {
		// Sleeps before each look, so 300 tries take at least 15 s to give up.
		usleep (50000);
		w = find ();
	}
	return w;
}

} // namespace program_test

#endif
