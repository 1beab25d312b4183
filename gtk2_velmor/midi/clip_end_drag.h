#pragma once

/* The drag of an audio clip's end in the audio clip editor: the left edge
 * of the shading after the clip follows the pointer (never before the
 * clip's start); at the release the editor trims the clip's end there, one
 * step of its own history. A click restores the shading. */

#include "editing/drags/drag.h"

class AudioClipEditor;

namespace VelmorCanvas {
class Rectangle;
}

class ClipEndDrag : public Drag
{
public:
	ClipEndDrag (AudioClipEditor&, VelmorCanvas::Rectangle&);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	AudioClipEditor& _editor;
	VelmorCanvas::Rectangle& _rect;
	double _original_x;
};
