/* What a waveform view draws from: the peaks of one audio region.
 * Header-only and free of toolkit types, so that the engine's audio region
 * can implement it. */
#pragma once

#include <cstdint>

namespace VelmorWaveView {

/* The lowest and highest sample value over a span of samples. */
struct PeakData {
	float min;
	float max;
};

class PeakSource
{
public:
	virtual ~PeakSource () {}

	virtual uint32_t n_channels () const = 0;
	/* Length of the region in samples. */
	virtual int64_t length_samples () const = 0;
	/* Fills `npeaks` entries of `buf`: entry i covers the samples from
	 * `offset` + i x `samples_per_pixel` (offset counted from the region's
	 * start) for `samples_per_pixel` samples, of channel `channel`. Returns
	 * the number of entries filled (the rest is left untouched). Must be
	 * safe to call from a worker thread. */
	virtual int64_t read_peaks (PeakData* buf, int64_t npeaks, int64_t offset, int64_t cnt,
	                            uint32_t channel, double samples_per_pixel) const = 0;
	/* The region's gain (linear); peaks are drawn scaled by it. */
	virtual double scale_amplitude () const { return 1.0; }
};

} // namespace VelmorWaveView
