// Natural logarithms of a block of detector levels, many at a time.
#pragma once

namespace ChanStripsCommonDsp {

// v[i] = 0.5f * std::log (v[i]) for i < n, each to the last bit what the C
// library's logf gives on this machine: where the CPU has AVX2 and FMA (the
// build of logf the library picks there) with the library's
// own table and polynomial, four at a time; one by one through std::log elsewhere, for any
// value that is not a positive normal number, and with MILTRAVE_NO_AVX set.
void HalfLogLevels (float* v, int n);

} // namespace ChanStripsCommonDsp
