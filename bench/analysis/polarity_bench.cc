/* Polarity analysis: gathering a long multichannel signal, and the cost of
 * each polarity search as the channel count grows. */
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "polarity_optimization.h"

using namespace PolarityOptimization;

namespace {

// Every channel is the same noise scaled by its own gain from [-1, 1), plus up to 0.1 of noise of
// its own. A negative gain gives an inverted channel, so the searches meet opposite polarities.
// The seed is fixed and channels are drawn in order, so the first ones stay the same when n grows.
std::vector<std::vector<float>> make_channels (size_t n, size_t frames)
{
	std::mt19937 rng (1);
	std::uniform_real_distribution<float> d (-1.f, 1.f);
	std::vector<float> src (frames);
	for (auto& s : src) {
		s = d (rng);
	}
	std::vector<std::vector<float>> ch (n, std::vector<float> (frames));
	for (size_t i = 0; i < n; ++i) {
		const float g = d (rng);
		for (size_t t = 0; t < frames; ++t) {
			ch[i][t] = g * src[t] + 0.1f * d (rng);
		}
	}
	return ch;
}

CorrSimple gathered (size_t n)
{
	auto ch = make_channels (n, 4096);
	std::vector<const float*> ptrs;
	for (auto& c : ch) {
		ptrs.push_back (c.data ());
	}
	CorrSimple c;
	c.init (n);
	c.process (4096, ptrs.data ());
	return c;
}

} // namespace

/* 64 channels, 60 s at 48 kHz, in blocks of 1024 frames. */
static void BM_Gather64ChannelsOneMinute (benchmark::State& state)
{
	const size_t n = 64, block = 1024, frames = 60 * 48000;
	auto ch = make_channels (n, block);
	std::vector<const float*> ptrs;
	for (auto& c : ch) {
		ptrs.push_back (c.data ());
	}
	for (auto _ : state) {
		CorrSimple c;
		c.init (n);
		// The same 1024 frames go in each time, so no signal is made in the timed loop. 2,880,000
		// / 1024 is 2812.5, so there are 2813 calls, the last one a full block too.
		for (size_t done = 0; done < frames; done += block) {
			c.process (block, ptrs.data ());
		}
		benchmark::DoNotOptimize (c.matrix ().data ());
	}
	// The rate is 60 s times the iterations over the time they took: 0.5 s an iteration reads as
	// 120.
	state.counters["x_realtime"] = benchmark::Counter (60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_Gather64ChannelsOneMinute)->Unit (benchmark::kMillisecond);

static void BM_FlipFast (benchmark::State& state)
{
	CorrSimple c = gathered (state.range (0));
	for (auto _ : state) {
		// Built anew each time, so that init is timed along with compute.
		FlipFast f;
		f.init (c);
		f.compute (c);
		benchmark::DoNotOptimize (f.polarities ().data ());
	}
	state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_FlipFast)->RangeMultiplier (2)->Range (2, 512)->Complexity (benchmark::oNCubed);

static void BM_FlipSimple (benchmark::State& state)
{
	CorrSimple c = gathered (state.range (0));
	for (auto _ : state) {
		FlipSimple f;
		f.init (c);
		f.compute (c);
		benchmark::DoNotOptimize (f.polarities ().data ());
	}
}
BENCHMARK (BM_FlipSimple)->DenseRange (2, 20, 2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN ();
