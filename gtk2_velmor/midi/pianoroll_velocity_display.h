#pragma once

/* The velocity lane of a piano roll's note view: one lollipop per note on a
 * base below the note rows, across the region. Its presses go to the piano
 * roll as every velocity lane's do (a lollipop's drag, a drawn line). GUI
 * thread only. */

#include "editing/velocity/velocity_display.h"

// Made and deleted by its PianorollMidiView.
class PianorollVelocityDisplay : public VelocityDisplay
{
public:
	PianorollVelocityDisplay (EditingContext&, MidiViewBackground&, MidiView&, VelmorCanvas::Rectangle& base);
	~PianorollVelocityDisplay () override;

	bool lollevent (GdkEvent*, GhostEvent*) override;
	bool base_event (GdkEvent*) override;
	/* each lollipop in its note's colour, sensitive or not; the lane's base
	 * keeps the colours and edges its view gave it */
	void set_colors () override;

	/* lollipops for the view's notes now, none for notes gone */
	void model_changed ();

private:
	GhostEvents _lollis;
};
