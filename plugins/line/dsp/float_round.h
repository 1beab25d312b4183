// Rounding of double-precision lanes to single precision (and back to
// double), as the filter stages round each result: four lanes at a time
// for the stereo pairs of the skewed stage runs.
#pragma once

// The four-lane helpers are inlined into the functions built for AVX, so no
// such vector is passed between code built with AVX and code built without.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace line_dsp {

typedef double v4d __attribute__((vector_size(32)));
typedef float v4f __attribute__((vector_size(16)));

// The generic form, for code built without AVX.
__attribute__((always_inline)) inline v4d to_float4(v4d v)
{
	return __builtin_convertvector(__builtin_convertvector(v, v4f), v4d);
}

// The same in two instructions, for code inlined into a function built for
// AVX only (the compiler takes the generic form through memory in halves).
// Written out because a function built for AVX cannot be inlined into the
// templates shared with the plain build.
__attribute__((always_inline)) inline v4d to_float4_avx(v4d v)
{
	v4d r;
	asm("vcvtpd2ps %t1, %x0\n\tvcvtps2pd %x0, %t0" : "=x"(r) : "x"(v));
	return r;
}

// to_float4_avx where AVX is true, to_float4 otherwise.
template <bool AVX>
__attribute__((always_inline)) inline v4d round_to_float4(v4d v)
{
	if constexpr (AVX)
		return to_float4_avx(v);
	else
		return to_float4(v);
}

} // namespace line_dsp
