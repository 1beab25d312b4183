#include <cstring>

#include "velmor/process/midi_event_ring.h"

using namespace VELMOR;

MidiEventRing::MidiEventRing (size_t capacity_bytes)
	: _ring (capacity_bytes)
	, _dropped (0)
	, _skipped (0)
{
}

void
MidiEventRing::reset ()
{
	_ring.reset ();
	_dropped = 0;
	_skipped = 0;
}

bool
MidiEventRing::write (int64_t time, uint32_t type, uint32_t size, uint8_t const* bytes)
{
	if ((size && !bytes) || _ring.write_space () < prefix_size + (size_t) size) {
		_dropped.fetch_add (1, std::memory_order_relaxed);
		return false;
	}
	uint8_t prefix[prefix_size];
	memcpy (prefix, &time, sizeof (time));
	memcpy (prefix + sizeof (time), &type, sizeof (type));
	memcpy (prefix + sizeof (time) + sizeof (type), &size, sizeof (size));
	/* prefix and bytes are written in place and published by one index
	 * move, so the reader never sees part of an event of ours */
	ZELT::RingBuffer<uint8_t>::rw_vector vec;
	_ring.get_write_vector (&vec);
	auto put = [&vec] (size_t at, uint8_t const* src, size_t n) {
		for (size_t i = 0; i < n; ++i, ++at) {
			if (at < vec.len[0]) {
				vec.buf[0][at] = src[i];
			} else {
				vec.buf[1][at - vec.len[0]] = src[i];
			}
		}
	};
	put (0, prefix, prefix_size);
	put (prefix_size, bytes, size);
	_ring.increment_write_idx (prefix_size + size);
	return true;
}

void
MidiEventRing::peek (uint8_t* dest, size_t n) const
{
	ZELT::RingBuffer<uint8_t>::rw_vector vec;
	_ring.get_read_vector (&vec);
	const size_t first = std::min (n, vec.len[0]);
	memcpy (dest, vec.buf[0], first);
	if (n > first) {
		memcpy (dest + first, vec.buf[1], n - first);
	}
}

MidiEventRing::ReadResult
MidiEventRing::read (int64_t& time, uint32_t& type, std::vector<uint8_t>& bytes, uint32_t max_size)
{
	const size_t avail = _ring.read_space ();
	if (avail < prefix_size) {
		return Empty;
	}
	/* look at the prefix without taking it: an event still being written
	 * stays where it is for the next read */
	uint8_t prefix[prefix_size];
	peek (prefix, prefix_size);
	uint32_t size;
	memcpy (&time, prefix, sizeof (time));
	memcpy (&type, prefix + sizeof (time), sizeof (type));
	memcpy (&size, prefix + sizeof (time) + sizeof (type), sizeof (size));

	if ((uint64_t) prefix_size + size > _ring.bufsize () - 1) {
		/* no writer of ours puts this in: the stream is torn. What is
		 * there goes; later events start afresh. */
		_ring.increment_read_idx (avail);
		_skipped.fetch_add (1, std::memory_order_relaxed);
		return Skipped;
	}
	if (avail < prefix_size + size) {
		return Empty;
	}
	if (size > max_size) {
		_ring.increment_read_idx (prefix_size + size);
		_skipped.fetch_add (1, std::memory_order_relaxed);
		return Skipped;
	}
	_ring.increment_read_idx (prefix_size);
	bytes.resize (size);
	if (size) {
		_ring.read (bytes.data (), size);
	}
	return Event;
}
