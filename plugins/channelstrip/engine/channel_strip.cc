/*
 * Turns the strip's parameters into a stereo path of input gain, filters, equaliser, dynamics, pan
 * or width, and output gain. The processor creates the parameters first and then the engine, whose
 * listeners turn changes into ramp targets, dynamics settings or newly designed biquad sections.
 * Those sections are staged into cascades at four positions of the path, one of them on the
 * side-chain, and Process takes them over chunk by chunk. With high quality on, the middle of the
 * path can run oversampled; a change of that rate triggers a redesign, and a hold on the
 * interpolator lasts until it is done.
 */
#include "channel_strip.h"

#include "upgrader.h"

namespace QD = QurnDspLib::QurnDsp;
namespace Qurn = QurnDspLib::Qurn;
namespace QurnDspItp = QurnDspLib::QurnDspItp;
using QurnDspLib::QurnDsp::BiquadCoefficients;
using QurnDspLib::QurnDsp::BiquadFilterSpec;
using QurnDspLib::QurnDspItp::ItpDspValue;
namespace UU = QurnDspLib::Qurn::UpgraderUtils;

// ---- parameter vocabulary ------------------------------------------------------------------

static const char* const parameter_names[49] = {
	"Bypass", "UseExternalKey", "InputTrim", "PhaseInvert", "FiltersIn", "LowPassFreq", "HighPassFreq", "EqIn", "EqE",
	"LowEqBell", "LowEqFreq", "LowEqGain", "LowMidEqFreq", "LowMidEqGain", "LowMidEqQ", "HighMidEqFreq", "HighMidEqGain",
	"HighMidEqQ", "HighEqBell", "HighEqFreq", "HighEqGain", "DynamicsIn", "CompPeak", "CompFastAttack", "CompRatio",
	"CompThreshold", "CompRelease", "CompMix", "CompAutoMakeUp", "CompAutoMakeUpCompensation", "GateExpander",
	"GateFastAttack", "GateHold", "GateThreshold", "GateRange", "GateRelease", "FiltersToInput", "DynamicsPreEq",
	"FiltersToSidechain", "EqToSidechain", "SidechainListen", "FaderLevel", "OutputTrim", "Width", "WidthMode",
	"WidthFreq", "Pan", "Cut2", "HighQuality",
};

// The parameter number indexes the name table directly, so the table's order and the parameter
// values must stay in step. A number outside 0 to 48 gives an empty string.
juce::String ChannelStripParameterName (int p)
{
	return (p >= 0 && p <= 48) ? juce::String (parameter_names[p]) : juce::String ();
}

// Pairs the name from the table with a JUCE version hint. Audio Unit hosts order parameters by
// that hint, so changing it for an existing parameter can disturb saved automation. An
// out-of-range number gives an empty ID with hint 0.
juce::ParameterID ChannelStripParameterInfo (int p)
{
	if (p < 0 || p > 48) return juce::ParameterID (juce::String (), 0);
	int hint = 1;
	switch (p) {
	case FiltersIn: case CompAutoMakeUp: case CompAutoMakeUpCompensation: case WidthMode: case WidthFreq: hint = 4; break;
	case Cut2: hint = 2; break;
	default: break;
	}
	return juce::ParameterID (parameter_names[p], hint);
}

Qurn::PluginVersion::PluginVersion (const juce::String& t) : text (t)
{
	// Splits at the dots, so "2.4" becomes the components 2 and 4.
	for (auto& piece : juce::StringArray::fromTokens (t, ".", "")) components.push_back (piece.getIntValue ());
}

// Takes a snapshot: the sections, the topology flag and the rate are copied into the returned
// function, which can then be evaluated later without touching the provider. A new curve needs a
// new call.
juce::AudioProcessor::CurveData QurnDspLib::QurnDsp::BiquadCurveDataProvider::GetCurveData ()
{
	juce::AudioProcessor::CurveData d;
	const auto xr = GetFrequencyRange (), yr = GetGainRange ();
	d.xRange = juce::Range<float> (xr.first, xr.second);
	d.yRange = juce::Range<float> (yr.first, yr.second);
	std::vector<BiquadCoefficients> list;
	bool parallel = false;
	double fs = 0.0;
	GetCurveBiquads (list, parallel, fs);
	// Written as a negated comparison so that NaN is caught along with zero and negative rates.
	if (!(fs > 0.0)) fs = 44100.0;
	d.curve = [list, parallel, fs] (float f) {
		// Keeps the frequency within 0 and half the rate, where a digital response is defined. At
		// 44100 Hz a request for 30000 Hz is answered with the value at 22050 Hz.
		f = juce::jlimit (0.0f, float (fs * 0.5), f);
		std::vector<double> mags;
		const std::vector<double> freqs {double (f)};
		if (parallel)
			QD::ParallelResponse (list, freqs, &mags, nullptr, fs);
		else
			QD::CascadeResponse (list, freqs, &mags, nullptr, fs);
		return mags.empty () ? 0.0f : float (mags[0]);
	};
	return d;
}

// ---- engine ----------------------------------------------------------------------------------------

ChannelStripDspEngine::ChannelStripDspEngine (ChannelStripProcessor& p)
    : QurnDspLib_QurnDspEngine ("CHANNEL STRIP 2", p, 30000.0), oversampledFs (juce::var (0.0)),
      manager (p, [] (ChannelStripParameter q) { return ChannelStripParameterName (q); }, 1),
      interpolator (*this, 250.0f, 50.0f), routing (this), dynamics (*this),
      pan (*this, 12.0f), width (*this, 12.0f, 0.0),
      meters {QD::MeterValue (QD::MeterValue::Linear), QD::MeterValue (QD::MeterValue::Linear),
              QD::MeterValue (QD::MeterValue::Decibels), QD::MeterValue (QD::MeterValue::Decibels),
              QD::MeterValue (QD::MeterValue::Linear), QD::MeterValue (QD::MeterValue::Linear),
              QD::MeterValue (QD::MeterValue::Decibels), QD::MeterValue (QD::MeterValue::Decibels),
              QD::MeterValue (QD::MeterValue::Linear), QD::MeterValue (QD::MeterValue::Linear)}
{
	std::memset (mainData, 0, sizeof (mainData));
	std::memset (scData, 0, sizeof (scData));
	std::memset (dynData, 0, sizeof (dynData));
	std::memset (cascData, 0, sizeof (cascData));
	std::memset (casc2Data, 0, sizeof (casc2Data));
	// The filters, pan and width take arrays of channel pointers, so each two-channel buffer gets
	// a pointer pair that stays the same from here on.
	for (int c = 0; c < 2; ++c) {
		mainPtr[c] = mainData[c];
		scPtr[c] = scData[c];
		dynPtr[c] = dynData[c];
		cascPtr[c] = cascData[c];
		casc2Ptr[c] = casc2Data[c];
	}
	// All three are built up front, so a change of quality or sample rate only picks one of them
	// and Process allocates none.
	for (int i = 0; i < 3; ++i) oversamplers[i] = std::make_unique<Oversamplers> (i);
	// The rate is a starting value for designs; OnOversampledRateChanged replaces it with the rate
	// in use.
	context = {48000.0, &manager};
	// Each position gets a filter cascade and then an EQ cascade. The section counts follow from
	// the design functions: filters fill sections 0 to 2, the EQ sections 0 to 6. A design with
	// more sections needs a larger count here.
	for (int pos = 0; pos < 4; ++pos) {
		cascades.push_back (std::make_unique<QD::CrossfadeBiquadCascade> (2, 3, nullptr, 2.0f, 12.0f));
		cascades.push_back (std::make_unique<QD::CrossfadeBiquadCascade> (2, 7, nullptr, 2.0f, 12.0f));
	}

	// meter readers
	{
		QD::MeterReaderOptions o;
		QD::SetExpBallisticsPreset (o, 1);
		o.displayMinimum = -66.0f;
		o.displayMaximum = 0.0f;
		o.resetValue = -66.0f;
		o.peakMode = 0;
		const char* names[4] = {"Input", "Input RMS", "Output", "Output RMS"};
		// Each reader watches a left and right pair: reader 1, for example, reads meters 2 and 3.
		// The meter order must keep the pairs adjacent.
		for (int id = 0; id < 4; ++id)
			readers[id] = std::make_unique<QD::ExpBallisticsMeterReader> (
			    juce::Array<QD::MeterValue*> {&meters[id * 2], &meters[id * 2 + 1]}, o, names[id]);
		QD::MeterReaderOptions g;
		QD::SetLinearBallisticsPreset (g, 3);
		g.displayMinimum = -20.0f;
		g.displayMaximum = 0.0f;
		g.risingIsAttack = false;
		g.release = 100.0f;
		readers[4] = std::make_unique<QD::LinearBallisticsMeterReader> (juce::Array<QD::MeterValue*> {&meters[CompGainMeter]}, g, "Comp Gain");
		// The same options object serves both gain readers, so the gate reader keeps the 0 dB top
		// and the release of 100 set for the compressor; only the floor and the sense of attack
		// differ.
		g.displayMinimum = -40.0f;
		g.risingIsAttack = true;
		readers[5] = std::make_unique<QD::LinearBallisticsMeterReader> (juce::Array<QD::MeterValue*> {&meters[GateGainMeter]}, g, "Gate Gain");
	}

	// gain stages
	const char* stage_names[7] = {"InputGain", "MainInputToScGain", "ExKeyToScGain", "DynEnabledGain", "ScOutputGain", "ProcOutputGain", "BypassGain"};
	for (int i = 0; i < 7; ++i) {
		stages[i] = new ItpDspValue<float> (stage_names[i], 0, nullptr, 0.0f, 12.0f);
		RegisterRampedValue (stages[i]);
	}
	// These four gains are advanced by m samples, at the oversampled rate, while the input, key
	// and bypass gains are advanced by n. A gain that moves across the up- or down-sampling must
	// change its membership here too: at a factor of 2, a ramp timed for the wrong rate would last
	// half or twice as long.
	for (auto* v : {stages[MainInputToScGain], stages[DynEnabledGain], stages[ScOutputGain], stages[ProcOutputGain]})
		oversampledValues.push_back (v);
	// The dynamics run between up- and down-sampling, so their ramps need the same rate. They are
	// found among the ramped values registered so far, which is why this comes after the
	// registrations above.
	for (auto& v : rampedValues)
		if (dynamics.Owns (v.get ())) oversampledValues.push_back (v.get ());

	// parameter listeners
	using P = ChannelStripParameter;
	auto& m = manager;
	m.AddParamListener (UseExternalKey, [this] { UpdateSidechainSourceGains (); });
	m.AddParamListener (Width, [this] { width.SetWidth (manager.GetFloat (Width)); });
	m.AddParamListener (Pan, [this] { UpdatePan (); });
	// Trim and polarity feed two gains, because the external key does not pass through the main
	// input stage and has to carry them itself.
	m.AddParamListener (std::vector<P> {InputTrim, PhaseInvert}, [this] {
		UpdateInputGain ();
		UpdateSidechainSourceGains ();
	});
	m.AddParamListener (std::vector<P> {SidechainListen, FaderLevel, OutputTrim, Cut2, Bypass}, [this] { UpdateOutputGains (); });
	// -1 redesigns both filters, 0 the high-pass alone and 5 the low-pass alone. For the EQ calls
	// below, 1 to 4 pick a band from low to high and -1 takes all four.
	m.AddParamListener (FiltersIn, [this] { UpdateFiltersAtAllPositions (-1); });
	m.AddParamListener (LowPassFreq, [this] { UpdateFiltersAtAllPositions (5); });
	m.AddParamListener (HighPassFreq, [this] { UpdateFiltersAtAllPositions (0); });
	m.AddParamListener (std::vector<P> {EqIn, EqE}, [this] { UpdateEqAtAllPositions (-1); });
	m.AddParamListener (std::vector<P> {LowEqBell, LowEqFreq, LowEqGain}, [this] { UpdateEqAtAllPositions (1); });
	m.AddParamListener (std::vector<P> {LowMidEqFreq, LowMidEqGain, LowMidEqQ}, [this] { UpdateEqAtAllPositions (2); });
	m.AddParamListener (std::vector<P> {HighMidEqFreq, HighMidEqGain, HighMidEqQ}, [this] { UpdateEqAtAllPositions (3); });
	m.AddParamListener (std::vector<P> {HighEqBell, HighEqFreq, HighEqGain}, [this] { UpdateEqAtAllPositions (4); });
	m.AddParamListener (DynamicsIn, [this] { stages[DynEnabledGain]->SetTarget (manager.GetBool (DynamicsIn) ? 1.0f : 0.0f); });
	m.AddParamListener (CompPeak, [this] { dynamics.SetPeakMode (manager.GetBool (CompPeak)); });
	m.AddParamListener (CompFastAttack, [this] { UpdateCompFastAttack (); });
	m.AddParamListener (CompRatio, [this] { dynamics.SetRatio (manager.GetFloat (CompRatio)); });
	m.AddParamListener (CompThreshold, [this] { dynamics.SetThreshold (manager.GetFloat (CompThreshold)); });
	m.AddParamListener (CompRelease, [this] { UpdateCompRelease (); });
	m.AddParamListener (CompMix, [this] { dynamics.SetMix (manager.GetFloat (CompMix)); });
	m.AddParamListener (CompAutoMakeUp, [this] { dynamics.SetAutoMakeUp (manager.GetBool (CompAutoMakeUp)); });
	m.AddParamListener (CompAutoMakeUpCompensation, [this] { dynamics.SetMakeUpReference (manager.GetFloat (CompAutoMakeUpCompensation)); });
	m.AddParamListener (GateExpander, [this] { dynamics.SetGateMode (manager.GetBool (GateExpander)); });
	m.AddParamListener (GateFastAttack, [this] { UpdateGateFastAttack (); });
	m.AddParamListener (GateHold, [this] { UpdateGateHold (); });
	m.AddParamListener (GateThreshold, [this] { dynamics.SetGateThreshold (manager.GetFloat (GateThreshold)); });
	m.AddParamListener (GateRange, [this] { dynamics.SetGateRange (manager.GetFloat (GateRange)); });
	m.AddParamListener (GateRelease, [this] { UpdateGateRelease (); });
	m.AddParamListener (FiltersToInput, [this] { routing.SetFiltersToInput (manager.GetBool (FiltersToInput)); });
	m.AddParamListener (DynamicsPreEq, [this] { routing.SetDynamicsPreEq (manager.GetBool (DynamicsPreEq)); });
	m.AddParamListener (FiltersToSidechain, [this] { routing.SetFiltersToSidechain (manager.GetBool (FiltersToSidechain)); });
	m.AddParamListener (EqToSidechain, [this] { routing.SetEqToSidechain (manager.GetBool (EqToSidechain)); });
	m.AddParamListener (HighQuality, [this] { UpdateOversampling (); });
	// Runs when UpdateOversampledRate stores a different rate. It is the link by which a switch of
	// oversampler or a new host rate reaches the filter designs and time constants.
	m.AddValueListener (oversampledFs, Manager::Holding<double> (), [this] { OnOversampledRateChanged (); }, Manager::Default);
	m.AddParamListener (WidthMode, [this] { width.SetMode (int (manager.GetFloat (WidthMode))); });
	m.AddParamListener (WidthFreq, [this] { width.SetFrequency (manager.GetFloat (WidthFreq)); });

	// initial application of the current values
	UpdateInputGain ();
	UpdateSidechainSourceGains ();
	stages[DynEnabledGain]->SetTarget (manager.GetBool (DynamicsIn) ? 1.0f : 0.0f);
	UpdateOutputGains ();
	width.SetWidth (manager.GetFloat (Width));
	width.SetMode (int (manager.GetFloat (WidthMode)));
	width.SetFrequency (manager.GetFloat (WidthFreq));
	UpdatePan ();
	routing.SetRouting (manager.GetBool (DynamicsPreEq), manager.GetBool (FiltersToInput), manager.GetBool (FiltersToSidechain),
	                    manager.GetBool (EqToSidechain));
	dynamics.SetPeakMode (manager.GetBool (CompPeak));
	UpdateCompFastAttack ();
	dynamics.SetRatio (manager.GetFloat (CompRatio));
	dynamics.SetThreshold (manager.GetFloat (CompThreshold));
	UpdateCompRelease ();
	dynamics.SetMix (manager.GetFloat (CompMix));
	dynamics.SetAutoMakeUp (manager.GetBool (CompAutoMakeUp));
	dynamics.SetMakeUpReference (manager.GetFloat (CompAutoMakeUpCompensation));
	dynamics.SetGateMode (manager.GetBool (GateExpander));
	UpdateGateFastAttack ();
	UpdateGateHold ();
	dynamics.SetGateThreshold (manager.GetFloat (GateThreshold));
	dynamics.SetGateRange (manager.GetFloat (GateRange));
	UpdateGateRelease ();
	// Must be set before the next call, since OnProcessingSpecChanged returns at once while it is
	// false. The flag keeps that method from working on values the constructor has not yet
	// applied.
	constructed = true;
	SetProcessingSpec (1, sampleRate);
	// While this is false, Process clears the buffer and returns.
	prepared = false; // no rate from a host yet
}

ChannelStripDspEngine::~ChannelStripDspEngine () = default;

QD::MeterReader* ChannelStripDspEngine::GetMeterReader (int id)
{
	// The unsigned cast lets one comparison reject negative ids as well: -1 becomes a very large
	// number.
	if (unsigned (id) > 5u) return nullptr;
	auto it = readers.find (id);
	return it == readers.end () ? nullptr : it->second.get ();
}

// Tells a ramped value how many samples per second it will be advanced. The list made in the
// constructor decides, and the host rate stands in while no oversampled rate has been stored, as
// during construction.
double ChannelStripDspEngine::GetSampleRateFor (QurnDspItp::ItpValueBase* v)
{
	for (auto* o : oversampledValues)
		if (o == v) return GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate;
	return sampleRate;
}

int ChannelStripDspEngine::GetActiveFactor () const
{
	auto* a = active.load ();
	return a ? a->main.GetFactor () : 1;
}

// Derives the inner rate from the active oversampler, so active must be up to date first: 48000 Hz
// with a factor of 2 gives 96000 Hz. Ramps and cascades are retimed here, while filter designs and
// time constants follow through the listener on oversampledFs. The result says whether the rate
// differs from the one before, and so whether that listener has reason to run.
bool ChannelStripDspEngine::UpdateOversampledRate ()
{
	const double rate = sampleRate * GetActiveFactor ();
	for (auto* v : oversampledValues) v->SetRampTime (rate, -1.0f);
	for (auto& c : cascades) c->SetRate (rate);
	const double previous = GetOversampledFs ();
	oversampledFs = rate;
	return rate != previous;
}

// Picks an oversampler from the host rate: 44100 Hz takes the first, 48000 Hz the second, 96000 Hz
// the third. From 176400 Hz up, or with HighQuality off, the choice is none and the path runs at
// the host rate.
void ChannelStripDspEngine::UpdateOversampling ()
{
	Oversamplers* want = nullptr;
	if (manager.GetBool (HighQuality)) {
		if (sampleRate < 48000.0)
			want = oversamplers[0].get ();
		else if (sampleRate < 88200.0)
			want = oversamplers[1].get ();
		else if (sampleRate < 176400.0)
			want = oversamplers[2].get ();
	}
	// This only asks for the change; Process carries it out once the interpolator reports it. When
	// the request is turned down, the reported latency stays as it is.
	if (!interpolator.Request (want)) return;
	SetLatencySamples (want ? want->main.GetIntegerLatency () : 0);
}

void ChannelStripDspEngine::OnProcessingSpecChanged ()
{
	if (!constructed) return;
	// Uses the oversampler that is active now with the new host rate. If UpdateOversampling below
	// then asks for another one, Process recomputes the rate when it switches.
	UpdateOversampledRate ();
	interpolator.SetSampleRate (sampleRate);
	UpdateOversampling ();
	// Width and the RMS detectors work on samples outside the oversampled part, so they get the
	// host rate.
	width.SetSampleRate (sampleRate);
	inputRms.SetSampleRate (float (sampleRate));
	outputRms.SetSampleRate (float (sampleRate));
	const int r = MaxMeterRefreshRate (50, 0.75);
	for (auto& kv : readers) kv.second->SetRefreshRate (r);
	// With a mono layout, the right-hand meters have no signal and are marked inactive.
	meters[InputPeakR].active = GetMainInputChannelCount (0) > 1;
	meters[InputRmsR].active = GetMainInputChannelCount (0) > 1;
	meters[OutputPeakR].active = GetMainOutputChannelCount (0) > 1;
	meters[OutputRmsR].active = GetMainOutputChannelCount (0) > 1;
	Reset ();
}

// Clears running signal history without touching parameter values. Process passes keepDelay as
// true on entering bypass, because the dry delay then carries the audible signal and emptying it
// would cut a gap as long as the latency.
void ChannelStripDspEngine::Reset (bool keepDelay)
{
	for (int pos = 1; pos < 4; ++pos) {
		GetCascade (pos, false).ClearState ();
		GetCascade (pos, true).ClearState ();
	}
	dynamics.Reset ();
	width.Reset ();
	if (auto* a = active.load ()) a->Reset ();
	if (!keepDelay) dryDelay.Clear ();
	inputRms.Restart ();
	outputRms.Restart ();
	for (auto& mv : meters) mv.Clear ();
}

// ---- parameter updates -------------------------------------------------------------------------

void ChannelStripDspEngine::UpdateInputGain ()
{
	// Converts decibels to a linear factor: 6 dB gives about 1.995, and with the polarity inverted
	// about -1.995.
	float g = std::pow (10.0f, 0.05f * manager.GetFloat (InputTrim));
	if (manager.GetBool (PhaseInvert)) g = -g;
	stages[InputGain]->SetTarget (g);
}

// With the external key off, the gains are 1 for the main signal and 0 for the key. With it on,
// they are 0 and the trim factor. The main gain carries no trim, since that signal has already
// been through the input stage and would get it twice.
void ChannelStripDspEngine::UpdateSidechainSourceGains ()
{
	const float k = manager.GetBool (UseExternalKey) ? 1.0f : 0.0f;
	float t = std::pow (10.0f, 0.05f * manager.GetFloat (InputTrim));
	if (manager.GetBool (PhaseInvert)) t = -t;
	stages[MainInputToScGain]->SetTarget (1.0f - k);
	stages[ExKeyToScGain]->SetTarget (k * t);
}

// Splits one output level over three ramps. With g = 0.5, normal processing gives side-chain 0,
// processed 0.5, bypass 0; listening moves the 0.5 to the side-chain gain; bypass sets both to 0
// and its own gain to 1. Changing the parameters therefore crossfades between the three sources.
void ChannelStripDspEngine::UpdateOutputGains ()
{
	float g = ::QurnDsp::DbToGain (false, manager.GetFloat (FaderLevel));
	if (manager.GetBool (Cut2) || g == 0.0f)
		g = 0.0f;
	else
		g *= std::pow (10.0f, 0.05f * manager.GetFloat (OutputTrim));
	const float l = manager.GetBool (SidechainListen) ? 1.0f : 0.0f;
	const float y = manager.GetBool (Bypass) ? 1.0f : 0.0f;
	stages[ScOutputGain]->SetTarget (l * g * (1.0f - y));
	stages[ProcOutputGain]->SetTarget ((1.0f - l) * g * (1.0f - y));
	stages[BypassGain]->SetTarget (y);
}

// Both stages get the position because Process uses one or the other: pan for mono into stereo,
// width for stereo into stereo.
void ChannelStripDspEngine::UpdatePan ()
{
	const float p = manager.GetFloat (Pan);
	pan.SetPan (p);
	width.SetPan (p);
}

// This and the next four methods turn times into settings for the rate at which the dynamics run,
// so they are called again whenever that rate changes. Before any oversampled rate is stored, the
// host rate is used.
void ChannelStripDspEngine::UpdateCompFastAttack () { dynamics.SetFastAttack (manager.GetBool (CompFastAttack), GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate); }
void ChannelStripDspEngine::UpdateCompRelease () { dynamics.SetRelease (manager.GetFloat (CompRelease), GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate); }
void ChannelStripDspEngine::UpdateGateFastAttack () { dynamics.SetGateFastAttack (manager.GetBool (GateFastAttack), GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate); }
void ChannelStripDspEngine::UpdateGateHold () { dynamics.SetGateHold (manager.GetFloat (GateHold), GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate); }
void ChannelStripDspEngine::UpdateGateRelease () { dynamics.SetGateRelease (manager.GetFloat (GateRelease), GetOversampledFs () > 0 ? GetOversampledFs () : sampleRate); }

void ChannelStripDspEngine::OnOversampledRateChanged ()
{
	// Must come first, because the filter and EQ designs below read their rate from context.
	context.rate = GetOversampledFs ();
	UpdateFiltersAtAllPositions (-1);
	UpdateEqAtAllPositions (-1);
	UpdateCompFastAttack ();
	UpdateCompRelease ();
	UpdateGateFastAttack ();
	UpdateGateHold ();
	UpdateGateRelease ();
	// Comes last, so the hold set by Process at the switch stays in place until the filters and
	// time constants match the new rate.
	interpolator.hold.store (false);
}

// ---- section design -------------------------------------------------------------------------------

namespace {

// The spec is taken by value, so sanitising alters only the local copy. Serves the high-pass and
// low-pass sections, designed at the rate the spec carries.
BiquadCoefficients design_plain (BiquadFilterSpec s)
{
	QD::SanitiseSpec (s);
	BiquadCoefficients c;
	QD::DesignBiquad (s, s.rate, c);
	return c;
}

// Serves the bell bands. It goes through the oversampled-prototype design instead of the direct
// one, with the target rate still carried in the spec.
BiquadCoefficients design_peak (BiquadFilterSpec s)
{
	QD::SanitiseSpec (s);
	BiquadCoefficients c;
	QD::DesignOversampledPrototypeBiquad (s, c, 1536000.0, 1.0);
	return c;
}

// Pulls the looked-up Q slightly towards 1.5, the value the formula leaves unchanged: 0.5 becomes
// about 0.567 and 2.5 about 2.433.
double q_law (int kind, bool eqE, float gain, float qknob)
{
	return 0.93333333333 * UU::LegacyGridValue (kind, eqE, gain, qknob) + 0.1;
}

} // namespace

void ChannelStripDspEngine::DesignFilterSections (const DesignContext& ctx, int which, SectionMap& map, bool enabled)
{
	Manager& m = *ctx.manager;
	const bool eqE = m.GetBool (EqE);
	if (which == 0) {
		// The default coefficients go in first, so both sections are marked as set even when the
		// filter is off. Without that, StageMap would pass over them and the cascade would keep
		// the earlier filter.
		map.Put (0, BiquadCoefficients ());
		map.Put (1, BiquadCoefficients ());
		const float hp = m.GetFloat (HighPassFreq);
		// The bottom of the range, 20 Hz, means off, matching the "OUT" text of the parameter.
		// Above it the high-pass takes two sections with the same frequency.
		if (enabled && hp > 20.0f) {
			const double f = UU::LegacyTableValue (6, eqE, hp);
			map.Put (0, design_plain ({ctx.rate, 12, f, 0.0, 1.0}));
			map.Put (1, design_plain ({ctx.rate, 10, f, 0.0, 0.0}));
		}
	} else if (which == 5) {
		map.Put (2, BiquadCoefficients ());
		const float lp = m.GetFloat (LowPassFreq);
		// Here the top of the range, 35 kHz, means off. The parameter is in kHz and the table in
		// Hz, so 12 becomes 12000.
		if (enabled && lp < 35.0f) {
			const double f = UU::LegacyTableValue (7, eqE, lp * 1000.0f);
			map.Put (2, design_plain ({ctx.rate, 9, f, 0.0, double (0.707f)}));
		}
	}
}

// The bands share one cascade: sections 0 to 2 belong to the low band, 3 to low-mid, 4 to
// high-mid, 5 and 6 to high. Each band writes its own sections only, so one band can be redesigned
// without disturbing the rest.
void ChannelStripDspEngine::DesignEqBandSections (const DesignContext& ctx, unsigned band, SectionMap& map, bool enabled)
{
	Manager& m = *ctx.manager;
	const bool eqE = m.GetBool (EqE);
	switch (band) {
	case 1: {
		// A shelf uses all three sections and a bell only the first. Filling all of them with
		// defaults first removes the remains of a shelf when the band changes to a bell.
		for (int i = 0; i < 3; ++i) map.Put (i, BiquadCoefficients ());
		if (!enabled) break;
		const float f = m.GetFloat (LowEqFreq), g = m.GetFloat (LowEqGain);
		if (m.GetBool (LowEqBell)) {
			// The low and high bands have no Q parameter, so their bells enter the Q law with a
			// knob value of 1.
			map.Put (0, design_peak ({ctx.rate, 1, UU::LegacyTableValue (5, eqE, f), UU::LegacyGainValue (5, eqE, g), q_law (5, eqE, g, 1.0f)}));
		} else {
			BiquadFilterSpec specs[3];
			BiquadCoefficients out[3];
			QD::LowShelfModel (eqE, specs, out, f, g, ctx.rate);
			for (int i = 0; i < 3; ++i) map.Put (i, out[i]);
		}
		break;
	}
	case 2:
	case 3: {
		// The section follows the band's place in the cascade, while the table kind below is
		// numbered differently: band 2 uses kind 2, but band 3 uses kind 1.
		const int section = band == 2 ? 3 : 4;
		map.Put (section, BiquadCoefficients ());
		if (!enabled) break;
		const int kind = band == 2 ? 2 : 1;
		// The mid frequencies are kept in kHz, so 0.8 becomes 800 Hz; the low band's parameter is
		// already in Hz.
		const float f = m.GetFloat (band == 2 ? LowMidEqFreq : HighMidEqFreq) * 1000.0f;
		const float g = m.GetFloat (band == 2 ? LowMidEqGain : HighMidEqGain);
		const float q = m.GetFloat (band == 2 ? LowMidEqQ : HighMidEqQ);
		map.Put (section, design_peak ({ctx.rate, 1, UU::LegacyTableValue (kind, eqE, f), UU::LegacyGainValue (kind, eqE, g), q_law (kind, eqE, g, q)}));
		break;
	}
	case 4: {
		map.Put (5, BiquadCoefficients ());
		map.Put (6, BiquadCoefficients ());
		if (!enabled) break;
		const float f = m.GetFloat (HighEqFreq) * 1000.0f, g = m.GetFloat (HighEqGain);
		if (m.GetBool (HighEqBell)) {
			map.Put (5, design_peak ({ctx.rate, 1, UU::LegacyTableValue (4, eqE, f), UU::LegacyGainValue (4, eqE, g), q_law (4, eqE, g, 1.0f)}));
		} else {
			BiquadFilterSpec specs[2];
			BiquadCoefficients out[2];
			QD::HighShelfModel (eqE, specs, out, f, g, ctx.rate);
			map.Put (5, out[0]);
			map.Put (6, out[1]);
		}
		break;
	}
	default: break;
	}
}

// Passes on only the sections the design has set, so the others keep running unchanged. Going up
// to 7 also works for the three-section filter cascade, because filter maps set nothing beyond
// section 2. Staged sections are picked up at the HandOver calls in Process.
void ChannelStripDspEngine::StageMap (QD::CrossfadeBiquadCascade& cascade, const SectionMap& map)
{
	for (int i = 0; i < 7; ++i)
		if (map.set[i]) cascade.StageSection (i, map.c[i]);
}

// Each position has its own cascade, and a position that the routing does not use is staged with
// default coefficients. Moving the filters is thus a matter of calling this for the positions
// concerned, which stages them out at one place and in at another.
void ChannelStripDspEngine::OnFiltersRoutingChanged (int position, int which)
{
	if (position < 0 || position > 3) return;
	auto& cascade = GetCascade (position, false);
	const bool enabled = manager.GetBool (FiltersIn) && routing.IsFiltersAt (position);
	if (which == -1 || which == 0) {
		SectionMap map;
		DesignFilterSections (context, 0, map, enabled);
		StageMap (cascade, map);
	}
	if (which == -1 || which == 5) {
		SectionMap map;
		DesignFilterSections (context, 5, map, enabled);
		StageMap (cascade, map);
	}
	TriggerCurveUpdate ();
}

// The EQ counterpart of OnFiltersRoutingChanged. Each band gets a fresh map, so StageMap sees the
// sections of that band alone.
void ChannelStripDspEngine::OnEqRoutingChanged (int position, int band)
{
	if (position < 0 || position > 3) return;
	auto& cascade = GetCascade (position, true);
	const bool enabled = manager.GetBool (EqIn) && routing.IsEqAt (position);
	for (int b = 1; b <= 4; ++b)
		if (band == -1 || band == b) {
			SectionMap map;
			DesignEqBandSections (context, unsigned (b), map, enabled);
			StageMap (cascade, map);
		}
	TriggerCurveUpdate ();
}

// Designs the displayed response from scratch instead of reading the running cascades. It uses the
// requested oversampler, so the curve can already show the coming rate before Process has
// switched. Where the sections sit in the path plays no part: filters and EQ are listed as one
// series.
void ChannelStripDspEngine::GetCurveBiquads (std::vector<BiquadCoefficients>& list, bool& parallel, double& rate)
{
	list.clear ();
	auto* requested = dynamic_cast<Oversamplers*> (interpolator.GetRequested ());
	rate = sampleRate * (requested ? requested->main.GetFactor () : 1);
	const DesignContext ctx {rate, &manager};
	if (manager.GetBool (FiltersIn)) {
		SectionMap map;
		DesignFilterSections (ctx, 0, map, true);
		DesignFilterSections (ctx, 5, map, true);
		for (int i = 0; i < 7; ++i)
			if (map.set[i]) list.push_back (map.c[i]);
	}
	if (manager.GetBool (EqIn)) {
		SectionMap map;
		for (unsigned b = 1; b <= 4; ++b) DesignEqBandSections (ctx, b, map, true);
		for (int i = 0; i < 7; ++i)
			if (map.set[i]) list.push_back (map.c[i]);
	}
	parallel = false;
}

// ---- block processing ----------------------------------------------------------------------------------

void ChannelStripDspEngine::RunCascades (int position, float* const* sig, int channels, int m)
{
	auto& f = GetCascade (position, false);
	auto& e = GetCascade (position, true);
	const bool fa = f.IsActive (), ea = e.IsActive ();
	// With both cascades idle the signal is left untouched, which also saves the conversion to
	// double and back.
	if (!(fa || ea) || channels <= 0 || m <= 0) return;
	for (int c = 0; c < channels; ++c)
		for (int i = 0; i < m; ++i) cascData[c][i] = sig[c][i];
	// Filters always come before the EQ at the same position. Both work on the double-precision
	// copy in cascData, so rounding to float happens once, after the second.
	if (fa) f.Process (cascPtr, casc2Ptr, dscratch, channels, m);
	if (ea) e.Process (cascPtr, casc2Ptr, dscratch, channels, m);
	for (int c = 0; c < channels; ++c)
		for (int i = 0; i < m; ++i) sig[c][i] = float (cascData[c][i]);
}

void ChannelStripDspEngine::DelayInput (float* const* ch, int offset, int channels, int n)
{
	float* p[2] = {nullptr, nullptr};
	for (int c = 0; c < channels && c < 2; ++c) p[c] = ch[c] + offset;
	// With no channels the position still advances, wrapped to the delay length: from 50, with a
	// delay of 60 and 64 samples, it lands on 54. The lower limit of 1 avoids a division by zero
	// when the delay is 0.
	if (channels <= 0) {
		// only the write position moves
		dryDelay.write = (dryDelay.write + n) % std::max (1, dryDelay.GetDelay ());
		return;
	}
	dryDelay.Process (p, std::min (channels, 2), n);
}

// Handles one host block in place. Pending oversampler changes and the bypass state are settled
// once for the block; the audio then goes through the numbered steps in chunks. Main inputs occupy
// the first buffer channels and key inputs follow them, so the key must be read before the output
// for that chunk is written.
void ChannelStripDspEngine::Process (juce::AudioBuffer<float>& buffer)
{
	const int numSamples = buffer.getNumSamples ();
	if (!prepared) {
		if (!buffer.hasBeenCleared ()) buffer.clear ();
		return;
	}
	const int mainIn = std::min (2, GetMainInputChannelCount (0));
	const int key = std::min (2, GetMainInputChannelCount (1));
	const int mainOut = std::min (2, GetMainOutputChannelCount (0));
	const bool monoToStereo = mainIn == 1 && mainOut == 2;
	const int scMin = std::min (key, mainIn), scMax = std::max (key, mainIn);
	const int keyOrMain = key > 0 ? key : mainIn;
	float* const* io = buffer.getArrayOfWritePointers ();
	const int bufChannels = buffer.getNumChannels ();
	// Channels are addressed by these counts below, so a buffer with fewer channels is returned as
	// it came.
	if (mainIn > bufChannels || mainOut > bufChannels || mainIn + key > bufChannels) return;

	manager.UpdateNonRealtimeListeners ();

	// A true result means the interpolator has changed its current oversampler, and everything
	// that depends on the factor has to follow before any audio is processed.
	if (interpolator.Update (numSamples)) {
		auto* now = dynamic_cast<Oversamplers*> (interpolator.GetCurrent ());
		if (now) {
			const int d = now->main.GetIntegerLatency ();
			// The dry signal must lag by the same number of samples as the oversampled path, or
			// bypass crossfades would comb-filter. Old contents do not fit a new length and are
			// cleared.
			if (d != dryDelay.GetDelay ()) {
				dryDelay.SetDelay (d);
				dryDelay.Clear ();
			}
		} else
			dryDelay.Clear ();
		// Stored before UpdateOversampledRate, which reads the factor through it.
		active.store (now);
		// Set before the rate is stored, because the rate listener is what lifts it; setting it
		// afterwards could overwrite that release. If the rate has not changed, the listener has
		// nothing to react to, so the hold is lifted here.
		interpolator.hold.store (true);
		if (!UpdateOversampledRate ()) interpolator.hold.store (false);
	}
	Oversamplers* os = active.load ();
	const int F = os ? os->main.GetFactor () : 1;
	auto& osGain = interpolator.GetChangeGain ();

	auto& bypass = *stages[BypassGain];
	bool dryMix = false;
	// Fully bypassed: the processing state is reset once on entry and the main loop is skipped.
	// The input is still delayed when an oversampler is active, so the timing matches the latency
	// reported to the host.
	if (bypass.IsFullyAt (1.0f)) {
		if (state.load () != Bypassed) {
			Reset (true);
			state.store (Bypassed);
		}
		if (os && numSamples > 0) DelayInput (io, 0, mainIn, numSamples);
		// Applies the interpolator's change gain here too, so a switch of oversampler is covered
		// in bypass. A block of 200 samples goes through as 64, 64, 64 and 8.
		if (!osGain.IsFullyAt (1.0f))
			for (int s = 0; s < numSamples; s += 64)
				interpolator.ApplyGain (io, s, mainIn, std::min (64, numSamples - s), ramp1);
		if (monoToStereo && numSamples > 0) juce::FloatVectorOperations::copy (io[1], io[0], numSamples);
		return;
	}
	// The delay is not fed while the strip runs without a dry mix, so samples left from the last
	// bypass are dropped. Otherwise they would sound at the start of the next one.
	if (bypass.IsFullyAt (0.0f)) {
		if (state.load () != Processing) {
			state.store (Processing);
			if (os) dryDelay.Clear ();
		}
	} else {
		state.store (CrossFading);
		dryMix = true;
	}
	if (numSamples == 0) return;

	// The scratch buffers are reused for each chunk, and changes handed to the cascades take
	// effect at chunk boundaries.
	for (int s = 0; s < numSamples; s += 64) {
		const int n = std::min (64, numSamples - s);
		// 1. input stage
		stages[InputGain]->Advance (true, n, ramp1);
		// The RMS detectors only run while their meters are read.
		const bool inRms = readers[1]->HasListeners ();
		// Starts from an empty detector when someone begins to read the meter, since its history
		// stops at the last time it was read.
		if (inRms && !inputRmsRunning) inputRms.Restart ();
		inputRmsRunning = inRms;
		for (int c = 0; c < mainIn; ++c) {
			juce::FloatVectorOperations::multiply (mainData[c], io[c] + s, ramp1, n);
			QD::MeterValue::AccumulatePeak (mainData[c], n, meters[InputPeakL + c]);
			if (inRms) {
				inputRms.Process (mainData[c], n, c);
				meters[InputRmsL + c].UpdateMax (inputRms.ReadDecibels (c));
			}
		}
		// 2. up-sampling
		float* sig[2] = {mainData[0], mainData[1]};
		// From here n counts host samples and m samples at the inner rate: 64 with a factor of 2
		// gives 128. With an oversampler active, sig points into its buffer; otherwise it stays on
		// mainData. Without input channels m is still scaled, so the ramps below keep their
		// timing.
		int m = n;
		if (os && mainIn > 0) {
			auto up = os->main.ProcessSamplesUp (juce::dsp::AudioBlock<const float> (mainPtr, size_t (mainIn), size_t (n)));
			for (int c = 0; c < mainIn; ++c) sig[c] = up.getChannelPointer (size_t (c));
			m = int (up.getNumSamples ());
		} else
			m = n * (os ? F : 1);
		// 3. position 0
		GetCascade (0, false).HandOver ();
		// Takes over staged sections before RunCascades asks whether the cascades are active. The
		// call is made for unused positions as well, so newly staged sections can bring an idle
		// cascade to life.
		GetCascade (0, true).HandOver ();
		RunCascades (0, sig, mainIn, m);
		// 4./5. side-chain source
		GetCascade (1, false).HandOver ();
		GetCascade (1, true).HandOver ();
		auto& mainToSc = *stages[MainInputToScGain];
		auto& keyToSc = *stages[ExKeyToScGain];
		// 0 is the main signal alone, 1 the key alone, 2 a mix. Mode 2 covers the time when the
		// gains are ramping from one source to the other.
		int8_t mode = 2;
		if (mainToSc.IsFullyAt (0.0f))
			mode = 1;
		else if (keyToSc.IsFullyAt (0.0f) && mainToSc.IsFullyAt (1.0f))
			mode = 0;
		if (mode != previousScMode) {
			// The side-chain up-sampler is not run in mode 0. Resetting it on the way in keeps old
			// key samples from reappearing when the key returns.
			if (mode == 0 && os) os->sidechain.Reset ();
			previousScMode = mode;
		}
		// 6. side-chain signal
		float* sc[2] = {scData[0], scData[1]};
		int scCh = mainIn;
		if (mode == 0) {
			// Copies instead of sharing the pointer, because the position 1 cascades filter the
			// side-chain in place and would otherwise alter the main signal too.
			for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::copy (scData[c], sig[c], m);
		} else {
			// The key gain is applied at the host rate, ahead of up-sampling, hence n here. With
			// an oversampler active, sc then points into its buffer. Without key channels, the
			// side-chain is silence with as many channels as the main input.
			if (key > 0) {
				keyToSc.Advance (true, n, ramp1);
				for (int c = 0; c < key; ++c) juce::FloatVectorOperations::multiply (scData[c], io[mainIn + c] + s, ramp1, n);
				if (os) {
					auto up = os->sidechain.ProcessSamplesUp (juce::dsp::AudioBlock<const float> (scPtr, size_t (key), size_t (n)));
					for (int c = 0; c < key; ++c) sc[c] = up.getChannelPointer (size_t (c));
				}
			} else
				for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::clear (sc[c], m);
			if (mode == 2) {
				mainToSc.Advance (true, m, ramp2);
				// Channels present in both sources are added; those only the main input has are
				// overwritten with it. A mono key with a stereo main gives a mixed first channel,
				// a second channel of main signal alone, and scCh of 2.
				for (int c = 0; c < scMin; ++c) juce::FloatVectorOperations::addWithMultiply (sc[c], sig[c], ramp2, m);
				for (int c = scMin; c < mainIn; ++c) juce::FloatVectorOperations::multiply (sc[c], sig[c], ramp2, m);
				scCh = scMax;
			} else
				scCh = keyOrMain;
		}
		RunCascades (1, sc, scCh, m);
		// 7. position 2
		GetCascade (2, false).HandOver ();
		GetCascade (2, true).HandOver ();
		RunCascades (2, sig, mainIn, m);
		// 8. dynamics
		float compMin = 1.0f, gateMin = 1.0f;
		// Off, on and in between take separate routes. When off, the detectors and gains are reset
		// once, so the dynamics start fresh when switched on again. compMin and gateMin then stay
		// at 1, which the meters take as no reduction.
		auto& dynGain = *stages[DynEnabledGain];
		if (dynGain.IsFullyAt (0.0f)) {
			if (dynamicsMode != 0) dynamics.Reset ();
			dynamicsMode = 0;
		} else if (dynGain.IsFullyAt (1.0f)) {
			dynamics.Process (sig, sig, mainIn, sc, scCh, m, compMin, gateMin);
			dynamicsMode = 1;
		} else {
			// Writes to a separate buffer so the unprocessed signal stays available for the blend:
			// with a ramp value of 0.25 the result is a quarter processed and three quarters dry.
			dynamics.Process (sig, dynPtr, mainIn, sc, scCh, m, compMin, gateMin);
			dynGain.Advance (true, m, ramp1);
			for (int i = 0; i < m; ++i) ramp2[i] = 1.0f - ramp1[i];
			for (int c = 0; c < mainIn; ++c) {
				juce::FloatVectorOperations::multiply (dynData[c], ramp1, m);
				juce::FloatVectorOperations::multiply (sig[c], ramp2, m);
				juce::FloatVectorOperations::add (sig[c], dynData[c], m);
			}
			dynamicsMode = 2;
		}
		meters[CompGainMeter].UpdateMin (compMin);
		meters[GateGainMeter].UpdateMin (gateMin);
		// 9. position 3
		GetCascade (3, false).HandOver ();
		GetCascade (3, true).HandOver ();
		RunCascades (3, sig, mainIn, m);
		// 10. processed output
		auto& proc = *stages[ProcOutputGain];
		// At zero gain the buffer has to be cleared, not merely skipped, because the listen signal
		// is added into it and the down-sampler reads it next.
		if (proc.IsFullyAt (0.0f)) {
			for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::clear (sig[c], m);
			proc.Advance (true, m);
		} else {
			proc.Advance (true, m, ramp1);
			for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::multiply (sig[c], ramp1, m);
		}
		// 11. side-chain listen
		auto& listen = *stages[ScOutputGain];
		if (!listen.IsFullyAt (0.0f)) {
			listen.Advance (true, m, ramp1);
			// Fits the side-chain's channel count to the main one. A mono side-chain goes to both
			// channels; a stereo one on a mono strip is summed without halving, so 0.5 and 0.5
			// give 1.0. Working on sc in place is possible because the dynamics have already read
			// it.
			if (scCh == mainIn) {
				for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::addWithMultiply (sig[c], sc[c], ramp1, m);
			} else if (scCh == 1) {
				juce::FloatVectorOperations::multiply (sc[0], ramp1, m);
				for (int c = 0; c < mainIn; ++c) juce::FloatVectorOperations::add (sig[c], sc[0], m);
			} else if (mainIn == 1) {
				for (int c = 1; c < scCh; ++c) juce::FloatVectorOperations::add (sc[0], sc[c], m);
				juce::FloatVectorOperations::addWithMultiply (sig[0], sc[0], ramp1, m);
			}
		}
		// 12. down-sampling
		if (os && mainIn > 0) {
			juce::dsp::AudioBlock<float> down (mainPtr, size_t (mainIn), size_t (n));
			os->main.processSamplesDown (down);
		}
		// 13. stereo stage
		float* out[2] = {mainData[0], mainData[1]};
		// The side-chain buffers are finished with and serve as stereo output. A mono output skips
		// this stage and is taken from mainData as it is.
		if (mainOut == 2 && mainIn == 1) {
			pan.Process (mainData[0], scPtr, n, ramp1);
			out[0] = scData[0];
			out[1] = scData[1];
		} else if (mainOut == 2) {
			// Lends width the dynamics and cascade buffers as working space; their contents are no
			// longer needed in this chunk.
			float* fs[4] = {dynData[0], dynData[1], ramp1, ramp2};
			double* ds[4] = {cascData[0], cascData[1], casc2Data[0], casc2Data[1]};
			width.Process (mainPtr, scPtr, n, fs, ds);
			out[0] = scData[0];
			out[1] = scData[1];
		}
		// 14. dry mix
		if (dryMix) {
			if (os) DelayInput (io, s, mainIn, n);
			bypass.Advance (true, n, ramp2);
			if (monoToStereo) {
				juce::FloatVectorOperations::addWithMultiply (out[0], io[0] + s, ramp2, n);
				juce::FloatVectorOperations::addWithMultiply (out[1], io[0] + s, ramp2, n);
			} else
				for (int c = 0; c < mainOut && c < mainIn; ++c) juce::FloatVectorOperations::addWithMultiply (out[c], io[c] + s, ramp2, n);
		} else
			bypass.Advance (true, n);
		// 15. write back
		interpolator.CopyWithGain (out, 0, io, s, mainOut, n, ramp1);
		// 16. output meters
		const bool outRms = readers[3]->HasListeners ();
		if (outRms && !outputRmsRunning) outputRms.Restart ();
		outputRmsRunning = outRms;
		for (int c = 0; c < mainOut; ++c) {
			// Reads the host buffer after the write back, so the meters include the dry mix and
			// the interpolator's change gain.
			QD::MeterValue::AccumulatePeak (io[c] + s, n, meters[OutputPeakL + c]);
			if (outRms) {
				outputRms.Process (io[c] + s, n, c);
				meters[OutputRmsL + c].UpdateMax (outputRms.ReadDecibels (c));
			}
		}
	}
}

// ---- processor --------------------------------------------------------------------------------------------

namespace {

using namespace QurnDspLib::Qurn;
using Cat = juce::AudioProcessorParameter::Category;
constexpr Cat generic = juce::AudioProcessorParameter::genericParameter;

// A maxLen of 0 or less means no limit, as in the other text functions here.
juce::String fixed_text (float v, int d, int maxLen)
{
	const juce::String s (double (v), d);
	return maxLen > 0 ? s.substring (0, maxLen) : s;
}

// Shows a word in place of the number at one exact value, such as "OUT" at 35. The exact
// comparison suits markers that are range end points; a value just beside one is shown as a
// number.
std::function<juce::String (float, int)> marker_text (float marker, juce::String word, int decimals)
{
	return [marker, word, decimals] (float v, int n) {
		if (v == marker) return n > 0 ? word.substring (0, n) : word;
		return fixed_text (v, decimals, n);
	};
}

// The inverse of marker_text: the word gives back the marker value and other text is read as a
// number, which JUCE takes as 0 when there are no digits.
std::function<float (const juce::String&)> marker_parse (float marker, juce::String word, bool ignoreCase)
{
	return [marker, word, ignoreCase] (const juce::String& t) {
		if (ignoreCase ? t.equalsIgnoreCase (word) : t == word) return marker;
		return t.getFloatValue ();
	};
}

// Examples: 4 reads "4.0", 25.4 reads "25" and the top value 100 reads "INF".
juce::String ratio_text (float v, int n)
{
	juce::String s;
	if (v == 100.0f)
		s = "INF";
	else if (v < 20.0f)
		s = juce::String (double (v), 1);
	else
		s = juce::String (juce::roundToInt (v));
	return n > 0 ? s.substring (0, n) : s;
}

// Two decimals below one second and one from there up: 0.25 reads "0.25", 1.5 reads "1.5".
juce::String time_text (float v, int n)
{
	const juce::String s (double (v), v < 1.0f ? 2 : 1);
	return n > 0 ? s.substring (0, n) : s;
}

// Display settings handed to a new parameter. A null on text means the parameter keeps the state
// texts it was created with, and off is then not looked at.
struct Prep {
	int kind;
	int led;
	juce::StringArray names;
	const char* on = nullptr;
	const char* off = nullptr;
};

} // namespace

ChannelStripProcessor::ChannelStripProcessor ()
    : Qurn::AudioProcessor (BusesProperties ()
                                .withInput ("Input", juce::AudioChannelSet::stereo (), true)
                                .withInput ("Dyn Key Input", juce::AudioChannelSet::stereo (), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo (), true),
                            {}, "Bypass", {})
{
	// All parameters are created before the engine, because the engine's constructor reads their
	// values and attaches listeners to them.
	CreateAndAddAutomatedParameters (PluginVersion ("1.0"));
	CreateAndAddAutomatedParameters (PluginVersion ("2.4"));
	ParameterDefaultValueHelper defaults;
	auto* hq = new AssignerAudioParameterBool (ChannelStripParameterInfo (HighQuality), "HQ",
	                                           defaults.GetDefaultValue (ChannelStripParameterInfo (HighQuality), 0.0f) >= 0.5f,
	                                           juce::String (), BoolToText (), TextToBool ());
	hq->SetControlKind (1, true);
	hq->SetNames (juce::StringArray ("HQ Mode"), true);
	hq->SetLedColour (LedColourType (10), true);
	AddParameter (hq, false);
	engine = std::make_unique<ChannelStripDspEngine> (*this);
	RegisterCurveDataProvider (0, engine.get ());
	FinaliseParameters ();
}

ChannelStripProcessor::~ChannelStripProcessor ()
{
	// The engine was built on a reference to this processor and provides its curve, so it is taken
	// down first, while the rest of the processor still exists.
	engine.reset ();
}

// Creates the parameters that belong to one version of the set; a version that matches neither
// branch adds nothing. The defaults written in the calls are proposals: def passes each through
// the helper, which may supply another.
void ChannelStripProcessor::CreateAndAddAutomatedParameters (const PluginVersion& version)
{
	ParameterDefaultValueHelper defaults;
	auto id = [] (int p) { return ChannelStripParameterInfo (p); };
	auto def = [&] (int p, float v) { return defaults.GetDefaultValue (id (p), v); };
	auto prep_bool = [] (AssignerAudioParameterBool* b, const Prep& pr) {
		if (pr.on) {
			if (b->GetStateText (2) != pr.on || b->GetStateText (1) != pr.off) {
				b->SetStateText (2, pr.on);
				b->SetStateText (1, pr.off);
			}
		}
		b->SetControlKind (pr.kind, true);
		b->SetLedColour (LedColourType (pr.led), true);
		b->SetNames (pr.names, true);
	};
	// For switches with their own state texts in both directions; plain, below, uses the standard
	// conversion functions instead.
	auto sw = [&] (int p, const char* name, bool d, const char* off, const char* on, Prep pr) {
		auto* b = new AssignerAudioParameterBool (id (p), name, def (p, d ? 1.0f : 0.0f) >= 0.5f, off, on, juce::String ());
		prep_bool (b, pr);
		AddParameter (b, true);
	};
	auto plain = [&] (int p, const char* name, bool d, Prep pr) {
		auto* b = new AssignerAudioParameterBool (id (p), name, def (p, d ? 1.0f : 0.0f) >= 0.5f, juce::String (), BoolToText (), TextToBool ());
		prep_bool (b, pr);
		AddParameter (b, true);
	};
	auto prep_float = [] (AssignerAudioParameterFloat* f, const Prep& pr, float centre, float low, float high) {
		f->SetControlKind (pr.kind, true);
		f->SetLedColour (LedColourType (pr.led), true);
		f->SetNames (pr.names, true);
		// NaN marks a setting that was not given. It needs isnan, since NaN compares unequal even
		// to itself, and 0 could not serve because it is a real centre value for the gains.
		if (!std::isnan (centre)) f->SetCentreValue (centre, true);
		if (!std::isnan (low)) f->SetLowEndThreshold (low, true);
		if (!std::isnan (high)) f->SetHighEndThreshold (high, true);
	};
	const float none = std::numeric_limits<float>::quiet_NaN ();
	auto number = [&] (int p, const char* name, Range r, float d, int dp, const char* unit, Prep pr, float centre = std::numeric_limits<float>::quiet_NaN (),
	                   float low = std::numeric_limits<float>::quiet_NaN (), float high = std::numeric_limits<float>::quiet_NaN ()) {
		auto* f = new AssignerAudioParameterFloat (id (p), juce::String (name), r, def (p, d), dp, juce::String (unit),
		                                           AudioParameterFloat::FromText (), 256, false, false, generic);
		prep_float (f, pr, centre, low, high);
		AddParameter (f, true);
	};
	auto own = [&] (int p, const char* name, Range r, float d, const char* unit, AudioParameterFloat::ToText t,
	                AudioParameterFloat::FromText parse, Prep pr, float centre, float low, float high) {
		auto* f = new AssignerAudioParameterFloat (id (p), juce::String (name), r, def (p, d), juce::String (unit), std::move (t),
		                                           std::move (parse), 256, false, false, generic);
		prep_float (f, pr, centre, low, high);
		AddParameter (f, true);
	};
	auto skew = [] (float s, float e, float step, float k) { return Range (s, e, step, k); };

	if (version == PluginVersion ("1.0")) {
		// The on text is "Out" and the off text "In", because switching bypass on takes the strip
		// out of the signal path.
		plain (Bypass, "Bypass", false, {1, 2, {"CS2"}, "Out", "In"});
		sw (UseExternalKey, "External S/C", false, "Out", "In", {1, 10, {"External S/C"}, "In", "Out"});
		number (InputTrim, "Input Trim", Range (-20, 20), 0, 1, "dB", {2, 1, {"InT", "In Trim"}}, 0.0f);
		sw (PhaseInvert, "Polarity", false, "Out", "In", {1, 7, {juce::String (juce::CharPointer_UTF8 ("\xc3\x98"))}, "In", "Out"});
		// The marker 35 is the value at which DesignFilterSections leaves the low-pass out. The
		// high-end threshold lies just below it, so only the end stop counts as off. The high-pass
		// below mirrors this at 20, and the two limits must be changed together with the design
		// code.
		own (LowPassFreq, "Low Pass Filter", skew (3, 35, 0.001f, 0.5f), 35, "kHz", marker_text (35.0f, "OUT", 2),
		     marker_parse (35.0f, "OUT", true), {4, 1, {"LPF", "Low Pass"}}, none, none, 34.9999f);
		own (HighPassFreq, "High Pass Filter", skew (20, 500, 0.0001f, 1.0f / 3.0f), 20, "Hz", marker_text (20.0f, "OUT", 1),
		     marker_parse (20.0f, "OUT", true), {3, 1, {"HPF", "High Pass"}}, none, 20.0001f, none);
		sw (EqIn, "EQ In", true, "Out", "In", {1, 7, {"EQ"}, "In", "Out"});
		sw (EqE, "EQ Type", false, "G", "E", {1, 7, {"E"}, "In", "Out"});
		sw (LowEqBell, "LF Type", false, "Shelf", "Bell", {1, 7, {"LF Bell"}, "In", "Out"});
		number (LowEqFreq, "LF Frequency", skew (40, 600, 0.001f, 0.5051689f), 185, 1, "Hz", {3, 1, {"LF Freq"}});
		number (LowEqGain, "LF Gain", Range (-16.5f, 16.5f), 0, 1, "dB", {2, 1, {"LF Gain"}}, 0.0f);
		number (LowMidEqFreq, "LMF Frequency", skew (0.2f, 2, 0.001f, 0.6309298f), 0.8f, 2, "kHz", {4, 12, {"LMF Freq"}});
		number (LowMidEqGain, "LMF Gain", Range (-20, 20), 0, 1, "dB", {2, 12, {"LMF Gain"}}, 0.0f);
		number (LowMidEqQ, "LMF Q", Range (0.5f, 2.5f), 1.5f, 2, "", {5, 12, {"LMF Q"}});
		number (HighMidEqFreq, "HMF Freq", skew (0.6f, 7, 0.001f, 0.5584887f), 2.5f, 2, "kHz", {4, 3, {"HMF Freq"}});
		number (HighMidEqGain, "HMF Gain", Range (-20, 20), 0, 1, "dB", {2, 3, {"HMF Gain"}}, 0.0f);
		number (HighMidEqQ, "HMF Q", Range (0.5f, 2.5f), 1.5f, 2, "", {5, 3, {"HMF Q"}});
		sw (HighEqBell, "HF Type", false, "Shelf", "Bell", {1, 7, {"HF Bell"}, "In", "Out"});
		number (HighEqFreq, "HF Freq", skew (1.5f, 22, 0.001f, 0.5641464f), 7.5f, 2, "kHz", {4, 2, {"HF Freq"}});
		number (HighEqGain, "HF Gain", Range (-20, 20), 0, 1, "dB", {2, 2, {"HF Gain"}}, 0.0f);
		sw (DynamicsIn, "Dynamics In", true, "Out", "In", {1, 7, {"Dynamics"}, "In", "Out"});
		sw (CompPeak, "Compressor Peak", false, "RMS", "Peak", {1, 7, {"Peak"}, "In", "Out"});
		sw (CompFastAttack, "Compressor Fast Attack", false, "Out", "In", {1, 7, {"Fast Attack"}, "In", "Out"});
		// The top of the range, 100, stands for an infinite ratio in the text, and the threshold
		// just under it sets that end stop apart.
		own (CompRatio, "Compressor Ratio", skew (1, 100, 0.1f, 0.2890648f), 6, ":1", ratio_text, marker_parse (100.0f, "INF", false),
		     {7, 1, {"Ratio"}}, none, none, 99.9999f);
		number (CompThreshold, "Compressor Threshold", Range (-20, 10), 10, 1, "dB", {11, 1, {"Threshold"}});
		own (CompRelease, "Compressor Release", skew (0.1f, 4, 0.0001f, 0.4727066f), 0.1f, "s", time_text, nullptr, {9, 1, {"Release"}}, none, none, none);
		number (CompMix, "Compressor Mix", Range (0, 100), 100, 1, "%", {6, 1, {"Comp Mix"}});
		sw (GateExpander, "Gate Expander", false, "Gate", "Exp", {1, 7, {"Expand"}, "In", "Out"});
		sw (GateFastAttack, "Gate Attack", false, "Regular", "Fast Attack", {1, 7, {"Fast Attack"}, "In", "Out"});
		own (GateHold, "Gate Hold", Range (0, 4, 0.01f, 1), 0.25f, "s", time_text, nullptr, {9, 1, {"Hold"}}, none, none, none);
		number (GateThreshold, "Gate Threshold", Range (-30, 10), 10, 1, "dB", {12, 1, {"Thresh"}});
		number (GateRange, "Gate Range", Range (0, 40), 0, 1, "dB", {2, 1, {"Range"}});
		own (GateRelease, "Gate Release", skew (0.1f, 4, 0.0001f, 0.4727066f), 0.1f, "s", time_text, nullptr, {9, 1, {"Release"}}, none, none, none);
		sw (FiltersToInput, "Filters to Input", true, "Out", "In", {1, 10, {"Filt to In", "Filt to Input", "Filters to Input"}, "In", "Out"});
		sw (DynamicsPreEq, "Dynamics Pre-EQ", false, "Out", "In", {1, 10, {"Dyn Pre-EQ", "Dynamics Pre-EQ"}, "In", "Out"});
		sw (FiltersToSidechain, "Filters to S/C", false, "Out", "In", {1, 10, {"Fltrs S/C", "Fltrs to S/C"}, "In", "Out"});
		sw (EqToSidechain, "EQ to S/C", false, "Out", "In", {1, 10, {"EQ S/C", "EQ to S/C"}, "In", "Out"});
		plain (SidechainListen, "S/C Listen", false, {1, 7, {"S/C List", "S/C Listen"}, "On", "Off"});
		AddParameter (new ChanStripsCommon::FaderLevelParameter (id (FaderLevel), &defaults, LedColourType (1), "Fader Level", 0.1f, 0.0f), true);
		number (OutputTrim, "Output Trim", Range (-20, 20), 0, 1, "dB", {2, 1, {"OutT", "Out Trim"}}, 0.0f);
		AddParameter (new ChanStripsCommon::WidthParameter (id (Width), defaults, LedColourType (4), "Width"), true);
		AddParameter (new ChanStripsCommon::PanParameter (id (Pan), &defaults, LedColourType (4), "Pan"), true);
	} else if (version == PluginVersion ("2.4")) {
		sw (FiltersIn, "Filters In", true, "Out", "In", {1, 7, {"Filters"}, "In", "Out"});
		{
			// The step of 1 keeps the value on 0, 1 or 2, which the engine casts to an integer
			// before passing it to width.
			const AudioParameterFloat::ValueTexts texts {{0.0f, "Full"}, {1.0f, "Low"}, {2.0f, "High"}};
			auto* f = new AssignerAudioParameterFloat (id (WidthMode), juce::String ("Width Mode"), Range (0, 2, 1, 1), def (WidthMode, 0), 0,
			                                           juce::String (), texts, 3, true, false, generic);
			f->SetControlKind (10, false);
			f->SetNames (juce::StringArray ("Width Mode"), false);
			f->SetLedColour (LedColourType (4), false);
			AddParameter (f, true);
		}
		AddParameter (new ChanStripsCommon::WidthFreqParameter (id (WidthFreq), defaults, LedColourType (4), "Width Frequency"), true);
		sw (CompAutoMakeUp, "Compressor Auto Make-up", true, "Off", "On", {1, 1, {"Auto Makeup"}, "On", "Off"});
		number (CompAutoMakeUpCompensation, "Compressor Auto Make-up Offset", Range (-12, 12), 0, 1, "dB", {2, 1, {"Auto Makeup Offset"}});
		// Registered with the state manager as not automatable instead of through AddParameter,
		// yet the engine listens to it like the others, and it forces the output gain to 0.
		auto* cut = new ChanStripsCommon::CutParameter (id (Cut2));
		GetStateManager ().AddNonAutomatableParameter (cut, true, true);
	}
}

juce::StringArray ChannelStripProcessor::getAlternateDisplayNames () const
{
	return {getName (), "Qurn Channel Strip 2", "Channel Strip 2"};
}

void ChannelStripProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
	// The engine takes the block size first and the rate second, the reverse of JUCE's order. Both
	// are numbers, so the compiler would not object to a swap.
	if (engine) engine->SetProcessingSpec (maximumBlockSize, sampleRate);
}

void ChannelStripProcessor::releaseResources ()
{
	if (engine) engine->ReleaseResources ();
}

void ChannelStripProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
	// Makes the CPU treat denormal numbers as zero for the length of this call. Decaying filter
	// and envelope tails would otherwise reach that range and slow the processing sharply.
	juce::ScopedNoDenormals noDenormals;
	if (engine) engine->Process (buffer);
}

// Tells the layout-dependent controls how many channels they act on: pan follows the output, the
// width controls follow the input. Counts other than 2 are reported as 1. The controls are found
// by ID, so these strings must match the parameter name table.
void ChannelStripProcessor::numChannelsChanged ()
{
	const int in = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
	const int out = getBusCount (false) > 0 ? getChannelCountOfBus (false, 0) : 0;
	auto set = [this] (const char* name, int count) {
		if (auto* p = dynamic_cast<HasAssignerPrepareData*> (FindParameterByID (name))) {
			const int code = count == 2 ? 2 : 1;
			p->SetChannelLayoutCode1 (code, false);
			p->SetChannelLayoutCode2 (code, true);
		}
	};
	set ("Pan", out);
	set ("Width", in);
	set ("WidthMode", in);
	set ("WidthFreq", in);
}

bool ChannelStripProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
	const int in = layout.inputBuses.size () > 0 ? layout.getNumChannels (true, 0) : 0;
	const int out = layout.outputBuses.size () > 0 ? layout.getNumChannels (false, 0) : 0;
	const int keyCh = layout.inputBuses.size () > 1 ? layout.getNumChannels (true, 1) : 0;
	// Accepts mono to mono, mono to stereo and stereo to stereo; stereo to mono is refused. The
	// key may be absent, mono or stereo. Process relies on these limits, having two buffers per
	// signal and a stereo stage for just those cases.
	const bool pairOk = (in == 1 && out == 1) || (in == 1 && out == 2) || (in == 2 && out == 2);
	return pairOk && keyCh < 3;
}

// Returns a newly allocated processor that the caller owns and must delete.
QurnDspLib::Qurn::AudioProcessor* CreateChannelStrip2ProcessorObject ()
{
	return new ChannelStripProcessor ();
}
