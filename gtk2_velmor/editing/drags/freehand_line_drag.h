#pragma once

/* Drawing a line by hand over a rectangle (an automation lane): the
 * pointer's path becomes a polyline on the canvas and a list of points
 * (time, height from the top of the rectangle), at most one point per pixel
 * column and in one direction; moving back draws nothing until the pointer
 * passes the last column again. With the primary modifier the end follows
 * the pointer as a straight segment; Alt leaves a corner there. Heights stay
 * inside the rectangle, columns beyond its edges are left out. */

#include "noktal/control_list.h"

#include "editing/drags/drag.h"

namespace VelmorCanvas {
class PolyLine;
class Rectangle;
}

/* The base of the drags that draw a line: automation and velocity. */
class FreehandLineDrag : public Drag
{
public:
	FreehandLineDrag (EditingContext&, VelmorCanvas::Item* parent, VelmorCanvas::Rectangle& area, bool x_in_area, Temporal::TimeDomain);
	~FreehandLineDrag () override;

	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	bool mid_drag_key_event (GdkEventKey*) override;

	/* a point was added (canvas coordinates) after the column `previous` (-1 for the first) */
	virtual void point_added (VelmorCanvas::Duple const&, VelmorCanvas::Rectangle const&, double previous) {}
	/* the straight segment from `start` now ends at `end` */
	virtual void line_extended (VelmorCanvas::Duple const& start, VelmorCanvas::Duple const& end, VelmorCanvas::Rectangle const& area, double x)
	{
		point_added (end, area, x);
	}

	Noktal::ControlList::OrderedPoints const& points () const { return _points; }
	/* snapping moved a point: the line is not thinned */
	bool snapped () const { return _snapped; }

protected:
	void maybe_add_point (GdkEvent*, Temporal::timepos_t const&, bool first);

	VelmorCanvas::Item* _parent_item;
	VelmorCanvas::Rectangle& _area;
	VelmorCanvas::PolyLine* _stroke;
	bool _x_in_area;
	int32_t _heading;
	int32_t _last_column;
	bool _snapped;
	bool _break_requested;
	Noktal::ControlList::OrderedPoints _points;
	VelmorCanvas::Duple _stroke_start;
};
