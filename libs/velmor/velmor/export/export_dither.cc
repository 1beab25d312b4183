#include <algorithm>
#include <cmath>
#include <cstring>

#include <sndfile.h>

#include "velmor/export/export_dither.h"

using namespace VELMOR;

namespace {

typedef float v8sf __attribute__ ((vector_size (32)));
typedef int32_t v8si __attribute__ ((vector_size (32)));
typedef uint32_t v8su __attribute__ ((vector_size (32)));
typedef uint8_t v32qu __attribute__ ((vector_size (32)));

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

/* the thread checker's runtime is not yet up when the clones' resolvers run at load */
#if defined(__x86_64__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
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

/* Eight samples scaled, dithered, rounded to the nearest step (ties to
 * even), held in range and left-aligned in 32 bits. */
__attribute__ ((always_inline)) inline void
quantise8 (float const* src, float const* dither, float scale, float lo, float hi, float align, v8si& q)
{
	/* rintf: below 2^23 a step, adding and taking away 2^23 rounds to the
	 * nearest whole (ties to even); above it every float is whole already */
	const float big = 8388608.f;
	v8sf x, nd = { 0, 0, 0, 0, 0, 0, 0, 0 };
	memcpy (&x, src, sizeof (x));
	x = x * scale;
	if (dither) {
		memcpy (&nd, dither, sizeof (nd));
		x = x + nd;
	}
	const v8sf mag = x < 0 ? -x : x;
	v8sf r = (mag + big) - big;
	r = x < 0 ? -r : r;
	x = mag < big ? r : x;
	x = x < hi ? x : hi;
	x = lo < x ? x : lo;
	q = __builtin_convertvector (x * align, v8si);
}

inline int32_t
quantise1 (float x, float dither, float scale, float lo, float hi, float align)
{
	x = x * scale + dither;
	x = std::max (lo, std::min (hi, rintf (x)));
	return (int32_t) (x * align);
}

DITHER_LOOP void
quantise_block (float const* src, float const* dither, size_t n, float scale, float align, int32_t* out)
{
	const float lo = -scale;
	const float hi = scale - 1.f;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8si q;
		quantise8 (src + i, dither ? dither + i : nullptr, scale, lo, hi, align, q);
		memcpy (out + i, &q, sizeof (q));
	}
	for (; i < n; ++i) {
		out[i] = quantise1 (src[i], dither ? dither[i] : 0.f, scale, lo, hi, align);
	}
}

/* A left-aligned sample's top `Bytes` bytes in the file's order, one at a
 * time. Each store writes four bytes, the ones past the sample taken over
 * by the next sample's store; the last sample of a block is written byte
 * by byte. */
template <int Bytes, bool Big>
__attribute__ ((always_inline)) inline void
pack_wide (uint8_t* d, int32_t q)
{
	uint32_t u = (uint32_t) q;
	u = Big ? __builtin_bswap32 (u) : u >> (32 - 8 * Bytes);
	memcpy (d, &u, 4);
}

template <int Bytes, bool Big>
inline void
pack_exact (uint8_t* d, int32_t q)
{
	const uint32_t u = (uint32_t) q;
	for (int b = 0; b < Bytes; ++b) {
		/* byte b of the sample from its top (big-endian) or its bottom */
		const int shift = Big ? 24 - 8 * b : 32 - 8 * Bytes + 8 * b;
		d[b] = (uint8_t) (u >> shift);
	}
}

/* Eight left-aligned samples' top `Bytes` bytes in the file's order: one
 * shuffle of the bytes within each half of the vector (four samples a
 * half), then each half's bytes stored */
template <int Bytes, bool Big>
__attribute__ ((always_inline)) inline void
pack8 (v8si const& q, uint8_t* d)
{
	v32qu b;
	memcpy (&b, &q, sizeof (b));
	v32qu p;
	if constexpr (Bytes == 3 && !Big) {
		const v32qu m = { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 0, 0, 0, 0,
		                  17, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 31, 16, 16, 16, 16 };
		p = __builtin_shuffle (b, m);
	} else if constexpr (Bytes == 3) {
		const v32qu m = { 3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, 0, 0, 0, 0,
		                  19, 18, 17, 23, 22, 21, 27, 26, 25, 31, 30, 29, 16, 16, 16, 16 };
		p = __builtin_shuffle (b, m);
	} else if constexpr (!Big) {
		const v32qu m = { 2, 3, 6, 7, 10, 11, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0,
		                  18, 19, 22, 23, 26, 27, 30, 31, 16, 16, 16, 16, 16, 16, 16, 16 };
		p = __builtin_shuffle (b, m);
	} else {
		const v32qu m = { 3, 2, 7, 6, 11, 10, 15, 14, 0, 0, 0, 0, 0, 0, 0, 0,
		                  19, 18, 23, 22, 27, 26, 31, 30, 16, 16, 16, 16, 16, 16, 16, 16 };
		p = __builtin_shuffle (b, m);
	}
	uint8_t const* h = (uint8_t const*) &p;
	memcpy (d, h, 4 * Bytes);
	memcpy (d + 4 * Bytes, h + 16, 4 * Bytes);
}

template <int Bytes, bool Big>
__attribute__ ((always_inline)) inline void
quantise_pack_block (float const* src, float const* dither, size_t n, float scale, float align, uint8_t* out)
{
	const float lo = -scale;
	const float hi = scale - 1.f;
	size_t i = 0;
	for (; i + 8 <= n; i += 8) {
		v8si q;
		quantise8 (src + i, dither ? dither + i : nullptr, scale, lo, hi, align, q);
		pack8<Bytes, Big> (q, out + i * Bytes);
	}
	/* (a wide store needs a sample after it to run into) */
	for (; i + 1 < n; ++i) {
		pack_wide<Bytes, Big> (out + i * Bytes, quantise1 (src[i], dither ? dither[i] : 0.f, scale, lo, hi, align));
	}
	if (i < n) {
		pack_exact<Bytes, Big> (out + i * Bytes, quantise1 (src[i], dither ? dither[i] : 0.f, scale, lo, hi, align));
	}
}

/* (each order and size built for the machine it runs on) */
DITHER_LOOP void
quantise_pack_16le (float const* src, float const* dither, size_t n, float scale, float align, uint8_t* out)
{
	quantise_pack_block<2, false> (src, dither, n, scale, align, out);
}

DITHER_LOOP void
quantise_pack_16be (float const* src, float const* dither, size_t n, float scale, float align, uint8_t* out)
{
	quantise_pack_block<2, true> (src, dither, n, scale, align, out);
}

DITHER_LOOP void
quantise_pack_24le (float const* src, float const* dither, size_t n, float scale, float align, uint8_t* out)
{
	quantise_pack_block<3, false> (src, dither, n, scale, align, out);
}

DITHER_LOOP void
quantise_pack_24be (float const* src, float const* dither, size_t n, float scale, float align, uint8_t* out)
{
	quantise_pack_block<3, true> (src, dither, n, scale, align, out);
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

void
VELMOR::quantise_packed (float const* src, float const* dither, size_t n, float scale, int bits, bool big_endian, uint8_t* out)
{
	const float align = (float) (1u << (32 - bits));
	if (bits == 16) {
		(big_endian ? quantise_pack_16be : quantise_pack_16le) (src, dither, n, scale, align, out);
	} else {
		(big_endian ? quantise_pack_24be : quantise_pack_24le) (src, dither, n, scale, align, out);
	}
}

int
VELMOR::packed_sample_bytes (SNDFILE* sf, int format, bool& big_endian)
{
	switch (format & SF_FORMAT_TYPEMASK) {
	case SF_FORMAT_WAV:
	case SF_FORMAT_W64:
	case SF_FORMAT_RF64:
	case SF_FORMAT_AIFF:
	case SF_FORMAT_CAF:
	case SF_FORMAT_AU:
	case SF_FORMAT_RAW:
		break;
	default:
		/* (FLAC and the rest encode the samples) */
		return 0;
	}
	int bytes;
	switch (format & SF_FORMAT_SUBMASK) {
	case SF_FORMAT_PCM_16: bytes = 2; break;
	case SF_FORMAT_PCM_24: bytes = 3; break;
	default: return 0;
	}
	/* the file's order against this machine's */
	const bool swapped = sf_command (sf, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
	const bool cpu_big = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
	big_endian = cpu_big != swapped;
	return bytes;
}
