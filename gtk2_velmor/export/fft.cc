/*
 * Sums the power and phase of real-valued sample blocks per frequency bin through an FFTW
 * half-complex transform. Each block is copied into the plan's input buffer, optionally windowed,
 * transformed and added to the sums; calculate then divides by the block count, and reset starts
 * over. The plan is bound to the two buffers allocated in the constructor, which must therefore
 * live until it is destroyed.
 */
#include "export/fft.h"

#include <cmath>
#include <cstring>

#include "zelt/locks.h"

#include "velmor/util/velmor.h"

using namespace GTKVelmor;

FFT::FFT (uint32_t ws)
	: window_size (ws)
	, bins (ws / 2)
	, blocks (0)
	, hann (nullptr)
{
	input = (float*) fftwf_malloc (sizeof (float) * window_size);
	output = (float*) fftwf_malloc (sizeof (float) * window_size);
	power_sum = new float[bins];
	phase_sum = new float[bins];

	// FFTW's planner keeps global state, so plans are made and destroyed under one shared lock.
	ZELT::Mutex::Lock lm (VELMOR::fft_planner_lock);
	plan = fftwf_plan_r2r_1d ((int) window_size, input, output, FFTW_R2HC, FFTW_ESTIMATE);
	std::memset (power_sum, 0, sizeof (float) * bins);
	std::memset (phase_sum, 0, sizeof (float) * bins);
}

FFT::~FFT ()
{
	delete[] hann;
	ZELT::Mutex::Lock lm (VELMOR::fft_planner_lock);
	fftwf_destroy_plan (plan);
	delete[] power_sum;
	delete[] phase_sum;
	fftwf_free (output);
	fftwf_free (input);
}

void
FFT::reset ()
{
	std::memset (power_sum, 0, sizeof (float) * bins);
	std::memset (phase_sum, 0, sizeof (float) * bins);
	blocks = 0;
}

void
FFT::analyze (float* data, WindowingType windowing)
{
	++blocks;
	std::memcpy (input, data, sizeof (float) * window_size);
	if (windowing == HANN) {
		float const* w = get_hann_window ();
		for (uint32_t i = 0; i < window_size; ++i) {
			input[i] *= w[i];
		}
	}

	fftwf_execute (plan);

	/* half-complex order: output[k] the real, output[N - k] the imaginary part of bin k */
	power_sum[0] += output[0] * output[0];
	// With 8 samples there are 4 bins: bin 1 pairs output[1] with output[7], bin 2 pairs output[2]
	// with output[6], and bin 3 stays zero.
	for (uint32_t k = 1; bins > 0 && k + 1 < bins; ++k) {
		float const re = output[k];
		float const im = output[window_size - k];
		float const p = re * re + im * im;
		float phase = 0.f;
		if ((double) p >= 1e-16) {
			phase = atanf (im / re);
			if (re < 0 && im > 0) {
				phase += (float) M_PI;
			} else if (re < 0 && im < 0) {
				phase -= (float) M_PI;
			}
		}
		power_sum[k] += p;
		phase_sum[k] += phase;
	}
}

void
FFT::calculate ()
{
	// A single block is its own average, and the count of 1 left at the end makes a repeated call
	// change nothing.
	if (blocks <= 1) {
		return;
	}
	float const f = 1.f / (float) blocks;
	for (uint32_t k = 0; k + 1 < bins; ++k) {
		power_sum[k] *= f;
		phase_sum[k] *= f;
	}
	blocks = 1;
}

float*
FFT::get_hann_window ()
{
	if (hann) {
		return hann;
	}
	hann = new float[window_size];
	double sum = 0.0;
	for (uint32_t i = 0; i < window_size; ++i) {
		// For 4 samples this gives 0, 0.5, 1, 0.5 with sum 2, scaled below to 0, 0.25, 0.5, 0.25.
		hann[i] = (float) (0.5 - 0.5 * cos (2.0 * M_PI * (double) (float) i / (double) (float) window_size));
		sum += hann[i];
	}
	float const isum = (float) (1.0 / sum);
	for (uint32_t i = 0; i < window_size; ++i) {
		hann[i] *= isum;
	}
	return hann;
}
