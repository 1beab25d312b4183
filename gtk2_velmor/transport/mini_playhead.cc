#include "transport/mini_playhead.h"

void
draw_mini_playhead (Cairo::RefPtr<Cairo::Context> const& cr, int x, int height, uint32_t color)
{
	cr->set_line_width (1.0);
	cr->set_source_rgb (((color >> 24) & 0xff) / 255.0, ((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0);
	cr->move_to (x + .5, 0);
	cr->rel_line_to (0, height);
	cr->stroke ();
	/* the foot: a triangle 6 wide and 4 high, its base 3 above the bottom */
	cr->move_to (x + .5, height - 3);
	cr->rel_line_to (-3, 0);
	cr->rel_line_to (3, -4);
	cr->rel_line_to (3, 4);
	cr->close_path ();
	cr->fill ();
}
