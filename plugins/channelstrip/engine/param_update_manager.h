// Parameter update manager of the modelled engine: a value store over the
// processor's parameters and callbacks delivered synchronously, from the
// audio thread, or asynchronously, by update mode.
#pragma once

#include "qurn_dsp_lib.h"
#include "qurn_processor.h"

#include <functional>
#include <map>
#include <vector>

namespace QurnDspLib {
namespace Qurn {

template <typename T>
// A Value's source held in one atomic, so that the audio thread can read it
// without a lock. Setting it to what it holds tells nobody; a change is
// told at once with sync, else through JUCE's message loop.
class AtomicValueSource : public juce::Value::ValueSource {
public:
	explicit AtomicValueSource (bool sync) : dispatchSynchronously (sync) {}
	juce::var getValue () const override { return juce::var (value.load ()); }
	void setValue (const juce::var& v) override
	{
		const T nv = T (v);
		if (value.exchange (nv) != nv) sendChangeMessage (dispatchSynchronously);
	}

private:
	bool dispatchSynchronously;
	std::atomic<T> value {T ()};
};

template <typename P, typename Less = std::less<P>>
// Values by key; Get throws for a key never created.
class ValueStore {
public:
	virtual ~ValueStore () = default;
	juce::Value& Get (P p) { return values.at (p); }
	juce::Value& FindOrCreate (P p) { return values[p]; }

protected:
	std::map<P, juce::Value, Less> values;
};

template <typename P, typename Less = std::less<P>>
// A value store that keeps a range beside each normalisable key.
class NormalisableValueStore : public ValueStore<P, Less> {
public:
	std::map<P, juce::NormalisableRange<float>, Less> ranges;
};

} // namespace Qurn

namespace QurnDsp {

// Runs a Sync callback whose value changed since the last call; the audio
// thread calls Update where it wants the change to take effect.
class AudioThreadUpdater {
public:
	virtual ~AudioThreadUpdater () = default;
	virtual void Update () = 0;
};

// Callbacks on plain values that are no parameters (a rate the engine
// works out, say), for code that knows nothing of the parameter set. Each
// registration moves the caller's value, which holds the type the slot
// names, onto an atomic source of that type: from then on the value can be
// read on the audio thread without a lock, and setting it to what it holds
// calls nobody. The mode says where the callback runs (see UpdateMode); the
// returned updater is for Sync only (null otherwise).
class NonParamUpdateManager {
public:
	// Inline: the callback runs at once on the thread that set the value.
	// Sync: the change is marked, the callback runs in AudioThreadUpdater::Update.
	// Async: in real time the callback runs at once under the manager's lock;
	// while rendering offline it is marked and run from
	// UpdateNonRealtimeListeners at the start of a block. Async falls back to
	// Inline while the library answers that it is not initialised, which it
	// always does inside a host.
	enum UpdateMode { Default = -1, Sync = 0, Async = 1, Inline = 2 };
	using Callback = std::function<void ()>;
	// the type a value holds, naming the slot
	template <typename T>
	struct Holding {};

	virtual ~NonParamUpdateManager () = default;
	virtual AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<bool>, Callback cb, int mode) = 0;
	virtual AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<int>, Callback cb, int mode) = 0;
	virtual AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<float>, Callback cb, int mode) = 0;
	virtual AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<double>, Callback cb, int mode) = 0;
};

template <typename P, typename Less = std::less<P>>
// The engine's view of its processor's parameters: a store of Values in
// plain units, one per parameter, and the callbacks that turn a change into
// new gains, designs or routings. Owned by the engine, made and given its
// listeners while the engine is built (setup thread); it must not outlive
// the processor it registers with. Reading (GetFloat, GetBool) is
// lock-free and fine on the audio thread. Each callback runs where its
// mode says; with the strip's default mode, on the thread that set the
// parameter.
class ParamUpdateManager : public NonParamUpdateManager, public Qurn::AudioProcessor::ProcessingModeListener {
public:

	ParamUpdateManager (Qurn::AudioProcessor& processor, std::function<juce::String (P)> nameFunction, int defaultMode)
	    : processor (processor), nameFunction (std::move (nameFunction)), defaultMode (defaultMode)
	{
		processor.AddProcessingModeListener (this);
	}

	~ParamUpdateManager () override
	{
		processor.RemoveProcessingModeListener (this);
		for (auto& kv : syncMap) store.Get (kv.first).removeListener (kv.second);
		for (auto& kv : asyncMap) store.Get (kv.first).removeListener (kv.second);
		for (auto& kv : inlineMap) store.Get (kv.first).removeListener (kv.second);
		for (auto& v : valueListeners) v.first->removeListener (v.second);
	}

	// Calls cb when any of the parameters changes; normalisable also keeps the
	// parameter's range in the store. Returns the updater for Sync, else null.
	AudioThreadUpdater* AddParamListener (P p, Callback cb, int mode = Default, bool normalisable = false)
	{
		return AddParamListener (std::vector<P> {p}, std::move (cb), mode, normalisable);
	}

	AudioThreadUpdater* AddParamListener (const std::vector<P>& params, Callback cb, int mode = Default, bool normalisable = false)
	{
		mode = Resolve (mode);
		for (P p : params) RegisterParam (p, mode == Sync || mode == Inline, normalisable);
		ListenerUpdater* u = nullptr;
		AudioThreadUpdater* result = nullptr;
		if (mode == Inline) {
			inlineUpdaters.push_back (std::make_unique<InlineUpdater> (std::move (cb)));
			u = inlineUpdaters.back ().get ();
			for (P p : params) inlineMap.emplace (p, u);
		} else if (mode == Async) {
			auto a = std::make_unique<AsyncUpdater> (*this, std::move (cb));
			for (P p : params) a->watch.push_back ({&store.Get (p), store.Get (p).getValue ()});
			u = a.get ();
			asyncUpdaters.push_back (std::move (a));
			for (P p : params) asyncMap.emplace (p, u);
		} else if (mode == Sync) {
			auto s = std::make_unique<SyncUpdater> (std::move (cb));
			u = s.get ();
			result = s.get ();
			syncUpdaters.push_back (std::move (s));
			for (P p : params) syncMap.emplace (p, u);
		} else
			return nullptr;
		for (P p : params) store.Get (p).addListener (u);
		return result;
	}

	AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<bool>, Callback cb, int mode) override
	{
		return AddTypedValueListener<bool> (value, std::move (cb), mode);
	}
	AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<int>, Callback cb, int mode) override
	{
		return AddTypedValueListener<int> (value, std::move (cb), mode);
	}
	AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<float>, Callback cb, int mode) override
	{
		return AddTypedValueListener<float> (value, std::move (cb), mode);
	}
	AudioThreadUpdater* AddValueListener (juce::Value& value, Holding<double>, Callback cb, int mode) override
	{
		return AddTypedValueListener<double> (value, std::move (cb), mode);
	}

	juce::Value& GetValue (P p) { return store.Get (p); }
	float GetFloat (P p) { return float (store.Get (p).getValue ()); }
	bool GetBool (P p) { return float (store.Get (p).getValue ()) != 0.0f; }

	void ProcessingModeChanged (bool nonRealtime) override
	{
		const bool was = isNonRealtime.exchange (nonRealtime);
		if (was && !nonRealtime)
			for (auto& a : asyncUpdaters) a->Trigger ();
	}

	// At the start of each block, on the audio thread: while rendering offline,
	// runs the Async callbacks whose values changed (all of them on the first
	// block after the switch). Returns at once, lock-free, in real time.
	void UpdateNonRealtimeListeners ()
	{
		if (asyncUpdaters.empty ()) return;
		if (!isNonRealtime.load ()) {
			polledSinceNonRealtime = false;
			return;
		}
		const bool was = polledSinceNonRealtime;
		polledSinceNonRealtime = true;
		const juce::ScopedLock sl (lock);
		for (auto& a : asyncUpdaters) {
			bool changed = false;
			for (auto& w : a->watch) {
				const juce::var v = w.first->getValue ();
				if (v != w.second) {
					w.second = v;
					changed = true;
				}
			}
			if (!was || changed) {
				a->pending = false;
				a->callback ();
			}
		}
	}

private:
	// One registration's callback, heard from the Values it watches.
	struct ListenerUpdater : public juce::Value::Listener {
		explicit ListenerUpdater (Callback cb) : callback (std::move (cb)) {}
		Callback callback;
	};
	// Calls back at once, on the setting thread.
	struct InlineUpdater : public ListenerUpdater {
		using ListenerUpdater::ListenerUpdater;
		void valueChanged (juce::Value&) override { this->callback (); }
	};
	// Marks the change; Update calls back.
	struct SyncUpdater : public ListenerUpdater, public AudioThreadUpdater {
		using ListenerUpdater::ListenerUpdater;
		void valueChanged (juce::Value&) override { pending = true; }
		void Update () override
		{
			if (pending.exchange (false)) this->callback ();
		}
		std::atomic<bool> pending {false};
	};
	// Calls back at once in real time, else marks the change for the next
	// offline block or for the message loop when real time returns.
	struct AsyncUpdater : public ListenerUpdater, private juce::AsyncUpdater {
		AsyncUpdater (ParamUpdateManager& m, Callback cb) : ListenerUpdater (std::move (cb)), manager (m) {}
		~AsyncUpdater () override { cancelPendingUpdate (); }
		void valueChanged (juce::Value&) override
		{
			if (!manager.isNonRealtime.load ()) {
				const juce::ScopedLock sl (manager.lock);
				pending = false;
				this->callback ();
			} else
				pending = true;
		}
		void Trigger () { triggerAsyncUpdate (); }
		void handleAsyncUpdate () override
		{
			if (pending.load ()) {
				const juce::ScopedLock sl (manager.lock);
				pending = false;
				this->callback ();
			}
		}
		ParamUpdateManager& manager;
		std::atomic<bool> pending {false};
		std::vector<std::pair<juce::Value*, juce::var>> watch;
	};

	template <typename T>
	AudioThreadUpdater* AddTypedValueListener (juce::Value& value, Callback cb, int mode)
	{
		mode = Resolve (mode);
		juce::Value atomic (new Qurn::AtomicValueSource<T> (mode == Sync || mode == Inline));
		atomic = value.getValue ();
		value.referTo (atomic);
		ListenerUpdater* u = nullptr;
		AudioThreadUpdater* result = nullptr;
		if (mode == Inline) {
			inlineUpdaters.push_back (std::make_unique<InlineUpdater> (std::move (cb)));
			u = inlineUpdaters.back ().get ();
		} else if (mode == Async) {
			auto a = std::make_unique<AsyncUpdater> (*this, std::move (cb));
			a->watch.push_back ({&value, value.getValue ()});
			u = a.get ();
			asyncUpdaters.push_back (std::move (a));
		} else if (mode == Sync) {
			auto s = std::make_unique<SyncUpdater> (std::move (cb));
			u = s.get ();
			result = s.get ();
			syncUpdaters.push_back (std::move (s));
		} else
			return nullptr;
		value.addListener (u);
		valueListeners.push_back ({&value, u});
		return result;
	}

	int Resolve (int mode) const
	{
		if (mode < 0) mode = defaultMode;
		if (mode == Async && !QurnDspLib_IsInitialised ()) mode = Inline;
		return mode;
	}

	void RegisterParam (P p, bool synchronous, bool normalisable)
	{
		const juce::String id = nameFunction (p);
		juce::Value v = processor.GetParameterValueSource (id, synchronous);
		store.FindOrCreate (p).referTo (v);
		if (normalisable) {
			auto& r = store.ranges[p];
			r = juce::NormalisableRange<float> (0.0f, 1.0f);
			if (auto* range = processor.GetParameterRange (id)) r = *range;
		}
	}

	Qurn::AudioProcessor& processor;
	std::function<juce::String (P)> nameFunction;
	int defaultMode;
	Qurn::NormalisableValueStore<P, Less> store;
	juce::CriticalSection lock;
	std::atomic<bool> isNonRealtime {false};
	bool polledSinceNonRealtime = false;
	std::vector<std::unique_ptr<SyncUpdater>> syncUpdaters;
	std::vector<std::unique_ptr<AsyncUpdater>> asyncUpdaters;
	std::vector<std::unique_ptr<InlineUpdater>> inlineUpdaters;
	std::map<P, ListenerUpdater*, Less> syncMap, asyncMap, inlineMap;
	std::vector<std::pair<juce::Value*, ListenerUpdater*>> valueListeners;
};

} // namespace QurnDsp
} // namespace QurnDspLib
