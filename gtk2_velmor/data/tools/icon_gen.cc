/* Draws the program's icons, cursor images and splash images as PNG files.
 *
 *   praxel_icon_gen <icons folder> <resources folder>
 *
 * Cursor images get their hot spots written to "<icons folder>/hotspots"
 * (one line per cursor: name x y). */

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Draws one image of w by h pixels on a fresh context. The functions below draw nothing
// themselves: they return a closure holding their parameters, which write_png runs later, so one
// painter can serve several sizes.
typedef std::function<void (cairo_t*, int w, int h)> Painter;

// Takes the colour as 0xRRGGBB, with opacity given apart: 0xf0a030 splits into 240, 160 and 48, or
// about 0.94, 0.63 and 0.19. It replaces the source for all later fills and strokes until the next
// call.
void
rgb (cairo_t* cr, unsigned int c, double a = 1.0)
{
	cairo_set_source_rgba (cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0, a);
}

// Only adds to the path; the caller fills or strokes it. The four corner arcs run clockwise from
// the top right, and cairo joins each arc to the end of the one before with a straight line, which
// makes the sides.
void
rounded (cairo_t* cr, double x, double y, double w, double h, double r)
{
	// Without a new sub-path, cairo would draw a line from the current point to the first corner.
	cairo_new_sub_path (cr);
	cairo_arc (cr, x + w - r, y + r, r, -M_PI / 2, 0);
	cairo_arc (cr, x + w - r, y + h - r, r, 0, M_PI / 2);
	cairo_arc (cr, x + r, y + h - r, r, M_PI / 2, M_PI);
	cairo_arc (cr, x + r, y + r, r, M_PI, 1.5 * M_PI);
	cairo_close_path (cr);
}

void
text (cairo_t* cr, const char* t, double x, double y, double size, bool bold = true)
{
	cairo_select_font_face (cr, "Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
	cairo_set_font_size (cr, size);
	cairo_text_extents_t e;
	cairo_text_extents (cr, t, &e);
	// Centres the inked box on (x, y), not the advance width or the baseline. With x 8, a width of
	// 10 and a bearing of 1 the pen starts at 2, so the ink runs from 3 to 13, around 8.
	cairo_move_to (cr, x - e.width / 2 - e.x_bearing, y - e.height / 2 - e.y_bearing);
	cairo_show_text (cr, t);
}

/* a straight line from (x0, y0) to (x1, y1), as a path of its own */
void
segment (cairo_t* cr, double x0, double y0, double x1, double y1)
{
	// The move starts a new sub-path, so several segments can be collected and then stroked in one
	// go.
	cairo_move_to (cr, x0, y0);
	cairo_line_to (cr, x1, y1);
}

/* fills the current path, then strokes it */
void
fill_then_stroke (cairo_t* cr, unsigned int fill, unsigned int stroke, double width, double fill_alpha = 1.0)
{
	rgb (cr, fill, fill_alpha);
	// The path has to survive the fill for the stroke to follow it. The stroke comes second
	// because half its width lies over the filled area; it also clears the path for the next
	// shape.
	cairo_fill_preserve (cr);
	rgb (cr, stroke);
	cairo_set_line_width (cr, width);
	cairo_stroke (cr);
}

/* a magnifying glass: a ring around (0.42, 0.42) of the size and a handle
 * from `handle_from` to `handle_to` along the diagonal */
void
lens (cairo_t* cr, int w, int h, double radius, double handle_from, double handle_to)
{
	// The radius is taken from the width alone, which keeps the ring round. On a square image the
	// ring crosses the diagonal at 0.42 + 0.707 * radius: about 0.59 for a radius of 0.24, so a
	// handle starting at 0.6 just meets it.
	cairo_arc (cr, w * 0.42, h * 0.42, w * radius, 0, 2 * M_PI);
	cairo_new_sub_path (cr);
	segment (cr, w * handle_from, h * handle_from, w * handle_to, h * handle_to);
}

/* a light glyph with a dark outline, readable on any background */
void
outlined (cairo_t* cr, double width = 1.5)
{
	// The dark stroke is two pixels wider and goes first; the light one covers its middle and
	// leaves a pixel of dark on each side. A width of 1.5 gives 3.5 under 1.5. The second stroke
	// uses up the path, so anything drawn afterwards needs a new one.
	cairo_set_line_width (cr, width + 2);
	rgb (cr, 0x000000, 0.9);
	cairo_stroke_preserve (cr);
	cairo_set_line_width (cr, width);
	rgb (cr, 0xffffff);
	cairo_stroke (cr);
}

Painter
app_icon ()
{
	return [] (cairo_t* cr, int w, int h) {
		cairo_pattern_t* p = cairo_pattern_create_linear (0, 0, 0, h);
		cairo_pattern_add_color_stop_rgb (p, 0, 0.22, 0.28, 0.40);
		cairo_pattern_add_color_stop_rgb (p, 1, 0.08, 0.10, 0.16);
		// The half-pixel inset keeps the rounded edge inside the image at every icon size.
		rounded (cr, 0.5, 0.5, w - 1, h - 1, w / 6.0);
		cairo_set_source (cr, p);
		cairo_fill (cr);
		// The context holds its own reference to the pattern, so ours can be dropped as soon as it
		// has been set and used.
		cairo_pattern_destroy (p);
		/* three faders */
		for (int i = 0; i < 3; ++i) {
			// The tracks are centred at 0.28, 0.50 and 0.72 of the width.
			double const x = w * (0.28 + i * 0.22);
			rgb (cr, 0x9fb4d8);
			cairo_rectangle (cr, x - w * 0.02, h * 0.18, w * 0.04, h * 0.64);
			cairo_fill (cr);
			// (i * 2) % 3 runs 0, 2, 1, which puts the knobs at 0.35, 0.65 and 0.50 of the height
			// instead of on a straight slope.
			double const y = h * (0.35 + 0.15 * ((i * 2) % 3));
			rgb (cr, 0xf0a030);
			cairo_rectangle (cr, x - w * 0.08, y - h * 0.05, w * 0.16, h * 0.1);
			cairo_fill (cr);
		}
	};
}

// The scale affects the lettering only, since everything else is a fraction of the image size. It
// has to follow the image by hand: 1.0 at 600 pixels wide gives size 64, 0.5 at 300 gives 32.
Painter
splash (double scale)
{
	return [scale] (cairo_t* cr, int w, int h) {
		cairo_pattern_t* p = cairo_pattern_create_linear (0, 0, w, h);
		cairo_pattern_add_color_stop_rgb (p, 0, 0.12, 0.14, 0.20);
		cairo_pattern_add_color_stop_rgb (p, 1, 0.04, 0.05, 0.08);
		cairo_rectangle (cr, 0, 0, w, h);
		cairo_set_source (cr, p);
		cairo_fill (cr);
		cairo_pattern_destroy (p);
		for (int i = 0; i < 24; ++i) {
			double const x = w * 0.08 + i * w * 0.035;
			// The level lies between 0.3 and 0.9, and the bars stand on 0.9 of the height. The
			// tallest possible bar takes 0.45 of the height and ends at 0.45, below the centre
			// line of the title at 0.38.
			double const lvl = 0.3 + 0.6 * std::fabs (std::sin (i * 0.7));
			// The last five bars, 19 to 23, take the warm colour.
			rgb (cr, i > 18 ? 0xf06040 : 0x50c070, 0.8);
			cairo_rectangle (cr, x, h * 0.9 - h * 0.5 * lvl, w * 0.02, h * 0.5 * lvl);
			cairo_fill (cr);
		}
		rgb (cr, 0xf4f4f6);
		text (cr, "Praxel", w / 2.0, h * 0.38, 64 * scale);
	};
}

Painter
plus ()
{
	return [] (cairo_t* cr, int w, int h) {
		segment (cr, w / 2.0, h * 0.2, w / 2.0, h * 0.8);
		segment (cr, w * 0.2, h / 2.0, w * 0.8, h / 2.0);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		// Both strokes are outlined as one path; outlined one by one, the dark edge of the second
		// would cut across the first.
		outlined (cr, 2);
	};
}

Painter
cross ()
{
	return [] (cairo_t* cr, int w, int h) {
		segment (cr, w * 0.25, h * 0.25, w * 0.75, h * 0.75);
		segment (cr, w * 0.75, h * 0.25, w * 0.25, h * 0.75);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		outlined (cr, 2);
	};
}

Painter
magnifier ()
{
	return [] (cairo_t* cr, int w, int h) {
		lens (cr, w, h, 0.24, 0.6, 0.85);
		outlined (cr, 2);
	};
}

Painter
padlock ()
{
	return [] (cairo_t* cr, int w, int h) {
		// With y pointing down, the angles from pi to two pi trace the upper half of the circle.
		// The arc ends at 0.42 of the height, where the body starts, and the body is painted later
		// to cover both ends.
		cairo_arc (cr, w / 2.0, h * 0.42, w * 0.2, M_PI, 2 * M_PI);
		outlined (cr, 2);
		rounded (cr, w * 0.22, h * 0.42, w * 0.56, h * 0.42, 2);
		fill_then_stroke (cr, 0xe0c040, 0x000000, 1);
	};
}

Painter
star (bool filled)
{
	return [filled] (cairo_t* cr, int w, int h) {
		// Ten corners, 36 degrees apart, alternate between the outer radius (0.45) and the inner
		// one (0.2). The first angle is minus 90 degrees, so a point faces straight up.
		for (int i = 0; i < 10; ++i) {
			double const r = (i % 2) ? w * 0.2 : w * 0.45;
			double const a = -M_PI / 2 + i * M_PI / 5;
			double const x = w / 2.0 + r * std::cos (a);
			double const y = h / 2.0 + r * std::sin (a);
			if (i == 0) {
				cairo_move_to (cr, x, y);
			} else {
				cairo_line_to (cr, x, y);
			}
		}
		cairo_close_path (cr);
		// Only the inside depends on the flag: an empty star keeps a clear middle and gets a grey
		// outline.
		if (filled) {
			rgb (cr, 0xf0c020);
			cairo_fill_preserve (cr);
		}
		rgb (cr, filled ? 0x806000 : 0xa0a0a0);
		cairo_set_line_width (cr, 1.2);
		cairo_stroke (cr);
	};
}

Painter
scissors ()
{
	return [] (cairo_t* cr, int w, int h) {
		cairo_arc (cr, w * 0.3, h * 0.75, w * 0.13, 0, 2 * M_PI);
		// Stops cairo from joining the first ring to the second with a line.
		cairo_new_sub_path (cr);
		cairo_arc (cr, w * 0.7, h * 0.75, w * 0.13, 0, 2 * M_PI);
		// The blades mirror each other and cross at half the width, about 0.46 of the height,
		// above the two rings.
		segment (cr, w * 0.38, h * 0.65, w * 0.72, h * 0.12);
		segment (cr, w * 0.62, h * 0.65, w * 0.28, h * 0.12);
		outlined (cr, 1.5);
	};
}

Painter
keyboard (bool active)
{
	/* active: the keys lit, the plug-in takes them */
	return [active] (cairo_t* cr, int w, int h) {
		rounded (cr, w * 0.05, h * 0.25, w * 0.9, h * 0.5, 2);
		fill_then_stroke (cr, 0x303030, active ? 0xf0c040 : 0xd0d0d0, 1);
		for (int r = 0; r < 3; ++r) {
			for (int c = 0; c < 6; ++c) {
				// All 18 keys gather in one path for a single fill. The last column ends at 0.86
				// of the width and the last row at 0.68 of the height, inside the body's 0.95 and
				// 0.75.
				cairo_rectangle (cr, w * (0.12 + c * 0.13), h * (0.31 + r * 0.14), w * 0.09, h * 0.09);
			}
		}
		rgb (cr, active ? 0xf0c040 : 0xd0d0d0);
		cairo_fill (cr);
	};
}

Painter
logo ()
{
	return [] (cairo_t* cr, int w, int h) {
		rgb (cr, 0xffffff);
		cairo_rectangle (cr, 0, 0, w, h);
		// The frame runs along the image's edge, so half of the line falls outside and one pixel
		// of it shows.
		cairo_set_line_width (cr, 2);
		cairo_stroke (cr);
		// The arc from minus 90 to 90 degrees gives the right half of a disc, and closing the path
		// draws its flat left side. The negative arc below takes the same angles the other way
		// round and gives the left half.
		cairo_arc (cr, w * 0.25, h / 2.0, h * 0.35, -M_PI / 2, M_PI / 2);
		cairo_close_path (cr);
		cairo_fill (cr);
		cairo_arc_negative (cr, w * 0.75, h / 2.0, h * 0.35, -M_PI / 2, M_PI / 2);
		cairo_close_path (cr);
		cairo_fill (cr);
	};
}

/* the upload service's mark: an orange cloud with rising level bars before
 * it and an arrow pointing up into it */
Painter
upload_cloud ()
{
	return [] (cairo_t* cr, int w, int h) {
		// The common bottom edge. Each circle's centre height plus its radius comes to 0.82 (0.50
		// + 0.32, 0.56 + 0.26, 0.62 + 0.20), so the bumps all touch the flat bottom exactly.
		double const base = h * 0.82;
		/* the cloud: three bumps over a flat bottom, filled as one shape */
		cairo_arc (cr, w * 0.50, h * 0.50, h * 0.32, 0, 2 * M_PI);
		cairo_new_sub_path (cr);
		cairo_arc (cr, w * 0.76, h * 0.56, h * 0.26, 0, 2 * M_PI);
		cairo_new_sub_path (cr);
		cairo_arc (cr, w * 0.38, h * 0.62, h * 0.20, 0, 2 * M_PI);
		cairo_rectangle (cr, w * 0.38, h * 0.56, w * 0.38, base - h * 0.56);
		rgb (cr, 0xf26f23);
		// The shapes overlap and all run clockwise, so the winding rule fills them as one area;
		// the even-odd rule would leave holes where two of them overlap.
		cairo_set_fill_rule (cr, CAIRO_FILL_RULE_WINDING);
		cairo_fill (cr);
		/* level bars rising towards the cloud */
		int const bars = 4;
		for (int i = 0; i < bars; ++i) {
			// The heights are 0.18, 0.28, 0.38 and 0.48 of the image, measured up from the base.
			// The bars use the cloud's colour, which is still the source.
			double const bh = h * (0.18 + 0.1 * i);
			cairo_rectangle (cr, w * (0.02 + 0.06 * i), base - bh, std::max (1.0, w * 0.035), bh);
		}
		cairo_fill (cr);
		/* the upload arrow */
		double const ax = w * 0.60;
		segment (cr, ax, base - h * 0.08, ax, h * 0.34);
		// The arrow head is one path of three points, so the round join applies at its tip; the
		// shaft ends at the same point.
		cairo_move_to (cr, ax - h * 0.13, h * 0.47);
		cairo_line_to (cr, ax, h * 0.34);
		cairo_line_to (cr, ax + h * 0.13, h * 0.47);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_join (cr, CAIRO_LINE_JOIN_ROUND);
		rgb (cr, 0xffffff);
		cairo_set_line_width (cr, std::max (1.5, h * 0.08));
		cairo_stroke (cr);
	};
}

/* a fixed pseudo-random sequence, so that every build draws the same textures */
struct Dice {
	uint32_t state;
	explicit Dice (uint32_t seed) : state (seed) {}
	double next ()
	{
		// Unsigned arithmetic wraps at 32 bits, and the sequence relies on it. The same seed gives
		// the same values on every platform, provided the calls are made in the same order; an
		// added or moved call changes everything drawn after it.
		state = state * 1664525u + 1013904223u;
		// Uses the upper 24 bits, as the lowest bits of such a generator repeat after short
		// cycles. The largest result is 16777215 / 16777216, so 1.0 is never reached.
		return (state >> 8) / 16777216.0;
	}
};

/* the console strip's surface: fine horizontal brushing, light on the top
 * and fading downwards, painted faintly over every section */
Painter
strip_texture ()
{
	return [] (cairo_t* cr, int w, int h) {
		Dice d (0x5eed);
		for (int y = 0; y < h; ++y) {
			// The random part shrinks to about half from top to bottom: opacity lies between 0.10
			// and 0.32 in the first row and between 0.10 and roughly 0.21 in the last. The cast
			// keeps y / h from being an integer division.
			double const a = 0.10 + 0.22 * d.next () * (1.0 - 0.5 * y / (double) h);
			rgb (cr, 0xffffff, a);
			cairo_rectangle (cr, 0, y, w, 1);
			cairo_fill (cr);
		}
	};
}

/* worn marks of a much used console: thin light strokes at random angles
 * on a clear ground */
Painter
strip_scratch ()
{
	return [] (cairo_t* cr, int w, int h) {
		Dice d (0x5c7a);
		cairo_set_line_cap (cr, CAIRO_LINE_CAP_ROUND);
		// The number of strokes follows the area: 760 by 1600 gives 506.
		for (int i = 0; i < w * h / 2400; ++i) {
			// The two draws are separate initialisers and so happen in a fixed order. As arguments
			// of one call their order would be up to the compiler, and the picture could differ
			// between builds.
			double const x = d.next () * w, y = d.next () * h;
			double const len = 4 + 28 * d.next ();
			double const ang = d.next () * M_PI;
			rgb (cr, 0xffffff, 0.25 + 0.5 * d.next ());
			cairo_set_line_width (cr, 0.5 + 0.8 * d.next ());
			segment (cr, x, y, x + len * cos (ang), y + len * sin (ang));
			// Each mark has its own opacity and width, so it must be stroked before the next one
			// is begun.
			cairo_stroke (cr);
		}
	};
}

/* the program's small mark on strips and spacers: two stacked faders */
Painter
strip_bug ()
{
	return [] (cairo_t* cr, int w, int h) {
		rgb (cr, 0xffffff, 0.8);
		cairo_set_line_width (cr, 1);
		rounded (cr, 0.5, 0.5, w - 1, h - 1, 3);
		cairo_stroke (cr);
		for (int i = 0; i < 3; ++i) {
			// Three tracks at the quarters of the width: 10, 20 and 30 on a 40 pixel image.
			double const x = w * (i + 1) / 4.0;
			segment (cr, x, 3, x, h - 3);
			cairo_stroke (cr);
			// The knobs step downwards from left to right. At a height of 16 their tops lie at
			// 4.4, 6.5 and 8.6, within the track from 3 to 13.
			cairo_rectangle (cr, x - 2.5, 3 + (h - 9) * (0.2 + 0.3 * i), 5, 3);
			cairo_fill (cr);
		}
	};
}

/* mute, solo and record states: a rounded button with a letter */
Painter
state_button (const char* letter, unsigned int fill, unsigned int fg, bool outline_only)
{
	// The closure keeps its own copy of the text, so it does not depend on the caller's pointer
	// when it runs later.
	std::string const l (letter);
	return [l, fill, fg, outline_only] (cairo_t* cr, int w, int h) {
		rounded (cr, 1.5, 1.5, w - 3, h - 3, 3);
		// With outline_only the middle stays transparent and fill colours the border instead; the
		// letter is drawn in fg in both cases.
		if (outline_only) {
			rgb (cr, fill);
			cairo_set_line_width (cr, 2);
			cairo_stroke (cr);
		} else {
			rgb (cr, fill);
			cairo_fill (cr);
		}
		rgb (cr, fg);
		text (cr, l.c_str (), w / 2.0, h / 2.0, h * 0.6);
	};
}

Painter
record_button (unsigned int fill, bool ring)
{
	return [fill, ring] (cairo_t* cr, int w, int h) {
		cairo_arc (cr, w / 2.0, h / 2.0, w * 0.32, 0, 2 * M_PI);
		fill_then_stroke (cr, fill, 0x000000, 1);
		// The disc's path has been used up by now, so the ring is a new one around it. At 16
		// pixels its radius is 7.04 and its outer edge 7.79, just inside the image's half width of
		// 8.
		if (ring) {
			cairo_arc (cr, w / 2.0, h / 2.0, w * 0.44, 0, 2 * M_PI);
			rgb (cr, fill);
			cairo_set_line_width (cr, 1.5);
			cairo_stroke (cr);
		}
	};
}

/* a fade shape: gain from 0 to 1 over the width (mirrored for fade-outs) */
Painter
fade (std::function<double (double)> shape, bool out)
{
	return [shape, out] (cairo_t* cr, int w, int h) {
		rgb (cr, 0x202428);
		cairo_rectangle (cr, 0, 0, w, h);
		cairo_fill (cr);
		int const n = 32;
		// Starting in the bottom left corner and ending in the bottom right turns the curve into a
		// closed area that can be filled.
		cairo_move_to (cr, 0, h);
		for (int i = 0; i <= n; ++i) {
			double const x = (double) i / n;
			// A fade-out reads the same shape from right to left: at a quarter of the width the
			// linear one takes shape (0.75). One function thus serves both directions.
			double const g = shape (out ? 1.0 - x : x);
			// Leaves a pixel free above and below the curve. At a height of 20, gain 0 lies at 19,
			// gain 0.5 at 10 and gain 1 at 1.
			cairo_line_to (cr, x * w, h - 1 - g * (h - 2));
		}
		cairo_line_to (cr, w, h);
		cairo_close_path (cr);
		fill_then_stroke (cr, 0x6fa0d8, 0xd8e8ff, 1, 0.6);
	};
}

/* ---- cursors (24 x 24) */

Painter
arrow_pair (bool horizontal)
{
	return [horizontal] (cairo_t* cr, int w, int h) {
		cairo_save (cr);
		if (!horizontal) {
			// Shift and quarter turn send a point (x, y) to (w - y, x), which turns the horizontal
			// arrow upright within the same square. The drawing below uses w and h unturned, so
			// this needs an image as wide as it is high.
			cairo_translate (cr, w, 0);
			cairo_rotate (cr, M_PI / 2);
		}
		segment (cr, 3, h / 2.0, w - 3, h / 2.0);
		cairo_move_to (cr, 8, h / 2.0 - 5);
		cairo_line_to (cr, 3, h / 2.0);
		cairo_line_to (cr, 8, h / 2.0 + 5);
		cairo_move_to (cr, w - 8, h / 2.0 - 5);
		cairo_line_to (cr, w - 3, h / 2.0);
		cairo_line_to (cr, w - 8, h / 2.0 + 5);
		// Restoring drops the rotation but not the path, whose points were transformed as they
		// were added. The outline is therefore stroked in plain coordinates.
		cairo_restore (cr);
		outlined (cr, 1.5);
	};
}

Painter
trim (bool left, bool anchored, bool one_way)
{
	return [left, anchored, one_way] (cairo_t* cr, int w, int h) {
		// The bracket's upright stands at 6 or, on a 24 pixel image, at 18, the same columns as
		// the hot spots in main. Move one and the other has to follow.
		double const x = left ? 6 : w - 6;
		// Points to the bracket's open side: right for a left edge, left for a right edge.
		double const d = left ? 1 : -1;
		cairo_move_to (cr, x + d * 6, 3);
		cairo_line_to (cr, x, 3);
		cairo_line_to (cr, x, h - 3);
		cairo_line_to (cr, x + d * 6, h - 3);
		/* the arrows it may move in */
		double const y = h / 2.0;
		if (!one_way || left) {
			segment (cr, x + d * 3, y, x + d * 14, y);
		}
		if (!one_way || !left) {
			segment (cr, x - d * 1, y, x - d * 5, y);
		}
		outlined (cr, 1.5);
		// The anchor dot comes after the outline because outlined consumes the path; drawn
		// earlier, it would join the bracket's strokes.
		if (anchored) {
			cairo_arc (cr, x, h - 4, 2.5, 0, 2 * M_PI);
			rgb (cr, 0xffffff);
			cairo_fill (cr);
		}
	};
}

Painter
i_beam ()
{
	return [] (cairo_t* cr, int w, int h) {
		segment (cr, w / 2.0 - 4, 3, w / 2.0 + 4, 3);
		segment (cr, w / 2.0, 3, w / 2.0, h - 3);
		segment (cr, w / 2.0 - 4, h - 3, w / 2.0 + 4, h - 3);
		outlined (cr, 1.5);
	};
}

Painter
fade_cursor (bool in)
{
	return [in] (cairo_t* cr, int w, int h) {
		// The curve rises from the bottom left for a fade-in and falls to the bottom right for a
		// fade-out. The hot spots in main, (3, 21) and (21, 21), sit on that low end.
		cairo_move_to (cr, in ? 3 : 3, in ? h - 3 : 3);
		cairo_curve_to (cr, w * 0.5, in ? h * 0.1 : h * 0.1, w * 0.5, in ? 3 : h - 3, w - 3, in ? 3 : h - 3);
		outlined (cr, 1.5);
	};
}

Painter
move ()
{
	return [] (cairo_t* cr, int w, int h) {
		segment (cr, 3, h / 2.0, w - 3, h / 2.0);
		segment (cr, w / 2.0, 3, w / 2.0, h - 3);
		// One arrow head is drawn four times, a quarter turn further each time. Its tip lies w / 2
		// - 3 from the centre, which meets the ends of both arms on a square image.
		for (int i = 0; i < 4; ++i) {
			cairo_save (cr);
			cairo_translate (cr, w / 2.0, h / 2.0);
			cairo_rotate (cr, i * M_PI / 2);
			cairo_move_to (cr, w / 2.0 - 8, -4);
			cairo_line_to (cr, w / 2.0 - 3, 0);
			cairo_line_to (cr, w / 2.0 - 8, 4);
			cairo_restore (cr);
		}
		outlined (cr, 1.5);
	};
}

Painter
resize (double angle)
{
	return [angle] (cairo_t* cr, int w, int h) {
		cairo_save (cr);
		cairo_translate (cr, w / 2.0, h / 2.0);
		// The arrow is drawn pointing right and turned about the centre. As y points down,
		// positive angles turn clockwise: pi / 2 points to the bottom edge.
		cairo_rotate (cr, angle);
		segment (cr, -2, 0, 9, 0);
		cairo_move_to (cr, 4, -5);
		cairo_line_to (cr, 9, 0);
		cairo_line_to (cr, 4, 5);
		// The bar stands 10 pixels from the centre, which puts it at x 22 for angle 0 on a 24
		// pixel image, the hot spot of the right-hand cursor.
		segment (cr, 10, -7, 10, 7);
		cairo_restore (cr);
		outlined (cr, 1.5);
	};
}

Painter
zoom (bool in)
{
	return [in] (cairo_t* cr, int w, int h) {
		lens (cr, w, h, 0.28, 0.62, 0.9);
		// The sign is centred on the ring, at 0.42 of the size: about 10 of 24 pixels, where the
		// hot spot is. Zooming in adds the upright that makes the minus a plus.
		segment (cr, w * 0.3, h * 0.42, w * 0.54, h * 0.42);
		if (in) {
			segment (cr, w * 0.42, h * 0.3, w * 0.42, h * 0.54);
		}
		outlined (cr, 1.5);
	};
}

Painter
grabber (bool note)
{
	return [note] (cairo_t* cr, int w, int h) {
		/* a hand: palm and four fingers */
		rounded (cr, w * 0.25, h * 0.45, w * 0.5, h * 0.4, 3);
		// The fingers reach down to 0.55 of the height and the palm starts at 0.45, so they
		// overlap and leave no gap. The last finger ends at 0.735 of the width, inside the palm's
		// 0.75.
		for (int i = 0; i < 4; ++i) {
			rounded (cr, w * (0.25 + i * 0.125), h * 0.2, w * 0.11, h * 0.35, 2);
		}
		fill_then_stroke (cr, 0xffffff, 0x000000, 1);
		if (note) {
			cairo_rectangle (cr, w * 0.6, h * 0.75, w * 0.35, h * 0.18);
			rgb (cr, 0x60b0f0);
			cairo_fill (cr);
		}
	};
}

// One output file. The table in main fills the members by position, so their order matters. A
// negative hot_x marks an image that is not a cursor and gets no line in the hot spot file;
// resource sends the image to the second folder.
struct Image {
	std::string name;
	int w, h;
	Painter paint;
	int hot_x = -1, hot_y = -1;
	bool resource = false;
};

bool
write_png (std::string const& path, Image const& img)
{
	// A new ARGB surface starts fully transparent, so whatever a painter leaves untouched stays
	// clear.
	cairo_surface_t* s = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, img.w, img.h);
	cairo_t* cr = cairo_create (s);
	img.paint (cr, img.w, img.h);
	cairo_destroy (cr);
	// The result is kept until the surface has been released, so a failed write frees it as well.
	bool const ok = cairo_surface_write_to_png (s, path.c_str ()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy (s);
	return ok;
}

} // namespace

int
main (int argc, char** argv)
{
	// Exit status 2 means wrong usage, 1 that some file could not be written. Neither folder is
	// created here; both have to exist beforehand.
	if (argc != 3) {
		fprintf (stderr, "usage: %s <icons folder> <resources folder>\n", argv[0]);
		return 2;
	}
	std::string const icons = argv[1];
	std::string const resources = argv[2];

	// Each fade shape maps 0 to 0 and 1 to 1. Halfway they give 0.5 for lin, 0.125 for fast, 0.875
	// for slow, about 0.71 for power and 0.5 for sym.
	auto lin = [] (double x) { return x; };
	auto fast = [] (double x) { return std::pow (x, 3.0); };
	auto slow = [] (double x) { return 1.0 - std::pow (1.0 - x, 3.0); };
	auto power = [] (double x) { return std::sin (x * M_PI / 2); };
	auto sym = [] (double x) { return 0.5 - 0.5 * std::cos (x * M_PI); };

	// The names become file names, so renaming an entry renames its file. The two numbers after a
	// cursor's painter are its hot spot in pixels from the top left, and must match what the
	// painter draws.
	std::vector<Image> images = {
		{ "Praxel-icon_16px", 16, 16, app_icon () },
		{ "Praxel-icon_22px", 22, 22, app_icon () },
		{ "Praxel-icon_32px", 32, 32, app_icon () },
		{ "Praxel-icon_48px", 48, 48, app_icon () },
		{ "add", 16, 16, plus () },
		{ "close", 16, 16, cross () },
		{ "search", 16, 16, magnifier () },
		{ "padlock_closed", 16, 16, padlock () },
		{ "favorite-yes", 16, 16, star (true) },
		{ "favorite-no", 16, 16, star (false) },
		{ "scissors", 16, 16, scissors () },
		{ "computer_keyboard", 32, 24, keyboard (false) },
		{ "computer_keyboard_active", 32, 24, keyboard (true) },
		{ "dolby_logo_small_white", 32, 16, logo () },
		{ "dolby_logo_white", 64, 32, logo () },
		{ "soundcloud", 64, 40, upload_cloud () },
		{ "strip_texturek7w", 360, 1400, strip_texture () },
		{ "strip_scratch", 760, 1600, strip_scratch () },
		{ "zpk7w_bug", 40, 16, strip_bug () },
		{ "mute-enabled", 16, 16, state_button ("M", 0xe8d048, 0x000000, false) },
		{ "mute-disabled", 16, 16, state_button ("M", 0x606068, 0xc0c0c8, false) },
		{ "muted-by-others", 16, 16, state_button ("M", 0xe8d048, 0xe8d048, true) },
		{ "solo-enabled", 16, 16, state_button ("S", 0x58c858, 0x000000, false) },
		{ "solo-disabled", 16, 16, state_button ("S", 0x606068, 0xc0c0c8, false) },
		{ "soloed-by-others", 16, 16, state_button ("S", 0x58c858, 0x58c858, true) },
		{ "solo-isolate-enabled", 16, 16, state_button ("I", 0xd07828, 0x000000, false) },
		{ "solo-isolate-disabled", 16, 16, state_button ("I", 0x606068, 0xc0c0c8, false) },
		{ "solo-safe-enabled", 16, 16, state_button ("L", 0x4c8ce8, 0x000000, false) },
		{ "solo-safe-disabled", 16, 16, state_button ("L", 0x606068, 0xc0c0c8, false) },
		{ "record-normal-enabled", 16, 16, record_button (0xe0403c, false) },
		{ "record-normal-disabled", 16, 16, record_button (0x704040, false) },
		{ "record-normal-in-progress", 16, 16, record_button (0xff2020, true) },
		{ "record-step", 16, 16, state_button ("\xe2\x97\x8f", 0x404048, 0xe0403c, false) },
		{ "rec-safe-enabled", 16, 16, state_button ("\xe2\x97\x8f", 0xe8d048, 0x704040, false) },
		{ "rec-safe-disabled", 16, 16, state_button ("\xe2\x97\x8f", 0x606068, 0xc0c0c8, false) },
		{ "midi-input-active", 16, 16, state_button ("I", 0x58a8e8, 0x000000, false) },
		{ "midi-input-inactive", 16, 16, state_button ("I", 0x606068, 0xc0c0c8, false) },
		{ "fadein-linear", 20, 20, fade (lin, false) },
		{ "fadein-fast-cut", 20, 20, fade (fast, false) },
		{ "fadein-slow-cut", 20, 20, fade (slow, false) },
		{ "fadein-constant-power", 20, 20, fade (power, false) },
		{ "fadein-symmetric", 20, 20, fade (sym, false) },
		{ "fadeout-linear", 20, 20, fade (lin, true) },
		{ "fadeout-fast-cut", 20, 20, fade (fast, true) },
		{ "fadeout-slow-cut", 20, 20, fade (slow, true) },
		{ "fadeout-constant-power", 20, 20, fade (power, true) },
		{ "fadeout-symmetric", 20, 20, fade (sym, true) },
		{ "expand_left_right_cursor", 24, 24, arrow_pair (true), 12, 12 },
		{ "expand_up_down_cursor", 24, 24, arrow_pair (false), 12, 12 },
		{ "trim_left_cursor", 24, 24, trim (true, false, false), 6, 12 },
		{ "trim_right_cursor", 24, 24, trim (false, false, false), 18, 12 },
		{ "anchored_trim_left_cursor", 24, 24, trim (true, true, false), 6, 12 },
		{ "anchored_trim_right_cursor", 24, 24, trim (false, true, false), 18, 12 },
		{ "trim_left_cursor_right_only", 24, 24, trim (true, false, true), 6, 12 },
		{ "trim_right_cursor_left_only", 24, 24, trim (false, false, true), 18, 12 },
		{ "i_beam_cursor", 24, 24, i_beam (), 12, 12 },
		{ "fade_in_cursor", 24, 24, fade_cursor (true), 3, 21 },
		{ "fade_out_cursor", 24, 24, fade_cursor (false), 21, 21 },
		{ "move_cursor", 24, 24, move (), 12, 12 },
		{ "resize_left_cursor", 24, 24, resize (M_PI), 2, 12 },
		{ "resize_right_cursor", 24, 24, resize (0), 22, 12 },
		{ "resize_top_cursor", 24, 24, resize (-M_PI / 2), 12, 2 },
		{ "resize_bottom_cursor", 24, 24, resize (M_PI / 2), 12, 22 },
		{ "resize_top_left_cursor", 24, 24, resize (-3 * M_PI / 4), 4, 4 },
		{ "resize_top_right_cursor", 24, 24, resize (-M_PI / 4), 20, 4 },
		{ "resize_bottom_left_cursor", 24, 24, resize (3 * M_PI / 4), 4, 20 },
		{ "resize_bottom_right_cursor", 24, 24, resize (M_PI / 4), 20, 20 },
		{ "zoom_in_cursor", 24, 24, zoom (true), 10, 10 },
		{ "zoom_out_cursor", 24, 24, zoom (false), 10, 10 },
		{ "grabber", 24, 24, grabber (false), 12, 12 },
		{ "grabber_note", 24, 24, grabber (true), 12, 12 },
	};

	Image big { "Praxel-splash", 600, 300, splash (1.0) };
	// The flag is set by name because it comes after the hot spot in the struct, which stays at
	// its default here.
	big.resource = true;
	Image small { "Praxel-small-splash", 300, 150, splash (0.5) };
	small.resource = true;
	images.push_back (big);
	images.push_back (small);

	int failures = 0;
	std::string hotspots;

	for (auto const& img : images) {
		std::string const path = (img.resource ? resources : icons) + "/" + img.name + ".png";
		if (!write_png (path, img)) {
			fprintf (stderr, "cannot write %s\n", path.c_str ());
			// A failure is counted and the loop goes on, so one run reports every file that could
			// not be written.
			++failures;
		}
		if (img.hot_x >= 0) {
			// Gives lines such as "trim_left_cursor 6 12".
			hotspots += img.name + " " + std::to_string (img.hot_x) + " " + std::to_string (img.hot_y) + "\n";
		}
	}

	FILE* f = fopen ((icons + "/hotspots").c_str (), "w");
	// The null test comes first, so fputs never gets a file that failed to open; the close below
	// is guarded for the same reason.
	if (!f || fputs (hotspots.c_str (), f) < 0) {
		fprintf (stderr, "cannot write %s/hotspots\n", icons.c_str ());
		++failures;
	}
	if (f) {
		fclose (f);
	}

	return failures ? 1 : 0;
}
