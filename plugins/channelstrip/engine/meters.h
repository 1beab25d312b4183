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
	float Take (Domain to, bool& nothing, float resetValue);
	void Clear () { value.store (std::numeric_limits<float>::quiet_NaN ()); }
	float Peek () const { return value.load (); }
	static float ConvertDomain (float x, Domain from, Domain to);
	static float AccumulatePeak (const float* samples, int count, MeterValue& meter);

	std::atomic<bool> active {true};
	Domain domain;

private:
	Conversion conversion;
	std::atomic<float> value {std::numeric_limits<float>::quiet_NaN ()};
};

class RmsDetector {
public:
	RmsDetector (int channels, float windowMs);
	void SetSampleRate (float fs);
	void Process (const float* x, int n, int channel);
	void Restart () { restart.store (true); }
	float ReadDecibels (int channel) const;
	void SetWindow (float ms) { requestedWindow.store (ms); }

private:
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

struct MeterReaderOptions {
	float displayMinimum = -30.0f, displayMaximum = 0.0f;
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

class MeterReader : private juce::Timer {
public:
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
