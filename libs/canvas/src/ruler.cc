/*
 * Draws a time or position scale on top of a Rectangle: tick marks from a Metric, their labels,
 * and an optional divider band along the bottom. Two cached stages feed render (): refresh_marks
 * () asks the metric for marks, and choose_labels () decides which labels fit. Setters only raise
 * _need_marks or _need_labels inside a visual change, and the work happens at the next render. New
 * marks also force a new label choice, so the stages must run in that order.
 */
#include "canvas/ruler.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

#include "canvas/canvas.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

Ruler::Ruler (Canvas* c, Metric const* m)
	: Rectangle (c), _metric (m), _lower (0), _upper (0), _have_second_font (false)
	, _divide_height (-1), _divider_top (0), _divider_bottom (0), _need_marks (true), _need_labels (true)
{
}

Ruler::Ruler (Canvas* c, Metric const* m, Rect const& r)
	: Rectangle (c, r), _metric (m), _lower (0), _upper (0), _have_second_font (false)
	, _divide_height (-1), _divider_top (0), _divider_bottom (0), _need_marks (true), _need_labels (true)
{
}

Ruler::Ruler (Item* parent, Metric const* m)
	: Rectangle (parent), _metric (m), _lower (0), _upper (0), _have_second_font (false)
	, _divide_height (-1), _divider_top (0), _divider_bottom (0), _need_marks (true), _need_labels (true)
{
}

Ruler::Ruler (Item* parent, Metric const* m, Rect const& r)
	: Rectangle (parent, r), _metric (m), _lower (0), _upper (0), _have_second_font (false)
	, _divide_height (-1), _divider_top (0), _divider_bottom (0), _need_marks (true), _need_labels (true)
{
}

void
Ruler::set_range (double lower, double upper)
{
	if (lower == _lower && upper == _upper) {
		return;
	}
	begin_visual_change ();
	_lower = lower;
	_upper = upper;
	_need_marks = true;
	end_visual_change ();
}

void
Ruler::set_metric (Metric const* m)
{
	begin_visual_change ();
	// The pointer is kept as passed and read by later renders, so the metric must stay alive for
	// as long as it is set here.
	_metric = m;
	_need_marks = true;
	end_visual_change ();
}

void
Ruler::set_font_description (Pango::FontDescription const& fd)
{
	begin_visual_change ();
	_font = fd;
	_need_labels = true;
	end_visual_change ();
}

void
Ruler::set_second_font_description (Pango::FontDescription const& fd)
{
	begin_visual_change ();
	_second_font = fd;
	_have_second_font = true;
	_need_labels = true;
	end_visual_change ();
}

void
Ruler::set_divide_height (double h)
{
	begin_visual_change ();
	// A negative height, the initial state, means no divider and leaves the full height to the
	// marks.
	_divide_height = h;
	end_visual_change ();
}

void
Ruler::set_divide_colors (Color top, Color bottom)
{
	begin_visual_change ();
	_divider_top = top;
	_divider_bottom = bottom;
	end_visual_change ();
}

void
Ruler::refresh_marks () const
{
	if (!_need_marks) {
		return;
	}
	_marks.clear ();
	// An empty or reversed range, or no metric, leaves the list empty but still counts as
	// refreshed.
	if (_metric && _upper > _lower) {
		_metric->get_marks (_marks, (int64_t) std::llround (_lower), (int64_t) std::llround (_upper), 50);
	}
	_need_marks = false;
	_need_labels = true;
}

void
Ruler::choose_labels (Glib::RefPtr<Pango::Layout> const& layout, double x0) const
{
	_label_shown.assign (_marks.size (), 0);
	_label_extents.clear ();
	if (!layout || !_metric || _metric->units_per_pixel <= 0) {
		return;
	}
	const double gap = 8;
	std::vector<std::pair<double, double>> taken;
	auto free_at = [&taken, gap] (double l, double r) {
		for (auto const& t : taken) {
			// Two labels need 8 pixels between them. With 100 to 130 taken, a label starting at
			// 135 is refused, as 135 < 138, and one starting at 138 fits.
			if (l < t.second + gap && r + gap > t.first) {
				return false;
			}
		}
		return true;
	};
	/* majors first, then the others where there is still room */
	for (int pass = 0; pass < 2; ++pass) {
		for (size_t i = 0; i < _marks.size (); ++i) {
			Mark const& m (_marks[i]);
			// Pass 0 skips whatever isn't Major and pass 1 skips the Majors, so each labelled mark
			// is tried once.
			if (m.label.empty () || (pass == 0) != (m.style == Mark::Major)) {
				continue;
			}
			// render () uses the same formula, so the extents tested here match the text drawn
			// there. The added 0.5 centres a one pixel line on a pixel column.
			const double x = std::floor (x0 + (m.position - _lower) / _metric->units_per_pixel) + 0.5;
			layout->set_font_description ((m.style != Mark::Major && _have_second_font) ? _second_font : _font);
			layout->set_text (m.label);
			int lw, lh;
			layout->get_pixel_size (lw, lh);
			const double l = x + 2.5;
			const double r = l + lw;
			if (free_at (l, r)) {
				taken.push_back (std::make_pair (l, r));
				_label_shown[i] = 1;
			}
		}
	}
	std::sort (taken.begin (), taken.end ());
	_label_extents = taken;
}

std::vector<Ruler::Mark> const&
Ruler::marks () const
{
	refresh_marks ();
	// This refers to the cache itself, whose contents are replaced by the first refresh after a
	// new range or metric.
	return _marks;
}

void
Ruler::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	Rect self = get_self_for_render ();
	render_self (area, cr, self);
	if (!_metric || self.empty () || _metric->units_per_pixel <= 0) {
		render_children (area, cr);
		return;
	}
	refresh_marks ();

	Rect draw = self.intersection (area);
	if (draw.empty ()) {
		return;
	}
	cr->save ();
	cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
	cr->clip ();

	double bottom = self.y1;
	if (_divide_height >= 0) {
		// With y1 at 40 and a divide height of 10, marks stand on 30, the top colour fills row 30
		// and the bottom colour the 9 rows from 31.
		bottom = self.y1 - _divide_height;
		set_source_rgba (cr, _divider_top);
		cr->rectangle (draw.x0, bottom, draw.width (), 1);
		cr->fill ();
		set_source_rgba (cr, _divider_bottom);
		cr->rectangle (draw.x0, bottom + 1, draw.width (), std::max (0.0, _divide_height - 1));
		cr->fill ();
	}

	Glib::RefPtr<Pango::Layout> layout;
	if (_canvas) {
		layout = Pango::Layout::create (_canvas->get_pango_context ());
	}
	const double height = bottom - self.y0;
	set_source_rgba (cr, _outline_color);
	cr->set_line_width (1.0);
	// The size test keeps _label_shown[mi] below within bounds.
	if (_need_labels || _label_shown.size () != _marks.size ()) {
		choose_labels (layout, self.x0);
		_need_labels = false;
	}

	for (size_t mi = 0; mi < _marks.size (); ++mi) {
		Mark const& m (_marks[mi]);
		const double x = std::floor (self.x0 + (m.position - _lower) / _metric->units_per_pixel) + 0.5;
		// Labels run to the right of their mark, so a mark up to 200 pixels left of the drawn area
		// is still handled.
		if (x < draw.x0 - 200 || x > draw.x1 + 1) {
			continue;
		}
		double len;
		switch (m.style) {
		case Mark::Major:
			len = height;
			break;
		case Mark::Minor:
			len = height * 0.5;
			break;
		default:
			len = height * 0.25;
			break;
		}
		set_source_rgba (cr, _outline_color);
		cr->move_to (x, bottom);
		cr->line_to (x, bottom - len);
		cr->stroke ();
		if (!m.label.empty () && layout && _label_shown[mi]) {
			layout->set_font_description ((m.style != Mark::Major && _have_second_font) ? _second_font : _font);
			layout->set_text (m.label);
			int lw, lh;
			layout->get_pixel_size (lw, lh);
			// A label on a shorter mark sits above its tip but not above the ruler: bottom 30,
			// length 15 and text height 10 give y 5. Majors are moved to the top edge just below.
			cr->move_to (x + 2.5, std::max (self.y0, bottom - len + (m.style == Mark::Major ? 0 : -lh)));
			if (m.style == Mark::Major) {
				cr->move_to (x + 2.5, self.y0);
			}
			layout->show_in_cairo_context (cr);
		}
	}
	cr->restore ();
	render_children (area, cr);
}

} // namespace VelmorCanvas
