#pragma once

/* The regions of a MIDI track in one of its controller lanes: one
 * AutomationRegionView per region of the playlist, each drawing the
 * region's own list for the lane's parameter. The lane reads and sets the
 * automation state and interpolation of all region lists through it, and
 * hands it the edits that act on all of them. */

#include <list>
#include <memory>

#include "noktal/control_list.h"
#include "noktal/parameter.h"

#include "velmor/control/automation_types.h"

#include "editing/rows/stream_view.h"

namespace VELMOR {
class AutomationList;
}
class AutomationLine;
class AutomationRegionView;
class AutomationTimeAxisView;
class Selectable;

/* Made and owned by a controller lane that shows its MIDI track's regions. */
class AutomationStreamView : public StreamView
{
public:
	explicit AutomationStreamView (AutomationTimeAxisView&);
	~AutomationStreamView () override;

	AutomationTimeAxisView& lane () const { return _lane; }
	void redisplay_track () override;

	/* the first region list's state (the stored one while there are no regions) */
	VELMOR::AutoState automation_state () const;
	void set_automation_state (VELMOR::AutoState);
	Noktal::ControlList::InterpolationStyle interpolation () const;
	void set_interpolation (Noktal::ControlList::InterpolationStyle);
	bool has_automation () const;
	/* empties every region's list (the caller's undo step records each) */
	void clear ();
	/* the points of the region lines inside the times and the canvas band */
	void get_region_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                             std::list<Selectable*>& results) const;
	std::list<std::shared_ptr<AutomationLine>> get_lines () const;
	/* into the region under `pos`; false outside every region */
	bool paste (Temporal::timepos_t const& pos, unsigned paste_count, float times, std::shared_ptr<const VELMOR::AutomationList>);
	AutomationRegionView* region_view_at (Temporal::timepos_t const&) const;

protected:
	RegionView* add_region_view_internal (std::shared_ptr<VELMOR::Region>, bool wait_for_waves, bool recording = false) override;
	void setup_rec_box () override {}
	void color_handler () override;

private:
	AutomationTimeAxisView& _lane;
	VELMOR::AutoState _state_without_regions;
};
