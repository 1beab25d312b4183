#include <algorithm>
#include <cmath>
#include <cstring>

#include "velmor/export/export_dither.h"

using namespace VELMOR;

namespace {

typedef float v8sf __attribute__ ((vector_size (32)));
typedef int32_t v8si __attribute__ ((vector_size (32)));
typedef uint32_t v8su __attribute__ ((vector_size (32)));

/* samples of each of the eight stretches a round */
const size_t stretch = 256;

uint32_t
step (uint32_t x)
{
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	return x;
}

/* the generator `count` numbers on, as the images of each bit */
struct Jump {
	uint32_t col[32];

	explicit Jump (size_t count)
	{
		for (int b = 0; b < 32; ++b) {
			uint32_t x = 1u << b;
			for (size_t k = 0; k < count; ++k) {
				x = step (x);
			}
			col[b] = x;
		}
	}

	uint32_t operator() (uint32_t x) const
	{
		uint32_t r = 0;
		for (int b = 0; b < 32; ++b) {
			r ^= col[b] & (0u - ((x >> b) & 1u));
		}
		return r;
	}
};

Jump const&
jump (bool triangular)
{
	static const Jump one (stretch);
	static const Jump two (2 * stretch);
	return triangular ? two : one;
}

#if defined(__x86_64__) && defined(__linux__)
#define DITHER_LOOP __attribute__ ((target_clones ("avx2", "default")))
#else
#define DITHER_LOOP
#endif

/* (through memory, never by value: the two builds pass vectors differently) */
__attribute__ ((always_inline)) inline void
number (v8su& x, v8sf& out)
{
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	const v8si top = (v8si) (x >> 8);
	const v8sf unit = { 1.f / 16777216.f, 1.f / 16777216.f, 1.f / 16777216.f, 1.f / 16777216.f,
		            1.f / 16777216.f, 1.f / 16777216.f, 1.f / 16777216.f, 1.f / 16777216.f };
	out = __builtin_convertvector (top, v8sf) * unit - 0.5f;
}

/* one round: stretch j of `d` (samples j * stretch on) from the state in lane j */
DITHER_LOOP void
round_of_stretches (uint32_t const* lanes, float* d, bool triangular)
{
	v8su x;
	memcpy (&x, lanes, sizeof (x));
	for (size_t i = 0; i < stretch; ++i) {
		v8sf a;
		number (x, a);
		if (triangular) {
			v8sf b;
			number (x, b);
			a = a + b;
		}
		for (int j = 0; j < 8; ++j) {
			d[j * stretch + i] = a[j];
		}
	}
}

DITHER_LOOP void
quantise_block (float const* src, float const* dither, size_t n, float scale, float align, int32_t* out)
{
	const float lo = -scale;
	const float hi = scale - 1.f;
	/* rintf: below 2^23 a step, adding and taking away 2^23 rounds to the
	 * nearest whole (ties to even); above it every float is whole already */
	const float big = 8388608.f;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8sf x, nd = { 0, 0, 0, 0, 0, 0, 0, 0 };
		memcpy (&x, src + i, sizeof (x));
		x = x * scale;
		if (dither) {
			memcpy (&nd, dither + i, sizeof (nd));
			x = x + nd;
		}
		const v8sf mag = x < 0 ? -x : x;
		v8sf r = (mag + big) - big;
		r = x < 0 ? -r : r;
		x = mag < big ? r : x;
		x = x < hi ? x : hi;
		x = lo < x ? x : lo;
		const v8si q = __builtin_convertvector (x * align, v8si);
		memcpy (out + i, &q, sizeof (q));
	}
	for (; i < n; ++i) {
		float x = src[i] * scale;
		if (dither) {
			x = x + dither[i];
		}
		x = std::max (lo, std::min (hi, rintf (x)));
		out[i] = (int32_t) (x * align);
	}
}

} // namespace

void
ExportDither::fill (float* d, size_t n, bool triangular)
{
	const size_t round = 8 * stretch;
	Jump const& j = jump (triangular);
	for (; n >= round; n -= round, d += round) {
		uint32_t lanes[8];
		lanes[0] = _xs;
		for (int k = 1; k < 8; ++k) {
			lanes[k] = j (lanes[k - 1]);
		}
		round_of_stretches (lanes, d, triangular);
		_xs = j (lanes[7]);
	}
	for (size_t i = 0; i < n; ++i) {
		const float a = next ();
		d[i] = triangular ? a + next () : a;
	}
}

void
VELMOR::quantise_samples (float const* src, float const* dither, size_t n, float scale, int bits, int32_t* out)
{
	quantise_block (src, dither, n, scale, (float) (1u << (32 - bits)), out);
}
