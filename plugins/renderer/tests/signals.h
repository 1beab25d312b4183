// Test signals and measurements for the renderer's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zephal_test {

std::vector<float> sine(double freq, double rate, size_t n, double amp = 0.5);
// White noise, uniform in [-amp, amp], from a fixed seed.
std::vector<float> noise(size_t n, uint32_t seed, float amp = 0.5f);
double rms(const std::vector<float>& x, size_t from, size_t to);
double db(double v);
// The lag (samples, within +-max_lag) at which b best matches a delayed copy of a.
int best_lag(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to, int max_lag);

} // namespace zephal_test
