/*
 * Traces the pennant by relative steps, its sides 0.6 of mh high and its point 0.4, and keeps the
 * stroked path for the fill.
 */
#include "zedor2ezu/colors.h"

#include "transport/mini_mark_flag.h"

void
draw_mini_mark_flag (Cairo::RefPtr<Cairo::Context> const& cr, double x, double y, int d, int mh, uint32_t color)
{
	cr->move_to (x, y);
	cr->rel_line_to (-d, 0);
	cr->rel_line_to (0, .6 * mh);
	cr->rel_line_to (d, .4 * mh);
	cr->rel_line_to (d, -.4 * mh);
	cr->rel_line_to (0, -.6 * mh);
	cr->close_path ();
	Zedor2ezu::set_source_rgba (cr, color);
	cr->set_line_width (1.0);
	cr->stroke_preserve ();
	cr->fill ();
}
