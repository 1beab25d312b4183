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

struct BiquadCoefficients {
	double c0 = 0, c1 = 0, c2 = 0, c3 = 0, gain = 1;
	bool IsIdentity () const { return c0 == 0 && c1 == 0 && c2 == 0 && c3 == 0 && gain == 1; }
	bool operator== (const BiquadCoefficients& o) const
	{
		return c0 == o.c0 && c1 == o.c1 && c2 == o.c2 && c3 == o.c3 && gain == o.gain;
	}
	bool operator!= (const BiquadCoefficients& o) const { return !(*this == o); }
};

struct BiquadFilterSpec {
	double rate = 0;
	int type = 0;
	double frequency = 1000, gain = 0, Q = 0.7071;
};

// Writes the coefficients of a basic design; a type outside 0..19 writes nothing.
void DesignBiquad (const BiquadFilterSpec& spec, double rate, BiquadCoefficients& out);
bool FilterTypeUsesQ (unsigned type);
void DesignOversampledPrototypeBiquad (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor);
bool DesignMultiGain (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate);
bool DesignFirstOrderMatched (const BiquadFilterSpec& spec, BiquadCoefficients& out, double prototypeRate, double matchFactor);
// Limits a spec's rate, frequency and Q to designable values.
void SanitiseSpec (BiquadFilterSpec& spec);

namespace OversampledPrototypeBiquad {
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
class MultiGainSymmetricalBiquad : public MultiGainBiquad {
public:
	using MultiGainBiquad::MultiGainBiquad;
	bool IsWellFormed () const override;
	bool Design (BiquadCoefficients& out) const override;
	bool IsFlat () const override;
};
} // namespace OversampledPrototypeBiquad

std::complex<double> EvaluateBiquadResponse (const BiquadCoefficients& c, double f, double fs);
void CascadeResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                      std::vector<double>* magnitudes, std::vector<double>* phases, double fs);
void ParallelResponse (const std::vector<BiquadCoefficients>& list, const std::vector<double>& freqs,
                       std::vector<double>* magnitudes, std::vector<double>* phases, double fs);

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

class BiquadCascade {
public:
	static constexpr int max_sections = 8;
	explicit BiquadCascade (int channels) : channels (channels) {}
	void AddSection (bool firstOrder)
	{
		sections.push_back (firstOrder ? std::unique_ptr<Biquad> (new FirstOrderBiquad (channels)) : std::make_unique<Biquad> (channels));
	}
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

class CrossfadeBiquadCascade {
public:
	static constexpr int max_sections = BiquadCascade::max_sections;
	CrossfadeBiquadCascade (int channels, int sections, const BiquadCoefficients* initial, float settleMs, float xFadeMs,
	                        bool firstOrder = false);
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
	void SetRate (double fs);
	int GetSectionCount () const { return count; }
	const BiquadCoefficients& GetStaged (int i) const { return staged[size_t (i)]; }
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

void LowShelfModel (bool eqE, BiquadFilterSpec specs[3], BiquadCoefficients out[3], double knobHz, double knobDb, double rate);
void HighShelfModel (bool eqE, BiquadFilterSpec specs[2], BiquadCoefficients out[2], double knobHz, double knobDb, double rate);
// Table access for tests: band 0 low, 1 high; variant true = EqE on; table index as listed.
float ShelfTableLookup (int band, bool eqE, int table, double frequency, double gainDb);

} // namespace QurnDsp
} // namespace QurnDspLib
