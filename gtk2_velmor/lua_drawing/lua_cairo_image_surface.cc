/*
 * Makes a cairo image with a context of its own, throwing when the format or size is refused, and
 * lends the image to other contexts as a source.
 */
#include <stdexcept>

#include "lua_drawing/lua_cairo_image_surface.h"

using namespace LuaCairo;

namespace {
/* cairo's own bound on a side */
const int max_side = 32767;
} // namespace

ImageSurface::ImageSurface (int format, int width, int height)
{
	// The accepted formats run from 0 (ARGB32) to 4 (RGB16_565), so -1 and 5 both throw.
	if (format < CAIRO_FORMAT_ARGB32 || format > CAIRO_FORMAT_RGB16_565) {
		throw std::invalid_argument ("unknown image format");
	}
	if (width < 0 || height < 0 || width > max_side || height > max_side) {
		throw std::invalid_argument ("invalid image size");
	}
	_surface = Cairo::ImageSurface::create ((Cairo::Format) format, width, height);
	if (cairo_surface_status (_surface->cobj ()) != CAIRO_STATUS_SUCCESS) {
		throw std::invalid_argument ("the image cannot be made");
	}
	_context = Cairo::Context::create (_surface);
	_plain.reset (new Cairo::Context (_context->cobj (), false));
}

ImageSurface::~ImageSurface ()
{
	// Released in the reverse of the order they were made in, the image last.
	_plain.reset ();
	_context.clear ();
	_surface.clear ();
}

void
ImageSurface::set_as_source (Cairo::Context& cr, int x, int y)
{
	// Pending drawing has to reach the image before another context reads it.
	_surface->flush ();
	cr.set_source (_surface, x, y);
}

int
ImageSurface::get_stride () const
{
	return _surface->get_stride ();
}

int
ImageSurface::get_width () const
{
	return _surface->get_width ();
}

int
ImageSurface::get_height () const
{
	return _surface->get_height ();
}
