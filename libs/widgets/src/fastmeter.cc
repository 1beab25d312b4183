/*
 * Draws a level bar with a peak marker, upright or lying, and repaints only the strip that
 * changed. Each call to set updates the level and the peak hold, converts both to pixels and marks
 * the affected strip dirty. A later render copies the lit part of a cached full bar over a cached
 * empty one and puts the marker on top. Both sides use pixels_for, so the damaged strip and the
 * drawing agree on positions.
 */
#include "widgets/fastmeter.h"

#include <algorithm>
#include <cmath>

using namespace Zedor2ezu;

namespace VelmorWidgets {

FastMeter::FastMeter (long hold_cnt, unsigned long width, Orientation o, int len,
                      int clr0, int clr1, int clr2, int clr3, int clr4, int clr5, int clr6, int clr7, int clr8, int clr9,
                      int bgc0, int bgc1, int bgh0, int bgh1,
                      float stp0, float stp1, float stp2, float stp3, int styleflags)
	: _orientation (o)
	, _girth (std::max (1ul, width))
	, _len (len > 0 ? len : 250)
	, _hold_cnt (hold_cnt)
	, _hold_state (0)
	, _current_level (0)
	, _current_peak (0)
	, _highlight (false)
	, _styleflags (styleflags)
	, _last_pixels (-1)
	, _last_peak_pixels (-1)
{
	// The colours come in pairs, a start and an end colour for each of the five zones.
	const int c[10] = { clr0, clr1, clr2, clr3, clr4, clr5, clr6, clr7, clr8, clr9 };
	for (int i = 0; i < 10; ++i) {
		_clr[i] = (uint32_t) c[i];
	}
	_bgc[0] = (uint32_t) bgc0;
	_bgc[1] = (uint32_t) bgc1;
	_bgh[0] = (uint32_t) bgh0;
	_bgh[1] = (uint32_t) bgh1;
	_stp[0] = stp0;
	_stp[1] = stp1;
	_stp[2] = stp2;
	_stp[3] = stp3;
	set_draw_background (false);
}

FastMeter::~FastMeter ()
{
}

void
FastMeter::flush_pattern_cache ()
{
	/* patterns are made per draw */
}

void
FastMeter::on_size_request (Gtk::Requisition* req)
{
	if (_orientation == Vertical) {
		req->width = (int) _girth;
		req->height = _len;
	} else {
		req->width = _len;
		req->height = (int) _girth;
	}
}

void
FastMeter::on_size_allocate (Gtk::Allocation& a)
{
	CairoWidget::on_size_allocate (a);
	// Old pixel positions mean nothing at a new size. pixels_for never returns -1, so the next
	// changed level is sure to pass the pixel test in set.
	_last_pixels = -1;
}

int
FastMeter::pixels_for (float d) const
{
	// The two pixels are the frame, one at each end. A height of 102 leaves 100, so 0.5 becomes
	// 50; a widget too small for the frame gives 0.
	const int len = std::max (0, ((_orientation == Vertical) ? get_height () : get_width ()) - 2);
	return (int) std::floor (std::max (0.f, std::min (1.f, d)) * len);
}

uint32_t
FastMeter::color_at (float d) const
{
	/* stops are on a 0..115 scale; the zones are below stp0, stp0..stp1,
	 * stp1..stp2, stp2..stp3, above stp3 */
	const float v = d * 115.f;
	// The stops must ascend, as the search ends at the first one not reached. With stops 60 and 80
	// first, a level of 0.6 becomes 69, which is zone 1 and takes _clr[2].
	int zone = 0;
	while (zone < 4 && v >= _stp[zone]) {
		++zone;
	}
	return _clr[zone * 2];
}

void
FastMeter::set (float level, float peak)
{
	level = std::max (0.f, std::min (1.f, level));
	float old_level = _current_level;
	float old_peak = _current_peak;

	// A negative peak means that the caller has none, and the level stands in for it.
	if (peak < 0) {
		peak = level;
	}
	/* hold: the peak marker stays _hold_cnt updates before falling */
	if (peak >= _current_peak) {
		_current_peak = peak;
		_hold_state = _hold_cnt;
	} else if (_hold_state > 0) {
		// With a hold count of 3, a peak of 0.8 followed by lower values stays for three updates
		// and falls on the fourth. An equal peak starts the count afresh.
		--_hold_state;
	} else {
		_current_peak = std::max (peak, level);
	}
	_current_level = level;

	// This return comes after the hold counter has moved, so a steady level still lets the hold
	// run out.
	if (old_level == _current_level && old_peak == _current_peak) {
		return;
	}
	const int px = pixels_for (_current_level);
	const int pk = pixels_for (_current_peak);
	if (px == _last_pixels && pk == _last_peak_pixels) {
		return;
	}
	// The new values are already stored and will show in the first draw; the pixel positions stay
	// untouched because nothing was queued.
	if (!get_realized ()) {
		return;
	}
	/* damage only the part between the old and the new extent */
	const int w = get_width ();
	const int h = get_height ();
	// Both ends are distances from the bar's low end, and an unknown old extent counts as 0.
	const int lo = std::min ({ px, _last_pixels < 0 ? 0 : _last_pixels, pk, _last_peak_pixels < 0 ? 0 : _last_peak_pixels });
	const int hi = std::max ({ px, _last_pixels, pk, _last_peak_pixels }) + 4;
	cairo_rectangle_t r;
	if (_orientation == Vertical) {
		r.x = 0;
		r.width = w;
		// Levels grow upwards but y grows downwards, so the top edge comes from hi. With h 102, a
		// level going from 40 to 50 and a peak resting at 60, lo is 40 and hi 64, giving y 37 and
		// height 26.
		r.y = std::max (0, h - 1 - hi);
		r.height = std::min (h, hi - lo + 2);
	} else {
		r.y = 0;
		r.height = h;
		// Starts two pixels early because the marker is drawn from just before its peak position.
		r.x = std::max (0, lo - 2);
		r.width = std::min (w, hi - lo + 4);
	}
	_last_pixels = px;
	_last_peak_pixels = pk;
	set_dirty (&r);
}

void
FastMeter::clear ()
{
	_current_level = 0;
	_current_peak = 0;
	_hold_state = 0;
	_last_pixels = -1;
	set_dirty ();
}

void
FastMeter::set_hold_count (long n)
{
	// A count of zero also hides the marker, since render draws it only for a positive count.
	_hold_cnt = std::max (0l, n);
	_hold_state = 0;
}

void
FastMeter::set_highlight (bool yn)
{
	if (yn == _highlight) {
		return;
	}
	_highlight = yn;
	set_dirty ();
}

void
FastMeter::draw_layer (Cairo::RefPtr<Cairo::Context> const& cr, bool lit) const
{
	const double w = get_width ();
	const double h = get_height ();
	const bool vert = _orientation == Vertical;
	const double len = (vert ? h : w) - 2;
	const double girth = (vert ? w : h) - 2;

	/* frame and background */
	cr->rectangle (0, 0, w, h);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	{
		// The gradient runs from the low end to the high end in both orientations, so offset 0 is
		// always the quiet end.
		Cairo::RefPtr<Cairo::LinearGradient> g = vert ? Cairo::LinearGradient::create (0, h - 1, 0, 1)
		                                               : Cairo::LinearGradient::create (1, 0, w - 1, 0);
		uint32_t const* bg = _highlight ? _bgh : _bgc;
		double r, gr, b, a;
		color_to_rgba (bg[0], r, gr, b, a);
		g->add_color_stop_rgba (0, r, gr, b, a);
		color_to_rgba (bg[1], r, gr, b, a);
		g->add_color_stop_rgba (1, r, gr, b, a);
		cr->rectangle (1, 1, w - 2, h - 2);
		cr->set_source (g);
		cr->fill ();
	}
	if (len <= 0 || girth <= 0) {
		return;
	}

	/* the bar, in colour zones */
	const int px = lit ? (int) len : 0;
	Cairo::RefPtr<Cairo::LinearGradient> g = vert ? Cairo::LinearGradient::create (0, h - 1, 0, 1)
	                                               : Cairo::LinearGradient::create (1, 0, w - 1, 0);
	float prev = 0;
	for (int zone = 0; zone < 5; ++zone) {
		const float end = zone < 4 ? std::min (1.f, _stp[zone] / 115.f) : 1.f;
		double r, gr, b, a;
		color_to_rgba (_clr[zone * 2], r, gr, b, a);
		g->add_color_stop_rgba (prev, r, gr, b, a);
		color_to_rgba (_clr[zone * 2 + 1], r, gr, b, a);
		// Ending a hair before the next zone begins gives a sharp edge: a stop at 57.5 ends its
		// zone at 0.4999 and the next starts at 0.5. The max keeps offsets from running backwards
		// when a zone is empty.
		g->add_color_stop_rgba (std::max (prev, end - 0.0001f), r, gr, b, a);
		prev = end;
	}
	cr->set_source (g);
	if (vert) {
		cr->rectangle (1, h - 1 - px, girth, px);
	} else {
		cr->rectangle (1, 1, px, girth);
	}
	cr->fill ();

	/* segments / LED gaps */
	if (_styleflags & 2) {
		// Darkens every third pixel line. This goes into both layers, so the gaps stay in place as
		// the bar moves.
		cr->set_source_rgba (0, 0, 0, 0.5);
		for (int i = 3; i < (int) len; i += 3) {
			if (vert) {
				cr->rectangle (1, h - 1 - i, girth, 1);
			} else {
				cr->rectangle (1 + i, 1, 1, girth);
			}
		}
		cr->fill ();
	}

}

void
FastMeter::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const int w = get_width ();
	const int h = get_height ();
	const bool vert = _orientation == Vertical;
	/* the empty and the fully lit bar are drawn once per size and look, in
	 * surfaces like the target (server side on X); a redraw only copies
	 * the lit part over the empty one */
	if (!_empty_layer || _layer_w != w || _layer_h != h || _layer_highlight != _highlight) {
		for (int lit = 0; lit < 2; ++lit) {
			// The size is kept at one pixel or more, even when the widget has no area.
			Cairo::RefPtr<Cairo::Surface> s = Cairo::Surface::create (cr->get_target (), Cairo::CONTENT_COLOR_ALPHA, std::max (1, w), std::max (1, h));
			Cairo::RefPtr<Cairo::Context> lc = Cairo::Context::create (s);
			draw_layer (lc, lit);
			(lit ? _lit_layer : _empty_layer) = s;
		}
		_layer_w = w;
		_layer_h = h;
		_layer_highlight = _highlight;
	}
	// Covers the whole widget, which also wipes the previous bar and marker.
	cr->set_source (_empty_layer, 0, 0);
	cr->rectangle (0, 0, w, h);
	cr->fill ();
	const int px = pixels_for (_current_level);
	if (px > 0) {
		// The layer keeps its origin at 0, 0 and only the rectangle grows, so a colour belongs to
		// a position on the meter and does not stretch with the level.
		cr->set_source (_lit_layer, 0, 0);
		if (vert) {
			cr->rectangle (1, h - 1 - px, w - 2, px);
		} else {
			cr->rectangle (1, 1, px, h - 2);
		}
		cr->fill ();
	}

	/* peak marker */
	const double girth = (vert ? w : h) - 2;
	if (_current_peak > 0 && _hold_cnt > 0 && girth > 0) {
		const int pk = pixels_for (_current_peak);
		// The marker takes the colour of the zone the peak reached, even when the bar has dropped
		// to a lower one.
		set_source_rgba (cr, color_at (_current_peak));
		if (vert) {
			cr->rectangle (1, h - 1 - pk, girth, (_styleflags & 2) ? 2 : 1);
		} else {
			cr->rectangle (1 + std::max (0, pk - 2), 1, (_styleflags & 2) ? 2 : 1, girth);
		}
		cr->fill ();
	}
}

} // namespace VelmorWidgets
