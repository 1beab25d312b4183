#pragma once

/* The draw tool over an automation lane: the line drawn by hand goes into
 * the lane's automation through its line merger as one undo step ("draw
 * automation"); a click without movement runs the click action instead. */

#include <functional>

#include "editing/drags/freehand_line_drag.h"

/* Started with the draw tool by a press on an automation lane, on an
 * automation region, or over a selected region whose line is shown. */
class AutomationDrawDrag : public FreehandLineDrag
{
public:
	typedef std::function<bool (GdkEvent*, Temporal::timepos_t const&)> ClickAction;

	AutomationDrawDrag (EditingContext&, VelmorCanvas::Item* parent, VelmorCanvas::Rectangle& area, bool x_in_area,
	                    Temporal::TimeDomain, ClickAction);

	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override {}

private:
	ClickAction _click_action;
};
