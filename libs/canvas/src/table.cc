/*
 * Arranges child items in a grid of rows and columns, where a cell may span several of either.
 * Every change to cells, spacing or padding ends in layout (), as do a new allocation and a
 * child's resize request. compute () turns the children's size requests into column and row sizes,
 * size_request () adds padding and spacing, and layout () shares out spare room and places each
 * child. _laying_out stops layout () from entering itself while it resizes children.
 */
#include "canvas/table.h"

#include <algorithm>

namespace VelmorCanvas {

Table::Table (Canvas* c)
	: Rectangle (c), _row_spacing (0), _col_spacing (0), _homogeneous (false), _laying_out (false)
{
	_fill = false;
	_outline = false;
}

Table::Table (Item* parent)
	: Rectangle (parent), _row_spacing (0), _col_spacing (0), _homogeneous (false), _laying_out (false)
{
	_fill = false;
	_outline = false;
}

void
Table::attach (Item* item, uint32_t col0, uint32_t row0, uint32_t col1, uint32_t row1,
               PackOptions xopt, PackOptions yopt, FourDimensions padding)
{
	// End columns and rows are exclusive, so a cell must span at least one of each; this also
	// keeps the divisors in compute () above zero.
	if (!item || col1 <= col0 || row1 <= row0) {
		return;
	}
	if (item->parent () != this) {
		add (item);
	}
	_cells.push_back ({ item, col0, row0, col1, row1, xopt, yopt, padding });
	layout ();
}

void
Table::detach (Item* item)
{
	_cells.erase (std::remove_if (_cells.begin (), _cells.end (), [item] (Cell const& c) { return c.item == item; }), _cells.end ());
	remove (item);
	layout ();
}

void
Table::set_row_spacing (Distance d)
{
	_row_spacing = d;
	layout ();
}

void
Table::set_col_spacing (Distance d)
{
	_col_spacing = d;
	layout ();
}

void
Table::set_padding (FourDimensions const& p)
{
	_padding = p;
	layout ();
}

void
Table::set_homogeneous (bool yn)
{
	_homogeneous = yn;
	layout ();
}

void
Table::compute (std::vector<Distance>& widths, std::vector<Distance>& heights,
                std::vector<bool>& xexpand, std::vector<bool>& yexpand) const
{
	uint32_t cols = 0, rows = 0;
	for (auto const& c : _cells) {
		cols = std::max (cols, c.col1);
		rows = std::max (rows, c.row1);
	}
	widths.assign (cols, 0);
	heights.assign (rows, 0);
	xexpand.assign (cols, false);
	yexpand.assign (rows, false);
	for (auto const& c : _cells) {
		if (!c.item->visible ()) {
			continue;
		}
		Distance w, h;
		c.item->size_request (w, h);
		w += c.padding.left + c.padding.right;
		h += c.padding.up + c.padding.down;
		const uint32_t nc = c.col1 - c.col0;
		const uint32_t nr = c.row1 - c.row0;
		for (uint32_t i = c.col0; i < c.col1; ++i) {
			// A spanning item asks for an equal part of its size from each column, and the largest
			// request wins: 60 wide over 3 columns asks for 20 of each.
			widths[i] = std::max (widths[i], w / nc);
			if (c.xopt & PackExpand) {
				xexpand[i] = true;
			}
		}
		for (uint32_t i = c.row0; i < c.row1; ++i) {
			heights[i] = std::max (heights[i], h / nr);
			if (c.yopt & PackExpand) {
				yexpand[i] = true;
			}
		}
	}
	// All columns take the widest size and all rows the tallest; the two are evened out
	// separately.
	if (_homogeneous) {
		Distance mw = widths.empty () ? 0 : *std::max_element (widths.begin (), widths.end ());
		Distance mh = heights.empty () ? 0 : *std::max_element (heights.begin (), heights.end ());
		std::fill (widths.begin (), widths.end (), mw);
		std::fill (heights.begin (), heights.end (), mh);
	}
}

void
Table::size_request (Distance& w, Distance& h) const
{
	std::vector<Distance> widths, heights;
	std::vector<bool> xe, ye;
	compute (widths, heights, xe, ye);
	w = _padding.left + _padding.right;
	h = _padding.up + _padding.down;
	for (auto d : widths) {
		w += d;
	}
	for (auto d : heights) {
		h += d;
	}
	if (widths.size () > 1) {
		w += _col_spacing * (widths.size () - 1);
	}
	if (heights.size () > 1) {
		h += _row_spacing * (heights.size () - 1);
	}
}

void
Table::_size_allocate (Rect const& r)
{
	// Only the size is taken over, as the table's own box starts at its origin in item
	// coordinates.
	Rectangle::set (Rect (0, 0, r.width (), r.height ()));
	layout ();
}

void
Table::child_queued_resize (Item*)
{
	layout ();
}

void
Table::layout ()
{
	if (_laying_out) {
		return;
	}
	_laying_out = true;
	std::vector<Distance> widths, heights;
	std::vector<bool> xe, ye;
	compute (widths, heights, xe, ye);

	Distance req_w, req_h;
	size_request (req_w, req_h);
	/* without an allocation the table is as big as it asks */
	Rect area = _allocation.empty () ? Rect (0, 0, req_w, req_h) : Rect (0, 0, _allocation.width (), _allocation.height ());
	if (_allocation.empty ()) {
		Rectangle::set (area);
	}

	auto share = [] (std::vector<Distance>& sizes, std::vector<bool> const& expand, Distance extra) {
		size_t n = std::count (expand.begin (), expand.end (), true);
		if (n == 0 || extra <= 0) {
			return;
		}
		for (size_t i = 0; i < sizes.size (); ++i) {
			if (expand[i]) {
				// Spare room goes in equal parts to the expanding tracks: 40 left over and two
				// such columns add 20 to each.
				sizes[i] += extra / n;
			}
		}
	};
	share (widths, xe, area.width () - req_w);
	share (heights, ye, area.height () - req_h);

	std::vector<Distance> xs (widths.size () + 1, _padding.left);
	for (size_t i = 0; i < widths.size (); ++i) {
		// xs[i] is where column i starts, and the last entry is the end of the grid. Widths 10,
		// 20, 30 with spacing 5 and no padding give 0, 15, 40, 70.
		xs[i + 1] = xs[i] + widths[i] + (i + 1 < widths.size () ? _col_spacing : 0);
	}
	std::vector<Distance> ys (heights.size () + 1, _padding.up);
	for (size_t i = 0; i < heights.size (); ++i) {
		ys[i + 1] = ys[i] + heights[i] + (i + 1 < heights.size () ? _row_spacing : 0);
	}

	for (auto const& c : _cells) {
		const double x0 = xs[c.col0] + c.padding.left;
		// The next column's start includes the gap, so it is taken off again except at the last
		// column. With the numbers above, a cell over columns 0 and 1 ends at 40 - 5 = 35.
		const double x1 = xs[c.col1] - (c.col1 < widths.size () ? _col_spacing : 0) - c.padding.right;
		const double y0 = ys[c.row0] + c.padding.up;
		const double y1 = ys[c.row1] - (c.row1 < heights.size () ? _row_spacing : 0) - c.padding.down;
		Distance w, h;
		c.item->size_request (w, h);
		// PackFill stretches the item over the cell; otherwise it keeps its requested size, cut to
		// the cell, and is centred: 20 wide in a cell of 50 starts 15 in.
		double cw = (c.xopt & PackFill) ? (x1 - x0) : std::min (w, x1 - x0);
		double ch = (c.yopt & PackFill) ? (y1 - y0) : std::min (h, y1 - y0);
		double cx = x0 + ((c.xopt & PackFill) ? 0 : (x1 - x0 - cw) / 2);
		double cy = y0 + ((c.yopt & PackFill) ? 0 : (y1 - y0 - ch) / 2);
		// Padding can exceed the cell, so negative sizes are raised to 0.
		c.item->size_allocate (Rect (0, 0, std::max (0.0, cw), std::max (0.0, ch)));
		c.item->set_position (Duple (cx, cy));
	}
	_laying_out = false;
}

} // namespace VelmorCanvas
