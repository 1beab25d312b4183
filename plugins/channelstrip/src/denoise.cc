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
	const int chans = stereo ? 2 : 1;
	float* const ins[2] = {inL, inR};
	float* const outs[2] = {outL, outR};
	const double c = d->c, ic = 1.0 - c;
	const double v400 = 2513.2741228718346 / d->fs;
	double T = 0;
	auto update_T = [&] { T = d->threshold * 0.3321928 + 126.0; };
	update_T ();
	// The block runs in stretches between two settings updates (each meter
	// tick falls on one). The static shelves and their detectors, which the
	// dynamic ones do not feed, run first over the stretch; then the dynamic
	// shelves, whose corners follow their own detectors sample by sample.
	// Each step does the arithmetic of one sample loop, in the same order.
	constexpr unsigned long stretch_max = 256;
	lanes W[stretch_max];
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
			high_shelf (d->f[DetA], v400, d->rL);
			low_shelf (d->f[DetB], v400, d->rH);
			low_shelf_scaled (d->f[AudLA], v400, d->rL);
			high_shelf_scaled (d->f[AudHA], v400, d->rH);
		}
		if ((d->counter & d->meter_mask) == 0) d->peak = d->peak * meter_fall + 1e-12;
		const unsigned long m = std::min<unsigned long> (n - i0, d->param_mask + 1 - (d->counter & d->param_mask));
		{
			FirstOrder detA = d->f[DetA], detB = d->f[DetB], audL = d->f[AudLA], audH = d->f[AudHA];
			lanes eA = d->eA, eB = d->eB;
			double peak = d->peak, oL = d->oL, oH = d->oH, hL = d->hL, hH = d->hH;
			for (unsigned long j = 0; j < m; ++j) {
				const unsigned long i = i0 + j;
				lanes x = {0.0, 0.0};
				double pk = 0;
				for (int ch = 0; ch < chans; ++ch) {
					x[ch] = finite_or_zero (ins[ch][i]) + noise_at (uint32_t (i));
					pk = std::max (pk, std::fabs (x[ch]));
				}
				const lanes a = detA.process (x);
				eA = ic * a * a + c * eA;
				const lanes b = detB.process (x);
				eB = ic * b * b + c * eB;
				double hA = 0, hB = 0;
				for (int ch = 0; ch < chans; ++ch) {
					hA = std::max (hA, eA[ch]);
					hB = std::max (hB, eB[ch]);
				}
				peak = std::max (pk, peak);
				const double XL = 0.150515 * (bits_log2 (float (hA)) + 127.0 - T);
				const double XH = 0.150515 * (bits_log2 (float (hB)) + 127.0 - T);
				oL = c * oL + ic * std::min (std::max (XL, 1e-12), 1.0);
				oH = c * oH + ic * std::min (std::max (XH, 1e-12), 1.0);
				const lanes v = (1.0 - oL) * audL.process (x) + oL * x;
				W[j] = (1.0 - oH) * audH.process (v) + oH * v;
				hL = std::max (oL, 0.999930558 * hL + 1e-12);
				hH = std::max (oH, 0.999930558 * hH + 1e-12);
			}
			d->f[DetA].s = detA.s;
			d->f[DetB].s = detB.s;
			d->f[AudLA].s = audL.s;
			d->f[AudHA].s = audH.s;
			d->eA = eA;
			d->eB = eB;
			d->peak = peak;
			d->oL = oL;
			d->oH = oH;
			d->hL = hL;
			d->hH = hH;
		}
		{
			FirstOrder dynDA = d->f[DynDA], dynDB = d->f[DynDB], dynLow = d->f[DynLow], dynHigh = d->f[DynHigh];
			lanes eDA = d->eDA, eDB = d->eDB;
			double fL = d->fL, fH = d->fH;
			int rr = d->rr;
			const double enable = d->enable, makeup = d->makeup, rL = d->rL, rH = d->rH, fs = d->fs;
			for (unsigned long j = 0; j < m; ++j) {
				const unsigned long i = i0 + j;
				const lanes w = W[j];
				const lanes DA = dynDA.process (w);
				eDA = ic * DA * DA + c * eDA;
				const lanes DB = dynDB.process (w);
				eDB = ic * DB * DB + c * eDB;
				const lanes y = dynHigh.process (dynLow.process (w));
				double tA = 0, tB = 0;
				for (int ch = 0; ch < chans; ++ch) {
					if (outs[ch])
						outs[ch][i] = float (enable * y[ch] * makeup + (1.0 - enable) * ins[ch][i]);
					tA = std::max (tA, eDA[ch]);
					tB = std::max (tB, eDB[ch]);
				}
				switch (rr) {
				case 0: {
					const double lA = bits_log2 (float (tA)) + 127.0 - T;
					const double lB = bits_log2 (float (tB)) + 127.0 - T;
					fL = ic * std::min (std::max (-94.82445 * lA + 800.0, 170.0), 800.0) + c * fL;
					fH = ic * std::min (std::max (445.52441 * lB + 800.0, 800.0), 3760.0) + c * fH;
					break;
				}
				case 1: high_shelf (dynDA, M_PI * fL / fs, rL); break;
				case 2: low_shelf (dynDB, M_PI * fH / fs, rH); break;
				case 3: low_shelf_scaled (dynLow, M_PI * fL / fs, rL); break;
				case 4: high_shelf_scaled (dynHigh, M_PI * fH / fs, rH); break;
				}
				rr = rr == 0 ? 4 : rr - 1;
			}
			d->f[DynDA] = dynDA;
			d->f[DynDB] = dynDB;
			d->f[DynLow] = dynLow;
			d->f[DynHigh] = dynHigh;
			d->eDA = eDA;
			d->eDB = eDB;
			d->fL = fL;
			d->fH = fH;
			d->rr = rr;
		}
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
