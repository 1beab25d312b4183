// Parameter classes of the modelled strip: texts, steps, prepare data for
// control-mapping clients, switch states, and the adapter that keeps a
// parameter and a state value in step.
#pragma once

#include "meters.h"
#include "qurn_range.h"

#include <atomic>
#include <map>
#include <unordered_map>

namespace QurnDspLib {

namespace Qurn {

class AudioProcessor;

enum LedColourType : int {};

// Lock-free value-change listeners of a parameter. They are registered
// while the processor is built and called on whatever thread sets the value,
// including the audio thread, without locking or allocating.
class FastValueListener {
public:
	virtual ~FastValueListener () = default;
	virtual void FastValueChanged () = 0;
};

// Up to eight lock-free listeners in atomic slots; Add fails (false) when
// all are taken. NotifyFast calls each on the caller's thread. A listener
// must be removed before it is destroyed, and not while a notification
// may be running.
class FastNotifier {
public:
	bool AddFastListener (FastValueListener* l);
	void RemoveFastListener (FastValueListener* l);
	void NotifyFast ();

private:
	static constexpr int capacity = 8;
	std::atomic<FastValueListener*> _listeners[capacity] {};
};

// The fast notifier of one of the kit's parameters, or none.
FastNotifier* GetFastNotifier (juce::AudioProcessorParameter* p);

using BoolToText = std::function<juce::String (bool, int)>;
using TextToBool = std::function<bool (const juce::String&)>;

// A switch parameter with its own off/on texts (or text functions) that
// tells its fast listeners of every change, whichever thread set it.
class AudioParameterBool : public juce::AudioParameterBool, public FastNotifier {
public:
	float CurrentValue () const { return static_cast<const juce::AudioProcessorParameter*> (this)->getValue (); }
	// offText and onText are shown for the two states and read back, in any
	// case; other text reads as a number, non-zero meaning on.
	AudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
	                    const juce::String& offText, const juce::String& onText, const juce::String& label);
	AudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
	                    const juce::String& label, std::function<juce::String (bool, int)> toText,
	                    std::function<bool (const juce::String&)> fromText);
	~AudioParameterBool () override = default;

protected:
	void valueChanged (bool) override { NotifyFast (); }
};

// A continuous parameter over a kit Range that tells its fast listeners of
// every change. A generic parameter whose range has no step of its own
// gets one of 0.001 (or that of its decimals, constructors B and C).
// numSteps, discrete and meta are what the host is told; GetKitRange
// keeps the members a control-mapping client reads.
class AudioParameterFloat : public juce::AudioParameterFloat, public FastNotifier {
public:
	using ToText = std::function<juce::String (float, int)>;
	using FromText = std::function<float (const juce::String&)>;
	using ValueTexts = std::map<float, juce::String>;

	// A: own text functions
	AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range, float defaultValue,
	                     const juce::String& label, ToText toText, FromText fromText, int numSteps, bool discrete,
	                     bool meta, Category category);
	// B: a number of decimals
	AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range, float defaultValue,
	                     int decimals, const juce::String& label, FromText fromText, int numSteps, bool discrete,
	                     bool meta, Category category);
	// C: value texts (a value with a text is shown and read as that text)
	AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range, float defaultValue,
	                     int decimals, const juce::String& label, const ValueTexts& texts, int numSteps, bool discrete,
	                     bool meta, Category category);

	int getNumSteps () const override { return numSteps; }
	bool isDiscrete () const override { return discrete; }
	bool isMetaParameter () const override { return meta; }
	const Range& GetKitRange () const { return kitRange; }

	int numSteps;
	bool discrete;
	bool meta;

protected:
	void valueChanged (float) override { NotifyFast (); }
	Range kitRange;
};

class AudioParameterMeter;

// What a control-mapping client (a control surface's assignment) needs to
// show a parameter: its control kind, LED colour, names of decreasing
// length and the channel layout it applies to. Set while the processor is
// built (and for the stereo controls again when the layout changes); the
// plug-ins themselves never read it. Listeners are called under a lock on
// the setting thread.
class HasAssignerPrepareData {
public:
	// Told after a setter called with notify, on the setting thread, under
	// the data's lock.
	class Listener {
	public:
		virtual ~Listener () = default;
		virtual void PrepareDataChanged (HasAssignerPrepareData* data) = 0;
	};
	virtual ~HasAssignerPrepareData () = default;

	void AddPrepareDataListener (Listener* l);
	void RemovePrepareDataListener (Listener* l);
	// Layout codes: 1 mono, 2 stereo. With notify the listeners are told.
	void SetChannelLayoutCode1 (int v, bool notify);
	void SetChannelLayoutCode2 (int v, bool notify);
	void SetControlKind (int v, bool notify);
	void SetLedColour (LedColourType v, bool notify);
	void SetNames (const juce::StringArray& names, bool notify);
	void NotifyPrepareDataChanged ();

	int GetChannelLayoutCode1 () const { return channelLayoutCode1; }
	int GetChannelLayoutCode2 () const { return channelLayoutCode2; }
	int GetControlKind () const { return controlKind; }
	int GetAuxiliaryCode () const { return auxiliaryCode; }
	LedColourType GetLedColour () const { return ledColour; }
	const juce::StringArray& GetNames () const { return names; }

protected:
	juce::Array<Listener*> listeners;
	juce::CriticalSection lock;
	int channelLayoutCode1 = 2;
	int channelLayoutCode2 = 2;
	int controlKind = 0;
	int auxiliaryCode = 1;
	LedColourType ledColour = LedColourType (0);
	juce::StringArray names;
};

// Prepare data of a continuous parameter: the shape of its range and the
// centre and end thresholds a client snaps to (NaN: none).
class HasRealAssignerPrepareData : public HasAssignerPrepareData {
public:
	~HasRealAssignerPrepareData () override = default;
	virtual float GetSkew () const = 0;
	// 0 piecewise, 1 logarithmic, 2 skewed, 3 skewed symmetrically about the centre.
	virtual int GetRangeKind () const = 0;
	virtual float GetStart () const = 0;
	virtual float GetEnd () const = 0;
	virtual bool IsInverted () const = 0;
	virtual bool IsPiecewise () const = 0;
	virtual std::pair<const std::vector<float>&, const std::vector<float>&> GetPiecewiseLists () const = 0;

	void SetCentreValue (float v, bool notify);
	void SetLowEndThreshold (float v, bool notify);
	void SetHighEndThreshold (float v, bool notify);
	float GetCentreValue () const { return centreValue; }
	float GetLowEndThreshold () const { return lowEndThreshold; }
	float GetHighEndThreshold () const { return highEndThreshold; }

protected:
	bool auxiliaryFlag1 = false;
	bool auxiliaryFlag2 = false;
	float auxiliaryScale = 1.0f;
	float centreValue = std::numeric_limits<float>::quiet_NaN ();
	float lowEndThreshold = std::numeric_limits<float>::quiet_NaN ();
	float highEndThreshold = std::numeric_limits<float>::quiet_NaN ();
};

// The switch face of a parameter for a control-mapping client: states Off,
// On and External (set from outside the parameter, the channel cut), a
// text per state, and listeners told of each state change. Notifying
// locks only while someone listens, since values change on the audio thread.
class AssignerSwitch {
public:
	// Told the new State on the thread that changed the value (the audio
	// thread too), under the switch's lock.
	class Listener {
	public:
		virtual ~Listener () = default;
		virtual void SwitchStateChanged (int state) = 0;
	};
	enum State { Off = 1, On = 2, External = 5 };
	enum Action { Toggle = 2, SwitchOn = 4, SwitchOff = 5 };

	virtual ~AssignerSwitch () = default;
	virtual void PerformAction (int action) = 0;
	virtual int GetState () const = 0;
	virtual void AddListener (Listener* l);
	virtual void RemoveListener (Listener* l);

	void SetStateText (int state, const juce::String& text);
	juce::String GetStateText (int state) const;
	bool HasStateText (int state) const { return stateTexts.count (state) != 0; }
	void NotifyListeners ();

protected:
	std::unordered_map<int, juce::String> stateTexts;
	juce::CriticalSection switchLock;
	juce::Array<Listener*> switchListeners;
	std::atomic<int> state {1};
	std::atomic<int> listenerCount {0};
};

// A switch parameter with its prepare data and switch face; its state
// follows the value (at or above 0.5 On). The strip's switches are these.
class AssignerAudioParameterBool : public AudioParameterBool, public HasAssignerPrepareData, public AssignerSwitch {
public:
	AssignerAudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
	                            const juce::String& offText, const juce::String& onText, const juce::String& label);
	AssignerAudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
	                            const juce::String& label, std::function<juce::String (bool, int)> toText,
	                            std::function<bool (const juce::String&)> fromText);

	void PerformAction (int action) override;
	int GetState () const override { return state.load (); }
	// Works the state out from the value; true when it changed.
	virtual bool UpdateState ();

protected:
	void valueChanged (bool v) override;
};

// A continuous parameter with its prepare data; takes AudioParameterFloat's
// constructor arguments. The strip's knobs are these.
class AssignerAudioParameterFloat : public AudioParameterFloat, public HasRealAssignerPrepareData {
public:
	template <typename... Args>
	AssignerAudioParameterFloat (Args&&... args) : AudioParameterFloat (std::forward<Args> (args)...)
	{
	}

	float GetSkew () const override { return kitRange.range.skew; }
	int GetRangeKind () const override;
	float GetStart () const override { return kitRange.range.start; }
	float GetEnd () const override { return kitRange.range.end; }
	bool IsInverted () const override { return useInvertedOverride ? invertedOverride : kitRange.inverted; }
	bool IsPiecewise () const override;
	std::pair<const std::vector<float>&, const std::vector<float>&> GetPiecewiseLists () const override
	{
		return {kitRange.piecewiseValues, kitRange.piecewisePositions};
	}

	bool invertedOverride = false;
	bool useInvertedOverride = false;
};

// Where a parameter's default comes from; this one gives the built-in
// default, a derived one may give a user's own.
class ParameterDefaultValueHelper {
public:
	virtual ~ParameterDefaultValueHelper () = default;
	virtual float GetDefaultValue (const juce::ParameterID&, float builtInDefault) const { return builtInDefault; }
};

// Keeps a parameter and a state value in step. Changes arriving on a thread
// other than the message thread are posted to it while a JUCE message loop
// exists; without one (inside a LADSPA host) they are applied at once.
class ParameterAdapter : private juce::AudioProcessorParameter::Listener, private juce::Value::Listener {
public:
	ParameterAdapter (AudioProcessor& processor, const juce::String& identifier);
	~ParameterAdapter () override;

	juce::RangedAudioParameter* GetParameter () const { return parameter; }
	juce::Value& GetValue () { return value; }

private:
	void parameterValueChanged (int, float) override;
	void parameterGestureChanged (int, bool) override {}
	void valueChanged (juce::Value&) override;
	void ParameterToValue ();
	void ValueToParameter ();
	template <typename F>
	void OnMessageThread (F&& f);

	juce::RangedAudioParameter* parameter = nullptr;
	juce::Value value;
	bool updating = false;
	JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterAdapter)
};

// A float parameter that follows a meter: attached to a reader it takes, at
// each of the reader's updates, the loudest channel's ballistic value (in
// the reader's output domain, kept within the parameter's range), so that a
// host or a control surface can read the meter as a parameter. The reader
// must outlive the attachment; the strip creates none of these.
class AudioParameterMeter : public AudioParameterFloat, private QurnDsp::MeterReader::Listener {
public:
	using AudioParameterFloat::AudioParameterFloat;
	~AudioParameterMeter () override { DetachFromMeter (); }

	// Follows `reader` from its next update on (an earlier reader is let
	// go first); false when the reader refuses it.
	bool AttachToMeter (QurnDsp::MeterReader& reader);
	void DetachFromMeter ();
	const QurnDsp::MeterReader* GetMeter () const { return reader; }
	int GetMeterCode () const { return meterCode; }

private:
	// on the thread that updates the reader (the audio thread in a host)
	void MetersUpdated (const juce::Array<float>& values, const juce::Array<float>& ballistic, const juce::Array<float>& peaks,
	                    const juce::Array<juce::uint8>& clips, const juce::Array<juce::uint8>& latched) override;

	QurnDsp::MeterReader* reader = nullptr;
};

} // namespace Qurn
} // namespace QurnDspLib

namespace ChanStripsCommon {

using QurnDspLib::Qurn::LedColourType;
using QurnDspLib::Qurn::ParameterDefaultValueHelper;

// The channel cut: a non-automatable switch kept in the state manager.
// Its state reads On when cut here, External when externalCut is set
// (a cut from outside the strip), Off otherwise. externalCut tells
// its listeners at once, on the thread that set it.
class CutParameter : public QurnDspLib::Qurn::AssignerAudioParameterBool, private juce::Value::Listener {
public:
	explicit CutParameter (const juce::ParameterID& id);
	~CutParameter () override;
	bool UpdateState () override;
	juce::Value externalCut;

private:
	void valueChanged (juce::Value&) override;
};

// Pan, -100 (left) to +100 (right) in steps of 1.
class PanParameter : public QurnDspLib::Qurn::AssignerAudioParameterFloat {
public:
	PanParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper* defaults, LedColourType colour,
	              const juce::String& name);
	// "L", "C", "R" at the ends and the centre, "+40" or "-40" between;
	// TextToValue reads those, "left", "L40", "40R" and plain numbers (0 for
	// what it cannot read). maximumLength 0: no limit.
	static juce::String ValueToText (float v, int maximumLength);
	static float TextToValue (const juce::String& t);
};

// Fader level in dB over the shared piecewise fader range, -10000 ("-inf")
// to +12, with the given step and default.
class FaderLevelParameter : public QurnDspLib::Qurn::AssignerAudioParameterFloat {
public:
	FaderLevelParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper* defaults, LedColourType colour,
	                     const juce::String& name, float step, float defaultLevel);
};

// Stereo width, 0 to 200 % (100 leaves the image as it is).
class WidthParameter : public QurnDspLib::Qurn::AssignerAudioParameterFloat {
public:
	WidthParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper& defaults, LedColourType colour,
	                const juce::String& name);
};

// The width crossover frequency, 20 Hz to 20 kHz on a logarithmic travel;
// shown with one decimal below 10 kHz and as a whole number above.
class WidthFreqParameter : public QurnDspLib::Qurn::AssignerAudioParameterFloat {
public:
	WidthFreqParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper& defaults, LedColourType colour,
	                    const juce::String& name);
	static juce::String ValueToText (float v, int maximumLength);
};

} // namespace ChanStripsCommon
