/*
 * Carries levels from the signal path to meter listeners. Writers leave peaks in a MeterValue,
 * which a MeterReader empties at each timerCallback, converts to its output domain, smooths
 * through the subclass's StepValue and StepPeak, and passes on with peak hold and clip flags,
 * arranged by each listener's channel filter. One lock guards the listener list and is held
 * through the callbacks. RmsDetector stands apart from this path, keeping a sliding sum of squares
 * that is read directly. The preset functions fill the options from which readers are built.
 */
#include "meters.h"

#include <cmath>

namespace QurnDspLib {
namespace QurnDsp {

float MeterValue::ConvertDomain (float x, Domain from, Domain to)
{
	// Each pair has its own formula. MeterScale is a quarter of the decibel value plus 4, so 0 dB
	// reads 4 and -16 dB reads 0. Linear values below 1e-12, zero and negatives among them, are
	// floored at -240 dB or its equivalent, and a pair without a formula gives 0.
	if (from == to) return x;
	switch (from) {
	case Linear:
		switch (to) {
		case Decibels: return x < 1e-12f ? -240.0f : 20.0f * std::log10 (x);
		case Nepers: return x < 1e-12f ? -27.631021f : std::log (x);
		case MeterScale: return x < 1e-12f ? -56.0f : 5.0f * std::log10 (x) + 4.0f;
		default: return 0.0f;
		}
	case Decibels:
		switch (to) {
		case Linear: return std::pow (10.0f, 0.05f * x);
		case Nepers: return 0.115129255f * x;
		case MeterScale: return 0.25f * x + 4.0f;
		default: return 0.0f;
		}
	case Nepers:
		switch (to) {
		case Linear: return std::exp (x);
		case Decibels: return 8.685889f * x;
		case MeterScale: return 2.1714723f * x + 4.0f;
		default: return 0.0f;
		}
	case MeterScale:
		switch (to) {
		case Linear: return std::pow (10.0f, 0.2f * (x - 4.0f));
		case Decibels: return 4.0f * x - 16.0f;
		case Nepers: return 0.46051702f * (x - 4.0f);
		default: return 0.0f;
		}
	default: return 0.0f;
	}
}

float MeterValue::Take (Domain to, bool& nothing, float resetValue)
{
	// NaN marks the slot as empty. The atomic exchange reads and empties in one step, so a value
	// written meanwhile is either taken now or left for the next call.
	const float v = value.exchange (std::numeric_limits<float>::quiet_NaN ());
	if (std::isnan (v)) {
		nothing = true;
		return resetValue;
	}
	nothing = false;
	// The meter's own conversion is consulted only when one side is Custom; the standard domains
	// use the fixed formulas.
	if (conversion && (domain == Custom || to == Custom)) return conversion (v, domain, to);
	return ConvertDomain (v, domain, to);
}

float MeterValue::AccumulatePeak (const float* samples, int count, MeterValue& meter)
{
	// An empty block leaves the meter untouched instead of reporting silence.
	if (count <= 0) return 0.0f;
	auto r = juce::FloatVectorOperations::findMinAndMax (samples, count);
	// The larger magnitude of the two extremes: a block spanning -0.8 to 0.5 gives 0.8.
	const float p = std::max (std::fabs (r.getStart ()), std::fabs (r.getEnd ()));
	meter.UpdateMax (p);
	return p;
}

// ---- RMS detector ----------------------------------------------------------------------

RmsDetector::RmsDetector (int ch, float windowMs)
    : channels (ch), maximumWindow (windowMs), window (windowMs), requestedWindow (windowMs)
{
	for (int c = 0; c < ch; ++c) state.push_back (std::make_unique<Channel> ());
	SetSampleRate (44100.0f);
}

void RmsDetector::SetSampleRate (float fs)
{
	if (fs == sampleRate) return;
	sampleRate = fs;
	// Buffers are sized for the longest window, so choosing a shorter one needs no allocation.
	const int cap = int (maximumWindow * fs * 0.001f);
	if (cap != capacity) {
		capacity = cap;
		for (auto& s : state) s->buffer.assign (size_t (std::max (cap, 1)), 0.0);
	}
	// The length stays between 1 and the buffer size: the running index wraps at it, and its
	// reciprocal is taken next. A 50 ms window at 48000 Hz is 2400 samples.
	length = std::max (1, std::min (int (fs * window * 0.001f), std::max (capacity, 1)));
	inverseLength.store (1.0 / length);
	// The old history no longer fits the new length; Process does the clearing at its next call.
	restart.store (true);
}

void RmsDetector::Process (const float* x, int n, int channel)
{
	const float req = requestedWindow.load ();
	if (req != window) {
		window = std::min (req, maximumWindow);
		length = std::max (1, std::min (int (sampleRate * window * 0.001f), std::max (capacity, 1)));
		inverseLength.store (1.0 / length);
		restart.store (true);
	}
	// Clears the channels together, whichever one this call is for, since they share one length.
	// The exchange makes one request clear them once.
	if (restart.exchange (false))
		for (auto& s : state) {
			s->sum.store (0.0);
			s->index = 0;
			std::fill (s->buffer.begin (), s->buffer.end (), 0.0);
		}
	if (channel < 0 || channel >= channels) return;
	Channel& s = *state[size_t (channel)];
	double sum = s.sum.load (std::memory_order_relaxed);
	for (int i = 0; i < n; ++i) {
		const double q = double (x[i]) * x[i];
		// Adds the newest square and drops the one leaving the window, so the cost does not depend
		// on the length. With a length of 3, stored squares 1, 4, 9 and a new 16, the sum goes
		// from 14 to 14 + 16 - 1 = 29.
		sum = sum + q - s.buffer[size_t (s.index)];
		s.buffer[size_t (s.index)] = q;
		if (++s.index >= length) s.index = 0;
	}
	if (!(sum > 0.0)) sum = 0.0; // rounding never leaves a negative power
	s.sum.store (sum, std::memory_order_relaxed);
}

float RmsDetector::ReadDecibels (int channel) const
{
	if (channel < 0 || channel >= channels) return -240.0f;
	const double s = state[size_t (channel)]->sum.load (std::memory_order_relaxed);
	// The factor is 10 rather than 20 because this is a mean power. The floor applies to the sum
	// before division, so silence reads lower for longer windows.
	return float (10.0 * std::log10 (std::max (s, 1e-12) * inverseLength.load ()));
}

// ---- presets ---------------------------------------------------------------------------------

void SetMeterOptionsPreset (MeterReaderOptions& o, int kind)
{
	// Kind 3 is the mirrored meter: it rests at 0, the top of the range, combines channels by
	// their minimum and treats falling as the attack. The other kinds rest at the bottom and rise.
	o.displayMinimum = kind == 4 ? -72.0f : -30.0f;
	o.displayMaximum = 0.0f;
	o.combineByMaximum = kind == 3 ? 0 : 1;
	o.outputDomain = 1;
	o.resetValue = kind == 3 ? 0.0f : (kind == 4 ? -72.0f : -30.0f);
	o.valueHoldMode = 0;
	o.valueHoldTime = 0;
	const bool peaks = kind == 1 || kind == 2 || kind == 4;
	// For peaks and clips, mode 2 watches for high values, mode 1 for low ones, and 0 switches the
	// feature off.
	o.peakMode = peaks ? 2 : 0;
	o.peakHoldTime = peaks ? 3000 : 0;
	o.peakFalls = kind == 2 || kind == 4;
	const bool clips = kind == 1 || kind == 2;
	o.clipMode = clips ? 2 : 0;
	o.clipHoldTime = clips ? 1000 : 0;
	// Compared strictly in timerCallback, so a value of exactly 0 does not count as a clip.
	o.clipThreshold = 0.0f;
	o.refreshRate = 30;
	o.risingIsAttack = kind != 3;
	o.peakFollowsBallisticValue = false;
	o.clipOnBallisticValue = false;
}

void SetExpBallisticsPreset (MeterReaderOptions& o, int kind)
{
	SetMeterOptionsPreset (o, kind);
	if (kind == 0) {
		// Times are in milliseconds. Zero gives a coefficient of 1, so the meter follows without
		// smoothing.
		o.attack = o.release = o.peakAttack = o.peakRelease = 0.0f;
	} else if (kind == 1 || kind == 3) {
		o.attack = 0;
		o.release = 650;
		o.peakAttack = 0;
		o.peakRelease = 650;
	} else {
		o.attack = 0;
		o.release = 650;
		o.peakAttack = 0;
		o.peakRelease = 350;
	}
}

void SetLinearBallisticsPreset (MeterReaderOptions& o, int kind)
{
	SetMeterOptionsPreset (o, kind);
	// Rates are in display units per second; the largest float amounts to reaching the target in a
	// single update.
	const float big = std::numeric_limits<float>::max ();
	if (kind == 0)
		o.attack = o.release = o.peakAttack = o.peakRelease = big;
	else if (kind == 1 || kind == 3) {
		o.attack = big;
		o.release = 10;
		o.peakAttack = big;
		o.peakRelease = 10;
	} else if (kind == 2) {
		o.attack = big;
		o.release = 10;
		o.peakAttack = big;
		o.peakRelease = 20;
	}
}

// ---- reader ------------------------------------------------------------------------------------

MeterReader::MeterReader (juce::Array<MeterValue*> src, const MeterReaderOptions& o, const juce::String& nm)
    : refresh (o.refreshRate), risingIsAttack (o.risingIsAttack), peakFollowsBallistic (o.peakFollowsBallisticValue),
      name (nm), sources (src), n (src.size ()), combineByMaximum (o.combineByMaximum),
      outputDomainRequested (o.outputDomain), outputDomain (o.outputDomain), displayMin (o.displayMinimum),
      displayMax (o.displayMaximum), resetValue (o.resetValue), valueHoldMode (o.valueHoldMode),
      valueHoldTime (o.valueHoldTime), peakMode (o.peakMode), peakHoldTime (o.peakHoldTime), peakFalls (o.peakFalls),
      clipMode (o.clipMode), clipThreshold (o.clipThreshold), clipHoldTime (o.clipHoldTime),
      clipOnBallistic (o.clipOnBallisticValue)
{
	valid.resize (n);
	raw.resize (n);
	ballistic.resize (n);
	peak.resize (n);
	clip.resize (n);
	latched.resize (n);
	holdStart.assign (size_t (n), 0);
	peakStart.assign (size_t (n), 0);
	clipTime.assign (size_t (n), 0);
	noValueTime.assign (size_t (n), 0);
	holdRestart.assign (size_t (n), 1);
	peakRestart.assign (size_t (n), 1);
	noValueState.assign (size_t (n), 0);
	// Reserves room for at least eight channels, so that filling these lists during an update does
	// not normally allocate.
	fv.ensureStorageAllocated (std::max (n, 8));
	fb.ensureStorageAllocated (std::max (n, 8));
	fp.ensureStorageAllocated (std::max (n, 8));
	fc.ensureStorageAllocated (std::max (n, 8));
	fl.ensureStorageAllocated (std::max (n, 8));
	Reset ();
}

MeterReader::~MeterReader ()
{
	stopTimer ();
}

int MeterReader::GetListenerCount () const
{
	const juce::ScopedLock sl (lock);
	return listeners.size ();
}

void MeterReader::SetRefreshRate (int r)
{
	r = std::max (r, 0);
	if (r == refresh) return;
	const int previous = refresh;
	refresh = r;
	OnRefreshRateChanged ();
	// After a pause at rate 0 the smoothed values and holds are stale, so the next update starts
	// afresh if anyone is listening.
	if (!isTimerRunning () && previous == 0) {
		const juce::ScopedLock sl (lock);
		if (listeners.size () > 0) pendingReset.store (true);
	}
}

bool MeterReader::AddForwarder (Listener* l)
{
	// Accepted are all active channels (-1), one combined channel, the reader's exact count, or
	// any count when a single channel can be repeated.
	if (!(l->channelFilter == -1 || l->channelFilter == 1 || l->channelFilter == n || n == 1)) return false;
	const juce::ScopedLock sl (lock);
	// Adding the same listener again succeeds without a second entry, so it is still called once
	// per update.
	if (listeners.contains (l)) return true;
	listeners.add (l);
	listenerCount.store (listeners.size ());
	l->meterCode = meterCode;
	// Sources are not emptied while nobody listens, so the first listener triggers a reset to
	// discard what has piled up.
	if (listeners.size () == 1) pendingReset.store (true);
	return true;
}

void MeterReader::RemoveForwarder (Listener* l)
{
	// Updates hold this lock while calling listeners, so removal from another thread waits for a
	// running callback; afterwards the listener can be destroyed.
	const juce::ScopedLock sl (lock);
	listeners.removeFirstMatchingValue (l);
	listenerCount.store (listeners.size ());
	if (listeners.isEmpty ()) stopTimer ();
}

void MeterReader::Reset ()
{
	const juce::uint32 now = juce::Time::getMillisecondCounter ();
	for (int i = 0; i < n; ++i) {
		raw.set (i, resetValue);
		ballistic.set (i, resetValue);
		peak.set (i, resetValue);
		holdStart[size_t (i)] = peakStart[size_t (i)] = clipTime[size_t (i)] = now;
		// These flags make the next update take its value at once instead of waiting out a hold
		// time.
		holdRestart[size_t (i)] = peakRestart[size_t (i)] = 1;
		clip.set (i, 0);
		latched.set (i, 0);
		noValueState[size_t (i)] = 0;
		noValueTime[size_t (i)] = 0;
		sources[i]->Clear ();
	}
}

void MeterReader::timerCallback ()
{
	// Runs on the caller's thread (the audio thread inside a LADSPA host):
	// never waits for the lock, a busy reader skips one update.
	const juce::ScopedTryLock sl (lock);
	if (!sl.isLocked ()) return;
	if (listeners.isEmpty ()) return;
	if (pendingReset.exchange (false)) Reset ();
	const juce::uint32 now = juce::Time::getMillisecondCounter ();
	const int req = outputDomainRequested.load ();
	// Smoothed values and holds in the old unit mean nothing in the new one, so listeners are told
	// first and the state is then reset.
	if (req != outputDomain) {
		outputDomain = req;
		for (auto* l : listeners) l->DomainChanged (req);
		Reset ();
	}
	bool allValid = true;
	for (int i = 0; i < n; ++i) {
		MeterValue* src = sources[i];
		// An inactive channel repeats the one before it, which this ascending loop has already
		// updated. Channel 0 has no predecessor and is read even when inactive.
		if (!src->active.load () && i > 0) {
			valid.set (i, 0);
			raw.set (i, raw[i - 1]);
			ballistic.set (i, ballistic[i - 1]);
			peak.set (i, peak[i - 1]);
			clip.set (i, clip[i - 1]);
			latched.set (i, latched[i - 1]);
			allValid = false;
			continue;
		}
		valid.set (i, 1);
		bool nothing = false;
		float g = src->Take (MeterValue::Domain (outputDomain), nothing, resetValue);
		int& nv = noValueState[size_t (i)];
		if (nothing) {
			// An empty slot often only means that the reader polls faster than audio blocks
			// arrive. The last raw value is therefore kept for up to 100 ms before the meter drops
			// to resetValue; at 30 updates a second that bridges about three. The unsigned
			// subtraction stays right when the millisecond counter wraps.
			if (nv == 0) {
				noValueTime[size_t (i)] = now;
				nv = 1;
				g = raw[i];
			} else if (nv == 1) {
				if (now - noValueTime[size_t (i)] < 101)
					g = raw[i];
				else
					nv = 2;
			}
		} else
			nv = 0;
		raw.set (i, g);
		const float l = juce::jlimit (displayMin, displayMax, g);
		const float h = ballistic[i];
		// Close to the target the value snaps onto it, as an exponential approach would otherwise
		// keep creeping. Only the smoothed value is clamped to the display range; raw keeps g as
		// it came.
		float m = std::fabs (l - h) < 1e-4f ? l : StepValue (h, l);
		if (valueHoldMode != 0) {
			const bool r = holdRestart[size_t (i)];
			holdRestart[size_t (i)] = 0;
			// A new extreme, low in mode 1 and high in mode 2, is shown at once and restarts the
			// hold. Anything else waits until the hold time has passed.
			if ((valueHoldMode == 1 && m < h) || (valueHoldMode == 2 && m > h)) {
				ballistic.set (i, m);
				holdStart[size_t (i)] = now;
			} else if (now - holdStart[size_t (i)] > juce::uint32 (valueHoldTime) || r)
				ballistic.set (i, m);
			else
				m = h;
		} else
			ballistic.set (i, m);
		const bool pr = peakRestart[size_t (i)];
		peakRestart[size_t (i)] = 0;
		float p = peak[i];
		if (peakMode == 0) {
			if (pr) peak.set (i, resetValue);
		} else {
			float c = m;
			// Unless it follows the smoothed value, the peak also looks at the raw one, so a short
			// transient registers though the bar lags: in mode 2, m = -12 and g = -3 give -3.
			if (!peakFollowsBallistic) c = peakMode == 1 ? std::min (m, g) : (peakMode == 2 ? std::max (m, g) : m);
			const bool extreme = peakMode == 1 ? c <= p : c >= p;
			if (extreme) {
				if (peakBallisticsOn && std::fabs (c - p) >= 1e-4f) c = StepPeak (p, c);
				peak.set (i, c);
				// Equalling the peak counts as reaching it, so a steady signal keeps renewing the
				// hold.
				peakStart[size_t (i)] = now;
			} else if (pr) {
				peak.set (i, c);
				peakStart[size_t (i)] = now;
			} else if (now - peakStart[size_t (i)] > juce::uint32 (peakHoldTime)) {
				if (!peakFalls) {
					peak.set (i, c);
					peakStart[size_t (i)] = now;
				} else {
					// A falling peak heads for the resting end of the display but stops at the
					// current value. With a peak of -3 and a value of -20 it steps down until a
					// step would pass -20, lands there and starts a new hold.
					const float d = StepPeak (p, peakMode == 1 ? displayMax : displayMin);
					if ((peakMode == 1 && d > c) || (peakMode != 1 && d < c)) {
						peak.set (i, c);
						peakStart[size_t (i)] = now;
					} else
						peak.set (i, d);
				}
			}
			// A smoothed peak may lag behind the bar; these two lines keep the marker from showing
			// inside it.
			if (peakMode == 2 && peak[i] < m) peak.set (i, m);
			if (peakMode == 1 && peak[i] > m) peak.set (i, m);
		}
		if (clipMode != 0) {
			const float v = clipOnBallistic ? m : g;
			// clip goes out once the hold time has passed since the last overshoot, while latched
			// stays set until Reset.
			if ((clipMode == 1 && v < clipThreshold) || (clipMode == 2 && v > clipThreshold)) {
				clip.set (i, 1);
				latched.set (i, 1);
				clipTime[size_t (i)] = now;
			} else if (now - clipTime[size_t (i)] > juce::uint32 (clipHoldTime))
				clip.set (i, 0);
		}
	}
	for (auto* l : listeners) {
		const int f = l->channelFilter;
		// With an inactive channel present, a -1 listener gets shorter lists holding the active
		// channels only. A listener asking for exactly n channels gets full lists, repeated values
		// included.
		if (f == -1) {
			if (allValid)
				l->MetersUpdated (raw, ballistic, peak, clip, latched);
			else {
				fv.clearQuick ();
				fb.clearQuick ();
				fp.clearQuick ();
				fc.clearQuick ();
				fl.clearQuick ();
				for (int i = 0; i < n; ++i)
					if (valid[i]) {
						fv.add (raw[i]);
						fb.add (ballistic[i]);
						fp.add (peak[i]);
						fc.add (clip[i]);
						fl.add (latched[i]);
					}
				l->MetersUpdated (fv, fb, fp, fc, fl);
			}
		} else if (f == n) {
			l->MetersUpdated (raw, ballistic, peak, clip, latched);
		} else if (n == 1) {
			fv.clearQuick ();
			fb.clearQuick ();
			fp.clearQuick ();
			fc.clearQuick ();
			fl.clearQuick ();
			for (int k = 0; k < f; ++k) {
				fv.add (raw[0]);
				fb.add (ballistic[0]);
				fp.add (peak[0]);
				fc.add (clip[0]);
				fl.add (latched[0]);
			}
			l->MetersUpdated (fv, fb, fp, fc, fl);
		} else if (f == 1) {
			// Combines channels for a single-channel listener: -6 and -12 give -6 by maximum and
			// -12 by minimum. Clip flags are joined with OR, so one clipped channel is enough.
			auto pick = [this] (const juce::Array<float>& a) {
				float v = a[0];
				for (int i = 1; i < n; ++i) v = combineByMaximum ? std::max (v, a[i]) : std::min (v, a[i]);
				return v;
			};
			juce::uint8 c = 0, lt = 0;
			for (int i = 0; i < n; ++i) {
				c |= clip[i];
				lt |= latched[i];
			}
			fv.clearQuick ();
			fb.clearQuick ();
			fp.clearQuick ();
			fc.clearQuick ();
			fl.clearQuick ();
			fv.add (pick (raw));
			fb.add (pick (ballistic));
			fp.add (pick (peak));
			fc.add (c);
			fl.add (lt);
			l->MetersUpdated (fv, fb, fp, fc, fl);
		}
	}
}

ExpBallisticsMeterReader::ExpBallisticsMeterReader (juce::Array<MeterValue*> src, const MeterReaderOptions& o, const juce::String& nm)
    : MeterReader (src, o, nm), times {o.attack, o.release, o.peakAttack, o.peakRelease}
{
	peakBallisticsOn = o.peakAttack > 0.0f && !o.peakFollowsBallisticValue;
	// The peak may not attack more slowly than the value it marks.
	if (times[2] > times[0]) times[2] = times[0];
	// Called from the derived constructor because a virtual call in the base constructor would not
	// reach this override.
	OnRefreshRateChanged ();
}

void ExpBallisticsMeterReader::OnRefreshRateChanged ()
{
	for (int k = 0; k < 4; ++k) {
		const float t = times[k] * 0.001f * float (refresh);
		// The time in updates becomes a one-pole coefficient: 650 ms at 30 updates a second is
		// 19.5 updates, about 0.05 per step. A zero time or a refresh rate of 0 gives 1, an
		// immediate jump.
		coefs[k] = t == 0.0f ? 1.0f : 1.0f - std::exp (-1.0f / t);
	}
}

float ExpBallisticsMeterReader::StepValue (float c, float t)
{
	// When falling counts as the attack, the comparison flips and the same two coefficients swap
	// directions.
	const bool attack = risingIsAttack ? t > c : t < c;
	return c + (t - c) * (attack ? coefs[0] : coefs[1]);
}

float ExpBallisticsMeterReader::StepPeak (float c, float t)
{
	const bool attack = risingIsAttack ? t > c : t < c;
	return c + (t - c) * (attack ? coefs[2] : coefs[3]);
}

LinearBallisticsMeterReader::LinearBallisticsMeterReader (juce::Array<MeterValue*> src, const MeterReaderOptions& o, const juce::String& nm)
    : MeterReader (src, o, nm), rates {o.attack, o.release, o.peakAttack, o.peakRelease}
{
	// Peak smoothing is used only with a finite rate, a peak independent of the smoothed value,
	// and an attack at least as fast as the value's.
	peakBallisticsOn = o.peakAttack < std::numeric_limits<float>::max () && !o.peakFollowsBallisticValue && !(o.peakAttack < o.attack);
	OnRefreshRateChanged ();
}

void LinearBallisticsMeterReader::OnRefreshRateChanged ()
{
	// Converts units per second to units per update: 10 at 30 updates a second is about 0.33. At
	// rate 0 the infinite step lets each update reach its target.
	for (int k = 0; k < 4; ++k) steps[k] = refresh == 0 ? std::numeric_limits<float>::infinity () : rates[k] / float (refresh);
}

static float linear_step (float c, float t, bool risingIsAttack, float attack, float release)
{
	// The step is limited by the remaining distance, so the target is never overshot. Rising from
	// -20 towards -10 with an attack step of 0.5 gives -19.5; with an infinite step it gives -10.
	const float d = t - c;
	if (risingIsAttack) return d > 0 ? c + std::min (d, attack) : c + std::max (d, -release);
	return d < 0 ? c + std::max (d, -attack) : c + std::min (d, release);
}

float LinearBallisticsMeterReader::StepValue (float c, float t) { return linear_step (c, t, risingIsAttack, steps[0], steps[1]); }
float LinearBallisticsMeterReader::StepPeak (float c, float t) { return linear_step (c, t, risingIsAttack, steps[2], steps[3]); }

} // namespace QurnDsp
} // namespace QurnDspLib
