/* Process start to the main window mapped, with a new empty session
 * ("praxel -N <folder>"), side by side with a generic LV2 host showing one
 * plug-in: `jalv.gtk3` with the line's EQ, from its start to its window mapped.
 * The two run in turn, a pair per iteration, so that a machine whose speed
 * drifts changes both alike.
 *
 * Argument 0: a fresh home each time (a configuration folder that is not a
 * first run's, but has no plug-in cache yet); 1: a warm home (the same folder
 * each time, its plug-in cache made by an earlier start). Counters: the
 * medians "praxel_ms" and "jalv_ms", "ratio" (the median of the pairs'
 * ratios) and "ratio_to_aim" (the ratio over the aim of 0.5: below 1 meets it).
 *
 * jalv needs a JACK server: the bench starts one of its own on the dummy
 * driver (jackd2), and skips the comparison when jalv.gtk3 or jackd is not
 * installed. PRAXEL_BENCH_PROGRAM names another build of the program to time.
 * Needs an X display (run under xvfb-run). */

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

const double aim = 0.5;
const char* const jalv = "/usr/bin/jalv.gtk3";
const char* const jackd = "/usr/bin/jackd";
const char* const jalv_plugin = "urn:praxel:lv2/lv2/vq-eq/mono";
const char* const jalv_window = "VQ-EQ Equalizer (Mono)";

/* Milliseconds from the start of the command to its window (a name holding
 * `window`) mapped, the command stopped afterwards; negative when it did not
 * show within 20 s. `ready` is waited for after the window and before the
 * stop (not timed). */
template <typename Ready>
double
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
	const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - t0).count ();
	for (int i = 0; mapped && i < 2000 && !ready (); ++i) {
		usleep (5000);
	}
	stop (pid);
	return mapped ? ms : -1;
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

	/* jalv's JACK server, of its own name */
	const bool compare = is_file (jalv) && is_file (jackd);
	const std::string server = "praxel-bench-" + std::to_string (getpid ());
	pid_t jack = 0;
	const Env jalv_env = { { "JACK_DEFAULT_SERVER", server }, { "LV2_PATH", PRAXEL_LV2_DIR } };
	const std::vector<std::string> jalv_argv = { jalv, jalv_plugin };
	if (compare) {
		jack = spawn ({ jackd, "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "256" }, {});
		/* the first showing (not counted) waits for the server as well */
		double first = -1;
		for (int i = 0; i < 10 && first < 0; ++i) {
			usleep (200000);
			first = time_to_window (dpy, jalv_argv, jalv_env, jalv_window, [] { return true; });
		}
		if (first < 0) {
			state.SkipWithError ("jalv.gtk3 did not show the plug-in (is the LV2 bundle built?)");
			stop (jack);
			close_display (dpy);
			return;
		}
	}

	/* (another build of the program may be given, to compare) */
	const std::string program = getenv ("PRAXEL_BENCH_PROGRAM") ? getenv ("PRAXEL_BENCH_PROGRAM") : PRAXEL_PROGRAM;
	std::string home = warm ? new_home () : std::string ();
	int run = 0;
	auto praxel = [&] (std::string const& h) {
		const std::string name = "benchsession" + std::to_string (run++);
		const std::string cache = h + "/config/praxel0/plugin_cache";
		/* (a start leaves once its plug-in cache is written, so that the next finds it) */
		return time_to_window (dpy, { program, "-N", h + "/" + name },
		                       { { "XDG_CONFIG_HOME", h + "/config" }, { "HOME", h } }, name, [&] { return is_file (cache); });
	};
	if (warm && praxel (home) < 0) {
		state.SkipWithError ("the main window did not appear");
	}

	std::vector<double> ours, theirs, ratios;
	for (auto _ : state) {
		state.PauseTiming ();
		const std::string h = warm ? home : new_home ();
		state.ResumeTiming ();
		const double p = praxel (h);
		state.PauseTiming ();
		if (!warm) {
			remove_home (h);
		}
		if (p < 0) {
			state.SkipWithError ("the main window did not appear");
			break;
		}
		ours.push_back (p);
		if (compare) {
			const double j = time_to_window (dpy, jalv_argv, jalv_env, jalv_window, [] { return true; });
			if (j > 0) {
				theirs.push_back (j);
				ratios.push_back (p / j);
			}
		}
		state.ResumeTiming ();
	}
	if (warm) {
		remove_home (home);
	}
	if (jack) {
		stop (jack);
	}
	close_display (dpy);
	state.counters["praxel_ms"] = median (ours);
	if (!ratios.empty ()) {
		state.counters["jalv_ms"] = median (theirs);
		state.counters["ratio"] = median (ratios);
		state.counters["ratio_to_aim"] = median (ratios) / aim;
	}
}
BENCHMARK (BM_StartupAgainstJalv)->ArgName ("warm")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (7)->UseRealTime ();

BENCHMARK_MAIN ();
