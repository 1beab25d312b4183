#pragma once

/* Drags the start or the end of a note (and of every selected sustained
 * note with it): by the pointer's distance, or each to where the grabbed
 * note's edge goes with the note-size-relative modifier. The view draws the
 * new extents and applies them as "resize notes", one undo step that the
 * drag opens at its first move. GUI thread only. */

#include "editing/drags/drag.h"

class MidiView;
class NoteBase;

/* Started by a first-button press near either end of a note long enough to
 * trim. */
class NoteResizeDrag : public Drag
{
public:
	NoteResizeDrag (EditingContext&, VelmorCanvas::Item* item);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool autoscrolls_vertically () const override { return false; }

	bool at_front () const { return _at_front; }

private:
	bool snaps (guint state) const;
	double snap_delta_pixels (guint state) const;

	MidiView* _view;
	bool _relative;
	bool _at_front;
	bool _note_was_selected;
	double _snap_delta_pixels;
};
