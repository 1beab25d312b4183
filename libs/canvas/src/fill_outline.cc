/*
 * Holds the fill and outline properties that items mix in, and turns them into cairo sources.
 * Setters report to the owning item: fill and colour changes as visual changes, outline width and
 * presence as geometry changes that also drop the cached extent. The setup methods just prepare
 * the context; the caller does the drawing.
 */
#include "canvas/fill.h"
#include "canvas/item.h"
#include "canvas/outline.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

Fill::Fill (Item& self)
	: _self (self)
	, _fill_color (0x000000ff)
	, _fill (true)
	, _transparent (false)
	, _vertical_gradient (false)
{
}

void
Fill::set_fill_color (Color c)
{
	if (c == _fill_color) {
		return;
	}
	_self.begin_visual_change ();
	_fill_color = c;
	// The low byte is alpha: 0xff000000 counts as transparent, 0xff000080 does not.
	_transparent = (c & 0xff) == 0;
	_self.end_visual_change ();
}

void
Fill::set_fill (bool yn)
{
	if (yn == _fill) {
		return;
	}
	_self.begin_visual_change ();
	_fill = yn;
	_self.end_visual_change ();
}

void
Fill::set_gradient (StopList const& stops, bool is_vertical)
{
	_self.begin_visual_change ();
	_stops = stops;
	_vertical_gradient = is_vertical;
	_self.end_visual_change ();
}

void
Fill::set_pattern (Cairo::RefPtr<Cairo::Pattern> p)
{
	_self.begin_visual_change ();
	_pattern = p;
	_self.end_visual_change ();
}

void
Fill::setup_fill_context (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	// A pattern takes precedence over the plain colour.
	if (_pattern) {
		cr->set_source (_pattern);
	} else {
		set_source_rgba (cr, _fill_color);
	}
}

void
Fill::setup_gradient_context (Cairo::RefPtr<Cairo::Context> const& cr, Rect const& self) const
{
	Cairo::RefPtr<Cairo::LinearGradient> g;
	// The gradient line spans the given rectangle, top to bottom or left to right; each stop pairs
	// an offset along it with a colour.
	if (_vertical_gradient) {
		g = Cairo::LinearGradient::create (self.x0, self.y0, self.x0, self.y1);
	} else {
		g = Cairo::LinearGradient::create (self.x0, self.y0, self.x1, self.y0);
	}
	for (auto const& s : _stops) {
		double r, gr, b, a;
		color_to_rgba (s.second, r, gr, b, a);
		g->add_color_stop_rgba (s.first, r, gr, b, a);
	}
	cr->set_source (g);
}

Outline::Outline (Item& self)
	: _self (self)
	, _outline_color (0x000000ff)
	, _outline_width (1.0)
	, _outline (true)
{
}

void
Outline::set_outline_color (Color c)
{
	if (c == _outline_color) {
		return;
	}
	_self.begin_visual_change ();
	_outline_color = c;
	_self.end_visual_change ();
}

void
Outline::set_outline_width (Distance w)
{
	if (w == _outline_width) {
		return;
	}
	// begin_change () must come before the assignment, because it may compute the old extent from
	// the old width. Marking the box dirty then makes the next query use the new one.
	_self.begin_change ();
	_outline_width = w;
	_self.set_bounding_box_dirty ();
	_self.end_change ();
}

void
Outline::set_outline (bool yn)
{
	if (yn == _outline) {
		return;
	}
	_self.begin_change ();
	_outline = yn;
	_self.set_bounding_box_dirty ();
	_self.end_change ();
}

void
Outline::setup_outline_context (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	set_source_rgba (cr, _outline_color);
	cr->set_line_width (_outline_width);
}

} // namespace VelmorCanvas
