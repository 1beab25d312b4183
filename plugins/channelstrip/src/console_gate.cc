// Console gate with hysteresis and hold, cross-faded into a soft-knee
// downward expander; band-pass side chain and 5 ms lookahead in gate mode.
#include "miltrave.h"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int toggled1 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1;
constexpr int logmid = ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE;

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Gate Enable", toggled0, 0, 0},
	{CtlIn, "Expander", toggled0, 0, 0},
	{CtlIn, "Expander Ratio", logmid, 1, 6},
	{CtlIn, "Expander Knee", ranged | LADSPA_HINT_DEFAULT_MINIMUM, 1, 20},
	{CtlIn, "Threshold", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -60, 0},
	{CtlIn, "Depth", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 1, 60},
	{CtlIn, "Gate hysteresis", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 12},
	{CtlIn, "Gate hold", ranged | LADSPA_HINT_DEFAULT_LOW, 10, 1500},
	{CtlIn, "Attack", logmid, 0.2f, 10},
	{CtlIn, "Release", logmid, 2, 1500},
	{CtlIn, "hidden", toggled0, 0, 0},
	{CtlIn, "SC Filter Enable", toggled0, 0, 0},
	{CtlIn, "SC Filter Freq", ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_LOW, 80, 8000},
	{CtlIn, "hidden", toggled1, 0, 0},
	{CtlIn, "hidden", toggled1, 0, 0},
	{CtlOut, "latency", 0, 0, 0},
	{CtlOut, "meter", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{CtlOut, "redux", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, 0, 1},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

struct Gate {
	PortSlots slots;
	double fs;
	double host_fs;
	uint32_t tick_mask;
	uint32_t meter_len;
	uint32_t meter_count;
	Section sc[2];
	float la[2048][2];
	uint32_t e;
	int L;
	float Ca, Cr, Cd, Hf;
	float T, Dp, Hy, o, r1, kq;
	double active_wet, active_dry, gate_w, exp_w, listen_w, nolisten_w;
	double sc_freq, sc_q, sc_wet, sc_dry;
	float Mi, Mr;
	float P, S, Hd, O, Ag, Ae, Ar;
	// the controls the time constants were made from, and the smoothed side-chain
	// setting its filters were designed for (NaN: none yet)
	double tc_for[3];
	double designed_freq, designed_q;
};

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Gate* g = allocate_instance<Gate> (23);
	if (!g) return nullptr;
	g->host_fs = double (rate);
	g->fs = console_rate (rate);
	const bool low = g->fs < 64001.0;
	g->tick_mask = low ? 63 : 127;
	g->meter_len = low ? 1024 : 1920;
	for (Section& s : g->sc) {
		s.init (g->fs);
		s.type = BandPass;
		s.frequency = 1000.0;
		s.quality = 1.0;
		design_general (s);
	}
	g->sc_freq = 1000.0;
	g->sc_q = 1.0;
	g->sc_dry = 1.0;
	g->active_dry = 1.0;
	g->nolisten_w = 1.0;
	g->gate_w = 1.0;
	g->Cd = float (std::exp (-1.0 / (20.0 * 0.001 * g->fs + 1e-24)));
	g->tc_for[0] = g->tc_for[1] = g->tc_for[2] = NAN;
	g->designed_freq = g->designed_q = NAN;
	return g;
}

void activate (LADSPA_Handle) {}

void update_parameters (Gate* g)
{
	const PortSlots& S = g->slots;
	const double fs = g->fs;
	const bool expander = control (S, ports, 2) > 0.5f;
	const double active = (control (S, ports, 15) > 0.5f && S.p[19] && control (S, ports, 1) > 0.5f) ? 1.0 : 0.0;
	g->L = (!expander && control (S, ports, 14) > 0.5f) ? std::min (int (0.005 * fs), 2047) : 0;
	const double attack = control (S, ports, 9);
	const double release = control (S, ports, 10);
	const double hold = control (S, ports, 8);
	// the time constants change only with their controls (Cd with the rate only)
	if (attack != g->tc_for[0] || release != g->tc_for[1] || hold != g->tc_for[2]) {
		g->Ca = float (std::exp (-1.0 / (attack * 0.001 * fs + 1e-24)));
		g->Cr = float (std::exp (-1.0 / (release * 0.001 * fs + 1e-24)));
		const double H = hold * 0.001 * fs;
		const double Rl = release * 0.001 * fs;
		g->Hf = float (std::exp (H / (0.02 * H + 1e-24 + Rl)));
		g->tc_for[0] = attack;
		g->tc_for[1] = release;
		g->tc_for[2] = hold;
	}
	g->T = float (control (S, ports, 5) * 0.166096404);
	double depth = control (S, ports, 6) * 0.166096404;
	if (expander) depth *= 0.25;
	g->Dp = float (depth);
	g->Hy = float (control (S, ports, 7) * 0.166096404);
	const double knee = control (S, ports, 4);
	g->o = float (knee > 0.1 ? knee * 0.166096404 : 0.0166096404);
	g->r1 = control (S, ports, 3) - 1.0f;
	g->kq = g->r1 / (4.0f * g->o);
	const float expv = control (S, ports, 2);
	smooth (g->gate_w, expv == 0.0f ? 1.0 : 0.0);
	smooth (g->exp_w, double (expv));
	smooth (g->active_wet, active);
	smooth (g->active_dry, 1.0 - active);
	const double listen = control (S, ports, 11);
	smooth (g->listen_w, listen);
	smooth (g->nolisten_w, 1.0 - listen);
	g->sc_freq = 0.05 * control (S, ports, 13) + 0.95 * g->sc_freq + 1e-12;
	g->sc_q = 0.95 * g->sc_q + 0.025 + 1e-12;
	const double scon = control (S, ports, 12) > 0.5f ? 1.0 : 0.0;
	smooth (g->sc_wet, scon);
	smooth (g->sc_dry, 1.0 - scon);
	// a side-chain setting at rest designs the same coefficients again
	if (g->sc_freq != g->designed_freq || g->sc_q != g->designed_q) {
		for (Section& s : g->sc) {
			s.frequency = g->sc_freq;
			s.quality = g->sc_q;
			s.gain = 0.0;
			design_general (s);
		}
		g->designed_freq = g->sc_freq;
		g->designed_q = g->sc_q;
	}
}

// Nothing that is not finite stays in the side-chain filters, the detector or a
// smoothed setting past the block it came in (the lookahead holds sanitised input).
void keep_state_finite (Gate* g)
{
	for (Section& s : g->sc) {
		const bool designed = s.coefficients_finite ();
		s.keep_finite ();
		// a filter put back to pass-through is designed again on the next update
		if (!designed) g->designed_freq = g->designed_q = NAN;
	}
	for (float* v : {&g->P, &g->S, &g->Hd, &g->O, &g->Ag, &g->Ae, &g->Ar, &g->Mi})
		keep_finite (*v);
	keep_finite (g->Mr, 1.0f);
	for (double* v : {&g->active_wet, &g->exp_w, &g->listen_w, &g->sc_wet}) keep_finite (*v);
	for (double* v : {&g->active_dry, &g->gate_w, &g->nolisten_w, &g->sc_dry, &g->sc_q}) keep_finite (*v, 1.0);
	keep_finite (g->sc_freq, 1000.0);
}

// What a stretch of the block carries from the side chain to the detector
// and from the detector to the output.
struct Detector {
	float P, Sg, Hd, O, Ag, Ae, Ar, Mi, Mr;
	uint32_t meter_count;
};

// One stretch of C channels (0, 1 or 2), every setting and side-chain
// coefficient holding over it, each sample the arithmetic of one sample loop
// in the same order: first the input with its dither, the lookahead and the
// side-chain filters over the stretch; then the detector,
// the one serial chain; then the outputs.
template <int C>
void run_stretch (Gate* g, float* const ins[2], float* const outs[2], unsigned long i0, unsigned long m, uint32_t e0,
                  Detector& D, float fall_in, float fall_red)
{
	constexpr unsigned long stretch_max = 128;
	float x[2][stretch_max], delayed[2][stretch_max], s[2][stretch_max], pk[stretch_max], sq[stretch_max];
	float gain[stretch_max];
	const int L = g->L;
	float (*const la)[2] = g->la;
	const double sc_wet = g->sc_wet, sc_dry = g->sc_dry;
	for (unsigned long j = 0; j < m; ++j) {
		pk[j] = C > 0 ? 0.0f : 1e-12f;
		sq[j] = C > 0 ? 0.0f : 1e-12f;
	}
	// Section::process on each channel's filter (its first state pair), the
	// channels' recursions side by side
	double b0[2], b1[2], b2[2], A1[2], A2[2], s0[2], s1[2];
	for (int c = 0; c < C; ++c) {
		const Section& f = g->sc[c];
		b0[c] = f.b0, b1[c] = f.b1, b2[c] = f.b2, A1[c] = f.A1, A2[c] = f.A2;
		s0[c] = f.s[0][0], s1[c] = f.s[0][1];
	}
	for (unsigned long j = 0; j < m; ++j) {
		const unsigned long i = i0 + j;
		const uint32_t e = (e0 + uint32_t (j)) & 2047u;
#pragma GCC unroll 2
		for (int c = 0; c < C; ++c) {
			const float xc = finite_or_zero (ins[c][i]) + noise_at (uint32_t (i));
			x[c][j] = xc;
			if (L > 0) {
				delayed[c][j] = la[e][c];
				la[(e + L) & 2047][c] = xc;
			} else {
				delayed[c][j] = xc;
				la[e][c] = xc;
			}
			const double y = b0[c] * double (xc) + s0[c];
			s0[c] = s1[c] + b1[c] * double (xc) + A1[c] * y;
			s1[c] = b2[c] * double (xc) + A2[c] * y;
			const float sc = float (sc_wet * y + sc_dry * xc);
			s[c][j] = sc;
			pk[j] = std::max (pk[j], std::fabs (xc));
			sq[j] = std::max (sq[j], sc * sc);
		}
	}
	for (int c = 0; c < C; ++c) {
		g->sc[c].s[0][0] = s0[c];
		g->sc[c].s[0][1] = s1[c];
	}
	{
		const float Ca = g->Ca, Cr = g->Cr, Cd = g->Cd, Hf = g->Hf;
		const float T = g->T, Dp = g->Dp, Hy = g->Hy, o = g->o, r1 = g->r1, kq = g->kq;
		const double gate_w = g->gate_w, exp_w = g->exp_w, active_wet = g->active_wet, active_dry = g->active_dry;
		float P = D.P, Sg = D.Sg, Hd = D.Hd, O = D.O, Ag = D.Ag, Ae = D.Ae, Ar = D.Ar, Mi = D.Mi, Mr = D.Mr;
		uint32_t meter_count = D.meter_count;
		const uint32_t meter_len = g->meter_len;
		for (unsigned long j = 0; j < m; ++j) {
			if (++meter_count >= meter_len) {
				meter_count = 0;
				Mi = Mi * fall_in + 1e-12f;
				Mr = Mr * fall_red + 1e-12f;
			}
			Mi = std::max (pk[j], Mi);
			P = std::max (sq[j], Cd * P + 1e-12f);
			const float b = T - 0.5f * bits_log2 (P);
			if (b < 0.0f)
				Sg = Dp;
			else if (b > Hy)
				Sg = 0.0f;
			Hd = std::max (Hf * Sg, Cr * Hd + 1e-12f);
			O = std::min (std::min (Dp, Hd), std::max (Sg, O));
			Ag = Ca * Ag + (1.0f - Ca) * (Dp - O) + 1e-12f;
			const float qk = std::max (o + b, 0.0f);
			const float qq = qk * qk * kq;
			const float lk = std::max (o, b) * r1;
			Ae = std::min (Dp, Ca * Ae + (1.0f - Ca) * std::min (qq, lk) + 1e-12f);
			Ar = std::min (Ae, Cr * Ar + (1.0f - Cr) * Ae + 1e-12f);
			const float u = bits_exp2_neg (float (Ag * gate_w + Ar * exp_w));
			gain[j] = u;
			Mr = std::max (Mr, float (active_dry + active_wet * u));
		}
		D = Detector {P, Sg, Hd, O, Ag, Ae, Ar, Mi, Mr, meter_count};
	}
	const double active_wet = g->active_wet, active_dry = g->active_dry, listen_w = g->listen_w,
	             nolisten_w = g->nolisten_w;
	for (int c = 0; c < C; ++c) {
		float* out = outs[c];
		if (!out) continue;
		for (unsigned long j = 0; j < m; ++j)
			out[i0 + j] = float (active_wet * (nolisten_w * delayed[c][j] * gain[j] + listen_w * s[c][j]) + active_dry * x[c][j]);
	}
}

void run (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Gate* g = static_cast<Gate*> (h);
	const PortSlots& S = g->slots;
	float* inL = S.p[19];
	float* inR = S.p[20];
	float* outL = S.p[21];
	float* outR = S.p[22];
	if (!(control (S, ports, 15) > 0.5f) && g->active_wet < 0.1) {
		if (S.p[17]) *S.p[17] = 0.0f;
		if (S.p[18]) *S.p[18] = 1.0f;
		if (S.p[16]) *S.p[16] = 0.0f;
		std::memset (g->la, 0, sizeof (g->la));
		if (inL && outL && inL != outL) std::memcpy (outL, inL, n * sizeof (float));
		if (inR && outR && inR != outR) std::memcpy (outR, inR, n * sizeof (float));
		return;
	}
	const int chans = inL ? (inR ? 2 : 1) : 0;
	float* const ins[2] = {inL, inR};
	float* const outs[2] = {outL, outR};
	const float fall_in = float (std::pow (10.0, -double (g->meter_len) / g->host_fs));
	const float fall_red = float (std::exp (-double (g->meter_len) / (0.1 * g->host_fs)));

	// The detector lives in locals for the block: a store to an output buffer or
	// to the lookahead may alias any float of the instance, which would make the
	// compiler reload every one of them after each sample.
	Detector D = {g->P, g->S, g->Hd, g->O, g->Ag, g->Ae, g->Ar, g->Mi, g->Mr, g->meter_count};
	uint32_t e = g->e;
	const uint32_t tick_mask = g->tick_mask;
	// The block runs in stretches between two settings updates, over which every
	// setting, weight and side-chain coefficient holds.
	for (unsigned long i0 = 0; i0 < n;) {
		if ((e & tick_mask) == 0) update_parameters (g);
		const unsigned long m = std::min<unsigned long> (n - i0, tick_mask + 1 - (e & tick_mask));
		switch (chans) {
		case 2: run_stretch<2> (g, ins, outs, i0, m, e, D, fall_in, fall_red); break;
		case 1: run_stretch<1> (g, ins, outs, i0, m, e, D, fall_in, fall_red); break;
		default: run_stretch<0> (g, ins, outs, i0, m, e, D, fall_in, fall_red); break;
		}
		e = (e + uint32_t (m)) & 2047u;
		i0 += m;
	}
	g->P = D.P; g->S = D.Sg; g->Hd = D.Hd; g->O = D.O; g->Ag = D.Ag; g->Ae = D.Ae; g->Ar = D.Ar; g->Mi = D.Mi; g->Mr = D.Mr;
	g->e = e;
	g->meter_count = D.meter_count;
	keep_state_finite (g);
	if (S.p[17]) *S.p[17] = g->Mi;
	if (S.p[18]) *S.p[18] = g->active_dry > 0.5 ? 1.0f : g->Mr;
	if (S.p[16]) *S.p[16] = (g->active_dry > 0.5 || g->listen_w > 0.5) ? 0.0f : float (g->L);
}

} // namespace

const ProcessorDef def_gate = {
	9385, "plugin_console_gate", "Gate", ports, 23,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
