/* The export's true peak: the meter of its analysis and the limiter of its
 * "limit to" normalising, over ten seconds of a loud stereo master (filtered
 * noise whose peaks reach the ceiling), as the export hands them blocks of
 * 8192 frames. Aim: a 5-minute master measured in well under a second and
 * limited in under 2 s a pass (the export makes up to four passes). */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "audiographer/limiter.h"
#include "audiographer/true_peak.h"

namespace {

const int rate = 48000;
const size_t frames = 10 * rate;

std::vector<float> const&
master ()
{
	static std::vector<float> x;
	if (x.empty ()) {
		std::mt19937 rng (1770);
		std::normal_distribution<float> g (0.f, 0.3f);
		float l = 0, r = 0;
		x.resize (frames * 2);
		for (size_t i = 0; i < frames; ++i) {
			l = 0.7f * l + 0.3f * g (rng);
			r = 0.7f * r + 0.3f * g (rng);
			x[2 * i] = l;
			x[2 * i + 1] = r;
		}
	}
	return x;
}

} // namespace

static void
BM_TruePeakMeterTenSecondsStereo (benchmark::State& state)
{
	std::vector<float> const& x = master ();
	for (auto _ : state) {
		AudioGrapher::TruePeakMeter m (2, (float) rate);
		for (size_t i = 0; i < frames; i += 8192) {
			m.process (x.data () + 2 * i, std::min<size_t> (8192, frames - i));
		}
		m.finish ();
		benchmark::DoNotOptimize (m.peak ());
	}
	state.SetLabel ("4x, 64 taps");
}
BENCHMARK (BM_TruePeakMeterTenSecondsStereo)->Unit (benchmark::kMillisecond);

static void
BM_TruePeakLimiterTenSecondsStereo (benchmark::State& state)
{
	std::vector<float> const& x = master ();
	std::vector<float> out;
	out.reserve (2 * 8192 + 4096);
	for (auto _ : state) {
		AudioGrapher::TruePeakLimiter l (2, (float) rate, -6.f);
		for (size_t i = 0; i < frames; i += 8192) {
			out.clear ();
			l.process (x.data () + 2 * i, std::min<size_t> (8192, frames - i), out);
		}
		out.clear ();
		l.flush (out);
		benchmark::DoNotOptimize (out.data ());
	}
	state.SetLabel ("8x, ceiling -6 dBTP");
}
BENCHMARK (BM_TruePeakLimiterTenSecondsStereo)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
