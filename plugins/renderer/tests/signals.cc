/*
 * Makes repeatable test signals and measures sample buffers, with plain functions that keep no
 * state between calls.
 */
#include "signals.h"

#include <algorithm>
#include <cmath>

namespace zephal_test {

std::vector<float> sine(double freq, double rate, size_t n, double amp)
{
	std::vector<float> x(n);
	for (size_t i = 0; i < n; ++i)
		x[i] = (float)(amp * std::sin(2.0 * M_PI * freq * (double)i / rate));
	return x;
}

std::vector<float> noise(size_t n, uint32_t seed, float amp)
{
	std::vector<float> x(n);
	// Xorshift never leaves zero, so seed 0 is replaced and gives the same noise as seed 1.
	uint32_t s = seed ? seed : 1;
	for (size_t i = 0; i < n; ++i) {
		s ^= s << 13;
		s ^= s >> 17;
		s ^= s << 5;
		x[i] = amp * ((float)(s & 0xffffff) / 8388608.0f - 1.0f);
	}
	return x;
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
	double sum = 0.0;
	for (size_t i = from; i < to; ++i)
		sum += (double)x[i] * x[i];
	return to > from ? std::sqrt(sum / (double)(to - from)) : 0.0;
}

double db(double v)
{
	return 20.0 * std::log10(std::max(v, 1e-12));
}

// b is read at i + lag, so b must hold samples from from - max_lag up to to + max_lag - 1; on a
// tie the lowest lag wins.
int best_lag(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to, int max_lag)
{
	int best = 0;
	double best_sum = -1e300;
	for (int lag = -max_lag; lag <= max_lag; ++lag) {
		double sum = 0.0;
		for (size_t i = from; i < to; ++i)
			sum += (double)a[i] * b[i + lag];
		if (sum > best_sum) {
			best_sum = sum;
			best = lag;
		}
	}
	return best;
}

} // namespace zephal_test
