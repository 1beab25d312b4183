#pragma once

/* A mark's flag as the transport bar's strips draw it (the mini locator and
 * the mini timeline): a pennant pointing down at the mark's place. */

#include <cstdint>

#include <cairomm/context.h>

// Draws the flag with its top right corner at (x, y): `d` wide on each side
// of x below its top edge, `mh` high to its point, stroked and filled in
// `color` (RGBA). Leaves the context's source and line width set.
void draw_mini_mark_flag (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, int d, int mh, uint32_t color);
