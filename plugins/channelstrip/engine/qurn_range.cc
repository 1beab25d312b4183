/*
 * Builds the mappings between a control's 0..1 position and its plain value, either along a table
 * of breakpoints or along a pure exponential curve. Each builder packs a pair of opposite
 * conversion functions into a JUCE range and copies its settings beside them. The fader table is
 * one such range, built once and shared, and the decibel-to-gain conversion can read a fader
 * position through it.
 */
#include "qurn_range.h"

#include <cmath>

namespace QurnDspLib {
namespace Qurn {

namespace {

// V and P are parallel tables, both ascending. Logarithmic interpolation also needs every V above
// 0.
struct Piecewise {
	std::vector<float> V, P;
	bool logarithmic, snapFirst, snapLast;

	float forward (float p) const
	{
		const int n = int (V.size ());
		// The gap below the second breakpoint collapses onto the first value, so nothing between
		// the two is ever returned.
		if (snapFirst && n > 1 && p < P[1]) return V[0];
		if (snapLast && n > 1 && p > P[n - 2]) return V[n - 1];
		double e = 0.0;
		if (p <= P[0])
			e = 0.0;
		else if (p >= P[n - 1])
			e = n - 1;
		else {
			// The half-open test cannot pick two equal neighbouring positions, so the division
			// below never has a zero divisor.
			for (int i = 0; i + 1 < n; ++i)
				if (P[i] <= p && p < P[i + 1]) {
					e = i + (p - P[i]) / double (P[i + 1] - P[i]);
					break;
				}
			e = juce::jlimit (0.0, double (n - 1), e);
		}
		// The whole part of e picks the segment and the fraction the place in it. Fader position
		// 0.5 gives e = 5.5, midway between -20 and -10, so -15. At the last point k + 1 is held
		// to the table's end.
		const int k = int (e);
		const double a = V[k], b = V[std::min (k + 1, n - 1)];
		double v;
		if (logarithmic)
			v = std::exp (std::log (a) + (e - k) * (std::log (b) - std::log (a)));
		else
			v = a + (e - k) * (b - a);
		// Going through log and exp can round slightly past an end value.
		return juce::jlimit (V.front (), V.back (), float (v));
	}

	float inverse (float v) const
	{
		const int n = int (V.size ());
		if (snapFirst && n > 1 && v < V[1]) return P[0];
		if (snapLast && n > 1 && v > V[n - 2]) return P[n - 1];
		double d = 0.0;
		if (v <= V[0])
			d = 0.0;
		else if (v >= V[n - 1])
			d = n - 1;
		else {
			for (int i = 0; i + 1 < n; ++i)
				if (V[i] <= v && v < V[i + 1]) {
					if (logarithmic)
						d = i + (std::log (v) - std::log (V[i])) / (std::log (V[i + 1]) - std::log (V[i]));
					else
						d = i + (v - V[i]) / double (V[i + 1] - V[i]);
					break;
				}
			d = juce::jlimit (0.0, double (n - 1), d);
		}
		const int k = int (d);
		const double r = P[k] + (d - k) * (P[std::min (k + 1, n - 1)] - P[k]);
		return juce::jlimit (0.0f, 1.0f, float (r));
	}
};

} // namespace

// Values must not be empty and need one position each, unless positions is empty, which spaces
// them evenly.
Range PiecewiseNormalisableRange::Create (std::vector<float> values, std::vector<float> positions, bool logarithmic,
                                          float interval, bool snapToFirst, bool snapToLast)
{
	const size_t n = values.size ();
	if (positions.empty ())
		for (size_t i = 0; i < n; ++i) positions.push_back (n > 1 ? float (i) / float (n - 1) : 0.0f);
	bool inverted = false;
	// A descending table is reversed and its positions mirrored, since the lookups need ascending
	// order. Values 10, 5, 0 at 0, 0.2, 1 become 0, 5, 10 at 0, 0.8, 1; position 0.2 is then
	// looked up as 0.8 and still gives 5.
	if (n > 1 && values.front () > values.back ()) {
		std::vector<float> v, p;
		for (size_t i = n; i-- > 0;) {
			v.push_back (values[i]);
			p.push_back (1.0f - positions[i]);
		}
		values = v;
		positions = p;
		inverted = true;
	}
	// Both lambdas share this table, which lives as long as any copy of the range holds them.
	auto pw = std::make_shared<Piecewise> (Piecewise {values, positions, logarithmic, snapToFirst, snapToLast});
	Range r;
	r.range = juce::NormalisableRange<float> (
	    values.front (), values.back (),
	    [pw, inverted] (float, float, float p) {
		    if (inverted) p = 1.0f - p;
		    return pw->forward (juce::jlimit (0.0f, 1.0f, p));
	    },
	    [pw, inverted] (float, float, float v) {
		    const float c = juce::jlimit (0.0f, 1.0f, pw->inverse (v));
		    return inverted ? 1.0f - c : c;
	    },
	    nullptr);
	if (interval != 0.0f) r.range.interval = interval;
	r.logarithmic = logarithmic;
	r.inverted = inverted;
	r.piecewiseValues = values;
	r.piecewisePositions = positions;
	r.snapToFirst = snapToFirst;
	r.snapToLast = snapToLast;
	return r;
}

Range LogNormalisableRange::Create (float start, float end, SnapFunction snap)
{
	const bool valid = 0.0f < start && start < end;
	Range r;
	juce::NormalisableRange<float>::ValueRemapFunction from = [valid] (float s, float e, float p) {
		if (!valid) return 0.0f;
		// Equal steps of position multiply the value by equal factors: from 20 to 20000, position
		// 0.5 gives about 632.
		return float (s * std::pow (double (e) / s, double (juce::jlimit (0.0f, 1.0f, p))));
	};
	juce::NormalisableRange<float>::ValueRemapFunction to = [valid] (float s, float e, float v) {
		if (!valid) return 0.0f;
		// Clamping first keeps zero and negative values away from the logarithm.
		const double c = juce::jlimit (s, e, v);
		return float ((std::log (c) - std::log (double (s))) / (std::log (double (e)) - std::log (double (s))));
	};
	r.hasSnapFunction = bool (snap);
	r.range = juce::NormalisableRange<float> (start, end, from, to, snap);
	r.logarithmic = true;
	return r;
}

const Range& FaderLevelRange ()
{
	static const Range r = PiecewiseNormalisableRange::Create (
	    {-10000.0f, -85.0f, -50.0f, -40.0f, -30.0f, -20.0f, -10.0f, -5.0f, 0.0f, 6.0f, 12.0f},
	    {0.0f, 0.001f, 1.0f / 9, 2.0f / 9, 3.0f / 9, 4.0f / 9, 5.0f / 9, 6.0f / 9, 7.0f / 9, 8.0f / 9, 1.0f},
	    false, 0.0f, true, false);
	return r;
}

float SkewForCentre (float start, float end, float centre)
{
	// Solves for the skew that puts centre at position 0.5: for 0 to 100 with centre 25, log 0.5 /
	// log 0.25 = 0.5. Centre must lie strictly between start and end.
	return float (std::log (0.5) / std::log ((double (centre) - start) / (double (end) - start)));
}

// Built during static initialisation, before any processor exists.
static const Range& fader_range_at_load = FaderLevelRange ();

} // namespace Qurn
} // namespace QurnDspLib

namespace QurnDsp {

float DbToGain (bool fromFaderPosition, float x)
{
	if (fromFaderPosition) x = QurnDspLib::Qurn::FaderLevelRange ().convertFrom0to1 (x);
	// The fader's bottom value means silence, so it gives exactly 0 rather than a tiny gain.
	if (x <= -10000.0f) return 0.0f;
	return std::pow (10.0f, x * 0.05f);
}

} // namespace QurnDsp
