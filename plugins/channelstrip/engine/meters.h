// Meter values written by the audio thread, the RMS detector, and meter
// readers with ballistics, holds, peaks and clip indication.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

namespace QurnDspLib {
namespace QurnDsp {

// One measured value between the audio thread and a meter reader: the
// audio thread folds each block's level in (UpdateMax, UpdateMin, both
// lock-free), the reader takes what gathered since its last update and
// leaves "nothing yet" (NaN) behind. domain is the unit the audio thread
// writes in; Take converts to the reader's. active false marks a channel
// the current layout lacks (the reader then repeats the channel before it
// and leaves it out of its deliveries). Owned by the engine, beside its
// readers.
class MeterValue {
public:
	enum Domain { Linear = 0, Decibels = 1, Nepers = 2, MeterScale = 3, Custom = 5 };
	using Conversion = std::function<float (float, Domain, Domain)>;

	explicit MeterValue (Domain d = Linear, Conversion c = nullptr) : domain (d), conversion (std::move (c)) {}
	MeterValue (const MeterValue& o) : domain (o.domain), conversion (o.conversion) {}

	void UpdateMax (float x)
	{
		float v = value.load (std::memory_order_relaxed);
		while ((std::isnan (v) || x > v) && !value.compare_exchange_weak (v, x)) {}
	}
	void UpdateMin (float x)
	{
		float v = value.load (std::memory_order_relaxed);
		while ((std::isnan (v) || x < v) && !value.compare_exchange_weak (v, x)) {}
	}
	// The gathered value in domain `to`; resetValue with nothing set when none
	// was written since the last take.
	float Take (Domain to, bool& nothing, float resetValue);
	void Clear () { value.store (std::numeric_limits<float>::quiet_NaN ()); }
	float Peek () const { return value.load (); }
	static float ConvertDomain (float x, Domain from, Domain to);
	// Folds the block's absolute peak into meter; returns it (0 for no samples).
	static float AccumulatePeak (const float* samples, int count, MeterValue& meter);

	std::atomic<bool> active {true};
	Domain domain;

private:
	Conversion conversion;
	std::atomic<float> value {std::numeric_limits<float>::quiet_NaN ()};
};

// A sliding-window RMS per channel (the strip's: 500 ms) for the RMS
// meters. Process and ReadDecibels run on the audio thread and allocate
// nothing; SetSampleRate sizes the windows and allocates (setup thread);
// Restart and SetWindow may be called from any thread and take effect at
// the next Process. A window longer than the one given at construction is
// cut to it.
class RmsDetector {
public:
	RmsDetector (int channels, float windowMs);
	void SetSampleRate (float fs);
	void Process (const float* x, int n, int channel);
	void Restart () { restart.store (true); }
	// 10 log10 of the window's mean square; -240 for a channel out of range.
	float ReadDecibels (int channel) const;
	void SetWindow (float ms) { requestedWindow.store (ms); }

private:
	// One channel's window of squares and their running sum.
	struct Channel {
		std::vector<double> buffer;
		int index = 0;
		std::atomic<double> sum {0.0};
	};
	int channels;
	float sampleRate = 0.0f;
	float maximumWindow, window;
	std::atomic<float> requestedWindow;
	int capacity = 0, length = 1;
	std::atomic<bool> restart {false};
	std::vector<std::unique_ptr<Channel>> state;
	std::atomic<double> inverseLength {1.0};
};

// How a meter reader shows its values. Levels are in the output domain
// (MeterValue::Domain, 1 dB) and kept within the display range before the
// ballistics; times are in ms. Hold and peak modes: 0 none, 1 the lowest
// value (a gain-reduction meter), 2 the highest. Clip modes: 0 none, 1
// below, 2 above the threshold. attack and release (and their peak twins)
// are time constants in ms for the exponential reader, steps in units a
// second for the linear one. The presets fill these for the usual meters.
struct MeterReaderOptions {
	float displayMinimum = -30.0f, displayMaximum = 0.0f;
	// a listener that wants one channel gets the loudest (else the lowest)
	int combineByMaximum = 1;
	int outputDomain = 1;
	float resetValue = -30.0f;
	int valueHoldMode = 0, valueHoldTime = 0;
	int peakMode = 0, peakHoldTime = 0;
	bool peakFalls = false;
	int clipMode = 0, clipHoldTime = 0;
	float clipThreshold = 0.0f;
	int refreshRate = 30;
	bool risingIsAttack = true;
	bool peakFollowsBallisticValue = false;
	bool clipOnBallisticValue = false;
	float attack = 0, release = 0, peakAttack = 0, peakRelease = 0;
};

void SetMeterOptionsPreset (MeterReaderOptions& o, int kind);
void SetExpBallisticsPreset (MeterReaderOptions& o, int kind);
void SetLinearBallisticsPreset (MeterReaderOptions& o, int kind);

// Turns MeterValues into what a meter shows: per channel the raw value,
// the ballistic value, the peak with its hold and fall, and the clip light
// with its latch. Owned by the engine; its listeners (the flat interface's
// forwarders, AudioParameterMeter) are not owned and must remove themselves
// before they go. No timer runs inside a host: timerCallback is the update,
// called by QurnDspLib_UpdateMeter on the audio thread after a block; it
// only tries the reader's lock and skips the update when the lock is taken
// (a listener being added or removed on the setup thread), and allocates
// nothing. The ballistics are timed for the refresh rate in updates a
// second, whoever makes the updates.
class MeterReader : private juce::Timer {
public:
	// Told each update's arrays, on the updating thread. channelFilter -1
	// takes every present channel, 1 one combined value, n exactly n channels
	// (a one-channel reader repeats its value).
	class Listener {
	public:
		explicit Listener (int channelFilter = -1) : channelFilter (channelFilter) {}
		virtual ~Listener () = default;
		virtual void MetersUpdated (const juce::Array<float>& values, const juce::Array<float>& ballistic,
		                            const juce::Array<float>& peaks, const juce::Array<juce::uint8>& clips,
		                            const juce::Array<juce::uint8>& latched) = 0;
		virtual void DomainChanged (int) {}
		int channelFilter;
		int meterCode = 0;
	};

	MeterReader (juce::Array<MeterValue*> sources, const MeterReaderOptions& options, const juce::String& name);
	~MeterReader () override;

	void SetRefreshRate (int rate);
	int GetRefreshRate () const { return refresh; }
	// False when the listener's channel filter does not fit the reader. The
	// first listener restarts the reader at the next update. Setup thread.
	bool AddForwarder (Listener* l);
	void RemoveForwarder (Listener* l);
	void timerCallback () override;
	void Reset ();
	int GetMeterCode () const { return meterCode; }
	int GetListenerCount () const;
	// Whether anybody reads this meter (lock-free, for the audio thread).
	bool HasListeners () const { return listenerCount.load (std::memory_order_relaxed) > 0; }
	const juce::String& GetName () const { return name; }
	void SetOutputDomain (int d) { outputDomainRequested.store (d); }

protected:
	virtual void OnRefreshRateChanged () {}
	virtual float StepValue (float, float target) { return target; }
	virtual float StepPeak (float, float target) { return target; }

	int refresh;
	bool risingIsAttack;
	bool peakBallisticsOn = false;
	bool peakFollowsBallistic;
	juce::String name;
	juce::Array<MeterValue*> sources;
	int n;
	int combineByMaximum;
	std::atomic<int> outputDomainRequested;
	int outputDomain;
	float displayMin, displayMax;
	float resetValue;
	juce::Array<juce::uint8> valid;
	juce::Array<float> raw, ballistic, peak;
	std::vector<juce::uint32> holdStart, peakStart, clipTime, noValueTime;
	std::vector<char> holdRestart, peakRestart;
	std::vector<int> noValueState;
	juce::Array<juce::uint8> clip, latched;
	int valueHoldMode, valueHoldTime, peakMode, peakHoldTime;
	bool peakFalls;
	int clipMode;
	float clipThreshold;
	int clipHoldTime;
	bool clipOnBallistic;
	juce::CriticalSection lock;
	juce::Array<Listener*> listeners;
	std::atomic<bool> pendingReset {false};
	std::atomic<int> listenerCount {0};
	int meterCode = 0;
	// scratch for deliveries that filter channels, allocated at construction
	juce::Array<float> fv, fb, fp;
	juce::Array<juce::uint8> fc, fl;
};

// Ballistics that close a fixed share of the distance each update (an RC
// meter); attack 0 jumps at once.
class ExpBallisticsMeterReader : public MeterReader {
public:
	ExpBallisticsMeterReader (juce::Array<MeterValue*> sources, const MeterReaderOptions& options, const juce::String& name);

protected:
	void OnRefreshRateChanged () override;
	float StepValue (float c, float t) override;
	float StepPeak (float c, float t) override;

private:
	float times[4];
	float coefs[4];
};

// Ballistics that move at most a fixed step each update (a constant rate
// in units a second, as a gain-reduction meter falls back).
class LinearBallisticsMeterReader : public MeterReader {
public:
	LinearBallisticsMeterReader (juce::Array<MeterValue*> sources, const MeterReaderOptions& options, const juce::String& name);

protected:
	void OnRefreshRateChanged () override;
	float StepValue (float c, float t) override;
	float StepPeak (float c, float t) override;

private:
	float rates[4];
	float steps[4];
};

} // namespace QurnDsp
} // namespace QurnDspLib
