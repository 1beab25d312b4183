/* Many parallel lines in one item (grid lines). */
#pragma once

#include <vector>

#include "canvas/item.h"

namespace VelmorCanvas {

/* Many parallel lines in one item (the editor's grid lines), each with its place,
 * width and colour, kept sorted by place. */
class LineSet : public Item
{
public:
	enum Orientation {
		Vertical = 0,   /* lines run vertically, placed by x */
		Horizontal = 1  /* lines run horizontally, placed by y */
	};

	LineSet (Canvas*, Orientation);
	LineSet (Item* parent, Orientation);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	/* Only near one of the lines. */
	bool covers (Duple const&) const override;

	/* Length of every line, from 0. */
	void set_extent (Distance);
	Distance extent () const { return _extent; }

	/* Additions between begin_add and end_add are drawn once at the end. */
	void begin_add ();
	void add_coord (Coord position, Distance width, Color);
	void end_add ();
	void clear ();

	struct Line {
		Line (Coord p, Distance w, Color c) : pos (p), width (w), color (c) {}
		Coord pos;
		Distance width;
		Color color;
	};
	std::vector<Line> const& lines () const { return _lines; }
	Orientation orientation () const { return _orientation; }

private:
	void sort_if_needed () const;

	Orientation _orientation;
	Distance _extent;
	mutable std::vector<Line> _lines;
	mutable bool _sorted;
	int _batch;
};

} // namespace VelmorCanvas
