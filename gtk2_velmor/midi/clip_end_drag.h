#pragma once

/* The drag of a clip's end in a clip editor (the audio clip editor, the
 * piano roll): the left edge of the shading after the clip follows the
 * pointer where the editor places it (never before the clip's start); at
 * the release the editor trims the clip's end there, one step of its own
 * history. A click or an abort restores the shading. */

#include "editing/drags/drag.h"

class CueEditor;

namespace VelmorCanvas {
class Rectangle;
}

// Made by CueEditor when button 1 goes down on the end shading and owned by
// the editor's drag manager until the release; GUI thread.
class ClipEndDrag : public Drag
{
public:
	ClipEndDrag (CueEditor&, VelmorCanvas::Rectangle&);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	/* the base's release, but never told as the end of a moving drag: the
	 * editor handles the release as it does a click's */
	bool end_grab (GdkEvent*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	CueEditor& _editor;
	VelmorCanvas::Rectangle& _rect;
	double _original_x;
};
