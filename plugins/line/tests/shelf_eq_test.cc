// The band equaliser core designs its sections again only while a band gain
// change glides in, and sounds exactly as it did when it designed them at
// every update.
#include "dsp/shelf_eq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace line_dsp;

namespace {

const int BANDS = 6, STAGES = 2;
typedef ShelfEq<BANDS, STAGES> Eq;
const ShelfLayout<STAGES> LAYOUT = {44.19417f, 1.3862944f, {0.76536686, 1.84775907}};

// The reference: every section designed at every update, whether a band
// moved or not.
void update_designing_always(Eq& eq, float* const* band, const float* trim_port)
{
	for (int k = 0; k < BANDS; ++k) {
		const float v = *band[k];
		if (std::isfinite(v) && v > -16.0f && v < 16.0f)
			eq.gain[k] = v;
	}
	for (int i = 0; i < BANDS; ++i) {
		const double g = (eq.gain[i] - eq.gain[i + 1]) * (1.0 / STAGES);
		for (int s = 0; s < STAGES; ++s) {
			eq.group[i][s].target_gain = g;
			eq.group[i][s].design_bilinear();
		}
	}
	const float t = trim_port ? *trim_port : 0.0f;
	eq.trim = (float)(0.05 * std::pow(10.0, t / 20.0) + 0.95 * eq.trim + 1e-20);
}

std::unique_ptr<Eq> make_eq(double rate)
{
	std::unique_ptr<Eq> eq(new Eq()); // zeroed, as the plug-ins' calloc gives it
	eq->instantiate(rate);
	eq->reset();
	eq->create_sections(LAYOUT);
	return eq;
}

struct Move {
	int block; // from this block on
	int band;
	float db;
};

} // namespace

TEST(ShelfEq, DesignsOnlyWhileAGainGlidesAndSoundsTheSame)
{
	const struct {
		const char* what;
		double rate;
		std::vector<Move> moves;
	} cases[] = {
		{"no band ever moves", 48000, {}},
		{"one step", 48000, {{20, 2, 9.0f}}},
		{"steps in several bands, one back", 44100, {{5, 0, -12.0f}, {5, 5, 6.0f}, {60, 3, 3.5f}, {200, 0, 0.0f}}},
		{"a sweep, one step per block", 96000, {{10, 1, 1.f}, {11, 1, 2.f}, {12, 1, 3.f}, {13, 1, 4.f}, {14, 1, 5.f}}},
		{"refused values change nothing", 48000, {{10, 4, 20.0f}, {11, 4, NAN}}},
	};
	const uint32_t N = 256, BLOCKS = 1000;
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<Eq> eq = make_eq(c.rate), ref = make_eq(c.rate);
		float bands[BANDS] = {0}, trim = -3.0f;
		float* band_ports[BANDS];
		for (int k = 0; k < BANDS; ++k)
			band_ports[k] = &bands[k];

		std::vector<float> in(N), out(N), ref_out(N);
		uint32_t pos = 0, last_move = 0;
		bool rested_early = false;
		for (uint32_t b = 0; b < BLOCKS; ++b) {
			for (const Move& m : c.moves)
				if ((uint32_t)m.block == b) {
					bands[m.band] = m.db;
					last_move = b;
				}
			for (uint32_t i = 0; i < N; ++i, ++pos)
				in[i] = (float)(0.3 * std::sin(2 * M_PI * 97.0 * pos / c.rate) + 0.2 * std::sin(2 * M_PI * 3100.0 * pos / c.rate));
			eq->run<false>(in.data(), out.data(), nullptr, nullptr, N, [](float x, int) { return x; },
			               [&] { eq->update(band_ports, &trim); });
			ref->run<false>(in.data(), ref_out.data(), nullptr, nullptr, N, [](float x, int) { return x; },
			                [&] { update_designing_always(*ref, band_ports, &trim); });
			ASSERT_EQ(std::memcmp(out.data(), ref_out.data(), N * sizeof(float)), 0) << "block " << b;
			if (b == last_move + 700)
				rested_early = !eq->settling;
		}
		// the glide comes to rest and the designs stop, long before the end
		EXPECT_TRUE(rested_early);
		EXPECT_FALSE(eq->settling);
		// a band that moves starts the designs again
		bands[1] += 1.0f;
		eq->update(band_ports, &trim);
		EXPECT_TRUE(eq->settling);
	}
}
