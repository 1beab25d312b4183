/*
 * Carries a message as raw bytes beside a type, a time and an id, and answers MIDI questions by
 * reading those bytes afresh on each call. The byte count decides where the bytes live, so reads
 * go through buffer() and new contents through assign(), which builds the replacement before
 * release() drops the old storage. Queries test the length before they index, and the setters that
 * edit a message leave it alone when it is too short. Nothing here locks; callers that share an
 * event between threads must guard it themselves.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>

#include "noktal/midi_events.h"
#include "noktal/types.h"

namespace Noktal {

/** One timestamped message: a few bytes of MIDI (or other data) at a time.
 *
 *  @p Time is the time type of the container that holds the event: musical
 *  time (Temporal::Beats) in sequences, sample or tick counts (int64_t) in
 *  buffers and files. Messages of up to 8 bytes are stored inside the event
 *  itself, so copying an ordinary MIDI event never allocates; longer ones
 *  (system exclusive) live on the heap and are copied deeply.
 */
template <typename Time>
class Event
{
public:
	Event(EventType type = NO_EVENT, Time time = Time(), uint32_t size = 0, const uint8_t* buf = nullptr, event_id_t id = -1)
	    : _type(type), _time(time), _id(id)
	{
		// _size and _store already hold their default initializers here, so the release() inside
		// assign() finds an empty inline event and frees nothing.
		assign(buf, size);
	}

	Event(const Event& other) : _type(other._type), _time(other._time), _id(other._id)
	{
		assign(other.buffer(), other._size);
	}

	// Allocates nothing, which is what lets it be noexcept. A heap buffer changes owner and the
	// source is left empty; an inline source keeps its bytes and size.
	Event(Event&& other) noexcept : _type(other._type), _time(other._time), _size(other._size), _id(other._id)
	{
		if (other.is_inline()) {
			std::memcpy(_store.inline_bytes, other._store.inline_bytes, sizeof(_store.inline_bytes));
		} else {
			_store.heap = other._store.heap;
			other._store.heap = nullptr;
			// Size 0 makes the source count as inline, so its destructor does not treat the
			// cleared union as a heap pointer.
			other._size = 0;
		}
	}

	Event& operator=(const Event& other)
	{
		if (this != &other) {
			_type = other._type;
			_time = other._time;
			_id = other._id;
			assign(other.buffer(), other._size);
		}
		return *this;
	}

	Event& operator=(Event&& other) noexcept
	{
		// Without this test a self-move would free the bytes it is about to take over.
		if (this != &other) {
			release();
			_type = other._type;
			_time = other._time;
			_id = other._id;
			_size = other._size;
			if (other.is_inline()) {
				std::memcpy(_store.inline_bytes, other._store.inline_bytes, sizeof(_store.inline_bytes));
			} else {
				_store.heap = other._store.heap;
				other._store.heap = nullptr;
				other._size = 0;
			}
		}
		return *this;
	}

	~Event() { release(); }

	/** Same type, time and bytes (the id is not compared). */
	bool operator==(const Event& other) const
	{
		return _type == other._type && _time == other._time && _size == other._size &&
		       (_size == 0 || std::memcmp(buffer(), other.buffer(), _size) == 0);
	}
	bool operator!=(const Event& other) const { return !(*this == other); }

	/** Replaces the bytes (copied) and the time. */
	void set(const uint8_t* buf, uint32_t size, Time t)
	{
		// Comes before the time is set: if the allocation for a long message throws, the event
		// keeps its old bytes and time.
		assign(buf, size);
		_time = t;
	}

	EventType event_type() const { return _type; }
	void set_event_type(EventType t) { _type = t; }
	Time time() const { return _time; }
	void set_time(Time t) { _time = t; }
	uint32_t size() const { return _size; }
	// The pointer lasts only until the bytes are replaced or the event is destroyed. For a short
	// message it points into the event itself, so it does not follow the event when that is copied
	// or moved.
	const uint8_t* buffer() const { return is_inline() ? _store.inline_bytes : _store.heap; }
	uint8_t* buffer() { return is_inline() ? _store.inline_bytes : _store.heap; }
	event_id_t id() const { return _id; }
	void set_id(event_id_t id) { _id = id; }

	/** The message kind: the status byte without channel for channel
	 *  messages (0x80 ... 0xE0), the whole status byte otherwise; 0 when empty. */
	uint8_t type() const
	{
		if (_size == 0) {
			return 0;
		}
		const uint8_t s = buffer()[0];
		// For example 0x93 (note-on, channel 3) gives 0x90, while 0xF8 is returned whole because
		// its low bits are not a channel.
		return (s >= 0x80 && s < 0xF0) ? (s & 0xF0) : s;
	}
	uint8_t channel() const { return _size ? (buffer()[0] & 0x0F) : 0; }
	void set_channel(uint8_t c)
	{
		if (is_channel_message()) {
			buffer()[0] = (buffer()[0] & 0xF0) | (c & 0x0F);
		}
	}
	// Takes only the high four bits of the argument and keeps the channel: 0x93 with
	// set_type(0x80) becomes 0x83.
	void set_type(uint8_t status)
	{
		if (_size) {
			buffer()[0] = (uint8_t)((status & 0xF0) | (buffer()[0] & 0x0F));
		}
	}

	bool is_channel_message() const { return _size && buffer()[0] >= 0x80 && buffer()[0] < 0xF0; }
	bool is_note_on() const { return _size >= 3 && type() == MIDI_CMD_NOTE_ON && buffer()[2] > 0; }
	bool is_note_off() const
	{
		// A note-on with velocity 0 is a note-off in MIDI, so 90 3C 00 lands here and is_note_on()
		// rejects it.
		return _size >= 3 && (type() == MIDI_CMD_NOTE_OFF || (type() == MIDI_CMD_NOTE_ON && buffer()[2] == 0));
	}
	bool is_note() const { return is_note_on() || is_note_off(); }
	bool is_poly_pressure() const { return _size >= 3 && type() == MIDI_CMD_NOTE_PRESSURE; }
	bool is_cc() const { return _size >= 3 && type() == MIDI_CMD_CONTROL; }
	bool is_pgm_change() const { return _size >= 2 && type() == MIDI_CMD_PGM_CHANGE; }
	bool is_channel_pressure() const { return _size >= 2 && type() == MIDI_CMD_CHANNEL_PRESSURE; }
	bool is_pitch_bender() const { return _size >= 3 && type() == MIDI_CMD_BENDER; }
	bool is_sysex() const { return _size && buffer()[0] == MIDI_CMD_COMMON_SYSEX; }
	bool is_spp() const { return _size >= 3 && buffer()[0] == MIDI_CMD_COMMON_SONG_POS; }
	bool is_mtc_quarter() const { return _size >= 2 && buffer()[0] == MIDI_CMD_COMMON_MTC_QUARTER; }
	bool is_mtc_full() const
	{
		const uint8_t* b = buffer();
		// The length is tested first, so the fixed indexes stay in bounds. Byte 2, the device id,
		// may have any value.
		return _size == 10 && b[0] == 0xF0 && b[1] == 0x7F && b[3] == 0x01 && b[4] == 0x01 && b[9] == 0xF7;
	}
	bool is_realtime() const { return _size == 1 && buffer()[0] >= 0xF8; }
	bool is_bank_select() const { return is_cc() && (cc_number() == MIDI_CTL_MSB_BANK || cc_number() == MIDI_CTL_LSB_BANK); }

	// This and the accessors below read by position without checking the message kind, so ask the
	// matching is_...() first. A message too short for the byte gives 0.
	uint8_t note() const { return _size > 1 ? buffer()[1] : 0; }
	uint8_t velocity() const { return _size > 2 ? buffer()[2] : 0; }
	uint8_t poly_note() const { return note(); }
	uint8_t poly_pressure() const { return velocity(); }
	uint8_t cc_number() const { return note(); }
	uint8_t cc_value() const { return velocity(); }
	uint8_t pgm_number() const { return note(); }
	uint8_t channel_pressure() const { return note(); }
	/** 14-bit pitch-bend value, 8192 at the centre. */
	uint16_t pitch_bender_value() const { return _size > 2 ? (uint16_t)((buffer()[2] << 7) | buffer()[1]) : 8192; }

	void set_note(uint8_t n) { set_data(1, n); }
	void set_velocity(uint8_t v) { set_data(2, v); }
	void set_cc_number(uint8_t n) { set_data(1, n); }
	void set_cc_value(uint8_t v) { set_data(2, v); }
	void set_pgm_number(uint8_t p) { set_data(1, p); }

private:
	static constexpr uint32_t inline_capacity = 8;

	bool is_inline() const { return _size <= inline_capacity; }

	void set_data(uint32_t i, uint8_t v)
	{
		if (_size > i) {
			// Data bytes must stay below 0x80 or they would read as status bytes; 200 is stored as
			// 72.
			buffer()[i] = v & 0x7F;
		}
	}

	void release()
	{
		// Relies on the old _size to know whether the heap pointer is live, so _size may change
		// only after this test.
		if (!is_inline()) {
			delete[] _store.heap;
			_store.heap = nullptr;
		}
		_size = 0;
	}

	void assign(const uint8_t* buf, uint32_t size)
	{
		if (size <= inline_capacity) {
			// The bytes go through a local copy because buf may point into this event's own
			// storage, which release() frees or the final copy overwrites.
			uint8_t tmp[inline_capacity] = {0};
			if (buf && size) {
				std::memcpy(tmp, buf, size);
			}
			release();
			std::memcpy(_store.inline_bytes, tmp, inline_capacity);
			_size = size;
			return;
		}
		// Allocated and filled before the old bytes go: buf may lie inside them, and if new throws
		// the old contents stay intact.
		uint8_t* mem = new uint8_t[size];
		if (buf) {
			std::memcpy(mem, buf, size);
		} else {
			// A size without a source gives that many zero bytes, which can then be filled in
			// through buffer().
			std::memset(mem, 0, size);
		}
		release();
		_store.heap = mem;
		_size = size;
	}

	EventType _type;
	Time _time;
	uint32_t _size = 0;
	event_id_t _id;
	// _size selects the live member: up to inline_capacity the bytes, above it an owned array from
	// new[]. The two must change together.
	union {
		uint8_t inline_bytes[inline_capacity];
		uint8_t* heap;
	} _store = {};
};

template <typename Time>
std::ostream&
operator<<(std::ostream& o, const Event<Time>& ev)
{
	o << "Event #" << ev.id() << " type " << (int)ev.event_type() << " @ " << ev.time() << ":";
	const char* hex = "0123456789abcdef";
	for (uint32_t i = 0; i < ev.size(); ++i) {
		o << ' ' << hex[ev.buffer()[i] >> 4] << hex[ev.buffer()[i] & 0xF];
	}
	return o;
}

} // namespace Noktal
