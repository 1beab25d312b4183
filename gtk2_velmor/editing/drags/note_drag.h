#pragma once

/* Moves the selected notes of a note view in time and pitch by dragging one
 * of them, or copies them when the copy modifier is held at the press. Only
 * the items move while dragging; the release applies the move (or the copy)
 * to the model as one undo step, "move notes" or "copy notes". A click
 * without movement changes the note selection. Works in any editing
 * context, in beat time. GUI thread only. */

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

class MidiView;
class NoteBase;

/* Started by a first-button press on a note away from its ends (near them
 * a NoteResizeDrag starts instead). */
class NoteDrag : public Drag
{
public:
	/* `item` is the note's canvas item (it carries the NoteBase as "notebase") */
	NoteDrag (EditingContext&, VelmorCanvas::Item* item);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool autoscrolls_vertically () const override { return false; }

	/* the time the grabbed note moves by (snapped; none before the view's start) */
	Temporal::timecnt_t total_dx (GdkEvent*) const;
	/* the pitch rows between the grab and the pointer */
	int8_t total_dy () const;

private:
	Temporal::timepos_t note_time () const;

	MidiView* _view;
	NoteBase* _primary;
	Temporal::timecnt_t _moved_dx;
	double _moved_dy;
	Temporal::timepos_t _earliest_note_time;
	bool _note_was_selected;
	double _pitch_row_height;
};
