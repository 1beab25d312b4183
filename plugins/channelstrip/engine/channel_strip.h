// The modelled channel strip: its parameters, DSP engine and processor.
#pragma once

#include "dynamics.h"
#include "meters.h"
#include "oversampling.h"
#include "param_update_manager.h"
#include "strip_modules.h"

// The strip's parameters; each one's identifier (ChannelStripParameterName)
// is its name here ("EqIn", "CompRatio" ...), the key of the saved state and
// of QurnDspLib_SetParameter.
enum ChannelStripParameter : int {
	Bypass, UseExternalKey, InputTrim, PhaseInvert, FiltersIn, LowPassFreq, HighPassFreq, EqIn, EqE, LowEqBell,
	LowEqFreq, LowEqGain, LowMidEqFreq, LowMidEqGain, LowMidEqQ, HighMidEqFreq, HighMidEqGain, HighMidEqQ,
	HighEqBell, HighEqFreq, HighEqGain, DynamicsIn, CompPeak, CompFastAttack, CompRatio, CompThreshold,
	CompRelease, CompMix, CompAutoMakeUp, CompAutoMakeUpCompensation, GateExpander, GateFastAttack, GateHold,
	GateThreshold, GateRange, GateRelease, FiltersToInput, DynamicsPreEq, FiltersToSidechain, EqToSidechain,
	SidechainListen, FaderLevel, OutputTrim, Width, WidthMode, WidthFreq, Pan, Cut2, HighQuality,
};

// Empty for a number outside the enum. The ID's version hint is 1 for the
// first set, 4 for the parameters added later and 2 for the cut.
juce::String ChannelStripParameterName (int p);
juce::ParameterID ChannelStripParameterInfo (int p);

class ChannelStripProcessor;

namespace QurnDspLib {
namespace QurnDsp {
// An EQ curve made from biquad sections: GetCurveData asks for the sections
// as they would be designed now (at the rate oversampling is asked for)
// and returns a curve that evaluates them, in dB over the frequency range.
// GetCurveBiquads runs on whatever thread asks for the curve.
class BiquadCurveDataProvider : public Qurn::EqCurveDataProvider {
public:
	juce::AudioProcessor::CurveData GetCurveData () override;
	virtual void CurveHook () {}
	virtual std::pair<float, float> GetFrequencyRange () = 0;
	virtual std::pair<float, float> GetGainRange () = 0;
	virtual void GetCurveBiquads (std::vector<BiquadCoefficients>& list, bool& parallel, double& rate) = 0;
};
} // namespace QurnDsp
} // namespace QurnDspLib

// A section map with room for every section of a cascade; entries are
// staged in index order.
struct SectionMap {
	QurnDspLib::QurnDsp::BiquadCoefficients c[7];
	bool set[7] = {};
	void Put (int i, const QurnDspLib::QurnDsp::BiquadCoefficients& v)
	{
		c[i] = v;
		set[i] = true;
	}
};

// The modelled channel strip's DSP: input trim and polarity, high- and
// low-pass filters and a four-band EQ that can each sit at one of four
// positions of the path (see RoutingState), compressor and gate with an
// internal or external key, side-chain listen, output trim, fader and cut,
// then pan (mono in, stereo out) or width (stereo), with a 12 ms bypass
// cross-fade against the dry signal. HQ runs the filters and the dynamics
// 2x or 4x oversampled (the dry path is delayed to match) and reports the
// latency. Meters: peak and RMS of input and output, and the compressor's
// and gate's gain.
//
// Made and owned by ChannelStripProcessor on the setup thread, where its
// parameter listeners are registered; they run on the thread that sets a
// parameter (the audio thread inside a host) and only stage section
// designs, set ramp targets and atomics (and compute an EQ curve, but only
// for a curve listener that wants one: the plug-ins have none). Process
// runs on the audio thread: any number of samples from 0 up, taken in
// steps of 64; no allocation and, in real time, no lock. Each step hands
// the staged designs over, so a change made between blocks is heard from
// the next step on, filters cross-faded and gains ramped (12 ms). It
// handles 30 kHz and up; below that it stays unprepared and processes to
// silence.
class ChannelStripDspEngine : public QurnDspLib_QurnDspEngine, public QurnDspLib::QurnDsp::BiquadCurveDataProvider,
                              private ChanStripsCommonDsp::Routable {
public:
	enum State : uint8_t { Processing = 0, Bypassed = 1, CrossFading = 2 };
	enum MeterIds { InputPeakL, InputPeakR, InputRmsL, InputRmsR, OutputPeakL, OutputPeakR, OutputRmsL, OutputRmsR, CompGainMeter, GateGainMeter };
	using Oversamplers = ChanStripsCommonDsp::Oversamplers<QurnDspLib::QurnDsp::IntLatencyOversampling<float>, 2, 64>;
	using Manager = QurnDspLib::QurnDsp::ParamUpdateManager<ChannelStripParameter>;

	explicit ChannelStripDspEngine (ChannelStripProcessor& processor);
	~ChannelStripDspEngine () override;

	void Process (juce::AudioBuffer<float>& buffer) override;
	void Reset () override { Reset (false); }
	// Clears the state of the cascades at positions 1 to 3, the dynamics, the
	// width filters, the oversampling and the RMS windows, and the meters;
	// keepDelay keeps the dry path's delay line (entering bypass, whose output
	// runs through it).
	void Reset (bool keepDelay);
	// 0 input, 1 input RMS, 2 output, 3 output RMS, 4 compressor gain, 5 gate
	// gain; null for another id. Owned by the engine.
	QurnDspLib::QurnDsp::MeterReader* GetMeterReader (int id) override;
	bool IsBypassed () override { return state.load () == Bypassed; }
	double GetSampleRateFor (QurnDspLib::QurnDspItp::ItpValueBase* v) override;
	void OnProcessingSpecChanged () override;
	void ReleaseResources () override {}

	// curve data
	std::pair<float, float> GetFrequencyRange () override { return {0.0f, 22000.0f}; }
	std::pair<float, float> GetGainRange () override { return {-22.0f, 22.0f}; }
	void GetCurveBiquads (std::vector<QurnDspLib::QurnDsp::BiquadCoefficients>& list, bool& parallel, double& rate) override;

	// section design (also used for the response curve)
	// The rate sections are designed for and the values they read.
	struct DesignContext {
		double rate;
		Manager* manager;
	};
	// Puts the sections of one filter (0 high-pass, 5 low-pass) or EQ band (1
	// to 4) into map: identity sections when disabled (a filter also at its
	// knob's OUT end). Plain arithmetic: any thread.
	void DesignFilterSections (const DesignContext& ctx, int which, SectionMap& map, bool enabled);
	void DesignEqBandSections (const DesignContext& ctx, unsigned band, SectionMap& map, bool enabled);

	// Re-times the oversampled ramps and cascades for the current factor; true
	// when the rate changed (its listener then redesigns everything). At
	// prepare, and on the audio thread at an oversampling switch.
	bool UpdateOversampledRate ();
	// Asks for the oversampling that HQ and the host rate call for, and sets
	// the latency to go with it; the switch itself happens in Process.
	void UpdateOversampling ();
	double GetOversampledFs () const { return double (oversampledFs.getValue ()); }
	int GetActiveFactor () const;
	bool IsRoutedFiltersAt (int p) const { return routing.IsFiltersAt (p); }
	bool IsRoutedEqAt (int p) const { return routing.IsEqAt (p); }
	// The filters' or the EQ's cascade at a position (0 to 3).
	QurnDspLib::QurnDsp::CrossfadeBiquadCascade& GetCascade (int position, bool eq) { return *cascades[size_t (position * 2 + (eq ? 1 : 0))]; }
	QurnDspLib::QurnDspItp::ItpDspValue<float>& GetGainStage (int i) { return *stages[i]; }
	ChanStripsCommonDsp::DynamicsProcessor& GetDynamics () { return dynamics; }
	Manager& GetManager () { return manager; }

private:
	void OnFiltersRoutingChanged (int position, int which) override;
	void OnEqRoutingChanged (int position, int band) override;
	void StageMap (QurnDspLib::QurnDsp::CrossfadeBiquadCascade& cascade, const SectionMap& map);
	void UpdateInputGain ();
	void UpdateSidechainSourceGains ();
	void UpdateOutputGains ();
	void UpdatePan ();
	void UpdateCompFastAttack ();
	void UpdateCompRelease ();
	void UpdateGateFastAttack ();
	void UpdateGateHold ();
	void UpdateGateRelease ();
	void OnOversampledRateChanged ();
	void RunCascades (int position, float* const* sig, int channels, int m);
	void DelayInput (float* const* ch, int offset, int channels, int n);

	float mainData[2][256], scData[2][256], dynData[2][256];
	float* mainPtr[2];
	float* scPtr[2];
	float* dynPtr[2];
	double cascData[2][256], casc2Data[2][256];
	double* cascPtr[2];
	double* casc2Ptr[2];
	float ramp1[256], ramp2[256];
	double dscratch[256];
	std::atomic<uint8_t> state {Processing};
	// declared before the manager, which listens to it until it is destroyed
	juce::Value oversampledFs;
	Manager manager;
	QurnDspLib::QurnDspItp::ItpDspValue<float>* stages[7] {};
	enum Stage { InputGain, MainInputToScGain, ExKeyToScGain, DynEnabledGain, ScOutputGain, ProcOutputGain, BypassGain };
	int8_t previousScMode = -1;
	std::vector<QurnDspLib::QurnDspItp::ItpValueBase*> oversampledValues;
	std::unique_ptr<Oversamplers> oversamplers[3];
	std::atomic<Oversamplers*> active {nullptr};
	QurnDspLib::QurnDsp::OversamplingInterpolator<float> interpolator;
	QurnDspLib::QurnDsp::SampleDelay dryDelay {2, 64};
	DesignContext context;
	std::vector<std::unique_ptr<QurnDspLib::QurnDsp::CrossfadeBiquadCascade>> cascades;
	ChanStripsCommonDsp::RoutingState routing;
	uint8_t dynamicsMode = 0;
	ChanStripsCommonDsp::DynamicsProcessor dynamics;
	ChanStripsCommonDsp::MonoPan pan;
	ChanStripsCommonDsp::StereoWidth width;
	QurnDspLib::QurnDsp::MeterValue meters[10];
	QurnDspLib::QurnDsp::RmsDetector inputRms {2, 500.0f}, outputRms {2, 500.0f};
	std::map<int, std::unique_ptr<QurnDspLib::QurnDsp::MeterReader>> readers;
	bool constructed = false;
	bool inputRmsRunning = false, outputRmsRunning = false;
};

namespace QurnDspLib {
namespace Qurn {
// A parameter-set version ("1.0", "2.4"): the processor adds the
// parameters of each version in turn, 1.0 first, which fixes their order.
struct PluginVersion {
	explicit PluginVersion (const juce::String& text);
	bool operator== (const PluginVersion& o) const { return text == o.text; }
	juce::String text;
	std::vector<int> components;
};
} // namespace Qurn
} // namespace QurnDspLib

// The modelled strip as a JUCE processor: a stereo main input, a stereo key
// input ("Dyn Key Input") and a stereo output, taking 1/1, 1/2 or 2/2 main
// channels and a key of up to 2. Owns the engine and the parameters (all
// automatable but the cut and HQ). Built on the setup thread by
// CreateChannelStrip2ProcessorObject, driven through the flat interface;
// processBlock is the audio thread's entry and only runs the engine. It has
// no editor.
class ChannelStripProcessor : public QurnDspLib::Qurn::AudioProcessor {
public:
	ChannelStripProcessor ();
	~ChannelStripProcessor () override;

	juce::StringArray getAlternateDisplayNames () const override;
	void prepareToPlay (double sampleRate, int maximumBlockSize) override;
	void releaseResources () override;
	void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
	juce::AudioProcessorEditor* createEditor () override { return nullptr; }
	// Tells the pan and width parameters' prepare data whether they now work on
	// a mono or a stereo channel.
	void numChannelsChanged () override;
	bool isBusesLayoutSupported (const BusesLayout& layout) const override;
	QurnDspLib_QurnDspEngine* GetDspEngine () override { return engine.get (); }
	bool IsExcludedFromSavedState (const juce::String&) const override { return false; }
	bool IsExcludedFromRestoredState (const juce::String&) const override { return false; }
	ChannelStripDspEngine* GetEngine () { return engine.get (); }
	// exposed for tests of the version rule
	void AddParametersOfVersion (const juce::String& version) { CreateAndAddAutomatedParameters (QurnDspLib::Qurn::PluginVersion (version)); }

private:
	void CreateAndAddAutomatedParameters (const QurnDspLib::Qurn::PluginVersion& version);
	std::unique_ptr<ChannelStripDspEngine> engine;
};

// A new processor, owned by the caller.
QurnDspLib::Qurn::AudioProcessor* CreateChannelStrip2ProcessorObject ();
