/* Clip launching's process cost: 64 cue tracks, each playing a clip of row
 * A, at 48 kHz with 128-sample cycles on the dummy backend (cycles run back
 * to back in this thread). "launch_load" is the time of the cycle that
 * launches all of row B at once (each track's clip handing over to the
 * next) as a fraction of the period, "steady_load" that of a cycle of 64
 * clips playing. The aim: the launching cycle takes at most a quarter of
 * the period ("launch_load" at most "aim_launch_load", 0.25). */

#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "velmor/cues/trigger.h"
#include "velmor/mixer/track.h"

#include "bench_engine.h"
#include "mono_wav.h"

using namespace VELMOR;

namespace {

/* a mono clip of a few seconds, at one level */
std::string
clip_file (std::string const& dir, float level)
{
	const std::string path = dir + "/clip" + std::to_string ((int) (level * 100)) + ".wav";
	cue_bench::write_mono_wav (path, 48000 * 8, [level] (uint32_t) { return level; });
	return path;
}

double
timed_cycle (DummyBackend* d)
{
	const auto t0 = std::chrono::steady_clock::now ();
	d->run_cycle ();
	return std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now () - t0).count ();
}

} // namespace

static void
BM_LaunchAFullRow (benchmark::State& state)
{
	BenchEngine e;
	if (!e.start_engine (128, "Silence")) {
		state.SkipWithError ("the engine did not start");
		return;
	}
	const int ntracks = (int) state.range (0);
	AudioTrackList tracks = e.session->new_audio_track (1, 2, nullptr, ntracks, "Cue", PresentationInfo::max_order, Normal, false, true);
	const std::string a = clip_file (e.dir, 0.1f), b = clip_file (e.dir, 0.2f);
	for (auto const& t : tracks) {
		t->triggerbox ()->set_from_path (0, a);
		t->triggerbox ()->set_from_path (1, b);
		for (uint32_t s : { 0u, 1u }) {
			/* at once: the launch is the next cycle */
			t->triggerbox ()->trigger (s)->set_quantization (Temporal::BBT_Offset (-1, 0, 0));
		}
	}
	e.session->set_process_threads (1);
	e.dummy->set_manual_cycles (true);
	for (int k = 0; k < 50; ++k) {
		e.dummy->run_cycle ();
	}
	e.session->request_roll ();
	for (int k = 0; k < 50; ++k) {
		e.dummy->run_cycle ();
	}
	const double period_us = e.engine->usecs_per_cycle ();
	double launch = 0, steady = 0;
	int n = 0, row = 0;
	for (auto _ : state) {
		e.session->trigger_cue_row (row);
		row = 1 - row;
		const double l = timed_cycle (e.dummy);
		double s = 0;
		for (int k = 0; k < 8; ++k) {
			s += timed_cycle (e.dummy);
		}
		state.SetIterationTime (l * 1e-6);
		launch += l;
		steady += s / 8;
		++n;
	}
	state.counters["launch_load"] = n ? launch / n / period_us : 0;
	state.counters["steady_load"] = n ? steady / n / period_us : 0;
	state.counters["period_us"] = period_us;
	state.counters["aim_launch_load"] = 0.25;
}

BENCHMARK (BM_LaunchAFullRow)->Arg (64)->UseManualTime ()->Iterations (50)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
