// The line's effect processors (delays, modulation, pitch) and the
// processors behind the host-plug-in GUIs, loaded through lilv and measured
// with real signals: delay times by correlation, feedback and damping from
// impulse responses, tempo sync, LFO rates and depths, pitch.
#include "lv2_host.h"

#include <gtest/gtest.h>
#include <lv2/atom/forge.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace line_test;

namespace {

std::vector<float> noise_burst(size_t len, size_t burst, double amp = 0.3, unsigned seed = 7)
{
	std::mt19937 g(seed);
	std::uniform_real_distribution<float> d(-1, 1);
	std::vector<float> x(len, 0.0f);
	for (size_t i = 0; i < burst && i < len; ++i)
		x[i] = (float)amp * d(g);
	return x;
}

// Lag (0..max_lag) at which y correlates best with the burst x[0..burst).
size_t best_lag(const std::vector<float>& x, size_t burst, const std::vector<float>& y, size_t max_lag,
                double* peak = nullptr)
{
	size_t best = 0;
	double top = -1;
	for (size_t l = 0; l <= max_lag && l + burst <= y.size(); ++l) {
		double r = 0;
		for (size_t i = 0; i < burst; ++i)
			r += (double)x[i] * y[i + l];
		if (r > top) {
			top = r;
			best = l;
		}
	}
	if (peak)
		*peak = top;
	return best;
}

// Index of the largest magnitude of y in [from, to).
size_t peak_at(const std::vector<float>& y, size_t from, size_t to)
{
	size_t at = from;
	for (size_t i = from; i < to && i < y.size(); ++i)
		if (std::fabs(y[i]) > std::fabs(y[at]))
			at = i;
	return at;
}

double energy(const std::vector<float>& y, size_t from, size_t to)
{
	double e = 0;
	for (size_t i = from; i < to && i < y.size(); ++i)
		e += (double)y[i] * y[i];
	return e;
}

// Runs silence for `seconds` so smoothed parameters and delays settle.
void settle(Processor& p, double rate, double seconds, int channels)
{
	std::vector<std::vector<float>> in(channels, std::vector<float>((size_t)(rate * seconds), 0.0f)), out;
	p.run(in, out);
}

// A control moved while music plays, between two blocks, after the other
// controls were set (`with`).
struct MovedControl {
	const char* what;
	uint32_t port;
	float from, to;
	std::vector<std::pair<uint32_t, float>> with;
};

struct MoveSteps {
	double during, settled;   // largest step after the move, and in the steady stretches
	std::vector<std::vector<float>> settled_out;   // the output once settled (the last 0.3 s)
};

// Runs x through a new instance of the plug-in with the control moved at
// move_at: the largest change between two output samples over the 0.4 s
// after the move, the largest the output takes on its own in the 0.3 s
// before and in 0.3 s once it has settled, and the output then.
MoveSteps steps_around_move(const std::string& path, const MovedControl& c, float from, float to,
                            const std::vector<std::vector<float>>& x, size_t move_at, double rate)
{
	Processor p(uri(path), rate);
	EXPECT_TRUE(p.ok()) << path;
	for (const auto& w : c.with)
		p.set(w.first, w.second);
	p.set(c.port, from);
	p.activate();
	const size_t before = (size_t)(0.3 * rate), during = (size_t)(0.4 * rate), after = (size_t)(0.3 * rate);
	std::vector<std::vector<float>> first(x.size()), second(x.size()), y, z;
	for (size_t ch = 0; ch < x.size(); ++ch) {
		first[ch].assign(x[ch].begin(), x[ch].begin() + move_at);
		second[ch].assign(x[ch].begin() + move_at, x[ch].begin() + move_at + during + after);
	}
	// in a host's short periods
	p.run(first, y, 64);
	p.set(c.port, to);
	p.run(second, z, 64);
	auto largest = [](const std::vector<float>& v, size_t from, size_t to) {
		double m = 0;
		for (size_t i = from + 1; i < to; ++i)
			m = std::max(m, std::fabs((double)v[i] - v[i - 1]));
		return m;
	};
	MoveSteps s = {0, 0, {}};
	for (size_t ch = 0; ch < y.size(); ++ch) {
		s.settled_out.emplace_back(z[ch].begin() + during, z[ch].end());
		// the first sample after the move counts: it is where a step lands
		std::vector<float> joined(y[ch].end() - before, y[ch].end());
		joined.insert(joined.end(), z[ch].begin(), z[ch].end());
		s.during = std::max(s.during, largest(joined, before - 1, before + during));
		s.settled = std::max({s.settled, largest(joined, 0, before), largest(joined, before + during, joined.size())});
	}
	return s;
}

// The moved control glides: no change between two samples after the move
// stands out from those the output takes on its own (a step would, far
// above them), and it arrives: once settled, the output is much nearer what
// it is with the new setting from the start than what it was with the old.
void expect_glides(const std::string& path, const MovedControl& c, const std::vector<std::vector<float>>& x,
                   size_t move_at, double rate)
{
	SCOPED_TRACE(c.what);
	const MoveSteps s = steps_around_move(path, c, c.from, c.to, x, move_at, rate);
	EXPECT_LT(s.during, 1.5 * s.settled + 1e-3) << "largest step " << s.during << ", on its own " << s.settled;
	const auto to = steps_around_move(path, c, c.to, c.to, x, move_at, rate).settled_out;
	const auto from = steps_around_move(path, c, c.from, c.from, x, move_at, rate).settled_out;
	auto apart = [](const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
		double e = 0;
		for (size_t ch = 0; ch < a.size(); ++ch)
			for (size_t i = 0; i < a[ch].size(); ++i)
				e += ((double)a[ch][i] - b[ch][i]) * ((double)a[ch][i] - b[ch][i]);
		return e;
	};
	EXPECT_LT(apart(s.settled_out, to), 0.1 * apart(from, to));
}

// Two low notes, each channel its own: sample to sample they change little,
// so a step in the output stands out.
std::vector<std::vector<float>> two_notes(double rate, size_t n)
{
	std::vector<std::vector<float>> x(2, std::vector<float>(n));
	for (size_t i = 0; i < n; ++i) {
		const double t = i / rate;
		x[0][i] = (float)(0.3 * std::sin(2 * M_PI * 110 * t) + 0.2 * std::sin(2 * M_PI * 330 * t));
		x[1][i] = (float)(0.3 * std::sin(2 * M_PI * 147 * t + 1) + 0.2 * std::sin(2 * M_PI * 294 * t));
	}
	return x;
}

// ---------------------------------------------------------------- three-tap delay

const std::string DELAY = "/lv2/osk_delay/stereo";
enum {
	D_MIX = 0, D_TRIM = 1, D_HICUT = 2, D_LOCUT = 3, D_L = 4, D_C = 9, D_R = 14, D_FBK = 19, D_DAMP = 20,
	D_LCR = 21, D_CROSS = 22, D_GLOBAL = 23, D_MOD = 24, D_BPM = 25, D_USE_HOST = 26, D_SNAP = 27,
	D_HOST_BPM = 28, D_BPM_OUT = 30, D_MODE = 31, D_METER_L = 32
};
enum { T_IN = 0, T_OUT = 1, T_PAN = 2, T_TIME = 3, T_FINE = 4 };

// Wet only, no feedback, no modulation, plug-in tempo 120 (a sixteenth is 0.125 s).
void delay_plain(Processor& p)
{
	p.set(D_MIX, 100);
	p.set(D_TRIM, 0);
	p.set(D_FBK, -40);
	p.set(D_CROSS, -40);
	p.set(D_LCR, 0);
	p.set(D_DAMP, 0);
	p.set(D_MOD, 0);
	p.set(D_USE_HOST, 0);
	p.set(D_BPM, 120);
	p.set(D_SNAP, 0);
	p.set(D_MODE, 0);
	const float pans[3] = {-90, 0, 90};
	for (int k = 0; k < 3; ++k) {
		const int base = k == 0 ? D_L : (k == 1 ? D_C : D_R);
		p.set(base + T_IN, k == 1 ? -70 : 0);
		p.set(base + T_OUT, k == 1 ? -70 : 0);
		p.set(base + T_PAN, pans[k]);
		p.set(base + T_FINE, 0);
	}
}

} // namespace

TEST(ThreeTapDelay, TapsAtTheirTimesByCorrelation)
{
	const double rate = 48000;
	Processor p(uri(DELAY), rate);
	ASSERT_TRUE(p.ok());
	p.activate();
	delay_plain(p);
	p.set(D_L + T_TIME, 2);     // 0.25 s
	p.set(D_L + T_FINE, 10);    // + 10 ms
	p.set(D_R + T_TIME, 3);     // 0.375 s
	settle(p, rate, 3.0, 2);
	const size_t burst = 4096, len = (size_t)(rate * 0.6);
	const auto x = noise_burst(len, burst);
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	const size_t lag_l = best_lag(x, burst, out[0], (size_t)(rate * 0.5));
	const size_t lag_r = best_lag(x, burst, out[1], (size_t)(rate * 0.5));
	// The line is read one sample after it was written.
	EXPECT_NEAR((double)lag_l, 12000 + 480, 2);
	EXPECT_NEAR((double)lag_r, 18000, 2);
	// Hard-panned taps: the left tap is absent from the right output.
	double peak_l = 0, cross = 0;
	best_lag(x, burst, out[0], lag_l, &peak_l);
	for (size_t i = 0; i < burst; ++i)
		cross += (double)x[i] * out[1][i + lag_l];
	EXPECT_LT(std::fabs(cross), 0.02 * peak_l);
	EXPECT_GT(p.get(D_METER_L), 0.1f);
}

TEST(ThreeTapDelay, SendsOffOnlyAtTheirBottom)
{
	const double rate = 48000;
	for (float send : {-70.0f, -69.5f}) {
		SCOPED_TRACE(send);
		Processor p(uri(DELAY), rate);
		p.activate();
		delay_plain(p);
		p.set(D_L + T_TIME, 1);
		p.set(D_L + T_IN, send);
		p.set(D_R + T_IN, -70);
		p.set(D_TRIM, 24);
		settle(p, rate, 3.0, 2);
		std::vector<float> x((size_t)(rate * 0.2), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		const double e = energy(out[0], 5900, 6100);
		if (send == -70.0f)
			EXPECT_LT(e, 1e-10) << e;   // the anti-denormal noise alone
		else
			EXPECT_GT(e, 1e-6) << e;
	}
}

TEST(ThreeTapDelay, FeedbackRepeatsAndDampingDarkensThem)
{
	const double rate = 48000;
	const size_t T = 6000;   // one sixteenth at 120 bpm
	for (float damp : {0.0f, 12.0f}) {
		SCOPED_TRACE(damp);
		Processor p(uri(DELAY), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		delay_plain(p);
		p.set(D_L + T_TIME, 1);
		p.set(D_R + T_IN, -70);
		p.set(D_FBK, -6);
		p.set(D_DAMP, damp);
		p.set(D_GLOBAL, 1);
		settle(p, rate, 3.0, 2);
		std::vector<float> x((size_t)(rate * 0.5), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		const size_t e1 = peak_at(out[0], T - 50, T + 50), e2 = peak_at(out[0], 2 * T - 50, 2 * T + 50);
		EXPECT_NEAR((double)e1, (double)T, 3);
		EXPECT_NEAR((double)e2, (double)(2 * T), 8);
		// Each repeat's spectrum against the first: broadband for -6 dB
		// without damping, the highs cut by the damping shelf.
		for (double f : {120.0, 9000.0}) {
			const double a1 = tone_amplitude(out[0], T - 512, 2048, f, rate);
			const double a2 = tone_amplitude(out[0], 2 * T - 512, 2048, f, rate);
			const double ratio = db(a2 / a1);
			if (damp == 0.0f)
				EXPECT_NEAR(ratio, -6.0, 0.5) << f;
			else if (f > 1000)
				EXPECT_LT(ratio, -6.0 - 9.0) << f;
			else
				EXPECT_GT(ratio, -6.0 - 3.0) << f;
		}
	}
}

TEST(ThreeTapDelay, GlobalFeedbackIsALinearFactorAndLoopsStayBounded)
{
	const double rate = 48000;
	const size_t T = 6000;
	for (float global : {1.0f, 0.5f}) {
		SCOPED_TRACE(global);
		Processor p(uri(DELAY), rate);
		p.activate();
		delay_plain(p);
		p.set(D_L + T_TIME, 1);
		p.set(D_R + T_IN, -70);
		p.set(D_FBK, 0);
		p.set(D_GLOBAL, global);
		settle(p, rate, 3.0, 2);
		std::vector<float> x((size_t)(rate * 0.5), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		const double r = energy(out[0], 2 * T - 256, 2 * T + 256) / energy(out[0], T - 256, T + 256);
		EXPECT_NEAR(10 * std::log10(r), 20 * std::log10(global), 0.5);
	}
	// Every feedback path at its maximum: the lines saturate, the output stays bounded.
	Processor p(uri(DELAY), rate);
	p.activate();
	delay_plain(p);
	for (int base : {D_L, D_C, D_R}) {
		p.set(base + T_IN, 10);
		p.set(base + T_OUT, 10);
		p.set(base + T_TIME, 1);
	}
	p.set(D_FBK, 5);
	p.set(D_CROSS, 5);
	p.set(D_LCR, 1);
	p.set(D_GLOBAL, 1);
	std::vector<std::vector<float>> out;
	const auto x = noise_burst((size_t)(rate * 4), (size_t)rate, 1.0);
	p.run({x, x}, out);
	for (const auto& ch : out)
		for (float v : ch)
			ASSERT_LT(std::fabs(v), 2 * 3.17f * 3 * 2.0f);
}

TEST(ThreeTapDelay, LcrFeedbackConvergesToItsPortValue)
{
	// L and R feed C at the LCR amount: the centre tap repeats the left tap's
	// echo at that gain (1 here), not twenty times it.
	const double rate = 48000;
	Processor p(uri(DELAY), rate);
	p.activate();
	delay_plain(p);
	p.set(D_L + T_TIME, 1);
	p.set(D_C + T_TIME, 1);
	p.set(D_C + T_OUT, 0);
	p.set(D_C + T_PAN, 90);
	p.set(D_R + T_IN, -70);
	p.set(D_R + T_OUT, -70);
	p.set(D_LCR, 1);
	p.set(D_GLOBAL, 1);
	settle(p, rate, 3.0, 2);
	std::vector<float> x((size_t)(rate * 0.4), 0.0f);
	x[0] = 0.05f;
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	const double left = std::fabs(out[0][peak_at(out[0], 5950, 6050)]);
	const double centre = std::fabs(out[1][peak_at(out[1], 11950, 12050)]);
	EXPECT_NEAR(db(centre / left), 0, 0.5);
}

TEST(ThreeTapDelay, TempoSyncFollowsTheHostTempoAndSnaps)
{
	const double rate = 48000;
	struct Case {
		float host_bpm, sixteenths;
		bool snap;
		double seconds;
	} cases[] = {
		{90, 4, false, 60.0 / 90},
		{140, 4, false, 60.0 / 140},
		{140, 3.9f, true, 3 * 15.0 / 140},
		{140, 3.9f, false, 3.9 * 15.0 / 140},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.host_bpm);
		SCOPED_TRACE(c.sixteenths);
		Processor p(uri(DELAY), rate);
		p.activate();
		delay_plain(p);
		p.set(D_USE_HOST, 1);
		p.set(D_BPM, 60);   // not used while the host tempo is
		p.set(D_HOST_BPM, c.host_bpm);
		p.set(D_SNAP, c.snap);
		p.set(D_L + T_TIME, c.sixteenths);
		p.set(D_R + T_IN, -70);
		settle(p, rate, 3.0, 2);
		EXPECT_FLOAT_EQ(p.get(D_BPM_OUT), c.host_bpm);
		std::vector<float> x((size_t)(rate * 0.8), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		EXPECT_NEAR((double)peak_at(out[0], 0, x.size()), c.seconds * rate, 2);
	}
}

TEST(ThreeTapDelay, OversampledWritesKeepTimeAndLevel)
{
	const double rate = 44100;
	double reference = 0;
	for (int mode : {0, 1, 2}) {
		SCOPED_TRACE(mode);
		Processor p(uri(DELAY), rate);
		p.activate();
		delay_plain(p);
		p.set(D_MODE, (float)mode);
		p.set(D_L + T_TIME, 1);
		p.set(D_R + T_IN, -70);
		settle(p, rate, 3.0, 2);
		const size_t burst = 2048;
		const auto x = noise_burst((size_t)(rate * 0.3), burst, 0.3, 3);
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		const size_t T = (size_t)(rate * 0.125);
		EXPECT_NEAR((double)best_lag(x, burst, out[0], T + 200), (double)T, 3);
		const double e = energy(out[0], T, T + burst);
		if (mode == 0)
			reference = e;
		else
			EXPECT_NEAR(10 * std::log10(e / reference), 0.0, 1.0);
	}
}

TEST(ThreeTapDelay, NothingNotFiniteIsReadBackLater)
{
	// Taps a second and more behind, with feedback and oversampled writes:
	// a burst that is not finite is gone from the lines after its block.
	const double rate = 48000;
	// Huge but finite input overflows the filters inside; the guard sees nothing at the inputs.
	for (float bad : {std::numeric_limits<float>::quiet_NaN(), 3e38f})
	for (int mode : {0, 2}) {
		SCOPED_TRACE(mode);
		SCOPED_TRACE(bad);
		Processor p(uri(DELAY), rate);
		p.activate();
		delay_plain(p);
		p.set(D_MODE, (float)mode);
		p.set(D_L + T_TIME, 8);
		p.set(D_R + T_TIME, 11);
		p.set(D_C + T_IN, 0);
		p.set(D_C + T_OUT, 0);
		p.set(D_C + T_TIME, 16);
		p.set(D_FBK, -3);
		auto x = sine(500, rate, (size_t)(rate * 0.5), 0.3);
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		for (size_t i = 100; i < 160; ++i)
			x[i] = (i % 2 ? 1 : -1) * bad;
		std::vector<float> burst(x.begin(), x.begin() + 256);
		p.run({burst, burst}, out);
		const auto y = sine(500, rate, (size_t)(rate * 4.5), 0.3);
		p.run({y, y}, out);
		// Samples the host's guard had to silence would read exactly 0.
		size_t silenced = 0;
		for (const auto& ch : out)
			for (size_t i = (size_t)rate; i < ch.size(); ++i)
				silenced += ch[i] == 0.0f;
		EXPECT_LT(silenced, 4u);
		EXPECT_GT(energy(out[0], (size_t)(rate * 3), (size_t)(rate * 4)), 1.0);
	}
	// The pitch doubler's line likewise.
	Processor q(uri("/lv2/zpGlide/stereo"), rate);
	q.activate();
	q.set(1, 150);
	q.set(2, 100);
	std::vector<std::vector<float>> settled;
	q.run({sine(500, rate, 48000, 0.3), sine(500, rate, 48000, 0.3)}, settled);
	std::vector<float> z = sine(500, rate, 256, 0.3);
	z[10] = std::numeric_limits<float>::infinity();
	z[30] = 3e38f;
	z[31] = -3e38f;
	std::vector<std::vector<float>> out;
	q.run({z, z}, out);
	z[10] = 0.3f;   // finite alone: the guard at the inputs sees nothing
	q.run({z, z}, out);
	const auto y = sine(500, rate, (size_t)rate, 0.3);
	q.run({y, y}, out);
	size_t silenced = 0;
	for (const auto& ch : out)
		for (size_t i = 0; i < ch.size(); ++i)
			silenced += ch[i] == 0.0f;
	EXPECT_LT(silenced, 4u);
}

TEST(ThreeTapDelay, DelaysBeyondTheLineAreHeldAtItsEnd)
{
	// 32 sub-samples per sample at 44.1 kHz: the line holds about 5.94 s, and
	// 16 sixteenths at 30 bpm (8 s) plus 100 ms are held there.
	const double rate = 44100;
	Processor p(uri(DELAY), rate);
	p.activate();
	delay_plain(p);
	p.set(D_MODE, 2);
	p.set(D_BPM, 30);
	p.set(D_L + T_TIME, 16);
	p.set(D_L + T_FINE, 100);
	p.set(D_R + T_IN, -70);
	settle(p, rate, 3.0, 2);
	std::vector<float> x((size_t)(rate * 6.5), 0.0f);
	x[0] = 1.0f;
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	const double held = (8388544.0 / 32);
	EXPECT_NEAR((double)peak_at(out[0], 0, x.size()), held, 8);
}

// ---------------------------------------------------------------- host delay

namespace {
enum { B_HOST_BPM = 2, B_INVERT = 3, B_SYNC = 4, B_TIME = 5, B_DIV = 6, B_WET = 7, B_FB = 8, B_LPF = 9,
       B_GAIN = 10, B_EFFECTIVE = 11, B_ENABLE = 12, B_DOTTED = 13 };
} // namespace

TEST(HostDelay, TimeFollowsHostTempoDivisionAndDotted)
{
	const double rate = 48000;
	struct Case {
		float sync, host_bpm, division, dotted, time_ms;
		double expect_ms;
	} cases[] = {
		{1, 90, 4, 0, 0, 240000.0 / (90 * 4)},
		{1, 140, 4, 0, 0, 240000.0 / (140 * 4)},
		{1, 140, 8, 1, 0, 240000.0 * 1.5 / (140 * 8)},
		{0, 140, 8, 1, 123, 123},
		{0, 120, 4, 0, 9000, 8000},   // beyond the line: held at its end
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.expect_ms);
		Processor p(uri("/lv2/orbelle-delay"), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		p.set(B_SYNC, c.sync);
		p.set(B_HOST_BPM, c.host_bpm);
		p.set(B_DIV, c.division);
		p.set(B_DOTTED, c.dotted);
		p.set(B_TIME, c.time_ms);
		p.set(B_WET, 100);
		p.set(B_FB, 0);
		p.set(B_GAIN, 0);
		std::vector<float> x((size_t)(rate * (c.expect_ms / 1000 + 0.1)), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		EXPECT_NEAR(p.get(B_EFFECTIVE), c.expect_ms, 0.01);
		EXPECT_NEAR((double)peak_at(out[0], 0, x.size()), c.expect_ms * rate / 1000, 1.0);
	}
}

TEST(HostDelay, FeedbackInvertLowPassAndGain)
{
	const double rate = 48000;
	const size_t T = 4800;   // 100 ms
	struct Case {
		float invert, lpf, gain;
		double second_sign, second_db, first_db;
	} cases[] = {
		{0, 20000, 0, 1, -6.02, 0},
		{1, 20000, 0, -1, -6.02, 0},
		{0, 20000, -6, 1, -12.04, -6.02},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.invert);
		Processor p(uri("/lv2/orbelle-delay"), rate);
		p.activate();
		p.set(B_SYNC, 0);
		p.set(B_TIME, 100);
		p.set(B_WET, 100);
		p.set(B_FB, 50);
		p.set(B_INVERT, c.invert);
		p.set(B_LPF, c.lpf);
		p.set(B_GAIN, c.gain);
		std::vector<float> x((size_t)(rate * 0.3), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		// The first repeat is the impulse itself, the second half as loud (the
		// low-pass at 20 kHz leaves 500 Hz alone).
		EXPECT_NEAR(db(std::fabs(out[0][T])), c.first_db, 0.05);
		const double a1 = tone_amplitude(out[0], T - 512, 1024, 500, rate),
		             a2 = tone_amplitude(out[0], 2 * T - 512, 1024, 500, rate);
		EXPECT_NEAR(db(a2 / a1), c.second_db - c.first_db, 0.3);
		EXPECT_GT(out[0][peak_at(out[0], 2 * T - 16, 2 * T + 16)] * c.second_sign, 0.0f);
	}
	// The low-pass darkens each repeat.
	Processor p(uri("/lv2/orbelle-delay"), rate);
	p.activate();
	p.set(B_SYNC, 0);
	p.set(B_TIME, 100);
	p.set(B_WET, 100);
	p.set(B_FB, 90);
	p.set(B_LPF, 1000);
	std::vector<float> x((size_t)(rate * 0.3), 0.0f);
	x[0] = 1.0f;
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	const double hi1 = tone_amplitude(out[0], T - 256, 1024, 8000, rate),
	             hi2 = tone_amplitude(out[0], 2 * T - 256, 1024, 8000, rate);
	EXPECT_LT(db(hi2 / hi1), -15);
}

// ---------------------------------------------------------------- host EQ

#include "yastrin/yastrin_model.h"

TEST(HostEq, MeasuredResponseMatchesTheGuiModel)
{
	struct Band {
		bool on;
		float freq, gain, bw;
	};
	struct Case {
		double rate;
		Band bands[6];
	} cases[] = {
		{48000, {{true, 120, 8, 1}, {true, 300, -6, 1}, {true, 1000, 6, 1}, {false, 2500, 12, 1}, {true, 6000, -12, 0.5f},
		         {true, 9000, 5, 1}}},
		{44100, {{false, 160, 0, 1}, {true, 80, 12, 2}, {true, 2000, -18, 0.3f}, {true, 5000, 9, 3}, {false, 6000, 0, 1},
		         {true, 15000, -10, 1}}},
		{96000, {{true, 400, -15, 1}, {false, 300, 0, 1}, {true, 700, 4, 4}, {false, 2500, 0, 1}, {true, 30000, 0, 1},
		         {true, 3000, 15, 1}}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.rate);
		Processor p(uri("/lv2/orbelle-eq/mono"), c.rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		for (int b = 0; b < 6; ++b) {
			const uint32_t fp = b == 0 ? 0 : (b == 5 ? 14 : 3 * (b - 1) + 2);
			p.set(fp, c.bands[b].freq);
			p.set(fp + 1, c.bands[b].gain);
			if (b >= 1 && b <= 4)
				p.set(fp + 2, c.bands[b].bw);
			p.set(17 + b, c.bands[b].on ? 1.0f : 0.0f);
		}
		p.set(16, 0);
		for (int i = 0; i < 20; ++i) {
			const double f = 25 * std::pow(10.0, i * 2.8 / 19);   // 25 Hz to 15.8 kHz
			if (f > 0.45 * c.rate)
				continue;
			double model = 1;
			for (int b = 0; b < 6; ++b) {
				if (!c.bands[b].on)
					continue;
				const auto kind = yastrin::kind_of(b);
				const auto coef = yastrin::band_coefficients(kind, std::min(c.bands[b].freq, 20000.0f),
				                                             c.bands[b].gain, c.bands[b].bw, c.rate);
				model *= yastrin::band_magnitude(coef, f, c.rate);
			}
			SCOPED_TRACE(f);
			const size_t win = (size_t)(c.rate * 0.2), start = (size_t)(c.rate * 0.3);
			std::vector<float> x = sine(f, c.rate, start + win, 0.1);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			const double measured = db(tone_amplitude(out[0], start, win, f, c.rate) / tone_amplitude(x, start, win, f, c.rate));
			EXPECT_NEAR(measured, db(model), 0.5);
		}
	}
	// The model itself: a bell peaks at its gain, a shelf reaches it at its far end.
	const struct {
		int band;
		float freq, gain;
		double at;
	} laws[] = {{2, 1000, 6, 1000}, {3, 2500, -12, 2500}, {0, 200, 10, 10}, {5, 2000, -8, 23000}};
	for (const auto& l : laws) {
		const auto coef = yastrin::band_coefficients(yastrin::kind_of(l.band), l.freq, l.gain, 1, 48000);
		EXPECT_NEAR(db(yastrin::band_magnitude(coef, l.at, 48000)), l.gain, 0.15) << l.band;
	}
	// The master gain is applied on top.
	Processor p(uri("/lv2/orbelle-eq/stereo"), 48000);
	p.activate();
	p.set(16, -6);
	const auto x = sine(1000, 48000, 24000, 0.1);
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	for (int ch = 0; ch < 2; ++ch)
		EXPECT_NEAR(db(tone_amplitude(out[ch], 12000, 12000, 1000, 48000) / 0.1), -6, 0.05);
}

// A band's gain, frequency, bandwidth and switch moved mid-stream, mono
// and stereo: no zipper noise, no click. (Band 1 is a bell at 300 Hz,
// among the notes.)
TEST(HostEq, MovedControlsGlideWithoutClicks)
{
	const double rate = 48000;
	const std::vector<std::pair<uint32_t, float>> bell_up = {{3, 12}};
	const MovedControl MOVES[] = {
		{"bell gain", 3, -18, 18, {}},
		{"bell frequency", 2, 100, 3000, bell_up},
		{"bell bandwidth", 4, 0.2f, 4, bell_up},
		{"band switched off", 18, 1, 0, bell_up},
		{"low shelf gain", 1, 18, -18, {}},
	};
	const size_t move_at = (size_t)(0.5 * rate);
	for (const char* variant : {"/lv2/orbelle-eq/mono", "/lv2/orbelle-eq/stereo"}) {
		SCOPED_TRACE(variant);
		auto x = two_notes(rate, move_at + (size_t)(0.7 * rate));
		if (std::string(variant).find("mono") != std::string::npos)
			x.resize(1);
		for (const MovedControl& c : MOVES)
			expect_glides(variant, c, x, move_at, rate);
	}
}

// ---------------------------------------------------------------- host compressor and expander

#include "zindrel/dynamics_law.h"

TEST(HostDynamics, StaticCurvesMatchTheGuiTransferCurve)
{
	const double rate = 48000;
	struct Case {
		const char* path;
		bool expander;
		float knee, ratio, threshold, gain;
	} cases[] = {
		{"/lv2/orbelle-comp/mono", false, 0, 4, -20, 0},
		{"/lv2/orbelle-comp/stereo", false, 8, 3, -30, 6},
		{"/lv2/orbelle-exp/mono", true, 0, 2, -20, 0},
		{"/lv2/orbelle-exp/stereo", true, 4, 3, -30, 3},
	};
	const float levels[] = {-45, -32, -25, -21, -19, -15, -8, -3};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		for (float level : levels) {
			SCOPED_TRACE(level);
			Processor p(uri(c.path), rate);
			ASSERT_TRUE(p.ok());
			p.activate();
			p.set(0, 20);    // attack, ms
			p.set(1, 200);   // release, ms
			p.set(2, c.knee);
			p.set(3, c.ratio);
			p.set(4, c.threshold);
			p.set(5, c.gain);
			p.set(9, 0);
			const double amp = std::pow(10.0, level / 20);
			const auto x = sine(1000, rate, (size_t)(rate * 1.5), amp);
			std::vector<std::vector<float>> in(p.audio_inputs().size(), x), out;
			p.run(in, out);
			const double expect = zindrel::static_law(c.expander, level, c.knee, c.ratio, c.threshold, c.gain) - level;
			const size_t start = (size_t)(rate * 1.0), win = (size_t)(rate * 0.5);
			EXPECT_NEAR(db(tone_amplitude(out[0], start, win, 1000, rate) / amp), expect, 0.3);
			EXPECT_NEAR(p.get(7), level, 0.3);
			EXPECT_NEAR(p.get(6), c.gain - expect, 0.3);
		}
	}
	// The laws themselves at their corners.
	EXPECT_FLOAT_EQ(zindrel::static_law(false, -60, 0, 4, -20, 0), -60);
	EXPECT_NEAR(zindrel::static_law(false, 0, 0, 4, -20, 0), -15, 1e-4);
	EXPECT_NEAR(zindrel::static_law(true, -40, 0, 2, -20, 0), -60, 1e-4);
	EXPECT_FLOAT_EQ(zindrel::static_law(true, 0, 0, 2, -20, 0), 0);
	EXPECT_NEAR(zindrel::static_law(false, -40, 0, 4, -20, 30), -10, 1e-4);
}

TEST(HostDynamics, ExternalSidechainDrivesTheDetector)
{
	const double rate = 48000;
	Processor p(uri("/lv2/orbelle-comp/mono"), rate);
	p.activate();
	p.set(2, 0);
	p.set(3, 20);
	p.set(4, -30);
	p.set(9, 1);
	// A quiet programme keyed by a loud sidechain is pushed down; the same
	// programme alone, with the switch off, passes.
	const auto quiet = sine(500, rate, (size_t)rate, 0.01);   // -40 dB
	const auto loud = sine(3000, rate, (size_t)rate, 0.5);    // -6 dB
	std::vector<std::vector<float>> out;
	p.run({quiet, loud}, out);
	EXPECT_LT(db(tone_amplitude(out[0], 24000, 24000, 500, rate) / 0.01), -20);
	p.set(9, 0);
	p.run({quiet, loud}, out);
	EXPECT_NEAR(db(tone_amplitude(out[0], 24000, 24000, 500, rate) / 0.01), 0, 0.2);
}

namespace {

// A note as an instrument plays it, the same in both channels but for a
// quarter period of its fundamental, so one of them is always well away
// from a zero crossing: 220 Hz with five harmonics falling 1/k, peak 0.5.
std::vector<std::vector<float>> held_note(double rate, size_t n)
{
	std::vector<std::vector<float>> x(2, std::vector<float>(n));
	double peak = 0.0;
	for (int c = 0; c < 2; ++c)
		for (size_t i = 0; i < n; ++i) {
			const double t = i / rate + (c ? 0.25 / 220 : 0.0);
			double v = 0.0;
			for (int k = 1; k <= 6; ++k)
				v += std::sin(2 * M_PI * 220 * k * t) / k;
			x[c][i] = (float)v;
			peak = std::max(peak, std::fabs(v));
		}
	for (auto& ch : x)
		for (float& v : ch)
			v = (float)(0.5 * v / peak);
	return x;
}

// The largest change in dB of the gain a processor applied (output over
// input, the channel further from a zero crossing) between one sample and
// the next from `from` on.
double largest_gain_step(const std::vector<std::vector<float>>& in, const std::vector<std::vector<float>>& out,
                         size_t from)
{
	double largest = 0.0, last = NAN;
	for (size_t i = from; i < in[0].size(); ++i) {
		const int c = std::fabs(in[0][i]) > std::fabs(in[1][i]) ? 0 : 1;
		if (std::fabs(in[c][i]) < 0.1f)
			continue;
		const double g = db(std::fabs(out[c][i] / in[c][i]));
		if (!std::isnan(last))
			largest = std::max(largest, std::fabs(g - last));
		last = g;
	}
	return largest;
}

} // namespace

// A control moved while a note plays, between two of the host's blocks that
// do not fall on the processor's update points, glides the gain to the new
// law: no change of gain from one sample to the next larger than the note's
// own ripple in the detector gives, with the fastest attack and release
// (where the reduction would follow a step of its target at once), and the
// new law in full once the glide is over.
TEST(HostDynamics, MovedControlsGlideWithoutAStep)
{
	const double rate = 48000;
	enum { KNEE = 2, RATIO = 3, THRESHOLD = 4, GAIN = 5 };
	struct Case {
		const char* path;
		uint32_t port;
		float from, to;
		float knee, ratio, threshold, gain;   // before the move
	} cases[] = {
		{"/lv2/orbelle-comp/stereo", GAIN, 0, 12, 2, 4, -20, 0},
		{"/lv2/orbelle-comp/stereo", THRESHOLD, -20, -40, 2, 4, -20, 0},
		{"/lv2/orbelle-comp/stereo", RATIO, 2, 10, 2, 2, -30, 0},
		{"/lv2/orbelle-comp/stereo", KNEE, 0, 8, 0, 4, -8, 0},
		{"/lv2/orbelle-exp/stereo", THRESHOLD, -40, 0, 2, 2, -40, 0},
	};
	const uint32_t block = 100;
	const size_t moved_at = 24100, n = moved_at + 24000;
	const auto x = held_note(rate, n);
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.path) + " port " + std::to_string(c.port));
		// the case's settings with the moved control at `value`
		auto start = [&](Processor& q, float value) {
			q.set(0, 0.1f);   // attack, ms
			q.set(1, 1);      // release, ms
			q.set(KNEE, c.knee);
			q.set(RATIO, c.ratio);
			q.set(THRESHOLD, c.threshold);
			q.set(GAIN, c.gain);
			q.set(c.port, value);
			q.activate();
		};
		Processor p(uri(c.path), rate);
		ASSERT_TRUE(p.ok());
		start(p, c.from);
		std::vector<std::vector<float>> before(2), after(2), y, z;
		for (int ch = 0; ch < 2; ++ch) {
			before[ch].assign(x[ch].begin(), x[ch].begin() + moved_at);
			after[ch].assign(x[ch].begin() + moved_at, x[ch].end());
		}
		p.run(before, y, block);
		p.set(c.port, c.to);
		p.run(after, z, block);
		for (int ch = 0; ch < 2; ++ch)
			y[ch].insert(y[ch].end(), z[ch].begin(), z[ch].end());

		const double ripple = largest_gain_step(x, y, moved_at - 4800);
		EXPECT_LT(ripple, 0.1) << "largest step of the gain around the move, dB";
		// Once the glide is over, the output of an instance set so from the start.
		Processor q(uri(c.path), rate);
		start(q, c.to);
		std::vector<std::vector<float>> ref;
		q.run(x, ref, block);
		float off = 0.0f;
		for (size_t i = n - 9600; i < n; ++i)
			off = std::max(off, std::fabs(y[0][i] - ref[0][i]));
		EXPECT_LT(off, 1e-6f);
	}
}

// ---------------------------------------------------------------- phaser and transport

namespace {

// A time:Position object as a host forges it; fields left NAN (or below 0) are left out.
std::vector<uint64_t> position(float bpm, float speed, int64_t bar, float bar_beat, float beats_per_bar,
                               int32_t beat_unit, int64_t frame)
{
	UridMap& u = World::get().urids();
	std::vector<uint64_t> buf(64, 0);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, u.map_data());
	lv2_atom_forge_set_buffer(&forge, (uint8_t*)buf.data(), buf.size() * 8);
	LV2_Atom_Forge_Frame obj;
	lv2_atom_forge_object(&forge, &obj, 0, u.map(LV2_TIME__Position));
	if (!std::isnan(bpm)) {
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__beatsPerMinute));
		lv2_atom_forge_float(&forge, bpm);
	}
	if (!std::isnan(speed)) {
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__speed));
		lv2_atom_forge_float(&forge, speed);
	}
	if (bar >= 0) {
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__bar));
		lv2_atom_forge_long(&forge, bar);
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__barBeat));
		lv2_atom_forge_float(&forge, bar_beat);
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__beatsPerBar));
		lv2_atom_forge_float(&forge, beats_per_bar);
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__beatUnit));
		lv2_atom_forge_int(&forge, beat_unit);
	}
	if (frame >= 0) {
		lv2_atom_forge_key(&forge, u.map(LV2_TIME__frame));
		lv2_atom_forge_long(&forge, frame);
	}
	lv2_atom_forge_pop(&forge, &obj);
	return buf;
}

enum { PH_MIX = 2, PH_REGEN = 3, PH_MODE = 4, PH_LOFREQ = 5, PH_RANGE = 6, PH_SHAPE = 7, PH_BIAS = 8,
       PH_OFFSET = 9, PH_PERIOD = 10, PH_SYNC = 19, PH_BPM = 20, PH_PHASE = 21, PH_LIMIT = 22, PH_STEREO_OFFSET = 25 };

void phaser_plain(Processor& p)
{
	p.set(PH_MIX, 100);
	p.set(PH_REGEN, 0);
	p.set(PH_MODE, 0);
	p.set(PH_LOFREQ, 200);
	p.set(PH_RANGE, 2);
	p.set(PH_SHAPE, 0);
	p.set(PH_BIAS, 0.8f);
	p.set(PH_OFFSET, 0);
	p.set(PH_SYNC, 0);
}

// Short-time level of y in frames of `frame` samples, dB.
std::vector<double> envelope(const std::vector<float>& y, size_t from, size_t frame)
{
	std::vector<double> e;
	for (size_t i = from; i + frame <= y.size(); i += frame)
		e.push_back(10 * std::log10(energy(y, i, i + frame) / frame + 1e-20));
	return e;
}

double correlation(const std::vector<double>& e, size_t lag)
{
	double mean = 0;
	for (double v : e)
		mean += v;
	mean /= e.size();
	double num = 0, a = 0, b = 0;
	for (size_t i = 0; i + lag < e.size(); ++i) {
		num += (e[i] - mean) * (e[i + lag] - mean);
		a += (e[i] - mean) * (e[i] - mean);
		b += (e[i + lag] - mean) * (e[i + lag] - mean);
	}
	return num / std::sqrt(a * b);
}

} // namespace

TEST(Phaser, NotchesSitOnTheChainAtRest)
{
	const double rate = 48000;
	Processor p(uri("/lv2/zpPhaser/mono"), rate);
	ASSERT_TRUE(p.ok());
	p.activate();
	phaser_plain(p);
	p.set(PH_SHAPE, 5);   // Manual: the sweep stands at the low frequency
	// "Vintage": five stages at 200 Hz times powers of 1.5, notches on the even ones.
	const struct {
		double f;
		double lo, hi;
	} points[] = {{450, -200, -25}, {1012.5, -200, -25}, {300, 1, 20}, {675, 1, 20}};
	for (const auto& pt : points) {
		SCOPED_TRACE(pt.f);
		const auto x = sine(pt.f, rate, (size_t)(rate * 0.8), 0.1);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		const double g = db(tone_amplitude(out[0], (size_t)(rate * 0.5), (size_t)(rate * 0.3), pt.f, rate) / 0.1);
		EXPECT_GT(g, pt.lo);
		EXPECT_LT(g, pt.hi);
	}
	// Mix 0 is the dry signal.
	p.set(PH_MIX, 0);
	const auto x = sine(450, rate, (size_t)(rate * 0.5), 0.1);
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	EXPECT_NEAR(db(tone_amplitude(out[0], 12000, 12000, 450, rate) / 0.1), 0, 0.01);
}

TEST(Phaser, NotchesMoveAtTheLfoRate)
{
	const double rate = 48000;
	const struct {
		float bpm, period;
		const char* variant;
	} cases[] = {{120, 1, "/mono"}, {90, 2, "/stereo"}, {150, 0.5f, "/mono"}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.bpm);
		Processor p(uri(std::string("/lv2/zpPhaser") + c.variant), rate);
		p.activate();
		phaser_plain(p);
		p.set(PH_BPM, c.bpm);
		p.set(PH_PERIOD, c.period);
		const double T = 60.0 / c.bpm * c.period;   // seconds per LFO cycle
		const auto x = sine(700, rate, (size_t)(rate * (1 + 4 * T)), 0.1);
		std::vector<std::vector<float>> in(p.audio_inputs().size(), x), out;
		p.run(in, out);
		const size_t frame = 120;   // 2.5 ms
		const auto e = envelope(out[0], (size_t)rate, frame);
		const size_t lag = (size_t)std::lround(T * rate / frame);
		// The level repeats once per LFO cycle and swings by the notches passing.
		EXPECT_GT(correlation(e, lag), 0.9);
		EXPECT_LT(correlation(e, lag / 2), correlation(e, lag) - 0.3);
		EXPECT_GT(*std::max_element(e.begin(), e.end()) - *std::min_element(e.begin(), e.end()), 10);
	}
}

TEST(Phaser, ClockFollowsHostTransportAndTempo)
{
	const double rate = 48000;
	const float NA = NAN;
	struct Case {
		float sync, bpm_port;
		std::vector<uint64_t> pos;
		double seconds, expect_phase;   // period 4 beats
		bool notify;
	} cases[] = {
		// Host Sync: 120 bpm rolling from bar 0: two beats in a second.
		{1, 60, position(120, 1, 0, 0, 4, 4, 0), 1.0, 0.5, true},
		// The same with the notify port unconnected: the position still counts.
		{1, 60, position(120, 1, 0, 0, 4, 4, 0), 1.0, 0.5, false},
		// Beat unit 8, six per bar, bar 2, beat 3: beat position 30.
		{1, 60, position(120, 0, 2, 3, 6, 8, 0), 0.0, 0.5, true},
		// A tempo alone changes the tempo, not the position or speed (still 0).
		{1, 60, position(140, NA, -1, 0, 0, 0, -1), 1.0, 0.0, true},
		// Sync Play at the plug-in's 90 bpm from frame 48000 (one second in).
		{2, 90, position(120, 1, 0, 0, 4, 4, 48000), 1.0, 3.0 / 4, true},
		// Sync Play with the transport stopped: the LFO stands.
		{2, 90, position(120, 0, 0, 0, 4, 4, 0), 1.0, 0.0, true},
		// Free Run at 140 bpm ignores the host.
		{0, 140, position(60, 1, 0, 0, 4, 4, 0), 1.0, 140.0 / 60 / 4, true},
		// A position that is not a number leaves the clock where it was.
		{1, 60, position(INFINITY, 1, 0, NAN, 4, 4, 0), 1.0, 0.0, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.sync);
		SCOPED_TRACE(c.expect_phase);
		Processor p(uri("/lv2/zpPhaser/mono"), rate);
		p.activate();
		phaser_plain(p);
		p.set(PH_SYNC, c.sync);
		p.set(PH_BPM, c.bpm_port);
		p.set(PH_PERIOD, 4);
		if (!c.notify)
			p.disconnect_notify();
		p.send_atom((const LV2_Atom*)c.pos.data());
		const size_t n = (size_t)(rate * c.seconds) + 32;
		std::vector<std::vector<float>> out;
		p.run({std::vector<float>(n, 0.0f)}, out, 256);
		// The phase of the last 32-sample update, which starts 32 samples before the end.
		EXPECT_NEAR(p.get(PH_PHASE), c.expect_phase, 0.003);
	}
}

TEST(Phaser, RegenerationLimiterAndBarberPole)
{
	const double rate = 48000;
	Processor p(uri("/lv2/zpPhaser/stereo"), rate);
	p.activate();
	phaser_plain(p);
	p.set(PH_REGEN, 1);
	p.set(PH_SHAPE, 5);
	// "Tight" at rest: a tone between its peaks is lifted past four times the
	// input, and the limiter holds the feedback there.
	p.set(PH_MODE, 2);
	std::vector<std::vector<float>> out;
	const auto x = sine(150, rate, (size_t)(rate * 1.0), 0.2);
	p.run({x, x}, out);
	EXPECT_FLOAT_EQ(p.get(PH_LIMIT), 1.0f);
	EXPECT_LT(db(tone_amplitude(out[0], 24000, 24000, 150, rate) / 0.2), 16);
	p.set(PH_REGEN, 0);
	p.run({x, x}, out);
	EXPECT_FLOAT_EQ(p.get(PH_LIMIT), 0.0f);
	// Barber pole: a broadband signal keeps its level while the filters glide.
	p.set(PH_MODE, 4);
	p.set(PH_REGEN, 0);
	p.set(PH_PERIOD, 0.25f);
	const auto noise = noise_burst((size_t)(rate * 2), (size_t)(rate * 2), 0.2);
	p.run({noise, noise}, out);
	const double e_in = energy(noise, (size_t)rate, (size_t)(2 * rate)),
	             e_out = energy(out[0], (size_t)rate, (size_t)(2 * rate));
	EXPECT_NEAR(10 * std::log10(e_out / e_in), 0, 8);
	for (const auto& ch : out)
		for (float v : ch)
			ASSERT_TRUE(std::isfinite(v));
}

// The wet/dry mix moved mid-stream, all the way, with the stages still
// (no sweep) where they shift the notes' phases most: no click.
TEST(Phaser, MovedMixGlidesWithoutClicks)
{
	const double rate = 48000;
	const size_t move_at = (size_t)(0.5 * rate);
	const auto x = two_notes(rate, move_at + (size_t)(0.7 * rate));
	const std::vector<std::pair<uint32_t, float>> still = {{5, 110}, {6, 0}};
	expect_glides("/lv2/zpPhaser/stereo", {"mix", 2, 0, 100, still}, x, move_at, rate);
	expect_glides("/lv2/zpPhaser/stereo", {"mix", 2, 100, 0, still}, x, move_at, rate);
}

// A moved mix comes to rest on its new setting: some time after the move
// the output is, to the bit, that of an instance set so from the start.
TEST(Phaser, MovedMixComesToRestOnItsSetting)
{
	const double rate = 48000;
	const size_t move_at = (size_t)(0.2 * rate), n = move_at + (size_t)(0.8 * rate), rest = (size_t)(0.6 * rate);
	const auto x = two_notes(rate, n);
	const struct {
		float from, to;
	} CASES[] = {{0, 100}, {100, 0}, {10, 33.3f}, {80, 0.7f}};
	for (const auto& c : CASES) {
		SCOPED_TRACE(c.to);
		auto run = [&](float first) {
			Processor p(uri("/lv2/zpPhaser/stereo"), rate);
			EXPECT_TRUE(p.ok());
			p.set(5, 110);
			p.set(6, 0);
			p.set(2, first);
			p.activate();
			std::vector<std::vector<float>> a(2), b(2), y, z;
			for (size_t ch = 0; ch < 2; ++ch) {
				a[ch].assign(x[ch].begin(), x[ch].begin() + move_at);
				b[ch].assign(x[ch].begin() + move_at, x[ch].end());
			}
			p.run(a, y, 64);
			p.set(2, c.to);
			p.run(b, z, 64);
			return z;
		};
		const auto moved = run(c.from), set = run(c.to);
		ASSERT_EQ(moved[0].size(), set[0].size());
		size_t apart = 0;
		for (size_t ch = 0; ch < 2; ++ch)
			for (size_t i = rest - move_at; i < moved[ch].size(); ++i)
				apart += moved[ch][i] != set[ch][i];
		EXPECT_EQ(apart, 0u);
	}
}

// Modes past the six the GUI offers: from 6 on, a rising barber pole of
// five stages; below 0, the Vintage chain. With the LFO period at one beat
// of 60 bpm each stage climbs its eight octaves in 8 s, stage k starting
// k/5 of the way up; a tone sinks deep while an even stage (-30 dB at the
// middle of its climb) crosses it. At 640 Hz that is mid-climb, reached by
// stages 2, 0 and 4 at 0.8, 4.0 and 5.6 s; at 320 Hz (3/8 of the climb)
// 1 s earlier each, at 7.8, 3.0 and 4.6 s (a falling saw would reach it 1 s
// later). Sixteen stages would sink the tone eight times.
TEST(Phaser, ModesPastTheListedOnesRunTheirOwnChains)
{
	const double rate = 48000;
	auto run = [&](float mode, double f, double seconds) {
		Processor p(uri("/lv2/zpPhaser/mono"), rate);
		EXPECT_TRUE(p.ok());
		phaser_plain(p);
		p.set(PH_MODE, mode);
		p.set(PH_SHAPE, 0);
		p.set(PH_BPM, 60);
		p.set(PH_PERIOD, 1);
		p.activate();
		std::vector<std::vector<float>> out;
		p.run({sine(f, rate, (size_t)(rate * seconds), 0.1)}, out, 256);
		return out[0];
	};
	// The middles of the stretches (20 ms frames) where the tone lies more
	// than 10 dB below its input level, from 0.3 s on (before, the stages
	// glide from where a change of mode starts them).
	auto sinks = [&](const std::vector<float>& y) {
		const size_t frame = 960;
		const auto e = envelope(y, 0, frame);
		std::vector<double> at;
		size_t from = 0;
		bool low = false;
		for (size_t i = (size_t)(0.3 * rate / frame); i <= e.size(); ++i) {
			const bool l = i < e.size() && e[i] - db(0.1) + 3.0103 < -10;
			if (l && !low)
				from = i;
			if (!l && low)
				at.push_back((from + i) / 2.0 * frame / rate);
			low = l;
		}
		return at;
	};
	const struct {
		double f;
		std::vector<double> at;
	} tones[] = {{640, {0.8, 4.0, 5.6}}, {320, {3.0, 4.6, 7.8}}};
	for (const auto& t : tones) {
		SCOPED_TRACE(t.f);
		const auto at = sinks(run(7, t.f, 8.4));
		ASSERT_EQ(at.size(), t.at.size());
		for (size_t k = 0; k < at.size(); ++k)
			EXPECT_NEAR(at[k], t.at[k], 0.15) << k;
	}
	// Every mode from 6 on runs that same chain, to the bit; negative modes
	// run Vintage's, from the first run on.
	const struct {
		float mode, same_as;
	} same[] = {{6, 7}, {1e9f, 7}, {-1.5f, 0}, {-40, 0}};
	for (const auto& c : same) {
		SCOPED_TRACE(c.mode);
		const auto a = run(c.mode, 450, 0.5), b = run(c.same_as, 450, 0.5);
		size_t apart = 0;
		for (size_t i = 0; i < a.size(); ++i)
			apart += a[i] != b[i];
		EXPECT_EQ(apart, 0u);
	}
}

// ---------------------------------------------------------------- LFO evaluators and smoothed sections

#include "dsp/lfo.h"
#include "dsp/smoothed_biquad.h"

TEST(LfoGenerators, ShapesPhasesAndOffsets)
{
	line_dsp::PhaserLfo l{};
	l.period = 2;
	l.shape = 6;   // saw up: the value is the cycle position itself
	EXPECT_NEAR(line_dsp::lfo_value(l, 3.0, 0), 0.5f, 1e-6);
	EXPECT_NEAR(l.phase, 0.5f, 1e-6);
	l.offset = 0.9f;
	EXPECT_NEAR(line_dsp::lfo_value(l, 0.0, 0.25f), 0.15f, 1e-6);   // 1.15 wrapped once
	l.offset = 0;
	const struct {
		int shape;
		float bias, x, value;
	} phaser[] = {
		{1, 0, 0.3f, 0.7f},                                    // Tri-Saw, bias 0: falling saw
		{1, 1, 0.3f, 0.3f},                                    // bias 1: rising saw
		{0, 0.8f, 0.25f, 0.5f + 0.5f * 0.0f},                  // Sine at a quarter: the middle
		{0, 0.8f, 0.5f, 1.0f},                                 // its top at half a cycle
		{2, 0.5f, 0.5f, 1.0f},                                 // Triangle's top
		{5, 0.5f, 0.3f, 0.0f},                                 // Manual
		{7, 0.5f, 0.3f, 0.7f},                                 // saw down
		{4, 0.5f, 0.99f, 0.8f},                                // Stepped: the last step
		{3, 0.5f, 1.0f / 16, 0.1f},                            // Freeform: a step centre
		{3, 0.5f, 2.0f / 16, 0.15f},                           // half way to the next
	};
	for (int k = 0; k < 8; ++k)
		l.steps[k] = 0.1f * (k + 1);
	for (const auto& c : phaser) {
		l.shape = c.shape;
		l.bias = c.bias;
		EXPECT_NEAR(line_dsp::lfo_value(l, c.x * 2, 0), c.value, 1e-4) << c.shape << " at " << c.x;
	}
	line_dsp::TremoloLfo t{};
	t.period = 1;
	t.step_count = 6;
	for (int k = 0; k < 16; ++k)
		t.steps[k] = 0.05f * (k + 1);
	const struct {
		int shape, steps;
		float bias, x, value;
	} tremolo[] = {
		{0, 6, 0.5f, 0.5f, 1.0f},              // Swell's top
		{4, 6, 0.5f, 0.999999f, 0.0f},         // Swells at the end of the last step: silent
		{4, 6, 1.0f, 1.0f / 12, 0.05f},        // the first step's swell top
		{6, 6, 1.0f, 1.0f / 12 + 0.05f, 0.05f},   // Gated, bias 1: holds the whole step
		{5, 6, 0.0f, 2.0f / 12, 0.075f},       // Linear, bias 0: glides between centres
		{9, 6, 0.5f, 0.3f, 0.5f},              // out of range
		{4, 40, 1.0f, 15.5f / 16, 0.8f},       // a count above 16 is held at 16
	};
	for (const auto& c : tremolo) {
		t.shape = c.shape;
		t.bias = c.bias;
		t.step_count = c.steps;
		EXPECT_NEAR(line_dsp::tremolo_lfo_value(t, c.x, 0), c.value, 2e-3) << c.shape << " at " << c.x;
	}
}

TEST(SmoothedBiquadSection, DesignsAndGlide)
{
	const double rate = 48000;
	auto gain_at = [&](line_dsp::SmoothedBiquad s, double f) {
		const auto x = sine(f, rate, 24000, 0.5);
		std::vector<float> y(x.size());
		for (size_t i = 0; i < x.size(); ++i)
			y[i] = (float)s.process(x[i]);
		return db(tone_amplitude(y, 12000, 12000, f, rate) / 0.5);
	};
	const struct {
		int type;
		double freq, gain, q, at, expect, tol;
	} cases[] = {
		{0, 1000, 0, 1, 3000, 0, 1e-6},
		{20, 1000, 0, 1, 3000, 0, 1e-6},          // above 13: pass
		{10, 1000, 0, 1.1, 1000, 0, 1e-6},        // a flat peak is exact unity
		{10, 1000, 9, 1.1, 1000, 9, 0.05},
		{13, 1000, 0, 1.1, 1000, -60, 1e9},       // the notch: at most -60 (checked below)
		{6, 200, -12, 1.15, 30, -12, 0.3},        // low shelf
		{8, 2000, 6, 1.15, 20000, 6, 0.5},        // high shelf
		{12, 30000, 6, 1, 20, 6, 0.3},            // corner-limited shelf held at 0.45 fs
	};
	for (const auto& c : cases) {
		line_dsp::SmoothedBiquad s;
		s.init(c.type, c.freq, c.gain, c.q, c.type == 6 || c.type == 8 || c.type == 12 ? 1.4142135381698608 : -1.4142135381698608,
		       rate);
		s.update();
		const double g = gain_at(s, c.at);
		if (c.type == 13)
			EXPECT_LT(g, -60);
		else
			EXPECT_NEAR(g, c.expect, c.tol) << c.type;
	}
	// A step of the target is 95 % reached after 59 updates.
	line_dsp::SmoothedBiquad s;
	s.init(10, 100, 0, 1, -1.4142135381698608, rate);
	s.freq_target = 1100;
	for (int k = 0; k < 58; ++k)
		s.update();
	EXPECT_LT(s.freq, 100 + 0.95 * 1000);
	s.update();
	EXPECT_GE(s.freq, 100 + 0.95 * 1000);
}

// ---------------------------------------------------------------- tremolo/panner

namespace {
enum { TR_ENABLE = 2, TR_DEPTH = 3, TR_PATH = 4, TR_SHAPE = 5, TR_BIAS = 6, TR_OFFSET = 7, TR_PERIOD = 8,
       TR_STEPS = 9, TR_STEP = 10, TR_SYNC = 26, TR_BPM = 27, TR_PHASE = 28, TR_STEREO_OFFSET = 31 };

void tremolo_plain(Processor& p, float depth, float path, float bpm, float period)
{
	p.set(TR_ENABLE, 1);
	p.set(TR_DEPTH, depth);
	p.set(TR_PATH, path);
	p.set(TR_SHAPE, 1);   // Sine
	p.set(TR_BIAS, 0.8f);
	p.set(TR_OFFSET, 0);
	p.set(TR_PERIOD, period);
	p.set(TR_SYNC, 0);
	p.set(TR_BPM, bpm);
}
} // namespace

TEST(Tremolo, DepthAndRateOfTheLevelSwing)
{
	const double rate = 48000;
	const struct {
		float depth, bpm, period;
	} cases[] = {{100, 60, 4}, {50, 60, 4}, {100, 120, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.depth);
		SCOPED_TRACE(c.bpm);
		Processor p(uri("/lv2/zpTremolo/mono"), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		tremolo_plain(p, c.depth, 3, c.bpm, c.period);   // Cut ALL
		const double T = 60.0 / c.bpm * c.period;
		const auto x = sine(1000, rate, (size_t)(rate * (0.5 + 3 * T)), 0.5);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		const size_t frame = 240;   // 5 ms
		auto e = envelope(out[0], (size_t)(rate * 0.5), frame);
		const double top = *std::max_element(e.begin(), e.end()) - db(0.5) + 3.0103,
		             bottom = *std::min_element(e.begin(), e.end()) - db(0.5) + 3.0103;
		// 0 dB at the LFO's top, -60 x depth at its bottom, +3 x depth of make-up.
		const double makeup = 3 * c.depth / 100;
		EXPECT_NEAR(top, makeup, 0.5);
		if (c.depth < 100)
			EXPECT_NEAR(bottom, -60 * c.depth / 100 + makeup, 1.5);
		else
			EXPECT_LT(bottom, -45);
		EXPECT_GT(correlation(e, (size_t)std::lround(T * rate / frame)), 0.95);
		EXPECT_LT(correlation(e, (size_t)std::lround(T * rate / frame / 2)), 0);
	}
}

TEST(Tremolo, AutoPanOffsetAndMonoToStereo)
{
	const double rate = 48000;
	const struct {
		const char* variant;
		float offset;
		bool opposed;
	} cases[] = {{"/stereo", 0.5f, true}, {"/stereo", 0.0f, false}, {"/mono_stereo", 0.5f, true}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.variant);
		SCOPED_TRACE(c.offset);
		Processor p(uri(std::string("/lv2/zpTremolo") + c.variant), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		tremolo_plain(p, 100, 3, 120, 1);
		p.set(TR_STEREO_OFFSET, c.offset);
		const auto x = sine(1000, rate, (size_t)(rate * 2), 0.5);
		std::vector<std::vector<float>> in(p.audio_inputs().size(), x), out;
		p.run(in, out);
		ASSERT_EQ(out.size(), 2u);
		const auto l = envelope(out[0], 24000, 240), r = envelope(out[1], 24000, 240);
		double num = 0, a = 0, b = 0, ml = 0, mr = 0;
		for (size_t i = 0; i < l.size(); ++i)
			ml += l[i] / l.size(), mr += r[i] / r.size();
		for (size_t i = 0; i < l.size(); ++i) {
			num += (l[i] - ml) * (r[i] - mr);
			a += (l[i] - ml) * (l[i] - ml);
			b += (r[i] - mr) * (r[i] - mr);
		}
		const double corr = num / std::sqrt(a * b);
		if (c.opposed)
			EXPECT_LT(corr, -0.9);
		else
			EXPECT_GT(corr, 0.99);
	}
}

TEST(Tremolo, PathsBypassAndStepCounts)
{
	const double rate = 48000;
	// "Gated" with every step at 0: the LFO sits at its bottom, -60 dB x depth.
	// The shelf paths cut one end of the spectrum by far more than the other.
	const struct {
		float path;
		double cut, pass;
	} cases[] = {{0, 40, 8000}, {1, 12000, 100}, {2, 12000, 100}, {3, 1000, 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		auto gain = [&](double f) {
			Processor p(uri("/lv2/zpTremolo/mono"), rate);
			p.activate();
			tremolo_plain(p, 100, c.path, 120, 1);
			p.set(TR_SHAPE, 6);
			p.set(TR_BIAS, 1);
			for (int k = 0; k < 16; ++k)
				p.set(TR_STEP + k, 0);
			const auto x = sine(f, rate, (size_t)(rate * 0.6), 0.5);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			return db(tone_amplitude(out[0], 19200, 9600, f, rate) / 0.5);
		};
		const double cut = gain(c.cut);
		if (c.pass > 0) {
			const double pass = gain(c.pass);
			EXPECT_GT(pass, -15);
			EXPECT_GT(pass - cut, 25);
		} else {
			EXPECT_NEAR(cut, -60 + 3, 1);   // Cut ALL: -60 dB plus the make-up
		}
	}
	// Disabled: the output is the input exactly, the right output of the
	// mono-to-stereo variant a copy of the one input.
	Processor p(uri("/lv2/zpTremolo/mono_stereo"), rate);
	p.activate();
	p.set(TR_ENABLE, 0);
	const auto x = noise_burst(4096, 4096);
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	for (int ch = 0; ch < 2; ++ch)
		for (size_t i = 0; i < x.size(); ++i)
			ASSERT_EQ(out[ch][i], x[i]);
	// Step counts far beyond the sixteen steps are held there.
	Processor q(uri("/lv2/zpTremolo/stereo"), rate);
	q.activate();
	tremolo_plain(q, 100, 3, 120, 1);
	q.set(TR_SHAPE, 4);
	q.set(TR_STEPS, 1e6f);
	std::vector<std::vector<float>> out2;
	q.run({x, x}, out2);
	for (const auto& ch : out2)
		for (float v : ch)
			ASSERT_TRUE(std::isfinite(v));
}

// A path value picks its path by its whole part (plus a tenth, truncated
// toward zero): below -1 or past 3 it plays the plain gain, down to -1 the
// low shelf; each the very output of the path it names.
TEST(Tremolo, PathValuesPickTheirPathByTheWholePart)
{
	const double rate = 48000;
	auto run = [&](float path) {
		Processor p(uri("/lv2/zpTremolo/mono"), rate);
		EXPECT_TRUE(p.ok());
		tremolo_plain(p, 100, path, 120, 1);
		p.activate();
		std::vector<std::vector<float>> out;
		p.run({sine(1000, rate, (size_t)(rate / 2), 0.5)}, out, 256);
		return out[0];
	};
	const auto lows = run(0), hi_low = run(2), all = run(3);
	auto apart = [](const std::vector<float>& a, const std::vector<float>& b) {
		size_t n = 0;
		for (size_t i = 0; i < a.size(); ++i)
			n += a[i] != b[i];
		return n;
	};
	ASSERT_GT(apart(lows, all), 1000u) << "the two paths sound alike";
	const struct {
		float path;
		const std::vector<float>& plays;
	} cases[] = {
		{-2, all}, {-1.5f, all}, {-1e9f, all}, {4, all}, {1e9f, all},
		{-1, lows}, {-0.5f, lows}, {0.9f, lows}, {2.95f, hi_low},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(apart(run(c.path), c.plays), 0u);
	}
}

// A shape value past the seven shapes, or below them, plays Sine: the
// very output of the Sine shape.
TEST(Tremolo, ShapesPastTheListedOnesPlaySine)
{
	const double rate = 48000;
	auto run = [&](float shape) {
		Processor p(uri("/lv2/zpTremolo/mono"), rate);
		EXPECT_TRUE(p.ok());
		tremolo_plain(p, 100, 3, 120, 1);
		p.set(TR_SHAPE, shape);
		for (int k = 0; k < 16; ++k)
			p.set(TR_STEP + k, 0.1f);
		p.activate();
		std::vector<std::vector<float>> out;
		p.run({sine(1000, rate, (size_t)rate, 0.5)}, out, 256);
		return out[0];
	};
	const auto sine_out = run(1);
	// The Sine swing itself: 0 dB at its top, below -45 dB at its bottom.
	const auto e = envelope(sine_out, (size_t)(rate * 0.25), 240);
	EXPECT_NEAR(*std::max_element(e.begin(), e.end()) - db(0.5) + 3.0103, 3, 0.5);
	EXPECT_LT(*std::min_element(e.begin(), e.end()) - db(0.5) + 3.0103, -45);
	for (float shape : {7.0f, 9.5f, 1e9f, -1.0f, -0.5f}) {
		SCOPED_TRACE(shape);
		const auto y = run(shape);
		size_t apart = 0;
		for (size_t i = 0; i < y.size(); ++i)
			apart += y[i] != sine_out[i];
		EXPECT_EQ(apart, 0u);
	}
}

// ---------------------------------------------------------------- pitch doubler

TEST(PitchDoubler, VoicesAtTheSetShiftAndTheMix)
{
	const double rate = 48000;
	const struct {
		float cents, window_ms;
	} cases[] = {{50, 40}, {30, 80}, {50, 150}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.cents);
		SCOPED_TRACE(c.window_ms);
		Processor p(uri("/lv2/zpGlide/mono"), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		p.set(0, c.cents);
		p.set(1, c.window_ms);
		p.set(2, 100);
		const double f = 1000, up = f * std::pow(2.0, c.cents / 1200), down = f * (2 - std::pow(2.0, c.cents / 1200));
		const auto x = sine(f, rate, (size_t)(rate * 4.5), 0.3);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		// After the window and the shift have settled, over two seconds.
		const size_t start = (size_t)(rate * 2.5), win = (size_t)(rate * 2);
		const double a_up = tone_amplitude(out[0], start, win, up, rate),
		             a_down = tone_amplitude(out[0], start, win, down, rate),
		             a_dry = tone_amplitude(out[0], start, win, f, rate);
		// Two voices of about equal level at the shifted pitches, none left at the input's.
		EXPECT_GT(a_up, 0.05);
		EXPECT_GT(a_down, 0.05);
		EXPECT_NEAR(db(a_up / a_down), 0, 3);
		EXPECT_LT(db(a_dry / a_up), -15);
		// The strongest component near the tone, measured in 0.5 Hz steps, is a shifted one.
		double best = 0, best_f = 0;
		for (double g = f - 40; g <= f + 40; g += 0.5) {
			const double a = tone_amplitude(out[0], start, win, g, rate);
			if (a > best)
				best = a, best_f = g;
		}
		EXPECT_TRUE(std::fabs(best_f - up) < 1 || std::fabs(best_f - down) < 1) << best_f;
	}
	// Mix 0 passes the input; 50 % gives the dry signal at -3 dB.
	for (float mix : {0.0f, 50.0f}) {
		Processor p(uri("/lv2/zpGlide/stereo"), rate);
		p.activate();
		p.set(0, 50);
		p.set(2, mix);
		const auto x = sine(1000, rate, (size_t)rate, 0.3);
		std::vector<std::vector<float>> out;
		p.run({x, std::vector<float>(x.size(), 0.0f)}, out);
		EXPECT_NEAR(db(tone_amplitude(out[0], 24000, 24000, 1000, rate) / 0.3), mix == 0 ? 0 : -3.01, 0.1);
		EXPECT_LT(db(tone_amplitude(out[1], 24000, 24000, 1000, rate) / 0.3), -60);
	}
}

TEST(PitchDoubler, MeterAndLongWindowsAtHighRates)
{
	// A signal on the right input alone drives the meter.
	Processor p(uri("/lv2/zpGlide/stereo"), 48000);
	p.activate();
	const auto x = sine(500, 48000, 4800, 0.5);
	std::vector<std::vector<float>> out;
	p.run({std::vector<float>(x.size(), 0.0f), x}, out);
	EXPECT_NEAR(p.get(3), 0.5f, 0.01f);
	// At 192 kHz the longest window is held inside the line: the voices are
	// still the shifted tone, not wrapped reads.
	const double rate = 192000;
	Processor q(uri("/lv2/zpGlide/mono"), rate);
	q.activate();
	q.set(0, 50);
	q.set(1, 150);
	q.set(2, 100);
	const auto y = sine(1000, rate, (size_t)(rate * 3), 0.3);
	q.run({y}, out);
	const size_t start = (size_t)(rate * 2), win = (size_t)(rate * 1);
	const double up = 1000 * std::pow(2.0, 50 / 1200.0);
	EXPECT_GT(tone_amplitude(out[0], start, win, up, rate), 0.05);
	EXPECT_LT(db(tone_amplitude(out[0], start, win, 1000, rate) / tone_amplitude(out[0], start, win, up, rate)), -10);
}

// ---------------------------------------------------------------- reverb

namespace {
// Reverb time from the Schroeder integral of an impulse response: the
// slope between -5 and -25 dB, extended to 60 dB.
double decay_time(const std::vector<float>& y, double rate)
{
	std::vector<double> tail(y.size() + 1, 0.0);
	for (size_t i = y.size(); i-- > 0;)
		tail[i] = tail[i + 1] + (double)y[i] * y[i];
	size_t a = 0, b = 0;
	for (size_t i = 0; i < y.size(); ++i) {
		const double d = 10 * std::log10(tail[i] / tail[0]);
		if (!a && d < -5)
			a = i;
		if (!b && d < -25) {
			b = i;
			break;
		}
	}
	return b > a ? 3.0 * (b - a) / rate : 0.0;
}
} // namespace

TEST(Reverb, DecayTimePredelayAndMix)
{
	const double rate = 48000;
	for (float T : {0.8f, 2.5f}) {
		SCOPED_TRACE(T);
		Processor p(uri("/lv2/quellorn_plus/stereo"), rate);
		ASSERT_TRUE(p.ok());
		p.activate();
		const float settings[12] = {1, T, 0, 1, 100, 0.05f, 0, 4000, 40, 20, 30, 0};
		for (uint32_t k = 0; k < 12; ++k)
			p.set(k, settings[k]);
		std::vector<float> x((size_t)(rate * T * 1.5), 0.0f);
		x[0] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x, x}, out);
		EXPECT_NEAR(decay_time(out[0], rate), T, 0.25 * T);
		// Nothing of the wet signal before the predelay.
		EXPECT_LT(energy(out[0], 0, (size_t)(rate * 0.029)), 1e-12);
		EXPECT_GT(energy(out[1], (size_t)(rate * 0.03), (size_t)(rate * 0.2)), 1e-4);
	}
	// Mix 0 is the dry signal alone.
	Processor p(uri("/lv2/quellorn_plus/stereo"), rate);
	p.activate();
	p.set(0, 0);
	const auto x = noise_burst(9600, 4800);
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	for (size_t i = 0; i < x.size(); ++i)
		ASSERT_FLOAT_EQ(out[0][i], x[i]);
}

// The reverb's gains and its read points moved mid-stream, over most of
// their range.
TEST(Reverb, MovedControlsGlideWithoutClicks)
{
	const double rate = 48000;
	const std::vector<std::pair<uint32_t, float>> half_wet = {{0, 0.5f}};
	const MovedControl MOVES[] = {
		{"mix", 0, 0.1f, 1.0f, {}},
		{"trim", 11, -30, 6, half_wet},
		{"reflections", 5, 1, 0.05f, half_wet},
		{"room size", 4, 40, 250, half_wet},
		{"predelay", 10, 0, 150, half_wet},
	};
	const size_t move_at = (size_t)(1.5 * rate);
	const auto x = two_notes(rate, move_at + (size_t)(0.7 * rate));
	for (const MovedControl& c : MOVES)
		expect_glides("/lv2/quellorn_plus/stereo", c, x, move_at, rate);
}

// ---------------------------------------------------------------- descriptions

#include <lv2/ui/ui.h>

TEST(EffectBundles, DescriptionsPortsAndGuis)
{
	struct Case {
		const char* uri;
		const char* gui;
		uint32_t ports, audio;
		bool needs_map;
		int tempo_port;   // designated time:beatsPerMinute, -1 for none
	} cases[] = {
		{"/lv2/osk_delay/stereo", "/lv2/osk_delay/gui", 41, 4, false, 28},
		{"/lv2/orbelle-delay", "/lv2/orbelle-delay/gui", 14, 2, false, 2},
		{"/lv2/orbelle-eq/mono", "/lv2/orbelle-eq/gui", 25, 2, false, -1},
		{"/lv2/orbelle-eq/stereo", "/lv2/orbelle-eq/gui", 27, 4, false, -1},
		{"/lv2/orbelle-comp/mono", "/lv2/orbelle-comp/gui", 13, 3, false, -1},
		{"/lv2/orbelle-exp/stereo", "/lv2/orbelle-exp/gui", 15, 5, false, -1},
		{"/lv2/zpPhaser/mono", "/lv2/zpPhaser/gui", 25, 2, true, -1},
		{"/lv2/zpPhaser/stereo", "/lv2/zpPhaser/gui", 28, 4, true, -1},
		{"/lv2/zpTremolo/mono", "/lv2/zpTremolo/gui", 31, 2, true, -1},
		{"/lv2/zpTremolo/stereo", "/lv2/zpTremolo/gui", 34, 4, true, -1},
		{"/lv2/zpTremolo/mono_stereo", "/lv2/zpTremolo/gui", 33, 3, true, -1},
		{"/lv2/zpGlide/mono", "/lv2/zpGlide/gui", 6, 2, false, -1},
		{"/lv2/zpGlide/stereo", "/lv2/zpGlide/gui", 8, 4, false, -1},
		{"/lv2/quellorn_plus/stereo", "/lv2/quellorn_plus/gui", 16, 4, false, -1},
	};
	LilvWorld* w = World::get().world();
	LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
	LilvNode* designation = lilv_new_uri(w, LV2_CORE__designation);
	LilvNode* bpm = lilv_new_uri(w, LV2_TIME__beatsPerMinute);
	LilvNode* map = lilv_new_uri(w, LV2_URID__map);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.uri);
		const LilvPlugin* p = World::get().plugin(uri(c.uri));
		ASSERT_NE(p, nullptr);
		EXPECT_TRUE(lilv_plugin_verify(p));
		EXPECT_EQ(lilv_plugin_get_num_ports(p), c.ports);
		EXPECT_EQ(lilv_plugin_get_num_ports_of_class(p, audio, nullptr), c.audio);
		EXPECT_FALSE(lilv_plugin_has_latency(p));
		LilvNodes* feats = lilv_plugin_get_required_features(p);
		EXPECT_EQ(lilv_nodes_contains(feats, map), c.needs_map);
		lilv_nodes_free(feats);
		const LilvPort* tempo = lilv_plugin_get_port_by_designation(p, nullptr, bpm);
		if (c.tempo_port < 0)
			EXPECT_EQ(tempo, nullptr);
		else {
			ASSERT_NE(tempo, nullptr);
			EXPECT_EQ(lilv_port_get_index(p, tempo), (uint32_t)c.tempo_port);
		}
		LilvUIs* uis = lilv_plugin_get_uis(p);
		ASSERT_EQ(lilv_uis_size(uis), 1u);
		const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
		EXPECT_EQ(std::string(lilv_node_as_uri(lilv_ui_get_uri(ui))), uri(c.gui));
		lilv_uis_free(uis);
		// Instantiates where the host offers what it needs, and refuses cleanly otherwise.
		Processor with(uri(c.uri), 48000);
		EXPECT_TRUE(with.ok());
		testing::internal::CaptureStderr();
		Processor without(uri(c.uri), 48000, false);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(without.ok(), !c.needs_map);
	}
	for (LilvNode* n : {audio, designation, bpm, map})
		lilv_node_free(n);
}
