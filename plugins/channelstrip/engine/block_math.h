// Logarithms and exponentials of the dynamics' levels and gains, each to
// the last bit what the C library gives, without a call.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ChanStripsCommonDsp {

// v[i] = 0.5f * std::log (v[i]) for i < n, each to the last bit what the C
// library's logf gives on this machine: where the CPU has AVX2 and FMA (the
// build of logf the library picks there) with the library's
// own table and polynomial, four at a time; one by one through std::log elsewhere, for any
// value that is not a positive normal number, and with MILTRAVE_NO_AVX set.
void HalfLogLevels (float* v, int n);

// Whether the CPU has AVX2 and FMA, where the C library runs its FMA builds
// of logf and expf (and MILTRAVE_NO_AVX is not set): code built for them may
// call ExpFma in place of std::exp.
bool LibraryFmaBuilds ();

// The C library's expf (its FMA build): exp x = 2^(k/32) 2^(r/32), k the
// nearest integer to 32 x / ln 2, 2^(k/32) from a table of 32 with the
// exponent added in, 2^(r/32) a cubic in r in double precision; its table and
// coefficients. Inline, so a loop that takes an exponential now and then
// keeps its state in registers, where a call would spill every one of them.
extern const uint64_t exp2_by_32[32];
__attribute__ ((target ("avx2,fma"))) inline float ExpFma (float x)
{
	uint32_t u;
	std::memcpy (&u, &x, sizeof u);
	// the library's own test (the top twelve bits below 88's, sign aside)
	// for what its special cases take
	if (((u >> 20) & 0x7ff) > 0x42a) return std::exp (x);
	constexpr double inv_ln2_32 = 0x1.71547652b82fep+5, shift = 0x1.8p+52;
	const double xd = x;
	const double kd = std::fma (inv_ln2_32, xd, shift);
	uint64_t ki;
	std::memcpy (&ki, &kd, sizeof ki);
	const double r = std::fma (inv_ln2_32, xd, -(kd - shift));
	const double z = std::fma (r, 0x1.c6af84b912394p-20, 0x1.ebfce50fac4f3p-13);
	const uint64_t t = exp2_by_32[ki & 31] + (ki << 47);
	double s;
	std::memcpy (&s, &t, sizeof s);
	const double r2 = r * r;
	const double y = std::fma (z, r2, std::fma (r, 0x1.62e42ff0c52d6p-6, 1.0));
	return float (y * s);
}

} // namespace ChanStripsCommonDsp
