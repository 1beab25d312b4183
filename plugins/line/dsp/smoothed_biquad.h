// SmoothedBiquad: the second-order section of the modulation effects. Its
// frequency, gain and Q glide towards their targets by 5 % each time the
// owner recomputes the coefficients, so an LFO can move them without
// zipper noise. One section filters one or two channels with the same
// coefficients (transposed direct form II, double precision).
#pragma once

#include <algorithm>
#include <cmath>

namespace line_dsp {

// A member of the phaser's, tremolo's and glide's processor records (plain data).
// init runs on the processor's init or activate (the phaser's also in a
// run, when its mode changes: it allocates nothing); the owner writes the
// targets (frequency in Hz, gain in dB, Q) and calls update() on the
// host's audio thread each time its LFO moves (every 32 or 64 samples in
// the phaser), and process() per sample. Nothing allocates or locks. FROZEN keeps the
// last coefficients; PASS, or a type number it does not know, passes the
// input through.
struct SmoothedBiquad {
	enum Type {
		PASS = 0, FROZEN = 1, LOWPASS1 = 2, LOWPASS2 = 3, HIGHPASS1 = 4, HIGHPASS2 = 5,
		LOWSHELF_POLES = 6, LOWSHELF_ZEROS = 7, HIGHSHELF_POLES = 8, HIGHSHELF_ZEROS = 9,
		PEAK = 10, BANDPASS = 11, CORNER_SHELF = 12, NOTCH = 13
	};
	int type;
	double gain_target, gain;
	double freq_target, freq;
	double q_target, q;
	double slope;      // first-order term m of the pole and zero pairs
	double inv_rate;
	double s1[2], s2[2];
	double b0, b1, b2, A1, A2;   // A1 = -a1, A2 = -a2

	// A clean start: targets and smoothed values equal, state and coefficients
	// zero (a section never updated outputs silence).
	void init(int t, double f, double g, double qq, double m, double rate)
	{
		type = t;
		freq_target = freq = f;
		gain_target = gain = g;
		q_target = q = qq;
		slope = m;
		inv_rate = 1.0 / rate;
		clear();
		b0 = b1 = b2 = A1 = A2 = 0.0;
	}
	void clear() { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }
	// State that became NaN or infinite is dropped; the owners call it at the
	// end of each block, so a bad input costs that block only.
	void sanitise()
	{
		for (int c = 0; c < 2; ++c)
			if (!std::isfinite(s1[c]) || !std::isfinite(s2[c]))
				s1[c] = s2[c] = 0.0;
	}
	// One sample of channel ch (0 or 1).
	double process(double x, int ch = 0)
	{
		const double y = b0 * x + s1[ch];
		s1[ch] = s2[ch] + b1 * x + A1 * y;
		s2[ch] = b2 * x + A2 * y;
		return y;
	}
	// One glide step of frequency, gain and Q (5 % towards their targets),
	// then the coefficients of the type from the smoothed values. Calls tan
	// and pow: the cost of a handful of samples.
	void update();
};

inline void SmoothedBiquad::update()
{
	const double W_NEW = 0.05000000074505806, W_OLD = 0.949999988079071;
	freq = W_NEW * freq_target + W_OLD * freq + 1e-24;
	gain = W_NEW * gain_target + W_OLD * gain + 1e-24;
	q = W_NEW * q_target + W_OLD * q + 1e-24;
	double f = freq;
	if (type == CORNER_SHELF)
		f = std::min(f, 0.44999998807907104 / inv_rate);
	const double K = std::tan(M_PI * f * inv_rate);
	const double ag = std::fabs(gain);
	const double d = std::pow(10.0, ag * 0.025), e = std::pow(10.0, -ag * 0.025);
	const double m = slope;
	auto clamp = [](double v) { return std::min(std::max(v, 0.0009817479876801372), 2.4140000343322754); };
	auto form_s = [&](double p, double z) {
		const double P = clamp(p), Z = clamp(z);
		const double r = 1.0 / (P * P + m * P + 1.0);
		A1 = -(2 * P * P - 2) * r;
		A2 = -(P * P + 1 - m * P) * r;
		b0 = (Z * Z + m * Z + 1) * r;
		b1 = (2 * Z * Z - 2) * r;
		b2 = (Z * Z - m * Z + 1) * r;
	};
	auto form_n = [&](double p, double z) {
		const double P = clamp(p), Z = clamp(z);
		const double v = 1.0 / (P * P + m * P + 1.0), s = P * P / (Z * Z);
		A1 = -(2 * P * P - 2) * v;
		A2 = -(P * P + 1 - m * P) * v;
		b0 = s * (Z * Z + m * Z + 1) * v;
		b1 = s * (2 * Z * Z - 2) * v;
		b2 = s * (Z * Z + 1 - m * Z) * v;
	};
	const double K2 = K * K;
	switch (type) {
	case FROZEN: break;
	case LOWPASS1: {
		const double n = 1.0 / (K + 1);
		b0 = b1 = K * n; b2 = 0; A1 = (1 - K) * n; A2 = 0;
		break;
	}
	case LOWPASS2: {
		const double t = 1.0 / (K2 - m * K + 1);
		b0 = b2 = K2 * t; b1 = 2 * K2 * t; A1 = -(2 * K2 - 2) * t; A2 = -(K2 + m * K + 1) * t;
		break;
	}
	case HIGHPASS1: {
		const double n = 1.0 / (K + 1);
		b0 = n; b1 = -n; b2 = 0; A1 = (1 - K) * n; A2 = 0;
		break;
	}
	case HIGHPASS2: {
		const double r = 1.0 / (K2 - m * K + 1);
		b0 = b2 = r; b1 = -2 * r; A1 = -(2 * K2 - 2) * r; A2 = -(K2 + m * K + 1) * r;
		break;
	}
	case LOWSHELF_POLES: gain >= 0 ? form_s(K, K * d) : form_s(K * d, K); break;
	case LOWSHELF_ZEROS: gain >= 0 ? form_s(K * e, K) : form_s(K, K * e); break;
	case HIGHSHELF_POLES: gain >= 0 ? form_n(K, K * e) : form_n(K * e, K); break;
	case HIGHSHELF_ZEROS: gain >= 0 ? form_n(K * d, K) : form_n(K, K * d); break;
	case PEAK: {
		const double A = std::pow(10.0, ag * 0.05);
		const double c = (A > 1.732050808 ? std::sqrt(A * A - 2) : 1.0) / (2 * q);
		const double pole = gain >= 0 ? c / A : c, zero = gain >= 0 ? c : c / A;
		const double f1 = 1.0 / (K2 + 2 * pole * K + 1);
		b0 = (K2 + 2 * zero * K + 1) * f1;
		b1 = 2 * (K2 - 1) * f1;
		b2 = (K2 - 2 * zero * K + 1) * f1;
		A1 = -2 * (K2 - 1) * f1;
		A2 = -(K2 - 2 * pole * K + 1) * f1;
		break;
	}
	case BANDPASS: {
		const double r = K / q, t = 1.0 / (K2 + r + 1);
		const double g = std::max(1.0, std::pow(10.0, gain * 0.05));
		b0 = r * g * t; b1 = 0; b2 = -r * g * t; A1 = -2 * (K2 - 1) * t; A2 = -(K2 - r + 1) * t;
		break;
	}
	case CORNER_SHELF: {
		const double E = std::pow(10.0, ag * 0.0125);
		const double p = gain >= 0 ? K / E : K * E, z = gain >= 0 ? K * E : K / E;
		const double r = 1.0 / (p * p + p * m + 1);
		A1 = -(2 * p * p - 2) * r;
		A2 = -(p * p + 1 - p * m) * r;
		b0 = (z * z + z * m + 1) * r;
		b1 = (2 * z * z - 2) * r;
		b2 = (z * z + 1 - z * m) * r;
		break;
	}
	case NOTCH: {
		const double r = 1.0 / (K2 + K / q + 1);
		b0 = b2 = (K2 + 1) * r; b1 = 2 * (K2 - 1) * r; A1 = -2 * (K2 - 1) * r; A2 = -(K2 - K / q + 1) * r;
		break;
	}
	default: b0 = 1; b1 = b2 = A1 = A2 = 0; break;
	}
}

} // namespace line_dsp
