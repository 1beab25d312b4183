// Console compressor: stereo-linked feed-forward compressor working in log2
// units, one or three attack/release paths, optional lookahead.
#include "miltrave.h"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int toggled1 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1;
constexpr int logmid = ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE;

#define COMP_COMMON_HEAD \
	{CtlOut, "miltrave12", 0, 0, 0}, \
	{CtlIn, "Compressor Enable", toggled0, 0, 0},

#define COMP_COMMON_MID \
	{CtlIn, "hidden", ranged | LADSPA_HINT_DEFAULT_0, -1, 1},

#define COMP_COMMON_TAIL(scdefault) \
	{CtlIn, "Makeup Gain", ranged | LADSPA_HINT_DEFAULT_MINIMUM, 0, 10}, \
	{CtlIn, "Ratio", logmid, 1, 100}, \
	{CtlIn, "Attack", logmid, 4, 100}, \
	{CtlIn, "Release", logmid, 5, 500}, \
	{CtlIn, "SC Filter Freq", ranged | LADSPA_HINT_LOGARITHMIC | scdefault, 100, 12000}, \
	{CtlIn, "hidden", toggled1, 0, 0}, \
	{CtlIn, "hidden", toggled1, 0, 0}, \
	{CtlOut, "latency", 0, 0, 0}, \
	{CtlOut, "meter", ranged | LADSPA_HINT_DEFAULT_0, 0, 1}, \
	{CtlOut, "redux", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, 0, 1}, \
	{AudioIn, "input", 0, 0, 0}, \
	{AudioIn, "input", 0, 0, 0}, \
	{AudioOut, "output", 0, 0, 0}, \
	{AudioOut, "output", 0, 0, 0},

const PortRecord ports_channel[] = {
	COMP_COMMON_HEAD
	{CtlIn, "Threshold", ranged | LADSPA_HINT_DEFAULT_0, -40, 0},
	COMP_COMMON_MID
	{CtlIn, "Mode", ranged | LADSPA_HINT_DEFAULT_0, 0, 2},
	COMP_COMMON_TAIL (LADSPA_HINT_DEFAULT_MINIMUM)
};

const PortRecord ports_master[] = {
	COMP_COMMON_HEAD
	{CtlIn, "Threshold", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, -20, 0},
	COMP_COMMON_MID
	{CtlIn, "hidden", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, 5, 5.1f},
	COMP_COMMON_TAIL (LADSPA_HINT_DEFAULT_MIDDLE)
};

struct Comp {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	Section sc[2];
	uint32_t la_mask;
	float la[512][2];
	float gain, step;
	double makeup;
	double meter;
	float held;
	float E, F;
	float Gf, Gm, Gs, Hm, Hs, J, P;
	const PortRecord* records;
	// the smoothed side-chain setting each section was last designed for (NaN: never)
	double designed_gain[2], designed_frequency[2];
};

LADSPA_Handle instantiate_with (unsigned long rate, const PortRecord* records)
{
	Comp* c = allocate_instance<Comp> (19);
	if (!c) return nullptr;
	c->records = records;
	c->fs = console_rate (rate);
	c->mask = update_mask_for (c->fs);
	for (Section& s : c->sc) {
		s.init (c->fs);
		s.type = HighShelf;
		s.wet = 0.0;
		s.dry = 1.0;
		s.pass_through ();
	}
	c->la_mask = c->fs < 67001.0 ? 255 : 511;
	for (int k = 0; k < 2; ++k) c->designed_gain[k] = c->designed_frequency[k] = NAN;
	c->gain = 1.0f;
	c->held = 1.0f;
	return c;
}

LADSPA_Handle instantiate_channel (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_with (rate, ports_channel); }
LADSPA_Handle instantiate_master (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_with (rate, ports_master); }

void activate (LADSPA_Handle) {}

inline void set_out (float* p, float v)
{
	if (p) *p = v;
}

// The gain law of a block, from the settings.
struct Law {
	float T, l, k, o, m, Da, Dm, Ds, Ra, Rm, Rs, wm, ws, hold;
	bool engaged, lookahead;
};

// The detector, the gain and the meters.
struct State {
	float E, F, Gf, Gm, Gs, Hm, Hs, J, P;
	float gain, step, held;
	double makeup, meter;
};

// One stretch of C channels (0, 1 or 2) between two settings updates, each
// sample the arithmetic of one sample loop in the same order: first the input
// with its dither, the lookahead and the side-chain filters over the stretch;
// then the detector and the gain, the one serial chain;
// then the outputs.
template <int C>
void run_stretch (Comp* c, float* const ins[2], float* const outs[2], unsigned long i0, unsigned long len, uint32_t counter,
                  const Law& w, State& st)
{
	constexpr unsigned long stretch_max = 256;
	float x[2][stretch_max], delayed[2][stretch_max], level[stretch_max], side[stretch_max], gains[stretch_max];
	const uint32_t la_mask = c->la_mask;
	float (*const la)[2] = c->la;
	for (unsigned long j = 0; j < len; ++j) level[j] = side[j] = 0.0f;
	// Section::process on each channel's section (its first state pair), the
	// channels' recursions side by side
	double b0[2], b1[2], b2[2], A1[2], A2[2], wet[2], dry[2], s0[2], s1[2];
	for (int ch = 0; ch < C; ++ch) {
		const Section& s = c->sc[ch];
		b0[ch] = s.b0, b1[ch] = s.b1, b2[ch] = s.b2, A1[ch] = s.A1, A2[ch] = s.A2, wet[ch] = s.wet, dry[ch] = s.dry;
		s0[ch] = s.s[0][0], s1[ch] = s.s[0][1];
	}
	for (unsigned long j = 0; j < len; ++j) {
		const unsigned long i = i0 + j;
		const uint32_t slot = (counter + uint32_t (j)) & la_mask;
#pragma GCC unroll 2
		for (int ch = 0; ch < C; ++ch) {
			const float xc = noise_at (uint32_t (i)) + finite_or_zero (ins[ch][i]);
			delayed[ch][j] = la[slot][ch];
			la[slot][ch] = xc;
			x[ch][j] = xc;
			const double xd = xc;
			const double yd = b0[ch] * xd + s0[ch];
			s0[ch] = s1[ch] + b1[ch] * xd + A1[ch] * yd;
			s1[ch] = b2[ch] * xd + A2[ch] * yd;
			const float y = float (0.316 * (wet[ch] * yd + dry[ch] * xd));
			level[j] = std::max (level[j], std::max (xc * xc, y * y));
			side[j] = std::max (side[j], y * y);
		}
	}
	for (int ch = 0; ch < C; ++ch) {
		c->sc[ch].s[0][0] = s0[ch];
		c->sc[ch].s[0][1] = s1[ch];
	}
	{
		float E = st.E, F = st.F, Gf = st.Gf, Gm = st.Gm, Gs = st.Gs, Hm = st.Hm, Hs = st.Hs, J = st.J, P = st.P;
		float gain = st.gain, step = st.step, held = st.held;
		double meter = st.meter;
		for (unsigned long j = 0; j < len; ++j) {
			if (C > 0) F = std::max (F, side[j]);
			F = std::min (F, 10.0f);
			if (((counter + uint32_t (j)) & 3) == 0) {
				E = std::max (F, w.Da * E);
				const float L0 = 0.5f * bits_log2 (std::max (E, 1e-30f)) - w.T;
				const float q = std::max (L0, 1e-12f);
				const float G = std::min (std::min (q * q * w.k, w.l * std::max (w.o, L0 - w.o)), w.m);
				Gf = w.Da * Gf + (1.0f - w.Da) * G;
				Gm = w.Dm * Gm + w.wm * G;
				Gs = w.Ds * Gs + w.ws * G;
				Hm = std::max (Gm, w.Rm * Hm);
				Hs = std::max (Gs, w.Rs * Hs);
				J = std::max ((Gf > P ? w.hold * Gf : Gf), w.Ra * J);
				P = std::min (J, std::max (Gf, P));
				const float red = std::max (Hs, std::max (Hm, P));
				const float g = bits_exp2_neg (red);
				step = (g - gain) * 0.25f;
				if (w.engaged && g < held) held = g;
				F = 1e-12f;
			}
			gains[j] = gain;
			gain += step;
			meter += (level[j] - meter) * 6.94420e-5;
		}
		st.E = E, st.F = F, st.Gf = Gf, st.Gm = Gm, st.Gs = Gs, st.Hm = Hm, st.Hs = Hs, st.J = J, st.P = P;
		st.gain = gain, st.step = step, st.held = held, st.meter = meter;
	}
	const double makeup = st.makeup;
	for (int ch = 0; ch < C; ++ch) {
		float* out = outs[ch];
		if (!out) continue;
		if (!w.engaged)
			for (unsigned long j = 0; j < len; ++j) out[i0 + j] = ins[ch][i0 + j];
		else {
			const float* from = w.lookahead ? delayed[ch] : x[ch];
			for (unsigned long j = 0; j < len; ++j) out[i0 + j] = float (from[j] * gains[j] * makeup);
		}
	}
}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Comp* c = static_cast<Comp*> (h);
	const PortRecord* R = c->records;
	const PortSlots& S = c->slots;
	float* inL = S.p[15];
	float* inR = S.p[16];
	float* outL = S.p[17];
	float* outR = S.p[18];

	if (!(control (S, R, 11) > 0.5f)) {
		c->E = c->Gf = c->Gm = c->Gs = c->Hm = c->Hs = c->J = c->P = 0.0f;
		c->step = 0.0f;
		c->gain = 1.0f;
		c->held = 1.0f;
		c->meter = 0.0;
		set_out (S.p[13], 0.0f);
		set_out (S.p[14], 1.0f);
		set_out (S.p[12], 0.0f);
		std::memset (c->la, 0, sizeof (c->la));
		// The host runs the compressor in place; a host with separate buffers
		// gets the input passed through.
		if (inL && outL && inL != outL) std::memcpy (outL, inL, n * sizeof (float));
		if (inR && outR && inR != outR) std::memcpy (outR, inR, n * sizeof (float));
		return;
	}

	const double threshold = control (S, R, 2);
	int mode = int (control (S, R, 4));
	double ratio = control (S, R, 6);
	double attack = control (S, R, 7);
	double release = control (S, R, 8);
	const double makeup_db = control (S, R, 5);
	const double sc_freq = control (S, R, 9);
	const bool la_port = control (S, R, 10) > 0.5f;

	bool three = false, lookahead = false;
	float o, m;
	switch (mode) {
	case 0:
		o = 0.1660964f; m = 1.660964f;
		ratio = ratio * 0.02 + 1.05;
		release = release * 0.2 + 4.0;
		break;
	case 1:
		three = true; o = 0.4982892f; m = 4.650699f;
		break;
	case 2:
		lookahead = la_port; o = 0.1660964f; m = 4.650699f;
		ratio = ratio + 10.0;
		attack = attack * 0.1 + 0.05;
		break;
	case 3: case 4: case 5:
		three = true; o = 0.9965784f; m = 4.650699f;
		release = release * 0.2 + 4.0;
		break;
	default:
		lookahead = la_port; o = 0.830482f; m = 1.1626748f;
		break;
	}
	const float T = float ((threshold - 2.4) * 0.166096404);
	const float l = ratio > 0.0 ? float (1.0 - 1.0 / ratio) : 0.0f;
	const float k = l / (4.0f * o);
	const double fs = c->fs;
	float Da = 0, Dm = 0, Ds = 0, Ra = 0, Rm = 0, Rs = 0;
	if (attack > 0.0) {
		Da = float (std::exp (-1.0 / (fs * 2.5e-4 * attack)));
		Ra = float (std::exp (-1.0 / (fs * 2.5e-4 * release)));
		if (three) {
			Dm = float (std::exp (-1.0 / (fs * 7.5e-4 * attack)));
			Ds = float (std::exp (-1.0 / (fs * 0.00225 * attack)));
			Rm = float (std::exp (-1.0 / (fs * 7.5e-4 * release)));
			Rs = float (std::exp (-1.0 / (fs * 0.00225 * release)));
		}
	}
	const float wm = three ? 1.0f - Dm : 1e-12f;
	const float ws = three ? 1.0f - Ds : 1e-12f;
	const float hold = three ? 1.4125376f : 2.781828f;
	const double makeup_target = std::pow (10.0, makeup_db / 20.0);
	const bool engaged = control (S, R, 1) > 0.5f && inL;
	const int chans = (inL && inR) ? 2 : (inL ? 1 : 0);
	float* const ins[2] = {inL, inR};
	float* const outs[2] = {outL, outR};
	const Law law = {T, l, k, o, m, Da, Dm, Ds, Ra, Rm, Rs, wm, ws, hold, engaged, lookahead};

	// The detector and the gain live in locals for the block: a store to an
	// output buffer may alias any float of the instance, which would make the
	// compiler reload every one of them after each sample.
	State st = {c->E, c->F, c->Gf, c->Gm, c->Gs, c->Hm, c->Hs, c->J, c->P, c->gain, c->step, c->held, c->makeup, c->meter};
	uint32_t counter = c->counter;
	const uint32_t mask = c->mask;
	// The block runs in stretches between two settings updates, over which the
	// side-chain filters and the makeup hold.
	for (unsigned long i0 = 0; i0 < n;) {
		if ((counter & mask) == 0) {
			smooth (st.makeup, makeup_target);
			st.held = 0.9856f * st.held + 0.0144f;
			if (inL) {
				for (int k = 0; k < 2; ++k) {
					Section& s = c->sc[k];
					s.wet = 0.95 * s.wet + 0.05;
					s.dry = 0.95 * s.dry + 1e-12;
					smooth (s.gain, sc_freq / 400.0 + 10.0);
					smooth (s.frequency, sc_freq);
					// a setting at rest designs the same coefficients again
					if (s.gain != c->designed_gain[k] || s.frequency != c->designed_frequency[k]) {
						design_general (s);
						c->designed_gain[k] = s.gain;
						c->designed_frequency[k] = s.frequency;
					}
				}
			}
		}
		const unsigned long len = std::min<unsigned long> (n - i0, mask + 1 - (counter & mask));
		switch (chans) {
		case 2: run_stretch<2> (c, ins, outs, i0, len, counter, law, st); break;
		case 1: run_stretch<1> (c, ins, outs, i0, len, counter, law, st); break;
		default: run_stretch<0> (c, ins, outs, i0, len, counter, law, st); break;
		}
		counter += uint32_t (len);
		i0 += len;
	}
	float E = st.E, F = st.F, Gf = st.Gf, Gm = st.Gm, Gs = st.Gs, Hm = st.Hm, Hs = st.Hs, J = st.J, P = st.P;
	float gain = st.gain, step = st.step, held = st.held;
	double makeup = st.makeup, meter = st.meter;
	c->E = E; c->F = F; c->Gf = Gf; c->Gm = Gm; c->Gs = Gs; c->Hm = Hm; c->Hs = Hs; c->J = J; c->P = P;
	c->gain = gain; c->step = step; c->held = held;
	c->makeup = makeup; c->meter = meter;
	c->counter = counter;
	set_out (S.p[13], float (std::sqrt (2.0 * std::max (c->meter, 0.0))));
	set_out (S.p[14], engaged ? c->held : 1.0f);
	set_out (S.p[12], (engaged && lookahead) ? float (c->la_mask + 1) : 0.0f);
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Comp* p)
{
	for (int k = 0; k < 2; ++k) {
		Section& s = p->sc[k];
		const bool designed = s.coefficients_finite ();
		s.keep_finite ();
		// a section put back to pass-through is designed again on the next update
		if (!designed) p->designed_gain[k] = p->designed_frequency[k] = NAN;
	}
	keep_finite (p->gain, 1.0f);
	keep_finite (p->held, 1.0f);
	keep_finite (p->step);
	keep_finite (p->makeup, 1.0);
	keep_finite (p->meter);
	for (float* v : {&p->E, &p->F, &p->Gf, &p->Gm, &p->Gs, &p->Hm, &p->Hs, &p->J, &p->P}) keep_finite (*v);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Comp*> (h));
}

} // namespace

const ProcessorDef def_comp_channel = {
	9380, "plugin_console_comp", "Comp", ports_channel, 19,
	instantiate_channel, connect_port, activate, run, nullptr, cleanup_free,
};
const ProcessorDef def_comp_bus = {
	9381, "plugin_console_comp", "Comp", ports_channel, 19,
	instantiate_channel, connect_port, activate, run, nullptr, cleanup_free,
};
const ProcessorDef def_comp_master = {
	9382, "plugin_console_comp", "Comp", ports_master, 19,
	instantiate_master, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
