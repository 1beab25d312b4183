#pragma once

#include <string>
#include <vector>

#include "midipp/types.h"
#include "zelt/signals.h"

namespace MIDI {

/** Turns a stream of MIDI bytes into complete messages and announces each one.
 *
 *  Feed it bytes with scanner() (one byte) or feed() (many); set the time stamp
 *  of what follows with set_timestamp(). The parser follows the wire protocol:
 *  running status, real-time bytes (0xF8 ... 0xFF) anywhere, even inside a
 *  system-exclusive message, system-common messages cancelling running status,
 *  and a system-exclusive message ended by 0xF7 or by the next status byte.
 *  Data bytes that arrive with no status in force are dropped.
 *
 *  Every complete message is announced on `any` with its bytes (the status
 *  byte always included, also under running status), then on the signal of its
 *  kind. A note-on with velocity 0 is announced as a note-off on the
 *  per-kind signals (`any` still gives the bytes as they came).
 *
 *  Real-time use: the message buffer is allocated once, at construction, with
 *  room for @p max_message_size bytes. A system-exclusive message longer than
 *  that is dropped whole (counted by dropped_messages()), never cut. Feeding
 *  takes no lock and allocates nothing; signals run their handlers in the
 *  feeding thread when connected with connect_same_thread().
 *
 *  One thread feeds a parser at a time.
 */
class Parser
{
public:
	explicit Parser(size_t max_message_size = 65536);
	~Parser();

	Parser(const Parser&) = delete;
	Parser& operator=(const Parser&) = delete;

	/** Parses one byte. */
	void scanner(byte b);
	/** Parses @p len bytes. */
	void feed(const byte* data, size_t len);

	void set_timestamp(samplecnt_t t) { _timestamp = t; }
	samplecnt_t get_timestamp() const { return _timestamp; }

	/** Forgets any partial message and the running status. */
	void reset_state();

	/** The running status in force (0 when none). */
	byte running_status() const { return _running_status; }
	/** Number of messages dropped because they did not fit the buffer. */
	uint64_t dropped_messages() const { return _dropped; }
	/** Number of complete messages announced. */
	uint64_t message_count() const { return _message_count; }

	/* Every complete message: the parser, its bytes, their count, its time stamp. */
	ZELT::Signal<void(Parser&, byte*, size_t, samplecnt_t)> any;

	/* Channel messages (the channel is the low four bits of the message's status,
	 * given as the second argument). */
	ZELT::Signal<void(Parser&, channel_t, EventTwoBytes*)> note_on;
	ZELT::Signal<void(Parser&, channel_t, EventTwoBytes*)> note_off;
	ZELT::Signal<void(Parser&, channel_t, EventTwoBytes*)> poly_pressure;
	ZELT::Signal<void(Parser&, channel_t, EventTwoBytes*)> controller;
	ZELT::Signal<void(Parser&, channel_t, byte)> program_change;
	ZELT::Signal<void(Parser&, channel_t, byte)> channel_pressure;
	/** 14-bit value, 8192 at the centre. */
	ZELT::Signal<void(Parser&, channel_t, pitchbend_t)> pitchbend;

	/* System-common messages. */
	/** The whole message, 0xF0 ... 0xF7 (0xF7 is missing when the message was
	 *  ended by another status byte). */
	ZELT::Signal<void(Parser&, byte*, size_t)> sysex;
	/** The data byte of a time-code quarter frame. */
	ZELT::Signal<void(Parser&, int)> mtc_quarter_frame;
	/** A time-code full frame (0xF0 0x7F dev 0x01 0x01 hr mn sc fr 0xF7): the
	 *  ten message bytes. Also announced on `sysex`. */
	ZELT::Signal<void(Parser&, byte*, size_t)> mtc_full_frame;
	/** A machine-control command (0xF0 0x7F dev 0x06 ...): the message bytes.
	 *  Also announced on `sysex`. */
	ZELT::Signal<void(Parser&, byte*, size_t)> mmc;
	/** Song position in MIDI beats (sixteenth notes). */
	ZELT::Signal<void(Parser&, int)> position;
	ZELT::Signal<void(Parser&, byte)> song_select;
	ZELT::Signal<void(Parser&)> tune_request;

	/* Real-time messages, with the time stamp of the byte. */
	ZELT::Signal<void(Parser&, samplecnt_t)> timing;
	ZELT::Signal<void(Parser&, samplecnt_t)> tick;
	ZELT::Signal<void(Parser&, samplecnt_t)> start;
	ZELT::Signal<void(Parser&, samplecnt_t)> contineu;
	ZELT::Signal<void(Parser&, samplecnt_t)> stop;
	ZELT::Signal<void(Parser&)> active_sense;
	ZELT::Signal<void(Parser&)> reset;

	/** Name of a message kind ("NoteOn", "Controller", ...). */
	static const char* midi_event_type_name(eventType t);

private:
	void deliver(byte* msg, size_t len);
	void deliver_realtime(byte b);
	void end_sysex(bool with_eox);
	void start_message(byte status);

	std::vector<byte> _buffer;
	size_t _len = 0;
	size_t _expected = 0;      ///< bytes of the message in progress, 0 for sysex/none
	bool _in_sysex = false;
	bool _sysex_overflow = false;
	byte _running_status = 0;
	samplecnt_t _timestamp = 0;
	uint64_t _dropped = 0;
	uint64_t _message_count = 0;
};

} // namespace MIDI
