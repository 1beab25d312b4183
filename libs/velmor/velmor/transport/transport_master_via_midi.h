#pragma once

/* What the masters that listen to a MIDI port (MTC, MIDI clock) share: their
 * input port and the walk over one cycle's messages. */

#include <cstddef>
#include <cstdint>

#include "velmor/util/types.h"

namespace VELMOR {

class MidiPort;
class TransportMaster;

class TransportMasterViaMIDI
{
public:
	virtual ~TransportMasterViaMIDI () {}

	/* The MIDI input (null until registered). */
	std::shared_ptr<MidiPort> midi_port () const;

protected:
	explicit TransportMasterViaMIDI (TransportMaster& self) : _self (self) {}

	/* Process thread: hands every message of this cycle to on_midi with its engine
	 * time (the cycle's start @p now plus its offset, less the input's latency). */
	void parse_midi (pframes_t nframes, samplepos_t now);
	virtual void on_midi (uint8_t const* msg, size_t size, samplepos_t when) = 0;

private:
	TransportMaster& _self;
};

} // namespace VELMOR
