// The line's processors against recordings of what they computed before
// their loops were made faster: a sweep, noise, impulses and steps in level
// through the built bundle, a control changed mid-stream; the output must
// stay within -90 dB of the recording and change between two samples after
// the control change no more than it did.
#include "lv2_host.h"
#include "testhost/recorded_output.h"

#include <gtest/gtest.h>

using namespace line_test;

namespace {

struct RecordedCase {
	const char* name;   // also the fixture's file name
	const char* path;   // URI path of the variant
	std::vector<std::pair<uint32_t, float>> before, after;   // controls at the start and from RECORDED_CHANGE_AT on
	uint32_t block;
};

const RecordedCase CASES[] = {
	// every stage of both sections and all eight bands at work; two bands change
	{"tavrene_stereo", "/lv2/ZAVU/stereo",
	 {{2, 1}, {4, 6}, {7, 1}, {12, 1}, {17, 1}, {22, 1}, {27, 1}, {32, 1}, {37, 1}, {42, 1}, {43, 4}, {47, 1}, {48, 8}},
	 {{4, -6}, {43, -4}, {17, 0}}, 256},
	{"tavrene_mono", "/lv2/ZAVU/mono", {{2, 1}, {4, 6}, {12, 1}, {13, 9}, {14, -5}, {22, 1}}, {{14, 5}}, 100},
	{"yastrin_stereo", "/lv2/orbelle-eq/stereo", {{1, 4}, {3, -3}, {6, 5}, {9, -2}, {12, 3}, {15, -4}},
	 {{3, 6}, {18, 0}, {16, -3}}, 256},
	{"yastrin_mono", "/lv2/orbelle-eq/mono", {{1, -6}, {6, 8}, {15, 3}}, {{6, -8}, {8, 0.3f}}, 64},
	{"hilbrek_stereo", "/lv2/vq-ds/stereo", {{0, -40}, {1, 9}, {2, 1}, {3, 4}}, {{1, 4}, {6, 3000}, {0, -30}}, 256},
	{"hilbrek_mono_solo", "/lv2/vq-ds/mono", {{0, -45}, {1, 12}}, {{4, 1}}, 200},
	{"welkran_stereo", "/lv2/vq-lc/stereo", {{0, -24}, {1, 4}}, {{0, -12}, {3, 6}}, 256},
	{"welkran_mono", "/lv2/vq-lc/mono", {{0, -30}}, {{1, 10}}, 77},
	{"quenlar_stereo", "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {22, -12}, {24, 0.5f}}, {{19, -3}, {20, 6}}, 256},
	{"kembrol_gate_stereo", "/lv2/vq-eg/stereo", {{5, -20}, {13, 1}, {9, 2}}, {{5, -30}, {6, -40}}, 256},
	{"kembrol_expander_mono", "/lv2/vq-eg/mono", {{2, 1}, {3, 3}, {5, -25}}, {{12, 0}}, 96},
	{"zindrel_stereo", "/lv2/orbelle-comp/stereo", {{3, 4}, {4, -30}}, {{3, 8}, {4, -20}}, 256},
	{"zindrel_mono", "/lv2/orbelle-comp/mono", {{3, 3}, {4, -24}}, {{4, -12}}, 100},
	{"cavrolt_stereo", "/lv2/orbelle-exp/stereo", {{3, 4}, {4, -10}}, {{3, 2}, {4, -20}}, 256},
	{"quenlar_oversampled", "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {24, 0.5f}, {31, 1}}, {{2, 6000}, {21, 0.5f}},
	 256},
};

std::string fixture_path(const RecordedCase& c)
{
	return std::string(LINE_FIXTURE_DIR) + "/" + c.name + ".f32";
}

std::vector<std::vector<float>> run_case(const RecordedCase& c)
{
	Processor p(uri(c.path), 48000.0);
	EXPECT_TRUE(p.ok()) << c.path;
	for (const auto& s : c.before)
		p.set(s.first, s.second);
	p.activate();
	const auto x = lv2_test::recorded_signal();
	const size_t ins = p.audio_inputs().size();
	const size_t cut = lv2_test::RECORDED_CHANGE_AT;
	std::vector<std::vector<float>> first(ins), second(ins), y, z;
	for (size_t ch = 0; ch < ins; ++ch) {
		// a sidechain input (a third) hears the left channel
		const std::vector<float>& from = x[ch < x.size() ? ch : 0];
		first[ch].assign(from.begin(), from.begin() + cut);
		second[ch].assign(from.begin() + cut, from.end());
	}
	p.run(first, y, c.block);
	for (const auto& s : c.after)
		p.set(s.first, s.second);
	p.run(second, z, c.block);
	for (size_t ch = 0; ch < y.size(); ++ch)
		y[ch].insert(y[ch].end(), z[ch].begin(), z[ch].end());
	return y;
}

class RecordedResponse : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P(RecordedResponse, MatchesTheRecordedOutput)
{
	const RecordedCase& c = GetParam();
	const auto y = run_case(c);
	ASSERT_FALSE(y.empty());
	lv2_test::expect_matches_recording(y, fixture_path(c));
}

INSTANTIATE_TEST_SUITE_P(Line, RecordedResponse, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<RecordedCase>& i) { return std::string(i.param.name); });

// Two instances given the same input give the same output, whichever ran
// first: nothing a processor computes with is kept outside its instance.
TEST(RecordedResponse, TwoInstancesAgreeSampleForSample)
{
	for (const RecordedCase& c : CASES)
		EXPECT_EQ(run_case(c), run_case(c)) << c.name;
}
