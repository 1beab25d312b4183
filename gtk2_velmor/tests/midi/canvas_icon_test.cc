/* The icon item: the icon drawn in the item's outline colour inside its
 * rectangle, nothing outside it, and a new icon or colour at the next draw. */

#include <gtest/gtest.h>

#include "canvas/canvas.h"

#include "midi/canvas_icon.h"

namespace {

/* pixels inside and outside a rectangle of the canvas that are drawn (not
 * fully transparent), and whether all drawn ones have the red/green/blue given */
struct Drawn {
	int inside = 0;
	int outside = 0;
	bool in_colour = true;
};

Drawn
drawn (VelmorCanvas::ImageCanvas& c, int x0, int y0, int x1, int y1, uint32_t rgba)
{
	c.render_all ();
	Cairo::RefPtr<Cairo::ImageSurface> s = c.surface ();
	s->flush ();
	Drawn d;
	unsigned char const* data = s->get_data ();
	for (int y = 0; y < s->get_height (); ++y) {
		for (int x = 0; x < s->get_width (); ++x) {
			unsigned char const* p = data + y * s->get_stride () + 4 * x; /* B G R A, premultiplied */
			if (p[3] == 0) {
				continue;
			}
			bool const in = x >= x0 && x < x1 && y >= y0 && y < y1;
			(in ? d.inside : d.outside)++;
			if (p[3] == 255) {
				d.in_colour &= p[2] == ((rgba >> 24) & 0xff) && p[1] == ((rgba >> 16) & 0xff) && p[0] == ((rgba >> 8) & 0xff);
			}
		}
	}
	return d;
}

} // namespace

TEST (CanvasIcon, DrawnInItsOutlineColourInsideItsRectangle)
{
	VelmorCanvas::ImageCanvas c (64, 64);
	c.set_background_color (0x00000000);
	VelmorCanvas::Icon* icon = new VelmorCanvas::Icon (c.root (), VelmorWidgets::VelmorIcon::TransportPlay);
	icon->set (VelmorCanvas::Rect (16, 16, 48, 48));
	icon->set_outline_color (0xff0000ff);
	Drawn d = drawn (c, 16, 16, 48, 48, 0xff0000ff);
	EXPECT_GT (d.inside, 50) << "the icon is drawn";
	EXPECT_EQ (d.outside, 0) << "nothing outside its rectangle";
	EXPECT_TRUE (d.in_colour);

	icon->set_outline_color (0x00ff00ff);
	d = drawn (c, 16, 16, 48, 48, 0x00ff00ff);
	EXPECT_GT (d.inside, 50);
	EXPECT_TRUE (d.in_colour) << "the new colour at the next draw";

	icon->set_icon (VelmorWidgets::VelmorIcon::TransportStop);
	EXPECT_EQ (icon->icon (), VelmorWidgets::VelmorIcon::TransportStop);
	Drawn const stop = drawn (c, 16, 16, 48, 48, 0x00ff00ff);
	EXPECT_NE (stop.inside, d.inside) << "another icon, other pixels";

	icon->set (VelmorCanvas::Rect (16, 16, 16, 48));
	EXPECT_EQ (drawn (c, 0, 0, 64, 64, 0x00ff00ff).inside, 0) << "a zero-wide rectangle draws nothing";
}
