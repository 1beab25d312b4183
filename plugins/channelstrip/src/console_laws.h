#pragma once

// What the console processors make of the knob positions (0..1) some of
// their ports take: the console EQ's circuit laws (potentiometer taper and
// RC network for frequencies, gain-stage laws for gains) and the ranges of
// the modelled strip's parameters that its EQ, compressor and gate ports
// set as normalised values. Plain numbers and arithmetic, no JUCE: the
// library's processors design with them, and the session engine shows the
// frequency, gain or time a position stands for.

#include <cmath>

namespace miltrave {
namespace laws {

// ---- console EQ ("K7W EQ") ------------------------------------------------

// A bell's tuning capacitor (farads) and the constants of its gain law
// (bell_gain_db).
struct BellBand {
	double capacitor;
	double b, c; // gain law
};

// Hi, Hi Mid, Lo Mid, Lo (as bells), with their 2400 ohm series resistor
constexpr BellBand eq_bells[4] = {
	{3.8884442332687286e-9, 1.7873471254275393, 1.4401645843175306},
	{8.197560852352126e-9, 1.8054151171165453, 1.4638500861555288},
	{1.624807666189554e-8, 1.723280884382403, 1.3540064154463092},
	{7.483315300760296e-8, 1.7104719436516727, 1.3363062031901174},
};
constexpr double eq_band_series = 2400.0;
constexpr double eq_hi_shelf_capacitor = 1.12e-8;
constexpr double eq_lo_shelf_capacitor = 2.8e-8;
constexpr double eq_filter_series = 390.0;
constexpr double eq_low_pass_capacitor = 2.3748684796487396e-8;
constexpr double eq_high_pass_capacitor = 1e-7;

// the pot fraction for knob k (1 at knob 0, 0 at knob 1)
inline float
pot_fraction (float k)
{
	const float x = 1.0f - k;
	if (x < 0.85f) return 0.009110787f * (std::exp (5.148097086f * x) - 1.0f);
	const float t = (x - 0.85f) / 0.15f;
	return 3.729273742f * x - 2.45459481f - 0.274678762f * t * t;
}

// the tuning resistance in ohms: the 50 kohm pot's share for knob k plus the
// series resistor, rounded to single precision as the processors use it
inline double
taper_resistance (float k, double series)
{
	return float (pot_fraction (k) * 50000.0 + series);
}

// the RC network's corner, in Hz
inline double
taper_frequency (float k, double series, double capacitor)
{
	return 1.0 / (2.0 * M_PI * taper_resistance (k, series) * capacitor);
}

// a bell's gain in dB for gain knob k
inline double
bell_gain_db (float k, double b, double c)
{
	const float d = (1.0f - k) * 0.98f + 0.01f;
	return 20.0 * std::log10 (std::fabs ((b - d * c) / ((d - 1.0) * c + b)));
}

// the shelf law's factor c for gain knob k (the shelf gain is (1 - c) / c)
inline double
shelf_factor (float k)
{
	return float ((1.0f - k) * 0.78f + 0.11f);
}

inline double
shelf_gain_db (float k)
{
	const double c = shelf_factor (k);
	return 20.0 * std::log10 ((1.0 - c) / c);
}

// ---- the modelled strip's parameters behind the normalised ports --------

// a parameter's range: start, end, step and skew as a normalisable range
// has them (a position p stands for start + (end - start) * p^(1/skew),
// in steps from start), its unit, and how many decimals it is shown with
struct Range {
	float start;
	float end;
	float step;
	float skew;
	const char* unit;
	int decimals;
};

// the value position p (held within 0..1) stands for, on the range's steps
inline float
from_position (Range const& r, float p)
{
	p = std::fmin (1.f, std::fmax (0.f, p));
	float v = r.start + (r.end - r.start) * (r.skew == 1.f || p <= 0.f ? p : std::exp (std::log (p) / r.skew));
	if (r.step > 0.f) {
		v = r.start + r.step * std::round ((v - r.start) / r.step);
	}
	return std::fmin (r.end, std::fmax (r.start, v));
}

// the step of a parameter without one of its own, shown with `decimals`
// decimals
constexpr float
step_of (int decimals)
{
	return decimals <= 0 ? 1.f : decimals == 1 ? 0.1f : decimals == 2 ? 0.01f : 0.001f;
}

constexpr Range low_pass {3.f, 35.f, 0.001f, 0.5f, "kHz", 2};             // 35: "OUT"
constexpr Range high_pass {20.f, 500.f, 0.0001f, 1.f / 3.f, "Hz", 1};      // 20: "OUT"
constexpr Range lo_freq {40.f, 600.f, 0.001f, 0.5051689f, "Hz", 1};
constexpr Range lo_gain {-16.5f, 16.5f, step_of (1), 1.f, "dB", 1};
constexpr Range lo_mid_freq {0.2f, 2.f, 0.001f, 0.6309298f, "kHz", 2};
constexpr Range mid_gain {-20.f, 20.f, step_of (1), 1.f, "dB", 1};
constexpr Range mid_q {0.5f, 2.5f, step_of (2), 1.f, "", 2};
constexpr Range hi_mid_freq {0.6f, 7.f, 0.001f, 0.5584887f, "kHz", 2};
constexpr Range hi_freq {1.5f, 22.f, 0.001f, 0.5641464f, "kHz", 2};
constexpr Range hi_gain {-20.f, 20.f, step_of (1), 1.f, "dB", 1};
constexpr Range comp_ratio {1.f, 100.f, 0.1f, 0.2890648f, ":1", 1};         // 100: "INF"
constexpr Range comp_threshold {-20.f, 10.f, step_of (1), 1.f, "dB", 1};
constexpr Range comp_release {0.1f, 4.f, 0.0001f, 0.4727066f, "s", 2};
constexpr Range comp_mix {0.f, 100.f, step_of (1), 1.f, "%", 1};
constexpr Range comp_makeup_offset {-12.f, 12.f, step_of (1), 1.f, "dB", 1};
constexpr Range gate_hold {0.f, 4.f, 0.01f, 1.f, "s", 2};
constexpr Range gate_threshold {-30.f, 10.f, step_of (1), 1.f, "dB", 1};
constexpr Range gate_range {0.f, 40.f, step_of (1), 1.f, "dB", 1};
constexpr Range gate_release {0.1f, 4.f, 0.0001f, 0.4727066f, "s", 2};

} // namespace laws
} // namespace miltrave
