/*
 * Decides for each MIDI event whether it is dropped, rewriting the channel in place when one is
 * forced.
 */
#include "velmor/mixer/midi_channel_filter.h"

namespace VELMOR {

bool
MidiChannelFilter::filter (uint8_t* buf, uint32_t size) const
{
	if (size == 0 || !buf) {
		return true;
	}
	const uint8_t st = buf[0];
	if (_mode == AllChannels || (st & 0x80) == 0 || (st & 0xf0) == 0xf0) {
		return false;
	}
	const uint8_t ch = st & 0x0f;
	switch (_mode) {
	case FilterChannels:
		return !(_mask & (1 << ch));
	case ForceChannel: {
		uint8_t force = 0;
		// Mask 0x0006 stops at channel 1, so status 0x95 becomes 0x91.
		while (force < 16 && !(_mask & (1 << force))) {
			++force;
		}
		buf[0] = (st & 0xf0) | (force & 0x0f);
		return false;
	}
	default:
		return false;
	}
}

} /* namespace VELMOR */
