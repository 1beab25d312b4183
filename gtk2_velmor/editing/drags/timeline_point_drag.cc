/*
 * Stores the time from point to unsnapped press; later presses give positive offsets.
 */
#include "editing/drags/timeline_point_drag.h"

void
TimelinePointDrag::setup_pointer_offset ()
{
	_pointer_offset = grabbed_point_time ().distance (_unsnapped_grab_time);
}
