/*
 * Measures the spectrum of one channel sample by sample, without a block transform: each band
 * multiplies the input by its own rotating phasor, low-passes the two products and sums their
 * squared length. When the shared sample counter reaches a row boundary, the sums turn into dB, go
 * into the ring of rows and start again from zero. Creation sets the rotations, filters and masks
 * that feeding relies on. Clearing resets filter memories and sums but leaves the oscillators
 * turning, as they take nothing from the input.
 */
#include "tavrene/analyser.h"

#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

namespace tavrene {

Analyser* analyser_create(double rate)
{
	Analyser* a = (Analyser*)std::calloc(1, sizeof(Analyser));
	if (!a)
		return nullptr;
	a->rate = rate;
	a->period = 1.0 / rate;
	a->mask = (int)rate <= 64000 ? 2047 : 4095;
	a->noise_state = 1;
	a->normalise = true;
	for (int i = 0; i < ANALYSER_BANDS; ++i) {
		double fc = 20.0 * std::pow(2.0, i / 24.0);
		double w = 2.0 * M_PI * fc / rate;
		AnalyserBand& b = a->band[i];
		b.p0 = 0.8;
		b.p1 = 0.0;
		b.c = std::cos(w);
		b.s = std::sin(w);
		b.mag = 1.0;
		// The cutoff is 0.707 times the distance to the next band, so it grows with frequency:
		// about 0.41 Hz for band 0 and 424 Hz for band 240.
		float fcut = (float)(0.707 * (20.0 * std::pow(2.0, (i + 1) / 24.0) - 20.0 * std::pow(2.0, i / 24.0)));
		double k = std::tan(M_PI * fcut / rate);
		const double r = 1.4142135381698608;
		double n = 1.0 / (k * r + k * k + 1.0);
		AnalyserLowPass& l = a->lp[i];
		l.b0 = l.b2 = k * k * n;
		l.b1 = 2.0 * k * k * n;
		l.a1 = -(2.0 * k * k - 2.0) * n;
		l.a2 = -(k * k + 1.0 - k * r) * n;
	}
	for (int r = 0; r < ANALYSER_ROWS; ++r)
		for (int j = 0; j < ANALYSER_BANDS; ++j)
			a->rows[r][j] = -120.0f;
	return a;
}

void analyser_destroy(Analyser* a)
{
	std::free(a);
}

void analyser_clear(Analyser* a)
{
	for (int j = 0; j < ANALYSER_BANDS; ++j) {
		AnalyserLowPass& l = a->lp[j];
		l.si[0] = l.si[1] = l.sq[0] = l.sq[1] = 0.0;
		AnalyserBand& b = a->band[j];
		b.out_i = b.out_q = b.energy = 0.0;
	}
	for (int r = 0; r < ANALYSER_ROWS; ++r)
		for (int j = 0; j < ANALYSER_BANDS; ++j)
			if (!std::isfinite(a->rows[r][j]))
				a->rows[r][j] = -120.0f;
}

static inline double lp_step(const AnalyserLowPass& l, double* st, double x)
{
	double y = l.b0 * x + st[0];
	// st[0] takes the old st[1], so it must be written first.
	st[0] = st[1] + l.b1 * x + l.a1 * y;
	st[1] = l.b2 * x + l.a2 * y;
	return y;
}

void analyser_feed(Analyser* a, uint32_t n, const float* in)
{
	if (!in)
		return;
	for (uint32_t i = 0; i < n; ++i) {
		const double A = in[i] + a->noise;
		for (int j = 0; j < ANALYSER_BANDS; ++j) {
			AnalyserBand& b = a->band[j];
			AnalyserLowPass& l = a->lp[j];
			double p0 = b.c * b.p0 + b.s * b.p1;
			double p1 = b.c * b.p1 - b.s * b.p0;
			b.p0 = p0;
			b.p1 = p1;
			double I = lp_step(l, l.si, A * p0);
			double Q = lp_step(l, l.sq, A * p1);
			b.out_i = I;
			b.out_q = Q;
			b.energy += I * I + Q * Q;
		}
		if ((a->counter & 127) == 0) {
			for (int j = 0; j < ANALYSER_BANDS; ++j) {
				AnalyserBand& b = a->band[j];
				double m = b.p0 * b.p0 + b.p1 * b.p1;
				b.mag = m;
				double g = (1.0 - m) * 0.005 + 1.0;
				b.p0 *= g;
				b.p1 *= g;
			}
			if (a->counter == 0)
				for (int j = 0; j < ANALYSER_BANDS; ++j)
					if (a->band[j].mag < 0.5) {
						a->band[j].p0 = 1.0;
						a->band[j].p1 = 0.0;
					}
		}
		if ((a->counter & a->mask) == 0) {
			const double N = a->mask + 1.0;
			double E = 0.0;
			for (int j = 0; j < ANALYSER_BANDS; ++j)
				if (a->band[j].energy > E)
					E = a->band[j].energy;
			// Mixing halves a sine's amplitude, a loss of 6.02 dB in power, which this adds back.
			double offset = 6.02;
			if (a->normalise) {
				// With the loudest band at -25 dB g is 15 and the band lands on -10; at -60 dB g
				// would be 50, is cut to 30, and the band lands on -30.
				double g = E > 0.0 ? -10.0 - (10.0 * std::log10(E / N) + 6.02) : 30.0;
				if (g > 30.0)
					g = 30.0;
				offset = g + 6.02;
			}
			a->newest = (a->newest + 1) & (ANALYSER_ROWS - 1);
			float* row = a->rows[a->newest];
			for (int j = 0; j < ANALYSER_BANDS; ++j) {
				double e = a->band[j].energy;
				if (e < 1e-300)
					e = 1e-300;
				row[j] = (float)(offset + 10.0 * std::log10(e / N));
				a->band[j].energy = 0.0;
			}
		}
		// The wrap at 65536 falls on a multiple of 128, 2048 and 4096, so the ticks keep their
		// spacing.
		a->counter = (uint16_t)(a->counter + 1);
		a->noise_state = line_dsp::next_noise_state(a->noise_state);
		a->noise = a->noise_state * 4.6566e-22;
	}
}

} // namespace tavrene
