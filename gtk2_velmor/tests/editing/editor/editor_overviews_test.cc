/* The editor's overviews on a session of the dummy backend: the overview
 * under the canvas (its view rectangle following zoom and scroll, its
 * cached background, drags, clicks and the wheel moving the editor), the
 * rows' strip beside the canvas (clicks and drags scrolling the rows) and
 * the overview's held scroll buttons. */

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/overviews/editor_summary.h"
#include "editing/overviews/editor_vsummary.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using Zedor2ezu::Keyboard;

namespace {

const char* const names[] = { "O1", "O2", "O3", "O4" };

guint32 event_time = 1000;

/* ---- synthetic events, in the pane's own window coordinates */

void
send (Gtk::Widget& w, GdkEvent& ev)
{
	gtk_widget_event (w.gobj (), &ev);
}

void
press (Gtk::Widget& w, double x, double y, guint button = 1, guint state = 0)
{
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.window = w.get_window ()->gobj ();
	ev.button.time = (event_time += 500);
	ev.button.x = x;
	ev.button.y = y;
	ev.button.button = button;
	ev.button.state = state;
	send (w, ev);
}

void
release (Gtk::Widget& w, double x, double y, guint button = 1, guint state = 0)
{
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_RELEASE;
	ev.button.window = w.get_window ()->gobj ();
	ev.button.time = (event_time += 10);
	ev.button.x = x;
	ev.button.y = y;
	ev.button.button = button;
	ev.button.state = state | GDK_BUTTON1_MASK;
	send (w, ev);
}

void
motion (Gtk::Widget& w, double x, double y, guint state = GDK_BUTTON1_MASK)
{
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.window = w.get_window ()->gobj ();
	ev.motion.time = (event_time += 10);
	ev.motion.x = x;
	ev.motion.y = y;
	ev.motion.state = state;
	send (w, ev);
}

void
wheel (Gtk::Widget& w, double x, double y, GdkScrollDirection d, guint state = 0)
{
	GdkEvent ev = {};
	ev.scroll.type = GDK_SCROLL;
	ev.scroll.window = w.get_window ()->gobj ();
	ev.scroll.time = (event_time += 10);
	ev.scroll.x = x;
	ev.scroll.y = y;
	ev.scroll.direction = d;
	ev.scroll.state = state;
	send (w, ev);
}

/* puts the real pointer over the pane at x, y: the pane asks the display
 * where the pointer is to tell its button corner */
bool
point_at (Gtk::Widget& w, int x, int y)
{
	int ox = 0, oy = 0;
	w.get_window ()->get_origin (ox, oy);
	GdkDisplay* d = gdk_display_get_default ();
	gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), ox + x, oy + y);
	const bool there = program_fixture::wait_for ([&w, x, y] {
		int px = -1, py = -1;
		w.get_pointer (px, py);
		return px == x && py == y;
	}, 5000);
	/* the motion the warp made is handled now, not in the middle of a
	 * synthetic drag */
	gdk_flush ();
	while (gtk_events_pending ()) {
		gtk_main_iteration_do (false);
	}
	return there;
}

EditorSummary&
summary ()
{
	return *editor ()->summary ();
}

EditorVSummary&
vsummary ()
{
	return *editor ()->vsummary ();
}

/* the panes drawn with what the editor shows now */
bool
drawn ()
{
	if (!editor_test::settle ()) {
		return false;
	}
	editor_test::on_screen (summary ());
	editor_test::on_screen (vsummary ());
	return !summary ().background_dirty () && !vsummary ().background_dirty ();
}

/* the bytes of the overview's cached image of rows and regions */
std::vector<unsigned char>
background_pixels ()
{
	Cairo::RefPtr<Cairo::ImageSurface> img = summary ().background_image ();
	if (!img) {
		return std::vector<unsigned char> ();
	}
	img->flush ();
	return std::vector<unsigned char> (img->get_data (), img->get_data () + img->get_stride () * img->get_height ());
}

double
view_width ()
{
	return summary ().view_rect_x ().second - summary ().view_rect_x ().first;
}

double
mid_y ()
{
	return summary ().get_height () / 2.0;
}

class EditorOverviewsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-overviews", "praxel-overviews-test", tmpdir, app, session));
		for (const char* name : names) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_NE (editor ()->summary (), nullptr);
		ASSERT_NE (editor ()->vsummary (), nullptr);
		sr = session->sample_rate ();
		UIConfiguration::instance ().set_update_editor_during_summary_drag (true);
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
		}
		/* a playhead moved by a test would take the view with it */
		editor ()->set_follow_playhead (false, false);
		summary ().reset_to_extents ();
		ASSERT_TRUE (drawn ());
		/* a view of a few seconds, from the session's start */
		editor ()->reset_zoom (sr / 100);
		editor ()->reset_x_origin (0);
		editor ()->vertical_adjustment.set_value (0);
		ASSERT_TRUE (drawn ());
		ASSERT_EQ (editor ()->leftmost_sample (), 0);
	}

	void TearDown () override { UIConfiguration::instance ().set_update_editor_during_summary_drag (true); }

	/* the editor's view as the overview maps it */
	std::pair<double, double> expected_view () const
	{
		EditorSummary& s (summary ());
		const double x1 = (editor ()->leftmost_sample () - s.overview_start ()) * s.pixels_per_sample ();
		return std::make_pair (x1, x1 + editor ()->current_page_samples () * s.pixels_per_sample ());
	}

	samplepos_t sample_at (double x) const { return summary ().overview_start () + (samplepos_t) (x / summary ().pixels_per_sample ()); }

	samplecnt_t sr = 0;
};

TEST_F (EditorOverviewsTest, ViewRectangleFollowsZoomAndScroll)
{
	EditorSummary& s (summary ());
	EXPECT_GT (s.pixels_per_sample (), 0);
	EXPECT_NEAR (s.view_rect_x ().first, expected_view ().first, 0.01);
	EXPECT_NEAR (s.view_rect_x ().second, expected_view ().second, 0.01);
	const double w0 = view_width ();
	ASSERT_GT (w0, 4);

	/* scrolled: the rectangle moves, keeping its width */
	editor ()->reset_x_origin (sr);
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->leftmost_sample (), sr);
	EXPECT_NEAR (s.view_rect_x ().first, (sr - s.overview_start ()) * s.pixels_per_sample (), 0.01);
	EXPECT_NEAR (view_width (), w0, 0.5);

	/* zoomed in one step: half as wide */
	editor ()->temporal_zoom_step (false);
	ASSERT_TRUE (drawn ());
	EXPECT_NEAR (s.view_rect_x ().first, expected_view ().first, 0.01);
	EXPECT_NEAR (view_width (), w0 / 2, 1.0);

	/* the rows' strip: the band follows the vertical scroll */
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (drawn ());
	EditorVSummary& v (vsummary ());
	ASSERT_GT (v.content_height (), 0);
	EXPECT_NEAR (v.view_top (), 0, 0.01);
	editor ()->vertical_adjustment.set_value (100);
	ASSERT_TRUE (drawn ());
	EXPECT_NEAR (v.view_top (), 100.0 * v.get_height () / v.content_height (), 0.01);
}

TEST_F (EditorOverviewsTest, SeenExtentWidensUntilReset)
{
	EditorSummary& s (summary ());
	const int64_t end0 = s.overview_end ();
	/* far out: the view ends beyond the session's extents */
	editor ()->reset_x_origin (end0 + 60 * sr);
	ASSERT_TRUE (drawn ());
	const int64_t wide_end = s.overview_end ();
	ASSERT_GT (wide_end, end0);
	EXPECT_EQ (wide_end, editor ()->leftmost_sample () + editor ()->current_page_samples ());
	/* back at the start: the overview keeps what was seen */
	editor ()->reset_x_origin (0);
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (s.overview_end (), wide_end);
	/* until it is reset to the extents */
	s.reset_to_extents ();
	ASSERT_TRUE (drawn ());
	EXPECT_LT (s.overview_end (), wide_end);
}

TEST_F (EditorOverviewsTest, BackgroundRenderedOnlyWhenDirty)
{
	EditorSummary& s (summary ());
	EditorVSummary& v (vsummary ());
	const unsigned n = s.background_renders ();
	const unsigned vn = v.background_renders ();

	/* the view moving repaints the overlays over the cached image */
	s.set_overlays_dirty ();
	v.set_overlays_dirty ();
	editor ()->vertical_adjustment.set_value (10);
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (s.background_renders (), n);
	EXPECT_EQ (v.background_renders (), vn);

	/* marked twice, rendered once */
	s.set_background_dirty ();
	s.set_background_dirty ();
	v.set_background_dirty ();
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (s.background_renders (), n + 1);
	EXPECT_EQ (v.background_renders (), vn + 1);

	/* a new region view marks the overview */
	RouteTimeAxisView* row = row_of ("O1");
	ASSERT_NE (row, nullptr);
	const size_t views = row->view ()->region_views ().size ();
	std::shared_ptr<VELMOR::Region> first = row->playlist ()->region_list ().front ();
	editor_test::add_cut (row->playlist (), first, 0, sr / 2, 3 * sr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row->view ()->region_views ().size () == views + 1; }, 5000));
	ASSERT_TRUE (drawn ());
	EXPECT_GT (s.background_renders (), n + 1);
}

/* A region moved, muted or made transparent draws again only the band of
 * its row on the cached image, which is then what a whole render makes; a
 * rename or a lock, which the overview does not show, draws nothing. */
TEST_F (EditorOverviewsTest, ARegionChangeDrawsOnlyItsRowsBandAgain)
{
	EditorSummary& s (summary ());
	RouteTimeAxisView* row = row_of ("O2");
	ASSERT_NE (row, nullptr);
	RouteTimeAxisView* last = row_of ("O4");
	ASSERT_NE (last, nullptr);
	std::shared_ptr<VELMOR::Region> first = row->playlist ()->region_list ().front ();
	const size_t views = row->view ()->region_views ().size ();
	const size_t last_views = last->view ()->region_views ().size ();
	/* a piece past the end of the row's region, where its moves show, and
	 * one on another row far later, which keeps the session's extent */
	const samplepos_t at = first->end_position ().samples () + sr;
	std::shared_ptr<VELMOR::Region> r = editor_test::add_cut (row->playlist (), first, 0, sr / 4, at);
	std::shared_ptr<VELMOR::Region> far = editor_test::add_cut (last->playlist (), first, 0, sr / 4, at + 20 * sr);
	ASSERT_TRUE (r && far);
	ASSERT_TRUE (program_fixture::wait_for (
	        [&] { return row->view ()->region_views ().size () == views + 1 && last->view ()->region_views ().size () == last_views + 1; }, 5000));
	ASSERT_TRUE (drawn ());

	struct Case {
		const char* what;
		std::function<void ()> change;
		bool drawn_again;
		bool moves; /* the band shows it moved */
	};
	const Case cases[] = {
		{ "moved later", [&] { r->set_position (timepos_t (at + 2 * sr)); }, true, true },
		{ "muted", [&] { r->set_muted (true); }, true, false },
		{ "transparent", [&] { r->set_opaque (false); }, true, false },
		{ "moved back", [&] { r->set_position (timepos_t (at)); }, true, true },
		{ "renamed", [&] { r->set_name ("band-renamed"); }, false, false },
		{ "locked", [&] { r->set_locked (true); }, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const unsigned whole = s.background_renders ();
		const unsigned bands = s.row_renders ();
		const std::vector<unsigned char> before = background_pixels ();
		c.change ();
		ASSERT_TRUE (drawn ());
		EXPECT_EQ (s.background_renders (), whole);
		EXPECT_EQ (s.row_renders (), bands + (c.drawn_again ? 1 : 0));
		const std::vector<unsigned char> after = background_pixels ();
		if (c.moves) {
			EXPECT_NE (after, before);
		} else if (!c.drawn_again) {
			EXPECT_EQ (after, before);
		}
		/* a whole render draws the same */
		s.set_background_dirty ();
		ASSERT_TRUE (drawn ());
		EXPECT_EQ (s.background_renders (), whole + 1);
		EXPECT_TRUE (background_pixels () == after);
	}

	/* a move that widens the overview's span draws all of it again */
	r->set_locked (false);
	const unsigned whole = s.background_renders ();
	const int64_t end = s.overview_end ();
	r->set_position (timepos_t (end + 10 * sr));
	ASSERT_TRUE (drawn ());
	EXPECT_GT (s.overview_end (), end);
	EXPECT_EQ (s.background_renders (), whole + 1);

	row->playlist ()->remove_region (r);
	last->playlist ()->remove_region (far);
	ASSERT_TRUE (program_fixture::wait_for (
	        [&] { return row->view ()->region_views ().size () == views && last->view ()->region_views ().size () == last_views; }, 5000));
	s.reset_to_extents ();
	ASSERT_TRUE (drawn ());
}

TEST_F (EditorOverviewsTest, DrawsRegionsInTheirColoursAndTheViewRectangle)
{
	/* the rows of the suite's own tracks alone */
	editor_test::MasterRowHidden const no_master;
	EditorSummary& s (summary ());
	RouteTimeAxisView* row = row_of ("O1");
	ASSERT_NE (row, nullptr);
	ASSERT_FALSE (row->view ()->region_views ().empty ());
	RegionView* rv = row->view ()->region_views ().front ();
	/* a short view, so that the region reaches past it */
	editor ()->reset_zoom (sr / 1000);
	ASSERT_TRUE (drawn ());
	Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::on_screen (s);

	/* the first band's middle, inside the region but right of the view */
	const int64_t p = rv->region ()->position ().samples ();
	const int64_t l = rv->region ()->length ().samples ();
	const double y = s.row_height () * 0.5 - 1;
	const double rx = (p + l * 0.75 - s.overview_start ()) * s.pixels_per_sample ();
	ASSERT_GT (rx, s.view_rect_x ().second + 2) << "the region must reach past the view";
	const uint32_t fill = rv->get_fill_color () >> 8;
	EXPECT_EQ (editor_test::rgb_at (img, (int) rx, (int) y), fill);

	/* the view rectangle tints what it covers: inside differs from beside */
	const int in_x = (int) ((s.view_rect_x ().first + s.view_rect_x ().second) / 2);
	EXPECT_NE (editor_test::rgb_at (img, in_x, (int) y), fill);
}

TEST_F (EditorOverviewsTest, DragInsideTheViewPansTheEditor)
{
	struct Case {
		bool live;
	};
	for (Case c : { Case { true }, Case { false } }) {
		SCOPED_TRACE (c.live ? "live" : "deferred");
		UIConfiguration::instance ().set_update_editor_during_summary_drag (c.live);
		editor ()->set_follow_playhead (true, false);
		editor ()->reset_x_origin (0);
		ASSERT_TRUE (drawn ());
		EditorSummary& s (summary ());
		const std::pair<double, double> v0 = s.view_rect_x ();
		const double x = (v0.first + v0.second) / 2;
		ASSERT_TRUE (point_at (s, (int) x, 2));
		ASSERT_EQ (s.get_position (x, mid_y ()), EditorSummary::IN_VIEW);

		press (s, x, mid_y ());
		EXPECT_FALSE (editor ()->follow_playhead ()) << "the editor does not follow the playhead during the drag";
		motion (s, x + 20, mid_y ());
		ASSERT_TRUE (drawn ());
		const samplepos_t target = sample_at (v0.first + 20);
		if (c.live) {
			EXPECT_NEAR (editor ()->leftmost_sample (), target, 2);
		} else {
			EXPECT_EQ (editor ()->leftmost_sample (), 0) << "nothing reaches the editor before the release";
			EXPECT_NEAR (s.view_rect_x ().first, v0.first + 20, 0.01);
		}
		const samplecnt_t spp = editor ()->samples_per_pixel ();
		release (s, x + 20, mid_y ());
		ASSERT_TRUE (drawn ());
		EXPECT_NEAR (editor ()->leftmost_sample (), target, 2);
		EXPECT_EQ (editor ()->samples_per_pixel (), spp) << "a pan keeps the zoom";
		EXPECT_TRUE (editor ()->follow_playhead ());
	}
}

TEST_F (EditorOverviewsTest, DeferredDragWithoutChangeLeavesTheEditor)
{
	UIConfiguration::instance ().set_update_editor_during_summary_drag (false);
	editor ()->reset_x_origin (sr / 3);
	ASSERT_TRUE (drawn ());
	EditorSummary& s (summary ());
	const double x = (s.view_rect_x ().first + s.view_rect_x ().second) / 2;
	ASSERT_TRUE (point_at (s, (int) x, 2));
	press (s, x, mid_y ());
	release (s, x, mid_y ());
	EXPECT_LT (editor ()->pending_visual_change_record ().idle_handler_id, 0) << "no view change was asked for";
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->leftmost_sample (), sr / 3);
}

TEST_F (EditorOverviewsTest, DraggingTheRightEdgeZoomsOut)
{
	EditorSummary& s (summary ());
	const std::pair<double, double> v0 = s.view_rect_x ();
	const samplecnt_t spp0 = editor ()->samples_per_pixel ();
	ASSERT_TRUE (point_at (s, (int) v0.second, 2));
	ASSERT_EQ (s.get_position (v0.second, mid_y ()), EditorSummary::AT_RIGHT_EDGE);
	press (s, v0.second, mid_y ());
	motion (s, v0.second + (v0.second - v0.first), mid_y ());
	release (s, v0.second + (v0.second - v0.first), mid_y ());
	ASSERT_TRUE (drawn ());
	/* twice as wide: about twice as many samples per pixel */
	EXPECT_NEAR ((double) editor ()->samples_per_pixel () / spp0, 2.0, 0.1);
	EXPECT_EQ (editor ()->leftmost_sample (), 0);
}

TEST_F (EditorOverviewsTest, VerticalMotionDuringAMoveZooms)
{
	struct Case {
		const char* what;
		double dy;
		int spp_sign;
	};
	const Case cases[] = {
		{ "up narrows: zooms in", -6, -1 },
		{ "down widens: zooms out", 6, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->reset_zoom (sr / 100);
		editor ()->reset_x_origin (10 * sr);
		ASSERT_TRUE (drawn ());
		EditorSummary& s (summary ());
		const samplecnt_t spp0 = editor ()->samples_per_pixel ();
		const double x = (s.view_rect_x ().first + s.view_rect_x ().second) / 2;
		ASSERT_TRUE (point_at (s, (int) x, 2));
		press (s, x, mid_y ());
		motion (s, x, mid_y () + c.dy);
		release (s, x, mid_y () + c.dy);
		ASSERT_TRUE (drawn ());
		const samplecnt_t spp = editor ()->samples_per_pixel ();
		EXPECT_EQ (spp > spp0 ? 1 : (spp < spp0 ? -1 : 0), c.spp_sign);
	}
}

TEST_F (EditorOverviewsTest, EdgeDragsStopAtTheirLimits)
{
	EditorSummary& s (summary ());
	editor ()->reset_x_origin (10 * sr);
	ASSERT_TRUE (drawn ());
	const std::pair<double, double> v0 = s.view_rect_x ();
	const samplecnt_t spp0 = editor ()->samples_per_pixel ();

	/* the left edge dragged past the right one is held at it: the
	 * narrowest view there is, its left edge at the old right one */
	ASSERT_TRUE (point_at (s, (int) v0.first, 2));
	ASSERT_EQ (s.get_position (v0.first, mid_y ()), EditorSummary::AT_LEFT_EDGE);
	press (s, v0.first, mid_y ());
	motion (s, v0.second + 50, mid_y ());
	release (s, v0.second + 50, mid_y ());
	ASSERT_TRUE (drawn ());
	EXPECT_NEAR (editor ()->leftmost_sample (), sample_at (v0.second), 2);
	EXPECT_LT (editor ()->samples_per_pixel (), spp0);

	/* the right edge dragged to the end of the overview stays where it was */
	editor ()->reset_zoom (spp0);
	editor ()->reset_x_origin (10 * sr);
	ASSERT_TRUE (drawn ());
	const std::pair<double, double> v1 = s.view_rect_x ();
	ASSERT_TRUE (point_at (s, (int) v1.second, 2));
	ASSERT_EQ (s.get_position (v1.second, mid_y ()), EditorSummary::AT_RIGHT_EDGE);
	press (s, v1.second, mid_y ());
	motion (s, s.get_variable_width () + 10, mid_y ());
	release (s, s.get_variable_width () + 10, mid_y ());
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->samples_per_pixel (), spp0);
	EXPECT_NEAR (editor ()->leftmost_sample (), 10 * sr, 2 / s.pixels_per_sample ());
}

TEST_F (EditorOverviewsTest, PlayheadRedrawsOnlyTheStripItCrossed)
{
	EditorSummary& s (summary ());
	session->request_locate (0);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
	EditorCursor* ph = editor ()->playhead_cursor ();
	ph->set_position (0);
	ASSERT_TRUE (drawn ());
	Glib::RefPtr<Gdk::Window> win = s.get_window ();
	gdk_window_process_all_updates ();

	struct Case {
		const char* what;
		samplepos_t to;
		bool redraws;
	};
	const double px_samples = 1.0 / s.pixels_per_sample ();
	const Case cases[] = {
		{ "less than a pixel: nothing", (samplepos_t) (px_samples / 4), false },
		{ "a hundred pixels: a strip", (samplepos_t) (100 * px_samples), true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ph->set_position (c.to);
		GdkRegion* queued = gdk_window_get_update_area (win->gobj ());
		EXPECT_EQ (queued != nullptr, c.redraws);
		if (queued) {
			GdkRectangle r;
			gdk_region_get_clipbox (queued, &r);
			/* from the old line to the new one, not the whole pane */
			EXPECT_LE (r.width, 100 + 6);
			EXPECT_LT (r.width, s.get_width () / 2);
			gdk_region_destroy (queued);
		}
		gdk_window_process_all_updates ();
		ASSERT_TRUE (drawn ());
	}
}

TEST_F (EditorOverviewsTest, PointerOverTheButtonsIsNotTheView)
{
	EditorSummary& s (summary ());
	/* the buttons are as tall as the pane: their column is not overview */
	EXPECT_LT (s.get_variable_width (), s.get_width ());
	const int bx = s.get_width () - 3, by = s.get_height () - 3;
	/* the corner on the screen, whatever the window's width */
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (s.get_toplevel ());
	ASSERT_NE (win, nullptr);
	int wx = 0, wy = 0;
	win->get_position (wx, wy);
	int ox = 0, oy = 0;
	s.get_window ()->get_origin (ox, oy);
	const int shift = std::max (0, ox + s.get_width () + 20 - gdk_screen_get_width (gdk_screen_get_default ()));
	win->move (wx - shift, wy);
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		int nx = 0, ny = 0;
		s.get_window ()->get_origin (nx, ny);
		return nx == ox - shift;
	}, 5000));
	ASSERT_TRUE (point_at (s, bx, by));
	EXPECT_EQ (s.get_position (bx, by), EditorSummary::OVER_CHILD);
	/* left of the buttons, or above them */
	const int lx = s.get_width () - s.get_width () / 4;
	ASSERT_TRUE (point_at (s, lx, by));
	EXPECT_NE (s.get_position (lx, by), EditorSummary::OVER_CHILD);
	win->move (wx, wy);
}

TEST_F (EditorOverviewsTest, WheelZoomsAndSteps)
{
	struct Case {
		const char* what;
		GdkScrollDirection dir;
		guint state;
		int spp_sign;  /* the zoom's change: -1 in, +1 out, 0 none */
		int left_sign; /* the left edge's move */
		bool in_place; /* a zoom that leaves the left edge where it was */
	};
	ASSERT_NE (0u, Keyboard::ScrollHorizontalModifier);
	ASSERT_NE (0u, Keyboard::ScrollZoomHorizontalModifier);
	const Case cases[] = {
		{ "up narrows: zooms in", GDK_SCROLL_UP, 0, -1, 0, false },
		{ "down widens: zooms out", GDK_SCROLL_DOWN, 0, 1, 0, false },
		{ "right steps later", GDK_SCROLL_RIGHT, 0, 0, 1, false },
		{ "left with the secondary modifier moves earlier", GDK_SCROLL_LEFT, Keyboard::SecondaryModifier, 0, -1, false },
		/* the horizontal-scroll modifier reads up and down as left and right */
		{ "up with the horizontal-scroll modifier steps earlier", GDK_SCROLL_UP, Keyboard::ScrollHorizontalModifier, 0, -1, false },
		{ "down with the horizontal-scroll modifier steps later", GDK_SCROLL_DOWN, Keyboard::ScrollHorizontalModifier, 0, 1, false },
		/* the horizontal-zoom modifier zooms the editor one step, its left edge kept */
		{ "left with the horizontal-zoom modifier zooms in", GDK_SCROLL_LEFT, Keyboard::ScrollZoomHorizontalModifier, -1, 0, true },
		{ "right with the horizontal-zoom modifier zooms out", GDK_SCROLL_RIGHT, Keyboard::ScrollZoomHorizontalModifier, 1, 0, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->reset_zoom (sr / 100);
		editor ()->reset_x_origin (10 * sr);
		ASSERT_TRUE (drawn ());
		const samplecnt_t spp0 = editor ()->samples_per_pixel ();
		const samplepos_t left0 = editor ()->leftmost_sample ();
		ASSERT_TRUE (point_at (summary (), 2, 2));
		wheel (summary (), 2, mid_y (), c.dir, c.state);
		ASSERT_TRUE (drawn ());
		const samplecnt_t spp = editor ()->samples_per_pixel ();
		const samplepos_t left = editor ()->leftmost_sample ();
		EXPECT_EQ (spp > spp0 ? 1 : (spp < spp0 ? -1 : 0), c.spp_sign);
		if (c.left_sign > 0) {
			EXPECT_GT (left, left0);
		} else if (c.left_sign < 0) {
			EXPECT_LT (left, left0);
			if (c.state == Keyboard::SecondaryModifier) {
				EXPECT_NEAR (left0 - left, 64 / summary ().pixels_per_sample (), 2);
			}
		}
		if (c.in_place) {
			EXPECT_NEAR (left0, left, 1 / summary ().pixels_per_sample () + 1);
		}
	}
}

TEST_F (EditorOverviewsTest, ModifiedClicksLocateOrCentre)
{
	EditorSummary& s (summary ());
	const std::pair<double, double> v0 = s.view_rect_x ();
	const double w = v0.second - v0.first;
	/* well right of the view, with room for a whole view around it */
	const double x = std::min (v0.second + 3 * w, s.get_variable_width () - w - 1);
	ASSERT_GT (x - w / 2, v0.second);
	ASSERT_TRUE (point_at (s, 2, 2));

	/* secondary: the playhead goes there, the view stays */
	press (s, x, mid_y (), 1, Keyboard::SecondaryModifier);
	release (s, x, mid_y (), 1, Keyboard::SecondaryModifier);
	const samplepos_t where = sample_at (x);
	EXPECT_TRUE (program_fixture::wait_for ([where] { return session->transport_sample () == where; }, 5000));
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->leftmost_sample (), 0);

	/* tertiary: the view is centred on the click */
	press (s, x, mid_y (), 1, Keyboard::TertiaryModifier);
	release (s, x, mid_y (), 1, Keyboard::TertiaryModifier);
	ASSERT_TRUE (drawn ());
	EXPECT_NEAR (editor ()->leftmost_sample (), sample_at (x - w / 2), 2);
}

TEST_F (EditorOverviewsTest, RowsStripClickScrollsToTheRow)
{
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (drawn ());
	EditorVSummary& v (vsummary ());
	ASSERT_GT (v.content_height (), 0);
	ASSERT_GT (v.view_bottom (), v.view_top ());

	/* inside the band: a drag starts, the rows stay */
	press (v, 5, (v.view_top () + v.view_bottom ()) / 2);
	EXPECT_TRUE (v.moving ());
	release (v, 5, (v.view_top () + v.view_bottom ()) / 2);
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->vertical_adjustment.get_value (), 0);
	EXPECT_FALSE (v.moving ());

	/* below the band: the row there comes to the top */
	const double y = v.get_height () - 4;
	ASSERT_GT (y, v.view_bottom ());
	press (v, 5, y);
	release (v, 5, y);
	ASSERT_TRUE (drawn ());
	const double top = editor ()->vertical_adjustment.get_value ();
	EXPECT_GT (top, 0);
	bool at_a_row = false;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		at_a_row = at_a_row || std::fabs (tv->y_position () - top) < 0.5;
	}
	const bool at_the_end = std::fabs (top - (editor ()->vertical_adjustment.get_upper () - editor ()->vertical_adjustment.get_page_size ())) < 0.5;
	EXPECT_TRUE (at_a_row || at_the_end) << "the view snaps to a row (or the end of the rows): " << top;

	/* dragged past the bottom: the band's bottom stays a pixel below the
	 * strip's */
	press (v, 5, (v.view_top () + v.view_bottom ()) / 2);
	motion (v, 5, v.get_height () + 300);
	release (v, 5, v.get_height () + 300);
	ASSERT_TRUE (drawn ());
	EXPECT_GT (editor ()->vertical_adjustment.get_value (), 0);
	EXPECT_LE (v.view_bottom (), v.get_height () + 1 + 0.5);

	/* dragged above the top: back at the first row */
	press (v, 5, (v.view_top () + v.view_bottom ()) / 2);
	motion (v, 5, -200);
	release (v, 5, -200);
	ASSERT_TRUE (drawn ());
	EXPECT_EQ (editor ()->vertical_adjustment.get_value (), 0);
}

TEST_F (EditorOverviewsTest, HeldScrollButtonRepeatsUntilReleased)
{
	Editor* e = editor ();
	const samplecnt_t page = e->current_page_samples ();
	ASSERT_GT (page, 0);
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;

	using clock = std::chrono::steady_clock;
	EXPECT_TRUE (e->scroll_press (&ev, Editor::RIGHT));
	const clock::time_point pressed = clock::now ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e->leftmost_sample () >= page - 1; }, 5000)) << "one step at the press";
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e->leftmost_sample () >= 2 * page - 2; }, 5000)) << "held: it repeats";
	const clock::time_point second = clock::now ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e->leftmost_sample () >= 3 * page - 3; }, 5000));
	const clock::time_point third = clock::now ();
	/* timers never fire early: the first repeat waits five ticks, the
	 * next one tick. Each step is seen some time after it was made (a
	 * loaded machine can hold the look back), so both are measured from
	 * the press: seeing one late only makes its time longer. */
	EXPECT_GE (std::chrono::duration_cast<std::chrono::milliseconds> (second - pressed).count (), 490);
	EXPECT_GE (std::chrono::duration_cast<std::chrono::milliseconds> (third - pressed).count (), 590);

	EXPECT_TRUE (e->scroll_release (&ev));
	ASSERT_TRUE (editor_test::settle ());
	const samplepos_t stopped = e->leftmost_sample ();
	program_fixture::iterate_for (400);
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_EQ (e->leftmost_sample (), stopped) << "released: no more steps";

	/* back, one page at the press */
	EXPECT_TRUE (e->scroll_press (&ev, Editor::LEFT));
	e->scroll_release (&ev);
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_NEAR (e->leftmost_sample (), stopped - page, 2);
}

} // namespace

/* The overviews show the editors' own cursors: the view's edges the resize
 * cursors, the view the move cursor, a move under way the expand cursors. */
TEST_F (EditorOverviewsTest, TheOverviewsShowTheEditorsCursors)
{
	MouseCursors& mc = MouseCursors::shared ();
	EditorSummary& s (summary ());
	auto shown = [&s] { return gdk_window_get_cursor (s.get_window ()->gobj ()); };
	const std::pair<double, double> v = s.view_rect_x ();
	struct Case {
		const char* what;
		double x;
		Gdk::Cursor* expected;
	};
	const Case cases[] = {
		{ "the left edge", v.first, mc.resize_left },
		{ "the right edge", v.second, mc.resize_right },
		{ "inside the view", (v.first + v.second) / 2, mc.move },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (point_at (s, (int) c.x, 2));
		motion (s, c.x, mid_y (), 0);
		EXPECT_EQ (shown (), c.expected->gobj ());
	}
	const double x = (v.first + v.second) / 2;
	press (s, x, mid_y ());
	EXPECT_EQ (shown (), mc.expand_left_right->gobj ()) << "a move under way";
	release (s, x, mid_y ());
	ASSERT_TRUE (drawn ());

	EditorVSummary& vs (vsummary ());
	press (vs, 2, 2);
	EXPECT_EQ (gdk_window_get_cursor (vs.get_window ()->gobj ()), mc.expand_up_down->gobj ());
	release (vs, 2, 2);
	EXPECT_EQ (gdk_window_get_cursor (vs.get_window ()->gobj ()), nullptr);
}
