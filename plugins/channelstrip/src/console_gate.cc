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

// (the helpers taking and giving these vectors are always inlined, so no call
// passes one in registers whose width the two builds of the stretch differ on)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float floats4 __attribute__ ((vector_size (16)));

// The largest of v[from] to v[to - 1] and m (all of them finite and not
// negative, so the order they are taken in does not matter), four at a time.
__attribute__ ((always_inline)) inline float largest (const float* v, unsigned long from, unsigned long to, float m)
{
	unsigned long j = from;
	if (to - from >= 8) {
		floats4 a = {m, m, m, m}, b = a;
		for (; j + 8 <= to; j += 8) {
			floats4 x, y;
			std::memcpy (&x, v + j, sizeof x);
			std::memcpy (&y, v + j + 4, sizeof y);
			a = a < x ? x : a;
			b = b < y ? y : b;
		}
		a = a < b ? b : a;
		m = std::max (std::max (a[0], a[1]), std::max (a[2], a[3]));
	}
	for (; j < to; ++j) m = std::max (v[j], m);
	return m;
}

// One stretch of C channels (0, 1 or 2), every setting and side-chain
// coefficient holding over it, each sample the arithmetic of one sample loop
// in the same order: first the input with its dither, the lookahead and the
// side-chain filters over the stretch, both channels' filters side by side;
// then the detector, the one serial chain; then the meters, whose held
// maxima (each falling at its own meter ticks) are taken over the stretch
// apart from the chain; then the outputs.
template <int C>
__attribute__ ((always_inline)) inline void stretch (Gate* g, float* const ins[2], float* const outs[2], unsigned long i0,
                                                     unsigned long m, uint32_t e0, Detector& D, float fall_in,
                                                     float fall_red)
{
	constexpr unsigned long stretch_max = 128;
	float x[2][stretch_max], delayed[2][stretch_max], s[2][stretch_max], pk[stretch_max], sq[stretch_max];
	float gain[stretch_max];
	const int L = g->L;
	float (*const la)[2] = g->la;
	const double sc_wet = g->sc_wet, sc_dry = g->sc_dry;
	if (C == 0)
		for (unsigned long j = 0; j < m; ++j) {
			pk[j] = 1e-12f;
			sq[j] = 1e-12f;
		}
	// Section::process on each channel's filter (its first state pair), the
	// channels' recursions side by side, a lane each (a channel that is not
	// there runs on silence in its lane)
	lanes b0 = {0, 0}, b1 = b0, b2 = b0, A1 = b0, A2 = b0, s0 = b0, s1 = b0;
	for (int c = 0; c < C; ++c) {
		const Section& f = g->sc[c];
		b0[c] = f.b0, b1[c] = f.b1, b2[c] = f.b2, A1[c] = f.A1, A2[c] = f.A2;
		s0[c] = f.s[0][0], s1[c] = f.s[0][1];
	}
	if (C > 0)
		for (unsigned long j = 0; j < m; ++j) {
			const unsigned long i = i0 + j;
			const uint32_t e = (e0 + uint32_t (j)) & 2047u;
			const float nz = noise_at (uint32_t (i));
			const float x0 = finite_or_zero (ins[0][i]) + nz;
			const float x1 = C == 2 ? finite_or_zero (ins[1][i]) + nz : 0.0f;
			x[0][j] = x0;
			if (C == 2) x[1][j] = x1;
			if (L > 0) {
				delayed[0][j] = la[e][0];
				if (C == 2) delayed[1][j] = la[e][1];
				la[(e + L) & 2047][0] = x0;
				if (C == 2) la[(e + L) & 2047][1] = x1;
			} else {
				delayed[0][j] = x0;
				if (C == 2) delayed[1][j] = x1;
				la[e][0] = x0;
				if (C == 2) la[e][1] = x1;
			}
			const lanes xx = {double (x0), double (x1)};
			const lanes y = b0 * xx + s0;
			s0 = s1 + b1 * xx + A1 * y;
			s1 = b2 * xx + A2 * y;
			const float sc0 = float (sc_wet * y[0] + sc_dry * x0);
			s[0][j] = sc0;
			if (C == 2) {
				const float sc1 = float (sc_wet * y[1] + sc_dry * x1);
				s[1][j] = sc1;
				pk[j] = std::max (std::max (0.0f, std::fabs (x0)), std::fabs (x1));
				sq[j] = std::max (std::max (0.0f, sc0 * sc0), sc1 * sc1);
			} else {
				pk[j] = std::max (0.0f, std::fabs (x0));
				sq[j] = std::max (0.0f, sc0 * sc0);
			}
		}
	for (int c = 0; c < C; ++c) {
		g->sc[c].s[0][0] = s0[c];
		g->sc[c].s[0][1] = s1[c];
	}
	const double active_wet = g->active_wet, active_dry = g->active_dry;
	{
		const float Ca = g->Ca, Cr = g->Cr, Cd = g->Cd, Hf = g->Hf;
		const float T = g->T, Dp = g->Dp, Hy = g->Hy, o = g->o, r1 = g->r1, kq = g->kq;
		const double gate_w = g->gate_w, exp_w = g->exp_w;
		// the side chain's level first, how far below the threshold it lies at
		// each sample
		float P = D.P, Sg = D.Sg, Hd = D.Hd, O = D.O, Ag = D.Ag, Ae = D.Ae, Ar = D.Ar;
		float below[stretch_max];
		for (unsigned long j = 0; j < m; ++j) {
			P = std::max (sq[j], Cd * P + 1e-12f);
			below[j] = T - 0.5f * bits_log2 (P);
		}
		// then the gain: one sample's step of the detector (inlined: a call a
		// sample would spill the detector's state around it)
		auto step = [&] (float b) __attribute__ ((always_inline)) {
			Sg = b < 0.0f ? Dp : (b > Hy ? 0.0f : Sg);
			Hd = std::max (Hf * Sg, Cr * Hd + 1e-12f);
			O = std::min (std::min (Dp, Hd), std::max (Sg, O));
			Ag = Ca * Ag + (1.0f - Ca) * (Dp - O) + 1e-12f;
			const float qk = std::max (o + b, 0.0f);
			const float qq = qk * qk * kq;
			const float lk = std::max (o, b) * r1;
			Ae = std::min (Dp, Ca * Ae + (1.0f - Ca) * std::min (qq, lk) + 1e-12f);
			Ar = std::min (Ae, Cr * Ar + (1.0f - Cr) * Ae + 1e-12f);
			return bits_exp2_neg (float (Ag * gate_w + Ar * exp_w));
		};
		// Open and steady: with the level above the threshold and its knee
		// all through the stretch, a step does not depend on how far above
		// (the gate stays open, the expander's curve gives nothing); a
		// detector that one such step leaves as it was stays so, and so does
		// its gain, over the whole stretch.
		bool above = m > 0;
		for (unsigned long j = 0; j < m; ++j) above = above && below[j] <= -o;
		if (above) {
			const float was[6] = {Sg, Hd, O, Ag, Ae, Ar};
			const float u = step (below[0]);
			above = was[0] == Sg && was[1] == Hd && was[2] == O && was[3] == Ag && was[4] == Ae && was[5] == Ar;
			if (above)
				for (unsigned long j = 0; j < m; ++j) gain[j] = u;
			else {
				gain[0] = u;
				for (unsigned long j = 1; j < m; ++j) gain[j] = step (below[j]);
			}
		} else
			for (unsigned long j = 0; j < m; ++j) gain[j] = step (below[j]);
		D.P = P, D.Sg = Sg, D.Hd = Hd, D.O = O, D.Ag = Ag, D.Ae = Ae, D.Ar = Ar;
	}
	{
		// what the reduction meter takes of each sample's gain
		float red[stretch_max];
		for (unsigned long j = 0; j < m; ++j) red[j] = float (active_dry + active_wet * gain[j]);
		float Mi = D.Mi, Mr = D.Mr;
		uint32_t meter_count = D.meter_count;
		const uint32_t meter_len = g->meter_len;
		for (unsigned long j = 0; j < m;) {
			// the samples up to the next meter tick, which falls before its sample is taken
			if (++meter_count >= meter_len) {
				meter_count = 0;
				Mi = Mi * fall_in + 1e-12f;
				Mr = Mr * fall_red + 1e-12f;
			}
			const unsigned long to = std::min<unsigned long> (m, j + (meter_len - meter_count));
			Mi = largest (pk, j, to, Mi);
			Mr = largest (red, j, to, Mr);
			meter_count += uint32_t (to - j - 1);
			j = to;
		}
		D.Mi = Mi, D.Mr = Mr, D.meter_count = meter_count;
	}
	const double listen_w = g->listen_w, nolisten_w = g->nolisten_w;
	for (int c = 0; c < C; ++c) {
		float* out = outs[c];
		if (!out) continue;
		for (unsigned long j = 0; j < m; ++j)
			out[i0 + j] = float (active_wet * (nolisten_w * delayed[c][j] * gain[j] + listen_w * s[c][j]) + active_dry * x[c][j]);
	}
}

template <int C>
__attribute__ ((target ("avx"))) void stretch_avx (Gate* g, float* const ins[2], float* const outs[2], unsigned long i0,
                                                   unsigned long m, uint32_t e0, Detector& D, float fall_in, float fall_red)
{
	stretch<C> (g, ins, outs, i0, m, e0, D, fall_in, fall_red);
}

template <int C>
void stretch_plain (Gate* g, float* const ins[2], float* const outs[2], unsigned long i0, unsigned long m, uint32_t e0,
                    Detector& D, float fall_in, float fall_red)
{
	stretch<C> (g, ins, outs, i0, m, e0, D, fall_in, fall_red);
}

template <int C>
void run_stretch (Gate* g, float* const ins[2], float* const outs[2], unsigned long i0, unsigned long m, uint32_t e0,
                  Detector& D, float fall_in, float fall_red)
{
	(avx_loops () ? stretch_avx<C> : stretch_plain<C>) (g, ins, outs, i0, m, e0, D, fall_in, fall_red);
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
