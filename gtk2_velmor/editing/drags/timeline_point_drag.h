#pragma once

/* A drag of one point on the timeline (a location marker, a tempo, a time
 * signature, a bars-and-beats point) that follows the pointer sideways
 * only: the pointer keeps the distance it had at the grab to where the
 * point stood, so the point does not jump to the pointer on the first
 * move. */

#include "editing/drags/editor_drag.h"

/* The base of the marker and tempo-marker drags; each says where its
 * grabbed point stands. */
class TimelinePointDrag : public EditorDrag
{
public:
	using EditorDrag::EditorDrag;

	void setup_pointer_offset () final;
	bool y_motion_relevant () const final { return false; }

protected:
	/* where the grabbed point stands now */
	virtual Temporal::timepos_t grabbed_point_time () const = 0;
};
