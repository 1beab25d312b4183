// Channel pre stage, tape input stages and the pan/amp/sum stage.
#include "host.h"

#include <gtest/gtest.h>

using namespace testhost;

// Covers the stage switched off, where input is only cleaned and limited in level, then switched
// on through the port named "hidden", where the wave's shape must change.
TEST (ChannelPre, OffPassesSanitisedInputOnSaturates)
{
	Plugin off (9300, 48000, false, true);
	std::vector<float> x = sine (440.0, 48000, 4800, 0.5);
	// One bad sample and two oversized ones, side by side: the checks below want 0 for the NaN and
	// the ±20 values held at ±10, with the sine after them untouched.
	x[10] = NAN;
	x[11] = 20.0f;
	x[12] = -20.0f;
	auto y = off.process ({x});
	// (plus the shared noise, which is at most 1e-8)
	EXPECT_NEAR (y[0][10], 0.0f, 1e-8);
	EXPECT_NEAR (y[0][11], 10.0f, 1e-6);
	EXPECT_NEAR (y[0][12], -10.0f, 1e-6);
	EXPECT_NEAR (y[0][100], x[100], 1e-7);

	for (float mode : {0.9f, 1.0f, 2.0f}) {
		Plugin on (9300, 48000, false, true);
		on.set ("hidden", mode);
		// Two seconds of input, measured over the second one only, so the stage's start-up does
		// not count.
		auto s = sine (1000.0, 48000, 48000 * 2, 1.0);
		auto ys = on.process ({s});
		const double pk = peak (ys[0], 48000, 96000);
		if (mode < 1.0f) {
			EXPECT_NEAR (ys[0][50000], s[50000], 1e-7); // truncated to 0: off
		} else {
			EXPECT_LT (pk, 1.0) << mode;
			EXPECT_GT (pk, 0.2) << mode;
			// the clipper adds harmonics: the output is no longer a scaled sine
			double err = 0;
			// k is the gain that best explains the output's level. With it divided out, a stage
			// that only changed the volume would leave err near 0.
			const double k = rms (ys[0], 48000, 96000) / rms (s, 48000, 96000);
			for (size_t i = 48000; i < 96000; ++i) err = std::max (err, std::fabs (ys[0][i] - k * s[i]));
			EXPECT_GT (err, 0.01) << mode;
		}
	}
}

TEST (ChannelPre, SwitchingOffRampsBackToTheDryPath)
{
	Plugin p (9300, 48000, false, true);
	p.set ("hidden", 1.0f);
	auto s = sine (1000.0, 48000, 48000, 0.5);
	// This output is dropped; the run is there to bring the stage fully on, so that switching it
	// off has something to ramp down from. 48000 samples hold 1000 whole cycles, so the next sine
	// joins without a step.
	p.process ({s});
	p.set ("hidden", 0.0f);
	auto y = p.process ({sine (1000.0, 48000, 48000 * 2, 0.5)});
	auto x2 = sine (1000.0, 48000, 48000 * 2, 0.5);
	// after the bias ramp (about 0.5 s) and the cross-fade the output is dry
	for (size_t i = 48000 + 24000; i < 96000; ++i) ASSERT_NEAR (y[0][i], x2[i], 1e-4);
}

TEST (TapeStage, ColourZeroIsLinearAtAnyDrive)
{
	for (unsigned long rate : {44100ul, 48000ul, 96000ul})
		for (float drive : {-20.0f, 0.0f, 15.0f}) {
			Plugin p (9304, rate);
			p.set ("Tape Color", 0.0f);
			p.set ("Tape Drive", drive);
			auto x = noise (rate, 3, 0.3);
			auto y = p.process ({x, x});
			// Checking starts half a second in, past the settling of the controls. ASSERT ends the
			// test at the first bad sample instead of reporting thousands.
			for (size_t i = rate / 2; i < x.size (); ++i) ASSERT_NEAR (y[0][i], x[i], 2e-3) << drive;
		}
}

TEST (TapeStage, WidthZeroSumsToMonoAndOneKeepsChannels)
{
	Plugin m (9304, 48000);
	m.set ("Tape Color", 0.0f);
	m.set ("Stereo Width", 0.0f);
	// A different tone in each channel makes leakage visible: at amplitude 0.3, a 1 % share of the
	// wrong tone already uses up the 3e-3 tolerance.
	auto l = sine (300.0, 48000, 48000, 0.3), r = sine (700.0, 48000, 48000, 0.3);
	auto y = m.process ({l, r});
	for (size_t i = 24000; i < 48000; ++i) {
		ASSERT_NEAR (y[0][i], 0.5f * (l[i] + r[i]), 3e-3);
		ASSERT_NEAR (y[1][i], 0.5f * (l[i] + r[i]), 3e-3);
	}
	Plugin w (9304, 48000);
	w.set ("Tape Color", 0.0f);
	w.set ("Stereo Width", 1.0f);
	auto yw = w.process ({l, r});
	for (size_t i = 24000; i < 48000; ++i) ASSERT_NEAR (yw[1][i], r[i], 3e-3);
}

TEST (TapeStage, SaturationGainAndLossInColourOne)
{
	Plugin p (9304, 48000);
	p.set ("Tape Color", 1.0f);
	// 10 dB of drive alone would lift this full-scale sine to about 3.16; the peak limit of 1.2
	// below shows the stage holding it back.
	p.set ("Tape Drive", 10.0f);
	auto x = sine (1000.0, 48000, 48000, 1.0);
	auto y = p.process ({x, x});
	EXPECT_GT (p.get ("sat_meter"), 0.05f);
	// the program-dependent gain keeps the output bounded
	EXPECT_LT (peak (y[0], 24000, 48000), 1.2);

	Plugin master (9336, 48000);
	master.set ("Tape Color", 1.0f);
	master.process ({x, x});
	EXPECT_EQ (master.get ("latency"), 0.0f);
	EXPECT_GT (master.get ("sat_meter"), 0.0f);
	// the master stage fills the shared noise table: tiny, never audible
	Plugin eq (9305, 48000);
	eq.set ("Enable", 1.0f);
	eq.set ("Hi Gain", 3.0f);
	// With silence going in, whatever comes out is the added noise: it must be present, yet stay
	// under 1e-7, which is -140 dB.
	std::vector<float> zero (48000, 0.0f);
	auto yz = eq.process ({zero, zero});
	EXPECT_GT (peak (yz[0], 0, 48000), 0.0);
	EXPECT_LT (peak (yz[0], 0, 48000), 1e-7);
}

TEST (PanAmpSum, QuarterSineLawAndStereoCompensation)
{
	struct Case { float pan; float stereo; float l; float r; };
	// With stereo at 0 the gains are cos and sin of pan times 90 degrees: pan 0.25 is 22.5
	// degrees, giving 0.92388 and 0.38268. With stereo at 1 the centre keeps unity instead of
	// 0.70711.
	const Case cases[] = {
		{0.5f, 1.0f, 1.0f, 1.0f},
		{0.5f, 0.0f, 0.70711f, 0.70711f},
		{0.0f, 0.0f, 1.0f, 0.0f},
		{1.0f, 0.0f, 0.0f, 1.0f},
		{0.25f, 0.0f, 0.92388f, 0.38268f},
	};
	for (const Case& c : cases) {
		Plugin p (9396, 48000);
		p.set ("gain", 1.0f);
		p.set ("pan", c.pan);
		p.set ("stereo", c.stereo);
		std::vector<float> one (48000, 1.0f);
		auto y = p.process ({one, one});
		// The gains glide from 0, so only the last sample of the second shows the settled value.
		EXPECT_NEAR (y[0].back (), c.l, 2e-3) << c.pan;
		EXPECT_NEAR (y[1].back (), c.r, 2e-3) << c.pan;
		EXPECT_EQ (p.get ("silent"), 0.0f);
	}
}

TEST (PanAmpSum, GainGlidesAndSilenceIsFlagged)
{
	Plugin p (9396, 48000, true);
	std::vector<float> one (64 * 10, 1.0f);
	p.set ("gain", 1.0f);
	p.set ("pan", 0.5f);
	p.set ("stereo", 1.0f);
	auto y = p.process ({one, one}, 64);
	// 5 % per 64-sample chunk from 0, constant within a chunk, no steps
	EXPECT_NEAR (y[0][0], 0.05f, 1e-4);
	EXPECT_EQ (y[0][0], y[0][63]);
	EXPECT_NEAR (y[0][64], 0.05f + 0.95f * 0.05f, 1e-4);
	p.set ("gain", 0.0f);
	// The input stays at 1, so the flag has to follow from the gain. 96000 samples are 1500
	// chunks, and 0.95 to the power 1500 is below 1e-30.
	std::vector<float> lots (48000 * 2, 1.0f);
	p.process ({lots, lots}, 64);
	EXPECT_EQ (p.get ("silent"), 1.0f);
}

namespace {

// Amplitude of the single frequency f in y, found by correlating with a cosine and a sine, so
// phase does not matter. The window must hold a whole number of cycles or neighbouring tones leak
// in; here it is one second and f is a whole number of hertz.
double harmonic_level (const std::vector<float>& y, double f, double fs, size_t from, size_t to)
{
	double re = 0, im = 0;
	for (size_t i = from; i < to; ++i) {
		re += y[i] * std::cos (2.0 * M_PI * f * double (i) / fs);
		im += y[i] * std::sin (2.0 * M_PI * f * double (i) / fs);
	}
	return 2.0 * std::sqrt (re * re + im * im) / double (to - from);
}

} // namespace

TEST (TapeStage, ColourTwoBiasAddsEvenHarmonics)
{
	// Second harmonic relative to the fundamental, which cancels the different output gains of the
	// settings compared. A symmetric curve makes odd harmonics only, so an offset ahead of it
	// shows up at 1000 Hz.
	auto second = [] (float colour, float drive) {
		Plugin p (9304, 48000);
		p.set ("Tape Color", colour);
		p.set ("Tape Drive", drive);
		auto x = sine (500.0, 48000, 96000, 0.5);
		auto y = p.process ({x, x});
		return harmonic_level (y[0], 1000.0, 48000, 48000, 96000) / harmonic_level (y[0], 500.0, 48000, 48000, 96000);
	};
	const double biased = second (2.0f, 5.0f), plain = second (1.0f, 5.0f), low_drive = second (2.0f, -10.0f);
	EXPECT_GT (biased, 10.0 * plain);  // the bias ramps to 0.25 at drive 5 dB
	EXPECT_GT (biased, 10.0 * low_drive); // and stays 0 at drive -10 dB
}
