/* The region filters' own work on ten seconds of 48 kHz material: the
 * alternative stretcher by 1.5 (stereo), and onset detection (mono) with our
 * own detector and with the Vamp plug-in where it is installed. Reports how
 * many times faster than real time each runs ("realtime_ratio"); the aim is
 * above 20, so a typical region is processed in well under a second. */

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "velmor/edit/sp_stretch.h"
#include "velmor/edit/transient_detector.h"

using namespace VELMOR;

namespace {

const int rate = 48000;

/* a chord with a drum-like hit every half second */
std::vector<float>
material (size_t n, unsigned seed)
{
	std::vector<float> v (n);
	uint32_t s = seed;
	for (size_t i = 0; i < n; ++i) {
		s = s * 1664525u + 1013904223u;
		const double t = (double) i / rate;
		const double hit = std::exp (-(double) (i % (rate / 2)) / 800.0);
		v[i] = (float) (0.2 * std::sin (2 * M_PI * 220 * t) + 0.15 * std::sin (2 * M_PI * 277 * t) + 0.4 * hit * ((double) (s >> 8) / (1 << 24) - 0.5));
	}
	return v;
}

void
BM_AlternativeStretch (benchmark::State& state)
{
	const size_t n = 10 * rate;
	const std::vector<std::vector<float>> in { material (n, 1), material (n, 2) };
	std::vector<std::vector<float>> out;
	for (auto _ : state) {
		SPStretch::stretch (in, 1.5, out, nullptr);
		benchmark::DoNotOptimize (out.data ());
	}
	state.counters["realtime_ratio"] = benchmark::Counter (10.0 * state.iterations (), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_AlternativeStretch)->Unit (benchmark::kMillisecond);

void
BM_Onsets (benchmark::State& state)
{
	const std::vector<float> in = material (10 * rate, 3);
	TransientDetector td (rate);
	td.set_use_vamp (state.range (0) == 1);
	for (auto _ : state) {
		std::vector<samplepos_t> found = td.detect (in);
		benchmark::DoNotOptimize (found.data ());
	}
	if (state.range (0) == 1 && !td.used_vamp ()) {
		state.SkipWithError ("no Vamp plug-in library installed");
		return;
	}
	state.counters["realtime_ratio"] = benchmark::Counter (10.0 * state.iterations (), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_Onsets)->Arg (0)->Arg (1)->ArgName ("vamp")->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN ();
