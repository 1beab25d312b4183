// Filter sections and coefficient designers of the console processors, and
// the shared tables.
#include "miltrave.h"

#include <gtest/gtest.h>

#include <complex>

using namespace miltrave;

namespace {

Section make (int type, double f, double g, double q, double fs = 48000.0)
{
	Section s;
	s.init (fs);
	s.type = type;
	s.frequency = f;
	s.gain = g;
	s.quality = q;
	return s;
}

double magnitude_db (const Section& s, double f, double fs = 48000.0)
{
	const std::complex<double> z = std::polar (1.0, -2.0 * M_PI * f / fs);
	const std::complex<double> num = s.b0 + s.b1 * z + s.b2 * z * z;
	const std::complex<double> den = 1.0 - s.A1 * z - s.A2 * z * z;
	return 20.0 * std::log10 (std::abs (num / den));
}

} // namespace

TEST (ConsoleSections, FlatDesignsAtZeroGain)
{
	Section g = make (Peaking, 1000, 0, 0.7);
	design_general (g);
	EXPECT_NEAR (g.b0, 1.0, 1e-12);
	EXPECT_NEAR (g.b1, -g.A1, 1e-12);
	EXPECT_NEAR (g.b2, -g.A2, 1e-12);
	Section c = make (Peaking, 1000, 0, 0.7);
	design_console (c, 1000, 0, 0.0);
	for (double f : {50.0, 1000.0, 15000.0}) EXPECT_NEAR (magnitude_db (c, f), 0.0, 1e-6);
	for (int type : {LowShelf, HighShelf}) {
		Section s = make (type, 500, 0, 1);
		design_general (s);
		for (double f : {20.0, 500.0, 20000.0}) EXPECT_NEAR (magnitude_db (s, f), 0.0, 1e-9);
	}
}

// A shelf sounds the same at every rate: well below its corner, at 20 Hz and
// at 1 kHz it gives what the 48 kHz design gives, in both designers, also
// where a term sits near the lower bound (the k of 20 Hz; 0.001309 at
// 48 kHz) or below it.
TEST (ConsoleSections, ShelvesSoundTheSameAtEveryRate)
{
	struct Case {
		int type;
		double frequency, gain;
	};
	const Case cases[] = {
		{LowShelf, 20, 12},   {LowShelf, 20, -12},  {LowShelf, 25, 18},     {LowShelf, 90, 9},
		{HighShelf, 100, 10.25}, {HighShelf, 100, -12}, {HighShelf, 100, 24}, {HighShelf, 150, 10.375},
	};
	for (const Case& c : cases)
		for (bool console : {false, true})
			for (double probe : {10.0, 20.0, 1000.0}) {
				auto design = [&] (double fs) {
					Section s = make (c.type, c.frequency, c.gain, 1, fs);
					if (console)
						design_console (s, c.frequency, 1, c.gain);
					else
						design_general (s);
					return magnitude_db (s, probe, fs);
				};
				const double at48 = design (48000.0);
				for (double fs : {44100.0, 96000.0, 176400.0, 192000.0})
					EXPECT_NEAR (design (fs), at48, 0.05) << "type " << c.type << " at " << c.frequency << " Hz, "
					                                      << c.gain << " dB, " << (console ? "console" : "general")
					                                      << ", " << probe << " Hz, " << fs << " Hz";
			}
	// at 48 kHz a term stops at k = 0.001309: a +40 dB low shelf asked for
	// 5 Hz keeps its zero term at 50 Hz and its pole at the bound, which
	// leaves (Kz / Kp)^2 at 0 Hz
	Section low = make (LowShelf, 5, 40, 1);
	design_general (low);
	EXPECT_NEAR (magnitude_db (low, 1e-3), 40.0 * std::log10 (std::tan (M_PI * 50.0 / 48000.0) / 0.001309), 1e-3);
}

TEST (ConsoleSections, ShelvesPeaksAndPasses)
{
	Section lo = make (LowShelf, 300, 6, 1);
	design_general (lo);
	EXPECT_NEAR (magnitude_db (lo, 1.0), 6.0, 0.05);
	EXPECT_NEAR (magnitude_db (lo, 23999.0), 0.0, 0.05);
	Section hi = make (HighShelf, 50, -6, 1);
	design_general (hi);
	Section hi100 = make (HighShelf, 100, -6, 1);
	design_general (hi100);
	EXPECT_EQ (hi.b0, hi100.b0); // a high shelf is designed at 100 Hz at least
	EXPECT_NEAR (magnitude_db (hi, 23999.0), -6.0, 0.05);
	Section clamp = make (LowShelf, 23000, 6, 1);
	design_general (clamp);
	EXPECT_TRUE (std::isfinite (clamp.b0));

	Section bell = make (Peaking, 1000, 9, 0.7);
	design_console (bell, 1000, 0, 9.0);
	EXPECT_NEAR (magnitude_db (bell, 1000), 9.0, 0.1);
	Section lp = make (LowPass, 0, 0, 0);
	design_console (lp, 5000, 0, 0);
	EXPECT_EQ (lp.b2, 0.0);
	EXPECT_NEAR (lp.quality, 0.7071, 1e-12);
	EXPECT_NEAR (magnitude_db (lp, 5000), -3.0, 0.3);
	Section hp = make (HighPass, 0, 0, 0);
	design_console (hp, 200, 0, 0);
	EXPECT_NEAR (hp.b0, hp.b2, 1e-15);
	EXPECT_NEAR (hp.b1, -2.0 * hp.b0, 1e-15);
	EXPECT_NEAR (magnitude_db (hp, 200), -3.0, 0.3);
	Section bp = make (BandPass, 1000, 0, 2);
	design_general (bp);
	EXPECT_NEAR (magnitude_db (bp, 1000), 0.0, 1e-6);

	Section unknown = make (42, 1000, 3, 1);
	design_general (unknown);
	EXPECT_EQ (unknown.b0, 1.0);
	EXPECT_EQ (unknown.b1 + unknown.b2 + unknown.A1 + unknown.A2, 0.0);
}

TEST (ConsoleTables, QuarterSineAndNoise)
{
	build_tables ();
	EXPECT_EQ (quarter_sine (0), 0.0f);
	EXPECT_NEAR (quarter_sine (512), 0.70711f, 1e-5);
	EXPECT_LT (quarter_sine (1023), 1.0f);
	EXPECT_EQ (quarter_sine_at (1.0f), 1.0f);
	EXPECT_EQ (quarter_sine (-1), 0.0f);
	noise_fill ();
	float largest = 0;
	for (int i = 0; i < noise_size; ++i) largest = std::max (largest, std::fabs (noise_at (uint32_t (i))));
	EXPECT_GT (largest, 0.0f);
	EXPECT_LE (largest, 1e-8f);
	// the first entry is s * 16807
	EXPECT_FLOAT_EQ (noise_at (0), 4.6566e-18f * 16807.0f);
	// indices wrap instead of reading past the table
	EXPECT_EQ (noise_at (8192 + 5), noise_at (5));
}
