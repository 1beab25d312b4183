#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/dsp/perceptual_analyzer.h"

using VELMOR::DSP::PerceptualAnalyzer;

namespace {

const double rate = 48000;

/* feeds n samples of amplitude a at f Hz (a = 0: silence) in steps of a quarter FFT */
void
feed (PerceptualAnalyzer& pa, double f, float a, int n, long& phase)
{
	int const size = pa.fft_size ();
	int const step = size / 4;
	for (int done = 0; done < n; done += step) {
		/* the analyser's own write position: its count of samples, as phase is */
		int const offset = (int) (phase % size);
		float* in = pa.input_buffer ();
		for (int i = 0; i < step; ++i) {
			in[(offset + i) % size] = a * (float) sin (2 * M_PI * f * (phase + i) / rate);
		}
		phase += step;
		pa.process (step, PerceptualAnalyzer::ProcessFull);
	}
}

uint32_t
loudest_bin (PerceptualAnalyzer const& pa)
{
	uint32_t best = 0;
	for (uint32_t i = 1; i < PerceptualAnalyzer::n_bins; ++i) {
		if (pa.power_at_bin (i, 1.f, true) > pa.power_at_bin (best, 1.f, true)) {
			best = i;
		}
	}
	return best;
}

} // namespace

/* The window draws bins 0 to 512 whatever the settings: every one must be a
 * frequency of the audible range, ascending, with a finite level. */
TEST (PerceptualAnalyzer, EveryBinIsValidForEverySpeedAndWarp)
{
	for (double r : { 44100.0, 48000.0, 96000.0 }) {
		PerceptualAnalyzer pa (r, r > 64000 ? 16384 : 8192);
		for (int w = 0; w <= 2; ++w) {
			for (int s = 0; s <= 4; ++s) {
				pa.set_wfact ((PerceptualAnalyzer::Warp) w);
				pa.set_speed ((PerceptualAnalyzer::Speed) s);
				long phase = 0;
				feed (pa, 440, 0.5f, pa.fft_size (), phase);
				float prev = 0;
				for (uint32_t i = 0; i < PerceptualAnalyzer::n_bins; ++i) {
					float const f = pa.freq_at_bin (i);
					ASSERT_GT (f, prev) << "rate " << r << " warp " << w << " bin " << i;
					ASSERT_TRUE (std::isfinite (pa.power_at_bin (i, 1.f, true)));
					prev = f;
				}
				EXPECT_GE (pa.freq_at_bin (0), 15.f);
				EXPECT_LT (pa.freq_at_bin (0), 20.f);
				EXPECT_GT (pa.freq_at_bin (512), 20000.f);
				EXPECT_LE (pa.freq_at_bin (512), 22000.f);
			}
		}
	}
}

/* A sine shows in the band of its frequency at its power (amplitude 0.5:
 * 0.125, -9 dB), whatever the warp. */
TEST (PerceptualAnalyzer, SineShowsAtItsFrequencyAndPower)
{
	for (int w = 0; w <= 2; ++w) {
		for (double f : { 60.0, 440.0, 1000.0, 5000.0, 15000.0 }) {
			PerceptualAnalyzer pa (rate, 8192);
			pa.set_wfact ((PerceptualAnalyzer::Warp) w);
			long phase = 0;
			feed (pa, f, 0.5f, 4 * 8192, phase);
			uint32_t const b = loudest_bin (pa);
			EXPECT_NEAR (pa.freq_at_bin (b), f, f * 0.04 + 3) << "warp " << w;
			EXPECT_NEAR (pa.power_at_bin (b, 1.f, true), -9.03f, 1.5f) << "warp " << w << " f " << f;
			/* two octaves away there is nothing of it */
			for (uint32_t i = 0; i < PerceptualAnalyzer::n_bins; ++i) {
				float const fi = pa.freq_at_bin (i);
				if (fi > f * 4 || fi < f / 4) {
					ASSERT_LT (pa.power_at_bin (i, 1.f, true), -60.f) << "warp " << w << " f " << f << " at " << fi;
				}
			}
			/* the gain scales the reading */
			EXPECT_NEAR (pa.power_at_bin (b, 2.f, true) - pa.power_at_bin (b, 1.f, true), 6.02f, 0.01f);
		}
	}
}

/* After the signal stops, the bands fall back at the speed's rate. */
TEST (PerceptualAnalyzer, LevelsFallAtTheChosenSpeed)
{
	struct Case {
		PerceptualAnalyzer::Speed speed;
		float min_drop, max_drop; /* dB, half a second after the tone ended */
	} const cases[] = {
		{ PerceptualAnalyzer::Fast, 44.f, 52.f },
		{ PerceptualAnalyzer::Moderate, 21.f, 27.f },
		{ PerceptualAnalyzer::Slow, 1.5f, 4.f },
		{ PerceptualAnalyzer::Noise, 0.5f, 4.f },
	};
	{
		/* rapid holds nothing: once the tone has left the window, nothing is left */
		PerceptualAnalyzer pa (rate, 8192);
		pa.set_speed (PerceptualAnalyzer::Rapid);
		long phase = 0;
		feed (pa, 1000, 0.5f, 48000, phase);
		uint32_t const b = loudest_bin (pa);
		EXPECT_GT (pa.power_at_bin (b, 1.f, true), -12.f);
		feed (pa, 1000, 0.f, 8192, phase);
		EXPECT_LT (pa.power_at_bin (b, 1.f, true), -150.f);
	}
	for (auto const& c : cases) {
		PerceptualAnalyzer pa (rate, 8192);
		pa.set_speed (c.speed);
		long phase = 0;
		feed (pa, 1000, 0.5f, 48000 * 6, phase);
		uint32_t const b = loudest_bin (pa);
		float const before = pa.power_at_bin (b, 1.f, true);
		/* the window empties of the tone within one FFT length; the fall counts from there */
		feed (pa, 1000, 0.f, 8192, phase);
		float const start = pa.power_at_bin (b, 1.f, true);
		feed (pa, 1000, 0.f, 24000, phase);
		float const drop = start - pa.power_at_bin (b, 1.f, true);
		EXPECT_GE (drop, c.min_drop) << "speed " << c.speed;
		EXPECT_LE (drop, c.max_drop) << "speed " << c.speed;
		EXPECT_GT (before, -12.f) << "speed " << c.speed;
	}
}

TEST (PerceptualAnalyzer, ResetStartsFromSilence)
{
	PerceptualAnalyzer pa (rate, 8192);
	pa.set_speed (PerceptualAnalyzer::Slow);
	long phase = 0;
	feed (pa, 1000, 0.5f, 4 * 8192, phase);
	EXPECT_TRUE (pa.new_output ());
	pa.reset ();
	EXPECT_FALSE (pa.new_output ());
	for (uint32_t i = 0; i < PerceptualAnalyzer::n_bins; ++i) {
		ASSERT_LE (pa.power_at_bin (i), -150.f);
	}
	/* and a step of silence keeps it there */
	pa.process (2048, PerceptualAnalyzer::ProcessFull);
	EXPECT_TRUE (pa.new_output ());
	EXPECT_LE (pa.power_at_bin (loudest_bin (pa)), -150.f);
}
