#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Noktal {

/** The value range and law of a parameter, as far as the MIDI event library
 *  needs it: control lists clamp to [lower, upper], step toggles and integers,
 *  and interpolate logarithmically or exponentially within the range.
 *  The session engine's descriptor derives from this and adds names, units and
 *  the interface (fader) mapping.
 */
struct ParameterDescriptor {
	ParameterDescriptor() = default;
	ParameterDescriptor(float lower_, float upper_, float normal_, bool toggled_ = false, bool logarithmic_ = false)
	    : normal(normal_), lower(lower_), upper(upper_), toggled(toggled_), logarithmic(logarithmic_)
	{
	}

	float normal = 0.0f;      ///< default value
	float lower = 0.0f;       ///< smallest value
	float upper = 1.0f;       ///< largest value
	uint32_t rangesteps = 0;  ///< number of steps across the range, 0 for continuous
	bool toggled = false;     ///< only lower and upper are meaningful
	bool logarithmic = false; ///< the natural law is logarithmic (lower must be > 0)
	bool integer_step = false;///< values are whole numbers

	/** @p v limited to the range; toggles snap to lower/upper at the middle,
	 *  integer parameters round to the nearest whole number. NaN gives lower. */
	double clamp(double v) const
	{
		if (std::isnan(v)) {
			return lower;
		}
		const double lo = std::min(lower, upper);
		const double hi = std::max(lower, upper);
		if (toggled) {
			return (v >= (lo + hi) * 0.5) ? hi : lo;
		}
		v = std::max(lo, std::min(hi, v));
		if (integer_step) {
			v = std::max(lo, std::min(hi, std::nearbyint(v)));
		}
		return v;
	}
};

} // namespace Noktal
