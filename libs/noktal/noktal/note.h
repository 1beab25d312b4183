#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "noktal/event.h"
#include "noktal/midi_events.h"
#include "noktal/types.h"

namespace Noktal {

/** A note: a note-on and a note-off event of one channel and note number.
 *
 *  The note's id is its note-on event's id. A copy keeps the id (give it a
 *  fresh one with set_id(next_event_id()) when it becomes a new note).
 */
template <typename Time>
class Note
{
public:
	/** A note on channel @p chan (0..15) at @p time, @p length long, note
	 *  number @p note and velocity @p vel (7 bits each; larger values are cut
	 *  to 7 bits); a new id. */
	Note(uint8_t chan = 0, Time time = Time(), Time length = Time(), uint8_t note = 0, uint8_t vel = 0x40)
	{
		const uint8_t on[3] = {(uint8_t)(MIDI_CMD_NOTE_ON | (chan & 0x0F)), (uint8_t)(note & 0x7F), (uint8_t)(vel & 0x7F)};
		const uint8_t off[3] = {(uint8_t)(MIDI_CMD_NOTE_OFF | (chan & 0x0F)), (uint8_t)(note & 0x7F), 0x40};
		const event_id_t id = next_event_id();
		_on_event = Event<Time>(MIDI_EVENT, time, 3, on, id);
		_off_event = Event<Time>(MIDI_EVENT, time + (length < Time() ? Time() : length), 3, off, id);
	}

	Note(const Note& other) = default;
	Note& operator=(const Note& other) = default;

	/** Same time, length, channel, note number and velocity (the id and the
	 *  off velocity are not compared). */
	bool operator==(const Note& other) const
	{
		return time() == other.time() && end_time() == other.end_time() && channel() == other.channel() &&
		       note() == other.note() && velocity() == other.velocity();
	}
	bool operator!=(const Note& other) const { return !(*this == other); }

	event_id_t id() const { return _on_event.id(); }
	void set_id(event_id_t id)
	{
		_on_event.set_id(id);
		_off_event.set_id(id);
	}

	Time time() const { return _on_event.time(); }
	Time end_time() const { return _off_event.time(); }
	Time length() const { return _off_event.time() - _on_event.time(); }
	uint8_t note() const { return _on_event.note(); }
	uint8_t velocity() const { return _on_event.velocity(); }
	uint8_t off_velocity() const { return _off_event.velocity(); }
	uint8_t channel() const { return _on_event.channel(); }

	/** Moves the note (its length stays). */
	void set_time(Time t)
	{
		const Time len = length();
		_on_event.set_time(t);
		_off_event.set_time(t + len);
	}
	/** Sets the end; an end before the start makes the note 0 long. */
	void set_end_time(Time t) { _off_event.set_time(t < time() ? time() : t); }
	void set_length(Time l) { _off_event.set_time(time() + (l < Time() ? Time() : l)); }
	void set_note(uint8_t n)
	{
		_on_event.set_note(n);
		_off_event.set_note(n);
	}
	void set_velocity(uint8_t v) { _on_event.set_velocity(v); }
	void set_off_velocity(uint8_t v) { _off_event.set_velocity(v); }
	void set_channel(uint8_t c)
	{
		_on_event.set_channel(c);
		_off_event.set_channel(c);
	}

	const Event<Time>& on_event() const { return _on_event; }
	const Event<Time>& off_event() const { return _off_event; }
	Event<Time>& on_event() { return _on_event; }
	Event<Time>& off_event() { return _off_event; }

private:
	Event<Time> _on_event;
	Event<Time> _off_event;
};

template <typename Time>
std::ostream&
operator<<(std::ostream& o, const Note<Time>& n)
{
	return o << "Note #" << n.id() << ": pitch " << (int)n.note() << " chn " << (int)n.channel() << " vel "
	         << (int)n.velocity() << " @ " << n.time() << " .. " << n.end_time();
}

} // namespace Noktal
