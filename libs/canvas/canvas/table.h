/* A container that lays its children out in rows and columns. */
#pragma once

#include <map>
#include <vector>

#include "canvas/rectangle.h"

namespace VelmorCanvas {

struct FourDimensions {
	FourDimensions (Distance a = 0) : up (a), right (a), down (a), left (a) {}
	FourDimensions (Distance u, Distance r, Distance d, Distance l) : up (u), right (r), down (d), left (l) {}
	Distance up, right, down, left;
};

enum PackOptions {
	PackShrink = 0x1,
	PackExpand = 0x2,
	PackFill = 0x4
};

/* Children attached to cells span [col0, col1) x [row0, row1). The table
 * draws its own rectangle (fill/outline) behind them. */
class Table : public Rectangle
{
public:
	explicit Table (Canvas*);
	explicit Table (Item* parent);

	void attach (Item*, uint32_t col0, uint32_t row0, uint32_t col1, uint32_t row1,
	             PackOptions xopt = PackOptions (PackExpand | PackFill),
	             PackOptions yopt = PackOptions (PackExpand | PackFill),
	             FourDimensions padding = FourDimensions (0));
	void detach (Item*);

	void set_row_spacing (Distance);
	void set_col_spacing (Distance);
	void set_padding (FourDimensions const&);
	void set_homogeneous (bool);

	void size_request (Distance& w, Distance& h) const override;
	/* Lays the children out again in the current allocation. */
	void layout ();

protected:
	void _size_allocate (Rect const&) override;
	void child_queued_resize (Item*) override;

private:
	struct Cell {
		Item* item;
		uint32_t col0, row0, col1, row1;
		PackOptions xopt, yopt;
		FourDimensions padding;
	};
	void compute (std::vector<Distance>& widths, std::vector<Distance>& heights,
	              std::vector<bool>& xexpand, std::vector<bool>& yexpand) const;

	std::vector<Cell> _cells;
	Distance _row_spacing;
	Distance _col_spacing;
	FourDimensions _padding;
	bool _homogeneous;
	bool _laying_out;
};

} // namespace VelmorCanvas
