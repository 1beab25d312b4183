/*
 * Draws a filled and outlined box, optionally with rounded corners or only some of its edges, and
 * serves as the base of Ruler, Note and Table. The stored _rect stays as given; rendering, hit
 * tests, bounds and size requests pass it through fix () first. New extents go through set (),
 * which marks the cached bounding box stale, while edge choice and corner radius count as visual
 * changes only. render () draws the box before its children, and a derived class can call
 * render_self () itself and draw its own content in between.
 */
#include "canvas/rectangle.h"

#include <algorithm>
#include <cmath>

#include "canvas/utils.h"

namespace VelmorCanvas {

Rectangle::Rectangle (Canvas* c)
	: Item (c), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _outline_what (ALL), _corner_radius (0)
{
}

Rectangle::Rectangle (Item* parent)
	: Item (parent), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _outline_what (ALL), _corner_radius (0)
{
}

Rectangle::Rectangle (Canvas* c, Rect const& r)
	: Item (c), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _rect (r), _outline_what (ALL), _corner_radius (0)
{
}

Rectangle::Rectangle (Item* parent, Rect const& r)
	: Item (parent), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _rect (r), _outline_what (ALL), _corner_radius (0)
{
	/* the parent already drew the (then empty) item; draw the real one */
	redraw ();
}

Rect
Rectangle::get_self_for_render () const
{
	return item_to_window (_rect.fix (), true);
}

void
Rectangle::render_self (Rect const& area, Cairo::RefPtr<Cairo::Context> cr, Rect self) const
{
	if (self.empty ()) {
		return;
	}
	/* Edges far outside the area are invisible: pull them in so that
	 * huge extents (COORD_MAX) stay within what cairo can draw. */
	const Rect gradient_self = self;
	// With an area of x 0 to 100, outline width 1 and no radius the margin is 3, so a right edge
	// at 1e6 moves to 103 and its line, now at 102.5, still falls outside the area.
	self = self.intersection (area.expand (_outline_width + _corner_radius + 2.0));
	if (self.empty ()) {
		return;
	}
	if (_fill && !_transparent) {
		bool have_path = true;
		if (_corner_radius > 0) {
			rounded_rectangle (cr, self.x0, self.y0, self.width (), self.height (), _corner_radius);
		} else {
			// A plain box can be cut to the area exactly; a rounded one can't, since its corners
			// would move to the cut edges.
			Rect draw = self.intersection (area);
			have_path = !draw.empty ();
			if (have_path) {
				cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
			}
		}
		if (have_path) {
			if (has_gradient ()) {
				// Uses the extents from before the cut above, so the gradient isn't squeezed into
				// the visible part.
				setup_gradient_context (cr, gradient_self.intersection (area.expand (1e5)));
			} else {
				setup_fill_context (cr);
			}
			cr->fill ();
		}
	}
	if (_outline && _outline_width > 0 && _outline_what != NOTHING) {
		setup_outline_context (cr);
		// Cairo centres a stroke on its path, so moving the path in by half the width keeps the
		// line inside the box: x0 10 and width 2 give a path at 11 that covers 10 to 12.
		const double h = _outline_width * 0.5;
		if (_corner_radius > 0 && _outline_what == ALL) {
			rounded_rectangle (cr, self.x0 + h, self.y0 + h, self.width () - _outline_width, self.height () - _outline_width, _corner_radius);
		} else if (_outline_what == ALL) {
			cr->rectangle (self.x0 + h, self.y0 + h, self.width () - _outline_width, self.height () - _outline_width);
		} else {
			if (_outline_what & LEFT) {
				cr->move_to (self.x0 + h, self.y0);
				cr->line_to (self.x0 + h, self.y1);
			}
			if (_outline_what & RIGHT) {
				cr->move_to (self.x1 - h, self.y0);
				cr->line_to (self.x1 - h, self.y1);
			}
			if (_outline_what & TOP) {
				cr->move_to (self.x0, self.y0 + h);
				cr->line_to (self.x1, self.y0 + h);
			}
			if (_outline_what & BOTTOM) {
				cr->move_to (self.x0, self.y1 - h);
				cr->line_to (self.x1, self.y1 - h);
			}
		}
		cr->stroke ();
	}
}

void
Rectangle::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	render_self (area, cr, get_self_for_render ());
	render_children (area, cr);
}

void
Rectangle::compute_bounding_box () const
{
	Rect r = _rect.fix ();
	/* half a pixel for rounding to whole pixels when drawn */
	_bounding_box = r.empty () ? Rect () : r.expand (0.5);
	_bounding_box_dirty = false;
}

bool
Rectangle::covers (Duple const& p) const
{
	return _rect.fix ().contains (p);
}

void
Rectangle::size_request (Distance& w, Distance& h) const
{
	Rect r = _rect.fix ();
	w = r.width ();
	h = r.height ();
}

void
Rectangle::set (Rect const& r)
{
	if (r == _rect) {
		return;
	}
	// begin_change () must run while _rect still holds the old extents, and end_change () after
	// the box is marked stale.
	begin_change ();
	_rect = r;
	set_bounding_box_dirty ();
	end_change ();
}

void
Rectangle::set_x0 (Coord v)
{
	// The opposite edge stays put, so the width changes. Setting x0 to 20 on a box from 0 to 10
	// stores 20 and 10 until x1 follows.
	Rect r = _rect;
	r.x0 = v;
	set (r);
}

void
Rectangle::set_y0 (Coord v)
{
	Rect r = _rect;
	r.y0 = v;
	set (r);
}

void
Rectangle::set_x1 (Coord v)
{
	Rect r = _rect;
	r.x1 = v;
	set (r);
}

void
Rectangle::set_y1 (Coord v)
{
	Rect r = _rect;
	r.y1 = v;
	set (r);
}

void
Rectangle::set_outline_what (What w)
{
	if (w == _outline_what) {
		return;
	}
	begin_visual_change ();
	_outline_what = w;
	end_visual_change ();
}

void
Rectangle::set_outline_what (int w)
{
	// The mask drops bits that name no edge, and the cast selects the other overload; without it
	// this method would call itself.
	set_outline_what ((What) (w & ALL));
}

void
Rectangle::set_corner_radius (double r)
{
	// Clamping before the comparison makes a repeated negative radius a no-op.
	r = std::max (0.0, r);
	if (r == _corner_radius) {
		return;
	}
	begin_visual_change ();
	_corner_radius = r;
	end_visual_change ();
}

void
Rectangle::_size_allocate (Rect const& r)
{
	if (layout_sensitive ()) {
		set (r);
	}
}

} // namespace VelmorCanvas
