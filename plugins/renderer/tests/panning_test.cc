// Speaker levels of objects and beds measured through the built plug-in.
#include "signals.h"
#include "zephal_host.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zephal_test;

namespace {

const double RATE = 48000.0;
const size_t LENGTH = 8192;
const double H = 0.70710678;   // -3 dB

enum Speaker { L, R, C, LFE, LSS, RSS, LRS, RRS, LTF, RTF, LTR, RTR };
const char* const NAMES[12] = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"};

// The level of each output relative to the input, measured after the
// block delay, for a sine on input channel `input` placed by `place`.
std::vector<double> levels(ZephalHost& h, int input, const std::function<void()>& place)
{
	const std::vector<float> tone = sine(1000.0, RATE, LENGTH, 0.5);
	h.activate();
	auto out = h.render(LENGTH, 1024, {{input, tone}}, [&](uint64_t at, uint32_t) {
		if (at == 0)
			place();
	});
	const double in = rms(tone, 2048, LENGTH - 512);
	std::vector<double> g;
	for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
		g.push_back(rms(out[k], 2048 + 512, LENGTH) / in);
	return g;
}

// Expected levels by output; every output not named is silent.
typedef std::vector<std::pair<int, double>> Levels;

void expect_levels(const std::vector<double>& g, int outputs, const Levels& expected, const std::string& what)
{
	for (int k = 0; k < outputs; ++k) {
		double want = 0.0;
		for (const auto& e : expected)
			if (e.first == k)
				want = e.second;
		if (want == 0.0)
			EXPECT_LT(db(g[k]), -120.0) << what << ": " << NAMES[k] << " should be silent";
		else
			EXPECT_NEAR(db(g[k]), db(want), 0.05) << what << ": " << NAMES[k];
	}
}

struct PlaceCase {
	const char* what;
	float x, y, z, size;
	bool snap;
	int elevation, zones;
	Levels expected;   // every other speaker silent
};

class ObjectPlacement : public testing::TestWithParam<PlaceCase> {};

TEST_P(ObjectPlacement, SpeakerLevels)
{
	const PlaceCase& c = GetParam();
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	MetaOptions opt;
	opt.elevation = c.elevation;
	opt.ramp = 0;
	opt.zones = c.zones;
	const std::vector<double> g = levels(h, 10, [&] { h.metadata(0, 10, c.x, c.y, c.z, c.size, c.snap, opt); });
	expect_levels(g, 12, c.expected, c.what);
}

INSTANTIATE_TEST_SUITE_P(
	SevenOneFour, ObjectPlacement,
	testing::Values(
		PlaceCase{"hard front left", 0, 0, 0, 0, false, 1, 0, {{L, 1.0}}},
		PlaceCase{"hard front right", 1, 0, 0, 0, false, 1, 0, {{R, 1.0}}},
		PlaceCase{"front centre", 0.5f, 0, 0, 0, false, 1, 0, {{C, 1.0}}},
		PlaceCase{"between left and centre", 0.25f, 0, 0, 0, false, 1, 0, {{L, H}, {C, H}}},
		PlaceCase{"room centre", 0.5f, 0.5f, 0, 0, false, 1, 0, {{LSS, H}, {RSS, H}}},
		PlaceCase{"back right", 1, 1, 0, 0, false, 1, 0, {{RRS, 1.0}}},
		PlaceCase{"overhead front left", 0, 0, 1, 0, false, 1, 0, {{LTF, 1.0}}},
		PlaceCase{"half way up", 0, 0, 0.5f, 0, false, 1, 0, {{L, H}, {LTF, H}}},
		PlaceCase{"overhead centre", 0.5f, 0.5f, 1, 0, false, 1, 0, {{LTF, 0.5}, {RTF, 0.5}, {LTR, 0.5}, {RTR, 0.5}}},
		PlaceCase{"elevation switched off", 0, 0, 1, 0, false, 0, 0, {{L, 1.0}}},
		PlaceCase{"snap to nearest", 0.1f, 0.05f, 0.1f, 0.3f, true, 1, 0, {{L, 1.0}}},
		PlaceCase{"zone without sides", 0, 0.5f, 0, 0, false, 1, 1, {{L, H}, {LRS, H}}},
		PlaceCase{"zone without rears", 1, 1, 0, 0, false, 1, 2, {{RSS, 1.0}}},
		PlaceCase{"zone without tops", 0, 0, 1, 0, false, 1, 4, {{L, 1.0}}},
		PlaceCase{"zone screen only", 0, 1, 1, 0, false, 1, 5, {{L, 1.0}}}));

TEST(CentredObject, EqualFromLeftAndRight)
{
	const std::pair<Speaker, Speaker> pairs[] = {{L, R}, {LSS, RSS}, {LRS, RRS}, {LTF, RTF}, {LTR, RTR}};
	for (float y : {0.0f, 0.3f, 0.5f, 0.8f})
		for (float z : {0.0f, 0.6f}) {
			ZephalHost h;
			ASSERT_TRUE(h.ok());
			h.activate();
			const std::vector<float> in = noise(4096, 21);
			auto out = h.render(4096, 1024, {{10, in}}, [&](uint64_t at, uint32_t) {
				if (at == 0)
					h.metadata(0, 10, 0.5f, y, z, 0.2f);
			});
			double total = 0.0;
			for (const auto& p : pairs) {
				for (size_t i = 0; i < out[p.first].size(); ++i)
					ASSERT_NEAR(out[p.first][i], out[p.second][i], 1e-6) << NAMES[p.first] << " y " << y << " z " << z;
				total += rms(out[p.first], 512, 4096);
			}
			EXPECT_GT(total, 0.01) << "y " << y << " z " << z;
		}
}

TEST(ObjectSize, SpreadsToNeighboursKeepingPower)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	const float s = 0.25f;
	const std::vector<double> g = levels(h, 10, [&] { h.metadata(0, 10, 0, 0, 0, s, false); });
	// Each axis averages the point power over [p - s, p + s] clipped to the
	// room: here x, y and z over [0, 0.25] with the neighbours at 0.5 (x, y)
	// and 1 (z).
	auto axis_near = [&](double span_to_neighbour) {
		double sum = 0.0;
		for (int k = 0; k < 9; ++k) {
			const double t = s * k / 8.0 / span_to_neighbour;
			sum += std::pow(std::cos(t * M_PI / 2), 2);
		}
		return std::sqrt(sum / 9.0);
	};
	const double expect_l = axis_near(0.5) * axis_near(0.5) * axis_near(1.0);
	EXPECT_NEAR(g[L], expect_l, 1e-3);
	double power = 0.0;
	for (int k = 0; k < 12; ++k)
		power += g[k] * g[k];
	EXPECT_NEAR(power, 1.0, 2e-3);
	EXPECT_GT(g[L], g[C]);
	EXPECT_GT(db(g[C]), -30.0);
	EXPECT_GT(db(g[LSS]), -30.0);
	EXPECT_GT(db(g[LTF]), -30.0);
	// The side row and the top layer have no centre speaker: their right
	// speakers are x's next neighbours there.
	EXPECT_GT(db(g[RSS]), -40.0);
	for (int k : {R, LFE, LRS, RRS})
		EXPECT_LT(db(g[k]), -120.0) << NAMES[k];

}

TEST(ObjectSize, FullSizeReachesEverySpeaker)
{
	ZephalHost h;
	ASSERT_TRUE(h.ok());
	const std::vector<double> g = levels(h, 10, [&] { h.metadata(0, 10, 0.5f, 0.5f, 0.5f, 1.0f, false); });
	for (int k = 0; k < 12; ++k) {
		if (k == LFE)
			EXPECT_LT(db(g[k]), -120.0);
		else
			EXPECT_GT(db(g[k]), -20.0) << "full size reaches " << NAMES[k];
	}
}

TEST(BedChannels, PlayFromTheirSpeakers)
{
	struct BedCase {
		int input;
		Levels expected;
	};
	// Default bed: L R C LFE Lss Rss Lrs Rrs Ltm Rtm; the top middle pair has
	// no speaker on 7.1.4 and sits between top front and top rear.
	const BedCase cases[] = {{0, {{L, 1.0}}}, {3, {{LFE, 1.0}}}, {5, {{RSS, 1.0}}}, {8, {{LTF, H}, {LTR, H}}}};
	for (const BedCase& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		// Object metadata for a bed channel is ignored.
		const std::vector<double> g = levels(h, c.input, [&] { h.metadata(0, c.input, 1, 1, 1); });
		expect_levels(g, 12, c.expected, "input " + std::to_string(c.input));
	}
}

TEST(FiveOne, SixSpeakersAndSilentRest)
{
	struct Case {
		float x, y, z;
		Levels expected;   // 5.1: L R C LFE Ls Rs
	};
	const Case cases[] = {{0, 0, 0, {{0, 1.0}}}, {0.5f, 0.5f, 0, {{4, H}, {5, H}}}, {0, 0, 1, {{0, 1.0}}}};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		const std::vector<double> g = levels(h, 10, [&] {
			h.settings({{"OutputFormat", Value::Int(3)}});
			h.metadata(0, 10, c.x, c.y, c.z);
		});
		expect_levels(g, 6, c.expected, "5.1");
		for (int k = 6; k < 12; ++k)
			for (float v : h.out(k))
				ASSERT_EQ(v, 0.0f) << "speaker " << k << " carries zeros with 5.1";
		// The aux outputs copy the 5.1 speakers.
		for (int k = 0; k < 6; ++k)
			EXPECT_NEAR(g[14 + k], g[k], 1e-6);
	}
}

TEST(AuxFoldDown, LevelsFollowTheDownmixMode)
{
	struct Case {
		int downmix;   // -1: default
		float x, y, z;
		int aux;
		double level;
	};
	const Case cases[] = {
		{-1, 0, 0.5f, 0, 4, H},     // side into Ls at -3 dB
		{-1, 0, 0, 1, 0, H},        // top front into L at -3 dB
		{-1, 0.5f, 0, 0, 2, 1.0},   // centre stays
		{17, 0, 0.5f, 0, 4, 1.0},   // a = 1: sides at 0 dB
		{17, 0, 0, 1, 0, 0.5},      // b = 1: tops at -6 dB
		{20, 1, 1, 0, 5, 0.5},      // a = 4: rears at -6 dB
	};
	for (const Case& c : cases) {
		ZephalHost h;
		ASSERT_TRUE(h.ok());
		const std::vector<double> g = levels(h, 10, [&] {
			if (c.downmix >= 0)
				h.settings({{"DownmixMode", Value::Int(c.downmix)}});
			h.metadata(0, 10, c.x, c.y, c.z);
		});
		EXPECT_NEAR(g[14 + c.aux], c.level, 1e-4) << "downmix " << c.downmix << " aux " << c.aux;
	}
}

} // namespace
