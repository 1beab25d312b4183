/* The engine's processing load: 256 mono tracks with gain, pan and meter, through
 * busses to the master, at 48 kHz with 64-sample cycles on the dummy backend.
 * Reports the process time per cycle as a fraction of the cycle period
 * ("load_avg", "load_max"); the aim is under 0.10 on one core. */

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

#include "bench_engine.h"

using namespace VELMOR;

namespace {

void
wait_cycles (DummyBackend* d, uint64_t n)
{
	const uint64_t target = d->cycle_count () + n;
	while (d->cycle_count () < target) {
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}
}

/* The engine and a session of `ntracks` mono tracks with gain, pan and meter, each
 * sent to one of eight stereo busses, the busses to the master. */
struct MixerSetup : BenchEngine {
	bool
	start (int ntracks)
	{
		if (!start_engine (64)) {
			return false;
		}
		const int nbusses = 8;
		RouteList busses = session->new_audio_route (2, 2, nullptr, nbusses, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
		std::vector<std::shared_ptr<Route>> bv (busses.begin (), busses.end ());
		AudioTrackList tracks = session->new_audio_track (1, 2, nullptr, ntracks, "T", PresentationInfo::max_order);
		int i = 0;
		for (auto const& t : tracks) {
			/* each track to its bus instead of the master */
			std::shared_ptr<Route> bus = bv[i % nbusses];
			t->output ()->disconnect (nullptr);
			t->output ()->audio (0)->connect (bus->input ()->audio (0)->full_name ());
			t->output ()->audio (1)->connect (bus->input ()->audio (1)->full_name ());
			t->gain_control ()->set_value (dB_to_coefficient (-12.f), ZELT::Controllable::NoGroup);
			t->pan_azimuth_control ()->set_value ((i % 11) / 10.0, ZELT::Controllable::NoGroup);
			++i;
		}
		session->resort_routes ();
		/* one core: the routes on the process thread alone */
		session->set_process_threads (1);
		wait_cycles (dummy, 200);
		return true;
	}
};

} // namespace

/* The backend's own real-time thread runs the cycles; the engine's DSP statistics give
 * the time per cycle. */
static void
BM_Mixer256Tracks (benchmark::State& state)
{
	MixerSetup m;
	if (!m.start ((int) state.range (0))) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	AudioEngine* engine = m.engine;

	const double period_us = engine->usecs_per_cycle ();
	double sum_avg = 0, worst = 0, best = 1e9;
	int n = 0;
	for (auto _ : state) {
		engine->reset_dsp_stats ();
		wait_cycles (m.dummy, 375); /* half a second */
		double mn, avg, mx;
		engine->get_dsp_stats (mn, avg, mx);
		state.SetIterationTime (avg * 1e-6);
		sum_avg += avg;
		worst = std::max (worst, mx);
		best = std::min (best, mn);
		++n;
	}
	state.counters["load_avg"] = n ? (sum_avg / n) / period_us : 0;
	state.counters["load_max"] = worst / period_us;
	state.counters["load_min"] = best / period_us;
	state.counters["period_us"] = period_us;
	state.counters["xruns"] = engine->xrun_count ();
}

/* The same work with the cycles run back to back in this thread (the backend's thread
 * stands by): the time per cycle without scheduling noise. "load_cpu" counts only the
 * CPU time this thread got, which is what matters on a loaded machine. */
static void
BM_Mixer256TracksDirect (benchmark::State& state)
{
	MixerSetup m;
	if (!m.start ((int) state.range (0))) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	m.dummy->set_manual_cycles (true);
	for (int k = 0; k < 200; ++k) {
		m.dummy->run_cycle ();
	}
	time_manual_cycles (state, m, 375);
}

BENCHMARK (BM_Mixer256Tracks)->Arg (64)->Arg (256)->UseManualTime ()->Iterations (10)->Unit (benchmark::kMicrosecond);

BENCHMARK (BM_Mixer256TracksDirect)->Arg (64)->Arg (256)->UseManualTime ()->Iterations (20)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
