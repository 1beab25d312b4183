#pragma once

/* The ghost of a MIDI region on its track's velocity lane: over the ghost's
 * base rectangle, one lollipop per note of the region view, at the note's
 * x and as tall as its velocity. Presses on the lollipops and on the base
 * go to the editing context, which starts the velocity drags. */

#include "editing/midi/midi_ghost_region.h"
#include "editing/velocity/velocity_display.h"

/* Made by its MIDI region view for the track's velocity lane. */
class VelocityGhostRegion : public MidiGhostRegion, public VelocityDisplay
{
public:
	VelocityGhostRegion (MidiRegionView&, TimeAxisView& tv, TimeAxisView& source_tv, double initial_unit_pos);
	~VelocityGhostRegion () override;

	void set_colors () override;
	/* a selected region's ghost is framed in the selection colour, so the
	 * lane tells whose lollipops are whose */
	void set_selected (bool) override;
	void add_note (NoteBase*) override;
	void remove_note (NoteBase*) override;
	void note_selected (NoteBase*) override;
	void clear_events () override;
	void view_changed () override;
	void model_changed () override;

	bool base_event (GdkEvent*) override;
	bool lollevent (GdkEvent*, GhostEvent*) override;

	VelmorCanvas::Rectangle* base_item () const { return base_rect; }

private:
	void show_selected ();

	GhostEvents _lollis;
};
