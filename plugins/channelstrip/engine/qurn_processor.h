// Processor base of the modelled strip with its plug-in state manager,
// parameter value sources, curve data providers and the engine base.
#pragma once

#include "qurn_parameters.h"
#include "qurn_ramp.h"

#include <map>
#include <memory>
#include <vector>

class QurnDspLib_QurnDspEngine;

namespace QurnDspLib {
namespace Qurn {

class AudioProcessor;

// A juce::Value over a parameter, in plain units (the parameter's range,
// not 0..1). It hears the parameter through its lock-free listener and
// tells its own listeners at once when made synchronous (the engine's
// value store makes it so); setting it sets the parameter and tells the
// host. Made by AudioProcessor::GetParameterValueSource, lives as long as
// the Values that refer to it.
class ParameterValueSource : public juce::Value::ValueSource, private FastValueListener {
public:
	ParameterValueSource (juce::RangedAudioParameter& parameter, bool synchronous);
	~ParameterValueSource () override;
	juce::var getValue () const override { return cachedValue.load (); }
	void setValue (const juce::var& v) override;

private:
	void FastValueChanged () override;
	juce::RangedAudioParameter& parameter;
	bool synchronous;
	std::atomic<float> cachedValue {0.0f};
};

// Source of a response curve (type 0: the EQ's) for a display. The engine
// calls TriggerCurveUpdate after each redesign of its sections, on
// whatever thread changed the parameter (the audio thread inside a host);
// nothing is computed or locked then unless some listener wants a curve.
// The library never runs a message loop, so the listeners are called at
// once, on that thread, under the provider's lock. The provider does not
// own its listeners; each must remove itself before it goes.
class CurveDataProvider : private juce::AsyncUpdater {
public:
	// Told of a new curve; the data's function may be called later, it holds
	// copies of the sections it was made from.
	class Listener {
	public:
		virtual ~Listener () = default;
		virtual void CurveChanged (const juce::AudioProcessor::CurveData& data, int curveType) = 0;
		// Whether the listener does anything with a delivered curve; asked
		// once, when it is added (and again when it is removed).
		virtual bool WantsCurve () const { return true; }
	};
	explicit CurveDataProvider (int curveType) : curveType (curveType) {}
	~CurveDataProvider () override { cancelPendingUpdate (); }
	void AddResponseListener (Listener* l);
	void RemoveResponseListener (Listener* l);
	void TriggerCurveUpdate ();
	virtual juce::AudioProcessor::CurveData GetCurveData () = 0;
	int GetCurveType () const { return curveType; }

private:
	void handleAsyncUpdate () override;
	int curveType;
	juce::Array<Listener*> listeners;
	std::atomic<int> interested {0};
	juce::CriticalSection lock;
};

// The provider of the EQ curve (curve type 0).
class EqCurveDataProvider : public CurveDataProvider {
public:
	EqCurveDataProvider () : CurveDataProvider (0) {}
};

// The processor's saved state: a tree with two slots, A and B, each a copy
// of the parameter state, and the non-automatable parameters kept beside
// them (the channel cut). Saving copies the live state into the selected
// slot first; a restored tree changes nothing unless it has both slots
// with a parameter state in each, and a value outside a parameter's range
// is snapped into it. Made and owned by AudioProcessor; message or setup
// thread only (it edits value trees).
// The LADSPA plug-ins do not save it: their ports carry the settings.
class PluginStateManager : private juce::ValueTree::Listener, private juce::Value::Listener,
                           private juce::AudioProcessorParameter::Listener {
public:
	explicit PluginStateManager (AudioProcessor& processor);
	~PluginStateManager () override;

	// Takes ownership. An undoable parameter's Value records into the undo
	// manager; with listen the host display is told of each change.
	void AddNonAutomatableParameter (juce::RangedAudioParameter* parameter, bool undoable, bool listen);
	juce::RangedAudioParameter* FindParameter (const juce::String& id) const;
	bool IsUndoable (const juce::String& id) const { return undoableIdentifiers.contains (id); }
	juce::Value GetValue (const juce::String& id, juce::UndoManager* um, bool synchronous);
	// Fills both slots with the current (default) state; once, when the
	// processor's parameters are complete.
	void CaptureInitialState ();
	void GetState (juce::MemoryBlock& destination);
	void SetState (const void* data, int size);
	// Stores the live state into the slot in use, then applies the other one.
	void SelectState (bool selectB);
	juce::ValueTree& GetRoot () { return root; }
	bool IsBSelected () const { return bSelected; }

private:
	void ApplySelectedState ();
	void StripExcludedParameters (juce::ValueTree& tree, bool restoring);
	void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
	void valueChanged (juce::Value&) override;
	void parameterValueChanged (int, float) override;
	void parameterGestureChanged (int, bool) override {}

	AudioProcessor& processor;
	juce::ValueTree root, slotA, slotB;
	bool bSelected = false;
	std::vector<std::unique_ptr<juce::RangedAudioParameter>> parameters;
	std::vector<std::unique_ptr<ParameterAdapter>> adapters;
	juce::StringArray undoableIdentifiers;
};

// Base of the modelled processors: a JUCE processor that owns its
// parameters (host-visible ones in a value-tree state, the others beside
// it), its state manager, its undo history and its curve providers, and
// forwards prepare, process and release to its DSP engine. Built and
// destroyed on the setup thread; processBlock runs on the audio thread and
// only calls the engine; everything else is for the setup or message
// thread. Parameters may be added until FinaliseParameters and no later.
class AudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorParameter::Listener {
public:
	// Told when the host switches between real-time and offline rendering,
	// on the thread that switched it (and once at registration).
	class ProcessingModeListener {
	public:
		virtual ~ProcessingModeListener () = default;
		virtual void ProcessingModeChanged (bool isNonRealtime) = 0;
	};

	// Host-visible parameters (may be empty), the bypass identifier and the
	// non-automatable parameters (may be empty); ownership of all passes.
	AudioProcessor (const BusesProperties& buses, std::vector<std::unique_ptr<juce::RangedAudioParameter>> automatable,
	                const juce::String& bypassId, std::vector<juce::RangedAudioParameter*> nonAutomatable);
	~AudioProcessor () override;

	// Ownership passes on success; a refused parameter stays with the caller.
	juce::RangedAudioParameter* AddParameter (juce::RangedAudioParameter* parameter, bool automatable);
	// Ends the building of the parameter set, captures the defaults into both
	// state slots and clears the undo history.
	void FinaliseParameters ();
	// Not owned; the provider (the engine) must outlive the processor's use of it.
	void RegisterCurveDataProvider (int curveType, CurveDataProvider* provider);
	CurveDataProvider* GetCurveDataProvider (int curveType) const;
	// Null for an unknown identifier; looks in the host-visible, then the
	// non-automatable, then the state manager's parameters.
	juce::RangedAudioParameter* FindParameterByID (const juce::String& id) const;
	const juce::NormalisableRange<float>* GetParameterRange (const juce::String& id) const;
	// A Value in plain units over the parameter or over a non-automatable
	// parameter's node in the state; a void Value for an unknown identifier.
	juce::Value GetParameterValueSource (const juce::String& id, bool synchronous);
	void AddProcessingModeListener (ProcessingModeListener* l);
	void RemoveProcessingModeListener (ProcessingModeListener* l);
	PluginStateManager& GetStateManager () { return *stateManager; }
	juce::AudioProcessorValueTreeState& GetValueTreeState () { return *valueTreeState; }
	juce::UndoManager& GetUndoManager () { return undoManager; }
	const std::vector<std::unique_ptr<juce::RangedAudioParameter>>& GetNonAutomatableParameters () const { return nonAutomatableParameters; }
	const TrackProperties& GetTrackProperties () const { return trackProperties; }
	// Tells every JUCE listener of every parameter its current value; values
	// set on the audio thread reach the state tree this way.
	void SyncParameterListeners ();

	// The engine, owned by the derived processor; null while it is being built.
	virtual QurnDspLib_QurnDspEngine* GetDspEngine () = 0;
	// Parameters left out of the saved state and out of a restored one.
	virtual bool IsExcludedFromSavedState (const juce::String&) const { return false; }
	virtual bool IsExcludedFromRestoredState (const juce::String&) const { return false; }

	// juce::AudioProcessor
	const juce::String getName () const override { return "QurnDspLib_Praxel"; }
	void prepareToPlay (double sampleRate, int maximumBlockSize) override;
	void releaseResources () override;
	void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
	void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override { processBlock (buffer, midi); }
	double getTailLengthSeconds () const override { return 0.0; }
	bool acceptsMidi () const override { return false; }
	bool producesMidi () const override { return false; }
	bool hasEditor () const override { return false; }
	int getNumPrograms () override { return 1; }
	int getCurrentProgram () override { return 0; }
	void setCurrentProgram (int) override {}
	const juce::String getProgramName (int) override { return {}; }
	void changeProgramName (int, const juce::String&) override {}
	juce::AudioProcessorParameter* getBypassParameter () const override { return FindParameterByID (bypassParameterID); }
	void setNonRealtime (bool isNonRealtime) noexcept override;
	void getStateInformation (juce::MemoryBlock& destination) override { stateManager->GetState (destination); }
	void setStateInformation (const void* data, int size) override { stateManager->SetState (data, size); }
	CurveData getResponseCurve (CurveData::Type type) const override;
	void updateTrackProperties (const TrackProperties& properties) override;

	// juce::AudioProcessorParameter::Listener
	void parameterValueChanged (int index, float value) override;
	void parameterGestureChanged (int, bool) override {}

private:
	juce::UndoManager undoManager {30000, 30};
	std::unique_ptr<juce::AudioProcessorValueTreeState> valueTreeState;
	std::vector<std::unique_ptr<juce::RangedAudioParameter>> nonAutomatableParameters;
	std::vector<std::unique_ptr<ParameterAdapter>> parameterAdapters;
	std::unique_ptr<PluginStateManager> stateManager;
	TrackProperties trackProperties;
	juce::String bypassParameterID;
	bool parametersFinalised = false;
	std::map<int, CurveDataProvider*> curveDataProviders;
	juce::Array<ProcessingModeListener*> processingModeListeners;
	juce::CriticalSection processingModeLock;
	bool lastNonRealtime = false;
};

} // namespace Qurn
} // namespace QurnDspLib

namespace QurnDspLib {
namespace QurnDsp {
class MeterReader;
class MeterValue;
}
} // namespace QurnDspLib

// Abstract base of a processor's DSP engine.
// Created with its processor on the setup thread and owned by it. Process
// runs on the audio thread with any number of samples from 0 up; the
// derived engine must not allocate, lock or block there. SetProcessingSpec
// (from prepare, setup thread) re-times every ramped value and then calls
// OnProcessingSpecChanged. A rate under the engine's minimum leaves it
// unprepared (IsPrepared false): it then processes to silence.
class QurnDspLib_QurnDspEngine {
public:
	// Holds the latency in one atomic, which the flat interface reads
	// lock-free; nothing hands it on to the JUCE processor's own latency.
	class LatencyUpdater : private juce::AsyncUpdater {
	public:
		explicit LatencyUpdater (juce::AudioProcessor& p) : processor (p) {}
		~LatencyUpdater () override { cancelPendingUpdate (); }
		std::atomic<int> latency {0};

	private:
		void handleAsyncUpdate () override { processor.setLatencySamples (latency.load ()); }
		juce::AudioProcessor& processor;
	};

	QurnDspLib_QurnDspEngine (const juce::String& name, QurnDspLib::Qurn::AudioProcessor& processor, double minimumSampleRate);
	virtual ~QurnDspLib_QurnDspEngine ();

	virtual void Process (juce::AudioBuffer<float>& buffer) = 0;
	virtual void ProcessBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { Process (buffer); }
	virtual void Reset () {}
	virtual QurnDspLib::QurnDsp::MeterReader* GetMeterReader (int) { return nullptr; }
	virtual int Query () { return 0; }
	virtual bool IsBypassed () = 0;
	// The rate a ramped value runs at (an oversampled section's is higher) and
	// its ramp time in ms (negative: the value's own).
	virtual double GetSampleRateFor (QurnDspLib::QurnDspItp::ItpValueBase*) { return sampleRate; }
	virtual float GetRampTimeFor (QurnDspLib::QurnDspItp::ItpValueBase*) { return -1.0f; }
	virtual void OnProcessingSpecChanged () {}
	virtual void ReleaseResources () {}

	void SetProcessingSpec (int blockSize, double sampleRate);
	// Takes ownership and times the ramp for the current rate. Setup thread:
	// the list is fixed once the engine is built.
	void RegisterRampedValue (QurnDspLib::QurnDspItp::ItpValueBase* value);
	// Channels of an input or output bus (0 for a bus that does not exist).
	int GetMainInputChannelCount (int bus) const;
	int GetMainOutputChannelCount (int bus) const;
	void SetLatencySamples (int samples) { latencyUpdater.latency.store (samples); }
	int GetLatencySamples () const { return latencyUpdater.latency.load (); }
	// Meter updates a second that one update per block allows (times factor),
	// at most limit.
	int MaxMeterRefreshRate (int limit, double factor) const;
	double GetSampleRate () const { return sampleRate; }
	int GetBlockSize () const { return blockSize; }
	double GetMinimumSampleRate () const { return minimumSampleRate; }
	bool IsPrepared () const { return prepared; }
	QurnDspLib::Qurn::AudioProcessor& GetProcessor () { return processor; }
	const std::vector<std::unique_ptr<QurnDspLib::QurnDspItp::ItpValueBase>>& GetRampedValues () const { return rampedValues; }

protected:
	juce::String engineName;
	double sampleRate;
	int blockSize = 1;
	double minimumSampleRate;
	bool prepared = false;
	QurnDspLib::Qurn::AudioProcessor& processor;
	std::vector<std::unique_ptr<QurnDspLib::QurnDspItp::ItpValueBase>> rampedValues;
	LatencyUpdater latencyUpdater;
};
