/* The integer files' dither and quantising made many samples at a time give
 * the very samples the plain per-sample arithmetic gives: the same noise,
 * number after number, whatever the block sizes, and the same rounding,
 * clamping and alignment, overs and samples that are not numbers included. */

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/export/export_dither.h"

using namespace VELMOR;

namespace {

/* the generator and the sample, one at a time */
struct PlainDither {
	uint32_t xs;
	float next ()
	{
		xs ^= xs << 13;
		xs ^= xs >> 17;
		xs ^= xs << 5;
		return (float) (xs >> 8) * (1.f / 16777216.f) - 0.5f;
	}
};

int32_t
plain_sample (float x, float scale, int bits)
{
	x = std::max (-scale, std::min (scale - 1.f, rintf (x)));
	return (int32_t) (x * (float) (1u << (32 - bits)));
}

} // namespace

TEST (ExportDither, BlocksGiveTheSequenceNumberAfterNumber)
{
	for (bool tri : { false, true }) {
		ExportDither d (0x5eed1234u);
		PlainDither p { 0x5eed1234u };
		/* sizes below, at and across a round of the side-by-side stretches */
		for (size_t n : { 1u, 7u, 2048u, 2049u, 4096u, 5000u, 333u, 16384u, 2047u }) {
			std::vector<float> got (n);
			d.fill (got.data (), n, tri);
			for (size_t i = 0; i < n; ++i) {
				const float a = p.next ();
				const float want = tri ? a + p.next () : a;
				ASSERT_EQ (want, got[i]) << (tri ? "triangular" : "rectangular") << ", block of " << n << ", sample " << i;
			}
			ASSERT_EQ (p.xs, d.state ());
		}
		/* and one at a time after them */
		for (int i = 0; i < 100; ++i) {
			ASSERT_EQ (p.next (), d.next ());
		}
	}
}

TEST (ExportDither, QuantisedSamplesMatchThePlainArithmetic)
{
	std::mt19937 rng (7);
	std::uniform_real_distribution<float> u (-1.2f, 1.2f);
	const float nan = std::numeric_limits<float>::quiet_NaN ();
	const float inf = std::numeric_limits<float>::infinity ();
	std::vector<float> src;
	/* edges: full scale, a step either side of it, ties to even, overs, zeros */
	for (float e : { 1.f, -1.f, 0.f, -0.f, nan, inf, -inf, 0.5f / 8388608.f, 1.5f / 8388608.f, -2.5f / 8388608.f,
	                 1.f - 1.f / 8388608.f, -1.f + 0.5f / 8388608.f, 0.999999f, 1.0001f, 0.25f / 32768.f, 2.5f / 32768.f }) {
		src.push_back (e);
	}
	while (src.size () < 3001) {
		src.push_back (u (rng));
	}
	for (int bits : { 8, 16, 24 }) {
		const float scale = (float) (1 << (bits - 1));
		for (bool dithered : { false, true }) {
			std::vector<float> noise (src.size ());
			ExportDither d (99);
			d.fill (noise.data (), noise.size (), true);
			std::vector<int32_t> got (src.size ());
			quantise_samples (src.data (), dithered ? noise.data () : nullptr, src.size (), scale, bits, got.data ());
			for (size_t i = 0; i < src.size (); ++i) {
				const float x = dithered ? src[i] * scale + noise[i] : src[i] * scale;
				ASSERT_EQ (plain_sample (x, scale, bits), got[i]) << bits << " bits, " << (dithered ? "dithered" : "plain") << ", sample " << i << " = " << src[i];
			}
		}
	}
}
