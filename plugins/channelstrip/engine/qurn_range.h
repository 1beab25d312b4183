// Normalisable parameter ranges of the modelled strip: JUCE's
// NormalisableRange<float> with the kit's members kept beside it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace QurnDspLib {
namespace Qurn {

// The kit's range. `range` carries the mapping as hosts and the DSP see it
// (the kit's inversion is folded into its conversion functions); the other
// members describe it for control-mapping clients.
struct Range {
	juce::NormalisableRange<float> range;
	bool logarithmic = false;
	bool inverted = false;
	std::vector<float> piecewiseValues;
	std::vector<float> piecewisePositions;
	bool snapToFirst = false;
	bool snapToLast = false;
	bool hasSnapFunction = false;

	Range () = default;
	Range (float start, float end, float interval = 0.0f, float skew = 1.0f, bool symmetricSkew = false)
	    : range (start, end, interval, skew, symmetricSkew)
	{
	}
	float convertFrom0to1 (float p) const { return range.convertFrom0to1 (p); }
	float convertTo0to1 (float v) const { return range.convertTo0to1 (v); }
	float snapToLegalValue (float v) const { return range.snapToLegalValue (v); }
};

// A range through breakpoints: values[i] sits at travel positions[i]
// (evenly spaced when positions is empty), straight or logarithmic between
// them. Values may fall (the range is then stored rising and marked
// inverted). With snapToFirst the first segment reads as its first value,
// with snapToLast the last one as its last value (a fader's "-inf" end).
struct PiecewiseNormalisableRange {
	static Range Create (std::vector<float> values, std::vector<float> positions, bool logarithmic,
	                     float interval, bool snapToFirst, bool snapToLast);
};

// A logarithmic range from start to end (both above 0; otherwise every
// position reads 0). The snap function, when given, replaces the step.
struct LogNormalisableRange {
	using SnapFunction = std::function<float (float, float, float)>;
	static Range Create (float start, float end, SnapFunction snap = nullptr);
};

// The shared fader-level range (dB, -10000 meaning silence).
const Range& FaderLevelRange ();

// Skew that puts value `centre` in the middle of the travel.
float SkewForCentre (float start, float end, float centre);

} // namespace Qurn
} // namespace QurnDspLib

namespace QurnDsp {
float DbToGain (bool fromFaderPosition, float x);
}
