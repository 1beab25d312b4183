/* What the benches that run the program as a process of its own share: a
 * child started with its environment, stopped as a user's session manager
 * would, its window looked for on the X display, and what the kernel counts
 * of it (resident memory, processor time of the process and of each thread). */

#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct _XDisplay;

namespace program_process {

using Env = std::vector<std::pair<std::string, std::string>>;

/* Starts `argv` (argv[0] a path) with `env` added (a variable given an empty
 * value is taken away), its output thrown away. */
pid_t spawn (std::vector<std::string> const& argv, Env const& env);

/* The library path a build of the program runs with: the "lib" folder beside
 * its "bin" folder first, then what LD_LIBRARY_PATH holds here, so that a
 * build tree copied aside runs its own libraries. */
std::string library_path_of (std::string const& program);

/* SIGTERM, then SIGKILL after 5 s, and the child reaped. */
void stop (pid_t);

/* The X display of $DISPLAY (null where there is none), its errors of
 * windows that go while a tree is walked ignored; and closed. Xlib's own
 * header stays out of the benches, which include the toolkit's. */
_XDisplay* open_display ();
void close_display (_XDisplay*);

/* Whether a viewable window whose name holds `part` is on the display; with
 * `of` given, only a window of that process (its _NET_WM_PID). */
bool window_shown (_XDisplay*, std::string const& part, pid_t of = 0);

/* Gives the window found as window_shown finds it the keyboard's focus and
 * presses `keysym` on it (an X key symbol, with Alt held where `alt`) through
 * the XTest extension, as a user's keyboard would; false where the window or
 * the extension is not there. */
bool press_key (_XDisplay*, std::string const& part, pid_t of, unsigned long keysym, bool alt = false);

/* Resident memory of `pid` in MB (0 when it is gone). */
double resident_mb (pid_t);

/* Processor time (user and system) `pid` has used, all its threads, those
 * ended included, in seconds. */
double process_cpu_seconds (pid_t);

/* Processor time of each live thread of `pid`, in seconds, by thread id,
 * with the thread's name. */
struct ThreadTime {
	pid_t tid;
	std::string name;
	double seconds;
};
std::vector<ThreadTime> thread_cpu_seconds (pid_t);

/* The one-minute load average of the machine. */
double load_average ();

/* A home for the program: a configuration folder (`<home>/config`, for
 * XDG_CONFIG_HOME) that is not a first run's, but has no plug-in cache. Its
 * user has answered the question a screen under some 1,010 pixels high
 * brings at the end of every start until answered (a smaller mixer strip
 * scale): "never ask", as a user who ran the program before has. */
std::string new_home ();
/* the running version's configuration folder in a home made by new_home */
std::string program_config (std::string const& home);
void remove_home (std::string const&);

} // namespace program_process
