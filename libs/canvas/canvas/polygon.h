/* A closed, filled shape through points. */
#pragma once

#include "canvas/fill.h"
#include "canvas/poly_item.h"

namespace VelmorCanvas {

class Polygon : public PolyItem, public Fill
{
public:
	explicit Polygon (Canvas*);
	explicit Polygon (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	/* Inside (even-odd rule) or on the outline. */
	bool covers (Duple const&) const override;
	/* Drawn from its picture, as far as the picture reaches (the tips of
	 * the outline's corners): a part that holds only a tip draws it. */
	void compute_bounding_box () const override;

	/* Drawn from a picture of itself, made again when its points, colours,
	 * outline or place within a pixel change: every part of it drawn shows
	 * the pixels of the whole, wherever the edge of the part drawn cuts it
	 * (a path drawn clipped has its slanted edges smoothed otherwise at the
	 * clip's edge). For small shapes drawn again and again in strips, as a
	 * cursor's head is; off by default. */
	void set_drawn_from_picture (bool);

private:
	bool _from_picture = false;
	/* what the picture was made of, and where its corner lies from the
	 * whole pixel of the item's origin */
	mutable Cairo::RefPtr<Cairo::ImageSurface> _picture;
	mutable Points _picture_points;
	mutable Color _picture_fill = 0;
	mutable Color _picture_outline = 0;
	mutable double _picture_width = -1;
	mutable int _picture_parts = 0;
	mutable Duple _picture_within;
	mutable int _picture_x = 0;
	mutable int _picture_y = 0;

	/* how far the picture reaches past the points */
	double picture_margin () const;
	/* the fill and the outline through `origin` (window coordinates) */
	void draw_shape (Cairo::RefPtr<Cairo::Context> const&, Duple const& origin) const;
	/* draws from the picture; false where it cannot (a pattern, a scaled context) */
	bool render_picture (Cairo::RefPtr<Cairo::Context> const&) const;
};

} // namespace VelmorCanvas
