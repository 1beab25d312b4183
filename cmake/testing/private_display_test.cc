/* The GUI tests' launcher (praxel-test-display) with a small X client of its
 * own (display_probe): every run gets an X server of its own that nobody
 * without its cookie can use, the program's end is the launcher's, a hung
 * program is stopped with its backtraces, and nothing outlives the launcher
 * (its folder neither), not even when it is killed. */

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

/* A process started with its output in pipes. */
struct Child {
	pid_t pid = -1;
	int out = -1;
	int err = -1;

	Child (std::vector<std::string> const& args, std::vector<std::string> const& env = {})
	{
		int o[2], e[2];
		if (pipe (o) != 0 || pipe (e) != 0) {
			return;
		}
		pid = fork ();
		if (pid == 0) {
			dup2 (o[1], 1);
			dup2 (e[1], 2);
			close (o[0]);
			close (e[0]);
			for (auto const& s : env) {
				putenv (strdup (s.c_str ()));
			}
			std::vector<char*> argv;
			for (auto const& a : args) {
				argv.push_back (const_cast<char*> (a.c_str ()));
			}
			argv.push_back (nullptr);
			execv (argv[0], argv.data ());
			_exit (127);
		}
		close (o[1]);
		close (e[1]);
		out = o[0];
		err = e[0];
	}

	~Child ()
	{
		if (pid > 0) {
			kill (pid, SIGKILL);
			waitpid (pid, nullptr, 0);
		}
		if (out >= 0) {
			close (out);
		}
		if (err >= 0) {
			close (err);
		}
	}

	/* one line of its standard output (blocking) */
	std::string line ()
	{
		std::string l;
		char c;
		while (read (out, &c, 1) == 1 && c != '\n') {
			l += c;
		}
		return l;
	}

	static std::string drain (int fd)
	{
		std::string s;
		char buf[4096];
		ssize_t n;
		while ((n = read (fd, buf, sizeof (buf))) > 0) {
			s.append (buf, (size_t) n);
		}
		return s;
	}

	/* waits for the end; the raw wait status */
	int wait ()
	{
		int status = -1;
		waitpid (pid, &status, 0);
		pid = -1;
		return status;
	}
};

/* The launchers keep their cookies in folders below this one; a killed
 * launcher cannot remove its own. */
struct Scratch {
	std::string dir;
	Scratch ()
	{
		char t[] = "/tmp/private-display-test-XXXXXX";
		dir = mkdtemp (t) ? t : "/tmp";
		setenv ("TMPDIR", dir.c_str (), 1);
	}
	~Scratch ()
	{
		std::string cmd = "rm -rf '" + dir + "'";
		if (dir != "/tmp" && system (cmd.c_str ()) != 0) {
		}
	}
};
Scratch scratch;

std::vector<std::string>
launch (std::vector<std::string> const& probe_args, int timeout = 0, std::string const& screen = std::string ())
{
	std::vector<std::string> a { PRAXEL_TEST_DISPLAY };
	if (timeout > 0) {
		a.push_back ("--timeout");
		a.push_back (std::to_string (timeout));
	}
	if (!screen.empty ()) {
		a.push_back ("--screen");
		a.push_back (screen);
	}
	a.push_back ("--");
	a.push_back (DISPLAY_PROBE);
	a.insert (a.end (), probe_args.begin (), probe_args.end ());
	return a;
}

/* running and not a zombie */
bool
alive (pid_t pid)
{
	std::ifstream f ("/proc/" + std::to_string (pid) + "/stat");
	std::string stat;
	if (!std::getline (f, stat)) {
		return false;
	}
	const std::string::size_type p = stat.rfind (')');
	return p != std::string::npos && p + 2 < stat.size () && stat[p + 2] != 'Z';
}

/* The X server a launcher started: its child named Xvfb. A display number
 * freed is soon taken by the next server, so the server is followed by its
 * process, not by its display. */
pid_t
server_of (pid_t launcher)
{
	DIR* d = opendir ("/proc");
	pid_t found = 0;
	while (struct dirent* e = d ? readdir (d) : nullptr) {
		const pid_t pid = (pid_t) atoi (e->d_name);
		if (pid <= 0) {
			continue;
		}
		std::ifstream f ("/proc/" + std::to_string (pid) + "/stat");
		std::string stat;
		if (!std::getline (f, stat)) {
			continue;
		}
		const std::string::size_type open = stat.find ('('), close = stat.rfind (')');
		if (open == std::string::npos || close == std::string::npos || stat.substr (open + 1, close - open - 1) != "Xvfb") {
			continue;
		}
		std::istringstream rest (stat.substr (close + 2));
		std::string state;
		long ppid = 0;
		rest >> state >> ppid;
		if (ppid == launcher) {
			found = pid;
			break;
		}
	}
	if (d) {
		closedir (d);
	}
	return found;
}

bool
eventually (std::function<bool ()> const& cond)
{
	for (int i = 0; i < 1000; ++i) {
		if (cond ()) {
			return true;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	}
	return cond ();
}

/* the launchers' folders in the scratch folder */
int
launcher_folders ()
{
	int n = 0;
	if (DIR* d = opendir (scratch.dir.c_str ())) {
		while (struct dirent* e = readdir (d)) {
			n += std::strncmp (e->d_name, "praxel-display-", 15) == 0 ? 1 : 0;
		}
		closedir (d);
	}
	return n;
}

/* "<display> <pid>" as the probe prints it */
void
parse (std::string const& l, std::string& display, pid_t& pid)
{
	std::istringstream s (l);
	s >> display >> pid;
}

} // namespace

/* Two runs at once get two servers, neither the display of the calling
 * environment, and a client without the run's cookie is refused there. */
TEST (PrivateDisplay, EachRunHasAServerOfItsOwn)
{
	const std::vector<std::string> env { "DISPLAY=:9999" };
	Child a (launch ({ "hold", "3000" }), env);
	Child b (launch ({ "hold", "3000" }), env);
	std::string da, db;
	pid_t pa = 0, pb = 0;
	parse (a.line (), da, pa);
	parse (b.line (), db, pb);
	ASSERT_EQ (':', da[0]) << Child::drain (a.err);
	ASSERT_EQ (':', db[0]) << Child::drain (b.err);
	EXPECT_NE (da, db);
	EXPECT_NE (":9999", da);
	const pid_t server_a = server_of (a.pid), server_b = server_of (b.pid);
	EXPECT_TRUE (alive (server_a));
	EXPECT_TRUE (alive (server_b));

	Child stranger ({ DISPLAY_PROBE, "open" }, { "DISPLAY=" + da, "XAUTHORITY=/nonexistent" });
	const int s = stranger.wait ();
	EXPECT_TRUE (WIFEXITED (s) && WEXITSTATUS (s) == 2) << "a client without the cookie got in";

	const int sa = a.wait ();
	const int sb = b.wait ();
	EXPECT_TRUE (WIFEXITED (sa) && WEXITSTATUS (sa) == 0);
	EXPECT_TRUE (WIFEXITED (sb) && WEXITSTATUS (sb) == 0);
	EXPECT_FALSE (alive (server_a)) << "the server went with its run";
	EXPECT_FALSE (alive (server_b));
}

/* The launcher ends as its program did. */
TEST (PrivateDisplay, TheProgramsEndIsTheLaunchers)
{
	struct Case {
		std::vector<std::string> args;
		bool signalled;
		int value;
	} const cases[] = {
		{ { "open" }, false, 0 },
		{ { "exit", "3" }, false, 3 },
		{ { "crash" }, true, SIGSEGV },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.args[0]);
		Child l (launch (c.args));
		const int s = l.wait ();
		if (c.signalled) {
			ASSERT_TRUE (WIFSIGNALED (s));
			EXPECT_EQ (c.value, WTERMSIG (s));
		} else {
			ASSERT_TRUE (WIFEXITED (s));
			EXPECT_EQ (c.value, WEXITSTATUS (s));
		}
	}
}

/* The screen is 1280x1024 unless the run asks for another size; a size
 * that is none is refused before any server starts. */
TEST (PrivateDisplay, TheScreenHasTheSizeAskedFor)
{
	struct Case {
		std::string screen;
		std::string size;
	} const cases[] = {
		{ "", "1280x1024" },
		{ "1600x1000", "1600x1000" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.screen);
		Child l (launch ({ "size" }, 0, c.screen));
		std::string display;
		pid_t probe = 0;
		parse (l.line (), display, probe);
		ASSERT_GT (probe, 0) << Child::drain (l.err);
		EXPECT_EQ (c.size, l.line ());
		const int s = l.wait ();
		EXPECT_TRUE (WIFEXITED (s) && WEXITSTATUS (s) == 0);
	}
	for (char const* bad : { "1600", "1600x", "x1000", "1600x1000x24", "10x10" }) {
		SCOPED_TRACE (bad);
		Child l (launch ({ "open" }, 0, bad));
		const int s = l.wait ();
		ASSERT_TRUE (WIFEXITED (s));
		EXPECT_EQ (2, WEXITSTATUS (s));
	}
}

/* A run that asks for a window manager has one on its display by the time
 * the program starts, and none is left afterwards; one that asks for a
 * manager not installed is skipped (77) before any server starts. */
TEST (PrivateDisplay, AWindowManagerAskedForRunsOnTheDisplay)
{
	{
		Child l (launch ({ "wm" }), { "PRAXEL_TEST_WINDOW_MANAGER=" });
		l.line ();
		EXPECT_EQ ("no wm", l.line ());
		const int s = l.wait ();
		EXPECT_TRUE (WIFEXITED (s) && WEXITSTATUS (s) == 0);
	}
	{
		Child l (launch ({ "wm" }), { "PRAXEL_TEST_WINDOW_MANAGER=no-such-window-manager" });
		const std::string err = Child::drain (l.err);
		const int s = l.wait ();
		ASSERT_TRUE (WIFEXITED (s));
		EXPECT_EQ (77, WEXITSTATUS (s));
		EXPECT_NE (std::string::npos, err.find ("no-such-window-manager is not installed")) << err;
	}
	if (access ("/usr/bin/openbox", X_OK) != 0) {
		GTEST_SKIP () << "openbox is not installed";
	}
	Child l (launch ({ "wm" }), { "PRAXEL_TEST_WINDOW_MANAGER=openbox" });
	std::string display;
	pid_t probe = 0;
	parse (l.line (), display, probe);
	ASSERT_GT (probe, 0) << Child::drain (l.err);
	EXPECT_EQ ("wm", l.line ());
	const int s = l.wait ();
	EXPECT_TRUE (WIFEXITED (s) && WEXITSTATUS (s) == 0);
}

/* A program that runs past its time is taken as hung: its threads are
 * shown (or why they cannot be), it is killed, and the launcher fails. */
TEST (PrivateDisplay, AHungProgramIsStoppedAfterItsTime)
{
	Child l (launch ({ "hang" }, 1));
	std::string display;
	pid_t probe = 0;
	parse (l.line (), display, probe);
	ASSERT_GT (probe, 0);
	const pid_t server = server_of (l.pid);
	EXPECT_TRUE (alive (server));
	const std::string err = Child::drain (l.err);
	const int s = l.wait ();
	ASSERT_TRUE (WIFEXITED (s));
	EXPECT_EQ (124, WEXITSTATUS (s));
	EXPECT_NE (std::string::npos, err.find ("taken as hung")) << err;
	EXPECT_TRUE (err.find ("Thread 1") != std::string::npos || err.find ("no gdb") != std::string::npos) << err;
	EXPECT_FALSE (alive (probe));
	EXPECT_FALSE (alive (server));
}

/* Killed (as CTest kills a test past its limit), the launcher takes its
 * program and its server with it. */
TEST (PrivateDisplay, NothingOutlivesAKilledLauncher)
{
	Child l (launch ({ "hang" }));
	std::string display;
	pid_t probe = 0;
	parse (l.line (), display, probe);
	ASSERT_GT (probe, 0);
	ASSERT_TRUE (alive (probe));
	const pid_t server = server_of (l.pid);
	ASSERT_TRUE (alive (server));
	kill (l.pid, SIGKILL);
	l.wait ();
	EXPECT_TRUE (eventually ([probe] { return !alive (probe); }));
	EXPECT_TRUE (eventually ([server] { return !alive (server); }));
	/* nor its folder (with the server's cookie and log) */
	EXPECT_TRUE (eventually ([] { return launcher_folders () == 0; })) << launcher_folders () << " launcher folders left in " << scratch.dir;
}
