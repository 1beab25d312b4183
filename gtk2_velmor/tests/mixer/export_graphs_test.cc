/* The images of an export analysis: their sizes, what they draw where
 * (clip marks, the histogram, the time labels), and that degenerate
 * analyses (no columns, no rows, spans of a few samples) still draw and end. */

#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/label.h>

#include "audiographer/export_analysis.h"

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
