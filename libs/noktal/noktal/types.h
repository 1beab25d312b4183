#pragma once

#include <cstdint>

namespace Noktal {

/** Identifier of a note, patch change or system-exclusive event; -1 means none. */
typedef int32_t event_id_t;

/** Kind of an event handed between the session engine and its buffers. */
enum EventType {
	NO_EVENT = 0,
	MIDI_EVENT = 1,
	LIVE_MIDI_EVENT = 2
};

/** Returns a new event id, unique within this process (thread-safe, lock-free). */
event_id_t next_event_id();

/** The id that next_event_id() will return next. */
event_id_t event_id_counter();

/** Restarts the counter at @p n (used when a session's stored ids are loaded so
 *  that new ids do not collide with them). Never lowers the counter. */
void init_event_id_counter(event_id_t n);

} // namespace Noktal
