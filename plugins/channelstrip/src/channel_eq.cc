// Console EQ: four bands and two filters modelled on an RC circuit with
// potentiometer tapers and gain-stage laws.
#include "miltrave.h"
#include "console_laws.h"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int toggled1 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1;

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "EQ Enable", toggled0, 0, 0},
	{CtlIn, "Filt Enable", toggled0, 0, 0},
	{CtlIn, "Hi Bell Enable", toggled0, 0, 0},
	{CtlIn, "Lo Bell Enable", toggled0, 0, 0},
	{CtlIn, "HP Freq", ranged | LADSPA_HINT_DEFAULT_MINIMUM, 0, 1},
	{CtlIn, "LP Freq", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, 0, 1},
	{CtlIn, "Hi Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Mid Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Mid Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Mid Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Mid Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "hidden", toggled1, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

enum Band { Hi, HiMid, LoMid, Lo, LP, HP, NumBands };

using laws::taper_frequency;
using laws::taper_resistance;
constexpr auto const& bell_consts = laws::eq_bells;
constexpr double hi_shelf_c = laws::eq_hi_shelf_capacitor;
constexpr double lo_shelf_c = laws::eq_lo_shelf_capacitor;
constexpr double lp_c = laws::eq_low_pass_capacitor;
constexpr double hp_c = laws::eq_high_pass_capacitor;

struct ConsoleEq {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	Section band[NumBands];
};

double gain_law (float k, double b, double c)
{
	return laws::bell_gain_db (k, b, c);
}

// First-order shelves of the Hi and Lo bands in shelf mode.
void design_rc_shelf (Section& s, bool high, float fk, float gk, double cap)
{
	const double c = laws::shelf_factor (gk);
	const double R = taper_resistance (fk, 2400.0);
	const double omega = 1.0 / (R * cap);
	const double w = std::tan (omega * s.inverse_rate / 2.0);
	double b0, b1, a1;
	if (high) {
		const double n = 1.0 / (w + c);
		b0 = (1.0 + w - c) * n;
		b1 = (w + c - 1.0) * n;
		a1 = -(c - w) * n;
	} else {
		const double n = 1.0 / (w * c + 1.0);
		b0 = (1.0 + w - c * w) * n;
		b1 = (w - c * w - 1.0) * n;
		a1 = -(1.0 - w * c) * n;
	}
	s.b0 = b0;
	s.b1 = b1;
	s.b2 = 0.0;
	s.A1 = -a1;
	s.A2 = 0.0;
}

void design_rc_high_pass (Section& s, float k)
{
	const double R = taper_resistance (k, 390.0);
	const double omega = 1.0 / (R * hp_c);
	const double w = std::tan (omega * s.inverse_rate / 2.0);
	const double n = 1.0 / (w * w + w + 1.0);
	s.b0 = 2.0 * n;
	s.b1 = -4.0 * n;
	s.b2 = 2.0 * n;
	s.A1 = -((2.0 * w * w - 2.0) * n);
	s.A2 = -((w * w - w + 1.0) * n);
}

void redesign (ConsoleEq* e, int b)
{
	Section& s = e->band[b];
	const float fk = float (s.frequency);
	const float gk = float (s.gain);
	switch (b) {
	case Hi:
		if (control (e->slots, ports, 3) != 0.0f) {
			s.type = Peaking;
			design_console (s, taper_frequency (fk, 2400.0, bell_consts[0].capacitor), 0.0,
			                gain_law (gk, bell_consts[0].b, bell_consts[0].c));
		} else
			design_rc_shelf (s, true, fk, gk, hi_shelf_c);
		break;
	case HiMid:
	case LoMid:
		s.type = Peaking;
		design_console (s, taper_frequency (fk, 2400.0, bell_consts[b].capacitor), 0.0,
		                gain_law (gk, bell_consts[b].b, bell_consts[b].c));
		break;
	case Lo:
		if (control (e->slots, ports, 4) != 0.0f) {
			s.type = Peaking;
			design_console (s, taper_frequency (fk, 2400.0, bell_consts[3].capacitor), 0.0,
			                gain_law (gk, bell_consts[3].b, bell_consts[3].c));
		} else
			design_rc_shelf (s, false, fk, gk, lo_shelf_c);
		break;
	case LP:
		s.type = LowPass;
		design_console (s, taper_frequency (fk, 390.0, lp_c), 0.0, 0.0);
		break;
	case HP:
		design_rc_high_pass (s, fk);
		break;
	}
}

void reset_sections (ConsoleEq* e)
{
	for (int b = 0; b < NumBands; ++b) {
		Section& s = e->band[b];
		s.init (e->fs);
		s.gain = 0.0;
		s.frequency = 0.5;
		s.quality = 0.5;
		s.target_gain = 0.0;
		s.target_frequency = 0.5;
		s.target_quality = 0.5;
		s.pass_through ();
	}
}

void activate (LADSPA_Handle h)
{
	reset_sections (static_cast<ConsoleEq*> (h));
}

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	ConsoleEq* e = allocate_instance<ConsoleEq> (20);
	if (!e) return nullptr;
	e->fs = console_rate (rate);
	e->mask = update_mask_for (e->fs);
	activate (e);
	return e;
}

// The six sections in series over a run, skewed: at step t section k works on
// sample t - k, deepest first, so that each takes what the one before it gave
// a step ago and the six recursions of a step are independent of each other
// and overlap instead of waiting on one another. Each section keeps the
// arithmetic of Section::mix, both channels in the two lanes of a vector,
// the output of each rounded to single precision as a chain of buffers
// rounds it; the high-pass at the end mixes half its wet weight. A mono
// run takes the left lane only and leaves the right channel's state as it
// was.
constexpr int chain = NumBands;

struct Chain {
	lanes k0[chain], k1[chain], k2[chain], kA1[chain], kA2[chain], wet[chain], dry[chain];
	lanes v0[chain], v1[chain];
	lanes z[chain]; // what each section gave at the last step, rounded
};

__attribute__ ((always_inline)) inline lanes rounded (lanes v)
{
	typedef float pair_f __attribute__ ((vector_size (8)));
	return __builtin_convertvector (__builtin_convertvector (v, pair_f), lanes);
}

// One step t; with Full every section has a sample to work on.
template <bool Full>
__attribute__ ((always_inline)) inline void chain_step (Chain& r, const float* a, const float* b, float* oa, float* ob,
                                                        int len, int t)
{
	for (int k = chain - 1; k >= 0; --k) {
		if (!Full && (t < k || t - k >= len)) continue;
		const int i = t - k;
		const lanes x = k == 0 ? lanes {double (a[i]), double (b[i])} : r.z[k - 1];
		const lanes y = r.k0[k] * x + r.v0[k];
		r.v0[k] = r.v1[k] + r.k1[k] * x + r.kA1[k] * y;
		r.v1[k] = r.k2[k] * x + r.kA2[k] * y;
		const lanes o = r.wet[k] * y + r.dry[k] * x;
		if (k == chain - 1) {
			oa[i] = float (o[0]);
			ob[i] = float (o[1]);
		} else
			r.z[k] = rounded (o);
	}
}

// Two sections side by side in four lanes: section 2p in the low two (its
// two channels), section 2p + 1 in the high two.
#pragma GCC diagnostic ignored "-Wpsabi" // (the helpers below are always inlined)
typedef double quad __attribute__ ((vector_size (32)));
typedef long long quad_index __attribute__ ((vector_size (32)));
__attribute__ ((always_inline)) inline quad pair_of (const lanes* v, int p)
{
	return quad {v[2 * p][0], v[2 * p][1], v[2 * p + 1][0], v[2 * p + 1][1]};
}
__attribute__ ((always_inline)) inline void unpair (lanes* v, int p, quad q)
{
	v[2 * p] = lanes {q[0], q[1]};
	v[2 * p + 1] = lanes {q[2], q[3]};
}

// The steps from t0 to t1, at which every section has a sample to work on,
// the sections two at a time; lane for lane the arithmetic of chain_step.
__attribute__ ((target ("avx"))) void chain_full_avx (Chain& r, const float* a, const float* b, float* oa, float* ob,
                                                      int t0, int t1)
{
	typedef float quad_f __attribute__ ((vector_size (16)));
	constexpr int pairs = chain / 2;
	quad k0[pairs], k1[pairs], k2[pairs], kA1[pairs], kA2[pairs], wet[pairs], dry[pairs], v0[pairs], v1[pairs], out[pairs];
	for (int p = 0; p < pairs; ++p) {
		k0[p] = pair_of (r.k0, p);
		k1[p] = pair_of (r.k1, p);
		k2[p] = pair_of (r.k2, p);
		kA1[p] = pair_of (r.kA1, p);
		kA2[p] = pair_of (r.kA2, p);
		wet[p] = pair_of (r.wet, p);
		dry[p] = pair_of (r.dry, p);
		v0[p] = pair_of (r.v0, p);
		v1[p] = pair_of (r.v1, p);
		out[p] = pair_of (r.z, p);
	}
	for (int t = t0; t < t1; ++t) {
		quad x[pairs];
		x[0] = __builtin_shuffle (quad {double (a[t]), double (b[t]), 0.0, 0.0}, out[0], quad_index {0, 1, 4, 5});
#pragma GCC unroll 3
		for (int p = 1; p < pairs; ++p) x[p] = __builtin_shuffle (out[p - 1], out[p], quad_index {2, 3, 4, 5});
#pragma GCC unroll 3
		for (int p = 0; p < pairs; ++p) {
			const quad y = k0[p] * x[p] + v0[p];
			v0[p] = v1[p] + k1[p] * x[p] + kA1[p] * y;
			v1[p] = k2[p] * x[p] + kA2[p] * y;
			const quad_f o = __builtin_convertvector (wet[p] * y + dry[p] * x[p], quad_f);
			out[p] = __builtin_convertvector (o, quad);
		}
		oa[t - (chain - 1)] = float (out[pairs - 1][2]);
		ob[t - (chain - 1)] = float (out[pairs - 1][3]);
	}
	for (int p = 0; p < pairs; ++p) {
		unpair (r.v0, p, v0[p]);
		unpair (r.v1, p, v1[p]);
		unpair (r.z, p, out[p]);
	}
}

void chain_full_plain (Chain& r, const float* a, const float* b, float* oa, float* ob, int t0, int t1)
{
	for (int t = t0; t < t1; ++t) chain_step<true> (r, a, b, oa, ob, t1, t);
}

void run_chain (Section* band, const float* a, const float* b, float* oa, float* ob, int len, bool stereo)
{
	Chain r;
	for (int k = 0; k < chain; ++k) {
		const Section& s = band[k];
		r.k0[k] = lanes {s.b0, s.b0};
		r.k1[k] = lanes {s.b1, s.b1};
		r.k2[k] = lanes {s.b2, s.b2};
		r.kA1[k] = lanes {s.A1, s.A1};
		r.kA2[k] = lanes {s.A2, s.A2};
		const double wet = k == HP ? 0.5 * s.wet : s.wet;
		r.wet[k] = lanes {wet, wet};
		r.dry[k] = lanes {s.dry, s.dry};
		r.v0[k] = lanes {s.s[0][0], s.s[1][0]};
		r.v1[k] = lanes {s.s[0][1], s.s[1][1]};
		r.z[k] = lanes {0.0, 0.0};
	}
	const int full_from = std::min (chain - 1, len + chain - 1), full_to = std::max (full_from, len);
	int t = 0;
	for (; t < full_from; ++t) chain_step<false> (r, a, b, oa, ob, len, t);
	if (full_to > full_from) {
		const bool avx = avx_loops ();
		(avx ? chain_full_avx : chain_full_plain) (r, a, b, oa, ob, full_from, full_to);
		t = full_to;
	}
	for (; t < len + chain - 1; ++t) chain_step<false> (r, a, b, oa, ob, len, t);
	for (int k = 0; k < chain; ++k) {
		Section& s = band[k];
		s.s[0][0] = r.v0[k][0];
		s.s[0][1] = r.v1[k][0];
		if (stereo) {
			s.s[1][0] = r.v0[k][1];
			s.s[1][1] = r.v1[k][1];
		}
	}
}

inline float clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	ConsoleEq* e = static_cast<ConsoleEq*> (h);
	float* inL = e->slots.p[16];
	float* inR = e->slots.p[17];
	float* outL = e->slots.p[18];
	float* outR = e->slots.p[19];
	if (!inL || !outL) return;
	const bool stereo = inR && outR;

	// 1. targets
	const int gain_port[4] = {8, 10, 12, 14};
	const int freq_port[4] = {7, 9, 11, 13};
	for (int b = 0; b < 4; ++b) {
		Section& s = e->band[b];
		const float g = clamp01 (control (e->slots, ports, gain_port[b]));
		const float f = clamp01 (control (e->slots, ports, freq_port[b]));
		if (g != s.target_gain || f != s.target_frequency) {
			s.target_gain = g;
			s.target_frequency = f;
			s.countdown = 6000;
			if (b == HiMid) s.quality = 0.5 + 0.0111111 * g * g;
		}
	}
	{
		const float lp = clamp01 (control (e->slots, ports, 6));
		const float hp = clamp01 (control (e->slots, ports, 5));
		if (lp != e->band[LP].target_frequency) {
			e->band[LP].target_frequency = lp;
			e->band[LP].countdown = 6000;
		}
		if (hp != e->band[HP].target_frequency) {
			e->band[HP].target_frequency = hp;
			e->band[HP].countdown = 6000;
		}
	}
	// 2. switches
	const bool present = control (e->slots, ports, 15) > 0.5f;
	const bool eq_on = present && control (e->slots, ports, 1) > 0.5f;
	const bool filt_on = present && control (e->slots, ports, 2) > 0.5f;
	for (int b = 0; b < 4; ++b) e->band[b].set_wet_target (eq_on);
	e->band[LP].set_wet_target (filt_on);
	e->band[HP].set_wet_target (filt_on);

	// Runs from tick to tick; within a run the six sections process it
	// skewed (run_chain), with exactly the per-sample arithmetic of a
	// sample-by-sample chain.
	const int chans = stereo ? 2 : 1;
	float buf[2][256];
	for (unsigned long i = 0; i < n;) {
		if ((e->counter & e->mask) == 0) {
			for (int b = 0; b < NumBands; ++b) {
				Section& s = e->band[b];
				s.follow_wet ();
				smooth (s.gain, s.target_gain);
				smooth (s.frequency, s.target_frequency);
				if (s.countdown > 0) {
					redesign (e, b);
					s.countdown -= 32;
				}
				s.countdown += 1;
			}
		}
		const unsigned long to_tick = (e->mask + 1) - (e->counter & e->mask);
		const int len = int (std::min (n - i, to_tick));
		for (int c = 0; c < chans; ++c) {
			const float* in = (c == 0 ? inL : inR) + i;
			for (int k = 0; k < len; ++k) buf[c][k] = noise_at (uint32_t (i + k)) + finite_or_zero (in[k]);
		}
		if (chans == 1) std::memset (buf[1], 0, sizeof (float) * size_t (len));
		float discard[256];
		run_chain (e->band, buf[0], buf[1], outL + i, stereo ? outR + i : discard, len, stereo);
		e->counter += uint32_t (len);
		i += static_cast<unsigned long> (len);
	}
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (ConsoleEq* p)
{
	for (Section& s : p->band) s.keep_finite ();
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<ConsoleEq*> (h));
}

} // namespace

const ProcessorDef def_channel_eq = {
	9399, "plugin_channel_eq", "K7W EQ", ports, 20,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
