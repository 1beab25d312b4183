#pragma once

/* A crosshair on a canvas: a vertical and a horizontal stroke through one
 * point, each made of two lines one line width apart, spanning the area
 * from 0 to its extents in the parent's coordinates. It never takes events
 * from the items below it. The editors show one at the pointer while notes
 * or automation are drawn. */

#include <cstdint>

#include "canvas/line.h"
#include "canvas/types.h"

namespace VelmorCanvas {
class Item;
}

/* One per canvas that draws notes or automation (the editor's, a piano
 * roll's), made with it; its parent owns the lines. */
class CrossCursor
{
public:
	explicit CrossCursor (VelmorCanvas::Item* parent);

	/* the horizontal lines run from x 0 to `x`, the vertical ones from y 0 to `y` */
	void set_extents (double x, double y);
	void set_position (VelmorCanvas::Duple const&);
	void set_outline_color (uint32_t);
	/* the distance between the lines of a pair, from the next set_position */
	void set_line_width (double);
	void show ();
	void hide ();

	VelmorCanvas::Line const& vertical_a () const { return _vertical_a; }
	VelmorCanvas::Line const& vertical_b () const { return _vertical_b; }
	VelmorCanvas::Line const& horizontal_a () const { return _horizontal_a; }
	VelmorCanvas::Line const& horizontal_b () const { return _horizontal_b; }

private:
	double _line_width = 1.0;
	double _x_extent = 2.0;
	double _y_extent = 2.0;
	VelmorCanvas::Line _vertical_a;
	VelmorCanvas::Line _vertical_b;
	VelmorCanvas::Line _horizontal_a;
	VelmorCanvas::Line _horizontal_b;
};
