// The line's stereo reverb: predelay, input high- and low-pass, early
// reflections spread over the room, and an eight-line feedback delay
// network whose lines are sized by the room and decay in the set time,
// the lows and highs (split at the two crossovers) longer or shorter by the
// decay balance, with damping in the loop.
//
// Moving a control while the reverb plays is heard without a click: the
// filters' and the loop's coefficients and the output gains glide to what
// the ports ask, a step every 32 samples (the output gains ramped sample by
// sample between the steps), and a new room size or predelay, which moves
// the points the lines are read at, fades from the old read points to the
// new ones over 20 ms. With the controls at rest none of it runs.
#include "dsp/control_glide.h"
#include "dsp/lv2_plugin.h"
#include "sorquin/sorquin_ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace sorquin;
using line_dsp::ControlGlide;

enum : uint32_t { LINES = 8, LINE_LEN = 1u << 15, PRE_LEN = 1u << 15, TAPS = 6 };
// Samples between two steps of the glides; a fade of the read points lasts
// a whole number of them.
constexpr uint32_t STEP = 32;
constexpr double GLIDE_SECONDS = 0.025, FADE_SECONDS = 0.02;
// Within this of its target a glide is at it (the values are gains and
// coefficients of order 1).
constexpr float NEAR = 1e-6f;

// Base line lengths (ms) at a 100 m3 room, mutually prime in samples at 48 kHz.
const float BASE_MS[LINES] = {29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.1f, 73.3f};
const float TAP_MS[TAPS] = {4.3f, 9.7f, 13.9f, 19.1f, 23.3f, 31.7f};
const float TAP_GAIN[TAPS] = {0.8f, 0.7f, 0.6f, 0.5f, 0.42f, 0.35f};

// The values the sample loop runs with, each gliding to what the ports ask.
enum Value : int {
	V_LP, V_HP, V_XLO, V_XHI, V_DAMP,   // one-pole coefficients
	V_DRY, V_EARLY, V_TAIL,             // output gains of the input, the early reflections and the tail
	V_G_LOW,                            // per-pass gains of each line's low, mid and high band
	V_G_MID = V_G_LOW + LINES,
	V_G_HIGH = V_G_MID + LINES,
	V_COUNT = V_G_HIGH + LINES
};
enum { OUT_GAINS = 3 };   // V_DRY, V_EARLY, V_TAIL

// Where the lines, the early reflections and the feed into the network are
// read: what the room size and the predelay make.
struct ReadPoints {
	uint32_t len[LINES], taps[TAPS], predelay;
	bool operator!=(const ReadPoints& o) const { return std::memcmp(this, &o, sizeof *this) != 0; }
};

struct OnePole {
	float z;
	float low(float x, float a) { return z = x + a * (z - x); }
};

struct Reverb : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		// The longest line at the largest room and highest rate must fit.
		scale_max = (float)((LINE_LEN - 2) / (rate * 0.001 * BASE_MS[LINES - 1]));
		share = line_dsp::glide_share(rate, GLIDE_SECONDS, STEP);
		fade_len = STEP * std::max<uint32_t>(1, (uint32_t)std::lround(FADE_SECONDS * rate / STEP));
		return true;
	}
	void activate()
	{
		recover();
		started = false;
	}
	void recover()
	{
		std::memset(lines, 0, sizeof lines);
		std::memset(pre, 0, sizeof pre);
		std::memset(lp, 0, sizeof lp);
		std::memset(hp, 0, sizeof hp);
		std::memset(xlo, 0, sizeof xlo);
		std::memset(xhi, 0, sizeof xhi);
		std::memset(damp, 0, sizeof damp);
	}
	void take_ports();
	void step();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	template <bool FADING>
	void run(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t m);

	double rate;
	float scale_max, share;
	uint32_t fade_len;
	float lines[LINES][LINE_LEN];
	float pre[2][PRE_LEN];
	uint32_t pos, pre_pos;
	OnePole lp[2], hp[2], xlo[LINES], xhi[LINES], damp[LINES];

	// The controls as last read, and what they make.
	float seen[P_TRIM + 1];
	bool started;   // since activation: the first block takes the ports as they stand
	ControlGlide v[V_COUNT];
	float out_gain[OUT_GAINS], out_ramp[OUT_GAINS];   // the output gains sample by sample
	ReadPoints now, wanted;   // read points in use, and those the ports ask for
	ReadPoints next;          // faded in while `fading`
	bool fading;
	uint32_t fade_at;   // samples of the fade done
	uint32_t phase;     // samples since the last step
	bool resting;       // nothing glides, ramps or fades
};

// The targets of every value and the read points, from the ports; only when
// a control changed (each costs a handful of pow and exp).
void Reverb::take_ports()
{
	float c[P_TRIM + 1];
	bool changed = !started;
	for (unsigned p = 0; p <= P_TRIM; ++p) {
		c[p] = INFO.read(p, ports);
		changed = changed || c[p] != seen[p];
	}
	if (!changed)
		return;
	std::memcpy(seen, c, sizeof seen);
	const float mix = c[P_MIX], T60 = c[P_TIME], reflections = c[P_REFLECTIONS], balance = c[P_DECAY];
	const float wet = mix * std::pow(10.0f, c[P_TRIM] / 20);
	const float scale = std::min(std::cbrt(c[P_SIZE] / 100), scale_max);
	auto coef = [&](float hz) { return (float)std::exp(-2 * M_PI * std::min(hz, (float)(0.45 * rate)) / rate); };
	// Input low-pass: 1 is open (20 kHz), 0.01 about 200 Hz.
	v[V_LP].target = coef(200 * std::pow(100.0f, c[P_IN_LPF]));
	v[V_HP].target = coef(c[P_IN_HPF]);
	v[V_XLO].target = coef(c[P_XOVER_LOW]);
	v[V_XHI].target = coef(c[P_XOVER_HIGH]);
	v[V_DAMP].target = 0.85f * c[P_DAMPING];
	v[V_DRY].target = 1 - mix;
	v[V_EARLY].target = wet * reflections;
	v[V_TAIL].target = wet * (1 - 0.5f * reflections) * 0.5f;
	wanted.predelay = std::min((uint32_t)(c[P_PREDELAY] * 0.001 * rate), PRE_LEN - 1);
	for (uint32_t k = 0; k < LINES; ++k) {
		wanted.len[k] = (uint32_t)(BASE_MS[k] * 0.001 * rate * scale) | 1u;
		// -60 dB after T60 seconds: the lows live longer with a positive balance, the highs shorter.
		const double per_pass = -3.0 * wanted.len[k] / rate;
		v[V_G_MID + k].target = (float)std::pow(10.0, per_pass / T60);
		v[V_G_LOW + k].target = (float)std::pow(10.0, per_pass / (T60 * std::pow(2.0, balance)));
		v[V_G_HIGH + k].target = (float)std::pow(10.0, per_pass / (T60 * std::pow(2.0, -balance)));
	}
	for (uint32_t t = 0; t < TAPS; ++t)
		wanted.taps[t] = std::min((uint32_t)(TAP_MS[t] * 0.001 * rate * scale), PRE_LEN - 1 - wanted.predelay);
	if (!started) {
		for (ControlGlide& g : v)
			g.jump(g.target);
		for (int g = 0; g < OUT_GAINS; ++g) {
			out_gain[g] = v[V_DRY + g].value;
			out_ramp[g] = 0;
		}
		now = wanted;
		fading = false;
		phase = 0;
		resting = true;
		started = true;
	} else
		resting = false;
}

// One step of the glides and the fade, at a step's start.
void Reverb::step()
{
	bool moving = false;
	for (ControlGlide& g : v)
		moving = g.step(share, NEAR) || moving;
	// Each output gain ramps over the step to where its glide now is; the
	// ramp of the step before ended where the glide was then.
	bool ramping = false;
	for (int g = 0; g < OUT_GAINS; ++g) {
		out_ramp[g] = (v[V_DRY + g].value - out_gain[g]) * (1.0f / STEP);
		ramping = ramping || out_ramp[g] != 0;
	}
	if (fading && fade_at >= fade_len) {
		now = next;
		fading = false;
	}
	if (!fading && now != wanted) {
		next = wanted;
		fading = true;
		fade_at = 0;
	}
	resting = !moving && !ramping && !fading;
}

template <bool STEREO>
void Reverb::process(const line_dsp::Audio& io, uint32_t n)
{
	take_ports();
	const float* in_r = ports[P_IN_R] ? ports[P_IN_R] : io.in[0];
	float* out_r = ports[P_OUT_R];
	for (uint32_t i = 0; i < n;) {
		if (phase == 0 && !resting) {
			for (int g = 0; g < OUT_GAINS; ++g)
				out_gain[g] = v[V_DRY + g].value;
			step();
		}
		const uint32_t m = resting ? n - i : std::min(n - i, STEP - phase);
		if (fading)
			run<true>(io.in[0] + i, in_r + i, io.out[0] + i, out_r ? out_r + i : nullptr, m);
		else
			run<false>(io.in[0] + i, in_r + i, io.out[0] + i, out_r ? out_r + i : nullptr, m);
		if (fading)
			fade_at += m;
		phase = (phase + m) & (STEP - 1);
		i += m;
	}
}

// m samples with the values as they stand (the output gains ramping), the
// lines read at `now`, and while FADING at `next` too, faded in.
template <bool FADING>
void Reverb::run(const float* in_l, const float* in_r, float* out_l, float* out_r, uint32_t m)
{
	const float a_lp = v[V_LP].value, a_hp = v[V_HP].value, a_xlo = v[V_XLO].value, a_xhi = v[V_XHI].value;
	const float a_damp = v[V_DAMP].value;
	float g_low[LINES], g_mid[LINES], g_high[LINES];
	for (uint32_t k = 0; k < LINES; ++k) {
		g_low[k] = v[V_G_LOW + k].value;
		g_mid[k] = v[V_G_MID + k].value;
		g_high[k] = v[V_G_HIGH + k].value;
	}
	float dry = out_gain[0], early = out_gain[1], tail = out_gain[2];
	const float d_dry = out_ramp[0], d_early = out_ramp[1], d_tail = out_ramp[2];
	const ReadPoints& A = now;
	const ReadPoints& B = next;
	const float dw = 1.0f / fade_len;
	float w = FADING ? fade_at * dw : 0.0f;
	// Early reflections, alternating sides, after the predelay, and the feed
	// into the network.
	auto reflections = [&](const ReadPoints& at, float* er, float* feed) {
		er[0] = er[1] = 0;
		for (uint32_t t = 0; t < TAPS; ++t) {
			const uint32_t r = (pre_pos - at.predelay - at.taps[t]) & (PRE_LEN - 1);
			er[t & 1] += TAP_GAIN[t] * pre[t & 1][r];
			er[(t + 1) & 1] += 0.3f * TAP_GAIN[t] * pre[(t + 1) & 1][r];
		}
		const uint32_t d0 = (pre_pos - at.predelay) & (PRE_LEN - 1);
		feed[0] = pre[0][d0] * 0.35f;
		feed[1] = pre[1][d0] * 0.35f;
	};
	for (uint32_t i = 0; i < m; ++i) {
		const float x[2] = {in_l[i], in_r[i]};
		for (int c = 0; c < 2; ++c) {
			const float l = lp[c].low(x[c], a_lp);
			pre[c][pre_pos] = l - hp[c].low(l, a_hp);
		}
		if (FADING)
			w += dw;
		float er[2], feed[2];
		reflections(A, er, feed);
		if (FADING) {
			float er_b[2], feed_b[2];
			reflections(B, er_b, feed_b);
			for (int c = 0; c < 2; ++c) {
				er[c] += w * (er_b[c] - er[c]);
				feed[c] += w * (feed_b[c] - feed[c]);
			}
		}
		// The network: read, split in three bands with their own decay, damp, mix (Hadamard), write.
		float u[LINES];
		for (uint32_t k = 0; k < LINES; ++k) {
			float s = lines[k][(pos - A.len[k]) & (LINE_LEN - 1)];
			if (FADING)
				s += w * (lines[k][(pos - B.len[k]) & (LINE_LEN - 1)] - s);
			const float lo = xlo[k].low(s, a_xlo), hi = s - xhi[k].low(s, a_xhi), mid = s - lo - hi;
			u[k] = damp[k].low(g_low[k] * lo + g_mid[k] * mid + g_high[k] * hi, a_damp);
		}
		for (uint32_t h = 1; h < LINES; h <<= 1)
			for (uint32_t k = 0; k < LINES; ++k)
				if (!(k & h)) {
					const float a = u[k], b = u[k + h];
					u[k] = a + b;
					u[k + h] = a - b;
				}
		const float norm = 0.35355339f;   // 1 / sqrt(8): the mixing keeps the energy
		float tl = 0, tr = 0;
		for (uint32_t k = 0; k < LINES; ++k) {
			const float y = u[k] * norm;
			lines[k][pos] = y + feed[k & 1] + 1e-20f;
			(k & 1 ? tr : tl) += y;
		}
		dry += d_dry;
		early += d_early;
		tail += d_tail;
		out_l[i] = dry * x[0] + early * er[0] + tail * tl;
		if (out_r)
			out_r[i] = dry * x[1] + early * er[1] + tail * tr;
		pos = (pos + 1) & (LINE_LEN - 1);
		pre_pos = (pre_pos + 1) & (PRE_LEN - 1);
	}
	out_gain[0] = dry;
	out_gain[1] = early;
	out_gain[2] = tail;
}

} // namespace

LINE_EXPORT_PROCESSOR(Reverb)
