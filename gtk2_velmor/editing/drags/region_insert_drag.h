#pragma once

/* A region that comes from outside the canvas (dropped from a region list)
 * placed on a track row by a motion drag: its view is made on the row at
 * the drop position and follows the pointer as a moved region does, and
 * at the release the region goes into the row's playlist at the snapped
 * position (rippling the later regions in ripple mode), as one undo step
 * ("insert region"). Aborted, nothing is added. */

#include <memory>

#include "editing/drags/region_motion_drag.h"

namespace VELMOR {
class Region;
}

class RouteTimeAxisView;

/* Started by the editor when a region is dropped from a region list onto a
 * track row; the drop's own motion drives it. */
class RegionInsertDrag : public RegionMotionDrag
{
public:
	/* `region`: not yet in any playlist (a copy made for the drop); `row`:
	 * the track row it is dropped on, of the region's kind */
	RegionInsertDrag (Editor&, std::shared_ptr<VELMOR::Region>, RouteTimeAxisView* row, Temporal::timepos_t const& position,
	                  Temporal::TimeDomain);

	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

private:
	void drop_view ();
	std::shared_ptr<VELMOR::Region> _region;
};
