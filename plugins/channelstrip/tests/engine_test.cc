// Unit tests of the modelled strip's framework and engine modules that the
// LADSPA ports cannot reach: ranges, parameter texts and parse tables, the
// processor's parameter set, state save and restore, the flat interface's
// status codes, the calibration lookups, routing, pan law and oversampling.
#include "channel_strip.h"
#include "qurn_dsp_lib.h"
#include "upgrader.h"
#include "console_laws.h"
#include "block_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace QurnDspLib::Qurn;
namespace QD = QurnDspLib::QurnDsp;
namespace UU = QurnDspLib::Qurn::UpgraderUtils;

namespace {

// An unknown identifier is recorded as a failure but the null still comes back, because a helper
// that returns a value cannot use ASSERT. A test that must go on after a miss checks the pointer
// itself.
juce::RangedAudioParameter* param (ChannelStripProcessor& p, const char* id)
{
	auto* r = p.FindParameterByID (id);
	EXPECT_NE (r, nullptr) << id;
	return r;
}

// Takes the value in plain units and sends it through the parameter's own range first, so the text
// expected is that of the value after the range has limited and mapped it. A maxLen of 0 leaves
// the text uncut.
juce::String text_of (juce::RangedAudioParameter* p, float value, int maxLen = 0)
{
	return p->getText (p->convertTo0to1 (value), maxLen);
}

// Goes from text to normalised position and back to plain units, so the result is the value the
// parameter would hold, not the bare number read from the text.
float parse (juce::RangedAudioParameter* p, const juce::String& t)
{
	return p->convertFrom0to1 (p->getValueForText (t));
}

} // namespace

TEST (StripRanges, FaderPiecewiseAndLogarithmicRanges)
{
	// The bottom of the travel stands for silence: position 0.0005 reads as -10000 dB and as a
	// gain of exactly 0. Further up, 7/9 is 0 dB and 1 is +12 dB, so the last two ninths cover 6
	// dB each.
	const Range& f = FaderLevelRange ();
	EXPECT_EQ (f.convertFrom0to1 (0.0005f), -10000.0f);
	// With true as its first argument DbToGain takes a fader position, not decibels, which is why
	// 0.0005 gives 0 here and 7/9 gives unity below. The calls with false further down take
	// decibels.
	EXPECT_EQ (QurnDsp::DbToGain (true, 0.0005f), 0.0f);
	EXPECT_NEAR (f.convertFrom0to1 (7.0f / 9.0f), 0.0f, 1e-3);
	EXPECT_NEAR (QurnDsp::DbToGain (true, 7.0f / 9.0f), 1.0f, 1e-3);
	EXPECT_NEAR (f.convertFrom0to1 (1.0f), 12.0f, 1e-4);
	// The way back through the top piece: 6 dB is half of its 12 dB, so the position is 7/9 + 1/9
	// = 8/9. Values under the scale, such as -90 dB, land on position 0 exactly.
	EXPECT_NEAR (f.convertTo0to1 (6.0f), 8.0f / 9.0f, 1e-5);
	EXPECT_EQ (f.convertTo0to1 (-90.0f), 0.0f);

	// Values given in falling order are stored rising, with the inverted flag set, since the
	// lookup needs ascending points. Seen from outside the direction is kept: position 0 is still
	// 35 and position 1 is still 3.
	Range d = PiecewiseNormalisableRange::Create ({35.0f, 3.0f}, {}, false, 0.0f, false, false);
	EXPECT_TRUE (d.inverted);
	EXPECT_EQ (d.piecewiseValues, (std::vector<float> {3.0f, 35.0f}));
	EXPECT_EQ (d.piecewisePositions, (std::vector<float> {0.0f, 1.0f}));
	EXPECT_NEAR (d.convertFrom0to1 (0.0f), 35.0f, 1e-5);
	EXPECT_NEAR (d.convertFrom0to1 (1.0f), 3.0f, 1e-5);
	// With no positions given, the points are spread evenly over 0 to 1 whatever their values: 1,
	// 2 and 4 sit at 0, 0.5 and 1.
	Range three = PiecewiseNormalisableRange::Create ({1, 2, 4}, {}, false, 0.0f, false, false);
	EXPECT_EQ (three.piecewisePositions, (std::vector<float> {0.0f, 0.5f, 1.0f}));

	// Half way along a logarithmic range is the geometric mean of its ends: the root of 20 * 20000
	// is 632.46. A value below the start is held at position 0 instead of going negative.
	Range lg = LogNormalisableRange::Create (20.0f, 20000.0f);
	EXPECT_NEAR (lg.convertFrom0to1 (0.5f), 632.46f, 0.01);
	EXPECT_NEAR (lg.convertTo0to1 (20000.0f), 1.0f, 1e-6);
	EXPECT_EQ (lg.convertTo0to1 (10.0f), 0.0f);
	// A start of 0 has no logarithm. The range then answers a plain 0 at mid travel, where the
	// usual formula would give NaN or infinity.
	Range zero = LogNormalisableRange::Create (0.0f, 10.0f);
	EXPECT_EQ (zero.convertFrom0to1 (0.5f), 0.0f);
	EXPECT_EQ (QurnDsp::DbToGain (false, -10000.0f), 0.0f);
	EXPECT_EQ (QurnDsp::DbToGain (false, 0.0f), 1.0f);
	EXPECT_NEAR (QurnDsp::DbToGain (false, -6.0f), 0.501f, 1e-3);
}

TEST (StripParameters, BoolAndFloatTextRules)
{
	// The two texts belong to false ("Shelf") and true ("Bell"). Parsing ignores case and takes
	// "1" and "0" as well; a text it does not know, such as "yes", reads as false.
	AudioParameterBool b ({"T", 1}, "T", false, "Shelf", "Bell", "");
	auto* bp = static_cast<juce::AudioProcessorParameter*> (&b);
	EXPECT_EQ (bp->getText (1.0f, 2), "Be");
	EXPECT_EQ (bp->getValueForText ("SHELF"), 0.0f);
	EXPECT_EQ (bp->getValueForText ("bell"), 1.0f);
	EXPECT_EQ (bp->getValueForText ("1"), 1.0f);
	EXPECT_EQ (bp->getValueForText ("0"), 0.0f);
	EXPECT_EQ (bp->getValueForText ("yes"), 0.0f);

	// The number before the label is the count of decimals, and where the range brings no step of
	// its own it also sets one: 1 decimal gives a step of 0.1, so 3.14159 becomes 3.1; 0 decimals
	// give a step of 1, and 2.5 goes up to 3.
	AudioParameterFloat one ({"A", 1}, "A", Range (-10, 10), 0, 1, "", AudioParameterFloat::FromText (), 256, false, false, juce::AudioProcessorParameter::genericParameter);
	EXPECT_EQ (text_of (&one, 3.14159f), "3.1");
	EXPECT_FLOAT_EQ (one.range.interval, 0.1f);
	AudioParameterFloat zero ({"B", 1}, "B", Range (-10, 10), 0, 0, "", AudioParameterFloat::FromText (), 256, false, false, juce::AudioProcessorParameter::genericParameter);
	EXPECT_EQ (text_of (&zero, 2.5f), "3");
	EXPECT_FLOAT_EQ (zero.range.interval, 1.0f);
	// A step already in the range wins over the one the decimals would give: 0.5 stays 0.5 and
	// does not become 0.1.
	AudioParameterFloat keep ({"C", 1}, "C", Range (0, 10, 0.5f), 0, 1, "", AudioParameterFloat::FromText (), 256, false, false, juce::AudioProcessorParameter::genericParameter);
	EXPECT_FLOAT_EQ (keep.range.interval, 0.5f);
	// This constructor takes no count of decimals, so the step follows the category: a generic
	// parameter gets 0.001, while the output gain one below stays at 0, which JUCE takes as
	// continuous.
	AudioParameterFloat a ({"D", 1}, "D", Range (0, 10), 0, "", nullptr, nullptr, 256, false, false, juce::AudioProcessorParameter::genericParameter);
	EXPECT_FLOAT_EQ (a.range.interval, 0.001f);
	AudioParameterFloat other ({"E", 1}, "E", Range (0, 10), 0, "", nullptr, nullptr, 256, false, false, juce::AudioProcessorParameter::outputGain);
	EXPECT_FLOAT_EQ (other.range.interval, 0.0f);
	// A value text stands in for the number at its own value and is recognised again when typed,
	// in either case. Values beside it keep their plain number, and other text is parsed as a
	// number.
	AudioParameterFloat c ({"F", 1}, "F", Range (0, 10), 0, 1, "", AudioParameterFloat::ValueTexts {{0.0f, "Off"}}, 256, false, false, juce::AudioProcessorParameter::genericParameter);
	EXPECT_EQ (text_of (&c, 0.0f), "Off");
	EXPECT_EQ (text_of (&c, 0.5f), "0.5");
	EXPECT_EQ (parse (&c, "OFF"), 0.0f);
	EXPECT_EQ (parse (&c, "2.5"), 2.5f);
}

TEST (StripParameters, SwitchStatesAndCut)
{
	// Keeps the states in the order they were announced, so the checks below see missing calls and
	// surplus ones alike.
	struct L : AssignerSwitch::Listener {
		std::vector<int> heard;
		void SwitchStateChanged (int s) override { heard.push_back (s); }
	} l;
	// The switch states count from 1: 1 is off and 2 is on, so a parameter created as true starts
	// at 2.
	AssignerAudioParameterBool b ({"S", 1}, "S", true, "", BoolToText (), TextToBool ());
	EXPECT_EQ (b.GetState (), 2);
	EXPECT_EQ (b.GetStateText (2), "On");
	EXPECT_EQ (b.GetStateText (1), "Off");
	b.AddListener (&l);
	// Acting with 2 while the switch is in state 2 turns it off. Action 3 further down is not one
	// this switch knows: the state stays, and the listener hears nothing, as the full list after
	// the next two sets shows.
	b.PerformAction (2);
	EXPECT_EQ (b.GetState (), 1);
	EXPECT_EQ (l.heard, std::vector<int> {1});
	b.PerformAction (3);
	EXPECT_EQ (b.GetState (), 1);
	// 0.7 lies above the middle and counts as on. Setting it twice adds a single 2 to the list, so
	// listeners hear changes of state and not calls to set.
	b.setValueNotifyingHost (0.7f);
	b.setValueNotifyingHost (0.7f);
	EXPECT_EQ (l.heard, (std::vector<int> {1, 2}));
	b.RemoveListener (&l);

	// The cut has a third state besides 1 (open) and 2 (cut): 5, shown as "Ext", while externalCut
	// is set and the strip's own cut is off.
	ChanStripsCommon::CutParameter cut ({"Cut2", 2});
	EXPECT_EQ (cut.GetState (), 1);
	EXPECT_EQ (cut.GetStateText (5), "Ext");
	EXPECT_EQ (cut.GetNames (), juce::StringArray ("Cut"));
	EXPECT_EQ (cut.GetControlKind (), 1);
	EXPECT_EQ (int (cut.GetLedColour ()), 2);
	L cl;
	cut.AddListener (&cl);
	cut.externalCut = true;
	EXPECT_EQ (cut.GetState (), 5);
	// Action 4 switches the strip's own cut on although externalCut is still set, and state 2 is
	// then shown in place of 5. Action 5 takes the own cut off again and the external one
	// reappears, so clearing externalCut afterwards ends at 1.
	cut.PerformAction (4);
	EXPECT_EQ (cut.GetState (), 2);
	cut.PerformAction (5);
	EXPECT_EQ (cut.GetState (), 5);
	cut.externalCut = false;
	EXPECT_EQ (cut.GetState (), 1);
	EXPECT_EQ (cl.heard, (std::vector<int> {5, 2, 5, 1}));
	cut.RemoveListener (&cl);
}

TEST (StripParameters, PanTextAndParseTables)
{
	struct T { float v; int len; const char* text; };
	// The value is rounded before the ends and the centre are looked for: -99.6 becomes -100 and
	// reads "L", 0.4 becomes 0 and reads "C". Values past the end, like 250, read as the end, and
	// a length of 2 cuts "+30" to "+3".
	const T texts[] = {{-100, 0, "L"}, {-99.6f, 0, "L"}, {-30.4f, 0, "-30"}, {0.4f, 0, "C"}, {30, 0, "+30"}, {100, 0, "R"}, {250, 0, "R"}, {30, 2, "+3"}};
	for (auto& t : texts) EXPECT_EQ (ChanStripsCommon::PanParameter::ValueToText (t.v, t.len), t.text) << t.v;
	struct P { const char* text; float v; };
	// A bare number is limited to the range, so -150 gives -100. A number with a side letter,
	// before or after it, must itself lie in 0 to 100: "L120" and "L-5" are not limited but fall
	// back to the centre, as does text that cannot be read.
	const P parses[] = {{"15", 15}, {"-150", -100}, {"L", -100}, {"ll", -100}, {"Left", -100}, {"CENTER", 0}, {"r", 100},
	                    {"L30", -30}, {"30l", -30}, {"R25", 25}, {"L120", 0}, {"L-5", 0}, {"X", 0}, {"", 0}};
	for (auto& p : parses) EXPECT_EQ (ChanStripsCommon::PanParameter::TextToValue (p.text), p.v) << p.text;
	ChanStripsCommon::PanParameter pan ({"Pan", 1}, nullptr, LedColourType (4), "Pan");
	EXPECT_EQ (pan.getNumSteps (), 256);
	EXPECT_EQ (pan.GetCentreValue (), 0.0f);
	EXPECT_EQ (pan.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (pan).getDefaultValue ()), 0.0f);
}

TEST (StripParameters, FaderWidthAndWidthFrequency)
{
	ParameterDefaultValueHelper d;
	ChanStripsCommon::FaderLevelParameter f ({"FaderLevel", 1}, nullptr, LedColourType (1), "Fader Level", 0.1f, 0.0f);
	// Silence is held as -10000 dB but written "-inf", and that text parses back to the same
	// value, so the bottom of the fader survives being shown and typed in again.
	EXPECT_EQ (text_of (&f, -10000.0f), "-inf");
	EXPECT_EQ (text_of (&f, 0.0f), "0.0");
	EXPECT_EQ (parse (&f, "-inf"), -10000.0f);
	EXPECT_EQ (f.GetRangeKind (), 0);
	ChanStripsCommon::WidthParameter w ({"Width", 1}, d, LedColourType (4), "Width");
	EXPECT_EQ (text_of (&w, 100.0f), "100.0");
	EXPECT_EQ (w.getLabel (), "%");
	EXPECT_EQ (w.GetEnd (), 200.0f);
	EXPECT_EQ (w.GetRangeKind (), 2);
	ChanStripsCommon::WidthFreqParameter wf ({"WidthFreq", 4}, d, LedColourType (4), "Width Frequency");
	// Low frequencies carry one decimal and high ones none: 250 is "250.0", 12000.4 is "12000". A
	// length limit of 3 leaves "250", without a dangling point.
	EXPECT_EQ (ChanStripsCommon::WidthFreqParameter::ValueToText (250.0f, 0), "250.0");
	EXPECT_EQ (ChanStripsCommon::WidthFreqParameter::ValueToText (12000.4f, 0), "12000");
	EXPECT_EQ (ChanStripsCommon::WidthFreqParameter::ValueToText (250.0f, 3), "250");
	EXPECT_NEAR (wf.convertFrom0to1 (0.5f), 632.46f, 0.05);
	EXPECT_EQ (wf.GetRangeKind (), 1);
}

TEST (StripProcessor, ParameterSetOrderTextsAndPrepareData)
{
	ChannelStripProcessor p;
	const char* expected[47] = {"Bypass", "UseExternalKey", "InputTrim", "PhaseInvert", "LowPassFreq", "HighPassFreq", "EqIn", "EqE",
	                            "LowEqBell", "LowEqFreq", "LowEqGain", "LowMidEqFreq", "LowMidEqGain", "LowMidEqQ", "HighMidEqFreq",
	                            "HighMidEqGain", "HighMidEqQ", "HighEqBell", "HighEqFreq", "HighEqGain", "DynamicsIn", "CompPeak",
	                            "CompFastAttack", "CompRatio", "CompThreshold", "CompRelease", "CompMix", "GateExpander",
	                            "GateFastAttack", "GateHold", "GateThreshold", "GateRange", "GateRelease", "FiltersToInput",
	                            "DynamicsPreEq", "FiltersToSidechain", "EqToSidechain", "SidechainListen", "FaderLevel",
	                            "OutputTrim", "Width", "Pan", "FiltersIn", "WidthMode", "WidthFreq", "CompAutoMakeUp",
	                            "CompAutoMakeUpCompensation"};
	// The host's list holds 47 parameters in a fixed order, which is compared by index: one
	// inserted in the middle shifts those behind it and fails here. HighQuality and Cut2 are found
	// by identifier although they are not among the expected names.
	const auto& params = p.getParameters ();
	ASSERT_EQ (params.size (), 47);
	for (int i = 0; i < 47; ++i) EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID, expected[i]) << i;
	EXPECT_NE (p.FindParameterByID ("HighQuality"), nullptr);
	EXPECT_NE (p.FindParameterByID ("Cut2"), nullptr);

	auto* lp = param (p, "LowPassFreq");
	// The low-pass reads "OUT" at the very end of its travel, 35. The threshold for that is
	// 34.9999, checked further down, so 34.99 is still shown as a number.
	EXPECT_EQ (text_of (lp, 35.0f), "OUT");
	EXPECT_EQ (text_of (lp, 34.99f), "34.99");
	EXPECT_EQ (parse (lp, "out"), 35.0f);
	EXPECT_EQ (parse (lp, "Out"), 35.0f);
	auto* hp = param (p, "HighPassFreq");
	EXPECT_EQ (text_of (hp, 20.0f), "OUT");
	EXPECT_EQ (text_of (hp, 120.0f), "120.0");
	auto* ratio = param (p, "CompRatio");
	// The ratio has three ways of being written: the top value 100 is "INF", 19.9 keeps its
	// decimal, and 20.4 is shown as a whole number, 20. "INF" must parse back to 100.
	EXPECT_EQ (text_of (ratio, 100.0f), "INF");
	EXPECT_EQ (text_of (ratio, 19.9f), "19.9");
	EXPECT_EQ (text_of (ratio, 20.4f), "20");
	EXPECT_EQ (parse (ratio, "INF"), 100.0f);
	auto* hold = param (p, "GateHold");
	EXPECT_EQ (text_of (hold, 0.25f), "0.25");
	EXPECT_EQ (text_of (hold, 1.5f), "1.5");
	auto* mode = param (p, "WidthMode");
	EXPECT_EQ (mode->getNumSteps (), 3);
	EXPECT_EQ (text_of (mode, 0.0f), "Full");
	EXPECT_EQ (text_of (mode, 1.0f), "Low");
	EXPECT_EQ (text_of (mode, 2.0f), "High");
	EXPECT_EQ (param (p, "EqE")->getText (1.0f, 0), "E");
	EXPECT_EQ (param (p, "LowEqBell")->getText (0.0f, 0), "Shelf");
	EXPECT_EQ (param (p, "InputTrim")->getLabel (), "dB");
	// A value half way between two steps: -3.25 goes up to -3.2 and not away from zero to -3.3.
	EXPECT_EQ (param (p, "InputTrim")->getText (param (p, "InputTrim")->convertTo0to1 (-3.25f), 0), "-3.2");

	// prepare data
	auto* eqIn = dynamic_cast<AssignerAudioParameterBool*> (param (p, "EqIn"));
	ASSERT_NE (eqIn, nullptr);
	EXPECT_EQ (eqIn->GetStateText (2), "In");
	EXPECT_EQ (eqIn->GetStateText (1), "Out");
	auto* listen = dynamic_cast<AssignerAudioParameterBool*> (param (p, "SidechainListen"));
	EXPECT_EQ (listen->GetStateText (2), "On");
	auto* lpd = dynamic_cast<AssignerAudioParameterFloat*> (lp);
	EXPECT_FLOAT_EQ (lpd->GetHighEndThreshold (), 34.9999f);
	auto* fader = dynamic_cast<AssignerAudioParameterFloat*> (param (p, "FaderLevel"));
	EXPECT_EQ (fader->GetNames (), juce::StringArray ({"Fder", "Fader", "Fader Level"}));
	EXPECT_EQ (dynamic_cast<HasAssignerPrepareData*> (param (p, "PhaseInvert"))->GetNames ()[0], juce::String (juce::CharPointer_UTF8 ("\xc3\x98")));
	// version rule
	const int before = p.getParameters ().size ();
	// Asking for a version's parameters on a finished processor must leave the list as it is. A
	// second set would bring duplicate identifiers and shift the indices.
	p.AddParametersOfVersion ("2.3");
	EXPECT_EQ (p.getParameters ().size (), before);
	// two processors: identical lists
	ChannelStripProcessor q;
	// The set is built anew for each processor, so this guards against an order that depends on
	// what an earlier instance left behind.
	for (int i = 0; i < 47; ++i)
		EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (q.getParameters ()[i])->paramID,
		           dynamic_cast<juce::RangedAudioParameter*> (params[i])->paramID);
	EXPECT_EQ (p.getAlternateDisplayNames (), juce::StringArray ({"QurnDspLib_Praxel", "Qurn Channel Strip 2", "Channel Strip 2"}));
	EXPECT_EQ (p.getNumPrograms (), 1);
	EXPECT_EQ (p.getProgramName (0), juce::String ());
}

TEST (StripProcessor, LayoutsAndChannelCodes)
{
	ChannelStripProcessor p;
	// The arguments are main inputs, outputs and key inputs. The key is the second input bus, so
	// the order in which the buses are added matters, and a count of 0 stands for a disabled bus.
	auto layout = [] (int in, int out, int key) {
		juce::AudioProcessor::BusesLayout l;
		auto set = [] (int n) { return n == 0 ? juce::AudioChannelSet::disabled () : (n == 1 ? juce::AudioChannelSet::mono () : (n == 2 ? juce::AudioChannelSet::stereo () : juce::AudioChannelSet::discreteChannels (n))); };
		l.inputBuses.add (set (in));
		l.inputBuses.add (set (key));
		l.outputBuses.add (set (out));
		return l;
	};
	// Whatever the key bus carries (nothing, mono or stereo), the main path may keep its width or
	// go from mono to stereo. Folding stereo down to mono is refused, and so are a three-channel
	// key and a disabled main input.
	for (int key : {0, 1, 2}) {
		EXPECT_TRUE (p.isBusesLayoutSupported (layout (1, 1, key)));
		EXPECT_TRUE (p.isBusesLayoutSupported (layout (1, 2, key)));
		EXPECT_TRUE (p.isBusesLayoutSupported (layout (2, 2, key)));
		EXPECT_FALSE (p.isBusesLayoutSupported (layout (2, 1, key)));
	}
	EXPECT_FALSE (p.isBusesLayoutSupported (layout (2, 2, 3)));
	EXPECT_FALSE (p.isBusesLayoutSupported (layout (0, 2, 0)));
	ASSERT_TRUE (p.setBusesLayout (layout (1, 2, 0)));
	auto code = [&] (const char* id) { return dynamic_cast<HasAssignerPrepareData*> (p.FindParameterByID (id)); };
	EXPECT_EQ (code ("Width")->GetChannelLayoutCode1 (), 1);
	EXPECT_EQ (code ("WidthFreq")->GetChannelLayoutCode2 (), 1);
	EXPECT_EQ (code ("Pan")->GetChannelLayoutCode2 (), 2);
}

TEST (StripState, SaveAndRestoreRoundTrip)
{
	// Two automatable parameters and the two outside the host's list are moved away from their
	// defaults, so a value that merely stayed at its default cannot pass for a restored one.
	ChannelStripProcessor a;
	a.FindParameterByID ("HighMidEqGain")->setValueNotifyingHost (0.8f);
	a.FindParameterByID ("GateRange")->setValueNotifyingHost (0.25f);
	a.FindParameterByID ("HighQuality")->setValueNotifyingHost (1.0f);
	a.FindParameterByID ("Cut2")->setValueNotifyingHost (1.0f);
	juce::MemoryBlock block;
	a.getStateInformation (block);
	// JUCE packs the state as XML behind a small binary header. Unpacking it here checks the tag
	// and attribute names, which saved sessions depend on, and not just that the processor can
	// read its own output.
	auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData (), int (block.getSize ()));
	ASSERT_NE (xml, nullptr);
	EXPECT_TRUE (xml->hasTagName ("QURN_PLUGIN_STATE"));
	EXPECT_EQ (xml->getStringAttribute ("PluginName"), "QurnDspLib_Praxel");
	EXPECT_EQ (xml->getStringAttribute ("StateASelected"), "1");
	// the non-automated parameters are in the saved state, not in the host's list
	EXPECT_TRUE (xml->toString ().contains ("HighQuality"));
	EXPECT_TRUE (xml->toString ().contains ("Cut2"));

	ChannelStripProcessor b;
	b.setStateInformation (block.getData (), int (block.getSize ()));
	EXPECT_NEAR (b.FindParameterByID ("HighMidEqGain")->getValue (), 0.8f, 1e-3);
	EXPECT_NEAR (b.FindParameterByID ("GateRange")->getValue (), 0.25f, 1e-3);
	EXPECT_EQ (b.FindParameterByID ("HighQuality")->getValue (), 1.0f);
	EXPECT_EQ (b.FindParameterByID ("Cut2")->getValue (), 1.0f);

	// too short or foreign data changes nothing
	ChannelStripProcessor c;
	const char junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	// Two kinds of refused input: eight bytes that are not a state at all, then the first eight
	// bytes of a real one, which cover JUCE's header (magic number and length) without any XML
	// behind it. The gain must still be at its default of 0.5.
	c.setStateInformation (junk, 8);
	c.setStateInformation (block.getData (), 8);
	EXPECT_EQ (c.FindParameterByID ("HighMidEqGain")->getValue (), 0.5f);
}

TEST (StripState, SlotsAAndBAndClampedRestore)
{
	ChannelStripProcessor p;
	auto* gain = p.FindParameterByID ("LowEqGain");
	gain->setValueNotifyingHost (0.9f);
	auto& root = p.GetStateManager ().GetRoot ();
	// Writing this property swaps the slots: the live values stay behind in A and those of B take
	// over. B has not been touched yet, so the gain drops from 0.9 to the default 0.5.
	root.setProperty ("StateASelected", false, nullptr); // to B: the defaults
	EXPECT_NEAR (gain->getValue (), 0.5f, 1e-4);
	// Changes B alone. The 0.9 found after switching back shows that the slots do not share their
	// values.
	gain->setValueNotifyingHost (0.2f);
	root.setProperty ("StateASelected", true, nullptr); // back to A
	EXPECT_NEAR (gain->getValue (), 0.9f, 1e-4);

	// a stored value outside the range arrives clamped
	juce::MemoryBlock block;
	p.getStateInformation (block);
	auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData (), int (block.getSize ()));
	ASSERT_NE (xml, nullptr);
	// Goes down slot by slot to the parameter entries and writes 99 into each stored LowEqGain, so
	// the restore meets the value whichever slot it loads.
	for (auto* slot : xml->getChildIterator ())
		if (auto* ps = slot->getChildByName ("PROCESSOR_STATE"))
			for (auto* par : ps->getChildIterator ())
				if (par->getStringAttribute ("id") == "LowEqGain") par->setAttribute ("value", 99.0);
	juce::MemoryBlock edited;
	juce::AudioProcessor::copyXmlToBinary (*xml, edited);
	ChannelStripProcessor q;
	q.setStateInformation (edited.getData (), int (edited.getSize ()));
	// 99 is far past the control, whose upper end is 16.5 dB, and that end is what the parameter
	// must hold after the restore.
	EXPECT_NEAR (q.FindParameterByID ("LowEqGain")->convertFrom0to1 (q.FindParameterByID ("LowEqGain")->getValue ()), 16.5f, 1e-3);
}

TEST (StripFlatInterface, StatusCodes)
{
	// The library's state is global to the process and outlives a single test, so it is released
	// first: the codes below then do not depend on which tests ran before.
	ASSERT_EQ (QurnDspLib_Release (), 0);
	// Starts as a pointer that is not null, so the check after the failed call proves that
	// CreateProcessor clears the handle and does not merely leave it alone.
	QurnDspLibProcessor* h = reinterpret_cast<QurnDspLibProcessor*> (1);
	EXPECT_EQ (QurnDspLib_CreateProcessor (0, &h), 1);
	EXPECT_EQ (h, nullptr);
	// The codes are bits, and several complaints add up: 2053 = 2048 (unknown kind of processor) +
	// 4 (bad argument, the null handle) + 1 (library not initialised). With the library
	// initialised and a good handle, kind 7 gives 2048 alone.
	EXPECT_EQ (QurnDspLib_CreateProcessor (7, nullptr), 2053);
	EXPECT_EQ (QurnDspLib_Initialise (), 0);
	EXPECT_EQ (QurnDspLib_Initialise (), 1);
	EXPECT_FALSE (QurnDspLib_IsInitialised ());
	EXPECT_EQ (QurnDspLib_CreateProcessor (7, &h), 2048);
	ASSERT_EQ (QurnDspLib_CreateProcessor (0, &h), 0);
	ASSERT_NE (h, nullptr);
	// The layout struct points at these arrays, so they must live as long as it is used. They mean
	// a stereo main input, a disabled key input and a stereo output.
	const int ins[2] = {2, 0}, outs[1] = {2};
	const QurnDspLibBusLayout layout {ins, 2, outs, 1};
	EXPECT_EQ (QurnDspLib_SetBusLayout (h, &layout), 0);
	const int bad_ins[2] = {2, 3};
	const QurnDspLibBusLayout bad {bad_ins, 2, outs, 1};
	EXPECT_EQ (QurnDspLib_SetBusLayout (h, &bad), 1024);
	// The sample rate and the block size have codes of their own: 22050 Hz is refused with 512, a
	// block size of 0 is a bad argument, 4.
	EXPECT_EQ (QurnDspLib_PrepareToPlay (h, 22050, 8192, 0), 512);
	EXPECT_EQ (QurnDspLib_PrepareToPlay (h, 44100, 0, 0), 4);
	EXPECT_EQ (QurnDspLib_PrepareToPlay (h, 44100, 8192, 0), 0);
	// FaderLevel is a parameter of the processor, yet this interface does not accept it and
	// answers 16, as for an unknown name. A value outside 0 to 1 is 128, and a wrong name with a
	// wrong value gives 144 = 16 + 128. Both 0 and 1 themselves are accepted.
	EXPECT_EQ (QurnDspLib_SetParameter (h, "FaderLevel", 0.5f), 16);
	EXPECT_EQ (QurnDspLib_SetParameter (h, "CompRatio", 1.5f), 128);
	EXPECT_EQ (QurnDspLib_SetParameter (h, "Nope", -0.1f), 144);
	EXPECT_EQ (QurnDspLib_SetParameter (h, "CompRatio", 0.0f), 0);
	EXPECT_EQ (QurnDspLib_SetParameter (h, "CompRatio", 1.0f), 0);
	EXPECT_EQ (QurnDspLib_SetParameter (nullptr, "CompRatio", 1.0f), 8);
	float a[64] = {}, b[64] = {};
	float* chans[2] = {a, nullptr};
	// 64 is the status for a null channel pointer and not a count of samples processed, although
	// it equals the block length passed here. The call with 512 samples in the meter test returns
	// 0.
	EXPECT_EQ (QurnDspLib_Process (h, chans, 64), 64);
	chans[1] = b;
	// An empty block is legal and does nothing; a negative length is a bad argument.
	EXPECT_EQ (QurnDspLib_Process (h, chans, 0), 0);
	EXPECT_EQ (QurnDspLib_Process (h, chans, -1), 4);
	QurnDspLibMeterHandle* m = nullptr;
	// The meters are numbered 0 to 5, so 6 is the first index refused, and the handle stays null.
	// A null processor together with a null handle pointer gives 8 + 4 = 12.
	EXPECT_EQ (QurnDspLib_GetMeter (h, 6, &m), 32);
	EXPECT_EQ (m, nullptr);
	EXPECT_EQ (QurnDspLib_GetMeter (h, 4, nullptr), 4);
	EXPECT_EQ (QurnDspLib_GetMeter (nullptr, 4, nullptr), 12);
	EXPECT_EQ (QurnDspLib_GetMeter (h, 4, &m), 0);
	EXPECT_NE (m, nullptr);
	EXPECT_EQ (QurnDspLib_SetMeterCallback (m, nullptr, nullptr), 4);
	EXPECT_EQ (QurnDspLib_SetMeterRefreshRate (m, -1), 4);
	EXPECT_EQ (QurnDspLib_SetMeterRefreshRate (nullptr, -1), 12);
	// Starts at -1 so that the 0 read below must have been written by the call. The latency is 0
	// because high quality, which brings the oversampling, is off by default.
	int latency = -1;
	EXPECT_EQ (QurnDspLib_GetLatencySamples (h, &latency), 0);
	EXPECT_EQ (latency, 0);
	EXPECT_EQ (QurnDspLib_GetLatencySamples (nullptr, &latency), 8);
	EXPECT_EQ (QurnDspLib_SetBypass (h, 1), 0);
	EXPECT_EQ (QurnDspLib_DestroyProcessor (h), 0);
	EXPECT_EQ (QurnDspLib_DestroyProcessor (nullptr), 8);
	EXPECT_EQ (QurnDspLib_Release (), 0);
	// After a release the library can be initialised again with a clean 0, where a second call
	// without a release gave 1. The last call leaves it released for the tests that follow.
	EXPECT_EQ (QurnDspLib_Initialise (), 0);
	QurnDspLib_Release ();
}

TEST (StripLegacy, RangesAndCalibrationLookups)
{
	EXPECT_NEAR (UU::GetVostrelParamRange (6).ConvertToNormalised (20.0f), 0.0f, 1e-6);
	EXPECT_NEAR (UU::GetVostrelParamRange (6).ConvertToNormalised (500.0f), 1.0f, 1e-6);
	// Tells this range's curve from the simple ones: between 20 and 500, the value 100 would lie
	// at 0.167 on a linear scale and at 0.5 on a logarithmic one.
	EXPECT_NEAR (UU::GetVostrelParamRange (6).ConvertToNormalised (100.0f), 0.566f, 1e-3);
	// Ranges 5 and 25 run downwards, so the larger value is at position 0: 35 down to 3, and 10
	// down to -20.
	EXPECT_NEAR (UU::GetVostrelParamRange (5).ConvertToNormalised (35.0f), 0.0f, 1e-6);
	EXPECT_NEAR (UU::GetVostrelParamRange (5).ConvertToNormalised (3.0f), 1.0f, 1e-6);
	EXPECT_NEAR (UU::GetVostrelParamRange (25).ConvertToNormalised (10.0f), 0.0f, 1e-6);
	EXPECT_NEAR (UU::GetVostrelParamRange (25).ConvertToNormalised (-20.0f), 1.0f, 1e-6);
	EXPECT_NEAR (UU::LegacyKnobPosition (1, 100.0f), 0.3115f, 1e-3);
	EXPECT_EQ (UU::LegacyKnobPosition (1, 30.0f), 0.0f);
	EXPECT_EQ (UU::LegacyKnobPosition (1, 700.0f), 1.0f);
	EXPECT_NEAR (UU::LegacyTableValue (5, true, 100.0f), 109.6f, 0.3);
	EXPECT_NEAR (UU::LegacyTableValue (7, true, 35000.0f), 35678.0f, 0.5);
	EXPECT_NEAR (UU::LegacyGainValue (1, true, 0.0f), 0.0f, 1e-6);
	EXPECT_NEAR (UU::LegacyGainValue (1, true, 20.0f), 20.46f, 1e-4);
	// At these gains the tables give one value whatever Q is asked for, which is why three
	// different Qs share an expectation.
	for (float q : {0.5f, 1.0f, 2.5f}) {
		EXPECT_NEAR (UU::LegacyGridValue (4, true, 0.0f, q), 0.2f, 1e-5);
		EXPECT_NEAR (UU::LegacyGridValue (6, true, 7.0f, q), 1.0f, 1e-6);
		EXPECT_NEAR (UU::LegacyGridValue (7, false, -3.0f, q), 0.707f, 1e-6);
	}
	// the derived rows of the full Q grids are symmetric and lie between the measured ones
	for (float g : {4.0f, 8.0f, 12.0f, 16.0f}) {
		const float up = UU::LegacyGridValue (1, true, g, 1.5f), down = UU::LegacyGridValue (1, true, -g, 1.5f);
		EXPECT_NEAR (up, down, 1e-5);
		EXPECT_GT (up, UU::LegacyGridValue (1, true, 0.0f, 1.5f));
		EXPECT_LT (up, UU::LegacyGridValue (1, true, 20.0f, 1.5f));
	}
}

TEST (StripModules, ShelfTablesMatchTheMeasuredRowsAndAreSmooth)
{
	// measured rows: low EqE on, 0 dB frequency and Q, +18 dB frequency and gain
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 0, 40.0, 0.0), 105.8, 0.01);
	// The third argument picks what is looked up: 0 the frequency, 1 the gain and 2 the Q of the E
	// character, and 3 to 5 the section gains of the other one. The last two arguments are the
	// knob's frequency and gain.
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 0, 600.0, 18.0), 1450.0, 0.01);
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 1, 300.0, 18.0), 16.6, 0.01);
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 2, 200.0, 0.0), 0.516, 1e-4);
	EXPECT_NEAR (QD::ShelfTableLookup (1, true, 0, 8000.0, 0.0), 1185.0, 0.01);
	// Boost and cut have rows of their own and are not mirror images: +18 dB gives -2.2 here,
	// while -18 dB gives +2.3 and not +2.2.
	EXPECT_NEAR (QD::ShelfTableLookup (0, false, 5, 400.0, 18.0), -2.2, 1e-4);
	EXPECT_NEAR (QD::ShelfTableLookup (0, false, 5, 400.0, -18.0), 2.3, 1e-4);
	EXPECT_NEAR (QD::ShelfTableLookup (1, false, 3, 4000.0, 20.0), -5.6, 1e-4);
	// 0 dB knob is flat for every section in every column
	for (double f : {40.0, 150.0, 600.0})
		for (int t : {3, 4, 5}) EXPECT_EQ (QD::ShelfTableLookup (0, false, t, f, 0.0), 0.0f);
	// smooth: monotonic gain along the knob gain
	double last = -100;
	// Steps of 0.5 are exact in binary, so the loop really reaches 18 and passes over each row
	// between. Equal neighbours are allowed; a fall anywhere means that the interpolation
	// overshoots between rows.
	for (double g = -18; g <= 18; g += 0.5) {
		const double v = QD::ShelfTableLookup (0, true, 1, 250.0, g);
		EXPECT_GE (v, last);
		last = v;
	}
}

TEST (StripModules, RoutingPlacementsAndPanLaw)
{
	// Records which module was told and at which position, in order, so that the sequence of
	// leaving and entering can be compared and not just the final placement.
	struct R : ChanStripsCommonDsp::Routable {
		std::vector<std::pair<int, int>> calls; // (kind 0 filters / 1 eq, position)
		void OnFiltersRoutingChanged (int p, int) override { calls.push_back ({0, p}); }
		void OnEqRoutingChanged (int p, int) override { calls.push_back ({1, p}); }
	} r;
	ChanStripsCommonDsp::RoutingState s (&r);
	// Indexed by the four switches as bits, dynamics-pre-EQ 8, filters-to-input 4,
	// filters-to-sidechain 2 and EQ-to-sidechain 1, giving the position of the filters and then of
	// the EQ. Position 1 is the side chain. Example: 9 = 8 + 1 puts the filters at 3 and the EQ at
	// 1.
	const int expect[16][2] = {{0, 0}, {2, 1}, {1, 2}, {1, 1}, {0, 0}, {0, 1}, {1, 2}, {1, 1},
	                           {3, 3}, {3, 1}, {1, 3}, {1, 1}, {0, 3}, {0, 1}, {1, 3}, {1, 1}};
	for (int k = 0; k < 16; ++k) {
		const bool D = k & 8, I = k & 4, S = k & 2, E = k & 1;
		s.SetRouting (D, I, S, E);
		// Counts the positions that claim each module. Exactly one may: with two the signal would
		// run through the module twice, with none it would be skipped.
		int fcount = 0, ecount = 0;
		for (int p = 0; p < 4; ++p) {
			fcount += s.IsFiltersAt (p);
			ecount += s.IsEqAt (p);
		}
		EXPECT_EQ (fcount, 1);
		EXPECT_EQ (ecount, 1);
		EXPECT_TRUE (s.IsFiltersAt (expect[k][0])) << k;
		EXPECT_TRUE (s.IsEqAt (expect[k][1])) << k;
	}
	s.SetRouting (false, false, false, false);
	// Clears what the setup itself announced, so the list below holds the calls of the one switch
	// being tested.
	r.calls.clear ();
	s.SetDynamicsPreEq (true);
	// Both modules are told of the positions they leave (0) before either is told of the one it
	// enters (3), filters ahead of EQ in both rounds.
	EXPECT_EQ (r.calls, (std::vector<std::pair<int, int>> {{0, 0}, {1, 0}, {0, 3}, {1, 3}}));
	r.calls.clear ();
	s.SetDynamicsPreEq (true);
	EXPECT_TRUE (r.calls.empty ());

	ChanStripsCommonDsp::PanLaw law (1, -100, 100);
	float l, rr;
	// The law keeps the power constant: the hard end gives exactly 1 and 0, the centre gives
	// 0.7071 to both sides, and the squares add up to 1 in either case.
	law.GetGains (-100, l, rr);
	EXPECT_EQ (l, 1.0f);
	EXPECT_EQ (rr, 0.0f);
	law.GetGains (0, l, rr);
	EXPECT_NEAR (l, 0.70710678f, 1e-6);
	EXPECT_NEAR (rr, 0.70710678f, 1e-6);
	float lp, rp;
	// A stereo signal is panned as two positions. At half left the left channel is still at its
	// own stop, -100, while the right one has moved from +100 to the centre; at full left both
	// would be at -100, as the engine's pan test hears.
	law.SplitPosition (-50, lp, rp);
	EXPECT_EQ (lp, -100.0f);
	EXPECT_EQ (rp, 0.0f);
}

TEST (StripModules, RampsAndIntegerLatencyOversampling)
{
	// The last argument is the ramp time in ms that -1 in SetRampTime falls back to: 48000 * 0.012
	// = 576 samples, and at 44100 the 529.2 is cut to 529. A time given outright replaces it: 3 ms
	// at 96 kHz is 288.
	QurnDspLib::QurnDspItp::ItpDspValue<float> v ("x", 0, nullptr, 0.0f, 12.0f);
	v.SetRampTime (48000, -1);
	EXPECT_EQ (v.GetRampLength (), 576);
	v.SetRampTime (44100, -1);
	EXPECT_EQ (v.GetRampLength (), 529);
	v.SetRampTime (96000, 3);
	EXPECT_EQ (v.GetRampLength (), 288);
	v.SetTarget (1.0f);
	// One sample short of the ramp's 288 the value must still be below its target; the last step
	// has to land on exactly 1 without a rounding remainder.
	v.Advance (true, 287);
	EXPECT_LT (v.GetCurrent (), 1.0f);
	v.Advance (true, 1);
	EXPECT_EQ (v.GetCurrent (), 1.0f);

	// the oversamplers' round trip delays an impulse by exactly their integer latency
	for (int config = 0; config < 3; ++config) {
		ChanStripsCommonDsp::Oversamplers<QD::IntLatencyOversampling<float>, 2, 64> os (config);
		auto& o = os.main;
		// The whole-sample latency is at least the filters' own delay rounded up, since a signal
		// can be held back further but not sent out earlier.
		EXPECT_GE (o.GetIntegerLatency (), int (std::ceil (o.GetFractionalLatency ())));
		std::vector<float> sig (64 * 16, 0.0f);
		// Sample 100 lies in the second block of 64, and the delayed peak may fall into a later
		// one, so the filters' state has to carry over from block to block for the peak to come
		// out in the right place.
		sig[100] = 1.0f;
		std::vector<float> out (sig.size ());
		float buf[2][64];
		for (size_t s = 0; s < sig.size (); s += 64) {
			std::copy (sig.begin () + long (s), sig.begin () + long (s) + 64, buf[0]);
			std::copy (buf[0], buf[0] + 64, buf[1]);
			// The two channels are both the source going up and the target coming down, so each
			// block is replaced in place and buf holds the output when it is copied away.
			float* p[2] = {buf[0], buf[1]};
			o.ProcessSamplesUp (juce::dsp::AudioBlock<const float> (p, 2, 64));
			juce::dsp::AudioBlock<float> down (p, 2, 64);
			o.processSamplesDown (down);
			std::copy (buf[0], buf[0] + 64, out.begin () + long (s));
		}
		size_t at = 0;
		for (size_t i = 0; i < out.size (); ++i)
			if (std::fabs (out[i]) > std::fabs (out[at])) at = i;
		// The filters spread the impulse, so its largest sample marks the delay. Any mismatch here
		// would leave the strip's reported latency wrong by the same amount.
		EXPECT_EQ (int (at) - 100, o.GetIntegerLatency ()) << config;
	}
}

TEST (StripEngine, HighQualityLatencyMatchesTheDelayAndBypassKeepsAlignment)
{
	ChannelStripProcessor p;
	juce::AudioProcessor::BusesLayout l;
	l.inputBuses.add (juce::AudioChannelSet::stereo ());
	l.inputBuses.add (juce::AudioChannelSet::disabled ());
	l.outputBuses.add (juce::AudioChannelSet::stereo ());
	ASSERT_TRUE (p.setBusesLayout (l));
	p.FindParameterByID ("HighQuality")->setValueNotifyingHost (1.0f);
	// With the dynamics in, the impulse could be turned down and its largest sample would say less
	// about the delay.
	p.FindParameterByID ("DynamicsIn")->setValueNotifyingHost (0.0f);
	p.prepareToPlay (48000.0, 512);
	auto* e = p.GetEngine ();
	ASSERT_TRUE (e->GetManager ().GetBool (HighQuality));
	const int latency = e->GetLatencySamples ();
	EXPECT_GT (latency, 0);
	// run past the oversampler switch (fade out, hold, fade in)
	juce::AudioBuffer<float> buf (2, 512);
	juce::MidiBuffer midi;
	// 100 blocks of 512 are a little over a second at 48 kHz. An impulse sent earlier could fall
	// into the silent part of the switch and be lost.
	for (int k = 0; k < 100; ++k) {
		buf.clear ();
		p.processBlock (buf, midi);
	}
	ASSERT_EQ (e->GetActiveFactor (), 4);
	std::vector<float> in (48000, 0.0f), out (48000, 0.0f);
	in[1000] = 1.0f;
	for (int s = 0; s < 48000; s += 512) {
		buf.clear ();
		// 48000 is not a multiple of 512: the last block holds 384 samples of the input, and the
		// rest stays at the zeros written by clear. The same limit guards the copy back.
		for (int i = 0; i < 512 && s + i < 48000; ++i) buf.setSample (0, i, in[size_t (s + i)]), buf.setSample (1, i, in[size_t (s + i)]);
		p.processBlock (buf, midi);
		for (int i = 0; i < 512 && s + i < 48000; ++i) out[size_t (s + i)] = buf.getSample (0, i);
	}
	size_t at = 0;
	for (size_t i = 0; i < out.size (); ++i)
		if (std::fabs (out[i]) > std::fabs (out[at])) at = i;
	EXPECT_EQ (int (at) - 1000, latency);
	EXPECT_GT (out[at], 0.5f);

	// bypassed, the dry path is delayed by the same latency
	p.FindParameterByID ("Bypass")->setValueNotifyingHost (1.0f);
	// Ten blocks of silence, about 107 ms, let the change to bypass finish and wash the earlier
	// signal out of the delay before the impulse is sent again.
	for (int k = 0; k < 10; ++k) {
		buf.clear ();
		p.processBlock (buf, midi);
	}
	EXPECT_TRUE (e->IsBypassed ());
	std::fill (out.begin (), out.end (), 0.0f);
	for (int s = 0; s < 48000; s += 512) {
		buf.clear ();
		for (int i = 0; i < 512 && s + i < 48000; ++i) buf.setSample (0, i, in[size_t (s + i)]), buf.setSample (1, i, in[size_t (s + i)]);
		p.processBlock (buf, midi);
		for (int i = 0; i < 512 && s + i < 48000; ++i) out[size_t (s + i)] = buf.getSample (0, i);
	}
	// The comparison is exact because the dry path is a pure delay: neither filters nor gain may
	// touch the sample. A host that compensates for the latency therefore hears no shift when the
	// strip is bypassed.
	EXPECT_EQ (out[size_t (1000 + latency)], 1.0f);
}

namespace {

// A processor with a stereo main input, no key input and a stereo output,
// prepared at 48 kHz, the EQ and dynamics switched out.
struct Strip {
	ChannelStripProcessor p;
	explicit Strip (int in = 2, int out = 2)
	{
		juce::AudioProcessor::BusesLayout l;
		l.inputBuses.add (in == 1 ? juce::AudioChannelSet::mono () : juce::AudioChannelSet::stereo ());
		l.inputBuses.add (juce::AudioChannelSet::disabled ());
		l.outputBuses.add (out == 1 ? juce::AudioChannelSet::mono () : juce::AudioChannelSet::stereo ());
		// The layout comes before prepareToPlay, which sets the engine up for it. The two sections
		// are switched out beforehand too, so a test starts with that setting in place.
		p.setBusesLayout (l);
		set ("EqIn", 0.0f);
		set ("DynamicsIn", 0.0f);
		p.prepareToPlay (48000.0, 512);
	}
	void set (const char* id, float normalised) { p.FindParameterByID (id)->setValueNotifyingHost (normalised); }
	// Takes the value in the parameter's own unit (dB, Hz, %), where set takes the normalised
	// position the parameter itself works with.
	void set_plain (const char* id, float v)
	{
		auto* q = p.FindParameterByID (id);
		q->setValueNotifyingHost (q->convertTo0to1 (v));
	}
	// runs n samples of (l, r); returns the output channels
	std::vector<std::vector<float>> run (const std::vector<float>& l, const std::vector<float>& r)
	{
		// The buffer has two channels even for a mono input, since processBlock works in place and
		// the output may need the second one. The processor keeps its state from one call of run
		// to the next, so calls in a row continue the same stream.
		juce::AudioBuffer<float> buf (2, 512);
		juce::MidiBuffer midi;
		std::vector<std::vector<float>> out (2, std::vector<float> (l.size ()));
		for (size_t s = 0; s < l.size (); s += 512) {
			const int n = int (std::min<size_t> (512, l.size () - s));
			// Shrinks the buffer for a shorter last block; the final argument keeps the memory
			// already allocated.
			buf.setSize (2, n, false, false, true);
			for (int i = 0; i < n; ++i) {
				buf.setSample (0, i, l[s + size_t (i)]);
				buf.setSample (1, i, r[s + size_t (i)]);
			}
			p.processBlock (buf, midi);
			for (int c = 0; c < 2; ++c)
				for (int i = 0; i < n; ++i) out[size_t (c)][s + size_t (i)] = buf.getSample (c, i);
		}
		return out;
	}
};

// Fixed to 48 kHz and starting at phase 0 on each call. The test that runs at other rates makes
// its own sine for that reason.
std::vector<float> tone (double f, size_t n, double amp)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) v[i] = float (amp * std::sin (2.0 * M_PI * f * double (i) / 48000.0));
	return v;
}

} // namespace

TEST (StripEngine, WidthPanAndMonoToStereo)
{
	// Half a second is run and the second half compared, which leaves 250 ms for the gain and
	// width ramps to finish. Two different frequencies show which input reached which output.
	const size_t n = 24000;
	auto l = tone (300.0, n, 0.5), r = tone (700.0, n, 0.5);
	{
		Strip s; // width 100 %, centre: unchanged
		auto y = s.run (l, r);
		for (size_t i = n / 2; i < n; ++i) {
			ASSERT_NEAR (y[0][i], l[i], 1e-5);
			ASSERT_NEAR (y[1][i], r[i], 1e-5);
		}
	}
	{
		Strip s; // width 0 %: both outputs carry (L + R) / 2
		s.set_plain ("Width", 0.0f);
		auto y = s.run (l, r);
		for (size_t i = n / 2; i < n; ++i) {
			// At zero width the outputs carry the average of the channels, so a signal equal on
			// both sides keeps its level.
			ASSERT_NEAR (y[0][i], 0.5f * (l[i] + r[i]), 1e-5);
			ASSERT_NEAR (y[1][i], 0.5f * (l[i] + r[i]), 1e-5);
		}
	}
	{
		Strip s; // crossover mode "Low" with width 100 %: the pair sums to the input
		s.set_plain ("WidthMode", 1.0f);
		s.set_plain ("WidthFreq", 500.0f);
		auto y = s.run (l, r);
		for (size_t i = n / 2; i < n; ++i) ASSERT_NEAR (y[1][i], r[i], 1e-4);
	}
	{
		Strip s; // pan hard left sends both channels left
		s.set_plain ("Pan", -100.0f);
		auto y = s.run (l, r);
		for (size_t i = n / 2; i < n; ++i) {
			// Panned hard left, the channels add up at full gain. This differs from the mono input
			// further down, which is placed by the constant-power law at 0.7071 a side in the
			// centre.
			ASSERT_NEAR (y[0][i], l[i] + r[i], 1e-5);
			ASSERT_NEAR (y[1][i], 0.0f, 1e-6);
		}
	}
	{
		Strip s (1, 2); // mono to stereo: the pan law places the channel
		auto y = s.run (l, l);
		for (size_t i = n / 2; i < n; ++i) {
			ASSERT_NEAR (y[0][i], 0.70710678f * l[i], 1e-5);
			ASSERT_NEAR (y[1][i], 0.70710678f * l[i], 1e-5);
		}
	}
}

TEST (StripEngine, FaderCutTrimPolarityAndListen)
{
	const size_t n = 24000;
	auto l = tone (1000.0, n, 0.25);
	// Returns the output level relative to the input in dB and, second, the sum of output times
	// input. The level cannot show polarity; the sign of that sum can, as it turns negative when
	// the output is inverted.
	auto level = [&] (Strip& s) {
		auto y = s.run (l, l);
		double a = 0, b = 0, c = 0;
		for (size_t i = n / 2; i < n; ++i) {
			a += double (y[0][i]) * y[0][i];
			b += double (l[i]) * l[i];
			c += double (y[0][i]) * l[i];
		}
		return std::make_pair (10.0 * std::log10 (a / b), c);
	};
	{
		Strip s;
		s.set_plain ("FaderLevel", -6.0f);
		EXPECT_NEAR (level (s).first, -6.0, 0.05);
	}
	{
		Strip s;
		s.set_plain ("OutputTrim", 6.0f);
		s.set_plain ("InputTrim", -3.0f);
		// The two trims add up in decibels: 6 - 3 = 3.
		EXPECT_NEAR (level (s).first, 3.0, 0.05);
	}
	{
		Strip s;
		s.set ("Cut2", 1.0f);
		EXPECT_LT (level (s).first, -100.0);
	}
	{
		Strip s;
		s.set ("PhaseInvert", 1.0f);
		EXPECT_LT (level (s).second, 0.0); // inverted
	}
	{
		Strip s; // listening to the side chain with the filters sent there
		s.set ("FiltersToSidechain", 1.0f);
		s.set_plain ("HighPassFreq", 500.0f);
		s.set ("SidechainListen", 1.0f);
		// 60 Hz lies three octaves under the 500 Hz high-pass. The tone would pass the main path
		// almost unchanged, so its loss shows that the output is the side chain taken after the
		// filters.
		auto lo = tone (60.0, n, 0.25);
		auto y = s.run (lo, lo);
		double a = 0, b = 0;
		for (size_t i = n / 2; i < n; ++i) {
			a += double (y[0][i]) * y[0][i];
			b += double (lo[i]) * lo[i];
		}
		EXPECT_LT (10.0 * std::log10 (a / b), -20.0);
	}
}

TEST (StripEngine, ResponseCurveShowsTheSwitchedInSections)
{
	ChannelStripProcessor p;
	p.FindParameterByID ("EqIn")->setValueNotifyingHost (0.0f);
	p.FindParameterByID ("FiltersIn")->setValueNotifyingHost (0.0f);
	p.prepareToPlay (48000.0, 512);
	auto flat = p.getResponseCurve (juce::AudioProcessor::CurveData::Type::EQ);
	ASSERT_TRUE (bool (flat.curve));
	for (float f : {20.0f, 1000.0f, 15000.0f}) EXPECT_NEAR (flat.curve (f), 0.0f, 1e-6);
	EXPECT_EQ (flat.xRange.getEnd (), 22000.0f);
	EXPECT_EQ (flat.yRange.getStart (), -22.0f);
	// There is no curve for the dynamics: the type is answered with an empty function, which a
	// caller has to test before calling it.
	EXPECT_FALSE (bool (p.getResponseCurve (juce::AudioProcessor::CurveData::Type::Dynamics).curve));
	p.FindParameterByID ("EqIn")->setValueNotifyingHost (1.0f);
	auto* g = p.FindParameterByID ("HighMidEqGain");
	g->setValueNotifyingHost (1.0f);
	auto boosted = p.getResponseCurve (juce::AudioProcessor::CurveData::Type::EQ);
	EXPECT_NEAR (boosted.curve (2432.0f), 20.36f, 0.6f);
	// A frequency below the scale gives the value at its start, so a drawing routine may ask
	// slightly outside the range.
	EXPECT_NEAR (boosted.curve (-5.0f), boosted.curve (0.0f), 1e-6);
}

TEST (StripEngine, UpdateManagerModes)
{
	ChannelStripProcessor p;
	// In mode 0 a change only marks the listener; the callback runs when Update is called on the
	// returned updater. That lets the audio thread choose the moment.
	QD::ParamUpdateManager<ChannelStripParameter> sync (p, [] (ChannelStripParameter q) { return ChannelStripParameterName (q); }, 0);
	int calls = 0;
	auto* updater = sync.AddParamListener (InputTrim, [&] { ++calls; });
	ASSERT_NE (updater, nullptr);
	p.FindParameterByID ("InputTrim")->setValueNotifyingHost (0.6f);
	p.FindParameterByID ("InputTrim")->setValueNotifyingHost (0.7f);
	EXPECT_EQ (calls, 0);
	updater->Update ();
	// Two changes before the update make one callback, and a second Update with nothing new makes
	// none.
	EXPECT_EQ (calls, 1);
	updater->Update ();
	EXPECT_EQ (calls, 1);
	// the asynchronous mode turns inline while the library is not "initialised"
	QD::ParamUpdateManager<ChannelStripParameter> async (p, [] (ChannelStripParameter q) { return ChannelStripParameterName (q); }, 1);
	int inline_calls = 0;
	EXPECT_EQ (async.AddParamListener (OutputTrim, [&] { ++inline_calls; }), nullptr);
	p.FindParameterByID ("OutputTrim")->setValueNotifyingHost (0.9f);
	EXPECT_EQ (inline_calls, 1);
	p.FindParameterByID ("OutputTrim")->setValueNotifyingHost (0.9f);
	EXPECT_EQ (inline_calls, 1);
	// mode 3: no updater
	EXPECT_EQ (async.AddParamListener (Pan, [&] {}, 3), nullptr);
}

TEST (StripMeters, ReadersBallisticsAndDomains)
{
	// 1e-13 would be -260 dB; the conversion stops at its floor of -240, which also keeps a zero
	// from becoming minus infinity.
	EXPECT_EQ (QD::MeterValue::ConvertDomain (1e-13f, QD::MeterValue::Linear, QD::MeterValue::Decibels), -240.0f);
	// The meter scale puts its 0 at -16 dB.
	EXPECT_NEAR (QD::MeterValue::ConvertDomain (-16.0f, QD::MeterValue::Decibels, QD::MeterValue::MeterScale), 0.0f, 1e-6);
	float s[3] = {0.2f, -0.7f, 0.5f};
	QD::MeterValue peak;
	EXPECT_NEAR (QD::MeterValue::AccumulatePeak (s, 3, peak), 0.7f, 1e-7);

	// a gain-reduction reader: deeper reduction shows at once, recovery at
	// most 100 dB per second
	QD::MeterValue gain (QD::MeterValue::Linear);
	QD::MeterReaderOptions o;
	QD::SetLinearBallisticsPreset (o, 3);
	o.displayMinimum = -20.0f;
	// For gain reduction the interesting movement is downwards, so a falling value counts as the
	// attack and shows at once, while a rising one is the release and is limited to 100 dB per
	// second.
	o.risingIsAttack = false;
	o.release = 100.0f;
	QD::LinearBallisticsMeterReader reader (juce::Array<QD::MeterValue*> {&gain}, o, "Comp Gain");
	reader.SetRefreshRate (50);
	struct L : QD::MeterReader::Listener {
		float last = 0;
		void MetersUpdated (const juce::Array<float>&, const juce::Array<float>& b, const juce::Array<float>&,
		                    const juce::Array<juce::uint8>&, const juce::Array<juce::uint8>&) override { last = b[0]; }
	} l;
	ASSERT_TRUE (reader.AddForwarder (&l));
	reader.timerCallback (); // the first update after registration resets
	gain.UpdateMin (0.1f);   // -20 dB
	reader.timerCallback ();
	EXPECT_NEAR (l.last, -20.0f, 1e-4);
	// The reading of 0.1 has been taken by the poll before, so the lowest value now held is 1.0
	// and the meter starts its way back to 0 dB.
	gain.UpdateMin (1.0f);
	reader.timerCallback ();
	EXPECT_NEAR (l.last, -18.0f, 1e-4); // 100 / 50 dB per update
	struct W : QD::MeterReader::Listener {
		W () : Listener (3) {}
		void MetersUpdated (const juce::Array<float>&, const juce::Array<float>&, const juce::Array<float>&,
		                    const juce::Array<juce::uint8>&, const juce::Array<juce::uint8>&) override {}
	} w3;
	EXPECT_TRUE (reader.AddForwarder (&w3)); // a one-channel reader feeds any width
	reader.RemoveForwarder (&w3);
	// The listener is declared after the reader and so is destroyed first. It has to be taken out
	// here, or the reader would keep a pointer to a dead object.
	reader.RemoveForwarder (&l);
}

TEST (StripProcessor, BaseRegistrationRules)
{
	ChannelStripProcessor p;
	// Made with new because a successful AddParameter would take it over. Both calls return null
	// once the set is finalised, so ownership stays here and the test deletes it.
	auto* late = new AudioParameterBool ({"Late", 1}, "Late", false, "", BoolToText (), TextToBool ());
	EXPECT_EQ (p.AddParameter (late, true), nullptr); // after finalising
	EXPECT_EQ (p.AddParameter (late, false), nullptr);
	delete late;
	struct Provider : EqCurveDataProvider {
		juce::AudioProcessor::CurveData GetCurveData () override { return {}; }
	} other;
	auto* first = p.GetCurveDataProvider (0);
	// The first provider registered for a slot keeps it; a later one is ignored and does not
	// replace it.
	p.RegisterCurveDataProvider (0, &other);
	EXPECT_EQ (p.GetCurveDataProvider (0), first);

	struct Mode : AudioProcessor::ProcessingModeListener {
		std::vector<bool> heard;
		void ProcessingModeChanged (bool v) override { heard.push_back (v); }
	} m;
	// Registering tells the listener the current mode at once, hence the leading false. The first
	// setNonRealtime gives true, the repeated one gives nothing, and registering again brings the
	// last true.
	p.AddProcessingModeListener (&m);
	p.setNonRealtime (true);
	p.setNonRealtime (true);
	p.AddProcessingModeListener (&m);
	EXPECT_EQ (m.heard, (std::vector<bool> {false, true, true}));
	p.RemoveProcessingModeListener (&m);

	juce::AudioProcessor::TrackProperties t;
	t.name = "Vox";
	t.colour = juce::Colours::red;
	p.updateTrackProperties (t);
	juce::AudioProcessor::TrackProperties u;
	// This second update carries a colour but no name. Fields left out keep their earlier value,
	// so the name "Vox" survives.
	u.colour = juce::Colours::blue;
	p.updateTrackProperties (u);
	EXPECT_EQ (p.GetTrackProperties ().name, "Vox");
	EXPECT_EQ (p.GetTrackProperties ().colour, juce::Colours::blue);

	// the MIDI buffer passes untouched
	p.prepareToPlay (48000, 512);
	juce::AudioBuffer<float> buf (4, 64);
	buf.clear ();
	juce::MidiBuffer midi;
	midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
	p.processBlock (buf, midi);
	EXPECT_EQ (midi.getNumEvents (), 1);
	// the engine's spec rules
	auto* e = p.GetEngine ();
	EXPECT_EQ (e->GetMeterReader (6), nullptr);
	EXPECT_EQ (e->GetMeterReader (-1), nullptr);
	EXPECT_NE (e->GetMeterReader (5), nullptr);
	EXPECT_EQ (e->GetMainInputChannelCount (5), 0);
	e->SetProcessingSpec (8192, 44100.0);
	// A meter cannot usefully be polled faster than blocks arrive: 44100 / 8192 is 5.38 blocks a
	// second, times 0.75 is 4.04, so 4. With 64 samples at 48 kHz the same sum gives 562, and the
	// wanted 50 stands.
	EXPECT_EQ (e->MaxMeterRefreshRate (50, 0.75), 4);
	e->SetProcessingSpec (64, 48000.0);
	EXPECT_EQ (e->MaxMeterRefreshRate (50, 0.75), 50);
	e->SetProcessingSpec (512, 22050.0); // below the modelled minimum: unprepared, silent
	EXPECT_FALSE (e->IsPrepared ());
	EXPECT_EQ (e->GetSampleRate (), e->GetMinimumSampleRate ());
	// A sample that is not zero goes in, so the 0 read afterwards shows that an unprepared engine
	// clears the buffer and does not pass the input through.
	buf.setSample (0, 3, 0.5f);
	p.processBlock (buf, midi);
	EXPECT_EQ (buf.getSample (0, 3), 0.0f);
}

// The low shelf at the lowest frequency its control offers, at full boost
// and full cut in both characters, sounds the same at every rate the strip
// runs at, plain and in high quality (oversampled below 176.4 kHz), as at
// 48 kHz: well below its corner, at 20 Hz and at 1 kHz. The high shelf's
// lowest setting likewise.
TEST (StripEngine, ShelvesSoundTheSameAtEveryRate)
{
	auto gain = [] (double rate, bool hq, float mode, const char* freq, float f, const char* gain_id, float g, double probe) {
		Strip s;
		s.set ("EqIn", 1.0f);
		s.set ("EqE", mode);
		s.set_plain (freq, f);
		s.set_plain (gain_id, g);
		s.set ("HighQuality", hq ? 1.0f : 0.0f);
		// The Strip was prepared at 48 kHz by its constructor; preparing it again redesigns the
		// filters for the rate under test. The parameters are already set by then.
		s.p.prepareToPlay (rate, 512);
		// a second to settle (the oversampling switch fades out and in), then
		// half a second measured
		const size_t settle = size_t (rate), n = settle + size_t (rate / 2);
		std::vector<float> x (n);
		for (size_t i = 0; i < n; ++i) x[i] = float (0.25 * std::sin (2.0 * M_PI * probe * double (i) / rate));
		auto y = s.run (x, x);
		EXPECT_EQ (s.p.GetEngine ()->GetActiveFactor () > 1, hq && rate < 176400.0) << rate;
		double sx = 0, sy = 0;
		for (size_t i = settle; i < n; ++i) sx += double (x[i]) * x[i], sy += double (y[0][i]) * y[0][i];
		return 10.0 * std::log10 (sy / sx);
	};
	struct Case {
		const char *freq, *gain;
		float f, g;
	};
	const Case cases[] = {
		{"LowEqFreq", "LowEqGain", 40.0f, 16.5f},
		{"LowEqFreq", "LowEqGain", 40.0f, -16.5f},
		{"HighEqFreq", "HighEqGain", 1.5f, -20.0f},
	};
	// Three shelf settings, two characters and three probes make 18 references at 48 kHz, each
	// compared with 9 other combinations of rate and quality: 180 runs of 1.5 seconds of audio.
	for (const Case& c : cases)
		for (float mode : {0.0f, 1.0f})
			for (double probe : {10.0, 20.0, 1000.0}) {
				const double at48 = gain (48000.0, false, mode, c.freq, c.f, c.gain, c.g, probe);
				// the shelf is in: most of its gain an octave and more below or above
				if (probe == (c.g == -20.0f ? 1000.0 : 10.0)) EXPECT_GT (std::fabs (at48), 12.0) << c.gain << " " << c.g;
				for (bool hq : {false, true})
					for (double rate : {44100.0, 48000.0, 96000.0, 176400.0, 192000.0}) {
						// This combination is the reference itself.
						if (rate == 48000.0 && !hq) continue;
						const double got = gain (rate, hq, mode, c.freq, c.f, c.gain, c.g, probe);
						EXPECT_NEAR (got, at48, 0.2)
						        << c.gain << " " << c.g << " at " << c.f << ", mode " << mode << ", " << probe << " Hz at "
						        << rate << (hq ? " Hz, high quality" : " Hz");
					}
			}
}

TEST (StripEngine, OversamplingConfigurationByRate)
{
	ChannelStripProcessor p;
	p.FindParameterByID ("HighQuality")->setValueNotifyingHost (1.0f);
	auto* e = p.GetEngine ();
	// Keeps the latency of the rate before. Each of the three rates must give a different one, so
	// a configuration carried over from the last prepareToPlay would be noticed.
	int previous = -1;
	for (double rate : {44100.0, 48000.0, 88200.0}) {
		p.prepareToPlay (rate, 512);
		EXPECT_GT (e->GetLatencySamples (), 0) << rate;
		EXPECT_NE (e->GetLatencySamples (), previous) << rate;
		previous = e->GetLatencySamples ();
	}
	p.prepareToPlay (176400.0, 512);
	// At 176.4 kHz the strip runs at the host's rate even in high quality, so there is no latency,
	// as there is none with high quality off.
	EXPECT_EQ (e->GetLatencySamples (), 0);
	p.FindParameterByID ("HighQuality")->setValueNotifyingHost (0.0f);
	p.prepareToPlay (48000.0, 512);
	EXPECT_EQ (e->GetLatencySamples (), 0);
	// a factor of 3 is configured as 4
	QD::IntLatencyOversampling<float> o (2);
	o.Configure (3, 64, 48000.0, -80.0f, 21000.0f);
	EXPECT_EQ (o.GetFactor (), 4);
	EXPECT_GE (o.GetExtraDelay (), 0);
	EXPECT_LE (o.GetExtraDelay (), 4);
}

TEST (StripModules, DesignsAndStaging)
{
	QD::BiquadCoefficients a, b;
	QD::BiquadFilterSpec s {48000, 7, 1000, 0, 0.7};
	QD::DesignBiquad (s, 48000, a);
	s.type = 8;
	QD::DesignBiquad (s, 48000, b);
	EXPECT_EQ (a, b);
	// Filled with recognisable numbers to show that an unknown filter type leaves the caller's
	// coefficients alone and does not write zeros or an identity.
	QD::BiquadCoefficients untouched {1, 2, 3, 4, 5};
	s.type = 20;
	QD::DesignBiquad (s, 48000, untouched);
	EXPECT_EQ (untouched, (QD::BiquadCoefficients {1, 2, 3, 4, 5}));
	s = {48000, 2, 1000, 0, 1};
	QD::DesignBiquad (s, 48000, a);
	EXPECT_NEAR (std::abs (QD::EvaluateBiquadResponse (a, 300, 48000)), 1.0, 1e-12);
	// A bell with 0 dB of gain comes out as the exact identity, without the rounding noise of a
	// numerator and denominator that should cancel.
	s = {48000, 1, 1000, 0, 1};
	QD::DesignOversampledPrototypeBiquad (s, a, 1536000, 1);
	EXPECT_TRUE (a.IsIdentity ());
	for (unsigned t : {0u, 5u, 6u, 7u, 8u, 10u, 11u, 13u, 20u}) EXPECT_FALSE (QD::FilterTypeUsesQ (t)) << t;
	// a prototype-matched bell keeps its gain at the centre, also near Nyquist
	s = {48000, 1, 15000, 9, 0.7};
	// 1536000 is 32 times 48 kHz. At that rate 15 kHz is far from Nyquist, so the prototype is
	// hardly warped and the filter matched to it can keep its 9 dB at the centre.
	QD::DesignOversampledPrototypeBiquad (s, a, 1536000, 1);
	EXPECT_NEAR (20.0 * std::log10 (std::abs (QD::EvaluateBiquadResponse (a, 15000, 48000))), 9.0, 0.2);

	QD::CrossfadeBiquadCascade c (2, 3, nullptr, 2.0f, 12.0f);
	QD::BiquadCoefficients k {0.5, 0, 0.1, 0, 1};
	c.StageSection (1, k);
	// State 1 means that new coefficients wait to be taken over, and HandOver brings it back to 0.
	// Staging equal coefficients again must not set it, or each repeated setting would start a
	// needless crossfade.
	EXPECT_EQ (c.GetStagingState (), 1);
	c.HandOver ();
	EXPECT_EQ (c.GetStagingState (), 0);
	c.StageSection (1, k); // the same again: nothing new staged
	EXPECT_EQ (c.GetStagingState (), 0);
}

TEST (StripModules, RoutingSwitchesWithoutEffect)
{
	struct R : ChanStripsCommonDsp::Routable {
		int calls = 0;
		void OnFiltersRoutingChanged (int, int) override { ++calls; }
		void OnEqRoutingChanged (int, int) override { ++calls; }
	} r;
	ChanStripsCommonDsp::RoutingState s (&r);
	// In the table of the placement test this is entry 2, and adding filters-to-input makes it
	// entry 6: both put the filters at 1 and the EQ at 2, so nobody is called. The next case goes
	// from entry 0 to 4, again with equal positions.
	s.SetRouting (false, false, true, false);
	r.calls = 0;
	s.SetFiltersToInput (true); // the filters stay in the side chain
	EXPECT_EQ (r.calls, 0);
	s.SetRouting (false, false, false, false);
	r.calls = 0;
	s.SetFiltersToInput (true); // at the input either way
	EXPECT_EQ (r.calls, 0);
	s.SetRouting (false, false, false, false);
	r.calls = 0;
	s.SetEqToSidechain (true); // moves the EQ to the side chain and the filters to position 2
	EXPECT_TRUE (s.IsFiltersAt (2));
	EXPECT_TRUE (s.IsEqAt (1));
	// Both modules move, and each is told once for the position it leaves and once for the one it
	// enters.
	EXPECT_EQ (r.calls, 4);
}

TEST (StripRamps, RampTimes)
{
	QurnDspLib::QurnDspItp::ItpDspValue<float> v ("x", 0, nullptr, 0.0f, 12.0f);
	// A ramp time of 0 becomes a ramp of one sample and not of none, so the division by its length
	// stays valid and the target is reached on the next step.
	v.SetRampTime (44100, 0);
	EXPECT_EQ (v.GetRampLength (), 1);
	EXPECT_EQ (v.GetRampTimeMs (), 0.0f);
	v.SetTarget (0.5f);
	v.Advance (true, 1);
	EXPECT_EQ (v.GetCurrent (), 0.5f);
	QurnDspLib::QurnDspItp::ItpDspValue<float> m ("m", 1, nullptr, 1.0f, 1.0f);
	m.SetRampTime (1000, -1); // one sample
	m.SetTarget (0.0f);
	// Four steps go past the ramp's single sample; the value has to rest at its target. No factor
	// takes a value to 0 by multiplication, so the end of the ramp sets it.
	m.Advance (true, 4);
	EXPECT_EQ (m.GetCurrent (), 0.0f); // a multiplicative ramp to 0 lands exactly on 0
}

TEST (StripParameters, AdapterKeepsValueAndParameterInStep)
{
	ChannelStripProcessor p;
	// "HighQuality" lives in the state tree as a PARAM_NON_AUTO node kept in
	// step by an adapter; without a message loop the adapter works at once.
	auto* hq = p.FindParameterByID ("HighQuality");
	juce::Value node = p.GetParameterValueSource ("HighQuality", true);
	EXPECT_EQ (float (node.getValue ()), 0.0f);
	hq->setValueNotifyingHost (1.0f);
	EXPECT_EQ (float (node.getValue ()), 1.0f);
	// The opposite direction: a write to the node moves the parameter at once. Both directions
	// must settle without calling each other endlessly.
	node = 0.0;
	EXPECT_EQ (hq->getValue (), 0.0f);
	// an automatable parameter gets a value over a parameter value source
	juce::Value trim = p.GetParameterValueSource ("InputTrim", true);
	// This value is in plain units, -6 dB, not a normalised position.
	trim = -6.0;
	EXPECT_NEAR (p.FindParameterByID ("InputTrim")->convertFrom0to1 (p.FindParameterByID ("InputTrim")->getValue ()), -6.0f, 1e-4);
	// an unknown identifier yields a fresh void value
	EXPECT_TRUE (p.GetParameterValueSource ("Nothing", true).getValue ().isVoid ());
}

TEST (StripFlatInterface, MeterCallbacksReachEveryForwarder)
{
	QurnDspLib_Initialise ();
	QurnDspLibProcessor* h = nullptr;
	ASSERT_EQ (QurnDspLib_CreateProcessor (0, &h), 0);
	const int ins[2] = {2, 0}, outs[1] = {2};
	const QurnDspLibBusLayout layout {ins, 2, outs, 1};
	ASSERT_EQ (QurnDspLib_SetBusLayout (h, &layout), 0);
	ASSERT_EQ (QurnDspLib_PrepareToPlay (h, 48000, 512, 0), 0);
	QurnDspLibMeterHandle* m = nullptr;
	ASSERT_EQ (QurnDspLib_GetMeter (h, 4, &m), 0);
	// The value starts at 1, which the check for less than -6 refuses, so a callback that never
	// delivered a reading cannot pass.
	struct Seen {
		int calls = 0;
		float value = 1.0f;
	} a, b;
	// Captures nothing, so it converts to the plain function pointer the interface wants. The user
	// pointer tells the two registrations apart.
	auto cb = [] (QurnDspLibMeterHandle*, void* user, const float* v, int n, const float*, int, const float*, int,
	              const unsigned char*, int, const unsigned char*, int) -> int {
		auto* s = static_cast<Seen*> (user);
		s->calls++;
		if (n > 0) s->value = v[0];
		return 0;
	};
	ASSERT_EQ (QurnDspLib_SetMeterCallback (m, cb, &a), 0);
	// A second callback joins the first and does not replace it: both count 40 calls, one for each
	// of the 40 polls.
	ASSERT_EQ (QurnDspLib_SetMeterCallback (m, cb, &b), 0);
	// compress hard and poll
	QurnDspLib_SetParameter (h, "DynamicsIn", 1.0f);
	QurnDspLib_SetParameter (h, "CompRatio", 1.0f);
	QurnDspLib_SetParameter (h, "CompThreshold", 0.0f);
	std::vector<float> l (512), r (512);
	for (int k = 0; k < 40; ++k) {
		for (int i = 0; i < 512; ++i) l[size_t (i)] = r[size_t (i)] = 0.9f * std::sin (0.13f * float (k * 512 + i));
		float* ch[2] = {l.data (), r.data ()};
		ASSERT_EQ (QurnDspLib_Process (h, ch, 512), 0);
		ASSERT_EQ (QurnDspLib_UpdateMeter (m), 0);
	}
	EXPECT_EQ (a.calls, 40);
	EXPECT_EQ (b.calls, 40);
	EXPECT_LT (a.value, -6.0f); // dB of gain reduction
	EXPECT_EQ (a.value, b.value);
	// The processor goes while a and b still exist, since the registered callbacks hold pointers
	// to them.
	EXPECT_EQ (QurnDspLib_DestroyProcessor (h), 0);
	QurnDspLib_Release ();
}

TEST (StripEngine, OversamplerSwitchFadesHoldsAndReturns)
{
	Strip s;
	const size_t n = 48000;
	auto x = tone (1000.0, n, 0.5);
	// One second of 1 kHz is a whole number of periods, so the next run continues the sine without
	// a jump. A break at the start would otherwise look like a click to the last check.
	s.run (x, x); // settle without oversampling
	s.set ("HighQuality", 1.0f);
	auto y = s.run (x, x);
	// The largest absolute sample between two times, in seconds after the switch to high quality.
	auto level = [&] (double from, double to) {
		double a = 0;
		for (size_t i = size_t (from * 48000); i < size_t (to * 48000); ++i) a = std::max (a, double (std::fabs (y[0][i])));
		return a;
	};
	EXPECT_GT (level (0.0, 0.005), 0.3);     // still sounding at the start of the fade-out
	EXPECT_LT (level (0.06, 0.3), 1e-6);     // silent while the new configuration holds
	EXPECT_GT (level (0.5, 1.0), 0.45);      // back after the fade-in
	// A sine of 0.5 at 1 kHz moves by at most 0.0654 from one sample to the next; the limit is
	// that plus 20 %. A larger step would mean that the switch cuts in without a fade.
	for (size_t i = 1; i < n; ++i) ASSERT_LT (std::fabs (y[0][i] - y[0][i - 1]), 0.5 * 2.0 * M_PI * 1000.0 / 48000.0 * 1.2);
}

TEST (StripState, ValuesSetOnTheAudioThreadPathAreSaved)
{
	// The LADSPA glue sets values without JUCE's (locking) listener calls;
	// saving the state still carries them.
	ChannelStripProcessor a;
	auto* g = a.FindParameterByID ("LowMidEqGain");
	// setValue on the base class stores the value without telling the listeners, unlike
	// setValueNotifyingHost. The state tree hears nothing of it, so getStateInformation has to
	// collect the value itself.
	static_cast<juce::AudioProcessorParameter*> (g)->setValue (0.75f);
	juce::MemoryBlock block;
	a.getStateInformation (block);
	ChannelStripProcessor b;
	b.setStateInformation (block.getData (), int (block.getSize ()));
	EXPECT_NEAR (b.FindParameterByID ("LowMidEqGain")->getValue (), 0.75f, 1e-4);
}

TEST (StripModules, ShelfTableEdgesUseTheNearestRowAndColumn)
{
	// knob gains at the ends of travel land on the outer rows, also when the
	// scaling leaves them a rounding step outside the grid
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 1, 300.0, 16.5 * 1.0909091), 16.6, 1e-4);
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 1, 300.0, -16.5 * 1.0909091), -16.6, 1e-4);
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 0, 600.0, 0.0), 2210.0, 0.01);   // last column alone
	EXPECT_NEAR (QD::ShelfTableLookup (0, true, 0, 39.999, 0.0), 105.8, 0.01);   // first column alone
	EXPECT_NEAR (QD::ShelfTableLookup (1, true, 0, 1499.999, 0.0), 217.1, 0.01);
	EXPECT_NEAR (QD::ShelfTableLookup (1, true, 0, 22000.0, 0.0), 2250.0, 0.01);
}

// The ranges the session engine reads the modelled ports' positions by
// (console_laws.h) are those of the processor's own parameters: the same
// value at every position, in the same unit.
TEST (StripParameters, TheLawsOfTheNormalisedPortsAreTheParametersRanges)
{
	namespace L = miltrave::laws;
	ChannelStripProcessor p;
	struct Case {
		const char* id;
		L::Range const& range;
	} const cases[] = {
		{"LowPassFreq", L::low_pass}, {"HighPassFreq", L::high_pass}, {"LowEqFreq", L::lo_freq}, {"LowEqGain", L::lo_gain},
		{"LowMidEqFreq", L::lo_mid_freq}, {"LowMidEqGain", L::mid_gain}, {"LowMidEqQ", L::mid_q}, {"HighMidEqFreq", L::hi_mid_freq},
		{"HighMidEqGain", L::mid_gain}, {"HighMidEqQ", L::mid_q}, {"HighEqFreq", L::hi_freq}, {"HighEqGain", L::hi_gain},
		{"CompRatio", L::comp_ratio}, {"CompThreshold", L::comp_threshold}, {"CompRelease", L::comp_release}, {"CompMix", L::comp_mix},
		{"CompAutoMakeUpCompensation", L::comp_makeup_offset}, {"GateHold", L::gate_hold}, {"GateThreshold", L::gate_threshold},
		{"GateRange", L::gate_range}, {"GateRelease", L::gate_release},
	};
	// Both mid bands share one gain range and one Q range, so a change to either of those laws is
	// checked against two parameters.
	for (const Case& c : cases) {
		SCOPED_TRACE (c.id);
		juce::RangedAudioParameter* r = param (p, c.id);
		ASSERT_NE (r, nullptr);
		EXPECT_EQ (r->getLabel (), juce::String (c.range.unit));
		for (float pos : {0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 0.999f, 1.0f}) {
			const float want = r->convertFrom0to1 (pos);
			// The tolerance grows with the value: at 500 it is 0.005, while near zero it stays at
			// 0.0001, where a purely relative limit would demand exactness.
			EXPECT_NEAR (L::from_position (c.range, pos), want, std::max (1e-4f, std::fabs (want) * 1e-5f)) << "at " << pos;
		}
	}
}

TEST (StripParameters, MeterParameterFollowsTheStripsMeters)
{
	Strip s;
	auto* e = s.p.GetEngine ();
	QD::MeterReader* output = e->GetMeterReader (2);
	QD::MeterReader* input = e->GetMeterReader (0);
	ASSERT_NE (output, nullptr);
	ASSERT_NE (input, nullptr);
	AudioParameterMeter m ({"OutMeter", 1}, "Out", Range (-66.0f, 0.0f), -66.0f, 1, "dB", AudioParameterFloat::FromText (), 256, false, false,
	                       juce::AudioProcessorParameter::outputMeter);
	const auto meter_db = [&] { return m.convertFrom0to1 (static_cast<juce::AudioProcessorParameter&> (m).getValue ()); };
	// the strip's fader and trims at unity: a sine of amplitude 0.5 comes out at -6 dB
	const size_t n = 512;
	auto loud = tone (1000.0, n, 0.5);
	const std::vector<float> quiet (n, 0.0f);
	const auto blocks = [&] (const std::vector<float>& x, int count) {
		// 200 blocks are about two seconds of audio. The readers are polled by hand after each
		// block, in place of their timers, so the ballistics see a fixed number of updates.
		for (int k = 0; k < count; ++k) {
			s.run (x, x);
			input->timerCallback ();
			output->timerCallback ();
		}
	};

	ASSERT_TRUE (m.AttachToMeter (*output));
	EXPECT_EQ (m.GetMeter (), output);
	EXPECT_EQ (output->GetListenerCount (), 1);
	blocks (loud, 200);
	EXPECT_NEAR (meter_db (), -6.02f, 0.3f);
	// the meter falls with silence, as its ballistics let it
	blocks (quiet, 200);
	EXPECT_LT (meter_db (), -40.0f);

	// a second attachment lets the first reader go; the input meter reads
	// the input, before the strip's output trim takes 12 dB off
	s.set_plain ("OutputTrim", -12.0f);
	ASSERT_TRUE (m.AttachToMeter (*input));
	EXPECT_EQ (output->GetListenerCount (), 0);
	EXPECT_EQ (input->GetListenerCount (), 1);
	blocks (loud, 200);
	EXPECT_NEAR (meter_db (), -6.02f, 0.3f);

	// detached, it keeps its last reading whatever the meters do
	m.DetachFromMeter ();
	EXPECT_EQ (m.GetMeter (), nullptr);
	EXPECT_EQ (input->GetListenerCount (), 0);
	// Silence follows the loud signal, so a parameter still connected would fall and the exact
	// comparison would fail.
	const float kept = meter_db ();
	blocks (quiet, 200);
	EXPECT_EQ (meter_db (), kept);
	m.DetachFromMeter (); // twice is harmless

	// one that goes unregisters itself
	{
		AudioParameterMeter gone ({"Gone", 1}, "Gone", Range (-66.0f, 0.0f), -66.0f, 1, "dB", AudioParameterFloat::FromText (), 256, false, false,
		                          juce::AudioProcessorParameter::outputMeter);
		ASSERT_TRUE (gone.AttachToMeter (*output));
	}
	EXPECT_EQ (output->GetListenerCount (), 0);
	// Polls the reader after the parameter is gone: a pointer left in its list would be called
	// here.
	blocks (loud, 2);
}

TEST (StripEngine, UpdateManagerValueSlotsByType)
{
	ChannelStripProcessor p;
	QD::ParamUpdateManager<ChannelStripParameter> manager (p, [] (ChannelStripParameter q) { return ChannelStripParameterName (q); }, 0);
	// registered through the base, as code that knows no parameter set does
	QD::NonParamUpdateManager& base = manager;
	using M = QD::NonParamUpdateManager;

	juce::Value flag (juce::var (false)), count (juce::var (3)), gain (juce::var (0.25)), rate (juce::var (48000.0));
	int flags = 0, counts = 0, gains = 0, rates = 0;
	// One counter for each value, so that a callback wired to the wrong value shows up in the
	// separate checks.
	M::Callback const bump[4] = {[&] { ++flags; }, [&] { ++counts; }, [&] { ++gains; }, [&] { ++rates; }};
	QD::AudioThreadUpdater* u[4] = {
	    base.AddValueListener (flag, M::Holding<bool> (), bump[0], M::Sync),
	    base.AddValueListener (count, M::Holding<int> (), bump[1], M::Sync),
	    base.AddValueListener (gain, M::Holding<float> (), bump[2], M::Sync),
	    base.AddValueListener (rate, M::Holding<double> (), bump[3], M::Sync),
	};
	for (auto* x : u) ASSERT_NE (x, nullptr);
	// each value is now held in an atomic of its type, starting from what it held
	EXPECT_TRUE (flag.getValue ().isBool ());
	EXPECT_FALSE (bool (flag.getValue ()));
	EXPECT_TRUE (count.getValue ().isInt ());
	EXPECT_EQ (int (count.getValue ()), 3);
	EXPECT_EQ (float (gain.getValue ()), 0.25f);
	EXPECT_EQ (double (rate.getValue ()), 48000.0);
	// an int holds whole numbers, a float single precision
	count = 7.9;
	EXPECT_EQ (int (count.getValue ()), 7);
	gain = 0.1;
	EXPECT_EQ (double (gain.getValue ()), double (0.1f));
	// two changes before an update call back once; the same value calls nobody
	flag = true;
	flag = false;
	rate = 96000.0;
	rate = 96000.0;
	for (auto* x : u) x->Update ();
	EXPECT_EQ (flags, 1);
	EXPECT_EQ (counts, 1);
	EXPECT_EQ (gains, 1);
	EXPECT_EQ (rates, 1);
	for (auto* x : u) x->Update ();
	EXPECT_EQ (flags + counts + gains + rates, 4);
	// Both values are already held, 7 included, so nothing is noted and the total stays at 2.
	flag = false;
	count = 7;
	for (auto* x : u) x->Update ();
	EXPECT_EQ (flags + counts, 2);

	// inline: at once; a mode above 2 makes no updater but still moves the
	// value onto an atomic
	int now = 0;
	juce::Value direct (juce::var (1.0));
	EXPECT_EQ (base.AddValueListener (direct, M::Holding<float> (), [&] { ++now; }, M::Inline), nullptr);
	direct = 2.0;
	EXPECT_EQ (now, 1);
	juce::Value none (juce::var (5));
	EXPECT_EQ (base.AddValueListener (none, M::Holding<int> (), [&] { ++now; }, 3), nullptr);
	// The 6 shows that the value now sits on an int although no updater was made, and the counter
	// below shows that its callback is not called.
	none = 6.6;
	EXPECT_EQ (int (none.getValue ()), 6);
	EXPECT_EQ (now, 1);
}

TEST (StripEngine, OversampledRateReachesTheFiltersThroughItsValue)
{
	// the engine's oversampled rate is a plain double value registered with
	// its manager: with the oversampler in, the filters are designed at the
	// new rate, so a high-pass at 1 kHz cuts 100 Hz alike either way
	auto cut = [] (bool hq) {
		Strip s;
		s.set ("FiltersIn", 1.0f);
		s.set_plain ("HighPassFreq", 1000.0f);
		s.set ("HighQuality", hq ? 1.0f : 0.0f);
		// Two seconds, of which the second is measured. The quality is switched after the strip
		// was prepared, so the fade, the silence and the return fall into the first.
		const size_t n = 96000;
		auto x = tone (100.0, n, 0.5);
		auto y = s.run (x, x);
		double a = 0, b = 0;
		for (size_t i = n / 2; i < n; ++i) {
			a += double (y[0][i]) * y[0][i];
			b += double (x[i]) * x[i];
		}
		return 10.0 * std::log10 (a / b);
	};
	const double plain = cut (false);
	const double oversampled = cut (true);
	EXPECT_LT (plain, -20.0);
	// Filters designed for 48 kHz but run at four times that rate would have their corner near 4
	// kHz and cut 100 Hz far more. Agreement within 1 dB rules that out.
	EXPECT_NEAR (oversampled, plain, 1.0);
}

// The detector's levels in logarithms, many at a time, are what the C
// library's logf gives each one to the last bit (or the levels' gains would
// move), over every float from the detector's floor up past full scale and
// the values it never gives (zero, subnormal, negative, infinite, NaN)
// mixed in among them; in blocks of every length, at every offset.
TEST (StripDynamics, LevelLogarithmsAreTheLibrarysToTheLastBit)
{
	auto bits = [] (float f) {
		uint32_t u;
		std::memcpy (&u, &f, sizeof u);
		return u;
	};
	std::vector<float> v;
	// Positive floats sort like their bit patterns, so counting the pattern up goes through them
	// in order. A step of 7 over 30 octaves gives about 36 million values with varied low mantissa
	// bits.
	for (uint32_t u = bits (std::ldexp (1.0f, -24)); u <= bits (64.0f); u += 7) {
		float f;
		std::memcpy (&f, &u, sizeof f);
		v.push_back (f);
	}
	const float odd[] = {1.0f, 0.0f, -0.0f, 1e-40f, -1.0f, std::numeric_limits<float>::infinity (),
	                     std::numeric_limits<float>::quiet_NaN (), std::numeric_limits<float>::min (), 1e30f};
	// Puts the odd values at 3, 1003, 2003 and so on, amid ordinary ones, since a fallback for one
	// element of a vector must not disturb its neighbours.
	for (size_t k = 0; k < std::size (odd); ++k) v.insert (v.begin () + 1000 * k + 3, odd[k]);
	std::vector<float> got = v;
	for (size_t i = 0; i < got.size ();) {
		// Lengths run from 1 to 256 and change as the position moves on, so the blocks start at
		// shifting offsets and leave remainders of every size for the tail handling.
		const int n = int (std::min<size_t> (got.size () - i, 1 + (i / 13) % 256));
		ChanStripsCommonDsp::HalfLogLevels (got.data () + i, n);
		i += size_t (n);
	}
	size_t wrong = 0, first = 0;
	for (size_t i = 0; i < v.size (); ++i) {
		const float want = 0.5f * std::log (v[i]);
		// NaN is compared by kind because its bits may differ; all other results must agree bit
		// for bit, which also tells -0 from 0.
		const bool same = std::isnan (want) ? std::isnan (got[i]) : bits (want) == bits (got[i]);
		// The count goes up on each mismatch, and the index is kept for the first one alone.
		if (!same && wrong++ == 0) first = i;
	}
	EXPECT_EQ (wrong, 0u) << "first at " << v[first] << ": " << got[first] << " against " << 0.5f * std::log (v[first]);
	EXPECT_GT (v.size (), 1000000u);
}

// The laws' exponentials taken inline are the C library's expf to the last
// bit wherever the laws run them (a CPU with AVX2 and FMA), over the floats
// of either sign up to the library's own limits and past them (where it
// takes over itself).
TEST (StripDynamics, InlineExponentialsAreTheLibrarysToTheLastBit)
{
	if (!ChanStripsCommonDsp::LibraryFmaBuilds ())
		GTEST_SKIP () << "this CPU runs the laws' exponentials through std::exp";
	auto bits = [] (float f) {
		uint32_t u;
		std::memcpy (&u, &f, sizeof u);
		return u;
	};
	size_t wrong = 0, tried = 0;
	float first = 0.0f;
	// The single-precision exponential overflows above about 88.7 and reaches 0 below about -104,
	// so going to 120 in both signs passes both limits. The step of 61 gives some 18 million
	// magnitudes.
	for (uint32_t u = 0; u <= bits (120.0f); u += 61)
		for (uint32_t sign : {0u, 0x80000000u}) {
			float x;
			const uint32_t v = u | sign;
			std::memcpy (&x, &v, sizeof x);
			const float want = std::exp (x), got = ChanStripsCommonDsp::ExpFma (x);
			++tried;
			if (bits (want) != bits (got) && wrong++ == 0) first = x;
		}
	for (float x : {0.0f, -0.0f, std::numeric_limits<float>::infinity (), -std::numeric_limits<float>::infinity ()}) {
		++tried;
		if (bits (std::exp (x)) != bits (ChanStripsCommonDsp::ExpFma (x)) && wrong++ == 0) first = x;
	}
	EXPECT_EQ (wrong, 0u) << "of " << tried << ", first at " << first;
	EXPECT_TRUE (std::isnan (ChanStripsCommonDsp::ExpFma (std::numeric_limits<float>::quiet_NaN ())));
}

namespace {

// A processor with a mono main input, a stereo key input and a mono output,
// prepared at 48 kHz with the EQ and filters out.
struct KeyedStrip {
	ChannelStripProcessor p;
	KeyedStrip ()
	{
		juce::AudioProcessor::BusesLayout l;
		l.inputBuses.add (juce::AudioChannelSet::mono ());
		l.inputBuses.add (juce::AudioChannelSet::stereo ());
		l.outputBuses.add (juce::AudioChannelSet::mono ());
		EXPECT_TRUE (p.setBusesLayout (l));
		set ("EqIn", 0.0f);
		set ("FiltersIn", 0.0f);
		set ("DynamicsIn", 0.0f);
		p.prepareToPlay (48000.0, 512);
	}
	void set (const char* id, float normalised) { p.FindParameterByID (id)->setValueNotifyingHost (normalised); }
	void set_plain (const char* id, float v)
	{
		auto* q = p.FindParameterByID (id);
		q->setValueNotifyingHost (q->convertTo0to1 (v));
	}
	// main, key left and key right in; the output channel back
	std::vector<float> run (const std::vector<float>& main, const std::vector<float>& k0, const std::vector<float>& k1)
	{
		// Channel 0 is the main input and 1 and 2 are the key, in the order of the buses. The mono
		// output comes back in channel 0, over the input, so the caller's vectors stay as they
		// were.
		juce::AudioBuffer<float> buf (3, 512);
		juce::MidiBuffer midi;
		std::vector<float> out (main.size ());
		for (size_t s = 0; s < main.size (); s += 512) {
			const int n = int (std::min<size_t> (512, main.size () - s));
			buf.setSize (3, n, false, false, true);
			for (int i = 0; i < n; ++i) {
				buf.setSample (0, i, main[s + size_t (i)]);
				buf.setSample (1, i, k0[s + size_t (i)]);
				buf.setSample (2, i, k1[s + size_t (i)]);
			}
			p.processBlock (buf, midi);
			for (int i = 0; i < n; ++i) out[s + size_t (i)] = buf.getSample (0, i);
		}
		return out;
	}
};

// The floor of 1e-30 turns silence into -300 dB and not minus infinity, so differences between two
// levels stay finite. The start must lie before the end of the signal.
double rms_db (const std::vector<float>& y, size_t from)
{
	double a = 0;
	for (size_t i = from; i < y.size (); ++i) a += double (y[i]) * y[i];
	return 10.0 * std::log10 (std::max (a / double (y.size () - from), 1e-30));
}

} // namespace

// The external key reaches the side chain with the main input's trim and
// polarity, a stereo key is summed into a mono path when listened to, and
// the dynamics are keyed by it rather than by the main input.
TEST (StripEngine, ExternalKeyFeedsTheSideChain)
{
	const size_t n = 24000;
	// Three different frequencies, so the output shows which source it came from.
	const auto main = tone (1000.0, n, 0.1), k0 = tone (300.0, n, 0.2), k1 = tone (3000.0, n, 0.15);
	const std::vector<float> silence (n, 0.0f);
	{
		KeyedStrip s; // listening to the key: both key channels, summed
		s.set ("UseExternalKey", 1.0f);
		s.set ("SidechainListen", 1.0f);
		const auto y = s.run (main, k0, k1);
		// The key channels are added at full level, not averaged.
		for (size_t i = n / 2; i < n; ++i) ASSERT_NEAR (y[i], k0[i] + k1[i], 1e-5) << i;
	}
	{
		KeyedStrip s; // the key follows the input trim and polarity
		s.set ("UseExternalKey", 1.0f);
		s.set ("SidechainListen", 1.0f);
		s.set_plain ("InputTrim", -6.0f);
		s.set ("PhaseInvert", 1.0f);
		const auto y = s.run (main, k0, k1);
		// -6 dB is a factor of 0.501, negative because of the polarity switch. It applies to the
		// key although both controls belong to the main input.
		const float g = -std::pow (10.0f, -6.0f / 20.0f);
		for (size_t i = n / 2; i < n; ++i) ASSERT_NEAR (y[i], g * (k0[i] + k1[i]), 1e-5) << i;
	}
	{
		KeyedStrip s; // without the key switch the side chain is the main input
		s.set ("SidechainListen", 1.0f);
		const auto y = s.run (main, k0, k1);
		for (size_t i = n / 2; i < n; ++i) ASSERT_NEAR (y[i], main[i], 1e-5) << i;
	}
	{
		KeyedStrip s; // oversampled: the key runs through the side chain's own oversampler
		s.set ("HighQuality", 1.0f);
		s.set ("UseExternalKey", 1.0f);
		s.set ("SidechainListen", 1.0f);
		const size_t N = 48000;
		const auto a = tone (300.0, N, 0.2), b = tone (3000.0, N, 0.15), m = tone (1000.0, N, 0.1);
		const auto y = s.run (m, a, b);
		const int d = s.p.GetEngine ()->GetLatencySamples ();
		ASSERT_GT (d, 0);
		// The output is compared with the key d samples earlier. Starting half way keeps the index
		// from going below zero and leaves the oversampler switch behind. The tolerance is wider
		// than above because the signal passes through the oversampling filters.
		for (size_t i = N / 2; i < N; ++i) ASSERT_NEAR (y[i], a[i - size_t (d)] + b[i - size_t (d)], 0.01) << i;
	}
	// Gives the level change of the main signal in dB. Automatic make-up gain is off and the gate
	// has a range of 0, so what remains is the work of the compressor.
	auto compressed = [&] (const std::vector<float>& key0, const std::vector<float>& key1) {
		KeyedStrip s;
		s.set ("UseExternalKey", 1.0f);
		s.set ("DynamicsIn", 1.0f);
		s.set ("CompAutoMakeUp", 0.0f);
		s.set_plain ("CompThreshold", -20.0f);
		s.set_plain ("CompRatio", 100.0f);
		s.set_plain ("GateRange", 0.0f);
		return rms_db (s.run (main, key0, key1), n / 2) - rms_db (main, n / 2);
	};
	// The main tone is the same quiet one in both checks, and just the key differs. A detector
	// that listened to the main input would give equal results.
	EXPECT_LT (compressed (k0, k1), -10.0); // a loud key pulls the quiet input down
	EXPECT_NEAR (compressed (silence, silence), 0.0, 0.1); // a silent key leaves it alone
}
