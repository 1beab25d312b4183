// The EBU R128 meter's DSP on the EBU Tech 3341 / 3342 test signals, which
// the tests generate: stationary and stepped sines, the gated sequences,
// short-term and momentary constancy, true peak of inter-sample peaks and
// loudness range; plus its messages to a GUI.
#include "meters_host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <map>

using namespace meters_test;

namespace {

constexpr double kRate = 48000;

struct Levels {
	std::map<std::string, float> v;
	bool integrating = false;
	int count = 0;
};

// The latest value of each ebulevels property the DSP sent.
void read_levels(const Processor& p, Levels* out)
{
	static const char* keys[] = {"ebu_loudnessM", "ebu_maxloudnM", "ebu_loudnessS", "ebu_maxloudnS", "ebu_integrated",
	                             "ebu_range_min", "ebu_range_max", "truepeak", "ebu_integr_time"};
	for (const Message& m : p.notified()) {
		const LV2_Atom_Object* obj = (const LV2_Atom_Object*)m.get();
		if (obj->body.otype != urid("ebulevels"))
			continue;
		++out->count;
		for (const char* k : keys) {
			const LV2_Atom* a = nullptr;
			lv2_atom_object_get(obj, urid(k), &a, 0);
			if (a && a->type == std_urid(LV2_ATOM__Float))
				out->v[k] = ((const LV2_Atom_Float*)a)->body;
		}
		const LV2_Atom* b = nullptr;
		lv2_atom_object_get(obj, urid("ebu_integrating"), &b, 0);
		if (b)
			out->integrating = ((const LV2_Atom_Bool*)b)->body != 0;
	}
}

struct Segment {
	double dbfs; // peak of a 1 kHz sine in each channel (Tech 3341 levels)
	double seconds;
	double freq = 1000;
};

std::vector<float> tones(const std::vector<Segment>& segs)
{
	std::vector<float> x;
	double phase = 0;
	for (const Segment& s : segs) {
		const double a = std::pow(10, s.dbfs / 20);
		const size_t n = (size_t)std::lround(s.seconds * kRate);
		for (size_t i = 0; i < n; ++i) {
			x.push_back((float)(a * std::sin(phase)));
			phase += 2 * M_PI * s.freq / kRate;
		}
	}
	return x;
}

// Runs the signal on both channels and returns the levels last reported.
Levels measure(const std::vector<float>& x, std::function<void(Levels&)> per_block = nullptr)
{
	Processor p(meter_uri("EBUr128stereo"), kRate);
	EXPECT_TRUE(p.ok());
	auto on = message("meteron");
	p.send((const LV2_Atom*)on.data());
	Levels l;
	p.run_signal({x, x}, 480, [&] {
		read_levels(p, &l);
		if (per_block)
			per_block(l);
	});
	return l;
}

struct IntegratedCase {
	const char* name;
	std::vector<Segment> signal;
	double expected;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const IntegratedCase& c, std::ostream* os) { *os << c.name; }


class Tech3341Integrated : public ::testing::TestWithParam<IntegratedCase> {};

TEST_P(Tech3341Integrated, IntegratedLoudnessWithinATenthOfAnLU)
{
	const IntegratedCase& c = GetParam();
	Levels l = measure(tones(c.signal));
	ASSERT_GT(l.count, 0);
	EXPECT_NEAR(l.v["ebu_integrated"], c.expected, 0.1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Tech3341Integrated,
    ::testing::Values(IntegratedCase{"1: stereo sine at -23 dBFS", {{-23, 20}}, -23},
                      IntegratedCase{"2: stereo sine at -33 dBFS", {{-33, 20}}, -33},
                      IntegratedCase{"3: -36/-23/-36 dBFS, relative gate", {{-36, 10}, {-23, 60}, {-36, 10}}, -23},
                      IntegratedCase{"4: -72/-36/-23/-36/-72 dBFS, both gates",
                                     {{-72, 10}, {-36, 10}, {-23, 60}, {-36, 10}, {-72, 10}},
                                     -23},
                      IntegratedCase{"5: -26/-20/-26 dBFS", {{-26, 20}, {-20, 20.1}, {-26, 20}}, -23}));

TEST(Tech3341, ShortTermIsConstantForAlternatingTones)
{
	// Case 9: 1.34 s at -20 dBFS, 1.66 s at -30 dBFS, repeated: S = -23 LUFS.
	std::vector<Segment> segs;
	for (int i = 0; i < 5; ++i) {
		segs.push_back({-20, 1.34});
		segs.push_back({-30, 1.66});
	}
	double lo = 1e9, hi = -1e9;
	int blocks = 0;
	Levels l = measure(tones(segs), [&](Levels& l) {
		if (++blocks > 350) { // after the first 3.5 s (blocks of 10 ms)
			lo = std::min(lo, (double)l.v["ebu_loudnessS"]);
			hi = std::max(hi, (double)l.v["ebu_loudnessS"]);
		}
	});
	EXPECT_NEAR(lo, -23, 0.1);
	EXPECT_NEAR(hi, -23, 0.1);
}

TEST(Tech3341, MomentaryIsConstantForAlternatingTones)
{
	// Case 12: 0.18 s at -20 dBFS, 0.22 s at -30 dBFS, repeated: M = -23 LUFS.
	std::vector<Segment> segs;
	for (int i = 0; i < 25; ++i) {
		segs.push_back({-20, 0.18});
		segs.push_back({-30, 0.22});
	}
	double lo = 1e9, hi = -1e9;
	int blocks = 0;
	measure(tones(segs), [&](Levels& l) {
		if (++blocks > 100) {
			lo = std::min(lo, (double)l.v["ebu_loudnessM"]);
			hi = std::max(hi, (double)l.v["ebu_loudnessM"]);
		}
	});
	EXPECT_NEAR(lo, -23, 0.1);
	EXPECT_NEAR(hi, -23, 0.1);
}

TEST(Tech3341, StationarySineMomentaryShortTermAndMaxima)
{
	Levels l = measure(tones({{-23, 10}}));
	EXPECT_NEAR(l.v["ebu_loudnessM"], -23, 0.1);
	EXPECT_NEAR(l.v["ebu_loudnessS"], -23, 0.1);
	EXPECT_NEAR(l.v["ebu_maxloudnM"], -23, 0.1);
	EXPECT_NEAR(l.v["ebu_maxloudnS"], -23, 0.1);
	EXPECT_NEAR(l.v["ebu_integr_time"], 10, 0.05);
	EXPECT_TRUE(l.integrating);
}

struct PeakCase {
	const char* name;
	double freq_fraction; // of the sample rate
	double phase_deg;
	double peak_db;       // true (continuous) peak of the sine
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const PeakCase& c, std::ostream* os) { *os << c.name; }


class Tech3341TruePeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(Tech3341TruePeak, InterSamplePeakWithinTwoTenthsOfADecibel)
{
	const PeakCase& c = GetParam();
	Processor p(meter_uri("EBUr128mono"), kRate);
	auto on = message("meteron");
	p.send((const LV2_Atom*)on.data());
	auto x = sine(c.freq_fraction * kRate, kRate, (size_t)kRate, std::pow(10, c.peak_db / 20), c.phase_deg * M_PI / 180);
	// Fade in over 10 ms: an abrupt start would ring in any interpolator.
	for (size_t i = 0; i < 480; ++i)
		x[i] *= (float)(0.5 - 0.5 * std::cos(M_PI * i / 480.0));
	Levels l;
	p.run_signal({x}, 480, [&] { read_levels(p, &l); });
	EXPECT_NEAR(l.v["truepeak"], c.peak_db, 0.2) << c.name;
	// The samples themselves peak lower: only oversampling finds the peak.
	float sample_peak = 0;
	for (float v : x)
		sample_peak = std::max(sample_peak, std::fabs(v));
	if (c.phase_deg == 45) {
		EXPECT_LT(db(sample_peak), c.peak_db - 2.5);
	}
}

INSTANTIATE_TEST_SUITE_P(Cases, Tech3341TruePeak,
                         ::testing::Values(PeakCase{"fs/4 at 45 degrees, -6 dBTP", 0.25, 45, -6},
                                           PeakCase{"fs/4 at 45 degrees, 0 dBTP", 0.25, 45, 0},
                                           PeakCase{"fs/6 at 60 degrees, -3 dBTP", 1.0 / 6, 60, -3},
                                           PeakCase{"1 kHz, -1 dBTP", 1000.0 / 48000, 0, -1}));

struct RangeCase {
	const char* name;
	std::vector<Segment> signal;
	double lra;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }


class Tech3342Range : public ::testing::TestWithParam<RangeCase> {};

TEST_P(Tech3342Range, LoudnessRangeWithinOneLU)
{
	const RangeCase& c = GetParam();
	Levels l = measure(tones(c.signal));
	EXPECT_NEAR(l.v["ebu_range_max"] - l.v["ebu_range_min"], c.lra, 1.0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Tech3342Range,
                         ::testing::Values(RangeCase{"-20 then -30 dBFS, 20 s each", {{-20, 20}, {-30, 20}}, 10},
                                           RangeCase{"-20 then -15 dBFS, 20 s each", {{-20, 20}, {-15, 20}}, 5},
                                           RangeCase{"-40/-20 dBFS, 20 s each", {{-40, 20}, {-20, 20}}, 20}));

TEST(Ebur128Messages, MeteronBringsControlsRadarAndHistogramAndResetClears)
{
	Processor p(meter_uri("EBUr128stereo"), kRate);
	auto cfg = message("metercfg", 6, 60);
	p.send((const LV2_Atom*)cfg.data());
	auto word = message("metercfg", 7, 21);
	p.send((const LV2_Atom*)word.data());
	auto on = message("meteron");
	p.send((const LV2_Atom*)on.data());
	auto x = tones({{-23, 5}});
	p.run_signal({x, x}, 480);
	std::map<int, float> controls;
	int radar = 0, histpoints = 0, norms = 0;
	for (const Message& m : p.all_notified) {
		const LV2_Atom_Object* obj = (const LV2_Atom_Object*)m.get();
		const LV2_URID t = obj->body.otype;
		if (t == urid("control")) {
			const LV2_Atom *k = nullptr, *v = nullptr;
			lv2_atom_object_get(obj, urid("controlkey"), &k, urid("controlval"), &v, 0);
			ASSERT_TRUE(k && v);
			controls[((const LV2_Atom_Int*)k)->body] = ((const LV2_Atom_Float*)v)->body;
		} else if (t == urid("rdr_radarpoint")) {
			++radar;
		} else if (t == urid("rdr_histpoint")) {
			++histpoints;
		} else if (t == urid("rdr_histogram")) {
			++norms;
		}
	}
	EXPECT_FLOAT_EQ(controls[7], 21);
	EXPECT_FLOAT_EQ(controls[8], 60);
	EXPECT_FLOAT_EQ(controls[9], 0);
	EXPECT_GE(radar, 360); // the whole radar once, then the new points
	EXPECT_GT(histpoints, 0);
	EXPECT_GT(norms, 0);
	p.all_notified.clear();
	auto reset = message("metercfg", 3);
	p.send((const LV2_Atom*)reset.data());
	p.run_signal({std::vector<float>(4800, 0.f), std::vector<float>(4800, 0.f)}, 480);
	bool reset_seen = false;
	Levels l;
	for (const Message& m : p.all_notified) {
		const LV2_Atom_Object* obj = (const LV2_Atom_Object*)m.get();
		if (obj->body.otype == urid("control")) {
			const LV2_Atom* k = nullptr;
			lv2_atom_object_get(obj, urid("controlkey"), &k, 0);
			reset_seen = reset_seen || ((const LV2_Atom_Int*)k)->body == 10;
		}
	}
	EXPECT_TRUE(reset_seen);
}

TEST(Ebur128BadInput, NonFiniteSamplesAndMalformedMessagesChangeNothing)
{
	Processor p(meter_uri("EBUr128mono"), kRate);
	auto on = message("meteron");
	p.send((const LV2_Atom*)on.data());
	// A control event whose value claims more body than its object holds.
	std::vector<uint8_t> bad = message("metercfg", 3);
	LV2_Atom* value = nullptr;
	lv2_atom_object_get((LV2_Atom_Object*)bad.data(), urid("controlval"), &value, 0);
	ASSERT_NE(value, nullptr);
	value->size = 4000;
	auto x = tones({{-23, 10}});
	for (size_t i = 0; i < x.size(); i += 997)
		x[i] = (i / 997) % 2 ? NAN : INFINITY;
	Levels l;
	p.run_signal({x}, 480, [&] { read_levels(p, &l); });
	// The malformed reset comes after the signal: the measurement stays.
	p.send((const LV2_Atom*)bad.data());
	p.run_signal({tones({{-23, 0.1}})}, 480, [&] { read_levels(p, &l); });
	// Mono at -23 dBFS reads 3 LU below the stereo case.
	EXPECT_NEAR(l.v["ebu_integrated"], -26.01, 0.15);
	EXPECT_NEAR(l.v["ebu_integr_time"], 10.1, 0.05);
	EXPECT_TRUE(std::isfinite(l.v["truepeak"]));
}

class LoudnessAtRate : public ::testing::TestWithParam<double> {};

// The K-weighting filters, the 100 ms blocks and the true-peak
// oversampling follow the sample rate: a -23 dBFS 1 kHz stereo sine reads
// -23 LUFS at every common rate, and its true peak -23 dBTP.
TEST_P(LoudnessAtRate, SineReadsItsLevelAtEveryRate)
{
	const double rate = GetParam();
	Processor p(meter_uri("EBUr128stereo"), rate);
	ASSERT_TRUE(p.ok());
	auto on = message("meteron");
	p.send((const LV2_Atom*)on.data());
	std::vector<float> x((size_t)(12 * rate));
	const double a = std::pow(10, -23 / 20.0);
	for (size_t i = 0; i < x.size(); ++i)
		x[i] = (float)(a * std::sin(2 * M_PI * 1000 * (double)i / rate));
	Levels l;
	p.run_signal({x, x}, (uint32_t)(rate / 100), [&] { read_levels(p, &l); });
	ASSERT_GT(l.count, 0) << rate;
	EXPECT_NEAR(l.v["ebu_integrated"], -23, 0.1) << rate;
	EXPECT_NEAR(l.v["ebu_loudnessM"], -23, 0.1) << rate;
	EXPECT_NEAR(l.v["ebu_loudnessS"], -23, 0.1) << rate;
	EXPECT_NEAR(l.v["ebu_integr_time"], 12, 0.05) << rate;
	EXPECT_NEAR(l.v["truepeak"], -23, 0.2) << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, LoudnessAtRate, ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0));

} // namespace
