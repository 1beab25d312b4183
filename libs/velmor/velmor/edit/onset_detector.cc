/*
 * Turns samples into onset positions in two stages. detection_function slides a windowed frame
 * over the samples and gives one value per hop for how much the frame differs from those before
 * it, by the chosen function. detect scales that curve to a top of 1, picks the local peaks that
 * stand out from their surroundings, and drops those followed by silence. run feeds it one channel
 * of a region and shifts the results to source positions.
 */
#include <algorithm>
#include <cmath>
#include <complex>

#include "velmor/edit/onset_detector.h"
#include "velmor/edit/fft.h"
#include "velmor/edit/transient_detector.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"

namespace VELMOR {

namespace {

/* the phase brought into -pi .. pi */
float
princarg (float p)
{
	// Takes off the nearest whole number of turns: 1.5 pi is 0.75 of a turn, which rounds to 1,
	// leaving -0.5 pi.
	return p - 2.f * (float) M_PI * std::round (p / (2.f * (float) M_PI));
}

} // namespace

OnsetDetector::OnsetDetector (float sample_rate)
        : _sample_rate (sample_rate > 0 ? sample_rate : 48000.f)
{
}

void
OnsetDetector::set_function (int f)
{
	// Numbers out of range go to the nearest end: -3 selects 0 and 9 selects 6.
	_function = std::max ((int) EnergyBased, std::min ((int) ModifiedKullbackLiebler, f));
}

std::vector<float>
OnsetDetector::detection_function (std::vector<float> const& x) const
{
	const size_t N = frame_size;
	// The input is real, so the upper half of the spectrum mirrors the lower and these 513 bins
	// hold all of it.
	const size_t bins = N / 2 + 1;
	std::vector<float> odf;
	// Besides having no full frame, shorter input would make the unsigned subtraction for the
	// frame count wrap round.
	if (x.size () < N) {
		return odf;
	}
	std::vector<float> win (N);
	for (size_t i = 0; i < N; ++i) {
		win[i] = 0.5f - 0.5f * (float) std::cos (2.0 * M_PI * (double) i / (double) N);
	}
	// 2048 samples give (2048 - 1024) / 256 + 1 = 5 frames; a tail shorter than a hop is left out.
	const size_t frames = (x.size () - N) / hop + 1;
	odf.assign (frames, 0.f);
	std::vector<std::complex<float>> a (N);
	std::vector<float> mag (bins), mag1 (bins, 0.f);
	std::vector<float> ph (bins), ph1 (bins, 0.f), ph2 (bins, 0.f);
	float energy1 = 0, hfc1 = 0;
	const float eps = 1e-6f;
	for (size_t f = 0; f < frames; ++f) {
		float energy = 0;
		for (size_t i = 0; i < N; ++i) {
			const float s = x[f * hop + i];
			energy += s * s;
			a[i] = std::complex<float> (s * win[i], 0.f);
		}
		fft_in_place (a);
		for (size_t k = 0; k < bins; ++k) {
			mag[k] = std::abs (a[k]);
			ph[k] = std::arg (a[k]);
		}
		float v = 0;
		switch (_function) {
		case EnergyBased:
			v = std::max (0.f, energy - energy1);
			break;
		case SpectralDifference:
			for (size_t k = 0; k < bins; ++k) {
				const float d = mag[k] - mag1[k];
				v += d > 0 ? d * d : 0.f;
			}
			break;
		case HighFrequencyContent: {
			float hfc = 0;
			for (size_t k = 0; k < bins; ++k) {
				hfc += (float) k * mag[k] * mag[k];
			}
			v = std::max (0.f, hfc - hfc1);
			hfc1 = hfc;
			break;
		}
		case ComplexDomain:
			/* distance from the spectrum predicted by steady magnitude and phase */
			for (size_t k = 0; k < bins; ++k) {
				// A steady tone advances its phase equally per hop, so phases of 0.2 and then 0.5
				// predict 0.8.
				const std::complex<float> predicted = std::polar (mag1[k], 2.f * ph1[k] - ph2[k]);
				v += std::abs (a[k] - predicted);
			}
			break;
		case PhaseDeviation:
			for (size_t k = 0; k < bins; ++k) {
				v += mag[k] * std::fabs (princarg (ph[k] - 2.f * ph1[k] + ph2[k]));
			}
			break;
		case KullbackLiebler:
			for (size_t k = 0; k < bins; ++k) {
				// The small eps keeps the ratio finite and the logarithm defined when a bin is
				// silent.
				v += mag[k] * std::log ((mag[k] + eps) / (mag1[k] + eps));
			}
			v = std::max (0.f, v);
			break;
		case ModifiedKullbackLiebler:
			for (size_t k = 0; k < bins; ++k) {
				v += std::log (1.f + mag[k] / (mag1[k] + eps));
			}
			break;
		}
		/* the first frames have nothing before them to differ from */
		odf[f] = f >= 2 ? v : 0.f;
		energy1 = energy;
		mag1.swap (mag);
		// The order matters: ph2 must take the previous phases before ph1 takes the current ones.
		// The vectors left in mag and ph are stale and are overwritten by the next frame.
		ph2.swap (ph1);
		ph1.swap (ph);
	}
	return odf;
}

std::vector<samplepos_t>
OnsetDetector::detect (std::vector<float> const& x) const
{
	std::vector<samplepos_t> found;
	std::vector<float> odf = detection_function (x);
	if (odf.size () < 3) {
		return found;
	}
	float top = 0;
	for (float v : odf) {
		top = std::max (top, v);
	}
	// A curve that never rises above zero has no peaks, and dividing by its top would not work.
	if (top <= 0) {
		return found;
	}
	for (float& v : odf) {
		v /= top;
	}
	// -90 dB becomes an amplitude of about 0.00003. At -120 or below the limit is 0, which still
	// drops onsets followed by pure zeros.
	const float silence = _silence_db <= -120.f ? 0.f : std::pow (10.f, _silence_db / 20.f);
	const int w = 6;
	for (size_t f = 1; f + 1 < odf.size (); ++f) {
		if (odf[f] < odf[f - 1] || odf[f] < odf[f + 1]) {
			continue;
		}
		/* above the neighbourhood's mean by the threshold */
		float sum = 0;
		int n = 0;
		for (int j = -w; j <= w; ++j) {
			const long i = (long) f + j;
			if (i >= 0 && i < (long) odf.size ()) {
				sum += odf[i];
				++n;
			}
		}
		// At the default threshold of 0.3 a peak must be 0.15 above the mean of up to 13 frames,
		// itself included. Near the ends n counts just the frames that exist.
		if (odf[f] < sum / (float) n + _peak_threshold * 0.5f || odf[f] < _peak_threshold * 0.5f) {
			continue;
		}
		/* the onset falls where the newer part of the frame begins */
		const samplepos_t at = (samplepos_t) (f * hop + frame_size - hop);
		/* loud enough after it */
		float peak = 0;
		// For frame 4 this looks at samples 1792 to 2815, or up to the end of the input.
		for (samplepos_t i = at; i < (samplepos_t) x.size () && i < at + (samplepos_t) frame_size; ++i) {
			peak = std::max (peak, std::fabs (x[i]));
		}
		if (peak <= silence) {
			continue;
		}
		found.push_back (std::min<samplepos_t> (at, (samplepos_t) x.size () - 1));
	}
	return found;
}

int
OnsetDetector::run (std::shared_ptr<AudioRegion> const& region, uint32_t channel, std::vector<samplepos_t>& onsets)
{
	onsets.clear ();
	if (!region || channel >= region->n_channels ()) {
		return -1;
	}
	const samplecnt_t len = region->length_samples ();
	std::vector<float> buf (len, 0.f);
	if (!region->audio_source (channel)) {
		return -1;
	}
	region->audio_source (channel)->read (buf.data (), region->start_sample (), len);
	for (samplepos_t p : detect (buf)) {
		onsets.push_back (region->start_sample () + p);
	}
	return 0;
}

void
OnsetDetector::cleanup_onsets (std::vector<samplepos_t>& t, float sample_rate, float gap_msecs)
{
	// A gap of 20 ms at 48000 Hz is 960 samples.
	TransientDetector::thin_positions (t, (samplecnt_t) std::llrint (sample_rate * gap_msecs / 1000.0));
}

} /* namespace VELMOR */
