// Windowed FFT analysis of one channel for the phase wheel and the stereo
// scope: a sample history, one analysis every 40 ms, power and phase per bin.
// FFTW plans of the whole library are made and destroyed under one lock.
// A buffer belongs to one display and is fed from its port events on the
// GUI thread; the lock only orders plans between instances of the library.
#pragma once

#include <fftw3.h>

#include <cstdint>

struct FftAnalysisBuffer {
	uint32_t window_size = 0;
	uint32_t window_type = 0;
	uint32_t bin_count = 0;
	double sample_rate = 0;
	double hz_per_bin = 0;
	double phase_step = 0;
	float* window = nullptr;
	float* fft_in = nullptr;
	float* fft_out = nullptr;
	float* power = nullptr;
	float* phase = nullptr;
	float* prev_phase = nullptr;
	fftwf_plan plan = nullptr;
	float* ring = nullptr;
	uint32_t ring_pos = 0;
	uint32_t pending = 0;
	uint32_t hop = 0;
	uint32_t last_span = 0;
	double bin_phase_advance = 0;
	bool live = false; // counted among the live analysers
};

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
