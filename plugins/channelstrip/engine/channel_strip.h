// The modelled channel strip: its parameters, DSP engine and processor.
#pragma once

#include "dynamics.h"
#include "meters.h"
#include "oversampling.h"
#include "param_update_manager.h"
#include "strip_modules.h"

enum ChannelStripParameter : int {
	Bypass, UseExternalKey, InputTrim, PhaseInvert, FiltersIn, LowPassFreq, HighPassFreq, EqIn, EqE, LowEqBell,
	LowEqFreq, LowEqGain, LowMidEqFreq, LowMidEqGain, LowMidEqQ, HighMidEqFreq, HighMidEqGain, HighMidEqQ,
	HighEqBell, HighEqFreq, HighEqGain, DynamicsIn, CompPeak, CompFastAttack, CompRatio, CompThreshold,
	CompRelease, CompMix, CompAutoMakeUp, CompAutoMakeUpCompensation, GateExpander, GateFastAttack, GateHold,
	GateThreshold, GateRange, GateRelease, FiltersToInput, DynamicsPreEq, FiltersToSidechain, EqToSidechain,
	SidechainListen, FaderLevel, OutputTrim, Width, WidthMode, WidthFreq, Pan, Cut2, HighQuality,
};

juce::String ChannelStripParameterName (int p);
juce::ParameterID ChannelStripParameterInfo (int p);

class ChannelStripProcessor;

namespace QurnDspLib {
namespace QurnDsp {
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
	void Reset (bool keepDelay);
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
	struct DesignContext {
		double rate;
		Manager* manager;
	};
	void DesignFilterSections (const DesignContext& ctx, int which, SectionMap& map, bool enabled);
	void DesignEqBandSections (const DesignContext& ctx, unsigned band, SectionMap& map, bool enabled);

	bool UpdateOversampledRate ();
	void UpdateOversampling ();
	double GetOversampledFs () const { return double (oversampledFs.getValue ()); }
	int GetActiveFactor () const;
	bool IsRoutedFiltersAt (int p) const { return routing.IsFiltersAt (p); }
	bool IsRoutedEqAt (int p) const { return routing.IsEqAt (p); }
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
struct PluginVersion {
	explicit PluginVersion (const juce::String& text);
	bool operator== (const PluginVersion& o) const { return text == o.text; }
	juce::String text;
	std::vector<int> components;
};
} // namespace Qurn
} // namespace QurnDspLib

class ChannelStripProcessor : public QurnDspLib::Qurn::AudioProcessor {
public:
	ChannelStripProcessor ();
	~ChannelStripProcessor () override;

	juce::StringArray getAlternateDisplayNames () const override;
	void prepareToPlay (double sampleRate, int maximumBlockSize) override;
	void releaseResources () override;
	void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
	juce::AudioProcessorEditor* createEditor () override { return nullptr; }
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

QurnDspLib::Qurn::AudioProcessor* CreateChannelStrip2ProcessorObject ();
