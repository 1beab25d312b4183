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

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include <glib.h>
#include <glibmm/miscutils.h>

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"

#include "common/program_fixture.h"
#include "large_session.h"

namespace {

const int n_tracks = 128;
const int regions_per_track = 40;
const double open_aim_ms = 2000;
const double rss_aim_mb = 400;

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

/* the session made and saved once, then closed */
bool
setup ()
{
	if (!folder.empty ()) {
		return true;
	}
	VELMOR::Session* session = nullptr;
	VELMOR::SourceList sources;
	VELMOR::AudioTrackList tracks;
	if (!editor_bench::start_large_session ("praxel-open-bench", 2.0, n_tracks, home, app, session, sources, tracks)) {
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

BENCHMARK_MAIN ();
