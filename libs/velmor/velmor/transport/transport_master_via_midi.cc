#include "velmor/backend/port.h"
#include "velmor/process/buffer.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_via_midi.h"

using namespace VELMOR;

std::shared_ptr<MidiPort>
TransportMasterViaMIDI::midi_port () const
{
	return std::dynamic_pointer_cast<MidiPort> (_self.port ());
}

void
TransportMasterViaMIDI::parse_midi (pframes_t nframes, samplepos_t now)
{
	/* a raw pointer: the port lives as long as the master, and no reference
	 * count is touched in the cycle */
	Port* p = _self.input ();
	if (!p || p->type () != DataType::MIDI) {
		return;
	}
	MidiBuffer& mb = static_cast<MidiPort*> (p)->get_midi_buffer (nframes);
	const samplecnt_t lat = p->private_latency_range (false).max;
	for (MidiBuffer::const_iterator i = mb.begin (); i != mb.end (); ++i) {
		MidiBuffer::Event ev = *i;
		if (ev.size > 0) {
			on_midi (ev.buffer, ev.size, now + ev.time - lat);
		}
	}
}
