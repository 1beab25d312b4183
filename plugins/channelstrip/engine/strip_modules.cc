/*
 * Places the filters and the EQ in the signal path, and turns pan and width settings into gains
 * that are mixed block by block. A routing setter stores its switch, works out the affected
 * positions again and calls the target for each one that flipped. Pan and width setters hand new
 * targets to ramps and stage new crossover sections; the Process methods then apply them on the
 * audio thread. The constructors register the ramps with the engine, and nothing here deletes
 * them.
 */
#include "strip_modules.h"

#include "qurn_processor.h"

namespace ChanStripsCommonDsp {

using QurnDspLib::QurnDsp::BiquadCoefficients;
using QurnDspLib::QurnDspItp::ItpDspValue;

// ---- routing -----------------------------------------------------------------------------

bool RoutingState::FiltersRule (int p) const
{
	const bool d = D.load (), i = I.load (), s = S.load (), e = E.load ();
	switch (p) {
	case 0: return !s && (i || (!d && !e));
	case 1: return s;
	case 2: return !d && !i && !s && e;
	case 3: return d && !i && !s;
	}
	return false;
}

bool RoutingState::EqRule (int p) const
{
	const bool d = D.load (), s = S.load (), e = E.load ();
	switch (p) {
	case 0: return !d && !s && !e;
	case 1: return e;
	case 2: return !d && s && !e;
	case 3: return d && !e;
	}
	return false;
}

void RoutingState::UpdateFilters (int p)
{
	const bool v = FiltersRule (p);
	// exchange stores the new state and returns the old one, so the target is called only on a
	// flip and already finds the new state in IsFiltersAt.
	if (filtersAt[p].exchange (v) != v) target->OnFiltersRoutingChanged (p, -1);
}

void RoutingState::UpdateEq (int p)
{
	const bool v = EqRule (p);
	if (eqAt[p].exchange (v) != v) target->OnEqRoutingChanged (p, -1);
}

// Tells the target of every position without comparing with the old state. Until this runs all
// positions read false, although the rules put both sections at 0 when the four switches are off.
void RoutingState::SetRouting (bool d, bool i, bool s, bool e)
{
	D = d;
	I = i;
	S = s;
	E = e;
	for (int p = 0; p < 4; ++p) {
		filtersAt[p] = FiltersRule (p);
		target->OnFiltersRoutingChanged (p, -1);
		eqAt[p] = EqRule (p);
		target->OnEqRoutingChanged (p, -1);
	}
}

void RoutingState::SetDynamicsPreEq (bool v)
{
	if (D.exchange (v) == v) return;
	// Position 1 is left out because its two rules read only S and E.
	UpdateFilters (0);
	UpdateEq (0);
	UpdateFilters (2);
	UpdateEq (2);
	UpdateFilters (3);
	UpdateEq (3);
}

void RoutingState::SetFiltersToInput (bool v)
{
	if (I.exchange (v) == v) return;
	UpdateFilters (0);
	UpdateFilters (2);
	UpdateFilters (3);
}

void RoutingState::SetFiltersToSidechain (bool v)
{
	if (S.exchange (v) == v) return;
	// EQ positions 1 and 3 do not depend on S. Switching S on with the others off moves the
	// filters from 0 to 1 and the EQ from 0 to 2, which makes four calls to the target.
	UpdateFilters (0);
	UpdateEq (0);
	UpdateFilters (2);
	UpdateEq (2);
	UpdateFilters (1);
	UpdateFilters (3);
}

void RoutingState::SetEqToSidechain (bool v)
{
	if (E.exchange (v) == v) return;
	// Filter positions 1 and 3 do not depend on E. Switching E on with the others off moves the EQ
	// from 0 to 1 and the filters from 0 to 2.
	UpdateFilters (0);
	UpdateEq (0);
	UpdateFilters (2);
	UpdateEq (2);
	UpdateEq (1);
	UpdateEq (3);
}

// ---- pan law -----------------------------------------------------------------------------

void PanLaw::GetGains (float x, float& left, float& right) const
{
	// The ends are answered separately because cos (pi / 2) does not come out as exactly 0 in
	// floating point.
	if (x == minimum) {
		left = 1.0f;
		right = 0.0f;
		return;
	}
	if (x == maximum) {
		left = 0.0f;
		right = 1.0f;
		return;
	}
	double l, r;
	if (law == 0) {
		const float t = (x - minimum) / (maximum - minimum);
		l = 1.0f - t;
		r = 1.0 - l;
	} else {
		const double theta = double (x - minimum) * (M_PI / 2.0) / double (maximum - minimum);
		if (law == 1) {
			l = std::cos (theta);
			r = std::sin (theta);
		} else {
			const double t = theta / (M_PI / 2.0);
			// This is the geometric mean of the other two laws: in the middle sqrt (0.7071 * 0.5)
			// = 0.595, about -4.5 dB.
			l = std::sqrt (std::max (0.0, std::cos (theta) * (1.0 - t)));
			r = std::sqrt (std::max (0.0, t * std::sin (theta)));
		}
	}
	left = float (juce::jlimit (0.0, 1.0, l));
	right = float (juce::jlimit (0.0, 1.0, r));
}

void PanLaw::SplitPosition (float x, float& lp, float& rp) const
{
	// Over -100..100, x = 50 gives lp = -100 + 50 * 200 / 100 = 0 and rp = 100, so the right
	// channel stays at its end while the left one has moved to the middle.
	const float m = minimum, M = maximum, c = centre;
	if (x < c) {
		lp = m;
		rp = m + (x - m) * (M - m) / (c - m);
	} else if (x > c) {
		lp = m + (x - c) * (M - m) / (M - c);
		rp = M;
	} else {
		lp = m;
		rp = M;
	}
}

// ---- mono pan ----------------------------------------------------------------------------

MonoPan::MonoPan (QurnDspLib_QurnDspEngine& engine, float rampMs)
{
	float l, r;
	law.GetGains (0.0f, l, r);
	left = new ItpDspValue<float> ("MonoPanGain0", 0, nullptr, l, rampMs);
	right = new ItpDspValue<float> ("MonoPanGain1", 0, nullptr, r, rampMs);
	engine.RegisterRampedValue (left);
	engine.RegisterRampedValue (right);
}

void MonoPan::SetPan (float p)
{
	if (p == position) return;
	position = p;
	float l, r;
	law.GetGains (p, l, r);
	left->SetTarget (l);
	right->SetTarget (r);
}

static void apply_gain (ItpDspValue<float>& g, const float* in, float* out, int n, float* scratch)
{
	// The pending target is compared too, so that a target set since the last block starts its
	// ramp here. Advance moves the ramp on by n samples, so each value may pass through here only
	// once per block.
	if (g.GetPendingTarget () != g.GetCurrent () || g.IsRamping ()) {
		g.Advance (true, n, scratch);
		juce::FloatVectorOperations::multiply (out, in, scratch, n);
	} else
		juce::FloatVectorOperations::multiply (out, in, g.GetCurrent (), n);
}

static void add_with_gain (ItpDspValue<float>& g, const float* in, float* out, int n, float* scratch)
{
	if (g.GetPendingTarget () != g.GetCurrent () || g.IsRamping ()) {
		g.Advance (true, n, scratch);
		juce::FloatVectorOperations::addWithMultiply (out, in, scratch, n);
	} else
		juce::FloatVectorOperations::addWithMultiply (out, in, g.GetCurrent (), n);
}

// The input must not share a buffer with out[0], which is overwritten before the input is read
// again for the right channel.
void MonoPan::Process (const float* in, float* const* out, int n, float* scratch)
{
	apply_gain (*left, in, out[0], n, scratch);
	apply_gain (*right, in, out[1], n, scratch);
}

// ---- stereo width ------------------------------------------------------------------------

static const BiquadCoefficients zero_record {0, 0, 0, 0, 0};

StereoWidth::StereoWidth (QurnDspLib_QurnDspEngine& engine, float rampMs, double fs)
    : sampleRate (fs), lowPass (1, 1, nullptr, 2.0f, 10.0f, true), highPass (1, 1, &zero_record, 2.0f, 10.0f, true)
{
	filterBypass = new ItpDspValue<float> ("WidthFiltBypGain", 0, nullptr, 0.0f, rampMs);
	engine.RegisterRampedValue (filterBypass);
	const char* names[4] = {"WidthOutGain00", "WidthOutGain01", "WidthOutGain10", "WidthOutGain11"};
	for (int k = 0; k < 4; ++k) {
		G[k] = new ItpDspValue<float> (names[k], 0, nullptr, 0.0f, rampMs);
		engine.RegisterRampedValue (G[k]);
	}
	UpdateCrossover ();
	filterBypass->SetTarget (mode == 0 ? 1.0f : 0.0f);
	float lp, rp;
	law.SplitPosition (pan, lp, rp);
	law.GetGains (lp, g0, g1);
	law.GetGains (rp, g2, g3);
	UpdateMatrix ();
}

bool StereoWidth::Owns (const QurnDspLib::QurnDspItp::ItpValueBase* v) const
{
	return v == filterBypass || v == G[0] || v == G[1] || v == G[2] || v == G[3];
}

void StereoWidth::SetSampleRate (double fs)
{
	if (fs == sampleRate) return;
	sampleRate = fs;
	lowPass.SetRate (fs);
	highPass.SetRate (fs);
	UpdateCrossover ();
}

void StereoWidth::SetMode (int m)
{
	if (m == mode) return;
	mode = m;
	// The crossover and the matrix both depend on the mode: in mode 0 the matrix takes left and
	// right, otherwise mid and side. Going between modes 1 and 2 changes only the crossover.
	UpdateCrossover ();
	filterBypass->SetTarget (mode == 0 ? 1.0f : 0.0f);
	UpdateMatrix ();
}

void StereoWidth::SetFrequency (float hz)
{
	if (double (hz) == frequency) return;
	frequency = hz;
	UpdateCrossover ();
}

void StereoWidth::SetWidth (float percent)
{
	const double w = double (percent) * 0.01;
	if (w == width) return;
	width = w;
	// Width acts through the matrix in mode 0 and through one crossover gain in modes 1 and 2, so
	// both are refreshed.
	UpdateCrossover ();
	UpdateMatrix ();
}

void StereoWidth::SetPan (float p)
{
	if (p == pan) return;
	pan = p;
	float lp, rp;
	law.SplitPosition (p, lp, rp);
	law.GetGains (lp, g0, g1);
	law.GetGains (rp, g2, g3);
	UpdateMatrix ();
}

void StereoWidth::UpdateCrossover ()
{
	const double fs = sampleRate > 0 ? sampleRate : 48000.0;
	const double K = std::tan (2.0 * M_PI / fs * frequency * 0.5);
	const double iK = 1.0 / K;
	const double p = -(1.0 - iK) / (iK + 1.0);
	// gL and gH add up to 1 and both sections share p, so at 100 % width the two bands sum back to
	// the side signal. At 48 kHz and 1000 Hz, iK is about 15.26, gL 0.062, gH 0.938 and p 0.877.
	double gL = 1.0 / (iK + 1.0);
	double gH = iK / (iK + 1.0);
	if (mode == 1) gL *= width;
	if (mode == 2) gH *= width;
	lowPass.StageSection (0, BiquadCoefficients {1.0, 0.0, p, 0.0, gL});
	highPass.StageSection (0, BiquadCoefficients {-1.0, 0.0, p, 0.0, gH});
}

void StereoWidth::UpdateMatrix ()
{
	float v[4];
	if (mode == 0) {
		// With centred pan (g0 = g3 = 1, g1 = g2 = 0), w = 0 makes all four gains 0.5, w = 1
		// passes left and right unchanged, and w = 2 gives 1.5 straight and -0.5 crossed.
		const float w = float (width);
		v[0] = 0.5f * ((1 + w) * g0 + (1 - w) * g2);
		v[1] = 0.5f * ((1 + w) * g1 + (1 - w) * g3);
		v[2] = 0.5f * ((1 + w) * g2 + (1 - w) * g0);
		v[3] = 0.5f * ((1 + w) * g3 + (1 - w) * g1);
	} else {
		// Decodes mid and side: with centred pan the left output is 0.5 * (L + R) + 0.5 * (L - R)
		// = L.
		v[0] = 0.5f * (g0 + g2);
		v[1] = 0.5f * (g1 + g3);
		v[2] = 0.5f * (g0 - g2);
		v[3] = 0.5f * (g1 - g3);
	}
	for (int k = 0; k < 4; ++k) G[k]->SetTarget (v[k]);
}

void StereoWidth::ApplyMatrix (const float* x0, const float* x1, float* const* out, int n, float* scratch)
{
	apply_gain (*G[0], x0, out[0], n, scratch);
	add_with_gain (*G[2], x1, out[0], n, scratch);
	apply_gain (*G[1], x0, out[1], n, scratch);
	add_with_gain (*G[3], x1, out[1], n, scratch);
}

void StereoWidth::Reset ()
{
	lowPass.ClearState ();
	highPass.ClearState ();
}

void StereoWidth::Process (const float* const* in, float* const* out, int n, float* const* scratch, double* const* scratchD)
{
	const float* L = in[0];
	const float* R = in[1];
	if (filterBypass->IsFullyAt (1.0f)) {
		// The filters are cleared once on entering the bypass, so they do not resume later from
		// old samples. On this path the outputs must not overlap the inputs, as ApplyMatrix writes
		// out[0] before it reads them for out[1].
		if (filterState != 1) {
			filterState = 1;
			Reset ();
		}
		ApplyMatrix (L, R, out, n, scratch[0]);
		return;
	}
	filterState = filterBypass->IsFullyAt (0.0f) ? 0 : 2;
	float* x0 = scratch[0];
	float* x1 = scratch[1];
	juce::FloatVectorOperations::add (x0, L, R, n);
	juce::FloatVectorOperations::subtract (x1, L, R, n);
	for (int i = 0; i < n; ++i) scratchD[1][i] = x1[i];
	lowPass.HandOver ();
	highPass.HandOver ();
	double* lpOut[1] = {scratchD[0]};
	double* hpBuf[1] = {scratchD[1]};
	double* second[1] = {scratchD[2]};
	const double* lpIn[1] = {scratchD[1]};
	// The low-pass writes elsewhere because the high-pass still needs the side signal in
	// scratchD[1], which it then filters in place.
	lowPass.ProcessOutOfPlace (lpIn, lpOut, second, scratchD[3], 1, n);
	highPass.Process (hpBuf, second, scratchD[3], 1, n);
	for (int i = 0; i < n; ++i) x1[i] = float (scratchD[0][i] + scratchD[1][i]);
	if (filterState == 2) {
		float* r = scratch[2];
		float* ir = scratch[3];
		filterBypass->Advance (true, n, r);
		for (int i = 0; i < n; ++i) {
			ir[i] = 1.0f - r[i];
			// r is the bypass share: at 1 the pair is plain left and right, at 0 it is mid and
			// filtered side.
			x0[i] = x0[i] * ir[i] + L[i] * r[i];
			x1[i] = x1[i] * ir[i] + R[i] * r[i];
		}
	}
	// scratch[2] can be used again here, since the cross-fade has finished with r.
	ApplyMatrix (x0, x1, out, n, scratch[2]);
}

} // namespace ChanStripsCommonDsp
