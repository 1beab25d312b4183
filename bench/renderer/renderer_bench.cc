// Rendering cost of zu-zephal at 48 kHz through the built plug-in: 128
// object channels, every one moving (a new place with a ramp every cycle),
// every one rendered binaurally (near mode) as well as to 7.1.4 and the
// fold-down. The counter "realtime" is the fraction of real time used.
#include "signals.h"
#include "zephal_host.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace zephal_test;

namespace {

void BM_MovingObjects(benchmark::State& state)
{
	ZephalHost h;   // no thread option: the caller's thread, one core
	if (!h.ok()) {
		state.SkipWithError("the plug-in did not instantiate");
		return;
	}
	h.activate();
	const uint32_t n = 512;
	std::map<int, std::vector<float>> in;
	for (int c = 0; c < 128; ++c)
		in[c] = noise(n, 1000 + c, 0.1f);
	h.send("ChannelDescription", {{"ChannelTypes", Value::Ints(std::vector<int32_t>(128, 255))},
	                              {"ChannelBedIds", Value::Ints(std::vector<int32_t>(128, 0))}});
	for (int c = 0; c < 128; ++c)
		h.settings({{"Channel", Value::Int(c)}, {"BinauralRenderMode", Value::Int(1)}});
	h.run(n, in);

	uint64_t cycle = 0;
	MetaOptions opt;
	opt.elevation = 1;
	opt.ramp = 1;
	opt.zones = 0;
	for (auto _ : state) {
		state.PauseTiming();
		for (int c = 0; c < 128; ++c) {
			const double a = 2.0 * M_PI * (double)((cycle + 7 * c) % 400) / 400.0;
			h.metadata(0, c, (float)(0.5 + 0.5 * std::cos(a)), (float)(0.5 + 0.5 * std::sin(a)),
			           (float)((c % 4) / 3.0), 0.05f * (c % 3), false, opt);
		}
		state.ResumeTiming();
		h.run(n, in);
		++cycle;
	}
	state.counters["realtime"] =
		benchmark::Counter((double)state.iterations() * n / 48000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MovingObjects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
