#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/child_index.h"
#include "canvas/lollipop.h"
#include "canvas/lollipop_group.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

namespace {

/* more head pictures than this and the cache starts again: a lane's
 * colours and heights give a few hundred at most */
const size_t max_heads = 4096;
/* heads larger than this are not worth a picture each */
const double max_head_radius = 24.0;
/* a group of this many children or more stamps its heads into a layer of
 * their own in memory, without the target's work per head, and draws the
 * layer at once; it does so however few heads a part of it drawn holds:
 * the layer's blending rounds otherwise than stamping the heads one by one,
 * and a part of the lane drawn again (an expose) must show the pixels the
 * whole lane drawn shows there */
const size_t layer_from = 32;

void
set_rgba (cairo_t* c, Color col)
{
	double r, g, b, a;
	color_to_rgba (col, r, g, b, a);
	cairo_set_source_rgba (c, r, g, b, a);
}

} // namespace

LollipopGroup::LollipopGroup (Item* parent)
	: Container (parent)
	, _heads_type (CAIRO_SURFACE_TYPE_IMAGE)
	, _layer (nullptr)
	, _layer_pixels (nullptr)
	, _layer_width (0)
	, _layer_height (0)
{
}

LollipopGroup::~LollipopGroup ()
{
	drop_layer ();
	drop_heads ();
}

void
LollipopGroup::drop_heads () const
{
	for (auto& h : _heads) {
		pixman_image_unref (h.second.pixels);
		if (h.second.surface && h.second.surface != h.second.image) {
			cairo_surface_destroy (h.second.surface);
		}
		cairo_surface_destroy (h.second.image);
	}
	_heads.clear ();
}

LollipopGroup::Head&
LollipopGroup::head (cairo_t* cr, HeadKey const& key) const
{
	auto i = _heads.find (key);
	if (i != _heads.end ()) {
		return i->second;
	}
	const Color fill = std::get<0> (key);
	const Color outline = std::get<1> (key);
	const double width = std::get<2> (key);
	const double radius = std::get<3> (key);
	/* the circle with its stroke, a pixel to spare each side and room for
	 * the centre's place within its pixel */
	const int half = (int) std::ceil (radius + width * 0.5) + 2;
	const int size = 2 * half + 1;
	const double cx = half + std::get<4> (key);
	const double cy = half + std::get<5> (key);
	/* drawn in memory, then kept where the target is */
	cairo_surface_t* img = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, size, size);
	cairo_t* c = cairo_create (img);
	/* as Lollipop draws its head */
	cairo_arc (c, cx, cy, radius, 0, 2 * M_PI);
	if (fill) {
		set_rgba (c, fill);
		cairo_fill_preserve (c);
	}
	set_rgba (c, outline);
	cairo_set_line_width (c, width);
	cairo_stroke (c);
	cairo_destroy (c);
	cairo_surface_flush (img);

	Head h { img, img, nullptr, size };
	/* cairo's ARGB32 is pixman's premultiplied a8r8g8b8 */
	h.pixels = pixman_image_create_bits (PIXMAN_a8r8g8b8, size, size, reinterpret_cast<uint32_t*> (cairo_image_surface_get_data (img)),
	                                     cairo_image_surface_get_stride (img));
	if (cairo_surface_get_type (cairo_get_target (cr)) != CAIRO_SURFACE_TYPE_IMAGE) {
		h.surface = nullptr;
	}
	return _heads.emplace (key, std::move (h)).first->second;
}

cairo_surface_t*
LollipopGroup::target_surface (cairo_t* cr, Head& h) const
{
	if (!h.surface) {
		/* kept where the target is (a window's server side) too */
		h.surface = cairo_surface_create_similar (cairo_get_target (cr), CAIRO_CONTENT_COLOR_ALPHA, h.size, h.size);
		cairo_t* t = cairo_create (h.surface);
		cairo_set_operator (t, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_surface (t, h.image, 0, 0);
		cairo_paint (t);
		cairo_destroy (t);
	}
	return h.surface;
}

void
LollipopGroup::drop_target_surfaces (cairo_surface_type_t type) const
{
	for (auto& h : _heads) {
		if (h.second.surface != h.second.image) {
			if (h.second.surface) {
				cairo_surface_destroy (h.second.surface);
			}
		}
		h.second.surface = (type == CAIRO_SURFACE_TYPE_IMAGE) ? h.second.image : nullptr;
	}
}

void
LollipopGroup::stamp_layer (cairo_t* cr, std::vector<Stamp> const& stamps) const
{
	/* the heads' pictures over each other in stacking order, then the lot
	 * over the target: the same picture as stamping them one by one (the
	 * blending is associative), with one drawing on the target */
	_placed.clear ();
	int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
	for (Stamp const& s : stamps) {
		Head const& h = head (cr, s.key);
		const int half = (h.size - 1) / 2;
		x0 = std::min (x0, s.x - half);
		y0 = std::min (y0, s.y - half);
		x1 = std::max (x1, s.x - half + h.size);
		y1 = std::max (y1, s.y - half + h.size);
		_placed.emplace_back (&h, &s);
	}
	/* no more than the target's clip needs */
	double cx0, cy0, cx1, cy1;
	cairo_clip_extents (cr, &cx0, &cy0, &cx1, &cy1);
	x0 = std::max (x0, (int) std::floor (cx0));
	y0 = std::max (y0, (int) std::floor (cy0));
	x1 = std::min (x1, (int) std::ceil (cx1));
	y1 = std::min (y1, (int) std::ceil (cy1));
	if (x1 <= x0 || y1 <= y0) {
		return;
	}
	const int w = x1 - x0;
	const int h = y1 - y0;
	if (!_layer || w > _layer_width || h > _layer_height) {
		/* made again only to grow: a lane drawn over and over reuses it */
		const int lw = std::max (w, _layer_width);
		const int lh = std::max (h, _layer_height);
		drop_layer ();
		cairo_surface_t* layer = cairo_image_surface_create (CAIRO_FORMAT_ARGB32, lw, lh);
		if (cairo_surface_status (layer) != CAIRO_STATUS_SUCCESS) {
			cairo_surface_destroy (layer);
			return;
		}
		_layer = layer;
		_layer_pixels = pixman_image_create_bits (PIXMAN_a8r8g8b8, lw, lh, reinterpret_cast<uint32_t*> (cairo_image_surface_get_data (_layer)),
		                                          cairo_image_surface_get_stride (_layer));
		_layer_width = lw;
		_layer_height = lh;
	}
	/* a target that keeps what it was given (a recording) keeps the last
	 * picture, not the one stamped next */
	cairo_surface_flush (_layer);
	/* what the last drawing stamped is cleared, as far as this one reaches */
	const pixman_color_t clear = { 0, 0, 0, 0 };
	const pixman_box32_t used = { 0, 0, w, h };
	pixman_image_fill_boxes (PIXMAN_OP_SRC, _layer_pixels, &clear, 1, &used);
	for (auto const& p : _placed) {
		const int half = (p.first->size - 1) / 2;
		pixman_image_composite32 (PIXMAN_OP_OVER, p.first->pixels, nullptr, _layer_pixels, 0, 0, 0, 0, p.second->x - half - x0, p.second->y - half - y0,
		                          p.first->size, p.first->size);
	}
	_placed.clear ();
	cairo_surface_mark_dirty_rectangle (_layer, 0, 0, w, h);
	cairo_set_source_surface (cr, _layer, x0, y0);
	cairo_rectangle (cr, x0, y0, w, h);
	cairo_fill (cr);
	/* the context lets go of the layer */
	cairo_set_source_rgba (cr, 0, 0, 0, 0);
}

void
LollipopGroup::drop_layer () const
{
	if (_layer_pixels) {
		pixman_image_unref (_layer_pixels);
		_layer_pixels = nullptr;
	}
	if (_layer) {
		cairo_surface_destroy (_layer);
		_layer = nullptr;
	}
	_layer_width = 0;
	_layer_height = 0;
}

void
LollipopGroup::render (Rect const& area, Cairo::RefPtr<Cairo::Context> context) const
{
	cairo_t* cr = context->cobj ();
	cairo_matrix_t m;
	cairo_get_matrix (cr, &m);
	const bool plain_matrix = m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0 && m.x0 == std::floor (m.x0) && m.y0 == std::floor (m.y0);
	if (render_alpha () < 1.0 || !plain_matrix) {
		/* a faded group draws through its own layer; a scaled context
		 * would blur the stamped heads */
		Container::render (area, context);
		return;
	}
	const cairo_surface_type_t type = cairo_surface_get_type (cairo_get_target (cr));
	/* never within a drawing: the heads found stay put till it ends */
	if (_heads.size () > max_heads) {
		drop_heads ();
	}
	if (type != _heads_type) {
		/* the pictures in memory serve every target; those kept where the
		 * target was are made again for this one as they are needed */
		drop_target_surfaces (type);
		_heads_type = type;
	}

	/* the lists of the last drawing, emptied (a lane's colours are few:
	 * past many the kinds start again) */
	if (_sticks.size () > 256) {
		_sticks.clear ();
	}
	for (auto& b : _sticks) {
		b.second.rects.clear ();
		b.second.last = 0;
	}
	_stamps.clear ();
	_others.clear ();
	auto& sticks = _sticks;
	auto& stamps = _stamps;
	auto& others = _others;
	size_t order = 0;
	/* the lollipops are children of this group: one offset to the window for all */
	const Duple origin = canvas_origin ().translate (-scroll_offset ());

	auto gather = [&] (Item const* child) {
		if (!child->visible ()) {
			return;
		}
		Lollipop const* l = dynamic_cast<Lollipop const*> (child);
		/* big heads (past the pictures' size) and patterned ones draw themselves */
		if (!l || !l->items ().empty () || (l->fill () && l->has_pattern ()) || l->radius () + l->outline_width () * 0.5 > max_head_radius) {
			others.push_back (child);
			return;
		}
		const double r = l->radius ();
		const double w = l->outline_width ();
		const Duple t = origin.translate (l->position ()).translate (l->top ());
		/* its bounding box, as the lollipop reckons it */
		const double margin = w * 0.5 + 0.5;
		const Rect box = Rect (t.x - r, t.y - r, t.x + r, std::max (t.y + r, t.y + l->length ())).expand (margin);
		if (box.intersection (area).empty ()) {
			return;
		}
		const bool odd = ((int) std::round (w)) % 2 == 1;
		const double sx = std::round (t.x) + (odd ? 0.5 : 0.0);
		/* the stick, from the head down: a stroke of a vertical line with
		 * flat ends covers just this rectangle */
		const double y0 = std::min (t.y + r, t.y + l->length ());
		const double y1 = std::max (t.y + r, t.y + l->length ());
		++order;
		if (y1 > y0 && w > 0) {
			Sticks& b = sticks[std::make_pair (l->outline_color (), w)];
			b.last = order;
			/* a stick on the line of the one before it of its colour, with
			 * the same foot (a lane's all stand on its bottom), joins it:
			 * where notes crowd a pixel the path stays a rectangle a line */
			if (!b.rects.empty () && b.rects.back ().x0 == sx - w * 0.5 && b.rects.back ().y1 == y1) {
				b.rects.back ().y0 = std::min (b.rects.back ().y0, y0);
			} else {
				b.rects.push_back (Rect (sx - w * 0.5, y0, sx + w * 0.5, y1));
			}
		}
		const double fx = std::floor (sx);
		const double fy = std::floor (t.y);
		const Color fill = (l->fill () && !l->transparent ()) ? l->fill_color () : 0;
		stamps.push_back (Stamp { HeadKey (fill, l->outline_color (), w, r, sx - fx, t.y - fy), (int) fx, (int) fy });
		if (_canvas) {
			++_canvas->items_rendered;
		}
	};
	/* a strip of the lane (the playhead's): only the lollipops that may
	 * reach it, in their stacking order */
	_index.for_each_to_draw (*this, area, origin, 16.0, gather);

	/* a colour at a time, the one of the highest lollipop last: the sticks
	 * of raised (selected) notes show over the others */
	std::vector<std::pair<const std::pair<Color, double>, Sticks> const*>& batches = _batches;
	batches.clear ();
	for (auto const& b : sticks) {
		if (!b.second.rects.empty ()) {
			batches.push_back (&b);
		}
	}
	std::sort (batches.begin (), batches.end (), [] (auto a, auto b) { return a->second.last < b->second.last; });
	for (auto const* b : batches) {
		for (Rect const& r : b->second.rects) {
			cairo_rectangle (cr, r.x0, r.y0, r.width (), r.height ());
		}
		set_rgba (cr, b->first.first);
		cairo_fill (cr);
	}
	if (items ().size () >= layer_from) {
		stamp_layer (cr, stamps);
	} else {
		for (Stamp const& s : stamps) {
			Head& h = head (cr, s.key);
			const int half = (h.size - 1) / 2;
			const double x = s.x - half;
			const double y = s.y - half;
			cairo_set_source_surface (cr, target_surface (cr, h), x, y);
			cairo_rectangle (cr, x, y, h.size, h.size);
			cairo_fill (cr);
		}
	}

	/* the rest, in their own order and way */
	for (Item const* child : others) {
		render_child (*child, area, context);
	}
}

} // namespace VelmorCanvas
