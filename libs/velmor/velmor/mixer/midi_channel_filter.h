#pragma once

#include <cstdint>

#include "velmor/util/types.h"

namespace VELMOR {

/* A MIDI track's channel rule for one direction: pass every channel, pass
 * only the channels in the mask, or force every channel message onto the
 * mask's lowest channel. System messages always pass. */
class MidiChannelFilter
{
public:
	MidiChannelFilter (ChannelMode m = AllChannels, uint16_t mask = 0xffff)
		: _mode (m)
		, _mask (mask)
	{
	}

	ChannelMode mode () const { return _mode; }
	uint16_t mask () const { return _mask; }

	/* true when the event is to be dropped; a forced channel is written
	 * into the status byte in place */
	bool filter (uint8_t* buf, uint32_t size) const;

private:
	ChannelMode _mode;
	uint16_t _mask;
};

} /* namespace VELMOR */
