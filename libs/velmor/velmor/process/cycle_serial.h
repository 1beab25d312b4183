#pragma once

#include <cstdint>

namespace VELMOR {

/* The engine counts its cycles with one serial: odd while a cycle runs (between its
 * start and its end), one more at each of them. Something replaced while cycles run
 * is retired with the serial read after its replacement was published; whatever the
 * process thread reads without a lock is freed by this rule. */

/* Whether something retired at cycle serial `retired_at` is out of every cycle's reach
 * at serial `now`: it was retired while no cycle ran (even serial), or the cycle that
 * ran then is over. */
inline bool
retired_out_of_reach (uint64_t retired_at, uint64_t now)
{
	return !(retired_at & 1) || retired_at != now;
}

} /* namespace VELMOR */
