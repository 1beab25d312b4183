// Legacy parameter ranges of the older product line and the calibration
// lookups of the modelled console's EQ and filters.
#pragma once

namespace QurnDspLib {
namespace Qurn {
namespace UpgraderUtils {

struct VostrelParamRange {
	enum Mapping { Linear = 0, Logarithmic = 1, Log10Skew = 2, Exp10Skew = 3 };
	VostrelParamRange () = default;
	VostrelParamRange (float mn, float mx, int toggle, int map, float f)
	    : minimum (mn), maximum (mx), isToggle (toggle), mapping (map), factor (f) {}
	virtual ~VostrelParamRange () = default;
	float ConvertToNormalised (float value) const;

	float minimum = 0, maximum = 0;
	int isToggle = 0;
	int mapping = Linear;
	float factor = -1;
};

VostrelParamRange GetVostrelParamRange (int index);
float LegacyKnobPosition (int row, float value);
float LegacyTableValue (int band, bool set, float frequency);
float LegacyGainValue (int band, bool set, float gainDb);
float LegacyGridValue (int band, bool set, float gainDb, float q);

} // namespace UpgraderUtils
} // namespace Qurn
} // namespace QurnDspLib
