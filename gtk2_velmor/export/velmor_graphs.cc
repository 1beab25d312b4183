#include "export/velmor_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <pangomm/layout.h>

#include "audiographer/export_analysis.h"

#include "zedor2ezu/utils.h"

#include "config/ui_config.h"
#include "config/utils.h"
#include "transport/audio_clock.h"

namespace {

Pango::FontDescription
font_named (std::string const& name)
{
	return VELMOR_UI_UTILS::sanitized_font (name);
}

void
label_colour (Cairo::RefPtr<Cairo::Context> const& cr)
{
	cr->set_source_rgba (0.9, 0.9, 0.9, 1.0);
}

void
axis_colour (Cairo::RefPtr<Cairo::Context> const& cr)
{
	cr->set_source_rgba (0.7, 0.7, 0.7, 1.0);
}

void
grid_dash (Cairo::RefPtr<Cairo::Context> const& cr, double offset)
{
	std::vector<double> d;
	d.push_back (3.0);
	d.push_back (5.0);
	cr->set_dash (d, offset);
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->set_line_width (1.0);
}

/* the curve as one path: flat stretches add no points, and a long flat one ends in a step */
void
draw_curve (Cairo::RefPtr<Cairo::Context> const& cr, std::vector<float> const& v, size_t n, double x0, float vmin, bool strictly_above,
            std::function<double (float)> const& y_of, int run_k, double jump_j)
{
	size_t i = 0;
	for (; i < n && i < v.size (); ++i) {
		if (strictly_above ? v[i] > vmin : v[i] >= vmin) {
			break;
		}
	}
	if (i >= n || i >= v.size ()) {
		return;
	}
	double last_y = y_of (v[i]);
	cr->move_to (x0 + 0.5 + i, last_y);
	int skipped = 0;
	size_t const end = std::min (n, v.size ());
	for (++i; i < end; ++i) {
		double const y = y_of (v[i]);
		double const x = x0 + 0.5 + i;
		if (i + 1 == end || fabs (y - last_y) > 0.5) {
			if (skipped >= run_k && fabs (y - last_y) > jump_j) {
				cr->line_to (x - 1, last_y);
			}
			cr->line_to (x, y);
			last_y = y;
			skipped = 0;
		} else {
			++skipped;
		}
	}
}

} // namespace

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::plot_loudness (Glib::RefPtr<Pango::Context> pango, std::shared_ptr<VELMOR::ExportAnalysis> p, int height, int margin, int64_t sample_rate)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (pango);
	layout->set_font_description (uic.get_small_monospace_font ());

	int w888, h888, wT, hT, w89, h89;
	layout->set_text ("-888");
	layout->get_pixel_size (w888, h888);
	layout->set_text ("00:00:00.0");
	layout->get_pixel_size (wT, hT);
	layout->set_text ("-89");
	layout->get_pixel_size (w89, h89);

	int const n = p ? (int) p->column_count : 0;
	int const P = height >= 0 ? height : n / 3;
	/* a plot narrower than one time label has no divisions to draw */
	int const D = wT > 0 ? (int) (n / (1.75 * wT)) : 0;

	int top, bottom, left;
	double x0;
	if (margin <= 0) {
		top = hT;
		bottom = (int) (1.75 * hT);
		left = (int) (1.75 * w89);
		x0 = left;
	} else {
		top = 0;
		bottom = 0;
		left = margin;
		x0 = margin - 1;
	}
	int const width = std::max (1, left + n + top);
	int const image_height = std::max (1, top + P + bottom);

	Cairo::RefPtr<Cairo::ImageSurface> ls = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, width, image_height);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ls);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->paint ();

	if (margin > 0) {
		cr->set_operator (Cairo::OPERATOR_SOURCE);
		cr->rectangle (0, 0, left - 1, top + P);
		cr->set_source_rgba (0, 0, 0, 0);
		cr->fill ();
		cr->set_operator (Cairo::OPERATOR_OVER);
	} else {
		axis_colour (cr);
		cr->set_line_width (1.0);
		cr->move_to (x0 + 0.5, P + top + 0.5);
		cr->line_to (n + x0 + 0.5, P + top + 0.5);
		cr->stroke ();
		cr->move_to (x0 + 0.5, top + 0.5);
		cr->line_to (x0 + 0.5, P + top + 0.5);
		cr->stroke ();
	}

	/* the range of what there is to show */
	float vmax_seen = -10.f;
	float vmin_seen = -40.f;
	bool have_data = false;
	if (p) {
		for (std::vector<float> const* c : { &p->integrated_curve, &p->short_term_curve, &p->momentary_curve }) {
			for (size_t i = 0; i < (size_t) n && i < c->size (); ++i) {
				float const v = (*c)[i];
				if (v > -110.f) {
					vmax_seen = std::max (vmax_seen, v);
					vmin_seen = std::min (vmin_seen, v);
					have_data = true;
				}
			}
		}
	}
	float vmax, vmin;
	if (margin > 0) {
		float const a = ceilf (vmax_seen / 10.f - 0.5f) * 10.f;
		vmax = a + 5.f;
		vmin = std::max (floorf (vmin_seen / 10.f + 0.5f) * 10.f - 5.f, a - 55.f);
	} else {
		vmax = ceilf (vmax_seen / 10.f) * 10.f;
		vmin = std::max (floorf (vmin_seen / 10.f + 0.5f) * 10.f - 5.f, vmax - 65.f);
	}
	auto clampg = [&] (float v) { return std::min (1.f, std::max (0.f, (vmax - v) / (vmax - vmin))); };
	auto y_of = [&] (float v) -> double { return top + 0.5 + P * clampg (v); };

	/* time grid */
	for (int i = 0; i <= D && D > 0; ++i) {
		double const f = (double) i / D;
		double const anchor = i == D ? 1.0 : (i == 0 ? 0.0 : 0.5);
		double const X = rint (x0 + n * f) + 0.5;
		if (margin <= 0) {
			char buf[64];
			AudioClock::print_minsec ((VELMOR::samplepos_t) (f * (p ? p->sample_count : 0)), buf, sizeof (buf), (float) std::max<int64_t> (1, sample_rate), 1);
			layout->set_text (buf + 1); /* without its sign */
			int lw, lh;
			layout->get_pixel_size (lw, lh);
			cr->move_to (rint (x0 + n * f - anchor * lw), top + P + bottom - lh - 1);
			label_colour (cr);
			layout->show_in_cairo_context (cr);
			cr->set_dash (std::vector<double> (), 0);
			cr->set_line_width (1.0);
			axis_colour (cr);
			cr->move_to (X, top + P + 0.5);
			cr->line_to (X, floor (P + 1.5 * top) + 0.5);
			cr->stroke ();
			if (i == 0) {
				continue;
			}
		}
		grid_dash (cr, 2);
		cr->set_source_rgba (0.5, 0.5, 0.5, 1.0);
		cr->move_to (X, top + 0.5);
		cr->line_to (X, top + P + 0.5);
		cr->stroke ();
		cr->set_dash (std::vector<double> (), 0);
	}

	/* axis title */
	{
		Glib::RefPtr<Pango::Layout> t = Pango::Layout::create (pango);
		t->set_font_description (uic.get_smaller_font ());
		t->set_text ("LUFS");
		int tw, th;
		t->get_pixel_size (tw, th);
		cr->save ();
		label_colour (cr);
		if (margin > 0) {
			cr->move_to (left - th - w888 - 10, rint ((tw + P) / 2.0));
		} else {
			cr->move_to (x0 - th - 5, rint ((tw + bottom) / 2.0) + top + P - 3);
		}
		cr->rotate (-M_PI / 2.0);
		t->show_in_cairo_context (cr);
		cr->restore ();
	}

	/* level grid */
	for (float v = vmin + 5.f; v <= vmax; v += 10.f) {
		char buf[16];
		snprintf (buf, sizeof (buf), "%.0f", v);
		layout->set_text (buf);
		int lw, lh;
		layout->get_pixel_size (lw, lh);
		float const g = clampg (v);
		cr->save ();
		label_colour (cr);
		cr->move_to (x0 - 5 - lh, rint (P * g + lw / 2.0) + top);
		cr->rotate (-M_PI / 2.0);
		layout->show_in_cairo_context (cr);
		cr->restore ();
		double const Y = rint (P * g) + top + 0.5;
		cr->set_dash (std::vector<double> (), 0);
		cr->set_line_width (1.0);
		axis_colour (cr);
		cr->move_to (x0 - 3.5, Y);
		cr->line_to (x0 + 0.5, Y);
		cr->stroke ();
		grid_dash (cr, 2);
		cr->set_source_rgba (0.5, 0.5, 0.5, 1.0);
		cr->move_to (x0, Y);
		cr->line_to (x0 + n, Y);
		cr->stroke ();
		cr->set_dash (std::vector<double> (), 0);
	}

	if (!have_data) {
		Glib::RefPtr<Pango::Layout> s = Pango::Layout::create (pango);
		Pango::FontDescription fd = font_named (uic.get_huger_font_name ());
		fd.set_style (Pango::STYLE_ITALIC);
		s->set_font_description (fd);
		s->set_text ("Silence");
		int lw, lh;
		s->get_pixel_size (lw, lh);
		cr->set_source_rgba (0.7, 0.7, 0.7, 0.7);
		cr->move_to (rint ((n - lw) / 2.0) + x0, rint ((P - lh) / 2.0) + top);
		s->show_in_cairo_context (cr);
		ls->flush ();
		return ls;
	}

	cr->rectangle (x0, top, n, P);
	cr->clip ();

	cr->set_line_width (3.0);
	std::vector<double> dash6;
	dash6.push_back (6.0);
	dash6.push_back (6.0);
	if (p->max_momentary >= vmin) {
		cr->set_dash (dash6, 2);
		cr->set_source_rgba (0.1, 0.4, 1.0, 0.4);
		cr->move_to (x0 + 0.5, y_of (p->max_momentary));
		cr->line_to (x0 + 0.5 + n, y_of (p->max_momentary));
		cr->stroke ();
	}
	if (p->max_short_term >= vmin) {
		cr->set_dash (dash6, 8);
		cr->set_source_rgba (1.0, 0.2, 0.1, 0.25);
		cr->move_to (x0 + 0.5, y_of (p->max_short_term));
		cr->line_to (x0 + 0.5 + n, y_of (p->max_short_term));
		cr->stroke ();
	}
	cr->set_dash (std::vector<double> (), 0);
	cr->set_line_width (6.0);
	if (p->integrated_loudness >= vmin) {
		cr->set_source_rgba (0.3, 1.0, 0.3, 0.3);
		cr->move_to (x0 + 0.5, y_of (p->integrated_loudness));
		cr->line_to (x0 + 0.5 + n, y_of (p->integrated_loudness));
		cr->stroke ();
	}

	struct Curve {
		std::vector<float> const* v;
		double r, g, b;
		double width;
		int run;
		double jump;
		bool strictly;
	} const curves[] = {
		{ &p->integrated_curve, 0.1, 1.0, 0.1, 1.5, 10, 9, false },
		{ &p->momentary_curve, 0.1, 0.4, 1.0, 1.5, 6, 5, true },
		{ &p->short_term_curve, 1.0, 0.2, 0.1, 1.0, 6, 5, true },
	};
	for (Curve const& c : curves) {
		cr->set_source_rgba (c.r, c.g, c.b, 1.0);
		cr->set_line_width (c.width);
		draw_curve (cr, *c.v, (size_t) n, x0, vmin, c.strictly, y_of, c.run, c.jump);
		cr->stroke ();
	}

	/* legend */
	char const* const names[] = { "Integrated", "Short", "Momentary" };
	double const colours[3][3] = { { 0.1, 1.0, 0.1 }, { 1.0, 0.2, 0.1 }, { 0.1, 0.4, 1.0 } };
	int W = 0, Hl = 0;
	int heights[3];
	for (int k = 0; k < 3; ++k) {
		int lw, lh;
		layout->set_text (names[k]);
		layout->get_pixel_size (lw, lh);
		W = std::max (W, lw);
		Hl = std::max (Hl, lh);
		heights[k] = lh;
	}
	double const lx = x0 + 10;
	double const B = ceil (3.6 * Hl);
	Zedor2ezu::rounded_rectangle (cr, lx - 4, top + P - 8 - B, W + 20, B, 5);
	cr->set_source_rgba (0.3, 0.3, 0.3, 0.75);
	cr->fill ();
	cr->set_line_width (2.0);
	double const y1 = top + P - 8 - 0.7 * Hl;
	double const y2 = y1 - 1.1 * Hl;
	double const y3 = y2 - 1.1 * Hl;
	double const ys[3] = { y3, y2, y1 };
	for (int k = 0; k < 3; ++k) {
		cr->set_source_rgba (colours[k][0], colours[k][1], colours[k][2], 1.0);
		cr->move_to (lx + 0.5, rint (ys[k]));
		cr->line_to (lx + 7.5, rint (ys[k]));
		cr->stroke ();
		layout->set_text (names[k]);
		label_colour (cr);
		cr->move_to (lx + 11, rint (ys[k] - heights[k] / 2.0));
		layout->show_in_cairo_context (cr);
	}

	ls->flush ();
	return ls;
}
