#pragma once

/* The playhead as the transport bar's strips draw it (the mini locator and
 * the mini timeline): a one-pixel line down the whole height with a small
 * triangle pointing up from its foot. */

#include <cstdint>

#include <cairomm/context.h>

// Draws the playhead at x (the pixel column; the line lies on its middle) in a
// strip `height` pixels high, in `color` (RGBA, its alpha not used: the
// playhead is drawn opaque). Leaves the context's source and line width set.
void draw_mini_playhead (Cairo::RefPtr<Cairo::Context> const& cr, int x, int height, uint32_t color);
