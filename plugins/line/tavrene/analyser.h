// Input spectrum analyser of the console EQ: 241 heterodyne bands, one
// twenty-fourth of an octave apart from 20 Hz, one row of dB levels every
// 2048 samples (4096 above 64 kHz).
#pragma once

#include <cstdint>

namespace tavrene {

enum { ANALYSER_BANDS = 241, ANALYSER_ROWS = 128 };

struct AnalyserBand {
	double p0, p1;      // oscillator phasor
	double c, s;        // rotation per sample
	double out_i, out_q;
	double energy;
	double mag;         // last measured squared magnitude
};

struct AnalyserLowPass {
	double si[2], sq[2];
	double b0, b1, b2, a1, a2;
};

struct Analyser {
	double rate, period;
	AnalyserBand band[ANALYSER_BANDS];
	AnalyserLowPass lp[ANALYSER_BANDS];
	float rows[ANALYSER_ROWS][ANALYSER_BANDS];
	int newest;
	uint16_t counter;
	uint32_t mask;
	int32_t noise_state;
	double noise;
	bool normalise;
};

Analyser* analyser_create(double rate);
void analyser_destroy(Analyser* a);
void analyser_feed(Analyser* a, uint32_t n, const float* in);
// Forgets the audio heard so far (after input that was not finite).
void analyser_clear(Analyser* a);

} // namespace tavrene
