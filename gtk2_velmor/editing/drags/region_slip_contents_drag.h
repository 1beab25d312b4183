#pragma once

/* Slipping: the contents of the clicked region (and the other selected
 * ones) slide inside their unchanged boundaries as the pointer moves, one
 * undo step of the editing context's history; an abort puts every start
 * within the sources back. What is slipped is a region view on a row or a
 * clip editor's clip (SlipDraggable). */

#include <list>
#include <memory>
#include <vector>

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

namespace VELMOR {
class Region;
}

class SlipDraggable;

/* Started in Grab mode by a press on a region with the slip-contents
 * modifier. */
class RegionSlipContentsDrag : public Drag
{
public:
	RegionSlipContentsDrag (EditingContext&, VelmorCanvas::Item*, SlipDraggable* primary, std::list<SlipDraggable*> const&, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	SlipDraggable* _primary;
	std::list<SlipDraggable*> _slip_items;
	/* each region's start within its sources when the drag began */
	std::vector<std::pair<std::shared_ptr<VELMOR::Region>, Temporal::timepos_t>> _starts;
	bool _command_open = false;
};
