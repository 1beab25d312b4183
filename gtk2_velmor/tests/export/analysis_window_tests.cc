/* The spectral analysis window on a session of the dummy backend: regions
 * and ranges of known tones analysed through the editor's actions, the
 * curves measured in the results and found in the graph's picture, the
 * window's display switches changing what is drawn, and the graph's size,
 * frequency labels, pointer readout and fitted dB range. */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <glibmm/miscutils.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "export/analysis_window.h"
#include "export/fft_graph.h"
#include "export/fft_result.h"

#include "../common/program_fixture.h"
#include "../editing/editor_suite.h"

using namespace Temporal;

namespace {

const int rate = 48000;
const int fft_size = 16384;
/* the tracks' colour, so that curve pixels are told from the scales' greys */
const uint32_t orange = 0xff8000ff;

/* the bin of the highest average power */
int
peak_bin (FFTResult const& r)
{
	int best = 0;
	for (int i = 1; i + 1 < (int) r.bins (); ++i) {
		if (r.average ()[i] > r.average ()[best]) {
			best = i;
		}
	}
	return best;
}

double
bin_of (double hz)
{
	return hz * fft_size / rate;
}

std::vector<FFTResult*>
results (AnalysisWindow& w)
{
	std::vector<FFTResult*> v;
	for (Gtk::TreeModel::Row row : w.track_list_model ()->children ()) {
		v.push_back (row[w.track_list_columns ().graph]);
	}
	return v;
}

std::vector<std::string>
names (AnalysisWindow& w)
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::Row row : w.track_list_model ()->children ()) {
		v.push_back (row[w.track_list_columns ().trackname]);
	}
	return v;
}

/* What the graph drew, read back from its picture inside the plot area. */
struct Drawing {
	int pixels = 0;      /* curve-coloured pixels (the line) */
	int tinted = 0;      /* pixels with any of the curve's tint (line or band) */
	int peak_x = -1;     /* the column of the highest curve pixel */
	int peak_y = 1 << 30;
};

Drawing
drawing (FFTGraph& g)
{
	Drawing d;
	Cairo::RefPtr<Cairo::ImageSurface> s = g.picture ();
	if (!s) {
		return d;
	}
	s->flush ();
	const unsigned char* data = s->get_data ();
	const int stride = s->get_stride ();
	for (int y = g.scale_top () + 2; y < s->get_height () - 14; ++y) {
		for (int x = 44; x < s->get_width () - 12; ++x) {
			const uint32_t p = *(const uint32_t*) (data + y * stride + 4 * x);
			const int r = (p >> 16) & 0xff, gr = (p >> 8) & 0xff, b = p & 0xff;
			if (r > gr + 0x10 && r > b + 0x10) {
				++d.tinted;
			}
			if (r > 0xa0 && b < 0x60) {
				++d.pixels;
				if (y < d.peak_y) {
					d.peak_y = y;
					d.peak_x = x;
				}
			}
		}
	}
	return d;
}

/* the picture's row of a level on the 0 to -108 dB scale */
double
row_of_db (FFTGraph& g, double db)
{
	const double plot = g.picture ()->get_height () - g.scale_top () - 13;
	return g.scale_top () + plot + 1.5 - plot / 108.0 * (db + 108.0);
}

/* the picture's column of a bin */
int
column_of (FFTGraph& g, int bin)
{
	return 41 + g.bin_x (bin);
}

class AnalysisWindowTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-spectrum", "praxel-spectrum-test", tmpdir, app, session, 1200, 800));
		/* "Sine": two seconds of 1 kHz at half scale; "Steps": a second of
		 * 1 kHz at -20 dBFS, then a second of 5 kHz at -23 dBFS */
		ASSERT_TRUE (editor_test::write_float_wav (Glib::build_filename (tmpdir, "Sine.wav"), editor_test::sine (1000, 2 * rate, rate), rate));
		std::vector<float> steps = editor_test::sine (1000, rate, rate, 0.1);
		std::vector<float> high = editor_test::sine (5000, rate, rate, 0.0708);
		steps.insert (steps.end (), high.begin (), high.end ());
		ASSERT_TRUE (editor_test::write_float_wav (Glib::build_filename (tmpdir, "Steps.wav"), steps, rate));
		for (std::string name : { "Sine", "Steps" }) {
			editor ()->do_import (std::vector<std::string> (1, Glib::build_filename (tmpdir, name + ".wav")), Editing::ImportAsTrack, nullptr, timepos_t ());
			ASSERT_TRUE (program_fixture::wait_for ([name] { return row_of (name) && !row_of (name)->playlist ()->region_list ().empty (); }, 5000));
			row_of (name)->route ()->presentation_info ().set_color (orange);
		}
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	/* the track's playlist holds copies of its imported region named `names`, one after the other from 1 s; their views */
	std::vector<RegionView*> lay_out (std::string const& track, std::vector<std::string> const& names)
	{
		RouteTimeAxisView* rtv = row_of (track);
		std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
		static std::map<std::string, std::shared_ptr<VELMOR::Region>> originals;
		if (!originals[track]) {
			originals[track] = pl->region_list ().front ();
		}
		pl->clear ();
		std::vector<RegionView*> views;
		samplepos_t at = rate;
		for (std::string const& n : names) {
			ZELT::PropertyList plist;
			plist.add (VELMOR::Properties::name, n);
			std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (originals[track], plist, true);
			pl->add_region (r, timepos_t (at));
			at += r->length_samples ();
			EXPECT_TRUE (program_fixture::wait_for ([rtv, r] { return rtv->view () && rtv->view ()->find_view (r); }, 5000));
			views.push_back (rtv->view ()->find_view (r));
		}
		return views;
	}

	/* the window, once it is up and its graph has a picture */
	AnalysisWindow& window ()
	{
		AnalysisWindow* w = editor ()->analysis_window ();
		EXPECT_TRUE (w);
		EXPECT_TRUE (program_fixture::wait_for ([w] { return w->get_visible () && w->graph ().picture (); }, 5000));
		program_fixture::iterate_for (50);
		return *w;
	}

	void select_range (std::vector<std::string> const& tracks, double from_s, double to_s)
	{
		Selection& s = editor ()->get_selection ();
		s.clear_regions ();
		TrackViewList tl;
		for (std::string const& t : tracks) {
			tl.push_back (row_of (t));
		}
		s.set (timepos_t ((samplepos_t) (from_s * rate)), timepos_t ((samplepos_t) (to_s * rate)));
		s.set (tl);
		/* the rows' selection comes back from the session's */
		ASSERT_TRUE (program_fixture::wait_for ([&s, &tracks] { return s.tracks.size () == tracks.size (); }, 5000));
		ASSERT_EQ (s.time.size (), 1u);
	}
};

} // namespace

TEST_F (AnalysisWindowTest, ResultsMeasurePowerPerBin)
{
	/* a sine of amplitude a centred on a bin reads 20 log10 (a) dBFS there */
	FFTGraph g (fft_size);
	struct Case {
		double amp;
		double db;
	};
	for (Case c : { Case { 1.0, 0.0 }, Case { 0.5, -6.0206 }, Case { 0.1, -20.0 } }) {
		std::unique_ptr<FFTResult> r (g.prepareResult (Gdk::Color ("red"), "t"));
		const int bin = 1024;
		for (int block = 0; block < 3; ++block) {
			std::vector<float> v = editor_test::sine (bin * (double) rate / fft_size, fft_size, rate, c.amp);
			r->analyzeWindow (v.data ());
		}
		r->finalize ();
		EXPECT_EQ (peak_bin (*r), bin) << c.amp;
		EXPECT_NEAR (r->average ()[bin], c.db, 0.01) << c.amp;
		EXPECT_NEAR (r->maximum ()[bin], c.db, 0.01) << c.amp;
		EXPECT_NEAR (r->minimum ()[bin], c.db, 0.01) << c.amp;
		EXPECT_FLOAT_EQ (r->range_max (), r->average ()[bin]) << c.amp;
		/* +3 dB per octave, 18 dB down: bin 1024 gains 10 log10 (1024) - 18 */
		EXPECT_NEAR (r->prop_average ()[bin], c.db + 10 * std::log10 (1024.0) - 18.0, 0.01) << c.amp;
		EXPECT_EQ (r->windows (), 0) << "finalize starts over";
	}

	/* silence reads -200 dB everywhere, so its curve has no range and is not drawn */
	std::unique_ptr<FFTResult> quiet (g.prepareResult (Gdk::Color ("red"), "quiet"));
	std::vector<float> zeros (fft_size, 0.f);
	quiet->analyzeWindow (zeros.data ());
	quiet->finalize ();
	EXPECT_EQ (quiet->range_min (), -200.f);
	EXPECT_EQ (quiet->range_max (), -200.f);

	/* a result without any block keeps its ranges at 0 */
	std::unique_ptr<FFTResult> none (g.prepareResult (Gdk::Color ("red"), "none"));
	none->finalize ();
	EXPECT_EQ (none->range_min (), 0.f);
	EXPECT_EQ (none->range_max (), 0.f);

	/* a graph too small for a transform makes empty results that ignore blocks */
	FFTGraph tiny (1);
	std::unique_ptr<FFTResult> empty (tiny.prepareResult (Gdk::Color ("red"), "empty"));
	EXPECT_EQ (empty->bins (), 0u);
	empty->analyzeWindow (zeros.data ());
	empty->finalize ();
	EXPECT_EQ (empty->range_max (), 0.f);
}

TEST_F (AnalysisWindowTest, RegionOfA1kHzSinePeaksAt1kHzAndIsDrawn)
{
	std::vector<RegionView*> v = lay_out ("Sine", { "Tone" });
	editor ()->get_selection ().set (v);
	ASSERT_TRUE (ActionManager::get_action ("Region", "spectral-analyze-region")->is_sensitive ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "spectral-analyze-region"));
	AnalysisWindow& w = window ();
	EXPECT_EQ (w.get_title (), "Spectral Analysis");
	EXPECT_TRUE (w.region_button ().get_active ());

	ASSERT_EQ (names (w), std::vector<std::string> { "Tone" });
	FFTResult* r = results (w)[0];
	ASSERT_TRUE (r);
	EXPECT_TRUE ((bool) (*w.track_list_model ()->children ().begin ())[w.track_list_columns ().visible]);
	EXPECT_NEAR (peak_bin (*r), bin_of (1000), 1.0);
	/* half scale, between two bins: a little under -6 dBFS */
	EXPECT_LT (r->range_max (), -5.9f);
	EXPECT_GT (r->range_max (), -8.0f);

	/* the graph draws the peak in the column of 1 kHz, on the 0 to -108 dB scale */
	FFTGraph& g = w.graph ();
	EXPECT_EQ (g.upper_db (), 0.f);
	EXPECT_EQ (g.lower_db (), -108.f);
	Drawing d = drawing (g);
	ASSERT_GT (d.pixels, 100);
	EXPECT_NEAR (d.peak_x, column_of (g, (int) bin_of (1000)), 3);
	EXPECT_NEAR (d.peak_y, row_of_db (g, r->range_max ()), 3.0);

	/* closed by the user, it is only hidden; asked again, the same window shows */
	GdkEventAny del = {};
	del.type = GDK_DELETE;
	del.window = w.get_window ()->gobj ();
	del.send_event = TRUE;
	gtk_main_do_event ((GdkEvent*) &del);
	ASSERT_TRUE (program_fixture::wait_for ([&w] { return !w.get_visible (); }, 5000));
	editor ()->spectral_analyze_region_selection ();
	EXPECT_EQ (&w, editor ()->analysis_window ());
	EXPECT_TRUE (w.get_visible ());
	EXPECT_EQ (names (w).size (), 1u);
}

TEST_F (AnalysisWindowTest, TwoRegionsGiveTwoRowsWithTheirNamesAndTheTrackColour)
{
	std::vector<RegionView*> v = lay_out ("Sine", { "Verse", "Chorus" });
	editor ()->get_selection ().set (v);
	editor ()->spectral_analyze_region_selection ();
	AnalysisWindow& w = window ();
	std::vector<std::string> n = names (w);
	EXPECT_EQ (std::set<std::string> (n.begin (), n.end ()), (std::set<std::string> { "Verse", "Chorus" }));
	ASSERT_EQ (n.size (), 2u);
	for (Gtk::TreeModel::Row row : w.track_list_model ()->children ()) {
		Gdk::Color c = row[w.track_list_columns ().color];
		EXPECT_EQ (c.get_red () >> 8, 0xff);
		EXPECT_EQ (c.get_green () >> 8, 0x80);
		EXPECT_EQ (c.get_blue () >> 8, 0x00);
		FFTResult* r = row[w.track_list_columns ().graph];
		EXPECT_NEAR (peak_bin (*r), bin_of (1000), 1.0);
	}

	/* a new transform size drops the curves (emptying the rows redraws nothing meanwhile) */
	w.graph ().setWindowSize (fft_size);
	EXPECT_TRUE (names (w).empty ());
	w.graph ().update_size ();
	EXPECT_EQ (drawing (w.graph ()).pixels, 0);
	w.refresh_button ().clicked ();
	EXPECT_EQ (names (w).size (), 2u);
	EXPECT_GT (drawing (w.graph ()).pixels, 100);
}

TEST_F (AnalysisWindowTest, RangeModeAnalysesTheTracksAudioInTheRange)
{
	lay_out ("Steps", { "Steps" });
	lay_out ("Sine", { "Sine" });
	/* "Steps" sounds 1 kHz from 1 s to 2 s and 5 kHz from 2 s to 3 s */
	struct Case {
		double from, to, hz;
	};
	for (Case c : { Case { 2.1, 2.9, 5000 }, Case { 1.1, 1.9, 1000 } }) {
		select_range ({ "Steps" }, c.from, c.to);
		ASSERT_TRUE (ActionManager::do_action ("Editor", "editor-analyze-spectrum"));
		AnalysisWindow& w = window ();
		EXPECT_TRUE (w.range_button ().get_active ());
		ASSERT_EQ (names (w), std::vector<std::string> { "Steps" }) << c.hz;
		EXPECT_NEAR (peak_bin (*results (w)[0]), bin_of (c.hz), 1.0) << c.hz;
		EXPECT_NEAR (drawing (w.graph ()).peak_x, column_of (w.graph (), (int) bin_of (c.hz)), 3) << c.hz;
	}

	/* every selected audio track is a row; a range shorter than one block is padded, not dropped */
	select_range ({ "Sine", "Steps" }, 1.0, 1.1);
	editor ()->spectral_analyze_range_selection ();
	AnalysisWindow& w = window ();
	EXPECT_EQ (names (w), (std::vector<std::string> { "Sine", "Steps" }));
	for (FFTResult* r : results (w)) {
		EXPECT_NEAR (peak_bin (*r), bin_of (1000), 1.0) << r->name ();
		/* a tenth of a second in a block of 16384: some 9 dB under the tone */
		EXPECT_LT (r->range_max (), -12.f) << r->name ();
	}

	/* a range outside every region gives a row whose curve is not drawn */
	select_range ({ "Sine" }, 10.0, 11.0);
	editor ()->spectral_analyze_range_selection ();
	ASSERT_EQ (names (w), std::vector<std::string> { "Sine" });
	EXPECT_EQ (results (w)[0]->range_min (), results (w)[0]->range_max ());
	program_fixture::iterate_for (50);
	EXPECT_EQ (drawing (w.graph ()).pixels, 0);
}

TEST_F (AnalysisWindowTest, DisplaySwitchesChangeWhatIsDrawn)
{
	std::vector<RegionView*> v = lay_out ("Steps", { "Both" });
	editor ()->get_selection ().set (v);
	editor ()->spectral_analyze_region_selection ();
	AnalysisWindow& w = window ();
	FFTGraph& g = w.graph ();
	FFTResult* r = results (w)[0];
	ASSERT_TRUE (r);
	const Drawing plain = drawing (g);
	ASSERT_GT (plain.pixels, 100);
	EXPECT_NEAR (plain.peak_x, column_of (g, (int) bin_of (1000)), 3);
	EXPECT_NEAR (plain.peak_y, row_of_db (g, r->range_max ()), 3.0);

	/* "Fit dB range": the scale spans the curve, so its peak moves to the top */
	w.show_normalized_button ().set_active (true);
	EXPECT_TRUE (g.show_normalized);
	EXPECT_FLOAT_EQ (g.upper_db (), r->range_max ());
	EXPECT_FLOAT_EQ (g.lower_db (), std::max (r->range_min (), -200.f));
	const Drawing fitted = drawing (g);
	EXPECT_LT (fitted.peak_y, plain.peak_y - 3);
	EXPECT_LE (fitted.peak_y, g.scale_top () + 4);
	w.show_normalized_button ().set_active (false);
	EXPECT_EQ (g.lower_db (), -108.f);

	/* "Proportional Spectrum, -18dB": rising 3 dB per octave, the quieter 5 kHz tone is now the peak */
	w.show_proportional_button ().set_active (true);
	EXPECT_TRUE (g.show_proportional);
	const Drawing prop = drawing (g);
	EXPECT_NEAR (prop.peak_x, column_of (g, (int) bin_of (5000)), 3);
	EXPECT_NEAR (prop.peak_y, row_of_db (g, r->prop_range_max ()), 3.0);
	EXPECT_GT (r->prop_range_max (), r->range_max () + 5.f);
	w.show_proportional_button ().set_active (false);
	EXPECT_EQ (drawing (g).peak_y, plain.peak_y);

	/* "Show frequency power range": the band between lowest and highest power is filled */
	w.show_minmax_button ().set_active (true);
	EXPECT_GT (drawing (g).tinted, plain.tinted + 500);
	w.show_minmax_button ().set_active (false);
	EXPECT_EQ (drawing (g).tinted, plain.tinted);

	/* unticking "Show" hides the curve at once; re-analysing shows it again */
	Gtk::CellRendererToggle* show = dynamic_cast<Gtk::CellRendererToggle*> (w.track_list ().get_column_cell_renderer (1));
	ASSERT_TRUE (show);
	g_signal_emit_by_name (show->gobj (), "toggled", "0");
	EXPECT_FALSE ((bool) (*w.track_list_model ()->children ().begin ())[w.track_list_columns ().visible]);
	EXPECT_EQ (drawing (g).pixels, 0);
	w.refresh_button ().clicked ();
	EXPECT_TRUE ((bool) (*w.track_list_model ()->children ().begin ())[w.track_list_columns ().visible]);
	EXPECT_GT (drawing (g).pixels, 100);

	/* the source switch alone does not analyse: the rows stay until "Re-analyze data" */
	w.range_button ().set_active (true);
	EXPECT_EQ (names (w), std::vector<std::string> { "Both" });
}

namespace {

/* A graph on its own in a window of the given size, drawn. */
struct ShownGraph {
	Gtk::Window win;
	FFTGraph graph;

	ShownGraph (int width, int height)
		: graph (fft_size)
	{
		graph.set_size_request (width, height);
		win.add (graph);
		win.move (0, 0);
		win.show_all ();
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return graph.picture () && graph.picture ()->get_width () == width && graph.get_window () && graph.get_window ()->is_viewable ();
		}, 5000));
	}

	/* the pointer at (x, y) over the graph, or leaving it */
	void motion (int x, int y)
	{
		GdkEventMotion ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = graph.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = x;
		ev.y = y;
		gtk_main_do_event ((GdkEvent*) &ev);
	}
	void leave ()
	{
		GdkEventCrossing ev = {};
		ev.type = GDK_LEAVE_NOTIFY;
		ev.window = graph.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.mode = GDK_CROSSING_NORMAL;
		gtk_main_do_event ((GdkEvent*) &ev);
	}

	/* the graph as it is on the screen now */
	std::vector<guint8> screen ()
	{
		while (gtk_events_pending ()) {
			gtk_main_iteration ();
		}
		gdk_window_process_all_updates ();
		gdk_flush ();
		std::vector<guint8> out;
		int const w = graph.get_width (), h = graph.get_height ();
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (nullptr, graph.get_window ()->gobj (), gdk_colormap_get_system (), 0, 0, 0, 0, w, h);
		if (!pb) {
			return out;
		}
		guchar const* px = gdk_pixbuf_get_pixels (pb);
		int const stride = gdk_pixbuf_get_rowstride (pb), ch = gdk_pixbuf_get_n_channels (pb);
		for (int j = 0; j < h; ++j) {
			for (int i = 0; i < w; ++i) {
				guchar const* p = px + j * stride + i * ch;
				out.push_back ((p[0] + p[1] + p[2]) / 3);
			}
		}
		g_object_unref (pb);
		return out;
	}
};

/* the pixels that differ between two pictures of the graph */
int
differing (std::vector<guint8> const& a, std::vector<guint8> const& b)
{
	if (a.size () != b.size ()) {
		return -1;
	}
	int n = 0;
	for (size_t i = 0; i < a.size (); ++i) {
		n += a[i] != b[i];
	}
	return n;
}

/* a block whose spectrum falls smoothly by 20 log10 (3) = 9.5 dB from DC to
 * the top: a decaying impulse 0.5^k from the middle of the block */
std::vector<float>
smooth_block ()
{
	std::vector<float> v (fft_size, 0.f);
	float a = 1.f;
	for (int k = 0; k < 60; ++k, a *= 0.5f) {
		v[fft_size / 2 + k] = a;
	}
	return v;
}

} // namespace

TEST_F (AnalysisWindowTest, GraphKeepsItsMinimumSizeAndItsAxis)
{
	/* what the graph asks for itself */
	struct Sized : public FFTGraph {
		Sized () : FFTGraph (fft_size) {}
		using FFTGraph::on_size_request;
	};
	struct Case {
		int w, h;
		int want_w, want_h;
	};
	for (Case c : { Case { 300, 200, 564, 446 }, Case { 564, 100, 564, 446 }, Case { 0, 0, 564, 446 } }) {
		Sized g;
		Gtk::Requisition r;
		r.width = c.w;
		r.height = c.h;
		g.on_size_request (&r);
		EXPECT_EQ (r.width, c.want_w) << c.w << "x" << c.h;
		EXPECT_EQ (r.height, c.want_h) << c.w << "x" << c.h;
	}
	/* and in a window that offers less */
	{
		Gtk::Window win;
		FFTGraph g (fft_size);
		win.add (g);
		win.show_all ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return g.get_width () > 1; }, 5000));
		EXPECT_GE (g.get_width (), 564);
		EXPECT_GE (g.get_height (), 446);
	}
	/* at 48 kHz a window of 16384 runs from 48000 / 8192 Hz to 24 kHz */
	ShownGraph s (600, 446);
	EXPECT_NEAR (s.graph.min_freq (), 48000.0 / 8192, 1e-3);
	EXPECT_NEAR (s.graph.max_freq (), 24000.0, 1e-3);
	EXPECT_EQ (s.graph.bin_x (2), 0) << "bin 2 on the left edge";
}

/* The third-octave labels at several widths: each has its tick at its own
 * frequency's column, and no two texts touch. */
TEST_F (AnalysisWindowTest, FrequencyLabelsNeverOverlap)
{
	for (int width : { 564, 700, 1000, 1500 }) {
		SCOPED_TRACE (width);
		ShownGraph s (width, 446);
		Cairo::RefPtr<Cairo::ImageSurface> pic = s.graph.picture ();
		pic->flush ();
		unsigned char const* data = pic->get_data ();
		int const stride = pic->get_stride ();
		auto at = [&] (int x, int y) { return *(uint32_t const*) (data + y * stride + 4 * x) & 0xffffff; };
		int const mid = pic->get_height () / 2;

		/* the ticks: grey lines down the plot (a line on a whole x lights the
		 * columns either side of it by half), each at its right column */
		std::vector<int> ticks;
		for (int x = 41; x < width - 11; ++x) {
			uint32_t const p = at (x, mid);
			bool const grey = p != 0 && (p >> 16) == (p & 0xff) && ((p >> 8) & 0xff) == (p & 0xff) && (p & 0xff) <= 0x33;
			if (grey && (ticks.empty () || ticks.back () < x - 1)) {
				ticks.push_back (x);
			} else if (grey) {
				ticks.back () = x;
			}
		}
		ASSERT_GE (ticks.size (), 5u);
		/* 1 kHz is always labelled, at its column */
		int const x1k = (int) floor (log (1000.0 / s.graph.min_freq ()) * (width - 52) / log (s.graph.max_freq () / s.graph.min_freq ()) + 40);
		EXPECT_NE (std::find_if (ticks.begin (), ticks.end (), [&] (int x) { return std::abs (x - x1k) <= 1; }), ticks.end ()) << "at " << x1k;

		/* the texts: lit columns in the band above the plot, each given to
		 * the nearest tick; every tick has its text around it, and no text
		 * reaches into its neighbour's */
		std::vector<std::pair<int, int>> extent (ticks.size (), { 1 << 20, -1 });
		for (int x = 41; x < width - 11; ++x) {
			bool lit = false;
			for (int y = 6; y < s.graph.scale_top () && !lit; ++y) {
				lit = at (x, y) != 0;
			}
			if (!lit) {
				continue;
			}
			size_t near = 0;
			for (size_t i = 1; i < ticks.size (); ++i) {
				if (std::abs (ticks[i] - x) < std::abs (ticks[near] - x)) {
					near = i;
				}
			}
			extent[near].first = std::min (extent[near].first, x);
			extent[near].second = std::max (extent[near].second, x);
		}
		for (size_t i = 0; i < ticks.size (); ++i) {
			EXPECT_LT (extent[i].first, ticks[i] - 3) << "tick " << i << " at " << ticks[i];
			EXPECT_GT (extent[i].second, ticks[i] + 3) << "tick " << i << " at " << ticks[i];
			if (i > 0) {
				EXPECT_GE (extent[i].first - extent[i - 1].second, 2) << "texts " << i - 1 << " and " << i;
			}
		}
		EXPECT_GE (extent.front ().first, 42);
		EXPECT_LE (extent.back ().second, width - 14);
	}
}

/* The readout shows over the plot only, and goes when the pointer leaves. */
TEST_F (AnalysisWindowTest, FrequencyReadoutFollowsThePointerInsideThePlot)
{
	int const width = 600;
	ShownGraph s (width, 446);
	int const y = 300;
	/* the plot as it is without a readout */
	std::vector<guint8> const plain = s.screen ();
	ASSERT_FALSE (plain.empty ());
	struct Case {
		int x, y;
		bool shown;
	};
	Case const cases[] = {
		{ 200, y, true },
		{ 41, y, false },
		{ 42, y, true },
		{ width - 13, y, true },
		{ width - 12, y, false },
		{ 300, s.graph.scale_top (), false },
		{ 300, 446 - 13, false },
		{ 300, 446 - 14, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.x) + ", " + std::to_string (c.y));
		s.motion (c.x, c.y);
		if (c.shown) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return differing (s.screen (), plain) > 40; }, 3000));
		} else {
			/* nowhere: neither here nor where it last was */
			EXPECT_TRUE (program_fixture::wait_for ([&] { return differing (s.screen (), plain) == 0; }, 3000));
		}
		s.motion (200, y);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return differing (s.screen (), plain) > 40; }, 3000));
	}
	s.leave ();
	EXPECT_TRUE (program_fixture::wait_for ([&] { return differing (s.screen (), plain) == 0; }, 3000)) << "leaving takes it away";
}

/* "Fit dB range": a spectrum spanning less than 24 dB gets 6 dB above its
 * top and 18 below; several curves share one scale over them all; none
 * shown draws the scales alone; the scale stops at -200 dB. */
TEST_F (AnalysisWindowTest, FitDbRangeByTheShownCurves)
{
	std::vector<RegionView*> v = lay_out ("Steps", { "Wide" });
	editor ()->get_selection ().set (v);
	editor ()->spectral_analyze_region_selection ();
	AnalysisWindow& w = window ();
	FFTGraph& g = w.graph ();
	FFTResult* wide = results (w)[0];
	ASSERT_TRUE (wide);

	/* two more rows of made-up spectra: a smooth one of under 10 dB, and DC,
	 * which leaves every bin above the first two at no power at all */
	auto add_row = [&] (std::string const& name, std::vector<float> block) {
		FFTResult* r = g.prepareResult (Gdk::Color ("orange"), name);
		r->analyzeWindow (block.data ());
		r->finalize ();
		Gtk::TreeModel::Row row = *w.track_list_model ()->append ();
		row[w.track_list_columns ().trackname] = name;
		row[w.track_list_columns ().visible] = false;
		row[w.track_list_columns ().color] = Gdk::Color ("orange");
		row[w.track_list_columns ().graph] = r;
		return r;
	};
	FFTResult* smooth = add_row ("Smooth", smooth_block ());
	FFTResult* dc = add_row ("DC", std::vector<float> (fft_size, 0.5f));
	EXPECT_NEAR (smooth->range_max () - smooth->range_min (), 20 * log10 (3.0), 0.5);
	EXPECT_EQ (dc->range_min (), -200.f) << "no power reads -200 dB";

	auto show = [&] (std::set<std::string> const& names) {
		for (Gtk::TreeModel::Row row : w.track_list_model ()->children ()) {
			row[w.track_list_columns ().visible] = names.count ((std::string) row[w.track_list_columns ().trackname]) > 0;
		}
	};
	w.show_normalized_button ().set_active (true);
	struct Case {
		std::set<std::string> shown;
		float upper, lower;
		bool curves;
	};
	Case const cases[] = {
		{ { "Smooth" }, smooth->range_max () + 6.f, smooth->range_max () - 18.f, true },
		{ { "Smooth", "Wide" }, std::max (smooth->range_max (), wide->range_max ()), std::min (smooth->range_min (), wide->range_min ()), true },
		{ { "DC" }, dc->range_max (), -200.f, true },
		{ {}, 0.f, 0.f, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.shown.size () == 1 ? *c.shown.begin () : std::to_string (c.shown.size ()) + " curves");
		show (c.shown);
		g.redraw ();
		EXPECT_FLOAT_EQ (g.upper_db (), c.upper);
		EXPECT_FLOAT_EQ (g.lower_db (), c.lower);
		EXPECT_EQ (drawing (g).tinted > 0, c.curves);
	}
	/* without fitting, 0 to -108 whatever is shown */
	show ({ "Smooth" });
	w.show_normalized_button ().set_active (false);
	EXPECT_EQ (g.upper_db (), 0.f);
	EXPECT_EQ (g.lower_db (), -108.f);
}

/* In range mode a MIDI track and a bus in the track selection give no row:
 * only audio tracks are analysed. */
TEST_F (AnalysisWindowTest, RangeModeLeavesOutMidiTracksAndBusses)
{
	lay_out ("Sine", { "Sine" });
	session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                         std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Keys", VELMOR::PresentationInfo::max_order);
	session->new_audio_route (2, 2, nullptr, 1, "Group Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Keys") && row_of ("Group Bus"); }, 5000));
	select_range ({ "Keys", "Sine", "Group Bus" }, 1.1, 1.9);
	editor ()->spectral_analyze_range_selection ();
	AnalysisWindow& w = window ();
	EXPECT_EQ (names (w), std::vector<std::string> { "Sine" });
	EXPECT_NEAR (peak_bin (*results (w)[0]), bin_of (1000), 1.0);
}
