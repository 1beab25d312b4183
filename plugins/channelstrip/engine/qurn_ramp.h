// Ramped values: a value that glides to a target over a fixed number of
// samples; the target may be set from any thread with one atomic store.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <functional>

namespace QurnDspLib {
namespace QurnDspItp {

// Base of the engine's ramped values. Most are owned by their engine's
// list (QurnDspLib_QurnDspEngine::RegisterRampedValue), which re-times them
// at every prepare (a cross-fading cascade's two are its own members); mode 0 ramps by equal steps, mode 1 by equal factors (a
// gain that glides evenly in dB). Advanced on the audio thread only.
class ItpValueBase {
public:
	ItpValueBase (const juce::String& name, int mode, float rampTimeMs) : name (name), rampTimeMs (rampTimeMs), mode (mode) {}
	virtual ~ItpValueBase () = default;
	virtual void UpdateIncrement () {}
	virtual void SnapToTarget () = 0;

	// Re-times the ramp for a sample rate; a negative time keeps the stored one.
	// Ends any ramp at the pending target. Setup thread (prepare), or the audio
	// thread when an oversampling switch changes the rate; allocates nothing.
	void SetRampTime (double sampleRate, float timeMs)
	{
		if (timeMs >= 0.0f) rampTimeMs = timeMs;
		const double len = double (rampTimeMs) * 0.001 * sampleRate;
		rampLength = std::max (1, int (std::round (len)));
		UpdateIncrement ();
		rampCounter = rampLength;
		SnapToTarget ();
	}

	const juce::String& GetName () const { return name; }
	float GetRampTimeMs () const { return rampTimeMs; }
	int GetRampLength () const { return rampLength; }
	int GetMode () const { return mode; }

protected:
	juce::String name;
	float rampTimeMs;
	int mode; // 0 linear, 1 multiplicative
	int rampCounter = 0;
	int rampLength = 1;
};

template <typename T>
// A ramped value of type T: the audio thread takes the pending target at
// the start of each Advance and glides from the current value to it over
// the ramp length, the callback (if any) told the value after each Advance.
// A multiplicative ramp cannot start from or aim at 0: it then keeps its
// previous factor and the value jumps to the target at the ramp's end.
class ItpValue : public ItpValueBase {
public:
	ItpValue (const juce::String& name, int mode, std::function<void (T)> callback, float rampTimeMs)
	    : ItpValueBase (name, mode, rampTimeMs), changeCallback (std::move (callback))
	{
		current = target = step = mode != 0 ? T (1) : T (0);
	}
	virtual T GetPendingTarget () const = 0;

	void UpdateIncrement () override { inverseLength = T (1) / T (rampLength); }
	void SnapToTarget () override
	{
		current = target = GetPendingTarget ();
		step = mode != 0 ? T (1) : T (0);
		if (changeCallback) changeCallback (current);
	}

	// Audio-thread state: current, the target being ramped to, and whether the
	// ramp has yet to end.
	T GetCurrent () const { return current; }
	T GetTarget () const { return target; }
	bool IsRamping () const { return rampCounter < rampLength; }
	// Fully at v: target and current value both exactly v (pending included).
	bool IsFullyAt (T v) const { return GetPendingTarget () == v && current == v && target == v; }
	bool IsSettled () const { return GetPendingTarget () == current && !IsRamping (); }

	// Advances the ramp by n samples, optionally writing the values.
	// With out, writes the n values the samples get (out may be null when only
	// the end of the step matters). n may be 0.
	void Advance (bool checkTarget, int n, T* out = nullptr)
	{
		if (checkTarget) {
			const T t = GetPendingTarget ();
			if (t != target) {
				target = t;
				if (mode == 0)
					step = (t - current) * inverseLength;
				else if (t != T (0) && current != T (0))
					step = std::exp (inverseLength * std::log (t / current));
				rampCounter = 0;
			}
		}
		if (rampCounter >= rampLength) {
			if (out)
				for (int k = 0; k < n; ++k) out[k] = current;
			return;
		}
		if (n <= 0) {
			if (changeCallback) changeCallback (current);
			return;
		}
		if (!out && n > 1) {
			if (rampCounter + n < rampLength) {
				if (mode == 0)
					current += step * T (n);
				else
					current *= T (std::pow (double (step), double (n)));
				rampCounter += n;
			} else {
				rampCounter = rampLength;
				current = target;
			}
		} else {
			int k = 0;
			for (; k < n; ++k) {
				if (rampCounter + k + 1 < rampLength) {
					current = mode == 0 ? current + step : current * step;
					if (out) out[k] = current;
				} else {
					rampCounter = rampLength;
					current = target;
					if (out)
						for (int j = k; j < n; ++j) out[j] = target;
					break;
				}
			}
			if (k == n) rampCounter += n;
		}
		if (changeCallback) changeCallback (current);
	}

protected:
	T current, target, step;
	std::function<void (T)> changeCallback;
	T inverseLength = T (1);
};

template <typename T>
// A ramped value whose target is one atomic: SetTarget may be called from
// any thread, the audio thread picks the newest target up at its next
// Advance.
class ItpDspValue : public ItpValue<T> {
public:
	ItpDspValue (const juce::String& name, int mode, std::function<void (T)> callback, T initialTarget, float rampTimeMs)
	    : ItpValue<T> (name, mode, std::move (callback), rampTimeMs), pendingTarget (initialTarget)
	{
	}
	void SetTarget (T v) { pendingTarget.store (v, std::memory_order_seq_cst); }
	T GetPendingTarget () const override { return pendingTarget.load (std::memory_order_seq_cst); }

private:
	std::atomic<T> pendingTarget;
};

} // namespace QurnDspItp
} // namespace QurnDspLib
