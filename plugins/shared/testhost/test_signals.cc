/*
 * Synthesizes sine and noise test signals, and measures one frequency's strength in a signal by
 * correlating it with a quadrature pair, so a phase shift doesn't matter.
 */
#include "testhost/test_signals.h"

#include <cmath>

namespace lv2_test {

std::vector<float> sine(double f, double rate, size_t n, double amp, double phase)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i)
		v[i] = (float)(amp * std::sin(2.0 * M_PI * f * (double)i / rate + phase));
	return v;
}

std::vector<float> noise(size_t n, double amp, uint32_t seed)
{
	std::vector<float> v(n);
	uint32_t s = seed ? seed : 1;
	for (size_t i = 0; i < n; ++i) {
		s = s * 1664525u + 1013904223u;
		// The upper 24 bits become a fraction in [0, 1): s = 0x80000000 gives 0.5, which lands on
		// 0.
		v[i] = (float)(amp * ((double)(s >> 8) / (double)(1u << 24) * 2.0 - 1.0));
	}
	return v;
}

double tone_amplitude(const std::vector<float>& x, size_t start, size_t n, double f, double rate)
{
	double re = 0.0, im = 0.0;
	for (size_t i = 0; i < n && start + i < x.size(); ++i) {
		const double ph = 2.0 * M_PI * f * (double)(start + i) / rate;
		re += x[start + i] * std::cos(ph);
		im += x[start + i] * std::sin(ph);
	}
	return 2.0 * std::sqrt(re * re + im * im) / (double)n;
}

double db(double v)
{
	return 20.0 * std::log10(v);
}

} // namespace lv2_test
