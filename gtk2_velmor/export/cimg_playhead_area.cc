/*
 * Turns a fraction of the audition range into an image column and back: set_playhead marks the
 * columns to redraw, overlay draws the line at that column, and a click inverts the same sum to
 * give seek_signal its fraction.
 */
#include "export/cimg_playhead_area.h"

#include <cmath>

CimgPlayheadArea::CimgPlayheadArea (Cairo::RefPtr<Cairo::ImageSurface> s, bool highlight, float range_start, float range_width)
	: CimgArea (s)
	, _playhead (-1.f)
	, _range_start (range_start)
	, _range_width (range_width)
	, _highlight (highlight)
{
	add_events (Gdk::BUTTON_PRESS_MASK);
}

void
CimgPlayheadArea::set_playhead (float p)
{
	// Compared in whole pixels, so a move within one column costs no redraw. The old value is kept
	// then, and small steps add up until a column is crossed: with a width of 400, 0.500 and 0.501
	// both round to 200.
	if (rint (_playhead * _range_width) == rint (p * _range_width)) {
		return;
	}
	int const h = _surface ? _surface->get_height () : get_height ();
	if (_playhead == -1.f || p == -1.f) {
		_playhead = p;
		set_dirty ();
		return;
	}
	for (float at : { _playhead, p }) {
		if (at >= 0.f && at <= 1.f) {
			cairo_rectangle_t r;
			r.x = at * _range_width + _range_start - 1;
			r.y = 0;
			r.width = 3;
			r.height = h;
			set_dirty (&r);
		}
	}
	_playhead = p;
}

void
CimgPlayheadArea::overlay (cairo_t* cr, cairo_rectangle_t*)
{
	if (!(_playhead > 0.f && _playhead < 1.f) || _range_width <= 0.f) {
		return;
	}
	double const h = _surface ? _surface->get_height () : get_height ();
	if (_highlight) {
		cairo_rectangle (cr, _range_start, 0, _range_width, h);
		cairo_set_source_rgba (cr, 0.4, 0.4, 0.6, 0.4);
		cairo_fill (cr);
	}
	double const x = _playhead * _range_width + _range_start;
	cairo_set_line_width (cr, 1.5);
	cairo_set_source_rgba (cr, 1, 0, 0, 1);
	cairo_move_to (cr, x, 0);
	cairo_line_to (cr, x, h);
	cairo_stroke (cr);
}

bool
CimgPlayheadArea::on_button_press_event (GdkEventButton* ev)
{
	CimgArea::on_button_press_event (ev);
	if (ev->button == 1 && _range_width > 0.f && ev->x >= _range_start && ev->x <= _range_start + _range_width) {
		seek_signal ((float) ((ev->x - _range_start) / _range_width)); /* EMIT SIGNAL */
	}
	return true;
}
