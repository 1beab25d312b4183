/* Moving the editor's view without editing, on a session of the dummy
 * backend: the selection's extents, the region-boundary cache that
 * snapping reads, the session's extents as the editor shows them, the
 * timeline and the rows scrolled by pages, lines, rows and lanes, the
 * rows' heights changed smoothly and the control surfaces' view commands.
 * None of them may leave an undo step. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/toggleaction.h>
#include <gtest/gtest.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmorcp/control_protocol.h"

#include "canvas/canvas.h"
#include "canvas/ruler.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

const char* const names[] = { "V1", "V2", "V3", "V4" };

class EditorViewStepsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-viewsteps", "praxel-viewsteps-test", tmpdir, app, session));
		for (const char* name : names) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
	}
	static void TearDownTestSuite ()
	{
		material.clear ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	samplecnt_t sr = 0;
	RouteTimeAxisView* v1 = nullptr;
	RouteTimeAxisView* v2 = nullptr;
	std::shared_ptr<VELMOR::Region> a, b, c;

	/* V1: A over [1 s, 2 s), B over [3 s, 4 s) with its sync point at
	 * 3.25 s; V2: C over [0.5 s, 1 s), ending where A starts; the other
	 * rows empty; the session from 0 to 2 s; nothing selected; every row
	 * at the normal height, the view at the top */
	void SetUp () override
	{
		sr = session->sample_rate ();
		v1 = row_of ("V1");
		v2 = row_of ("V2");
		ASSERT_TRUE (v1 && v2);
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->get_selection ().clear ();
		a = refill (v1, { { sr, sr } }).front ();
		b = cut (v1, 3 * sr, sr);
		b->set_sync_position (timepos_t (3 * sr + sr / 4));
		c = refill (v2, { { sr / 2, sr / 2 } }).front ();
		for (const char* name : { "V3", "V4" }) {
			refill (row_of (name), {});
		}
		session->set_session_extents (timepos_t (0), timepos_t (2 * sr));
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
		}
		ASSERT_TRUE (program_fixture::wait_for (
		        [this] { return v1->view ()->region_views ().size () == 2 && v2->view ()->region_views ().size () == 1; }, 5000));
		editor ()->redisplay_tracks_now ();
		editor ()->vertical_adjustment.set_value (0);
		UIConfiguration& ui (UIConfiguration::instance ());
		ui.set_snap_to_region_start (true);
		ui.set_snap_to_region_end (true);
		ui.set_snap_to_region_sync (true);
	}

	std::vector<std::shared_ptr<VELMOR::Region>> refill (RouteTimeAxisView* row, std::vector<std::pair<samplepos_t, samplecnt_t>> const& at)
	{
		return editor_test::refill (row, material, at);
	}

	std::shared_ptr<VELMOR::Region> cut (RouteTimeAxisView* row, samplepos_t at, samplecnt_t len)
	{
		return editor_test::add_cut (row->playlist (), material[row], 0, len, at);
	}

	void select_regions (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
	{
		std::vector<RegionView*> v;
		for (RouteTimeAxisView* row : { v1, v2 }) {
			for (RegionView* rv : row->view ()->region_views ()) {
				if (std::find (rs.begin (), rs.end (), rv->region ()) != rs.end ()) {
					v.push_back (rv);
				}
			}
		}
		ASSERT_EQ (rs.size (), v.size ());
		editor ()->get_selection ().set (v);
	}

	void range (samplepos_t from, samplepos_t to) { editor ()->get_selection ().set (timepos_t (from), timepos_t (to)); }

	static double top () { return editor ()->vertical_adjustment.get_value (); }

	/* the view's top at `y` once the queued view change has run */
	static bool top_at (double y)
	{
		return program_fixture::wait_for ([y] { return std::fabs (top () - y) < 0.5; }, 5000);
	}

	static bool left_at (samplepos_t s)
	{
		return program_fixture::wait_for ([s] { return editor ()->leftmost_sample () == s; }, 5000);
	}

	static std::vector<TimeAxisView*> shown_lanes (TimeAxisView* tv)
	{
		std::vector<TimeAxisView*> lanes;
		for (std::shared_ptr<TimeAxisView> const& l : tv->get_child_list ()) {
			if (!l->hidden ()) {
				lanes.push_back (l.get ());
			}
		}
		return lanes;
	}

	/* kept for the whole suite: a case leaves some rows empty */
	static std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> material;
};

std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> EditorViewStepsTest::material;

typedef EditorViewStepsTest T;

} // namespace

TEST_F (EditorViewStepsTest, SelectionExtentsComeFromTheRegionsElseTheTimeSelection)
{
	struct Case {
		const char* what;
		std::function<void (T&)> setup;
		bool usable;
		double start, end; /* seconds */
	};
	const Case cases[] = {
		{ "nothing selected", [] (T&) {}, false, 0, 0 },
		{ "one region", [] (T& t) { t.select_regions ({ t.b }); }, true, 3, 4 },
		{ "regions on two tracks", [] (T& t) { t.select_regions ({ t.c, t.b }); }, true, 0.5, 4 },
		{ "a time selection", [] (T& t) { t.range (t.sr / 4, 5 * t.sr / 2); }, true, 0.25, 2.5 },
		/* the regions win over the time selection */
		{ "regions and a time selection",
		  [] (T& t) {
			  t.range (0, 10 * t.sr);
			  t.select_regions ({ t.a });
		  },
		  true, 1, 2 },
		{ "a time selection from zero to zero", [] (T& t) { t.range (0, 0); }, false, 0, 0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		k.setup (*this);
		timepos_t s, e;
		ASSERT_EQ (k.usable, editor ()->get_selection_extents (s, e));
		if (k.usable) {
			EXPECT_EQ (llrint (k.start * sr), s.samples ());
			EXPECT_EQ (llrint (k.end * sr), e.samples ());
		}
	}
}

TEST_F (EditorViewStepsTest, ZoomToSelectionFollowsTheSelectedRegionsAndClearsTheSelection)
{
	range (0, 20 * sr);
	select_regions ({ b });
	ASSERT_TRUE (ActionManager::do_action ("Editor", "zoom-to-selection-horiz"));
	/* zoomed to B (plus the margins), not to the 20 s of the time selection */
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->leftmost_sample () > 0; }, 5000));
	const samplepos_t left = editor ()->leftmost_sample ();
	const samplepos_t right = left + editor ()->current_page_samples ();
	EXPECT_LE (left, 3 * sr);
	EXPECT_GE (right, 4 * sr);
	EXPECT_LT (right - left, 4 * sr);
	EXPECT_TRUE (editor ()->get_selection ().regions.empty ());
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
}

TEST_F (EditorViewStepsTest, BoundaryCacheHoldsTheChosenPointsOnce)
{
	struct Case {
		const char* what;
		bool start, end, sync;
		bool region_at_zero;
		std::vector<double> want; /* seconds */
	};
	const Case cases[] = {
		{ "nothing to snap to", false, false, false, true, {} },
		/* C ends where A starts: one entry for 1 s */
		{ "starts and ends", true, true, false, false, { 0.5, 1, 2, 3, 4 } },
		{ "starts, a region at zero", true, false, false, true, { 0, 0.5, 1, 3 } },
		{ "ends, a region at zero", false, true, false, true, { 0.25, 1, 2, 4 } },
		/* a region without a sync point syncs at its start */
		{ "sync points", false, false, true, false, { 0.5, 1, 3.25 } },
	};
	UIConfiguration& ui (UIConfiguration::instance ());
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		if (k.region_at_zero) {
			cut (row_of ("V3"), 0, sr / 4);
		}
		ui.set_snap_to_region_start (k.start);
		ui.set_snap_to_region_end (k.end);
		ui.set_snap_to_region_sync (k.sync);
		editor ()->mark_region_boundary_cache_dirty ();
		editor ()->build_region_boundary_cache ();
		std::set<timepos_t> want;
		for (double s : k.want) {
			want.insert (timepos_t (llrint (s * sr)));
		}
		EXPECT_EQ (want, editor ()->region_boundary_cache ());
	}
}

TEST_F (EditorViewStepsTest, BoundaryCacheFollowsRegionChangesOnTheTimer)
{
	editor ()->mark_region_boundary_cache_dirty ();
	editor ()->build_region_boundary_cache ();
	ASSERT_EQ (1u, editor ()->region_boundary_cache ().count (timepos_t (3 * sr)));
	/* B moved: the timer gathers the boundaries again without being asked */
	b->set_position (timepos_t (5 * sr));
	EXPECT_TRUE (program_fixture::wait_for (
	        [this] {
		        std::set<timepos_t> const& c = editor ()->region_boundary_cache ();
		        return c.count (timepos_t (5 * sr)) && c.count (timepos_t (6 * sr)) && !c.count (timepos_t (3 * sr));
	        },
	        5000));
	/* a snap option turned off drops its points on the next tick */
	UIConfiguration::instance ().set_snap_to_region_end (false);
	EXPECT_TRUE (program_fixture::wait_for ([this] { return !editor ()->region_boundary_cache ().count (timepos_t (6 * sr)); }, 5000));
	EXPECT_EQ (1u, editor ()->region_boundary_cache ().count (timepos_t (5 * sr)));
}

TEST_F (EditorViewStepsTest, SessionGuiExtentsSpanTheSessionAndTheRegions)
{
	const samplecnt_t slack = (samplecnt_t) (UIConfiguration::instance ().get_extra_ui_extents_time () * 60.f * (float) session->nominal_sample_rate ());
	struct Case {
		const char* what;
		samplepos_t session_start, session_end;
		bool with_slack;
		bool one_region_far_in; /* only a region over [150 s, 151 s) */
		samplepos_t start, end;
	};
	const Case cases[] = {
		/* B ends at 4 s, past the session's end; C starts at 0.5 s, after the session's start */
		{ "regions past the session end", 0, 2 * sr, false, false, 0, 4 * sr },
		{ "session wider than the regions", 0, 10 * sr, false, false, 0, 10 * sr },
		{ "regions before the session start", 2 * sr, 10 * sr, false, false, sr / 2, 10 * sr },
		/* the slack never goes before zero */
		{ "with slack", 2 * sr, 10 * sr, true, false, 0, 10 * sr + slack },
		{ "with slack from far in", 100 * sr, 200 * sr, true, true, std::max<samplepos_t> (0, 100 * sr - slack), 200 * sr + slack },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		if (k.one_region_far_in) {
			for (RouteTimeAxisView* row : { v1, v2 }) {
				row->playlist ()->clear ();
			}
			cut (v1, 150 * sr, sr);
		}
		session->set_session_extents (timepos_t (k.session_start), timepos_t (k.session_end));
		const std::pair<timepos_t, timepos_t> ext = editor ()->session_gui_extents (k.with_slack);
		EXPECT_EQ (k.start, ext.first.samples ());
		EXPECT_EQ (k.end, ext.second.samples ());
	}
}

TEST_F (EditorViewStepsTest, TimelineScrollsByPagesWithinItsBounds)
{
	editor ()->temporal_zoom (100);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () == 100; }, 5000));
	const samplepos_t page = (samplepos_t) std::rint (editor ()->visible_canvas_width () * 100);
	const samplepos_t step = (samplepos_t) std::floor ((float) page * 0.8f);
	struct Case {
		const char* what;
		samplepos_t from;
		bool forward;
		float pages;
		samplepos_t to;
	};
	const Case cases[] = {
		{ "forward by 0.8 page", 0, true, 0.8f, step },
		{ "backward by 0.8 page", 3 * step, false, 0.8f, 2 * step },
		{ "backward near the start stops at zero", step / 2, false, 0.8f, 0 },
		{ "forward by a whole page", 300, true, 1.0f, 300 + page },
		{ "backward by a whole page", page + 300, false, 1.0f, 300 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		editor ()->reset_x_origin (k.from);
		ASSERT_TRUE (left_at (k.from));
		const uint32_t depth = session->undo_depth ();
		if (k.pages == 0.8f) {
			ASSERT_TRUE (ActionManager::do_action ("Editor", k.forward ? "scroll-forward" : "scroll-backward"));
		} else if (k.forward) {
			editor ()->scroll_forward (k.pages);
		} else {
			editor ()->scroll_backward (k.pages);
		}
		EXPECT_TRUE (left_at (k.to)) << editor ()->leftmost_sample () << ", not " << k.to << " (a page of " << page << ")";
		EXPECT_EQ (depth, session->undo_depth ());
	}
	editor ()->reset_x_origin (0);
	ASSERT_TRUE (left_at (0));
}

TEST_F (EditorViewStepsTest, RowsScrollByLinesAndStopAtTheBottom)
{
	Gtk::Adjustment& adj = editor ()->vertical_adjustment;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (program_fixture::wait_for ([&adj] { return adj.get_upper () - adj.get_page_size () > 200; }, 5000));
	const double last = adj.get_upper () - adj.get_page_size ();

	adj.set_value (0);
	editor ()->scroll_tracks_down_line ();
	EXPECT_DOUBLE_EQ (60, top ());
	editor ()->scroll_tracks_up_line ();
	EXPECT_TRUE (top_at (0));
	editor ()->scroll_tracks_up_line ();
	EXPECT_TRUE (top_at (0));

	adj.set_value (last - 20);
	editor ()->scroll_tracks_down_line ();
	EXPECT_DOUBLE_EQ (last, top ());
	editor ()->scroll_tracks_down_line ();
	EXPECT_DOUBLE_EQ (last, top ());

	/* the control surfaces step by the same lines */
	adj.set_value (0);
	VELMOR::ControlProtocol::StepTracksDown ();
	EXPECT_TRUE (top_at (60));
	VELMOR::ControlProtocol::StepTracksUp ();
	EXPECT_TRUE (top_at (0));
}

TEST_F (EditorViewStepsTest, StepTracksBringsTheNextOrPreviousRowToTheTop)
{
	TrackViewList const& rows = editor ()->get_track_views ();
	std::vector<TimeAxisView*> shown;
	for (TimeAxisView* tv : rows) {
		if (!tv->hidden ()) {
			shown.push_back (tv);
		}
	}
	ASSERT_GE (shown.size (), 4u);
	/* room below the last row, so that any row can come to the top */
	for (TimeAxisView* tv : shown) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	Gtk::Adjustment& adj = editor ()->vertical_adjustment;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return adj.get_upper () - adj.get_page_size () >= shown[2]->y_position (); }, 5000));

	adj.set_value (0);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "step-tracks-down"));
	EXPECT_TRUE (top_at (shown[1]->y_position ()));
	/* from inside a row, down goes to the next one */
	adj.set_value (shown[1]->y_position () + 10);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "step-tracks-down"));
	EXPECT_TRUE (top_at (shown[2]->y_position ()));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "step-tracks-up"));
	EXPECT_TRUE (top_at (shown[1]->y_position ()));

	/* the first row at the top: nothing above it */
	adj.set_value (0);
	EXPECT_FALSE (editor ()->scroll_up_one_track (true));
	EXPECT_DOUBLE_EQ (0, top ());
	EXPECT_TRUE (editor ()->scroll_to_track_at_y (shown[2]->y_position () + 5, true));
	EXPECT_TRUE (top_at (shown[2]->y_position ()));
	EXPECT_FALSE (editor ()->scroll_to_track_at_y (adj.get_upper () + 1000, true));
}

/* A plain wheel over the rows, on the canvas or beside it over the headers,
 * brings the next or the previous row to the top; with the horizontal
 * modifier it moves along the timeline and leaves the rows where they are. */
TEST_F (EditorViewStepsTest, TheWheelOverTheRowsStepsOneRowAtATime)
{
	std::vector<TimeAxisView*> shown;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (!tv->hidden ()) {
			shown.push_back (tv);
		}
	}
	ASSERT_GE (shown.size (), 3u);
	for (TimeAxisView* tv : shown) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	Gtk::Adjustment& adj = editor ()->vertical_adjustment;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return adj.get_upper () - adj.get_page_size () >= shown[2]->y_position (); }, 5000));
	auto wheel = [] (GdkScrollDirection d, bool on_canvas, guint state) {
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.direction = d;
		ev.x = 40;
		ev.y = editor ()->ruler_height () + 30;
		ev.state = state;
		return on_canvas ? editor ()->canvas_scroll_event (&ev, true) : editor ()->control_layout_scroll (&ev);
	};
	const guint hmod = Zedor2ezu::Keyboard::ScrollHorizontalModifier;
	struct Case {
		const char* what;
		GdkScrollDirection dir;
		bool on_canvas;
		guint state;
		int from_row; /* the row at the top before */
		int to_row;   /* and after */
	} const cases[] = {
		{ "down over the rows", GDK_SCROLL_DOWN, true, 0, 0, 1 },
		{ "down again", GDK_SCROLL_DOWN, true, 0, 1, 2 },
		{ "up over the rows", GDK_SCROLL_UP, true, 0, 2, 1 },
		{ "down over the headers", GDK_SCROLL_DOWN, false, 0, 0, 1 },
		{ "up over the headers", GDK_SCROLL_UP, false, 0, 1, 0 },
		{ "down with the horizontal modifier", GDK_SCROLL_DOWN, true, hmod, 1, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		adj.set_value (shown[c.from_row]->y_position ());
		ASSERT_TRUE (top_at (shown[c.from_row]->y_position ()));
		const samplepos_t left = editor ()->leftmost_sample ();
		EXPECT_TRUE (wheel (c.dir, c.on_canvas, c.state));
		EXPECT_TRUE (top_at (shown[c.to_row]->y_position ())) << "at " << top ();
		if (c.state == hmod) {
			EXPECT_TRUE (program_fixture::wait_for ([left] { return editor ()->leftmost_sample () > left; }, 5000));
		}
	}
	editor ()->reset_x_origin (0);
	adj.set_value (0);
}

TEST_F (EditorViewStepsTest, OneRowStepsVisitTheLanesOfARow)
{
	/* the rows of the suite's own tracks alone */
	editor_test::MasterRowHidden const no_master;
	v1->show_all_automation ();
	editor ()->redisplay_tracks_now ();
	ASSERT_TRUE (program_fixture::wait_for ([this] { return shown_lanes (v1).size () >= 2; }, 5000));
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	const std::vector<TimeAxisView*> lanes = shown_lanes (v1);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return lanes.back ()->y_position () > v1->y_position (); }, 5000));
	Gtk::Adjustment& adj = editor ()->vertical_adjustment;
	ASSERT_GE (adj.get_upper () - adj.get_page_size (), v2->y_position ());
	TimeAxisView* first_shown = nullptr;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (!first_shown && !tv->hidden ()) {
			first_shown = tv;
		}
	}
	ASSERT_EQ (v1, first_shown);

	/* down: the row's own area, then each lane, then the next row */
	adj.set_value (0);
	std::vector<double> stops;
	for (TimeAxisView* l : lanes) {
		stops.push_back (l->y_position ());
	}
	stops.push_back (v2->y_position ());
	for (double y : stops) {
		ASSERT_TRUE (editor ()->scroll_down_one_track (false));
		EXPECT_TRUE (top_at (y)) << "wanted " << y << ", at " << top ();
	}
	/* and back up: each lane, then the row itself */
	std::vector<double> back;
	for (auto l = lanes.rbegin (); l != lanes.rend (); ++l) {
		back.push_back ((*l)->y_position ());
	}
	back.push_back (v1->y_position ());
	for (double y : back) {
		ASSERT_TRUE (editor ()->scroll_up_one_track (false));
		EXPECT_TRUE (top_at (y)) << "wanted " << y << ", at " << top ();
	}
	/* skipping the lanes, one step down is the next row */
	ASSERT_TRUE (editor ()->scroll_down_one_track (true));
	EXPECT_TRUE (top_at (v2->y_position ()));
	/* up from V2's own area with lanes counted: V1's last lane */
	ASSERT_TRUE (editor ()->scroll_up_one_track (false));
	EXPECT_TRUE (top_at (lanes.back ()->y_position ()));
	/* the lane, not its row, when asked for what covers a height */
	adj.set_value (0);
	EXPECT_TRUE (editor ()->scroll_to_track_at_y (lanes.front ()->y_position () + 2, false));
	EXPECT_TRUE (top_at (lanes.front ()->y_position ()));
	EXPECT_TRUE (editor ()->scroll_to_track_at_y (lanes.front ()->y_position () + 2, true));
	EXPECT_TRUE (top_at (v1->y_position ()));

	v1->hide_all_automation ();
	editor ()->redisplay_tracks_now ();
}

TEST_F (EditorViewStepsTest, SmoothHeightsMoveByFivePixelsAboveTheSmallPreset)
{
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	RouteTimeAxisView* v3 = row_of ("V3");
	struct Case {
		const char* what;
		std::function<void ()> command;
		bool select_v1;
		uint32_t v1_from, v3_from;
		uint32_t v1_to, v3_to;
	};
	const Case cases[] = {
		{ "in, all rows", [] { VELMOR::ControlProtocol::VerticalZoomInAll (); }, true, normal, normal, normal + 5, normal + 5 },
		{ "out, all rows", [] { VELMOR::ControlProtocol::VerticalZoomOutAll (); }, true, normal, normal, normal - 5, normal - 5 },
		{ "in, selected rows", [] { VELMOR::ControlProtocol::VerticalZoomInSelected (); }, true, normal, normal, normal + 5, normal },
		{ "out, selected rows", [] { VELMOR::ControlProtocol::VerticalZoomOutSelected (); }, true, normal, normal, normal - 5, normal },
		/* with no row selected the selected-rows commands take every row */
		{ "in, none selected", [] { VELMOR::ControlProtocol::VerticalZoomInSelected (); }, false, normal, normal, normal + 5, normal + 5 },
		/* never below the small preset */
		{ "out, at the small preset", [] { VELMOR::ControlProtocol::VerticalZoomOutAll (); }, false, small, small + 4, small, small + 4 },
		{ "out, just above it", [] { VELMOR::ControlProtocol::VerticalZoomOutAll (); }, false, small + 5, small + 6, small, small + 1 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		v1->set_height (k.v1_from);
		v3->set_height (k.v3_from);
		if (k.select_v1) {
			editor ()->get_selection ().set (v1);
			ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().tracks.size () == 1; }, 5000));
		}
		const uint32_t depth = session->undo_depth ();
		k.command ();
		EXPECT_TRUE (program_fixture::wait_for ([&] { return v1->current_height () == k.v1_to && v3->current_height () == k.v3_to; }, 5000))
		        << v1->current_height () << " " << v3->current_height ();
		EXPECT_EQ (depth, session->undo_depth ());
	}
	editor ()->get_selection ().clear ();
}

TEST_F (EditorViewStepsTest, ControlSurfaceGoesToASavedView)
{
	editor ()->temporal_zoom (64);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () == 64; }, 5000));
	editor ()->save_visual_state (1);
	editor ()->temporal_zoom (1024);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () == 1024; }, 5000));
	/* an empty slot changes nothing */
	VELMOR::ControlProtocol::GotoView (7);
	program_fixture::iterate_for (100);
	EXPECT_EQ (1024, editor ()->samples_per_pixel ());
	VELMOR::ControlProtocol::GotoView (1);
	EXPECT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () == 64; }, 5000));
}

TEST_F (EditorViewStepsTest, OnscreenTracksAreTheRowsInTheVisibleRows)
{
	/* the rows of the suite's own tracks alone */
	editor_test::MasterRowHidden const no_master;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		tv->set_height (TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	}
	editor ()->redisplay_tracks_now ();
	Gtk::Adjustment& adj = editor ()->vertical_adjustment;
	RouteTimeAxisView* v3 = row_of ("V3");
	ASSERT_TRUE (program_fixture::wait_for ([&] { return adj.get_upper () - adj.get_page_size () >= v3->y_position (); }, 5000));
	adj.set_value (v3->y_position ());
	TrackViewList rows;
	editor ()->get_onscreen_tracks (rows);
	EXPECT_FALSE (rows.contains (v1));
	EXPECT_FALSE (rows.contains (v2));
	EXPECT_TRUE (rows.contains (v3));
	/* the boundaries of the rows out of view do not count when only the shown ones are asked */
	const timepos_t next = editor ()->get_region_boundary (timepos_t (0), 1, false, true);
	EXPECT_EQ (timepos_t::max (next.time_domain ()), next);
	adj.set_value (0);
	EXPECT_EQ (sr / 2, editor ()->get_region_boundary (timepos_t (0), 1, false, true).samples ());
}

TEST_F (EditorViewStepsTest, MoveToStartAndEndLocateThePlayhead)
{
	session->set_session_extents (timepos_t (sr / 2), timepos_t (3 * sr));
	editor ()->move_to_end ();
	EXPECT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () == 3 * sr; }, 5000));
	editor ()->move_to_start ();
	EXPECT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () == sr / 2; }, 5000));
}

TEST_F (EditorViewStepsTest, ZoomToExtentsTakesInTheRegionsOutsideTheSessionRange)
{
	/* the session covers [2 s, 3 s); C starts at 0.5 s and B ends at 4 s */
	session->set_session_extents (timepos_t (2 * sr), timepos_t (3 * sr));
	editor ()->temporal_zoom (16);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () == 16; }, 5000));
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "zoom-to-extents"));
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->samples_per_pixel () > 16; }, 5000));
	program_fixture::iterate_for (100);
	const samplepos_t left = editor ()->leftmost_sample ();
	const samplepos_t right = left + editor ()->current_page_samples ();
	EXPECT_LE (left, sr / 2);
	EXPECT_GE (right, 4 * sr);
	/* the margins stay small beside the 3.5 s shown */
	EXPECT_LT (right - left, 8 * sr);
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorViewStepsTest, SnapFindsARegionBoundaryAtOnceAfterTheRegionMoved)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	ui.set_snap_to_marks (false);
	ui.set_snap_to_playhead (false);
	editor ()->set_grid_type (GridTypeNone);
	editor ()->set_snap_mode (SnapMagnetic);
	editor ()->mark_region_boundary_cache_dirty ();
	editor ()->build_region_boundary_cache ();

	/* B moved from [3 s, 4 s) to [6 s, 7 s): a snap right after it, before
	 * any timer tick, finds the new start and not the old one */
	b->set_position (timepos_t (6 * sr));
	struct Case {
		samplepos_t from, to;
	};
	const Case cases[] = {
		{ 6 * sr + 10, 6 * sr },
		{ 3 * sr + 10, 2 * sr }, /* A's end is the nearest left near 3 s */
	};
	for (Case const& k : cases) {
		timepos_t p (k.from);
		editor ()->snap_to (p, RoundNearest, SnapToAny_Visual, true);
		EXPECT_EQ (k.to, p.samples ()) << k.from;
	}
	ui.set_snap_to_marks (true);
	ui.set_snap_to_playhead (true);
}

/* A canvas made wider (its height kept) leaves the rows where they were
 * scrolled, fitted to the count chosen, and the bars-and-beats ruler
 * reaches its new right edge. */
TEST_F (EditorViewStepsTest, AWiderCanvasKeepsTheRowsScrolledAndTheRulersReachItsEdge)
{
	Editor* ed = editor ();
	Gtk::Adjustment& adj = ed->vertical_adjustment;
	Glib::RefPtr<Gtk::ToggleAction> bbt = ed->ruler_action (Editor::RulerBBT);
	ASSERT_TRUE (bbt);
	const bool bbt_was = bbt->get_active ();
	bbt->set_active (true);
	ed->set_visible_track_count (2);
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_TRUE (program_fixture::wait_for ([&adj] { return adj.get_upper () - adj.get_page_size () > 100; }, 5000));
	adj.set_value (100);
	ASSERT_DOUBLE_EQ (100, top ());

	VelmorCanvas::GtkCanvas* c = ed->get_canvas ();
	const Gtk::Allocation was = c->get_allocation ();
	Gtk::Allocation wider = was;
	wider.set_width (was.get_width () + 150);
	c->size_allocate (wider);
	EXPECT_DOUBLE_EQ (100, top ()) << "a wider canvas of the same height scrolled the rows";
	EXPECT_EQ (2, ed->get_visible_track_count ());
	ASSERT_TRUE (ed->bbt_ruler ());
	EXPECT_DOUBLE_EQ ((double) (ed->leftmost_sample () + ed->current_page_samples ()), ed->bbt_ruler ()->upper ());
	EXPECT_EQ ((samplecnt_t) wider.get_width () * ed->samples_per_pixel (), ed->current_page_samples ());

	c->size_allocate (was);
	c->queue_resize ();
	ASSERT_TRUE (editor_test::settle ());
	bbt->set_active (bbt_was);
}
