/*
 * Turns a controller or program value into its MIDI message and sends it through the track each
 * time the value is set. Restoring a value goes to the base class alone, so nothing is sent until
 * resend is called.
 */
#include <cmath>

#include "velmor/mixer/midi_track_control.h"
#include "velmor/mixer/track.h"

namespace VELMOR {

MidiTrackControl::MidiTrackControl (MidiTrack& t, Noktal::Parameter const& p)
	: AutomationControl (t.session (), p, ParameterDescriptor (p), std::make_shared<AutomationList> (p, ParameterDescriptor (p)))
	, _track (t)
	, _has_value (false)
{
}

size_t
MidiTrackControl::message (uint8_t* buf) const
{
	if (!_has_value) {
		return 0;
	}
	const Noktal::Parameter& p = parameter ();
	const uint8_t chn = p.channel () & 0x0f;
	/* data bytes are 7 bits whatever the value was */
	const uint8_t v = (uint8_t) ((int) std::lrint (get_value ()) & 0x7f);
	switch ((AutomationType) p.type ()) {
	case MidiCCAutomation:
		if (p.id () > 127) {
			return 0;
		}
		// Channel 2, controller 7, value 100 gives the bytes b2 07 64.
		buf[0] = 0xb0 | chn;
		buf[1] = (uint8_t) p.id ();
		buf[2] = v;
		return 3;
	case MidiPgmChangeAutomation:
		buf[0] = 0xc0 | chn;
		buf[1] = v;
		return 2;
	default:
		return 0;
	}
}

void
MidiTrackControl::resend () const
{
	uint8_t buf[3];
	const size_t n = message (buf);
	if (n) {
		_track.write_immediate_event ((uint32_t) n, buf);
	}
}

void
MidiTrackControl::restore_value (double v)
{
	_has_value = true;
	AutomationControl::actually_set_value (v, ZELT::Controllable::NoGroup);
}

void
MidiTrackControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// Must be set before resend, because message gives 0 bytes while it is false.
	_has_value = true;
	AutomationControl::actually_set_value (val, gcd);
	/* the same value again is still sent: choosing a program auditions it */
	resend ();
}

} /* namespace VELMOR */
