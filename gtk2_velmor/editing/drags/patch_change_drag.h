#pragma once

/* Moving a patch change's flag along its region (it stays inside it: from
 * the region's start to one unit before its end); on release the patch
 * change moves in the model as one undo step. A double click edits the
 * patch change instead; Escape puts the flag back. */

#include "editing/drags/drag.h"

class MidiView;
class PatchChange;

/* Started by a first-button press on a patch change's flag in Internal Edit mode. */
class PatchChangeDrag : public Drag
{
public:
	PatchChangeDrag (EditingContext&, PatchChange*, MidiView*);

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	void setup_pointer_offset () override;
	bool autoscrolls_vertically () const override { return false; }
	bool y_motion_relevant () const override { return false; }

	/* where the patch change would land for this event */
	Temporal::timepos_t clamped_position (GdkEvent const*) const;

private:
	MidiView* _view;
	PatchChange* _patch_change;
	double _accumulated_dx;
};
