#pragma once

/* Drags a point of an automation line: its value follows the pointer up
 * and down (a tenth as fast with the fine-adjust modifier, stopping once
 * at unity on gain lines), its time follows it sideways, never closer
 * than 64 samples to a point that is not dragged. A selected point takes
 * every selected point along, also those on other lines; with the push
 * modifier the later points move in time with it. The drag shows on the
 * lines; the release writes them into their lists as one undo step, an
 * abort leaves the lists as they were. A click selects the point. */

#include <list>
#include <memory>

#include "editing/drags/drag.h"

class XMLNode;
class AutomationLine;
class ControlPoint;

/* Started by a press on an automation point in any mouse mode, after the
 * press has selected it, in the editor and in the clip editors alike. */
class ControlPointDrag : public Drag
{
public:
	ControlPointDrag (EditingContext&, ControlPoint*);
	~ControlPointDrag () override;

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

	/* The time the point has been dragged by, snapped. */
	Temporal::timecnt_t total_dt (GdkEvent*) const;

private:
	ControlPoint* _point;
	double _fixed_grab_x;
	double _fixed_grab_y;
	double _cumulative_y_drag;
	bool _pushing;
	/* the lines being dragged, the point's own first, with their lists' state at the start */
	std::list<std::pair<AutomationLine*, XMLNode*>> _lines;
	static double _zero_gain_fraction;
};
