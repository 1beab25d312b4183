/* A group of lollipops drawn together. */
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include <cairo.h>
#include <pixman.h>

#include "canvas/container.h"

namespace VelmorCanvas {

class Lollipop;

/* Holds lollipops (and any other items) as a Container does, and draws its
 * plain lollipops together: the sticks of one colour and width as one
 * path, then the heads in stacking order, each head stamped from a small
 * picture of it made once for its colours, size and place within a pixel.
 * A region of thousands of notes costs a few fills and a blit per note into
 * one layer (drawn onto the target at once) instead of a stroke, an arc, a
 * fill and a stroke per note; sticks that
 * share a pixel's line and their foot are one rectangle. Sticks lie under
 * every head, a colour at a time (that of the highest lollipop last); where lollipops do not overlap the picture is that of the
 * lollipops drawing themselves. Other children draw as usual after the
 * lollipops. */
class LollipopGroup : public Container
{
public:
	explicit LollipopGroup (Item* parent);
	~LollipopGroup () override;

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;

	/* the head pictures made and kept (for tests and benchmarks) */
	size_t n_head_pictures () const { return _heads.size (); }
	/* the size of the layer the heads are stamped into (0 by 0 before the first) */
	int layer_width () const { return _layer_width; }
	int layer_height () const { return _layer_height; }

private:
	/* fill colour (0 with no fill), outline colour, outline width,
	 * radius, the centre's offsets within its pixel */
	typedef std::tuple<Color, Color, double, double, double, double> HeadKey;

	struct Head {
		/* where the target is (a window's server side, or memory), made
		 * when first needed there */
		cairo_surface_t* surface;
		/* in memory, for stamping many heads into one layer */
		cairo_surface_t* image;
		pixman_image_t* pixels;
		int size;
	};

	struct Stamp {
		HeadKey key;
		int x;
		int y;
	};

	Head& head (cairo_t*, HeadKey const&) const;
	/* the head's picture where the target is */
	cairo_surface_t* target_surface (cairo_t*, Head&) const;
	/* the target's kind changed: only the pictures in memory stay */
	void drop_target_surfaces (cairo_surface_type_t) const;
	/* draws the heads through one layer in memory */
	void stamp_layer (cairo_t*, std::vector<Stamp> const&) const;
	void drop_heads () const;
	void drop_layer () const;

	mutable std::map<HeadKey, Head> _heads;
	mutable cairo_surface_type_t _heads_type;
	/* kept from one drawing to the next, made again only to grow */
	mutable cairo_surface_t* _layer;
	mutable pixman_image_t* _layer_pixels;
	mutable int _layer_width;
	mutable int _layer_height;
	mutable std::vector<std::pair<Head const*, Stamp const*>> _placed;
	/* per colour and width: the sticks' rectangles, and how high in the
	 * stack the last lollipop with them stands */
	struct Sticks {
		std::vector<Rect> rects;
		size_t last = 0;
	};
	/* what one drawing gathers, kept for the next so that a lane drawn
	 * over and over does not build its lists up again */
	mutable std::map<std::pair<Color, double>, Sticks> _sticks;
	mutable std::vector<std::pair<const std::pair<Color, double>, Sticks> const*> _batches;
	mutable std::vector<Stamp> _stamps;
	mutable std::vector<Item const*> _others;
};

} // namespace VelmorCanvas
