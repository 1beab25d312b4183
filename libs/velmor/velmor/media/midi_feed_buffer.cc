/*
 * Packs MIDI messages into one flat byte vector and walks them again. An entry stores no length:
 * encode admits only messages whose size equals message_size of their status byte, and append_raw
 * and the iterator work out the step to the next entry from that same byte.
 */
#include "velmor/media/midi_feed_buffer.h"

#include <cstring>

namespace VELMOR {

uint32_t
MidiFeedBuffer::message_size (uint8_t status)
{
	if (status < 0x80) {
		return 0;
	}
	if (status < 0xf0) {
		switch (status & 0xf0) {
		case 0xc0:
		case 0xd0:
			return 2;
		default:
			return 3;
		}
	}
	switch (status) {
	case 0xf1: /* time code quarter frame */
	case 0xf3: /* song select */
		return 2;
	case 0xf2: /* song position */
		return 3;
	case 0xf0: /* system exclusive: no fixed length */
	case 0xf7:
		return 0;
	default: /* tune request and real-time messages */
		return 1;
	}
}

size_t
MidiFeedBuffer::encode (uint8_t* dst, int64_t time, uint32_t type, uint32_t size, uint8_t const* msg)
{
	if (size == 0 || size != message_size (msg[0])) {
		return 0;
	}
	// A 3-byte message gives 12 + 3 = 15, rounded up to 16, so one zero byte of padding follows
	// it.
	const size_t n = entry_size (size);
	memcpy (dst, &time, sizeof (time));
	memcpy (dst + sizeof (time), &type, sizeof (type));
	memcpy (dst + header_size, msg, size);
	memset (dst + header_size + size, 0, n - header_size - size);
	return n;
}

bool
MidiFeedBuffer::push_back (int64_t time, uint32_t type, uint32_t size, uint8_t const* msg)
{
	uint8_t e[header_size + 4];
	if (size > 3) {
		return false;
	}
	const size_t n = encode (e, time, type, size, msg);
	if (!n) {
		return false;
	}
	_data.insert (_data.end (), e, e + n);
	return true;
}

void
MidiFeedBuffer::append_raw (uint8_t const* src, size_t bytes)
{
	size_t off = 0;
	// Strictly less, so that the status byte at off + header_size lies inside src before it is
	// read.
	while (off + header_size < bytes) {
		const uint32_t sz = message_size (src[off + header_size]);
		const size_t n = entry_size (sz);
		if (sz == 0 || off + n > bytes) {
			break;
		}
		_data.insert (_data.end (), src + off, src + off + n);
		off += n;
	}
}

MidiFeedBuffer::Event
MidiFeedBuffer::const_iterator::operator* () const
{
	Event e;
	uint8_t const* p = _buf->_data.data () + _off;
	memcpy (&e.time, p, sizeof (e.time));
	memcpy (&e.type, p + sizeof (e.time), sizeof (e.type));
	e.buffer = p + header_size;
	e.size = message_size (e.buffer[0]);
	return e;
}

MidiFeedBuffer::const_iterator&
MidiFeedBuffer::const_iterator::operator++ ()
{
	// Needs a current entry: at end () there is no status byte to read.
	_off += entry_size (message_size (_buf->_data[_off + header_size]));
	return *this;
}

} /* namespace VELMOR */
