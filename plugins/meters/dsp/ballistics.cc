#include "dsp/ballistics.h"

#include <complex>

namespace meters {

namespace {

// Highest reading of a sine of unit peak, played for the given time, for
// candidate attack and fall coefficients.
double tone_reading(double attack, double fall, double rate, double freq, double seconds)
{
	const int n = (int)(seconds * rate);
	double y = 0, peak = 0;
	const double w = 2 * M_PI * freq / rate;
	for (int i = 0; i < n; ++i) {
		const double r = std::fabs(std::sin(w * i));
		if (r > y)
			y += (r - y) * attack;
		else
			y *= fall;
		peak = std::max(peak, y);
	}
	return peak;
}

} // namespace

void PeakProgrammeMeter::setup(Standard s, double rate)
{
	double integration = 0.010, fall_db = 24.0, fall_s = 2.8;
	switch (s) {
	case Standard::DIN: integration = 0.005; fall_db = 20; fall_s = 1.5; break;
	case Standard::NOR: integration = 0.005; fall_db = 20; fall_s = 1.7; break;
	case Standard::BBC:
	case Standard::EBU: break;
	case Standard::VU: _fall = 1; _attack = 1; _gain = 1; return;
	}
	const double fall = std::pow(10.0, -fall_db / fall_s / 20.0 / rate);
	// Bisection on the attack coefficient: a 5 kHz burst as long as the
	// integration time must read 2 dB below the same tone held steady.
	const double target = std::pow(10.0, -2.0 / 20.0);
	double lo = 1e-6, hi = 1.0;
	for (int i = 0; i < 40; ++i) {
		const double mid = std::sqrt(lo * hi);
		const double ratio = tone_reading(mid, fall, rate, 5000, integration) / tone_reading(mid, fall, rate, 5000, 0.3);
		if (ratio < target)
			lo = mid;
		else
			hi = mid;
	}
	const double attack = std::sqrt(lo * hi);
	_attack = (float)attack;
	_fall = (float)fall;
	_gain = (float)(1.0 / tone_reading(attack, fall, rate, 1000, 0.5));
}

void VolumeUnitMeter::setup(double rate)
{
	// Damping for 1.25 % overshoot, then the natural frequency that puts
	// the first 99 % crossing of a unit step at 300 ms.
	const double zeta = 0.8126;
	auto crossing = [&](double wn) {
		const double wd = wn * std::sqrt(1 - zeta * zeta);
		for (double t = 0; t < 2; t += 1e-4) {
			const double y = 1 - std::exp(-zeta * wn * t) * (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t));
			if (y >= 0.99)
				return t;
		}
		return 2.0;
	};
	double lo = 1, hi = 200;
	for (int i = 0; i < 60; ++i) {
		const double mid = .5 * (lo + hi);
		if (crossing(mid) > 0.3)
			lo = mid;
		else
			hi = mid;
	}
	const double wn = .5 * (lo + hi);
	// Bilinear transform of wn^2 / (s^2 + 2 zeta wn s + wn^2), pre-warped.
	const double k = wn / std::tan(wn / (2 * rate));
	const double a0 = k * k + 2 * zeta * wn * k + wn * wn;
	_b0 = wn * wn / a0;
	_b1 = 2 * _b0;
	_b2 = _b0;
	_a1 = (2 * wn * wn - 2 * k * k) / a0;
	_a2 = (k * k - 2 * zeta * wn * k + wn * wn) / a0;
	// The mean of a rectified sine is 2/pi of its peak.
	_gain = M_PI / 2;
	reset();
}

} // namespace meters
