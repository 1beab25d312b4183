// The denoiser against a reference written as one plain loop a sample, each
// channel on its own: the arithmetic the denoiser's output is defined by.
// Whatever the library's loops do to be cheaper (stretches, both channels and
// both detectors in one vector, coefficients designed ahead of the sample that
// takes them), the output stays within -90 dB of this, on a tone sweep, noise
// bursts and a gated drum-like signal, at every rate rule, in mono and stereo,
// in any host blocks, with its settings moved between blocks. Linked to the
// library's core so that the reference lays the same dither noise.
#include "miltrave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace miltrave;

namespace {

// Port indices of the denoiser, ending at OutR = 13, which is why the control arrays and
// slots.count are 14. The audio ports must stay last: Pair takes every index from InL on as audio.
enum Port { Enable = 1, Threshold, LowDepth, HighDepth, MeterIn, ReduxLo, ReduxHi, Tau, Makeup, InL, InR, OutL, OutR };

// y = b0 x + s; s <- b1 x + a y
struct Shelf {
	// These defaults pass the signal unchanged, which is what a dynamic shelf does until its first
	// design.
	double b0 = 1.0, b1 = 0.0, a = 0.0;
	double s[2] = {0.0, 0.0};
	double process (int ch, double x)
	{
		const double y = b0 * x + s[ch];
		s[ch] = b1 * x + a * y;
		return y;
	}
	// Replaces the coefficients and keeps s, so a shelf can be redesigned while it runs without
	// losing its state.
	void design (double b0_, double b1_, double a_) { b0 = b0_, b1 = b1_, a = a_; }
};

// Gain 1 at 0 Hz and R at Nyquist, with the pole at v. For the same v and R it equals R divided by
// low_shelf_scaled, so a detector using it hears the inverse of the audio shelf, scaled by R.
void high_shelf (Shelf& f, double v, double R)
{
	const double n = 1.0 / (v + 1.0);
	f.design ((R + v) * n, (v - R) * n, (1.0 - v) * n);
}
// Also 1 at 0 Hz and R at Nyquist, but here v places the zero and the pole sits at v * R.
void high_shelf_scaled (Shelf& f, double v, double R)
{
	const double u = v * R, n = 1.0 / (u + 1.0);
	f.design ((u + R) * n, (u - R) * n, (1.0 - u) * n);
}
// Gain R at 0 Hz and 1 at Nyquist, pole at v; equal to R divided by high_shelf_scaled for the same
// v and R.
void low_shelf (Shelf& f, double v, double R)
{
	const double m = v * R, n = 1.0 / (v + 1.0);
	f.design ((m + 1.0) * n, (m - 1.0) * n, (1.0 - v) * n);
}
// Also R at 0 Hz and 1 at Nyquist, with the zero at v and the pole at v / R.
void low_shelf_scaled (Shelf& f, double v, double R)
{
	const double t = v / R, n = 1.0 / (t + 1.0);
	f.design ((v + 1.0) * n, (v - 1.0) * n, (1.0 - t) * n);
}

// State that lasts across run () calls. The tick counter and rr go on from block to block, so
// control ticks and shelf redesigns do not depend on where the host splits the signal.
struct Reference {
	PortSlots slots {};
	double fs;
	uint32_t param_mask, meter_mask, counter = 0;
	int rr = 0;
	double threshold = 0, dL = 0, dH = 0, makeup = 1.0, enable = 1.0, rL = 1.0, rH = 1.0;
	double meter_fall, c = 0;
	float last_tau = 0;
	float last_makeup_port = 0;
	double makeup_lin = 1.0;
	bool makeup_set = false, cleared = false;
	Shelf detA, detB, audL, audH, dynDA, dynDB, dynLow, dynHigh;
	double eA[2] = {0, 0}, eB[2] = {0, 0}, eDA[2] = {0, 0}, eDB[2] = {0, 0};
	double oL = 0, oH = 0, hL = 1.0, hH = 1.0, fL = 0, fH = 0, peak = 0;

	explicit Reference (unsigned long rate)
	{
		slots.count = 14;
		fs = rate > 0 ? double (rate) : 44100.0;
		// Both masks are a power of two less one, and the meter period is a multiple of the
		// control period, so one counter serves both. Between 60001 and 64001 Hz the control tick
		// is already 256 samples while the meter tick is still 1024.
		param_mask = fs < 60001.0 ? 127 : 255;
		meter_mask = fs < 64001.0 ? 1023 : 2047;
		// The fall per meter tick, set so that the peak drops 20 dB a second at any rate: at 48
		// kHz a tick is 1024 samples and takes about 0.43 dB.
		meter_fall = std::pow (10.0, -double (meter_mask + 1) / fs);
		set_tau (0.2f);
	}
	void set_tau (float tau)
	{
		// Stores the port's own value before 0 is replaced by 0.2, so a port resting at 0 does not
		// count as a change in every run.
		last_tau = tau;
		if (tau == 0.0f) tau = 0.2f;
		c = std::exp (-1.0 / std::max (double (tau) * fs, 1.0));
	}
	float ctl (int port) const { return control (slots, def_denoise.ports, port); }
	void out (int port, float v) { if (slots.p[port]) *slots.p[port] = v; }
	static float db_or_floor (double v) { return v <= 1e-6 ? -120.0f : float (20.0 * std::log10 (v)); }

	void run (unsigned long n)
	{
		float* const in[2] = {slots.p[InL], slots.p[InR]};
		float* const outp[2] = {slots.p[OutL], slots.p[OutR]};
		const bool stereo = in[1] && outp[1];
		const int chans = stereo ? 2 : 1;
		// An exact 0 on the port is caught before control () reads it, and set_tau then turns it
		// into 0.2 s.
		const float tau = (slots.p[Tau] && *slots.p[Tau] == 0.0f) ? 0.0f : ctl (Tau);
		if (tau != last_tau) set_tau (tau);
		const float mk = ctl (Makeup);
		if (!makeup_set || mk != last_makeup_port) {
			makeup_set = true;
			last_makeup_port = mk;
			makeup_lin = mk <= -318.8f ? 0.0 : std::pow (10.0, mk / 20.0);
		}
		const bool on = ctl (Enable) > 0.0f;
		// Switching out first fades: the full path runs on until the smoothed enable is below
		// 1e-4. As enable starts at 1, this also holds for an instance that is switched off from
		// its first block.
		if (!on && enable < 1e-4) {
			for (int ch = 0; ch < chans; ++ch)
				if (outp[ch] && outp[ch] != in[ch]) std::memcpy (outp[ch], in[ch], n * sizeof (float));
			// Filters and detectors are cleared once for each time it is switched out, so old
			// signal does not ring on when it comes back.
			if (!cleared) {
				for (Shelf* f : {&detA, &detB, &audL, &audH, &dynDA, &dynDB, &dynLow, &dynHigh}) f->s[0] = f->s[1] = 0.0;
				for (double* e : {eA, eB, eDA, eDB}) e[0] = e[1] = 0.0;
				oL = oH = 0.0;
				cleared = true;
			}
			hL = hH = 0.0;
			// The input meter and the counter keep running while out; the smoothed controls stand
			// still, since the control tick is not handled here.
			for (unsigned long i = 0; i < n; ++i) {
				if ((counter & meter_mask) == 0) peak = peak * meter_fall + 1e-12;
				for (int ch = 0; ch < chans; ++ch) peak = std::max (peak, double (std::fabs (finite_or_zero (in[ch][i]))));
				counter = (counter + 1) & meter_mask;
			}
			out (ReduxLo, 0.0f);
			out (ReduxHi, 0.0f);
			out (MeterIn, db_or_floor (peak));
			return;
		}
		cleared = false;
		const double ic = 1.0 - c;
		const double v400 = 2513.2741228718346 / fs;
		// Computed here too because T is local and a run may begin between control ticks. Example:
		// threshold -30 gives 126 - 9.97 = 116.03.
		double T = threshold * 0.3321928 + 126.0;
		for (unsigned long i = 0; i < n; ++i) {
			if ((counter & param_mask) == 0) {
				smooth (threshold, double (ctl (Threshold)));
				smooth (dL, double (ctl (LowDepth)));
				smooth (dH, double (ctl (HighDepth)));
				makeup = 0.1 * makeup_lin + 0.9 * makeup + 1e-12;
				smooth (enable, on ? 1.0 : 0.0);
				T = threshold * 0.3321928 + 126.0;
				// Half the depth in decibels, as the fixed and the dynamic shelf work in series.
				// With dL = -18 each gives -9 dB, rL = 0.355.
				rL = std::pow (10.0, dL / 40.0);
				rH = std::pow (10.0, dH / 40.0);
				high_shelf (detA, v400, rL);
				low_shelf (detB, v400, rH);
				low_shelf_scaled (audL, v400, rL);
				high_shelf_scaled (audH, v400, rH);
			}
			if ((counter & meter_mask) == 0) peak = peak * meter_fall + 1e-12;
			double x[2] = {0.0, 0.0}, hA = 0, hB = 0, w[2] = {0.0, 0.0}, tA = 0, tB = 0;
			for (int ch = 0; ch < chans; ++ch) {
				// The noise index restarts with each run, so the library and the reference must be
				// given the same blocks to lay the same noise.
				x[ch] = finite_or_zero (in[ch][i]) + noise_at (uint32_t (i));
				peak = std::max (peak, std::fabs (x[ch]));
			}
			// Both channels run in mono too; the second is all zeros there and cannot win the
			// maximum. In stereo the louder channel steers both.
			for (int ch = 0; ch < 2; ++ch) {
				const double a = detA.process (ch, x[ch]), b = detB.process (ch, x[ch]);
				eA[ch] = ic * a * a + c * eA[ch];
				eB[ch] = ic * b * b + c * eB[ch];
				hA = std::max (hA, eA[ch]);
				hB = std::max (hB, eB[ch]);
			}
			const double XL = 0.150515 * (bits_log2 (float (hA)) + 127.0 - T);
			const double XH = 0.150515 * (bits_log2 (float (hB)) + 127.0 - T);
			// oL and oH go from 0, full cut, to 1, untouched. With bits_log2 taken as a base-2
			// logarithm, 0.150515 spreads that over 20 dB of detector level.
			oL = c * oL + ic * std::min (std::max (XL, 1e-12), 1.0);
			oH = c * oH + ic * std::min (std::max (XH, 1e-12), 1.0);
			for (int ch = 0; ch < 2; ++ch) {
				const double v = (1.0 - oL) * audL.process (ch, x[ch]) + oL * x[ch];
				w[ch] = (1.0 - oH) * audH.process (ch, v) + oH * v;
			}
			// Meter hold: rises at once and falls with a time constant of 14400 samples, 0.3 s at
			// 48 kHz. The factor is not scaled by the rate.
			hL = std::max (oL, 0.999930558 * hL + 1e-12);
			hH = std::max (oH, 0.999930558 * hH + 1e-12);
			for (int ch = 0; ch < 2; ++ch) {
				const double a = dynDA.process (ch, w[ch]), b = dynDB.process (ch, w[ch]);
				eDA[ch] = ic * a * a + c * eDA[ch];
				eDB[ch] = ic * b * b + c * eDB[ch];
				const double y = dynHigh.process (ch, dynLow.process (ch, w[ch]));
				// The dry part reads the input sample before the output is stored, so in and out
				// may share a buffer.
				if (ch < chans && outp[ch]) outp[ch][i] = float (enable * y * makeup + (1.0 - enable) * in[ch][i]);
				tA = std::max (tA, eDA[ch]);
				tB = std::max (tB, eDB[ch]);
			}
			// the corners follow their detectors every fifth sample, and each
			// of the four dynamic shelves takes them in turn in between
			switch (rr) {
			// With log value 0 both corners aim at 800 Hz; at about 6.64 fL reaches 170 Hz and fH
			// 3760 Hz. As this runs every fifth sample, the smoothing takes five times as long as
			// in the detectors.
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
			// Counts 0, 4, 3, 2, 1: after new corners come dynHigh, dynLow, dynDB, then dynDA.
			// Each design first acts on the next sample, and changing the order would shift the
			// output against the library's.
			rr = rr == 0 ? 4 : rr - 1;
			counter = (counter + 1) & meter_mask;
		}
		out (MeterIn, db_or_floor (peak));
		out (ReduxLo, float ((1.0 - hL) * dL * enable));
		out (ReduxHi, float ((1.0 - hH) * dH * enable));
	}
};

// The library's denoiser and the reference side by side, fed alike.
struct Pair {
	LADSPA_Handle lib;
	Reference ref;
	// Each side has its own array because the meter ports are written by the plugin and compared
	// afterwards.
	float lib_controls[14] = {}, ref_controls[14] = {};
	Pair (unsigned long rate) : lib (def_denoise.instantiate (nullptr, rate)), ref (rate)
	{
		for (int p = 0; p < 14; ++p) {
			if (p >= InL) continue;
			def_denoise.connect (lib, p, &lib_controls[p]);
			ref.slots.p[p] = &ref_controls[p];
		}
	}
	~Pair () { def_denoise.cleanup (lib); }
	void set (Port p, float v) { lib_controls[p] = ref_controls[p] = v; }
};

struct Signal {
	const char* what;
	std::vector<float> l, r;
};

// A logarithmic sweep from 20 Hz to 20 kHz whose level steps from -70 to
// -10 dBFS and back, noise bursts over a quiet hiss, and a drum-like hit (a
// falling low tone and a click of noise) every quarter second, gated to
// nothing between hits; the right channel a little different from the left.
std::vector<Signal> signals (double fs, size_t n)
{
	std::vector<Signal> s (3);
	uint32_t seed = 777;
	auto white = [&] {
		// A fixed seed and wrapping unsigned arithmetic give the same noise on every run, between
		// -1 and just under 1.
		seed = seed * 1664525u + 1013904223u;
		return double (int32_t (seed)) / 2147483648.0;
	};
	s[0].what = "sweep";
	s[1].what = "noise bursts";
	s[2].what = "gated drum";
	for (Signal& g : s) g.l.resize (n), g.r.resize (n);
	double phase = 0;
	const double k = std::log (20000.0 / 20.0);
	for (size_t i = 0; i < n; ++i) {
		const double t = double (i) / double (n);
		// The phase is summed step by step, so the rising frequency causes no jumps.
		phase += 2 * M_PI * 20.0 * std::exp (k * t) / fs;
		// A triangle with four peaks over the signal, rounded below to steps of 10 dB.
		const double level_db = -70.0 + 60.0 * (1.0 - std::fabs (2.0 * std::fmod (4.0 * t, 1.0) - 1.0));
		const double a = std::pow (10.0, std::round (level_db / 10.0) * 10.0 / 20.0);
		s[0].l[i] = float (a * std::sin (phase));
		s[0].r[i] = float (0.7 * a * std::sin (phase + 0.9));

		const bool burst = std::fmod (double (i) / fs, 0.4) < 0.15;
		// Drawn on every sample, burst or not; the right channel shares part of w1, so the two are
		// related but not equal.
		const double w1 = white (), w2 = white ();
		s[1].l[i] = float ((burst ? 0.25 : 0.0008) * w1);
		s[1].r[i] = float ((burst ? 0.2 : 0.0006) * (0.6 * w1 + 0.4 * w2));

		const double since = std::fmod (double (i) / fs, 0.25);
		const double body = 0.8 * std::exp (-since / 0.05) * std::sin (2 * M_PI * (60.0 + 90.0 * std::exp (-since / 0.01)) * since);
		const double click = since < 0.004 ? 0.4 * white () : 0.0;
		const double d = since < 0.12 ? body + click : 0.0; // gated
		s[2].l[i] = float (d);
		s[2].r[i] = float (0.8 * d + (since < 0.12 ? 0.05 * w2 : 0.0));
	}
	return s;
}

struct Setting {
	Port port;
	float value;
};

struct Case {
	const char* what;
	unsigned long rate;
	bool mono;
	std::vector<Setting> first, then; // then: from the middle on
};

} // namespace

TEST (DenoiserReference, OutputAndMetersFollowThePerSampleReference)
{
	noise_fill ();
	const Case cases[] = {
		{"defaults, then threshold and makeup moved", 48000, false,
		 {{Enable, 1}, {Threshold, -30}, {LowDepth, -9}, {HighDepth, -9}},
		 {{Threshold, -20}, {Makeup, 6}}},
		{"fast and deep, high threshold", 48000, false,
		 {{Enable, 1}, {Threshold, -12}, {LowDepth, -18}, {HighDepth, -18}, {Tau, 0.01f}},
		 {{LowDepth, -3}, {Tau, 0.55f}}},
		{"low threshold, then switched out", 44100, false,
		 {{Enable, 1}, {Threshold, -55}, {LowDepth, -12}, {HighDepth, -15}, {Tau, 0.05f}},
		 {{Enable, 0}}},
		{"switched in from out, time constant port at 0", 48000, false,
		 {{Enable, 0}, {Threshold, -40}, {Tau, 0}},
		 {{Enable, 1}, {HighDepth, -18}}},
		{"mono", 48000, true,
		 {{Enable, 1}, {Threshold, -35}, {LowDepth, -15}, {HighDepth, -6}, {Tau, 0.03f}},
		 {{Threshold, -25}}},
		{"96 kHz", 96000, false,
		 {{Enable, 1}, {Threshold, -30}, {LowDepth, -12}, {HighDepth, -12}, {Tau, 0.02f}},
		 {{HighDepth, -4}, {Makeup, 3}}},
		{"62 kHz (longer stretches, shorter meter ticks)", 62000, false,
		 {{Enable, 1}, {Threshold, -45}, {LowDepth, -18}, {HighDepth, -9}, {Tau, 0.01f}},
		 {{Threshold, -15}}},
	};
	for (const Case& c : cases) {
		const size_t n = size_t (1.2 * c.rate);
		for (const Signal& sig : signals (c.rate, n)) {
			// Sizes of 1 and 37 cut across control ticks; 4096 holds many ticks in one run.
			for (size_t block : {1, 37, 128, 1000, 4096}) {
				const std::string where = std::string (c.what) + ", " + sig.what + ", blocks of " + std::to_string (block);
				Pair p (c.rate);
				for (const Setting& s : c.first) p.set (s.port, s.value);
				std::vector<float> lib[2], ref[2];
				// The marker value makes a sample that the reference leaves unwritten stand out as
				// a huge difference.
				for (int ch = 0; ch < 2; ++ch) lib[ch].assign (n, -7777.0f), ref[ch].assign (n, -7777.0f);
				std::vector<float> in[2] = {sig.l, sig.r}; // the library's, given in place
				double worst = 0, energy = 0, meter_worst = 0;
				size_t at = 0;
				for (size_t s = 0; s < n; s += block) {
					const size_t len = std::min (block, n - s);
					// True for one block alone, the one that reaches n / 2, and the change takes
					// hold at its start: with n = 57600 and blocks of 1000, at sample 28000.
					if (s < n / 2 && s + len >= n / 2)
						for (const Setting& t : c.then) p.set (t.port, t.value);
					const int chans = c.mono ? 1 : 2;
					for (int ch = 0; ch < 2; ++ch) {
						float* lib_buf = ch < chans ? in[ch].data () + s : nullptr;
						def_denoise.connect (p.lib, InL + ch, lib_buf);
						def_denoise.connect (p.lib, OutL + ch, lib_buf);
						// The reference reads the untouched signal and writes elsewhere, so the
						// const_cast does not lead to a write.
						p.ref.slots.p[InL + ch] = ch < chans ? const_cast<float*> ((ch ? sig.r : sig.l).data ()) + s : nullptr;
						p.ref.slots.p[OutL + ch] = ch < chans ? ref[ch].data () + s : nullptr;
					}
					def_denoise.run (p.lib, len);
					p.ref.run (len);
					for (Port m : {MeterIn, ReduxLo, ReduxHi})
						meter_worst = std::max (meter_worst, double (std::fabs (p.lib_controls[m] - p.ref_controls[m])));
					for (int ch = 0; ch < chans; ++ch)
						for (size_t i = s; i < s + len; ++i) {
							const double d = std::fabs (double (in[ch][i]) - ref[ch][i]);
							energy += double (ref[ch][i]) * ref[ch][i];
							// Written as a negation so that a NaN also enters; it is then kept as
							// INFINITY and fails the limit below.
							if (!(d <= worst)) worst = std::isfinite (d) ? d : INFINITY, at = i;
						}
				}
				const double rms = std::sqrt (energy / double (n * (c.mono ? 1 : 2)));
				ASSERT_GT (rms, 1e-4) << where; // (silence would match itself)
				// The worst single sample against the RMS of the whole output: at an RMS of 0.1 it
				// may be off by about 3e-6. The 1e-300 keeps a perfect match from taking the
				// logarithm of 0.
				EXPECT_LT (20.0 * std::log10 (std::max (worst, 1e-300) / rms), -90.0) << where << ", worst at sample " << at;
				EXPECT_LT (meter_worst, 1e-3) << where;
			}
		}
	}
}
