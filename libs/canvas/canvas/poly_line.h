/* An open line through points, optionally stepped and filled below. */
#pragma once

#include "canvas/fill.h"
#include "canvas/poly_item.h"

namespace VelmorCanvas {

class PolyLine : public PolyItem, public Fill
{
public:
	explicit PolyLine (Canvas*);
	explicit PolyLine (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	bool covers (Duple const&) const override;

	/* Fill the area between the line and this y (item coordinates). */
	void set_fill_y1 (Coord);
	Coord fill_y1 () const { return _fill_y1; }
	/* Stepped: each value holds until the next point's x. */
	void set_steps (bool);
	bool steps () const { return _steps; }
	/* Pointer distance (pixels) within which the line counts as hit. */
	void set_covers_threshold (double);
	double covers_threshold () const { return _threshold; }

private:
	void line_path (Cairo::RefPtr<Cairo::Context> const&) const;
	Points effective_points () const;

	Coord _fill_y1;
	bool _steps;
	double _threshold;
};

} // namespace VelmorCanvas
