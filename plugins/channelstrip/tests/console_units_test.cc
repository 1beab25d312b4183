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
