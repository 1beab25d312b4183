// ControlGlide: a control value that follows its port without steps. The
// owner steps it at its own update points (every 32 samples, say, or
// every sample); each step moves it the same share of the way to its
// target, and a value that comes within `near` of its target takes the
// target itself, so a control at rest is exactly its port's value again
// and the owner can tell, and skip the work, that nothing moves.
#pragma once

#include <cmath>

namespace line_dsp {

// The share of the way a glide moves at each of its steps, for steps every
// `every` samples at `rate` and a time constant of `seconds`.
inline float glide_share(double rate, double seconds, unsigned every)
{
	return (float)(1.0 - std::exp(-(double)every / (seconds * rate)));
}

// Plain data, a member of a processor record (zero-filled until the first
// jump). Audio thread only; no allocation.
struct ControlGlide {
	float value, target;

	// Both at v at once: the first block after activation, or a control that
	// may step.
	void jump(float v) { value = target = v; }
	bool moving() const { return value != target; }
	// One step toward the target; true while it has still some way to go.
	// A step too small to change the value (its last bits) ends the glide
	// too, so a glide never stalls short of its target.
	bool step(float share, float near)
	{
		if (value == target)
			return false;
		const float was = value;
		value += share * (target - value);
		if (value == was || std::fabs(target - value) <= near || !std::isfinite(value))
			value = target;
		return value != target;
	}
	// A step for a value taken at every sample: the value to use there.
	float next(float share, float near)
	{
		step(share, near);
		return value;
	}
};

} // namespace line_dsp
