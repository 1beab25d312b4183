/* The engine's processing load: 256 mono tracks with gain, pan and meter, through
 * busses to the master, at 48 kHz with 64-sample cycles on the dummy backend.
 * Reports the process time per cycle as a fraction of the cycle period
 * ("load_avg", "load_max"); the aim is under 0.10 on one core. */

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "velmor/audioengine.h"
#include "velmor/dummy_backend.h"
#include "velmor/route.h"
#include "velmor/session.h"
#include "velmor/track.h"
#include "velmor/velmor.h"
#include "velmor/utils.h"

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

} // namespace

static void
BM_Mixer256Tracks (benchmark::State& state)
{
	char tmpl[] = "/tmp/velmor-bench-XXXXXX";
	const std::string dir = mkdtemp (tmpl);
	setenv ("XDG_CONFIG_HOME", (dir + "/config").c_str (), 1);
	setenv ("XDG_CACHE_HOME", (dir + "/cache").c_str (), 1);
	setenv ("XDG_DATA_HOME", (dir + "/data").c_str (), 1);
	VELMOR::init ();
	AudioEngine* engine = AudioEngine::create ();
	engine->set_backend ("None (Dummy)", "PraxelBench");
	DummyBackend* dummy = dynamic_cast<DummyBackend*> (engine->current_backend ().get ());
	dummy->set_device_name ("Sine Wave");
	dummy->set_sample_rate (48000);
	dummy->set_buffer_size (64);
	if (engine->start ()) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	std::unique_ptr<Session> session (new Session (*engine, dir + "/bench", "bench"));

	const int ntracks = (int) state.range (0);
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
	wait_cycles (dummy, 200);

	const double period_us = engine->usecs_per_cycle ();
	double sum_avg = 0, worst = 0, best = 1e9;
	int n = 0;
	for (auto _ : state) {
		engine->reset_dsp_stats ();
		wait_cycles (dummy, 375); /* half a second */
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

	session.reset ();
	engine->stop ();
	AudioEngine::destroy ();
	VELMOR::cleanup ();
	remove_directory (dir);
}

BENCHMARK (BM_Mixer256Tracks)->Arg (64)->Arg (256)->UseManualTime ()->Iterations (10)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
