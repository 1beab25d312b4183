/*
 * Keeps four canvas lines in step as one crosshair. set_position rewrites both ends of the lines
 * from the stored extents and line width, while set_extents also stretches the lines at once,
 * without waiting for the next move.
 */
#include "canvas/item.h"

#include "editing/editor/cross_cursor.h"

using VelmorCanvas::Duple;

CrossCursor::CrossCursor (VelmorCanvas::Item* parent)
	: _vertical_a (parent)
	, _vertical_b (parent)
	, _horizontal_a (parent)
	, _horizontal_b (parent)
{
	// The lines lie right under the pointer, so they would otherwise catch the events meant for
	// the items being edited.
	for (VelmorCanvas::Line* l : { &_vertical_a, &_vertical_b, &_horizontal_a, &_horizontal_b }) {
		l->set_ignore_events (true);
	}
}

void
CrossCursor::set_extents (double x, double y)
{
	_x_extent = x;
	_y_extent = y;
	for (VelmorCanvas::Line* l : { &_vertical_a, &_vertical_b }) {
		l->set_y1 (l->y0 () + y);
	}
	for (VelmorCanvas::Line* l : { &_horizontal_a, &_horizontal_b }) {
		l->set_x1 (l->x0 () + x);
	}
}

void
CrossCursor::set_position (Duple const& p)
{
	_vertical_a.set (Duple (p.x, 0), Duple (p.x, _y_extent));
	// At point (100, 40) with line width 1 the vertical pair stands at x 100 and 101, and the
	// horizontal pair at y 40 and 41.
	_vertical_b.set (Duple (p.x + _line_width, 0), Duple (p.x + _line_width, _y_extent));
	_horizontal_a.set (Duple (0, p.y), Duple (_x_extent, p.y));
	_horizontal_b.set (Duple (0, p.y + _line_width), Duple (_x_extent, p.y + _line_width));
}

void
CrossCursor::set_outline_color (uint32_t c)
{
	for (VelmorCanvas::Line* l : { &_vertical_a, &_vertical_b, &_horizontal_a, &_horizontal_b }) {
		l->set_outline_color (c);
	}
}

void
CrossCursor::set_line_width (double w)
{
	_line_width = w;
}

void
CrossCursor::show ()
{
	for (VelmorCanvas::Line* l : { &_vertical_a, &_vertical_b, &_horizontal_a, &_horizontal_b }) {
		l->show ();
	}
}

void
CrossCursor::hide ()
{
	for (VelmorCanvas::Line* l : { &_vertical_a, &_vertical_b, &_horizontal_a, &_horizontal_b }) {
		l->hide ();
	}
}
