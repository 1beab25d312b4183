// Compressor and gate/expander module of the modelled strip (levels in nepers).
#pragma once

#include "qurn_ramp.h"

class QurnDspLib_QurnDspEngine;

namespace ChanStripsCommonDsp {

// The strip's compressor and gate/expander, one gain for all main channels
// worked out from the key (the side-chain signal, one or two channels; with
// two, the compressor follows the one that needs more reduction and the
// gate the one that opens it more). Owned by the engine.
// Setters take the parameters' plain units (dB, seconds, percent, the ratio
// as n:1) and run on the thread that set the parameter; they store atomics
// or ramp targets (threshold and ratio ramp over 3 ms, make-up and mix over
// 12 ms), which Process reads at the start of each block. The time setters
// take the rate the module runs at (the oversampled rate in HQ). Process and
// Reset run on the audio thread and allocate nothing.
class DynamicsProcessor {
public:
	explicit DynamicsProcessor (QurnDspLib_QurnDspEngine& engine);

	void SetPeakMode (bool peak) { peakMode.store (peak ? 1.0f : 0.0f); }
	void SetFastAttack (bool fast, double rate);
	// 1 to 100 (100: limiting), through the console's ratio table to a slope.
	void SetRatio (float ratio);
	// -20 to +10; with auto make-up the make-up gain follows threshold and ratio.
	void SetThreshold (float db);
	void SetRelease (float seconds, double rate);
	void SetMix (float percent) { mixGain->SetTarget (percent * 0.01f); }
	void SetAutoMakeUp (bool on);
	// The auto make-up offset, -12 to +12 dB.
	void SetMakeUpReference (float db);
	// The expander's gentle slope without hysteresis, or the gate's steep one
	// with about 3.4 dB of hysteresis.
	void SetGateMode (bool expander);
	void SetGateFastAttack (bool fast, double rate);
	void SetGateThreshold (float db);
	// How far the gate closes, 0 to 40 dB, through the console's range table.
	void SetGateRange (float db);
	void SetGateRelease (float seconds, double rate);
	void SetGateHold (float seconds, double rate);
	// Clears the detectors and gains (the engine does so when the section is
	// switched out and at prepare).
	void Reset ();
	// At most 256 samples (more are cut) and 2 key channels; in and out may be
	// the same buffers; with no key channel the gain stays where it was.
	// minCompGain and minGateGain come back lowered to the block's lowest
	// linear gain of each section, for the meters.
	void Process (const float* const* in, float* const* out, int numMain, const float* const* key, int numKey, int n,
	              float& minCompGain, float& minGateGain);

	// read-outs for tests
	float GetAttackCoef () const { return attackCoef.load (); }
	float GetReleaseCoef () const { return releaseCoef.load (); }
	float GetGateFloor () const { return gateFloor.load (); }
	float GetGateThreshold () const { return gateThreshold.load (); }
	int GetHoldSamples () const { return holdSamples.load (); }
	float GetSlopeStored () const { return slopeStored.load (); }
	float GetMakeUpTarget () const { return makeUpGain->GetPendingTarget (); }

	// The console's tables (plain units in, the module's own out).
	static float RatioToSlope (float ratio);
	static float ReleaseSeconds (float seconds);
	static float GateRangeDb (float db);

private:
	// The block's settings of both laws, as Process reads them.
	struct Law {
		float threshold, slope, makeUp, mix, aC, rC, pm, gT, gS, gF, hy, gA, gR, floorGain;
		int hold;
	};
	// the laws over the block for NK key channels, in two builds: one taking
	// its exponentials inline as the C library's FMA build computes them
	// (for a CPU where the library runs that build), one through std::exp
	template <int NK, bool Fma, bool CompRests>
	void RunLawWith (const Law& law, int n, float& minComp, float& minGate);
	template <int NK>
	bool CompressorRests (const Law& law, int n) const;
	template <int NK>
	void RunLaw (const Law& law, int n, float& minComp, float& minGate);
	template <int NK>
	void RunLawFma (const Law& law, int n, float& minComp, float& minGate);
	void UpdateMakeUp ();
	float detectorCoef[2] = {0.5f, 0.05f};
	std::atomic<float> attackCoef {0.05f}, releaseCoef {0.05f};
	float threshold = -2.7726f, slope = 0.5f;
	std::atomic<float> peakMode {0.0f};
	std::atomic<float> gateThreshold {-5.5262f}, gateSlope {-90.0f};
	std::atomic<int> holdSamples {0};
	std::atomic<float> gateFloor {-0.0011513f}, hysteresis {0.0f};
	std::atomic<float> gateAttackCoef {0.015117f}, gateReleaseCoef {0.00022676f};
	float makeUp = 0.0f;
	float knee[2] = {0.35f, 0.35f};
	float gainLog[2] = {0, 0}, meanSquare[2] = {0, 0}, compGain[2] = {1, 1};
	float gateLevel[2] = {0, 0}, holdCount[2] = {0, 0}, gateGain[2] = {1, 1};
	std::atomic<float> thresholdDb {-8.0f}, slopeStored {0.5f};
	bool autoMakeUp = true;
	float makeUpReference = 0.0f;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* thresholdRamp;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* ratioRamp;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* makeUpGain;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* mixGain;
	float gain[256];
	float level[2][256];

public:
	// the module's ramped values, owned by the engine's list
	bool Owns (QurnDspLib::QurnDspItp::ItpValueBase* v) const
	{
		return v == thresholdRamp || v == ratioRamp || v == makeUpGain || v == mixGain;
	}
};

} // namespace ChanStripsCommonDsp
