// The line's stereo reverb: predelay, input high- and low-pass, early
// reflections spread over the room, and an eight-line feedback delay
// network whose lines are sized by the room and decay in the set time,
// the lows and highs (split at the two crossovers) longer or shorter by the
// decay balance, with damping in the loop.
#include "dsp/lv2_plugin.h"
#include "sorquin/sorquin_ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace sorquin;

enum : uint32_t { LINES = 8, LINE_LEN = 1u << 15, PRE_LEN = 1u << 15, TAPS = 6 };

// Base line lengths (ms) at a 100 m3 room, mutually prime in samples at 48 kHz.
const float BASE_MS[LINES] = {29.7f, 37.1f, 41.1f, 43.7f, 53.3f, 59.9f, 67.1f, 73.3f};
const float TAP_MS[TAPS] = {4.3f, 9.7f, 13.9f, 19.1f, 23.3f, 31.7f};
const float TAP_GAIN[TAPS] = {0.8f, 0.7f, 0.6f, 0.5f, 0.42f, 0.35f};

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
		return true;
	}
	void activate() { recover(); }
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
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	float scale_max;
	float lines[LINES][LINE_LEN];
	float pre[2][PRE_LEN];
	uint32_t pos, pre_pos;
	OnePole lp[2], hp[2], xlo[LINES], xhi[LINES], damp[LINES];
};

template <bool STEREO>
void Reverb::process(const line_dsp::Audio& io, uint32_t n)
{
	auto rd = [&](unsigned p) { return INFO.read(p, ports); };
	const float mix = rd(P_MIX), T60 = rd(P_TIME), reflections = rd(P_REFLECTIONS), balance = rd(P_DECAY);
	const float wet = mix * std::pow(10.0f, rd(P_TRIM) / 20);
	const float scale = std::min(std::cbrt(rd(P_SIZE) / 100), scale_max);
	auto coef = [&](float hz) { return (float)std::exp(-2 * M_PI * std::min(hz, (float)(0.45 * rate)) / rate); };
	// Input low-pass: 1 is open (20 kHz), 0.01 about 200 Hz.
	const float a_lp = coef(200 * std::pow(100.0f, rd(P_IN_LPF))), a_hp = coef(rd(P_IN_HPF));
	const float a_xlo = coef(rd(P_XOVER_LOW)), a_xhi = coef(rd(P_XOVER_HIGH));
	const float a_damp = 0.85f * rd(P_DAMPING);
	const uint32_t predelay = std::min((uint32_t)(rd(P_PREDELAY) * 0.001 * rate), PRE_LEN - 1);
	uint32_t len[LINES], taps[TAPS];
	float g_low[LINES], g_mid[LINES], g_high[LINES];
	for (uint32_t k = 0; k < LINES; ++k) {
		len[k] = (uint32_t)(BASE_MS[k] * 0.001 * rate * scale) | 1u;
		// -60 dB after T60 seconds: the lows live longer with a positive balance, the highs shorter.
		const double per_pass = -3.0 * len[k] / rate;
		g_mid[k] = (float)std::pow(10.0, per_pass / T60);
		g_low[k] = (float)std::pow(10.0, per_pass / (T60 * std::pow(2.0, balance)));
		g_high[k] = (float)std::pow(10.0, per_pass / (T60 * std::pow(2.0, -balance)));
	}
	for (uint32_t t = 0; t < TAPS; ++t)
		taps[t] = std::min((uint32_t)(TAP_MS[t] * 0.001 * rate * scale), PRE_LEN - 1 - predelay);
	const float early = reflections, tail = 1 - 0.5f * reflections;
	const float* in_r = ports[P_IN_R] ? ports[P_IN_R] : io.in[0];
	float* out_r = ports[P_OUT_R];
	for (uint32_t i = 0; i < n; ++i) {
		const float x[2] = {io.in[0][i], in_r[i]};
		float y[2];
		for (int c = 0; c < 2; ++c) {
			const float l = lp[c].low(x[c], a_lp);
			y[c] = l - hp[c].low(l, a_hp);
			pre[c][pre_pos] = y[c];
		}
		// Early reflections, alternating sides, after the predelay.
		float er[2] = {0, 0};
		for (uint32_t t = 0; t < TAPS; ++t) {
			const uint32_t at = (pre_pos - predelay - taps[t]) & (PRE_LEN - 1);
			er[t & 1] += TAP_GAIN[t] * pre[t & 1][at];
			er[(t + 1) & 1] += 0.3f * TAP_GAIN[t] * pre[(t + 1) & 1][at];
		}
		const uint32_t d0 = (pre_pos - predelay) & (PRE_LEN - 1);
		const float feed[2] = {pre[0][d0] * 0.35f, pre[1][d0] * 0.35f};
		// The network: read, split in three bands with their own decay, damp, mix (Hadamard), write.
		float v[LINES];
		for (uint32_t k = 0; k < LINES; ++k) {
			const float s = lines[k][(pos - len[k]) & (LINE_LEN - 1)];
			const float lo = xlo[k].low(s, a_xlo), hi = s - xhi[k].low(s, a_xhi), mid = s - lo - hi;
			v[k] = damp[k].low(g_low[k] * lo + g_mid[k] * mid + g_high[k] * hi, a_damp);
		}
		for (uint32_t h = 1; h < LINES; h <<= 1)
			for (uint32_t k = 0; k < LINES; ++k)
				if (!(k & h)) {
					const float a = v[k], b = v[k + h];
					v[k] = a + b;
					v[k + h] = a - b;
				}
		const float norm = 0.35355339f;   // 1 / sqrt(8): the mixing keeps the energy
		float tl = 0, tr = 0;
		for (uint32_t k = 0; k < LINES; ++k) {
			const float u = v[k] * norm;
			lines[k][pos] = u + feed[k & 1] + 1e-20f;
			(k & 1 ? tr : tl) += u;
		}
		const float wl = early * er[0] + tail * tl * 0.5f, wr = early * er[1] + tail * tr * 0.5f;
		io.out[0][i] = (1 - mix) * x[0] + wet * wl;
		if (out_r)
			out_r[i] = (1 - mix) * x[1] + wet * wr;
		pos = (pos + 1) & (LINE_LEN - 1);
		pre_pos = (pre_pos + 1) & (PRE_LEN - 1);
	}
}

} // namespace

LINE_EXPORT_PROCESSOR(Reverb)
