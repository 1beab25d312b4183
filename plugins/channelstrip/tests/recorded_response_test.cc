// The strip processors' outputs against recordings of what they computed
// before their loops were made faster: a sweep, noise, impulses and steps in
// level run through the built library, a control changed mid-stream; the
// output must stay within -90 dB of the recording and change between two
// samples after the control change no more than it did.
#include "host.h"
#include "testhost/recorded_output.h"

#include <gtest/gtest.h>

using namespace testhost;

namespace {

struct Setting {
	const char* port;
	float value;
};

struct RecordedCase {
	const char* name;   // also the fixture's file name
	unsigned long id;
	bool mono;          // only the first input and output connected
	std::vector<Setting> before, after;   // controls at the start and from RECORDED_CHANGE_AT on
};

const RecordedCase CASES[] = {
	{"deess_stereo", 9387, false,
	 {{"Deess Enable", 1}, {"HI In", 1}, {"Threshold", -40}, {"Attack", 2}, {"Ess Depth", 9}, {"Ess Freq", 5000},
	  {"Hi Depth", 6}, {"Hi Freq", 9000}},
	 {{"Ess Depth", 4}, {"Ess Freq", 3500}, {"Threshold", -30}}},
	{"deess_mono_solo", 9387, true,
	 {{"Deess Enable", 1}, {"HI In", 0}, {"Threshold", -45}, {"Ess Depth", 12}, {"Ess Freq", 6000}},
	 {{"Ess Solo", 1}}},
	{"deess_mono_high_band", 9387, true,
	 {{"Deess Enable", 1}, {"HI In", 1}, {"Threshold", -35}, {"Attack", 0.5f}, {"Ess Depth", 9}, {"Ess Freq", 4000},
	  {"Hi Depth", 9}, {"Hi Freq", 10000}},
	 {{"Hi Solo", 1}, {"Ess Freq", 7000}}},
	{"deess_switched_off", 9387, false,
	 {{"Deess Enable", 1}, {"Threshold", -40}, {"Ess Depth", 9}, {"Ess Freq", 5000}},
	 {{"Deess Enable", 0}}},
	{"denoise_stereo", 9388, false,
	 {{"Denoise Enable", 1}, {"Threshold", -30}, {"Low Depth", -12}, {"High Depth", -15}},
	 {{"Threshold", -20}, {"Makeup", 6}}},
	{"gate_stereo", 9385, false,
	 {{"Gate Enable", 1}, {"Threshold", -30}, {"Depth", 40}, {"Gate hold", 20}, {"Release", 50}},
	 {{"Threshold", -20}, {"Expander", 1}}},
	// ("hidden" is the first of the gate's unnamed switches: listening to the side chain)
	{"gate_mono_listen", 9385, true,
	 {{"Gate Enable", 1}, {"Threshold", -36}, {"Depth", 30}, {"Gate hysteresis", 6}, {"Attack", 0.2f}, {"Release", 20},
	  {"Gate hold", 10}},
	 {{"SC Filter Enable", 1}, {"SC Filter Freq", 2000}, {"hidden", 1}}},
	{"gate_expander", 9385, false,
	 {{"Gate Enable", 1}, {"Expander", 1}, {"Expander Ratio", 4}, {"Expander Knee", 10}, {"Threshold", -30}, {"Depth", 40}},
	 {{"Expander Ratio", 2}, {"Threshold", -15}}},
	{"eq_stereo", 9399, false,
	 {{"EQ Enable", 1}, {"Filt Enable", 1}, {"Hi Bell Enable", 1}, {"Lo Bell Enable", 1}, {"HP Freq", 0.3f},
	  {"LP Freq", 0.7f}, {"Hi Gain", 0.8f}, {"Hi Mid Gain", 0.2f}, {"Lo Mid Gain", 0.7f}, {"Lo Gain", 0.35f}},
	 {{"Hi Gain", 0.3f}, {"Lo Mid Freq", 0.8f}}},
	{"eq_mono_switched_out", 9399, true,
	 {{"EQ Enable", 1}, {"Filt Enable", 1}, {"HP Freq", 0.6f}, {"LP Freq", 0.4f}, {"Hi Gain", 0.1f}, {"Hi Mid Gain", 0.9f},
	  {"Lo Mid Gain", 0.2f}, {"Lo Gain", 0.8f}},
	 {{"EQ Enable", 0}, {"Filt Enable", 0}}},
	{"comp_stereo", 9380, false,
	 {{"Compressor Enable", 1}, {"Threshold", -25}, {"Ratio", 4}, {"Mode", 1}, {"Attack", 10}, {"Release", 80}},
	 {{"Ratio", 10}, {"Makeup Gain", 4}}},
	{"comp_mono_lookahead", 9380, true,
	 {{"Compressor Enable", 1}, {"Mode", 2}, {"Threshold", -30}, {"Ratio", 8}, {"Attack", 4}, {"Release", 40},
	  {"SC Filter Freq", 2000}},
	 {{"Mode", 0}, {"Makeup Gain", 3}}},
	{"limiter_stereo", 9339, false, {{"Limiter Enable", 1}}, {}},
	{"limiter_mono", 9339, true, {{"Limiter Enable", 1}}, {{"Limiter Enable", 0}}},
};

std::string fixture_path(const RecordedCase& c)
{
	return std::string(STRIP_FIXTURE_DIR) + "/" + c.name + ".f32";
}

std::vector<std::vector<float>> run_case(const RecordedCase& c, size_t block = 256)
{
	Plugin p(c.id, 48000, false, c.mono);
	for (const Setting& s : c.before) p.set(s.port, s.value);
	const auto x = lv2_test::recorded_signal();
	const size_t cut = lv2_test::RECORDED_CHANGE_AT;
	std::vector<std::vector<float>> first(2), second(2);
	for (int ch = 0; ch < 2; ++ch) {
		first[ch].assign(x[ch].begin(), x[ch].begin() + cut);
		second[ch].assign(x[ch].begin() + cut, x[ch].end());
	}
	auto y = p.process(first, block);
	for (const Setting& s : c.after) p.set(s.port, s.value);
	const auto z = p.process(second, block);
	for (size_t ch = 0; ch < y.size(); ++ch) y[ch].insert(y[ch].end(), z[ch].begin(), z[ch].end());
	return y;
}

class RecordedResponse : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P(RecordedResponse, MatchesTheRecordedOutput)
{
	const RecordedCase& c = GetParam();
	const auto y = run_case(c);
	ASSERT_EQ(y.size(), c.mono ? 1u : 2u);
	lv2_test::expect_matches_recording(y, fixture_path(c));
}

INSTANTIATE_TEST_SUITE_P(Strip, RecordedResponse, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<RecordedCase>& i) { return std::string(i.param.name); });

// Two instances given the same input give the same output, whichever ran
// first: nothing a processor computes with is kept outside its instance.
TEST(RecordedResponse, TwoInstancesAgreeSampleForSample)
{
	for (const RecordedCase& c : CASES) {
		const auto a = run_case(c), b = run_case(c);
		EXPECT_EQ(a, b) << c.name;
	}
}

// The modelled EQ, compressor and gate against recordings of what they
// computed before their filters and detectors were made cheaper: the same
// output to within a few units of the last place, in the host's blocks of
// 256 and of 37 frames. Bells and shelves, filters in, switched and
// moved mid-stream; the compressor peak and RMS, fast, mixed; the gate as an
// expander and as a gate with hold.
namespace {

const RecordedCase SAME_SOUND_CASES[] = {
	{"same_modelled_eq_bells", 9398, false,
	 {{"EQ Enable", 1}, {"Filt Enable", 1}, {"Hi Bell Enable", 1}, {"Lo Bell Enable", 1}, {"HP Freq", 0.437f},
	  {"LP Freq", 0.53f}, {"Hi Gain", 0.6f}, {"Hi Mid Gain", 0.4f}, {"Lo Mid Gain", 0.6f}, {"Lo Gain", 0.3788f},
	  {"EQ Mode", 1}, {"hidden", 1}},
	 {{"Hi Gain", 0.2f}, {"Lo Bell Enable", 0}, {"LP Freq", 1}, {"Hi Mid Q", 0.9f}}},
	{"same_modelled_eq_shelves", 9398, false,
	 {{"EQ Enable", 1}, {"Filt Enable", 0}, {"Hi Gain", 0.75f}, {"Lo Gain", 0.2f}, {"Lo Mid Freq", 0.3f},
	  {"Lo Mid Gain", 0.3f}, {"hidden", 1}},
	 {{"Filt Enable", 1}, {"HP Freq", 0.6f}, {"Hi Freq", 0.8f}}},
	{"same_modelled_comp", 9390, false,
	 {{"Dynamics Enable", 1}, {"Peak/RMS", 1}, {"Comp Fast Attack", 1}, {"Comp Ratio", 0.364f},
	  {"Comp Threshold", 1}, {"Comp Release", 0}, {"Mix", 1}, {"hidden", 1}},
	 {{"Comp Ratio", 0.8f}, {"Peak/RMS", 0}, {"Mix", 0.5f}, {"Comp Release", 0.4f}}},
	{"same_modelled_gate", 9395, false,
	 {{"Gate Enable", 1}, {"Gate/Expand", 1}, {"Gate Fast Attack", 1}, {"Gate Hold", 0}, {"Gate Threshold", 0.25f},
	  {"Gate Range", 0.6f}, {"Gate Release", 0}, {"hidden", 1}},
	 {{"Gate/Expand", 0}, {"Gate Hold", 0.1f}, {"Gate Threshold", 0.5f}, {"Gate Fast Attack", 0}}},
};

class SameSound : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P (SameSound, AsTheModelledProcessorsGaveIt)
{
	const RecordedCase& c = GetParam ();
	// a control moved between two runs takes effect where the run starts,
	// so each size of block has its own recording
	for (const size_t block : {256, 37}) {
		const std::string path = std::string (STRIP_FIXTURE_DIR) + "/" + c.name + "_" + std::to_string (block) + ".f32";
		const auto y = run_case (c, block);
		if (lv2_test::recording_fixtures ()) {
			ASSERT_TRUE (lv2_test::write_recording (path, y)) << path;
			continue;
		}
		const auto ref = lv2_test::read_recording (path, y.size (), lv2_test::RECORDED_FRAMES);
		ASSERT_FALSE (ref.empty ()) << "no recording " << path;
		const auto m = lv2_test::compare_to_recording (y, ref);
		EXPECT_LT (m.error_db, -140.0) << "worst at frame " << m.worst_frame << " in blocks of " << block;
	}
	if (lv2_test::recording_fixtures ()) GTEST_SKIP () << "recorded " << c.name;
}

INSTANTIATE_TEST_SUITE_P (Strip, SameSound, ::testing::ValuesIn (SAME_SOUND_CASES),
                          [] (const ::testing::TestParamInfo<RecordedCase>& i) { return std::string (i.param.name); });

// The limiter takes the largest of its window's older slots four lanes at a
// time: the output is the one the one-lane loop gave (recorded from it) to
// the last bit, in blocks of 256 and of 37, the limiter at work (its
// output held under the input's peaks) and switched out mid-stream.
namespace {

const RecordedCase LIMITER_CASES[] = {
	{"same_limiter_stereo", 9339, false, {{"Limiter Enable", 1}}, {}},
	{"same_limiter_mono", 9339, true, {{"Limiter Enable", 1}}, {{"Limiter Enable", 0}}},
};

class LimiterWindow : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P (LimiterWindow, AsTheOneLaneLoopGaveIt)
{
	const RecordedCase& c = GetParam ();
	const auto x = lv2_test::recorded_signal ();
	for (const size_t block : {256, 37}) {
		const std::string path = std::string (STRIP_FIXTURE_DIR) + "/" + c.name + "_" + std::to_string (block) + ".f32";
		const auto y = run_case (c, block);
		if (lv2_test::recording_fixtures ()) {
			ASSERT_TRUE (lv2_test::write_recording (path, y)) << path;
			continue;
		}
		const auto ref = lv2_test::read_recording (path, y.size (), lv2_test::RECORDED_FRAMES);
		ASSERT_FALSE (ref.empty ()) << "no recording " << path;
		float in_peak = 0.0f, out_peak = 0.0f;
		for (size_t i = 0; i < lv2_test::RECORDED_CHANGE_AT; ++i) {
			in_peak = std::max (in_peak, std::fabs (x[0][i]));
			out_peak = std::max (out_peak, std::fabs (ref[0][i]));
		}
		EXPECT_LT (out_peak, 0.95f * in_peak) << "the recorded limiter did not limit";
		size_t differing = 0, first = 0;
		for (size_t ch = 0; ch < ref.size (); ++ch)
			for (size_t i = 0; i < ref[ch].size (); ++i)
				if (y[ch][i] != ref[ch][i] && differing++ == 0) first = i;
		EXPECT_EQ (differing, 0u) << "first at frame " << first << " in blocks of " << block;
	}
	if (lv2_test::recording_fixtures ()) GTEST_SKIP () << "recorded " << c.name;
}

INSTANTIATE_TEST_SUITE_P (Strip, LimiterWindow, ::testing::ValuesIn (LIMITER_CASES),
                          [] (const ::testing::TestParamInfo<RecordedCase>& i) { return std::string (i.param.name); });
