#pragma once

/* The small complex FFT the onset and transient detectors run over short
 * frames of a region: radix 2, in place, forward. */

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

namespace VELMOR {

/* The forward transform (e^-i), not scaled, in place; the size must be a power
 * of two. Any thread (it only touches `a`). In single precision for the
 * detectors, in double where a measurement needs the range. */
template <typename T>
inline void
fft_in_place (std::vector<std::complex<T>>& a)
{
	const size_t n = a.size ();
	for (size_t i = 1, j = 0; i < n; ++i) {
		size_t bit = n >> 1;
		for (; j & bit; bit >>= 1) {
			j ^= bit;
		}
		j ^= bit;
		if (i < j) {
			std::swap (a[i], a[j]);
		}
	}
	for (size_t len = 2; len <= n; len <<= 1) {
		const double ang = -2.0 * M_PI / (double) len;
		const std::complex<T> wl ((T) std::cos (ang), (T) std::sin (ang));
		for (size_t i = 0; i < n; i += len) {
			std::complex<T> w (1, 0);
			for (size_t k = 0; k < len / 2; ++k) {
				const std::complex<T> u = a[i + k];
				const std::complex<T> v = a[i + k + len / 2] * w;
				a[i + k] = u + v;
				a[i + k + len / 2] = u - v;
				w *= wl;
			}
		}
	}
}

} // namespace VELMOR
