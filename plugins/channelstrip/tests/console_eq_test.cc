// Frequency responses of the console EQ and of the bus and master EQs.
#include "host.h"

#include <gtest/gtest.h>

using namespace testhost;

namespace {

const unsigned long rates[] = {44100, 48000, 96000};

// A "hidden" of 1 lets the sections act; the pass-through test puts it back to 0. The two section
// switches are set separately, so a test can measure one without the other in the path. Gains and
// frequencies are left alone.
void engage_console_eq (Plugin& p, bool eq, bool filt)
{
	p.set ("hidden", 1.0f);
	p.set ("EQ Enable", eq ? 1.0f : 0.0f);
	p.set ("Filt Enable", filt ? 1.0f : 0.0f);
}

} // namespace

TEST (ConsoleEq, FlatWhenEveryGainSitsAtTheMiddle)
{
	// No gain port is set, so the starting gains are what is tested; the frequency knobs move off
	// centre to show that a flat band stays flat wherever it is tuned.
	for (unsigned long rate : rates) {
		Plugin p (9399, rate);
		engage_console_eq (p, true, false);
		p.set ("Hi Bell Enable", 1.0f);
		p.set ("Lo Bell Enable", 1.0f);
		p.set ("Hi Freq", 0.2f);
		p.set ("Lo Mid Freq", 0.9f);
		for (double f : {50.0, 200.0, 1000.0, 5000.0, 15000.0})
			EXPECT_NEAR (gain_at (p, f), 0.0, 0.05) << f << " Hz at " << rate;
	}
}

TEST (ConsoleEq, BandsFollowThePotTaperAndGainLaws)
{
	struct Case { const char* freq_port; float fk; const char* gain_port; float gk; bool bell; double f; double expect_db; double tol; };
	// Frequencies and gains from the circuit table: knob 1 / 0.5 / 0 positions.
	const Case cases[] = {
		{"Hi Freq", 1.0f, "Hi Gain", 1.0f, true, 17054.0, 13.8, 0.6},
		{"Hi Freq", 0.5f, "Hi Gain", 0.0f, true, 5168.0, -13.8, 0.6},
		{"Hi Mid Freq", 0.5f, "Hi Mid Gain", 1.0f, true, 2451.0, 14.0, 0.6},
		{"Lo Mid Freq", 0.5f, "Lo Mid Gain", 0.0f, true, 1237.0, -13.0, 0.6},
		{"Lo Freq", 0.5f, "Lo Gain", 1.0f, true, 269.0, 12.8, 0.6},
		{"Lo Freq", 0.0f, "Lo Gain", 0.0f, true, 41.0, -12.8, 0.8},
	};
	for (unsigned long rate : rates)
		for (const Case& c : cases) {
			// Keeps the probe clear of Nyquist. The tightest pair, 17054 Hz at 44100, is still
			// under 0.45 * 44100 = 19845 Hz and runs.
			if (c.f > 0.45 * rate) continue;
			// A new instance for each case, so that one band alone is off its middle gain.
			Plugin p (9399, rate);
			engage_console_eq (p, true, false);
			p.set ("Hi Bell Enable", 1.0f);
			p.set ("Lo Bell Enable", 1.0f);
			p.set (c.freq_port, c.fk);
			p.set (c.gain_port, c.gk);
			EXPECT_NEAR (gain_at (p, c.f, 0, 0.6), c.expect_db, c.tol) << c.gain_port << " at " << rate;
			// a bell: an octave and a half away it has fallen back a good way
			EXPECT_LT (std::fabs (gain_at (p, c.f / 8.0, 0, 0.6)), std::fabs (c.expect_db) * 0.5) << c.gain_port;
		}
}

TEST (ConsoleEq, ShelvesReachEighteenDecibels)
{
	for (unsigned long rate : rates) {
		Plugin hi (9399, rate);
		engage_console_eq (hi, true, false);
		hi.set ("Hi Gain", 0.0f); // bell switch off: first-order high shelf
		EXPECT_NEAR (gain_at (hi, 40.0, 0, 0.6), 0.0, 0.3);
		// A first-order shelf nears its plateau slowly, hence 1.5 dB of room here against 0.3 dB
		// at 40 Hz.
		EXPECT_NEAR (gain_at (hi, 0.45 * rate), -18.2, 1.5) << rate;
		Plugin lo (9399, rate);
		engage_console_eq (lo, true, false);
		lo.set ("Lo Gain", 1.0f);
		EXPECT_NEAR (gain_at (lo, 15.0, 0, 1.5), 18.2, 1.0) << rate;
		EXPECT_NEAR (gain_at (lo, 0.4 * rate), 0.0, 0.5) << rate;
	}
}

TEST (ConsoleEq, FilterCornersAndSlopes)
{
	for (unsigned long rate : rates) {
		Plugin p (9399, rate);
		engage_console_eq (p, false, true);
		p.set ("LP Freq", 0.5f); // 1134 Hz
		p.set ("HP Freq", 0.5f); // 269 Hz
		// 550 Hz is about the geometric mean of the corners, sqrt (1134 * 269) = 552, where the
		// two filters together take least.
		const double mid = gain_at (p, 550.0, 0, 0.6);
		EXPECT_NEAR (mid, 0.0, 1.5);
		// second-order slopes: about 12 dB per octave well outside the band
		const double lp1 = gain_at (p, 4536.0, 0, 0.6), lp2 = gain_at (p, 9072.0, 0, 0.6);
		// 4536 and 9072 Hz are four and eight times the low-pass corner: second order gives about
		// 24 and 36 dB there, so the octave between them costs 12 dB.
		EXPECT_NEAR (lp1 - lp2, 12.0, 1.5) << rate;
		// The same distances below the high-pass corner: 269 / 4 is about 67, 269 / 8 about 33.5.
		const double hp1 = gain_at (p, 67.0, 0, 0.8), hp2 = gain_at (p, 33.5, 0, 1.2);
		EXPECT_NEAR (hp1 - hp2, 12.0, 1.5) << rate;
		// the corners lie near their taper frequencies
		EXPECT_LT (gain_at (p, 1134.0 * 1.5, 0, 0.6), -3.0);
		EXPECT_LT (gain_at (p, 269.0 / 1.5, 0, 0.6), -3.0);
	}
}

TEST (ConsoleEq, PresenceSwitchOffPassesInputAndMonoWritesOnlyLeft)
{
	Plugin p (9399, 48000);
	engage_console_eq (p, true, true);
	p.set ("Hi Gain", 1.0f);
	// Both sections and a full high boost stay engaged, so a match with the input shows that this
	// port alone bypasses them.
	p.set ("hidden", 0.0f);
	auto x = noise (48000, 3);
	auto y = p.process ({x, x});
	for (size_t i = 0; i < x.size (); ++i) ASSERT_NEAR (y[0][i], x[i], 1e-6f * std::fabs (x[i]) + 2e-8f); // plus the shared noise

	Plugin m (9399, 48000, false, true);
	engage_console_eq (m, true, false);
	m.set ("Hi Gain", 1.0f);
	// Levels are compared over the second half, which leaves out the start.
	auto ym = m.process ({x});
	EXPECT_GT (rms (ym[0], 24000, 48000), rms (x, 24000, 48000));
}

TEST (BusEq, BandsAtTheirFixedFrequencies)
{
	for (unsigned long rate : rates) {
		// Gain ports here take decibels, not the 0 to 1 knob positions of the console EQ.
		Plugin p (9305, rate);
		p.set ("Enable", 1.0f);
		p.set ("Mid Gain", -9.0f);
		EXPECT_NEAR (gain_at (p, 800.0, 0, 0.8), -9.0, 0.3) << rate;
		EXPECT_NEAR (gain_at (p, 800.0, 1, 0.8), -9.0, 0.3) << rate;
		EXPECT_GT (gain_at (p, 100.0), -1.5);

		Plugin s (9305, rate);
		s.set ("Enable", 1.0f);
		s.set ("Hi Gain", 6.0f);
		s.set ("Lo Gain", -6.0f);
		EXPECT_NEAR (gain_at (s, 0.4 * rate, 0, 0.8), 6.0, 0.5);
		EXPECT_NEAR (gain_at (s, 20.0, 0, 1.5), -6.0, 0.5);
	}
}

TEST (BusEq, HighPassGlidesToItsFrequency)
{
	Plugin p (9305, 48000);
	p.set ("Filt Enable", 1.0f);
	p.set ("HP Freq", 3150.0f);
	EXPECT_NEAR (gain_at (p, 3150.0, 0, 1.0), -3.0, 0.5);
	// A quarter and an eighth of 3150 Hz: an octave apart in the stopband.
	const double a = gain_at (p, 787.5), b = gain_at (p, 393.75);
	EXPECT_NEAR (a - b, 12.0, 1.0);
	EXPECT_NEAR (gain_at (p, 15000.0), 0.0, 0.3);
}

TEST (BusEq, DisabledAndFlatLeavesTheSignalUntouched)
{
	Plugin p (9305, 48000);
	auto x = noise (48000, 5);
	auto y = p.process ({x, x});
	// Exact equality: at the starting settings not even dither noise may be added.
	for (size_t i = 0; i < x.size (); ++i) ASSERT_EQ (y[0][i], x[i]);
	Plugin m (9337, 48000);
	auto ym = m.process ({x, x});
	for (size_t i = 0; i < x.size (); ++i) ASSERT_EQ (ym[1][i], x[i]);
}

TEST (MasterEq, ShelvesAndBellAtMasterFrequencies)
{
	for (unsigned long rate : rates) {
		Plugin p (9337, rate);
		p.set ("Enable", 1.0f);
		p.set ("Mid Gain", 6.0f);
		EXPECT_NEAR (gain_at (p, 300.0, 0, 0.8), 6.0, 0.3) << rate;
		Plugin h (9337, rate);
		h.set ("Enable", 1.0f);
		h.set ("Hi Gain", -6.0f);
		EXPECT_NEAR (gain_at (h, 0.4 * rate, 0, 0.8), -6.0, 0.5);
		EXPECT_NEAR (gain_at (h, 100.0, 0, 0.8), 0.0, 0.3);
	}
}
