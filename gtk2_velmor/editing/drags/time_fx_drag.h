#pragma once

/* The time-stretch tool's gesture on a region: a press in the first half of
 * the region drags its start edge, one in the second half its end edge; a
 * box on the row shows the span the region will fill, and the release
 * stretches the selected regions by the new length over the old through the
 * editor's time-stretch (its dialog can still change the amount). A click
 * opens the dialog at the ratio 1. */

#include "editing/drags/region_drag.h"

namespace VelmorCanvas {
class Rectangle;
}

/* Started by a press on a region with the time-stretch tool; the box on
 * the row is shown while the drag runs. */
class TimeFXDrag : public RegionDrag
{
public:
	TimeFXDrag (Editor&, VelmorCanvas::Item*, RegionView* primary, std::list<RegionView*> const&, Temporal::TimeDomain);
	~TimeFXDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool movement_occurred) override;

	bool start_edge () const { return _start_edge; }
	/* the row's box showing the stretched span, or null while none is shown */
	VelmorCanvas::Rectangle* stretch_box () const;

private:
	bool _start_edge = false;
	/* the row whose box is shown */
	TimeAxisView* _box_row = nullptr;
	void show_box (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	void hide_box ();
};
