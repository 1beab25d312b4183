#pragma once

/* The vertical grid lines behind the rows, one per ruler mark. */

#include <vector>

#include "canvas/ruler.h"

namespace VelmorCanvas {
class Container;
class LineSet;
}

class EditingContext;

/* Made by its editing context the first time it draws a grid, and kept. */
class GridLines
{
public:
	explicit GridLines (VelmorCanvas::Container* group);
	~GridLines ();

	/* marks in samples: one line each, major marks brightest */
	void draw (std::vector<VelmorCanvas::Ruler::Mark> const& marks, EditingContext const&);
	void show ();
	void hide ();
	VelmorCanvas::LineSet* lines () const { return _lines; }

private:
	VelmorCanvas::LineSet* _lines;
};
