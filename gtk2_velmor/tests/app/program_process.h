/* The program as the tests of the program itself start it: the binary, a
 * configuration of a user who has run it before, the program in a child
 * process of its own, and (with X) finding its windows on the display and
 * sending it keys. */

#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace program_test {

/* the program's binary: PRAXEL_BINARY, else "praxel" */
std::string binary ();

/* The running version's folder in a configuration folder: `config`/praxel<major>. */
std::string program_config (std::string const& config);

/* The configuration folder of a user who has run the program before: no
 * welcome questions. */
void mark_not_first_run (std::string const& config);

/* The program run in a child process with its home in `home` and its
 * configuration in `config`, on the installed search paths (or on those
 * `env` sets: name and value), writing its output to `log` when one is
 * given. A program still running when the test leaves is killed. */
class ProgramProcess
{
public:
	ProgramProcess (std::string const& home, std::string const& config, std::vector<std::string> const& args,
	                std::vector<std::pair<std::string, std::string>> const& env = {}, std::string const& log = std::string ());
	~ProgramProcess ();
	ProgramProcess (ProgramProcess const&) = delete;
	ProgramProcess& operator= (ProgramProcess const&) = delete;

	pid_t pid () const { return _pid; }

	/* Waits up to `tenths` tenths of a second (10 s by default) for the
	 * program to end: its pid then (with its wait status), or 0. */
	pid_t wait_for_exit (int& status, int tenths = 100);
	/* without waiting: its pid when it has ended (with its wait status), or 0 */
	pid_t ended (int& status);

private:
	pid_t _pid;
};

} // namespace program_test

#ifdef HAVE_XTST

#include <X11/Xlib.h>

namespace program_test {

/* A connection to the display (X errors about windows that vanished while
 * a test walked the tree are ignored), closed when the test leaves. */
struct DisplayConnection {
	DisplayConnection ();
	~DisplayConnection ();
	Display* dpy;
};

/* A key press and release delivered to the window itself: other programs on
 * the display may take the keyboard focus at any moment. */
void send_key (Display*, Window, KeySym, unsigned int state);

/* the first window under `w` whose name holds `part`, or 0 */
Window find_window_named (Display*, Window w, std::string const& part);

/* The process that made a window (its _NET_WM_PID), or 0. */
long window_pid (Display*, Window);

/* The mapped top-level windows (children of the root, as there is no window manager). */
std::set<Window> mapped_toplevels (Display*);

/* The mapped dialog window (by its _NET_WM_WINDOW_TYPE) titled exactly
 * `title`, or 0: the splash screen and the main window may bear the
 * program's name too, as their titles or within them. */
Window find_dialog_titled (Display*, std::string const& title);

/* Polls `find` every 50 ms, `tries` times at most; the window it found, or 0. */
Window wait_for_window (std::function<Window ()> const& find, int tries);

} // namespace program_test

#endif
