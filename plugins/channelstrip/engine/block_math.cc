#include "block_math.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ChanStripsCommonDsp {

namespace {

// The C library's logf (the FMA build): log x = k ln 2 + log c + log (z / c),
// k the exponent and z the mantissa of x re-centred on 0.7, c one of 16
// points the top four bits of z pick, log (z / c) a cubic in r = z / c - 1
// evaluated in double precision. These are its table and coefficients, so a
// level's logarithm, and every gain decided from it, comes out as it did.
alignas (64) const double inv_c[16] = {
	0x1.661ec79f8f3bep+0, 0x1.571ed4aaf883dp+0, 0x1.49539f0f010b0p+0, 0x1.3c995b0b80385p+0,
	0x1.30d190c8864a5p+0, 0x1.25e227b0b8ea0p+0, 0x1.1bb4a4a1a343fp+0, 0x1.12358f08ae5bap+0,
	0x1.0953f419900a7p+0, 0x1.0000000000000p+0, 0x1.e608cfd9a47acp-1, 0x1.ca4b31f026aa0p-1,
	0x1.b2036576afce6p-1, 0x1.9c2d163a1aa2dp-1, 0x1.886e6037841edp-1, 0x1.767dcf5534862p-1,
};
alignas (64) const double log_c[16] = {
	-0x1.57bf7808caadep-2, -0x1.2bef0a7c06ddbp-2, -0x1.01eae7f513a67p-2, -0x1.b31d8a68224e9p-3,
	-0x1.6574f0ac07758p-3, -0x1.1aa2bc79c8100p-3, -0x1.a4e76ce8c0e5ep-4, -0x1.1973c5a611cccp-4,
	-0x1.252f438e10c1ep-5, 0x0.0p+0, 0x1.aa5aa5df25984p-5, 0x1.c5e53aa362eb4p-4,
	0x1.526e57720db08p-3, 0x1.bc2860d224770p-3, 0x1.1058bc8a07ee1p-2, 0x1.4043057b6ee09p-2,
};
constexpr double ln2 = 0x1.62e42fefa39efp-1;
constexpr double p0 = -0x1.00ea348b88334p-2, p1 = 0x1.5575b0be00b6ap-2, p2 = -0x1.ffffef20a4123p-2;

// four levels, all positive normal numbers other than 1 (whose logarithm the
// library returns as 0 outright; the arithmetic below gives 0 for it too)
__attribute__ ((target ("avx2,fma"))) inline __m128 log4 (__m128 x)
{
	const __m128i ix = _mm_castps_si128 (x);
	const __m128i tmp = _mm_sub_epi32 (ix, _mm_set1_epi32 (0x3f330000));
	const __m128i i = _mm_and_si128 (_mm_srli_epi32 (tmp, 19), _mm_set1_epi32 (15));
	const __m128i k = _mm_srai_epi32 (tmp, 23);
	const __m128i iz = _mm_sub_epi32 (ix, _mm_and_si128 (tmp, _mm_set1_epi32 (int32_t (0xff800000u))));
	const __m256d none = _mm256_setzero_pd (), all = _mm256_castsi256_pd (_mm256_set1_epi64x (-1));
	const __m256d invc = _mm256_mask_i32gather_pd (none, inv_c, i, all, 8);
	const __m256d logc = _mm256_mask_i32gather_pd (none, log_c, i, all, 8);
	const __m256d z = _mm256_cvtps_pd (_mm_castsi128_ps (iz));
	const __m256d r = _mm256_fmadd_pd (z, invc, _mm256_set1_pd (-1.0));
	const __m256d y0 = _mm256_fmadd_pd (_mm256_cvtepi32_pd (k), _mm256_set1_pd (ln2), logc);
	__m256d y = _mm256_fmadd_pd (r, _mm256_set1_pd (p1), _mm256_set1_pd (p2));
	const __m256d r2 = _mm256_mul_pd (r, r);
	const __m256d t = _mm256_add_pd (r, y0);
	y = _mm256_fmadd_pd (r2, _mm256_set1_pd (p0), y);
	y = _mm256_fmadd_pd (r2, y, t);
	return _mm256_cvtpd_ps (y);
}

__attribute__ ((target ("avx2,fma"))) void half_log_avx2 (float* v, int n)
{
	int i = 0;
	for (; i + 4 <= n; i += 4) {
		const __m128 x = _mm_loadu_ps (v + i);
		// positive normal numbers only: (bits - smallest normal) below the
		// distance from there to infinity, unsigned
		const __m128i off = _mm_sub_epi32 (_mm_castps_si128 (x), _mm_set1_epi32 (0x00800000));
		const __m128i ok = _mm_cmpgt_epi32 (_mm_set1_epi32 (int32_t (0x7f000000u ^ 0x80000000u)),
		                                    _mm_xor_si128 (off, _mm_set1_epi32 (int32_t (0x80000000u))));
		if (_mm_movemask_ps (_mm_castsi128_ps (ok)) != 15) {
			for (int j = i; j < i + 4; ++j) v[j] = 0.5f * std::log (v[j]);
			continue;
		}
		_mm_storeu_ps (v + i, _mm_mul_ps (_mm_set1_ps (0.5f), log4 (x)));
	}
	for (; i < n; ++i) v[i] = 0.5f * std::log (v[i]);
}

} // namespace

const uint64_t exp2_by_32[32] = {
	0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
	0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
	0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
	0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
	0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
	0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
	0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
	0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
};

bool LibraryFmaBuilds ()
{
	static const bool on = [] {
		const char* off = std::getenv ("MILTRAVE_NO_AVX");
		return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && !(off && *off && std::string (off) != "0");
	}();
	return on;
}

void HalfLogLevels (float* v, int n)
{
	if (LibraryFmaBuilds ())
		half_log_avx2 (v, n);
	else
		for (int i = 0; i < n; ++i) v[i] = 0.5f * std::log (v[i]);
}

} // namespace ChanStripsCommonDsp
