#pragma once

/* Brushing: while the pointer moves, a copy of the clicked region is laid
 * at each grid point it reaches (never two at one place, none where the
 * region itself is), one undo step; an abort takes the copies away again. */

#include <memory>
#include <set>
#include <vector>

#include "editing/drags/region_drag.h"

namespace VELMOR {
class Region;
}

/* Started in Grab mode by a press on a region while the B key is held. */
class RegionBrushDrag : public RegionDrag
{
public:
	RegionBrushDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);

	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;
	bool y_motion_relevant () const override { return false; }

private:
	std::set<Temporal::timepos_t> _pasted_positions;
	/* the copies laid so far, taken away again by an abort */
	std::vector<std::shared_ptr<VELMOR::Region>> _pasted;
	bool _command_open = false;
};
