/* A rectangle with fill and outline. */
#pragma once

#include "canvas/fill.h"
#include "canvas/item.h"
#include "canvas/outline.h"

namespace VelmorCanvas {

/* The outline is drawn inside the rectangle: a rectangle from (0, 0) to
 * (10, 10) with a 1 pixel outline touches pixels 0 to 9 only. */
class Rectangle : public Item, public Fill, public Outline
{
public:
	enum What {
		NOTHING = 0x0,
		LEFT = 0x1,
		RIGHT = 0x2,
		TOP = 0x4,
		BOTTOM = 0x8,
		ALL = LEFT | RIGHT | TOP | BOTTOM
	};

	explicit Rectangle (Canvas*);
	explicit Rectangle (Item* parent);
	Rectangle (Canvas*, Rect const&);
	Rectangle (Item* parent, Rect const&);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;
	/* The rectangle's own size. */
	void size_request (Distance& w, Distance& h) const override;

	Rect const& get () const { return _rect; }
	Coord x0 () const { return _rect.x0; }
	Coord y0 () const { return _rect.y0; }
	Coord x1 () const { return _rect.x1; }
	Coord y1 () const { return _rect.y1; }

	void set (Rect const&);
	void set_x0 (Coord);
	void set_y0 (Coord);
	void set_x1 (Coord);
	void set_y1 (Coord);

	/* Which edges the outline draws. */
	void set_outline_what (What);
	void set_outline_what (int);
	What outline_what () const { return _outline_what; }
	void set_outline_all () { set_outline_what (ALL); }

	void set_corner_radius (double);
	double corner_radius () const { return _corner_radius; }

protected:
	/* Layout-sensitive rectangles take their allocation as geometry. */
	void _size_allocate (Rect const&) override;
	/* Draws fill and outline of `self` (window coordinates). */
	void render_self (Rect const& area, Cairo::RefPtr<Cairo::Context>, Rect self) const;
	Rect get_self_for_render () const;

	Rect _rect;
	What _outline_what;
	double _corner_radius;
};

} // namespace VelmorCanvas
