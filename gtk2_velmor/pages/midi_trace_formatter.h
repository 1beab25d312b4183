#pragma once

/* One MIDI message as one line of the MIDI tracer: its time (absolute, or
 * the difference from the message before), its kind by name and its values
 * in hexadecimal or decimal, system exclusive messages byte by byte.
 * Formats into a caller's buffer: no allocation, no lock, so the engine's
 * thread that sees the message can use it; it never reads a byte beyond
 * the message's length, however short or malformed the message is. */

#include <atomic>
#include <cstddef>
#include <cstdint>

// A plain value: the tracer keeps one for the engine's thread and makes one
// on the stack wherever a single message is described.
class MidiTraceFormatter
{
public:
	MidiTraceFormatter ();

	/* Writes the line (ended by a newline, then a NUL) into out, cut to
	 * fit cap bytes; returns its length without the NUL. The time is
	 * remembered for the next message's difference. */
	size_t format (char* out, size_t cap, uint8_t const* msg, size_t len, int64_t timestamp);

	/* GUI thread; they take effect from the next message */
	void set_hex (bool yn) { _hex = yn; }
	void set_delta (bool yn) { _delta = yn; }
	bool hex () const { return _hex; }
	bool delta () const { return _delta; }

private:
	std::atomic<bool> _hex;
	std::atomic<bool> _delta;
	int64_t _last_timestamp; /* 0: none yet */
};
