/* One channel's vari-speed interpolation on its own, driven as the process
 * thread drives it (cycle after cycle, the material lent ahead), against the
 * windowed-sinc filter computed directly in double precision. The sines and
 * cosines a thread asks for are counted while it counts them (the functions
 * here take the maths library's place in the whole program and pass every
 * call on to it), as are its allocations. */

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/media/varispeed_resampler.h"

#include "../test_util.h"
#include "counted_allocations.h"

using namespace VELMOR;

namespace {
/* above 0 while this thread counts; what it counted */
thread_local int counting_trig = 0;
thread_local int trig_calls = 0;

template <typename F>
F
maths_library (char const* name)
{
	return reinterpret_cast<F> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C" double
sin (double x) noexcept
{
	static auto const real = maths_library<double (*) (double)> ("sin");
	if (counting_trig) {
		++trig_calls;
	}
	return real (x);
}

extern "C" double
cos (double x) noexcept
{
	static auto const real = maths_library<double (*) (double)> ("cos");
	if (counting_trig) {
		++trig_calls;
	}
	return real (x);
}

extern "C" void
sincos (double x, double* s, double* c) noexcept
{
	static auto const real = maths_library<void (*) (double, double*, double*)> ("sincos");
	if (counting_trig) {
		++trig_calls;
	}
	real (x, s, c);
}

namespace {

/* The filter of `quality` taps at position `pos` of x for a transport that
 * moves `step` samples an output sample: a sinc whose band ends at the
 * output's Nyquist frequency when faster than normal, under a Kaiser window
 * as deep as the taps allow (70 dB at 8, 15 dB more a doubling, at most
 * 135), widened with the band up to twice the speed, its weights summed to
 * one; all in double, each tap's sine on its own. */
double
direct_filter (std::vector<float> const& x, double pos, double step, uint32_t quality)
{
	const size_t half = quality / 2;
	const double stretch = std::max (1.0, step);
	const double width = std::ceil ((double) half * std::min (stretch, 2.0));
	const double atten = std::min (135.0, 70.0 + 15.0 * std::log2 ((double) half / 4.0));
	const double beta = 0.1102 * (atten - 8.7);
	const ptrdiff_t i = (ptrdiff_t) pos;
	const double f = pos - (double) i;
	double acc = 0, sum = 0;
	for (ptrdiff_t j = 1 - (ptrdiff_t) width; j <= (ptrdiff_t) width; ++j) {
		const double t = (double) j - f;
		if (std::fabs (t) >= width) {
			continue;
		}
		const double u = t / width;
		const double w = VelmorTest::bessel_i0 (beta * std::sqrt (1.0 - u * u)) / VelmorTest::bessel_i0 (beta);
		const double at = M_PI * t / stretch;
		const double h = (t == 0 ? 1.0 : std::sin (at) / at) * w;
		acc += h * (double) x.at ((size_t) (i + j));
		sum += h;
	}
	return acc / sum;
}

/* noise with tones in it: every frequency the filter passes or stops */
std::vector<float>
material (size_t n)
{
	std::vector<float> x (n);
	uint32_t r = 12345;
	for (size_t k = 0; k < n; ++k) {
		r = r * 1664525u + 1013904223u;
		const double noise = (double) (r >> 8) / (double) (1u << 24) - 0.5;
		x[k] = (float) (0.3 * noise + 0.3 * std::sin (0.05 * (double) k) + 0.2 * std::sin (2.9 * (double) k));
	}
	return x;
}

const pframes_t cycle = 64;
/* what output in single precision through the window's table in single
 * precision carries of the direct filter (it stays within a few parts in
 * ten million) */
const double within = 1e-6;

/* a new speed each cycle, some slower than normal and most faster (up to
 * nearly twice), then one cycle more at the last speed */
std::vector<samplecnt_t>
changing_speeds ()
{
	std::vector<samplecnt_t> advances;
	for (int c = 0; c < 60; ++c) {
		advances.push_back (40 + (c * 53) % 85);
	}
	advances.push_back (advances.back ());
	return advances;
}

struct Played {
	/* the largest difference from the direct filter, from the cycle on that
	 * reaches back no further than the first began (before that there was
	 * nothing) */
	double worst = 0;
	/* the sines and cosines, the allocations of each cycle */
	std::vector<int> trig, allocations;
};

/* the material through `r` cycle by cycle at `advances`, each cycle's
 * output against the direct filter's */
Played
play (VarispeedResampler& r, std::vector<float> const& x, std::vector<samplecnt_t> const& advances)
{
	Played played;
	const size_t ahead = 2 * r.quality ();
	const samplepos_t first = 2 * r.quality ();
	samplepos_t start = first;
	std::vector<Sample> out (cycle);
	for (size_t c = 0; c < advances.size (); ++c) {
		const samplecnt_t advance = advances[c];
		auto at = [&] (size_t i) { return x.at (start + i); };
		const int before = counted_allocations::counted.load ();
		trig_calls = 0;
		++counted_allocations::counting;
		++counting_trig;
		r.process (out.data (), at, advance, ahead, advance, cycle, start, start + advance);
		--counting_trig;
		--counted_allocations::counting;
		played.trig.push_back (trig_calls);
		played.allocations.push_back (counted_allocations::counted.load () - before);
		const double step = (double) advance / (double) cycle;
		/* (the filter reaches at most its quality's taps back) */
		for (pframes_t k = 0; k < cycle && start - first >= (samplepos_t) r.quality (); ++k) {
			const double d = std::fabs ((double) out[k] - direct_filter (x, (double) start + k * step, step, r.quality ()));
			played.worst = std::max (played.worst, d);
		}
		start += advance;
	}
	return played;
}

} // namespace

/* A speed changing every cycle (a shuttle or vari-speed drag): each cycle
 * plays as the filter made directly for its speed does, allocates nothing,
 * and asks for no more sines and cosines than a cycle at an unchanged speed
 * (one of each for the new speed): none for each tap. */
TEST (VarispeedResamplerTest, ASpeedChangingEveryCyclePlaysTheDirectFilterWithNoSinesPerTap)
{
	const std::vector<float> x = material (16384);
	const std::vector<samplecnt_t> advances = changing_speeds ();
	for (uint32_t quality : { 9u, 17u, 33u, 65u, 93u }) {
		SCOPED_TRACE (testing::Message () << "quality " << quality);
		VarispeedResampler r;
		r.prepare (quality, 256);
		const Played played = play (r, x, advances);
		EXPECT_LT (played.worst, within);
		/* the last cycle kept its speed */
		const int steady = played.trig.back ();
		ASSERT_GT (steady, 0) << "the sines the interpolation asks for are seen";
		for (size_t c = 0; c + 1 < advances.size (); ++c) {
			SCOPED_TRACE (testing::Message () << "cycle " << c << ", " << advances[c] << " samples");
			EXPECT_LE (played.trig[c], steady + 2);
			EXPECT_EQ (played.allocations[c], 0);
		}
	}
}

/* Resamplers at one quality (the channels of every reader) play through one
 * window table, as do qualities of one width; another quality has its own,
 * and a resampler that moves to it takes that one. What they play stays the
 * direct filter's. */
TEST (VarispeedResamplerTest, ResamplersAtOneQualityShareOneWindowTable)
{
	const std::vector<float> x = material (16384);
	const std::vector<samplecnt_t> advances = changing_speeds ();
	struct Case {
		uint32_t one, other;
		bool shared;
	};
	const Case cases[] = { { 17, 17, true }, { 16, 17, true }, { 17, 33, false }, { 9, 93, false } };
	for (Case const& cs : cases) {
		SCOPED_TRACE (testing::Message () << "qualities " << cs.one << " and " << cs.other);
		VarispeedResampler a, b;
		a.prepare (cs.one, 256);
		b.prepare (cs.other, 512);
		ASSERT_NE (a.window (), nullptr);
		EXPECT_EQ (a.window () == b.window (), cs.shared);
		EXPECT_LT (play (a, x, advances).worst, within);
		EXPECT_LT (play (b, x, advances).worst, within);
	}

	VarispeedResampler a, b, c;
	a.prepare (17, 256);
	b.prepare (17, 256);
	c.prepare (33, 256);
	b.prepare (33, 256);
	EXPECT_EQ (b.window (), c.window ());
	EXPECT_LT (play (b, x, advances).worst, within);
	b.prepare (0, 256);
	EXPECT_EQ (b.window (), nullptr);
	b.prepare (17, 256);
	EXPECT_EQ (b.window (), a.window ());
	EXPECT_LT (play (b, x, advances).worst, within);
}
