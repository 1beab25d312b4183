// Compressor and gate/expander module of the modelled strip (levels in nepers).
#pragma once

#include "qurn_ramp.h"

class QurnDspLib_QurnDspEngine;

namespace ChanStripsCommonDsp {

class DynamicsProcessor {
public:
	explicit DynamicsProcessor (QurnDspLib_QurnDspEngine& engine);

	void SetPeakMode (bool peak) { peakMode.store (peak ? 1.0f : 0.0f); }
	void SetFastAttack (bool fast, double rate);
	void SetRatio (float ratio);
	void SetThreshold (float db);
	void SetRelease (float seconds, double rate);
	void SetMix (float percent) { mixGain->SetTarget (percent * 0.01f); }
	void SetAutoMakeUp (bool on);
	void SetMakeUpReference (float db);
	void SetGateMode (bool expander);
	void SetGateFastAttack (bool fast, double rate);
	void SetGateThreshold (float db);
	void SetGateRange (float db);
	void SetGateRelease (float seconds, double rate);
	void SetGateHold (float seconds, double rate);
	void Reset ();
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

	static float RatioToSlope (float ratio);
	static float ReleaseSeconds (float seconds);
	static float GateRangeDb (float db);

private:
	// The block's settings of both laws, as Process reads them.
	struct Law {
		float threshold, slope, makeUp, mix, aC, rC, pm, gT, gS, gF, hy, gA, gR, floorGain;
		int hold;
	};
	template <int NK>
	void RunLaw (const Law& law, int n, float& minComp, float& minGate);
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
