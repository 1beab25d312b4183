/*
 * Turns a stage's gain, frequency and Q into the five coefficients its per-sample methods run
 * with. Each design entry glides the settings toward their targets, returns early if settings and
 * coefficients still match its last design, and otherwise computes, puts a pass-through in place
 * of a non-finite result and records what it used. The matched path solves some types itself and
 * hands the rest to the bilinear one. Because the recurrence adds a1 and a2, they hold the negated
 * denominator terms. init must come first, as the frequency limit divides by period.
 */
#include "dsp/filter_stage.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace line_dsp {

static const double TWO_PI = 6.283185307179586;

void FilterStage::init(int t, double g, double f, double qq, double d, double T)
{
	gain = target_gain = g;
	freq = target_freq = f;
	q = target_q = qq;
	type = t;
	damping = d;
	period = T;
	wet = 1.0;
	dry = 0.0;
	std::memset(s, 0, sizeof(s));
	b0 = b1 = b2 = a1 = a2 = 0.0;
	// Zero matches neither kind of design, so the first design after init computes even if the
	// settings equal older ones.
	designed_by = 0;
}

// Whether the settings (after the glide) and the coefficients are still
// those of the last design of this kind: designing again would give the
// same coefficients.
bool FilterStage::same_design(int by) const
{
	// The comparison is exact, so a glide that still moves the last bit designs again. The live
	// coefficients are compared too, which catches values written into b0 to a2 from outside since
	// the last design.
	return designed_by == by && designed_type == type && designed_gain == gain && designed_freq == freq &&
	       designed_q == q && designed_damping == damping && designed_period == period && designed_b[0] == b0 &&
	       designed_b[1] == b1 && designed_b[2] == b2 && designed_b[3] == a1 && designed_b[4] == a2;
}

// Gain, frequency and q are not stored here: the callers record them before computing, because the
// matched 12 dB/oct designs overwrite q.
void FilterStage::keep_design(int by)
{
	designed_by = by;
	designed_type = type;
	designed_damping = damping;
	designed_period = period;
	designed_b[0] = b0;
	designed_b[1] = b1;
	designed_b[2] = b2;
	designed_b[3] = a1;
	designed_b[4] = a2;
}

// One glide step of a smoothed value. A target that is not a number or
// infinite is not followed (the value holds), and a value that has become
// one starts again from its target.
static inline double glide(double current, double target)
{
	if (!std::isfinite(target))
		return std::isfinite(current) ? current : 0.0;
	if (!std::isfinite(current))
		return target;
	// From 0 toward 10 the value goes 0.5, then 0.975. The tiny constant makes a value falling to
	// 0 settle near 2e-23 instead of sinking into slow denormals.
	return 0.05 * target + 0.95 * current + 1e-24;
}

void FilterStage::smooth()
{
	gain = glide(gain, target_gain);
	freq = glide(freq, target_freq);
	q = glide(q, target_q);
}

double FilterStage::design_freq() const
{
	const double top = NYQUIST_SHARE / period;
	// Written as a negated test so that a NaN frequency also lands on MIN_FREQ. At 48 kHz the
	// upper limit is 23520 Hz.
	if (!(freq > MIN_FREQ))
		return MIN_FREQ;
	return freq < top ? freq : top;
}

// Coefficients that are not all finite (a design pushed past its limits)
// give way to a pass-through.
static inline bool finite_coefficients(const FilterStage& st)
{
	return std::isfinite(st.b0) && std::isfinite(st.b1) && std::isfinite(st.b2) && std::isfinite(st.a1) &&
	       std::isfinite(st.a2);
}

void FilterStage::design()
{
	smooth();
	const bool fixed_q = type == STAGE_LP12 || type == STAGE_HP12;   // the design sets q
	if (same_design(1)) {
		// The glide has just pulled q toward its target, to 0.7717 for a target of 2. Putting it
		// back makes the next glide give the same q again, without which same_design would keep
		// failing.
		if (fixed_q)
			q = 0.7071;
		return;
	}
	designed_gain = gain;
	designed_freq = freq;
	designed_q = q;
	design_matched();
	if (!finite_coefficients(*this)) {
		b0 = 1.0;
		b1 = b2 = a1 = a2 = 0.0;
	}
	// A pass-through is recorded like any other result, so settings that break the design are not
	// recomputed until they change.
	keep_design(1);
}

void FilterStage::design_matched()
{
	const double f = design_freq(), T = period;
	switch (type) {
	case STAGE_LP6: {
		double r = 1.0 / (f * T);
		double p = 2.0 / std::sqrt(r * r + 4.0);
		// The switch is continuous, since the square root of 0.5 is 0.7071. As p stays below 1,
		// both u and c * c - p * p stay positive. The sum b0 + b1 then equals 1 - a1, a gain of
		// one at DC.
		double c = p <= 0.5 ? 0.7071067811865476 : std::sqrt(p);
		double u = 1.0 - c * c;
		double t = std::tan(TWO_PI * f * T * std::sqrt(u) / (2.0 * c));
		double qq = std::sqrt((c * c - p * p) * u) * t / u;
		double n = 1.0 / (qq + 1.0);
		b0 = (p + qq) * n;
		b1 = (qq - p) * n;
		a1 = (1.0 - qq) * n;
		b2 = a2 = 0.0;
		return;
	}
	case STAGE_LP12:
	case STAGE_HP12:
	case STAGE_BELL:
	case STAGE_BAND_PASS: {
		double w = TWO_PI * f * T;
		double A, Q;
		if (type == STAGE_BELL || type == STAGE_BAND_PASS) {
			A = std::pow(10.0, gain / 40.0);
			Q = q > MIN_Q ? q : MIN_Q;
		} else {
			A = 1.0;
			Q = 0.7071;
			q = 0.7071;
		}
		// v is the squared damping of a pole pair with quality A * Q. Up to 1 the poles are
		// complex and need cos; above it they are real and need cosh. With A = 1 and Q = 0.7071, v
		// is 0.5.
		double v = 1.0 / (4.0 * A * A * Q * Q);
		double e = std::exp(-w / (2.0 * A * Q));
		a2 = -e * e;
		a1 = v <= 1.0 ? 2.0 * e * std::cos(w * std::sqrt(1.0 - v))
		              : 2.0 * e * std::cosh(w * std::sqrt(v - 1.0));
		double sn = std::sin(w / 2.0);
		double s2 = sn * sn;
		double phi0 = 1.0 - s2, phi1 = s2, phi2 = 4.0 * phi0 * phi1;
		// P0 and P1 are the denominator at DC and at Nyquist, and R is its squared magnitude at
		// the design frequency. The cases below choose numerators against these.
		double P0 = 1.0 - a1 - a2, P1 = 1.0 + a1 - a2;
		double A0 = P0 * P0, A1 = P1 * P1, A2 = 4.0 * a2;
		double R = A0 * phi0 + A1 * phi1 + A2 * phi2;
		if (type == STAGE_LP12) {
			// Solves for a gain of one at DC and Q at the corner, about -3 dB. Rounding or extreme
			// settings can push the radicand below zero, hence the guard before the root.
			double rad = (Q * Q * R - phi0 * A0) / phi1;
			b0 = (P0 + std::sqrt(rad > 0.0 ? rad : 0.0)) / 2.0;
			b1 = P0 - b0;
			b2 = 0.0;
		} else if (type == STAGE_HP12) {
			b0 = Q * std::sqrt(R > 0.0 ? R : 0.0) / (4.0 * phi1);
			b1 = -2.0 * b0;
			b2 = b0;
		} else if (type == STAGE_BELL) {
			double L = A * A * A * A;
			double R1 = L * R;
			// L * R fixes the squared gain at the centre and R2 the slope there, so the peak stays
			// on the set frequency; DC keeps a gain of one.
			double R2 = L * (4.0 * (phi0 - phi1) * A2 + A1 - A0);
			double B2 = (R1 - R2 * phi1 - A0) / (4.0 * phi1 * phi1);
			double B1 = A0 + R2 + 4.0 * (phi1 - phi0) * B2;
			b1 = (P0 - std::sqrt(B1 > 0.0 ? B1 : 0.0)) / 2.0;
			double ww = P0 - b1;
			double rad = ww * ww + B2;
			b0 = (ww + std::sqrt(rad > 0.0 ? rad : 0.0)) / 2.0;
			b2 = -B2 / (4.0 * b0);
		} else {
			double w2 = 2.0 * f * T;
			double m = 1.0 - w2 * w2;
			double c = (-P1 * w2 / (2.0 * Q)) / std::sqrt(w2 * w2 / (Q * Q) + m * m);
			b0 = A * (P0 / (w * Q) - c) / 2.0;
			b1 = A * c;
			// The numerator sums to zero, so DC is blocked.
			b2 = -b0 - b1;
		}
		return;
	}
	default:
		compute_bilinear();
		return;
	}
}

void FilterStage::design_bilinear()
{
	smooth();
	if (same_design(2))
		return;
	designed_gain = gain;
	designed_freq = freq;
	designed_q = q;
	compute_bilinear();
	keep_design(2);
}

// The shelf terms are held above the k of FilterStage::SHELF_MIN_FREQ at
// the running rate, so a shelf sounds the same at 44.1 and at 192 kHz (a
// fixed bound on k would sit at 15 Hz at 48 kHz but 60 Hz at 192 kHz), and
// below 2.414 (0.375 of the rate), which keeps the design away from Nyquist.
static inline double clamp_k(double k, double lo)
{
	if (k < lo) return lo;
	if (k > 2.414) return 2.414;
	return k;
}

void FilterStage::compute_bilinear()
{
	compute_bilinear_unchecked();
	if (!finite_coefficients(*this)) {
		b0 = 1.0;
		b1 = b2 = a1 = a2 = 0.0;
	}
}

void FilterStage::compute_bilinear_unchecked()
{
	const double T = period, d = damping, G = gain, Q = q > MIN_Q ? q : MIN_Q;
	double f = design_freq();
	switch (type) {
	case STAGE_LP6: {
		double k = std::tan(M_PI * f * T);
		double n = 1.0 / (1.0 + k);
		b0 = b1 = k * n;
		b2 = 0.0;
		a1 = (1.0 - k) * n;
		a2 = 0.0;
		return;
	}
	case STAGE_HP6: {
		double k = std::tan(M_PI * f * T);
		double n = 1.0 / (1.0 + k);
		b0 = n;
		b1 = -n;
		b2 = 0.0;
		a1 = (1.0 - k) * n;
		a2 = 0.0;
		return;
	}
	case STAGE_LP12: {
		double k = std::tan(M_PI * f * T), k2 = k * k;
		double n = 1.0 / (k2 - d * k + 1.0);
		b0 = b2 = k2 * n;
		b1 = 2.0 * k2 * n;
		a1 = -(2.0 * k2 - 2.0) * n;
		a2 = -(k2 + d * k + 1.0) * n;
		return;
	}
	case STAGE_HP12: {
		double k = std::tan(M_PI * f * T), k2 = k * k;
		double n = 1.0 / (k2 - d * k + 1.0);
		b0 = b2 = n;
		b1 = -2.0 * n;
		a1 = -(2.0 * k2 - 2.0) * n;
		a2 = -(k2 + d * k + 1.0) * n;
		return;
	}
	case STAGE_BELL: {
		double k = std::tan(M_PI * f * T), k2 = k * k;
		double A = std::pow(10.0, std::fabs(G) / 20.0);
		// Above a factor of 1.732 (4.8 dB) the width is taken where the response is 3 dB off its
		// peak; smaller gains have no such point to use. Both forms agree at the switch, where A *
		// A - 2 is 1.
		double beta = A > 1.732050808 ? std::sqrt(A * A - 2.0) / (2.0 * Q) : 1.0 / (2.0 * Q);
		double bn, bd;
		// Swapping the two terms makes a cut the exact inverse of the same boost. The centre gain
		// is bn / bd, and at 0 dB they are equal and the stage is flat.
		if (G >= 0.0) {
			bn = beta;
			bd = beta / A;
		} else {
			bn = beta / A;
			bd = beta;
		}
		double n = 1.0 / (k2 + 2.0 * bd * k + 1.0);
		b0 = (k2 + 2.0 * bn * k + 1.0) * n;
		b1 = (2.0 * k2 - 2.0) * n;
		b2 = (k2 - 2.0 * bn * k + 1.0) * n;
		a1 = -(2.0 * k2 - 2.0) * n;
		a2 = -(k2 - 2.0 * bd * k + 1.0) * n;
		return;
	}
	case STAGE_BAND_PASS: {
		double k = std::tan(M_PI * f * T), k2 = k * k;
		double r = std::pow(10.0, G / 20.0);
		// A negative gain does not lower the peak: it stays at one.
		if (r < 1.0) r = 1.0;
		double n = 1.0 / (k2 + k / Q + 1.0);
		b0 = (k / Q) * r * n;
		b1 = 0.0;
		b2 = -b0;
		a1 = -(2.0 * k2 - 2.0) * n;
		a2 = -(k2 - k / Q + 1.0) * n;
		return;
	}
	case STAGE_NOTCH: {
		double k = std::tan(M_PI * f * T), k2 = k * k;
		double n = 1.0 / (k2 + k / Q + 1.0);
		b0 = b2 = (k2 + 1.0) * n;
		b1 = (2.0 * k2 - 2.0) * n;
		a1 = -(2.0 * k2 - 2.0) * n;
		a2 = -(k2 - k / Q + 1.0) * n;
		return;
	}
	case STAGE_LOW_SHELF:
	case STAGE_HIGH_SHELF:
	case STAGE_LOW_SHELF_ZERO:
	case STAGE_HIGH_SHELF_ZERO:
	case STAGE_SYM_LOW_SHELF: {
		if (type == STAGE_HIGH_SHELF && f < 100.0) f = 100.0;
		if (type == STAGE_HIGH_SHELF_ZERO && f > 10000.0) f = 10000.0;
		if (type == STAGE_SYM_LOW_SHELF && f > 0.45 / T) f = 0.45 / T;
		double k = std::tan(M_PI * f * T);
		double aG = std::fabs(G);
		double g, kp, kz, sigma = 1.0;
		// The gain at DC is sigma * (kz / kp) squared and at Nyquist sigma. For +12 dB a low shelf
		// has g = 1.995, so kz / kp squared gives 3.98. The types differ in which term stays at
		// the set frequency; the symmetric one spreads both evenly around it.
		switch (type) {
		case STAGE_LOW_SHELF:
			g = std::pow(10.0, aG / 40.0);
			if (G >= 0.0) { kp = k; kz = k * g; } else { kp = k * g; kz = k; }
			break;
		case STAGE_HIGH_SHELF:
			g = std::pow(10.0, -aG / 40.0);
			if (G >= 0.0) { kp = k; kz = k * g; } else { kp = k * g; kz = k; }
			break;
		case STAGE_LOW_SHELF_ZERO:
			g = std::pow(10.0, -aG / 40.0);
			if (G >= 0.0) { kp = k * g; kz = k; } else { kp = k; kz = k * g; }
			break;
		case STAGE_HIGH_SHELF_ZERO:
			g = std::pow(10.0, aG / 40.0);
			if (G >= 0.0) { kp = k * g; kz = k; } else { kp = k; kz = k * g; }
			break;
		default:
			g = std::pow(10.0, aG / 80.0);
			if (G >= 0.0) { kp = k / g; kz = k * g; } else { kp = k * g; kz = k / g; }
			break;
		}
		if (type != STAGE_SYM_LOW_SHELF) {
			const double lo = std::tan(M_PI * SHELF_MIN_FREQ * T);
			kp = clamp_k(kp, lo);
			kz = clamp_k(kz, lo);
		}
		// Taken after the clamping, so a high shelf keeps a gain of one at DC even when a term was
		// held; only its gain at the top shrinks.
		if (type == STAGE_HIGH_SHELF || type == STAGE_HIGH_SHELF_ZERO)
			sigma = (kp * kp) / (kz * kz);
		double n = 1.0 / (kp * kp + d * kp + 1.0);
		a1 = -(2.0 * kp * kp - 2.0) * n;
		a2 = -(kp * kp - d * kp + 1.0) * n;
		b0 = sigma * (kz * kz + d * kz + 1.0) * n;
		b1 = sigma * (2.0 * kz * kz - 2.0) * n;
		b2 = sigma * (kz * kz - d * kz + 1.0) * n;
		return;
	}
	default:
		b0 = 1.0;
		b1 = b2 = a1 = a2 = 0.0;
		return;
	}
}

// Evaluates the transfer function on the unit circle. The wet/dry cross-fade is not included, and
// a stage not yet designed gives 0.
double stage_magnitude(const FilterStage& st, double f, double fs)
{
	const std::complex<double> z1 = std::polar(1.0, -TWO_PI * f / fs);
	const std::complex<double> z2 = z1 * z1;
	std::complex<double> num = st.b0 + st.b1 * z1 + st.b2 * z2;
	std::complex<double> den = 1.0 - st.a1 * z1 - st.a2 * z2;
	return std::abs(num / den);
}

// Read as an integer, a float is its biased exponent plus a linear fraction, in steps of 2 to the
// -23. So 8 gives 130 - 127 = 3 exactly, while 3 gives 1.5 instead of 1.585; zero gives -127.
float approx_log2(float v)
{
	int bits;
	std::memcpy(&bits, &v, sizeof bits);
	return (float)((double)(float)bits * 1.192092896e-07 - 127.0);
}

} // namespace line_dsp
