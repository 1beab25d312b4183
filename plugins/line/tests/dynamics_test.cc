// The line's dynamics processors loaded through lilv and measured with
// real signals at 44.1, 48 and 96 kHz: static curves, attack and release
// times, latency against the measured delay, switching without clicks and
// the display messages.
#include "dsp/filter_stage.h"
#include "lv2_host.h"

#include <gtest/gtest.h>
#include <lv2/atom/util.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

using namespace line_test;

namespace {

const double RATES[] = {44100.0, 48000.0, 96000.0};

std::vector<float> constant(float v, size_t n)
{
	return std::vector<float>(n, v);
}

// n samples of silence with a click of 0.5 in the middle, at n / 2.
std::vector<float> click(size_t n)
{
	std::vector<float> x(n, 0.0f);
	x[n / 2] = 0.5f;
	return x;
}

// Index of the (first) sample of largest magnitude.
size_t loudest(const std::vector<float>& v)
{
	size_t at = 0;
	for (size_t i = 0; i < v.size(); ++i)
		if (std::fabs(v[i]) > std::fabs(v[at]))
			at = i;
	return at;
}

// Level in dB of the output tone against the input tone over the last
// quarter of the signal (the dynamics have settled there).
[[maybe_unused]]
double tone_gain_db(const std::vector<float>& in, const std::vector<float>& out, double f, double rate)
{
	const size_t n = in.size() / 4, start = in.size() - n;
	return db(tone_amplitude(out, start, n, f, rate) / tone_amplitude(in, start, n, f, rate));
}

// ------------------------------------------------------------ compressor

enum {
	C_THRESHOLD = 2, C_RATIO, C_KNEE, C_DEPTH, C_ATTACK, C_RELEASE, C_MAKEUP, C_PROCESS, C_LOOKAHEAD, C_PROGRAM,
	C_EQ_ON, C_EQ_TYPE, C_EQ_GAIN, C_EQ_FREQ, C_EQ_Q, C_EXTERNAL, C_LISTEN, C_LEVEL, C_REDUX, C_LATENCY
};

std::string comp(bool stereo)
{
	return uri(std::string("/lv2/vqComp") + (stereo ? "/stereo" : "/mono"));
}

// The reduction of the static curve: the threshold sits 2.4 dB below the
// port's value, a quadratic knee runs from it to twice the knee above, the
// line of slope 1 - 1/ratio beyond, never more than the depth.
double expected_reduction(double thr, double ratio, double knee, double depth, double level)
{
	const double over = level - (thr - 2.4), slope = ratio > 1 ? 1 - 1 / ratio : 0;
	double gr;
	if (knee <= 0)
		gr = over > 0 ? slope * over : 0;
	else {
		const double a = over > 0 ? over : 0, b = std::max(over - knee, knee);
		gr = std::min(a * a * slope / (4 * knee), slope * b);
	}
	return std::min(gr, depth);
}

} // namespace

// Input level against output level for a table of threshold, ratio, knee
// and depth settings; the detector's piecewise-linear logarithm and
// exponential (each within half a decibel) allow one decibel.
TEST(Compressor, StaticCurves)
{
	struct Row {
		float thr, ratio, knee, depth, level;
	};
	const Row ROWS[] = {
		{-20, 4, 6, 15, -30},  {-20, 4, 6, 15, -22.4f}, {-20, 4, 6, 15, -16.4f}, {-20, 4, 6, 15, -10.4f},
		{-20, 4, 6, 15, -4.4f}, {-20, 4, 6, 15, -1},     {-20, 4, 6, 7.5f, -1},    {-30, 10, 0, 15, -12},
		{-30, 1, 0, 15, -6},   {-40, 2, 20, 15, -20},   {-10, 100, 1, 15, -3},
	};
	for (double rate : RATES)
		for (const Row& r : ROWS) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: thr " << r.thr << " ratio " << r.ratio << " knee "
			                                  << r.knee << " depth " << r.depth << " level " << r.level);
			Processor p(comp(false), rate);
			ASSERT_TRUE(p.ok());
			p.set(C_THRESHOLD, r.thr);
			p.set(C_RATIO, r.ratio);
			p.set(C_KNEE, r.knee);
			p.set(C_DEPTH, r.depth);
			p.set(C_ATTACK, 5);
			p.set(C_RELEASE, 50);
			p.activate();
			// A constant level: the detector sees the same peak all along.
			std::vector<float> x = constant((float)std::pow(10.0, r.level / 20.0), (size_t)(rate * 0.6));
			std::vector<std::vector<float>> out;
			p.run({x, x}, out);
			const double want = -expected_reduction(r.thr, r.ratio, r.knee, r.depth, r.level);
			EXPECT_NEAR(db(out[0].back() / x.back()), want, 1.0);
			EXPECT_NEAR(db(p.get(C_REDUX)), want, 1.0);
		}
}

// The reduction follows a step up with the attack time constant and falls
// after a step down with the release time constant, behind the release
// hold.
TEST(Compressor, AttackAndReleaseTimes)
{
	struct Row {
		float attack, release;
	};
	for (double rate : RATES)
		for (const Row& r : {Row{1, 50}, Row{10, 100}, Row{40, 300}}) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: attack " << r.attack << " release " << r.release);
			Processor p(comp(false), rate);
			p.set(C_THRESHOLD, -40);
			p.set(C_RATIO, 100);
			p.set(C_KNEE, 1);
			p.set(C_DEPTH, 12);
			p.set(C_ATTACK, r.attack);
			p.set(C_RELEASE, r.release);
			p.activate();
			// A constant input shows the gain sample by sample.
			const size_t quiet = (size_t)(rate * 0.5), loud = (size_t)(rate * 1.0), tail = (size_t)(rate * 1.5);
			std::vector<float> x = constant(0.001f, quiet);
			x.resize(quiet + loud, 0.5f);
			x.resize(quiet + loud + tail, 0.001f);
			std::vector<std::vector<float>> out;
			p.run({x, x}, out);
			auto reduction_db = [&](size_t i) { return -db(out[0][i] / x[i]); };
			const double full = reduction_db(quiet + loud - 1);
			ASSERT_NEAR(full, 12.0, 0.6);
			// Attack: 63 % of the reduction one time constant after the step.
			size_t i = quiet;
			while (i < quiet + loud && reduction_db(i) < 0.632 * full)
				++i;
			EXPECT_NEAR((i - quiet) * 1000.0 / rate, r.attack, 0.2 * r.attack + 0.15);
			// Release: down to 37 % one release time after the drop, or up
			// to about twice that when the release hold (which starts at
			// 2.78 times the reduction) was last kicked just before it.
			const size_t drop = quiet + loud;
			i = drop;
			while (i < x.size() && reduction_db(i) > 0.368 * full)
				++i;
			const double t37 = (i - drop) * 1000.0 / rate;
			EXPECT_GE(t37, 0.9 * r.release);
			EXPECT_LE(t37, 2.2 * r.release);
			EXPECT_LT(reduction_db(x.size() - 1), 0.05 * full);
		}
}

// The reported latency is the measured delay of the audio: the lookahead
// line's length while it is on, nothing while it is off, also with the
// processing switched off (which passes the main input, never the
// external sidechain).
TEST(Compressor, LatencyIsTheMeasuredDelay)
{
	for (double rate : RATES)
		for (bool lookahead : {false, true})
			for (bool processing : {true, false}) {
				SCOPED_TRACE(::testing::Message() << rate << " Hz, lookahead " << lookahead << ", processing "
				                                  << processing);
				Processor p(comp(false), rate);
				p.set(C_LOOKAHEAD, lookahead);
				p.set(C_PROCESS, processing);
				p.set(C_EXTERNAL, 1);
				p.activate();
				const size_t n = (size_t)rate;
				const std::vector<float> x = click(n), side(n, 0.25f);
				std::vector<std::vector<float>> out;
				p.run({x, side}, out);
				const float reported = p.get(C_LATENCY);
				EXPECT_EQ(reported, lookahead ? (rate > 67000 ? 512.0f : 256.0f) : 0.0f);
				const size_t at = loudest(out[0]);
				EXPECT_EQ(at, n / 2 + (size_t)reported);
				EXPECT_NEAR(out[0][at], 0.5f, 0.01f);   // the main input, not the sidechain
			}
}

// Taking the reduction away (the GUI's momentary bypass writes depth and
// makeup 0) glides the gain at the attack rate, without a step.
TEST(Compressor, BypassGlidesWithoutAClick)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		Processor p(comp(false), rate);
		p.set(C_THRESHOLD, -40);
		p.set(C_RATIO, 10);
		p.set(C_DEPTH, 12);
		p.activate();
		std::vector<float> x = constant(0.3f, (size_t)(rate * 0.5));
		std::vector<std::vector<float>> before, after;
		p.run({x, x}, before);
		p.set(C_DEPTH, 0);
		p.run({x, x}, after);
		std::vector<float> g(before[0]);
		g.insert(g.end(), after[0].begin(), after[0].end());
		float step = 0.0f;
		for (size_t i = before[0].size() - 1000; i + 1 < g.size(); ++i)
			step = std::max(step, std::fabs(g[i + 1] - g[i]));
		EXPECT_LT(step, 0.01f);
		EXPECT_NEAR(after[0].back(), 0.3f, 0.003f);
		EXPECT_LT(before[0].back(), 0.3f * 0.3f);
	}
}

// Listen plays the equalised detector signal; the stereo variant processes
// both channels, the external sidechain feeding both detectors.
TEST(Compressor, ListenStereoAndExternalSidechain)
{
	Processor p(comp(true), 48000);
	p.set(C_THRESHOLD, -30);
	p.set(C_RATIO, 10);
	p.set(C_DEPTH, 12);
	p.set(C_EXTERNAL, 1);
	p.activate();
	const size_t n = 48000;
	std::vector<float> l = sine(1000, 48000, n, 0.1), r = sine(3000, 48000, n, 0.1), side = sine(200, 48000, n, 0.9);
	std::vector<std::vector<float>> out;
	p.run({l, r, side}, out);
	ASSERT_EQ(out.size(), 2u);
	// The loud sidechain compresses both quiet channels by the full depth.
	EXPECT_NEAR(tone_gain_db(l, out[0], 1000, 48000), -12.0, 0.7);
	EXPECT_NEAR(tone_gain_db(r, out[1], 3000, 48000), -12.0, 0.7);
	p.set(C_LISTEN, 1);
	p.run({l, r, side}, out);
	EXPECT_NEAR(tone_gain_db(side, out[0], 200, 48000), 0.0, 0.1);
	EXPECT_NEAR(tone_gain_db(side, out[1], 200, 48000), 0.0, 0.1);
}

// With the GUI attached every block sends the reduction after each of its
// samples; blocks longer than 8192 samples send nothing, and every block
// leaves a valid sequence.
TEST(Compressor, ReductionMessagesCarryOneValuePerSample)
{
	UridMap& u = World::get().urids();
	Processor p(comp(false), 48000);
	p.set(C_THRESHOLD, -40);
	p.set_notify_capacity(40000);
	p.activate();
	std::vector<float> x = sine(1000, 48000, 9000, 0.5);
	p.connect_audio(22, x.data());
	p.connect_audio(24, x.data());
	std::vector<float> y(9000);
	p.connect_audio(23, y.data());
	const LV2_URID key = u.map(uri("/lv2/vq-cc#morvick").c_str());
	const LV2_URID redux = u.map(uri("/lv2/vq-cc#redux").c_str());
	const LV2_URID rate = u.map(uri("/lv2/vq-cc#samplerate").c_str());
	auto events = [&](uint32_t* floats) {
		int count = 0;
		*floats = 0;
		LV2_ATOM_SEQUENCE_FOREACH (p.notify(), ev) {
			++count;
			const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
			EXPECT_EQ(obj->body.otype, key);
			const LV2_Atom *r = nullptr, *v = nullptr;
			lv2_atom_object_get(obj, rate, &r, redux, &v, 0);
			EXPECT_TRUE(r && ((const LV2_Atom_Int*)r)->body == 48000);
			if (v)
				*floats = (v->size - sizeof(LV2_Atom_Vector_Body)) / 4;
		}
		return count;
	};
	uint32_t floats;
	p.run_block(256);
	EXPECT_EQ(events(&floats), 0);   // no GUI yet
	EXPECT_EQ(p.notify()->atom.type, u.map(LV2_ATOM__Sequence));
	p.send_object(u.map(uri("/lv2/vq-cc#enableui").c_str()));
	for (uint32_t n : {256u, 1u, 8192u, 8193u, 77u}) {
		SCOPED_TRACE(n);
		p.run_block(n);
		const int count = events(&floats);
		EXPECT_EQ(count, n <= 8192 ? 1 : 0);
		if (count) {
			EXPECT_EQ(floats, n);
		}
	}
	p.send_object(u.map(uri("/lv2/vq-cc#disableui").c_str()));
	p.run_block(256);
	EXPECT_EQ(events(&floats), 0);
}

// ------------------------------------------------------------ expander/gate

namespace {

enum {
	G_MODE = 2, G_RATIO, G_KNEE, G_THRESHOLD, G_DEPTH, G_HYSTERESIS, G_HOLD, G_LOOKAHEAD, G_ATTACK, G_RELEASE,
	G_PROCESS, G_FILTER_ON, G_LISTEN, G_FILTER_Q, G_FILTER_FREQ, G_PEAK, G_GAIN, G_LATENCY, G_EXTERNAL
};

std::string gate(bool stereo)
{
	return uri(std::string("/lv2/vq-eg") + (stereo ? "/stereo" : "/mono"));
}

// Runs a constant level (dB) for `seconds` and returns the gain in dB at the end.
double settled_gain_db(Processor& p, double rate, double level, double seconds = 0.5)
{
	std::vector<float> x = constant((float)std::pow(10.0, level / 20.0), (size_t)(rate * seconds));
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	return db(out[0].back() / x.back());
}

// The expander's attenuation for a level u dB below the threshold: nothing
// above the knee, a quadratic across it, ratio - 1 dB per dB beyond, at
// most the depth.
double expander_attenuation(double ratio, double knee, double depth, double u)
{
	knee = knee > 0.1 ? knee : 0.1;
	const double slope = ratio - 1, kn = std::max(knee + u, 0.0);
	return std::min(std::min(slope / (4 * knee) * kn * kn, slope * std::max(u, knee)), depth);
}

} // namespace

// The expander's and the gate's static curves against the level.
TEST(ExpanderGate, StaticCurves)
{
	struct Row {
		float mode, ratio, knee, thr, depth, level;
	};
	const Row ROWS[] = {
		{1, 2, 0.1f, -30, 60, -40}, {1, 2, 0.1f, -30, 60, -35}, {1, 2, 0.1f, -30, 60, -20},
		{1, 3, 6, -30, 60, -30},    {1, 3, 6, -30, 60, -42},    {1, 4, 0, -20, 12, -40},
		{0, 2, 3, -30, 24, -40},    {0, 2, 3, -30, 24, -20},    {0, 2, 3, -50, 60, -56},
	};
	for (double rate : RATES)
		for (const Row& r : ROWS) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: mode " << r.mode << " ratio " << r.ratio << " knee "
			                                  << r.knee << " thr " << r.thr << " depth " << r.depth << " level "
			                                  << r.level);
			Processor p(gate(false), rate);
			ASSERT_TRUE(p.ok());
			p.set(G_MODE, r.mode);
			p.set(G_RATIO, r.ratio);
			p.set(G_KNEE, r.knee);
			p.set(G_THRESHOLD, r.thr);
			p.set(G_DEPTH, r.depth);
			p.set(G_HYSTERESIS, 0);
			p.activate();
			const double u = r.thr - r.level;
			const double want = r.mode ? -expander_attenuation(r.ratio, r.knee, r.depth, u) : (u > 0 ? -r.depth : 0);
			EXPECT_NEAR(settled_gain_db(p, rate, r.level, 1.0), want, 1.0);
		}
}

// The gate opens above the threshold, stays open down to the hysteresis
// below it, closes under that after the hold, and opens again only above
// the threshold.
TEST(ExpanderGate, GateHysteresisAndHold)
{
	struct Row {
		float hyst, hold, release;
	};
	for (double rate : RATES)
		for (const Row& r : {Row{6, 100, 50}, Row{10, 300, 100}, Row{3, 20, 20}}) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: hysteresis " << r.hyst << " hold " << r.hold
			                                  << " release " << r.release);
			Processor p(gate(false), rate);
			p.set(G_MODE, 0);
			p.set(G_THRESHOLD, -30);
			p.set(G_DEPTH, 40);
			p.set(G_HYSTERESIS, r.hyst);
			p.set(G_HOLD, r.hold);
			p.set(G_ATTACK, 0.5f);
			p.set(G_RELEASE, r.release);
			p.activate();
			EXPECT_NEAR(settled_gain_db(p, rate, -20), 0.0, 0.5);                 // open
			EXPECT_NEAR(settled_gain_db(p, rate, -30 - r.hyst / 2), 0.0, 0.5);    // inside the hysteresis
			// Below it: the gain holds, then falls.
			const float low = (float)std::pow(10.0, (-30 - r.hyst - 3) / 20.0);
			std::vector<float> x = constant(low, (size_t)(rate * (r.hold + 8 * r.release + 200) / 1000));
			std::vector<std::vector<float>> out;
			p.run({x, x}, out);
			size_t i = 0;
			while (i < x.size() && db(out[0][i] / low) > -1.0)
				++i;
			// The hold ends when H (ch times the depth) has decayed to the depth.
			const double hold = r.hold * r.release / (0.02 * r.hold + r.release);
			EXPECT_NEAR(i * 1000.0 / rate, hold, 0.15 * hold + 0.2 * r.release + 2);
			EXPECT_NEAR(db(out[0].back() / low), -40.0, 1.0);
			EXPECT_NEAR(settled_gain_db(p, rate, -30 - r.hyst / 2), -40.0, 1.0);   // stays closed
			EXPECT_NEAR(settled_gain_db(p, rate, -25), 0.0, 0.5);                 // opens again
		}
}

// The lookahead delays the audio by the reported latency; one longer than
// the line holds is held at 2047 samples and reported so.
TEST(ExpanderGate, LookaheadLatencyIsTheMeasuredDelay)
{
	for (double rate : RATES)
		for (float ms : {0.0f, 5.0f, 20.0f, 40.0f}) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz, " << ms << " ms");
			Processor p(gate(false), rate);
			p.set(G_THRESHOLD, -60);
			p.set(G_DEPTH, 0);
			p.set(G_LOOKAHEAD, ms);
			p.activate();
			const size_t n = (size_t)rate;
			const std::vector<float> x = click(n);
			std::vector<std::vector<float>> out;
			p.run({x, x}, out);
			const size_t want = std::min<size_t>((size_t)(ms * 0.001 * rate), 2047);
			EXPECT_EQ(p.get(G_LATENCY), (float)want);
			EXPECT_EQ(loudest(out[0]), n / 2 + want);
			// Processing off keeps the same timing.
			p.set(G_PROCESS, 0);
			p.run({x, x}, out);
			p.run({x, x}, out);
			EXPECT_EQ(loudest(out[0]), n / 2 + want);
		}
}

// Switching processing off while the gate attenuates fades over to the
// input without a step.
TEST(ExpanderGate, ProcessingSwitchFadesWithoutAClick)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		Processor p(gate(false), rate);
		p.set(G_THRESHOLD, -10);
		p.set(G_DEPTH, 30);
		p.activate();
		std::vector<float> x = constant(0.1f, (size_t)(rate * 0.5));
		std::vector<std::vector<float>> before, after;
		p.run({x, x}, before);
		ASSERT_LT(before[0].back(), 0.1f * 0.05f);
		p.set(G_PROCESS, 0);
		p.run({x, x}, after);
		// The weights move 5 % of the way at each parameter update: steps of
		// at most 5 % of the signal, where a hard switch would jump by 95 %.
		float step = 0.0f;
		for (size_t i = 0; i + 1 < after[0].size(); ++i)
			step = std::max(step, std::fabs(after[0][i + 1] - after[0][i]));
		EXPECT_LT(step, 0.1f * 0.055f);
		EXPECT_NEAR(after[0].back(), 0.1f, 0.001f);
	}
}

// The stereo detector blends the sidechain filter as the mono one does:
// listening to the filtered external sidechain gives the same signal.
TEST(ExpanderGate, StereoSidechainFilterMatchesMono)
{
	Processor mono(gate(false), 48000), stereo(gate(true), 48000);
	for (Processor* p : {&mono, &stereo}) {
		p->set(G_FILTER_ON, 1);
		p->set(G_FILTER_FREQ, 500);
		p->set(G_FILTER_Q, 2);
		p->set(G_LISTEN, 1);
		p->set(G_EXTERNAL, 1);
		p->activate();
	}
	const size_t n = 48000;
	std::vector<float> in(n, 0.0f), side = sine(500, 48000, n, 0.5);
	for (size_t i = 0; i < n; ++i)
		side[i] += (float)(0.3 * std::sin(2 * M_PI * 5000 * i / 48000.0));
	std::vector<std::vector<float>> m, s;
	mono.run({in, side}, m);
	stereo.run({in, in, side}, s);
	for (size_t i = n / 2; i < n; i += 97) {
		ASSERT_NEAR(s[0][i], m[0][i], 1e-4f) << i;
		ASSERT_NEAR(s[1][i], m[0][i], 1e-4f) << i;
	}
	// The band-pass keeps the 500 Hz tone and cuts the 5 kHz one.
	EXPECT_NEAR(tone_gain_db(sine(500, 48000, n, 0.5), m[0], 500, 48000), 0.0, 0.5);
	EXPECT_LT(tone_amplitude(m[0], n / 2, n / 2, 5000, 48000), 0.3 * 0.2);
}

// Each block with the GUI attached carries the detector peak and the gain
// after each sample.
TEST(ExpanderGate, MessagesCarryPeakAndGainPerSample)
{
	UridMap& u = World::get().urids();
	Processor p(gate(false), 48000);
	p.set_notify_capacity(65536);
	p.activate();
	std::vector<float> x = sine(1000, 48000, 8192, 0.5), y(8192);
	p.connect_audio(21, x.data());
	p.connect_audio(23, x.data());
	p.connect_audio(22, y.data());
	p.send_object(u.map(uri("/lv2/vq-eg#enableui").c_str()));
	const LV2_URID audio = u.map(uri("/lv2/vq-eg#audio").c_str()), redux = u.map(uri("/lv2/vq-eg#redux").c_str());
	for (uint32_t n : {256u, 3u, 4096u}) {
		SCOPED_TRACE(n);
		p.run_block(n);
		int count = 0;
		LV2_ATOM_SEQUENCE_FOREACH (p.notify(), ev) {
			++count;
			const LV2_Atom *a = nullptr, *r = nullptr;
			lv2_atom_object_get((const LV2_Atom_Object*)&ev->body, audio, &a, redux, &r, 0);
			ASSERT_TRUE(a && r);
			EXPECT_EQ((a->size - 8) / 4, n);
			EXPECT_EQ((r->size - 8) / 4, n);
			const float* peaks = (const float*)((const uint8_t*)a + sizeof(LV2_Atom) + 8);
			EXPECT_NEAR(peaks[n - 1], 0.5f, 0.01f);
		}
		EXPECT_EQ(count, 1);
	}
}

// ------------------------------------------------------------ de-esser

namespace {

enum {
	D_THRESHOLD = 0, D_ESS_DEPTH, D_HF_IN, D_HI_DEPTH, D_SOLO_ESS, D_SOLO_HI, D_ESS_FREQ, D_HIGH_FREQ, D_ATTACK,
	D_ACTIVITY, D_RESERVED, D_ESS_LEVEL, D_IN_LEVEL
};

std::string deesser(bool stereo)
{
	return uri(std::string("/lv2/vq-ds") + (stereo ? "/stereo" : "/mono"));
}

// A sum of tones (frequency, amplitude).
std::vector<float> tones(const std::vector<std::pair<double, double>>& parts, double rate, size_t n)
{
	std::vector<float> x(n, 0.0f);
	for (const auto& t : parts)
		for (size_t i = 0; i < n; ++i)
			x[i] += (float)(t.second * std::sin(2 * M_PI * t.first * i / rate));
	return x;
}

} // namespace

// The cut acts only between the crossovers (and above the High crossover
// while HF In is on), only while the sibilance band is louder than the low
// band and above the threshold.
TEST(DeEsser, ActsOnlyOnTheSibilanceBand)
{
	struct Row {
		float ess, high, depth, hf_in, hi_depth, threshold;
		double sib, sib_amp, low_amp;       // sibilance tone and levels
		double want_sib, want_low, want_top; // gains in dB at the tone, at 300 Hz and at 14 kHz
	};
	const Row ROWS[] = {
		{4000, 9000, 10, 0, 0, -40, 6000, 0.3, 0.02, -10, 0, 0},     // cut in the band only
		{2000, 5000, 6, 0, 0, -40, 3160, 0.3, 0.02, -6, 0, 0},
		{4000, 9000, 10, 1, 10, -40, 6000, 0.3, 0.02, -10, 0, -10}, // the high band is cut too
		{4000, 9000, 10, 0, 0, 0, 6000, 0.3, 0.02, 0, 0, 0},         // threshold above the signal
		{4000, 9000, 10, 0, 0, -40, 6000, 0.05, 0.3, 0, 0, 0},       // the low band is louder
	};
	for (double rate : RATES)
		for (const Row& r : ROWS) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: " << r.ess << ".." << r.high << " depth " << r.depth
			                                  << " hf_in " << r.hf_in << " thr " << r.threshold << " tone "
			                                  << r.sib << " at " << r.sib_amp << ", low at " << r.low_amp);
			Processor p(deesser(false), rate);
			p.set(D_ESS_FREQ, r.ess);
			p.set(D_HIGH_FREQ, r.high);
			p.set(D_ESS_DEPTH, r.depth);
			p.set(D_HF_IN, r.hf_in);
			p.set(D_HI_DEPTH, r.hi_depth);
			p.set(D_THRESHOLD, r.threshold);
			p.activate();
			const size_t n = (size_t)(rate * 1.5);
			const std::vector<float> x = tones({{r.sib, r.sib_amp}, {300, r.low_amp}, {14000, 0.005}}, rate, n);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			auto gain = [&](double f) {
				return db(tone_amplitude(out[0], n / 2, n / 2, f, rate) / tone_amplitude(x, n / 2, n / 2, f, rate));
			};
			EXPECT_NEAR(gain(r.sib), r.want_sib, 1.5);
			EXPECT_NEAR(gain(300), r.want_low, 0.5);
			EXPECT_NEAR(gain(14000), r.want_top, 1.5);
			EXPECT_EQ(p.get(D_ACTIVITY) > 0.5f, r.want_sib < -1);
		}
}

// Solo Ess plays the sibilance band alone, Solo Hi the band above it.
TEST(DeEsser, SolosPlayTheirBands)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		for (int solo : {D_SOLO_ESS, D_SOLO_HI}) {
			Processor p(deesser(false), rate);
			p.set(D_ESS_FREQ, 3000);
			p.set(D_HIGH_FREQ, 8000);
			p.set(solo, 1);
			p.activate();
			const size_t n = (size_t)(rate * 1.0);
			const std::vector<float> x = tones({{300, 0.1}, {5000, 0.1}, {15000, 0.1}}, rate, n);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			auto gain = [&](double f) {
				return db(tone_amplitude(out[0], n / 2, n / 2, f, rate) / tone_amplitude(x, n / 2, n / 2, f, rate));
			};
			EXPECT_LT(gain(300), -30.0);
			if (solo == D_SOLO_ESS) {
				EXPECT_NEAR(gain(5000), 0.0, 1.0);
				EXPECT_LT(gain(15000), -20.0);
			} else {
				EXPECT_LT(gain(5000), -12.0);
				EXPECT_NEAR(gain(15000), 0.0, 1.0);
			}
		}
	}
}

// The stereo variant processes both channels, cut together by one
// detector: sibilance on the left cuts the right's band as well.
TEST(DeEsser, StereoIsLinked)
{
	Processor p(deesser(true), 48000);
	p.set(D_THRESHOLD, -40);
	p.activate();
	const size_t n = 72000;
	const std::vector<float> l = tones({{6000, 0.3}}, 48000, n), r = tones({{6000, 0.01}, {500, 0.005}}, 48000, n);
	std::vector<std::vector<float>> out;
	p.run({l, r}, out);
	ASSERT_EQ(out.size(), 2u);
	EXPECT_NEAR(db(tone_amplitude(out[0], n / 2, n / 2, 6000, 48000) / 0.3), -10.0, 1.5);
	EXPECT_NEAR(db(tone_amplitude(out[1], n / 2, n / 2, 6000, 48000) / 0.01), -10.0, 1.5);
	EXPECT_NEAR(db(tone_amplitude(out[1], n / 2, n / 2, 500, 48000) / 0.005), 0.0, 0.5);
}

// At 22.05 kHz crossovers at and above 11 kHz lie beyond Nyquist: the
// filters stay below it and the audio stays finite, also once lowered.
TEST(DeEsser, CrossoversAboveNyquistAt22kHz)
{
	Processor p(deesser(false), 22050);
	p.set(D_THRESHOLD, -40);
	p.set(D_ESS_FREQ, 8000);
	p.set(D_HIGH_FREQ, 12000);
	p.set(D_HF_IN, 1);
	p.set(D_HI_DEPTH, 12);
	p.activate();
	const std::vector<float> x = tones({{9000, 0.3}, {300, 0.01}}, 22050, 22050);
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	for (float v : out[0])
		ASSERT_TRUE(std::isfinite(v));
	p.set(D_HIGH_FREQ, 9000);
	p.set(D_ESS_FREQ, 4000);
	p.run({x}, out);
	for (float v : out[0])
		ASSERT_TRUE(std::isfinite(v));
	EXPECT_GT(tone_amplitude(out[0], 11025, 11025, 300, 22050), 0.008);
}

// ------------------------------------------------------------ lookahead compressor

namespace {

enum { L_THRESHOLD = 0, L_RATIO, L_OUTPUT, L_KNEE, L_IN_LEVEL, L_REDUX, L_LATENCY };

std::string lookahead(bool stereo)
{
	return uri(std::string("/lv2/vq-lc") + (stereo ? "/stereo" : "/mono"));
}

} // namespace

// Input level against output level: a parabola across the knee that meets
// the ratio's line at the top of the knee; ratios at or below 1 limit.
TEST(LookaheadCompressor, StaticCurves)
{
	struct Row {
		float thr, ratio, knee, level;
	};
	const Row ROWS[] = {{-12, 2, 6, -20}, {-12, 2, 6, -12}, {-12, 2, 6, -6}, {-12, 2, 6, 0},
	                    {-24, 20, 1, 0},  {-20, 1.01f, 2, -4}, {-30, 4, 10, -10}};
	for (double rate : RATES)
		for (const Row& r : ROWS) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz: thr " << r.thr << " ratio " << r.ratio << " knee "
			                                  << r.knee << " level " << r.level);
			Processor p(lookahead(false), rate);
			p.set(L_THRESHOLD, r.thr);
			p.set(L_RATIO, r.ratio);
			p.set(L_KNEE, r.knee);
			p.activate();
			std::vector<std::vector<float>> out;
			const std::vector<float> x = constant((float)std::pow(10.0, r.level / 20.0), (size_t)(rate * 1.5));
			p.run({x}, out);
			const double rho = r.ratio > 1 ? 1 - 1 / r.ratio : 1, over = r.level - r.thr;
			const double want =
				-std::min(rho / (4 * r.knee) * std::max(over, 0.0) * std::max(over, 0.0), rho * std::max(over - r.knee, (double)r.knee));
			EXPECT_NEAR(db(out[0].back() / x.back()), want, 1.0);
		}
}

// The delay is the reported 1120 samples at every rate, and a click's
// reduction is in full before the click comes out: none of it leaks.
TEST(LookaheadCompressor, LatencyAndReductionAheadOfTheClick)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		Processor p(lookahead(false), rate);
		p.set(L_THRESHOLD, -30);
		p.set(L_RATIO, 20);
		p.set(L_KNEE, 1);
		p.activate();
		const size_t n = (size_t)(rate * 1.0), at = n / 2;
		std::vector<float> x(n, 0.01f);
		x[at] = 1.0f;
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		EXPECT_EQ(p.get(L_LATENCY), 1120.0f);
		const size_t click = at + 1120;
		// The click comes out where the latency says, held near the threshold.
		EXPECT_LT(std::fabs(out[0][click]), 0.1f);
		EXPECT_GT(std::fabs(out[0][click]), 0.02f);
		// The quiet signal around it: untouched well before, reduced just
		// before (the lookahead), recovering after.
		EXPECT_NEAR(out[0][click - 1119], 0.01f, 0.0005f);
		EXPECT_LT(out[0][click - 100], 0.01f * 0.2f);
		EXPECT_NEAR(out[0][click + 3000], 0.01f, 0.0005f);
	}
	Processor idle(lookahead(true), 48000);
	idle.activate();
	idle.run_block(0);
	EXPECT_EQ(idle.get(L_LATENCY), 1120.0f);
}

// ------------------------------------------------------------ sustain shaper

namespace {

enum { S_SUSTAIN = 0, S_THRESHOLD, S_TRIM, S_LOOKAHEAD, S_COUPLING, S_IN_LEVEL, S_GAIN, S_LATENCY };

std::string sustain(bool stereo)
{
	return uri(std::string("/lv2/sustain") + (stereo ? "/stereo" : "/mono"));
}

// Plucked notes: a 220 Hz tone that decays by 60 dB per second, twice.
std::vector<float> plucks(double rate)
{
	const size_t n = (size_t)(rate * 2.0);
	std::vector<float> x(n);
	for (size_t i = 0; i < n; ++i) {
		const double t = std::fmod(i / rate, 1.0);
		x[i] = (float)(0.5 * std::exp(-6.9 * t) * std::sin(2 * M_PI * 220 * i / rate));
	}
	return x;
}

double rms_of(const std::vector<float>& x, size_t from, size_t to)
{
	double e = 0.0;
	for (size_t i = from; i < to; ++i)
		e += (double)x[i] * x[i];
	return std::sqrt(e / (double)(to - from));
}

} // namespace

// Sustain 0 changes nothing; +1 lengthens the decay, -1 shortens it.
TEST(SustainShaper, SustainLengthensOrShortensTheDecay)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		const std::vector<float> x = plucks(rate);
		const size_t second = (size_t)rate, tail = second + (size_t)(rate * 0.5);
		for (float a : {0.0f, 1.0f, -1.0f}) {
			SCOPED_TRACE(a);
			Processor p(sustain(false), rate);
			p.set(S_SUSTAIN, a);
			p.set(S_THRESHOLD, -60);
			p.activate();
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			const double change = db(rms_of(out[0], tail, x.size()) / rms_of(x, tail, x.size()));
			if (a == 0.0f) {
				for (size_t i = second; i < x.size(); i += 101)
					ASSERT_NEAR(out[0][i], x[i], 1e-5f);
			} else if (a > 0)
				EXPECT_GT(change, 6.0);
			else
				EXPECT_LT(change, -6.0);
		}
	}
}

// The lookahead delays by floor(rate / 200) samples and reports it; off, no
// delay and 0. Switched on again it never plays audio from an earlier
// on-period.
TEST(SustainShaper, LookaheadLatencyAndNoStaleAudio)
{
	for (double rate : RATES) {
		SCOPED_TRACE(rate);
		Processor p(sustain(false), rate);
		p.set(S_LOOKAHEAD, 1);
		p.activate();
		const size_t n = (size_t)(rate * 0.5);
		const std::vector<float> x = click(n);
		std::vector<std::vector<float>> out;
		p.run({x}, out);
		const size_t want = (size_t)rate / 200;
		EXPECT_EQ(p.get(S_LATENCY), (float)want);
		EXPECT_EQ(loudest(out[0]), n / 2 + want);
		// Loud audio with the lookahead on, then off over silence, then on
		// again: the line holds the silence, not the loud audio.
		std::vector<float> loud = sine(440, rate, n, 0.5), quiet(want * 2, 0.0f);
		p.run({loud}, out);
		p.set(S_LOOKAHEAD, 0);
		p.run({quiet}, out);
		EXPECT_EQ(p.get(S_LATENCY), 0.0f);
		p.set(S_LOOKAHEAD, 1);
		p.run({quiet}, out);
		for (float v : out[0])
			ASSERT_LT(std::fabs(v), 1e-4f);
	}
}

// The trim at -90 dB or below glides to silence; 0 dB is unity.
TEST(SustainShaper, TrimToSilence)
{
	Processor p(sustain(true), 48000);
	p.set(S_TRIM, -10);
	p.activate();
	const std::vector<float> x = sine(440, 48000, 48000, 0.5);
	std::vector<std::vector<float>> out;
	p.run({x, x}, out);
	EXPECT_NEAR(tone_gain_db(x, out[0], 440, 48000), -10.0, 0.1);
	EXPECT_NEAR(tone_gain_db(x, out[1], 440, 48000), -10.0, 0.1);
}

// ------------------------------------------------------------ multiband compressor

namespace {

enum {
	M_THRESHOLD = 0, M_OFFSET1 = 1, M_IN1 = 5, M_DEPTH1 = 9, M_SOLO1 = 13, M_LOW = 17, M_MID, M_HIGH, M_ATTACK,
	M_RELEASE, M_KNEE, M_MAKEUP, M_LF_TRIM, M_AMOUNT1, M_LEVEL1 = 29, M_IN_LEVEL = 33
};

std::string multiband(bool stereo)
{
	return uri(std::string("/lv2/vq-mc") + (stereo ? "/stereo" : "/mono"));
}

void multiband_setup(Processor& p, float threshold, float depth)
{
	p.set(M_THRESHOLD, threshold);
	for (int b = 0; b < 4; ++b) {
		p.set(M_OFFSET1 + b, 0);
		p.set(M_IN1 + b, 1);
		p.set(M_DEPTH1 + b, depth);
		p.set(M_SOLO1 + b, 0);
	}
	p.set(M_LOW, 200);
	p.set(M_MID, 1000);
	p.set(M_HIGH, 5000);
	p.set(M_ATTACK, 2);
	p.set(M_RELEASE, 50);
	p.set(M_KNEE, 6);
	p.set(M_MAKEUP, 0);
	p.set(M_LF_TRIM, 0);
}

} // namespace

// A loud tone in one band cuts that band by its depth and leaves the
// others' tones alone; with every depth at 0 the EQ is transparent.
TEST(Multiband, CutsOnlyInTheLoudBand)
{
	const double BAND_TONES[4] = {80, 450, 2200, 11000};
	for (double rate : RATES)
		for (int loud = 0; loud < 4; ++loud) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz, loud band " << loud + 1);
			Processor p(multiband(false), rate);
			multiband_setup(p, -30, 9);
			p.activate();
			const size_t n = (size_t)(rate * 1.5);
			std::vector<std::pair<double, double>> parts;
			for (int b = 0; b < 4; ++b)
				parts.push_back({BAND_TONES[b], b == loud ? 0.3 : 0.003});
			const std::vector<float> x = tones(parts, rate, n);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			for (int b = 0; b < 4; ++b) {
				const double g = db(tone_amplitude(out[0], n / 2, n / 2, BAND_TONES[b], rate) /
				                    tone_amplitude(x, n / 2, n / 2, BAND_TONES[b], rate));
				if (b == loud) {
					EXPECT_NEAR(g, -9.0, 1.5) << "band " << b + 1;
					EXPECT_GT(p.get(M_AMOUNT1 + b), 0.9f);
				} else {
					EXPECT_NEAR(g, 0.0, 1.0) << "band " << b + 1;
					EXPECT_LT(p.get(M_AMOUNT1 + b), 0.1f);
				}
			}
		}
	Processor flat(multiband(true), 48000);
	multiband_setup(flat, -60, 0);
	flat.activate();
	const std::vector<float> x = tones({{100, 0.2}, {3000, 0.2}}, 48000, 48000);
	std::vector<std::vector<float>> out;
	flat.run({x, x}, out);
	for (size_t i = 24000; i < 48000; i += 37) {
		ASSERT_NEAR(out[0][i], x[i], 1e-3f);
		ASSERT_NEAR(out[1][i], x[i], 1e-3f);
	}
}

// A band's solo plays its detector band alone; band 1 out leaves the LF
// trim without effect.
TEST(Multiband, SoloAndBandIn)
{
	Processor p(multiband(false), 48000);
	multiband_setup(p, 0, 0);
	p.set(M_SOLO1 + 2, 1);
	p.activate();
	const size_t n = 72000;
	const std::vector<float> x = tones({{80, 0.1}, {2200, 0.1}, {15000, 0.1}}, 48000, n);
	std::vector<std::vector<float>> out;
	p.run({x}, out);
	auto gain = [&](double f) {
		return db(tone_amplitude(out[0], n / 2, n / 2, f, 48000) / tone_amplitude(x, n / 2, n / 2, f, 48000));
	};
	EXPECT_NEAR(gain(2200), 0.0, 1.0);
	EXPECT_LT(gain(80), -30.0);
	EXPECT_LT(gain(15000), -20.0);
	Processor trim(multiband(false), 48000);
	multiband_setup(trim, 0, 0);
	trim.set(M_IN1, 0);
	trim.set(M_LF_TRIM, -10);
	trim.activate();
	trim.run({x}, out);
	EXPECT_NEAR(gain(80), 0.0, 0.5);
}

// ------------------------------------------------------------ drum character

namespace {

enum { DC_THRESHOLD = 2, DC_ATTACK, DC_TAIL, DC_TRIM, DC_BAND0, DC_ENABLE = 22, DC_WINDOW = 25, DC_LATENCY };

std::string drum(bool stereo)
{
	return uri(std::string("/lv2/zpDrum") + (stereo ? "/stereo" : "/mono"));
}

// A quiet 3 kHz probe throughout, and at `hit` a 200 Hz burst that decays
// below -30 dB within 30 ms.
std::vector<float> drum_hit(double rate, size_t n, size_t hit)
{
	std::vector<float> x(n);
	for (size_t i = 0; i < n; ++i) {
		x[i] = (float)(0.01 * std::sin(2 * M_PI * 3000 * i / rate));
		if (i >= hit) {
			const double t = (i - hit) / rate;
			x[i] += (float)(0.5 * std::exp(-t / 0.008) * std::sin(2 * M_PI * 200 * t));
		}
	}
	return x;
}

} // namespace

// The attack EQ acts right after a hit and the tail EQ in the window after
// it, in milliseconds that are the same at every rate.
TEST(DrumCharacter, AttackAndTailEqTiming)
{
	struct Window {
		double from_ms, to_ms, min_db, max_db;
	};
	for (double rate : RATES)
		for (int eq : {0, 1}) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz, " << (eq ? "tail" : "attack") << " EQ");
			Processor p(drum(false), rate);
			p.set(DC_THRESHOLD, -30);
			p.set(DC_ATTACK, 20);
			p.set(DC_TAIL, 100);
			for (int b = 0; b < 4; ++b) {
				p.set(DC_BAND0 + 4 * b, b == 2 * eq ? 12.0f : 0.0f);   // band 1 of the EQ under test
				p.set(DC_BAND0 + 4 * b + 1, 3000);
				p.set(DC_BAND0 + 4 * b + 2, 1.0f);
				p.set(DC_BAND0 + 4 * b + 3, 1.0f);   // bells
			}
			p.activate();
			// The phase starts at creation as after a hit: the hit comes once that has faded.
			const size_t hit = (size_t)(rate * 1.0), n = hit + (size_t)(rate * 1.0);
			const std::vector<float> x = drum_hit(rate, n, hit);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			const size_t latency = (size_t)p.get(DC_LATENCY);
			auto probe_db = [&](double from_ms, double to_ms) {
				const size_t a = hit + (size_t)(from_ms * rate / 1000), len = (size_t)((to_ms - from_ms) * rate / 1000);
				return db(tone_amplitude(out[0], a + latency, len, 3000, rate) / tone_amplitude(x, a, len, 3000, rate));
			};
			const std::vector<Window> windows =
				eq == 0 ? std::vector<Window>{{-200, -100, -0.5, 0.5}, {5, 15, 8, 13}, {150, 250, -0.5, 1}}
				        : std::vector<Window>{{-200, -100, -0.5, 0.5}, {3, 10, -0.5, 3}, {50, 90, 8, 13}, {600, 800, -0.5, 1}};
			for (const Window& w : windows) {
				const double g = probe_db(w.from_ms, w.to_ms);
				EXPECT_GE(g, w.min_db) << w.from_ms << ".." << w.to_ms << " ms";
				EXPECT_LE(g, w.max_db) << w.from_ms << ".." << w.to_ms << " ms";
			}
		}
}

// A tail-window low shelf set at the lowest frequency the control offers
// gives the same boost or cut at every rate (the 48 kHz design), and leaves
// 1 kHz alone. A 20 ms burst over the threshold starts the hit; the quiet
// tone after it is measured inside the tail window.
TEST(DrumCharacter, LowShelfTheSameAtEveryRate)
{
	for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
		for (float g : {12.0f, -12.0f})
			for (double probe : {10.0, 20.0, 1000.0}) {
				SCOPED_TRACE(::testing::Message() << rate << " Hz, " << g << " dB, probe " << probe << " Hz");
				Processor p(drum(false), rate);
				p.set(DC_THRESHOLD, -10);
				p.set(DC_ATTACK, 5);
				p.set(DC_TAIL, 500);
				for (int b = 0; b < 4; ++b) {
					p.set(DC_BAND0 + 4 * b, b == 2 ? g : 0.0f);   // tail band 1, the low shelf
					p.set(DC_BAND0 + 4 * b + 1, 20);
					p.set(DC_BAND0 + 4 * b + 2, 1.0f);
					p.set(DC_BAND0 + 4 * b + 3, 0.0f);
				}
				p.activate();
				// Silence while the bands glide from 1 kHz to their settings.
				const size_t onset = (size_t)(rate * 1.5), n = onset + (size_t)(rate * 0.5);
				std::vector<float> x(n, 0.0f);
				for (size_t i = onset; i < n; ++i) {
					const double t = (double)(i - onset) / rate;
					x[i] = (float)((t < 0.02 ? 1.0 : 0.1) * std::sin(2 * M_PI * probe * t));
				}
				std::vector<std::vector<float>> out;
				p.run({x}, out);
				const size_t latency = (size_t)p.get(DC_LATENCY);
				const size_t a = onset + (size_t)(0.1 * rate), len = (size_t)(0.3 * rate);
				const double got = db(tone_amplitude(out[0], a + latency, len, probe, rate) /
				                      tone_amplitude(x, a, len, probe, rate));
				line_dsp::FilterStage ref;
				ref.init(line_dsp::STAGE_LOW_SHELF, g, 20, 1, 1.414213562, 1.0 / 48000);
				ref.design_bilinear();
				EXPECT_NEAR(got, db(line_dsp::stage_magnitude(ref, probe, 48000)), 0.3);
			}
}

// After a hit, with the GUI attached, one capture arrives when it is
// complete; a GUI that opens later gets it again, marked as a repeat.
TEST(DrumCharacter, HitCaptureMessages)
{
	UridMap& u = World::get().urids();
	Processor p(drum(false), 48000);
	p.set(DC_THRESHOLD, -30);
	p.set_notify_capacity(8192);
	p.activate();
	const LV2_URID id = u.map(uri("/lv2/zpDrum#id").c_str()), d0 = u.map(uri("/lv2/zpDrum#data0").c_str()),
	               d1 = u.map(uri("/lv2/zpDrum#data1").c_str());
	std::vector<float> x = drum_hit(48000, 48000, 4800), y(48000);
	p.connect_audio(28, y.data());
	p.send_object(u.map(uri("/lv2/zpDrum#enableui").c_str()));
	std::vector<std::pair<size_t, int>> got;
	auto collect = [&](size_t block_start) {
		LV2_ATOM_SEQUENCE_FOREACH (p.notify(), ev) {
			const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
			if (obj->body.otype != id)
				continue;
			const LV2_Atom *fresh = nullptr, *data = nullptr;
			lv2_atom_object_get(obj, d0, &fresh, d1, &data, 0);
			ASSERT_TRUE(fresh && data);
			EXPECT_EQ((data->size - 8) / 4, 512u);
			got.push_back({block_start, ((const LV2_Atom_Int*)fresh)->body});
		}
	};
	for (size_t at = 0; at + 256 <= x.size(); at += 256) {
		p.connect_audio(27, x.data() + at);
		p.run_block(256);
		collect(at);
	}
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].second, 1);
	EXPECT_NEAR((double)got[0].first, 4800 + 16384, 600);
	got.clear();
	p.send_object(u.map(uri("/lv2/zpDrum#enableui").c_str()));
	p.run_block(256);
	collect(0);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].second, 0);
}

// ------------------------------------------------------------ tom gate

namespace {

enum {
	T_LEARN_TOMS = 2, T_LEARN_SPILL, T_THRESHOLD = 6, T_HOLD, T_RELEASE, T_DEPTH, T_SCORE, T_GAIN, T_LEARNED, T_LATENCY,
	T_IN_L, T_OUT_L, T_IN_R, T_OUT_R
};

std::string tomgate(bool stereo)
{
	return uri(std::string("/lv2/vq-tg") + (stereo ? "#stereo" : "#mono"));
}

// The host's side of the state interface: blobs by key.
struct Blob {
	std::vector<uint8_t> data;
	uint32_t type, flags;
};
using StateMap = std::map<LV2_URID, Blob>;

LV2_State_Status store_cb(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                          uint32_t flags)
{
	(*(StateMap*)h)[key] = {std::vector<uint8_t>((const uint8_t*)value, (const uint8_t*)value + size), type, flags};
	return LV2_STATE_SUCCESS;
}

const void* retrieve_cb(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
	StateMap& m = *(StateMap*)h;
	auto it = m.find(key);
	if (it == m.end())
		return nullptr;
	*size = it->second.data.size();
	*type = it->second.type;
	*flags = it->second.flags;
	return it->second.data.data();
}

void run_tone(Processor& p, double f, double amp, double seconds, std::vector<std::vector<float>>* out = nullptr)
{
	std::vector<std::vector<float>> o;
	const std::vector<float> x = sine(f, 48000, (size_t)(48000 * seconds), amp);
	p.run({x}, out ? *out : o);
}

// Learns the tom (200 Hz) and the spill (2 kHz) on a fresh gate.
void learn(Processor& p)
{
	p.set(T_LEARN_TOMS, 1);
	run_tone(p, 200, 0.3, 0.4);
	p.set(T_LEARN_TOMS, 0);
	run_tone(p, 200, 0.0, 0.1);
	p.set(T_LEARN_SPILL, 1);
	run_tone(p, 2000, 0.3, 0.4);
	p.set(T_LEARN_SPILL, 0);
	run_tone(p, 200, 0.0, 0.1);
}

} // namespace

// Learned profiles tell the tom from the spill: the tom opens the gate, the
// spill leaves it at the depth.
TEST(TomGate, LearnedProfilesOpenForTheTomOnly)
{
	Processor p(tomgate(false), 48000);
	p.set(T_THRESHOLD, 0.5f);
	p.set(T_DEPTH, 30);
	p.activate();
	learn(p);
	EXPECT_EQ(p.get(T_LEARNED), 3.0f);
	run_tone(p, 2000, 0.3, 1.0);
	EXPECT_NEAR(db(p.get(T_GAIN)), -30.0, 1.0);
	run_tone(p, 200, 0.3, 0.5);
	EXPECT_NEAR(p.get(T_GAIN), 1.0f, 0.01f);
}

// The learned spectra survive a state save and restore into a new
// instance; values of another size, element type or with non-finite
// numbers are refused.
TEST(TomGate, LearnedSpectraSurviveStateSaveAndRestore)
{
	UridMap& u = World::get().urids();
	const LV2_URID tom_key = u.map(uri("/lv2/vq-tg#state_tom").c_str());
	Processor a(tomgate(false), 48000);
	a.set(T_THRESHOLD, 0.5f);
	a.set(T_DEPTH, 30);
	a.activate();
	auto iface = [](Processor& p) { return (const LV2_State_Interface*)p.extension(LV2_STATE__interface); };
	ASSERT_NE(iface(a), nullptr);
	StateMap saved;
	ASSERT_EQ(iface(a)->save(a.handle(), store_cb, &saved, 0, nullptr), LV2_STATE_SUCCESS);
	EXPECT_TRUE(saved.empty());   // nothing learned, nothing stored
	learn(a);
	ASSERT_EQ(iface(a)->save(a.handle(), store_cb, &saved, 0, nullptr), LV2_STATE_SUCCESS);
	ASSERT_EQ(saved.size(), 2u);
	EXPECT_EQ(saved[tom_key].data.size(), 72u);
	EXPECT_TRUE(saved[tom_key].flags & LV2_STATE_IS_POD);
	EXPECT_EQ(saved[tom_key].type, u.map(LV2_ATOM__Vector));

	Processor b(tomgate(false), 48000);
	b.set(T_THRESHOLD, 0.5f);
	b.set(T_DEPTH, 30);
	b.activate();
	ASSERT_EQ(iface(b)->restore(b.handle(), retrieve_cb, &saved, 0, nullptr), LV2_STATE_SUCCESS);
	run_tone(b, 2000, 0.3, 1.0);
	EXPECT_EQ(b.get(T_LEARNED), 3.0f);
	EXPECT_NEAR(db(b.get(T_GAIN)), -30.0, 1.0);
	run_tone(b, 200, 0.3, 0.5);
	EXPECT_NEAR(b.get(T_GAIN), 1.0f, 0.01f);

	// Malformed values change nothing.
	struct Bad {
		const char* what;
		std::function<void(Blob&)> spoil;
	};
	const Bad BAD[] = {
		{"size 64", [](Blob& v) { v.data.resize(64); }},
		{"not plain data", [](Blob& v) { v.flags = 0; }},
		{"another type", [&u](Blob& v) { v.type = u.map(LV2_ATOM__Float); }},
		{"child size 8", [](Blob& v) { v.data[0] = 8; }},
		{"a NaN", [](Blob& v) { const float n = std::nanf(""); std::memcpy(v.data.data() + 8, &n, 4); }},
	};
	for (const Bad& bad : BAD) {
		SCOPED_TRACE(bad.what);
		StateMap spoiled;
		spoiled[tom_key] = saved[tom_key];
		bad.spoil(spoiled[tom_key]);
		Processor c(tomgate(false), 48000);
		c.activate();
		iface(c)->restore(c.handle(), retrieve_cb, &spoiled, 0, nullptr);
		run_tone(c, 200, 0.0, 0.05);
		EXPECT_EQ(c.get(T_LEARNED), 0.0f);
	}
}

// A host saving the session while the gate learns calls save on its own
// thread beside the audio. Saves taken again and again while both profiles
// are learned anew every few blocks: each saved pair of profiles is one the
// gate had at the end of a block (as its messages to the GUI give them),
// never one half updated, nor the toms of one block with the spill of
// another.
TEST(TomGate, SavesWhileLearningHoldWholeProfiles)
{
	UridMap& u = World::get().urids();
	const LV2_URID tom_key = u.map(uri("/lv2/vq-tg#state_tom").c_str());
	const LV2_URID spill_key = u.map(uri("/lv2/vq-tg#state_spill").c_str());
	const LV2_URID tom_msg = u.map(uri("/lv2/vq-tg#spectrum_tom").c_str());
	const LV2_URID spill_msg = u.map(uri("/lv2/vq-tg#spectrum_spill").c_str());
	const LV2_URID spectrum = u.map(uri("/lv2/vq-tg#spectrum").c_str());
	// A pair of profiles (the toms' 16 bands, then the spill's) by a hash of its bytes.
	auto hash = [](const float* pair) {
		uint64_t h = 1469598103934665603ull;
		const uint8_t* b = (const uint8_t*)pair;
		for (size_t i = 0; i < 32 * sizeof(float); ++i)
			h = (h ^ b[i]) * 1099511628211ull;
		return h;
	};

	Processor p(tomgate(true), 48000);
	ASSERT_TRUE(p.ok());
	p.activate();
	const LV2_State_Interface* state = (const LV2_State_Interface*)p.extension(LV2_STATE__interface);
	ASSERT_NE(state, nullptr);
	// Blocks of 16 samples: the gate learns once in each, at its start.
	const uint32_t B = 16;
	std::vector<float> in[2] = {std::vector<float>(B), std::vector<float>(B)}, out[2] = {in[0], in[1]};
	p.connect_audio(T_IN_L, in[0].data());
	p.connect_audio(T_IN_R, in[1].data());
	p.connect_audio(T_OUT_L, out[0].data());
	p.connect_audio(T_OUT_R, out[1].data());
	p.send_object(u.map(uri("/lv2/vq-tg#enableui").c_str()));
	p.run_block(B);

	std::atomic<bool> done(false);
	std::atomic<size_t> saves(0);
	std::vector<uint64_t> saved;
	std::thread saver([&] {
		while (!done.load()) {
			StateMap m;
			state->save(p.handle(), store_cb, &m, 0, nullptr);
			if (m.count(tom_key) && m.count(spill_key)) {
				float pair[32];
				std::memcpy(pair, m[tom_key].data.data() + 8, 64);
				std::memcpy(pair + 16, m[spill_key].data.data() + 8, 64);
				saved.push_back(hash(pair));
				saves.fetch_add(1);
			}
		}
	});
	std::vector<uint64_t> finished;
	float now[32] = {};
	uint32_t seed = 99;
	for (size_t block = 0; block < 400000 && (block < 40000 || saves.load() < 5000); ++block) {
		// noise at a level of its own each block, so every learning gives new levels
		seed = seed * 1664525u + 1013904223u;
		const float level = 0.01f + 0.5f * (seed >> 8) / 16777216.0f;
		for (uint32_t i = 0; i < B; ++i)
			for (auto& ch : in) {
				seed = seed * 1664525u + 1013904223u;
				ch[i] = level * ((int32_t)seed / 2147483648.0f);
			}
		p.set(T_LEARN_TOMS, block % 4 == 1 ? 1.0f : 0.0f);
		p.set(T_LEARN_SPILL, block % 4 == 3 ? 1.0f : 0.0f);
		p.run_block(B);
		bool changed = false;
		LV2_ATOM_SEQUENCE_FOREACH (p.notify(), ev) {
			const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
			if (obj->body.otype != tom_msg && obj->body.otype != spill_msg)
				continue;
			const LV2_Atom* v = nullptr;
			lv2_atom_object_get(obj, spectrum, &v, 0);
			if (!v) {
				ADD_FAILURE() << "a profile message without its spectrum";
				continue;
			}
			std::memcpy(now + (obj->body.otype == tom_msg ? 0 : 16), LV2_ATOM_CONTENTS(LV2_Atom_Vector, v), 64);
			changed = true;
		}
		if (changed && p.get(T_LEARNED) == 3.0f)
			finished.push_back(hash(now));
	}
	done.store(true);
	saver.join();
	ASSERT_GT(saves.load(), 0u);
	std::sort(finished.begin(), finished.end());
	size_t torn = 0;
	for (uint64_t s : saved)
		torn += !std::binary_search(finished.begin(), finished.end(), s);
	EXPECT_EQ(torn, 0u) << "of " << saved.size() << " saves";
}

// ------------------------------------------------------------ spectral compressor

namespace {

enum { SC_RANGE = 2, SC_DEPTH1 = 3, SC_THRESHOLD = 9, SC_SPAN, SC_TRIM, SC_LATENCY };

std::string spectral(bool stereo)
{
	return uri(std::string("/lv2/SpectComp") + (stereo ? "/stereo" : "/mono"));
}

} // namespace

// A loud tone is cut in its own bands; quiet tones in other bands pass
// (but for the skirts of the wide cuts).
TEST(SpectralCompressor, CutsOnlyInTheBandsOfTheLoudTone)
{
	for (double rate : RATES)
		for (double loud : {1000.0, 5000.0}) {
			SCOPED_TRACE(::testing::Message() << rate << " Hz, loud tone at " << loud);
			Processor p(spectral(false), rate);
			p.set(SC_RANGE, 5);
			for (int g = 0; g < 6; ++g)
				p.set(SC_DEPTH1 + g, -24);
			p.set(SC_THRESHOLD, -25);
			p.set(SC_SPAN, 6);
			p.activate();
			const size_t n = (size_t)(rate * 1.5);
			const double quiet[2] = {100.0, loud > 2000 ? 300.0 : 8000.0};
			const std::vector<float> x = tones({{loud, 0.3}, {quiet[0], 0.003}, {quiet[1], 0.003}}, rate, n);
			std::vector<std::vector<float>> out;
			p.run({x}, out);
			const size_t lat = (size_t)p.get(SC_LATENCY);
			auto gain = [&](double f) {
				std::vector<float> shifted(out[0].begin() + lat, out[0].end());
				return db(tone_amplitude(shifted, n / 2, n / 3, f, rate) / tone_amplitude(x, n / 2, n / 3, f, rate));
			};
			// The cut is deep at the loud tone; three octaves away only the
			// skirts of the (wide) bell cuts remain.
			const double at_loud = gain(loud);
			EXPECT_LT(at_loud, -8.0);
			for (double f : quiet) {
				EXPECT_GT(gain(f), -2.5) << f;
				EXPECT_LT(gain(f), 0.5) << f;
				EXPECT_LT(at_loud, gain(f) - 6.0) << f;
			}
		}
}

// With the GUI attached every block carries one message: the input peak and
// 18 reductions and levels; no reduction exceeds its group's depth.
TEST(SpectralCompressor, MessagesEveryBlock)
{
	UridMap& u = World::get().urids();
	Processor p(spectral(false), 48000);
	p.set(SC_THRESHOLD, -40);
	p.set(SC_SPAN, 6);
	p.set(SC_DEPTH1 + 3, -9);
	p.activate();
	std::vector<float> x = sine(1000, 48000, 48000, 0.3), y(48000);
	p.connect_audio(14, y.data());
	p.send_object(u.map(uri("/lv2/SpectComp#enableui").c_str()));
	const LV2_URID id = u.map(uri("/lv2/SpectComp#id").c_str()), d1 = u.map(uri("/lv2/SpectComp#data1").c_str());
	float largest = 0.0f;
	for (size_t at = 0; at + 256 <= x.size(); at += 256) {
		p.connect_audio(13, x.data() + at);
		p.run_block(256);
		int events = 0;
		LV2_ATOM_SEQUENCE_FOREACH (p.notify(), ev) {
			++events;
			EXPECT_EQ(ev->body.size, 224u);
			const LV2_Atom_Object* obj = (const LV2_Atom_Object*)&ev->body;
			EXPECT_EQ(obj->body.otype, id);
			const LV2_Atom* r = nullptr;
			lv2_atom_object_get(obj, d1, &r, 0);
			ASSERT_TRUE(r);
			const float* red = (const float*)((const uint8_t*)r + sizeof(LV2_Atom) + 8);
			for (int k = 0; k < 18; ++k) {
				EXPECT_LE(red[k], 9.0f + 1e-4f);
				largest = std::max(largest, red[k]);
			}
		}
		ASSERT_EQ(events, 1);
	}
	EXPECT_GT(largest, 5.0f);
}

// ------------------------------------------------------------ every lookahead

// The reported latency of the processors with a fixed lookahead is the
// delay of the audio, measured with an impulse through every channel, at
// every rate and with processing on and off where there is a switch.
TEST(DynamicsLatency, ReportedLatencyIsTheMeasuredDelay)
{
	struct Case {
		std::string uri;
		uint32_t latency_port;
		std::vector<std::pair<uint32_t, float>> settings;
		size_t (*expected)(double rate);
	};
	const Case CASES[] = {
		{drum(true), DC_LATENCY, {{DC_THRESHOLD, 0}}, [](double r) -> size_t { return r > 67000 ? 512 : 256; }},
		{drum(true), DC_LATENCY, {{DC_THRESHOLD, 0}, {DC_ENABLE, 0}},
		 [](double r) -> size_t { return r > 67000 ? 512 : 256; }},
		{tomgate(true), T_LATENCY, {{T_DEPTH, 0}}, [](double r) -> size_t { return r > 60000 ? 4096 : 2048; }},
		{spectral(true), SC_LATENCY,
		 {{SC_DEPTH1, 0}, {SC_DEPTH1 + 1, 0}, {SC_DEPTH1 + 2, 0}, {SC_DEPTH1 + 3, 0}, {SC_DEPTH1 + 4, 0}, {SC_DEPTH1 + 5, 0}},
		 [](double r) -> size_t { return r > 60000 ? 1024 : 512; }},
		{lookahead(true), L_LATENCY, {{L_THRESHOLD, 0}, {L_RATIO, 1.01f}}, [](double) -> size_t { return 1120; }},
		{sustain(true), S_LATENCY, {{S_LOOKAHEAD, 1}}, [](double r) -> size_t { return (size_t)r / 200; }},
	};
	for (const Case& c : CASES)
		for (double rate : RATES) {
			SCOPED_TRACE(::testing::Message() << c.uri << " at " << rate);
			Processor p(c.uri, rate);
			for (const auto& s : c.settings)
				p.set(s.first, s.second);
			p.activate();
			const size_t n = (size_t)rate;
			const std::vector<float> x = click(n);
			std::vector<std::vector<float>> out;
			p.run({x, x}, out);
			const size_t want = c.expected(rate);
			EXPECT_EQ(p.get(c.latency_port), (float)want);
			ASSERT_EQ(out.size(), 2u);
			for (const auto& ch : out) {
				const size_t at = loudest(ch);
				EXPECT_EQ(at, n / 2 + want);
				EXPECT_NEAR(ch[at], 0.5f, 0.03f);
			}
		}
}

// A sidechain input the host leaves unconnected (it is optional) makes the
// external sidechain switch fall back to the main input.
TEST(DynamicsSidechain, UnconnectedSidechainFallsBackToTheInput)
{
	struct Case {
		std::string uri;
		uint32_t in, out, side, external, threshold, depth;
	};
	const Case CASES[] = {{comp(false), 22, 23, 24, C_EXTERNAL, C_THRESHOLD, C_DEPTH},
	                      {gate(false), 21, 22, 23, G_EXTERNAL, G_THRESHOLD, G_DEPTH}};
	for (const Case& c : CASES) {
		SCOPED_TRACE(c.uri);
		Processor p(c.uri, 48000);
		p.set(c.external, 1);
		p.set(c.threshold, -30);
		p.set(c.depth, 12);
		p.activate();
		std::vector<float> x = constant(0.5f, 256), y(256);
		p.connect_audio(c.in, x.data());
		p.connect_audio(c.out, y.data());
		p.disconnect(c.side);
		for (int b = 0; b < 400; ++b)
			p.run_block(256);
		for (float v : y)
			ASSERT_TRUE(std::isfinite(v));
		// The compressor hears the loud input and cuts it; the gate hears it above
		// its threshold and stays open.
		if (c.uri == comp(false))
			EXPECT_LT(y.back(), 0.5f * 0.5f);
		else
			EXPECT_NEAR(y.back(), 0.5f, 0.01f);
	}
}
