/* The console strip's cost: tracks that each carry the full console strip (input
 * drive, denoiser, gate, EQ, compressor, de-esser, all switched in), sent to the
 * master, at 48 kHz with 128-sample cycles on the dummy backend, the cycles run
 * back to back in this thread ("one thread": the routes all on this thread; "all
 * cores": the routes along their graph on as many process threads as the machine
 * has cores, this one included). Reports the process time per cycle as a fraction
 * of the cycle period ("load_avg" by the clock, which is what counts with several
 * threads; "load_cpu": CPU time of this thread). The aim is 512 such tracks in real
 * time (load_avg below 1) on all cores.
 *
 * BM_PluginScan: a full scan of the plug-ins (the build tree's LADSPA library and
 * the LV2 bundles of the build tree and of the system); aim under 2 s.
 *
 * The strips' library and bundles come from the build tree: run from the build
 * folder (or set LADSPA_PATH and LV2_PATH). */

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/util/velmor.h"
#include "velmor/util/utils.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin_manager.h"

#include "bench_engine.h"

using namespace VELMOR;

namespace {

void
point_at_build_tree ()
{
	/* the benchmark runs from build/bench: the plug-ins are in build/plugins */
	if (!getenv ("LADSPA_PATH")) {
		setenv ("LADSPA_PATH", PRAXEL_BENCH_LADSPA_DIR, 1);
	}
	if (!getenv ("LV2_PATH")) {
		setenv ("LV2_PATH", PRAXEL_BENCH_LV2_DIR ":/usr/lib/lv2", 1);
	}
}

struct StripSetup : BenchEngine {
	bool
	start (int ntracks, bool strips_in, uint32_t threads)
	{
		point_at_build_tree ();
		if (!start_engine (128)) {
			return false;
		}
		AudioTrackList tracks = session->new_audio_track (1, 2, nullptr, ntracks, "T", PresentationInfo::max_order);
		int i = 0;
		for (auto const& t : tracks) {
			if (!t->channel_strip () || t->channel_strip ()->empty ()) {
				return false;
			}
			if (strips_in) {
				/* every section switched in, as on a console that is in use */
				for (int id : { 0, 14, 26, 41, 51 }) {
					if (auto c = t->strip_control (id, 0)) c->set_value (1, ZELT::Controllable::NoGroup);
				}
				if (auto c = t->strip_control (13, 0)) c->set_value (1, ZELT::Controllable::NoGroup);
				if (auto c = t->strip_control (16, 0)) c->set_value (-20, ZELT::Controllable::NoGroup);
			}
			t->gain_control ()->set_value (dB_to_coefficient (-18.f), ZELT::Controllable::NoGroup);
			t->pan_azimuth_control ()->set_value ((i % 11) / 10.0, ZELT::Controllable::NoGroup);
			++i;
		}
		session->resort_routes ();
		session->set_process_threads (threads);
		dummy->set_manual_cycles (true);
		for (int k = 0; k < 400; ++k) {
			dummy->run_cycle ();
		}
		return true;
	}
};

void
run_strip_bench (benchmark::State& state, bool strips_in, uint32_t threads)
{
	StripSetup m;
	if (!m.start ((int) state.range (0), strips_in, threads)) {
		state.SkipWithError ("the engine did not start or the console strips are missing (LADSPA_PATH)");
		return;
	}
	state.counters["threads"] = m.session->process_threads ();
	time_manual_cycles (state, m, 375);
}

uint32_t
all_cores ()
{
	return std::max (1u, std::thread::hardware_concurrency ());
}

} // namespace

static void
BM_ConsoleStripTracksOneThread (benchmark::State& state)
{
	run_strip_bench (state, true, 1);
}

/* the second argument: how many process threads (0: one per core) */
static void
BM_ConsoleStripTracksAllCores (benchmark::State& state)
{
	run_strip_bench (state, true, state.range (1) > 0 ? (uint32_t) state.range (1) : all_cores ());
}

/* the same tracks with the strips at rest (every section switched out) */
static void
BM_ConsoleStripTracksAtRestOneThread (benchmark::State& state)
{
	run_strip_bench (state, false, 1);
}

static void
BM_PluginScan (benchmark::State& state)
{
	char tmpl[] = "/tmp/velmor-scan-bench-XXXXXX";
	const std::string dir = mkdtemp (tmpl);
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	point_at_build_tree ();
	PluginManager& pm = PluginManager::instance ();
	size_t found = 0;
	for (auto _ : state) {
		pm.reset ();
		const auto t0 = std::chrono::steady_clock::now ();
		pm.refresh (false);
		state.SetIterationTime (ms_since (t0) / 1000.0);
		found = pm.ladspa_plugin_info ().size () + pm.lv2_plugin_info ().size ();
	}
	state.counters["plugins"] = (double) found;
	pm.reset ();
	remove_directory (dir);
}

/* (16 tracks: small enough to run under callgrind, whose instruction counts per
 * cycle are steady where the clock of a shared machine is not:
 *   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='VELMOR::Session::process(*'
 *   velmor_strip_bench --benchmark_filter='OneThread/16/') */
BENCHMARK (BM_ConsoleStripTracksOneThread)->Arg (128)->Arg (16)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConsoleStripTracksAllCores)->Args ({ 128, 4 })->Args ({ 128, 8 })->Args ({ 128, 0 })->Args ({ 512, 0 })->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ConsoleStripTracksAtRestOneThread)->Arg (128)->UseManualTime ()->Iterations (5)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PluginScan)->UseManualTime ()->Iterations (3)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
