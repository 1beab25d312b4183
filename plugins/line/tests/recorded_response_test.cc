// The line's processors against recordings of what they computed before
// their loops were made faster: a sweep, noise, impulses and steps in level
// through the built bundle, a control changed mid-stream; the output must
// stay within -90 dB of the recording and change between two samples after
// the control change no more than it did.
#include "lv2_host.h"
#include "testhost/recorded_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The processors whose sample loops were reworked for speed, on program
// material (a voice-like tone with vibrato and harmonics, sibilant bursts,
// a gap of silence, steps in level), against recordings of the loops as
// they were before, and run in the host's irregular blocks. The settings
// take every path the reworked loops choose between: stages at rest, fading
// in and out, left out and padded; the de-esser idle, cutting and releasing;
// the delay plain and oversampled, with feedback, cross-feed and modulation;
// the compressor's and expander's levels and gains over their whole range.
namespace {

std::vector<std::vector<float>> program_signal()
{
	const size_t n = lv2_test::RECORDED_FRAMES;
	std::vector<std::vector<float>> x(2, std::vector<float>(n, 0.0f));
	uint32_t seed = 777;
	double hp = 0.0, phase_l = 0.0, phase_r = 0.0;
	for (size_t i = 0; i < n; ++i) {
		seed = seed * 1664525u + 1013904223u;
		const double w = (double)(int32_t)seed / 2147483648.0;
		const double hiss = w - hp;
		hp = 0.55 * hp + 0.45 * w;
		const double t = i / 48000.0;
		const double vib = 1.0 + 0.01 * std::sin(2 * M_PI * 5.5 * t);
		phase_l += 2 * M_PI * 196.0 * vib / 48000.0;
		phase_r += 2 * M_PI * 247.0 * vib / 48000.0;
		const double levels[5] = {0.3, 0.05, 0.7, 0.0, 0.4};   // the fourth is silence
		const double a = levels[(i / 2600) % 5];
		const double ess = (i / 1500) % 3 == 1 ? 0.25 : 0.0;
		const double voice_l = std::sin(phase_l) + 0.4 * std::sin(2 * phase_l) + 0.2 * std::sin(3 * phase_l);
		const double voice_r = std::sin(phase_r) + 0.3 * std::sin(2 * phase_r + 0.5) + 0.25 * std::sin(5 * phase_r);
		x[0][i] = (float)(a * (0.6 * voice_l + ess * hiss));
		x[1][i] = (float)(a * (0.6 * voice_r + 0.8 * ess * hiss));
	}
	return x;
}

// Runs the case on x in blocks of the given sizes, taken in turn.
std::vector<std::vector<float>> run_program(const RecordedCase& c, const std::vector<uint32_t>& blocks)
{
	Processor p(uri(c.path), 48000.0);
	EXPECT_TRUE(p.ok()) << c.path;
	for (const auto& s : c.before)
		p.set(s.first, s.second);
	p.activate();
	const auto x = program_signal();
	const size_t ins = p.audio_inputs().size();
	std::vector<std::vector<float>> y;
	size_t at = 0;
	for (size_t b = 0; at < x[0].size(); ++b) {
		// no block crosses the change of controls
		const size_t end = at < lv2_test::RECORDED_CHANGE_AT ? lv2_test::RECORDED_CHANGE_AT : x[0].size();
		const size_t len = std::min<size_t>(blocks[b % blocks.size()], end - at);
		if (at == lv2_test::RECORDED_CHANGE_AT)
			for (const auto& s : c.after)
				p.set(s.first, s.second);
		std::vector<std::vector<float>> chunk(ins), out;
		for (size_t ch = 0; ch < ins; ++ch) {
			// a sidechain input (a third) hears the left channel
			const std::vector<float>& from = x[ch < x.size() ? ch : 0];
			chunk[ch].assign(from.begin() + at, from.begin() + at + len);
		}
		p.run(chunk, out, (uint32_t)len);
		y.resize(out.size());
		for (size_t ch = 0; ch < out.size(); ++ch)
			y[ch].insert(y[ch].end(), out[ch].begin(), out[ch].end());
		at += len;
	}
	return y;
}

const RecordedCase PROGRAM_CASES[] = {
	// both sections and all bands; a band fades in, section B fades out, a gain moves
	{"program_tavrene_stereo", "/lv2/ZAVU/stereo",
	 {{2, 1}, {4, 6}, {7, 1}, {12, 1}, {17, 1}, {22, 1}, {27, 1}, {32, 1}, {37, 1}, {42, 1}, {43, 4}, {47, 1}, {48, 8}},
	 {{12, 0}, {47, 0}, {9, -5}, {14, 4}}, 256},
	// an odd number of stages at work, a notch section
	{"program_tavrene_mono", "/lv2/ZAVU/mono",
	 {{2, 1}, {4, 4}, {7, 1}, {8, 5}, {9, -3}, {47, 1}, {48, 17}, {49, -10}}, {{2, 0}, {4, -4}}, 256},
	{"program_hilbrek_stereo", "/lv2/vq-ds/stereo", {{0, -40}, {1, 9}}, {{0, -30}, {2, 1}, {3, 4}}, 256},
	{"program_hilbrek_mono", "/lv2/vq-ds/mono", {{0, -35}, {1, 12}, {8, 2}}, {{6, 4000}}, 256},
	{"program_quenlar_stereo", "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {22, -12}, {24, 0.5f}, {21, 0.3f}},
	 {{19, -3}, {20, 6}, {7, 0.25f}}, 256},
	{"program_quenlar_oversampled", "/lv2/osk_delay/stereo", {{9, 0}, {19, -6}, {24, 0.5f}, {31, 1}}, {{21, -0.5f}},
	 256},
	// the law's three parts, fast attack and release, make-up gain; silence reads -120 dB
	{"program_zindrel_stereo", "/lv2/orbelle-comp/stereo", {{3, 4}, {4, -30}, {1, 1}, {2, 3}},
	 {{3, 8}, {4, -20}, {5, 6}}, 256},
	{"program_cavrolt_stereo", "/lv2/orbelle-exp/stereo", {{3, 4}, {4, -10}}, {{3, 2}, {4, -25}, {5, 6}}, 256},
	{"program_cavrolt_mono", "/lv2/orbelle-exp/mono", {{3, 3}, {4, -20}, {1, 2}}, {{4, -40}}, 256},
};

class ProgramMaterial : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P(ProgramMaterial, MatchesTheLoopsAsTheyWere)
{
	const RecordedCase& c = GetParam();
	const auto y = run_program(c, {c.block});
	ASSERT_FALSE(y.empty());
	lv2_test::expect_matches_recording(y, fixture_path(c));
}

// Blocks of one sample, odd lengths, the longest a host gives: the same
// output as in even blocks of 256.
TEST_P(ProgramMaterial, DoesNotDependOnTheHostsBlocks)
{
	const RecordedCase& c = GetParam();
	const auto even = run_program(c, {256});
	const auto odd = run_program(c, {1, 37, 4096, 3, 255, 64, 1000, 2});
	ASSERT_EQ(odd.size(), even.size());
	const auto m = lv2_test::compare_to_recording(odd, even);
	EXPECT_LT(m.error_db, -120.0) << "worst at frame " << m.worst_frame;
}

INSTANTIATE_TEST_SUITE_P(Line, ProgramMaterial, ::testing::ValuesIn(PROGRAM_CASES),
                         [](const ::testing::TestParamInfo<RecordedCase>& i) { return std::string(i.param.name); });

// The delay's feedback path is taken a stretch at a time where its taps
// reach back past the stretch, and a sample at a time where they do not:
// either way the output is the one its sample loop gave before that
// (recorded from that loop), in the host's even and irregular blocks alike,
// to within a few units of the last place. Short delays that recirculate
// many times over the recording, modulated, cross-fed and fed to the centre;
// delays that glide from inside a stretch to past it and back.
namespace {

const RecordedCase SAME_SOUND_CASES[] = {
	{"same_quenlar_recirculating", "/lv2/osk_delay/stereo",
	 {{26, 0}, {25, 240}, {7, 1}, {12, 1}, {17, 2}, {13, 5}, {18, 10}, {9, 0}, {19, -3}, {22, -6}, {21, 0.5f},
	  {24, 0.5f}, {20, 6}},
	 {{19, -9}, {2, 6000}, {3, 300}}, 256},
	{"same_quenlar_gliding", "/lv2/osk_delay/stereo",
	 {{26, 0}, {25, 240}, {7, 0}, {12, 0}, {17, 0}, {8, 1}, {13, 2}, {18, 4}, {9, -6}, {19, -2}, {22, -10},
	  {24, 1}},
	 {{7, 1}, {12, 0}, {13, 0.5f}, {17, 2}}, 256},
	{"same_quenlar_defaults", "/lv2/osk_delay/stereo", {{26, 0}, {25, 240}}, {{7, 1}}, 256},
};

class SameSound : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P(SameSound, AsTheSampleLoopGaveIt)
{
	const RecordedCase& c = GetParam();
	const std::string path = fixture_path(c);
	const auto even = run_program(c, {c.block});
	if (lv2_test::recording_fixtures()) {
		ASSERT_TRUE(lv2_test::write_recording(path, even)) << path;
		GTEST_SKIP() << "recorded " << path;
	}
	const auto ref = lv2_test::read_recording(path, even.size(), lv2_test::RECORDED_FRAMES);
	ASSERT_FALSE(ref.empty()) << "no recording " << path;
	const auto odd = run_program(c, {1, 37, 4096, 3, 255, 64, 1000, 2});
	for (const auto* y : {&even, &odd}) {
		const auto m = lv2_test::compare_to_recording(*y, ref);
		EXPECT_LT(m.error_db, -140.0) << "worst at frame " << m.worst_frame << (y == &odd ? " (irregular blocks)" : "");
	}
}

INSTANTIATE_TEST_SUITE_P(Line, SameSound, ::testing::ValuesIn(SAME_SOUND_CASES),
                         [](const ::testing::TestParamInfo<RecordedCase>& i) { return std::string(i.param.name); });

// Loops that run some of their work two at a time or a stretch at a time
// give the output their one-sample loops gave (recorded from those loops)
// to the last bit, in even and irregular blocks: the multiband
// compressor's shelves, each a sample behind the one before (bands
// compressing, resting with their shelves idle and fading between the two;
// a solo, the low trim, make-up gain, crossovers that glide), and the host
// compressor's and expander's levels and gains, two at a time (the law's
// three parts, gliding settings, silence at -120 dB).
namespace {

const RecordedCase STRETCH_CASES[] = {
	{"same_dastrel_stereo", "/lv2/vq-mc/stereo",
	 {{0, -30}, {2, 6}, {8, 0}, {9, 9}, {10, 12}, {11, 6}, {20, 2}, {21, 60}, {22, 6}, {23, 3}, {24, 2}},
	 {{0, -20}, {17, 300}, {19, 4000}, {14, 1}, {8, 1}, {12, 9}}, 256},
	{"same_dastrel_mono", "/lv2/vq-mc/mono", {{0, -40}, {18, 2000}, {20, 0.5f}, {21, 20}},
	 {{6, 0}, {23, -2}, {0, -25}}, 256},
	{"same_zindrel_stereo", "/lv2/orbelle-comp/stereo", {{3, 4}, {4, -30}, {1, 1}, {2, 3}},
	 {{3, 8}, {4, -20}, {5, 6}}, 256},
	{"same_zindrel_mono", "/lv2/orbelle-comp/mono", {{3, 3}, {4, -24}, {5, -4}}, {{4, -12}, {3, 20}}, 256},
	{"same_cavrolt_stereo", "/lv2/orbelle-exp/stereo", {{3, 4}, {4, -10}}, {{3, 2}, {4, -25}, {5, 6}}, 256},
};

class SampleLoops : public ::testing::TestWithParam<RecordedCase> {};

} // namespace

TEST_P(SampleLoops, AsTheSampleLoopGaveIt)
{
	const RecordedCase& c = GetParam();
	const std::string path = fixture_path(c);
	const auto even = run_program(c, {c.block});
	if (lv2_test::recording_fixtures()) {
		ASSERT_TRUE(lv2_test::write_recording(path, even)) << path;
		GTEST_SKIP() << "recorded " << path;
	}
	const auto ref = lv2_test::read_recording(path, even.size(), lv2_test::RECORDED_FRAMES);
	ASSERT_FALSE(ref.empty()) << "no recording " << path;
	const auto x = program_signal();
	double moved = 0.0;
	for (size_t i = 0; i < ref[0].size(); ++i)
		moved = std::max(moved, std::fabs((double)ref[0][i] - x[0][i]));
	EXPECT_GT(moved, 0.01) << "the recording is the input: nothing at work";
	const auto odd = run_program(c, {1, 37, 4096, 3, 255, 64, 1000, 2});
	for (const auto* y : {&even, &odd}) {
		ASSERT_EQ(y->size(), ref.size());
		size_t differing = 0, first = 0;
		for (size_t ch = 0; ch < ref.size(); ++ch)
			for (size_t i = 0; i < ref[ch].size(); ++i)
				if ((*y)[ch][i] != ref[ch][i] && differing++ == 0)
					first = i;
		EXPECT_EQ(differing, 0u) << "first at frame " << first << (y == &odd ? " (irregular blocks)" : "");
	}
}

INSTANTIATE_TEST_SUITE_P(Line, SampleLoops, ::testing::ValuesIn(STRETCH_CASES),
                         [](const ::testing::TestParamInfo<RecordedCase>& i) { return std::string(i.param.name); });
