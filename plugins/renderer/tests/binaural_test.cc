// The headphone outputs: interaural time and level differences of lateral
// objects, symmetry of central ones, and the binaural render modes.
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zephal_test;

namespace {

const double RATE = 48000.0;
const size_t LENGTH = 16384;

struct Ears {
	std::vector<float> left, right;
};

Ears render(float x, float y, float z, int mode, const std::vector<float>& in)
{
	ZephalHost h;
	EXPECT_TRUE(h.ok());
	h.activate();
	auto out = h.render(LENGTH, 1024, {{10, in}}, [&](uint64_t at, uint32_t) {
		if (at)
			return;
		if (mode >= 0)
			h.settings({{"Channel", Value::Int(10)}, {"BinauralRenderMode", Value::Int(mode)}});
		h.metadata(0, 10, x, y, z);
	});
	return Ears{out[12], out[13]};
}

// Woodworth's interaural delay for a source at 90 degrees, in samples.
const double MAX_ITD = 0.0875 / 343.0 * (M_PI / 2 + 1) * RATE;

TEST(Binaural, LateralObjectDiffersBetweenEars)
{
	const std::vector<float> in = noise(LENGTH, 11);
	for (float x : {0.0f, 1.0f}) {
		const Ears e = render(x, 0.5f, 0, 1, in);
		const std::vector<float>& near = x < 0.5f ? e.left : e.right;
		const std::vector<float>& far = x < 0.5f ? e.right : e.left;
		// Level: the far ear is shadowed.
		EXPECT_GT(db(rms(near, 4096, LENGTH)) - db(rms(far, 4096, LENGTH)), 3.0) << "x " << x;
		// Time: the far ear hears it later by the head's delay.
		const int lag = best_lag(near, far, 4096, LENGTH - 64, 48);
		EXPECT_NEAR(lag, MAX_ITD, 1.0) << "x " << x;
	}
}

TEST(Binaural, HighFrequenciesAreShadowedMoreThanLow)
{
	auto ild = [](double freq) {
		const Ears e = render(0.0f, 0.5f, 0, 1, sine(freq, RATE, LENGTH));
		return db(rms(e.left, 4096, LENGTH)) - db(rms(e.right, 4096, LENGTH));
	};
	EXPECT_GT(ild(8000.0), ild(200.0) + 6.0);
}

TEST(Binaural, FrontObjectIsTheSameInBothEars)
{
	const Ears e = render(0.5f, 0.0f, 0, 1, noise(LENGTH, 5));
	for (size_t i = 0; i < LENGTH; ++i)
		ASSERT_EQ(e.left[i], e.right[i]) << i;
	EXPECT_GT(rms(e.left, 4096, LENGTH), 0.05);
}

TEST(Binaural, PlainStereoModeHasLevelButNoDelay)
{
	// Mode 0, the default for object channels: constant-power pan on x.
	const std::vector<float> in = noise(LENGTH, 9);
	const Ears e = render(0.25f, 0.5f, 0, -1, in);
	EXPECT_NEAR(rms(e.left, 4096, LENGTH) / rms(in, 4096 - 512, LENGTH - 512), std::cos(M_PI / 8), 1e-3);
	EXPECT_NEAR(rms(e.right, 4096, LENGTH) / rms(in, 4096 - 512, LENGTH - 512), std::sin(M_PI / 8), 1e-3);
	EXPECT_EQ(best_lag(e.left, e.right, 4096, LENGTH - 64, 48), 0);
}

TEST(Binaural, DistanceModesLowerTheLevel)
{
	const std::vector<float> in = sine(200.0, RATE, LENGTH);
	const double near = rms(render(0.5f, 0.0f, 0, 1, in).left, 4096, LENGTH);
	const double mid = rms(render(0.5f, 0.0f, 0, 2, in).left, 4096, LENGTH);
	const double far = rms(render(0.5f, 0.0f, 0, 3, in).left, 4096, LENGTH);
	EXPECT_NEAR(db(mid) - db(near), -3.0, 0.3);
	EXPECT_NEAR(db(far) - db(near), -6.0, 0.3);
}

// A burst of values that are not finite in a block of the bed, the LFE and two
// objects (one gliding across) is heard in that block's output and nowhere
// after it, in every binaural mode: once, the headphone outputs stayed NaN
// for good because the head-shadow filter and the interaural delay lines kept
// the burst.
TEST(Binaural, BurstsThatAreNotFiniteLeaveNoTraceAfterTheirBlock)
{
	const size_t length = 24000;
	for (int mode : {-1, 0, 1, 2, 3})
		for (float bad : {NAN, INFINITY, -INFINITY}) {
			SCOPED_TRACE("mode " + std::to_string(mode) + ", burst of " + std::to_string(bad));
			ZephalHost h;
			ASSERT_TRUE(h.ok());
			h.activate();
			std::map<int, std::vector<float>> in;
			for (int c : {0, 3, 10, 11}) {
				in[c] = noise(length, 20 + c, 0.3f);
				for (size_t i = 64; i < 128; ++i)
					in[c][i] = bad;
			}
			const auto out = h.render(length, 256, in, [&](uint64_t at, uint32_t) {
				if (at == 0) {
					for (int c : {0, 3, 10, 11})
						if (mode >= 0)
							h.settings({{"Channel", Value::Int(c)}, {"BinauralRenderMode", Value::Int(mode)}});
					h.metadata(0, 10, 0.1f, 0.2f, 0.3f, 0.2f);
					h.metadata(0, 11, 0.9f, 0.8f, 0.0f);
				} else if (at == 256) {
					MetaOptions glide;
					glide.ramp = 4000;
					h.metadata(0, 10, 1.0f, 0.9f, 0.0f, 0.0f, false, glide);
				}
			});
			// The burst's block is heard one block plus the latency later.
			const size_t clean_from = h.block() + (size_t)h.latency();
			for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
				for (size_t i = clean_from; i < length; ++i)
					ASSERT_TRUE(std::isfinite(out[k][i])) << "output " << k << " sample " << i;
			// and the headphones carry sound again
			EXPECT_GT(rms(out[12], length / 2, length), 0.01);
			EXPECT_GT(rms(out[13], length / 2, length), 0.01);
		}
}

} // namespace
