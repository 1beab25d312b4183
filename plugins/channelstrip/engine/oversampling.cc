/*
 * Raises the signal to the higher rate with a whole-sample latency, and hides the moment one
 * oversampler replaces another. Configure fixes the stages, the latency and the size of the tails
 * in which ProcessSamplesUp carries samples over to the next block. Update works as a small state
 * machine on the change gain, and ApplyGain and CopyWithGain move that gain's ramp along while
 * they use it.
 */
#include "oversampling.h"

#include "qurn_processor.h"

namespace QurnDspLib {
namespace QurnDsp {

template <typename T>
void IntLatencyOversampling<T>::Configure (int f, int maxBlockSize, double designRate, float stopbandDb, float passbandHz)
{
	int p = 1;
	while (p < f) p *= 2;
	factor = p;
	this->clearOversamplingStages ();
	if (p >= 2) {
		float w = std::max (float (0.5 - passbandHz / designRate), 0.05f);
		for (int fp = p; fp >= 2; fp /= 2) {
			this->addOversamplingStage (juce::dsp::Oversampling<T>::filterHalfBandFIREquiripple, w, stopbandDb, w, stopbandDb);
			// The next stage runs at twice the rate, so the same passband edge leaves a wider
			// transition: 21 kHz at 48 kHz gives 0.0625, then 0.28125, which is 0.5 - 21000 /
			// 96000.
			w = (w + 0.5f) * 0.5f;
		}
	}
	this->initProcessing (size_t (maxBlockSize));
	const float L = float (this->getLatencyInSamples ());
	fractional = L;
	integerLatency = int (std::ceil (L));
	// With factor 4 and L = 10.25, integerLatency is 11 and this is 44 - 41 = 3. The result cannot
	// exceed factor, so even one host sample yields enough oversampled samples for the shift.
	extraDelay = factor * integerLatency - int (std::round (double (L) * factor));
	AllocateDelayBuffers ();
}

template <typename T>
void IntLatencyOversampling<T>::AllocateDelayBuffers ()
{
	previousTail.setSize (channels, std::max (extraDelay, 1), false, false, false);
	nextTail.setSize (channels, std::max (extraDelay, 1), false, false, false);
	previousTail.clear ();
	nextTail.clear ();
}

template <typename T>
void IntLatencyOversampling<T>::Reset ()
{
	this->reset ();
	if (!previousTail.hasBeenCleared ()) previousTail.clear ();
	if (!nextTail.hasBeenCleared ()) nextTail.clear ();
}

template <typename T>
juce::dsp::AudioBlock<T> IntLatencyOversampling<T>::ProcessSamplesUp (const juce::dsp::AudioBlock<const T>& block)
{
	auto up = this->processSamplesUp (block);
	const int d = extraDelay;
	if (d >= 1) {
		const int N = int (up.getNumSamples ());
		for (size_t c = 0; c < up.getNumChannels (); ++c) {
			T* x = up.getChannelPointer (c);
			T* nt = nextTail.getWritePointer (int (c));
			T* pt = previousTail.getWritePointer (int (c));
			if (N >= d) {
				// The order matters: the last d samples are saved before the overlapping move
				// overwrites them, then the previous tail fills the gap. With N = 8 and d = 3,
				// samples 5 to 7 wait for the next block and 0 to 4 move to 3 to 7.
				std::copy (x + N - d, x + N, nt);
				std::memmove (x + d, x, size_t (N - d) * sizeof (T));
				std::copy (pt, pt + d, x);
				std::copy (nt, nt + d, pt);
			}
		}
	}
	return up;
}

template class IntLatencyOversampling<float>;

template <typename T>
OversamplingInterpolator<T>::OversamplingInterpolator (QurnDspLib_QurnDspEngine& engine, float holdMs, float rampMs)
    : holdTime (holdMs)
{
	changeGain = new QurnDspItp::ItpDspValue<T> ("OsChangeGain", 0, nullptr, T (1), rampMs);
	engine.RegisterRampedValue (changeGain);
}

template <typename T>
bool OversamplingInterpolator<T>::Update (int numSamples)
{
	auto* r = requested.load ();
	bool switched = false;
	if (r != current) {
		// A new request first starts the fade-out; later calls return here until the gain has
		// reached 0, so current stays in use while it is still audible.
		if (changeGain->GetPendingTarget () != T (0)) {
			changeGain->SetTarget (T (0));
			return false;
		}
		if (changeGain->GetCurrent () != T (0)) return false;
		current = r;
		if (r) r->Reset ();
		countdown = holdLength;
		switched = true;
	}
	// A request that arrived since the first load keeps the gain down; the next call switches
	// again.
	if (requested.load () != current) return switched;
	if (changeGain->GetPendingTarget () == T (0)) {
		// The switching block counts too: a holdLength of 100 with blocks of 64 goes to 36, then
		// -28, and the third call may fade up.
		if (countdown > 0)
			countdown -= numSamples;
		else if (!hold.load ())
			changeGain->SetTarget (T (1));
	}
	return switched;
}

template <typename T>
void OversamplingInterpolator<T>::ApplyGain (T* const* ch, int offset, int channels, int n, T* scratch)
{
	auto& g = *changeGain;
	if (g.GetPendingTarget () != g.GetCurrent () || g.IsRamping ()) {
		// One advance serves all channels, so scratch must hold n gains.
		g.Advance (true, n, scratch);
		for (int c = 0; c < channels; ++c) juce::FloatVectorOperations::multiply (ch[c] + offset, scratch, n);
	} else if (g.GetCurrent () == T (0))
		for (int c = 0; c < channels; ++c) juce::FloatVectorOperations::clear (ch[c] + offset, n);
}

template <typename T>
void OversamplingInterpolator<T>::CopyWithGain (const T* const* src, int so, T* const* dst, int d0, int channels, int n, T* scratch)
{
	auto& g = *changeGain;
	if (g.GetPendingTarget () != g.GetCurrent () || g.IsRamping ()) {
		g.Advance (true, n, scratch);
		for (int c = 0; c < channels; ++c) juce::FloatVectorOperations::multiply (dst[c] + d0, src[c] + so, scratch, n);
	} else if (g.GetCurrent () == T (0)) {
		for (int c = 0; c < channels; ++c) juce::FloatVectorOperations::clear (dst[c] + d0, n);
	} else {
		// A settled gain other than 0 is taken as unity, and in-place calls skip the copy.
		for (int c = 0; c < channels; ++c)
			if (dst[c] + d0 != src[c] + so) juce::FloatVectorOperations::copy (dst[c] + d0, src[c] + so, n);
	}
}

template class OversamplingInterpolator<float>;

} // namespace QurnDsp
} // namespace QurnDspLib

namespace ChanStripsCommonDsp {

template <typename O, int Channels, int MaxBlock>
Oversamplers<O, Channels, MaxBlock>::Oversamplers (int i) : index (i)
{
	struct Config { int factor; double rate; float stop; float pass; };
	const Config configs[3] = {{4, 44100.0, -60.0f, 19800.0f}, {4, 48000.0, -80.0f, 21000.0f}, {2, 88200.0, -90.0f, 24000.0f}};
	// Only the lookup is clamped; index keeps the value passed in.
	const Config& c = configs[juce::jlimit (0, 2, i)];
	main.Configure (c.factor, MaxBlock, c.rate, c.stop, c.pass);
	sidechain.Configure (c.factor, MaxBlock, c.rate, c.stop, c.pass);
}

template class Oversamplers<QurnDspLib::QurnDsp::IntLatencyOversampling<float>, 2, 64>;

} // namespace ChanStripsCommonDsp
