#pragma once

/* A power and phase spectrum of blocks of audio, averaged over any number of
 * blocks, with an optional Hann window. Used in the GUI thread only. */

#include <cstdint>

#include <fftw3.h>

namespace GTKVelmor {

// Owned by the spectral analysis window's graph; one at a time, as its
// buffers are reused for every block.
class FFT
{
public:
	enum WindowingType {
		NONE = 0,
		HANN = 1
	};

	/* blocks of `window_size` samples, window_size / 2 bins */
	FFT (uint32_t window_size);
	~FFT ();

	FFT (FFT const&) = delete;
	FFT& operator= (FFT const&) = delete;

	/* zeroes both sums and the count of blocks (the window stays) */
	void reset ();
	/* adds one block of window_size samples from `data` */
	void analyze (float* data, WindowingType windowing = NONE);
	/* turns the sums into averages over the blocks analysed */
	void calculate ();

	uint32_t bin_count () const { return bins; }
	/* the squared magnitude of bin `i`, unnormalised */
	float power_at (uint32_t i) const { return power_sum[i]; }
	/* the angle of bin `i` in radians */
	float phase_at (uint32_t i) const { return phase_sum[i]; }

	/* the periodic Hann window, scaled to sum to 1; made on the first call */
	float* get_hann_window ();

private:
	uint32_t window_size;
	uint32_t bins;
	// blocks added since the last reset
	uint32_t blocks;
	// buffers owned by the transform (fftw's allocations); hann null until asked for
	float* hann;
	float* input;
	float* output;
	float* power_sum;
	float* phase_sum;
	// the real-to-half-complex plan over input and output
	fftwf_plan plan;
};

} // namespace GTKVelmor
