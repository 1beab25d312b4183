/* A pixbuf drawn at the item's origin. */
#pragma once

#include <gdkmm/pixbuf.h>

#include "canvas/item.h"

namespace VelmorCanvas {

/* An image drawn at the item's place, at its own size. */
class Pixbuf : public Item
{
public:
	explicit Pixbuf (Canvas*);
	explicit Pixbuf (Item* parent);

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;

	void set (Glib::RefPtr<Gdk::Pixbuf>);
	Glib::RefPtr<Gdk::Pixbuf> pixbuf () const { return _pixbuf; }

private:
	Glib::RefPtr<Gdk::Pixbuf> _pixbuf;
};

} // namespace VelmorCanvas
