// Windowed FFT analysis of one channel for the phase wheel and the stereo
// scope: a sample history, one analysis every 40 ms, power and phase per bin.
// FFTW plans of the whole library are made and destroyed under one lock.
// A buffer belongs to one display and is fed from its port events on the
// GUI thread; the lock only orders plans between instances of the library.
#pragma once

#include <fftw3.h>

#include <cstdint>

// Made with new and set up by fft_analysis_init, which allocates and plans
// (GUI thread, never the audio thread). After a feed that returned 0 the
// display reads power, phase, prev_phase and bin_phase_advance; the other
// members are the analysis's own.
struct FftAnalysisBuffer {
	uint32_t window_size = 0;
	// 0 Hann, 1 Hamming, 2 Nuttall, 3 Blackman-Nuttall, 4 Blackman-Harris,
	// 5 flat top; the window is built at the first analysis, from then on fixed.
	uint32_t window_type = 0;
	// window_size / 2 bins of hz_per_bin each (Hz)
	uint32_t bin_count = 0;
	double sample_rate = 0;
	double hz_per_bin = 0;
	// phase advance per sample of bin 1 (rad); bin k advances k times as much
	double phase_step = 0;
	float* window = nullptr;
	float* fft_in = nullptr;
	float* fft_out = nullptr;
	// squared magnitude and phase (rad) per bin, bin_count of each; the last
	// bin is left at 0; prev_phase is the analysis before
	float* power = nullptr;
	float* phase = nullptr;
	float* prev_phase = nullptr;
	fftwf_plan plan = nullptr;
	// the last window_size samples, written at ring_pos
	float* ring = nullptr;
	uint32_t ring_pos = 0;
	// samples fed since the last analysis; an analysis runs once hop (40 ms of
	// samples) have come, last_span the samples it came after
	uint32_t pending = 0;
	uint32_t hop = 0;
	uint32_t last_span = 0;
	// phase_step * last_span: how far bin 1's phase moved between the last two
	// analyses
	double bin_phase_advance = 0;
	bool live = false; // counted among the live analysers
};

// window_size below 4 is taken as 4. A window size or rate change needs a
// new buffer.
void fft_analysis_init(FftAnalysisBuffer* b, uint32_t window_size, double sample_rate);
// Feeds at most window_size samples; 0 when an analysis completed, -1 otherwise.
int fft_analysis_feed(FftAnalysisBuffer* b, uint32_t n, const float* samples);
// Releases everything, the record included (made with new).
void fft_analysis_free(FftAnalysisBuffer* b);
// Number of analysers alive in the process (tests read it).
unsigned fft_analysis_live_count();
// Makes FFTW's planner safe against every other planner user in the
// process (the host and other plug-ins plan too, without our lock); once.
void fft_planner_make_thread_safe();

// Approximate log2 for positive floats: exact at powers of two, within
// about 0.005 elsewhere.
inline float fast_log2(float x)
{
	union {
		float f;
		uint32_t i;
	} v{x};
	const float e = (float)(int)((v.i >> 23) & 0xff);
	v.i = (v.i & 0x807fffffu) | 0x3f800000u;
	const float m = v.f;
	return (e - 128.f) + (2.f - 0.33333334f * m) * m - 0.6666667f;
}
