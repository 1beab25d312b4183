/* Signals shared by the analysis tests. */
#pragma once

#include <random>
#include <vector>

namespace ostrune_test {

/* n samples of white noise in [-1, 1), the same for the same seed */
inline std::vector<float>
noise (size_t n, unsigned seed)
{
	std::mt19937 rng (seed);
	std::uniform_real_distribution<float> d (-1.f, 1.f);
	std::vector<float> v (n);
	for (auto& s : v) {
		s = d (rng);
	}
	return v;
}

} // namespace ostrune_test
