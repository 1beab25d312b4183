/* Process start to the main window mapped, with a new empty session
 * ("praxel -N <folder>"), side by side with a generic LV2 host showing one
 * plug-in: `jalv.gtk3` with ZamEQ2 in its own GUI (zam-plugins), from its
 * start to its window mapped, its LV2 path holding that bundle and the LV2
 * core's. The two run in turn, a pair per iteration, so that a machine whose
 * speed drifts changes both alike.
 *
 * Argument 0: a fresh home each time (a configuration folder that is not a
 * first run's, but has no plug-in cache yet); 1: a warm home (the same folder
 * each time, its plug-in cache made by an earlier start). Counters: the
 * medians "praxel_ms" and "jalv_ms", "ratio" (the median of the pairs'
 * ratios) and "ratio_to_aim" (the ratio over the aim of 1: below 1 meets
 * it); the medians of the processor time each had used by the time its
 * window mapped, its main thread ("praxel_main_cpu_ms", "jalv_main_cpu_ms")
 * and all its threads ("praxel_cpu_ms", "jalv_cpu_ms"), which a loaded
 * machine moves less than the clock, and "cpu_ratio" (the median of the
 * pairs' ratios of the whole processes' time).
 *
 * jalv needs a JACK server: the bench starts one of its own on the dummy
 * driver (jackd2), and skips the comparison when jalv.gtk3, jackd or ZamEQ2
 * is not installed. PRAXEL_BENCH_PROGRAM names another build of the program
 * to time; PRAXEL_BENCH_BASELINE a second one, run in turn with the first
 * in every iteration ("baseline_ms", "baseline_cpu_ms", "to_baseline": the
 * median of the pairs' ratios of the first's time over the baseline's, and
 * "cpu_to_baseline" of their processes' time). Each build runs with the
 * libraries beside it (`<its folder>/../lib` first on LD_LIBRARY_PATH), so
 * that a build tree copied aside runs its own. Needs an X display (run under
 * xvfb-run). */

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "program_process.h"

using namespace program_process;

namespace {

const double aim = 1.0;
const char* const jalv = "/usr/bin/jalv.gtk3";
const char* const jackd = "/usr/bin/jackd";
const char* const jalv_plugin = "urn:zamaudio:ZamEQ2";
const char* const jalv_window = "ZamEQ2";
/* the bundles jalv is given: the plug-in's and the LV2 core's */
const char* const lv2_system = "/usr/lib/lv2";
const char* const jalv_bundles[] = { "ZamEQ2.lv2", "core.lv2" };

/* How long a start took to its window and what it used of the processors
 * by then, in milliseconds; `ms` negative when no window showed. */
struct Start {
	double ms = -1;
	double main_cpu_ms = 0;
	double cpu_ms = 0;
};

/* The processor time of a process's live threads (its main thread alone,
 * `main_only`), in milliseconds, at nanosecond resolution. */
double
cpu_ms (pid_t pid, bool main_only)
{
	double s = 0;
	for (ThreadTime const& t : thread_cpu_seconds (pid)) {
		if (!main_only || t.tid == pid) {
			s += t.seconds;
		}
	}
	return s * 1e3;
}

/* The start of the command to its window (a name holding `window`) mapped,
 * the command stopped afterwards; no window within 20 s gives a negative
 * time. `ready` is waited for after the window and before the stop (not
 * timed). */
template <typename Ready>
Start
time_to_window (_XDisplay* dpy, std::vector<std::string> const& argv, Env const& env,
                std::string const& window, Ready const& ready)
{
	const auto t0 = std::chrono::steady_clock::now ();
	const pid_t pid = spawn (argv, env);
	bool mapped = false;
	for (int i = 0; i < 20000 && !mapped; ++i) {
		mapped = window_shown (dpy, window);
		if (!mapped) {
			usleep (1000);
		}
	}
	Start s;
	const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
	s.main_cpu_ms = cpu_ms (pid, true);
	s.cpu_ms = cpu_ms (pid, false);
	for (int i = 0; mapped && i < 2000 && !ready (); ++i) {
		usleep (5000);
	}
	stop (pid);
	s.ms = mapped ? ms : -1;
	return s;
}


bool
is_file (std::string const& p)
{
	struct stat st;
	return stat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode);
}

double
median (std::vector<double> v)
{
	if (v.empty ()) {
		return 0;
	}
	std::sort (v.begin (), v.end ());
	return v.size () % 2 ? v[v.size () / 2] : 0.5 * (v[v.size () / 2 - 1] + v[v.size () / 2]);
}

} // namespace

static void
BM_StartupAgainstJalv (benchmark::State& state)
{
	const bool warm = state.range (0) != 0;
	_XDisplay* dpy = open_display ();
	if (!dpy) {
		state.SkipWithError ("no X display (run under xvfb-run)");
		return;
	}

	/* jalv's JACK server, of its own name, and its LV2 path */
	bool compare = is_file (jalv) && is_file (jackd);
	char lv2_tmpl[] = "/tmp/praxel-bench-lv2-XXXXXX";
	std::string lv2_path = compare && mkdtemp (lv2_tmpl) ? lv2_tmpl : "";
	compare = compare && !lv2_path.empty ();
	for (char const* b : jalv_bundles) {
		const std::string from = std::string (lv2_system) + "/" + b;
		compare = compare && access ((from + "/manifest.ttl").c_str (), R_OK) == 0 && symlink (from.c_str (), (lv2_path + "/" + b).c_str ()) == 0;
	}
	const std::string server = "praxel-bench-" + std::to_string (getpid ());
	pid_t jack = 0;
	const Env jalv_env = { { "JACK_DEFAULT_SERVER", server }, { "LV2_PATH", lv2_path } };
	const std::vector<std::string> jalv_argv = { jalv, jalv_plugin };
	auto cleanup = [&] () {
		if (jack) {
			stop (jack);
		}
		if (!lv2_path.empty ()) {
			remove_home (lv2_path);
		}
		close_display (dpy);
	};
	if (compare) {
		jack = spawn ({ jackd, "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }, {});
		/* the first showing (not counted) waits for the server as well */
		double first = -1;
		for (int i = 0; i < 10 && first < 0; ++i) {
			usleep (200000);
			first = time_to_window (dpy, jalv_argv, jalv_env, jalv_window, [] { return true; }).ms;
		}
		if (first < 0) {
			state.SkipWithError ("jalv.gtk3 did not show ZamEQ2");
			cleanup ();
			return;
		}
	}

	/* (another build of the program may be given, to compare, and a second
	 * one to compare it with) */
	const std::string program = getenv ("PRAXEL_BENCH_PROGRAM") ? getenv ("PRAXEL_BENCH_PROGRAM") : PRAXEL_PROGRAM;
	const std::string baseline = getenv ("PRAXEL_BENCH_BASELINE") ? getenv ("PRAXEL_BENCH_BASELINE") : "";
	std::string home = warm ? new_home () : std::string ();
	std::string baseline_home = warm && !baseline.empty () ? new_home () : std::string ();
	int run = 0;
	auto praxel = [&] (std::string const& prog, std::string const& h) {
		const std::string name = "benchsession" + std::to_string (run++);
		const std::string cache = program_config (h) + "/plugin_cache";
		/* (a start leaves once its plug-in cache is written, so that the next finds it) */
		return time_to_window (dpy, { prog, "-N", h + "/" + name },
		                       { { "XDG_CONFIG_HOME", h + "/config" }, { "HOME", h },
		                         { "LD_LIBRARY_PATH", library_path_of (prog) } },
		                       name, [&] { return is_file (cache); });
	};
	if (warm && (praxel (program, home).ms < 0 || (!baseline.empty () && praxel (baseline, baseline_home).ms < 0))) {
		state.SkipWithError ("the main window did not appear");
	}

	std::vector<double> ours, ours_main, ours_cpu, theirs, theirs_main, theirs_cpu, ratios, cpu_ratios;
	std::vector<double> base, base_cpu, to_base, cpu_to_base;
	for (auto _ : state) {
		state.PauseTiming ();
		const std::string h = warm ? home : new_home ();
		state.ResumeTiming ();
		const Start p = praxel (program, h);
		state.PauseTiming ();
		if (!warm) {
			remove_home (h);
		}
		if (p.ms < 0) {
			state.SkipWithError ("the main window did not appear");
			break;
		}
		ours.push_back (p.ms);
		ours_main.push_back (p.main_cpu_ms);
		ours_cpu.push_back (p.cpu_ms);
		if (compare) {
			const Start j = time_to_window (dpy, jalv_argv, jalv_env, jalv_window, [] { return true; });
			if (j.ms > 0) {
				theirs.push_back (j.ms);
				theirs_main.push_back (j.main_cpu_ms);
				theirs_cpu.push_back (j.cpu_ms);
				ratios.push_back (p.ms / j.ms);
				cpu_ratios.push_back (p.cpu_ms / j.cpu_ms);
			}
		}
		if (!baseline.empty ()) {
			const std::string bh = warm ? baseline_home : new_home ();
			const Start b = praxel (baseline, bh);
			if (!warm) {
				remove_home (bh);
			}
			if (b.ms > 0) {
				base.push_back (b.ms);
				base_cpu.push_back (b.cpu_ms);
				to_base.push_back (p.ms / b.ms);
				cpu_to_base.push_back (p.cpu_ms / b.cpu_ms);
			}
		}
		state.ResumeTiming ();
	}
	for (std::string const& h : { home, baseline_home }) {
		if (!h.empty ()) {
			remove_home (h);
		}
	}
	cleanup ();
	state.counters["praxel_ms"] = median (ours);
	state.counters["praxel_main_cpu_ms"] = median (ours_main);
	state.counters["praxel_cpu_ms"] = median (ours_cpu);
	if (!ratios.empty ()) {
		state.counters["jalv_ms"] = median (theirs);
		state.counters["jalv_main_cpu_ms"] = median (theirs_main);
		state.counters["jalv_cpu_ms"] = median (theirs_cpu);
		state.counters["ratio"] = median (ratios);
		state.counters["ratio_to_aim"] = median (ratios) / aim;
		state.counters["cpu_ratio"] = median (cpu_ratios);
	}
	if (!to_base.empty ()) {
		state.counters["baseline_ms"] = median (base);
		state.counters["baseline_cpu_ms"] = median (base_cpu);
		state.counters["to_baseline"] = median (to_base);
		state.counters["cpu_to_baseline"] = median (cpu_to_base);
	}
	state.counters["load"] = load_average ();
}
/* seven pairs a home, or PRAXEL_BENCH_ROUNDS (more rounds on a loaded machine) */
int
rounds ()
{
	const char* r = getenv ("PRAXEL_BENCH_ROUNDS");
	const int n = r ? atoi (r) : 0;
	return n > 0 ? n : 7;
}

int
main (int argc, char** argv)
{
	benchmark::RegisterBenchmark ("BM_StartupAgainstJalv", BM_StartupAgainstJalv)
		->ArgName ("warm")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (rounds ())->UseRealTime ();
	benchmark::Initialize (&argc, argv);
	benchmark::RunSpecifiedBenchmarks ();
	benchmark::Shutdown ();
	return 0;
}
