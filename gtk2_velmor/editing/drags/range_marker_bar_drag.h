#pragma once

/* A drag along the range bar sweeps a new range marker (or a skip range,
 * which playback jumps over) from the press to the release (snapped),
 * added as one undo step "new range marker" ("new skip marker"); while it
 * goes on, the span shows on the range bar and as a band down over the
 * rows. A click selects what lies between the marks on either side of it
 * (a time range in the range tool, everything on every row in the grab
 * tool). An abort leaves no trace. */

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

	/* the band down over the rows, and the span on the range bar */
	VelmorCanvas::Rectangle* drag_band () const { return _drag_band; }
	VelmorCanvas::Rectangle* range_rect () const { return _rect; }

private:
	/* the span on the range bar and the band over the rows, at the editor's `temp_location` */
	void show_span (bool show_them);

	Operation _op;
	VelmorCanvas::Rectangle* _rect;
	VelmorCanvas::Rectangle* _drag_band;
};
