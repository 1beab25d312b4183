// Module routing, mono pan and stereo width of the modelled strip.
#pragma once

#include "dsp_blocks.h"

class QurnDspLib_QurnDspEngine;

namespace ChanStripsCommonDsp {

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

class RoutingState {
public:
	explicit RoutingState (Routable* target) : target (target) {}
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

class PanLaw {
public:
	PanLaw (int law, float minimum, float maximum) : law (law), minimum (minimum), maximum (maximum), centre ((minimum + maximum) * 0.5f) {}
	void GetGains (float position, float& left, float& right) const;
	void SplitPosition (float position, float& leftPosition, float& rightPosition) const;

private:
	int law;
	float minimum, maximum, centre;
};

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
