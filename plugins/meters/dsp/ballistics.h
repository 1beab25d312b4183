// Needle ballistics of the standard programme meters, sample by sample.
//
// Peak programme meters (IEC 60268-10): a rectifier charging a store with
// an attack time constant and a log-linear fall. The attack constant is
// fitted at set-up so that a tone burst as long as the standard's
// integration time reads 2 dB below the steady tone:
//   Type I (DIN, Nordic): 5 ms; fall 20 dB in 1.5 s (DIN) or 1.7 s (Nordic).
//   Type II (BBC, EBU): 10 ms; fall 24 dB in 2.8 s.
// VU meter (IEC 60268-17): a second-order low-pass on the rectified signal
// that reaches 99 % of a step in 300 ms with 1.25 % overshoot; its reading
// is scaled so that a steady sine reads its peak amplitude, as the PPMs do.
#pragma once

#include <cmath>

namespace meters {

enum class Standard { BBC, EBU, DIN, NOR, VU };

// One channel's PPM needle, run sample by sample in a meter's run (audio
// thread: no allocation, no locks). setup fits the constants by simulation
// and is costly: instantiate only, never in run. For Standard::VU it is a
// plain rectifier (the VU needle is VolumeUnitMeter).
class PeakProgrammeMeter {
public:
	void setup(Standard s, double rate);
	// The needle back to rest (activate).
	void reset() { _y = 0; }
	// One sample in, the needle's reading out (linear, a steady sine reads
	// its peak).
	float process(float x)
	{
		const float r = std::fabs(x) * _gain;
		if (r > _y)
			_y += (r - _y) * _attack;
		else
			_y *= _fall;
		if (_y < 1e-12f)
			_y = 0;
		return _y;
	}
	float value() const { return _y; }
	// The fitted charging coefficient per sample (tests read it).
	float attack() const { return _attack; }

private:
	float _y = 0;
	// share of the gap to the rectified input taken per sample while it is
	// above the store, and the factor the store falls by per sample below it
	float _attack = 1;
	float _fall = 1;
	// The store charges only near the peaks, so a steady sine settles a
	// little below its peak; this gain makes it read the peak exactly.
	float _gain = 1;
};

// One channel's VU needle; the same threads as PeakProgrammeMeter (setup
// searches the natural frequency: instantiate only).
class VolumeUnitMeter {
public:
	void setup(double rate);
	void reset() { _z1 = _z2 = 0; _y = 0; }
	float process(float x)
	{
		// Transposed direct form II biquad on the full-wave rectified input,
		// in double precision: its poles lie within 1e-4 of z = 1.
		const double in = std::fabs(x) * _gain;
		const double y = _b0 * in + _z1;
		_z1 = _b1 * in - _a1 * y + _z2;
		_z2 = _b2 * in - _a2 * y;
		if (std::fabs(_z1) < 1e-30)
			_z1 = 0;
		if (std::fabs(_z2) < 1e-30)
			_z2 = 0;
		_y = y;
		return (float)y;
	}
	float value() const { return (float)_y; }

private:
	double _b0 = 0, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
	double _z1 = 0, _z2 = 0, _y = 0;
	double _gain = 1;
};

// Stereo correlation coefficient, averaged with a 300 ms time constant.
// Cheap throughout: setup and process may run anywhere; process runs in the
// correlation meter's run.
class Correlation {
public:
	void setup(double rate) { _w = (float)(1.0 - std::exp(-1.0 / (0.3 * rate))); }
	void reset() { _lr = _ll = _rr = 0; }
	void process(float l, float r)
	{
		_lr += _w * (l * r - _lr) + 1e-20f;
		_ll += _w * (l * l - _ll) + 1e-20f;
		_rr += _w * (r * r - _rr) + 1e-20f;
	}
	// -1 .. 1; 0 while either channel is (nearly) silent.
	float value() const
	{
		const float d = std::sqrt(_ll * _rr);
		if (d < 1e-9f)
			return 0.f;
		const float c = _lr / d;
		return c > 1.f ? 1.f : c < -1.f ? -1.f : c;
	}

private:
	float _w = 0;
	float _lr = 0, _ll = 0, _rr = 0;
};

} // namespace meters
