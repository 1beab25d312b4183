#pragma once

/* A MIDI controller or program of one channel of a MIDI track (bank select
 * MSB and LSB are controllers 0 and 32): setting it sends the message out of
 * the track at once (to its instrument and output), and the value is what
 * the track keeps for that channel, saved with the track and sent again when
 * a session is loaded with "restore program" on. */

#include "velmor/control/automation_control.h"

namespace VELMOR {

class MidiTrack;

class MidiTrackControl : public AutomationControl
{
public:
	MidiTrackControl (MidiTrack&, Noktal::Parameter const&);

	/* the message this control's value stands for: 3 bytes for a
	 * controller, 2 for a program; 0 when the value was never set or the
	 * parameter is no channel message */
	size_t message (uint8_t* buf) const;
	/* sends the value again (after a load) */
	void resend () const;
	/* the value, as loaded, without sending it */
	void restore_value (double);
	bool has_value () const { return _has_value; }

protected:
	void actually_set_value (double val, ZELT::Controllable::GroupControlDisposition) override;

private:
	MidiTrack& _track;
	bool _has_value;
};

} /* namespace VELMOR */
