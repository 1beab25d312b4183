/* The editor's navigation and playback actions, activated by name on a
 * session of the dummy backend: where the playhead, the selected marker and
 * the time selection end up, in samples, and that none of the moves leaves
 * an undo step. */

#include <algorithm>
#include <cmath>
#include <functional>

#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/markers/location_markers.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

// The suite shares one session and one editor, so SetUp has to undo whatever an earlier case left
// behind. The table-driven tests also call SetUp themselves before each row, so it must work when
// run many times within one test. A case then prepares its state with the helpers, activates an
// action by name and compares exact sample positions.
class EditorNavigationActionsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-navacts", "praxel-navacts-test", tmpdir, app, session));
		for (const char* name : { "Nav", "Other" }) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
	}
	static void TearDownTestSuite ()
	{
		// The map is static and holds shared pointers to regions. Emptying it here, before the
		// program stops, keeps those regions from living on until the process exits.
		material.clear ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	RouteTimeAxisView* other = nullptr;
	std::shared_ptr<VELMOR::Region> a, b;
	// Replaced by every SetUp, which first takes the old marks out of the session. A pointer saved
	// from before a SetUp call no longer names the session's mark.
	VELMOR::Location* mark = nullptr;

	/* Nav: A over [1 s, 2 s), B over [3 s, 4 s) with its sync point at
	 * 3.25 s; Other: C over [0.5 s, 0.75 s); a mark "m" at 3.5 s; the
	 * playhead at zero, object mode, nothing selected */
	void SetUp () override
	{
		sr = session->sample_rate ();
		rtv = row_of ("Nav");
		other = row_of ("Other");
		ASSERT_TRUE (rtv && other);
		// Cases that call range() leave the range tool on, so the tool is put back before anything
		// else is built.
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->get_selection ().clear ();
		a = refill (rtv, { { sr, sr } }).front ();
		// B joins the playlist that refill has just laid out for A, so this has to follow the
		// refill.
		b = cut (rtv, 3 * sr, sr);
		// The sync position is given on the timeline, not relative to the region: at 48000 samples
		// a second it is 144000 + 12000 = 156000, a quarter second into B.
		b->set_sync_position (timepos_t (3 * sr + sr / 4));
		refill (other, { { sr / 2, sr / 4 } });
		// Without this, each further SetUp would add another mark "m" next to the one a previous
		// row had moved. The predicate leaves locations that are not marks alone.
		editor_test::remove_locations (*session, [] (VELMOR::Location const& l) { return l.is_mark (); });
		mark = new VELMOR::Location (*session, timepos_t (3 * sr + sr / 2), timepos_t (3 * sr + sr / 2), "m", VELMOR::Location::IsMark);
		session->locations ()->add (mark);
		// The views and markers are waited for, not assumed to exist once the model has changed.
		// select_regions needs the region views, and select_mark dereferences the result of
		// find_location_markers.
		ASSERT_TRUE (program_fixture::wait_for (
		        [this] { return rtv->view ()->region_views ().size () == 2 && other->view ()->region_views ().size () == 1 && editor ()->find_location_markers (mark); },
		        5000));
		locate (0);
	}

	std::vector<std::shared_ptr<VELMOR::Region>> refill (RouteTimeAxisView* row, std::vector<std::pair<samplepos_t, samplecnt_t>> const& at)
	{
		return editor_test::refill (row, material, at);
	}

	// Takes the first `len` samples of the row's material and places them at `at`. Only refill is
	// handed the map to fill, so it must have run for this row first; otherwise operator[] would
	// insert an empty pointer.
	std::shared_ptr<VELMOR::Region> cut (RouteTimeAxisView* row, samplepos_t at, samplecnt_t len)
	{
		return editor_test::add_cut (row->playlist (), material[row], 0, len, at);
	}

	static samplepos_t playhead () { return editor ()->playhead_cursor ()->current_sample (); }

	/* the transport and the playhead cursor both at `s` */
	static bool at (samplepos_t s)
	{
		// The transport and the cursor drawn in the editor are two separate positions that need
		// not arrive together, so both are polled for up to five seconds and compared to the exact
		// sample.
		return program_fixture::wait_for ([s] { return session->transport_sample () == s && playhead () == s; }, 5000);
	}

	static void locate (samplepos_t s)
	{
		// This only asks for the move. Waiting in at() keeps the following action from starting at
		// the old position.
		session->request_locate (s, false, VELMOR::MustStop);
		ASSERT_TRUE (at (s));
	}

	void select_mark () { editor ()->get_selection ().set (editor ()->find_location_markers (mark)->start); }

	// The selection holds views, not regions, so each region is matched to its view in the Nav
	// row. A region without a view there, such as C, makes the count check fail.
	void select_regions (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
	{
		std::vector<RegionView*> v;
		for (RegionView* rv : rtv->view ()->region_views ()) {
			if (std::find (rs.begin (), rs.end (), rv->region ()) != rs.end ()) {
				v.push_back (rv);
			}
		}
		ASSERT_EQ (rs.size (), v.size ());
		editor ()->get_selection ().set (v);
	}

	void range (double from, double to)
	{
		// The tool comes before the times because a time selection counts as an edit range only
		// with the range tool. Seconds are rounded to the nearest sample: 1.25 at 48000 gives
		// 60000.
		editor ()->set_mouse_mode (MouseRange, true);
		editor ()->get_selection ().set (timepos_t (llrint (from * sr)), timepos_t (llrint (to * sr)));
	}

	/* kept for the whole suite: a case leaves some rows empty */
	static std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> material;
};

std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> EditorNavigationActionsTest::material;

typedef EditorNavigationActionsTest T;

// One row of the action table. `setup` runs after the fixture's SetUp, and the expected positions
// are seconds turned into samples plus the offset.
struct NavCase {
	const char* action;
	std::function<void (T&)> setup;
	double playhead; /* seconds, where the playhead ends */
	double mark;     /* seconds, where mark "m" ends */
	// Needed by the region end actions, which go to the last sample of a region, while the
	// boundary actions go to the sample after it. For A at 48000 samples a second, the end is
	// 95999 and the boundary 96000.
	samplecnt_t playhead_offset = 0; /* samples added to the expected playhead */
	samplecnt_t mark_offset = 0;
};

} // namespace

TEST_F (EditorNavigationActionsTest, EachActionMovesThePlayheadOrMarkerWithoutAnUndoStep)
{
	// Returns a setup step for the table. The seconds are captured by value because the step runs
	// long after this call has returned.
	auto from = [] (double s) { return [s] (T& t) { T::locate (llrint (s * t.sr)); }; };
	auto nav_selected_from = [] (double s) {
		return [s] (T& t) {
			editor ()->get_selection ().set (t.rtv);
			T::locate (llrint (s * t.sr));
		};
	};
	// Leaves the playhead at zero, where SetUp put it, which is why the rows using it expect 0 for
	// the playhead unless the action moves it.
	auto mark_selected = [] (T& t) { t.select_mark (); };
	// Over both tracks the boundaries lie at 0.5, 0.75, 1, 2, 3 and 4 s; with Nav selected only
	// the last four count. So from zero the next one is 0.5 s, or 1 s with Nav selected. The mark
	// at 3.5 s lies inside B: its next boundary is 4 s and the previous 3 s, while no start or
	// sync point follows it, so those two actions leave it in place.
	const NavCase cases[] = {
		{ "playhead-to-next-region-boundary", from (0), 0.5, 3.5 },
		/* on a boundary the search starts one sample later */
		{ "playhead-to-next-region-boundary", from (1), 2, 3.5 },
		{ "playhead-to-previous-region-boundary", from (3), 2, 3.5 },
		{ "playhead-to-previous-region-boundary", from (0), 0, 3.5 },
		/* with the track selected only its regions count, unless asked not to */
		{ "playhead-to-next-region-boundary", nav_selected_from (0), 1, 3.5 },
		{ "playhead-to-next-region-boundary-noselection", nav_selected_from (0), 0.5, 3.5 },
		{ "playhead-to-previous-region-boundary-noselection", nav_selected_from (1), 0.75, 3.5 },
		{ "playhead-to-next-region-start", nav_selected_from (1.5), 3, 3.5 },
		{ "playhead-to-next-region-end", nav_selected_from (0), 2, 3.5, -1 },
		{ "playhead-to-next-region-sync", nav_selected_from (2), 3.25, 3.5 },
		{ "playhead-to-previous-region-start", nav_selected_from (3.5), 3, 3.5 },
		{ "playhead-to-previous-region-end", nav_selected_from (3.5), 2, 3.5, -1 },
		{ "playhead-to-previous-region-sync", nav_selected_from (3.5), 3.25, 3.5 },
		/* no selected track: the nearest over every track */
		{ "playhead-to-next-region-start", from (0), 0.5, 3.5 },
		{ "playhead-to-range-start", [] (T& t) { t.range (1.25, 3.5); }, 1.25, 3.5 },
		{ "playhead-to-range-end", [] (T& t) { t.range (1.25, 3.5); }, 3.5, 3.5 },
		{ "playhead-to-range-end",
		  [] (T& t) {
			  // Starts away from zero so that the expected move shows: with the range tool on but
			  // no range, the action takes the playhead to the start of the session.
			  T::locate (t.sr);
			  editor ()->set_mouse_mode (MouseRange, true);
		  },
		  0, 3.5 },
		{ "playhead-to-range-start", [] (T& t) { t.select_regions ({ t.a, t.b }); }, 1, 3.5 },
		{ "playhead-to-range-end", [] (T& t) { t.select_regions ({ t.a, t.b }); }, 4, 3.5 },
		{ "playhead-to-edit", mark_selected, 3.5, 3.5 },
		{ "playhead-to-edit", from (1), 1, 3.5 },
		{ "edit-to-playhead",
		  [] (T& t) {
			  // The playhead is the source here and stays at 2.5 s; the selected mark leaves 3.5 s
			  // to join it.
			  t.select_mark ();
			  T::locate (t.sr * 5 / 2);
		  },
		  2.5, 2.5 },
		{ "selected-marker-to-next-region-boundary", mark_selected, 0, 4 },
		{ "selected-marker-to-previous-region-boundary", mark_selected, 0, 3 },
		{ "selected-marker-to-next-region-boundary-noselection", mark_selected, 0, 4 },
		{ "selected-marker-to-previous-region-boundary-noselection", mark_selected, 0, 3 },
		{ "edit-cursor-to-next-region-end", mark_selected, 0, 4, 0, -1 },
		{ "edit-cursor-to-previous-region-start", mark_selected, 0, 3 },
		{ "edit-cursor-to-previous-region-end", mark_selected, 0, 2, 0, -1 },
		{ "edit-cursor-to-previous-region-sync", mark_selected, 0, 3.25 },
		{ "edit-cursor-to-next-region-start", mark_selected, 0, 3.5 },
		{ "edit-cursor-to-next-region-sync", mark_selected, 0, 3.5 },
		{ "edit-cursor-to-range-start",
		  [] (T& t) {
			  // The row relies on the marker staying selected when the range is set afterwards;
			  // the row below without select_mark shows that the mark otherwise stays put.
			  t.select_mark ();
			  t.range (1.25, 3);
		  },
		  0, 1.25 },
		{ "edit-cursor-to-range-end",
		  [] (T& t) {
			  t.select_mark ();
			  t.range (1.25, 3);
		  },
		  0, 3 },
		/* no marker selected: nothing moves */
		{ "edit-cursor-to-range-end", [] (T& t) { t.range (1.25, 3); }, 0, 3.5 },
		{ "edit-to-playhead", from (2), 2, 3.5 },
	};
	for (NavCase const& c : cases) {
		SCOPED_TRACE (c.action);
		// Earlier rows have moved the mark, changed the tool or selected something, so each row
		// starts from a rebuilt layout.
		SetUp ();
		c.setup (*this);
		// Read after the setup, so that only what the action itself adds would show as a
		// difference.
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		// For example 2 s with an offset of -1 is 95999 at 48000 samples a second.
		const samplepos_t want = llrint (c.playhead * sr) + c.playhead_offset;
		EXPECT_TRUE (at (want)) << c.action << ": playhead at " << playhead () << ", wanted " << want;
		EXPECT_EQ (llrint (c.mark * sr) + c.mark_offset, mark->start_sample ()) << c.action;
		EXPECT_EQ (depth, session->undo_depth ()) << c.action;
	}
}

TEST_F (EditorNavigationActionsTest, PlayheadStepsByAPageAndStaysInBounds)
{
	// One activation moves by one and a quarter pages, rounded down: a page of 1001 samples gives
	// 1251.
	const samplepos_t step = (samplepos_t) std::floor (editor ()->current_page_samples () * 1.25);
	// With a step of zero the checks below would hold without any movement.
	ASSERT_GT (step, 0);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-playhead-forward"));
	EXPECT_TRUE (at (step));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-playhead-forward"));
	EXPECT_TRUE (at (2 * step));
	// Half a step from the start, a full step back would land before zero; the playhead has to
	// stop at zero instead.
	locate (step / 2);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-playhead-backward"));
	EXPECT_TRUE (at (0));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-playhead-backward"));
	EXPECT_TRUE (at (0));
}

/* The playhead steps to the next or previous line of the grid shown: bars,
 * timecode frames, or without a grid a tenth of the page; pressed again
 * during playback just after a line it goes one line further back. */
TEST_F (EditorNavigationActionsTest, PlayheadToGridStepsByTheGridShown)
{
	Editor* ed = editor ();
	// The editor outlives this test, so the grid type is put back at the end.
	const GridType was = ed->grid_type ();
	// The page length in samples follows the zoom, so the zoom is fixed and settled before `tenth`
	// is measured.
	ed->reset_zoom (480);
	ed->reset_x_origin (0);
	// Four beats of half a second each make two seconds.
	const samplepos_t bar = 2 * sr; /* 4/4 at 120 */
	const samplepos_t frame = llrint (sr / session->timecode_frames_per_second ());
	ASSERT_TRUE (settle ());
	const samplepos_t tenth = (samplepos_t) std::floor (ed->current_page_samples () / 10.0);
	struct Case {
		GridType grid;
		bool forward;
		samplepos_t from;
		samplepos_t to;
	};
	// Starting exactly on a line goes to the neighbouring line, not to the same one, and going
	// back stops at zero. Without a grid the step is relative to the playhead: with a tenth of
	// 48000, 48100 goes back to 100, and 24000 goes back to 0.
	const Case cases[] = {
		{ GridTypeBar, true, 0, bar },
		{ GridTypeBar, true, bar, 2 * bar },
		{ GridTypeBar, true, bar / 2, bar },
		{ GridTypeBar, false, bar + bar / 4, bar },
		{ GridTypeBar, false, bar, 0 },
		{ GridTypeBar, false, 0, 0 },
		{ GridTypeNone, true, 100, 100 + tenth },
		{ GridTypeNone, false, tenth + 100, 100 },
		{ GridTypeNone, false, tenth / 2, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "grid " << c.grid << (c.forward ? " forward from " : " backward from ") << c.from);
		ed->set_grid_type (c.grid);
		locate (c.from);
		ASSERT_TRUE (ActionManager::do_action ("Common", c.forward ? "playhead-forward-to-grid" : "playhead-backward-to-grid"));
		EXPECT_TRUE (at (c.to)) << playhead ();
	}
	/* timecode frames are lines of the grid where the view is narrow
	 * enough to show them; wider, the lines are seconds */
	const Case timecode[] = {
		{ GridTypeTimecode, true, 0, frame },
		{ GridTypeTimecode, false, 3 * frame, 2 * frame },
		{ GridTypeTimecode, true, 16 * sr, 17 * sr },
		{ GridTypeTimecode, false, 17 * sr + frame, 17 * sr },
	};
	for (Case const& c : timecode) {
		SCOPED_TRACE (testing::Message () << "timecode " << (c.forward ? " forward from " : " backward from ") << c.from);
		ed->set_grid_type (c.grid);
		// The zoom follows the distance the row expects. Only the step from 16 s to 17 s is longer
		// than a frame and gets the wide view; the last row, although it ends on a whole second,
		// is a single frame's step and gets the narrow one.
		ed->reset_zoom (std::llabs (c.to - c.from) <= frame ? 16 : 480);
		// The lower of the two positions becomes the left edge, so the step runs rightwards from
		// the start of the view.
		ed->reset_x_origin (std::min (c.from, c.to));
		ASSERT_TRUE (settle ());
		locate (c.from);
		ASSERT_TRUE (ActionManager::do_action ("Common", c.forward ? "playhead-forward-to-grid" : "playhead-backward-to-grid"));
		EXPECT_TRUE (at (c.to)) << playhead ();
	}
	// `tenth` was measured at this zoom and is used again below.
	ed->reset_zoom (480);
	ed->reset_x_origin (0);
	ASSERT_TRUE (settle ());

	/* the view keeps the playhead within its page: at nine tenths going on,
	 * at one tenth going back */
	ed->set_grid_type (GridTypeNone);
	const double page = ed->current_page_samples ();
	// With a page of 100000 samples the playhead goes from 85000 to 95000, past nine tenths of the
	// page. The view then moves so that the playhead sits at 90000 from its left edge, which puts
	// that edge at 5000. One sample of rounding is allowed.
	locate ((samplepos_t) (0.85 * page));
	ASSERT_TRUE (ActionManager::do_action ("Common", "playhead-forward-to-grid"));
	ASSERT_TRUE (at ((samplepos_t) (0.85 * page) + tenth));
	EXPECT_NEAR ((0.85 * page + tenth) - 0.9 * page, (double) ed->leftmost_sample (), 1.0);
	// The same going back: with the view starting at 200000, the playhead goes from 215000 to
	// 205000, less than a tenth into the page, so the left edge moves to 195000.
	ed->reset_x_origin ((samplepos_t) (2 * page));
	locate ((samplepos_t) (2.15 * page));
	ASSERT_TRUE (ActionManager::do_action ("Common", "playhead-backward-to-grid"));
	ASSERT_TRUE (at ((samplepos_t) (2.15 * page) - tenth));
	EXPECT_NEAR ((2.15 * page - tenth) - 0.1 * page, (double) ed->leftmost_sample (), 1.0);
	ed->reset_x_origin (0);

	/* rolling, a little after a bar line: back to the bar before it */
	ed->set_grid_type (GridTypeBar);
	bool in_time = false;
	for (int attempt = 0; attempt < 5 && !in_time; ++attempt) {
		/* a loaded machine may show the playhead late: then again */
		locate (bar + sr / 10);
		session->request_roll ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_rolling () && playhead () > bar + sr / 10; }, 10000));
		in_time = playhead () < bar + sr / 3;
		if (in_time) {
			ASSERT_TRUE (ActionManager::do_action ("Common", "playhead-backward-to-grid"));
		} else {
			// The roll has to end before the next attempt, whose wait looks for a transport that
			// is rolling past the start point.
			session->request_stop ();
			ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
		}
	}
	ASSERT_TRUE (in_time);
	// The transport goes on rolling, so no exact position can be expected. Below 1 s it must have
	// come from the bar at zero; a step to the nearer line would leave it at 2 s or later.
	EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () < bar / 2; }, 5000)) << session->transport_sample ();
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	ed->set_grid_type (was);
}

TEST_F (EditorNavigationActionsTest, RangeEdgesMoveToRegionBoundariesAsSelectionChanges)
{
	struct EdgeCase {
		const char* action;
		double from, to;          /* the range before, seconds */
		double want_from, want_to; /* after */
	};
	// The boundaries nearest these ranges are Nav's at 1, 2, 3 and 4 s. For 1.25 to 1.5 s the end
	// would go back to 1 s, before the start, and the start would go on to 2 s, past the end.
	const EdgeCase cases[] = {
		{ "move-range-end-to-next-region-boundary", 1.25, 3.5, 1.25, 4 },
		{ "move-range-end-to-previous-region-boundary", 1.25, 3.5, 1.25, 3 },
		{ "move-range-start-to-next-region-boundary", 1.25, 3.5, 2, 3.5 },
		{ "move-range-start-to-previous-region-boundary", 1.25, 3.5, 1, 3.5 },
		/* the end would go before the start: nothing changes */
		{ "move-range-end-to-previous-region-boundary", 1.25, 1.5, 1.25, 1.5 },
		/* the start past the end: nothing either */
		{ "move-range-start-to-next-region-boundary", 1.25, 1.5, 1.25, 1.5 },
	};
	for (EdgeCase const& c : cases) {
		SCOPED_TRACE (c.action);
		SetUp ();
		// The starting range gets its own entry in the selection history, so that one undo after
		// the action returns to this range and not to something earlier.
		editor ()->begin_reversible_selection_op ("test range");
		editor ()->get_selection ().set (rtv);
		range (c.from, c.to);
		editor ()->commit_reversible_selection_op ();
		// The session's undo depth is separate from the selection history: the move must leave the
		// first alone and still be undoable in the second.
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		TimeSelection const& ts = editor ()->get_selection ().time;
		ASSERT_FALSE (ts.empty ());
		EXPECT_EQ (llrint (c.want_from * sr), ts.start_time ().samples ());
		EXPECT_EQ (llrint (c.want_to * sr), ts.end_time ().samples ());
		EXPECT_EQ (depth, session->undo_depth ());
		// Rows that expect no change have no move to step back.
		if (c.want_from != c.from || c.want_to != c.to) {
			/* the change steps back in the selection history */
			editor ()->undo_selection_op ();
			ASSERT_FALSE (editor ()->get_selection ().time.empty ());
			EXPECT_EQ (llrint (c.from * sr), editor ()->get_selection ().time.start_time ().samples ());
			EXPECT_EQ (llrint (c.to * sr), editor ()->get_selection ().time.end_time ().samples ());
		}
	}
	/* no time selection: nothing happens */
	SetUp ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "move-range-end-to-next-region-boundary"));
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
}

TEST_F (EditorNavigationActionsTest, EditRangeIsTheTimeSelectionOfTheRangeTool)
{
	timepos_t s, e;
	editor ()->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	EXPECT_FALSE (editor ()->get_edit_op_range (s, e)) << "object mode has no edit range";
	editor ()->set_mouse_mode (MouseRange, true);
	// Set again after the tool change, so the check does not depend on what that change does to an
	// existing selection.
	editor ()->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	ASSERT_TRUE (editor ()->get_edit_op_range (s, e));
	EXPECT_EQ (sr, s.samples ());
	EXPECT_EQ (2 * sr, e.samples ());
	editor ()->get_selection ().clear_time ();
	EXPECT_FALSE (editor ()->get_edit_op_range (s, e));

	/* no range: play-edit-range leaves the transport stopped */
	ASSERT_TRUE (ActionManager::do_action ("Editor", "play-edit-range"));
	// Lets the program run for a while, so that a roll started by mistake would have time to show.
	program_fixture::iterate_for (200);
	EXPECT_FALSE (session->transport_rolling ());
	EXPECT_EQ (0, session->transport_sample ());

	/* a short range plays through and stops at its end */
	range (1, 1.1);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "play-edit-range"));
	// The start has to be seen first; the transport is also stopped before the roll begins, and
	// the next wait would then pass at once.
	EXPECT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 10000));
	EXPECT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 20000));
	EXPECT_GE (session->transport_sample (), sr);
	// The stop may come a little after the end of the range. At 48000 samples a second the limit
	// is 52800 + 4096 = 56896.
	EXPECT_LE (session->transport_sample (), sr * 11 / 10 + 4096);
}

TEST_F (EditorNavigationActionsTest, PlayFromEditPointAndReturnComesBackWhenStopped)
{
	const EditPoint ep = editor ()->edit_point ();
	// Makes the selected mark at 3.5 s the edit point, while the playhead waits at 0.5 s, so the
	// two ways of stopping end in clearly different places.
	editor ()->set_edit_point_preference (EditAtSelectedMarker, true);
	select_mark ();
	locate (sr / 2);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "play-from-edit-point-and-return"));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_rolling () && session->transport_sample () >= 3 * sr + sr / 2; }, 10000));
	/* rolling, the action stops at the edit point */
	ASSERT_TRUE (ActionManager::do_action ("Editor", "play-from-edit-point-and-return"));
	EXPECT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	EXPECT_TRUE (at (3 * sr + sr / 2));

	/* a plain stop goes back to where the roll was asked from */
	locate (sr / 2);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "play-from-edit-point-and-return"));
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_rolling () && session->transport_sample () >= 3 * sr + sr / 2; }, 10000));
	// Unlike the second activation above, which ends at 3.5 s, this stop brings the playhead back
	// to 0.5 s.
	session->request_stop ();
	EXPECT_TRUE (at (sr / 2));
	// The preference belongs to the shared editor and would carry over into later tests.
	editor ()->set_edit_point_preference (ep, true);
}

TEST_F (EditorNavigationActionsTest, RowsScrollByAPage)
{
	Gtk::Adjustment& v = editor ()->vertical_adjustment;
	const double page = v.get_page_size ();
	ASSERT_GT (page, 0);
	// Makes room for at least three pages of rows. With a page of 100 and an upper limit of 300,
	// the value goes 100, 200 and stays at 200, the highest that still shows a full page; one step
	// up then gives 100.
	v.set_upper (std::max (v.get_upper (), page * 3));
	v.set_value (0);
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-tracks-down"));
	EXPECT_DOUBLE_EQ (page, v.get_value ());
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-tracks-down"));
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-tracks-down"));
	EXPECT_DOUBLE_EQ (v.get_upper () - page, v.get_value ()) << "not past the last page";
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-tracks-up"));
	EXPECT_DOUBLE_EQ (v.get_upper () - 2 * page, v.get_value ());
	v.set_value (0);
	// Already at the top, a further step up leaves the value at zero.
	ASSERT_TRUE (ActionManager::do_action ("Editor", "scroll-tracks-up"));
	EXPECT_DOUBLE_EQ (0, v.get_value ());
}
