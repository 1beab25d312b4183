/* A straight line between two points. */
#pragma once

#include "canvas/item.h"
#include "canvas/outline.h"

namespace VelmorCanvas {

/* A straight line between two points of its parent's coordinates. */
class Line : public Item, public Outline
{
public:
	explicit Line (Canvas*);
	explicit Line (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;

	void set (Duple a, Duple b);
	void set_x0 (Coord);
	void set_y0 (Coord);
	void set_x1 (Coord);
	void set_y1 (Coord);
	Coord x0 () const { return _points[0].x; }
	Coord y0 () const { return _points[0].y; }
	Coord x1 () const { return _points[1].x; }
	Coord y1 () const { return _points[1].y; }

private:
	Duple _points[2];
};

} // namespace VelmorCanvas
