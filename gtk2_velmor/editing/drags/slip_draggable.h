#pragma once

#include <memory>

namespace VELMOR {
class Region;
}

/* Something whose region's contents a slip drag slides within the region's
 * unchanged bounds: a region view on a track row, or a clip editor showing
 * one clip. The drag tells it when it starts and ends moving them (a view
 * shows it is dragged) and asks it for the region. GUI thread only. */
class SlipDraggable
{
public:
	virtual ~SlipDraggable () = default;

	virtual void drag_start () = 0;
	virtual void drag_end () = 0;
	/* the region whose contents move (none: nothing to slip) */
	virtual std::shared_ptr<VELMOR::Region> slip_region () const = 0;
};
