#pragma once

/* Whole MIDI events handed from one writer thread to one reader thread
 * (the process thread to the GUI, say). Each event is a prefix, a 64-bit
 * time, a 32-bit event type and a 32-bit byte count, then its bytes. The
 * writer puts an event in whole or not at all (and counts what it could
 * not put in); the reader takes an event only once all of it is there and
 * passes over, counting them, events longer than it accepts. */

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelt/ringbuffer.h"

namespace VELMOR {

class MidiEventRing
{
public:
	explicit MidiEventRing (size_t capacity_bytes);

	static constexpr size_t prefix_size = sizeof (int64_t) + 2 * sizeof (uint32_t);

	/* Real-time safe: no allocation, no lock. False (and counted) when the
	 * whole event does not fit now. */
	bool write (int64_t time, uint32_t type, uint32_t size, uint8_t const* bytes);

	enum ReadResult {
		Empty,   /* no whole event waits (nothing, or an event not yet all written) */
		Event,   /* one event taken */
		Skipped, /* an event longer than max_size passed over */
	};
	/* Takes the next whole event. `bytes` is resized to the event's size,
	 * which is never more than max_size. */
	ReadResult read (int64_t& time, uint32_t& type, std::vector<uint8_t>& bytes, uint32_t max_size = 1024);

	size_t dropped () const { return _dropped.load (std::memory_order_relaxed); }
	size_t skipped () const { return _skipped.load (std::memory_order_relaxed); }
	size_t read_space () const { return _ring.read_space (); }

	/* Only while neither side works. */
	void reset ();

	/* the bytes themselves, for tests that write torn events */
	ZELT::RingBuffer<uint8_t>& raw () { return _ring; }

private:
	ZELT::RingBuffer<uint8_t> _ring;
	std::atomic<size_t> _dropped;
	std::atomic<size_t> _skipped;

	void peek (uint8_t* dest, size_t n) const;
};

} // namespace VELMOR
