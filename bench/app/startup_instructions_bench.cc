/* The instructions the program runs from its process start to its main
 * window mapped, with a new empty session ("praxel -N <folder>"), as
 * callgrind counts them: a figure a loaded machine does not move, where the
 * start-up bench's clock times move with the load.
 *
 * The program runs under `valgrind --tool=callgrind --separate-threads=yes`;
 * once its window is viewable on the display (looked for as the start-up
 * bench does), callgrind is asked for a dump (`callgrind_control -d`) and the
 * program is killed, so nothing of its exit is counted. Argument 0: a fresh
 * home (no plug-in cache: the scan runs in a thread of its own beside the
 * start); 1: a warm home (its plug-in cache made by a start without valgrind
 * before). Counters, in millions of instructions: "main_Minstr" (the main
 * thread), "all_Minstr" (every thread), and with PRAXEL_BENCH_BASELINE
 * naming a second build, the same of that build ("baseline_main_Minstr",
 * "baseline_all_Minstr") and "main_to_baseline" (ours over the baseline's,
 * main threads). PRAXEL_BENCH_PROGRAM names another build to count in place
 * of this tree's. PRAXEL_BENCH_CALLGRIND_KEEP=<folder> keeps the dumps there
 * (for callgrind_annotate --inclusive=yes). Needs an X display, valgrind and
 * callgrind_control; a start takes some 30-90 s under valgrind. */

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "program_process.h"

using namespace program_process;

namespace {

const char* const valgrind = "/usr/bin/valgrind";
const char* const callgrind_control = "/usr/bin/callgrind_control";

bool
is_file (std::string const& p)
{
	struct stat st;
	return stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

/* The instructions a dump file counted ("totals:" or "summary:" line), 0
 * when it holds none. */
double
dump_instructions (std::string const& path)
{
	std::ifstream f (path);
	std::string line;
	double total = 0;
	while (std::getline (f, line)) {
		if (line.compare (0, 7, "totals:") == 0) {
			return atof (line.c_str () + 7);
		}
		if (line.compare (0, 8, "summary:") == 0) {
			total = atof (line.c_str () + 8);
		}
	}
	return total;
}

/* The dump files in `dir` named `<base>.<part>-<thread>`, by thread number. */
std::map<int, std::string>
dumps_by_thread (std::string const& dir, std::string const& base)
{
	std::map<int, std::string> out;
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return out;
	}
	while (struct dirent* de = readdir (d)) {
		const std::string n = de->d_name;
		if (n.compare (0, base.size (), base) != 0) {
			continue;
		}
		const size_t dash = n.rfind ('-');
		if (dash == std::string::npos || dash + 1 >= n.size ()) {
			continue;
		}
		out[atoi (n.c_str () + dash + 1)] = dir + "/" + n;
	}
	closedir (d);
	return out;
}

struct Count {
	double main = -1; /* millions; negative when no window showed or no dump came */
	double all = 0;
};

/* One start of `program` under callgrind in `home`, counted to its window. */
Count
count_start (_XDisplay* dpy, std::string const& program, std::string const& home, std::string const& name,
             std::string const& keep)
{
	char tmpl[] = "/tmp/praxel-bench-cg-XXXXXX";
	const std::string dir = mkdtemp (tmpl) ? tmpl : "";
	Count c;
	if (dir.empty ()) {
		return c;
	}
	const std::string base = "cg.out";
	const pid_t pid = spawn ({ valgrind, "--tool=callgrind", "--separate-threads=yes", "--callgrind-out-file=" + dir + "/" + base,
	                           program, "-N", home + "/" + name },
	                         { { "XDG_CONFIG_HOME", home + "/config" }, { "HOME", home },
	                           { "LD_LIBRARY_PATH", library_path_of (program) } });
	bool mapped = false;
	/* up to ten minutes: a start under valgrind on a loaded machine is slow */
	for (int i = 0; i < 60000 && !mapped; ++i) {
		mapped = window_shown (dpy, name);
		if (!mapped) {
			usleep (10000);
		}
	}
	if (mapped) {
		const std::string cmd = std::string (callgrind_control) + " -d " + std::to_string (pid) + " >/dev/null 2>&1";
		(void) !system (cmd.c_str ());
		/* the dump is written by the program's own threads: wait for every
		 * thread's file to be whole (the main thread's, "-01", last to be
		 * looked at) */
		for (int i = 0; i < 6000; ++i) {
			std::map<int, std::string> files = dumps_by_thread (dir, base);
			if (files.count (1) && dump_instructions (files[1]) > 0) {
				usleep (200000);
				files = dumps_by_thread (dir, base);
				c.main = dump_instructions (files[1]) / 1e6;
				c.all = 0;
				for (auto const& f : files) {
					c.all += dump_instructions (f.second) / 1e6;
				}
				break;
			}
			usleep (10000);
		}
	}
	kill (pid, SIGKILL);
	stop (pid);
	if (!keep.empty ()) {
		const std::string cmd = "mkdir -p '" + keep + "' && cp '" + dir + "'/* '" + keep + "'/ 2>/dev/null";
		(void) !system (cmd.c_str ());
	}
	remove_home (dir);
	return c;
}

/* A start without valgrind that leaves once its plug-in cache is written,
 * so that the next start in `home` finds it. */
bool
warm_up (_XDisplay* dpy, std::string const& program, std::string const& home)
{
	const std::string cache = program_config (home) + "/plugin_cache";
	const pid_t pid = spawn ({ program, "-N", home + "/warmup" }, { { "XDG_CONFIG_HOME", home + "/config" }, { "HOME", home },
	                                                               { "LD_LIBRARY_PATH", library_path_of (program) } });
	bool ready = false;
	for (int i = 0; i < 12000 && !ready; ++i) {
		ready = window_shown (dpy, "warmup") && is_file (cache);
		if (!ready) {
			usleep (10000);
		}
	}
	stop (pid);
	return ready;
}

} // namespace

static void
BM_StartupInstructions (benchmark::State& state)
{
	const bool warm = state.range (0) != 0;
	_XDisplay* dpy = open_display ();
	if (!dpy) {
		state.SkipWithError ("no X display (run under xvfb-run)");
		return;
	}
	if (!is_file (valgrind) || !is_file (callgrind_control)) {
		state.SkipWithError ("valgrind is not installed");
		close_display (dpy);
		return;
	}
	const std::string program = getenv ("PRAXEL_BENCH_PROGRAM") ? getenv ("PRAXEL_BENCH_PROGRAM") : PRAXEL_PROGRAM;
	const std::string baseline = getenv ("PRAXEL_BENCH_BASELINE") ? getenv ("PRAXEL_BENCH_BASELINE") : "";
	const std::string keep = getenv ("PRAXEL_BENCH_CALLGRIND_KEEP") ? getenv ("PRAXEL_BENCH_CALLGRIND_KEEP") : "";

	Count ours, base;
	for (auto _ : state) {
		state.PauseTiming ();
		const std::string h = new_home ();
		const std::string bh = baseline.empty () ? std::string () : new_home ();
		bool ok = !warm || (warm_up (dpy, program, h) && (baseline.empty () || warm_up (dpy, baseline, bh)));
		state.ResumeTiming ();
		if (ok) {
			ours = count_start (dpy, program, h, "countedsession", keep.empty () ? keep : keep + "/ours");
			if (!baseline.empty ()) {
				base = count_start (dpy, baseline, bh, "countedsession", keep.empty () ? keep : keep + "/baseline");
			}
		}
		state.PauseTiming ();
		for (std::string const& x : { h, bh }) {
			if (!x.empty ()) {
				remove_home (x);
			}
		}
		state.ResumeTiming ();
		if (!ok || ours.main < 0 || (!baseline.empty () && base.main < 0)) {
			state.SkipWithError ("the main window did not appear, or callgrind gave no dump");
			break;
		}
	}
	close_display (dpy);
	state.counters["main_Minstr"] = ours.main;
	state.counters["all_Minstr"] = ours.all;
	if (!baseline.empty () && base.main > 0) {
		state.counters["baseline_main_Minstr"] = base.main;
		state.counters["baseline_all_Minstr"] = base.all;
		state.counters["main_to_baseline"] = ours.main / base.main;
	}
	state.counters["load"] = load_average ();
}

int
main (int argc, char** argv)
{
	benchmark::RegisterBenchmark ("BM_StartupInstructions", BM_StartupInstructions)
		->ArgName ("warm")->Arg (0)->Arg (1)->Unit (benchmark::kSecond)->Iterations (1)->UseRealTime ();
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
