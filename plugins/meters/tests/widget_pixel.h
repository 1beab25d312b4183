// Reading back what a toolkit widget draws.
#pragma once

#include "toolkit/nelkit.h"

#include <cairo.h>

#include <cstdint>

// The pixel at (x, y) of one expose of the whole of widget w into a fresh
// width x height ARGB32 picture (premultiplied, as cairo keeps it).
inline uint32_t exposed_pixel(nelkit_widget* w, int width, int height, int x, int y)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
	cairo_t* cr = cairo_create(s);
	const nelkit_rect all{0, 0, (double)width, (double)height};
	w->expose(w, cr, &all);
	cairo_destroy(cr);
	cairo_surface_flush(s);
	const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
	const uint32_t p = *(const uint32_t*)(row + 4 * x);
	cairo_surface_destroy(s);
	return p;
}
