// The FFT analysis buffer and the raw stereo message reader.
#include "common/fft_analysis.h"
#include "common/stereo_analysis.h"
#include "fake_map.h"

#include <lv2/atom/forge.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks the analysis buffer's framing, power and live count, then the band counts of
// StereoAnalysis, and last the reading of LV2 atom messages. The message tests forge an object
// into a local buffer and pass it through meter_object before a parser looks at it. Forge and
// MeterUrids take their ids from the same FakeMap, without which the types would not match. The
// live count outlasts a test, so the tests that create analysers free them again.
TEST(FftAnalysis, SineCentredOnABinHasUnitPowerThereAndItsPhase)
{
	// Compared relative to this value, so an analyser alive elsewhere does not disturb the check.
	const unsigned before = fft_analysis_live_count();
	FftAnalysisBuffer* b = new FftAnalysisBuffer;
	fft_analysis_init(b, 2048, 48000);
	EXPECT_EQ(fft_analysis_live_count(), before + 1);
	EXPECT_EQ(b->hop, 1920u);
	const int bin = 100;
	// A whole multiple of the bin width puts the sine on a bin's centre, so its power peaks in
	// that one bin instead of being shared by two neighbours.
	const double f = bin * b->hz_per_bin;
	std::vector<float> x(4096);
	for (size_t i = 0; i < x.size(); ++i)
		x[i] = (float)std::sin(2 * M_PI * f * i / 48000.0);
	int analyses = 0;
	// A return of 0 marks a block that completed an analysis. With blocks of 512, the fourth (2048
	// samples) is the first to reach 1920 and the eighth (4096) the first to reach 3840, hence
	// two.
	for (size_t pos = 0; pos < x.size(); pos += 512)
		analyses += fft_analysis_feed(b, 512, x.data() + pos) == 0;
	EXPECT_EQ(analyses, 2); // one every 1920 samples
	EXPECT_NEAR(b->power[bin], 1.0, 0.02);
	EXPECT_LT(b->power[bin + 5], 1e-4);
	EXPECT_LT(b->power[bin - 5], 1e-4);
	fft_analysis_free(b);
	EXPECT_EQ(fft_analysis_live_count(), before);
	fft_analysis_free(nullptr); // nothing to do
	EXPECT_EQ(fft_analysis_live_count(), before);
}

// Someone else in the process (the host's own analysers, another plug-in)
// holds a plan while the last of ours goes: theirs must keep working.
TEST(FftAnalysis, FreeingTheLastAnalyserLeavesOtherPlansWorking)
{
	const int n = 1024;
	float* in = (float*)fftwf_malloc(sizeof(float) * n);
	float* out = (float*)fftwf_malloc(sizeof(float) * n);
	// FFTW_MEASURE runs trial transforms that overwrite both arrays, so the input is filled only
	// after planning.
	fftwf_plan theirs = fftwf_plan_r2r_1d(n, in, out, FFTW_R2HC, FFTW_MEASURE);
	ASSERT_NE(theirs, nullptr);
	// What the planner learnt for their plan (its wisdom) is kept too.
	auto wisdom = [] {
		// FFTW allocates the string and leaves it to the caller to free; a null result becomes an
		// empty string.
		char* w = fftwf_export_wisdom_to_string();
		std::string s = w ? w : "";
		free(w);
		return s;
	};
	const std::string learnt = wisdom();
	ASSERT_GT(learnt.size(), 40u);
	for (int round = 0; round < 3; ++round) {
		FftAnalysisBuffer* b = new FftAnalysisBuffer;
		fft_analysis_init(b, 512, 48000);
		fft_analysis_free(b);
		// The premise of the round: only at zero has the last analyser gone. An analyser leaked by
		// an earlier test would stop it here.
		ASSERT_EQ(fft_analysis_live_count(), 0u);
		EXPECT_GE(wisdom().size(), learnt.size()) << "round " << round;
		for (int i = 0; i < n; ++i)
			in[i] = (float)std::cos(2 * M_PI * 8 * i / n);
		fftwf_execute(theirs);
		// The transform is unnormalised, so a unit cosine with 8 cycles in 1024 samples gives 1024
		// / 2 = 512 in the real part of bin 8 and nothing at DC.
		EXPECT_NEAR(out[8], n / 2.0, 1e-2) << "round " << round;
		EXPECT_NEAR(out[0], 0, 1e-2) << "round " << round;
	}
	fftwf_destroy_plan(theirs);
	fftwf_free(in);
	fftwf_free(out);
}

TEST(FftAnalysis, FastLog2IsExactAtPowersOfTwoAndCloseElsewhere)
{
	// ldexp builds these powers exactly, so any error comes from fast_log2 itself.
	for (int e = -20; e <= 20; ++e)
		EXPECT_NEAR(fast_log2(std::ldexp(1.f, e)), e, 1e-5) << e;
	for (float x : {0.3f, 1.5f, 3.7f, 1000.f})
		EXPECT_NEAR(fast_log2(x), std::log2(x), 0.01) << x;
}

TEST(StereoAnalysis, BinCountsRoundAsTheDisplaysExpect)
{
	StereoAnalysis a;
	// Expected counts are never below the request until 8192, where they stop growing: 100 gives
	// 128, 5000 gives 6144, 20000 gives 8192.
	const struct {
		uint32_t in, out;
	} table[] = {{64, 64}, {100, 128}, {300, 384}, {700, 704}, {1500, 1536}, {5000, 6144}, {7000, 8192}, {20000, 8192}};
	// One object is set up again and again, so a band table left over from the previous size would
	// fail the check of its last edge.
	for (auto& t : table) {
		a.setup(t.in, 48000);
		EXPECT_EQ(a.bin_count, t.out) << t.in;
		EXPECT_EQ(a.bands.back(), t.out);
	}
	EXPECT_NEAR(a.warp, 456, 0.5);
}

TEST(RawStereo, ShorterRightVectorLimitsTheCount)
{
	meters_test::FakeMap map;
	MeterUrids u;
	meter_map_urids(&map.feature, &u);
	uint8_t buf[1024];
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &map.feature);
	lv2_atom_forge_set_buffer(&forge, buf, sizeof buf);
	const float l[8] = {1, 2, 3, 4, 5, 6, 7, 8}, r[3] = {1, 2, 3};
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, u.rawstereo);
	lv2_atom_forge_key(&forge, u.audioleft);
	lv2_atom_forge_vector(&forge, sizeof(float), u.atom_Float, 8, l);
	lv2_atom_forge_key(&forge, u.audioright);
	lv2_atom_forge_vector(&forge, sizeof(float), u.atom_Float, 3, r);
	lv2_atom_forge_pop(&forge, &f);
	const LV2_Atom_Object* obj = meter_object(buf, sizeof buf, u);
	ASSERT_TRUE(obj);
	const float *pl, *pr;
	uint32_t n = 0;
	// The vectors hold 8 and 3 samples; the count is the smaller, so a reader using it for both
	// pointers stays inside the right vector.
	ASSERT_TRUE(parse_rawstereo(obj, u, &pl, &pr, &n));
	EXPECT_EQ(n, 3u);
	// An object that claims more than its buffer holds is refused.
	EXPECT_FALSE(meter_object(buf, lv2_atom_total_size((const LV2_Atom*)buf) - 8, u));
}

// A control message as a sender might shape it: key and value each as an
// Int, a Float or left out.
enum class Part { Int, Float, Missing };

struct ControlCase {
	const char* name;
	Part key, value;
	bool accepted;
};
// Names the case in test listings (instead of its bytes).
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }


class ControlMessage : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlMessage, OnlyAnIntKeyWithAFloatValueIsRead)
{
	const ControlCase& c = GetParam();
	meters_test::FakeMap map;
	MeterUrids u;
	meter_map_urids(&map.feature, &u);
	uint8_t buf[256];
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, &map.feature);
	lv2_atom_forge_set_buffer(&forge, buf, sizeof buf);
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 0, u.metercfg);
	// A missing part writes neither its key nor its value, because a key alone would leave the
	// object malformed rather than incomplete.
	auto put = [&](LV2_URID key, Part part, int32_t iv, float fv) {
		if (part == Part::Missing)
			return;
		lv2_atom_forge_key(&forge, key);
		if (part == Part::Int)
			lv2_atom_forge_int(&forge, iv);
		else
			lv2_atom_forge_float(&forge, fv);
	};
	// Int and Float keys carry the same number, 3, so the "float key" case can be refused only for
	// its type.
	put(u.controlkey, c.key, 3, 3.f);
	put(u.controlval, c.value, 1, 0.5f);
	lv2_atom_forge_pop(&forge, &f);
	const LV2_Atom_Object* obj = meter_object(buf, sizeof buf, u);
	// Each shape is a well-formed object and passes here; the refusal has to come from
	// meter_read_control.
	ASSERT_TRUE(obj) << c.name;
	int32_t key = -1;
	float value = -1;
	EXPECT_EQ(meter_read_control(obj, u, &key, &value), c.accepted) << c.name;
	if (c.accepted) {
		EXPECT_EQ(key, 3);
		EXPECT_EQ(value, 0.5f);
	}
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ControlMessage,
    ::testing::Values(ControlCase{"int key, float value", Part::Int, Part::Float, true},
                      ControlCase{"float key", Part::Float, Part::Float, false},
                      ControlCase{"int value", Part::Int, Part::Int, false},
                      ControlCase{"no value", Part::Int, Part::Missing, false},
                      ControlCase{"no key", Part::Missing, Part::Float, false}));

} // namespace
