#include "heard_messages.h"

#include <algorithm>
#include <cstring>

namespace midi_test {

namespace {

/* each message is its size (two bytes, low first), then its bytes */
const size_t header = 2;
const size_t largest = 0xffff;

/* `n` bytes from `src` at `at` in the two spans of a ring's vector */
void
copy_in (ZELT::RingBuffer<uint8_t>::rw_vector const& v, size_t at, uint8_t const* src, size_t n)
{
	if (!n) {
		return;
	}
	size_t done = 0;
	if (at < v.len[0]) {
		done = std::min (n, v.len[0] - at);
		std::memcpy (v.buf[0] + at, src, done);
	}
	if (done < n) {
		std::memcpy (v.buf[1] + (at + done - v.len[0]), src + done, n - done);
	}
}

void
copy_out (ZELT::RingBuffer<uint8_t>::rw_vector const& v, size_t at, uint8_t* dst, size_t n)
{
	if (!n) {
		return;
	}
	size_t done = 0;
	if (at < v.len[0]) {
		done = std::min (n, v.len[0] - at);
		std::memcpy (dst, v.buf[0] + at, done);
	}
	if (done < n) {
		std::memcpy (dst + done, v.buf[1] + (at + done - v.len[0]), n - done);
	}
}

} // namespace

HeardMessages::HeardMessages (size_t bytes)
	: _ring (bytes)
	, _lost (0)
{
	/* every page of the ring written once here, so that the process thread
	 * never is the first to touch one */
	std::vector<uint8_t> zeros (_ring.bufsize () - 1, 0);
	_ring.write (zeros.data (), zeros.size ());
	_ring.reset ();
}

void
HeardMessages::hear (uint8_t const* bytes, size_t size)
{
	ZELT::RingBuffer<uint8_t>::rw_vector v;
	_ring.get_write_vector (&v);
	if (size > largest || v.len[0] + v.len[1] < header + size) {
		_lost.fetch_add (1);
		return;
	}
	const uint8_t h[header] = { (uint8_t) (size & 0xff), (uint8_t) (size >> 8) };
	copy_in (v, 0, h, header);
	copy_in (v, header, bytes, size);
	/* the reader sees the message only now, whole */
	_ring.increment_write_idx (header + size);
}

void
HeardMessages::drain (std::vector<std::vector<uint8_t>>& into)
{
	ZELT::RingBuffer<uint8_t>::rw_vector v;
	_ring.get_read_vector (&v);
	const size_t avail = v.len[0] + v.len[1];
	size_t at = 0;
	while (avail - at >= header) {
		uint8_t h[header];
		copy_out (v, at, h, header);
		const size_t size = h[0] | ((size_t) h[1] << 8);
		into.emplace_back (size);
		copy_out (v, at + header, into.back ().data (), size);
		at += header + size;
	}
	_ring.increment_read_idx (at);
}

} // namespace midi_test
