/*
 * Draws a straight segment between two points in item coordinates, stroked with the colour and
 * width from Outline. The coordinate setters go through set (), which replaces both points in a
 * single change.
 */
#include "canvas/line.h"

#include <algorithm>
#include <cmath>

namespace VelmorCanvas {

Line::Line (Canvas* c)
	: Item (c), Outline (static_cast<Item&> (*this))
{
}

Line::Line (Item* parent)
	: Item (parent), Outline (static_cast<Item&> (*this))
{
}

void
Line::compute_bounding_box () const
{
	Rect r (std::min (_points[0].x, _points[1].x), std::min (_points[0].y, _points[1].y),
	        std::max (_points[0].x, _points[1].x), std::max (_points[0].y, _points[1].y));
	// Half the stroke lies on each side, plus half a unit: width 3 grows the box by 2 all round.
	_bounding_box = r.expand (0.5 + _outline_width * 0.5);
	_bounding_box_dirty = false;
}

void
Line::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (!_outline || _outline_width <= 0) {
		return;
	}
	Duple a = item_to_window (_points[0], false);
	Duple b = item_to_window (_points[1], false);
	/* crisp horizontal and vertical lines of odd width */
	const bool odd = ((int) std::round (_outline_width)) % 2 == 1;
	// Width 1 at x 10.3 moves to 10.5 and fills one pixel column; width 2 moves to 10 and fills
	// two.
	if (a.x == b.x) {
		a.x = b.x = std::round (a.x) + (odd ? 0.5 : 0.0);
	} else if (a.y == b.y) {
		a.y = b.y = std::round (a.y) + (odd ? 0.5 : 0.0);
	}
	/* keep huge extents within what cairo handles */
	a.x = std::max (area.x0 - 1e4, std::min (area.x1 + 1e4, a.x));
	b.x = std::max (area.x0 - 1e4, std::min (area.x1 + 1e4, b.x));
	a.y = std::max (area.y0 - 1e4, std::min (area.y1 + 1e4, a.y));
	b.y = std::max (area.y0 - 1e4, std::min (area.y1 + 1e4, b.y));
	setup_outline_context (cr);
	cr->move_to (a.x, a.y);
	cr->line_to (b.x, b.y);
	cr->stroke ();
}

bool
Line::covers (Duple const& p) const
{
	// Thin lines stay easy to hit: width 1 gets the minimum of 2, width 4 gets 3.
	const double tolerance = std::max (2.0, _outline_width * 0.5 + 1.0);
	return distance_to_segment (p, _points[0], _points[1]) <= tolerance;
}

void
Line::set (Duple a, Duple b)
{
	if (a == _points[0] && b == _points[1]) {
		return;
	}
	begin_change ();
	_points[0] = a;
	_points[1] = b;
	// The box derives from the points, so it must be dropped before end_change () reports the new
	// extent.
	set_bounding_box_dirty ();
	end_change ();
}

void
Line::set_x0 (Coord v)
{
	set (Duple (v, _points[0].y), _points[1]);
}

void
Line::set_y0 (Coord v)
{
	set (Duple (_points[0].x, v), _points[1]);
}

void
Line::set_x1 (Coord v)
{
	set (_points[0], Duple (v, _points[1].y));
}

void
Line::set_y1 (Coord v)
{
	set (_points[0], Duple (_points[1].x, v));
}

} // namespace VelmorCanvas
