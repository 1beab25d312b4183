/* The export report of a 10-minute stereo file: the engine's analysis of
 * the file as an export runs it (levels, loudness, waveform columns and the
 * spectrogram, blocks of 4096 frames), and the report built from that
 * analysis (every image of its page drawn, the widgets made). Needs an X
 * display (run under xvfb-run). */

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "../gui_bench.h"

#include "audiographer/analyser.h"

#include "export/export_report.h"

namespace {

const int rate = 48000;
const int64_t frames = (int64_t) rate * 600;

/* a tone that swells and fades, with some noise, in both channels */
void
fill (std::vector<float>& buf, int64_t at, int64_t n)
{
	uint32_t r = 12345u + (uint32_t) at;
	for (int64_t i = 0; i < n; ++i) {
		double const t = (double) (at + i) / rate;
		r = r * 1664525u + 1013904223u;
		float const noise = ((r >> 9) / 8388608.f - 1.f) * 0.02f;
		float const v = (float) (0.3 * (1.0 + sin (t * 0.1)) * sin (2 * M_PI * 440 * t)) + noise;
		buf[2 * i] = v;
		buf[2 * i + 1] = 0.8f * v;
	}
}

VELMOR::ExportAnalysisPtr
analyse ()
{
	AudioGrapher::Analyser a (rate, 2, frames);
	std::vector<float> buf (2 * 4096);
	for (int64_t at = 0; at < frames; at += 4096) {
		int64_t const n = std::min<int64_t> (4096, frames - at);
		fill (buf, at, n);
		a.process (buf.data (), n);
	}
	return a.result ();
}

} // namespace

static void
BM_AnalyseTenMinuteStereo (benchmark::State& state)
{
	for (auto _ : state) {
		VELMOR::ExportAnalysisPtr p = analyse ();
		benchmark::DoNotOptimize (p);
	}
}
BENCHMARK (BM_AnalyseTenMinuteStereo)->Unit (benchmark::kMillisecond)->Iterations (2);

static void
BM_ReportOfTenMinuteStereo (benchmark::State& state)
{
	ExportReport::AnalysisResults r;
	r["ten minutes"] = analyse ();
	for (auto _ : state) {
		auto const t0 = std::chrono::steady_clock::now ();
		ExportReport rep ("Export Report/Analysis", r);
		auto const t1 = std::chrono::steady_clock::now ();
		state.SetIterationTime (std::chrono::duration<double> (t1 - t0).count ());
		if (rep.rows ().size () != 1) {
			state.SkipWithError ("no page");
		}
	}
}
BENCHMARK (BM_ReportOfTenMinuteStereo)->UseManualTime ()->Unit (benchmark::kMillisecond)->Iterations (5);

int
main (int argc, char** argv)
{
	return gui_bench::run_gui_benchmarks (argc, argv);
}
