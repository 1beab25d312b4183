#pragma once

/* An off-screen image a script draws into (Cairo.ImageSurface): the image,
 * a drawing context of its own for it, and the plain context object that
 * scripts are handed, which wraps the same cairo context without a
 * reference of its own. */

#include <memory>

#include <cairomm/context.h>
#include <cairomm/surface.h>

namespace LuaCairo {

// Made by a script through Cairo.ImageSurface and owned by the script's
// reference; the context it hands out is valid only as long as the surface.
class ImageSurface
{
public:
	/* format: a cairo image format; throws std::invalid_argument for a size
	 * or format cairo cannot make */
	ImageSurface (int format, int width, int height);
	~ImageSurface ();

	ImageSurface (ImageSurface const&) = delete;
	ImageSurface& operator= (ImageSurface const&) = delete;

	/* flushes what was drawn, then makes the image the source of `cr`, its
	 * top-left corner at (x, y) */
	void set_as_source (Cairo::Context& cr, int x, int y);
	Cairo::Context* context () { return _plain.get (); }
	int get_stride () const;
	int get_width () const;
	int get_height () const;

	Cairo::RefPtr<Cairo::ImageSurface> const& surface () const { return _surface; }

private:
	Cairo::RefPtr<Cairo::ImageSurface> _surface;
	Cairo::RefPtr<Cairo::Context> _context;
	std::unique_ptr<Cairo::Context> _plain;
};

} // namespace LuaCairo
