// Helpers the spectral displays (phase wheel, stereo scope) share: the
// block analysis of raw stereo messages and the level colour law.
#pragma once

#include "common/fft_analysis.h"
#include "common/meter_uris.h"

#include <cmath>
#include <mutex>
#include <vector>

// The two channels' analysers of one display, which it owns (release frees
// them; setup makes them again). Used from the display's port events and
// its FFT-size choice, on the GUI thread.
struct StereoAnalysis {
	FftAnalysisBuffer* left = nullptr;
	FftAnalysisBuffer* right = nullptr;
	uint32_t bin_count = 512;
	double sample_rate = 48000;
	float warp = 456, warp_norm = 2.65992f;
	std::vector<uint32_t> bands; // ascending band ends; the last is bin_count

	~StereoAnalysis() { release(); }
	void release()
	{
		fft_analysis_free(left);
		fft_analysis_free(right);
		left = right = nullptr;
	}
	// Rebuilds the analysers for a bin count (rounded as the phase wheel does).
	void setup(uint32_t requested, double rate);
	// Feeds one block of each channel; true when a new spectrum exists.
	bool feed(const float* l, const float* r, uint32_t n);
	// Warped-logarithmic position 0..1 of a frequency.
	float warp_pos(double hz) const
	{
		const double f = std::min(1.0, std::max(0.0, hz / (sample_rate * 0.5)));
		return (float)(std::log10(1 + warp * f) / warp_norm);
	}
};

// Extracts the two float vectors of a rawstereo message; count is the
// shorter of the two (a right vector shorter than the left is not read past
// its end).
bool parse_rawstereo(const LV2_Atom_Object* obj, const MeterUrids& u, const float** l, const float** r, uint32_t* n);
// What a port event brings a stereo analysis display: a block of raw stereo
// audio (left, right, frames), a new sample rate of the DSP (rate), a finite
// value of a control port (value), or nothing the display uses.
struct StereoEvent {
	enum Kind { Audio, Rate, Value, Nothing } kind = Nothing;
	const float* left = nullptr;
	const float* right = nullptr;
	uint32_t frames = 0;
	float rate = 0;
	float value = 0;
};
struct MeterLink;
StereoEvent read_stereo_event(const MeterLink& link, uint32_t size, uint32_t format, const void* buffer);
// Colour of a level in dB on the displays (-80 dark blue ... 0 red).
void level_colour(float db, float* rgb);
