// The modelled EQ, compressor and gate through the LADSPA interface.
#include "host.h"

#include <gtest/gtest.h>

using namespace testhost;

namespace {

const unsigned long rates[] = {44100, 48000, 96000};

void engage_eq (Plugin& p)
{
	p.set ("hidden", 1.0f);
	p.set ("EQ Enable", 1.0f);
}

// The modelled compressor switched in, peak detection, at the given ratio
// and threshold knob positions and automatic make-up on or off.
void comp_on (Plugin& p, float ratio, float threshold, float auto_makeup)
{
	p.set ("hidden", 1.0f);
	p.set ("Dynamics Enable", 1.0f);
	p.set ("Peak/RMS", 1.0f);
	p.set ("Comp Ratio", ratio);
	p.set ("Comp Threshold", threshold);
	p.set ("Auto Make-up", auto_makeup);
}

} // namespace

TEST (ModelledEq, DisengagedPassesTheInputUnchanged)
{
	Plugin p (9398, 48000);
	p.set ("EQ Enable", 1.0f);
	p.set ("Hi Mid Gain", 1.0f);
	p.set ("hidden", 0.0f);
	auto x = noise (48000, 4);
	auto y = p.process ({x, x});
	for (size_t i = 4800; i < x.size (); ++i) ASSERT_EQ (y[0][i], x[i]);
}

TEST (ModelledEq, FlatAtMiddleGains)
{
	for (unsigned long rate : rates) {
		Plugin p (9398, rate);
		engage_eq (p);
		for (double f : {40.0, 300.0, 1000.0, 4000.0, 12000.0}) EXPECT_NEAR (gain_at (p, f), 0.0, 0.1) << f << " at " << rate;
	}
}

TEST (ModelledEq, BellGainsFollowTheCalibration)
{
	for (unsigned long rate : rates) {
		// Hi Mid at knob 0.5: 2.45 kHz knob, calibrated to about 2432 Hz;
		// full boost: 20.36 dB in the G character.
		Plugin p (9398, rate);
		engage_eq (p);
		p.set ("Hi Mid Gain", 1.0f);
		EXPECT_NEAR (gain_at (p, 2432.0), 20.36, 0.6) << rate;
		EXPECT_LT (gain_at (p, 300.0), 6.0);
		// Lo Mid full cut at 0.8 kHz knob (calibrated about 817 Hz)
		Plugin q (9398, rate);
		engage_eq (q);
		q.set ("Lo Mid Gain", 0.0f);
		EXPECT_NEAR (gain_at (q, 817.0), -20.69, 0.8) << rate;
		// E character changes the calibration (Hi Mid full boost 20.46 dB)
		Plugin e (9398, rate);
		engage_eq (e);
		e.set ("EQ Mode", 1.0f);
		e.set ("Hi Mid Gain", 1.0f);
		EXPECT_NEAR (gain_at (e, 2479.0), 20.46, 0.8) << rate;
	}
}

TEST (ModelledEq, ShelvesAndBellSwitches)
{
	for (unsigned long rate : rates) {
		Plugin lo (9398, rate);
		engage_eq (lo);
		lo.set ("EQ Mode", 1.0f);
		lo.set ("Lo Gain", 1.0f); // +16.5 dB knob: the +18 dB row of the shelf tables
		EXPECT_NEAR (gain_at (lo, 15.0, 0, 1.2), 16.6, 1.0) << rate;
		EXPECT_NEAR (gain_at (lo, 8000.0), 0.0, 0.5) << rate;
		for (float mode : {0.0f, 1.0f}) { // full cut in both characters
			Plugin cut (9398, rate);
			engage_eq (cut);
			cut.set ("EQ Mode", mode);
			cut.set ("Lo Gain", 0.0f);
			EXPECT_NEAR (gain_at (cut, 15.0, 0, 1.2), -16.6, 1.0) << rate << " mode " << mode;
		}
		Plugin hi (9398, rate);
		engage_eq (hi);
		hi.set ("EQ Mode", 1.0f);
		hi.set ("Hi Gain", 0.0f); // -20 dB knob
		EXPECT_LT (gain_at (hi, 0.4 * rate), -12.0) << rate;
		EXPECT_NEAR (gain_at (hi, 30.0, 0, 0.8), 0.0, 1.0) << rate;
		// the bell switch turns the low shelf into a bell
		Plugin bell (9398, rate);
		engage_eq (bell);
		bell.set ("Lo Gain", 1.0f);
		bell.set ("Lo Bell Enable", 1.0f);
		EXPECT_LT (gain_at (bell, 15.0, 0, 1.2), 10.0) << rate;
	}
}

TEST (ModelledEq, FilterSlopes)
{
	for (unsigned long rate : rates) {
		Plugin p (9398, rate);
		p.set ("hidden", 1.0f);
		p.set ("Filt Enable", 1.0f);
		p.set ("HP Freq", 0.5f); // 80 Hz knob, about 89 Hz calibrated
		p.set ("LP Freq", 0.5f); // 11 kHz knob, about 12.2 kHz calibrated
		EXPECT_NEAR (gain_at (p, 1000.0), 0.0, 0.5);
		// third-order high-pass: 18 dB per octave well below the corner
		const double a = gain_at (p, 20.0, 0, 1.5), b = gain_at (p, 10.0, 0, 2.0);
		EXPECT_NEAR (a - b, 18.0, 2.0) << rate;
		if (rate >= 96000) {
			// second-order low-pass: about -12 dB an octave above its corner
			const double c = gain_at (p, 24480.0);
			EXPECT_LT (c, -9.5) << rate;
			EXPECT_GT (c, -16.0) << rate;
		}
		EXPECT_LT (gain_at (p, 18000.0 < 0.45 * rate ? 18000.0 : 0.45 * rate), -3.0);
	}
}

TEST (ModelledEq, RunsAtRatesBelowTheModelledMinimum)
{
	// 32 kHz sessions: the strip must keep its audio (and its EQ).
	Plugin p (9398, 32000);
	engage_eq (p);
	p.set ("Hi Mid Gain", 1.0f);
	EXPECT_NEAR (gain_at (p, 2432.0), 20.36, 1.0);
	EXPECT_NEAR (gain_at (p, 100.0), 0.0, 1.5);
}

TEST (ModelledEq, BypassCrossFadeHasNoSteps)
{
	const double fs = 48000;
	Plugin p (9398, 48000);
	engage_eq (p);
	p.set ("Hi Mid Gain", 1.0f);
	auto x = sine (2432.0, fs, 48000, 0.05);
	auto warm = p.process ({x, x});
	p.set ("hidden", 0.0f); // bypass: a 12 ms cross-fade to the dry signal
	auto y = p.process ({x, x});
	// the largest sample-to-sample change stays within that of the boosted sine
	const double boosted = 0.05 * std::pow (10.0, 20.36 / 20.0);
	const double max_step = boosted * 2.0 * M_PI * 2432.0 / fs * 1.3;
	for (size_t i = 1; i < y[0].size (); ++i) ASSERT_LT (std::fabs (y[0][i] - y[0][i - 1]), max_step) << i;
	EXPECT_NEAR (rms (y[0], 24000, 48000), rms (x, 24000, 48000), 1e-4);
	// and back again
	p.set ("hidden", 1.0f);
	auto z = p.process ({x, x});
	for (size_t i = 1; i < z[0].size (); ++i) ASSERT_LT (std::fabs (z[0][i] - z[0][i - 1]), max_step) << i;
	EXPECT_NEAR (db (rms (z[0], 24000, 48000) / rms (x, 24000, 48000)), 20.36, 0.6);
}

TEST (ModelledEq, ParameterChangesGlideWithoutClicks)
{
	Plugin p (9398, 48000);
	engage_eq (p);
	auto x = sine (1000.0, 48000, 4800, 0.1);
	p.process ({x, x});
	p.set ("Lo Mid Gain", 1.0f);
	auto y = p.process ({x, x}, 64);
	const double max_step = 0.1 * 10.0 * 2.0 * M_PI * 1000.0 / 48000.0 * 1.3;
	for (size_t i = 1; i < y[0].size (); ++i) ASSERT_LT (std::fabs (y[0][i] - y[0][i - 1]), max_step);
}

TEST (ModelledEq, MonoInputProcessesTheLeftChannel)
{
	Plugin p (9398, 48000, false, true);
	engage_eq (p);
	p.set ("Hi Mid Gain", 1.0f);
	auto x = sine (2432.0, 48000, 48000, 0.01);
	auto y = p.process ({x});
	EXPECT_NEAR (db (rms (y[0], 24000, 48000) / rms (x, 24000, 48000)), 20.36, 0.6);
}

TEST (ModelledComp, LimitingRatioHoldsTheOutputLevel)
{
	for (unsigned long rate : rates) {
		double out[2];
		int k = 0;
		for (double level : {-25.0, -5.0}) {
			Plugin p (9390, rate);
			comp_on (p, 1.0f, 1.0f, 0.0f); // limiting at -20 dB
			auto x = sine (1000.0, rate, rate * 2, std::pow (10.0, level / 20.0));
			auto y = p.process ({x, x});
			out[k++] = db (rms (y[0], rate, rate * 2));
			EXPECT_LT (p.get ("redux"), 1.0f);
		}
		EXPECT_LT (std::fabs (out[1] - out[0]), 1.5) << rate;
	}
}

TEST (ModelledComp, RatioTwoSlopeAndBypass)
{
	double out[2];
	int k = 0;
	for (double level : {-20.0, -10.0}) {
		Plugin p (9390, 48000);
		comp_on (p, 0.2129f, 1.0f, 0.0f); // 1.5 on the ratio scale: about 2:1
		auto x = sine (1000.0, 48000, 96000, std::pow (10.0, level / 20.0));
		auto y = p.process ({x, x});
		out[k++] = db (rms (y[0], 48000, 96000));
	}
	EXPECT_NEAR (out[1] - out[0], 4.9, 0.8);

	Plugin b (9390, 48000);
	b.set ("hidden", 0.0f);
	b.set ("Dynamics Enable", 1.0f);
	b.set ("Comp Ratio", 1.0f);
	b.set ("Comp Threshold", 1.0f);
	auto x = sine (1000.0, 48000, 48000, 0.9);
	auto y = b.process ({x, x});
	for (size_t i = 2400; i < x.size (); ++i) ASSERT_EQ (y[0][i], x[i]);
	EXPECT_EQ (b.get ("redux"), 1.0f);
	EXPECT_EQ (b.get ("latency"), 0.0f);
	EXPECT_EQ (b.get ("meter"), 0.0f);
}

TEST (ModelledComp, ReleaseIsSlowerThanAttack)
{
	const double fs = 48000;
	Plugin p (9390, 48000);
	comp_on (p, 1.0f, 1.0f, 0.0f);
	p.set ("Comp Release", 0.5f);
	const size_t n = size_t (3 * fs);
	auto x = sine (1000.0, fs, n, 0.01);
	for (size_t i = size_t (fs); i < size_t (2 * fs); ++i) x[i] *= 50.0f;
	auto y = p.process ({x, x});
	auto level = [&] (size_t a) { return db (rms (y[0], a, a + 480) / rms (x, a, a + 480)); };
	// attack: a 30 ms time constant towards about 32 dB of reduction
	EXPECT_LT (level (size_t (fs) + 2400), -10.0);
	EXPECT_LT (level (size_t (fs) + 14400), -28.0);
	// release in peak mode is linear in dB: 20 dB per release time (about
	// 0.98 s at the middle of the release knob), so 0.4 s recover about 8.2 dB
	const double a = level (size_t (2.3 * fs)), b = level (size_t (2.7 * fs));
	EXPECT_NEAR (b - a, 8.2, 1.5);
	EXPECT_LT (b, -3.0);
}

TEST (ModelledGate, ClosesToItsRangeBelowThreshold)
{
	for (unsigned long rate : rates) {
		Plugin p (9395, rate);
		p.set ("hidden", 1.0f);
		p.set ("Gate Enable", 1.0f);
		p.set ("Gate Threshold", 0.25f); // -20 dB
		p.set ("Gate Range", 1.0f);      // 40 dB: a floor of -47.82 dB
		p.set ("Gate Hold", 0.0f);
		const size_t seg = rate;
		auto x = sine (1000.0, rate, seg * 3, 1.0);
		for (size_t i = 0; i < seg; ++i) x[i] *= 0.316f;
		for (size_t i = seg; i < 3 * seg; ++i) x[i] *= 0.001f; // -60 dB
		auto y = p.process ({x, x});
		EXPECT_NEAR (db (rms (y[0], seg / 2, seg) / rms (x, seg / 2, seg)), 0.0, 0.5) << rate;
		// closes with the release time constant (100 ms) down to the floor
		EXPECT_NEAR (db (rms (y[0], 5 * seg / 2, 3 * seg) / rms (x, 5 * seg / 2, 3 * seg)), -47.82, 1.0) << rate;
		EXPECT_LT (p.get ("redux"), 0.05f);
		EXPECT_EQ (p.get ("latency"), 0.0f);
	}
}

TEST (ModelledGate, ReportedLatencyMatchesTheMeasuredDelay)
{
	for (unsigned long id : {9390ul, 9395ul, 9398ul}) {
		Plugin p (id, 48000);
		p.set ("hidden", 1.0f);
		auto x = noise (24000, 5, 0.2);
		auto y = p.process ({x, x});
		const int reported = id == 9398 ? 0 : int (p.get ("latency"));
		EXPECT_EQ (measured_delay (x, y[0], 300), reported) << id;
	}
}

TEST (ModelledGate, ExpanderSlopeBelowThreshold)
{
	// expander mode: 0.86 dB of attenuation per dB below the threshold
	double out[2];
	int k = 0;
	for (double level : {-45.0, -35.0}) {
		Plugin p (9395, 48000);
		p.set ("hidden", 1.0f);
		p.set ("Gate Enable", 1.0f);
		p.set ("Gate/Expand", 1.0f);
		p.set ("Gate Threshold", 0.5f); // -10 dB on the knob, -28 dB inside
		p.set ("Gate Range", 1.0f);
		auto x = sine (1000.0, 48000, 96000, std::pow (10.0, level / 20.0));
		auto y = p.process ({x, x});
		out[k++] = db (rms (y[0], 72000, 96000));
	}
	EXPECT_NEAR (out[1] - out[0], 10.0 * 1.86, 1.5);
}

TEST (ModelledComp, AutoMakeUpFollowsThresholdRatioAndOffset)
{
	// make-up = (reference - threshold) * (1 - 1/ratio): threshold -20 dB,
	// limiting, reference at the offset's middle (0 dB): +20 dB below the
	// threshold; the offset shifts it one for one (times 1 - 1/ratio)
	struct Case { float offset; double expect; };
	for (const Case& c : {Case {0.5f, 20.0}, Case {0.75f, 26.0}}) {
		Plugin p (9390, 48000);
		comp_on (p, 1.0f, 1.0f, 1.0f);
		p.set ("Auto Make-up Offset", c.offset);
		auto x = sine (1000.0, 48000, 48000, 0.001); // -60 dBFS
		auto y = p.process ({x, x});
		EXPECT_NEAR (db (rms (y[0], 24000, 48000) / rms (x, 24000, 48000)), c.expect, 0.5) << c.offset;
	}
}
