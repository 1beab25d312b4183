// Denoiser: two-band downward expander built from first-order shelves with
// dynamically tuned corners.
#include "miltrave.h"

namespace miltrave {
namespace {

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Denoise Enable", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0, 0},
	{CtlIn, "Threshold", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -60, 0},
	{CtlIn, "Low Depth", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -18, 0},
	{CtlIn, "High Depth", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -18, 0},
	{CtlOut, "meterIn", ranged | LADSPA_HINT_DEFAULT_MINIMUM, -100, 6},
	{CtlOut, "reduxLo", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, -18, 0},
	{CtlOut, "reduxHi", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, -18, 0},
	{CtlIn, "hidden", ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_HIGH, 0.01f, 0.55f},
	{CtlIn, "Makeup", ranged | LADSPA_HINT_DEFAULT_0, 0, 20},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

// A channel that is not there runs on silence in its lane and stays silent.
// First-order section y = b0 x + s; s <- b1 x + a y, both channels at once.
struct FirstOrder {
	double b0, b1, a;
	lanes k0, k1, ka; // the coefficients in both lanes
	lanes s;          // the state, lane per channel
	void spread ()
	{
		k0 = lanes {b0, b0};
		k1 = lanes {b1, b1};
		ka = lanes {a, a};
	}
	inline lanes process (lanes x)
	{
		const lanes y = k0 * x + s;
		s = k1 * x + ka * y;
		return y;
	}
};

void high_shelf (FirstOrder& f, double v, double R)
{
	const double n = 1.0 / (v + 1.0);
	f.b0 = (R + v) * n;
	f.b1 = (v - R) * n;
	f.a = (1.0 - v) * n;
	f.spread ();
}
void high_shelf_scaled (FirstOrder& f, double v, double R)
{
	const double u = v * R, n = 1.0 / (u + 1.0);
	f.b0 = (u + R) * n;
	f.b1 = (u - R) * n;
	f.a = (1.0 - u) * n;
	f.spread ();
}
void low_shelf (FirstOrder& f, double v, double R)
{
	const double m = v * R, n = 1.0 / (v + 1.0);
	f.b0 = (m + 1.0) * n;
	f.b1 = (m - 1.0) * n;
	f.a = (1.0 - v) * n;
	f.spread ();
}
void low_shelf_scaled (FirstOrder& f, double v, double R)
{
	const double t = v / R, n = 1.0 / (t + 1.0);
	f.b0 = (v + 1.0) * n;
	f.b1 = (v - 1.0) * n;
	f.a = (1.0 - t) * n;
	f.spread ();
}

enum { DetA, DetB, AudLA, AudHA, DynDA, DynDB, DynLow, DynHigh, NumFilters };

struct Denoise {
	PortSlots slots;
	double fs;
	uint32_t param_mask, meter_mask, counter;
	int rr;
	double threshold, dL, dH, makeup, enable;
	double rL, rH; // the shelf ratios of the smoothed depths, 10^(depth/40)
	double meter_fall;
	double c;
	float last_tau;
	float last_makeup_port;
	double makeup_lin;
	bool makeup_set;
	FirstOrder f[NumFilters];
	lanes eA, eB, eDA, eDB; // detector energies, lane per channel
	double oL, oH, hL, hH, fL, fH;
	double peak;
	bool cleared;
};

void set_tau (Denoise* d, float tau)
{
	d->last_tau = tau;
	if (tau == 0.0f) tau = 0.2f;
	d->c = std::exp (-1.0 / std::max (double (tau) * d->fs, 1.0));
}

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Denoise* d = allocate_instance<Denoise> (14);
	if (!d) return nullptr;
	d->fs = rate > 0 ? double (rate) : 44100.0;
	d->param_mask = d->fs < 60001.0 ? 127 : 255;
	d->meter_mask = d->fs < 64001.0 ? 1023 : 2047;
	d->makeup = 1.0;
	d->makeup_lin = 1.0;
	d->enable = 1.0;
	d->hL = d->hH = 1.0;
	d->rL = d->rH = 1.0;
	d->meter_fall = std::pow (10.0, -double (d->meter_mask + 1) / d->fs);
	set_tau (d, 0.2f);
	for (FirstOrder& f : d->f) {
		f.b0 = 1.0;
		f.spread ();
	}
	return d;
}

void noop (LADSPA_Handle) {}

void clear_filters (Denoise* d)
{
	for (FirstOrder& f : d->f) f.s = lanes {0.0, 0.0};
	d->eA = d->eB = d->eDA = d->eDB = lanes {0.0, 0.0};
	d->oL = d->oH = 0.0;
}

inline float db_or_floor (double v) { return v <= 1e-6 ? -120.0f : float (20.0 * std::log10 (v)); }

// (the helpers taking and giving these vectors are always inlined, so no call
// passes one in registers whose width the two builds of the stretch differ on)
#pragma GCC diagnostic ignored "-Wpsabi"

// Two first-order sections side by side, both channels of each: the lanes
// are (first left, first right, second left, second right). With AVX one
// vector; without, two of two lanes (what a four-lane vector becomes there
// costs more than the two).
typedef double quad __attribute__ ((vector_size (32)));
struct quad_pair {
	lanes lo, hi;
};
#define ALWAYS_INLINE __attribute__ ((always_inline)) inline
ALWAYS_INLINE quad_pair operator+ (quad_pair a, quad_pair b) { return {a.lo + b.lo, a.hi + b.hi}; }
ALWAYS_INLINE quad_pair operator- (quad_pair a, quad_pair b) { return {a.lo - b.lo, a.hi - b.hi}; }
ALWAYS_INLINE quad_pair operator* (quad_pair a, quad_pair b) { return {a.lo * b.lo, a.hi * b.hi}; }
ALWAYS_INLINE quad_pair operator/ (quad_pair a, quad_pair b) { return {a.lo / b.lo, a.hi / b.hi}; }
ALWAYS_INLINE quad_pair operator* (double a, quad_pair b) { return {a * b.lo, a * b.hi}; }
ALWAYS_INLINE quad_pair operator+ (quad_pair a, double b) { return {a.lo + b, a.hi + b}; }
ALWAYS_INLINE quad_pair operator- (double a, quad_pair b) { return {a - b.lo, a - b.hi}; }
ALWAYS_INLINE quad_pair operator/ (double a, quad_pair b) { return {a / b.lo, a / b.hi}; }

template <typename Q> Q make (double a, double b, double c, double d);
template <> ALWAYS_INLINE quad make<quad> (double a, double b, double c, double d) { return quad {a, b, c, d}; }
template <> ALWAYS_INLINE quad_pair make<quad_pair> (double a, double b, double c, double d) { return {lanes {a, b}, lanes {c, d}}; }
ALWAYS_INLINE double at (quad q, int k) { return q[k]; }
ALWAYS_INLINE double at (quad_pair q, int k) { return k < 2 ? q.lo[k] : q.hi[k - 2]; }
ALWAYS_INLINE lanes first (quad q) { return __builtin_shufflevector (q, q, 0, 1); }
ALWAYS_INLINE lanes first (quad_pair q) { return q.lo; }
ALWAYS_INLINE lanes second (quad q) { return __builtin_shufflevector (q, q, 2, 3); }
ALWAYS_INLINE lanes second (quad_pair q) { return q.hi; }
// both lanes of the first or the second section set to v
ALWAYS_INLINE void set_first (quad& q, double v) { q[0] = q[1] = v; }
ALWAYS_INLINE void set_first (quad_pair& q, double v) { q.lo = lanes {v, v}; }
ALWAYS_INLINE void set_second (quad& q, double v) { q[2] = q[3] = v; }
ALWAYS_INLINE void set_second (quad_pair& q, double v) { q.hi = lanes {v, v}; }
template <typename Q> Q twice (lanes x);
template <> ALWAYS_INLINE quad twice<quad> (lanes x) { return __builtin_shufflevector (x, x, 0, 1, 0, 1); }
template <> ALWAYS_INLINE quad_pair twice<quad_pair> (lanes x) { return {x, x}; }

ALWAYS_INLINE lanes lanes_max (lanes a, lanes b) { return a < b ? b : a; } // std::max (a, b) lane by lane
ALWAYS_INLINE lanes lanes_min (lanes a, lanes b) { return b < a ? b : a; } // std::min (a, b) lane by lane
// the larger channel of each section
template <typename Q> ALWAYS_INLINE lanes channels_max (Q e)
{
	const lanes f = first (e), g = second (e);
	return lanes_max (__builtin_shufflevector (f, g, 0, 2), __builtin_shufflevector (f, g, 1, 3));
}
// bits_log2 (float (x)) + 127 of each lane
typedef float pair_f __attribute__ ((vector_size (8)));
typedef int32_t pair_i __attribute__ ((vector_size (8)));
ALWAYS_INLINE lanes log2_127 (lanes x)
{
	const pair_f f = __builtin_convertvector (x, pair_f);
	pair_i b;
	std::memcpy (&b, &f, sizeof b);
	const pair_f l = __builtin_convertvector (b, pair_f) * (1.0f / 8388608.0f) - 127.0f;
	return __builtin_convertvector (l, lanes) + 127.0;
}

typedef float floats4 __attribute__ ((vector_size (16)));
ALWAYS_INLINE floats4 load4 (const float* p)
{
	floats4 v;
	std::memcpy (&v, p, sizeof v);
	return v;
}
// finite_or_zero lane by lane
ALWAYS_INLINE floats4 finite_or_zero4 (floats4 x)
{
	const floats4 a = x < 0.0f ? -x : x;
	return a <= 3.402823466e38f ? x : floats4 {0.0f, 0.0f, 0.0f, 0.0f};
}
ALWAYS_INLINE quad quad_abs (quad x) { return x < 0.0 ? -x : x; }
#define ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))

// The dynamic shelves' coefficients for the corners fL and fH, all four at
// once, lane by lane (DynDA, DynDB, DynLow, DynHigh): the arithmetic of
// high_shelf, low_shelf, low_shelf_scaled and high_shelf_scaled. What of it
// holds over a stretch (the depths' ratios, the rate) is worked out once for
// the stretch, so that a design costs one division where it cost three.
// (A corner's v and the one ratio divided by come out within an ulp of the
// divisions.)
template <typename Q> struct DynDesign {
	Q b0, b1, a;
};
template <typename Q> struct DynShape {
	Q p_of_v, P_of_v, q; // what the denominator adds to 1 and the numerator's v-part, each over v; the numerator's other part
	double v_of_f;       // pi / fs
};
template <typename Q> ALWAYS_INLINE DynShape<Q> dynamic_shape (double rL, double rH, double fs)
{
	return {make<Q> (1.0, 1.0, 1.0 / rL, rH), make<Q> (1.0, rH, 1.0, rH), make<Q> (rL, 1.0, 1.0, rH), M_PI / fs};
}
template <typename Q> ALWAYS_INLINE DynDesign<Q> design_dynamic (double fL, double fH, const DynShape<Q>& k)
{
	const Q v = twice<Q> (lanes {fL, fH} * k.v_of_f);
	const Q p = v * k.p_of_v; // v, v, v / R, v R
	const Q P = v * k.P_of_v; // v, v R, v, v R
	const Q nn = 1.0 / (p + 1.0);
	return {(P + k.q) * nn, (P - k.q) * nn, (1.0 - p) * nn};
}

// One stretch of a block: the arithmetic of one loop a sample, each channel
// as if on its own, in the same order. The input with its dither first; the
// static shelves and their detectors, which the dynamic ones do not feed,
// over the stretch, both detectors side by side; then the dynamic shelves,
// whose corners follow their own detectors: every fifth sample the corners
// move and the four shelves' coefficients are designed at once, and each
// shelf takes its own in turn over the four samples after. A channel that is
// not there (right null) runs on silence in its lane.
template <typename Q>
ALWAYS_INLINE void stretch (Denoise* d, const float* inL, const float* inR, float* outL, float* outR, unsigned long i0,
                            unsigned long m, double c, double T)
{
	constexpr unsigned long stretch_max = 256;
	lanes X[stretch_max], W[stretch_max];
	const double ic = 1.0 - c;
	double peak = d->peak;
	unsigned long j0 = 0;
	{
		// four samples at a time, the arithmetic of the loop below lane by
		// lane
		const floats4 none = {0.0f, 0.0f, 0.0f, 0.0f};
		quad largest = {0.0, 0.0, 0.0, 0.0};
		for (; j0 + 4 <= m; j0 += 4) {
			const unsigned long i = i0 + j0;
			const floats4 nz = {noise_at (uint32_t (i)), noise_at (uint32_t (i + 1)), noise_at (uint32_t (i + 2)),
			                    noise_at (uint32_t (i + 3))};
			const quad x0 = __builtin_convertvector (finite_or_zero4 (load4 (inL + i)) + nz, quad);
			const quad x1 = inR ? __builtin_convertvector (finite_or_zero4 (load4 (inR + i)) + nz, quad)
			                    : __builtin_convertvector (none, quad);
			X[j0] = lanes {x0[0], x1[0]};
			X[j0 + 1] = lanes {x0[1], x1[1]};
			X[j0 + 2] = lanes {x0[2], x1[2]};
			X[j0 + 3] = lanes {x0[3], x1[3]};
			const quad a0 = quad_abs (x0), a1 = quad_abs (x1);
			const quad a = a0 < a1 ? a1 : a0;
			largest = largest < a ? a : largest;
		}
		// (every value finite and not negative: the order they are taken in does not matter)
		peak = std::max (std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3])), peak);
	}
	for (unsigned long j = j0; j < m; ++j) {
		const unsigned long i = i0 + j;
		const float nz = noise_at (uint32_t (i));
		const double x0 = finite_or_zero (inL[i]) + nz;
		const double x1 = inR ? double (finite_or_zero (inR[i]) + nz) : 0.0;
		X[j] = lanes {x0, x1};
		peak = std::max (std::max (std::fabs (x0), std::fabs (x1)), peak);
	}
	d->peak = peak;
	{
		const FirstOrder &fa = d->f[DetA], &fb = d->f[DetB];
		const Q k0 = make<Q> (fa.b0, fa.b0, fb.b0, fb.b0), k1 = make<Q> (fa.b1, fa.b1, fb.b1, fb.b1),
		        ka = make<Q> (fa.a, fa.a, fb.a, fb.a);
		Q s = make<Q> (fa.s[0], fa.s[1], fb.s[0], fb.s[1]);
		Q e = make<Q> (d->eA[0], d->eA[1], d->eB[0], d->eB[1]);
		FirstOrder audL = d->f[AudLA], audH = d->f[AudHA];
		lanes o = {d->oL, d->oH}, h = {d->hL, d->hH};
		const lanes floor = {1e-12, 1e-12}, one = {1.0, 1.0};
		for (unsigned long j = 0; j < m; ++j) {
			const lanes x = X[j];
			const Q xx = twice<Q> (x);
			const Q y = k0 * xx + s;
			s = k1 * xx + ka * y;
			e = ic * y * y + c * e;
			const lanes X2 = 0.150515 * (log2_127 (channels_max (e)) - T);
			o = c * o + ic * lanes_min (lanes_max (X2, floor), one);
			const lanes oL = {o[0], o[0]}, oH = {o[1], o[1]};
			const lanes v = (1.0 - oL) * audL.process (x) + oL * x;
			W[j] = (1.0 - oH) * audH.process (v) + oH * v;
			h = lanes_max (o, 0.999930558 * h + 1e-12);
		}
		d->f[DetA].s = first (s);
		d->f[DetB].s = second (s);
		d->eA = first (e);
		d->eB = second (e);
		d->f[AudLA].s = audL.s;
		d->f[AudHA].s = audH.s;
		d->oL = o[0];
		d->oH = o[1];
		d->hL = h[0];
		d->hH = h[1];
	}
	{
		FirstOrder &fa = d->f[DynDA], &fb = d->f[DynDB];
		Q k0 = make<Q> (fa.b0, fa.b0, fb.b0, fb.b0), k1 = make<Q> (fa.b1, fa.b1, fb.b1, fb.b1),
		  ka = make<Q> (fa.a, fa.a, fb.a, fb.a);
		Q s = make<Q> (fa.s[0], fa.s[1], fb.s[0], fb.s[1]);
		Q e = make<Q> (d->eDA[0], d->eDA[1], d->eDB[0], d->eDB[1]);
		FirstOrder dynLow = d->f[DynLow], dynHigh = d->f[DynHigh];
		double fL = d->fL, fH = d->fH;
		int rr = d->rr;
		const DynShape<Q> shape = dynamic_shape<Q> (d->rL, d->rH, d->fs);
		DynDesign<Q> next = design_dynamic<Q> (fL, fH, shape);
		for (unsigned long j = 0; j < m; ++j) {
			const lanes w = W[j];
			const Q ww = twice<Q> (w);
			const Q y = k0 * ww + s;
			s = k1 * ww + ka * y;
			e = ic * y * y + c * e;
			W[j] = dynHigh.process (dynLow.process (w));
			switch (rr) {
			case 0: {
				const lanes l = log2_127 (channels_max (e)) - T;
				fL = ic * std::min (std::max (-94.82445 * l[0] + 800.0, 170.0), 800.0) + c * fL;
				fH = ic * std::min (std::max (445.52441 * l[1] + 800.0, 800.0), 3760.0) + c * fH;
				next = design_dynamic<Q> (fL, fH, shape);
				break;
			}
			case 1:
				set_first (k0, at (next.b0, 0));
				set_first (k1, at (next.b1, 0));
				set_first (ka, at (next.a, 0));
				break;
			case 2:
				set_second (k0, at (next.b0, 1));
				set_second (k1, at (next.b1, 1));
				set_second (ka, at (next.a, 1));
				break;
			case 3:
				dynLow.b0 = at (next.b0, 2);
				dynLow.b1 = at (next.b1, 2);
				dynLow.a = at (next.a, 2);
				dynLow.spread ();
				break;
			case 4:
				dynHigh.b0 = at (next.b0, 3);
				dynHigh.b1 = at (next.b1, 3);
				dynHigh.a = at (next.a, 3);
				dynHigh.spread ();
				break;
			}
			rr = rr == 0 ? 4 : rr - 1;
		}
		fa.b0 = at (k0, 0), fa.b1 = at (k1, 0), fa.a = at (ka, 0);
		fb.b0 = at (k0, 2), fb.b1 = at (k1, 2), fb.a = at (ka, 2);
		fa.spread ();
		fb.spread ();
		fa.s = first (s);
		fb.s = second (s);
		d->eDA = first (e);
		d->eDB = second (e);
		d->f[DynLow] = dynLow;
		d->f[DynHigh] = dynHigh;
		d->fL = fL;
		d->fH = fH;
		d->rr = rr;
	}
	const double enable = d->enable, makeup = d->makeup;
	// each channel four samples at a time, then the rest
	auto output = [&] (float* out, const float* in, int ch) ALWAYS_INLINE_LAMBDA {
		unsigned long j = 0;
		for (; j + 4 <= m; j += 4) {
			const quad w = {W[j][ch], W[j + 1][ch], W[j + 2][ch], W[j + 3][ch]};
			const quad x = __builtin_convertvector (load4 (in + i0 + j), quad);
			const floats4 y = __builtin_convertvector (enable * w * makeup + (1.0 - enable) * x, floats4);
			std::memcpy (out + i0 + j, &y, sizeof y);
		}
		for (; j < m; ++j) out[i0 + j] = float (enable * W[j][ch] * makeup + (1.0 - enable) * in[i0 + j]);
	};
	if (outL) output (outL, inL, 0);
	if (outR) output (outR, inR, 1);
}
#undef ALWAYS_INLINE
#undef ALWAYS_INLINE_LAMBDA

__attribute__ ((target ("avx"))) void run_stretch_avx (Denoise* d, const float* inL, const float* inR, float* outL,
                                                       float* outR, unsigned long i0, unsigned long m, double c, double T)
{
	stretch<quad> (d, inL, inR, outL, outR, i0, m, c, T);
}
void run_stretch_plain (Denoise* d, const float* inL, const float* inR, float* outL, float* outR, unsigned long i0,
                        unsigned long m, double c, double T)
{
	stretch<quad_pair> (d, inL, inR, outL, outR, i0, m, c, T);
}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Denoise* d = static_cast<Denoise*> (h);
	const PortSlots& S = d->slots;
	float* inL = S.p[10];
	float* inR = S.p[11];
	float* outL = S.p[12];
	float* outR = S.p[13];
	auto out = [&] (int idx, float v) { if (S.p[idx]) *S.p[idx] = v; };
	if (!inL) {
		out (6, float (d->hL));
		out (7, float (d->hH));
		out (5, -120.0f);
		return;
	}
	const bool stereo = inR && outR;
	// A time constant port left at 0 means the 0.2 s default; other values
	// outside the port's range are clamped to it.
	const float tau = (S.p[8] && *S.p[8] == 0.0f) ? 0.0f : control (S, ports, 8);
	if (tau != d->last_tau) set_tau (d, tau);
	const float mk = control (S, ports, 9);
	if (!d->makeup_set || mk != d->last_makeup_port) {
		d->makeup_set = true;
		d->last_makeup_port = mk;
		d->makeup_lin = mk <= -318.8f ? 0.0 : std::pow (10.0, mk / 20.0);
	}
	const bool on = control (S, ports, 1) > 0.0f;
	const double meter_fall = d->meter_fall;
	if (!on && d->enable < 1e-4) {
		if (outL && outL != inL) std::memcpy (outL, inL, n * sizeof (float));
		if (stereo && outR != inR) std::memcpy (outR, inR, n * sizeof (float));
		if (!d->cleared) {
			clear_filters (d);
			d->cleared = true;
		}
		d->hL = d->hH = 0.0;
		for (unsigned long i = 0; i < n; ++i) {
			if ((d->counter & d->meter_mask) == 0) d->peak = d->peak * meter_fall + 1e-12;
			double pk = std::fabs (finite_or_zero (inL[i]));
			if (stereo) pk = std::max (pk, double (std::fabs (finite_or_zero (inR[i]))));
			d->peak = std::max (d->peak, pk);
			d->counter = (d->counter + 1) & d->meter_mask;
		}
		out (6, 0.0f);
		out (7, 0.0f);
		out (5, db_or_floor (d->peak));
		return;
	}
	d->cleared = false;
	const double c = d->c;
	double T = 0;
	auto update_T = [&] { T = d->threshold * 0.3321928 + 126.0; };
	update_T ();
	// The block runs in stretches between two settings updates (each meter
	// tick falls on one), each through run_stretch.
	for (unsigned long i0 = 0; i0 < n;) {
		if ((d->counter & d->param_mask) == 0) {
			smooth (d->threshold, double (control (S, ports, 2)));
			smooth (d->dL, double (control (S, ports, 3)));
			smooth (d->dH, double (control (S, ports, 4)));
			d->makeup = 0.1 * d->makeup_lin + 0.9 * d->makeup + 1e-12;
			smooth (d->enable, on ? 1.0 : 0.0);
			update_T ();
			// the shelf ratios follow the smoothed depths, which move only here
			d->rL = std::pow (10.0, d->dL / 40.0);
			d->rH = std::pow (10.0, d->dH / 40.0);
			const double v400 = 2513.2741228718346 / d->fs;
			high_shelf (d->f[DetA], v400, d->rL);
			low_shelf (d->f[DetB], v400, d->rH);
			low_shelf_scaled (d->f[AudLA], v400, d->rL);
			high_shelf_scaled (d->f[AudHA], v400, d->rH);
		}
		if ((d->counter & d->meter_mask) == 0) d->peak = d->peak * meter_fall + 1e-12;
		const unsigned long m = std::min<unsigned long> (n - i0, d->param_mask + 1 - (d->counter & d->param_mask));
		const bool avx = avx_loops ();
		(avx ? run_stretch_avx : run_stretch_plain) (d, inL, stereo ? inR : nullptr, outL, stereo ? outR : nullptr, i0, m, c, T);
		d->counter = (d->counter + uint32_t (m)) & d->meter_mask;
		i0 += m;
	}
	out (5, db_or_floor (d->peak));
	out (6, float ((1.0 - d->hL) * d->dL * d->enable));
	out (7, float ((1.0 - d->hH) * d->dH * d->enable));
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Denoise* p)
{
	for (FirstOrder& f : p->f) {
		if (!(std::isfinite (f.s[0]) && std::isfinite (f.s[1]))) f.s = lanes {0.0, 0.0};
	}
	for (lanes* e : {&p->eA, &p->eB, &p->eDA, &p->eDB})
		for (int c = 0; c < 2; ++c)
			if (!std::isfinite ((*e)[c])) (*e)[c] = 0.0;
	for (double* v : {&p->oL, &p->oH, &p->fL, &p->fH, &p->peak}) keep_finite (*v);
	keep_finite (p->rL, 1.0);
	keep_finite (p->rH, 1.0);
	keep_finite (p->hL, 1.0);
	keep_finite (p->hH, 1.0);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Denoise*> (h));
}

} // namespace

const ProcessorDef def_denoise = {
	9388, "plugin_channel_denoise", "DeNoiser", ports, 14,
	instantiate, connect_port, noop, run, noop, cleanup_free,
};

} // namespace miltrave
