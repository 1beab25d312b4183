/* Arcs and circles. */
#pragma once

#include "canvas/fill.h"
#include "canvas/item.h"
#include "canvas/outline.h"

namespace VelmorCanvas {

/* Angles in degrees, 0 along +x, growing clockwise on screen (cairo). */
class Arc : public Item, public Outline, public Fill
{
public:
	explicit Arc (Canvas*);
	explicit Arc (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	// Const, like render() and covers(), and the geometry fields are not mutable, so measuring or
	// drawing cannot change the arc's shape.
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;

	void set_center (Duple const&);
	void set_radius (Coord);
	void set_arc (double degrees);
	// With y growing downwards, 90 points straight down and 270 straight up; cairo's own arc calls
	// take radians.
	void set_start (double degrees);

	Duple center () const { return _center; }
	Coord radius () const { return _radius; }
	double arc_degrees () const { return _arc_degrees; }
	double start_degrees () const { return _start_degrees; }

private:
	Duple _center;
	Coord _radius;
	double _arc_degrees;
	double _start_degrees;
};

// Adds only constructors, so set_arc() and set_start() stay callable on a circle.
class Circle : public Arc
{
public:
	explicit Circle (Canvas*);
	explicit Circle (Item* parent);
};

} // namespace VelmorCanvas
