/*
 * Hands out event ids from one process-wide atomic counter.
 */
#include "noktal/types.h"

#include <atomic>

namespace Noktal {

static std::atomic<event_id_t> _event_id_counter{0};

event_id_t
next_event_id()
{
	return _event_id_counter.fetch_add(1, std::memory_order_relaxed);
}

event_id_t
event_id_counter()
{
	return _event_id_counter.load(std::memory_order_relaxed);
}

void
init_event_id_counter(event_id_t n)
{
	event_id_t cur = _event_id_counter.load(std::memory_order_relaxed);
	// A failed exchange reloads cur, so the loop ends once the counter has reached n, and never
	// lowers it.
	while (cur < n && !_event_id_counter.compare_exchange_weak(cur, n, std::memory_order_relaxed)) {
	}
}

} // namespace Noktal
