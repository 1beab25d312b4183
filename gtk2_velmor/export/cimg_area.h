#pragma once

/* An image shown as it was prepared: the widget asks for the image's size
 * and a redraw only copies its pixels. */

#include <cairomm/surface.h>

#include "widgets/cairo_widget.h"

// The report's fixed images (peaks, histogram, loudness, legends); managed by
// its page, it shares the surface with the report.
class CimgArea : public CairoWidget
{
public:
	explicit CimgArea (Cairo::RefPtr<Cairo::ImageSurface>);

	Cairo::RefPtr<Cairo::ImageSurface> surface () const { return _surface; }

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	// paints the image (the derived areas may pick another); overlay draws over it
	virtual void background (cairo_t*, cairo_rectangle_t*);
	virtual void overlay (cairo_t*, cairo_rectangle_t*) {}

	Cairo::RefPtr<Cairo::ImageSurface> _surface;
};
