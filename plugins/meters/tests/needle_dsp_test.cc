// The needle meters' DSP measured with real signals: static readings,
// integration (rise) and fall times of each standard, the correlation
// meter, and non-finite input.
#include "meters_host.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>

using namespace meters_test;

namespace {

constexpr double kRate = 48000;

struct StaticCase {
	const char* plugin;
	uint32_t level_port;
	double amp_db;      // input sine level (peak dBFS)
	double cal;         // calibration port
	double expect_db;   // reading in dB re 1.0
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const StaticCase& c, std::ostream* os) { *os << c.plugin; }


class NeedleStatic : public ::testing::TestWithParam<StaticCase> {};

TEST_P(NeedleStatic, SteadySineReadsItsPeakPlusCalibrationGain)
{
	const StaticCase& c = GetParam();
	Processor p(meter_uri(c.plugin), kRate);
	ASSERT_TRUE(p.ok());
	p.set(0, (float)c.cal);
	auto x = sine(1000, kRate, (size_t)(kRate * 3), std::pow(10, c.amp_db / 20));
	p.run_signal({x, x});
	EXPECT_NEAR(db(p.get(c.level_port)), c.expect_db, 0.1) << c.plugin;
	// Right channel of stereo meters reads the same.
	if (std::string(c.plugin).find("stereo") != std::string::npos) {
		EXPECT_NEAR(db(p.get(6)), c.expect_db, 0.1) << c.plugin;
	}
}

INSTANTIATE_TEST_SUITE_P(AllKinds, NeedleStatic,
                         ::testing::Values(StaticCase{"VUmono", 3, -18, -18, -18},
                                           StaticCase{"VUstereo", 3, -14, -22, -18},
                                           StaticCase{"BBCmono", 3, -18, -18, -18},
                                           StaticCase{"BBCstereo", 3, -10, -18, -10},
                                           StaticCase{"EBUmono", 3, -18, -18, -18},
                                           StaticCase{"EBUstereo", 3, -18, -12, -12},
                                           StaticCase{"DINmono", 3, -18, -15, -15},
                                           StaticCase{"DINstereo", 3, -6, -18, -6},
                                           StaticCase{"NORmono", 3, -18, -18, -18},
                                           StaticCase{"NORstereo", 3, -20, -18, -20}));

// Reading of a 5 kHz burst of the given length relative to the steady tone.
double burst_reading_db(const char* plugin, double burst_s)
{
	Processor steady(meter_uri(plugin), kRate);
	steady.set(0, -18);
	auto tone = sine(5000, kRate, (size_t)(kRate * 2), 0.5);
	steady.run_signal({tone, tone}, 64);
	const double ref = steady.get(3);
	Processor p(meter_uri(plugin), kRate);
	p.set(0, -18);
	std::vector<float> burst(tone.begin(), tone.begin() + (long)(burst_s * kRate));
	double peak = 0;
	p.run_signal({burst, burst}, 16, [&] { peak = std::max(peak, (double)p.get(3)); });
	return db(peak / ref);
}

struct BallisticsCase {
	const char* plugin;
	double integration_s; // burst reading 2 dB below steady
	double fall_db;
	double fall_s;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const BallisticsCase& c, std::ostream* os) { *os << c.plugin; }


class PpmBallistics : public ::testing::TestWithParam<BallisticsCase> {};

TEST_P(PpmBallistics, IntegrationTimeBurstReadsTwoDecibelsLow)
{
	const BallisticsCase& c = GetParam();
	EXPECT_NEAR(burst_reading_db(c.plugin, c.integration_s), -2.0, 0.3) << c.plugin;
	// A burst twice as long reads closer to the steady tone.
	EXPECT_GT(burst_reading_db(c.plugin, 2 * c.integration_s), -1.2) << c.plugin;
}

TEST_P(PpmBallistics, FallsAtTheStandardRate)
{
	const BallisticsCase& c = GetParam();
	Processor p(meter_uri(c.plugin), kRate);
	p.set(0, -18);
	auto tone = sine(1000, kRate, (size_t)kRate, 0.5);
	p.run_signal({tone, tone}, 64);
	const double start = p.get(3);
	std::vector<float> silence((size_t)(c.fall_s * kRate), 0.f);
	p.run_signal({silence, silence}, 64);
	EXPECT_NEAR(db(p.get(3) / start), -c.fall_db, 0.5) << c.plugin;
}

INSTANTIATE_TEST_SUITE_P(Standards, PpmBallistics,
                         ::testing::Values(BallisticsCase{"BBCmono", 0.010, 24, 2.8},
                                           BallisticsCase{"EBUmono", 0.010, 24, 2.8},
                                           BallisticsCase{"DINmono", 0.005, 20, 1.5},
                                           BallisticsCase{"NORmono", 0.005, 20, 1.7}));

TEST(VuBallistics, RisesToNinetyNinePercentIn300msWithSmallOvershoot)
{
	Processor p(meter_uri("VUmono"), kRate);
	p.set(0, -18);
	auto tone = sine(1000, kRate, (size_t)(kRate * 2), std::pow(10, -18 / 20.0));
	std::vector<double> readings;
	p.run_signal({tone}, 48, [&] { readings.push_back(p.get(3)); });
	const double ref = readings.back();
	EXPECT_NEAR(db(ref), -18, 0.1);
	// Reading at 300 ms (block of 1 ms each): 99 % of the final deflection.
	EXPECT_NEAR(readings[299] / ref, 0.99, 0.01);
	double peak = 0;
	for (double r : readings)
		peak = std::max(peak, r);
	const double overshoot = peak / ref - 1;
	EXPECT_GT(overshoot, 0.005);
	EXPECT_LT(overshoot, 0.02);
}

TEST(BbcM6, MeasuresMiddleAndSideWithTheSidePlusTwentySwitch)
{
	Processor p(meter_uri("BBCM6"), kRate);
	p.set(0, -18);
	auto l = sine(1000, kRate, (size_t)kRate, 0.25);
	std::vector<float> silent(l.size(), 0.f);
	p.run_signal({l, silent});
	// Left only: M = S = L/2.
	EXPECT_NEAR(db(p.get(3)), db(0.125), 0.1);
	EXPECT_NEAR(db(p.get(6)), db(0.125), 0.1);
	p.set(7, 1);
	auto l3 = sine(1000, kRate, (size_t)(3 * kRate), 0.25);
	p.run_signal({l3, l3});
	// Mono: M = L, S = 0 even boosted.
	EXPECT_NEAR(db(p.get(3)), db(0.25), 0.1);
	EXPECT_LT(p.get(6), 0.01);
}

struct CorrelationCase {
	const char* name;
	int relation; // 1 same, -1 inverted, 0 independent noise
	double expect, tolerance;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const CorrelationCase& c, std::ostream* os) { *os << c.name; }


class CorrelationMeter : public ::testing::TestWithParam<CorrelationCase> {};

TEST_P(CorrelationMeter, ReadsTheCoefficient)
{
	const CorrelationCase& c = GetParam();
	Processor p(meter_uri("COR"), kRate);
	auto l = noise((size_t)(kRate * 3), 0.5, 1);
	std::vector<float> r = c.relation == 0 ? noise(l.size(), 0.5, 99) : l;
	if (c.relation < 0)
		for (float& v : r)
			v = -v;
	p.run_signal({l, r});
	EXPECT_NEAR(p.get(3), c.expect, c.tolerance) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Signals, CorrelationMeter,
                         ::testing::Values(CorrelationCase{"in phase", 1, 1.0, 0.001},
                                           CorrelationCase{"anti phase", -1, -1.0, 0.001},
                                           CorrelationCase{"uncorrelated", 0, 0.0, 0.1}));

TEST(NeedleBadInput, NonFiniteSamplesLightTheLampButNeverStick)
{
	for (const char* plugin : {"BBCmono", "VUmono", "DINstereo"}) {
		Processor p(meter_uri(plugin), kRate);
		p.set(0, -18);
		auto tone = sine(1000, kRate, (size_t)kRate, 0.125);
		p.run_signal({tone, tone});
		const double before = p.get(3);
		std::vector<float> bad(tone.begin(), tone.begin() + 512);
		bad[100] = NAN;
		bad[200] = INFINITY;
		std::vector<const float*> in{bad.data(), bad.data()};
		p.run(in, 512);
		EXPECT_TRUE(std::isnan(p.get(3))) << plugin;
		p.run_signal({tone, tone});
		EXPECT_TRUE(std::isfinite(p.get(3))) << plugin;
		EXPECT_NEAR(db(p.get(3)), db(before), 0.2) << plugin;
	}
}

struct RateCase {
	const char* plugin;
	double rate;
	double integration_s; // a burst this long reads 2 dB below the steady tone; 0 for the VU meter
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.plugin << " at " << c.rate << " Hz"; }


class BallisticsAtRate : public ::testing::TestWithParam<RateCase> {};

// The ballistics are the standard's at any sample rate: the PPMs' burst
// reading and the VU meter's 300 ms rise to 99 %.
TEST_P(BallisticsAtRate, TimeConstantsFollowTheRate)
{
	const RateCase& c = GetParam();
	const double rate = c.rate;
	if (c.integration_s > 0) {
		Processor steady(meter_uri(c.plugin), rate);
		steady.set(0, -18);
		auto tone = sine(5000, rate, (size_t)(rate * 2), 0.5);
		steady.run_signal({tone}, 64);
		const double ref = steady.get(3);
		Processor p(meter_uri(c.plugin), rate);
		p.set(0, -18);
		std::vector<float> burst(tone.begin(), tone.begin() + (long)std::lround(c.integration_s * rate));
		double peak = 0;
		p.run_signal({burst}, 16, [&] { peak = std::max(peak, (double)p.get(3)); });
		EXPECT_NEAR(db(peak / ref), -2.0, 0.3) << c.plugin << " at " << rate;
	} else {
		Processor p(meter_uri(c.plugin), rate);
		p.set(0, -18);
		auto tone = sine(1000, rate, (size_t)(rate * 2), std::pow(10, -18 / 20.0));
		std::vector<double> readings; // one per millisecond
		p.run_signal({tone}, (uint32_t)std::lround(rate / 1000), [&] { readings.push_back(p.get(3)); });
		const double ref = readings.back();
		EXPECT_NEAR(db(ref), -18, 0.1) << rate;
		EXPECT_NEAR(readings[299] / ref, 0.99, 0.01) << rate;
	}
}

INSTANTIATE_TEST_SUITE_P(Rates, BallisticsAtRate,
                         ::testing::Values(RateCase{"BBCmono", 44100, 0.010}, RateCase{"BBCmono", 96000, 0.010},
                                           RateCase{"DINmono", 44100, 0.005}, RateCase{"DINmono", 192000, 0.005},
                                           RateCase{"VUmono", 44100, 0}, RateCase{"VUmono", 96000, 0},
                                           RateCase{"VUmono", 192000, 0}));

} // namespace
