/*
 * Answers the note views' questions about track, channel and instrument by asking the piano roll,
 * and passes the note range on to its views. The size comes from outside through set_size(), which
 * announces a change by signal.
 */
#include "velmor/mixer/track.h"

#include "canvas/rect_set.h"

#include "editing/midi/piano_roll_header.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"

PianorollMidiBackground::PianorollMidiBackground (VelmorCanvas::Item* parent, Pianoroll& pr)
	: MidiViewBackground (parent, pr)
	, _pianoroll (pr)
	, _width (0)
	, _height (0)
{
}

PianorollMidiBackground::~PianorollMidiBackground ()
{
}

void
PianorollMidiBackground::set_size (int w, int h)
{
	// An unchanged size emits nothing, so listeners run only on a real change.
	if (w == _width && h == _height) {
		return;
	}
	_width = w;
	_height = h;
	update_contents_height ();
	SizeChanged (); /* EMIT SIGNAL */
}

std::shared_ptr<VELMOR::MidiTrack>
PianorollMidiBackground::midi_track () const
{
	return _pianoroll.midi_track ();
}

uint8_t
PianorollMidiBackground::get_preferred_midi_channel () const
{
	// A negative draw channel names no single channel, so 0 is used.
	const int c = _pianoroll.draw_channel ();
	return c < 0 ? 0 : (uint8_t) c;
}

void
PianorollMidiBackground::set_note_highlight (uint8_t n)
{
	if (VelmorCanvas::PianoRollHeader* h = _pianoroll.keyboard ()) {
		h->set_note_highlight (n);
	}
}

VELMOR::InstrumentInfo*
PianorollMidiBackground::instrument_info () const
{
	std::shared_ptr<VELMOR::MidiTrack> t = midi_track ();
	// Without a track there is no instrument, and callers get null.
	return t ? &t->instrument_info () : nullptr;
}

void
PianorollMidiBackground::apply_note_range_to_children ()
{
	for (PianorollMidiView* v : _pianoroll.views ()) {
		v->apply_note_range (_lowest_visible_note, _highest_visible_note, false);
	}
}
