#pragma once

/* The note axis of a piano roll: the note rows across the whole canvas
 * below the rulers, as tall as the piano roll makes it, for the note views
 * of the regions it shows. The keyboard beside it highlights the row under
 * the pointer. GUI thread only. */

#include "editing/midi/midi_view_background.h"

class Pianoroll;

// Made and owned by its piano roll, one for all the note views it shows.
class PianorollMidiBackground : public MidiViewBackground
{
public:
	PianorollMidiBackground (VelmorCanvas::Item* parent, Pianoroll&);
	~PianorollMidiBackground () override;

	int contents_height () const override { return (int) _height; }
	double height () const override { return _height; }
	void set_size (int width, int height) override;

	std::shared_ptr<VELMOR::MidiTrack> midi_track () const override;
	uint8_t get_preferred_midi_channel () const override;
	void set_note_highlight (uint8_t) override;
	void record_layer_check (std::shared_ptr<VELMOR::Region>, VELMOR::samplepos_t) override {}
	VELMOR::InstrumentInfo* instrument_info () const override;
	void apply_note_range_to_children () override;

private:
	Pianoroll& _pianoroll;
	double _width;
	double _height;
};
