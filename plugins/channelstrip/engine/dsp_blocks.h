// Building blocks of the modelled engine: biquad sections and their designs,
// cross-fading cascades, the sample delay, the oversampled-prototype design,
// the modelled shelving bands, response evaluation, routing, pan and width.
#pragma once

#include "qurn_ramp.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

class QurnDspLib_QurnDspEngine;

namespace QurnDspLib {
namespace QurnDsp {

// A section in the engine's normalised direct form II: w = x + c2 w1 + c3 w2,
// y = gain (w + c0 w1 + c1 w2); so gain = b0 / a0, c0 = b1 / b0, c1 = b2 / b0,
// c2 = -a1 / a0, c3 = -a2 / a0. All zero with gain 1 passes the signal.
struct BiquadCoefficients {
	double c0 = 0, c1 = 0, c2 = 0, c3 = 0, gain = 1;
	bool IsIdentity () const { return c0 == 0 && c1 == 0 && c2 == 0 && c3 == 0 && gain == 1; }
	bool operator== (const BiquadCoefficients& o) const
	{
		return c0 == o.c0 && c1 == o.c1 && c2 == o.c2 && c3 == o.c3 && gain == o.gain;
	}
	bool operator!= (const BiquadCoefficients& o) const { return !(*this == o); }
};

// A design request: rate and frequency in Hz, gain in dB, type as
// DesignBiquad numbers them.
struct BiquadFilterSpec {
	double rate = 0;
	int type = 0;
	double frequency = 1000, gain = 0, Q = 0.7071;
};

// Writes the coefficients of a basic design; a type outside 0..19 writes nothing.
// Types: 0 passes, 1 and 2 bells, 3 and 4 low and high shelves; 5, 6, 10,
// 11 and 13 are first-order; the others second-order pass, band and shelf
// designs. Plain arithmetic: fine on any thread, the audio thread included.
void DesignBiquad (const BiquadFilterSpec& spec, double rate, BiquadCoefficients& out);
bool FilterTypeUsesQ (unsigned type);
// For the bells (1, 2), types 15 to 17 and the first-order 6 and 10: designs
// the filter at prototypeRate (the strip's 1.536 MHz, where the bilinear
// transform hardly warps) and builds a section at spec.rate that matches its
// gains at 0 Hz, at the centre, at the band edges and at Nyquist (a
// first-order one: at 0 Hz, at frequency times matchFactor and at Nyquist),
// so that a bell near Nyquist keeps its analog shape. Falls back to
// DesignBiquad at spec.rate where the match fails. DesignMultiGain and
// DesignFirstOrderMatched are its two halves; false where they do not
// apply or fail.
void DesignOversampledPrototypeBiquad (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor);
bool DesignMultiGain (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate);
bool DesignFirstOrderMatched (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor);
// Limits a spec's rate, frequency and Q to designable values.
void SanitiseSpec (BiquadFilterSpec& spec);

namespace OversampledPrototypeBiquad {
// A second-order section designed from prescribed gains: G0 at 0 Hz, GC at
// the centre w0 (rad/sample), G1 at Nyquist and GB at the edges of the band
// dw wide. Design is false (out untouched) for an ill-formed set or a
// non-finite result, and never prints: it runs where parameters change.
class MultiGainBiquad {
public:
	MultiGainBiquad (double tol, double G0, double GC, double G1, double w0, double GB, double dw)
	    : tolerance (tol), G0 (G0), GC (GC), G1 (G1), w0 (w0), GB (GB), dw (dw) {}
	virtual ~MultiGainBiquad () = default;
	virtual bool IsWellFormed () const = 0;
	virtual bool Design (BiquadCoefficients& out) const = 0;
	virtual bool IsFlat () const = 0;

protected:
	double tolerance, G0, GC, G1, w0, GB, dw;
};
// The design with equal gain at both band edges; well formed when the gains
// run monotonically G0, G1, GB, GC (either way) or are all equal within the
// tolerance, which designs a plain gain of G0.
class MultiGainSymmetricalBiquad : public MultiGainBiquad {
public:
	using MultiGainBiquad::MultiGainBiquad;
	bool IsWellFormed () const override;
	bool Design (BiquadCoefficients& out) const override;
	bool IsFlat () const override;
};
} // namespace OversampledPrototypeBiquad

// Response at f Hz for rate fs. The list responses give magnitudes in dB and
// phases in degrees per frequency (either output may be null); a parallel
// list sums the sections' departures from unity.
std::complex<double> EvaluateBiquadResponse (const BiquadCoefficients& c, double f, double fs);
void CascadeResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                      std::vector<double>* magnitudes, std::vector<double>* phases, double fs);
void ParallelResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                       std::vector<double>* magnitudes, std::vector<double>* phases, double fs);

// One section with a state per channel. Made while a cascade is built
// (allocates); processing and SetCoefficients allocate nothing (audio
// thread). ProcessSampleNoGain leaves the gain out for a cascade to apply
// once; extraGain multiplies every gain set after it.
class Biquad {
public:
	explicit Biquad (int channels) : channels (channels), w1 (size_t (channels), 0.0), w2 (size_t (channels), 0.0) {}
	virtual ~Biquad () = default;
	virtual double ProcessSample (int c, double x)
	{
		const double w = x + c2 * w1[size_t (c)] + c3 * w2[size_t (c)];
		const double y = gain * (w + c0 * w1[size_t (c)] + c1 * w2[size_t (c)]);
		w2[size_t (c)] = w1[size_t (c)];
		w1[size_t (c)] = w;
		return y;
	}
	virtual double ProcessSampleNoGain (int c, double x)
	{
		const double w = x + c2 * w1[size_t (c)] + c3 * w2[size_t (c)];
		const double y = w + c0 * w1[size_t (c)] + c1 * w2[size_t (c)];
		w2[size_t (c)] = w1[size_t (c)];
		w1[size_t (c)] = w;
		return y;
	}
	virtual void SetCoefficients (BiquadCoefficients& r)
	{
		c0 = r.c0;
		c1 = r.c1;
		c2 = r.c2;
		c3 = r.c3;
		rawGain = r.gain;
		gain = rawGain * extraGain;
	}
	void ClearState ()
	{
		std::fill (w1.begin (), w1.end (), 0.0);
		std::fill (w2.begin (), w2.end (), 0.0);
	}
	// Drops a state that overflowed to a non-finite value.
	void SanitiseState ()
	{
		for (int c = 0; c < channels; ++c)
			if (!std::isfinite (w1[size_t (c)]) || !std::isfinite (w2[size_t (c)])) w1[size_t (c)] = w2[size_t (c)] = 0.0;
	}
	int channels;
	double extraGain = 1.0, rawGain = 1.0;
	double c0 = 0, c1 = 0, c2 = 0, c3 = 0, gain = 1.0;
	std::vector<double> w1, w2;
};

// A first-order section: c1 and c3 must be 0; a record that has either is
// replaced by the identity, in the caller's record too.
class FirstOrderBiquad : public Biquad {
public:
	using Biquad::Biquad;
	double ProcessSample (int c, double x) override
	{
		const double w = x + c2 * w1[size_t (c)];
		const double y = gain * (w + c0 * w1[size_t (c)]);
		w1[size_t (c)] = w;
		return y;
	}
	double ProcessSampleNoGain (int c, double x) override
	{
		const double w = x + c2 * w1[size_t (c)];
		const double y = w + c0 * w1[size_t (c)];
		w1[size_t (c)] = w;
		return y;
	}
	void SetCoefficients (BiquadCoefficients& r) override
	{
		if (r.c1 != 0.0 || r.c3 != 0.0) r = BiquadCoefficients ();
		Biquad::SetCoefficients (r);
	}
};

// Sections in series over double buffers. AddSection builds it (setup
// thread); Configure gives each section its coefficients and runs only
// those that are not the identity, their gains folded into one product.
// Process and Configure are for the audio thread; a state gone non-finite
// is dropped after each block. Two channels of second-order sections run
// side by side in one vector loop.
class BiquadCascade {
public:
	static constexpr int max_sections = 8;
	explicit BiquadCascade (int channels) : channels (channels) {}
	void AddSection (bool firstOrder)
	{
		sections.push_back (firstOrder ? std::unique_ptr<Biquad> (new FirstOrderBiquad (channels)) : std::make_unique<Biquad> (channels));
	}
	// count must equal the number of sections (otherwise nothing changes).
	void Configure (const BiquadCoefficients* list, int count);
	void Process (double* const* buffers, int numChannels, int n);
	void ProcessOutOfPlace (const double* const* in, double* const* out, int numChannels, int n);
	bool HasActive () const { return activeCount > 0; }
	void ClearState ()
	{
		for (auto& s : sections) s->ClearState ();
	}
	void SanitiseState ()
	{
		for (auto& s : sections) s->SanitiseState ();
	}
	int channels;
	std::vector<std::unique_ptr<Biquad>> sections;
	Biquad* active[max_sections] {};
	int activeCount = 0;
	double gainProduct = 1.0;
	bool secondOrder = true;   // no first-order section among the active ones

private:
	// Two channels through the active second-order sections at once; false
	// (nothing run) for another layout.
	bool RunPair (const double* const* in, double* const* out, int numChannels, int n);
};

// A cascade whose design changes without a click. StageSection (any
// thread: where a parameter is set) stages a section's new coefficients;
// HandOver (audio thread, before each step) takes the staged set into the
// idle cascade with a cleared state, which then runs beside the live one
// for settleMs to fill its state, after which the output cross-fades over
// xFadeMs and the two swap. A change staged during a fade waits for its
// end. Staging and handing over meet on one atomic word: a stager waits
// only while the audio thread copies the fixed set (no allocation, no lock).
class CrossfadeBiquadCascade {
public:
	static constexpr int max_sections = BiquadCascade::max_sections;
	CrossfadeBiquadCascade (int channels, int sections, const BiquadCoefficients* initial, float settleMs, float xFadeMs,
	                        bool firstOrder = false);
	// An index outside the cascade is ignored; the same coefficients stage nothing.
	void StageSection (int index, const BiquadCoefficients& c);
	void HandOver ();
	// In place on the main buffers; the second buffers and the ramp are scratch.
	void Process (double* const* main, double* const* second, double* ramp, int numChannels, int n);
	void ProcessOutOfPlace (const double* const* in, double* const* out, double* const* second, double* ramp, int numChannels, int n);
	bool IsActive () const { return xFade.GetCurrent () < 1.0 || current->HasActive (); }
	void ClearState ()
	{
		a.ClearState ();
		b.ClearState ();
	}
	// Re-times settle and fade for a rate (a ramp under way jumps to its end).
	void SetRate (double fs);
	int GetSectionCount () const { return count; }
	const BiquadCoefficients& GetStaged (int i) const { return staged[size_t (i)]; }
	// 0 nothing staged, 1 a set staged, 2 being handed over, 3 being staged.
	int GetStagingState () const { return staging.load (); }
	QurnDspItp::ItpDspValue<double>& GetSettle () { return settle; }
	QurnDspItp::ItpDspValue<double>& GetXFade () { return xFade; }

private:
	void Mix (double* const* main, double* const* second, double* ramp, int numChannels, int n, bool wasFading);
	int count = 0;
	BiquadCascade a, b;
	BiquadCascade* current;
	BiquadCascade* next;
	std::array<BiquadCoefficients, max_sections> pending {};
	std::array<BiquadCoefficients, max_sections> staged {};
	std::atomic<int> staging {0};
	QurnDspItp::ItpDspValue<double> settle, xFade;
	bool crossFadeStart = false;
	bool swapPending = false;
};

// A whole-sample delay per channel, 1 to maximum samples (the strip's dry
// path, kept in time with the oversampled path). The line is allocated at
// construction; Process, Clear and SetDelay allocate nothing (audio thread).
class SampleDelay {
public:
	SampleDelay (int channels, int maximum) : channels (channels), maximum (maximum), buffer (size_t (channels * maximum), 0.0f) {}
	void Clear ()
	{
		std::fill (buffer.begin (), buffer.end (), 0.0f);
		write = 0;
	}
	void SetDelay (int d) { delay = juce::jlimit (1, maximum, d); }
	int GetDelay () const { return delay; }
	// Swaps each sample with the line's sample at the write position.
	void Process (float* const* ch, int numChannels, int n);
	int channels, maximum;
	std::vector<float> buffer;
	int write = 0;
	int delay = 1;
};

// ---- modelled shelving bands --------------------------------------------------------------------

// The modelled console's shelves: the knob's frequency (Hz) and gain (dB)
// looked up in the measured tables of the chosen variant (eqE: the "E"
// type) give the specs and the designs of three (low) or two (high)
// sections at rate.
void LowShelfModel (bool eqE, BiquadFilterSpec specs[3], BiquadCoefficients out[3], double knobHz, double knobDb, double rate);
void HighShelfModel (bool eqE, BiquadFilterSpec specs[2], BiquadCoefficients out[2], double knobHz, double knobDb, double rate);
// Table access for tests: band 0 low, 1 high; variant true = EqE on; table index as listed.
float ShelfTableLookup (int band, bool eqE, int table, double frequency, double gainDb);

} // namespace QurnDsp
} // namespace QurnDspLib
