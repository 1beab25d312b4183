/* The real-time analyser: what the process thread pays per route and cycle
 * for the analysis tap (a stereo route's channels copied into its rings, a
 * cycle of 256 frames), and what the GUI pays per second of audio to turn
 * eight stereo routes into spectra (the manager's drain: 48 kHz, 8192-point
 * transforms every 2048 samples per channel). */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "velmor/dsp/perceptual_analyzer.h"
#include "velmor/mixer/analysis_tap.h"
#include "velmor/process/buffer.h"
#include "velmor/process/chan_count.h"

using namespace VELMOR;
using VELMOR::DSP::PerceptualAnalyzer;

namespace {

const int rate = 48000;
const int cycle = 256;

void
fill_tone (BufferSet& bufs, uint32_t channels)
{
	for (uint32_t c = 0; c < channels; ++c) {
		Sample* d = bufs.get_audio (c).data ();
		for (int i = 0; i < cycle; ++i) {
			d[i] = 0.5f * sinf (2.f * (float) M_PI * 1000.f * i / rate);
		}
	}
}

} // namespace

/* One stereo route's tap in one cycle; the rings are emptied now and then,
 * as the GUI does every 40 ms, so that every write copies. */
static void
BM_TapPerRoutePerCycle (benchmark::State& state)
{
	BufferSet bufs;
	bufs.ensure_buffers (DataType::AUDIO, 2, cycle);
	bufs.set_count (ChanCount (DataType::AUDIO, 2));
	fill_tone (bufs, 2);
	AnalysisTap tap;
	auto rings = std::make_shared<AnalysisTap::Rings> ();
	for (int c = 0; c < 2; ++c) {
		rings->push_back (std::make_shared<AnalysisTap::Ring> (rate));
	}
	tap.set_rings (rings);
	tap.set_active (true);
	int n = 0;
	for (auto _ : state) {
		tap.write (bufs, cycle);
		if (++n == 8) {
			state.PauseTiming ();
			for (auto const& r : *rings) {
				r->increment_read_idx (r->read_space ());
			}
			n = 0;
			state.ResumeTiming ();
		}
	}
	state.SetLabel ("stereo route, 256 frames");
}
BENCHMARK (BM_TapPerRoutePerCycle);

/* An inactive tap costs a flag test. */
static void
BM_TapInactivePerRoutePerCycle (benchmark::State& state)
{
	BufferSet bufs;
	bufs.ensure_buffers (DataType::AUDIO, 2, cycle);
	bufs.set_count (ChanCount (DataType::AUDIO, 2));
	AnalysisTap tap;
	for (auto _ : state) {
		tap.write (bufs, cycle);
		benchmark::ClobberMemory ();
	}
}
BENCHMARK (BM_TapInactivePerRoutePerCycle);

/* One second of audio of eight stereo routes through their analysers, as
 * the manager's 40 ms drain does it: the time per iteration is the share of
 * a core the analysis takes (1 s of time = the whole core). */
static void
BM_EightStereoRoutesOneSecond (benchmark::State& state)
{
	const int fft = 8192, step = fft / 4, channels = 16;
	std::vector<std::unique_ptr<PerceptualAnalyzer>> an;
	for (int c = 0; c < channels; ++c) {
		an.emplace_back (new PerceptualAnalyzer (rate, fft));
		an.back ()->set_speed (PerceptualAnalyzer::Moderate);
		an.back ()->set_wfact (PerceptualAnalyzer::Medium);
	}
	std::vector<float> tone (step);
	for (int i = 0; i < step; ++i) {
		tone[i] = 0.5f * sinf (2.f * (float) M_PI * 1000.f * i / rate);
	}
	int offset = 0;
	int const steps_per_second = rate / step; /* 23 steps of 2048 */
	for (auto _ : state) {
		for (int s = 0; s < steps_per_second; ++s) {
			for (auto& a : an) {
				std::copy (tone.begin (), tone.end (), a->input_buffer () + offset);
				a->process (step, PerceptualAnalyzer::ProcessFull);
			}
			offset = (offset + step) % fft;
		}
		/* and what the window reads of them at each redraw (25 a second) */
		float sum = 0;
		for (int r = 0; r < 25; ++r) {
			for (auto& a : an) {
				for (uint32_t b = 0; b < PerceptualAnalyzer::n_bins; ++b) {
					sum += a->power_at_bin (b, 1.f, true);
				}
			}
		}
		benchmark::DoNotOptimize (sum);
	}
	state.SetLabel ("16 channels; time per iteration = share of one core");
}
BENCHMARK (BM_EightStereoRoutesOneSecond)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN ();
