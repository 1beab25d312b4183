#pragma once

/* Histories of a port's signal for displays: the engine thread writes, the
 * GUI thread reads at its own pace. Neither side waits for the other. */

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelt/ringbuffer.h"

namespace VELMOR {

/* Audio samples on their way to a scope. When the reader falls behind, the
 * newest samples are dropped until it catches up: a display loses a moment,
 * the engine never blocks. */
class CircularSampleBuffer
{
public:
	/* room for `size` samples, allocated here (not in the engine thread) */
	explicit CircularSampleBuffer (size_t size)
		: _rb (size)
	{
	}

	/* engine thread */
	void write (float const* buf, size_t n) { _rb.write (buf, n); }
	/* n zero samples, as far as there is room */
	void silence (size_t n)
	{
		ZELT::RingBuffer<float>::rw_vector vec;
		_rb.get_write_vector (&vec);
		size_t done = 0;
		for (int i = 0; i < 2 && done < n; ++i) {
			size_t const k = std::min (n - done, vec.len[i]);
			std::fill (vec.buf[i], vec.buf[i] + k, 0.f);
			done += k;
		}
		_rb.increment_write_idx (done);
	}

	/* GUI thread: the smallest and largest of the next n samples, which are
	 * then consumed; false (nothing consumed) while fewer than n are there */
	bool read (float& s_min, float& s_max, size_t n)
	{
		if (n == 0 || _rb.read_space () < n) {
			return false;
		}
		ZELT::RingBuffer<float>::rw_vector vec;
		_rb.get_read_vector (&vec);
		float lo = vec.buf[0][0];
		float hi = lo;
		size_t done = 0;
		for (int i = 0; i < 2 && done < n; ++i) {
			size_t const k = std::min (n - done, vec.len[i]);
			for (size_t j = 0; j < k; ++j) {
				lo = std::min (lo, vec.buf[i][j]);
				hi = std::max (hi, vec.buf[i][j]);
			}
			done += k;
		}
		_rb.increment_read_idx (n);
		s_min = lo;
		s_max = hi;
		return true;
	}

	/* samples waiting; reset empties it (not while the engine writes) */
	size_t read_space () const { return _rb.read_space (); }
	void reset () { _rb.reset (); }

private:
	ZELT::RingBuffer<float> _rb;
};

/* The most recent short MIDI messages of a port. The writer overwrites the
 * oldest; a reader gets the latest ones, newest first. */
class CircularEventBuffer
{
public:
	/* one message, cut to its first three bytes */
	struct Event {
		Event () { std::memset (data, 0, sizeof (data)); }
		Event (uint8_t const* buf, size_t size)
		{
			std::memset (data, 0, sizeof (data));
			std::memcpy (data, buf, std::min<size_t> (size, 3));
		}
		uint8_t data[3];
		uint8_t pad;
	};
	static_assert (sizeof (Event) == 4, "one message in a four-byte record");

	/* the last `size` messages are kept (at least one) */
	explicit CircularEventBuffer (size_t size)
		: _buf (std::max<size_t> (size, 1))
		, _written (0)
		, _seen (0)
	{
	}

	/* engine thread; longer messages (system exclusive) keep their first
	 * three bytes */
	void write (uint8_t const* buf, size_t size)
	{
		if (size == 0) {
			return;
		}
		size_t const n = _written.load (std::memory_order_relaxed);
		_buf[n % _buf.size ()] = Event (buf, size);
		_written.store (n + 1, std::memory_order_release);
	}

	/* GUI thread: fills `out` with the stored messages, newest first; true
	 * when something arrived since the last read */
	bool read (std::vector<Event>& out)
	{
		size_t const n = _written.load (std::memory_order_acquire);
		bool const fresh = n != _seen;
		_seen = n;
		size_t const count = std::min (n, _buf.size ());
		out.clear ();
		out.reserve (count);
		for (size_t i = 0; i < count; ++i) {
			out.push_back (_buf[(n - 1 - i) % _buf.size ()]);
		}
		return fresh;
	}

	/* forgets everything (not while the engine writes) */
	void reset ()
	{
		_written.store (0);
		_seen = 0;
	}

private:
	std::vector<Event> _buf;
	std::atomic<size_t> _written;
	size_t _seen;
};

} // namespace VELMOR
