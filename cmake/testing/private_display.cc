/* praxel-test-display: runs one GUI test program on an X server of its own.
 *
 *   praxel-test-display [--timeout <seconds>] [--screen <W>x<H>] [--] <program> [<arguments>...]
 *
 * Every GUI test program of the tree is started through this (CTest puts it in
 * front of the program, for listing the tests as much as for running them). It
 * starts a private Xvfb that picks a free display itself (-displayfd), with a
 * cookie of its own (a screen of 1280x1024 unless --screen names another size),
 * runs the program with DISPLAY and XAUTHORITY pointing at
 * it, and stops the server when the program ends. A program that hangs or that
 * leaves a grab behind so stalls nobody but itself.
 *
 * With --timeout, a program still running after that many seconds is taken as
 * hung: the backtraces of its threads are printed (when gdb is there) and it is
 * killed; the exit status is then 124. Both children die with this launcher
 * (PR_SET_PDEATHSIG), so a launcher killed by CTest leaves no server behind.
 *
 * With PRAXEL_TEST_WINDOW_MANAGER naming a window manager in the environment
 * (openbox, say), that manager runs on the server too, with no configuration
 * of the user's own, and the program starts once it has taken the screen: the
 * program's windows are framed, placed and closed as on a user's desktop. A
 * manager that is not installed ends the run at once with status 77, which
 * CTest counts as skipped where the test says so (SKIP_RETURN_CODE).
 *
 * The launcher ends as the program did: with its exit status, or by the signal
 * that ended it. */

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace {

const char* const self = "praxel-test-display";

/* Seconds allowed for the server to come up, for printing backtraces and for
 * a child to go after SIGTERM: generous, the machine may be busy. */
const int server_start_limit = 60;
const int backtrace_limit = 30;
const int term_grace_ms = 2000;

/* what a run that wants a window manager not installed here ends with */
const int skipped_status = 77;

volatile sig_atomic_t forwarded_signal = 0;
pid_t test_pid = -1;

void
on_signal (int sig)
{
	forwarded_signal = sig;
	if (test_pid > 0) {
		kill (test_pid, sig);
	}
}

double
now ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return ts.tv_sec + ts.tv_nsec * 1e-9;
}

/* In a child just forked: get @p sig when the launcher ends, also when it went
 * already. */
void
die_with_parent (pid_t parent, int sig)
{
	prctl (PR_SET_PDEATHSIG, sig);
	if (getppid () != parent) {
		_exit (127);
	}
}

bool
write_all (int fd, const void* data, size_t n)
{
	const char* p = static_cast<const char*> (data);
	while (n > 0) {
		ssize_t w = write (fd, p, n);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			return false;
		}
		p += w;
		n -= (size_t) w;
	}
	return true;
}

/* One authority entry for any address and any display of this host, so the
 * file can be written before the server has picked its display number. */
bool
write_authority (std::string const& path)
{
	unsigned char cookie[16];
	int rnd = open ("/dev/urandom", O_RDONLY | O_CLOEXEC);
	if (rnd < 0) {
		return false;
	}
	size_t got = 0;
	while (got < sizeof (cookie)) {
		ssize_t r = read (rnd, cookie + got, sizeof (cookie) - got);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			close (rnd);
			return false;
		}
		got += (size_t) r;
	}
	close (rnd);

	std::string entry;
	auto field = [&entry] (const void* data, size_t n) {
		entry += (char) ((n >> 8) & 0xff);
		entry += (char) (n & 0xff);
		entry.append (static_cast<const char*> (data), n);
	};
	const unsigned short family_wild = 0xffff;
	entry += (char) (family_wild >> 8);
	entry += (char) (family_wild & 0xff);
	field ("", 0);                          /* address: any */
	field ("", 0);                          /* display number: any */
	field ("MIT-MAGIC-COOKIE-1", 18);
	field (cookie, sizeof (cookie));

	int fd = open (path.c_str (), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	if (fd < 0) {
		return false;
	}
	const bool ok = write_all (fd, entry.data (), entry.size ());
	return close (fd) == 0 && ok;
}

void
remove_tree (std::string const& dir, std::string const& authority, std::string const& server_log)
{
	unlink (authority.c_str ());
	unlink (server_log.c_str ());
	unlink ((dir + "/window-manager.log").c_str ());
	rmdir ((dir + "/wm-config").c_str ());
	rmdir (dir.c_str ());
}

/* The folder goes with the launcher however the launcher ends. Killed (CTest
 * kills a test past its limit with SIGKILL, with every process below it),
 * the launcher removes nothing: a process of its own, out of the launcher's
 * process group and below none of its processes, waits for the launcher's
 * end (the pipe's other end closing) and removes the folder then. It holds
 * none of the launcher's other files, so that whoever reads the launcher's
 * output does not wait for it. */
void
keep_the_folder_from_outliving_this (std::string const& dir, std::string const& authority, std::string const& server_log)
{
	int ended[2];
	if (pipe (ended) != 0) {
		return;
	}
	const pid_t first = fork ();
	if (first == 0) {
		setsid ();
		if (fork () != 0) {
			_exit (0);
		}
		int null = open ("/dev/null", O_RDWR);
		if (null >= 0) {
			dup2 (null, 0);
			dup2 (null, 1);
			dup2 (null, 2);
		}
		for (int fd = 3; fd < 1024; ++fd) {
			if (fd != ended[0]) {
				close (fd);
			}
		}
		char c;
		while (read (ended[0], &c, 1) < 0 && errno == EINTR) {
		}
		remove_tree (dir, authority, server_log);
		_exit (0);
	}
	close (ended[0]);
	/* the write end stays open in this process only: the children it runs
	 * close it as they start their programs */
	fcntl (ended[1], F_SETFD, FD_CLOEXEC);
	if (first > 0) {
		int status;
		waitpid (first, &status, 0);
	}
}

void
print_file (std::string const& path)
{
	FILE* f = fopen (path.c_str (), "r");
	if (!f) {
		return;
	}
	char buf[4096];
	size_t n;
	while ((n = fread (buf, 1, sizeof (buf), f)) > 0) {
		fwrite (buf, 1, n, stderr);
	}
	fclose (f);
}

/* Waits for @p pid up to @p ms milliseconds; true when it ended (status set). */
bool
wait_for_child (pid_t pid, int ms, int& status)
{
	const double end = now () + ms / 1000.0;
	for (;;) {
		pid_t w = waitpid (pid, &status, WNOHANG);
		if (w == pid) {
			return true;
		}
		if (w < 0 && errno != EINTR) {
			return false;
		}
		if (now () >= end) {
			return false;
		}
		usleep (10000);
	}
}

void
stop_child (pid_t pid)
{
	int status;
	kill (pid, SIGTERM);
	if (!wait_for_child (pid, term_grace_ms, status)) {
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
	}
}

/* Prints the backtraces of every thread of @p pid through gdb, if installed. */
void
print_backtraces (pid_t pid)
{
	if (access ("/usr/bin/gdb", X_OK) != 0) {
		fprintf (stderr, "%s: no gdb, no backtraces\n", self);
		return;
	}
	fflush (stderr);
	const pid_t parent = getpid ();
	pid_t gdb = fork ();
	if (gdb == 0) {
		die_with_parent (parent, SIGKILL);
		dup2 (2, 1);
		const std::string p = std::to_string (pid);
		/* a preloaded address checker (the sanitizer run preloads one for the outside
		 * plug-in hosts) hangs gdb */
		unsetenv ("LD_PRELOAD");
		execl ("/usr/bin/gdb", "gdb", "-nx", "-batch", "-p", p.c_str (),
		       "-ex", "set pagination off", "-ex", "thread apply all bt", (char*) nullptr);
		_exit (127);
	}
	if (gdb > 0) {
		int status;
		if (!wait_for_child (gdb, backtrace_limit * 1000, status)) {
			kill (gdb, SIGKILL);
			waitpid (gdb, &status, 0);
		}
	}
}

/* The full path of @p program in PATH (or as given, with a slash), "" when
 * there is none to run. */
std::string
find_program (std::string const& program)
{
	if (program.find ('/') != std::string::npos) {
		return access (program.c_str (), X_OK) == 0 ? program : std::string ();
	}
	const char* path = getenv ("PATH");
	std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
	size_t start = 0;
	while (start <= dirs.size ()) {
		size_t end = dirs.find (':', start);
		if (end == std::string::npos) {
			end = dirs.size ();
		}
		const std::string dir = dirs.substr (start, end - start);
		const std::string full = (dir.empty () ? std::string (".") : dir) + "/" + program;
		if (access (full.c_str (), X_OK) == 0) {
			return full;
		}
		start = end + 1;
	}
	return std::string ();
}

/* Waits until a window manager owns the screen (the ICCCM selection WM_S0
 * every manager takes) or @p manager ended; true when one does. */
bool
wait_for_window_manager (pid_t manager, double until)
{
	Display* dpy = XOpenDisplay (nullptr);
	if (!dpy) {
		return false;
	}
	const Atom wm_s0 = XInternAtom (dpy, "WM_S0", False);
	bool up = false;
	while (!up && now () < until) {
		up = XGetSelectionOwner (dpy, wm_s0) != None;
		int status;
		if (!up && waitpid (manager, &status, WNOHANG) == manager) {
			break;
		}
		if (!up) {
			usleep (10000);
		}
	}
	XCloseDisplay (dpy);
	return up;
}

int
usage ()
{
	fprintf (stderr, "usage: %s [--timeout <seconds>] [--screen <W>x<H>] [--] <program> [<arguments>...]\n", self);
	return 2;
}

} // namespace

int
main (int argc, char** argv)
{
	int timeout = 0;
	std::string screen = "1280x1024";
	int first = 1;
	while (first < argc) {
		if (!strcmp (argv[first], "--timeout") && first + 1 < argc) {
			timeout = atoi (argv[first + 1]);
			first += 2;
		} else if (!strcmp (argv[first], "--screen") && first + 1 < argc) {
			unsigned w = 0, h = 0;
			char rest = 0;
			if (sscanf (argv[first + 1], "%ux%u%c", &w, &h, &rest) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192) {
				fprintf (stderr, "%s: --screen takes <width>x<height>, not \"%s\"\n", self, argv[first + 1]);
				return usage ();
			}
			screen = std::to_string (w) + "x" + std::to_string (h);
			first += 2;
		} else if (!strcmp (argv[first], "--")) {
			++first;
			break;
		} else {
			break;
		}
	}
	if (first >= argc) {
		return usage ();
	}

	const char* tmp = getenv ("TMPDIR");
	std::string dir = std::string (tmp && *tmp ? tmp : "/tmp") + "/praxel-display-XXXXXX";
	std::vector<char> dir_buf (dir.begin (), dir.end ());
	dir_buf.push_back (0);
	if (!mkdtemp (dir_buf.data ())) {
		fprintf (stderr, "%s: cannot make a folder for the X authority: %s\n", self, strerror (errno));
		return 1;
	}
	dir = dir_buf.data ();
	const std::string authority = dir + "/Xauthority";
	const std::string server_log = dir + "/Xvfb.log";
	const std::string manager_log = dir + "/window-manager.log";
	keep_the_folder_from_outliving_this (dir, authority, server_log);

	/* the window manager the run asks for, before any server starts */
	const char* wanted_manager = getenv ("PRAXEL_TEST_WINDOW_MANAGER");
	const std::string manager_name = wanted_manager ? wanted_manager : "";
	std::string manager_program;
	if (!manager_name.empty ()) {
		manager_program = find_program (manager_name);
		if (manager_program.empty ()) {
			fprintf (stderr, "%s: %s is not installed: this run is to have it on its display, so it is skipped "
			                 "(scripts/install-deps.sh installs it)\n", self, manager_name.c_str ());
			rmdir (dir.c_str ());
			return skipped_status;
		}
	}
	if (!write_authority (authority)) {
		fprintf (stderr, "%s: cannot write %s: %s\n", self, authority.c_str (), strerror (errno));
		remove_tree (dir, authority, server_log);
		return 1;
	}

	/* the server writes the display it took, then a newline, into this pipe */
	int display_pipe[2];
	if (pipe2 (display_pipe, O_CLOEXEC) != 0) {
		fprintf (stderr, "%s: pipe: %s\n", self, strerror (errno));
		remove_tree (dir, authority, server_log);
		return 1;
	}

	const pid_t parent = getpid ();
	const pid_t server = fork ();
	if (server < 0) {
		fprintf (stderr, "%s: fork: %s\n", self, strerror (errno));
		remove_tree (dir, authority, server_log);
		return 1;
	}
	if (server == 0) {
		/* SIGTERM: the server then removes its socket and lock file */
		die_with_parent (parent, SIGTERM);
		/* the server must not take this program's signals of the terminal */
		setpgid (0, 0);
		int log = open (server_log.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		int null = open ("/dev/null", O_RDONLY);
		if (null >= 0) {
			dup2 (null, 0);
		}
		if (log >= 0) {
			dup2 (log, 1);
			dup2 (log, 2);
		}
		const int fd = dup (display_pipe[1]); /* without close-on-exec */
		const std::string fd_text = std::to_string (fd);
		const std::string screen_text = screen + "x24";
		execlp ("Xvfb", "Xvfb", "-displayfd", fd_text.c_str (), "-auth", authority.c_str (),
		        "-screen", "0", screen_text.c_str (), "-nolisten", "tcp", "-noreset", (char*) nullptr);
		fprintf (stderr, "cannot run Xvfb: %s\n", strerror (errno));
		_exit (127);
	}
	close (display_pipe[1]);

	std::string display;
	bool server_up = false;
	const double start_end = now () + server_start_limit;
	while (!server_up) {
		struct pollfd pfd = { display_pipe[0], POLLIN, 0 };
		const int left_ms = (int) ((start_end - now ()) * 1000);
		if (left_ms <= 0) {
			break;
		}
		int r = poll (&pfd, 1, left_ms);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			break;
		}
		char c;
		ssize_t n = read (display_pipe[0], &c, 1);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			break; /* the server ended without a display */
		}
		if (c == '\n') {
			server_up = !display.empty ();
			break;
		}
		display += c;
	}
	close (display_pipe[0]);

	if (!server_up) {
		fprintf (stderr, "%s: the X server did not start; its output:\n", self);
		stop_child (server);
		print_file (server_log);
		remove_tree (dir, authority, server_log);
		return 1;
	}

	setenv ("DISPLAY", (":" + display).c_str (), 1);
	setenv ("XAUTHORITY", authority.c_str (), 1);

	pid_t manager = -1;
	if (!manager_program.empty ()) {
		const std::string manager_config = dir + "/wm-config";
		mkdir (manager_config.c_str (), 0700);
		manager = fork ();
		if (manager == 0) {
			die_with_parent (parent, SIGTERM);
			setpgid (0, 0);
			int log = open (manager_log.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
			int null = open ("/dev/null", O_RDONLY);
			if (null >= 0) {
				dup2 (null, 0);
			}
			if (log >= 0) {
				dup2 (log, 1);
				dup2 (log, 2);
			}
			/* the manager's defaults, not the configuration of whoever runs the tests */
			setenv ("XDG_CONFIG_HOME", manager_config.c_str (), 1);
			execl (manager_program.c_str (), manager_name.c_str (), (char*) nullptr);
			fprintf (stderr, "cannot run %s: %s\n", manager_program.c_str (), strerror (errno));
			_exit (127);
		}
		if (manager < 0 || !wait_for_window_manager (manager, now () + server_start_limit)) {
			fprintf (stderr, "%s: the window manager %s did not take the screen; its output:\n", self, manager_name.c_str ());
			if (manager > 0) {
				stop_child (manager);
			}
			print_file (manager_log);
			stop_child (server);
			remove_tree (dir, authority, server_log);
			return 1;
		}
	}

	struct sigaction sa;
	memset (&sa, 0, sizeof (sa));
	sa.sa_handler = on_signal;
	sigemptyset (&sa.sa_mask);
	sigaction (SIGTERM, &sa, nullptr);
	sigaction (SIGINT, &sa, nullptr);
	sigaction (SIGHUP, &sa, nullptr);

	test_pid = fork ();
	if (test_pid < 0) {
		fprintf (stderr, "%s: fork: %s\n", self, strerror (errno));
		if (manager > 0) {
			stop_child (manager);
		}
		stop_child (server);
		remove_tree (dir, authority, server_log);
		return 1;
	}
	if (test_pid == 0) {
		die_with_parent (parent, SIGKILL);
		/* lets gdb attach for the backtraces of a hang where ptrace is restricted */
		prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY);
		signal (SIGTERM, SIG_DFL);
		signal (SIGINT, SIG_DFL);
		signal (SIGHUP, SIG_DFL);
		execvp (argv[first], argv + first);
		fprintf (stderr, "%s: cannot run %s: %s\n", self, argv[first], strerror (errno));
		_exit (127);
	}

	int status = 0;
	bool hung = false;
	const double test_end = now () + timeout;
	for (;;) {
		pid_t w = waitpid (test_pid, &status, WNOHANG);
		if (w == test_pid) {
			break;
		}
		if (w < 0 && errno != EINTR) {
			status = 0;
			break;
		}
		if (timeout > 0 && now () >= test_end) {
			hung = true;
			break;
		}
		/* a short sleep: most test programs end within a fraction of a second */
		usleep (5000);
	}

	if (hung) {
		fprintf (stderr, "\n%s: %s still runs after %d s, taken as hung; its threads:\n", self, argv[first], timeout);
		print_backtraces (test_pid);
		kill (test_pid, SIGKILL);
		waitpid (test_pid, &status, 0);
	}
	test_pid = -1;

	if (manager > 0) {
		stop_child (manager);
	}
	stop_child (server);
	remove_tree (dir, authority, server_log);

	if (hung) {
		return 124;
	}
	if (WIFEXITED (status)) {
		return WEXITSTATUS (status);
	}
	if (WIFSIGNALED (status)) {
		/* ends the same way, so that CTest names the crash as before */
		const int sig = WTERMSIG (status);
		struct rlimit no_core = { 0, 0 };
		setrlimit (RLIMIT_CORE, &no_core);
		signal (sig, SIG_DFL);
		sigset_t set;
		sigemptyset (&set);
		sigaddset (&set, sig);
		sigprocmask (SIG_UNBLOCK, &set, nullptr);
		raise (sig);
		return 128 + sig;
	}
	return forwarded_signal ? 128 + forwarded_signal : 1;
}
