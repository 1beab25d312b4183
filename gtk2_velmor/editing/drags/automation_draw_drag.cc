/*
 * Ends a freehand stroke over an automation area in one of two ways: a click runs the supplied
 * action at the grab time, and a real stroke is merged into the line behind the area.
 */
#include <memory>

#include "canvas/rectangle.h"

#include "editing/drags/automation_draw_drag.h"
#include "editing/context/editing_context.h"
#include "editing/drags/line_merger.h"
#include "editing/midi/mergeable_line.h"

AutomationDrawDrag::AutomationDrawDrag (EditingContext& ec, VelmorCanvas::Item* parent, VelmorCanvas::Rectangle& area, bool x_in_area,
                                        Temporal::TimeDomain td, ClickAction ca)
	: FreehandLineDrag (ec, parent, area, x_in_area, td)
	, _click_action (ca)
{
}

void
AutomationDrawDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		if (_click_action) {
			_click_action (ev, _grab_time);
		}
		return;
	}
	if (_points.empty ()) {
		return;
	}
	// The area carries its merger as an untyped pointer, so it must have been stored as exactly a
	// LineMerger*.
	LineMerger* lm = static_cast<LineMerger*> (_area.get_data ("linemerger"));
	if (!lm || !_editing_context.session ()) {
		return;
	}
	FreehandLineDrag::finished (ev, movement_occurred);
	std::unique_ptr<MergeableLine> merger (lm->make_merger ());
	if (merger) {
		merger->merge_drawn_line (_editing_context, *_editing_context.session (), _points, !_snapped);
	}
}
