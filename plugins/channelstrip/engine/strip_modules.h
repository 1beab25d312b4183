// Module routing, mono pan and stereo width of the modelled strip.
#pragma once

#include "dsp_blocks.h"

class QurnDspLib_QurnDspEngine;

namespace ChanStripsCommonDsp {

// Told when a section moves between positions of the signal path, so that
// it can design the sections for that position again (the engine, on the
// thread that set the routing switch). which and band: -1 all, else the
// filter (0 high-pass, 5 low-pass) or EQ band (1 to 4) that changed.
class Routable {
public:
	virtual ~Routable () = default;
	virtual void OnFiltersRoutingChanged (int position, int which) = 0;
	virtual void OnEqRoutingChanged (int position, int band) = 0;
	void UpdateFiltersAtAllPositions (int which)
	{
		for (int p = 0; p < 4; ++p) OnFiltersRoutingChanged (p, which);
	}
	void UpdateEqAtAllPositions (int band)
	{
		for (int p = 0; p < 4; ++p) OnEqRoutingChanged (p, band);
	}
};

// Where the filters and the EQ sit, from the four routing switches
// (Dynamics Pre-EQ, Filters to Input, Filters to S/C, EQ to S/C). Positions:
// 0 the main path before the side-chain is taken, 1 the side-chain, 2 the
// main path after it is taken, 3 after the dynamics. A setter tells the
// target of each position whose state it flips, on the setter's thread;
// the audio thread reads the positions lock-free.
class RoutingState {
public:
	explicit RoutingState (Routable* target) : target (target) {}
	// Sets all four and tells the target of every position.
	void SetRouting (bool dynamicsPreEq, bool filtersToInput, bool filtersToSidechain, bool eqToSidechain);
	void SetDynamicsPreEq (bool v);
	void SetFiltersToInput (bool v);
	void SetFiltersToSidechain (bool v);
	void SetEqToSidechain (bool v);
	bool IsFiltersAt (int p) const { return p >= 0 && p < 4 && filtersAt[p].load (); }
	bool IsEqAt (int p) const { return p >= 0 && p < 4 && eqAt[p].load (); }

private:
	bool FiltersRule (int p) const;
	bool EqRule (int p) const;
	void UpdateFilters (int p);
	void UpdateEq (int p);
	Routable* target;
	std::atomic<bool> D {false}, I {false}, S {false}, E {false};
	std::atomic<bool> filtersAt[4] {}, eqAt[4] {};
};

// Gains for a position between minimum and maximum: law 0 linear, 1
// constant power (sine and cosine, -3 dB in the middle), 2 a law between
// the two. The ends give exactly 1 and 0.
class PanLaw {
public:
	PanLaw (int law, float minimum, float maximum) : law (law), minimum (minimum), maximum (maximum), centre ((minimum + maximum) * 0.5f) {}
	void GetGains (float position, float& left, float& right) const;
	// The positions of a stereo pair's two channels for a balance: towards
	// one side that side's channel stays put and the other's moves across.
	void SplitPosition (float position, float& leftPosition, float& rightPosition) const;

private:
	int law;
	float minimum, maximum, centre;
};

// Pans a mono signal onto two channels by the constant-power law over
// -100..100, each gain ramped over rampMs. SetPan on the thread that set
// the parameter; Process on the audio thread (scratch: n floats). Its
// ramps are owned by the engine's list.
class MonoPan {
public:
	MonoPan (QurnDspLib_QurnDspEngine& engine, float rampMs);
	void SetPan (float position);
	void Process (const float* in, float* const* out, int n, float* scratch);
	bool Owns (const QurnDspLib::QurnDspItp::ItpValueBase* v) const { return v == left || v == right; }

private:
	float position = 0.0f;
	PanLaw law {1, -100.0f, 100.0f};
	QurnDspLib::QurnDspItp::ItpDspValue<float>* left;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* right;
};

// Width and balance of a stereo pair, 0 (mono) to 200 % width. Mode 0
// (Full) widens the whole band; modes 1 (Low) and 2 (High) work in mid and
// side and widen only the side's band below or above the crossover
// frequency, split by first-order filters that cross-fade on a change.
// Gains and the mode change ramp over rampMs. Setters on the thread that
// set the parameter; Process and Reset on the audio thread, with scratch
// of n samples in four float and four double buffers from the caller.
class StereoWidth {
public:
	StereoWidth (QurnDspLib_QurnDspEngine& engine, float rampMs, double sampleRate);
	void SetSampleRate (double fs);
	void SetMode (int mode);
	void SetFrequency (float hz);
	void SetWidth (float percent);
	void SetPan (float position);
	void Process (const float* const* in, float* const* out, int n, float* const* scratch, double* const* scratchD);
	void Reset ();
	bool Owns (const QurnDspLib::QurnDspItp::ItpValueBase* v) const;
	int GetMode () const { return mode; }

private:
	void UpdateCrossover ();
	void UpdateMatrix ();
	void ApplyMatrix (const float* x0, const float* x1, float* const* out, int n, float* scratch);
	double sampleRate;
	int mode = 0;
	double frequency = 1000.0;
	double width = 0.0;
	QurnDspLib::QurnDsp::CrossfadeBiquadCascade lowPass, highPass;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* filterBypass;
	int filterState = 1;
	float pan = 0.0f;
	float g0 = 1, g1 = 0, g2 = 0, g3 = 1;
	PanLaw law {1, -100.0f, 100.0f};
	QurnDspLib::QurnDspItp::ItpDspValue<float>* G[4];
};

} // namespace ChanStripsCommonDsp
