#pragma once

/* A drag along the range bar sweeps a new range marker (or a skip range,
 * which playback jumps over) from the press to the release (snapped),
 * added as one undo step "new range marker" ("new skip marker"). A click
 * adds nothing; an abort leaves no trace. */

#include "editing/drags/editor_drag.h"

namespace VelmorCanvas {
class Rectangle;
}

/* Started by a press on the range bar; with the tertiary modifier it
 * sweeps a skip range. */
class RangeMarkerBarDrag : public EditorDrag
{
public:
	enum Operation {
		NewSkipRange,
		NewRangeMarker
	};

	RangeMarkerBarDrag (Editor&, VelmorCanvas::Item*, Operation = NewRangeMarker);
	Operation operation () const { return _op; }
	~RangeMarkerBarDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }
	bool autoscrolls_vertically () const override { return false; }

private:
	Operation _op;
	VelmorCanvas::Rectangle* _rect;
	Temporal::timepos_t _start;
	Temporal::timepos_t _end;
};
