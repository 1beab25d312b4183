/*
 * Holds the 29.97 drop-frame choice of the timecode masters, saves it, and applies it in
 * format_for (). position_string () prints the last position in _current with the rate and
 * drop-frame flag of the apparent format. The user's setter emits PropertyChanged, while set_state
 * () stores the flag silently.
 */
#include "zelt/xml.h"

#include "velmor/transport/timecode_transport_master.h"

using namespace VELMOR;

TimecodeTransportMaster::TimecodeTransportMaster (SyncSource t, std::string const& name)
	: TransportMaster (t, name)
	, _apparent_format (Timecode::timecode_25)
	, _fr2997 (false)
{
}

void
TimecodeTransportMaster::set_fr2997 (bool yn)
{
	if (yn == _fr2997) {
		return;
	}
	_fr2997 = yn;
	PropertyChanged (ZELT::PropertyChange (Properties::fr2997));
}

Timecode::TimecodeFormat
TimecodeTransportMaster::format_for (int nominal, bool drop) const
{
	// Only 30 with drop frames depends on the choice: (30, true) gives timecode_2997000drop with
	// fr2997 on and timecode_2997drop with it off. A rate not listed counts as 30 without drop
	// frames.
	switch (nominal) {
	case 24:
		return Timecode::timecode_24;
	case 25:
		return Timecode::timecode_25;
	case 30:
		if (drop) {
			return _fr2997 ? Timecode::timecode_2997000drop : Timecode::timecode_2997drop;
		}
		return Timecode::timecode_30;
	default:
		return Timecode::timecode_30;
	}
}

std::string
TimecodeTransportMaster::position_string () const
{
	samplepos_t pos, when;
	double spd;
	_current.read (pos, when, spd);
	const Timecode::TimecodeFormat f = apparent_timecode_format ();
	return Timecode::timecode_format_sampletime (pos, engine_rate (), Timecode::timecode_to_frames_per_second (f), Timecode::timecode_has_drop_frames (f));
}

XMLNode&
TimecodeTransportMaster::get_state () const
{
	XMLNode& node = TransportMaster::get_state ();
	node.set_property ("fr2997", _fr2997.load ());
	return node;
}

int
TimecodeTransportMaster::set_state (XMLNode const& node, int version)
{
	bool b;
	if (node.get_property ("fr2997", b)) {
		_fr2997 = b;
	}
	return TransportMaster::set_state (node, version);
}
