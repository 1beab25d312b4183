#pragma once

/* A drag along the range bar sweeps a new range marker from the press to
 * the release (snapped), added as one undo step "new range marker". A
 * click adds nothing; an abort leaves no trace. */

#include "editing/drags/editor_drag.h"

namespace VelmorCanvas {
class Rectangle;
}

class RangeMarkerBarDrag : public EditorDrag
{
public:
	RangeMarkerBarDrag (Editor&, VelmorCanvas::Item*);
	~RangeMarkerBarDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }
	bool autoscrolls_vertically () const override { return false; }

private:
	VelmorCanvas::Rectangle* _rect;
	Temporal::timepos_t _start;
	Temporal::timepos_t _end;
};
