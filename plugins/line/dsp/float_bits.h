// The bit patterns of single-precision floats, on which the dynamics
// detectors take their fast logarithms and exponentials: the pattern of a
// positive float read as an integer, times 2^-23, minus 127, is a
// piecewise-linear log2; the float whose pattern is (127 - x) * 2^23 a
// piecewise-linear 2^-x.
#pragma once

#include <cstdint>
#include <cstring>

namespace line_dsp {

// The pattern of v as an integer (no conversion of the value).
inline int32_t float_bits(float v)
{
	int32_t b;
	std::memcpy(&b, &v, sizeof b);
	return b;
}

// The float whose pattern is b; an exponent field of all ones gives an
// infinity or not a number, so a caller building 2^-x keeps x above -128.
inline float bits_float(int32_t b)
{
	float v;
	std::memcpy(&v, &b, sizeof v);
	return v;
}

} // namespace line_dsp
