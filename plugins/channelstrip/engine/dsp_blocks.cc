/*
 * Designs biquad filter sections, runs them in series over audio and evaluates their response for
 * curves. A BiquadFilterSpec, filled in by a caller or by the shelf models from their tables,
 * becomes coefficients through one design route that prefers a match to a high-rate prototype and
 * falls back to the plain formulas. StageSection collects new designs under a small atomic state,
 * HandOver loads them into the spare one of two cascades, and Process lets that one settle, fades
 * to it and swaps the two. HandOver and Process share the cascades and the ramps without a lock,
 * so they belong on one thread; StageSection may run on another.
 */
#include "dsp_blocks.h"

#include <cmath>

namespace QurnDspLib {
namespace QurnDsp {

namespace {

// Brings b0..b2 over a0..a2 into the form used throughout: gain * (1 + c0 z^-1 + c1 z^-2) / (1 -
// c2 z^-1 - c3 z^-2). The feedback terms are stored negated so that a section only adds, and b0 is
// factored out so that a cascade can multiply its gains together and apply them once per sample.
void normalise (double b0, double b1, double b2, double a0, double a1, double a2, BiquadCoefficients& out)
{
	const double g = b0 / a0;
	out.gain = g;
	out.c0 = b0 != 0.0 ? b1 / b0 : 0.0;
	out.c1 = b0 != 0.0 ? b2 / b0 : 0.0;
	out.c2 = -a1 / a0;
	out.c3 = -a2 / a0;
}

// Bilinear transform of N(s)/D(s) with s = c (1 - z^-1)/(1 + z^-1).
void bilinear (double n2, double n1, double n0, double d2, double d1, double d0, double c, BiquadCoefficients& out)
{
	const double cc = c * c;
	normalise (n2 * cc + n1 * c + n0, 2.0 * (n0 - n2 * cc), n2 * cc - n1 * c + n0,
	           d2 * cc + d1 * c + d0, 2.0 * (d0 - d2 * cc), d2 * cc - d1 * c + d0, out);
}

// S is the square root of the linear shelf gain. At s = 0 the ratio is S / S = 1 and at high s it
// is S * S, so the lows stay at unity and the highs take the full gain.
void high_shelf (double S, double Q, double K, BiquadCoefficients& out)
{
	const double r = std::sqrt (S) / Q;
	bilinear (S * S, S * r, S, 1.0, r, S, 1.0 / K, out);
}

} // namespace

// The remaining types are the pass-through and the first-order shapes, whose formulas below never
// read Q; SanitiseSpec therefore leaves their Q alone.
bool FilterTypeUsesQ (unsigned t)
{
	switch (t) {
	case 1: case 2: case 3: case 4: case 9: case 12: case 14: case 15: case 16: case 17: case 18: case 19: return true;
	default: return false;
	}
}

// The rate is repaired first because the frequency ceiling is derived from it. That ceiling keeps
// tan (w / 2) finite and positive: at 48000 Hz it is 23760 Hz.
void SanitiseSpec (BiquadFilterSpec& s)
{
	if (s.rate <= 0.5) s.rate = 48000.0;
	if (s.frequency < 5.0) s.frequency = 5.0;
	if (s.frequency > s.rate * 0.5 * 0.99) s.frequency = s.rate * 0.5 * 0.99;
	if (FilterTypeUsesQ (unsigned (s.type)) && s.Q <= 1e-4) s.Q = 1e-4;
}

// Works at fs and ignores spec.rate, which lets the prototype designs below evaluate the same spec
// at a much higher rate. A type outside 0 to 19 leaves out untouched, so the caller must have
// filled it beforehand.
void DesignBiquad (const BiquadFilterSpec& spec, double fs, BiquadCoefficients& out)
{
	const int type = spec.type;
	if (type < 0 || type > 19) return;
	const double w = 2.0 * M_PI * spec.frequency / fs;
	const double K = std::tan (w / 2.0);
	const double D = 1.0 / (K * K);
	const double A = std::pow (10.0, spec.gain / 20.0);
	// The square root of A: the shelf formulas need the gain split evenly around the corner.
	const double S = std::pow (10.0, spec.gain / 40.0);
	const double Q = spec.Q;
	const double p = std::exp (-2.0 * M_PI * spec.frequency / fs);
	auto peak = [&] (double q) {
		const double E = 1.0 / (K * q);
		normalise (D + A * E + 1.0, 2.0 - 2.0 * D, D - A * E + 1.0, D + E + 1.0, 2.0 - 2.0 * D, D - E + 1.0, out);
	};
	switch (type) {
	case 0:
		out = BiquadCoefficients ();
		return;
	case 1:
		// With Q * A a cut is the exact inverse of the boost of the same size: A * E becomes 1 /
		// (K Q), the term the boost has in its denominator, and E becomes 1 / (K Q A), the term
		// the boost has in its numerator.
		peak (spec.gain < 0 ? Q * A : Q);
		return;
	case 2: {
		// Q is first turned into a bandwidth: L is the ratio from centre to edge at which a peak
		// of power gain R has fallen to half its peak power. The q that puts a peak of the actual
		// gain on the same edges follows from it. At 12 dB the power gain equals R and t comes out
		// as Q; at 3.5 dB it is about 2.9 Q.
		const double R = 15.84893192461114;
		const double e = R / (Q * Q) + 2.0 * R - 4.0;
		const double f = e * e - (2.0 * R - 4.0) * (2.0 * R - 4.0);
		double b = 0.5;
		if (f > 0) b = 0.5 * std::log2 ((e + std::sqrt (f)) / (2.0 * R - 4.0));
		// Points at half the peak power exist only for peaks above about 3.01 dB. The floor of 3.5
		// dB gives H * H = 2.239, so H * H - 2 stays positive and r has a usable root.
		const double H = std::pow (10.0, std::max (std::fabs (spec.gain), 3.5) / 20.0);
		const double L = std::pow (2.0, b);
		const double r = ((H * H - 2.0) / (L * L) - (2.0 - H * H) * L * L + 4.0 - 2.0 * H * H) / (H * H);
		double t = 1.0;
		if (r > 0) t = std::sqrt (1.0 / r);
		peak (spec.gain < 0 ? A * t : t);
		return;
	}
	case 3: {
		const double r = std::sqrt (S) / Q;
		// The mirror of high_shelf: S * S at s = 0 and 1 at high s.
		bilinear (S, S * r, S * S, S, r, 1.0, 1.0 / K, out);
		return;
	}
	case 4:
		high_shelf (S, Q, K, out);
		return;
	case 5: {
		// The section equals 1 + G (1 - z^-1) / (1 - p z^-1). The second part vanishes at DC and
		// reaches 2 G / (1 + p) = A - 1 at half the rate, so the shelf ends there at exactly A.
		const double G = (p + 1.0) / 2.0 * (A - 1.0);
		out.gain = G + 1.0;
		out.c0 = -(G + p) / (G + 1.0);
		out.c1 = 0.0;
		out.c2 = p;
		out.c3 = 0.0;
		return;
	}
	case 6:
		// One-pole low-pass; the factor 1 - p makes the DC gain 1.
		out = {0.0, 0.0, p, 0.0, 1.0 - p};
		return;
	case 7:
	case 8: {
		// First-order low-pass by the bilinear transform: c0 = 1 places a zero at half the rate,
		// unlike type 6, which still passes some signal there.
		const double iK = 1.0 / K;
		out = {1.0, 0.0, -(1.0 - iK) / (iK + 1.0), 0.0, 1.0 / (iK + 1.0)};
		return;
	}
	case 9:
	case 12: {
		// Types 9 and 12 share their poles. The low-pass has a double zero at half the rate (c0 =
		// 2), the high-pass one at DC (c0 = -2), and its gain carries the extra D that brings the
		// top to 1.
		const double E = 1.0 / (K * Q), h = 1.0 / (D + E + 1.0);
		if (type == 9)
			out = {2.0, 1.0, 2.0 * (D - 1.0) * h, -(D - E + 1.0) * h, h};
		else
			out = {-2.0, 1.0, 2.0 * (D - 1.0) * h, -(D - E + 1.0) * h, D * h};
		return;
	}
	case 10:
		// One-pole high-pass with a zero at DC; (1 + p) / 2 makes the gain 1 at half the rate.
		out = {-1.0, 0.0, p, 0.0, (1.0 + p) / 2.0};
		return;
	case 11: {
		const double iK = 1.0 / K;
		out = {-1.0, 0.0, -(1.0 - iK) / (iK + 1.0), 0.0, iK / (iK + 1.0)};
		return;
	}
	case 13: {
		double h = 1.0 / K - 1.0, g = 1.0 / K + 1.0;
		// A first-order all-pass whose leading coefficient passes through zero near a quarter of
		// the rate, where K is 1. The stored form divides by that coefficient, so an exact zero is
		// nudged to 1e-8; g moves by the same amount, which keeps numerator and denominator mirror
		// images and the magnitude flat.
		if (h == 0.0) {
			h = 1e-8;
			g = 1.0 / K + 1e-8 + 1.0;
		}
		const double a = h / g;
		out = {-g / h, 0.0, a, 0.0, a};
		return;
	}
	case 14: {
		const double E = 1.0 / (K * Q);
		double h = D - E + 1.0, H = D + E + 1.0;
		// The same nudge for the second-order all-pass: h and H change as if E had been made 1e-8
		// smaller, so they still belong to one all-pass.
		if (h == 0.0) {
			h = 1e-8;
			H = D + E - 1e-8 + 1.0;
		}
		out = {(2.0 - 2.0 * D) / h, H / h, -(2.0 - 2.0 * D) / H, -h / H, h / H};
		return;
	}
	case 15:
	case 16: {
		// Band-pass with unity gain at the centre (15) and notch with unity gain away from it
		// (16), on the same poles.
		const double al = std::sin (w) / (2.0 * Q), g = 1.0 / (1.0 + al);
		if (type == 15)
			out = {0.0, -1.0, 2.0 * std::cos (w) * g, -(1.0 - al) * g, al * g};
		else
			out = {-2.0 * std::cos (w), 1.0, 2.0 * std::cos (w) * g, -(1.0 - al) * g, g};
		return;
	}
	case 17: {
		// The same notch as type 16 written in terms of K: 2 (1 - D) / (D + 1) equals -2 cos (w),
		// and E / (D + 1) equals the al used there.
		const double E = 1.0 / (K * Q), l = 1.0 / (D + E + 1.0);
		out = {2.0 * (1.0 - D) / (D + 1.0), 1.0, -2.0 * (1.0 - D) * l, -(D - E + 1.0) * l, (D + 1.0) * l};
		return;
	}
	case 18:
	case 19: {
		// A tilt around the corner: a high shelf of twice the amount, lowered by the amount. With
		// type 18 and a gain of 3 the shelf lifts the highs by 6 dB and the factor takes 3 dB off
		// everything, leaving the lows at -3 and the highs at +3 dB; type 19 tilts the other way.
		const double g = type == 18 ? spec.gain : -spec.gain;
		high_shelf (std::pow (10.0, 2.0 * g / 40.0), Q, K, out);
		out.gain *= std::pow (10.0, (type == 18 ? -spec.gain : spec.gain) / 20.0);
		return;
	}
	}
}

// Puts z = e^(jw) into the stored form. The signs of c2 and c3 follow from their negated storage,
// and the section's gain is part of the result.
std::complex<double> EvaluateBiquadResponse (const BiquadCoefficients& r, double f, double fs)
{
	const double w = 2.0 * M_PI * f / fs;
	const std::complex<double> N (r.gain * (1.0 + r.c0 * std::cos (w) + r.c1 * std::cos (2.0 * w)),
	                              r.gain * (-r.c0 * std::sin (w) - r.c1 * std::sin (2.0 * w)));
	const std::complex<double> Dn (1.0 - r.c2 * std::cos (w) - r.c3 * std::cos (2.0 * w),
	                               r.c2 * std::sin (w) + r.c3 * std::sin (2.0 * w));
	return N / Dn;
}

static double magnitude (const std::complex<double>& h)
{
	// An infinite part is answered before squaring and adding, so that an infinity beside a NaN
	// still reads as infinite instead of NaN.
	if (std::isinf (h.real ()) || std::isinf (h.imag ())) return HUGE_VAL;
	return std::sqrt (h.real () * h.real () + h.imag () * h.imag ());
}

// Sections in series multiply, so their dB values and their phases in degrees add up. The phase
// sum is brought back to -180..180 at the end. A section with zero response at a frequency
// contributes minus infinity dB, and an empty list gives 0 dB and 0 degrees. Either output may be
// null.
void CascadeResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                      std::vector<double>* mags, std::vector<double>* phases, double fs)
{
	if (!mags && !phases) return;
	if (mags) mags->assign (freqs.size (), 0.0);
	if (phases) phases->assign (freqs.size (), 0.0);
	for (size_t i = 0; i < freqs.size (); ++i) {
		double m = 0.0, ph = 0.0;
		for (auto& c : list) {
			const auto h = EvaluateBiquadResponse (c, freqs[i], fs);
			const double P = (std::isinf (h.real ()) || std::isinf (h.imag ())) ? HUGE_VAL : h.real () * h.real () + h.imag () * h.imag ();
			m += 10.0 * std::log10 (P);
			ph += std::atan2 (h.imag (), h.real ()) * 57.29577951308232;
		}
		while (ph > 180.0) ph -= 360.0;
		while (ph < -180.0) ph += 360.0;
		if (mags) (*mags)[i] = m;
		if (phases) (*phases)[i] = ph;
	}
}

void ParallelResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                       std::vector<double>* mags, std::vector<double>* phases, double fs)
{
	if (!mags && !phases) return;
	if (mags) mags->assign (freqs.size (), 0.0);
	if (phases) phases->assign (freqs.size (), 0.0);
	for (size_t i = 0; i < freqs.size (); ++i) {
		// Each section contributes only its difference from unity: the total is 1 plus the sum of
		// (h - 1), and the constants are gathered in this start value. Two pass-through sections
		// start at -1 and end at 1, which is 0 dB; an empty list also gives 0 dB.
		double x = 1.0 - double (list.size ()), y = 0.0;
		for (auto& c : list) {
			const auto h = EvaluateBiquadResponse (c, freqs[i], fs);
			x += h.real ();
			y += h.imag ();
		}
		if (mags) (*mags)[i] = (std::isinf (x) || std::isinf (y)) ? HUGE_VAL : 10.0 * std::log10 (x * x + y * y);
		if (phases) (*phases)[i] = std::atan2 (y, x) * 57.29577951308232;
	}
}

// ---- gain-prescribed designs ------------------------------------------------------------

namespace OversampledPrototypeBiquad {

bool MultiGainSymmetricalBiquad::IsFlat () const
{
	return std::fabs (G0 - G1) < tolerance && std::fabs (G1 - GB) < tolerance && std::fabs (GB - GC) < tolerance;
}

// Design divides by differences of squared gains (GC against GB and G0, GB against G1). Strict
// order from G0 over G1 and GB to GC keeps these from being zero; the flat set is accepted because
// Design answers it before dividing.
bool MultiGainSymmetricalBiquad::IsWellFormed () const
{
	for (double g : {G0, GC, G1, GB})
		if (!std::isfinite (g)) return false;
	if (G0 < G1 && G1 < GB && GB < GC) return true;
	if (G0 > G1 && G1 > GB && GB > GC) return true;
	return IsFlat ();
}

bool MultiGainSymmetricalBiquad::Design (BiquadCoefficients& out) const
{
	// An ill-formed set is reported by the result only: this runs where
	// parameters change, possibly on the audio thread, so nothing is printed.
	if (!IsWellFormed ()) return false;
	if (IsFlat ()) {
		// With equal gains everywhere the section is a plain factor without memory terms.
		out = {0.0, 0.0, 0.0, 0.0, G0};
		return true;
	}
	// Solves for a section with gain G0 at DC, G1 at half the rate, GC at the centre w0 and GB at
	// the edges of a band dw wide. The coefficients show the two ends directly: b0 + b1 + b2 over
	// 1 + a1 + a2 reduces to G0, and the alternating sums reduce to G1.
	const double F = std::fabs (GC * GC - GB * GB), G00 = std::fabs (GC * GC - G0 * G0), F00 = std::fabs (GB * GB - G0 * G0);
	const double G01 = std::fabs (GC * GC - G0 * G1), G11 = std::fabs (GC * GC - G1 * G1);
	const double F01 = std::fabs (GB * GB - G0 * G1), F11 = std::fabs (GB * GB - G1 * G1);
	const double t = std::tan (w0 / 2.0);
	const double W2 = t * t * std::sqrt (G11 / G00);
	const double DW = std::tan (dw / 2.0) * (1.0 + std::sqrt (F00 / F11) * W2);
	const double C = F11 * DW * DW - 2.0 * W2 * (F01 - std::sqrt (F00 * F11));
	const double Dd = 2.0 * W2 * (G01 - std::sqrt (G00 * G11));
	const double A = std::sqrt ((C + Dd) / F);
	const double B = std::sqrt ((GC * GC * C + GB * GB * Dd) / F);
	const double s = 1.0 + W2 + A;
	const double b0 = (G1 + G0 * W2 + B) / s, b1 = -2.0 * (G1 - G0 * W2) / s, b2 = (G1 - B + G0 * W2) / s;
	const double a1 = -2.0 * (1.0 - W2) / s, a2 = (1.0 + W2 - A) / s;
	// Collected in a local first: on failure out keeps its old value and the caller can try
	// another design.
	const BiquadCoefficients c {b1 / b0, b2 / b0, -a1, -a2, b0};
	if (!std::isfinite (c.c0) || !std::isfinite (c.c1) || !std::isfinite (c.c2) || !std::isfinite (c.c3) || !std::isfinite (c.gain))
		return false;
	out = c;
	return true;
}

} // namespace OversampledPrototypeBiquad

// Matches the digital section to the response of a prototype designed at prototypeRate. The plain
// bilinear design pulls a peak back to unity at half the rate; here the gain found there in the
// prototype is prescribed instead. False means that the type is not handled or that the gains
// cannot be solved.
bool DesignMultiGain (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate)
{
	const double fs = spec.rate, fc = spec.frequency, Q = spec.Q;
	double G0, GC;
	switch (spec.type) {
	case 1:
	case 2:
		// At 0 dB all four gains would be equal, so the identity is returned at once, which a
		// cascade can skip.
		if (spec.gain == 0.0) {
			out = BiquadCoefficients ();
			return true;
		}
		G0 = 1.0;
		GC = std::pow (10.0, 0.05 * spec.gain);
		break;
	case 16:
	case 17:
		G0 = 1.0;
		GC = 0.0;
		break;
	case 15:
		G0 = 0.0;
		GC = 1.0;
		break;
	default:
		return false;
	}
	BiquadCoefficients proto;
	DesignBiquad (spec, prototypeRate, proto);
	// Band edges placed symmetrically around fc on a log scale. With fc = 1000 and Q = 1, fU is
	// 1618 Hz and fL 618 Hz, which are fc / Q apart.
	double fU = fc * 0.5 * (1.0 / Q + std::sqrt (1.0 / (Q * Q) + 4.0));
	const double fM = fc + (fs / 2.0 - fc) * 0.5;
	// A wide band high up would put its upper edge past half the rate. With fc = 10000, Q = 0.5
	// and fs = 48000 the edge would be 24142 Hz; it becomes 17000 Hz, halfway to the limit, and fL
	// follows as 5882 Hz. GB is read from the prototype at the edge actually used, so the curve
	// still fits.
	if (fM < fU) fU = fM;
	const double fL = fc * fc / fU;
	const double GB = magnitude (EvaluateBiquadResponse (proto, fL, prototypeRate));
	const double G1 = magnitude (EvaluateBiquadResponse (proto, fs / 2.0, prototypeRate));
	const double w0 = 2.0 * M_PI * fc / fs, dw = 2.0 * M_PI * (fU - fL) / fs;
	OversampledPrototypeBiquad::MultiGainSymmetricalBiquad m (1e-12, G0, GC, G1, w0, GB, dw);
	return m.Design (out);
}

// Fits a first-order section through the prototype's magnitudes at DC, at fx and at half the rate.
// Unlike Design, it may already have written out when it returns false, so the caller must
// overwrite it.
bool DesignFirstOrderMatched (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor)
{
	if (spec.type != 6 && spec.type != 10) return false;
	const double fs = spec.rate, fc = spec.frequency;
	BiquadCoefficients proto;
	DesignBiquad (spec, prototypeRate, proto);
	const double fx = (fc * matchFactor > 0.0 && fc * matchFactor < fs / 2.0) ? fc * matchFactor : fc;
	const double O = magnitude (EvaluateBiquadResponse (proto, 0.0, prototypeRate));
	const double P = magnitude (EvaluateBiquadResponse (proto, fx, prototypeRate));
	const double Qn = magnitude (EvaluateBiquadResponse (proto, fs / 2.0, prototypeRate));
	if (!std::isfinite (O) || !std::isfinite (P) || !std::isfinite (Qn)) return false;
	const bool fOP = std::fabs (O - P) < 1e-12, fOQ = std::fabs (O - Qn) < 1e-12, fPQ = std::fabs (Qn - P) < 1e-12;
	const bool flat = fOP || fOQ || fPQ;
	// The solution below takes a root of (O^2 - P^2) / (P^2 - Qn^2), which is positive only when
	// the gain moves in one direction over the three points.
	if (!((O <= P && P < Qn) || (O >= P && P > Qn) || flat)) return false;
	if (flat) {
		out = {0.0, 0.0, 0.0, 0.0, O};
		return true;
	}
	const double S = std::tan (fx * (2.0 * M_PI / fs) * 0.5);
	// Here p is no pole but the weight of s in (O + Qn p s) / (1 + p s): setting its squared
	// magnitude at S to P^2 and solving gives this root. The next lines apply the bilinear
	// transform to it.
	const double p = std::sqrt ((O * O - P * P) / ((P * P - Qn * Qn) * S * S));
	const double U = O + Qn * p;
	out = {(O - Qn * p) / U, 0.0, -(1.0 - p) / (1.0 + p), 0.0, U / (1.0 + p)};
	return std::isfinite (out.c0) && std::isfinite (out.c2) && std::isfinite (out.gain);
}

// Shelves and the other types not listed go straight to the plain design at the spec's own rate,
// so the prototype rate and the match factor have no effect on them. The same design is the
// fallback when matching fails.
void DesignOversampledPrototypeBiquad (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor)
{
	switch (spec.type) {
	case 1: case 2: case 15: case 16: case 17:
		if (DesignMultiGain (spec, out, prototypeRate)) return;
		break;
	case 6: case 10:
		if (DesignFirstOrderMatched (spec, out, prototypeRate, matchFactor)) return;
		break;
	default: break;
	}
	// Overwrites whatever a failed match left behind, for each type that reaches it from the cases
	// above.
	DesignBiquad (spec, spec.rate, out);
}

// ---- cascades ----------------------------------------------------------------------------------

void BiquadCascade::Configure (const BiquadCoefficients* list, int count)
{
	if (count != int (sections.size ())) return;
	activeCount = 0;
	gainProduct = 1.0;
	secondOrder = true;
	for (int j = 0; j < count; ++j) {
		BiquadCoefficients c = list[j];
		sections[size_t (j)]->SetCoefficients (c);
		if (!c.IsIdentity () && activeCount < max_sections) {
			active[activeCount++] = sections[size_t (j)].get ();
			gainProduct *= c.gain;
			// One active first-order section is enough to rule out the paired path, which works on
			// Biquad members directly.
			if (dynamic_cast<FirstOrderBiquad*> (sections[size_t (j)].get ())) secondOrder = false;
		}
	}
}

namespace {

typedef double v2d __attribute__ ((vector_size (16)));

// K second-order sections in a row over two channels at once, lane c the
// channel c, the sections' coefficients and memories kept in registers for
// the block: value for value what Biquad::ProcessSampleNoGain computes, in
// its order. The sections of one sample are a chain, but each section's
// memory recurs on its own, so the samples overlap.
template <int K>
void run_pair (Biquad* const* s, const double* in0, const double* in1, double* out0, double* out1, int n, double g)
{
	v2d c0[K], c1[K], c2[K], c3[K], w1[K], w2[K];
	for (int k = 0; k < K; ++k) {
		c0[k] = v2d {s[k]->c0, s[k]->c0};
		c1[k] = v2d {s[k]->c1, s[k]->c1};
		c2[k] = v2d {s[k]->c2, s[k]->c2};
		c3[k] = v2d {s[k]->c3, s[k]->c3};
		w1[k] = v2d {s[k]->w1[0], s[k]->w1[1]};
		w2[k] = v2d {s[k]->w2[0], s[k]->w2[1]};
	}
	const v2d gp = {g, g};
	for (int i = 0; i < n; ++i) {
		v2d y = {in0[i], in1[i]};
		for (int k = 0; k < K; ++k) {
			const v2d w = y + c2[k] * w1[k] + c3[k] * w2[k];
			y = w + c0[k] * w1[k] + c1[k] * w2[k];
			w2[k] = w1[k];
			w1[k] = w;
		}
		const v2d o = y * gp;
		out0[i] = o[0];
		out1[i] = o[1];
	}
	for (int k = 0; k < K; ++k) {
		s[k]->w1[0] = w1[k][0];
		s[k]->w1[1] = w1[k][1];
		s[k]->w2[0] = w2[k][0];
		s[k]->w2[1] = w2[k][1];
	}
}

using PairRun = void (*) (Biquad* const*, const double*, const double*, double*, double*, int, double);
// Indexed by the number of active sections; entry 0 is empty because RunPair turns away a cascade
// without any.
constexpr PairRun pair_runs[BiquadCascade::max_sections + 1] = {
	nullptr, run_pair<1>, run_pair<2>, run_pair<3>, run_pair<4>, run_pair<5>, run_pair<6>, run_pair<7>, run_pair<8>};

} // namespace

bool BiquadCascade::RunPair (const double* const* in, double* const* out, int numChannels, int n)
{
	// The cascade needs memory for two channels as well as two channels of input. On false nothing
	// has been processed and the caller runs its own loop, which also covers the empty cascade:
	// there the signal is multiplied by a gain product of 1.
	if (numChannels != 2 || !secondOrder || activeCount < 1 || channels < 2) return false;
	pair_runs[activeCount] (active, in[0], in[1], out[0], out[1], n, gainProduct);
	for (int k = 0; k < activeCount; ++k) active[k]->SanitiseState ();
	return true;
}

void BiquadCascade::Process (double* const* buf, int numChannels, int n)
{
	if (RunPair (buf, buf, numChannels, n)) return;
	// Channels run one after the other over the whole block, since each section keeps separate
	// memories per channel.
	for (int c = 0; c < numChannels; ++c) {
		double* x = buf[c];
		for (int i = 0; i < n; ++i) {
			double y = x[i];
			for (int k = 0; k < activeCount; ++k) y = active[k]->ProcessSampleNoGain (c, y);
			x[i] = y * gainProduct;
		}
	}
	for (int k = 0; k < activeCount; ++k) active[k]->SanitiseState ();
}

void BiquadCascade::ProcessOutOfPlace (const double* const* in, double* const* out, int numChannels, int n)
{
	if (RunPair (in, out, numChannels, n)) return;
	for (int c = 0; c < numChannels; ++c) {
		const double* x = in[c];
		double* o = out[c];
		for (int i = 0; i < n; ++i) {
			double y = x[i];
			for (int k = 0; k < activeCount; ++k) y = active[k]->ProcessSampleNoGain (c, y);
			o[i] = y * gainProduct;
		}
	}
	for (int k = 0; k < activeCount; ++k) active[k]->SanitiseState ();
}

// Both cascades start with the same design and cleared memories, and xFade starts at 1, meaning no
// fade is running. The staged set is filled too, so staging the initial design again counts as no
// change. More sections than max_sections are cut off.
CrossfadeBiquadCascade::CrossfadeBiquadCascade (int ch, int sections, const BiquadCoefficients* initial, float settleMs,
                                                float xFadeMs, bool firstOrder)
    : a (ch), b (ch), current (&a), next (&b),
      settle ("settle", 0, nullptr, 1.0, settleMs), xFade ("xFade", 0, nullptr, 1.0, xFadeMs)
{
	count = std::min (sections, max_sections);
	for (int i = 0; i < count; ++i) {
		a.AddSection (firstOrder);
		b.AddSection (firstOrder);
		pending[size_t (i)] = staged[size_t (i)] = initial ? initial[i] : BiquadCoefficients ();
	}
	a.Configure (pending.data (), count);
	b.Configure (pending.data (), count);
	a.ClearState ();
	b.ClearState ();
	SetRate (48000.0);
}

void CrossfadeBiquadCascade::SetRate (double fs)
{
	settle.SetRampTime (fs, -1.0f);
	xFade.SetRampTime (fs, -1.0f);
}

// The staging states are 0 nothing new, 1 a design waits, 2 HandOver is copying, 3 a caller is
// writing. This call spins until it can move 0 or 1 to 3, so it waits only for the short copies
// made under 2 and 3.
void CrossfadeBiquadCascade::StageSection (int k, const BiquadCoefficients& c)
{
	if (k < 0 || k >= count) return; // every section exists from construction
	int prev;
	for (;;) {
		int expected = 0;
		if (staging.compare_exchange_weak (expected, 3)) {
			prev = 0;
			break;
		}
		expected = 1;
		if (staging.compare_exchange_weak (expected, 3)) {
			prev = 1;
			break;
		}
	}
	// An unchanged section restores the previous state: 0 avoids a pointless fade, while 1 keeps
	// other sections that are still waiting.
	if (staged[size_t (k)] == c) {
		staging.store (prev);
		return;
	}
	staged[size_t (k)] = c;
	staging.store (1);
}

void CrossfadeBiquadCascade::HandOver ()
{
	// The spare cascade is in use until the fade is complete. Designs staged meanwhile stay in the
	// staged set, later ones replacing earlier ones, and are taken together afterwards.
	if (xFade.GetCurrent () < 1.0) return;
	// a plain read first, the exchange (which locks the cache line) only
	// where a design is staged: the engine hands its eight cascades over
	// every 64 samples whether or not a control moved
	if (staging.load (std::memory_order_acquire) != 1) return;
	int expected = 1;
	// Fails when a caller has just begun writing; the design is then picked up at a later call, so
	// this side never waits.
	if (!staging.compare_exchange_strong (expected, 2)) return;
	pending = staged; // fixed storage: nothing is allocated here
	staging.store (0);
	next->Configure (pending.data (), count);
	next->ClearState ();
	// Both ramps restart from 0, and only settle is sent towards 1. The new cascade starts with
	// empty memories, so it first runs unheard until its start-up has died down; crossFadeStart
	// tells Mix to begin the audible fade after that.
	settle.SetTarget (0.0);
	settle.SnapToTarget ();
	xFade.SetTarget (0.0);
	xFade.SnapToTarget ();
	swapPending = true;
	settle.SetTarget (1.0);
	crossFadeStart = true;
}

void CrossfadeBiquadCascade::Mix (double* const* main, double* const* second, double* ramp, int numChannels, int n, bool wasFading)
{
	if (wasFading) {
		// m is the first sample of the fade in this block, or -1 while settling continues. If
		// settle ends at k = 9 in a block of 64, m is 10 and 54 samples are faded; if it ends on
		// the last sample, the fade starts with the next block.
		int m = -1;
		if (settle.GetCurrent () >= 1.0)
			m = 0;
		else
			for (int k = 0; k < n; ++k) {
				settle.Advance (true, 1);
				if (settle.GetCurrent () >= 1.0) {
					if (k < n - 1) m = k + 1;
					break;
				}
			}
		if (m >= 0) {
			if (crossFadeStart) {
				crossFadeStart = false;
				xFade.SetTarget (1.0);
			}
			xFade.Advance (true, n - m, ramp + m);
			for (int c = 0; c < numChannels; ++c)
				for (int i = m; i < n; ++i) main[c][i] = main[c][i] * (1.0 - ramp[i]) + ramp[i] * second[c][i];
		}
	} else
		settle.Advance (true, n);
	// At the end of the fade the new cascade alone is heard, so it becomes current and the old one
	// is free for the next design. swapPending makes this happen once per hand-over.
	if (xFade.GetCurrent () >= 1.0 && swapPending) {
		swapPending = false;
		std::swap (current, next);
	}
}

void CrossfadeBiquadCascade::Process (double* const* main, double* const* second, double* ramp, int numChannels, int n)
{
	const bool fading = xFade.GetCurrent () < 1.0;
	// The incoming cascade must run first: current works in place and would otherwise feed it a
	// filtered signal. The fading flag is taken before Mix, which moves the ramp. second and ramp
	// need room for n samples and may not overlap main.
	if (fading) next->ProcessOutOfPlace (main, second, numChannels, n);
	current->Process (main, numChannels, n);
	Mix (main, second, ramp, numChannels, n, fading);
}

void CrossfadeBiquadCascade::ProcessOutOfPlace (const double* const* in, double* const* out, double* const* second,
                                                double* ramp, int numChannels, int n)
{
	const bool fading = xFade.GetCurrent () < 1.0;
	if (fading) next->ProcessOutOfPlace (in, second, numChannels, n);
	current->ProcessOutOfPlace (in, out, numChannels, n);
	Mix (out, second, ramp, numChannels, n, fading);
}

// Each stored sample is exchanged with the incoming one, so a single pass reads the old value and
// writes the new. Runs stop where the ring wraps: with a delay of 3, write at 0 and 5 samples,
// runs of 3 and 2 leave write at 2. The channels share write, which therefore moves only after all
// of them are done.
void SampleDelay::Process (float* const* ch, int numChannels, int n)
{
	int done = 0;
	while (done < n) {
		const int run = std::min (n - done, delay - write);
		for (int c = 0; c < numChannels; ++c) {
			float* line = buffer.data () + size_t (c * maximum);
			float* x = ch[c] + done;
			for (int i = 0; i < run; ++i) std::swap (x[i], line[write + i]);
		}
		write += run;
		if (write >= delay) write = 0;
		done += run;
	}
}

// ---- modelled shelving bands ------------------------------------------------------------------

namespace {

// Frequency grids (Hz) and gain grids (dB).
const double low_freqs[7] = {40, 100, 200, 300, 400, 500, 600};
const double high_freqs[7] = {1500, 4000, 5000, 8000, 12000, 16000, 22000};
const double low_gains[9] = {-18, -12, -6, -3, 0, 3, 6, 12, 18};
const double high_gains[11] = {-20, -15, -10, -6, -3, 0, 3, 6, 10, 15, 20};

// Measured rows of the modelled console.
const double low_on_freq_0[7] = {105.8, 208.7, 542.0, 870.6, 1380, 1865, 2210};
const double low_on_freq_18[7] = {74.1, 138.3, 359.4, 597.8, 877.5, 1250, 1450};
const double low_on_gain_18[7] = {16.7, 16.7, 16.6, 16.6, 16.6, 16.6, 16.5};
const double low_on_q_0[7] = {0.484, 0.507, 0.516, 0.494, 0.496, 0.500, 0.485};
const double high_on_freq_0[7] = {217.1, 482.5, 695.8, 1185, 1450, 1790, 2250};
const double high_on_q_0[7] = {0.493, 0.489, 0.489, 0.487, 0.492, 0.492, 0.487};
const double low_off_p2_gain_p18[7] = {-0.5, -0.8, -1.5, -1.9, -2.2, -2.4, -2.1};
const double low_off_p2_gain_m18[7] = {0.4, 0.8, 1.5, 1.9, 2.3, 2.9, 2.1};
const double high_off_p_gain_p20[7] = {-3.4, -5.6, -4.5, -3.4, -3.9, -3.4, -3.5};
const double high_off_p_gain_m20[7] = {3.4, 4.2, 4.4, 3.6, 3.9, 3.5, 3.6};

// Tables derived from the model the measured rows describe:
// - the shelf corner moves down geometrically with the amount of boost or
//   cut (the 0 dB and 18 dB rows give the ratio per column; cuts mirror
//   boosts); the high band, whose boosted rows were not measured, follows
//   the low band's average ratio;
// - the shelf gain is linear in the knob gain with the measured full-scale
//   slope per column (0 dB gives 0 dB everywhere);
// - the shelf Q keeps its measured 0 dB value at every gain;
// - the shaping peaks of the EqE-off variant scale linearly with the knob
//   gain between the measured full-scale rows (0 at 0 dB); the first low
//   peak is a mild same-sign bump below the corner, the second low peak
//   and the high peak sit above the corner and work against the shelf.
struct Tables {
	// low: [variant][table][row][col]; on: 3 tables, off: 9 tables
	float low_on[3][9][7], low_off[9][9][7];
	float high_on[3][11][7], high_off[6][11][7];
	Tables ()
	{
		double low_ratio_mean = 0;
		for (int j = 0; j < 7; ++j) low_ratio_mean += (low_on_freq_18[j] / low_on_freq_0[j]) / 7.0;
		for (int r = 0; r < 9; ++r) {
			const double g = low_gains[r], a = std::fabs (g) / 18.0;
			for (int j = 0; j < 7; ++j) {
				// For the 100 Hz column at 6 dB, a is 1/3 and the corner is 208.7 * 0.663^(1/3),
				// about 182 Hz; the shelf gain there is 6 * 16.7 / 18, about 5.57 dB.
				const double f = low_on_freq_0[j] * std::pow (low_on_freq_18[j] / low_on_freq_0[j], a);
				const double sg = g * low_on_gain_18[j] / 18.0;
				const double q = low_on_q_0[j];
				low_on[0][r][j] = float (f);
				low_on[1][r][j] = float (sg);
				low_on[2][r][j] = float (q);
				const double p2 = g >= 0 ? low_off_p2_gain_p18[j] * g / 18.0 : low_off_p2_gain_m18[j] * (-g) / 18.0;
				// The order of these nine tables matters to LowShelfModel, which finds the
				// frequency, gain and Q of section k at k, 3 + k and 6 + k.
				low_off[0][r][j] = float (f);            // shelf frequency
				low_off[1][r][j] = float (f * 0.5);      // peak-1 frequency
				low_off[2][r][j] = float (f * 3.0);      // peak-2 frequency
				low_off[3][r][j] = float (sg);           // shelf gain
				low_off[4][r][j] = float (g * 0.05);     // peak-1 gain
				low_off[5][r][j] = float (p2);           // peak-2 gain
				low_off[6][r][j] = float (q);            // shelf Q
				low_off[7][r][j] = 0.8f;                 // peak-1 Q
				low_off[8][r][j] = 0.9f;                 // peak-2 Q
			}
		}
		for (int r = 0; r < 11; ++r) {
			const double g = high_gains[r], a = std::fabs (g) / 20.0;
			for (int j = 0; j < 7; ++j) {
				const double f = high_on_freq_0[j] * std::pow (low_ratio_mean, a);
				// Uses a typical slope of the low band's full-scale row, so 20 dB on the grid
				// gives a shelf of about 18.4 dB.
				const double sg = g * (16.6 / 18.0);
				const double q = high_on_q_0[j];
				high_on[0][r][j] = float (f);
				high_on[1][r][j] = float (sg);
				high_on[2][r][j] = float (q);
				const double pg = g >= 0 ? high_off_p_gain_p20[j] * g / 20.0 : high_off_p_gain_m20[j] * (-g) / 20.0;
				high_off[0][r][j] = float (f);                 // shelf frequency
				// Taken from the frequency grid, not from the shelf corner, so it stays put when
				// the gain changes. The last column gives 33000 Hz, which finish limits to what
				// the rate allows.
				high_off[1][r][j] = float (high_freqs[j] * 1.5); // peak frequency
				high_off[2][r][j] = float (sg);                // shelf gain
				high_off[3][r][j] = float (pg);                // peak gain
				high_off[4][r][j] = float (q);                 // shelf Q
				high_off[5][r][j] = 0.9f;                      // peak Q
			}
		}
	}
};

const Tables& tables ()
{
	// Filled at the first call and only read afterwards; the language makes concurrent first
	// callers wait for the one construction.
	static const Tables t;
	return t;
}

// Interpolates linearly in ln f along the columns and in dB along the rows. On the low grid 150 Hz
// lies between 100 and 200 with u = ln 1.5 / ln 2 = 0.585, and 1.5 dB lies between the rows 0 and
// 3 with v = 0.5.
template <int Rows>
float lookup (const float (&T)[Rows][7], const double* grid, const double* rows, double f, double g)
{
	// Column: the segment holding ln f, else the last column alone; a value
	// below the first grid point (the knob's lower end after rounding) uses
	// the first column alone.
	const double a = std::log (std::max (f, 1e-6));
	int j0 = 6, j1 = 6;
	double u = 0.0;
	if (a < std::log (grid[0]))
		j0 = j1 = 0;
	else
		for (int k = 1; k < 7; ++k)
			if (std::log (grid[k - 1]) <= a && a < std::log (grid[k])) {
				j0 = k - 1;
				j1 = k;
				u = (a - std::log (grid[k - 1])) / (std::log (grid[k]) - std::log (grid[k - 1]));
				break;
			}
	// Row: likewise, the top row above the grid and the bottom row below it.
	int r0 = Rows - 1, r1 = Rows - 1;
	double v = 0.0;
	if (g < rows[0])
		r0 = r1 = 0;
	else
		for (int k = 1; k < Rows; ++k)
			if (rows[k - 1] <= g && g < rows[k]) {
				r0 = k - 1;
				r1 = k;
				v = (g - rows[k - 1]) / (rows[k] - rows[k - 1]);
				break;
			}
	auto row_at = [&] (int row) { return T[row][j0] + u * (T[row][j1] - T[row][j0]); };
	const double x0 = row_at (r0), x1 = row_at (r1);
	return float (x0 + v * (x1 - x0));
}

} // namespace

// Band 0 is the low shelf, any other number the high one. The table number is not checked: it must
// be below 3 with eqE, and otherwise below 9 for the low band or 6 for the high band.
float ShelfTableLookup (int band, bool eqE, int table, double f, double g)
{
	const Tables& t = tables ();
	if (band == 0) return eqE ? lookup (t.low_on[table], low_freqs, low_gains, f, g) : lookup (t.low_off[table], low_freqs, low_gains, f, g);
	return eqE ? lookup (t.high_on[table], high_freqs, high_gains, f, g) : lookup (t.high_off[table], high_freqs, high_gains, f, g);
}

static void finish (BiquadFilterSpec& s, BiquadCoefficients& out)
{
	// A shelf or peak of exactly 0 dB has a unity response: it is handed on
	// as the identity section, which the cascades skip.
	if (s.type == 0 || (s.gain == 0.0 && (s.type == 1 || s.type == 3 || s.type == 4))) {
		out = BiquadCoefficients ();
		return;
	}
	// Changes the caller's spec as well, so the specs handed back carry the limited frequency and
	// Q.
	SanitiseSpec (s);
	DesignOversampledPrototypeBiquad (s, out, 1536000.0, 1.0);
}

// Fills three sections in either variant, with identities in place of the unused peaks, so the
// section count stays fixed and switching variants is just another design change.
void LowShelfModel (bool eqE, BiquadFilterSpec specs[3], BiquadCoefficients out[3], double f, double g, double rate)
{
	for (int i = 0; i < 3; ++i) {
		specs[i] = BiquadFilterSpec ();
		specs[i].rate = rate;
	}
	specs[0].type = 3;
	// Stretches the knob so that 16.5 dB reaches the table's 18 dB row; anything beyond stays on
	// that row.
	g *= 1.0909091;
	if (eqE) {
		specs[0].frequency = ShelfTableLookup (0, true, 0, f, g);
		specs[0].gain = ShelfTableLookup (0, true, 1, f, g);
		specs[0].Q = ShelfTableLookup (0, true, 2, f, g);
		specs[1].type = specs[2].type = 0;
	} else {
		specs[0].frequency = ShelfTableLookup (0, false, 0, f, g);
		specs[0].gain = ShelfTableLookup (0, false, 3, f, g);
		specs[0].Q = ShelfTableLookup (0, false, 6, f, g);
		for (int k = 1; k <= 2; ++k) {
			specs[k].type = 1;
			specs[k].frequency = ShelfTableLookup (0, false, k, f, g);
			specs[k].gain = ShelfTableLookup (0, false, 3 + k, f, g);
			specs[k].Q = ShelfTableLookup (0, false, 6 + k, f, g);
		}
	}
	for (int i = 0; i < 3; ++i) finish (specs[i], out[i]);
}

// The two-section counterpart for the high band. The gain goes into the tables unscaled, and in
// the second variant the order is two frequencies, two gains, two Qs.
void HighShelfModel (bool eqE, BiquadFilterSpec specs[2], BiquadCoefficients out[2], double f, double g, double rate)
{
	for (int i = 0; i < 2; ++i) {
		specs[i] = BiquadFilterSpec ();
		specs[i].rate = rate;
	}
	specs[0].type = 4;
	if (eqE) {
		specs[0].frequency = ShelfTableLookup (1, true, 0, f, g);
		specs[0].gain = ShelfTableLookup (1, true, 1, f, g);
		specs[0].Q = ShelfTableLookup (1, true, 2, f, g);
		specs[1].type = 0;
	} else {
		specs[0].frequency = ShelfTableLookup (1, false, 0, f, g);
		specs[0].gain = ShelfTableLookup (1, false, 2, f, g);
		specs[0].Q = ShelfTableLookup (1, false, 4, f, g);
		specs[1].type = 1;
		specs[1].frequency = ShelfTableLookup (1, false, 1, f, g);
		specs[1].gain = ShelfTableLookup (1, false, 3, f, g);
		specs[1].Q = ShelfTableLookup (1, false, 5, f, g);
	}
	for (int i = 0; i < 2; ++i) finish (specs[i], out[i]);
}

} // namespace QurnDsp
} // namespace QurnDspLib
