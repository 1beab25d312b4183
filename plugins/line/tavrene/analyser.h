// Input spectrum analyser of the console EQ: 241 heterodyne bands, one
// twenty-fourth of an octave apart from 20 Hz, one row of dB levels every
// 2048 samples (4096 above 64 kHz).
#pragma once

#include <cstdint>

namespace tavrene {

enum { ANALYSER_BANDS = 241, ANALYSER_ROWS = 128 };

// One band's quadrature oscillator and its measure; the phasor's length is
// pulled back to 1 every 128 samples so it neither decays nor grows.
struct AnalyserBand {
	double p0, p1;      // oscillator phasor
	double c, s;        // rotation per sample
	double out_i, out_q;
	double energy;
	double mag;         // last measured squared magnitude
};

// The low-pass behind a band's mixer, both quadrature paths (one
// coefficient set, state per path).
struct AnalyserLowPass {
	double si[2], sq[2];
	double b0, b1, b2, a1, a2;
};

// The console EQ's analyser, about 150 kB: made by analyser_create in the
// processor's init and freed by analyser_destroy in its release (host's
// setup thread); fed, cleared and read on the audio thread, where nothing
// allocates or locks. The processor feeds it the left input only while its
// GUI is open, and sends the newest row to the GUI each time one is made.
struct Analyser {
	double rate, period;
	AnalyserBand band[ANALYSER_BANDS];
	AnalyserLowPass lp[ANALYSER_BANDS];
	// Ring of rows, dB per band; the newest at `newest`. With normalise the
	// loudest band of a row sits near -10 dB (lifted by at most 30 dB), so
	// quiet material still shows its shape.
	float rows[ANALYSER_ROWS][ANALYSER_BANDS];
	int newest;
	uint16_t counter;   // samples, wrapping; every mask + 1 of them a row
	uint32_t mask;
	int32_t noise_state;
	double noise;       // far below hearing, keeps the bands out of denormals
	bool normalise;     // set at creation
};

// Null when the memory cannot be had; the processor then refuses the
// instance.
Analyser* analyser_create(double rate);
// Null is allowed.
void analyser_destroy(Analyser* a);
// n samples of one channel (in null: nothing). Costs 241 bands per sample:
// the heaviest part of the console EQ while its GUI is open.
void analyser_feed(Analyser* a, uint32_t n, const float* in);
// Forgets the audio heard so far (after input that was not finite).
void analyser_clear(Analyser* a);

} // namespace tavrene
