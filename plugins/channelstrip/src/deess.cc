// De-esser: four-band detection with fourth-order crossovers and a cascade of
// twelve second-order high shelves cross-faded in by the ess detection.
#include "miltrave.h"

// The four-lane helpers are inlined into the functions built for AVX, so no
// such vector is passed between code built with AVX and code built without.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int logh = ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_HIGH;

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Deess Enable", toggled0, 0, 0},
	{CtlIn, "HI In", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0},
	{CtlIn, "Threshold", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -60, 0},
	{CtlIn, "Attack", ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MIDDLE, 0.2f, 20},
	{CtlIn, "Ess Depth", ranged | LADSPA_HINT_DEFAULT_HIGH, 0, 12},
	{CtlIn, "Ess Freq", logh, 220, 10500},
	{CtlIn, "Ess Solo", toggled0, 0, 0},
	{CtlIn, "Hi Depth", ranged | LADSPA_HINT_DEFAULT_LOW, 0, 12},
	{CtlIn, "Hi Freq", logh, 2000, 15000},
	{CtlIn, "Hi Solo", toggled0, 0, 0},
	{CtlOut, "inmeter", ranged | LADSPA_HINT_DEFAULT_MINIMUM, -100, 6},
	{CtlOut, "eslevel", ranged | LADSPA_HINT_DEFAULT_MINIMUM, -100, 6},
	{CtlOut, "esredux", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, -12, 0},
	{CtlOut, "hiredux", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, -12, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

enum DType { DPass = 0, DLowPass = 1, DHighPass = 2, DHighShelf = 3 };

// A channel that is not there runs on silence in its lane and stays silent.
struct DSection {
	double gain, target_gain, freq, target_freq, d;
	int type;
	// the smoothed setting the coefficients were last designed for (NaN: never)
	double designed_gain, designed_freq;
	lanes v0, v1; // the state of both channels, lane per channel
	double b0, b1, b2, A1, A2;
	lanes k0, k1, k2, kA1, kA2; // the coefficients in both lanes
	void spread ()
	{
		k0 = lanes {b0, b0};
		k1 = lanes {b1, b1};
		k2 = lanes {b2, b2};
		kA1 = lanes {A1, A1};
		kA2 = lanes {A2, A2};
	}
	void keep_finite ()
	{
		bool ok = std::isfinite (b0) && std::isfinite (b1) && std::isfinite (b2) && std::isfinite (A1) && std::isfinite (A2);
		for (int c = 0; c < 2; ++c) ok = ok && std::isfinite (v0[c]) && std::isfinite (v1[c]);
		if (!ok) clear ();
		miltrave::keep_finite (target_gain);
		miltrave::keep_finite (target_freq, 1000.0);
		miltrave::keep_finite (gain, target_gain);
		miltrave::keep_finite (freq, target_freq);
	}
	void clear ()
	{
		v0 = lanes {0.0, 0.0};
		v1 = lanes {0.0, 0.0};
	}
	inline lanes process2 (lanes x)
	{
		const lanes y = k0 * x + v0;
		v0 = v1 + k1 * x + kA1 * y;
		v1 = k2 * x + kA2 * y;
		return y;
	}
};

inline double clampk (double k) { return std::min (2.414, std::max (0.001309, k)); }

// One settings update's step of the smoothed setting; whether the
// coefficients are to be designed for it.
bool settle (DSection& s)
{
	// at its target, a step comes back to it (see below)
	if (s.gain == s.target_gain && s.freq == s.target_freq) return !(s.gain == s.designed_gain && s.freq == s.designed_freq);
	s.gain = 0.05 * s.target_gain + 0.95 * s.gain + 1e-24;
	s.freq = 0.05 * s.target_freq + 0.95 * s.freq + 1e-24;
	// The last steps of the smoothing go round in the last bits of a setting
	// without reaching it (and the coefficients would be designed anew at
	// every update): a billionth from its target, a setting is at its target.
	if (std::fabs (s.gain - s.target_gain) <= 1e-9) s.gain = s.target_gain;
	if (std::fabs (s.freq - s.target_freq) <= 1e-9 * std::fabs (s.target_freq)) s.freq = s.target_freq;
	// A setting at rest (the smoothing has settled on its target) designs the
	// same coefficients again: keep them.
	return !(s.gain == s.designed_gain && s.freq == s.designed_freq);
}

// The coefficients for the section's smoothed setting.
void design_coefficients (DSection& s, double fs)
{
	s.designed_gain = s.gain;
	s.designed_freq = s.freq;
	double f = below_nyquist (s.freq, fs);
	if (s.type == DHighShelf) f = std::min (f, 10000.0);
	const double K = std::tan (M_PI * f / fs);
	const double ad = std::fabs (s.d);
	switch (s.type) {
	case DLowPass:
	case DHighPass: {
		const double n = 1.0 / (K * K + ad * K + 1.0);
		if (s.type == DLowPass) {
			s.b0 = K * K * n;
			s.b1 = 2.0 * K * K * n;
			s.b2 = K * K * n;
		} else {
			s.b0 = n;
			s.b1 = -2.0 * n;
			s.b2 = n;
		}
		s.A1 = -((2.0 * K * K - 2.0) * n);
		s.A2 = -((K * K - ad * K + 1.0) * n);
		break;
	}
	case DHighShelf: {
		const double g = s.gain;
		const double F = std::pow (10.0, std::fabs (g) / 40.0);
		const double Kp = clampk (g >= 0 ? K * F : K);
		const double Kz = clampk (g >= 0 ? K : K * F);
		const double n = 1.0 / (Kp * Kp + s.d * Kp + 1.0);
		const double h = (Kp * Kp) / (Kz * Kz);
		s.b0 = h * (Kz * Kz + s.d * Kz + 1.0) * n;
		s.b1 = h * (2.0 * Kz * Kz - 2.0) * n;
		s.b2 = h * (Kz * Kz - s.d * Kz + 1.0) * n;
		s.A1 = -((2.0 * Kp * Kp - 2.0) * n);
		s.A2 = -((Kp * Kp - s.d * Kp + 1.0) * n);
		break;
	}
	default:
		s.b0 = 1.0;
		s.b1 = s.b2 = s.A1 = s.A2 = 0.0;
	}
	s.spread ();
}

void design (DSection& s, double fs)
{
	if (settle (s)) design_coefficients (s, fs);
}

const double shelf_d[6] = {0.261052384, 0.765366865, 1.217522858, 1.586706681, 1.847759065, 1.982889723};

// Samples the shelves may have pending (a longer block has them run every so
// many), the most stretches between settings updates among them (a full
// stretch is at least 64 samples; the first and the last of a block may be
// shorter), and the input the shelves keep while they rest.
constexpr unsigned long pending_max = 256;
constexpr unsigned long pending_stretches = pending_max / 64 + 2;
constexpr unsigned long ring_size = 4096;

struct Deess {
	PortSlots slots;
	double fs;
	uint32_t param_mask, meter_mask, counter;
	DSection sec[28];
	double ca, cr;
	double threshold;
	double env[4];
	double held_ess_peak, held_input_peak;
	double ess_flag, high_flag, ess_smooth, high_smooth, ess_held, high_held;
	double normal, ess_solo, high_solo, wet, dry;
	double md, mr;
	double ca_for, threshold_for; // the controls ca and threshold were made from (NaN: none)
	// Samples of the block whose shelves are still to run (see run): input,
	// detector weight, solo bands, where the output goes, and the mix weights
	// of each stretch among them (which hold over the stretch).
	struct Pending {
		unsigned long count, first;
		lanes X[pending_max], ess[pending_max], high[pending_max], Y[pending_max];
		double sw[pending_max];
		struct Mix {
			unsigned long from;   // the stretch's first pending sample
			double weights[5];    // wet, normal, ess solo, high solo, dry
		} mix[pending_stretches];
		unsigned long stretches;
	} pending;
	// The shelves at rest (see rest_or_run_shelves): since when, and the
	// input they have not run on, the last of it in a ring (as the input
	// came, in single precision, a channel a lane).
	bool shelves_resting;
	unsigned long rested; // samples since the shelves last ran
	unsigned long ring_at; // where the next sample goes
	float ring[ring_size][2];
};

void configure_sections (Deess* d)
{
	const int lp[] = {0, 1, 6, 7, 10, 11};
	const int hp[] = {4, 5, 8, 9, 12, 13};
	for (int i = 0; i < 28; ++i) {
		d->sec[i] = DSection ();
		d->sec[i].type = DPass;
		d->sec[i].b0 = 1.0;
	}
	for (int k = 0; k < 6; ++k) {
		d->sec[lp[k]].type = DLowPass;
		d->sec[lp[k]].d = (k & 1) ? -1.847759065 : -0.7653668647;
		d->sec[hp[k]].type = DHighPass;
		d->sec[hp[k]].d = (k & 1) ? -1.847759065 : -0.7653668647;
	}
	for (int k = 0; k < 6; ++k) {
		d->sec[16 + k].type = DHighShelf;
		d->sec[16 + k].d = shelf_d[k];
		d->sec[22 + k].type = DHighShelf;
		d->sec[22 + k].d = shelf_d[k];
	}
	for (DSection& s : d->sec) {
		s.freq = s.target_freq = 1000.0;
		s.designed_gain = s.designed_freq = NAN;
	}
}

void activate (LADSPA_Handle h);

// A new instance comes out activated, as every processor of the library's does.
LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Deess* d = allocate_instance<Deess> (19);
	if (!d) return nullptr;
	d->fs = rate > 0 ? double (rate) : 44100.0;
	const bool low = d->fs < 64001.0;
	d->param_mask = low ? 63 : 127;
	d->meter_mask = low ? 1023 : 2047;
	d->threshold = 0.03;
	d->normal = 1.0;
	d->dry = 1.0;
	d->ca = 0.0;
	d->cr = std::exp (-1.0 / (0.002 * d->fs));
	d->md = std::pow (10.0, -1024.0 / d->fs);
	d->mr = std::exp (-1024.0 / (0.1 * d->fs));
	d->ca_for = d->threshold_for = NAN;
	configure_sections (d);
	for (DSection& s : d->sec) design (s, d->fs);
	activate (d);
	return d;
}

void activate (LADSPA_Handle h)
{
	Deess* d = static_cast<Deess*> (h);
	for (DSection& s : d->sec) s.clear ();
	d->shelves_resting = false;
	// Every page of the instance is written by the blocks once the de-esser
	// works (the pending samples in each block, the ring while the shelves
	// rest): they are made here, not by the first blocks on the audio thread.
	make_resident (d, sizeof (Deess));
}

void noop (LADSPA_Handle) {}

// Nothing that is not finite stays in a filter, a detector or a smoothed setting
// past the block it came in.
void keep_state_finite (Deess* d)
{
	// A value that is not finite makes the sum of them all not finite (a sum
	// of finite values that grows past the range is looked at value by value
	// too): with none, there is nothing to mend.
	double all = 0.0;
	for (const DSection& s : d->sec)
		all += s.b0 + s.b1 + s.b2 + s.A1 + s.A2 + s.v0[0] + s.v0[1] + s.v1[0] + s.v1[1] + s.gain + s.freq + s.target_gain +
		       s.target_freq;
	for (double v : d->env) all += v;
	all += d->held_ess_peak + d->held_input_peak + d->ess_flag + d->high_flag + d->ess_smooth + d->high_smooth + d->ess_held +
	       d->high_held + d->ess_solo + d->high_solo + d->normal + d->wet + d->dry + d->ca + d->cr + d->threshold;
	if (std::isfinite (all)) return;
	bool redesign = false;
	for (DSection& s : d->sec) {
		const bool was = std::isfinite (s.b0) && std::isfinite (s.b1) && std::isfinite (s.b2) && std::isfinite (s.A1) && std::isfinite (s.A2);
		s.keep_finite ();
		redesign = redesign || !was;
	}
	// (the shelves' state is mended as it is: they run from it)
	d->shelves_resting = false;
	if (redesign)
		for (DSection& s : d->sec) {
			s.designed_gain = s.designed_freq = NAN;
			design (s, d->fs);
		}
	keep_finite (d->env);
	for (double* v : {&d->held_ess_peak, &d->held_input_peak, &d->ess_flag, &d->high_flag, &d->ess_smooth, &d->high_smooth,
	                  &d->ess_held, &d->high_held, &d->ess_solo, &d->high_solo})
		keep_finite (*v);
	keep_finite (d->normal, 1.0);
	keep_finite (d->wet);
	keep_finite (d->dry, 1.0);
	if (!std::isfinite (d->ca) || !std::isfinite (d->threshold)) d->ca_for = d->threshold_for = NAN;
	keep_finite (d->ca);
	keep_finite (d->cr);
	keep_finite (d->threshold, 0.03);
}

inline float db_or_floor (double v) { return v <= 1e-6 ? -120.0f : float (20.0 * std::log10 (v)); }

// Longest stretch between two settings updates (at the highest rate).
constexpr unsigned long stretch_max = 128;

// One section's coefficients and state in registers for a stretch.
struct Running {
	lanes k0, k1, k2, kA1, kA2, v0, v1;
	DSection* s;
	explicit Running (DSection* from)
	    : k0 (from->k0), k1 (from->k1), k2 (from->k2), kA1 (from->kA1), kA2 (from->kA2), v0 (from->v0), v1 (from->v1),
	      s (from)
	{
	}
	~Running ()
	{
		s->v0 = v0;
		s->v1 = v1;
	}
	// DSection::process2
	inline lanes step (lanes x)
	{
		const lanes y = k0 * x + v0;
		v0 = v1 + k1 * x + kA1 * y;
		v1 = k2 * x + kA2 * y;
		return y;
	}
};

// The detection bands over a stretch: low (sections 0, 1), ess (8 to 11)
// and high (12, 13), each a chain of sections fed by the input. (The mid
// band of sections 4 to 7 feeds nothing the detector decides on, so it is
// not run.) The sections run skewed, each a sample behind the one before it
// in its chain, so the eight recurrences of one step are independent of each
// other and overlap instead of waiting on one another.
void run_bands_from (Running& l0, Running& l1, Running& e0, Running& e1, Running& e2, Running& e3, Running& h0,
                     Running& h1, lanes (&carry)[5], const lanes* X, lanes* low, lanes* ess, lanes* high, unsigned long n,
                     unsigned long t0, unsigned long t1)
{
	lanes& a0 = carry[0];
	lanes& c0 = carry[1];
	lanes& c1 = carry[2];
	lanes& c2 = carry[3];
	lanes& d0 = carry[4];
	for (unsigned long t = t0; t < t1; ++t) {
		// deepest first, so each section takes what the one before it gave a step ago
		if (t >= 3 && t - 3 < n) ess[t - 3] = e3.step (c2);
		if (t >= 2 && t - 2 < n) c2 = e2.step (c1);
		if (t >= 1 && t - 1 < n) {
			low[t - 1] = l1.step (a0);
			c1 = e1.step (c0);
			high[t - 1] = h1.step (d0);
		}
		if (t < n) {
			const lanes x = X[t];
			a0 = l0.step (x);
			c0 = e0.step (x);
			d0 = h0.step (x);
		}
	}
}

// Two sections side by side in four lanes: the first in the low two (its
// two channels), the second in the high two.
typedef double quad __attribute__ ((vector_size (32)));
typedef long long quad_index __attribute__ ((vector_size (32)));

struct PairedSections {
	quad k0, k1, k2, kA1, kA2, v0, v1;
	__attribute__ ((always_inline)) inline void take (const Running& a, const Running& b)
	{
		k0 = quad {a.k0[0], a.k0[1], b.k0[0], b.k0[1]};
		k1 = quad {a.k1[0], a.k1[1], b.k1[0], b.k1[1]};
		k2 = quad {a.k2[0], a.k2[1], b.k2[0], b.k2[1]};
		kA1 = quad {a.kA1[0], a.kA1[1], b.kA1[0], b.kA1[1]};
		kA2 = quad {a.kA2[0], a.kA2[1], b.kA2[0], b.kA2[1]};
		v0 = quad {a.v0[0], a.v0[1], b.v0[0], b.v0[1]};
		v1 = quad {a.v1[0], a.v1[1], b.v1[0], b.v1[1]};
	}
	__attribute__ ((always_inline)) inline void give (Running& a, Running& b) const
	{
		a.v0 = lanes {v0[0], v0[1]};
		b.v0 = lanes {v0[2], v0[3]};
		a.v1 = lanes {v1[0], v1[1]};
		b.v1 = lanes {v1[2], v1[3]};
	}
	// DSection::process2, lane for lane
	__attribute__ ((always_inline)) inline quad step (quad x)
	{
		const quad y = k0 * x + v0;
		v0 = v1 + k1 * x + kA1 * y;
		v1 = k2 * x + kA2 * y;
		return y;
	}
};

__attribute__ ((always_inline)) inline quad join (lanes a, lanes b) { return quad {a[0], a[1], b[0], b[1]}; }
__attribute__ ((always_inline)) inline lanes high_half (quad v) { return lanes {v[2], v[3]}; }

// The steps from t0 to t1 at which every section of the bands has a sample
// to work on, the sections of each chain two at a time; lane for lane the
// arithmetic of run_bands_from.
__attribute__ ((always_inline)) inline void run_bands_paired (Running* s, lanes (&carry)[5], const lanes* X, lanes* low,
                                                              lanes* ess, lanes* high, unsigned long t0, unsigned long t1)
{
	// s: l0 l1 e0 e1 e2 e3 h0 h1; the pairs (l0 l1) (e0 e1) (e2 e3) (h0 h1)
	PairedSections L, E1, E2, H;
	L.take (s[0], s[1]);
	E1.take (s[2], s[3]);
	E2.take (s[4], s[5]);
	H.take (s[6], s[7]);
	// what each section gave at the last step: l0, (e0 e1) in oE1 ...
	const lanes zero = {0.0, 0.0};
	quad oL = join (carry[0], zero), oE1 = join (carry[1], carry[2]), oE2 = join (carry[3], zero), oH = join (carry[4], zero);
	for (unsigned long t = t0; t < t1; ++t) {
		const lanes x = X[t];
		const quad iL = join (x, lanes {oL[0], oL[1]});
		const quad iE1 = join (x, lanes {oE1[0], oE1[1]});
		const quad iE2 = __builtin_shuffle (oE1, oE2, quad_index {2, 3, 4, 5});
		const quad iH = join (x, lanes {oH[0], oH[1]});
		oL = L.step (iL);
		oE1 = E1.step (iE1);
		oE2 = E2.step (iE2);
		oH = H.step (iH);
		low[t - 1] = high_half (oL);
		ess[t - 3] = high_half (oE2);
		high[t - 1] = high_half (oH);
	}
	L.give (s[0], s[1]);
	E1.give (s[2], s[3]);
	E2.give (s[4], s[5]);
	H.give (s[6], s[7]);
	carry[0] = lanes {oL[0], oL[1]};
	carry[1] = lanes {oE1[0], oE1[1]};
	carry[2] = high_half (oE1);
	carry[3] = lanes {oE2[0], oE2[1]};
	carry[4] = lanes {oH[0], oH[1]};
}

__attribute__ ((target ("avx"))) void run_bands_avx (Running* s, lanes (&carry)[5], const lanes* X, lanes* low,
                                                     lanes* ess, lanes* high, unsigned long t0, unsigned long t1)
{
	run_bands_paired (s, carry, X, low, ess, high, t0, t1);
}

void run_bands_plain (Running* s, lanes (&carry)[5], const lanes* X, lanes* low, lanes* ess, lanes* high,
                      unsigned long t0, unsigned long t1)
{
	run_bands_paired (s, carry, X, low, ess, high, t0, t1);
}

void run_bands (DSection* q, const lanes* X, lanes* low, lanes* ess, lanes* high, unsigned long n)
{
	const bool avx = avx_loops ();
	Running s[8] = {Running (q + 0), Running (q + 1), Running (q + 8),  Running (q + 9),
	                Running (q + 10), Running (q + 11), Running (q + 12), Running (q + 13)};
	lanes carry[5] = {};
	const unsigned long skew = 3, total = n + skew;
	// every section works from step 3 to step n - 1
	const unsigned long full_from = std::min (skew, total), full_to = std::max (full_from, n);
	run_bands_from (s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], carry, X, low, ess, high, n, 0, full_from);
	if (full_to > full_from) (avx ? run_bands_avx : run_bands_plain) (s, carry, X, low, ess, high, full_from, full_to);
	run_bands_from (s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], carry, X, low, ess, high, n, full_to, total);
}

// The twelve shelves in series, each cross-faded in by the detector:
// y = w * shelf (y) + (1 - w) * y with w = sw[i]. They run skewed as the
// bands do: at step t shelf k works on sample t - k.
constexpr int shelves = 12;

struct ShelfRun {
	lanes k0[shelves], k1[shelves], k2[shelves], kA1[shelves], kA2[shelves], v0[shelves], v1[shelves];
	lanes out[shelves]; // what each shelf gave at the last step
};

// One step of the skew with the shelves that have a sample to work on.
inline void shelf_step (ShelfRun& r, const lanes* X, const double* sw, lanes* Y, unsigned long n, unsigned long t)
{
	for (int k = shelves - 1; k >= 0; --k) {
		if (t < (unsigned long) k || t - k >= n) continue;
		const unsigned long i = t - k;
		const lanes x = k == 0 ? X[i] : r.out[k - 1];
		const double w = sw[i], dw = 1.0 - sw[i];
		// DSection::process2
		const lanes y = r.k0[k] * x + r.v0[k];
		r.v0[k] = r.v1[k] + r.k1[k] * x + r.kA1[k] * y;
		r.v1[k] = r.k2[k] * x + r.kA2[k] * y;
		const lanes z = w * y + dw * x;
		if (k == shelves - 1)
			Y[i] = z;
		else
			r.out[k] = z;
	}
}

// Two shelves side by side in four lanes: shelf 2p in the low two (its two
// channels), shelf 2p + 1 in the high two.

inline quad pair_of (const lanes* a, int p) { return quad {a[2 * p][0], a[2 * p][1], a[2 * p + 1][0], a[2 * p + 1][1]}; }
inline void unpair (lanes* a, int p, quad v)
{
	a[2 * p] = lanes {v[0], v[1]};
	a[2 * p + 1] = lanes {v[2], v[3]};
}

// The steps from t0 to t1 at which every shelf has a sample to work on, the
// shelves two at a time; lane for lane the arithmetic of shelf_step.
__attribute__ ((always_inline)) inline void shelf_steps_paired (ShelfRun& r, const lanes* X, const double* sw, lanes* Y,
                                                                unsigned long t0, unsigned long t1)
{
	constexpr int pairs = shelves / 2;
	quad k0[pairs], k1[pairs], k2[pairs], kA1[pairs], kA2[pairs], v0[pairs], v1[pairs], out[pairs];
	for (int p = 0; p < pairs; ++p) {
		k0[p] = pair_of (r.k0, p);
		k1[p] = pair_of (r.k1, p);
		k2[p] = pair_of (r.k2, p);
		kA1[p] = pair_of (r.kA1, p);
		kA2[p] = pair_of (r.kA2, p);
		v0[p] = pair_of (r.v0, p);
		v1[p] = pair_of (r.v1, p);
		out[p] = pair_of (r.out, p);
	}
	const quad one = {1.0, 1.0, 1.0, 1.0};
	for (unsigned long t = t0; t < t1; ++t) {
		quad x[pairs];
		x[0] = __builtin_shuffle (quad {X[t][0], X[t][1], 0.0, 0.0}, out[0], quad_index {0, 1, 4, 5});
#pragma GCC unroll 6
		for (int p = 1; p < pairs; ++p) x[p] = __builtin_shuffle (out[p - 1], out[p], quad_index {2, 3, 4, 5});
#pragma GCC unroll 6
		for (int p = 0; p < pairs; ++p) {
			const double a = sw[t - 2 * p], b = sw[t - 2 * p - 1];
			const quad w = {a, a, b, b};
			const quad dw = one - w;
			const quad y = k0[p] * x[p] + v0[p];
			v0[p] = v1[p] + k1[p] * x[p] + kA1[p] * y;
			v1[p] = k2[p] * x[p] + kA2[p] * y;
			out[p] = w * y + dw * x[p];
		}
		Y[t - (shelves - 1)] = lanes {out[pairs - 1][2], out[pairs - 1][3]};
	}
	for (int p = 0; p < pairs; ++p) {
		unpair (r.v0, p, v0[p]);
		unpair (r.v1, p, v1[p]);
		unpair (r.out, p, out[p]);
	}
}

__attribute__ ((target ("avx"))) void shelf_steps_avx (ShelfRun& r, const lanes* X, const double* sw, lanes* Y,
                                                       unsigned long t0, unsigned long t1)
{
	shelf_steps_paired (r, X, sw, Y, t0, t1);
}

void shelf_steps_plain (ShelfRun& r, const lanes* X, const double* sw, lanes* Y, unsigned long t0, unsigned long t1)
{
	shelf_steps_paired (r, X, sw, Y, t0, t1);
}

void run_shelves (DSection* q, const lanes* X, const double* sw, lanes* Y, unsigned long n)
{
	const bool avx = avx_loops ();
	ShelfRun r;
	for (int k = 0; k < shelves; ++k) {
		r.k0[k] = q[k].k0;
		r.k1[k] = q[k].k1;
		r.k2[k] = q[k].k2;
		r.kA1[k] = q[k].kA1;
		r.kA2[k] = q[k].kA2;
		r.v0[k] = q[k].v0;
		r.v1[k] = q[k].v1;
		r.out[k] = lanes {0.0, 0.0};
	}
	const unsigned long full_from = shelves - 1, full_to = n; // steps at which every shelf works
	unsigned long t = 0;
	for (; t < full_from && t < n + shelves - 1; ++t) shelf_step (r, X, sw, Y, n, t);
	if (full_to > full_from) {
		(avx ? shelf_steps_avx : shelf_steps_plain) (r, X, sw, Y, full_from, full_to);
		t = full_to;
	}
	for (; t < n + shelves - 1; ++t) shelf_step (r, X, sw, Y, n, t);
	for (int k = 0; k < shelves; ++k) {
		q[k].v0 = r.v0[k];
		q[k].v1 = r.v1[k];
	}
}

// Shelves at rest. While the detector's weight stays below a ten-millionth
// over a run of pending samples, the cascade gives its input back to within
// -115 dB (twelve shelves, each moving the signal by at most its own weight)
// and each shelf works on the input itself: the shelves need not run, and
// the mix takes the input for their output. Their state is made again when
// they are next needed: each shelf is a fixed filter of the input, whose
// memory of what came more than a few hundred samples before has died away
// (its poles' radius to that power lies below 1e-10), so it runs from
// silence over the last of the input it did not run on, or from its state
// at rest when it rested for fewer samples than that. Their coefficients
// hold while they rest (a change makes them run first).
constexpr double resting_weight = 1e-7;

// The samples after which the memory of the twelve shelves has died away
// (more than the ring holds: they do not rest).
unsigned long shelf_memory (const DSection* q)
{
	double r = 0.0;
	for (int k = 0; k < shelves; ++k) {
		// the poles of 1 - A1 z^-1 - A2 z^-2
		const double A1 = q[k].A1, A2 = q[k].A2, disc = A1 * A1 + 4.0 * A2;
		const double radius = disc < 0.0 ? std::sqrt (-A2) : 0.5 * (std::fabs (A1) + std::sqrt (disc));
		r = std::max (r, radius);
	}
	if (!(r < 0.9995)) return ring_size + 1;
	return std::min<unsigned long> (ring_size + 1, (unsigned long) std::ceil (std::log (1e-10) / std::log (r)) + 1);
}

// Makes the state of resting shelves again, with the coefficients they
// rested with, and has them run from here on.
void wake_shelves (Deess* d)
{
	if (!d->shelves_resting) return;
	d->shelves_resting = false;
	DSection* q = d->sec + 16;
	const unsigned long memory = shelf_memory (q);
	unsigned long n = d->rested;
	if (n > memory) {
		n = memory;
		for (int k = 0; k < shelves; ++k) q[k].clear ();
	}
	lanes v0[shelves], v1[shelves];
	for (int k = 0; k < shelves; ++k) v0[k] = q[k].v0, v1[k] = q[k].v1;
	for (unsigned long j = 0; j < n; ++j) {
		const float* r = d->ring[(d->ring_at + ring_size - n + j) % ring_size];
		const lanes x = {r[0], r[1]};
#pragma GCC unroll 12
		for (int k = 0; k < shelves; ++k) {
			// DSection::process2, every shelf on the input
			const lanes y = q[k].k0 * x + v0[k];
			v0[k] = v1[k] + q[k].k1 * x + q[k].kA1 * y;
			v1[k] = q[k].k2 * x + q[k].kA2 * y;
		}
	}
	for (int k = 0; k < shelves; ++k) q[k].v0 = v0[k], q[k].v1 = v1[k];
}

// The shelves over the pending samples, or the input itself where they may
// rest; returns where their output is.
const lanes* rest_or_run_shelves (Deess* d, const lanes* X, const double* sw, lanes* Y, unsigned long n)
{
	bool quiet = true;
	for (unsigned long j = 0; j < n; ++j) quiet = quiet && sw[j] < resting_weight;
	if (quiet && (d->shelves_resting || shelf_memory (d->sec + 16) <= ring_size)) {
		if (!d->shelves_resting) {
			d->shelves_resting = true;
			d->rested = 0;
		}
		for (unsigned long j = 0; j < n; ++j) {
			// (the input's values, exactly: single precision plus the noise)
			float* r = d->ring[(d->ring_at + j) % ring_size];
			r[0] = float (X[j][0]);
			r[1] = float (X[j][1]);
		}
		d->ring_at = (d->ring_at + n) % ring_size;
		d->rested = std::min (d->rested + n, ring_size + 1);
		return X;
	}
	wake_shelves (d);
	run_shelves (d->sec + 16, X, sw, Y, n);
	return Y;
}

// A block of one or two channels (Chans: two when both the right input and
// output are there), so that the loops over the channels have a fixed count.
template <int Chans>
void run_chans (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Deess* d = static_cast<Deess*> (h);
	const PortSlots& S = d->slots;
	float* inL = S.p[15];
	float* inR = S.p[16];
	float* outL = S.p[17];
	float* outR = S.p[18];
	auto out = [&] (int idx, float v) { if (S.p[idx]) *S.p[idx] = v; };
	if (!inL) {
		out (13, 0.0f);
		out (14, 0.0f);
		out (12, -120.0f);
		out (11, -120.0f);
		return;
	}
	const bool stereo = inR && outR;
	const bool enabled = control (S, ports, 1) > 0.0f;
	if (!enabled && d->wet < 1e-4) {
		if (outL && outL != inL) std::memcpy (outL, inL, n * sizeof (float));
		if (stereo && outR != inR) std::memcpy (outR, inR, n * sizeof (float));
		out (13, 0.0f);
		out (14, 0.0f);
		out (12, -120.0f);
		for (unsigned long i = 0; i < n; ++i) {
			if (d->counter == 0) d->held_input_peak *= d->md;
			double pk = std::fabs (finite_or_zero (inL[i]));
			if (inR) pk = std::max (pk, double (std::fabs (finite_or_zero (inR[i]))));
			d->held_input_peak = std::max (d->held_input_peak, pk);
			d->counter = (d->counter + 1) & d->meter_mask;
		}
		out (11, db_or_floor (d->held_input_peak));
		for (DSection& s : d->sec) s.clear ();
		d->shelves_resting = false;
		return;
	}
	const double attack = control (S, ports, 4);
	const double ess_depth = control (S, ports, 5);
	const double ess_freq = control (S, ports, 6);
	const double hi_depth = control (S, ports, 8);
	const double hi_freq = control (S, ports, 9);
	const bool hi_in = control (S, ports, 2) > 0.0f;
	const bool ess_solo = control (S, ports, 7) > 0.0f;
	const bool hi_solo = control (S, ports, 10) > 0.0f;
	const double top = std::max (hi_freq, ess_freq);
	constexpr int chans = Chans;
	float* const ins[2] = {inL, inR};
	float* const outs[2] = {outL, outR};

	// The block runs in stretches between two settings updates, over which
	// every coefficient and mix weight holds: first the four detection bands
	// for the whole stretch, then the detector sample by sample. The shelves
	// (and the mix after them) run later over all the samples since their
	// coefficients last changed, so their skewed run starts and ends seldom.
	// Each step does the arithmetic of one sample loop, in the same order.
	// The input, the ess and the high bands go straight where the pending
	// samples are kept; the low band serves the detector alone.
	lanes low[stretch_max];
	Deess::Pending& P = d->pending;
	P.count = 0;
	P.first = 0;
	P.stretches = 0;
	auto run_pending = [&] {
		const lanes* const Y = rest_or_run_shelves (d, P.X, P.sw, P.Y, P.count);
		for (unsigned long k = 0; k < P.stretches; ++k) {
			const double* w = P.mix[k].weights;
			const unsigned long to = k + 1 < P.stretches ? P.mix[k + 1].from : P.count;
			for (unsigned long j = P.mix[k].from; j < to; ++j) {
				const lanes o = w[0] * (w[1] * Y[j] + w[2] * P.ess[j] + w[3] * P.high[j]) + w[4] * P.X[j];
				for (int c = 0; c < chans; ++c)
					if (outs[c]) outs[c][P.first + j] = float (o[c]);
			}
		}
		P.first += P.count;
		P.count = 0;
		P.stretches = 0;
	};
	for (unsigned long i0 = 0; i0 < n;) {
		// up to the next settings update (which falls on every meter update too)
		const unsigned long m = std::min<unsigned long> (n - i0, d->param_mask + 1 - (d->counter & d->param_mask));
		if (P.count + m > pending_max) run_pending ();
		if ((d->counter & d->param_mask) == 0) {
			// the time constants and the threshold change only with their controls
			if (attack != d->ca_for) {
				const double p = attack * 0.001 * d->fs;
				if (p > 0.0) d->ca = std::exp (-1.0 / p);
				d->ca_for = attack;
			}
			const double threshold_db = control (S, ports, 3);
			if (threshold_db != d->threshold_for) {
				d->threshold = std::pow (10.0, threshold_db / 20.0);
				d->threshold_for = threshold_db;
			}
			const double freqs[14] = {1200, 1200, 0, 0, 1200, 1200, ess_freq, ess_freq, ess_freq, ess_freq, top, top, top, top};
			for (int k = 0; k < 14; ++k)
				if (d->sec[k].type != DPass) d->sec[k].target_freq = freqs[k];
			for (int k = 0; k < 6; ++k) {
				d->sec[16 + k].target_freq = ess_freq;
				d->sec[16 + k].target_gain = -ess_depth / 6.0;
				d->sec[22 + k].target_freq = top;
				d->sec[22 + k].target_gain = hi_in ? (ess_depth - hi_depth) / 6.0 : ess_depth / 6.0;
			}
			for (int k = 0; k < 16; ++k) design (d->sec[k], d->fs);
			// The shelves still to run do so with the coefficients they had
			// (kept only when a shelf is to be designed anew).
			bool redesign[12], any = false;
			for (int k = 0; k < 12; ++k) {
				redesign[k] = settle (d->sec[16 + k]);
				any = any || redesign[k];
			}
			DSection before[12];
			bool changed = false;
			if (any) {
				std::memcpy (before, d->sec + 16, sizeof before);
				for (int k = 0; k < 12; ++k)
					if (redesign[k]) design_coefficients (d->sec[16 + k], d->fs);
				for (int k = 0; k < 12; ++k) {
					const DSection& a = before[k];
					const DSection& b = d->sec[16 + k];
					changed = changed || a.b0 != b.b0 || a.b1 != b.b1 || a.b2 != b.b2 || a.A1 != b.A1 || a.A2 != b.A2;
				}
			}
			if (changed && (P.count || d->shelves_resting)) {
				DSection now[12];
				std::memcpy (now, d->sec + 16, sizeof now);
				std::memcpy (d->sec + 16, before, sizeof before);
				if (P.count) run_pending ();
				// resting shelves come back with the coefficients they rested with
				wake_shelves (d);
				for (int k = 0; k < 12; ++k) {
					now[k].v0 = d->sec[16 + k].v0;
					now[k].v1 = d->sec[16 + k].v1;
				}
				std::memcpy (d->sec + 16, now, sizeof now);
			}
			d->normal = 0.95 * d->normal + ((!ess_solo && !hi_solo) ? 0.05 : 0.0) + 1e-12;
			d->ess_solo = 0.95 * d->ess_solo + 0.05 * (ess_solo ? 1.0 : 0.0) + 1e-12;
			d->high_solo = 0.95 * d->high_solo + 0.05 * (hi_solo ? 1.0 : 0.0) + 1e-12;
			d->wet = 0.95 * d->wet + 0.05 * (enabled ? 1.0 : 0.0) + 1e-12;
			d->dry = 0.95 * d->dry + 0.05 * (enabled ? 0.0 : 1.0) + 1e-12;
		}
		if (d->counter == 0) {
			out (12, db_or_floor (d->held_ess_peak));
			d->held_ess_peak = d->held_ess_peak * d->md + 1e-12;
			out (13, float (-ess_depth * d->ess_held));
			out (14, float ((hi_in ? -hi_depth : 0.0) * d->high_held));
			d->ess_held = d->ess_held * d->mr + 1e-12;
			d->high_held = d->high_held * d->mr + 1e-12;
			out (11, db_or_floor (d->held_input_peak));
			d->held_input_peak = d->held_input_peak * d->md + 1e-12;
		}
		const unsigned long at = P.count;
		lanes* const X = P.X + at;
		lanes* const ess_band = P.ess + at;
		lanes* const high_band = P.high + at;
		double input_peak = d->held_input_peak;
		for (unsigned long j = 0; j < m; ++j) {
			// (the lanes made whole from two values, not written one by one:
			// a vector read back after two narrow writes waits on them)
			const float nz = noise_at (uint32_t (i0 + j));
			const double x0 = finite_or_zero (ins[0][i0 + j]) + nz;
			const double x1 = chans == 2 ? double (finite_or_zero (ins[1][i0 + j]) + nz) : 0.0;
			input_peak = std::max (input_peak, std::fabs (x0));
			if (chans == 2) input_peak = std::max (input_peak, std::fabs (x1));
			X[j] = lanes {x0, x1};
		}
		d->held_input_peak = input_peak;
		DSection* const q = d->sec;
		run_bands (q, X, low, ess_band, high_band, m);
		// the detector's state in locals for the stretch
		double env[4] = {d->env[0], d->env[1], d->env[2], d->env[3]};
		double held_ess_peak = d->held_ess_peak, high_flag = d->high_flag, ess_flag = d->ess_flag;
		double ess_smooth = d->ess_smooth, high_smooth = d->high_smooth, ess_held = d->ess_held, high_held = d->high_held;
		const double ca = d->ca, cr = d->cr, threshold = d->threshold;
		for (unsigned long j = 0; j < m; ++j) {
			// (the mid band's envelope, env[1], decides nothing and is not followed)
			double level[4] = {0, 0, 0, 0};
#pragma GCC unroll 2
			for (int c = 0; c < chans; ++c) {
				level[0] = std::max (level[0], std::fabs (low[j][c]));
				level[2] = std::max (level[2], std::fabs (ess_band[j][c]));
				level[3] = std::max (level[3], std::fabs (high_band[j][c]));
			}
			env[0] = std::max (level[0], cr * env[0] + 1e-12);
			env[2] = std::max (level[2], cr * env[2] + 1e-12);
			env[3] = std::max (level[3], cr * env[3] + 1e-12);
			held_ess_peak = std::max (env[2], held_ess_peak);
			high_flag = (env[3] > env[0] && env[3] > threshold) ? 1.0 : 0.0;
			// without branches: which way the flag goes changes from sample to sample
			const bool ess_on = env[2] > env[0] && env[2] > threshold;
			const bool ess_off = env[0] * 0.707 > env[2] || (env[2] < threshold && env[0] < threshold);
			ess_flag = ess_on ? 1.0 : (ess_off ? 0.0 : ess_flag);
			ess_smooth = ca * ess_smooth + (1.0 - ca) * ess_flag + 1e-12;
			high_smooth = ca * high_smooth + (1.0 - ca) * high_flag + 1e-12;
			ess_held = std::max (ess_held, ess_smooth);
			high_held = std::max (high_held, high_smooth);
			P.sw[at + j] = ess_smooth;
		}
		for (int b = 0; b < 4; ++b) d->env[b] = env[b];
		d->held_ess_peak = held_ess_peak;
		d->high_flag = high_flag;
		d->ess_flag = ess_flag;
		d->ess_smooth = ess_smooth;
		d->high_smooth = high_smooth;
		d->ess_held = ess_held;
		d->high_held = high_held;
		Deess::Pending::Mix& mix = P.mix[P.stretches++];
		mix.from = at;
		mix.weights[0] = d->wet;
		mix.weights[1] = d->normal;
		mix.weights[2] = d->ess_solo;
		mix.weights[3] = d->high_solo;
		mix.weights[4] = d->dry;
		P.count += m;
		d->counter = (d->counter + uint32_t (m)) & d->meter_mask;
		i0 += m;
	}
	run_pending ();
	keep_state_finite (d);
}

void run (LADSPA_Handle h, unsigned long n)
{
	const PortSlots& S = static_cast<Deess*> (h)->slots;
	if (S.p[16] && S.p[18])
		run_chans<2> (h, n);
	else
		run_chans<1> (h, n);
}

} // namespace

const ProcessorDef def_deess = {
	9387, "plugin_channel_deess", "DeEsser", ports, 19,
	instantiate, connect_port, activate, run, noop, cleanup_free,
};

} // namespace miltrave
