/* One run of the program, from start to quit, as a user starts it: a child
 * process enters the journey's home, runs the program's own start-up
 * (praxel_main, what main.cc runs) with the command-line arguments given and,
 * in a second thread, the journey's steps as a User. The test's process
 * waits for the child and answers how it went:
 *
 *   JourneyHome home ("first-run");
 *   EXPECT_TRUE (run_program (home, { "-N", "first" }, [&] (User& u) {
 *       ASSERT_TRUE (u.wait_for_window ("Welcome to"));
 *       ...
 *       ASSERT_TRUE (u.quit ());
 *   }));
 *   EXPECT_TRUE (test_support::exists (home.home () + "/first/first.praxel"));
 *
 * The steps' failures are reported from the child as they happen (with the
 * windows shown and a picture of the screen); the run then ends at once and
 * run_program fails too. Steps that leave the program running end with a
 * quit (Ctrl+Q). A run that takes longer than its limit is stopped and
 * fails. What the program writes on its standard output and error is shown
 * after the run (and handed to the journey when it asks, to look for
 * warnings). Run after run may use the same home, as a user starts the program
 * again. Only the test's main thread calls this, with no GTK or engine set
 * up in the test's process (each child starts from a clean process). */

#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace journey {

class JourneyHome;
class User;

typedef std::function<void (User&)> Steps;

struct RunOptions {
	int limit_s = 50;        /* the longest the run may take */
	int expected_status = 0; /* the exit status it is to end with */
	int expected_signal = 0; /* the signal it is to end by instead (a crash the steps cause: SIGKILL) */
	std::string* output = nullptr; /* receives what the program wrote on its standard output and error */
	std::string small_disk;  /* a folder that is a small file system of its own for the run (small_disk.h) */
	unsigned small_disk_kb = 16 * 1024;
	/* variables set for the program after the home's own (NSM_URL, say, as a
	 * session manager hands it over) */
	std::vector<std::pair<std::string, std::string>> environment;
};

::testing::AssertionResult run_program (JourneyHome const&, std::vector<std::string> const& args, Steps const& steps,
                                        RunOptions const& = RunOptions ());

class ProgramRun
{
public:
	ProgramRun (JourneyHome const&, std::vector<std::string> const& args, Steps const& steps, RunOptions const& = RunOptions ());

	/* Waits for the child; how it went. What the program wrote is passed
	 * on to the test's standard error and kept in output (). */
	::testing::AssertionResult finish (int limit_s, int expected_status, int expected_signal = 0);
	std::string const& output () const { return _output; }

private:
	JourneyHome const& _home;
	std::vector<std::string> _args;
	Steps const& _steps;
	RunOptions _options;
	std::string _log;
	std::string _output;
	int _pid;

	::testing::AssertionResult wait (int limit_s, int expected_status, int expected_signal);
	/* in the child: never returns */
	[[noreturn]] void child ();
};

} // namespace journey
