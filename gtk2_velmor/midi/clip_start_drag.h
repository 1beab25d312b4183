#pragma once

/* The drag of a clip's start in a clip editor (the audio clip editor, the
 * piano roll): the right edge of the shading before the clip follows the
 * pointer where the editor places it (never past the clip's end); at the
 * release the editor trims the clip's start there, one step of its own
 * history. A click or an abort restores the shading. */

#include "editing/drags/drag.h"

class CueEditor;

namespace VelmorCanvas {
class Rectangle;
}

class ClipStartDrag : public Drag
{
public:
	ClipStartDrag (CueEditor&, VelmorCanvas::Rectangle&);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	CueEditor& _editor;
	VelmorCanvas::Rectangle& _rect;
	double _original_x;
};
