// Test signals and the measures taken of what comes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lv2_test {

// n samples of amp * sin(2 pi f t + phase).
std::vector<float> sine(double f, double rate, size_t n, double amp = 0.5, double phase = 0);
// n samples of white noise in [-amp, amp) from a linear congruential generator (seed 0 counts as 1).
std::vector<float> noise(size_t n, double amp, uint32_t seed);
// Amplitude of the component at frequency f of x[start, start + n) (a
// correlation with a sine and a cosine of f).
double tone_amplitude(const std::vector<float>& x, size_t start, size_t n, double f, double rate);
// 20 log10 v
double db(double v);

} // namespace lv2_test
