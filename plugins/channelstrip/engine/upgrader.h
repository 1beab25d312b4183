// Legacy parameter ranges of the older product line and the calibration
// lookups of the modelled console's EQ and filters.
#pragma once

namespace QurnDspLib {
namespace Qurn {
namespace UpgraderUtils {

// A parameter range of the older product line: the travel mapping the
// console's tables are indexed by (a value to a position 0..1). The
// dynamics and the EQ designs read their calibration through it.
struct VostrelParamRange {
	enum Mapping { Linear = 0, Logarithmic = 1, Log10Skew = 2, Exp10Skew = 3 };
	VostrelParamRange () = default;
	VostrelParamRange (float mn, float mx, int toggle, int map, float f)
	    : minimum (mn), maximum (mx), isToggle (toggle), mapping (map), factor (f) {}
	virtual ~VostrelParamRange () = default;
	// A toggle gives value / maximum; a range may run downwards (minimum above
	// maximum). Log10Skew and Exp10Skew bend the travel by factor.
	float ConvertToNormalised (float value) const;

	float minimum = 0, maximum = 0;
	int isToggle = 0;
	int mapping = Linear;
	float factor = -1;
};

// By the older line's parameter index; an unknown index gives an empty range.
VostrelParamRange GetVostrelParamRange (int index);
// The console's calibration: a knob's position for a value, and the
// frequency, gain or Q the modelled EQ's sections take for a band (set:
// the "E" type) at a knob setting. Plain functions, any thread.
float LegacyKnobPosition (int row, float value);
float LegacyTableValue (int band, bool set, float frequency);
float LegacyGainValue (int band, bool set, float gainDb);
float LegacyGridValue (int band, bool set, float gainDb, float q);

} // namespace UpgraderUtils
} // namespace Qurn
} // namespace QurnDspLib
