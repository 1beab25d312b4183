/*
 * Keeps one count per channel and note, and their sum in _on, so both must change together.
 */
#include <cstring>

#include "velmor/process/midi_note_tracker.h"

using namespace VELMOR;

MidiNoteTracker::MidiNoteTracker ()
{
	reset ();
}

void
MidiNoteTracker::reset ()
{
	memset (_active, 0, sizeof (_active));
	_on = 0;
}

void
MidiNoteTracker::add (uint8_t note, uint8_t channel)
{
	// Channel 1, note 60 is entry 1 * 128 + 60 = 188; the masks bound the index.
	uint8_t& n = _active[(channel & 0x0f) * 128 + (note & 0x7f)];
	// A full count ignores the note, as wrapping to 0 would break the sum.
	if (n < 255) {
		++n;
		++_on;
	}
}

void
MidiNoteTracker::remove (uint8_t note, uint8_t channel)
{
	uint8_t& n = _active[(channel & 0x0f) * 128 + (note & 0x7f)];
	// An unmatched note-off changes nothing.
	if (n > 0) {
		--n;
		--_on;
	}
}

void
MidiNoteTracker::track (uint8_t const* b, size_t size)
{
	if (!b || size < 3 || (b[1] & 0x80) || (b[2] & 0x80)) {
		return;
	}
	switch (b[0] & 0xf0) {
	case 0x90:
		if (b[2] == 0) {
			remove (b[1], b[0] & 0x0f);
		} else {
			add (b[1], b[0] & 0x0f);
		}
		break;
	case 0x80:
		remove (b[1], b[0] & 0x0f);
		break;
	default:
		break;
	}
}

unsigned
MidiNoteTracker::active (uint8_t note, uint8_t channel) const
{
	return _active[(channel & 0x0f) * 128 + (note & 0x7f)];
}
