/* Process start to the main window mapped, with a new empty session:
 * "praxel -N <folder>" in a fresh configuration folder (not a first run). */

#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <benchmark/benchmark.h>

namespace {

/* windows of other programs may vanish while the tree is walked */
int
ignore_x_errors (Display*, XErrorEvent*)
{
	return 0;
}

bool
viewable_window_named (Display* dpy, Window w, std::string const& part)
{
	char* name = nullptr;
	if (XFetchName (dpy, w, &name) && name) {
		std::string n (name);
		XFree (name);
		XWindowAttributes attr;
		if (n.find (part) != std::string::npos && XGetWindowAttributes (dpy, w, &attr) && attr.map_state == IsViewable) {
			return true;
		}
	}
	Window root, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	bool found = false;
	if (XQueryTree (dpy, w, &root, &parent, &children, &n)) {
		for (unsigned int i = 0; i < n && !found; ++i) {
			found = viewable_window_named (dpy, children[i], part);
		}
		if (children) {
			XFree (children);
		}
	}
	return found;
}

} // namespace

static void
BM_StartupToMainWindowMapped (benchmark::State& state)
{
	Display* dpy = XOpenDisplay (nullptr);
	if (dpy) {
		XSetErrorHandler (ignore_x_errors);
	}
	if (!dpy) {
		state.SkipWithError ("no X display (run under xvfb-run)");
		return;
	}
	int run = 0;
	for (auto _ : state) {
		state.PauseTiming ();
		char tmpl[] = "/tmp/praxel-bench-XXXXXX";
		if (!mkdtemp (tmpl)) {
			state.SkipWithError ("no temporary folder");
			break;
		}
		const std::string dir = tmpl;
		const std::string marker_dir = dir + "/config/praxel0";
		std::string cmd = "mkdir -p " + marker_dir + " && touch " + marker_dir + "/.a0";
		(void) system (cmd.c_str ());
		const std::string name = "benchsession" + std::to_string (run++);
		state.ResumeTiming ();

		pid_t pid = fork ();
		if (pid == 0) {
			setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
			setenv ("HOME", dir.c_str (), 1);
			int devnull = open ("/dev/null", O_WRONLY);
			dup2 (devnull, 1);
			dup2 (devnull, 2);
			const std::string session = dir + "/" + name;
			execl (PRAXEL_PROGRAM, PRAXEL_PROGRAM, "-N", session.c_str (), (char*) nullptr);
			_exit (127);
		}
		bool mapped = false;
		for (int i = 0; i < 20000 && !mapped; ++i) {
			mapped = viewable_window_named (dpy, DefaultRootWindow (dpy), name);
			if (!mapped) {
				usleep (1000);
			}
		}

		state.PauseTiming ();
		kill (pid, SIGTERM);
		int status;
		for (int i = 0; i < 100 && waitpid (pid, &status, WNOHANG) == 0; ++i) {
			usleep (50000);
		}
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
		cmd = "rm -rf " + dir;
		(void) system (cmd.c_str ());
		state.ResumeTiming ();
		if (!mapped) {
			state.SkipWithError ("the main window did not appear");
			break;
		}
	}
	XCloseDisplay (dpy);
}
BENCHMARK (BM_StartupToMainWindowMapped)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime ();

BENCHMARK_MAIN ();
