/*
 * Swaps the image under the playhead: background paints the view that logscale and rectified pick,
 * while the size, the playhead and the clicks stay with the base classes, which work on the linear
 * image.
 */
#include "export/cimg_wave_area.h"

CimgWaveArea::CimgWaveArea (Cairo::RefPtr<Cairo::ImageSurface> linear, Cairo::RefPtr<Cairo::ImageSurface> log, Cairo::RefPtr<Cairo::ImageSurface> rect,
                            Cairo::RefPtr<Cairo::ImageSurface> rect_log, float range_start, float range_width)
	: CimgPlayheadArea (linear, false, range_start, range_width)
	, logscale (false)
	, rectified (false)
	, _log (log)
	, _rect (rect)
	, _rect_log (rect_log)
{
}

Cairo::RefPtr<Cairo::ImageSurface>
CimgWaveArea::shown () const
{
	if (logscale && rectified) {
		return _rect_log;
	}
	if (logscale) {
		return _log;
	}
	if (rectified) {
		return _rect;
	}
	return _surface;
}

void
CimgWaveArea::background (cairo_t* cr, cairo_rectangle_t*)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = shown ();
	if (!s) {
		// Without an image for the picked view nothing is painted here; the overlay is still
		// drawn.
		return;
	}
	cairo_set_source_surface (cr, s->cobj (), 0, 0);
	cairo_set_operator (cr, CAIRO_OPERATOR_SOURCE);
	cairo_paint (cr);
	cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
}
