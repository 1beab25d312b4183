/*
 * Draws the pictures of an export analysis as separate Cairo image surfaces: waveform, spectrum
 * with its legend, loudness histogram, time axis and loudness curves. Each public method makes its
 * own surface and context, measures its text with Pango to place it, and flushes the surface
 * before returning it. No state is kept between calls, so pictures line up only when the caller
 * gives them the same margin and they cover the same number of columns. Within a picture the
 * drawing order and the current Cairo operator matter, because several grids are added to the
 * pixels already there.
 */
#include "export/velmor_graphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <pangomm/layout.h>

#include "audiographer/analyser.h"
#include "audiographer/export_analysis.h"

#include "zedor2ezu/colors.h"

#include "zedor2ezu/utils.h"

#include "config/ui_config.h"
#include "utils/utils.h"
#include "shared_widgets/audio_clock.h"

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

// Dash, cap and width stay set on the context, so a caller that goes on to draw solid lines has to
// clear the dash itself. The round caps add half the line width at both ends: 3 on and 5 off looks
// like 4 on and 4 off.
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
	// Leading columns below vmin are skipped, so the curve starts where it enters the plot and not
	// along the bottom edge; strictly_above also skips values equal to vmin. Columns that fall
	// below vmin later are kept, at the height y_of gives them.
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
			// Without this extra point the line would slope across the whole flat run. With run_k
			// 6 and jump_j 5, eight flat columns at y 100 followed by y 88 are drawn flat up to
			// the column before the change, and then step.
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

/* the log deflection of a linear level: dB from a fast log2, then (1 + dB / 192)^8 */
float
log_deflection (float v)
{
	if (v <= 0.f) {
		return 0.f;
	}
	union {
		float f;
		int32_t i;
	} u;
	u.f = v;
	// The exponent bits give the whole part of log2, taken one too low because the polynomial in m
	// runs from 1 to 2 as m does. For 0.5, e is 126 - 128 = -2 and m is 1, so l2 is -2 + 5/3 - 2/3
	// = -1, about -6 dB, and the deflection about 0.77. A level of 1 gives 0 dB and deflection 1.
	float const e = (float) (((u.i >> 23) & 0xff) - 128);
	u.i = (u.i & ~(0xff << 23)) | (127 << 23);
	float const m = u.f;
	float const l2 = e + m * (2.f - m / 3.f) - 2.f / 3.f;
	float const db = l2 * 20.f / 3.3125f;
	// Below -192 dB the base of the power would be negative, and its even power would rise again,
	// so such levels are held at 0.
	if (db < -192.f) {
		return 0.f;
	}
	return powf (1.f + db / 192.f, 8.f);
}

float
signed_deflection (float v)
{
	return v > 0 ? log_deflection (v) : -log_deflection (-v);
}

/* margin transparent, plot area opaque black; then drawing over it */
void
clear_margin (Cairo::RefPtr<Cairo::Context> const& cr, int margin, int width, int height)
{
	// SOURCE replaces the pixels, alpha included; with OVER a fully transparent fill would change
	// nothing. OVER is set again at the end because the callers' later drawing relies on it.
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->rectangle (0, 0, margin, height);
	cr->fill ();
	cr->set_source_rgba (0, 0, 0, 1);
	cr->rectangle (margin, 0, width - margin, height);
	cr->fill ();
	cr->set_operator (Cairo::OPERATOR_OVER);
}

void
hue_source (Cairo::RefPtr<Cairo::Context> const& cr, double h, double s, double v, double a)
{
	Zedor2ezu::set_source_rgb_a (cr, Zedor2ezu::HSV (h, s, v, a).color (), a);
}

/* a layout for the graphs' text in `font` */
Glib::RefPtr<Pango::Layout>
text_layout (Glib::RefPtr<Pango::Context> const& pango, Pango::FontDescription const& font)
{
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (pango);
	l->set_font_description (font);
	return l;
}

// Leaves t set in the layout, so the caller can draw it next without setting it again. The width
// is returned and the height comes back through h, both in pixels.
int
measure (Glib::RefPtr<Pango::Layout> const& l, std::string const& t, int& h)
{
	int w;
	l->set_text (t);
	l->get_pixel_size (w, h);
	return w;
}

/* a label left of the plot, centred on its level y, and its grid line
 * across the plot at line_y (half a pixel above y's row) */
void
tick (Cairo::RefPtr<Cairo::Context> const& cr, Glib::RefPtr<Pango::Layout> const& l, std::string const& text, double y, double line_y, int margin, int n)
{
	int lh;
	int const lw = measure (l, text, lh);
	// The label goes into the margin, its right edge 8 pixels left of the plot. The grid line is
	// then added, which brightens the picture under it by 0.3 instead of hiding it; its dash and
	// width are those the caller set with grid_dash.
	cr->set_operator (Cairo::OPERATOR_OVER);
	label_colour (cr);
	cr->move_to (margin - 8 - lw, rint (y - lh / 2.0));
	l->show_in_cairo_context (cr);
	cr->set_operator (Cairo::OPERATOR_ADD);
	cr->set_source_rgba (0.3, 0.3, 0.3, 1.0);
	cr->move_to (margin - 4, line_y);
	cr->line_to (margin + n, line_y);
	cr->stroke ();
	cr->set_operator (Cairo::OPERATOR_OVER);
}

} // namespace

// The full height is twice half_height. The bipolar view is centred on h and draws each column
// from its low to its high peak; the rectified view rises from the bottom by the larger magnitude.
// A missing analysis or channel returns just the cleared background. Later layers cover earlier
// ones: peaks, clips, marked columns, limiter reduction, centre line, title, grid.
Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::draw_waveform (Glib::RefPtr<Pango::Context> pango, std::shared_ptr<VELMOR::ExportAnalysis> p, uint32_t channel, int half_height, int margin, bool log, bool rectified)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	int const n = p ? (int) p->column_count : 0;
	int const h = std::max (0, half_height);
	int const H = (int) (2 * h);
	Cairo::RefPtr<Cairo::ImageSurface> ws = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, margin + n), std::max (1, H));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ws);
	Glib::RefPtr<Pango::Layout> layout = text_layout (pango, uic.get_small_monospace_font ());
	int h888;
	int const w888 = measure (layout, "-888", h888);
	clear_margin (cr, margin, margin + n, H);
	if (!p || channel >= p->channel_peaks.size ()) {
		ws->flush ();
		return ws;
	}
	std::vector<std::pair<float, float>> const& peaks = p->channel_peaks[channel];

	axis_colour (cr);
	cr->set_line_width (1.0);
	for (int i = 0; i < n && i < (int) peaks.size (); ++i) {
		float const lo = peaks[i].first;
		float const hi = peaks[i].second;
		// The half pixel puts a one-wide stroke on exactly one pixel column; on a whole number it
		// would blur over two.
		double const x = margin + i - 0.5;
		if (!rectified) {
			float const a = log ? signed_deflection (hi) : hi;
			float const b = log ? signed_deflection (lo) : lo;
			cr->move_to (x, h - h * a);
			cr->line_to (x, h - h * b);
		} else {
			float const m = std::max (fabsf (lo), fabsf (hi));
			float const a = log ? log_deflection (m) : m;
			cr->move_to (x, H - H * a);
			cr->line_to (x, H);
		}
	}
	cr->stroke ();

	// g is the linear level of -1 dBFS, about 0.891. In the bipolar view u and t are where that
	// level lies above and below the centre: with h 100 on the linear scale, u is 10.9 and t is
	// 189.1. The log constants are the same level through the log curve: 1 - (1 - 1 / 192)^8 =
	// 0.0409.
	double const g = pow (10.0, -1.0 / 20.0);
	double u, t;
	if (!rectified) {
		u = log ? 0.040914953 * h : h * (1 - g);
		t = log ? 1.959085 * h : h * (1 + g);
	} else {
		u = log ? 0.081829906 * h : H * (1 - g);
		t = H;
	}

	/* clips */
	cr->set_source_rgba (1, 0, 0, 1);
	for (int i = 0; i < n && i < (int) peaks.size (); ++i) {
		double const x = margin + i - 0.5;
		float const hi = rectified ? std::max (fabsf (peaks[i].first), peaks[i].second) : peaks[i].second;
		if ((rectified ? peaks[i].second : hi) >= 1.f) {
			cr->move_to (x, 0);
			cr->line_to (x, u);
		}
		if (!rectified && peaks[i].first <= -1.f) {
			cr->move_to (x, t);
			cr->line_to (x, H);
		}
	}
	cr->stroke ();

	/* marked columns */
	if (channel < p->marked_columns.size ()) {
		cr->set_source_rgba (1, 0.7, 0, 0.7);
		for (int64_t c : p->marked_columns[channel]) {
			cr->move_to (margin + c - 0.5, u);
			cr->line_to (margin + c - 0.5, t);
			cr->stroke ();
		}
	}

	/* limiter reduction */
	cr->set_source_rgba (0.1, 0.4, 1, 0.7);
	for (int i = 0; i < n && i < (int) p->reduction_ratios.size (); ++i) {
		float const r = p->reduction_ratios[i];
		if (r <= 1.f) {
			continue;
		}
		// A ratio above 1 is drawn as the level 1 / r, with the colour filling the space beyond
		// it. With r 2 and h 100 on the linear bipolar scale, the lines run from the top down to
		// 50 and from the bottom up to 150.
		float const q = log ? log_deflection (1.f / r) : 1.f / r;
		double const x = margin + i - 0.5;
		if (!rectified) {
			cr->move_to (x, 0);
			cr->line_to (x, h - h * q);
			cr->move_to (x, H);
			cr->line_to (x, h + h * q);
		} else {
			cr->move_to (x, 0);
			cr->line_to (x, H * (1 - q));
		}
		cr->stroke ();
	}

	if (!rectified) {
		cr->set_source_rgba (0.3, 0.3, 0.3, 0.7);
		cr->move_to (margin, h - 0.5);
		cr->line_to (margin + n, h - 0.5);
		cr->stroke ();
	}

	{
		Glib::RefPtr<Pango::Layout> tl = text_layout (pango, uic.get_smaller_font ());
		int th;
		int const tw = measure (tl, "dBFS", th);
		cr->save ();
		label_colour (cr);
		cr->move_to (margin - th - w888 - 10, rint (h + tw / 2.0));
		cr->rotate (-M_PI / 2.0);
		tl->show_in_cairo_context (cr);
		cr->restore ();
	}

	grid_dash (cr, 2);
	struct Tick {
		char const* label;
		double at;
	};
	/* where the labels stand, in the plot's height (half height for the bipolar views) */
	static Tick const bipolar_linear[] = { { "-9", 0.6452 }, { "-9", 1.3548 }, { "-3", 0.2921 }, { "-3", 1.7079 } };
	// Each value is 1 minus the deflection of the label's level, or 1 plus it in the lower half.
	// On the linear scale -9 dB is 0.3548, giving 0.6452 and 1.3548; on the log scale -18 dB is (1
	// - 18 / 192)^8 = 0.455, giving 0.545 and 1.455.
	static Tick const bipolar_log[] = { { "-18", 0.54502857 }, { "-9", 0.31891882 }, { "-3", 0.11837357 }, { "-18", 1.4549714 }, { "-9", 1.6810812 }, { "-3", 1.8816264 } };
	static Tick const rectified_linear[] = { { "-18", 0.8741 }, { "-9", 0.6452 }, { "-3", 0.2921 } };
	static Tick const rectified_log[] = { { "-36", 1.6201458 }, { "-18", 1.0900571 }, { "-9", 0.63783765 }, { "-3", 0.23674715 } };
	Tick const* ticks;
	size_t count;
	// rectified_log is already doubled, so it keeps the scale h, while rectified_linear runs from
	// 0 to 1 over the full height H: with h 100 its -3 dB lies at 0.2921 * 200 = 58.
	double scale = h;
	if (!rectified && !log) {
		ticks = bipolar_linear;
		count = 4;
	} else if (!rectified) {
		ticks = bipolar_log;
		count = 6;
	} else if (!log) {
		ticks = rectified_linear;
		count = 3;
		scale = H;
	} else {
		ticks = rectified_log;
		count = 4;
	}
	for (size_t k = 0; k < count; ++k) {
		double const y = ticks[k].at * scale;
		tick (cr, layout, ticks[k].label, y, rint (y) - 0.5, margin, n);
	}
	ws->flush ();
	return ws;
}

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::draw_spectrum (Glib::RefPtr<Pango::Context> pango, std::shared_ptr<VELMOR::ExportAnalysis> p, int height, int margin)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	int const n = p ? (int) p->column_count : 0;
	int const H = std::max (0, height);
	Cairo::RefPtr<Cairo::ImageSurface> ss = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, margin + n), std::max (1, H));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ss);
	clear_margin (cr, margin, margin + n, H);
	if (p) {
		/* each cell one whole pixel in its own colour: smoothed, the four
		 * quarters of the cells around a pixel would each cover only part
		 * of it and leave the picture darker than its legend */
		cr->save ();
		cr->set_antialias (Cairo::ANTIALIAS_NONE);
		for (int x = 0; x < n && x < (int) p->spectrum_cells.size (); ++x) {
			std::vector<float> const& col = p->spectrum_cells[x];
			// Cells are drawn one pixel high and are not scaled to the height, and the frequency
			// marks below are used as they come too. Cells past the height are left out, and rows
			// without a cell stay black.
			for (int y = 0; y < H && y < (int) col.size (); ++y) {
				// The value is held between 0 and 1 and then coloured: 0 is black, since the
				// brightness is sqrt (v); 0.25 has hue 187 at half brightness; 1 has hue -8 at
				// full brightness. spectrum_legend uses the same formula, and the two must stay
				// alike for the legend to be true.
				float const v = std::min (1.f, std::max (0.f, col[y]));
				hue_source (cr, 252.0 - 260.0 * v, 0.9, sqrt (v), 1.0);
				cr->rectangle (margin + x - 0.5, y - 0.5, 1, 1);
				cr->fill ();
			}
		}
		cr->restore ();
	}
	Glib::RefPtr<Pango::Layout> layout = text_layout (pango, uic.get_small_monospace_font ());
	int h888;
	int const w888 = measure (layout, "-888", h888);
	{
		Glib::RefPtr<Pango::Layout> tl = text_layout (pango, uic.get_smaller_font ());
		int th;
		int const tw = measure (tl, "Hz", th);
		cr->save ();
		label_colour (cr);
		cr->move_to (margin - th - w888 - 10, rint ((tw + H) / 2.0));
		cr->rotate (-M_PI / 2.0);
		tl->show_in_cairo_context (cr);
		cr->restore ();
	}
	grid_dash (cr, 2);
	char const* const marks[] = { "100", "500", "1K", "5K", "10K" };
	for (int k = 0; k < 5 && p; ++k) {
		tick (cr, layout, marks[k], p->frequency_rows[k], p->frequency_rows[k] - 0.5, margin, n);
	}
	ss->flush ();
	return ss;
}

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::spectrum_legend (Glib::RefPtr<Pango::Context> pango, int height, int width)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	Cairo::RefPtr<Cairo::ImageSurface> ls = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, width), std::max (1, height));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ls);
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->set_source_rgba (0, 0, 0, 0);
	cr->paint ();
	cr->set_operator (Cairo::OPERATOR_OVER);
	Glib::RefPtr<Pango::Layout> layout = text_layout (pango, uic.get_small_monospace_font ());
	int h888;
	int const w888 = measure (layout, "-888", h888);

	Glib::RefPtr<Pango::Layout> tl = text_layout (pango, uic.get_smaller_font ());
	int th;
	int const tw = measure (tl, "dBFS", th);
	label_colour (cr);
	cr->move_to (rint ((width - tw) / 2.0), height - 2 - th);
	tl->show_in_cairo_context (cr);

	// top leaves room for half a label above the scale, and rows takes out the same below it, the
	// title and 2 pixels. With h888 12, th 10 and height 200, top is 8 and rows is 172.
	int const top = (int) ceil ((h888 + 1) / 2.0) + 1;
	int const rows = height - 2 - 2 * top - th;
	if (rows < 1) {
		/* no room for a scale */
		ls->flush ();
		return ls;
	}
	cr->rectangle (1, top - 1, width - w888 - 2, rows + 2);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->fill_preserve ();
	cr->set_line_width (1.0);
	cr->set_source_rgba (0.7, 0.7, 0.6, 1);
	cr->stroke ();
	/* one whole pixel row per step, as the spectrogram's cells */
	cr->save ();
	cr->set_antialias (Cairo::ANTIALIAS_NONE);
	for (int i = 0; i <= rows - 3; ++i) {
		double const v = 1.0 - (double) i / rows;
		hue_source (cr, 252.0 - 260.0 * v, 0.9, sqrt (v), 1.0);
		cr->rectangle (2, top + i + 0.5, width - 4 - w888, 1);
		cr->fill ();
	}
	cr->restore ();
	for (double f : { 0.0, 0.25, 0.5, 0.75, 1.0 }) {
		char buf[16];
		snprintf (buf, sizeof (buf), "%.0f", -(AudioGrapher::Analyser::fft_range_db * f));
		int lh;
		measure (layout, buf, lh);
		label_colour (cr);
		cr->move_to (width - w888, rint (top + rows * f - lh / 2.0));
		layout->show_in_cairo_context (cr);
	}
	ls->flush ();
	return ls;
}

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::loudness_histogram (Glib::RefPtr<Pango::Context> pango, std::shared_ptr<VELMOR::ExportAnalysis> p, int height, int width)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	Cairo::RefPtr<Cairo::ImageSurface> hs = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, width), std::max (1, height));
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (hs);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->paint ();
	axis_colour (cr);
	cr->set_line_width (1.0);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (pango);

	if (!p || p->histogram_peak < 1 || !p->loudness_valid) {
		layout->set_alignment (Pango::ALIGN_CENTER);
		layout->set_font_description (font_named (uic.get_large_font_name ()));
		int lh;
		int const lw = measure (layout, "Not\nAvailable", lh);
		cr->move_to (rint ((510 - lw) / 2.0), rint ((height - lh) / 2.0));
		layout->show_in_cairo_context (cr);
		hs->flush ();
		return hs;
	}
	// Each of the 510 bins gets one pixel column, whatever the width. The tallest bin fills the
	// height: a bin of 5 with a peak of 20 in a height of 200 reaches up to y 150.
	for (int x = 0; x < 510; ++x) {
		cr->move_to (x - 0.5, height);
		cr->line_to (x - 0.5, (1.0 - (double) p->short_term_histogram[x] / p->histogram_peak) * height);
		cr->stroke ();
	}

	layout->set_font_description (uic.get_smaller_font ());
	layout->set_alignment (Pango::ALIGN_CENTER);
	int lh;
	int lw = measure (layout, "LUFS\n(short)", lh);
	Zedor2ezu::rounded_rectangle (cr, 5, 5, lw + 2, lh + 2, 4);
	cr->set_source_rgba (0.1, 0.1, 0.1, 0.7);
	cr->fill ();
	label_colour (cr);
	cr->move_to (6, 6);
	layout->show_in_cairo_context (cr);

	lw = measure (layout, "Multiplicity", lh);
	Zedor2ezu::rounded_rectangle (cr, 5, height - lw - 3, lh + 2, lw + 2, 4);
	cr->set_source_rgba (0.1, 0.1, 0.1, 0.7);
	cr->fill ();
	cr->save ();
	label_colour (cr);
	cr->move_to (6, height - 2);
	cr->rotate (-M_PI / 2.0);
	layout->show_in_cairo_context (cr);
	cr->restore ();

	layout->set_font_description (uic.get_small_monospace_font ());
	layout->set_alignment (Pango::ALIGN_LEFT);
	for (int v = -53; v <= -8; v += 5) {
		char buf[8];
		snprintf (buf, sizeof (buf), "%3d", v);
		lw = measure (layout, buf, lh);
		// Ten columns make one LUFS: -53 lies at 60 and -8 at 510, the right end of the bins. f
		// goes from 0.11 to 0.94 over the labels and gives them hues from 223 down to 6, by the
		// formula the spectrum uses.
		double const X = 590 + 10 * v;
		double const f = (v + 59) / 54.0;
		cr->set_operator (Cairo::OPERATOR_OVER);
		Zedor2ezu::rounded_rectangle (cr, rint (X - lh / 2.0), 5, lh + 2, lw + 2, 4);
		hue_source (cr, 252.0 - 260.0 * f, 0.9, 0.3 + 0.4 * f, 0.6);
		cr->fill ();
		cr->save ();
		label_colour (cr);
		cr->move_to (rint (X - lh / 2.0), lw + 6);
		cr->rotate (-M_PI / 2.0);
		layout->show_in_cairo_context (cr);
		cr->restore ();
		cr->save ();
		cr->set_operator (Cairo::OPERATOR_ADD);
		cr->set_source_rgba (0.3, 0.3, 0.3, 1);
		grid_dash (cr, 1);
		cr->move_to (rint (X) + 0.5, lw + 8);
		cr->line_to (rint (X) + 0.5, height);
		cr->stroke ();
		cr->restore ();
	}
	hs->flush ();
	return hs;
}

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::time_axis (Glib::RefPtr<Pango::Context> pango, int width, int margin, int64_t start, int64_t length, int64_t sample_rate)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	Glib::RefPtr<Pango::Layout> layout = text_layout (pango, uic.get_small_monospace_font ());
	int th;
	int const tw = measure (layout, "00:00:00.0", th);
	int const H = std::max (1, (int) (1.75 * th));
	width = std::max (0, width);
	Cairo::RefPtr<Cairo::ImageSurface> ts = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, margin + width), H);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (ts);
	cr->set_operator (Cairo::OPERATOR_SOURCE);
	cr->set_source_rgba (0, 0, 0, 1);
	cr->paint ();
	cr->set_source_rgba (0, 0, 0, 0);
	cr->rectangle (0, 0, margin, H);
	cr->fill ();
	cr->set_operator (Cairo::OPERATOR_OVER);
	cr->set_line_width (1.0);

	/* at least one label, and a step of at least one sample: short or narrow spans end too */
	int const labels = std::max (1, tw > 0 ? (int) (width / (3.125 * tw)) : 1);
	if (length > 0 && sample_rate > 0 && width > 0) {
		// x is the time per label in seconds; the step is the largest base not above it, times a
		// power of ten. Ten minutes at 48000 with 4 labels: x is 150, the base 60, the step 60 s
		// and count 10. That is more than 2 * 4 but not more than 5 * 4, so the multiplier is 2
		// and six labels stand two minutes apart.
		float const x = (float) length / (float) (sample_rate * labels);
		double const base = x >= 3600 ? 3600 : x >= 1800 ? 1800 : x >= 60 ? 60 : x >= 30 ? 30 : 1;
		// For less than a second per label the power of ten is negative: x 0.25 gives floor (log10
		// (0.25)) = -1 and so a step of 0.1 s.
		double const pw = pow (10.0, floor (log10 (std::max (1e-9, x / base))));
		// Never 0, which would divide by zero in count and keep the loop below from ending.
		int64_t const step = std::max<int64_t> (1, (int64_t) (base * pw * sample_rate));
		int64_t const count = length / step;
		int64_t const multiplier = count > 5 * labels ? 5 : count > 2 * labels ? 2 : 1;
		int64_t const stride = multiplier * step;
		for (int64_t t = 0; t <= length; t += stride) {
			char buf[64];
			AudioClock::print_minsec (start + t, buf, sizeof (buf), (float) sample_rate, 1);
			int lh;
			int const lw = measure (layout, buf + 1, lh);
			int const c = (int) ((float) width * t / length);
			// The label is pushed inward at both ends so that it stays inside the plot, while its
			// tick keeps the true place: with width 1000 and lw 80 the last label starts at 920,
			// not 960.
			int const lx = std::min (std::max (0, c - lw / 2), width - lw) + margin;
			label_colour (cr);
			cr->move_to (lx, rint ((H - lh) / 2.0));
			layout->show_in_cairo_context (cr);
			double const X = c + margin - 0.5;
			axis_colour (cr);
			cr->move_to (X, 0);
			cr->line_to (X, ceil (0.15 * H));
			cr->move_to (X, floor (0.85 * H));
			cr->line_to (X, H);
			cr->stroke ();
		}
	}
	Glib::RefPtr<Pango::Layout> tl = text_layout (pango, uic.get_small_font ());
	int lh;
	int const lw = measure (tl, "Time", lh);
	label_colour (cr);
	cr->move_to (margin - lw - 8, rint ((H - lh) / 2.0));
	tl->show_in_cairo_context (cr);
	ts->flush ();
	return ts;
}

Cairo::RefPtr<Cairo::ImageSurface>
VelmorGraphs::plot_loudness (Glib::RefPtr<Pango::Context> pango, std::shared_ptr<VELMOR::ExportAnalysis> p, int height, int margin, int64_t sample_rate)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	Glib::RefPtr<Pango::Layout> layout = text_layout (pango, uic.get_small_monospace_font ());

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
	// Without a margin the plot stands alone and makes room for its own axes and time labels. With
	// one it can line up with other pictures of the same margin, and it writes no times.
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
		// Both cases leave vmin ending in 5 and below vmax, so the grid levels from vmin + 5 on
		// are whole tens and clampg never divides by zero. From the starting limits -10 and -40,
		// vmin is -45 and vmax is -5 with a margin or -10 without. The limits a - 55 and vmax - 65
		// stop a few very quiet columns from flattening the curves.
		float const a = ceilf (vmax_seen / 10.f - 0.5f) * 10.f;
		vmax = a + 5.f;
		vmin = std::max (floorf (vmin_seen / 10.f + 0.5f) * 10.f - 5.f, a - 55.f);
	} else {
		vmax = ceilf (vmax_seen / 10.f) * 10.f;
		vmin = std::max (floorf (vmin_seen / 10.f + 0.5f) * 10.f - 5.f, vmax - 65.f);
	}
	// Gives 0 at vmax and 1 at vmin, held between the two: -25 in a range of -45 to -5 gives 0.5,
	// which with P 200 is drawn 100.5 below top.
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
		Glib::RefPtr<Pango::Layout> t = text_layout (pango, uic.get_smaller_font ());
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

	// A null p ends here too, since have_data is set only when there is an analysis; the code
	// below uses p unchecked.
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

	// The clip stays on to the end, so neither the thick lines nor the legend can run over the
	// axes.
	cr->rectangle (x0, top, n, P);
	cr->clip ();

	cr->set_line_width (3.0);
	std::vector<double> dash6;
	dash6.push_back (6.0);
	dash6.push_back (6.0);
	// A level below vmin is left out, because y_of would put it on the bottom edge as if it
	// belonged there. The two dash offsets differ by 6, half the pattern, so when both maxima are
	// equal the dashes of one fall into the gaps of the other.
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

	// The curves are drawn in this order, so the short-term one lies on top. Their colours are
	// repeated in the legend's table below, whose rows have another order, so a change has to be
	// made in both.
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
	// The box holds three text rows 1.1 Hl apart, with 0.7 Hl above the first and below the last:
	// with Hl 10 it is 36 high and the rows sit 7, 18 and 29 above its bottom.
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
