/*
 * Forks a child that runs the program's main function in its first thread and the journey's steps
 * in a second one, while the parent polls for its end and turns the wait status into an assertion
 * result. run_program builds a ProgramRun, whose constructor forks, and then calls finish (),
 * which waits before it reads the log. After the fork the two share no memory: the verdict comes
 * back as an exit status or a signal, the texts through the log file.
 */
#include "program_run.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <glib.h>

#include "app/startup/praxel_main.h"

#include "../../common/test_support.h"
#include "journey_home.h"
#include "small_disk.h"
#include "user.h"

/* after the toolkit's C++ headers, which its macros would upset */
#include <X11/Xlib.h>

namespace journey {

namespace {

/* the exit status of a child whose steps failed */
const int steps_failed = 97;
/* ... of one that could not have the small file system it asked for */
const int no_small_disk = 98;

/* The threads of a process still running past its time, on standard
 * error (when gdb is there). */
void
print_backtraces (pid_t pid)
{
	if (access ("/usr/bin/gdb", X_OK) != 0) {
		return;
	}
	// The shell takes the redirections from left to right: gdb's output goes to the standard error
	// first, and only then is gdb's own error stream dropped.
	std::string const cmd = "/usr/bin/gdb -nx -batch -p " + std::to_string (pid) +
	                        " -ex 'set pagination off' -ex 'thread apply all bt' 1>&2 2>/dev/null </dev/null";
	if (system (cmd.c_str ()) != 0) {
		/* no backtraces, the failure says enough */
	}
}

/* A crash of the program shows where it happened before it ends the run. */
void
crashed (int sig)
{
	char const msg[] = "\nthe program crashed; where:\n";
	(void) !write (2, msg, sizeof (msg) - 1);
	void* frames[64];
	int const n = backtrace (frames, 64);
	backtrace_symbols_fd (frames, n, 2);
	// With the default action back, the raised signal ends the process, so the parent's wait ()
	// sees a signal and not an exit status.
	signal (sig, SIG_DFL);
	raise (sig);
}

[[noreturn]] void
leave (int status)
{
	// _exit runs no exit handlers or static destructors, which could pull objects from under the
	// other thread, but it does not flush stdio either.
	fflush (stdout);
	fflush (stderr);
	_exit (status);
}

} // namespace

ProgramRun::ProgramRun (JourneyHome const& home, std::vector<std::string> const& args, Steps const& steps, RunOptions const& options)
	: _home (home)
	, _args (args)
	, _steps (steps)
	, _options (options)
	, _pid (-1)
{
	if (!_options.small_disk.empty ()) {
		g_mkdir_with_parents (_options.small_disk.c_str (), 0755);
	}
	static int runs = 0;
	_log = home.path ("run-" + std::to_string (++runs) + ".log");
	// Text still buffered at the fork would be written twice, by the parent and by the child.
	fflush (stdout);
	fflush (stderr);
	_pid = fork ();
	// The child never leaves the constructor; the parent goes on with the child's id, or with -1
	// when fork failed, which finish () looks at first.
	if (_pid == 0) {
		child ();
	}
}

void
ProgramRun::child ()
{
	/* the program's output, and the journey's reports, go to the run's log */
	int const log = open (_log.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (log >= 0) {
		dup2 (log, 1);
		dup2 (log, 2);
		close (log);
	}
	// Output to a file would be held back in blocks; line by line it reaches the log before a
	// crash can lose it.
	setvbuf (stdout, nullptr, _IOLBF, 0);
	for (int sig : { SIGSEGV, SIGBUS, SIGABRT, SIGFPE }) {
		signal (sig, crashed);
	}
	// This has to come before a second thread starts: unshare refuses a new user namespace to a
	// process with several threads.
	if (!_options.small_disk.empty ()) {
		std::string why = "not asked for (PRAXEL_JOURNEY_NO_MOUNT)";
		char const* no_mount = getenv ("PRAXEL_JOURNEY_NO_MOUNT");
		bool const mount = !no_mount || std::string (no_mount) != "1";
		if (!mount || !mount_small_disk (_options.small_disk, _options.small_disk_kb, why)) {
			if (geteuid () == 0) {
				/* read-only folders do not stop root: only a full disk does */
				fprintf (stderr, "the run needs a small file system of its own: %s\n", why.c_str ());
				leave (no_small_disk);
			}
			fprintf (stderr, "no small file system of the run's own (%s): its folder is made read-only in its place\n", why.c_str ());
			lock_instead_of_filling (_options.small_disk);
		}
	}
	_home.enter ();
	for (auto const& v : _options.environment) {
		setenv (v.first.c_str (), v.second.c_str (), 1);
	}
	/* the journey's thread has a connection of its own to the display */
	XInitThreads ();

	User user;
	std::thread steps ([&] {
		/* the program takes steps once its main loop runs */
		if (user.gui ([] { return true; }, 60000)) {
			_steps (user);
		}
		// A failed ASSERT only returns from the steps' function, so the failure is looked up here,
		// and leave () ends the whole process though the program's main loop may still run.
		if (::testing::Test::HasFailure ()) {
			fprintf (stderr, "%s\n", user.report_screen ("The journey stopped at the failure above.").c_str ());
			leave (steps_failed);
		}
		if (user.program_running ()) {
			::testing::AssertionResult const r = user.quit ();
			if (!r) {
				fprintf (stderr, "%s\n", user.report_screen (std::string ("The program did not quit after the journey's steps: ") + r.message ()).c_str ());
				leave (steps_failed);
			}
		}
	});

	std::vector<std::string> args { "praxel" };
	args.insert (args.end (), _args.begin (), _args.end ());
	std::vector<char*> argv;
	// The pointers are taken once args is complete, since a growing vector would move its strings.
	// With { "-N", "first" } argc is 3 and argv has a null as its fourth entry.
	for (std::string& a : args) {
		argv.push_back (&a[0]);
	}
	argv.push_back (nullptr);

	int const status = praxel_main ((int) args.size (), argv.data ());
	if (status != 0) {
		fprintf (stderr, "the program ended with status %d\n", status);
	}
	user.program_ended (status);
	steps.join ();
	leave (::testing::Test::HasFailure () ? steps_failed : status);
}

::testing::AssertionResult
ProgramRun::finish (int limit_s, int expected_status, int expected_signal)
{
	if (_pid < 0) {
		return ::testing::AssertionFailure () << "cannot start the program: " << strerror (errno);
	}
	::testing::AssertionResult const r = wait (limit_s, expected_status, expected_signal);
	_output = test_support::read_file (_log);
	fprintf (stderr, "----- the program's output (run of %s) -----\n%s----- end of the program's output -----\n", _log.c_str (), _output.c_str ());
	return r;
}

::testing::AssertionResult
ProgramRun::wait (int limit_s, int expected_status, int expected_signal)
{
	std::chrono::steady_clock::time_point const end = std::chrono::steady_clock::now () + std::chrono::seconds (limit_s);
	int status = 0;
	pid_t r = 0;
	// waitpid is asked before the clock, so a child that ended during the last sleep is still
	// reaped and judged by its status.
	while ((r = waitpid (_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now () < end) {
		std::this_thread::sleep_for (std::chrono::milliseconds (20));
	}
	if (r == 0) {
		fprintf (stderr, "the program still runs after %d s; its threads:\n", limit_s);
		fflush (stderr);
		// gdb needs the process alive, so the backtraces come before the kill; the blocking
		// waitpid after it leaves no zombie.
		print_backtraces (_pid);
		kill (_pid, SIGKILL);
		waitpid (_pid, &status, 0);
		return ::testing::AssertionFailure () << "the program still ran after " << limit_s << " s and was stopped";
	}
	if (expected_signal) {
		if (WIFSIGNALED (status) && WTERMSIG (status) == expected_signal) {
			return ::testing::AssertionSuccess ();
		}
		if (WIFEXITED (status) && WEXITSTATUS (status) == steps_failed) {
			return ::testing::AssertionFailure () << "a step of the journey failed (above)";
		}
		return ::testing::AssertionFailure () << "the program did not end by signal " << expected_signal << " (" << strsignal (expected_signal) << ")";
	}
	if (WIFSIGNALED (status)) {
		return ::testing::AssertionFailure () << "the program ended by signal " << WTERMSIG (status) << " (" << strsignal (WTERMSIG (status)) << ")";
	}
	// The two reserved statuses are looked at before the comparison below, so an expected_status
	// of 97 or 98 can never be met.
	if (WEXITSTATUS (status) == no_small_disk) {
		return ::testing::AssertionFailure () << "the run could not have a file system of its own (above)";
	}
	if (WEXITSTATUS (status) == steps_failed) {
		return ::testing::AssertionFailure () << "a step of the journey failed (above)";
	}
	if (WEXITSTATUS (status) != expected_status) {
		return ::testing::AssertionFailure () << "the program ended with status " << WEXITSTATUS (status) << ", not " << expected_status;
	}
	return ::testing::AssertionSuccess ();
}

::testing::AssertionResult
run_program (JourneyHome const& home, std::vector<std::string> const& args, Steps const& steps, RunOptions const& options)
{
	if (!home.ok ()) {
		return ::testing::AssertionFailure () << "no home folder for the journey";
	}
	ProgramRun run (home, args, steps, options);
	::testing::AssertionResult const r = run.finish (options.limit_s, options.expected_status, options.expected_signal);
	if (options.output) {
		*options.output = run.output ();
	}
	return r;
}

} // namespace journey
