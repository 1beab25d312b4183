/*
 * Asks for the size of the prepared image, or for 1 by 1 pixel without one, and on a redraw clips
 * to the given rectangle, copies the image and lets overlay draw over it.
 */
#include "export/cimg_area.h"

CimgArea::CimgArea (Cairo::RefPtr<Cairo::ImageSurface> s)
	: _surface (s)
{
	set_size_request (s ? s->get_width () : 1, s ? s->get_height () : 1);
}

void
CimgArea::render (Cairo::RefPtr<Cairo::Context> const& ctx, cairo_rectangle_t* r)
{
	cairo_t* cr = ctx->cobj ();
	cairo_rectangle (cr, r->x, r->y, r->width, r->height);
	cairo_clip (cr);
	background (cr, r);
	overlay (cr, r);
}

void
CimgArea::background (cairo_t* cr, cairo_rectangle_t*)
{
	if (!_surface) {
		return;
	}
	cairo_set_source_surface (cr, _surface->cobj (), 0, 0);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_paint (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
}
