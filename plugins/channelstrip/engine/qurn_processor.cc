#include "qurn_processor.h"

#include "qurn_dsp_lib.h"

namespace QurnDspLib {
namespace Qurn {

namespace ids {
static const juce::Identifier root ("QURN_PLUGIN_STATE");
static const juce::Identifier pluginName ("PluginName");
static const juce::Identifier version ("Version");
static const juce::Identifier stateASelected ("StateASelected");
static const juce::Identifier slotA ("A");
static const juce::Identifier slotB ("B");
static const juce::Identifier lastLoadedPreset ("LastLoadedPreset");
static const juce::Identifier processorState ("PROCESSOR_STATE");
static const juce::Identifier param ("PARAM");
static const juce::Identifier paramNonAuto ("PARAM_NON_AUTO");
static const juce::Identifier id ("id");
static const juce::Identifier value ("value");
} // namespace ids

// ---- value source ------------------------------------------------------------------------

ParameterValueSource::ParameterValueSource (juce::RangedAudioParameter& p, bool sync) : parameter (p), synchronous (sync)
{
	const float v = p.convertFrom0to1 (p.getValue ());
	if (cachedValue.exchange (v) != v) sendChangeMessage (synchronous);
	if (auto* fast = GetFastNotifier (&p))
		fast->AddFastListener (this);
}

ParameterValueSource::~ParameterValueSource ()
{
	if (auto* fast = GetFastNotifier (&parameter)) fast->RemoveFastListener (this);
}

void ParameterValueSource::setValue (const juce::var& v)
{
	parameter.setValueNotifyingHost (parameter.convertTo0to1 (float (v)));
}

void ParameterValueSource::FastValueChanged ()
{
	const float v = parameter.convertFrom0to1 (parameter.getValue ());
	const float old = cachedValue.exchange (v);
	if (old != v || std::isnan (v)) sendChangeMessage (synchronous);
}

// ---- curve data provider --------------------------------------------------------------------

void CurveDataProvider::AddResponseListener (Listener* l)
{
	const juce::ScopedLock sl (lock);
	if (!listeners.contains (l)) {
		listeners.add (l);
		if (l->WantsCurve ()) interested.fetch_add (1);
	}
}

void CurveDataProvider::RemoveResponseListener (Listener* l)
{
	const juce::ScopedLock sl (lock);
	const int i = listeners.indexOf (l);
	if (i >= 0) {
		listeners.remove (i);
		if (l->WantsCurve ()) interested.fetch_sub (1);
	}
}

void CurveDataProvider::TriggerCurveUpdate ()
{
	// Nothing is computed (and nothing locked) while no listener would use
	// the curve: the redesigns that trigger this may run on the audio thread.
	if (interested.load () == 0) return;
	if (::QurnDspLib_IsInitialised ())
		triggerAsyncUpdate ();
	else
		handleAsyncUpdate ();
}

void CurveDataProvider::handleAsyncUpdate ()
{
	const juce::ScopedLock sl (lock);
	if (listeners.isEmpty ()) return;
	const auto data = GetCurveData ();
	for (auto* l : listeners) l->CurveChanged (data, curveType);
}

// ---- processor base ---------------------------------------------------------------------------

AudioProcessor::AudioProcessor (const BusesProperties& buses, std::vector<std::unique_ptr<juce::RangedAudioParameter>> automatable,
                                const juce::String& bypassId, std::vector<juce::RangedAudioParameter*> nonAutomatable)
    : juce::AudioProcessor (buses), bypassParameterID (bypassId)
{
	if (!automatable.empty ()) {
		juce::AudioProcessorValueTreeState::ParameterLayout layout;
		for (auto& p : automatable) layout.add (std::move (p));
		valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, &undoManager, ids::processorState, std::move (layout));
	} else
		valueTreeState = std::make_unique<juce::AudioProcessorValueTreeState> (*this, &undoManager);
	stateManager = std::make_unique<PluginStateManager> (*this);
	for (auto* p : nonAutomatable) AddParameter (p, false);
}

AudioProcessor::~AudioProcessor ()
{
	for (auto& p : nonAutomatableParameters) p->removeListener (this);
	stateManager.reset ();
	while (!parameterAdapters.empty ()) parameterAdapters.pop_back ();
	while (!nonAutomatableParameters.empty ()) nonAutomatableParameters.pop_back ();
	valueTreeState.reset ();
}

juce::RangedAudioParameter* AudioProcessor::AddParameter (juce::RangedAudioParameter* p, bool automatable)
{
	if (p == nullptr || parametersFinalised) return nullptr;
	if (automatable) {
		if (valueTreeState->state.isValid ()) return nullptr;
		return valueTreeState->createAndAddParameter (std::unique_ptr<juce::RangedAudioParameter> (p));
	}
	if (!valueTreeState->state.isValid ()) valueTreeState->state = juce::ValueTree (ids::processorState);
	nonAutomatableParameters.emplace_back (p);
	juce::ValueTree child (ids::paramNonAuto);
	child.setProperty (ids::id, p->paramID, nullptr);
	child.setProperty (ids::value, p->convertFrom0to1 (p->getDefaultValue ()), nullptr);
	valueTreeState->state.appendChild (child, nullptr);
	parameterAdapters.push_back (std::make_unique<ParameterAdapter> (*this, p->paramID));
	p->addListener (this);
	return p;
}

void AudioProcessor::FinaliseParameters ()
{
	if (parametersFinalised) return;
	if (!valueTreeState->state.isValid ()) valueTreeState->state = juce::ValueTree (ids::processorState);
	stateManager->CaptureInitialState ();
	undoManager.clearUndoHistory ();
	parametersFinalised = true;
}

void AudioProcessor::RegisterCurveDataProvider (int type, CurveDataProvider* provider)
{
	curveDataProviders.emplace (type, provider);
}

CurveDataProvider* AudioProcessor::GetCurveDataProvider (int type) const
{
	auto it = curveDataProviders.find (type);
	return it == curveDataProviders.end () ? nullptr : it->second;
}

juce::RangedAudioParameter* AudioProcessor::FindParameterByID (const juce::String& id) const
{
	if (auto* p = valueTreeState->getParameter (id)) return p;
	for (auto& p : nonAutomatableParameters)
		if (p->paramID == id) return p.get ();
	return stateManager ? stateManager->FindParameter (id) : nullptr;
}

const juce::NormalisableRange<float>* AudioProcessor::GetParameterRange (const juce::String& id) const
{
	auto* p = FindParameterByID (id);
	return p ? &p->getNormalisableRange () : nullptr;
}

juce::Value AudioProcessor::GetParameterValueSource (const juce::String& id, bool synchronous)
{
	if (auto* p = valueTreeState->getParameter (id)) return juce::Value (new ParameterValueSource (*p, synchronous));
	for (auto child : valueTreeState->state)
		if (child.hasType (ids::paramNonAuto) && child[ids::id].toString () == id)
			return child.getPropertyAsValue (ids::value, &undoManager, synchronous);
	return stateManager->GetValue (id, stateManager->IsUndoable (id) ? &undoManager : nullptr, synchronous);
}

void AudioProcessor::AddProcessingModeListener (ProcessingModeListener* l)
{
	const juce::ScopedLock sl (processingModeLock);
	processingModeListeners.addIfNotAlreadyThere (l);
	l->ProcessingModeChanged (isNonRealtime ());
}

void AudioProcessor::RemoveProcessingModeListener (ProcessingModeListener* l)
{
	const juce::ScopedLock sl (processingModeLock);
	processingModeListeners.removeFirstMatchingValue (l);
}

void AudioProcessor::setNonRealtime (bool flag) noexcept
{
	juce::AudioProcessor::setNonRealtime (flag);
	const juce::ScopedLock sl (processingModeLock);
	if (flag == lastNonRealtime) return;
	lastNonRealtime = flag;
	for (auto* l : processingModeListeners) l->ProcessingModeChanged (flag);
}

void AudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
	if (auto* e = GetDspEngine ()) e->SetProcessingSpec (maximumBlockSize, sampleRate);
}

void AudioProcessor::releaseResources ()
{
	if (auto* e = GetDspEngine ()) e->ReleaseResources ();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
	juce::ScopedNoDenormals noDenormals;
	if (auto* e = GetDspEngine ()) e->ProcessBlock (buffer, midi);
}

juce::AudioProcessor::CurveData AudioProcessor::getResponseCurve (CurveData::Type type) const
{
	if (auto* p = GetCurveDataProvider (int (type))) return p->GetCurveData ();
	return {};
}

void AudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
	const juce::String oldName = trackProperties.name;
	const juce::Colour oldColour = trackProperties.colour;
	trackProperties = properties;
	if (properties.name.isEmpty ()) trackProperties.name = oldName;
	if (properties.colour == juce::Colours::transparentBlack) trackProperties.colour = oldColour;
}

void AudioProcessor::parameterValueChanged (int index, float)
{
	if (index == -1) updateHostDisplay ();
}

void AudioProcessor::SyncParameterListeners ()
{
	for (auto* p : getParameters ()) p->sendValueChangedMessageToListeners (p->getValue ());
	for (auto& p : nonAutomatableParameters) p->sendValueChangedMessageToListeners (p->getValue ());
}

// ---- state manager ----------------------------------------------------------------------------------

PluginStateManager::PluginStateManager (AudioProcessor& p) : processor (p), root (ids::root)
{
	juce::ValueTree a (ids::slotA), b (ids::slotB);
	a.setProperty (ids::lastLoadedPreset, juce::String (), nullptr);
	b.setProperty (ids::lastLoadedPreset, juce::String (), nullptr);
	root.setProperty (ids::pluginName, "QurnDspLib_Praxel", nullptr);
	root.setProperty (ids::version, "1.0.9", nullptr);
	root.setProperty (ids::stateASelected, true, nullptr);
	root.appendChild (a, nullptr);
	root.appendChild (b, nullptr);
	slotA = root.getChildWithName (ids::slotA);
	slotB = root.getChildWithName (ids::slotB);
	bSelected = !bool (root[ids::stateASelected]);
	root.addListener (this);
}

PluginStateManager::~PluginStateManager ()
{
	root.removeListener (this);
	for (auto& p : parameters) p->removeListener (this);
	adapters.clear ();
	parameters.clear ();
}

void PluginStateManager::AddNonAutomatableParameter (juce::RangedAudioParameter* p, bool undoable, bool listen)
{
	juce::ValueTree child (ids::paramNonAuto);
	child.setProperty (ids::id, p->paramID, nullptr);
	child.setProperty (ids::value, p->convertFrom0to1 (p->getValue ()), nullptr);
	root.appendChild (child, nullptr);
	parameters.emplace_back (p);
	if (undoable) undoableIdentifiers.add (p->paramID);
	adapters.push_back (std::make_unique<ParameterAdapter> (processor, p->paramID));
	if (listen) p->addListener (this);
}

juce::RangedAudioParameter* PluginStateManager::FindParameter (const juce::String& id) const
{
	for (auto& p : parameters)
		if (p->paramID == id) return p.get ();
	return nullptr;
}

juce::Value PluginStateManager::GetValue (const juce::String& id, juce::UndoManager* um, bool synchronous)
{
	for (auto child : root)
		if ((child.hasType (ids::param) || child.hasType (ids::paramNonAuto)) && child[ids::id].toString () == id)
			return child.getPropertyAsValue (ids::value, IsUndoable (id) ? um : nullptr, synchronous);
	return juce::Value ();
}

void PluginStateManager::CaptureInitialState ()
{
	const auto state = processor.GetValueTreeState ().copyState ();
	slotA.removeAllChildren (nullptr);
	slotA.appendChild (state.createCopy (), nullptr);
	slotB.removeAllChildren (nullptr);
	slotB.appendChild (state.createCopy (), nullptr);
	ApplySelectedState ();
}

void PluginStateManager::StripExcludedParameters (juce::ValueTree& tree, bool restoring)
{
	juce::Array<juce::ValueTree> doomed;
	for (auto child : tree) {
		if (!(child.hasType (ids::param) || child.hasType (ids::paramNonAuto))) continue;
		const juce::String id = child[ids::id].toString ();
		const bool excluded = restoring ? processor.IsExcludedFromRestoredState (id) : processor.IsExcludedFromSavedState (id);
		const bool meter = dynamic_cast<AudioParameterMeter*> (processor.FindParameterByID (id)) != nullptr;
		if (excluded || meter) doomed.add (child);
	}
	for (auto& c : doomed) tree.removeChild (c, nullptr);
}

void PluginStateManager::ApplySelectedState ()
{
	juce::ValueTree slot = bSelected ? slotB : slotA;
	juce::ValueTree copy = slot.getChildWithName (ids::processorState).createCopy ();
	StripExcludedParameters (copy, true);
	juce::ValueTree live = processor.GetValueTreeState ().state;
	for (auto child : live) {
		const juce::var id = child[ids::id];
		for (auto c : copy) {
			if (c.getType () == child.getType () && c[ids::id] == id) {
				if (auto* p = processor.FindParameterByID (id.toString ()))
					child.setProperty (ids::value, p->getNormalisableRange ().snapToLegalValue (float (c[ids::value])), nullptr);
				else
					child.setProperty (ids::value, c[ids::value], nullptr);
				break;
			}
		}
	}
}

void PluginStateManager::GetState (juce::MemoryBlock& destination)
{
	processor.SyncParameterListeners ();
	juce::ValueTree slot = bSelected ? slotB : slotA;
	slot.removeAllChildren (nullptr);
	slot.appendChild (processor.GetValueTreeState ().copyState (), nullptr);
	juce::ValueTree copy = root.createCopy ();
	for (auto name : {ids::slotA, ids::slotB}) {
		auto ps = copy.getChildWithName (name).getChild (0);
		if (ps.isValid ()) StripExcludedParameters (ps, false);
	}
	juce::Array<juce::ValueTree> doomed;
	for (auto child : copy)
		if ((child.hasType (ids::param) || child.hasType (ids::paramNonAuto)) &&
		    processor.IsExcludedFromSavedState (child[ids::id].toString ()))
			doomed.add (child);
	for (auto& c : doomed) copy.removeChild (c, nullptr);
	if (auto xml = copy.createXml ()) juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

void PluginStateManager::SetState (const void* data, int size)
{
	auto xml = juce::AudioProcessor::getXmlFromBinary (data, size);
	if (!xml) return;
	juce::ValueTree tree = juce::ValueTree::fromXml (*xml);
	if (!tree.isValid ()) return;
	if (!tree.hasType (ids::root)) {
		// A foreign tree that names this plug-in is ignored; any other goes on
		// to the structural checks, which it cannot pass without the slots.
		if (tree[ids::pluginName].toString () == "QurnDspLib_Praxel") return;
	}
	if (tree.getNumChildren () < 2 || !tree.hasProperty (ids::stateASelected)) return;
	auto a = tree.getChildWithName (ids::slotA), b = tree.getChildWithName (ids::slotB);
	if (!a.isValid () || !b.isValid ()) return;
	auto pa = a.getChildWithName (ids::processorState), pb = b.getChildWithName (ids::processorState);
	if (!pa.isValid () || !pb.isValid ()) return;
	const bool s = bool (tree[ids::stateASelected]);
	bSelected = !s;
	root.setProperty (ids::stateASelected, s, nullptr);
	for (auto child : tree) {
		if (!(child.hasType (ids::param) || child.hasType (ids::paramNonAuto))) continue;
		const juce::String id = child[ids::id].toString ();
		if (processor.IsExcludedFromRestoredState (id)) continue;
		auto live = root.getChildWithProperty (ids::id, id);
		if (live.isValid ()) live.setProperty (ids::value, child[ids::value], nullptr);
	}
	slotA.copyPropertiesFrom (a, nullptr);
	slotB.copyPropertiesFrom (b, nullptr);
	slotA.removeAllChildren (nullptr);
	slotA.appendChild (pa.createCopy (), nullptr);
	slotB.removeAllChildren (nullptr);
	slotB.appendChild (pb.createCopy (), nullptr);
	ApplySelectedState ();
}

void PluginStateManager::SelectState (bool selectB)
{
	if (bSelected == selectB) return;
	processor.SyncParameterListeners ();
	juce::ValueTree slot = bSelected ? slotB : slotA;
	slot.removeAllChildren (nullptr);
	slot.appendChild (processor.GetValueTreeState ().copyState (), nullptr);
	bSelected = selectB;
	ApplySelectedState ();
	processor.updateHostDisplay ();
}

void PluginStateManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
	if (tree == root && property == ids::stateASelected) SelectState (!bool (root[ids::stateASelected]));
}

void PluginStateManager::valueChanged (juce::Value&)
{
	processor.updateHostDisplay ();
}

void PluginStateManager::parameterValueChanged (int, float)
{
	processor.updateHostDisplay ();
}

} // namespace Qurn
} // namespace QurnDspLib

// ---- engine base ------------------------------------------------------------------------------

QurnDspLib_QurnDspEngine::QurnDspLib_QurnDspEngine (const juce::String& name, QurnDspLib::Qurn::AudioProcessor& p, double minimum)
    : engineName (name), sampleRate (minimum), minimumSampleRate (minimum), processor (p), latencyUpdater (p)
{
}

QurnDspLib_QurnDspEngine::~QurnDspLib_QurnDspEngine () = default;

void QurnDspLib_QurnDspEngine::SetProcessingSpec (int bs, double rate)
{
	prepared = minimumSampleRate <= rate; // NaN gives false
	sampleRate = std::max (rate, minimumSampleRate);
	if (std::isnan (rate)) sampleRate = minimumSampleRate;
	blockSize = bs;
	for (auto& v : rampedValues) v->SetRampTime (GetSampleRateFor (v.get ()), GetRampTimeFor (v.get ()));
	OnProcessingSpecChanged ();
}

void QurnDspLib_QurnDspEngine::RegisterRampedValue (QurnDspLib::QurnDspItp::ItpValueBase* v)
{
	rampedValues.emplace_back (v);
	v->SetRampTime (GetSampleRateFor (v), GetRampTimeFor (v));
}

int QurnDspLib_QurnDspEngine::GetMainInputChannelCount (int bus) const
{
	if (unsigned (bus) >= unsigned (processor.getBusCount (true))) return 0;
	auto* b = processor.getBus (true, bus);
	return b ? b->getNumberOfChannels () : 0;
}

int QurnDspLib_QurnDspEngine::GetMainOutputChannelCount (int bus) const
{
	if (unsigned (bus) >= unsigned (processor.getBusCount (false))) return 0;
	auto* b = processor.getBus (false, bus);
	return b ? b->getNumberOfChannels () : 0;
}

int QurnDspLib_QurnDspEngine::MaxMeterRefreshRate (int limit, double factor) const
{
	const int n = int (sampleRate / double (blockSize) * factor);
	return std::min (limit, n);
}
