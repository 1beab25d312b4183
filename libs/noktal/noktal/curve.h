#pragma once

#include <cstdint>

#include "temporal/timeline.h"

namespace Noktal {

class ControlList;

/** The interpolated line of a control list, sampled into a vector
 *  (for drawing, and for per-sample gain on the audio thread). */
class Curve
{
public:
	explicit Curve(const ControlList& list) : _list(list) {}

	/** Fills @p vec with @p veclen values evenly spaced from @p x0 to @p x1
	 *  (both included; a single value is the value at @p x0). Takes the
	 *  list's read lock. An empty list gives the descriptor's normal value. */
	void get_vector(const Temporal::timepos_t& x0, const Temporal::timepos_t& x1, float* vec, int32_t veclen) const;

	/** Audio-thread form: never blocks or allocates; false (and @p vec left
	 *  alone) when an editor holds the lock. */
	bool rt_safe_get_vector(const Temporal::timepos_t& x0, const Temporal::timepos_t& x1, float* vec, int32_t veclen) const;

private:
	void unlocked_get_vector(const Temporal::timepos_t& x0, const Temporal::timepos_t& x1, float* vec, int32_t veclen) const;

	const ControlList& _list;
};

} // namespace Noktal
