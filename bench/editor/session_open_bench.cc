/* Opening a large session: 128 stereo tracks with 40 regions each (5,120
 * regions of half a second over 25 s of one stereo file), saved, closed and
 * opened again as a user opens it, until the editor has drawn what it shows
 * (every wave on the screen drawn). Reports the time ("open_ms"; the aim is
 * 2 s, "time_to_aim") and the program's resident memory once it is open
 * ("rss_mb"; the aim is 400 MB, "rss_to_aim"), with what the open added to
 * what the program held before it ("rss_added_mb"). Needs an X display (run
 * under xvfb-run). */

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include <glib.h>
#include <glibmm/miscutils.h>

#include "velmor/session/session.h"

#include "app/startup/startup_env.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"

#include "common/program_fixture.h"
#include "large_session.h"
#include "program_process.h"

#include <X11/keysym.h>

namespace {

const int n_tracks = 128;
const int regions_per_track = 40;
const double open_aim_ms = 2000;
const double rss_aim_mb = 400;
const double idle_aim_share = 0.05;

std::string home;
VELMOR_UI* app = nullptr;
std::string folder;
std::string name;

using editor_bench::editor;

/* the resident memory of this process in MB */
double
resident_mb ()
{
	std::ifstream f ("/proc/self/status");
	std::string line;
	while (std::getline (f, line)) {
		if (line.compare (0, 6, "VmRSS:") == 0) {
			return atof (line.c_str () + 6) / 1024.0;
		}
	}
	return 0;
}

/* The session made and saved once, then closed: as the program makes it,
 * every route with its console strip (the channel-strip library the program
 * finds beside it in the build tree) and the console's mix busses, which
 * every track sends to. */
bool
setup ()
{
	if (!folder.empty ()) {
		return true;
	}
	StartupEnv::add_plugin_folders_of_tree (PRAXEL_BUILD_DIR);
	VELMOR::Session* session = nullptr;
	VELMOR::SourceList sources;
	VELMOR::AudioTrackList tracks;
	if (!editor_bench::start_large_session ("praxel-open-bench", 2.0, n_tracks, home, app, session, sources, tracks, true)) {
		return false;
	}
	editor_bench::fill_half_second_regions (tracks, sources, session->sample_rate (), regions_per_track);
	editor ()->set_session (session);
	if (session->save_state ("") != 0) {
		return false;
	}
	folder = session->path ();
	name = session->snap_name ();
	tracks.clear ();
	sources.clear ();
	return app->unload_session (false, true) == 0;
}

void
settle ()
{
	program_fixture::wait_for ([] { return !editor ()->pending_idle_work (); }, 20000);
}

} // namespace

static void
BM_OpenLargeSession (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	double open_ms = 0, rss = 0, added = 0;
	int n = 0;
	for (auto _ : state) {
		program_fixture::iterate_for (200);
		malloc_trim (0);
		const double before = resident_mb ();
		const gint64 t0 = g_get_monotonic_time ();
		if (app->load_session (folder, name) != 0) {
			state.SkipWithError ("the session did not open");
			break;
		}
		settle ();
		if (!program_fixture::wait_for ([] { return editor_bench::draw_on_screen (editor ()); }, 30000)) {
			state.SkipWithError ("the editor did not finish drawing");
			break;
		}
		const gint64 t1 = g_get_monotonic_time ();
		state.SetIterationTime ((t1 - t0) * 1e-6);
		open_ms += (t1 - t0) * 1e-3;
		rss += resident_mb ();
		added += resident_mb () - before;
		++n;
		state.PauseTiming ();
		app->unload_session (false, true);
		state.ResumeTiming ();
	}
	if (n) {
		state.counters["open_ms"] = open_ms / n;
		state.counters["time_to_aim"] = open_ms / n / open_aim_ms;
		state.counters["rss_mb"] = rss / n;
		state.counters["rss_to_aim"] = rss / n / rss_aim_mb;
		state.counters["rss_added_mb"] = added / n;
	}
	state.counters["regions"] = n_tracks * regions_per_track;
}
BENCHMARK (BM_OpenLargeSession)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);

/* The GUI thread's cost with the session open and the transport stopped: its
 * processor time over 5 s of the main loop, as a share of one core
 * ("gui_core_share"); nothing moves, so nearly nothing should be drawn. */
static void
BM_IdleWithLargeSession (benchmark::State& state)
{
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	if (app->load_session (folder, name) != 0) {
		state.SkipWithError ("the session did not open");
		return;
	}
	settle ();
	program_fixture::wait_for ([] { return editor_bench::draw_on_screen (editor ()); }, 30000);
	program_fixture::iterate_for (1000);
	double share = 0;
	int n = 0;
	for (auto _ : state) {
		struct timespec c0, c1;
		clock_gettime (CLOCK_THREAD_CPUTIME_ID, &c0);
		const gint64 t0 = g_get_monotonic_time ();
		program_fixture::iterate_for (5000);
		clock_gettime (CLOCK_THREAD_CPUTIME_ID, &c1);
		const double wall = (g_get_monotonic_time () - t0) * 1e-6;
		state.SetIterationTime (wall);
		share += ((c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) * 1e-9) / wall;
		++n;
	}
	state.counters["gui_core_share"] = n ? share / n : 0;
	app->unload_session (false, true);
}
BENCHMARK (BM_IdleWithLargeSession)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (2);

/* Writes the engine set-up a user who chose the dummy backend's silent inputs
 * has in `home`'s configuration: the program then starts on it without asking. */
bool
write_silent_engine_setup (std::string const& home)
{
	std::ofstream f (program_process::program_config (home) + "/config");
	f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Praxel>\n  <Extra>\n    <AudioMIDISetup>\n      <EngineStates>\n"
	  << "        <State backend=\"None (Dummy)\" driver=\"\" device=\"Silence\" input-device=\"\" output-device=\"\" sample-rate=\"48000\""
	  << " buffer-size=\"1024\" n-periods=\"2\" input-latency=\"0\" output-latency=\"0\" lm-input=\"\" lm-output=\"\" active=\"1\""
	  << " use-buffered-io=\"0\" midi-option=\"1 in, 1 out, Silence\" lru=\"0\"/>\n"
	  << "      </EngineStates>\n    </AudioMIDISetup>\n  </Extra>\n</Praxel>\n";
	return (bool) f;
}

/* The program itself, as main.cc starts it (bin/praxel, or the build named by
 * PRAXEL_BENCH_PROGRAM), opening the saved session from its command line in
 * a home of its own, on the dummy backend with silent inputs (as a user with
 * a quiet sound card: no track hears anything): the time from its start to
 * the main window ("window_ms"), its resident memory 5 s after the window
 * ("rss_mb"; the aim is 400 MB, "rss_to_aim"), and at the end of the idle
 * stretch ("rss_late_mb"), in a home whose plug-ins were scanned by a first
 * start that is not counted; from
 * PRAXEL_BENCH_IDLE_AFTER seconds after the window (15 by default: the
 * console's dynamics settle for up to 9 s of silence before a strip rests),
 * its processor time (all threads, user and system, as the kernel counts it)
 * over PRAXEL_BENCH_IDLE_SECONDS (10 by default) with the transport stopped
 * and nothing touched, as a share of one core ("idle_core_share"; the aim is
 * under 0.05, "idle_to_aim"), and the GUI thread's part of it
 * ("gui_core_share"). "load" is the machine's one-minute load average at the
 * end. With PRAXEL_BENCH_THREADS set, each iteration prints the threads'
 * shares by name. PRAXEL_BENCH_BASELINE names a second build, started in
 * turn with the first in every iteration, in a home of its own, its figures
 * under the same names with "baseline_" before them. Each build runs with
 * the libraries beside it (program_process::library_path_of). Then (unless
 * PRAXEL_BENCH_STEPS=0) the mixer is shown once by its key (Alt+M) and the
 * editor brought back (Alt+E): "rss_mixer_mb" with the mixer up, the idle
 * again with the editor in front ("mixer_idle_core_share",
 * "mixer_gui_core_share"); then the transport started (space):
 * "rss_playing_mb" 5 s in, "rss_playing_late_mb" an idle stretch later. */
namespace {

/* One build of the program on the saved session, in its warm home. */
struct ProgramRun {
	std::string program;
	std::string home;
	double window_ms = 0, rss = 0, rss_late = 0, idle = 0, gui = 0;
	/* after the mixer was shown once, the editor back in front; then rolling */
	double rss_mixer = 0, idle_mixer = 0, gui_mixer = 0, rss_playing = 0, rss_playing_late = 0;
	int n = 0, n_steps = 0;
};

program_process::Env
program_env (ProgramRun const& r)
{
	/* a user's environment, not the one the bench's own program runs in */
	std::string const& h = r.home;
	return { { "HOME", h }, { "XDG_CONFIG_HOME", h + "/config" }, { "XDG_DATA_HOME", h + "/data" },
	         { "XDG_CACHE_HOME", h + "/cache" }, { "VELMOR_CONFIG_PATH", "" }, { "VELMOR_DATA_PATH", "" },
	         { "LADSPA_PATH", "" }, { "LV2_PATH", "" }, { "VAMP_PATH", "" },
	         { "PRAXEL_NO_FAILURE_DIALOGS", "" }, { "PRAXEL_TEST_PARENT_HOME", "" },
	         { "LD_LIBRARY_PATH", program_process::library_path_of (r.program) } };
}

/* the program's pid once its main window shows, or 0 (it is stopped then) */
pid_t
start_program (ProgramRun const& r, _XDisplay* dpy)
{
	using namespace program_process;
	const pid_t pid = spawn ({ r.program, folder }, program_env (r));
	const std::string title = name + " - ";
	for (int i = 0; i < 60000; ++i) {
		if (window_shown (dpy, title, pid)) {
			return pid;
		}
		usleep (1000);
	}
	stop (pid);
	return 0;
}

/* Makes `r`'s home, warm (its first start, not counted, scanned the
 * plug-ins); false where that start did not show its window or scan. */
bool
warm_home (ProgramRun& r, _XDisplay* dpy)
{
	using namespace program_process;
	r.home = new_home ();
	if (!write_silent_engine_setup (r.home)) {
		return false;
	}
	const pid_t pid = start_program (r, dpy);
	const std::string cache = program_process::program_config (r.home) + "/plugin_cache";
	for (int i = 0; pid && i < 6000 && access (cache.c_str (), F_OK) != 0; ++i) {
		usleep (10000);
	}
	if (pid) {
		stop (pid);
	}
	return pid && access (cache.c_str (), F_OK) == 0;
}

/* Processor time of the process and of its GUI thread (whose id is the
 * process's) over `secs`, as shares of a core; `by_name` the threads' own. */
struct IdleShare {
	double process = 0, gui = 0, wall = 0;
	std::map<std::string, double> by_name;
};

IdleShare
idle_share (pid_t pid, double secs)
{
	using namespace program_process;
	IdleShare s;
	const std::vector<ThreadTime> threads0 = thread_cpu_seconds (pid);
	const double c0 = process_cpu_seconds (pid);
	const gint64 w0 = g_get_monotonic_time ();
	usleep ((useconds_t) (secs * 1e6));
	const double c1 = process_cpu_seconds (pid);
	const std::vector<ThreadTime> threads1 = thread_cpu_seconds (pid);
	s.wall = (g_get_monotonic_time () - w0) * 1e-6;
	for (ThreadTime const& t1 : threads1) {
		auto t0 = std::find_if (threads0.begin (), threads0.end (), [&] (ThreadTime const& t) { return t.tid == t1.tid; });
		const double used = t1.seconds - (t0 != threads0.end () ? t0->seconds : 0);
		if (t1.tid == pid) {
			s.gui = used / s.wall;
		}
		s.by_name[t1.name] += used / s.wall;
	}
	s.process = (c1 - c0) / s.wall;
	return s;
}

void
print_threads_of (std::string const& program, char const* what, IdleShare const& s)
{
	fprintf (stderr, "%s: %s, threads over %.1f s (share of a core):", program.c_str (), what, s.wall);
	for (auto const& t : s.by_name) {
		if (t.second >= 0.001) {
			fprintf (stderr, " %s %.3f", t.first.c_str (), t.second);
		}
	}
	fprintf (stderr, "\n");
}

/* Waits until the GUI thread of `pid` has used under a tenth of a core over
 * a second (what a key asked for is built and drawn), at most `limit_s`. */
void
wait_gui_settled (pid_t pid, double limit_s)
{
	const gint64 end = g_get_monotonic_time () + (gint64) (limit_s * 1e6);
	while (g_get_monotonic_time () < end) {
		if (idle_share (pid, 1.0).gui < 0.1) {
			return;
		}
	}
}

/* One start of `r`'s program measured into its sums; false where its
 * window did not appear. With `steps`, after the idle stretch the mixer is
 * shown (Alt+M, as the key bindings have it), the editor brought back
 * (Alt+E) and the idle measured again, then the transport started (space). */
bool
measure_start (ProgramRun& r, _XDisplay* dpy, double idle_after, double idle_s, bool print_threads, bool steps, double& load)
{
	using namespace program_process;
	const gint64 t0 = g_get_monotonic_time ();
	const pid_t pid = start_program (r, dpy);
	const gint64 t1 = g_get_monotonic_time ();
	if (!pid) {
		return false;
	}
	usleep (5000000);
	const double rss = program_process::resident_mb (pid);
	usleep ((useconds_t) ((idle_after - 5) * 1e6));
	const IdleShare opened = idle_share (pid, idle_s);
	load = load_average ();
	const double rss_late = program_process::resident_mb (pid);
	if (print_threads) {
		print_threads_of (r.program, "opened", opened);
	}

	bool stepped = false;
	if (steps) {
		const std::string title = name + " - ";
		stepped = press_key (dpy, title, pid, XK_m, true);
		wait_gui_settled (pid, 60);
		usleep (2000000);
		const double rss_mixer = program_process::resident_mb (pid);
		stepped = stepped && press_key (dpy, title, pid, XK_e, true);
		wait_gui_settled (pid, 30);
		usleep (5000000);
		const IdleShare after_mixer = idle_share (pid, idle_s);
		if (print_threads) {
			print_threads_of (r.program, "after the mixer", after_mixer);
		}
		stepped = stepped && press_key (dpy, title, pid, XK_space);
		usleep (5000000);
		const double rss_playing = program_process::resident_mb (pid);
		usleep ((useconds_t) (idle_s * 1e6));
		const double rss_playing_late = program_process::resident_mb (pid);
		if (stepped) {
			r.rss_mixer += rss_mixer;
			r.idle_mixer += after_mixer.process;
			r.gui_mixer += after_mixer.gui;
			r.rss_playing += rss_playing;
			r.rss_playing_late += rss_playing_late;
			++r.n_steps;
		}
	}
	stop (pid);

	r.window_ms += (t1 - t0) * 1e-3;
	r.rss += rss;
	r.rss_late += rss_late;
	r.idle += opened.process;
	r.gui += opened.gui;
	++r.n;
	return true;
}

} // namespace

static void
BM_ProgramOpensLargeSession (benchmark::State& state)
{
	using namespace program_process;
	if (!editor_bench::started (state, setup ())) {
		return;
	}
	_XDisplay* dpy = open_display ();
	if (!dpy) {
		state.SkipWithError ("no X display (run under xvfb-run)");
		return;
	}
	const double idle_s = getenv ("PRAXEL_BENCH_IDLE_SECONDS") ? std::max (1.0, atof (getenv ("PRAXEL_BENCH_IDLE_SECONDS"))) : 10.0;
	const double idle_after = getenv ("PRAXEL_BENCH_IDLE_AFTER") ? std::max (5.0, atof (getenv ("PRAXEL_BENCH_IDLE_AFTER"))) : 15.0;
	const bool print_threads = getenv ("PRAXEL_BENCH_THREADS") != nullptr;
	/* PRAXEL_BENCH_STEPS=0: the opened session only (no mixer, no roll) */
	const bool steps = !getenv ("PRAXEL_BENCH_STEPS") || atoi (getenv ("PRAXEL_BENCH_STEPS")) != 0;

	/* A user's home for each build, warm: its first start (not counted)
	 * scanned the plug-ins, and each start after finds their cache (a fresh
	 * home scans them again beside the open: some 80 MB more while it runs). */
	std::vector<ProgramRun> runs (1);
	runs[0].program = getenv ("PRAXEL_BENCH_PROGRAM") ? getenv ("PRAXEL_BENCH_PROGRAM") : PRAXEL_PROGRAM;
	if (getenv ("PRAXEL_BENCH_BASELINE") && *getenv ("PRAXEL_BENCH_BASELINE")) {
		runs.push_back (ProgramRun ());
		runs[1].program = getenv ("PRAXEL_BENCH_BASELINE");
	}
	auto cleanup = [&] () {
		close_display (dpy);
		for (ProgramRun const& r : runs) {
			if (!r.home.empty ()) {
				remove_home (r.home);
			}
		}
	};
	for (ProgramRun& r : runs) {
		if (!warm_home (r, dpy)) {
			cleanup ();
			state.SkipWithError ("the program's first start did not show its window or scan the plug-ins");
			return;
		}
	}

	double load = 0;
	int n = 0;
	for (auto _ : state) {
		const gint64 t0 = g_get_monotonic_time ();
		bool ok = true;
		for (ProgramRun& r : runs) {
			double l = 0;
			ok = ok && measure_start (r, dpy, idle_after, idle_s, print_threads, steps, l);
			load += l;
			++n;
		}
		state.SetIterationTime ((g_get_monotonic_time () - t0) * 1e-6);
		if (!ok) {
			state.SkipWithError ("the program's main window did not appear");
			break;
		}
	}
	cleanup ();
	for (size_t i = 0; i < runs.size (); ++i) {
		ProgramRun const& r = runs[i];
		if (!r.n) {
			continue;
		}
		const std::string p = i ? "baseline_" : "";
		state.counters[p + "window_ms"] = r.window_ms / r.n;
		state.counters[p + "rss_mb"] = r.rss / r.n;
		state.counters[p + "rss_late_mb"] = r.rss_late / r.n;
		state.counters[p + "rss_to_aim"] = r.rss / r.n / rss_aim_mb;
		state.counters[p + "idle_core_share"] = r.idle / r.n;
		state.counters[p + "idle_to_aim"] = r.idle / r.n / idle_aim_share;
		state.counters[p + "gui_core_share"] = r.gui / r.n;
		if (r.n_steps) {
			state.counters[p + "rss_mixer_mb"] = r.rss_mixer / r.n_steps;
			state.counters[p + "mixer_idle_core_share"] = r.idle_mixer / r.n_steps;
			state.counters[p + "mixer_gui_core_share"] = r.gui_mixer / r.n_steps;
			state.counters[p + "rss_playing_mb"] = r.rss_playing / r.n_steps;
			state.counters[p + "rss_playing_late_mb"] = r.rss_playing_late / r.n_steps;
		}
	}
	if (n) {
		state.counters["load"] = load / n;
	}
}
BENCHMARK (BM_ProgramOpensLargeSession)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (3);

BENCHMARK_MAIN ();
