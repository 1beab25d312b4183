/*
 * Converts between packed colours, with red in the highest byte and alpha in the lowest, and the 0
 * to 1 channels Cairo takes, and adds a path helper for rounded boxes.
 */
#include "canvas/utils.h"

#include <algorithm>
#include <cmath>

namespace VelmorCanvas {

void
color_to_rgba (Color c, double& r, double& g, double& b, double& a)
{
	r = ((c >> 24) & 0xff) / 255.0;
	g = ((c >> 16) & 0xff) / 255.0;
	b = ((c >> 8) & 0xff) / 255.0;
	a = (c & 0xff) / 255.0;
}

static inline uint32_t
channel (double v)
{
	// Clamping first keeps a channel within its 8 bits, so it cannot spill into its neighbour; 0.5
	// becomes 128.
	return (uint32_t) std::lround (std::max (0.0, std::min (1.0, v)) * 255.0);
}

Color
rgba_to_color (double r, double g, double b, double a)
{
	return (channel (r) << 24) | (channel (g) << 16) | (channel (b) << 8) | channel (a);
}

void
set_source_rgba (Cairo::RefPtr<Cairo::Context> const& cr, Color c)
{
	double r, g, b, a;
	color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, a);
}

Color
change_alpha (Color c, double alpha)
{
	return (c & 0xffffff00) | channel (alpha);
}

Color
contrasting_text_color (Color c)
{
	double r, g, b, a;
	color_to_rgba (c, r, g, b, a);
	// Green weighs most: yellow comes to 0.93 and gets black text, pure blue to 0.07 and gets
	// white.
	double lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
	return lum > 0.5 ? 0x000000ff : 0xffffffff;
}

void
rounded_rectangle (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, double w, double h, double r)
{
	// Corners cannot exceed half the shorter side: a 40 by 10 box asked for radius 8 gets 5.
	r = std::max (0.0, std::min (r, std::min (w, h) * 0.5));
	if (r <= 0) {
		cr->rectangle (x, y, w, h);
		return;
	}
	const double deg = M_PI / 180.0;
	// Keeps Cairo from joining an earlier current point to the first arc; the straight sides come
	// from the joins between arcs.
	cr->begin_new_sub_path ();
	cr->arc (x + w - r, y + r, r, -90 * deg, 0);
	cr->arc (x + w - r, y + h - r, r, 0, 90 * deg);
	cr->arc (x + r, y + h - r, r, 90 * deg, 180 * deg);
	cr->arc (x + r, y + r, r, 180 * deg, 270 * deg);
	cr->close_path ();
}

} // namespace VelmorCanvas
