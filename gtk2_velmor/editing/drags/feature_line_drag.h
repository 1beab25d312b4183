#pragma once

/* Dragging a transient line of an audio region sideways: the line follows
 * the pointer inside the region, and the release moves that line's
 * transient to where the line stands (one undo step). An abort, or a
 * release without movement, puts the line back and records nothing. */

#include "editing/drags/editor_drag.h"

class AudioRegionView;

namespace VelmorCanvas {
class Line;
}

/* Started by a press on a transient line of a selected audio region (the
 * tertiary modifier takes the transient away instead). */
class FeatureLineDrag : public EditorDrag
{
public:
	FeatureLineDrag (Editor&, VelmorCanvas::Line*, AudioRegionView*);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool y_motion_relevant () const override { return false; }

private:
	VelmorCanvas::Line* _line;
	AudioRegionView* _arv;
	double _origin_x;
	double _max_x;
	float _start_x;
	float _position;

	void put_back ();
};
