/* The images of an export analysis: their sizes, what they draw where
 * (clip marks, the waveform's log curve, its ticks, marked columns and
 * limiter marks, the spectrum's colours and its legend, the histogram, the
 * time labels, the level and frequency labels centred on their levels),
 * and that degenerate analyses (no columns, no rows, spans
 * of a few samples) still draw and end. */

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include "audiographer/export_analysis.h"

#include "config/ui_config.h"
#include "export/velmor_graphs.h"

using namespace VelmorGraphs;
using VELMOR::ExportAnalysis;

namespace {

std::shared_ptr<ExportAnalysis>
analysis (size_t n, uint32_t channels = 1, size_t rows = 8)
{
	auto a = std::make_shared<ExportAnalysis> ();
	a->column_count = n;
	a->channel_count = channels;
	a->sample_count = 48000 * 10;
	a->channel_peaks.assign (channels, std::vector<std::pair<float, float>> (n, std::make_pair (-0.25f, 0.25f)));
	a->marked_columns.assign (channels, std::set<int64_t> ());
	a->spectrum_cells.assign (n, std::vector<float> (rows, 0.5f));
	a->reduction_ratios.assign (n, 1.f);
	a->loudness_valid = true;
	return a;
}

/* r, g, b, a of a pixel */
std::vector<int>
pixel (Cairo::RefPtr<Cairo::ImageSurface> const& s, int x, int y)
{
	unsigned char const* d = s->get_data () + y * s->get_stride () + x * 4;
	return std::vector<int> { d[2], d[1], d[0], d[3] };
}

bool
red (std::vector<int> const& p)
{
	return p[0] > 200 && p[1] < 60 && p[2] < 60;
}

} // namespace

TEST (ExportGraphs, SizesFollowTheirArgumentsAndDegenerateOnesStillDraw)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	std::shared_ptr<ExportAnalysis> a = analysis (300, 2);
	struct Size {
		char const* what;
		Cairo::RefPtr<Cairo::ImageSurface> s;
		int width, height;
	} const sizes[] = {
		{ "waveform", draw_waveform (pango, a, 1, 40, 64, false, false), 364, 80 },
		{ "rectified log waveform", draw_waveform (pango, a, 0, 40, 64, true, true), 364, 80 },
		{ "spectrum", draw_spectrum (pango, a, 8, 64), 364, 8 },
		{ "legend", spectrum_legend (pango, 120, 40), 40, 120 },
		{ "histogram", loudness_histogram (pango, a, 100, 540), 540, 100 },
		/* nothing to show: still an image, with the margin */
		{ "waveform of no columns", draw_waveform (pango, analysis (0), 0, 0, 64, false, false), 64, 1 },
		{ "waveform of a channel it has not", draw_waveform (pango, a, 7, 20, 64, false, true), 364, 40 },
		{ "spectrum of no rows", draw_spectrum (pango, analysis (10, 1, 0), 0, 64), 74, 1 },
		{ "legend without room for a scale", spectrum_legend (pango, 6, 40), 40, 6 },
	};
	for (Size const& s : sizes) {
		ASSERT_TRUE (s.s) << s.what;
		EXPECT_EQ (s.s->get_width (), s.width) << s.what;
		EXPECT_EQ (s.s->get_height (), s.height) << s.what;
	}
	/* time axes of a few samples, of nothing, of no rate, of no width: each ends */
	struct Span {
		int width;
		int64_t length, rate;
	} const spans[] = { { 300, 3, 48000 }, { 300, 0, 48000 }, { 300, 48000, 0 }, { 0, 48000, 48000 }, { 5, 480000, 48000 }, { 600, 48000 * 3600 * 3, 48000 } };
	for (Span const& s : spans) {
		Cairo::RefPtr<Cairo::ImageSurface> t = time_axis (pango, s.width, 64, 0, s.length, s.rate);
		ASSERT_TRUE (t);
		EXPECT_EQ (t->get_width (), 64 + s.width);
	}
}

/* A column at full scale gets a red clip mark at the top, one at -1.0 at the
 * bottom (bipolar views only); a quiet column none. */
TEST (ExportGraphs, ClipsAreMarked)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	std::shared_ptr<ExportAnalysis> a = analysis (100);
	a->channel_peaks[0][20] = std::make_pair (-0.5f, 1.0f);
	a->channel_peaks[0][60] = std::make_pair (-1.0f, 0.5f);
	int const margin = 40, h = 50;
	struct View {
		bool log, rectified;
		bool bottom_mark; /* the -1.0 column marked at the bottom */
	} const views[] = { { false, false, true }, { true, false, true }, { false, true, false }, { true, true, false } };
	for (View const& v : views) {
		SCOPED_TRACE (std::to_string (v.log) + std::to_string (v.rectified));
		Cairo::RefPtr<Cairo::ImageSurface> s = draw_waveform (pango, a, 0, h, margin, v.log, v.rectified);
		s->flush ();
		/* column i is drawn at margin + i - 0.5: pixels margin + i - 1 and margin + i */
		auto marked = [&] (int col, int y) { return red (pixel (s, margin + col - 1, y)) || red (pixel (s, margin + col, y)); };
		EXPECT_TRUE (marked (20, 1)) << "the full-scale column";
		EXPECT_FALSE (marked (40, 1)) << "a quiet column";
		EXPECT_EQ (marked (60, 2 * h - 2), v.bottom_mark) << "the -1.0 column";
		EXPECT_EQ (pixel (s, 5, 5)[3], 0) << "the margin is transparent";
	}
}

/* Without a histogram peak the histogram says so instead of drawing bins;
 * with one, a bin as high as the peak fills its column. */
TEST (ExportGraphs, HistogramDrawsItsBins)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	std::shared_ptr<ExportAnalysis> a = analysis (100);
	a->short_term_histogram[250] = 10;
	a->histogram_peak = 0;
	Cairo::RefPtr<Cairo::ImageSurface> none = loudness_histogram (pango, a, 100, 540);
	none->flush ();
	EXPECT_LT (pixel (none, 250, 98)[0], 50) << "no bins without a peak";
	a->histogram_peak = 10;
	Cairo::RefPtr<Cairo::ImageSurface> some = loudness_histogram (pango, a, 100, 540);
	some->flush ();
	bool const drawn = pixel (some, 249, 60)[0] > 100 || pixel (some, 250, 60)[0] > 100;
	EXPECT_TRUE (drawn) << "the full bin reaches the top half";
	EXPECT_LT (pixel (some, 300, 98)[0], 50) << "an empty bin draws nothing";
}

/* The first time label starts at the margin, and labels stay inside the image. */
TEST (ExportGraphs, TimeLabelsStayInTheImage)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	int const margin = 60, width = 600;
	Cairo::RefPtr<Cairo::ImageSurface> t = time_axis (pango, width, margin, 0, 48000 * 95, 48000);
	t->flush ();
	auto lit = [&] (int x) {
		for (int y = 0; y < t->get_height (); ++y) {
			if (pixel (t, x, y)[0] > 150) {
				return true;
			}
		}
		return false;
	};
	int first = -1;
	for (int x = margin + 1; x < margin + width && first < 0; ++x) {
		if (lit (x)) {
			first = x;
		}
	}
	EXPECT_GE (first, margin);
	EXPECT_LT (first, margin + 12) << "the label of time 0 starts at the margin";
	EXPECT_EQ (pixel (t, 2, 2)[3], 0) << "the margin is transparent";
}

namespace {

/* the colour of a spectrum level v as the legend promises: low levels dark
 * blue, high ones bright red (hue 252 - 260 v, saturation 0.9, value sqrt v) */
std::vector<int>
level_colour (double v)
{
	double h = std::fmod (252.0 - 260.0 * v + 360.0, 360.0) / 60.0;
	double const s = 0.9, val = std::sqrt (v);
	int const i = (int) std::floor (h);
	double const f = h - i;
	double const p = val * (1 - s), q = val * (1 - s * f), t = val * (1 - s * (1 - f));
	double r, g, b;
	switch (i % 6) {
	case 0: r = val; g = t; b = p; break;
	case 1: r = q; g = val; b = p; break;
	case 2: r = p; g = val; b = t; break;
	case 3: r = p; g = q; b = val; break;
	case 4: r = t; g = p; b = val; break;
	default: r = val; g = p; b = q; break;
	}
	return { (int) std::lrint (r * 255), (int) std::lrint (g * 255), (int) std::lrint (b * 255) };
}

bool
near (std::vector<int> const& got, std::vector<int> const& want, int tolerance)
{
	for (size_t i = 0; i < want.size (); ++i) {
		if (std::abs (got[i] - want[i]) > tolerance) {
			return false;
		}
	}
	return true;
}

std::string
str (std::vector<int> const& p)
{
	std::string s;
	for (int c : p) {
		s += std::to_string (c) + " ";
	}
	return s;
}

/* the exact log curve: (1 + dB / 192)^8 */
double
deflection (double v)
{
	double const db = 20 * std::log10 (v);
	return db < -192 ? 0 : std::pow (1 + db / 192, 8);
}

/* the grey of the waveform (0.7) */
bool
wave_grey (std::vector<int> const& p)
{
	return p[0] > 150 && std::abs (p[0] - p[1]) < 8 && std::abs (p[1] - p[2]) < 8;
}

} // namespace

/* Blocks of cells at four levels show the legend's colours; the legend runs
 * from the loudest colour at its top to near black at its bottom. */
TEST (ExportGraphs, SpectrumColoursFollowTheLegend)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	double const levels[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
	int const block = 10, rows = 12, margin = 80;
	std::shared_ptr<ExportAnalysis> a = analysis (block * 5, 1, rows);
	for (int x = 0; x < block * 5; ++x) {
		a->spectrum_cells[x].assign (rows, (float) levels[x / block]);
	}
	/* the frequency lines out of the picture */
	for (int i = 0; i < 5; ++i) {
		a->frequency_rows[i] = 1000;
	}
	Cairo::RefPtr<Cairo::ImageSurface> s = draw_spectrum (pango, a, rows, margin);
	s->flush ();
	for (int k = 0; k < 5; ++k) {
		SCOPED_TRACE (levels[k]);
		/* the full colour, not darkened by the cells around */
		std::vector<int> const p = pixel (s, margin + k * block + block / 2, rows / 2);
		EXPECT_TRUE (near (p, level_colour (levels[k]), 3)) << str (p) << "against " << str (level_colour (levels[k]));
		EXPECT_EQ (p[3], 255);
	}
	EXPECT_TRUE (red (pixel (s, margin + 4 * block + block / 2, rows / 2))) << "the loudest cells are red";
	std::vector<int> const quiet = pixel (s, margin + block / 2, rows / 2);
	EXPECT_LT (quiet[0] + quiet[1] + quiet[2], 10) << "silence is black";
	EXPECT_EQ (pixel (s, 2, 2)[3], 0) << "the margin is transparent";

	/* the legend: from its top gradient row down, ever darker */
	int const width = 60, height = 200;
	Cairo::RefPtr<Cairo::ImageSurface> l = spectrum_legend (pango, height, width);
	l->flush ();
	int top = -1, bottom = -1;
	int const x = 6;
	for (int y = 0; y < height; ++y) {
		std::vector<int> const p = pixel (l, x, y);
		if (p[3] == 255 && std::max (p[0], std::max (p[1], p[2])) > 40) {
			if (top < 0) {
				top = y;
			}
			bottom = y;
		}
	}
	ASSERT_GE (top, 0);
	ASSERT_GT (bottom - top, 50) << "a gradient of some height";
	/* (below the frame's line) */
	std::vector<int> const first = pixel (l, x, top + 3);
	EXPECT_TRUE (near (first, level_colour (1.0), 14)) << str (first) << "at the top: the loudest colour";
	int last_brightness = 1000;
	for (int y = top + 3; y <= bottom - 3; y += 8) {
		std::vector<int> const p = pixel (l, x, y);
		int const b = std::max (p[0], std::max (p[1], p[2]));
		EXPECT_LE (b, last_brightness + 2) << "row " << y;
		last_brightness = b;
	}
	EXPECT_EQ (pixel (l, width - 2, 0)[3], 0) << "outside its frame the legend is transparent";
}

/* The waveform's views: a column at half scale (-6 dBFS) reaches where its
 * view puts -6 dB, a column far below -192 dBFS stays on the zero line in
 * the log views, and the ticks stand at their levels. */
TEST (ExportGraphs, WaveformLogCurveAndTicks)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	int const margin = 60, h = 100, H = 2 * h;
	std::shared_ptr<ExportAnalysis> a = analysis (200);
	for (auto& c : a->channel_peaks[0]) {
		c = std::make_pair (0.f, 0.f);
	}
	a->channel_peaks[0][40] = std::make_pair (-0.5f, 0.5f);
	a->channel_peaks[0][120] = std::make_pair (-1e-10f, 1e-10f);
	double const L = deflection (0.5);
	struct View {
		bool log, rectified;
		double top;                 /* where the half-scale column starts */
		std::vector<double> ticks;  /* rows of the tick lines */
	} const views[] = {
		{ false, false, h - h * 0.5, { 0.6452 * h, 1.3548 * h, 0.2921 * h, 1.7079 * h } },
		{ true, false, h - h * L, { h * (1 - deflection (std::pow (10, -18 / 20.))), h * (1 - deflection (std::pow (10, -9 / 20.))), h * (1 - deflection (std::pow (10, -3 / 20.))), h * (1 + deflection (std::pow (10, -18 / 20.))) } },
		{ false, true, H - H * 0.5, { 0.8741 * H, 0.6452 * H, 0.2921 * H } },
		{ true, true, H - H * L, { H * (1 - deflection (std::pow (10, -36 / 20.))), H * (1 - deflection (std::pow (10, -18 / 20.))), H * (1 - deflection (std::pow (10, -3 / 20.))) } },
	};
	for (View const& v : views) {
		SCOPED_TRACE (std::string (v.log ? "log" : "linear") + (v.rectified ? " rectified" : " bipolar"));
		Cairo::RefPtr<Cairo::ImageSurface> s = draw_waveform (pango, a, 0, h, margin, v.log, v.rectified);
		s->flush ();
		/* column 40 lies on pixels margin + 39 and margin + 40 */
		int first = -1;
		for (int y = 0; y < H && first < 0; ++y) {
			if (wave_grey (pixel (s, margin + 39, y)) || wave_grey (pixel (s, margin + 40, y))) {
				first = y;
			}
		}
		EXPECT_NEAR (first, v.top, 1.5);
		/* far below -192 dBFS: nothing but the zero line (bipolar) or nothing (rectified) */
		if (v.log) {
			for (int y = 0; y < H; ++y) {
				if (!v.rectified && std::abs (y - h) <= 1) {
					continue;
				}
				EXPECT_FALSE (wave_grey (pixel (s, margin + 120, y))) << "row " << y;
			}
		}
		/* each tick: a dashed grid line (0.3 grey added to black) across the plot */
		for (double t : v.ticks) {
			int const row = (int) std::lrint (t) - 1;
			int grid = 0;
			for (int x = margin; x < margin + 200; ++x) {
				std::vector<int> const p = pixel (s, x, row);
				grid += std::abs (p[0] - 77) <= 3 && std::abs (p[2] - 77) <= 3;
			}
			EXPECT_GT (grid, 50) << "no grid line on row " << row << " (" << t << ")";
			/* and its label left of the plot */
			int lit = 0;
			for (int x = 0; x < margin - 4; ++x) {
				for (int y = std::max (0, row - 3); y <= std::min (H - 1, row + 3); ++y) {
					lit += pixel (s, x, y)[0] > 150;
				}
			}
			EXPECT_GT (lit, 3) << "no label at row " << row;
		}
	}
}

/* A marked column is an orange line between the -1 dBFS levels; a limited
 * column gets blue marks from the edge down to the level it was limited to
 * (1 / ratio); a ratio of exactly 1 marks nothing. */
TEST (ExportGraphs, MarkedColumnsAndLimiterMarks)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	int const margin = 60, h = 100, H = 2 * h;
	std::shared_ptr<ExportAnalysis> a = analysis (200);
	for (auto& c : a->channel_peaks[0]) {
		c = std::make_pair (0.f, 0.f);
	}
	a->marked_columns[0].insert (30);
	a->reduction_ratios[50] = 2.f;
	a->reduction_ratios[70] = 1.f;
	auto orange = [] (std::vector<int> const& p) { return p[0] > 150 && p[1] > 90 && p[1] < 150 && p[2] < 30; };
	auto blue = [] (std::vector<int> const& p) { return p[2] > 150 && p[1] > 50 && p[1] < 100 && p[0] < 40; };
	auto at = [&] (Cairo::RefPtr<Cairo::ImageSurface> const& s, int col, double y, std::function<bool (std::vector<int> const&)> is) {
		return is (pixel (s, margin + col - 1, (int) y)) || is (pixel (s, margin + col, (int) y));
	};
	double const q = deflection (0.5);
	struct View {
		bool log, rectified;
		std::vector<double> blue_rows, clear_rows; /* of the limited column */
	} const views[] = {
		{ false, false, { 0.25 * h, 1.75 * h }, { 0.75 * h, 1.25 * h } },
		{ true, false, { 0.3 * (h - h * q), H - 0.3 * (h - h * q) }, { h - h * q + 10, h + h * q - 10 } },
		{ false, true, { 0.5 * h }, { 1.5 * h } },
		{ true, true, { 0.3 * H * (1 - q) }, { H * (1 - q) + 10 } },
	};
	for (View const& v : views) {
		SCOPED_TRACE (std::string (v.log ? "log" : "linear") + (v.rectified ? " rectified" : " bipolar"));
		Cairo::RefPtr<Cairo::ImageSurface> s = draw_waveform (pango, a, 0, h, margin, v.log, v.rectified);
		s->flush ();
		EXPECT_TRUE (at (s, 30, v.rectified ? 1.5 * h : h + 4, orange)) << "the marked column";
		EXPECT_FALSE (at (s, 31 + 2, h + 4, orange)) << "its neighbour";
		for (double y : v.blue_rows) {
			EXPECT_TRUE (at (s, 50, y, blue)) << "the limited column at " << y;
		}
		for (double y : v.clear_rows) {
			EXPECT_FALSE (at (s, 50, y, blue)) << "the limited column at " << y;
		}
		for (int y = 0; y < H; y += 4) {
			EXPECT_FALSE (at (s, 70, y, blue)) << "a ratio of 1 at row " << y;
		}
	}
}

/* The labels left of the waveform and the spectrogram stand centred on the
 * level or row they name, as their own text would be drawn there alone:
 * not on the grid line half a pixel above it (that shifted every other
 * label one pixel up). Each label's box is compared with the label drawn
 * by itself at its place in a clear picture. */
TEST (ExportGraphs, TickLabelsAreCentredOnTheirLevels)
{
	Gtk::Label w ("x");
	Glib::RefPtr<Pango::Context> pango = w.get_pango_context ();
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (pango);
	layout->set_font_description (UIConfiguration::instance ().get_small_monospace_font ());
	int const margin = 60;

	struct Label {
		std::string text;
		double y;
	};
	/* whether the label of each Label is in `s` where it belongs */
	auto check = [&] (Cairo::RefPtr<Cairo::ImageSurface> const& s, std::vector<Label> const& labels) {
		s->flush ();
		for (Label const& l : labels) {
			SCOPED_TRACE (l.text + " at " + std::to_string (l.y));
			int lw, lh;
			layout->set_text (l.text);
			layout->get_pixel_size (lw, lh);
			int const x = margin - 8 - lw;
			int const y = (int) std::rint (l.y - lh / 2.0);
			Cairo::RefPtr<Cairo::ImageSurface> want = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, s->get_width (), s->get_height ());
			Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (want);
			cr->set_source_rgba (0.9, 0.9, 0.9, 1.0);
			cr->move_to (x, y);
			layout->show_in_cairo_context (cr);
			want->flush ();
			int lit = 0, differ = 0;
			for (int yy = std::max (0, y); yy < std::min (s->get_height (), y + lh); ++yy) {
				for (int xx = std::max (0, x); xx < margin - 8; ++xx) {
					std::vector<int> const g = pixel (s, xx, yy);
					std::vector<int> const e = pixel (want, xx, yy);
					lit += e[3] > 128;
					differ += !near (g, e, 2);
				}
			}
			EXPECT_GT (lit, 3) << "the label has pixels";
			EXPECT_EQ (differ, 0) << "the label drawn elsewhere than centred on its level";
		}
	};

	std::shared_ptr<ExportAnalysis> a = analysis (100);
	for (int h : { 100, 83, 71 }) {
		SCOPED_TRACE ("half height " + std::to_string (h));
		double const H = 2 * h;
		check (draw_waveform (pango, a, 0, h, margin, false, false),
		       { { "-9", 0.6452 * h }, { "-9", 1.3548 * h }, { "-3", 0.2921 * h }, { "-3", 1.7079 * h } });
		check (draw_waveform (pango, a, 0, h, margin, true, false),
		       { { "-18", 0.54502857 * h }, { "-9", 0.31891882 * h }, { "-3", 0.11837357 * h }, { "-18", 1.4549714 * h }, { "-9", 1.6810812 * h }, { "-3", 1.8816264 * h } });
		check (draw_waveform (pango, a, 0, h, margin, false, true), { { "-18", 0.8741 * H }, { "-9", 0.6452 * H }, { "-3", 0.2921 * H } });
		check (draw_waveform (pango, a, 0, h, margin, true, true),
		       { { "-36", 1.6201458 * h }, { "-18", 1.0900571 * h }, { "-9", 0.63783765 * h }, { "-3", 0.23674715 * h } });
	}

	/* rows of either parity: a label of odd or even height is off on one of them */
	char const* const marks[] = { "100", "500", "1K", "5K", "10K" };
	for (int shift : { 0, 1 }) {
		std::shared_ptr<ExportAnalysis> sp = analysis (100, 1, 130);
		std::vector<Label> labels;
		for (int k = 0; k < 5; ++k) {
			sp->frequency_rows[k] = 110 - 22 * k + shift;
			labels.push_back ({ marks[k], (double) sp->frequency_rows[k] });
		}
		SCOPED_TRACE ("spectrogram rows shifted by " + std::to_string (shift));
		check (draw_spectrum (pango, sp, 130, margin), labels);
	}
}
