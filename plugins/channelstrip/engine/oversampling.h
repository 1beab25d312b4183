// Oversampling with a whole-sample latency, the three fixed configurations
// of the strip, and the click-free switching between them.
#pragma once

#include "qurn_ramp.h"

#include <juce_dsp/juce_dsp.h>

class QurnDspLib_QurnDspEngine;

namespace QurnDspLib {
namespace QurnDsp {

// What OversamplingInterpolator switches between; Reset clears the
// filters' state when it is switched in (audio thread, no allocation).
class InterpolatableOversampler {
public:
	virtual ~InterpolatableOversampler () = default;
	virtual void Reset () = 0;
};

template <typename T>
// JUCE's oversampling with the interpolator's face.
class Oversampling : public InterpolatableOversampler, public juce::dsp::Oversampling<T> {
public:
	explicit Oversampling (int channels) : juce::dsp::Oversampling<T> (size_t (channels)) {}
};

template <typename T>
// Oversampling through half-band equiripple FIR stages whose latency is
// made a whole number of host-rate samples: the up-sampled signal is
// delayed by the few oversampled samples that are missing, so that the dry
// path can be kept in time by a plain SampleDelay.
class IntLatencyOversampling : public Oversampling<T> {
public:
	explicit IntLatencyOversampling (int channels) : Oversampling<T> (channels), channels (channels) {}
	// factor is rounded up to a power of two (1: none); the stages are designed
	// for passbandHz at designRate with stopbandDb of rejection. Allocates:
	// setup thread (the strip configures its three sets once, when built).
	void Configure (int factor, int maxBlockSize, double designRate, float stopbandDb, float passbandHz);
	void Reset () override;
	virtual void AllocateDelayBuffers ();
	// Audio thread; at most maxBlockSize host samples a call. Returns JUCE's
	// oversampled block, valid until the next call.
	juce::dsp::AudioBlock<T> ProcessSamplesUp (const juce::dsp::AudioBlock<const T>& block);
	// In host samples: JUCE's latency rounded up; GetExtraDelay is the
	// rounding, in oversampled samples.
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
// Switches between oversamplers (null: none) without a click. Request
// (any thread: the HQ parameter's listener, a prepare) names the wanted
// one; Update, at the start of each block on the audio thread, fades the
// change gain to 0 over rampMs, switches and resets the new one, waits
// holdMs for its filters to fill (and while hold is set: the engine holds
// until its designs are remade for the new rate), then fades back up. The
// engine applies the gain with ApplyGain or CopyWithGain. The gain ramp is
// registered with, and owned by, the engine.
class OversamplingInterpolator {
public:
	OversamplingInterpolator (QurnDspLib_QurnDspEngine& engine, float holdMs, float rampMs);
	void SetSampleRate (double fs) { holdLength = int (float (fs) * 0.001f * holdTime); }
	bool Request (InterpolatableOversampler* o) { return requested.exchange (o) != o; }
	InterpolatableOversampler* GetRequested () const { return requested.load (); }
	InterpolatableOversampler* GetCurrent () const { return current; }
	// True on the block where the switch happens.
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
// The strip's oversampling for one range of host rates, for the main path
// and the side-chain: index 0 is 4x for rates under 48 kHz, 1 is 4x for
// rates under 88.2 kHz, 2 is 2x for rates under 176.4 kHz (none above).
// Configured for blocks of MaxBlock samples when made (setup thread).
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
