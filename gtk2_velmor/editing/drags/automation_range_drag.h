#pragma once

/* Raising or lowering the automation inside the time selection's ranges
 * of an automation lane by dragging up or down: on the first move the
 * shape outside the ranges is kept with guard points at and 64 samples
 * inside both ends of every range (at the middle of a shorter range), then
 * every point strictly inside a range follows the pointer's height. One
 * undo step, "automation range move"; an abort leaves the lists as they
 * were. */

#include <list>
#include <memory>

#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

#include "editing/drags/drag.h"

class AutomationLine;
class AutomationTimeAxisView;
class ControlPoint;
class XMLNode;

/* Started by a first-button press on the time selection over an automation
 * lane outside Range mode (there the range tool moves the ranges instead). */
class AutomationRangeDrag : public Drag
{
public:
	AutomationRangeDrag (EditingContext&, AutomationTimeAxisView*, float empty_value, std::list<VELMOR::TimelineRange> const&);
	~AutomationRangeDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;
	bool x_motion_relevant () const override { return false; }

	/* the pointer's height as a fraction of the lane (1 top, 0 bottom; not limited) */
	double y_fraction (GdkEvent*) const;

private:
	/* A lane's line with its points inside the ranges and the list's state at
	 * the start, for the undo step. */
	struct DraggedLine {
		std::shared_ptr<AutomationLine> line;
		std::list<ControlPoint*> grabbed_points;
		XMLNode* saved_state = nullptr;
	};

	double value (DraggedLine const&, Temporal::timepos_t const&) const;
	void add_guard_points ();

	std::list<VELMOR::TimelineRange> _time_ranges;
	std::list<DraggedLine> _line_entries;
	bool _no_points;
	float _empty_value;
	bool _command_open;
};
