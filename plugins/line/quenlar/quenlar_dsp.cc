// Three-tap delay processor: three delay lines (left, centre, right), each
// with its own input send, output level, pan and a time in sixteenth notes
// plus a fine offset; the lines feed back into themselves and each other
// through a small matrix with high-shelf damping and a DC blocker in the
// loop, share one slow modulation of their delay times, and can be written
// oversampled (zero-stuffed through an interpolation low-pass) for
// sub-sample resolution in very short, modulated delays.
//
// Feedback gains are smoothed first and scaled by the global factor
// afterwards, so the global factor is a plain linear gain on every
// feedback path; the LCR amount is scaled like every other target.
#include "dsp/avx_loops.h"
#include "dsp/lv2_plugin.h"
#include "quenlar/quenlar_ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The four-lane helpers are inlined into the functions built for AVX, so no
// such vector is passed between code built with AVX and code built without.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using namespace quenlar;

enum : uint32_t {
	LINE = 1u << 23, MASK = LINE - 1, MAX_DELAY = LINE - 64, NOISE = 8192, UPDATE = 256
};

// Second-order section over up to three channels, transposed direct form
// II in double precision.
struct Biquad3 {
	enum Type { PEAK = 1, LOW_SHELF = 2, HIGH_SHELF = 3, HIGHPASS = 4, LOWPASS = 5, ONE_POLE = 6 };
	int type;
	double gain, freq, q, inv_rate, k;   // k: damping term, stored negated
	double s[3][2];
	double b0, b1, b2, na1, na2;

	void reset(int t, double f, double g, double damping, double rate)
	{
		type = t;
		freq = f;
		gain = g;
		q = 1.0;
		k = -damping;
		inv_rate = 1.0 / rate;
		std::memset(s, 0, sizeof s);
		design();
	}
	void clear() { std::memset(s, 0, sizeof s); }
	double run(double x, int c)
	{
		const double y = b0 * x + s[c][0];
		s[c][0] = s[c][1] + b1 * x + na1 * y;
		s[c][1] = b2 * x + na2 * y;
		return y;
	}
	void set(double a0, double a1, double a2, double c1, double c2)
	{
		b0 = a0; b1 = a1; b2 = a2; na1 = -c1; na2 = -c2;
	}
	void design();
};

void Biquad3::design()
{
	const double f = type == HIGH_SHELF ? std::max(freq, 100.0) : freq;
	const double t = std::tan(M_PI * f * inv_rate), t2 = t * t;
	auto shelf = [&](double p, double z, double scale) {
		p = std::min(std::max(p, 0.001309), 2.414);
		z = std::min(std::max(z, 0.001309), 2.414);
		const double r2 = M_SQRT2, D = p * p + r2 * p + 1;
		set(scale * (z * z + r2 * z + 1) / D, scale * 2 * (z * z - 1) / D, scale * (z * z - r2 * z + 1) / D,
		    2 * (p * p - 1) / D, (p * p - r2 * p + 1) / D);
	};
	switch (type) {
	case PEAK: {
		const double A = std::pow(10.0, std::fabs(gain) / 20);
		const double c = (A > 1.732 ? std::sqrt(A * A - 2) : 1.0) / (2 * q);
		const double den = gain > 0 ? c / A : c, num = gain > 0 ? c : c / A;
		const double D = t2 + 2 * den * t + 1;
		set((t2 + 2 * num * t + 1) / D, 2 * (t2 - 1) / D, (t2 - 2 * num * t + 1) / D, 2 * (t2 - 1) / D,
		    (t2 - 2 * den * t + 1) / D);
		break;
	}
	case LOW_SHELF: {
		const double A = std::pow(10.0, std::fabs(gain) / 40);
		gain >= 0 ? shelf(t, t * A, 1.0) : shelf(t * A, t, 1.0);
		break;
	}
	case HIGH_SHELF: {
		const double A = std::pow(10.0, -std::fabs(gain) / 40);
		const double p = gain >= 0 ? t : t * A, z = gain >= 0 ? t * A : t;
		const double pc = std::min(std::max(p, 0.001309), 2.414), zc = std::min(std::max(z, 0.001309), 2.414);
		shelf(p, z, pc * pc / (zc * zc));
		break;
	}
	case HIGHPASS: {
		const double D = t2 + M_SQRT2 * t + 1;
		set(1 / D, -2 / D, 1 / D, 2 * (t2 - 1) / D, (t2 - M_SQRT2 * t + 1) / D);
		break;
	}
	case LOWPASS: {
		const double D = t2 - k * t + 1;
		set(t2 / D, 2 * t2 / D, t2 / D, 2 * (t2 - 1) / D, (t2 + k * t + 1) / D);
		break;
	}
	case ONE_POLE: set(t / (t + 1), t / (t + 1), 0, (t - 1) / (t + 1), 0); break;
	default: set(1, 0, 0, 0, 0); break;
	}
}

// One-pole parameter glide: S = 0.95 S + target (targets carry the 0.05).
struct Glide {
	float value, target;
	void step() { value = (float)(0.95 * value + target + 1e-20); }
};

typedef double v2d __attribute__((vector_size(16)));

// One section of the interpolation low-pass for some of the lines: its
// coefficients and their states side by side (V: v2d for two lines, double
// for one). The arithmetic is Biquad3::run's.
template <class V>
struct Section {
	V b0, b1, b2, na1, na2, s0, s1;
	inline V step(V x)
	{
		const V y = b0 * x + s0;
		s0 = s1 + b1 * x + na1 * y;
		s1 = b2 * x + na2 * y;
		return y;
	}
};

// The interpolation low-pass of the oversampled lines (sections 0 to 3 of
// Delay::sect) for a block: lines 0 and 1 side by side in one register pair,
// line 2 on its own, the four sections run skewed, each a sub-sample behind
// the one before it, so their recurrences overlap instead of waiting on one
// another; sub-sample for sub-sample what Biquad3::run computes.
struct Upsampler {
	Section<v2d> p[4];
	Section<double> q[4];
	explicit Upsampler(const Biquad3* sect)
	{
		for (int f = 0; f < 4; ++f) {
			const Biquad3& c = sect[f];
			p[f] = {v2d{c.b0, c.b0}, v2d{c.b1, c.b1}, v2d{c.b2, c.b2}, v2d{c.na1, c.na1}, v2d{c.na2, c.na2},
			        v2d{c.s[0][0], c.s[1][0]}, v2d{c.s[0][1], c.s[1][1]}};
			q[f] = {c.b0, c.b1, c.b2, c.na1, c.na2, c.s[2][0], c.s[2][1]};
		}
	}
	void give_back(Biquad3* sect) const
	{
		for (int f = 0; f < 4; ++f) {
			sect[f].s[0][0] = p[f].s0[0];
			sect[f].s[1][0] = p[f].s0[1];
			sect[f].s[0][1] = p[f].s1[0];
			sect[f].s[1][1] = p[f].s1[1];
			sect[f].s[2][0] = q[f].s0;
			sect[f].s[2][1] = q[f].s1;
		}
	}
	// One input sample of each line, zero-stuffed to N sub-samples, written
	// from position `at` on.
	void run(const double* u, int N, float (*line)[LINE], uint32_t at)
	{
		const bool avx = line_dsp::avx_loops();
		if (avx)
			run_avx(u, N, line, at);
		else
			run_plain(u, N, line, at);
	}
	// The same with the three lines in one four-lane vector (the fourth
	// idles), for processors with AVX.
	__attribute__((target("avx"))) void run_avx(const double* u, int N, float (*line)[LINE], uint32_t at)
	{
		typedef double v4d __attribute__((vector_size(32)));
		struct Quad {
			v4d b0, b1, b2, na1, na2, s0, s1;
			v4d step(v4d x)
			{
				const v4d y = b0 * x + s0;
				s0 = s1 + b1 * x + na1 * y;
				s1 = b2 * x + na2 * y;
				return y;
			}
		} f[4];
		for (int k = 0; k < 4; ++k)
			f[k] = {v4d{p[k].b0[0], p[k].b0[1], q[k].b0, 0.0}, v4d{p[k].b1[0], p[k].b1[1], q[k].b1, 0.0},
			        v4d{p[k].b2[0], p[k].b2[1], q[k].b2, 0.0}, v4d{p[k].na1[0], p[k].na1[1], q[k].na1, 0.0},
			        v4d{p[k].na2[0], p[k].na2[1], q[k].na2, 0.0}, v4d{p[k].s0[0], p[k].s0[1], q[k].s0, 0.0},
			        v4d{p[k].s1[0], p[k].s1[1], q[k].s1, 0.0}};
		const v4d zero = {0.0, 0.0, 0.0, 0.0};
		v4d a0 = zero, a1 = zero, a2 = zero;
		for (int t = 0; t < N + 3; ++t) {
			if (t >= 3) {
				const v4d y = f[3].step(a2);
				const uint32_t w = (at + (uint32_t)(t - 3)) & MASK;
				line[0][w] = (float)y[0];
				line[1][w] = (float)y[1];
				line[2][w] = (float)y[2];
			}
			if (t >= 2 && t - 2 < N)
				a2 = f[2].step(a1);
			if (t >= 1 && t - 1 < N)
				a1 = f[1].step(a0);
			if (t < N)
				a0 = f[0].step(t == 0 ? v4d{u[0], u[1], u[2], 0.0} : zero);
		}
		for (int k = 0; k < 4; ++k) {
			p[k].s0 = v2d{f[k].s0[0], f[k].s0[1]};
			p[k].s1 = v2d{f[k].s1[0], f[k].s1[1]};
			q[k].s0 = f[k].s0[2];
			q[k].s1 = f[k].s1[2];
		}
	}
	void run_plain(const double* u, int N, float (*line)[LINE], uint32_t at)
	{
		const v2d zero2 = {0.0, 0.0};
		v2d a0 = zero2, a1 = zero2, a2 = zero2;
		double c0 = 0.0, c1 = 0.0, c2 = 0.0;
		for (int t = 0; t < N + 3; ++t) {
			// last section first, so each takes what the one before it gave a step ago
			if (t >= 3) {
				const v2d y = p[3].step(a2);
				const double z = q[3].step(c2);
				const uint32_t w = (at + (uint32_t)(t - 3)) & MASK;
				line[0][w] = (float)y[0];
				line[1][w] = (float)y[1];
				line[2][w] = (float)z;
			}
			if (t >= 2 && t - 2 < N) {
				a2 = p[2].step(a1);
				c2 = q[2].step(c1);
			}
			if (t >= 1 && t - 1 < N) {
				a1 = p[1].step(a0);
				c1 = q[1].step(c0);
			}
			if (t < N) {
				a0 = p[0].step(t == 0 ? v2d{u[0], u[1]} : zero2);
				c0 = q[0].step(t == 0 ? u[2] : 0.0);
			}
		}
	}
};

typedef double v4d __attribute__((vector_size(32)));
typedef float v4f __attribute__((vector_size(16)));
typedef long long v4l __attribute__((vector_size(32)));

// A second-order section over the three lines at once (lanes 0 to 2, the
// fourth idle), each lane with coefficients and memory of its own; lane for
// lane what Biquad3::run computes.
struct LaneSection {
	v4d b0, b1, b2, na1, na2, s0, s1;
	// Lane k takes from[k] and its memory of channel k (c: the channel of
	// lane k is k, or 0 for all when from is one section).
	void take(const Biquad3* const* from)
	{
		for (int k = 0; k < 3; ++k) {
			const Biquad3& q = *from[k];
			b0[k] = q.b0;
			b1[k] = q.b1;
			b2[k] = q.b2;
			na1[k] = q.na1;
			na2[k] = q.na2;
			s0[k] = q.s[k][0];
			s1[k] = q.s[k][1];
		}
		b0[3] = b1[3] = b2[3] = na1[3] = na2[3] = s0[3] = s1[3] = 0.0;
	}
	void give(Biquad3* const* to) const
	{
		for (int k = 0; k < 3; ++k) {
			to[k]->s[k][0] = s0[k];
			to[k]->s[k][1] = s1[k];
		}
	}
	__attribute__((always_inline)) inline v4d step(v4d x)
	{
		const v4d y = b0 * x + s0;
		s0 = s1 + b1 * x + na1 * y;
		s1 = b2 * x + na2 * y;
		return y;
	}
};

// A section over the two input channels side by side.
struct PairSection {
	v2d b0, b1, b2, na1, na2, s0, s1;
	explicit PairSection(const Biquad3& q)
	    : b0(v2d{q.b0, q.b0}), b1(v2d{q.b1, q.b1}), b2(v2d{q.b2, q.b2}), na1(v2d{q.na1, q.na1}),
	      na2(v2d{q.na2, q.na2}), s0(v2d{q.s[0][0], q.s[1][0]}), s1(v2d{q.s[0][1], q.s[1][1]})
	{
	}
	void give(Biquad3& q) const
	{
		q.s[0][0] = s0[0];
		q.s[1][0] = s0[1];
		q.s[0][1] = s1[0];
		q.s[1][1] = s1[1];
	}
	__attribute__((always_inline)) inline v2d step(v2d x)
	{
		const v2d y = b0 * x + s0;
		s0 = s1 + b1 * x + na1 * y;
		s1 = b2 * x + na2 * y;
		return y;
	}
};

float gain_or_off(float db, int off)
{
	return (int)db == off ? 0.0f : std::pow(10.0f, db / 20.0f);
}

struct Delay : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void activate();
	void recover();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	void update_parameters();
	void clear_lines();
	// Samples j0 to j1 of the block (see run_stretch), their dither from
	// noise[noise_at] on.
	template <bool OVERSAMPLED>
	void run_stretch(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0, uint32_t j1,
	                 uint32_t noise_at, Upsampler& up);
	// The taps' output gains for a stretch, the lines in lanes 0 to 2.
	struct OutputGains {
		v4d gain, level;
		v4f left, right;
		double wet;
		float dry;
	};
	OutputGains output_gains() const
	{
		OutputGains g;
		g.gain = v4d{(double)out[0].value, (double)out[1].value, (double)out[2].value, 0.0};
		g.level = v4d{(double)trim.value, (double)trim.value, (double)trim.value, 0.0};
		g.left = v4f{left_gain[0], left_gain[1], left_gain[2], 0.0f};
		g.right = v4f{right_gain[0], right_gain[1], right_gain[2], 0.0f};
		g.wet = wet.value;
		g.dry = dry.value;
		return g;
	}
	// What a stretch kept in registers, back into the instance.
	void keep_stretch_states(const PairSection& hi, const PairSection& lo, const LaneSection& fb,
	                         const LaneSection& damping, v4d Dv, v4d dv, v4f mv);
	// The same stretch of the plain lines a phase at a time, where every tap
	// reads what was written before the stretch; false (nothing run) where
	// one would read inside it.
	bool run_stretch_ahead(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0, uint32_t j1,
	                       uint32_t noise_at);
	__attribute__((target("avx"))) void run_stretch_avx(const float* in_l, const float* in_r, float* out_l,
	                                                    float* out_r, uint32_t j0, uint32_t j1, uint32_t noise_at,
	                                                    Upsampler& up);
	__attribute__((target("avx512f,avx512vl"))) void run_stretch_avx512(const float* in_l, const float* in_r,
	                                                                   float* out_l, float* out_r, uint32_t j0,
	                                                                   uint32_t j1, uint32_t noise_at,
	                                                                   Upsampler& up);
	void run_stretch_plain(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0,
	                       uint32_t j1, uint32_t noise_at, Upsampler& up);

	int fs;
	float ms;                // samples per millisecond
	float line[3][LINE];
	bool dirty;              // the lines hold something other than silence
	uint32_t block_written;  // line positions written in the last block
	uint32_t write;
	// Samples since the last parameter update (one every UPDATE samples of
	// the stream, however the host cuts it into blocks); sample s of the
	// stream takes its dither from noise[s % UPDATE], and puts the next there.
	uint32_t phase;
	float noise[NOISE];
	int32_t seed;
	double osc_c, osc_y1, osc_y2;
	float mod_amp, mod;      // amplitude and current value, samples
	double D[3], target[3], b, one_minus_b;
	Glide trim, wet, dry, hicut, locut, send[3], out[3], pan[3];
	Glide fbk, cross, lcr, damp;
	float fbk_g, cross_g, lcr_g;   // smoothed feedback times the global factor
	float global, depth;
	float time[3], fine[3];
	int snap;
	float tempo;
	float left_gain[3], right_gain[3];
	double d[3];             // damped tap outputs, the feedback sources
	float meter[3], meter_a;
	int N, mode;
	Biquad3 sect[10];
};

bool Delay::init(double host_rate, const char*, const LV2_Feature* const*)
{
	fs = host_rate > 30000 && host_rate < 200000 ? (int)host_rate : 44100;
	ms = fs / 1000.0f;
	const double w = 2 * M_PI * 0.03 / fs;
	osc_c = 2 * std::cos(w);
	osc_y2 = std::sin(-2 * w);
	osc_y1 = -std::sin(w);
	// The instance's memory comes zeroed but not yet mapped: the lines are
	// written through here, off the audio thread, where the write position
	// would otherwise meet a new page every 1024 samples of its first minutes
	// of play and stop the audio thread for the kernel to map it.
	std::memset(line, 0, sizeof line);
	dirty = false;
	activate();
	return true;
}

void Delay::clear_lines()
{
	if (dirty)
		std::memset(line, 0, sizeof line);
	dirty = false;
}

void Delay::activate()
{
	mod = 0;
	mod_amp = (float)(fs / 25);
	b = std::exp(-1.0 / (0.2 * fs));
	one_minus_b = 1 - b;
	meter_a = (float)std::exp(-1.0 / (0.3 * fs));
	trim = wet = dry = {0, 0};
	hicut = locut = {1000, 0};
	for (int k = 0; k < 3; ++k) {
		send[k] = out[k] = pan[k] = {0, 0};
		D[k] = target[k] = d[k] = 0;
		meter[k] = 1e-8f;
	}
	fbk = cross = lcr = damp = {0, 0};
	fbk_g = cross_g = lcr_g = 0;
	tempo = 0;
	N = 8;
	mode = -1;
	for (int k = 0; k < 4; ++k)
		sect[k].reset(Biquad3::LOWPASS, 2250, 0, 2 * std::sin((2 * k + 1) * M_PI / 16), fs);
	sect[4].reset(Biquad3::LOWPASS, 18000, 0, M_SQRT2, fs);
	sect[5].reset(Biquad3::HIGHPASS, 100, 0, 0, fs);
	for (int k = 6; k < 9; ++k)
		sect[k].reset(Biquad3::HIGH_SHELF, 500, 0, 0, fs);
	sect[9].reset(Biquad3::HIGHPASS, 30, 0, 0, fs);
	seed = 1234;
	phase = 0;
	write = 0;
	std::memset(noise, 0, sizeof noise);
	clear_lines();
}

// Anything that is not finite can only have entered the lines in the block
// just run (every earlier one was clean, or recovered): clearing what that
// block wrote is enough, and keeps the audio thread clear of a 96 MiB wipe.
void Delay::recover()
{
	if (block_written >= LINE) {
		clear_lines();
	} else {
		for (int k = 0; k < 3; ++k)
			for (uint32_t i = 1; i <= block_written; ++i)
				line[k][(write - i) & MASK] = 0.0f;
	}
	for (Biquad3& s : sect)
		s.clear();
	for (int k = 0; k < 3; ++k) {
		d[k] = 0;
		meter[k] = 1e-8f;
	}
}

void Delay::update_parameters()
{
	for (Glide* g : {&trim, &wet, &dry, &hicut, &locut})
		g->step();
	for (int k = 0; k < 3; ++k) {
		send[k].step();
		out[k].step();
		pan[k].step();
	}
	fbk.step();
	cross.step();
	lcr.step();
	damp.step();
	fbk_g = global * fbk.value;
	cross_g = global * cross.value;
	lcr_g = global * lcr.value;
	for (int k = 0; k < 3; ++k) {
		const double th = (pan[k].value + 0.5) * M_PI / 2;
		left_gain[k] = (float)std::cos(th);
		right_gain[k] = (float)std::sin(th);
	}
	sect[4].freq = hicut.value;
	sect[4].design();
	sect[5].freq = locut.value;
	sect[5].design();
	for (int k = 6; k < 9; ++k) {
		sect[k].gain = -damp.value;
		sect[k].design();
	}
	if (tempo > 0) {
		const double s16 = N * 0.25 * 60.0 * fs / tempo;
		for (int k = 0; k < 3; ++k) {
			const double q = snap ? std::floor(time[k]) : time[k];
			const double t = std::trunc(s16 * q + (fine[k] * fs / 1000.0 + mod * depth) * N);
			target[k] = std::min(t, (double)MAX_DELAY);
		}
	}
}

__attribute__((always_inline)) inline void Delay::keep_stretch_states(const PairSection& hi, const PairSection& lo,
                                                                    const LaneSection& fb, const LaneSection& damping,
                                                                    v4d Dv, v4d dv, v4f mv)
{
	hi.give(sect[4]);
	lo.give(sect[5]);
	Biquad3* fb_to[3] = {&sect[9], &sect[9], &sect[9]};
	Biquad3* damping_to[3] = {&sect[6], &sect[7], &sect[8]};
	fb.give(fb_to);
	damping.give(damping_to);
	for (int k = 0; k < 3; ++k) {
		D[k] = Dv[k];
		d[k] = dv[k];
		meter[k] = mv[k];
	}
}

// Samples j0 to j1 of a block, between two parameter updates (so every
// gain and coefficient holds): the three lines in the lanes of one vector
// from the feedback filter to the meters, the two input channels in those
// of another, every value kept in registers for the stretch. Lane for lane
// the arithmetic of the plain sample loop, in its order. OVERSAMPLED: the
// lines are written through the upsampler (a call, which would keep the
// plain run's values out of registers).
template <bool OVERSAMPLED>
__attribute__((always_inline)) inline void Delay::run_stretch(const float* in_l, const float* in_r, float* out_l,
                                                              float* out_r, uint32_t j0, uint32_t j1,
                                                              uint32_t noise_at, Upsampler& up)
{
	PairSection hi(sect[4]), lo(sect[5]);
	LaneSection fb, damping;
	const Biquad3* fb_of[3] = {&sect[9], &sect[9], &sect[9]};
	const Biquad3* damping_of[3] = {&sect[6], &sect[7], &sect[8]};
	fb.take(fb_of);
	damping.take(damping_of);
	const double lcr_to_sides = std::max(-(double)lcr_g, 0.0), lcr_to_c = std::max((double)lcr_g, 0.0);
	const double send0 = send[0].value, send1 = send[1].value, send2 = send[2].value;
	const double fb_gain = fbk_g, cross_gain = cross_g;
	const OutputGains og = output_gains();
	const v4d gain = og.gain, level = og.level;
	const v4f lg = og.left, rg = og.right;
	const double w = og.wet;
	const float dr_gain = og.dry;
	const v4d tgt = {target[0], target[1], target[2], 0.0};
	const v4d lo_clip = {-2.0, -2.0, -2.0, -2.0}, hi_clip = {2.0, 2.0, 2.0, 2.0}, zero = {0.0, 0.0, 0.0, 0.0};
	const double bb = b, omb = one_minus_b, sub = (double)N;
	const float ma = meter_a, one_minus_ma = 1 - meter_a;
	v4d Dv = {D[0], D[1], D[2], 0.0};
	v4d dv = {d[0], d[1], d[2], 0.0};
	v4f mv = {meter[0], meter[1], meter[2], 0.0f};
	double y1 = osc_y1, y2 = osc_y2;
	const double oc = osc_c;
	const double amp = mod_amp;
	float md = mod;
	uint32_t wr = write;
	int32_t sd = seed;
	const int n_sub = N;
	for (uint32_t j = j0; j < j1; ++j) {
		const double y = oc * y1 - y2;
		y2 = y1;
		y1 = y;
		md = (float)(amp * ((y + 1.01) * 0.5));

		const float nz = noise[j - j0 + noise_at];
		const v2d x = lo.step(hi.step(v2d{in_l[j] + nz, in_r[j] + nz}));
		const double xl = x[0], xr = x[1];
		const double d0 = dv[0], d1 = dv[1], d2 = dv[2];
		const v4d u = {send0 * xl + fb_gain * d0 + cross_gain * d2 + lcr_to_sides * d1 + nz,
		               send1 * (xl + xr) + fb_gain * d1 + lcr_to_c * (d0 + d2) + nz,
		               send2 * xr + fb_gain * d2 + cross_gain * d0 + lcr_to_sides * d1 + nz, 0.0};
		// Saturated, and nothing that is not a number ever enters a line.
		const v4d v = fb.step(u);
		v4d c = v < lo_clip ? lo_clip : v;
		c = hi_clip < c ? hi_clip : c;
		c = v == v ? c : zero;

		if (!OVERSAMPLED) {
			line[0][wr] = (float)c[0];
			line[1][wr] = (float)c[1];
			line[2][wr] = (float)c[2];
			wr = (wr + 1) & MASK;
		} else {
			const double uu[3] = {c[0], c[1], c[2]};
			up.run(uu, n_sub, line, wr);
			wr = (wr + n_sub) & MASK;
		}
		const uint32_t last = (wr - 1) & MASK;
		Dv = omb * tgt + bb * Dv + 1e-20;
		const v4d tap = {line[0][(last - (uint32_t)(int64_t)Dv[0]) & MASK] * sub,
		                 line[1][(last - (uint32_t)(int64_t)Dv[1]) & MASK] * sub,
		                 line[2][(last - (uint32_t)(int64_t)Dv[2]) & MASK] * sub, 0.0};
		dv = damping.step(tap);
		const v4f t = __builtin_convertvector(tap * gain * level, v4f);
		const v4f pl = lg * t, pr = rg * t;
		double ol = 0, orr = 0;
		ol += pl[0];
		orr += pr[0];
		ol += pl[1];
		orr += pr[1];
		ol += pl[2];
		orr += pr[2];
		mv = ma * mv + one_minus_ma * t * t + 1e-20f;
		const float dl = in_l[j], drr = in_r[j];
		out_l[j] = (float)(ol * w + dr_gain * dl);
		if (out_r)
			out_r[j] = (float)(orr * w + dr_gain * drr);
		sd = line_dsp::next_noise_state(sd);
		noise[j - j0 + noise_at] = 1e-8f * 4.6566e-10f * (float)sd;
	}
	keep_stretch_states(hi, lo, fb, damping, Dv, dv, mv);
	osc_y1 = y1;
	osc_y2 = y2;
	mod = md;
	write = wr;
	seed = sd;
}

// A stretch of the plain lines whose taps all read samples written before
// it (delays longer than the stretch, as they are but for the shortest
// settings): no sample of the stretch then hears the stretch's own writes,
// so the feedback path, one serial chain a sample long in the loop above,
// falls apart into phases that each carry only their own recursions. First
// the delays' glide with the taps, their damping and the output, beside the
// input filters; then the sums into the feedback filter, eight samples at a
// time; last the feedback filter into the lines. Every value is computed as
// the loop above computes it, in its order, so the output is the same
// sample for sample.
__attribute__((always_inline)) inline bool Delay::run_stretch_ahead(const float* in_l, const float* in_r,
                                                                    float* out_l, float* out_r, uint32_t j0,
                                                                    uint32_t j1, uint32_t noise_at)
{
	const uint32_t len = j1 - j0;
	// Each delay glides from where it is towards its target, a mix of the
	// two, so it stays between them (to rounding): at least len + 1 samples
	// from there on, every tap reads before the stretch.
	const double shortest = std::min({D[0], D[1], D[2], target[0], target[1], target[2]});
	if (!(shortest >= len + 2.0))
		return false;

	// the input filters' output and the damped taps, a channel or line a row;
	// damped[k][i] is the feedback source of sample i (the tap of sample i - 1)
	alignas(64) double xl[UPDATE], xr[UPDATE], damped[3][UPDATE + 1], u[3][UPDATE];
	PairSection hi(sect[4]), lo(sect[5]);
	LaneSection damping;
	const Biquad3* damping_of[3] = {&sect[6], &sect[7], &sect[8]};
	damping.take(damping_of);
	const v4d tgt = {target[0], target[1], target[2], 0.0};
	const double bb = b, omb = one_minus_b, sub = (double)N;
	const OutputGains og = output_gains();
	const v4d gain = og.gain, level = og.level;
	const v4f lg = og.left, rg = og.right;
	const double w = og.wet;
	const float dr_gain = og.dry;
	const float ma = meter_a, one_minus_ma = 1 - meter_a;
	v4f mv = {meter[0], meter[1], meter[2], 0.0f};
	v4d Dv = {D[0], D[1], D[2], 0.0};
	v4d dv = {d[0], d[1], d[2], 0.0};
	for (int k = 0; k < 3; ++k)
		damped[k][0] = dv[k];
	const uint32_t wr0 = write;
	double y1 = osc_y1, y2 = osc_y2;
	const double oc = osc_c;
	float* nzs = noise + noise_at;
	for (uint32_t i = 0; i < len; ++i) {
		const double y = oc * y1 - y2;
		y2 = y1;
		y1 = y;
		const float nz = nzs[i];
		const v2d x = lo.step(hi.step(v2d{in_l[j0 + i] + nz, in_r[j0 + i] + nz}));
		xl[i] = x[0];
		xr[i] = x[1];

		const uint32_t last = (wr0 + i) & MASK;
		Dv = omb * tgt + bb * Dv + 1e-20;
		const v4d tap = {line[0][(last - (uint32_t)(int64_t)Dv[0]) & MASK] * sub,
		                 line[1][(last - (uint32_t)(int64_t)Dv[1]) & MASK] * sub,
		                 line[2][(last - (uint32_t)(int64_t)Dv[2]) & MASK] * sub, 0.0};
		dv = damping.step(tap);
		damped[0][i + 1] = dv[0];
		damped[1][i + 1] = dv[1];
		damped[2][i + 1] = dv[2];
		const v4f t = __builtin_convertvector(tap * gain * level, v4f);
		const v4f pl = lg * t, pr = rg * t;
		const double ol = ((double)pl[0] + (double)pl[1]) + (double)pl[2];
		const double orr = ((double)pr[0] + (double)pr[1]) + (double)pr[2];
		mv = ma * mv + one_minus_ma * t * t + 1e-20f;
		const float dl = in_l[j0 + i], drr = in_r[j0 + i];
		out_l[j0 + i] = (float)(ol * w + dr_gain * dl);
		if (out_r)
			out_r[j0 + i] = (float)(orr * w + dr_gain * drr);
	}
	mod = (float)(mod_amp * ((y1 + 1.01) * 0.5));
	osc_y1 = y1;
	osc_y2 = y2;

	const double lcr_to_sides = std::max(-(double)lcr_g, 0.0), lcr_to_c = std::max((double)lcr_g, 0.0);
	const double send0 = send[0].value, send1 = send[1].value, send2 = send[2].value;
	const double fb_gain = fbk_g, cross_gain = cross_g;
	for (uint32_t i = 0; i < len; ++i) {
		const double d0 = damped[0][i], d1 = damped[1][i], d2 = damped[2][i];
		const float nz = nzs[i];
		u[0][i] = send0 * xl[i] + fb_gain * d0 + cross_gain * d2 + lcr_to_sides * d1 + nz;
		u[1][i] = send1 * (xl[i] + xr[i]) + fb_gain * d1 + lcr_to_c * (d0 + d2) + nz;
		u[2][i] = send2 * xr[i] + fb_gain * d2 + cross_gain * d0 + lcr_to_sides * d1 + nz;
	}

	LaneSection fb;
	const Biquad3* fb_of[3] = {&sect[9], &sect[9], &sect[9]};
	fb.take(fb_of);
	const v4d lo_clip = {-2.0, -2.0, -2.0, -2.0}, hi_clip = {2.0, 2.0, 2.0, 2.0}, zero = {0.0, 0.0, 0.0, 0.0};
	int32_t sd = seed;
	for (uint32_t i = 0; i < len; ++i) {
		// Saturated, and nothing that is not a number ever enters a line.
		const v4d v = fb.step(v4d{u[0][i], u[1][i], u[2][i], 0.0});
		v4d c = v < lo_clip ? lo_clip : v;
		c = hi_clip < c ? hi_clip : c;
		c = v == v ? c : zero;
		const v4f cf = __builtin_convertvector(c, v4f);
		const uint32_t at = (wr0 + i) & MASK;
		line[0][at] = cf[0];
		line[1][at] = cf[1];
		line[2][at] = cf[2];
		sd = line_dsp::next_noise_state(sd);
		nzs[i] = 1e-8f * 4.6566e-10f * (float)sd;
	}
	keep_stretch_states(hi, lo, fb, damping, Dv, dv, mv);
	write = (wr0 + len) & MASK;
	seed = sd;
	return true;
}

void Delay::run_stretch_avx(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0,
                            uint32_t j1, uint32_t noise_at, Upsampler& up)
{
	if (N == 1) {
		if (!run_stretch_ahead(in_l, in_r, out_l, out_r, j0, j1, noise_at))
			run_stretch<false>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
	} else
		run_stretch<true>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
}

// With the sixteen further vector registers of AVX-512 every value of the
// stretch stays in a register.
void Delay::run_stretch_avx512(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0,
                               uint32_t j1, uint32_t noise_at, Upsampler& up)
{
	if (N == 1) {
		if (!run_stretch_ahead(in_l, in_r, out_l, out_r, j0, j1, noise_at))
			run_stretch<false>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
	} else
		run_stretch<true>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
}

void Delay::run_stretch_plain(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t j0,
                              uint32_t j1, uint32_t noise_at, Upsampler& up)
{
	if (N == 1) {
		if (!run_stretch_ahead(in_l, in_r, out_l, out_r, j0, j1, noise_at))
			run_stretch<false>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
	} else
		run_stretch<true>(in_l, in_r, out_l, out_r, j0, j1, noise_at, up);
}

template <bool STEREO>
void Delay::process(const line_dsp::Audio& io, uint32_t n)
{
	const line_dsp::PluginDef& def = INFO;
	auto rd = [&](unsigned p) { return def.read(p, ports); };
	const float mix = rd(P_MIX);
	trim.target = 0.05f * std::pow(10.0f, rd(P_TRIM) / 20);
	wet.target = mix * 0.0005f;
	dry.target = (100 - mix) * 0.0005f;
	hicut.target = 0.05f * rd(P_HICUT);
	locut.target = 0.05f * rd(P_LOCUT);
	for (int k = 0; k < 3; ++k) {
		const unsigned base = TAP_BASE[k];
		send[k].target = 0.05f * gain_or_off(rd(base + T_IN), -70);
		out[k].target = 0.05f * gain_or_off(rd(base + T_OUT), -70);
		pan[k].target = rd(base + T_PAN) * 0.05f / 180;
		time[k] = rd(base + T_TIME);
		fine[k] = rd(base + T_FINE);
	}
	fbk.target = 0.05f * gain_or_off(rd(P_FBK), -40);
	damp.target = 0.05f * rd(P_DAMP);
	lcr.target = 0.05f * rd(P_LCR);
	cross.target = 0.05f * gain_or_off(rd(P_CROSS), -40);
	global = rd(P_GLOBAL);
	depth = rd(P_MOD);
	snap = (int)rd(P_SNAP);
	tempo = value(P_USE_HOST) == 0.0f ? rd(P_BPM) : rd(P_HOST_BPM);
	publish(P_BPM_OUT, tempo);

	const int m = (int)rd(P_MODE);
	if (m != mode) {
		clear_lines();
		mode = m;
		N = fs < 60001 ? (m == 2 ? 32 : (m == 1 ? 8 : 1)) : (m == 2 ? 16 : (m == 1 ? 4 : 1));
		for (int k = 0; k < 4; ++k)
			sect[k].reset(Biquad3::LOWPASS, 18000.0 / N, 0, 2 * std::sin((2 * k + 1) * M_PI / 16), fs);
	}

	// The right pair is optional: a missing right input hears the left one.
	const float* in_l = io.in[0];
	const float* in_r = ports[P_IN_R] ? ports[P_IN_R] : in_l;
	float* out_l = io.out[0];
	float* out_r = ports[P_OUT_R];
	dirty = dirty || n > 0;
	block_written = (uint32_t)std::min<uint64_t>((uint64_t)n * N, LINE);
	Upsampler up(sect);
	const bool avx = line_dsp::avx_loops();
	const bool avx512 = line_dsp::avx512_loops();
	for (uint32_t j = 0; j < n;) {
		if (phase == 0)
			update_parameters();
		const uint32_t end = std::min(n, j + (UPDATE - phase));
		if (avx512)
			run_stretch_avx512(in_l, in_r, out_l, out_r, j, end, phase, up);
		else if (avx)
			run_stretch_avx(in_l, in_r, out_l, out_r, j, end, phase, up);
		else
			run_stretch_plain(in_l, in_r, out_l, out_r, j, end, phase, up);
		phase = (phase + (end - j)) % UPDATE;
		j = end;
	}
	up.give_back(sect);
	// Filter state driven past the range of doubles by huge (finite) input starts clean.
	bool sane = true;
	for (const Biquad3& b : sect)
		for (const auto& ch : b.s)
			sane = sane && std::isfinite(ch[0]) && std::isfinite(ch[1]);
	for (int k = 0; k < 3; ++k)
		sane = sane && std::isfinite(d[k]) && std::isfinite(meter[k]);
	if (!sane)
		recover();
	for (int k = 0; k < 3; ++k)
		publish(P_METER_L + k, std::max(0.0f, std::log10(std::max(meter[k], 1e-30f)) / 3 + 5.0f / 3));
	publish(P_CONST_A, 1e-8f);
	publish(P_CONST_B, 1e-8f);
}

} // namespace

LINE_EXPORT_PROCESSOR(Delay)
