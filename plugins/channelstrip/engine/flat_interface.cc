// The flat engine interface over the modelled channel-strip processor.
#include "channel_strip.h"
#include "qurn_dsp_lib.h"

#include <cstring>

namespace {

// Library state word: 0 not set up, 1 set up; 2 (answered as initialised)
// is never stored, so every part of the engine takes its synchronous paths.
std::atomic<int> library_state {0};

// Orders keys by their characters. With the default pointer comparison, a caller's own copy of an
// identifier would not be found.
struct CStringLess {
	bool operator() (const char* a, const char* b) const { return std::strcmp (a, b) < 0; }
};

// Sets a parameter from any thread without taking JUCE's listener lock: the
// value goes in, the kit's lock-free listeners (the engine's value sources)
// hear it at once. JUCE's own listeners are brought up to date when the
// state is saved (AudioProcessor::SyncParameterListeners).
void set_parameter_value (juce::AudioProcessorParameter* p, float v)
{
	if (QurnDspLib::Qurn::GetFastNotifier (p))
		p->setValue (v);
	else
		p->setValueNotifyingHost (v);
}

} // namespace

namespace QurnDspLibMeter {

// Passes one meter subscription on to a C callback. It subscribes with the filter -1, which the
// reader accepts for any channel count and answers with its active channels only.
class Forwarder : public QurnDspLib::QurnDsp::MeterReader::Listener {
public:
	Forwarder (QurnDspLibMeterHandle* handle, QurnDspLibMeterCallback cb, void* user)
	    : Listener (-1), handle (handle), callback (cb), userData (user) {}
	// Defined further down, as it needs the complete handle type.
	~Forwarder () override;
	void MetersUpdated (const juce::Array<float>& v, const juce::Array<float>& b, const juce::Array<float>& p,
	                    const juce::Array<juce::uint8>& c, const juce::Array<juce::uint8>& l) override
	{
		// The pointers lead into the reader's own arrays, which the next update rewrites, so a
		// callback has to copy what it wants to keep. It runs on the updating thread, inside the
		// reader's lock.
		callback (handle, userData, v.begin (), v.size (), b.begin (), b.size (), p.begin (), p.size (),
		          reinterpret_cast<const unsigned char*> (c.begin ()), c.size (),
		          reinterpret_cast<const unsigned char*> (l.begin ()), l.size ());
	}
	void DomainChanged (int) override {}
	QurnDspLibMeterHandle* handle;
	QurnDspLibMeterCallback callback;
	void* userData;
};

} // namespace QurnDspLibMeter

// Borrows its reader from the engine and owns the forwarders subscribed to it.
struct QurnDspLibMeterHandle {
	QurnDspLib::QurnDsp::MeterReader* reader;
	std::vector<std::unique_ptr<QurnDspLibMeter::Forwarder>> forwarders;
	// Forwarders go one at a time while the handle is still whole, because each one's destructor
	// reaches back through handle->reader.
	~QurnDspLibMeterHandle ()
	{
		while (!forwarders.empty ()) forwarders.pop_back ();
	}
};

QurnDspLibMeter::Forwarder::~Forwarder ()
{
	handle->reader->RemoveForwarder (this);
}

// Subscribed to the provider for exactly its own lifetime, so the provider has to outlive it.
class QurnDspLibEqResponse : public QurnDspLib::Qurn::CurveDataProvider::Listener {
public:
	explicit QurnDspLibEqResponse (QurnDspLib::Qurn::CurveDataProvider& p) : provider (p) { provider.AddResponseListener (this); }
	~QurnDspLibEqResponse () override { provider.RemoveResponseListener (this); }
	void CurveChanged (const juce::AudioProcessor::CurveData&, int) override
	{
		if (callback) callback (this, userData);
	}
	// Reports no interest while there is no callback to receive the curve.
	bool WantsCurve () const override { return callback != nullptr; }
	QurnDspLib::Qurn::CurveDataProvider& provider;
	void (*callback) (QurnDspLibEqResponse*, void*) = nullptr;
	void* userData = nullptr;
};

// What the C handle points to: the processor plus lookup tables and subscriptions into it. The
// tables hold borrowed pointers that are valid only as long as the processor.
struct QurnDspLibProcessor {
	QurnDspLibProcessor (std::function<QurnDspLib::Qurn::AudioProcessor* ()> factory, const std::vector<const char*>& identifiers,
	                     const std::vector<int>& meterKeys)
	{
		processor.reset (factory ());
		for (const char* id : identifiers) {
			auto* p = processor->FindParameterByID (id);
			// The map keeps the pointer, not a copy of the text, so the identifier strings must
			// outlive this object. A name the processor does not know is stored as null, and
			// QurnDspLib_SetParameter then answers 16 as for an unlisted one.
			parametersById.emplace (id, p);
			parameterList.push_back (p);
		}
		// Keys without a reader are left out, so QurnDspLib_GetMeter later answers 32 for them.
		if (auto* e = processor->GetDspEngine ())
			for (int key : meterKeys)
				if (auto* r = e->GetMeterReader (key)) {
					auto h = std::make_unique<QurnDspLibMeterHandle> ();
					h->reader = r;
					metersByKey.emplace (key, std::move (h));
				}
		if (auto* provider = processor->GetCurveDataProvider (0)) eqResponse = std::make_unique<QurnDspLibEqResponse> (*provider);
	}
	virtual ~QurnDspLibProcessor ()
	{
		// The curve and meter subscriptions unsubscribe from objects reached through the
		// processor, so they have to go before it does.
		eqResponse.reset ();
		metersByKey.clear ();
		parameterList.clear ();
		parametersById.clear ();
		processor.reset ();
	}
	std::unique_ptr<QurnDspLib::Qurn::AudioProcessor> processor;
	std::map<const char*, juce::RangedAudioParameter*, CStringLess> parametersById;
	std::vector<juce::RangedAudioParameter*> parameterList;
	std::map<int, std::unique_ptr<QurnDspLibMeterHandle>> metersByKey;
	std::unique_ptr<QurnDspLibEqResponse> eqResponse;
};

namespace {

const std::vector<const char*>& factory_identifiers ()
{
	static const std::vector<const char*> ids = [] {
		// Static because the returned list holds raw pointers into these strings.
		static std::vector<juce::String> names;
		// This order becomes the order of parameterList.
		const int order[48] = {Bypass, HighQuality, InputTrim, PhaseInvert, FiltersIn, LowPassFreq, HighPassFreq, EqIn, EqE,
		                       LowEqBell, LowEqFreq, LowEqGain, LowMidEqFreq, LowMidEqGain, LowMidEqQ, HighMidEqFreq,
		                       HighMidEqGain, HighMidEqQ, HighEqBell, HighEqFreq, HighEqGain, DynamicsIn, CompPeak,
		                       CompFastAttack, CompRatio, CompThreshold, CompRelease, CompMix, CompAutoMakeUp,
		                       CompAutoMakeUpCompensation, GateExpander, GateFastAttack, GateHold, GateThreshold, GateRange,
		                       GateRelease, UseExternalKey, SidechainListen, FiltersToInput, DynamicsPreEq,
		                       FiltersToSidechain, EqToSidechain, OutputTrim, Width, WidthMode, WidthFreq, Pan, Cut2};
		names.reserve (48);
		std::vector<const char*> out;
		for (int p : order) {
			names.push_back (ChannelStripParameterName (p));
			out.push_back (names.back ().toRawUTF8 ());
		}
		return out;
	}();
	return ids;
}

QurnDspLibProcessor* CreateChannelStrip2Processor ()
{
	return new QurnDspLibProcessor ([] { return CreateChannelStrip2ProcessorObject (); }, factory_identifiers (), {0, 1, 2, 3, 4, 5});
}

// Built at library load so that the identifier strings exist before any call.
const bool identifiers_ready = !factory_identifiers ().empty ();

} // namespace

int QurnDspLib_Initialise ()
{
	// The first call returns 0 and later ones 1, until QurnDspLib_Release puts the state back to
	// 0.
	if (library_state.load (std::memory_order_acquire) != 0) return 1;
	library_state.store (1, std::memory_order_release);
	return 0;
}

bool QurnDspLib_IsInitialised ()
{
	return library_state.load (std::memory_order_acquire) == 2;
}

int QurnDspLib_Release ()
{
	juce::shutdownJuce_GUI ();
	library_state.store (0, std::memory_order_release);
	return 0;
}

int QurnDspLib_CreateProcessor (int type, QurnDspLibProcessor** out)
{
	int r = 0;
	// Result codes are bits and add up: an unset library and an unknown type together give 1 +
	// 2048 = 2049. With a valid out pointer, a failed call leaves null there.
	if (library_state.load (std::memory_order_acquire) == 0) r |= 1;
	if (type != 0) r |= 2048;
	if (!out) return r | 4;
	*out = nullptr;
	if (r != 0) return r;
	*out = CreateChannelStrip2Processor ();
	return 0;
}

int QurnDspLib_SetBusLayout (QurnDspLibProcessor* h, const QurnDspLibBusLayout* layout)
{
	if (!h) return 8;
	if (!layout) return 4;
	juce::AudioProcessor::BusesLayout l;
	// A count of zero or less becomes a disabled bus rather than being dropped, so later buses
	// keep their positions.
	auto set_for = [] (int n) {
		if (n == 1) return juce::AudioChannelSet::mono ();
		if (n == 2) return juce::AudioChannelSet::stereo ();
		if (n <= 0) return juce::AudioChannelSet::disabled ();
		return juce::AudioChannelSet::discreteChannels (n);
	};
	for (int i = 0; i < layout->numInputBuses; ++i) l.inputBuses.add (set_for (layout->inputChannels[i]));
	for (int i = 0; i < layout->numOutputBuses; ++i) l.outputBuses.add (set_for (layout->outputChannels[i]));
	// Checked separately so that an unsupported layout (1024) can be told from one the processor
	// refused to apply (2).
	if (!h->processor->checkBusesLayoutSupported (l)) return 1024;
	return h->processor->setBusesLayout (l) ? 0 : 2;
}

int QurnDspLib_PrepareToPlay (QurnDspLibProcessor* h, int sampleRate, int maximumBlockSize, int nonRealtime)
{
	if (!h) return 8;
	int r = 0;
	auto* e = h->processor->GetDspEngine ();
	if (!e)
		r = 2;
	else if (e->GetMinimumSampleRate () > double (sampleRate))
		r = 512;
	// Added to the rate's code: a rate below the engine's minimum with a block size of 0 gives 512
	// + 4 = 516. Nothing is prepared on an error.
	if (maximumBlockSize <= 0) r |= 4;
	if (r != 0) return r;
	h->processor->prepareToPlay (double (sampleRate), maximumBlockSize);
	h->processor->setNonRealtime (nonRealtime != 0);
	return 0;
}

int QurnDspLib_SetParameter (QurnDspLibProcessor* h, const char* identifier, float v)
{
	if (!h) return 8;
	int r = 0;
	juce::RangedAudioParameter* p = nullptr;
	if (identifier) {
		auto it = h->parametersById.find (identifier);
		if (it != h->parametersById.end ()) p = it->second;
	}
	if (!p) r |= 16;
	// Values are normalised, 0 to 1. Written as a negated range so that NaN is rejected too; an
	// unknown identifier with a bad value gives 16 + 128 = 144.
	if (!(v >= 0.0f && v <= 1.0f)) r |= 128;
	if (r != 0) return r;
	set_parameter_value (p, v);
	return 0;
}

int QurnDspLib_SetBypass (QurnDspLibProcessor* h, int bypassed)
{
	if (!h) return 8;
	auto* p = h->processor->getBypassParameter ();
	if (!p) return 2;
	set_parameter_value (p, bypassed != 0 ? 1.0f : 0.0f);
	return 0;
}

int QurnDspLib_Process (QurnDspLibProcessor* h, float** channels, int numSamples)
{
	if (!h) return 8;
	// The caller passes one pointer per channel of the larger side, summed over its buses: four
	// inputs and two outputs need four pointers.
	const int n = std::max (h->processor->getTotalNumInputChannels (), h->processor->getTotalNumOutputChannels ());
	int r = 0;
	if (n <= 0)
		r = 2;
	else if (!channels)
		r = 64;
	else
		for (int i = 0; i < n; ++i)
			if (!channels[i]) {
				r = 64;
				break;
			}
	if (numSamples < 0) r |= 4;
	if (r != 0) return r;
	// The buffer refers to the caller's memory without copying, so the output replaces the input
	// in place. Zero samples are accepted.
	juce::AudioBuffer<float> buffer (channels, n, numSamples);
	juce::MidiBuffer midi;
	h->processor->processBlock (buffer, midi);
	return 0;
}

int QurnDspLib_GetLatencySamples (QurnDspLibProcessor* h, int* out)
{
	// 12 is 8 + 4, both the handle and the out pointer being null.
	if (!out) return h ? 4 : 12;
	if (!h) {
		*out = 0;
		return 8;
	}
	auto* e = h->processor->GetDspEngine ();
	if (!e) {
		*out = 0;
		return 2;
	}
	*out = e->GetLatencySamples ();
	return 0;
}

int QurnDspLib_GetMeter (QurnDspLibProcessor* h, int key, QurnDspLibMeterHandle** out)
{
	if (!out) return h ? 4 : 12;
	if (!h) {
		*out = nullptr;
		return 8;
	}
	auto it = h->metersByKey.find (key);
	if (it == h->metersByKey.end ()) {
		*out = nullptr;
		return 32;
	}
	*out = it->second.get ();
	return 0;
}

int QurnDspLib_SetMeterCallback (QurnDspLibMeterHandle* m, QurnDspLibMeterCallback cb, void* user)
{
	if (!m) return 8;
	if (!cb) return 4;
	// Each call adds a further callback, which stays until the processor is destroyed. The reader
	// keeps the forwarder's raw address, and moving the unique_ptr into the vector does not change
	// it.
	auto f = std::make_unique<QurnDspLibMeter::Forwarder> (m, cb, user);
	m->reader->AddForwarder (f.get ());
	m->forwarders.push_back (std::move (f));
	return 0;
}

int QurnDspLib_SetMeterRefreshRate (QurnDspLibMeterHandle* m, int rate)
{
	if (rate < 0) return m ? 4 : 12;
	if (!m) return 8;
	m->reader->SetRefreshRate (rate);
	return 0;
}

bool QurnDspLib_MetersEnabled ()
{
	return true;
}

int QurnDspLib_UpdateMeter (QurnDspLibMeterHandle* m)
{
	if (!m) return 8;
	// Runs one update on the calling thread, callbacks included. If the reader's lock is taken the
	// update is skipped, and the result is still 0.
	m->reader->timerCallback ();
	return 0;
}

int QurnDspLib_ReleaseResources (QurnDspLibProcessor* h)
{
	if (!h) return 8;
	h->processor->releaseResources ();
	return 0;
}

int QurnDspLib_DestroyProcessor (QurnDspLibProcessor* h)
{
	if (!h) return 8;
	// Also ends the meter handles given out for this processor.
	delete h;
	return 0;
}
