/* The program itself: "praxel -N <folder>" creates the session folder and its
 * state file without asking anything, and quits cleanly when told to. */

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <glib.h>

#include "velmor/util/filesystem_paths.h"

#include "session_test_env.h"

using namespace SessionTest;

namespace {

class ProgramTest : public Fixture
{
};

} // namespace

TEST_F (ProgramTest, NewSessionFromTheCommandLineWithoutADialog)
{
	const char* program = getenv ("PRAXEL_TEST_PROGRAM");
	if (!program || !exists (program)) {
		GTEST_SKIP () << "the program was not built";
	}
	/* not a first run: no first-run wizard */
	touch_been_here_before ();

	std::string const folder = dir + "/songs/first";
	std::string const log = dir + "/praxel.log";
	pid_t pid = fork ();
	ASSERT_GE (pid, 0);
	if (pid == 0) {
		/* the program's own configuration and data (menus, styles, pictures) */
		setenv ("VELMOR_CONFIG_PATH", program_config_path ().c_str (), 1);
		setenv ("VELMOR_DATA_PATH", program_data_path ().c_str (), 1);
		freopen (log.c_str (), "w", stdout);
		freopen (log.c_str (), "a", stderr);
		execl (program, program, "-n", "-N", folder.c_str (), (char*) 0);
		_exit (127);
	}

	std::string const statefile = folder + "/first.praxel";
	bool const made = run_main_loop_until ([&] { return exists (statefile); }, 60000);
	/* give it a moment to finish start-up, then ask it to quit */
	run_main_loop (1500);
	kill (pid, SIGTERM);
	int status = 0;
	bool exited = false;
	for (int i = 0; i < 300 && !exited; ++i) {
		if (waitpid (pid, &status, WNOHANG) == pid) {
			exited = true;
		} else {
			g_usleep (100000);
		}
	}
	if (!exited) {
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
	}
	EXPECT_TRUE (made) << read_file (log);
	EXPECT_TRUE (exists (folder + "/interchange"));
	EXPECT_TRUE (exited) << "the program did not quit\n" << read_file (log);
	EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << read_file (log);
}
