// The host EQ's filter model, shared by its processor and its GUI's
// response curve so the drawn curve is what the EQ does: each band is a
// second-order state-variable filter with trapezoidal integration, given by
// g = tan(pi f / fs), a damping k and the mix m0, m1, m2 of its input,
// band-pass and low-pass outputs. The shelves run at g / sqrt(A) (low) and
// g sqrt(A) (high), A = 10^(gain / 40).
#pragma once

#include <cmath>
#include <complex>

namespace yastrin {

// One band's settings for Svf::process and band_magnitude: plain values,
// computed on the audio thread by the processor (as its controls glide)
// and on the GUI thread for the curve; no allocation either way.
struct BandCoefficients {
	double g, k, m0, m1, m2;
};

enum BandKind { LOW_SHELF, BELL, HIGH_SHELF };

// Band 0 is the low shelf, band 5 the high shelf, the ones between bells.
inline BandKind kind_of(int band)
{
	return band == 0 ? LOW_SHELF : (band == 5 ? HIGH_SHELF : BELL);
}

// Coefficients of a band; `g` is the effective one the filter runs at.
// freq in Hz (held below 0.49 of the rate), gain in dB, bw the bells'
// bandwidth in octaves (unused by the shelves), rate in Hz.
inline BandCoefficients band_coefficients(BandKind kind, double freq, double gain, double bw, double rate)
{
	const double A = std::pow(10.0, gain / 40.0);
	const double g = std::tan(M_PI * std::min(freq, 0.49 * rate) / rate);
	const double K_SHELF = 1.4142134673670461;
	BandCoefficients c;
	switch (kind) {
	case BELL: {
		const double Q = std::pow(2.0, bw / 2) / (std::pow(2.0, bw) - 1);
		c = {g, 1 / (Q * A), 1, 0, 0};
		c.m1 = c.k * (A * A - 1);
		break;
	}
	case LOW_SHELF: c = {g / std::sqrt(A), K_SHELF, 1, K_SHELF * (A - 1), A * A - 1}; break;
	case HIGH_SHELF: c = {g * std::sqrt(A), K_SHELF, A * A, K_SHELF * (1 - A) * A, 1 - A * A}; break;
	}
	return c;
}

// Magnitude of a band at frequency f.
inline double band_magnitude(const BandCoefficients& c, double f, double rate)
{
	const std::complex<double> z = std::polar(1.0, 2 * M_PI * f / rate);
	const std::complex<double> zm = (z - 1.0) * (z - 1.0), z2 = z * z - 1.0, zp = (z + 1.0) * (z + 1.0);
	const std::complex<double> D = zm + c.g * c.k * z2 + c.g * c.g * zp;
	return std::abs((c.m0 * D + c.m1 * c.g * z2 + c.m2 * c.g * c.g * zp) / D);
}

// The filter itself, one channel. a1..a3 are the processor's, derived from
// the coefficients: a1 = 1 / (1 + g (g + k)), a2 = g a1, a3 = g a2.
// Zero-filled state is silence; the processor clears it after bad input.
struct Svf {
	double ic1, ic2;
	double process(const BandCoefficients& c, double a1, double a2, double a3, double v0)
	{
		const double v3 = v0 - ic2;
		const double v1 = a1 * ic1 + a2 * v3;
		const double v2 = ic2 + a2 * ic1 + a3 * v3;
		ic1 = 2 * v1 - ic1;
		ic2 = 2 * v2 - ic2;
		return c.m0 * v0 + c.m1 * v1 + c.m2 * v2;
	}
};

} // namespace yastrin
