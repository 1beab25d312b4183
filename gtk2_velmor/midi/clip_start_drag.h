#pragma once

/* The drag of a clip's start in a clip editor (the audio clip editor, the
 * piano roll): the right edge of the shading before the clip follows the
 * pointer where the editor places it (never past the clip's end); at the
 * release the editor trims the clip's start there, one step of its own
 * history. In the piano roll, dragged on past the timeline's left edge
 * (over the keyboard) the edge stays at the clip's start and the contents
 * move later instead, by the pointer's distance from that edge: shown
 * while dragging, made one step of the history at the release. A click or
 * an abort restores the shading and the contents. */

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

class CueEditor;

namespace VelmorCanvas {
class Rectangle;
}

// Made by CueEditor when button 1 goes down on the start shading and owned by
// the editor's drag manager until the release; GUI thread.
class ClipStartDrag : public Drag
{
public:
	ClipStartDrag (CueEditor&, VelmorCanvas::Rectangle&);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	/* the base's release, but never told as the end of a moving drag: the
	 * editor handles the release as it does a click's */
	bool end_grab (GdkEvent*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }
	/* not toward the timeline's start when the view is already there */
	bool autoscrolls_horizontally () const override;

	/* how far (beat time) the contents move for the pointer where it is:
	 * zero while it is not left of the timeline's left edge, and in an
	 * editor that does not shift contents */
	Temporal::timepos_t shift_distance () const;

private:
	CueEditor& _editor;
	VelmorCanvas::Rectangle& _rect;
	double _original_x;
	/* the contents are shown moved */
	bool _shifting = false;

	void stop_shifting ();
};
