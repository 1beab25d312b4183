/*
 * Turns a key signal into one gain per sample and multiplies the main channels by it. The setters
 * convert parameter units into log-domain thresholds, slopes and per-sample coefficients, kept in
 * atomics or handed to ramps, and Process takes one snapshot of them for the whole block. Within
 * Process the order matters: the detector fills level with floored mean squares, HalfLogLevels
 * turns them into nepers in place, the law fills gain, and the multiplication comes last.
 * Detector, gain and hold states live in the instance between blocks.
 */
#include "dynamics.h"

#include "block_math.h"

#include "qurn_processor.h"
#include "upgrader.h"

#include <cmath>

namespace ChanStripsCommonDsp {

using QurnDspLib::QurnDspItp::ItpDspValue;
using QurnDspLib::Qurn::UpgraderUtils::GetVostrelParamRange;

namespace {

// Infinity becomes 1, so a zero time or rate gives a coefficient of 1; NaN fails both comparisons
// and passes through.
inline float clamp01 (float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
// Keeps decaying states out of the denormal range, where arithmetic can be very slow, and lets
// them reach an exact 0.
inline float flush (float v) { return std::fabs (v) < 1e-30f ? 0.0f : v; }

// Piecewise-linear lookup over breakpoints on the 0..9999 scale.
float breakpoints (float v, const float* x, const float* y, int n)
{
	// x must ascend. Values beyond either end take the end's y, so the loop never divides by a
	// zero-width first segment or extrapolates.
	if (v >= x[n - 1]) return y[n - 1];
	if (v <= x[0]) return y[0];
	for (int i = 1; i < n; ++i)
		if (x[i] > v) return y[i - 1] + (y[i] - y[i - 1]) * (v - x[i - 1]) / (x[i] - x[i - 1]);
	// Reached only by NaN, which fails every comparison above.
	return y[n - 1];
}

} // namespace

float DynamicsProcessor::RatioToSlope (float ratio)
{
	// The slope is output change over input change above the threshold: 1 leaves the level alone,
	// 0 holds it at the threshold. A normalised 0.25 gives 2499.75, halfway between 1666 and 3333,
	// hence a slope of about 0.415.
	const float n = GetVostrelParamRange (24).ConvertToNormalised (ratio);
	const float x[] = {0, 1666, 3333, 4999, 6362, 7726, 8863, 9999};
	const float y[] = {1, 0.5f, 0.33f, 0.167f, 0.1f, 0.05f, 0.025f, 0};
	return breakpoints (9999.0f * n, x, y, 8);
}

float DynamicsProcessor::ReleaseSeconds (float seconds)
{
	const float n = GetVostrelParamRange (26).ConvertToNormalised (seconds);
	const float x[] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 9999};
	const float y[] = {100, 200, 400, 600, 800, 1000, 1200, 1500, 2000, 3000, 4000};
	// The table is in milliseconds. A normalised 0.5 gives 4999.5, so about 1000 ms, returned as 1
	// second.
	return breakpoints (9999.0f * n, x, y, 11) * 0.001f;
}

float DynamicsProcessor::GateRangeDb (float db)
{
	const float n = GetVostrelParamRange (34).ConvertToNormalised (db);
	const float R[] = {-0.01f, -0.02f, -5.17f, -10.72f, -16.47f, -22.63f, -28.63f, -34.48f, -40.16f, -45.38f, -47.82f};
	const float s = std::min (10.0f, std::max (0.0f, 10.0f * n));
	const int i = int (std::floor (s));
	// At the top end i is 10 and j must stay there, or R would be read past its last entry. A
	// normalised 0.25 gives s = 2.5 and a result midway between -5.17 and -10.72, about -7.95 dB.
	const int j = i >= 10 ? 10 : i + 1;
	return R[i] + (R[j] - R[i]) * (s - float (i));
}

DynamicsProcessor::DynamicsProcessor (QurnDspLib_QurnDspEngine& engine)
{
	thresholdRamp = new ItpDspValue<float> ("CompThresh", 0, nullptr, 0.0f, 3.0f);
	ratioRamp = new ItpDspValue<float> ("CompRatio", 0, nullptr, 0.0f, 3.0f);
	makeUpGain = new ItpDspValue<float> ("DynProcessGain", 0, nullptr, 0.0f, 12.0f);
	mixGain = new ItpDspValue<float> ("CompMixGain", 0, nullptr, 1.0f, 12.0f);
	// Process advances these ramps itself, once per block; the engine's list holds the same
	// pointers.
	for (auto* v : {thresholdRamp, ratioRamp, makeUpGain, mixGain}) engine.RegisterRampedValue (v);
	std::fill (std::begin (gain), std::end (gain), 0.0f);
}

void DynamicsProcessor::SetFastAttack (bool fast, double rate)
{
	// One-pole coefficient, the reciprocal of the time in samples: 3 ms at 48000 Hz is 144
	// samples, so about 0.0069.
	attackCoef.store (clamp01 (float (1.0 / ((fast ? 0.003f : 0.030f) * rate))));
}

void DynamicsProcessor::SetRatio (float ratio)
{
	const float s = RatioToSlope (ratio);
	// The make-up is worked out from this final slope, not from the ramp's passing value, so it
	// has to be stored before UpdateMakeUp runs.
	slopeStored.store (s);
	ratioRamp->SetTarget (s);
	UpdateMakeUp ();
}

void DynamicsProcessor::SetThreshold (float db)
{
	thresholdDb.store (db - 18.0f);
	// 0.115129255 is ln(10) / 20, decibels to nepers. The same 18 dB shift is applied to the
	// make-up reference, so it cancels there.
	thresholdRamp->SetTarget ((db - 18.0f) * 0.115129255f);
	UpdateMakeUp ();
}

void DynamicsProcessor::SetRelease (float seconds, double rate)
{
	releaseCoef.store (clamp01 (float (1.0 / (ReleaseSeconds (seconds) * rate))));
}

void DynamicsProcessor::SetAutoMakeUp (bool on)
{
	autoMakeUp = on;
	UpdateMakeUp ();
}

void DynamicsProcessor::SetMakeUpReference (float db)
{
	makeUpReference = db;
	UpdateMakeUp ();
}

void DynamicsProcessor::UpdateMakeUp ()
{
	if (!autoMakeUp) {
		makeUpGain->SetTarget (1.0f);
		return;
	}
	// Make-up restores what the static curve takes from a signal at the reference level. With
	// threshold -10, reference 0 and slope 0.5, T - R is -10, giving 5 dB or a gain of about 1.78.
	// A reference below the threshold is not compressed and gets 0 dB.
	const float R = makeUpReference - 18.0f, T = thresholdDb.load ();
	float db = 0.0f;
	if (!(R < T)) db = std::min (36.0f, std::max (-36.0f, (T - R) * (slopeStored.load () - 1.0f)));
	makeUpGain->SetTarget (std::pow (10.0f, db / 20.0f));
}

void DynamicsProcessor::SetGateMode (bool expander)
{
	// The slope is nepers of gain per neper below the threshold. At -0.86, 10 dB under gives 8.6
	// dB of reduction; at -90 a fraction of a decibel already reaches the floor.
	gateSlope.store (expander ? -0.86f : -90.0f);
	hysteresis.store (expander ? 0.0f : 0.39143944f);
}

void DynamicsProcessor::SetGateFastAttack (bool fast, double rate)
{
	// The fast time, 0.1 ms, is under one sample at 8000 Hz, where the clamp turns 1.25 into 1.
	gateAttackCoef.store (clamp01 (float (1.0 / ((fast ? 0.0001f : 0.0015f) * rate))));
}

void DynamicsProcessor::SetGateThreshold (float db)
{
	const float n = GetVostrelParamRange (33).ConvertToNormalised (db);
	// Maps the normalised value linearly onto -48 to -8 dB; 0.5 gives -28 dB, stored as about
	// -3.22 nepers.
	const double t = 10.0 - 40.0 * (1.0 - n) - 18.0;
	gateThreshold.store (float (t * std::log (10.0) / 20.0));
}

void DynamicsProcessor::SetGateRange (float db)
{
	// The table has no 0 dB entry, so the floor stays below 0. The law depends on that, as it
	// reads a log gain of exactly 0 as an open gate.
	gateFloor.store (GateRangeDb (db) * 0.11512925f);
}

void DynamicsProcessor::SetGateRelease (float seconds, double rate)
{
	const float n = GetVostrelParamRange (35).ConvertToNormalised (seconds);
	const float x[] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 9999};
	const float y[] = {100, 200, 400, 600, 800, 1000, 1200, 1500, 2000, 3000, 4000};
	const float T = breakpoints (9999.0f * n, x, y, 11) * 0.001f;
	gateReleaseCoef.store (clamp01 (float (1.0 / (T * rate))));
}

void DynamicsProcessor::SetGateHold (float seconds, double rate)
{
	holdSamples.store (int (double (seconds) * rate));
}

void DynamicsProcessor::Reset ()
{
	// Only signal states are cleared; settings and ramps keep their values. Unity gains match a
	// log gain of 0.
	for (int c = 0; c < 2; ++c) {
		knee[c] = 0.35f;
		gainLog[c] = meanSquare[c] = gateLevel[c] = holdCount[c] = 0.0f;
		compGain[c] = gateGain[c] = 1.0f;
	}
}

// The compressor's and the gate's laws and smoothing over the block's levels,
// for NK key channels, into the block's gain. The channels' states are taken
// into locals for the block: the outputs written through pointers and
// references could otherwise be this instance's own, so every state would be
// kept in memory and reloaded each sample. With CompRests the compressor is
// at rest and stays so through the block (see RunLaw) and its law is not
// run: its gain stays 1.
template <int NK, bool Fma, bool CompRests>
inline void DynamicsProcessor::RunLawWith (const Law& g, int n, float& minComp, float& minGate)
{
	auto exp_of = [] (float x) {
		if constexpr (Fma)
			return ExpFma (x);
		else
			return std::exp (x);
	};
	const float ln10 = 2.302585093f;
	const float threshold = g.threshold, slope = g.slope, makeUp = g.makeUp, mix = g.mix;
	const float aC = g.aC, rC = g.rC, pm = g.pm, gT = g.gT, gS = g.gS, gF = g.gF, hy = g.hy, gA = g.gA, gR = g.gR;
	// In peak mode pm is 1, so the linear gain recovers at once and the release is shaped in the
	// log gain instead. Otherwise rC smooths the recovery here.
	const float floorGain = g.floorGain, compRelease = std::max (rC, pm);
	const int hold = g.hold;
	// one key channel's states, scalars the compiler keeps in registers
	struct Channel {
		float gl, lv, hc, cg, gg;
	};
	auto step = [&] (Channel& s, float kn, float lambda) __attribute__ ((always_inline)) {
		float k = 1.0f;
		if constexpr (!CompRests) {
			const float over = std::max (lambda - threshold, 0.0f);
			float K = 0.0f;
			if (over > 0.0f) {
				// Outside peak mode the weight gives a soft knee: with kn = 0.35 and over = 0.35
				// it is 0.6, so a slope of 0.5 yields K = -0.105 nepers instead of -0.175. It
				// passes 1 when over exceeds five times kn.
				const float w = pm >= 1.0f ? 1.0f : 1.2f * (1.0f - kn / (kn + over));
				K = (slope - 1.0f) * over * w;
			}
			// A deeper reduction is taken at once; recovery climbs a fixed step per sample, adding
			// up to ln(10) nepers, or 20 dB, over the release time.
			const float candidate = K < s.gl ? K : s.gl + rC * ln10;
			// With pm at 0 the log gain is simply K, with pm at 1 it is the released candidate;
			// neither may rise above unity.
			s.gl = std::min ((1.0f - pm) * K + pm * std::min (candidate, 0.0f), 0.0f);
			k = s.gl == 0.0f ? 1.0f : exp_of (s.gl);
		}
		// The held level moves only when dragged by the input, staying within hy of it. With hy =
		// 0.39 and lv = -5, an input of -5.3 changes nothing and -6 pulls lv to -5.61. The gate
		// thus opens at gT + hy and closes below gT - hy.
		if (lambda < s.lv - hy)
			s.lv = flush (lambda + hy);
		else if (lambda > s.lv + hy)
			s.lv = flush (lambda - hy);
		float M = gS * std::max (gT - s.lv, 0.0f);
		M = std::max (M, gF);
		if (M == 0.0f)
			s.hc = float (hold);
		else {
			const int h = int (s.hc);
			// The count is reloaded while the gate is open and runs down afterwards. A hold of 5
			// keeps it open for four more samples, at counts 5, 4, 3 and 2; counts of 1 and 0 let
			// it close.
			if (h >= 2) M = 0.0f;
			s.hc = float (h > 0 ? h - 1 : 0);
		}
		// Resting open or on the floor needs no exponential; only the range between does.
		const float o = M == 0.0f ? 1.0f : (M == gF ? floorGain : exp_of (M));
		if constexpr (!CompRests)
			s.cg = flush (s.cg + (k - s.cg) * (k < s.cg ? aC : compRelease));
		// For the gate a rising gain is the attack, the reverse of the compressor above.
		s.gg = flush (s.gg + (o - s.gg) * (o > s.gg ? gA : gR));
	};
	Channel a {gainLog[0], gateLevel[0], holdCount[0], compGain[0], gateGain[0]};
	Channel b {gainLog[1], gateLevel[1], holdCount[1], compGain[1], gateGain[1]};
	const float knee0 = knee[0], knee1 = knee[1];
	float lowComp = minComp, lowGate = minGate;
	for (int i = 0; i < n; ++i) {
		if (NK > 0) step (a, knee0, level[0][i]);
		if (NK > 1) step (b, knee1, level[1][i]);
		float p = a.cg, q = a.gg;
		if (NK == 2) {
			p = std::min (a.cg, b.cg);
			q = std::max (a.gg, b.gg);
		}
		p = std::max (p, 0.0f);
		// Make-up belongs to the compressed share only, while the gate acts on the whole. With p =
		// 0.5, makeUp = 1.6 and mix = 0.5 the bracket is 1 - 0.5 * 0.2 = 0.9.
		gain[i] = q * (1.0f - mix * (1.0f - p * makeUp));
		lowComp = std::min (lowComp, p);
		lowGate = std::min (lowGate, q);
	}
	// Only channels that had a key are written back; with no key at all, channel 0's last gains
	// are applied and remain as they were.
	for (int c = 0; c < NK; ++c) {
		const Channel& s = c == 0 ? a : b;
		gainLog[c] = s.gl;
		gateLevel[c] = s.lv;
		holdCount[c] = s.hc;
		compGain[c] = s.cg;
		gateGain[c] = s.gg;
	}
	minComp = lowComp;
	minGate = lowGate;
}

// A compressor whose ratio is 1:1 (the gate's instance holds it there) adds
// nothing to the log gain: once that gain is 0 and the smoothed gain 1, each
// sample's law gives them again exactly, for any finite level.
template <int NK>
bool DynamicsProcessor::CompressorRests (const Law& g, int n) const
{
	if (g.slope != 1.0f) return false;
	bool rests = true;
	for (int c = 0; c < NK; ++c) {
		rests = rests && gainLog[c] == 0.0f && compGain[c] == 1.0f;
		float top = 0.0f;
		for (int i = 0; i < n; ++i) top = std::max (top, level[c][i]);
		// The shortcut relies on zero times the excess being zero, which an infinite level would
		// break.
		rests = rests && top < HUGE_VALF;
	}
	return rests;
}

template <int NK>
void DynamicsProcessor::RunLaw (const Law& g, int n, float& minComp, float& minGate)
{
	if (CompressorRests<NK> (g, n))
		RunLawWith<NK, false, true> (g, n, minComp, minGate);
	else
		RunLawWith<NK, false, false> (g, n, minComp, minGate);
}

// (flattened: every call inlined, so the exponentials too, built for the
// CPU this build runs on)
template <int NK>
__attribute__ ((target ("avx2,fma"), flatten)) void DynamicsProcessor::RunLawFma (const Law& g, int n, float& minComp,
                                                                                 float& minGate)
{
	if (CompressorRests<NK> (g, n))
		RunLawWith<NK, true, true> (g, n, minComp, minGate);
	else
		RunLawWith<NK, true, false> (g, n, minComp, minGate);
}

void DynamicsProcessor::Process (const float* const* in, float* const* out, int numMain, const float* const* key,
                                 int numKey, int n, float& minComp, float& minGate)
{
	// gain and level hold 256 samples; output beyond that is not written.
	n = std::min (n, 256);
	numKey = std::min (numKey, 2);
	thresholdRamp->Advance (true, n);
	ratioRamp->Advance (true, n);
	makeUpGain->Advance (true, n);
	mixGain->Advance (true, n);
	threshold = thresholdRamp->GetCurrent ();
	slope = ratioRamp->GetCurrent ();
	makeUp = makeUpGain->GetCurrent ();
	const float mix = mixGain->GetCurrent ();
	const float aC = attackCoef.load (), rC = releaseCoef.load (), pm = peakMode.load ();
	const float gT = gateThreshold.load (), gS = gateSlope.load (), gF = gateFloor.load (), hy = hysteresis.load ();
	const float gA = gateAttackCoef.load (), gR = gateReleaseCoef.load ();
	const int hold = holdSamples.load ();
	// 2^-24 as a mean square is about -72 dB, which keeps the logarithm away from zero.
	const float floorMs = std::ldexp (1.0f, -24);

	// exp of the gate's floor, used whenever the gate rests on it
	const float floorGain = std::exp (gF);
	// The detector's recursion runs first over the block, the two channels'
	// side by side so that their chains overlap, its coefficient chosen in a
	// register rather than loaded by the comparison; the levels (one
	// logarithm per sample, independent of each other) then pipeline freely.
	const float fall = detectorCoef[1], rise = detectorCoef[0];
	auto detect = [fall, rise, floorMs] (float e, float x, float& lv) {
		// A NaN or infinite key sample counts as silence, since the recursion would otherwise
		// carry it into later samples.
		const float x2 = std::isfinite (x) ? x * x : 0.0f;
		const float coef = x2 < e ? fall : rise;
		e = flush (e + (x2 - e) * coef);
		lv = std::max (e, floorMs);
		return e;
	};
	if (numKey == 2) {
		float e0 = meanSquare[0], e1 = meanSquare[1];
		for (int i = 0; i < n; ++i) {
			e0 = detect (e0, key[0][i], level[0][i]);
			e1 = detect (e1, key[1][i], level[1][i]);
		}
		meanSquare[0] = e0;
		meanSquare[1] = e1;
	} else if (numKey == 1) {
		float e = meanSquare[0];
		for (int i = 0; i < n; ++i) e = detect (e, key[0][i], level[0][i]);
		meanSquare[0] = e;
	}
	// Half the log of a mean square is the log of the RMS value: 0.01 gives -2.303 nepers, or -20
	// dB.
	for (int c = 0; c < numKey; ++c) HalfLogLevels (level[c], n);
	const Law law {threshold, slope, makeUp, mix, aC, rC, pm, gT, gS, gF, hy, gA, gR, floorGain, hold};
	// The FMA build uses AVX2 and FMA instructions, so it may run only where this check allows it.
	const bool fma = LibraryFmaBuilds ();
	if (numKey == 2 && fma)
		RunLawFma<2> (law, n, minComp, minGate);
	else if (numKey == 2)
		RunLaw<2> (law, n, minComp, minGate);
	else if (numKey == 1 && fma)
		RunLawFma<1> (law, n, minComp, minGate);
	else if (numKey == 1)
		RunLaw<1> (law, n, minComp, minGate);
	else
		RunLaw<0> (law, n, minComp, minGate);
	for (int ch = 0; ch < numMain; ++ch) juce::FloatVectorOperations::multiply (out[ch], in[ch], gain, n);
}

} // namespace ChanStripsCommonDsp
