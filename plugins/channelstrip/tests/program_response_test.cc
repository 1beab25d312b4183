// The dynamics processors' outputs on program-like material against
// recordings of what they computed before their loops learned to skip the
// work of idle stretches: a tone sweep, noise bursts and a drum-like gated
// signal, with settings that leave a processor idle for a while (a de-esser
// whose band stays far below its threshold, a gate open and steady, a
// denoiser whose threshold lies far below the signal) and settings that make
// it work, a control moved mid-stream from the one to the other. The output
// must stay within -90 dB of the recording, in whatever blocks the host runs
// it (fixtures/program_*.f32, written again with PRAXEL_RECORD_FIXTURES=1).
#include "host.h"
#include "testhost/recorded_output.h"

#include <gtest/gtest.h>

using namespace testhost;

namespace {

constexpr double rate = 48000.0;
constexpr size_t part = 8192;
constexpr size_t frames = 4 * part;
constexpr size_t change_at = 12288;   // where the cases move a control

// 0 .. 8191: a logarithmic sweep from 40 Hz to 16 kHz, the left channel at
// -12 dBFS, the right at -20 dBFS and a little ahead; 8192 .. 16383: bursts
// of noise (1024 frames on, 1024 off), loud and quiet in turn, with a
// sibilant part; 16384 .. 32767: a drum-like signal, a decaying 80 Hz body
// with a noisy attack every 8192 frames over a bed of noise at -66 dBFS.
std::vector<std::vector<float>> program_signal ()
{
	std::vector<std::vector<float>> x (2, std::vector<float> (frames, 0.0f));
	uint32_t seed = 777;
	double hp = 0.0;
	const double f0 = 40.0, f1 = 16000.0, k = std::log (f1 / f0);
	for (size_t i = 0; i < frames; ++i) {
		seed = seed * 1664525u + 1013904223u;
		const double w = double (int32_t (seed)) / 2147483648.0;
		const double hiss = w - hp;
		hp = 0.5 * hp + 0.5 * w;
		double l = 0.0, r = 0.0;
		if (i < part) {
			const double phase = 2 * M_PI * f0 * part / rate / k * (std::exp (k * double (i) / part) - 1.0);
			l = 0.25 * std::sin (phase);
			r = 0.1 * std::sin (phase + 0.4);
		} else if (i < 2 * part) {
			const size_t at = i - part;
			const bool on = (at / 1024) % 2 == 0;
			const double a = (at / 2048) % 2 ? 0.05 : 0.4;
			l = on ? a * (0.6 * w + 0.4 * hiss) : 0.0;
			r = on ? a * (0.4 * w + 0.6 * hiss) : 0.0;
		} else {
			const size_t at = (i - 2 * part) % 8192;
			const double t = double (at) / rate;
			const double body = 0.7 * std::exp (-t / 0.006) * std::sin (2 * M_PI * 80.0 * t);
			const double attack = 0.5 * std::exp (-t / 0.001) * hiss;
			l = body + attack + 0.0005 * w;
			r = 0.8 * body + 0.6 * attack + 0.0005 * hiss;
		}
		x[0][i] = float (l);
		x[1][i] = float (r);
	}
	return x;
}

struct Setting {
	const char* port;
	float value;
	int nth; // which of the ports of that name ("hidden")
};

struct ProgramCase {
	const char* name;   // the fixture's file name
	unsigned long id;
	bool mono;
	std::vector<Setting> before, after;   // at the start and from change_at on
};

const ProgramCase cases[] = {
	{"program_deess", 9387, false,
	 {{"Deess Enable", 1, 0}, {"HI In", 1, 0}, {"Threshold", -40, 0}, {"Attack", 1, 0}, {"Ess Depth", 9, 0},
	  {"Ess Freq", 5000, 0}, {"Hi Depth", 6, 0}, {"Hi Freq", 9000, 0}},
	 {{"Threshold", -20, 0}, {"Ess Freq", 3000, 0}}},
	// its bands far below the threshold until the threshold comes down
	{"program_deess_idle", 9387, false,
	 {{"Deess Enable", 1, 0}, {"HI In", 1, 0}, {"Threshold", 0, 0}, {"Attack", 4, 0}, {"Ess Depth", 12, 0},
	  {"Ess Freq", 6000, 0}, {"Hi Depth", 3, 0}, {"Hi Freq", 12000, 0}},
	 {{"Threshold", -36, 0}}},
	{"program_deess_mono", 9387, true,
	 {{"Deess Enable", 1, 0}, {"HI In", 0, 0}, {"Threshold", -30, 0}, {"Attack", 0.3f, 0}, {"Ess Depth", 6, 0},
	  {"Ess Freq", 2500, 0}},
	 {{"Threshold", -3, 0}}},
	{"program_gate", 9385, false,
	 {{"Gate Enable", 1, 0}, {"Threshold", -30, 0}, {"Depth", 40, 0}, {"Gate hold", 20, 0}, {"Release", 50, 0},
	  {"Attack", 0.5f, 0}},
	 {{"Threshold", -45, 0}, {"Gate hysteresis", 9, 0}}},
	// open and steady until the threshold comes up; no lookahead
	{"program_gate_open", 9385, false,
	 {{"Gate Enable", 1, 0}, {"Threshold", -60, 0}, {"Depth", 60, 0}, {"Gate hold", 10, 0}, {"Release", 20, 0},
	  {"hidden", 0, 1}},
	 {{"Threshold", -24, 0}, {"SC Filter Enable", 1, 0}, {"SC Filter Freq", 300, 0}}},
	{"program_gate_expander", 9385, true,
	 {{"Gate Enable", 1, 0}, {"Expander", 1, 0}, {"Expander Ratio", 3, 0}, {"Expander Knee", 6, 0},
	  {"Threshold", -20, 0}, {"Depth", 30, 0}},
	 {{"Threshold", -40, 0}, {"Expander Knee", 15, 0}}},
	// the threshold far below the signal until it comes up to it
	{"program_denoise", 9388, false,
	 {{"Denoise Enable", 1, 0}, {"Threshold", -60, 0}, {"Low Depth", -12, 0}, {"High Depth", -15, 0}},
	 {{"Threshold", -22, 0}, {"Makeup", 3, 0}}},
	{"program_denoise_mono", 9388, true,
	 {{"Denoise Enable", 1, 0}, {"Threshold", -28, 0}, {"Low Depth", -18, 0}, {"High Depth", -6, 0},
	  {"hidden", 0.05f, 0}},
	 {{"Threshold", -60, 0}}},
};

std::vector<std::vector<float>> run_case (const ProgramCase& c, size_t block)
{
	Plugin p (c.id, 48000, false, c.mono);
	for (const Setting& s : c.before) p.set (s.port, s.value, s.nth);
	const auto x = program_signal ();
	std::vector<std::vector<float>> first (2), second (2);
	for (int ch = 0; ch < 2; ++ch) {
		first[ch].assign (x[ch].begin (), x[ch].begin () + change_at);
		second[ch].assign (x[ch].begin () + change_at, x[ch].end ());
	}
	auto y = p.process (first, block);
	for (const Setting& s : c.after) p.set (s.port, s.value, s.nth);
	const auto z = p.process (second, block);
	for (size_t ch = 0; ch < y.size (); ++ch) y[ch].insert (y[ch].end (), z[ch].begin (), z[ch].end ());
	return y;
}

class ProgramResponse : public ::testing::TestWithParam<ProgramCase> {};

} // namespace

TEST_P (ProgramResponse, MatchesTheRecordingInAnyBlocks)
{
	const ProgramCase& c = GetParam ();
	const std::string path = std::string (STRIP_FIXTURE_DIR) + "/" + c.name + ".f32";
	if (lv2_test::recording_fixtures ()) {
		ASSERT_TRUE (lv2_test::write_recording (path, run_case (c, 256))) << path;
		GTEST_SKIP () << "recorded " << path;
	}
	const auto ref = lv2_test::read_recording (path, c.mono ? 1 : 2, frames);
	ASSERT_FALSE (ref.empty ()) << "no recording " << path;
	// the recording is of a processor at work, not a copy of its input
	const auto x = program_signal ();
	double diff = 0.0;
	for (size_t i = 0; i < frames; ++i) diff = std::max (diff, std::fabs (double (ref[0][i]) - x[0][i]));
	EXPECT_GT (diff, 0.01);
	for (size_t block : {1, 64, 100, 256, 1000, 4096}) {
		const auto y = run_case (c, block);
		ASSERT_EQ (y.size (), ref.size ());
		const auto m = lv2_test::compare_to_recording (y, ref);
		EXPECT_LT (m.error_db, -90.0) << "blocks of " << block << ", worst at frame " << m.worst_frame;
	}
}

INSTANTIATE_TEST_SUITE_P (Strip, ProgramResponse, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<ProgramCase>& i) { return std::string (i.param.name); });
