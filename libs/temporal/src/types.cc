/*
 * Holds the superclock resolution and the latest engine sample rate, whose setter ignores values
 * of zero or less.
 */
#include "temporal/types.h"

namespace Temporal {

// Divides evenly by common rates: 5880 per sample at 48000 Hz, 6400 at 44100 Hz.
superclock_t const _superclock_ticks_per_second = 282240000;

EngineSampleRate most_recent_engine_sample_rate;

void
set_most_recent_engine_sample_rate (int sample_rate)
{
	if (sample_rate > 0) {
		most_recent_engine_sample_rate._rate.store (sample_rate, std::memory_order_relaxed);
	}
}

std::ostream&
operator<< (std::ostream& o, TimeDomain d)
{
	return o << (d == BeatTime ? "BeatTime" : "AudioTime");
}

} // namespace Temporal
