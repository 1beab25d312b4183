#pragma once

/* Which notes sound on a MIDI stream: fed every message, it counts the
 * note-ons of each channel and note not yet ended by a note-off (a note-on
 * of velocity 0 ends a note). Any one thread. */

#include <cstddef>
#include <cstdint>

namespace VELMOR {

class MidiNoteTracker
{
public:
	MidiNoteTracker ();

	/* one message; anything but a whole note-on or note-off passes */
	void track (uint8_t const* bytes, size_t size);
	/* records a note as sounding, as a note-on would */
	void add (uint8_t note, uint8_t channel);
	/* ends one of the note's sounding instances, as a note-off would */
	void remove (uint8_t note, uint8_t channel);
	void reset ();

	/* how often the note sounds on the channel now */
	unsigned active (uint8_t note, uint8_t channel) const;
	/* how many notes sound, on all channels */
	size_t on () const { return _on; }
	bool empty () const { return _on == 0; }

private:
	uint8_t _active[16 * 128];
	size_t _on;
};

} // namespace VELMOR
