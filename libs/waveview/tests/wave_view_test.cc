#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include <glib.h>

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "waveview/wave_view.h"

using namespace VelmorWaveView;
using VelmorCanvas::Duple;
using VelmorCanvas::ImageCanvas;
using VelmorCanvas::Rect;

namespace {

/* Peaks made up on the spot: the amplitude of a span is a function of its
 * first sample; min = -amplitude, max = +amplitude (times an asymmetry). */
class SyntheticPeaks : public PeakSource
{
public:
	SyntheticPeaks (int64_t len, std::function<double (int64_t)> amp, uint32_t channels = 1)
		: _len (len), _amp (amp), _channels (channels) {}

	uint32_t n_channels () const override { return _channels; }
	int64_t length_samples () const override { return _len; }
	double scale_amplitude () const override { return gain; }

	int64_t read_peaks (PeakData* buf, int64_t npeaks, int64_t offset, int64_t, uint32_t channel, double spp) const override
	{
		++reads;
		last_channel = channel;
		int64_t n = 0;
		for (; n < npeaks; ++n) {
			const int64_t s = offset + (int64_t) std::floor (n * spp);
			if (s >= _len) {
				break;
			}
			const double a = _amp (s);
			buf[n].min = (float) (-a * negative_share);
			buf[n].max = (float) a;
		}
		return n;
	}

	double gain = 1.0;
	double negative_share = 1.0;
	mutable std::atomic<int> reads { 0 };
	mutable std::atomic<uint32_t> last_channel { 0 };

private:
	int64_t _len;
	std::function<double (int64_t)> _amp;
	uint32_t _channels;
};

const uint32_t FILL = 0x00ff00ff;   /* green */
const uint32_t CLIP = 0xff0000ff;   /* red */
const uint32_t ZERO = 0x0000ffff;   /* blue */

const uint32_t P_WHITE = 0xffffffff;
const uint32_t P_GREEN = 0xff00ff00;
const uint32_t P_RED = 0xffff0000;
const uint32_t P_BLUE = 0xff0000ff;

struct WaveViewDraw : public ::testing::Test {
	WaveViewDraw () : canvas (200, 100)
	{
		WaveView::set_threaded_rendering (false);
		WaveView::set_global_gradient_depth (0);
		WaveView::set_global_shape (WaveView::Normal);
		WaveView::set_global_logscaled (false);
		WaveView::set_global_show_waveform_clipping (true);
		WaveView::set_clip_level (-0.1);
		WaveView::set_image_cache_size (100 * 1048576);
		WaveView::clear_cache ();
		canvas.set_background_color (0xffffffff);
	}

	WaveView* make (std::shared_ptr<PeakSource> src, double height = 100, double spp = 10)
	{
		WaveView* w = new WaveView (canvas.root (), src);
		w->set_height (height);
		w->set_samples_per_pixel (spp);
		w->set_fill_color (FILL);
		w->set_outline_color (FILL);
		w->set_clip_color (CLIP);
		w->set_zero_color (ZERO);
		w->set_show_zero_line (false);
		return w;
	}

	/* first and last row of a column that are not background */
	std::pair<int, int> extent (int x)
	{
		int top = -1, bottom = -1;
		for (int y = 0; y < 100; ++y) {
			if (canvas.pixel (x, y) != P_WHITE) {
				if (top < 0) {
					top = y;
				}
				bottom = y;
			}
		}
		return { top, bottom };
	}

	ImageCanvas canvas;
};

} // namespace

TEST_F (WaveViewDraw, LinearWaveformSpansItsAmplitude)
{
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src);
	EXPECT_EQ (w->wave_width (), 100);
	EXPECT_EQ (w->bounding_box (), Rect (0, 0, 100, 100));
	canvas.render_all ();
	auto e = extent (50);
	EXPECT_EQ (e.first, 25);
	EXPECT_EQ (e.second, 74);
	EXPECT_EQ (canvas.pixel (50, 50), P_GREEN);
	EXPECT_EQ (canvas.pixel (150, 50), P_WHITE) << "nothing past the region's end";

	w->set_show_zero_line (true);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (50, 50), P_BLUE) << "zero line at the axis";

	/* asymmetric peaks: only the positive half */
	src->negative_share = 0.0;
	w->gain_changed ();
	w->set_show_zero_line (false);
	WaveView::clear_cache ();
	canvas.render_all ();
	e = extent (50);
	EXPECT_EQ (e.first, 25);
	EXPECT_EQ (e.second, 49) << "down to the axis";
}

TEST_F (WaveViewDraw, RectifiedGrowsFromTheBottom)
{
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src);
	w->set_shape (WaveView::Rectified);
	canvas.render_all ();
	auto e = extent (30);
	EXPECT_EQ (e.first, 50);
	EXPECT_EQ (e.second, 99);
}

TEST_F (WaveViewDraw, LogarithmicScale)
{
	EXPECT_DOUBLE_EQ (WaveView::log_deflection (1.0), 1.0);
	EXPECT_NEAR (WaveView::log_deflection (0.1), 2.0 / 3.0, 1e-9) << "-20 dBFS";
	EXPECT_EQ (WaveView::log_deflection (0.0005), 0.0) << "below -60 dBFS";
	EXPECT_EQ (WaveView::log_deflection (0.0), 0.0);

	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.1; });
	WaveView* w = make (src);
	w->set_logscaled (true);
	canvas.render_all ();
	auto e = extent (10);
	EXPECT_NEAR (e.first, 50 - 33, 1);
	EXPECT_NEAR (e.second, 50 + 33, 1);
	w->set_logscaled (false);
	canvas.render_all ();
	e = extent (10);
	EXPECT_EQ (e.first, 45) << "linear: 0.1 of the half height";
}

TEST_F (WaveViewDraw, ClipMarksWherePeaksReachTheClipLevel)
{
	/* the second half of the region is at full scale */
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t s) { return s < 500 ? 0.5 : 1.0; });
	make (src);
	canvas.render_all ();
	EXPECT_EQ (canvas.pixel (25, 50), P_GREEN);
	EXPECT_EQ (canvas.pixel (75, 50), P_RED) << "clipped columns in the clip colour";
	EXPECT_EQ (canvas.pixel (75, 0), P_RED);

	WaveView::set_global_show_waveform_clipping (false);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (75, 50), P_GREEN) << "clip marks switched off";
	WaveView::set_global_show_waveform_clipping (true);

	/* the clip level is in dBFS: -12 dB marks the 0.5 part too */
	WaveView::set_clip_level (-12.0);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (25, 50), P_RED);
	/* above full scale nothing is a clip */
	WaveView::set_clip_level (1.0);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (75, 50), P_GREEN);
}

TEST_F (WaveViewDraw, RegionGainScalesTheDrawing)
{
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.8; });
	WaveView* w = make (src);
	canvas.render_all ();
	EXPECT_EQ (extent (40).first, 10);
	src->gain = 0.5;
	w->gain_changed ();
	canvas.render_damage ();
	EXPECT_EQ (extent (40).first, 30) << "0.4 after the gain";
	w->set_amplitude_above_axis (2.0);
	canvas.render_damage ();
	EXPECT_EQ (extent (40).first, 10) << "drawn twice as tall";
	EXPECT_EQ (canvas.pixel (40, 50), P_GREEN) << "taller drawing is no clip";
}

TEST_F (WaveViewDraw, GeometryFollowsZoomShiftAndChannel)
{
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; }, 2);
	WaveView* w = make (src, 50, 10);
	w->set_position (Duple (0, 50));
	w->set_channel (1);
	canvas.render_all ();
	EXPECT_EQ (src->last_channel, 1u);
	EXPECT_EQ (extent (20).first, 50 + 12);
	w->set_samples_per_pixel (5);
	EXPECT_EQ (w->wave_width (), 200);
	w->set_start_shift (20);
	EXPECT_EQ (w->bounding_box ().x0, 20);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (10, 75), P_WHITE);
	EXPECT_EQ (canvas.pixel (30, 75), P_GREEN);

	/* a channel the source lacks draws nothing */
	w->set_channel (5);
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (30, 75), P_WHITE);
}

TEST_F (WaveViewDraw, ImageCacheIsReusedAndBounded)
{
	auto src = std::make_shared<SyntheticPeaks> (100000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src, 100, 10);
	canvas.render_all ();
	const int reads = src->reads;
	EXPECT_GE (reads, 1);
	canvas.request_redraw (Rect (0, 0, 200, 100));
	canvas.render_damage ();
	EXPECT_EQ (src->reads, reads) << "redrawing the same view reads no peaks";
	EXPECT_GE (WaveView::image_cache_entries (), 1u);

	/* many different zoom levels: the cache stays within its bound */
	const uint64_t bound = 300 * 1024;
	WaveView::set_image_cache_size (bound);
	for (int i = 1; i <= 20; ++i) {
		w->set_samples_per_pixel (10 + i);
		canvas.render_damage ();
	}
	EXPECT_LE (WaveView::image_cache_bytes (), bound);
	EXPECT_GE (WaveView::image_cache_entries (), 1u);
	EXPECT_EQ (canvas.pixel (50, 50), P_GREEN) << "the current image survives eviction";

	WaveView::clear_cache ();
	EXPECT_EQ (WaveView::image_cache_entries (), 0u);
	EXPECT_EQ (WaveView::image_cache_bytes (), 0u);
}

TEST_F (WaveViewDraw, RegionResizedDropsStaleImages)
{
	double level = 0.5;
	auto src = std::make_shared<SyntheticPeaks> (1000, [&level] (int64_t) { return level; });
	WaveView* w = make (src);
	canvas.render_all ();
	EXPECT_EQ (extent (10).first, 25);
	level = 0.9; /* e.g. the region's start moved onto louder material */
	w->region_resized ();
	canvas.render_damage ();
	EXPECT_EQ (extent (10).first, 5);
}

TEST_F (WaveViewDraw, GlobalShapeReachesExistingViews)
{
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	WaveView* a = make (src);
	WaveView::set_global_shape (WaveView::Rectified);
	EXPECT_EQ (a->shape (), WaveView::Rectified);
	WaveView* b = make (src);
	EXPECT_EQ (b->shape (), WaveView::Rectified) << "new views start with the global shape";
	WaveView::set_global_logscaled (true);
	EXPECT_TRUE (a->logscaled ());
	WaveView::set_global_shape (WaveView::Normal);
	WaveView::set_global_logscaled (false);
}

TEST_F (WaveViewDraw, GradientDarkensTowardsThePeaks)
{
	WaveView::set_global_gradient_depth (0.8);
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 1.0; });
	WaveView::set_clip_level (1.0);
	make (src);
	canvas.render_all ();
	const uint32_t centre = canvas.pixel (50, 50);
	const uint32_t edge = canvas.pixel (50, 3);
	EXPECT_GT ((centre >> 8) & 0xff, ((edge >> 8) & 0xff) + 100);
}

TEST_F (WaveViewDraw, ThreadedRenderingDeliversInTheGuiThread)
{
	WaveView::set_threaded_rendering (true);
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src);
	canvas.render_all ();
	EXPECT_FALSE (w->image_ready ());
	EXPECT_EQ (canvas.pixel (50, 50), P_WHITE) << "nothing until the image is drawn";
	for (int i = 0; i < 500 && !w->image_ready (); ++i) {
		g_usleep (1000);
		while (g_main_context_iteration (nullptr, FALSE)) {
		}
	}
	ASSERT_TRUE (w->image_ready ());
	EXPECT_FALSE (canvas.damage ().empty ()) << "the view asked to be drawn again";
	canvas.render_damage ();
	EXPECT_EQ (canvas.pixel (50, 50), P_GREEN);

	/* a view deleted while its image is being drawn */
	WaveView::clear_cache ();
	WaveView* gone = make (src);
	gone->set_samples_per_pixel (3);
	canvas.render_all ();
	delete gone;
	for (int i = 0; i < 50; ++i) {
		g_usleep (1000);
		while (g_main_context_iteration (nullptr, FALSE)) {
		}
	}
	WaveView::set_threaded_rendering (false);
}

TEST_F (WaveViewDraw, PrepareForRenderStartsTheDrawingEarly)
{
	WaveView::set_threaded_rendering (true);
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src);
	canvas.prepare_for_render ();
	for (int i = 0; i < 500 && !w->image_ready (); ++i) {
		g_usleep (1000);
		while (g_main_context_iteration (nullptr, FALSE)) {
		}
	}
	ASSERT_TRUE (w->image_ready ()) << "drawn before any render";
	canvas.render_all ();
	EXPECT_EQ (canvas.pixel (50, 50), P_GREEN) << "the first render shows it";
	WaveView::set_threaded_rendering (false);
}

/* A view shows the image it showed last without searching for it, but only
 * while the cache still holds that image and it still fits the view: after
 * the cache is emptied, or at another zoom, peaks are read again; back at a
 * zoom whose image is still cached, none are. */
TEST_F (WaveViewDraw, LastImageIsShownAgainOnlyWhileItIsCachedAndFits)
{
	auto src = std::make_shared<SyntheticPeaks> (100000, [] (int64_t) { return 0.5; });
	WaveView* w = make (src, 100, 10);
	canvas.render_all ();
	ASSERT_GE (src->reads, 1);

	struct Step {
		char const* what;
		std::function<void ()> change;
		bool reads_again;
	} const steps[] = {
		{ "a plain redraw", [] () {}, false },
		{ "the cache emptied", [] () { WaveView::clear_cache (); }, true },
		{ "another zoom", [w] () { w->set_samples_per_pixel (20); }, true },
		{ "back to a cached zoom", [w] () { w->set_samples_per_pixel (10); }, false },
		{ "another height", [w] () { w->set_height (60); }, true },
	};
	for (Step const& s : steps) {
		const int before = src->reads;
		s.change ();
		canvas.request_redraw (Rect (0, 0, 200, 100));
		canvas.render_damage ();
		EXPECT_EQ (s.reads_again, src->reads > before) << s.what;
		EXPECT_EQ (canvas.pixel (50, 40), P_GREEN) << s.what;
	}
}

/* The walk before a draw reaches views inside groups, past the plain items
 * beside them, so that their images are started early. */
TEST_F (WaveViewDraw, PreparationReachesViewsInsideGroups)
{
	WaveView::set_threaded_rendering (true);
	auto src = std::make_shared<SyntheticPeaks> (1000, [] (int64_t) { return 0.5; });
	VelmorCanvas::Container* outer = new VelmorCanvas::Container (canvas.root ());
	new VelmorCanvas::Container (outer); /* empty */
	VelmorCanvas::Container* inner = new VelmorCanvas::Container (outer);
	WaveView* w = new WaveView (inner, src);
	w->set_height (100);
	w->set_samples_per_pixel (10);
	w->set_fill_color (FILL);
	w->set_outline_color (FILL);
	canvas.prepare_for_render ();
	for (int i = 0; i < 500 && !w->image_ready (); ++i) {
		g_usleep (1000);
		while (g_main_context_iteration (nullptr, FALSE)) {
		}
	}
	EXPECT_TRUE (w->image_ready ());
	canvas.render_all ();
	EXPECT_EQ (canvas.pixel (50, 40), P_GREEN);
	WaveView::set_threaded_rendering (false);
}

/* While the image for a new zoom, height or look is being drawn, a view
 * shows the image it showed before, scaled to the new size, instead of
 * nothing; the image it waits for replaces it when it comes. A view whose
 * region moved under it shows nothing old. */
TEST_F (WaveViewDraw, EarlierImageStandsInUntilTheNewOneIsDrawn)
{
	WaveView::set_threaded_rendering (true);
	/* loud for the first 1000 samples, quiet for the next 1000 */
	auto src = std::make_shared<SyntheticPeaks> (2000, [] (int64_t s) { return s < 1000 ? 0.9 : 0.2; });
	auto wait_ready = [] (WaveView* v) {
		for (int i = 0; i < 2000 && !v->image_ready (); ++i) {
			g_usleep (1000);
			while (g_main_context_iteration (nullptr, FALSE)) {
			}
		}
		return v->image_ready ();
	};
	auto near = [] (std::pair<int, int> e, int top, int bottom) {
		return std::abs (e.first - top) <= 2 && std::abs (e.second - bottom) <= 2;
	};

	struct Step {
		char const* what;
		std::function<void (WaveView*)> change;
		bool stands_in;
		/* columns checked in the first draw after the change: x, and the
		 * expected top and bottom (-1: nothing drawn) */
		int x_loud, loud_top, loud_bottom;
		int x_quiet, quiet_top, quiet_bottom;
		int x_past_end;
	} const steps[] = {
		/* at 20 samples a pixel the loud half ends at x = 50, the region at 100 */
		{ "zoomed out", [] (WaveView* v) { v->set_samples_per_pixel (20); }, true, 25, 5, 95, 75, 40, 60, 150 },
		/* at 5 the loud half fills the canvas */
		{ "zoomed in", [] (WaveView* v) { v->set_samples_per_pixel (5); }, true, 150, 5, 95, -1, -1, -1, -1 },
		/* half as tall: the same columns, the amplitudes halved */
		{ "made lower", [] (WaveView* v) { v->set_height (50); }, true, 150, 2, 47, -1, -1, -1, -1 },
		/* two steps before either image came: the last shown image stands in */
		{ "zoomed twice", [] (WaveView* v) { v->set_samples_per_pixel (10); v->set_samples_per_pixel (20); }, true, 25, 2, 47, 60, 20, 30, 150 },
		{ "recoloured", [] (WaveView* v) { v->set_fill_color (CLIP); v->set_outline_color (CLIP); }, true, 25, 2, 47, 75, 20, 30, 150 },
		/* the region's start moved: its old columns hold other samples */
		{ "region resized", [] (WaveView* v) { v->region_resized (); }, false, 25, -1, -1, 75, -1, -1, 150 },
	};

	WaveView* w = make (src, 100, 10);
	canvas.render_all ();
	ASSERT_TRUE (wait_ready (w));
	canvas.render_all ();
	ASSERT_TRUE (near (extent (50), 5, 95));
	ASSERT_TRUE (near (extent (150), 40, 60));

	for (Step const& s : steps) {
		s.change (w);
		/* the first draw after the change, before the worker's image can
		 * have been handed over */
		canvas.render_all ();
		EXPECT_FALSE (w->image_ready ()) << s.what;
		EXPECT_EQ (s.stands_in, w->showed_stand_in ()) << s.what;
		if (s.loud_top < 0) {
			EXPECT_EQ (extent (s.x_loud).first, -1) << s.what;
		} else {
			EXPECT_TRUE (near (extent (s.x_loud), s.loud_top, s.loud_bottom))
			        << s.what << ": " << extent (s.x_loud).first << " " << extent (s.x_loud).second;
		}
		if (s.x_quiet >= 0) {
			if (s.quiet_top < 0) {
				EXPECT_EQ (extent (s.x_quiet).first, -1) << s.what;
			} else {
				EXPECT_TRUE (near (extent (s.x_quiet), s.quiet_top, s.quiet_bottom))
				        << s.what << ": " << extent (s.x_quiet).first << " " << extent (s.x_quiet).second;
			}
		}
		if (s.x_past_end >= 0) {
			EXPECT_EQ (extent (s.x_past_end).first, -1) << s.what << ": nothing past the region's end";
		}
		/* the new image replaces the stand-in */
		ASSERT_TRUE (wait_ready (w)) << s.what;
		canvas.render_all ();
		EXPECT_FALSE (w->showed_stand_in ()) << s.what;
	}
	/* the last image, recoloured, is the view's own */
	EXPECT_EQ (canvas.pixel (25, 25), P_RED);
	WaveView::set_threaded_rendering (false);
}
