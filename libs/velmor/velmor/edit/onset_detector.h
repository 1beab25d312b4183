#pragma once

#include <memory>
#include <vector>

#include "velmor/util/types.h"

namespace VELMOR {

class AudioRegion;

/* Finds note onsets in one channel of a region: an onset detection
 * function over short spectra, whose peaks above a threshold (relative to
 * the function's largest value and its neighbourhood) are onsets, except in
 * frames quieter than the silence threshold. */
class OnsetDetector
{
public:
	/* the detection functions, by number */
	enum Function {
		EnergyBased = 0,
		SpectralDifference = 1,
		HighFrequencyContent = 2,
		ComplexDomain = 3,
		PhaseDeviation = 4,
		KullbackLiebler = 5,
		ModifiedKullbackLiebler = 6,
	};

	explicit OnsetDetector (float sample_rate);

	void set_function (int);
	/* 0 .. 1: how far above its neighbourhood a peak must rise */
	void set_peak_threshold (float t) { _peak_threshold = t; }
	/* in dB: quieter frames have no onset */
	void set_silence_threshold (float db) { _silence_db = db; }
	int function () const { return _function; }
	void reset () {}

	/* The onsets of the region's channel, as positions in its source. 0, or
	 * -1 when the region has no such channel. */
	int run (std::shared_ptr<AudioRegion> const&, uint32_t channel, std::vector<samplepos_t>& onsets);
	/* The onsets of samples, as indices into them. */
	std::vector<samplepos_t> detect (std::vector<float> const&) const;
	/* the detection function's value per frame (`hop` samples apart) */
	std::vector<float> detection_function (std::vector<float> const&) const;
	static const size_t frame_size = 1024;
	static const size_t hop = 256;

	/* Sorts the positions and drops each within `gap_msecs` of the one kept before it. */
	static void cleanup_onsets (std::vector<samplepos_t>&, float sample_rate, float gap_msecs);

private:
	float _sample_rate;
	int _function = ComplexDomain;
	float _peak_threshold = 0.3f;
	float _silence_db = -90.f;
};

} /* namespace VELMOR */
