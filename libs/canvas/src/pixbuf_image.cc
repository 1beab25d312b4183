/*
 * Two items that show a raster picture at their own origin, followed by their children. Pixbuf
 * takes a ready picture through set, while Image lets put_image hand over pixels that wait in a
 * mutex-guarded Shared record until a GLib idle callback runs accept_data, which wraps them in a
 * Cairo surface. The Image and its queued callback own Shared jointly, so the callback can find
 * out that the item is gone. Both draw only the part of the picture that lies inside the area
 * asked for.
 */
#include <cstdlib>
#include <cstring>

#include <gdk/gdk.h>
#include <glib.h>

#include "canvas/image.h"
#include "canvas/pixbuf.h"

namespace VelmorCanvas {

/* ---------------------------------------------------------------- Pixbuf */

Pixbuf::Pixbuf (Canvas* c)
	: Item (c)
{
}

Pixbuf::Pixbuf (Item* parent)
	: Item (parent)
{
}

void
Pixbuf::set (Glib::RefPtr<Gdk::Pixbuf> pb)
{
	begin_change ();
	_pixbuf = pb;
	set_bounding_box_dirty ();
	end_change ();
}

void
Pixbuf::compute_bounding_box () const
{
	_bounding_box = _pixbuf ? Rect (0, 0, _pixbuf->get_width (), _pixbuf->get_height ()) : Rect ();
	_bounding_box_dirty = false;
}

void
Pixbuf::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_pixbuf) {
		Duple o = item_to_window (Duple (0, 0), true);
		cr->save ();
		gdk_cairo_set_source_pixbuf (cr->cobj (), _pixbuf->gobj (), o.x, o.y);
		Rect self = Rect (o.x, o.y, o.x + _pixbuf->get_width (), o.y + _pixbuf->get_height ()).intersection (area);
		if (!self.empty ()) {
			cr->rectangle (self.x0, self.y0, self.width (), self.height ());
			cr->fill ();
		}
		cr->restore ();
	}
	render_children (area, cr);
}

/* ---------------------------------------------------------------- Image */

Image::Data::~Data ()
{
	if (destroy && data) {
		destroy (data);
	}
}

static void
free_data (uint8_t* d)
{
	free (d);
}

Image::Image (Canvas* c, Cairo::Format f, int w, int h)
	: Item (c), _format (f), _width (w), _height (h), _shared (std::make_shared<Shared> ())
{
	_shared->image = this;
	_shared->idle_id = 0;
}

Image::Image (Item* parent, Cairo::Format f, int w, int h)
	: Item (parent), _format (f), _width (w), _height (h), _shared (std::make_shared<Shared> ())
{
	_shared->image = this;
	_shared->idle_id = 0;
}

Image::~Image ()
{
	// Removing the idle source runs drop_ref on its copy of the shared pointer; _shared still
	// holds the record, so the mutex locked here outlives that.
	std::lock_guard<std::mutex> lm (_shared->lock);
	_shared->image = nullptr;
	if (_shared->idle_id) {
		g_source_remove (_shared->idle_id);
		_shared->idle_id = 0;
	}
	_shared->pending.reset ();
}

std::shared_ptr<Image::Data>
Image::get_image (bool allocate_data) const
{
	const int stride = Cairo::ImageSurface::format_stride_for_width (_format, _width);
	uint8_t* d = nullptr;
	if (allocate_data) {
		// Zeroed memory, so an ARGB32 picture starts out transparent. A failed calloc leaves d
		// null, and accept_data ignores such data.
		d = static_cast<uint8_t*> (calloc ((size_t) stride * (size_t) _height, 1));
	}
	auto data = std::make_shared<Data> (d, _width, _height, stride, _format);
	if (d) {
		data->destroy = free_data;
	}
	return data;
}

void
Image::drop_ref (void* arg)
{
	delete static_cast<std::shared_ptr<Shared>*> (arg);
}

int
Image::idle_accept (void* arg)
{
	auto* sp = static_cast<std::shared_ptr<Shared>*> (arg);
	Image* img = nullptr;
	{
		std::lock_guard<std::mutex> lm ((*sp)->lock);
		(*sp)->idle_id = 0;
		img = (*sp)->image;
	}
	if (img) {
		img->accept_data ();
	}
	return FALSE;
}

void
Image::put_image (std::shared_ptr<Data> d)
{
	std::lock_guard<std::mutex> lm (_shared->lock);
	_shared->pending = d;
	// One queued callback serves any number of calls: of three pictures put before it runs, just
	// the third is shown.
	if (!_shared->idle_id) {
		auto* sp = new std::shared_ptr<Shared> (_shared);
		_shared->idle_id = g_idle_add_full (G_PRIORITY_DEFAULT_IDLE, &Image::idle_accept, sp, &Image::drop_ref);
	}
}

void
Image::accept_data ()
{
	std::shared_ptr<Data> d;
	{
		std::lock_guard<std::mutex> lm (_shared->lock);
		d.swap (_shared->pending);
	}
	if (!d || !d->data) {
		return;
	}
	begin_change ();
	_current = d;
	// The surface borrows the pixels without copying them, so _current must hold the Data for as
	// long as the surface is in use.
	_surface = Cairo::ImageSurface::create (d->data, d->format, d->width, d->height, d->stride);
	set_bounding_box_dirty ();
	end_change ();
}

void
Image::compute_bounding_box () const
{
	_bounding_box = _surface ? Rect (0, 0, _surface->get_width (), _surface->get_height ()) : Rect ();
	_bounding_box_dirty = false;
}

void
Image::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_surface) {
		Duple o = item_to_window (Duple (0, 0), true);
		Rect self = Rect (o.x, o.y, o.x + _surface->get_width (), o.y + _surface->get_height ()).intersection (area);
		if (!self.empty ()) {
			cr->save ();
			cr->set_source (_surface, o.x, o.y);
			cr->rectangle (self.x0, self.y0, self.width (), self.height ());
			cr->fill ();
			cr->restore ();
		}
	}
	render_children (area, cr);
}

} // namespace VelmorCanvas
