/* A vertical stick with a circle on top. */
#pragma once

#include "canvas/fill.h"
#include "canvas/item.h"
#include "canvas/outline.h"

namespace VelmorCanvas {

/* A stick with a circle on top (a velocity in the velocity lanes). */
class Lollipop : public Item, public Outline, public Fill
{
public:
	explicit Lollipop (Canvas*);
	explicit Lollipop (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;

	/* The top of the stick (centre of the circle), the stick's length
	 * downwards and the circle's radius. */
	void set (Duple const& top, Coord length, Coord radius);
	void set_x (Coord);
	void set_length (Coord);
	Duple top () const { return _top; }
	Coord x () const { return _top.x; }
	Coord length () const { return _length; }
	Coord radius () const { return _radius; }

private:
	Duple _top;
	Coord _length;
	Coord _radius;
};

} // namespace VelmorCanvas
