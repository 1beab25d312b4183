/*
 * Runs a program as a child process and watches it from outside: its windows through the X
 * display, its memory and processor time through /proc. The pid that spawn returns is what the
 * measuring calls take, and stop must end it, as nothing else here reaps the child. The window and
 * key calls need a display from open_display and search the window tree afresh each time, keeping
 * no window between calls. Failures come back as false, 0, null or an empty result.
 */
#include "program_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "praxel_version.h"


namespace program_process {

pid_t
spawn (std::vector<std::string> const& argv, Env const& env)
{
	pid_t pid = fork ();
	if (pid == 0) {
		for (auto const& e : env) {
			if (e.second.empty ()) {
				unsetenv (e.first.c_str ());
			} else {
				setenv (e.first.c_str (), e.second.c_str (), 1);
			}
		}
		// Standard output and error are replaced in the child alone; standard input stays the
		// parent's.
		int devnull = open ("/dev/null", O_WRONLY);
		dup2 (devnull, 1);
		dup2 (devnull, 2);
		std::vector<char*> args;
		for (auto const& a : argv) {
			args.push_back (const_cast<char*> (a.c_str ()));
		}
		args.push_back (nullptr);
		// execv searches no PATH and passes on the environment as changed above. It returns only
		// on failure, and _exit then ends the child without running the parent's exit handlers or
		// flushing its copied stdio buffers. The caller still gets a pid; the failure shows only
		// as exit status 127.
		execv (args[0], args.data ());
		_exit (127);
	}
	return pid;
}

std::string
library_path_of (std::string const& program)
{
	// Two path components are cut off: "/b/bin/praxel" gives "/b/bin", then "/b", and so "/b/lib".
	// The colon is added only before a value that is not empty, since the loader reads an empty
	// entry as the current directory.
	std::string tree = program.substr (0, program.find_last_of ('/'));
	tree = tree.substr (0, tree.find_last_of ('/'));
	const char* ld = getenv ("LD_LIBRARY_PATH");
	return tree + "/lib" + (ld && *ld ? std::string (":") + ld : std::string ());
}

void
stop (pid_t pid)
{
	kill (pid, SIGTERM);
	int status;
	// waitpid gives 0 while the child still runs, so this polls for up to 100 x 50 ms and leaves
	// early once the child is reaped.
	for (int i = 0; i < 100 && waitpid (pid, &status, WNOHANG) == 0; ++i) {
		usleep (50000);
	}
	kill (pid, SIGKILL);
	waitpid (pid, &status, 0);
}

namespace {

// Xlib's default handler ends the process on an error such as BadWindow. With this one the failing
// call just reports failure through its return value.
int
ignore_x_errors (Display*, XErrorEvent*)
{
	return 0;
}

pid_t
window_pid (Display* dpy, Window w)
{
	// True means the atom is not created: None says that no client has ever named this property,
	// so no window can carry it.
	const Atom prop = XInternAtom (dpy, "_NET_WM_PID", True);
	Atom type;
	int format;
	unsigned long n = 0, after = 0;
	unsigned char* data = nullptr;
	pid_t pid = 0;
	if (prop != None && XGetWindowProperty (dpy, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success && data) {
		if (n == 1 && format == 32) {
			// Xlib hands over format 32 items as C longs, 8 bytes each on 64-bit Linux, hence the
			// cast to unsigned long and not to a 32-bit type.
			pid = (pid_t) * (unsigned long*) data;
		}
		XFree (data);
	}
	return pid;
}

/* the first viewable window under `w` whose name holds `part` (of `of`'s
 * process where given), or None */
Window
viewable_window_named (Display* dpy, Window w, std::string const& part, pid_t of)
{
	char* name = nullptr;
	if (XFetchName (dpy, w, &name) && name) {
		std::string n (name);
		XFree (name);
		XWindowAttributes attr;
		// IsViewable asks that all ancestors are mapped too, so a mapped child of a hidden window
		// does not count. The process is looked up last, as it costs further round trips to the
		// server.
		if (n.find (part) != std::string::npos && XGetWindowAttributes (dpy, w, &attr) && attr.map_state == IsViewable &&
		    (!of || window_pid (dpy, w) == of)) {
			return w;
		}
	}
	Window root, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	Window found = None;
	if (XQueryTree (dpy, w, &root, &parent, &children, &n)) {
		// Depth first, and a match ends the loop rather than returning, so that the list of
		// children is still freed.
		for (unsigned int i = 0; i < n && found == None; ++i) {
			found = viewable_window_named (dpy, children[i], part, of);
		}
		if (children) {
			XFree (children);
		}
	}
	return found;
}

} // namespace

Display*
open_display ()
{
	Display* dpy = XOpenDisplay (nullptr);
	if (dpy) {
		// The handler holds for the whole process, not for this connection, and stays set after
		// close_display.
		XSetErrorHandler (ignore_x_errors);
	}
	return dpy;
}

void
close_display (Display* dpy)
{
	if (dpy) {
		XCloseDisplay (dpy);
	}
}

bool
window_shown (Display* dpy, std::string const& part, pid_t of)
{
	return viewable_window_named (dpy, DefaultRootWindow (dpy), part, of) != None;
}

bool
press_key (Display* dpy, std::string const& part, pid_t of, unsigned long keysym, bool alt)
{
	int ev, err, major, minor;
	const Window w = viewable_window_named (dpy, DefaultRootWindow (dpy), part, of);
	if (w == None || !XTestQueryExtension (dpy, &ev, &err, &major, &minor)) {
		return false;
	}
	/* the keys go to the window with the focus (no window manager may be there to give it) */
	XRaiseWindow (dpy, w);
	XSetInputFocus (dpy, w, RevertToParent, CurrentTime);
	XSync (dpy, False);
	// XTest presses keys, not symbols, and no Shift is added: XK_A and XK_a press the same key. A
	// code of 0 means the keyboard has no such key; both codes are checked before the first press,
	// so that Alt is never left held down.
	const KeyCode k = XKeysymToKeycode (dpy, (KeySym) keysym);
	const KeyCode a = XKeysymToKeycode (dpy, XK_Alt_L);
	if (!k || (alt && !a)) {
		return false;
	}
	if (alt) {
		XTestFakeKeyEvent (dpy, a, True, CurrentTime);
	}
	XTestFakeKeyEvent (dpy, k, True, CurrentTime);
	XTestFakeKeyEvent (dpy, k, False, CurrentTime);
	if (alt) {
		XTestFakeKeyEvent (dpy, a, False, CurrentTime);
	}
	// Sends the buffered events and waits until the server has taken them, which does not mean
	// that the program has handled them yet.
	XSync (dpy, False);
	return true;
}

double
resident_mb (pid_t pid)
{
	std::ifstream f ("/proc/" + std::to_string (pid) + "/status");
	std::string line;
	while (std::getline (f, line)) {
		if (line.compare (0, 6, "VmRSS:") == 0) {
			// atof skips the blanks and stops at the unit: "VmRSS:   204800 kB" gives 200.
			return atof (line.c_str () + 6) / 1024.0;
		}
	}
	return 0;
}

namespace {

/* utime and stime (fields 14 and 15) of a stat file, in seconds; the name
 * (field 2, in parentheses, which may hold spaces) into `name` */
double
stat_seconds (std::string const& path, std::string* name = nullptr)
{
	std::ifstream f (path);
	std::string s;
	std::getline (f, s);
	const size_t open = s.find ('(');
	// The last parenthesis is taken because the name may hold some itself: "12 (a (b)) S" has the
	// name "a (b)". Two characters past it, field 3 begins.
	const size_t close = s.rfind (')');
	if (open == std::string::npos || close == std::string::npos) {
		return 0;
	}
	if (name) {
		*name = s.substr (open + 1, close - open - 1);
	}
	std::istringstream rest (s.substr (close + 2));
	std::string field;
	unsigned long long utime = 0, stime = 0;
	/* fields 3 .. 13, then 14 and 15 */
	for (int i = 3; i <= 13 && rest >> field; ++i) {
	}
	rest >> utime >> stime;
	// The fields count clock ticks: at 100 a second, 250 ticks are 2.5 s.
	return (double) (utime + stime) / sysconf (_SC_CLK_TCK);
}

} // namespace

double
process_cpu_seconds (pid_t pid)
{
	return stat_seconds ("/proc/" + std::to_string (pid) + "/stat");
}

std::vector<ThreadTime>
thread_cpu_seconds (pid_t pid)
{
	std::vector<ThreadTime> out;
	const std::string dir = "/proc/" + std::to_string (pid) + "/task";
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return out;
	}
	while (struct dirent* de = readdir (d)) {
		const char* e = de->d_name;
		if (e[0] == '.') {
			continue;
		}
		ThreadTime t;
		t.tid = atoi (e);
		/* schedstat's first field: nanoseconds on a processor, finer than
		 * the clock ticks of stat */
		std::ifstream f (dir + "/" + e + "/schedstat");
		unsigned long long ns = 0;
		if (!(f >> ns)) {
			// A thread may end between the listing and this read; it is then left out.
			continue;
		}
		// Called for the name alone; its coarser time is dropped.
		stat_seconds (dir + "/" + e + "/stat", &t.name);
		t.seconds = ns * 1e-9;
		out.push_back (t);
	}
	closedir (d);
	return out;
}

double
load_average ()
{
	std::ifstream f ("/proc/loadavg");
	double l = 0;
	f >> l;
	return l;
}

std::string
program_config (std::string const& home)
{
	return home + "/config/praxel" + std::to_string (PRAXEL_MAJOR_VERSION);
}

std::string
new_home ()
{
	// A writable array, because mkdtemp puts the chosen name in place of the X's.
	char tmpl[] = "/tmp/praxel-bench-XXXXXX";
	if (!mkdtemp (tmpl)) {
		return std::string ();
	}
	const std::string dir = tmpl;
	// mkdir makes one level at a time, so the parent folder comes first.
	mkdir ((dir + "/config").c_str (), 0755);
	mkdir (program_config (dir).c_str (), 0755);
	FILE* f = fopen ((program_config (dir) + "/.a" + std::to_string (PRAXEL_MAJOR_VERSION)).c_str (), "w");
	if (f) {
		fclose (f);
	}
	f = fopen ((program_config (dir) + "/ui_config").c_str (), "w");
	if (f) {
		fputs ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor>\n  <UI>\n"
		       "    <Option name=\"praxel-screen-height-warning\" value=\"0\"/>\n  </UI>\n</Velmor>\n",
		       f);
		fclose (f);
	}
	return dir;
}

void
remove_home (std::string const& dir)
{
	const std::string cmd = "rm -rf '" + dir + "'";
	(void) !system (cmd.c_str ());
}

} // namespace program_process
