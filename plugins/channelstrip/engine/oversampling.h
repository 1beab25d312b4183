// Oversampling with a whole-sample latency, the three fixed configurations
// of the strip, and the click-free switching between them.
#pragma once

#include "qurn_ramp.h"

#include <juce_dsp/juce_dsp.h>

class QurnDspLib_QurnDspEngine;

namespace QurnDspLib {
namespace QurnDsp {

class InterpolatableOversampler {
public:
	virtual ~InterpolatableOversampler () = default;
	virtual void Reset () = 0;
};

template <typename T>
class Oversampling : public InterpolatableOversampler, public juce::dsp::Oversampling<T> {
public:
	explicit Oversampling (int channels) : juce::dsp::Oversampling<T> (size_t (channels)) {}
};

template <typename T>
class IntLatencyOversampling : public Oversampling<T> {
public:
	explicit IntLatencyOversampling (int channels) : Oversampling<T> (channels), channels (channels) {}
	void Configure (int factor, int maxBlockSize, double designRate, float stopbandDb, float passbandHz);
	void Reset () override;
	virtual void AllocateDelayBuffers ();
	juce::dsp::AudioBlock<T> ProcessSamplesUp (const juce::dsp::AudioBlock<const T>& block);
	int GetIntegerLatency () const { return integerLatency; }
	int GetExtraDelay () const { return extraDelay; }
	int GetFactor () const { return factor; }
	float GetFractionalLatency () const { return fractional; }

private:
	int channels;
	int factor = 1;
	int extraDelay = 0;
	int integerLatency = 0;
	float fractional = 0.0f;
	juce::AudioBuffer<T> previousTail, nextTail;
};

template <typename T>
class OversamplingInterpolator {
public:
	OversamplingInterpolator (QurnDspLib_QurnDspEngine& engine, float holdMs, float rampMs);
	void SetSampleRate (double fs) { holdLength = int (float (fs) * 0.001f * holdTime); }
	bool Request (InterpolatableOversampler* o) { return requested.exchange (o) != o; }
	InterpolatableOversampler* GetRequested () const { return requested.load (); }
	InterpolatableOversampler* GetCurrent () const { return current; }
	bool Update (int numSamples);
	void ApplyGain (T* const* ch, int offset, int channels, int n, T* scratch);
	void CopyWithGain (const T* const* src, int srcOffset, T* const* dst, int dstOffset, int channels, int n, T* scratch);
	QurnDspItp::ItpDspValue<T>& GetChangeGain () { return *changeGain; }
	std::atomic<bool> hold {false};

private:
	std::atomic<InterpolatableOversampler*> requested {nullptr};
	InterpolatableOversampler* current = nullptr;
	QurnDspItp::ItpDspValue<T>* changeGain;
	float holdTime;
	int holdLength = 0;
	int countdown = 0;
};

} // namespace QurnDsp
} // namespace QurnDspLib

namespace ChanStripsCommonDsp {

template <typename O, int Channels, int MaxBlock>
class Oversamplers : public QurnDspLib::QurnDsp::InterpolatableOversampler {
public:
	explicit Oversamplers (int index);
	void Reset () override
	{
		main.Reset ();
		sidechain.Reset ();
	}
	O main {Channels};
	O sidechain {Channels};
	int index;
};

} // namespace ChanStripsCommonDsp
