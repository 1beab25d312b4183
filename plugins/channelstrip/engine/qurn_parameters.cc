#include "qurn_parameters.h"

#include "meters.h"
#include "qurn_processor.h"

#include <cmath>
#include <cstdio>

namespace QurnDspLib {
namespace Qurn {

// ---- fast notification ----------------------------------------------------------

bool FastNotifier::AddFastListener (FastValueListener* l)
{
	for (auto& s : _listeners) {
		FastValueListener* expected = nullptr;
		if (s.compare_exchange_strong (expected, l)) return true;
	}
	return false;
}

void FastNotifier::RemoveFastListener (FastValueListener* l)
{
	for (auto& s : _listeners) {
		FastValueListener* expected = l;
		s.compare_exchange_strong (expected, nullptr);
	}
}

void FastNotifier::NotifyFast ()
{
	for (auto& s : _listeners)
		if (FastValueListener* l = s.load (std::memory_order_acquire)) l->FastValueChanged ();
}

FastNotifier* GetFastNotifier (juce::AudioProcessorParameter* p)
{
	return dynamic_cast<FastNotifier*> (p);
}

// ---- texts --------------------------------------------------------------------------

namespace {

juce::String cut (const juce::String& s, int maximumLength)
{
	return maximumLength > 0 ? s.substring (0, maximumLength) : s;
}

juce::String plain_number (double v)
{
	char buf[64];
	std::snprintf (buf, sizeof (buf), "%g", v);
	return juce::String (buf);
}

juce::String decimals_text (float v, int decimals, int maximumLength)
{
	if (decimals > 0) return cut (juce::String (double (v), decimals), maximumLength);
	return cut (plain_number (std::round (double (v))), maximumLength);
}

juce::AudioParameterBoolAttributes bool_texts (const juce::String& offText, const juce::String& onText, const juce::String& label)
{
	return juce::AudioParameterBoolAttributes ()
	    .withLabel (label)
	    .withStringFromValueFunction ([offText, onText] (bool v, int maxLen) { return cut (v ? onText : offText, maxLen); })
	    .withValueFromStringFunction ([offText, onText] (const juce::String& t) {
		    const juce::String l = t.toLowerCase ();
		    if (l == offText.toLowerCase ()) return false;
		    if (l == onText.toLowerCase ()) return true;
		    return l.getIntValue () != 0;
	    });
}

Range with_interval (const Range& r, float interval)
{
	Range out = r;
	if (!out.hasSnapFunction && out.range.interval == 0.0f) out.range.interval = interval;
	return out;
}

} // namespace

AudioParameterBool::AudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                                        const juce::String& offText, const juce::String& onText, const juce::String& label)
    : juce::AudioParameterBool (id, name, defaultValue, bool_texts (offText, onText, label))
{
}

AudioParameterBool::AudioParameterBool (const juce::ParameterID& id, const juce::String& name, bool defaultValue,
                                        const juce::String& label, std::function<juce::String (bool, int)> toText,
                                        std::function<bool (const juce::String&)> fromText)
    : juce::AudioParameterBool (id, name, defaultValue,
                                juce::AudioParameterBoolAttributes ()
                                    .withLabel (label)
                                    .withStringFromValueFunction (std::move (toText))
                                    .withValueFromStringFunction (std::move (fromText)))
{
}

AudioParameterFloat::AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range,
                                          float defaultValue, const juce::String& label, ToText toText, FromText fromText,
                                          int steps, bool disc, bool mt, Category category)
    : juce::AudioParameterFloat (id, name,
                                 category == genericParameter ? with_interval (range, 0.001f).range : range.range,
                                 defaultValue,
                                 juce::AudioParameterFloatAttributes ()
                                     .withLabel (label)
                                     .withCategory (category)
                                     .withStringFromValueFunction (std::move (toText))
                                     .withValueFromStringFunction (std::move (fromText))),
      numSteps (steps), discrete (disc), meta (mt),
      kitRange (category == genericParameter ? with_interval (range, 0.001f) : range)
{
}

AudioParameterFloat::AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range,
                                          float defaultValue, int decimals, const juce::String& label, FromText fromText,
                                          int steps, bool disc, bool mt, Category category)
    : AudioParameterFloat (id, name, with_interval (range, float (std::pow (10.0, -decimals))), defaultValue, label,
                           [decimals] (float v, int maxLen) { return decimals_text (v, decimals, maxLen); },
                           std::move (fromText), steps, disc, mt, category)
{
}

AudioParameterFloat::AudioParameterFloat (const juce::ParameterID& id, const juce::String& name, const Range& range,
                                          float defaultValue, int decimals, const juce::String& label,
                                          const ValueTexts& texts, int steps, bool disc, bool mt, Category category)
    : AudioParameterFloat (id, name, with_interval (range, float (std::pow (10.0, -decimals))), defaultValue, label,
                           [texts, decimals] (float v, int maxLen) {
	                           auto it = texts.find (v);
	                           if (it != texts.end ()) return cut (it->second, maxLen);
	                           return decimals_text (v, decimals, maxLen);
                           },
                           [texts] (const juce::String& t) {
	                           for (auto& kv : texts)
		                           if (kv.second.equalsIgnoreCase (t)) return kv.first;
	                           return t.getFloatValue ();
                           },
                           steps, disc, mt, category)
{
}

// ---- prepare data ---------------------------------------------------------------------

void HasAssignerPrepareData::AddPrepareDataListener (Listener* l)
{
	const juce::ScopedLock sl (lock);
	listeners.addIfNotAlreadyThere (l);
}

void HasAssignerPrepareData::RemovePrepareDataListener (Listener* l)
{
	const juce::ScopedLock sl (lock);
	listeners.removeFirstMatchingValue (l);
}

void HasAssignerPrepareData::NotifyPrepareDataChanged ()
{
	const juce::ScopedLock sl (lock);
	for (auto* l : listeners) l->PrepareDataChanged (this);
}

#define QURN_SETTER(fn, field, type)                     \
	void HasAssignerPrepareData::fn (type v, bool notify) \
	{                                                     \
		field = v;                                        \
		if (notify) NotifyPrepareDataChanged ();          \
	}
QURN_SETTER (SetChannelLayoutCode1, channelLayoutCode1, int)
QURN_SETTER (SetChannelLayoutCode2, channelLayoutCode2, int)
QURN_SETTER (SetControlKind, controlKind, int)
QURN_SETTER (SetLedColour, ledColour, LedColourType)
#undef QURN_SETTER

void HasAssignerPrepareData::SetNames (const juce::StringArray& n, bool notify)
{
	names = n;
	if (notify) NotifyPrepareDataChanged ();
}

void HasRealAssignerPrepareData::SetCentreValue (float v, bool notify)
{
	centreValue = v;
	if (notify) NotifyPrepareDataChanged ();
}

void HasRealAssignerPrepareData::SetLowEndThreshold (float v, bool notify)
{
	lowEndThreshold = v;
	if (notify) NotifyPrepareDataChanged ();
}

void HasRealAssignerPrepareData::SetHighEndThreshold (float v, bool notify)
{
	highEndThreshold = v;
	if (notify) NotifyPrepareDataChanged ();
}

// ---- switches --------------------------------------------------------------------------

void AssignerSwitch::AddListener (Listener* l)
{
	const juce::ScopedLock sl (switchLock);
	switchListeners.addIfNotAlreadyThere (l);
	listenerCount.store (switchListeners.size ());
}

void AssignerSwitch::RemoveListener (Listener* l)
{
	const juce::ScopedLock sl (switchLock);
	switchListeners.removeFirstMatchingValue (l);
	listenerCount.store (switchListeners.size ());
}

void AssignerSwitch::SetStateText (int s, const juce::String& text)
{
	stateTexts[s] = text;
}

juce::String AssignerSwitch::GetStateText (int s) const
{
	auto it = stateTexts.find (s);
	return it == stateTexts.end () ? juce::String () : it->second;
}

void AssignerSwitch::NotifyListeners ()
{
	// Values may change on the audio thread: without listeners nothing is locked.
	if (listenerCount.load () == 0) return;
	const juce::ScopedLock sl (switchLock);
	for (auto* l : switchListeners) l->SwitchStateChanged (GetState ());
}

AssignerAudioParameterBool::AssignerAudioParameterBool (const juce::ParameterID& id, const juce::String& name,
                                                        bool defaultValue, const juce::String& offText,
                                                        const juce::String& onText, const juce::String& label)
    : AudioParameterBool (id, name, defaultValue, offText, onText, label)
{
	SetStateText (2, onText);
	SetStateText (1, offText);
	state = defaultValue ? 2 : 1;
}

AssignerAudioParameterBool::AssignerAudioParameterBool (const juce::ParameterID& id, const juce::String& name,
                                                        bool defaultValue, const juce::String& label,
                                                        std::function<juce::String (bool, int)> toText,
                                                        std::function<bool (const juce::String&)> fromText)
    : AudioParameterBool (id, name, defaultValue, label, std::move (toText), std::move (fromText))
{
	SetStateText (2, "On");
	SetStateText (1, "Off");
	state = defaultValue ? 2 : 1;
}

void AssignerAudioParameterBool::PerformAction (int action)
{
	switch (action) {
	case Toggle: setValueNotifyingHost (CurrentValue () >= 0.5f ? 0.0f : 1.0f); break;
	case SwitchOn: setValueNotifyingHost (1.0f); break;
	case SwitchOff: setValueNotifyingHost (0.0f); break;
	default: break;
	}
}

bool AssignerAudioParameterBool::UpdateState ()
{
	const int s = CurrentValue () >= 0.5f ? 2 : 1;
	return state.exchange (s) != s;
}

void AssignerAudioParameterBool::valueChanged (bool v)
{
	AudioParameterBool::valueChanged (v);
	if (UpdateState ()) NotifyListeners ();
}

int AssignerAudioParameterFloat::GetRangeKind () const
{
	if (kitRange.logarithmic) return 1;
	if (IsPiecewise ()) return 0;
	return kitRange.range.symmetricSkew ? 3 : 2;
}

bool AssignerAudioParameterFloat::IsPiecewise () const
{
	return kitRange.piecewiseValues.size () == kitRange.piecewisePositions.size () && kitRange.piecewiseValues.size () >= 2;
}

// ---- adapter ------------------------------------------------------------------------------

ParameterAdapter::ParameterAdapter (AudioProcessor& processor, const juce::String& identifier)
    : parameter (processor.FindParameterByID (identifier)), value (processor.GetParameterValueSource (identifier, true))
{
	if (parameter) parameter->addListener (this);
	value.addListener (this);
}

ParameterAdapter::~ParameterAdapter ()
{
	if (parameter) parameter->removeListener (this);
	value.removeListener (this);
	masterReference.clear ();
}

template <typename F>
void ParameterAdapter::OnMessageThread (F&& f)
{
	auto* mm = juce::MessageManager::getInstanceWithoutCreating ();
	if (mm == nullptr || mm->isThisTheMessageThread ()) {
		f ();
		return;
	}
	juce::WeakReference<ParameterAdapter> weak (this);
	juce::MessageManager::callAsync ([weak, f] () mutable {
		if (weak.get () != nullptr) f ();
	});
}

void ParameterAdapter::ParameterToValue ()
{
	if (updating || !parameter) return;
	updating = true;
	try {
		value = double (parameter->convertFrom0to1 (parameter->getValue ()));
	} catch (...) {
		updating = false;
		throw;
	}
	updating = false;
}

void ParameterAdapter::ValueToParameter ()
{
	if (updating || !parameter) return;
	updating = true;
	parameter->setValueNotifyingHost (parameter->convertTo0to1 (float (value.getValue ())));
	updating = false;
}

void ParameterAdapter::parameterValueChanged (int, float)
{
	OnMessageThread ([this] { ParameterToValue (); });
}

void ParameterAdapter::valueChanged (juce::Value&)
{
	OnMessageThread ([this] { ValueToParameter (); });
}

bool AudioParameterMeter::AttachToMeter (QurnDsp::MeterReader& r)
{
	DetachFromMeter ();
	reader = &r;
	meterCode = r.GetMeterCode ();
	if (!r.AddForwarder (this)) {
		reader = nullptr;
		return false;
	}
	return true;
}

void AudioParameterMeter::DetachFromMeter ()
{
	if (reader) {
		reader->RemoveForwarder (this);
		reader = nullptr;
	}
}

void AudioParameterMeter::MetersUpdated (const juce::Array<float>&, const juce::Array<float>& ballistic, const juce::Array<float>&,
                                         const juce::Array<juce::uint8>&, const juce::Array<juce::uint8>&)
{
	if (ballistic.isEmpty ()) return;
	float v = ballistic.getFirst ();
	for (float b : ballistic) v = std::max (v, b);
	if (std::isnan (v)) return;
	setValueNotifyingHost (convertTo0to1 (getNormalisableRange ().getRange ().clipValue (v)));
}

} // namespace Qurn
} // namespace QurnDspLib

// ---- strip family -----------------------------------------------------------------------

namespace ChanStripsCommon {

using namespace QurnDspLib::Qurn;

namespace {

// A plain value that tells its listeners at once: the library runs without a
// message loop, where asynchronous change messages would never arrive.
class SynchronousValueSource : public juce::Value::ValueSource {
public:
	explicit SynchronousValueSource (const juce::var& v) : value (v) {}
	juce::var getValue () const override { return value; }
	void setValue (const juce::var& v) override
	{
		if (v.equalsWithSameType (value)) return;
		value = v;
		sendChangeMessage (true);
	}

private:
	juce::var value;
};

} // namespace

CutParameter::CutParameter (const juce::ParameterID& id)
    : AssignerAudioParameterBool (id, "Cut", false, juce::String (), BoolToText (), TextToBool ()),
      externalCut (new SynchronousValueSource (juce::var (false)))
{
	externalCut.addListener (this);
	SetControlKind (1, true);
	SetNames (juce::StringArray ("Cut"), true);
	SetLedColour (LedColourType (2), true);
	SetStateText (5, "Ext");
}

CutParameter::~CutParameter ()
{
	externalCut.removeListener (this);
}

bool CutParameter::UpdateState ()
{
	int s = 1;
	if (CurrentValue () >= 0.5f)
		s = 2;
	else if (bool (externalCut.getValue ()))
		s = 5;
	return state.exchange (s) != s;
}

void CutParameter::valueChanged (juce::Value&)
{
	if (UpdateState ()) NotifyListeners ();
}

namespace {

juce::String cut_text (const juce::String& s, int n)
{
	return n > 0 ? s.substring (0, n) : s;
}

bool reads_as_number (const juce::String& t, double& out)
{
	const std::string s = t.trim ().toStdString ();
	if (s.empty ()) return false;
	char* end = nullptr;
	out = std::strtod (s.c_str (), &end);
	return end && *end == '\0' && std::isfinite (out);
}

bool only_letters (const juce::String& t, juce::juce_wchar a, juce::juce_wchar b)
{
	if (t.isEmpty ()) return false;
	for (auto c : t)
		if (c != a && c != b) return false;
	return true;
}

} // namespace

juce::String PanParameter::ValueToText (float v, int maximumLength)
{
	double r = std::round (double (v));
	r = juce::jlimit (-100.0, 100.0, r);
	juce::String s;
	if (r == -100.0)
		s = "L";
	else if (r == 0.0)
		s = "C";
	else if (r == 100.0)
		s = "R";
	else {
		char buf[32];
		std::snprintf (buf, sizeof (buf), r > 0 ? "+%g" : "%g", r);
		s = buf;
	}
	return cut_text (s, maximumLength);
}

float PanParameter::TextToValue (const juce::String& text)
{
	const juce::String t = text.trim ();
	if (t.isEmpty ()) return 0.0f;
	double n;
	if (reads_as_number (t, n)) return float (juce::jlimit (-100.0, 100.0, n));
	if (only_letters (t, 'l', 'L') || t.equalsIgnoreCase ("left")) return -100.0f;
	if (only_letters (t, 'r', 'R') || t.equalsIgnoreCase ("right")) return 100.0f;
	if (only_letters (t, 'c', 'C') || t.equalsIgnoreCase ("centre") || t.equalsIgnoreCase ("center")) return 0.0f;
	auto strip = [] (const juce::String& s, const char* chars) { return s.trimCharactersAtStart (chars).trimCharactersAtEnd (chars); };
	const auto first = t[0], last = t[t.length () - 1];
	if (first == 'l' || first == 'L' || last == 'l' || last == 'L') {
		const juce::String rest = strip (t, "lL");
		if (reads_as_number (rest, n) && n >= 0.0 && n <= 100.0) return float (-n);
		return 0.0f;
	}
	if (first == 'r' || first == 'R' || last == 'r' || last == 'R') {
		const juce::String rest = strip (t, "rR");
		if (reads_as_number (rest, n) && n >= 0.0 && n <= 100.0) return float (n);
		return 0.0f;
	}
	return 0.0f;
}

PanParameter::PanParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper* defaults, LedColourType colour,
                            const juce::String& name)
    : AssignerAudioParameterFloat (id, name, Range (-100.0f, 100.0f, 1.0f, 1.0f),
                                   defaults ? defaults->GetDefaultValue (id, 0.0f) : 0.0f, juce::String (),
                                   AudioParameterFloat::ToText (&PanParameter::ValueToText),
                                   AudioParameterFloat::FromText (&PanParameter::TextToValue), 256, false, false,
                                   juce::AudioProcessorParameter::genericParameter)
{
	SetControlKind (13, false);
	SetNames (juce::StringArray ("Pan"), false);
	SetLedColour (colour, false);
	SetCentreValue (0.0f, false);
}

namespace {

Range fader_range (float step)
{
	Range r = FaderLevelRange ();
	r.range.interval = step;
	return r;
}

} // namespace

FaderLevelParameter::FaderLevelParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper* defaults,
                                          LedColourType colour, const juce::String& name, float step, float defaultLevel)
    : AssignerAudioParameterFloat (id, name, fader_range (step),
                                   defaults ? defaults->GetDefaultValue (id, defaultLevel) : defaultLevel, 1,
                                   juce::String ("dB"), AudioParameterFloat::ValueTexts {{-10000.0f, "-inf"}}, 256, false,
                                   false, juce::AudioProcessorParameter::genericParameter)
{
	SetControlKind (2, false);
	SetNames (juce::StringArray ("Fder", "Fader", "Fader Level"), false);
	SetLedColour (colour, false);
	SetCentreValue (0.0f, false);
}

WidthParameter::WidthParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper& defaults,
                                LedColourType colour, const juce::String& name)
    : AssignerAudioParameterFloat (id, name, Range (0.0f, 200.0f), defaults.GetDefaultValue (id, 100.0f), 1,
                                   juce::String ("%"), AudioParameterFloat::FromText (), 256, false, false,
                                   juce::AudioProcessorParameter::genericParameter)
{
	SetControlKind (6, false);
	SetNames (juce::StringArray ("Width"), false);
	SetLedColour (colour, false);
	SetCentreValue (100.0f, false);
}

juce::String WidthFreqParameter::ValueToText (float v, int n)
{
	const juce::String s = v < 10000.0f ? juce::String (double (v), 1) : juce::String (juce::roundToInt (v));
	return cut_text (s, n);
}

namespace {

Range width_freq_range ()
{
	Range r = LogNormalisableRange::Create (20.0f, 20000.0f);
	r.range.interval = 0.0001f;
	return r;
}

} // namespace

WidthFreqParameter::WidthFreqParameter (const juce::ParameterID& id, const ParameterDefaultValueHelper& defaults,
                                        LedColourType colour, const juce::String& name)
    : AssignerAudioParameterFloat (id, name, width_freq_range (), defaults.GetDefaultValue (id, 20.0f), juce::String ("Hz"),
                                   AudioParameterFloat::ToText (&WidthFreqParameter::ValueToText),
                                   AudioParameterFloat::FromText (), 256, false, false,
                                   juce::AudioProcessorParameter::genericParameter)
{
	SetControlKind (3, false);
	SetNames (juce::StringArray ("Width Freq"), false);
	SetLedColour (colour, false);
}

} // namespace ChanStripsCommon
