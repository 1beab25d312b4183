// Responses kept as recordings: a processor's output for a fixed test
// signal, stored as raw little-endian float32 frames (channels interleaved)
// in a fixture file, and the comparison of a new run against it. A change to
// how a processor computes (faster loops, other rounding) must keep its
// output within the recording's bound; setting PRAXEL_RECORD_FIXTURES=1
// writes the recording again instead of comparing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lv2_test {

// The test signal, 16384 frames at 48 kHz, two channels that differ:
//   0 .. 6143      a logarithmic sine sweep from 30 Hz to 18 kHz at -6 dBFS
//   6144 .. 8191   white noise at -10 dBFS with a sibilant (high-passed) part
//   8192 .. 9215   impulses every 256 frames (0.9, then -0.9)
//   9216 .. 16383  steps in level of a 220 Hz tone with a 6.5 kHz component:
//                  -34, -6, -26 and -2 dBFS, 1792 frames each
constexpr size_t RECORDED_FRAMES = 16384;
constexpr size_t RECORDED_CHANGE_AT = 12288;   // where the cases change a control

inline std::vector<std::vector<float>> recorded_signal(double rate = 48000.0)
{
	std::vector<std::vector<float>> x(2, std::vector<float>(RECORDED_FRAMES, 0.0f));
	uint32_t seed = 12345;
	double hp = 0.0;
	const double f0 = 30.0, f1 = 18000.0, len = 6144.0;
	for (size_t i = 0; i < RECORDED_FRAMES; ++i) {
		seed = seed * 1664525u + 1013904223u;
		const double w = (double)(int32_t)seed / 2147483648.0;
		const double hiss = w - hp;
		hp = 0.5 * hp + 0.5 * w;
		double l = 0.0, r = 0.0;
		if (i < 6144) {
			const double k = std::log(f1 / f0);
			const double phase = 2 * M_PI * f0 * len / rate / k * (std::exp(k * i / len) - 1.0);
			l = 0.5 * std::sin(phase);
			r = 0.5 * std::sin(phase + 0.7);
		} else if (i < 8192) {
			l = 0.3 * w * 0.7 + 0.3 * hiss * 0.3;
			r = 0.3 * w * 0.5 + 0.3 * hiss * 0.5;
		} else if (i < 9216) {
			const size_t k = i - 8192;
			l = k % 256 == 0 ? ((k / 256) % 2 ? -0.9 : 0.9) : 0.0;
			r = k % 256 == 128 ? 0.9 : 0.0;
		} else {
			const double levels[4] = {0.02, 0.5, 0.05, 0.8};
			const double a = levels[((i - 9216) / 1792) % 4];
			const double t = i / rate;
			l = a * (0.8 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 6500 * t));
			r = a * (0.7 * std::sin(2 * M_PI * 331 * t) + 0.3 * std::sin(2 * M_PI * 6500 * t + 1.0));
		}
		x[0][i] = (float)l;
		x[1][i] = (float)r;
	}
	return x;
}

// Whether PRAXEL_RECORD_FIXTURES asks for the recordings to be written
// (set and other than "0").
inline bool recording_fixtures()
{
	const char* v = std::getenv("PRAXEL_RECORD_FIXTURES");
	return v && *v && std::string(v) != "0";
}

// Writes the channels interleaved; false when the file cannot be written.
inline bool write_recording(const std::string& path, const std::vector<std::vector<float>>& y)
{
	FILE* f = std::fopen(path.c_str(), "wb");
	if (!f)
		return false;
	bool ok = true;
	for (size_t i = 0; ok && !y.empty() && i < y[0].size(); ++i)
		for (const auto& ch : y)
			ok = std::fwrite(&ch[i], sizeof(float), 1, f) == 1;
	return std::fclose(f) == 0 && ok;
}

// Reads a recording of the given channel count; empty when it is missing or short.
inline std::vector<std::vector<float>> read_recording(const std::string& path, size_t channels, size_t frames)
{
	std::vector<std::vector<float>> y(channels, std::vector<float>(frames));
	FILE* f = std::fopen(path.c_str(), "rb");
	if (!f)
		return {};
	bool ok = true;
	for (size_t i = 0; ok && i < frames; ++i)
		for (auto& ch : y)
			ok = std::fread(&ch[i], sizeof(float), 1, f) == 1;
	std::fclose(f);
	return ok ? y : std::vector<std::vector<float>>{};
}

// How far a run is from its recording, as compare_to_recording measures it.
struct RecordingMatch {
	double error_db;    // largest difference against the recording's RMS, in dB (-inf: identical)
	size_t worst_frame;
	// largest change between two frames in the 2048 frames after the control
	// change, new and recorded
	double largest_step, recorded_step;
};

// Every channel and frame both hold are compared; the two need not be the
// same length.
inline RecordingMatch compare_to_recording(const std::vector<std::vector<float>>& y,
                                           const std::vector<std::vector<float>>& ref)
{
	RecordingMatch m{-INFINITY, 0, 0.0, 0.0};
	double sum = 0.0, worst = 0.0;
	size_t count = 0;
	for (size_t c = 0; c < ref.size() && c < y.size(); ++c)
		for (size_t i = 0; i < ref[c].size() && i < y[c].size(); ++i) {
			sum += (double)ref[c][i] * ref[c][i];
			++count;
			const double d = std::fabs((double)y[c][i] - ref[c][i]);
			if (!(d <= worst)) {   // a NaN counts as the worst
				worst = std::isnan(d) ? INFINITY : d;
				m.worst_frame = i;
			}
			if (i >= RECORDED_CHANGE_AT && i < RECORDED_CHANGE_AT + 2048) {
				m.largest_step = std::max(m.largest_step, std::fabs((double)y[c][i] - y[c][i - 1]));
				m.recorded_step = std::max(m.recorded_step, std::fabs((double)ref[c][i] - ref[c][i - 1]));
			}
		}
	const double rms = count ? std::sqrt(sum / count) : 0.0;
	if (worst > 0.0)
		m.error_db = rms > 0.0 ? 20.0 * std::log10(worst / rms) : INFINITY;
	return m;
}

// A test's whole check of a run against its recording at path: with
// PRAXEL_RECORD_FIXTURES=1 the run is written as the recording and the test
// skipped; otherwise the run must match the recording (largest difference
// under -90 dB of its level, no larger step after the control change), and
// the recording must differ from the test signal (a processor at work, not
// a copy of its input). Call it last in a test: failures end this call only.
inline void expect_matches_recording(const std::vector<std::vector<float>>& y, const std::string& path)
{
	if (recording_fixtures()) {
		ASSERT_TRUE(write_recording(path, y)) << path;
		GTEST_SKIP() << "recorded " << path;
	}
	const auto ref = read_recording(path, y.size(), RECORDED_FRAMES);
	ASSERT_FALSE(ref.empty()) << "no recording " << path;
	const auto m = compare_to_recording(y, ref);
	EXPECT_LT(m.error_db, -90.0) << "worst at frame " << m.worst_frame;
	EXPECT_LE(m.largest_step, m.recorded_step * 1.001 + 1e-6);
	const auto x = recorded_signal();
	double diff = 0.0;
	for (size_t i = 0; i < ref[0].size(); ++i)
		diff = std::max(diff, std::fabs((double)ref[0][i] - x[0][i]));
	EXPECT_GT(diff, 0.01);
}

} // namespace lv2_test
