/* Separating the regions under time ranges, and new regions cut from a
 * range, on a session of the dummy backend with two tracks and a bus: which
 * rows are cut, where, as how many undo steps, what is selected afterwards,
 * and undo and redo bringing back exactly the layout before and after. */

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/context/region_selection.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

// Read back from the created bus rather than assumed from the requested "Bus", because the rows
// are looked up by the name the session actually gave the route. It is set once for the suite and
// then used by SetUp.
std::string bus_name;

/* (position, length, start in the file) of each region, in time order */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t> Spot;
// Spots compare position first, then length, then file start, so two sorted Layouts can be
// compared with a plain == and an undo can be checked against a snapshot taken before the edit.
typedef std::vector<Spot> Layout;

// Copies the geometry out of the playlist, so the result stays as it was while the playlist is
// edited further. Names, layers and region identity are left out: two playlists count as equal
// here when their pieces lie in the same places and play the same parts of the file.
Layout
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	Layout v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		v.emplace_back (r->position_sample (), r->length_samples (), r->start_sample ());
	}
	// The comparison must not depend on the order in which the playlist happens to keep its
	// regions.
	std::sort (v.begin (), v.end ());
	return v;
}

// One application and session serve the whole suite, while the two tracks are emptied and filled
// again by SetUp. The table-driven tests that edit regions call SetUp once more for each case, so
// it has to work repeatedly on the same fixture object and undo what the previous case left
// behind.
class EditorRangeRegionsTest : public ::testing::Test
{
public:
	// Builds what the tests share: the editor, the stereo tracks Sep and Other, and a stereo bus.
	// A fatal failure here means the rows that SetUp looks up may not exist.
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-rangeregions", "praxel-rangeregions-test", tmpdir, app, session, 1200, 800));
		for (const char* name : { "Sep", "Other" }) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
		VELMOR::RouteList busses = session->new_audio_route (2, 2, nullptr, 1, "Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, busses.size ());
		bus_name = busses.front ()->name ();
		// The bus exists in the session before its row can be counted on in the editor, so this
		// waits for the row that SetUp will need.
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of (bus_name) != nullptr; }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	RouteTimeAxisView* sep = nullptr;
	RouteTimeAxisView* other = nullptr;
	RouteTimeAxisView* bus = nullptr;
	std::shared_ptr<VELMOR::Region> a, b, c;
	// The region that cut makes its pieces from, per row, held here so that it survives the
	// clearing of the playlist. GoogleTest builds a new fixture object for each test, so the map
	// starts out empty and takes whichever region the playlist holds at that moment, possibly a
	// piece from an earlier test. That is enough, since cut gives start and length itself.
	std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> material;

	/* Sep: A over [1 s, 2 s), B over [3 s, 4 s) from 0.5 s into the file;
	 * Other: C over [1 s, 3 s); nothing selected, regions selected after a
	 * separate as before the test */
	void SetUp () override
	{
		sr = session->sample_rate ();
		sep = row_of ("Sep");
		other = row_of ("Other");
		bus = row_of (bus_name);
		ASSERT_TRUE (sep && other && bus);
		// These settings outlive a case: the insertion test, for example, switches to Ripple and
		// to non-layered recording. Without putting them back, a later case would move or cut
		// regions it does not expect to change.
		VELMOR::Config->set_range_selection_after_split (VELMOR::PreserveSel);
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		session->config.set_record_mode (VELMOR::RecLayered);
		// The hook may still return a region listed by an earlier case, so it is dropped along
		// with the clicked row and range.
		editor ()->source_list_single_selection = nullptr;
		editor ()->set_clicked_routeview (nullptr);
		editor ()->set_clicked_axisview (nullptr);
		editor ()->set_clicked_selection (0);
		editor ()->get_selection ().clear ();
		// The track part of the selection may settle later than the call that clears it. A case
		// that began before it was empty could act on the tracks of the one before.
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		refill (sep);
		refill (other);
		a = cut (sep, 0, sr, sr);
		// B starts 0.5 s into the file, so a timeline point t inside it lies at t - 3 + 0.5 in the
		// file: 3.5 s on the timeline is 1 s in the file, and 3.75 s is 1.25 s. The tables below
		// count on this offset to tell a file position from a distance into the region.
		b = cut (sep, sr / 2, sr, 3 * sr);
		c = cut (other, 0, 2 * sr, sr);
		// The playlists change at once but the views follow later, and view_of can find a region
		// only after its view exists.
		ASSERT_TRUE (program_fixture::wait_for ([this] { return sep->view ()->region_views ().size () == 2 && other->view ()->region_views ().size () == 1; }, 5000));
	}

	// Empties the row's playlist, keeping its first region as material on the first call for that
	// row. On later calls the material is already there, so an empty playlist is then no error.
	void refill (RouteTimeAxisView* row)
	{
		std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
		if (!material.count (row)) {
			ASSERT_FALSE (pl->region_list ().empty ());
			material[row] = pl->region_list ().front ();
		}
		pl->clear ();
	}

	// Makes a new region of the given part of the row's material and places it on the timeline.
	// Start is measured in the file and `at` on the timeline. The name "piece" marks regions made
	// by the fixture, which lets the range test check that the editor gives new regions a name of
	// their own. refill must have run for the row first.
	std::shared_ptr<VELMOR::Region> cut (RouteTimeAxisView* row, samplepos_t start, samplecnt_t len, samplepos_t at)
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (start));
		plist.add (VELMOR::Properties::length, timecnt_t (len));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material[row], plist, true);
		row->playlist ()->add_region (r, timepos_t (at));
		return r;
	}

	// Rounds to the nearest sample instead of truncating, so a product that falls just short of a
	// whole number still gives the intended sample. Ranges and expected spots both go through this
	// function, which is what allows exact comparison.
	samplepos_t s (double seconds) const { return llrint (seconds * sr); }

	// Replaces the selected tracks and leaves the time selection alone. Rows are added in the
	// given order, which matters to the tests that select bottom first or ask for the first of two
	// tracks. It returns once the number of selected tracks matches.
	void select_rows (std::vector<TimeAxisView*> const& rows)
	{
		editor ()->get_selection ().clear_tracks ();
		for (TimeAxisView* tv : rows) {
			editor ()->get_selection ().add (tv);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&rows] { return editor ()->get_selection ().tracks.size () == rows.size (); }, 5000));
	}

	/* the time ranges, in seconds, as the time selection */
	void ranges (std::vector<std::pair<double, double>> const& rs)
	{
		// Clearing once and then adding lets several ranges stand side by side, whereas the
		// selection's set, used elsewhere in these tests, leaves a single one.
		editor ()->get_selection ().clear_time ();
		for (auto const& r : rs) {
			editor ()->get_selection ().add (timepos_t (s (r.first)), timepos_t (s (r.second)));
		}
	}

	// Matches by region identity, not by position, and gives null while the row has no view for
	// the region. Callers therefore wait for the views first.
	RegionView* view_of (RouteTimeAxisView* row, std::shared_ptr<VELMOR::Region> const& r) const
	{
		for (RegionView* rv : row->view ()->region_views ()) {
			if (rv->region () == r) {
				return rv;
			}
		}
		return nullptr;
	}
};

/* the sample spots of pieces given in seconds */
Layout
spots (EditorRangeRegionsTest const& t, std::vector<std::tuple<double, double, double>> const& pieces)
{
	// The pieces are converted in the order written and not sorted, while layout sorts its result.
	// The tables must list their pieces in time order or the comparison fails.
	Layout v;
	for (auto const& p : pieces) {
		v.emplace_back (t.s (std::get<0> (p)), t.s (std::get<1> (p)), t.s (std::get<2> (p)));
	}
	return v;
}

// The fields are in the order of Spot, but in seconds: position, length, start in the file.
typedef std::vector<std::tuple<double, double, double>> Pieces;

} // namespace

// Checks the choice of rows and their sorting together: the tracks are selected bottom first so
// that the expected order can come only from sort_track_selection.
TEST_F (EditorRangeRegionsTest, RangeActionsTakeTheSelectedTracksElseTheRegionsRowsElseEveryRowInEditorOrder)
{
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> setup;
		std::vector<std::string> rows; /* after sorting */
	};
	// The lambdas take the fixture as a parameter because the table is built before the loop calls
	// SetUp again. They read rows, regions and views when run, so they get the regions just made
	// and not those of an earlier case.
	const Case cases[] = {
		{ "tracks selected bottom first", [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.bus, t.other, t.sep }); }, { "Sep", "Other", "BUS" } },
		{ "a region of Other selected",
		  [] (EditorRangeRegionsTest& t) { editor ()->get_selection ().set (t.view_of (t.other, t.c)); },
		  { "Other" } },
		/* the master bus's row, the first, among them */
		{ "nothing selected", [] (EditorRangeRegionsTest&) {}, { "Master", "Sep", "Other", "BUS" } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		k.setup (*this);
		TrackViewList rows = editor ()->get_tracks_for_range_action ();
		editor ()->sort_track_selection (rows);
		std::vector<std::string> names;
		for (TimeAxisView* tv : rows) {
			// The bus's name is known only at run time, so its row is recognised by pointer and
			// given a fixed label for the table.
			names.push_back (tv == bus ? std::string ("BUS") : tv->name ());
		}
		EXPECT_EQ (k.rows, names);
	}
}

// Each case compares both tracks after the action, then after an undo and a redo, so a cut on a
// row outside the range rows shows up as well as a missing one.
TEST_F (EditorRangeRegionsTest, SeparationCutsEveryRangeOnTheRangeRowsAsOneUndoStep)
{
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> setup;
		std::vector<std::pair<double, double>> ranges;
		Pieces sep, other; /* afterwards */
		bool step;
	};
	// The layouts SetUp leaves behind, expected again wherever a case must not cut.
	const Pieces sep_whole = { { 1, 1, 0 }, { 3, 1, 0.5 } };
	const Pieces other_whole = { { 1, 2, 0 } };
	// Cutting keeps the sound in place: a piece's file start moves on by as much as its position.
	// A at 1 s, cut at 1.25 and 1.5 s, gives file starts 0, 0.25 and 0.5. B at 3 s starts at 0.5
	// in the file, so its pieces at 3.5 and 3.75 s start at 1 and 1.25. An edge that falls in a
	// gap cuts nothing, as 3.5 s does on Other, where C ends at 3 s.
	const Case cases[] = {
		{ "two ranges on Sep cut at all four edges",
		  [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.sep }); },
		  { { 1.25, 1.5 }, { 3.5, 3.75 } },
		  { { 1, 0.25, 0 }, { 1.25, 0.25, 0.25 }, { 1.5, 0.5, 0.5 }, { 3, 0.5, 0.5 }, { 3.5, 0.25, 1 }, { 3.75, 0.25, 1.25 } },
		  other_whole,
		  true },
		{ "no track selected: every track", [] (EditorRangeRegionsTest&) {}, { { 1.5, 3.5 } },
		  { { 1, 0.5, 0 }, { 1.5, 0.5, 0.5 }, { 3, 0.5, 0.5 }, { 3.5, 0.5, 1 } },
		  { { 1, 0.5, 0 }, { 1.5, 1.5, 0.5 } },
		  true },
		{ "only the bus selected", [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.bus }); }, { { 1.5, 3.5 } }, sep_whole, other_whole, false },
		{ "ranges over no region's edge", [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.sep }); }, { { 0.25, 0.5 }, { 2.25, 2.5 } }, sep_whole,
		  other_whole, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		k.setup (*this);
		ranges (k.ranges);
		const Layout sep_before = layout (sep->playlist ()), other_before = layout (other->playlist ());
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", "editor-separate"));
		EXPECT_EQ (spots (*this, k.sep), layout (sep->playlist ()));
		EXPECT_EQ (spots (*this, k.other), layout (other->playlist ()));
		// A separation that cuts nothing must leave the undo history alone. The case ends here
		// because an undo would otherwise take back some step from before it.
		if (!k.step) {
			EXPECT_EQ (depth, session->undo_depth ());
			continue;
		}
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("separate", session->next_undo ());
		// One undo must restore both tracks, which shows that cuts on several rows and ranges
		// share a single step.
		session->undo (1);
		EXPECT_EQ (sep_before, layout (sep->playlist ()));
		EXPECT_EQ (other_before, layout (other->playlist ()));
		session->redo (1);
		EXPECT_EQ (spots (*this, k.sep), layout (sep->playlist ()));
		EXPECT_EQ (spots (*this, k.other), layout (other->playlist ()));
	}
}

// The range from 1.5 to 3.5 s cuts A and B on Sep once each. The pieces inside it are A's second
// half, 1.5 to 2 s, and B's first half, 3 to 3.5 s, and those are the two that ForceSel must
// select.
TEST_F (EditorRangeRegionsTest, AfterASeparateTheSelectionIsAsConfigured)
{
	struct Case {
		VELMOR::RangeSelectionAfterSplit after;
		bool time_kept;
		std::vector<Spot> selected; /* the selected regions' spots */
	};
	const Case cases[] = {
		{ VELMOR::ClearSel, false, {} },
		{ VELMOR::PreserveSel, true, {} },
		/* the pieces inside the range, on the separated track only */
		{ VELMOR::ForceSel, false, { Spot (s (1.5), s (0.5), s (0.5)), Spot (s (3), s (0.5), s (0.5)) } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (int (k.after));
		SetUp ();
		VELMOR::Config->set_range_selection_after_split (k.after);
		select_rows ({ sep });
		ranges ({ { 1.5, 3.5 } });
		ASSERT_TRUE (ActionManager::do_action ("Editor", "editor-separate"));
		ASSERT_EQ ("separate", session->next_undo ());
		EXPECT_EQ (k.time_kept, !editor ()->get_selection ().time.empty ());
		// With ForceSel the regions take the place of the earlier selection, so the track is
		// checked only for the other two settings.
		if (k.after != VELMOR::ForceSel) {
			EXPECT_TRUE (editor ()->get_selection ().selected (sep)) << "the rest of the selection stays";
		}
		/* the new pieces' views come with the lanes' redisplay */
		const size_t n = k.selected.size ();
		// When no region is expected this wait is met at once, so the loop runs on a little
		// afterwards to let a selection that arrives late show itself before the comparison.
		EXPECT_TRUE (program_fixture::wait_for ([n] { return editor ()->get_selection ().regions.size () == n; }, 5000));
		program_fixture::iterate_for (100);
		Layout selected;
		for (RegionView* rv : editor ()->get_selection ().regions) {
			selected.emplace_back (rv->region ()->position_sample (), rv->region ()->length_samples (), rv->region ()->start_sample ());
		}
		std::sort (selected.begin (), selected.end ());
		EXPECT_EQ (k.selected, selected);
	}
	VELMOR::Config->set_range_selection_after_split (VELMOR::PreserveSel);
}

// The same edges, 1.5 and 3.5 s, come from the loop or punch range instead of the time selection.
// On Sep they cut A and B into four regions; on Other only 1.5 s lies inside C, which gives two.
TEST_F (EditorRangeRegionsTest, SeparatingUsingLoopOrPunchNeedsARange)
{
	struct Case {
		const char* action;
		std::function<void (EditorRangeRegionsTest&)> range;
		unsigned sep_regions, other_regions; /* afterwards */
	};
	// Removes both ranges, either of which may be unset. SetUp does not touch locations, so the
	// cases without a range come first in the table and clear whatever an earlier test set.
	auto clear_ranges = [] (EditorRangeRegionsTest&) {
		VELMOR::Locations* locs = session->locations ();
		for (VELMOR::Location* l : { locs->auto_loop_location (), locs->auto_punch_location () }) {
			if (l) {
				locs->remove (l);
			}
		}
	};
	// Captured by the last case too, which then replaces the track selection with a region of
	// Other to show that the row is taken from the region.
	auto loop = [] (EditorRangeRegionsTest& t) {
		t.select_rows ({ t.sep });
		editor ()->set_loop_range (timepos_t (t.s (1.5)), timepos_t (t.s (3.5)), "loop");
	};
	const Case cases[] = {
		{ "separate-from-loop", clear_ranges, 2, 1 },
		{ "separate-from-punch", clear_ranges, 2, 1 },
		{ "separate-from-loop", loop, 4, 1 },
		{ "separate-from-punch",
		  [] (EditorRangeRegionsTest& t) {
			  t.select_rows ({ t.sep });
			  editor ()->set_punch_range (timepos_t (t.s (1.5)), timepos_t (t.s (3.5)), "punch");
		  },
		  4, 1 },
		/* no track selected, a region: its row only */
		{ "separate-from-loop",
		  [loop] (EditorRangeRegionsTest& t) {
			  loop (t);
			  editor ()->get_selection ().set (t.view_of (t.other, t.c));
			  ASSERT_TRUE (program_fixture::wait_for (
			          [] { return editor ()->get_selection ().tracks.empty () && editor ()->get_selection ().regions.size () == 1; }, 5000));
		  },
		  2, 2 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.action);
		SetUp ();
		k.range (*this);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", k.action));
		EXPECT_EQ (k.sep_regions, sep->playlist ()->n_regions ());
		EXPECT_EQ (k.other_regions, other->playlist ()->n_regions ());
		// The uncut tracks hold 2 + 1 = 3 regions, so a larger expected total means that something
		// was cut and exactly one undo step is due. The first two cases stay at 3 and must add
		// none.
		EXPECT_EQ (k.sep_regions + k.other_regions > 3 ? depth + 1 : depth, session->undo_depth ());
	}
}

// Two entry points are covered: one hands the new regions back to the caller, the other works from
// the clicked row and range. In both, the new regions are observed through the factory's signal,
// while playlists and undo depth must stay as they were.
TEST_F (EditorRangeRegionsTest, NewRegionsFromARangeGoIntoTheRegionListsOnly)
{
	struct Made {
		samplepos_t start;
		samplecnt_t length;
		VELMOR::layer_t layer;
	};
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> setup;
		std::function<void (std::vector<std::shared_ptr<VELMOR::Region>>&)> run;
		std::vector<std::pair<double, double>> made; /* start in the file and length, in seconds */
		bool selection_after;
	};
	// Only this runner fills `out`. The others leave it empty, and the check of returned against
	// announced regions is then skipped.
	auto create = [] (std::vector<std::shared_ptr<VELMOR::Region>>& out) { editor ()->create_region_from_selection (out); };
	auto from_clicked = [] (std::vector<std::shared_ptr<VELMOR::Region>>&) { editor ()->region_from_selection (); };
	// The id returned by set is what ties the clicked range to the time selection. Without a row
	// the clicked axis view stays null, as SetUp left it, and no region is expected.
	auto clicked_range = [] (EditorRangeRegionsTest& t, double from, double to, bool with_row) {
		const uint32_t id = editor ()->get_selection ().set (timepos_t (t.s (from)), timepos_t (t.s (to)));
		editor ()->set_clicked_selection (id);
		if (with_row) {
			editor ()->set_clicked_axisview (t.sep);
		}
	};
	// The expected file start is the range start minus the region's position plus the region's own
	// file start. A range at 1.25 s gives 0.25 in both A and C; the clicked range at 3.5 s gives
	// 3.5 - 3 + 0.5 = 1 in B; a range at 2.25 s gives 1.25 in C and nothing on Sep.
	const Case cases[] = {
		{ "a time selection without a selected track",
		  [] (EditorRangeRegionsTest& t) { editor ()->get_selection ().set (timepos_t (t.s (1.25)), timepos_t (t.s (1.5))); }, create, {}, true },
		{ "two selected tracks, in row order",
		  [] (EditorRangeRegionsTest& t) {
			  t.select_rows ({ t.other, t.sep });
			  editor ()->get_selection ().set (timepos_t (t.s (1.25)), timepos_t (t.s (1.5)));
		  },
		  create, { { 0.25, 0.25 }, { 0.25, 0.25 } }, true },
		/* the clicked one of two ranges; B starts 0.5 s into the file */
		{ "the clicked range",
		  [] (EditorRangeRegionsTest& t) {
			  t.select_rows ({ t.sep });
			  editor ()->get_selection ().set (timepos_t (t.s (1.25)), timepos_t (t.s (1.5)));
			  editor ()->set_clicked_selection (editor ()->get_selection ().add (timepos_t (t.s (3.5)), timepos_t (t.s (3.75))));
		  },
		  create, { { 1, 0.25 } }, true },
		{ "from the clicked range on every track", [clicked_range] (EditorRangeRegionsTest& t) { clicked_range (t, 1.25, 1.5, true); }, from_clicked,
		  { { 0.25, 0.25 }, { 0.25, 0.25 } }, true },
		/* Sep has a gap at 2.25 s, Other's C goes on */
		{ "a range starting in a gap", [clicked_range] (EditorRangeRegionsTest& t) { clicked_range (t, 2.25, 2.5, true); }, from_clicked,
		  { { 1.25, 0.25 } }, true },
		{ "no clicked row", [clicked_range] (EditorRangeRegionsTest& t) { clicked_range (t, 1.25, 1.5, false); }, from_clicked, {}, true },
		{ "then the selection cancelled", [clicked_range] (EditorRangeRegionsTest& t) { clicked_range (t, 1.25, 1.5, true); },
		  [] (std::vector<std::shared_ptr<VELMOR::Region>>&) { editor ()->new_region_from_selection (); }, { { 0.25, 0.25 }, { 0.25, 0.25 } },
		  false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		k.setup (*this);
		const Layout sep_before = layout (sep->playlist ()), other_before = layout (other->playlist ());
		const uint32_t depth = session->undo_depth ();
		std::vector<std::shared_ptr<VELMOR::Region>> announced;
		ZELT::ScopedConnection watch;
		// Connected after SetUp, so the pieces the fixture cuts are not counted. The handler
		// writes to `announced` by reference, which is why the list is declared before the
		// connection and the connection is dropped right after the run.
		VELMOR::RegionFactory::CheckNewRegion.connect_same_thread (watch, [&announced] (std::shared_ptr<VELMOR::Region> r) { announced.push_back (r); });
		std::vector<std::shared_ptr<VELMOR::Region>> out;
		k.run (out);
		watch.disconnect ();
		if (!out.empty ()) {
			EXPECT_EQ (out, announced) << "what is returned is what the region lists hear of";
		}
		// Fatal because the loop below indexes the expected list by the announced regions.
		ASSERT_EQ (k.made.size (), announced.size ());
		for (size_t i = 0; i < announced.size (); ++i) {
			EXPECT_EQ (s (k.made[i].first), announced[i]->start_sample ()) << i;
			EXPECT_EQ (s (k.made[i].second), announced[i]->length_samples ()) << i;
			// A region without a playlist has not been placed on a track.
			EXPECT_FALSE (announced[i]->playlist ()) << i;
			EXPECT_NE ("piece", announced[i]->name ()) << "a name of its own";
		}
		EXPECT_EQ (sep_before, layout (sep->playlist ()));
		EXPECT_EQ (other_before, layout (other->playlist ()));
		EXPECT_EQ (depth, session->undo_depth ());
		EXPECT_EQ (k.selection_after, !editor ()->get_selection ().time.empty ());
		// Cancelling must also reset the clicked range id, or it would go on naming a range that
		// is no longer selected.
		if (!k.selection_after) {
			EXPECT_EQ (0u, editor ()->clicked_selection ());
			EXPECT_TRUE (editor ()->get_selection ().tracks.empty ());
		}
	}
}

/* "Make Mono Regions" on a stereo region: a region per channel for the
 * region lists, nothing on the tracks and no undo step. */
TEST_F (EditorRangeRegionsTest, MonoRegionsGoIntoTheRegionListsOnly)
{
	// The view exists already, since SetUp waited for both of Sep's views before the test began.
	editor ()->get_selection ().set (view_of (sep, a));
	const Layout before = layout (sep->playlist ());
	const uint32_t depth = session->undo_depth ();
	std::vector<std::shared_ptr<VELMOR::Region>> announced;
	ZELT::ScopedConnection watch;
	VELMOR::RegionFactory::CheckNewRegion.connect_same_thread (watch, [&announced] (std::shared_ptr<VELMOR::Region> r) { announced.push_back (r); });
	ASSERT_TRUE (ActionManager::do_action ("Region", "split-multichannel-region"));
	watch.disconnect ();
	ASSERT_EQ (2u, announced.size ());
	for (std::shared_ptr<VELMOR::Region> const& r : announced) {
		EXPECT_EQ (1u, r->n_channels ());
		EXPECT_EQ (a->length_samples (), r->length_samples ());
		EXPECT_FALSE (r->playlist ());
	}
	// Equal channel counts and lengths would also be met by the same channel twice; different
	// sources show that the two channels were separated.
	EXPECT_NE (announced[0]->source (0), announced[1]->source (0));
	EXPECT_EQ (before, layout (sep->playlist ()));
	EXPECT_EQ (depth, session->undo_depth ());
}

namespace {

/* synthetic pointer events in the canvas window's coordinates */
guint32 event_time = 1000;

void
pointer (GdkEventType type, VelmorCanvas::Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (type, w, state, event_time, 100);
}

/* the middle of a row's lane at a sample */
VelmorCanvas::Duple
on_row (RouteTimeAxisView* rtv, samplepos_t s)
{
	// Dividing by samples per pixel gives the position in the row, and the canvas item turns that
	// into window coordinates. At 256 samples per pixel and 48 kHz, 1.3 s is 62400 / 256 = 243.75
	// pixels. The cast keeps the fraction. The result holds for the current zoom and scroll only,
	// so it has to be computed after they are set.
	const double x = s / (double) editor ()->samples_per_pixel ();
	return rtv->view ()->canvas_item ()->item_to_window (VelmorCanvas::Duple (x, rtv->current_height () * 0.5));
}

} // namespace

/* A range swept with the range tool over Sep is the clicked range of the
 * clicked row: new regions come from it, one per track that has material at
 * its start, and the selection goes. */
TEST_F (EditorRangeRegionsTest, ARangeSweptWithTheRangeToolGivesNewRegions)
{
	editor ()->set_mouse_mode (MouseRange, true);
	const VelmorCanvas::Duple from = on_row (sep, s (1.25)), to = on_row (sep, s (1.75));
	pointer (GDK_BUTTON_PRESS, from);
	// The travel is split into four equal moves, the last landing on `to`, so the drag sees motion
	// between press and release.
	for (int i = 1; i <= 4; ++i) {
		pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (from.x + (to.x - from.x) * i / 4.0, from.y));
	}
	pointer (GDK_BUTTON_RELEASE, to);
	ASSERT_EQ (1u, editor ()->get_selection ().time.size ());
	// The sweep is expected to select the track it was made on, and the new regions are taken from
	// the selected rows, so this must have settled before they are made.
	ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().tracks.size () == 1 && editor ()->get_selection ().selected (sep); }, 5000));
	EXPECT_EQ (sep, editor ()->clicked_axisview ());
	EXPECT_EQ (editor ()->get_selection ().time.front ().id, editor ()->clicked_selection ());
	// The range is read back instead of assumed to be 1.25 to 1.75 s, because a pointer position
	// in pixels need not fall on the requested sample.
	const samplepos_t start = editor ()->get_selection ().time.start_sample ();
	const samplecnt_t len = editor ()->get_selection ().time.end_sample () - start;

	std::vector<std::shared_ptr<VELMOR::Region>> announced;
	ZELT::ScopedConnection watch;
	VELMOR::RegionFactory::CheckNewRegion.connect_same_thread (watch, [&announced] (std::shared_ptr<VELMOR::Region> r) { announced.push_back (r); });
	editor ()->new_region_from_selection ();
	watch.disconnect ();
	/* the range's rows: Sep only (the sweep selected it) */
	ASSERT_EQ (1u, announced.size ());
	// A begins at the start of the file, so the distance from A's position is already the position
	// in the file.
	EXPECT_EQ (start - a->position_sample (), announced[0]->start_sample ());
	EXPECT_EQ (len, announced[0]->length_samples ());
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
	EXPECT_EQ (0u, editor ()->clicked_selection ());
	// SetUp does not reset the mouse mode, so the test puts it back for those that follow.
	editor ()->set_mouse_mode (MouseObject, true);
}

// The press alone makes the region and starts moving it. The cases therefore check the state right
// after the press, then the move, and then take the steps back one at a time.
TEST_F (EditorRangeRegionsTest, GrabbingARangeMakesItARegionAndMovesIt)
{
	const guint grab = Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier;
	struct Case {
		const char* what;
		double from, to, press; /* the range and the press, in seconds */
		double move;            /* pointer travel after the press, in seconds */
		bool made;
	};
	const Case cases[] = {
		{ "a range over region A, held still", 1.25, 1.5, 1.3, 0, true },
		{ "a range over region A, moved on", 1.25, 1.5, 1.3, 0.3, true },
		{ "a range over the gap between A and B", 2.25, 2.5, 2.3, 0, false },
	};
	/* the move follows the pointer, not the grid */
	const Editing::SnapMode snap = editor ()->snap_mode ();
	editor ()->set_snap_mode (SnapOff);
	editor ()->set_mouse_mode (MouseRange, true);
	/* close enough that the presses fall inside the ranges, clear of their
	 * edge handles (six pixels each, which move the edges instead) */
	const samplecnt_t zoom = editor ()->get_current_zoom ();
	// At 48 kHz the press at 1.3 s is 2400 samples after the range start, about 9.4 pixels at this
	// zoom, and so beyond the six-pixel handle. A coarser zoom could put it on the handle. The two
	// assertions before the press check this distance on both sides.
	editor ()->temporal_zoom (256);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_current_zoom () == 256; }, 5000));
	// With the view starting at zero, the ranges, which end at 2.5 s at the latest, fall within
	// the left part of the canvas.
	editor ()->reset_x_origin (0);
	program_fixture::iterate_for (100);
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		select_rows ({ sep });
		editor ()->get_selection ().set (timepos_t (s (k.from)), timepos_t (s (k.to)));
		const Layout before = layout (sep->playlist ());
		const Layout other_before = layout (other->playlist ());
		const uint32_t depth = session->undo_depth ();

		const VelmorCanvas::Duple at = on_row (sep, s (k.press));
		ASSERT_GT (at.x - on_row (sep, s (k.from)).x, 6.0) << "the press is on the range's start handle";
		ASSERT_GT (on_row (sep, s (k.to)).x - at.x, 6.0) << "the press is on the range's end handle";
		pointer (GDK_BUTTON_PRESS, at, grab);
		// Sep has nothing at 2.25 s to make a region from, so no drag may begin. The button is
		// still released, to leave no press pending for what follows.
		if (!k.made) {
			EXPECT_FALSE (editor ()->drags ()->active ());
			pointer (GDK_BUTTON_RELEASE, at, grab);
			program_fixture::iterate_for (100);
			EXPECT_EQ (before, layout (sep->playlist ()));
			EXPECT_EQ (depth, session->undo_depth ());
			continue;
		}
		ASSERT_TRUE (editor ()->drags ()->active ()) << "the new region is being moved";
		// Exactly one region more: the new one lies over A, which stays whole because the record
		// mode is layered.
		ASSERT_EQ (before.size () + 1, sep->playlist ()->n_regions ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		RegionSelection const& picked = editor ()->get_selection ().regions;
		ASSERT_EQ (1u, picked.size ());
		// The region is held by its own shared pointer because `picked` refers to the live
		// selection, which changes as the drag and the undos go on.
		std::shared_ptr<VELMOR::Region> grabbed = picked.front ()->region ();
		EXPECT_NE (a, grabbed);
		EXPECT_EQ (s (k.from), grabbed->position_sample ());
		EXPECT_EQ (s (k.to) - s (k.from), grabbed->length_samples ());
		// For the range at 1.25 s this is 1.25 - 1 + 0 = 0.25 s into the file, so the region plays
		// what was heard there before.
		EXPECT_EQ (s (k.from) - a->position_sample () + a->start_sample (), grabbed->start_sample ());

		/* the keys let go once the grab has begun (the secondary one held
		 * would snap the move) */
		const guint held = k.move != 0 ? 0 : grab;
		const VelmorCanvas::Duple to = on_row (sep, s (k.press + k.move));
		// A case held still sends no motion at all, and its release point equals its press point.
		for (int i = 1; i <= 4 && k.move != 0; ++i) {
			pointer (GDK_MOTION_NOTIFY, VelmorCanvas::Duple (at.x + (to.x - at.x) * i / 4.0, at.y), held);
		}
		pointer (GDK_BUTTON_RELEASE, to, held);
		EXPECT_FALSE (editor ()->drags ()->active ());
		if (k.move != 0) {
			// Pointer travel is measured in pixels, so two pixels of difference are allowed: 512
			// samples at this zoom.
			EXPECT_NEAR ((double) s (k.from + k.move), (double) grabbed->position_sample (), 2.0 * editor ()->get_current_zoom ());
			// Making the region and moving it are separate steps. The first undo brings the region
			// back to where it was made, and the undo further down then removes it. A case held
			// still has only the first step.
			EXPECT_EQ (depth + 2, session->undo_depth ());
			session->undo (1);
			EXPECT_EQ (s (k.from), grabbed->position_sample ());
		}
		EXPECT_EQ (other_before, layout (other->playlist ())) << "only the clicked row gets the region";
		/* one undo step takes the new region away again */
		session->undo (1);
		EXPECT_EQ (before, layout (sep->playlist ()));
		EXPECT_EQ (depth, session->undo_depth ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->set_snap_mode (snap);
	editor ()->temporal_zoom (zoom);
	ASSERT_TRUE (program_fixture::wait_for ([zoom] { return editor ()->get_current_zoom () == zoom; }, 5000));
}

TEST_F (EditorRangeRegionsTest, CancellingTheSelectionForgetsTheClickedRange)
{
	select_rows ({ sep });
	// The id returned by set becomes the clicked range. Zero stands for no clicked range, as SetUp
	// sets it, so the check that follows makes sure there is something to forget.
	editor ()->set_clicked_selection (editor ()->get_selection ().set (timepos_t (s (1.25)), timepos_t (s (1.5))));
	ASSERT_NE (0u, editor ()->clicked_selection ());
	editor ()->cancel_selection ();
	EXPECT_TRUE (editor ()->get_selection ().time.empty ());
	EXPECT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	EXPECT_EQ (0u, editor ()->clicked_selection ());
}

namespace {

/* the transport stopped at `s` (and the playhead with it) */
bool
stopped_at (samplepos_t s)
{
	// The playhead cursor is checked as well as the transport, since the display may catch up
	// later than the session. Gives false if they do not all agree before the timeout.
	return program_fixture::wait_for (
	        [s] { return !session->transport_rolling () && session->transport_sample () == s && editor ()->playhead_cursor ()->current_sample () == s; }, 10000);
}

/* where the transport stood in the first cycle that rolled, -1 before it */
std::atomic<samplepos_t> first_rolling (-1);

/* the backend's cycles note it (from its own thread) */
void
watch_rolls ()
{
	// The assertion returns from this helper only, so callers wrap the call in
	// ASSERT_NO_FATAL_FAILURE to stop the test when the backend is not the dummy one.
	auto* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ());
	ASSERT_TRUE (dummy);
	// The feed runs as part of the backend's cycles, so even a roll shorter than the main thread's
	// polling is seen. It must fill the buffer itself, here with silence. The position is stored
	// only while the variable is negative, so later cycles do not overwrite the first; a test sets
	// it back to -1 before watching again.
	dummy->set_capture_feed (0, [] (VELMOR::Sample* b, VELMOR::pframes_t n, samplepos_t) {
		std::fill (b, b + n, 0.f);
		if (first_rolling.load () < 0 && session->transport_rolling ()) {
			first_rolling = session->transport_sample ();
		}
	});
}

void
unwatch_rolls ()
{
	if (auto* dummy = dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ())) {
		dummy->set_capture_feed (0, nullptr);
	}
}

void
park (samplepos_t s)
{
	// Looping is switched off first so that it does not carry over into later rolls. The locate
	// waits until the transport has stopped, so that the position reached is the one asked for and
	// not one rolled on from.
	session->request_play_loop (false);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	session->request_locate (s, false, VELMOR::MustStop);
	ASSERT_TRUE (stopped_at (s));
}

} // namespace

/* Rolls that are bounded stop at their end: one cycle of the dummy backend
 * may run past it before the transport stops. */
TEST_F (EditorRangeRegionsTest, BoundedPlaysRollFromTheStartAndStopAtTheEnd)
{
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> run;
		double from, to; /* seconds; a negative `from` for no roll */
	};
	// The regions lie at 1 to 1.05 s and 1.2 to 1.25 s and are selected later one first. The roll
	// must still run from the earliest start to the latest end, 1 to 1.25 s.
	const Case cases[] = {
		/* two short regions apart: the roll goes through the gap */
		{ "play-selected-regions",
		  [] (EditorRangeRegionsTest& t) {
			  t.refill (t.sep);
			  std::shared_ptr<VELMOR::Region> x = t.cut (t.sep, 0, t.s (0.05), t.s (1));
			  std::shared_ptr<VELMOR::Region> y = t.cut (t.sep, 0, t.s (0.05), t.s (1.2));
			  ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.sep->view ()->region_views ().size () == 2; }, 5000));
			  std::vector<RegionView*> v { t.view_of (t.sep, y), t.view_of (t.sep, x) };
			  editor ()->get_selection ().set (v);
			  ASSERT_TRUE (ActionManager::do_action ("Region", "play-selected-regions"));
		  },
		  1, 1.25 },
		{ "a range location",
		  [] (EditorRangeRegionsTest& t) {
			  VELMOR::Location l (*session, timepos_t (t.s (2)), timepos_t (t.s (2.1)), "r", VELMOR::Location::IsRangeMarker);
			  editor ()->play_location (l);
		  },
		  2, 2.1 },
		{ "a location whose end is its start",
		  [] (EditorRangeRegionsTest& t) {
			  VELMOR::Location l (*session, timepos_t (t.s (2)), timepos_t (t.s (2)), "r", VELMOR::Location::IsRangeMarker);
			  editor ()->play_location (l);
		  },
		  -1, 0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		park (0);
		// Reset only after parking and before the feed is installed, so a roll from an earlier
		// case cannot be taken for this one.
		first_rolling = -1;
		ASSERT_NO_FATAL_FAILURE (watch_rolls ());
		k.run (*this);
		if (k.from < 0) {
			// There is no event to wait for when nothing should happen, so some time is let pass
			// before checking that the transport stayed at zero.
			program_fixture::iterate_for (300);
			EXPECT_TRUE (stopped_at (0));
			EXPECT_EQ (first_rolling.load (), -1) << "no cycle rolled";
			continue;
		}
		const samplepos_t from = s (k.from), to = s (k.to);
		/* a short roll may be over before this thread looks: each cycle notes
		 * where the transport was when it first rolled */
		EXPECT_TRUE (program_fixture::wait_for ([] { return first_rolling.load () >= 0; }, 10000));
		EXPECT_GE (first_rolling.load (), from);
		EXPECT_LT (first_rolling.load (), to);
		// This wait has meaning only after the one for the first rolling cycle: the transport is
		// also stopped before the roll begins, and the condition would be met too early.
		EXPECT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 20000));
		EXPECT_GE (session->transport_sample (), to);
		EXPECT_LE (session->transport_sample (), to + 4096);
	}
	unwatch_rolls ();
	park (0);
}

/* Rolls that go on: where they start, that they pass a point, and the
 * position a later stop returns to. */
TEST_F (EditorRangeRegionsTest, OpenRollsStartWhereTheirCommandSays)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool follow = ui.get_follow_edits ();
	const float preroll = VELMOR::Config->get_preroll_seconds ();
	VELMOR::Config->set_preroll_seconds (0.5);
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> run;
		double from;      /* the roll starts at or after this */
		double passes;    /* and is still rolling past this */
		double return_to; /* the requested return, negative for any */
		bool backwards;
	};
	// With a pre-roll of 0.5 s, playing from the playhead at 2 s starts at 1.5 s, and playing the
	// selection at 3 s starts at 2.5 s. The return position is the point itself, 2 or 3 s, not the
	// start of the pre-roll. The `passes` value for a selection lies beyond its end, 1.2 against
	// 1.05 s, to show that the roll does not stop there.
	const Case cases[] = {
		/* the selection's extent, and rolling on after it */
		{ "play selection",
		  [] (EditorRangeRegionsTest& t) {
			  editor ()->get_selection ().set (timepos_t (t.s (1)), timepos_t (t.s (1.05)));
			  editor ()->play_selection ();
		  },
		  1, 1.2, -1, false },
		{ "play with pre-roll from the playhead",
		  [&ui] (EditorRangeRegionsTest&) {
			  ui.set_follow_edits (false);
			  editor ()->play_with_preroll ();
		  },
		  1.5, 1.55, 2, false },
		{ "play with pre-roll over the selection when following edits",
		  [&ui] (EditorRangeRegionsTest& t) {
			  ui.set_follow_edits (true);
			  editor ()->get_selection ().set (timepos_t (t.s (3)), timepos_t (t.s (3.05)));
			  editor ()->play_with_preroll ();
		  },
		  2.5, 3.2, 3, false },
		{ "backwards", [] (EditorRangeRegionsTest&) { editor ()->transition_to_rolling (false); }, 0, 0, -1, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		park (s (2));
		k.run (*this);
		if (k.backwards) {
			// Starting at 2 s, a position below it can only be reached by rolling backwards,
			// whereas `from` and `passes` play no part here.
			EXPECT_TRUE (program_fixture::wait_for ([this] { return session->transport_rolling () && session->transport_sample () < s (2); }, 10000));
			EXPECT_LT (session->transport_speed (), 0);
		} else {
			const samplepos_t from = s (k.from), passes = s (k.passes);
			samplepos_t first = -1;
			EXPECT_TRUE (program_fixture::wait_for ([&first] {
				if (session->transport_rolling ()) {
					first = session->transport_sample ();
				}
				return first >= 0;
			}, 10000));
			// The first position seen may be well into the roll, so it gives only a lower bound.
			// The upper bound is checked below on the start the session itself recorded.
			EXPECT_GE (first, from);
			/* where the transport began rolling, however late a loaded machine
			 * looked at it */
			const samplepos_t start = session->last_transport_start ();
			EXPECT_GE (start, from);
			EXPECT_LT (start, from + s (0.1)) << "the roll starts where it should";
			EXPECT_TRUE (program_fixture::wait_for ([passes] { return session->transport_rolling () && session->transport_sample () > passes; }, 10000));
		}
		if (k.return_to >= 0) {
			EXPECT_EQ (s (k.return_to), session->requested_return_sample ());
		}
		park (0);
	}
	ui.set_follow_edits (follow);
	VELMOR::Config->set_preroll_seconds (preroll);
}

// Three situations in turn: no loop range, an empty location, and a proper one. The first must
// neither create a range nor roll, the second must leave the range at 1 s, and the third moves it
// to 2 to 3 s and starts playing.
TEST_F (EditorRangeRegionsTest, LoopingALocationMovesTheLoopRangeOnlyWhenThereIsOne)
{
	VELMOR::Locations* locs = session->locations ();
	park (0);
	// The loop tests above may have left a range behind, and the first check needs there to be
	// none.
	if (VELMOR::Location* l = locs->auto_loop_location ()) {
		locs->remove (l);
	}
	VELMOR::Location there (*session, timepos_t (s (2)), timepos_t (s (3)), "r", VELMOR::Location::IsRangeMarker);
	editor ()->loop_location (there);
	// Gives an unwanted roll time to begin before its absence is checked.
	program_fixture::iterate_for (200);
	EXPECT_FALSE (locs->auto_loop_location ());
	EXPECT_FALSE (session->transport_rolling ());

	editor ()->set_loop_range (timepos_t (s (1)), timepos_t (s (1.5)), "loop");
	ASSERT_TRUE (locs->auto_loop_location ());
	VELMOR::Location point (*session, timepos_t (s (2)), timepos_t (s (2)), "p", VELMOR::Location::IsRangeMarker);
	editor ()->loop_location (point);
	EXPECT_EQ (s (1), locs->auto_loop_location ()->start ().samples ()) << "an empty range changes nothing";

	editor ()->loop_location (there);
	EXPECT_EQ (s (2), locs->auto_loop_location ()->start ().samples ());
	EXPECT_EQ (s (3), locs->auto_loop_location ()->end ().samples ());
	// The transport was parked at zero, so a position of 2 s or more shows that it went to the
	// loop start. Parking afterwards also turns the loop off.
	EXPECT_TRUE (program_fixture::wait_for ([this] { return session->get_play_loop () && session->transport_rolling () && session->transport_sample () >= s (2); }, 10000));
	park (0);
}

TEST_F (EditorRangeRegionsTest, AnEditParksThePlayheadThePrerollBeforeItWhenFollowingEdits)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool follow = ui.get_follow_edits ();
	const float preroll = VELMOR::Config->get_preroll_seconds ();
	VELMOR::Config->set_preroll_seconds (0.5);
	struct Case {
		bool follow_edits;
		double edit;   /* seconds */
		double parked; /* where the playhead ends */
	};
	// The edit at 3 s parks at 3 - 0.5 = 2.5 s. At 0.25 s the difference would be -0.25 s and is
	// held at zero. Without follow-edits the playhead stays at 1 s, where the case put it.
	const Case cases[] = {
		{ true, 3, 2.5 },
		{ true, 0.25, 0 }, /* never before zero */
		{ false, 3, 1 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (std::to_string (k.edit) + (k.follow_edits ? " following" : ""));
		park (s (1));
		ui.set_follow_edits (k.follow_edits);
		editor ()->maybe_locate_with_edit_preroll (s (k.edit));
		// In the last case the expected position already holds before the call, so a wrong move
		// needs time to show before it is checked.
		program_fixture::iterate_for (100);
		EXPECT_TRUE (stopped_at (s (k.parked)));
	}
	ui.set_follow_edits (follow);
	VELMOR::Config->set_preroll_seconds (preroll);
	park (0);
}

/* Recording with the pre-roll plays the pre-roll before the playhead and
 * takes from the playhead on: the take starts where the playhead stood. */
TEST_F (EditorRangeRegionsTest, RecordWithPrerollTakesFromThePlayhead)
{
	const float preroll = VELMOR::Config->get_preroll_seconds ();
	VELMOR::Config->set_preroll_seconds (0.5);
	std::shared_ptr<VELMOR::Track> track = other->track ();
	ASSERT_TRUE (track);
	const size_t before = track->playlist ()->n_regions ();
	park (s (2));
	first_rolling = -1;
	ASSERT_NO_FATAL_FAILURE (watch_rolls ());
	// The roll must not be requested until the track reports itself record-enabled, hence the wait
	// after setting the control.
	track->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([track] { return track->record_enabled (); }, 5000));
	editor ()->rec_with_preroll ();
	// Stopping only after 3 s leaves at least a second of material after the playhead at 2 s.
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () > s (3); }, 20000));
	/* heard from half a second before */
	EXPECT_GE (first_rolling.load (), s (1.5));
	EXPECT_LT (first_rolling.load (), s (2));
	EXPECT_EQ (VELMOR::Session::Recording, session->record_status ());
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	// The disk writer has to finish with the take before the new region is looked for.
	ASSERT_TRUE (track->disk_writer ()->wait_until_finished (10000));
	unwatch_rolls ();
	track->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);
	session->disable_record (false, true);
	ASSERT_TRUE (program_fixture::wait_for ([track, before] { return track->playlist ()->n_regions () > before; }, 10000));
	std::shared_ptr<VELMOR::Region> take;
	for (auto const& r : track->playlist ()->region_list ()) {
		// The take overlaps C, which covers 1 to 3 s on this track. With layered recording the
		// newest region lies on top, so the highest layer picks out the take.
		if (!take || r->layer () > take->layer ()) {
			take = r;
		}
	}
	ASSERT_TRUE (take);
	EXPECT_EQ (s (2), take->position_sample ());
	VELMOR::Config->set_preroll_seconds (preroll);
	park (0);
}

// The edit point is set to the playhead, parked at 2.25 s in the gap between A and B, so that a
// copy 0.5 s long fits without touching either. The earlier edit point is restored at the end.
TEST_F (EditorRangeRegionsTest, TheSourceListRegionGoesOntoTheCurrentTrackAtTheEditPoint)
{
	const EditPoint ep = editor ()->edit_point ();
	editor ()->set_edit_point_preference (EditAtPlayhead, true);
	struct Case {
		const char* what;
		std::function<void (EditorRangeRegionsTest&)> setup;
		float times;
		Pieces sep; /* afterwards; empty for no change */
	};
	auto on_sep = [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.sep }); };
	// One copy covers 2.25 to 2.75 s and leaves B at 3 s. With rippling, two copies follow each
	// other up to 3.25 s, and B moves on by their joint length of 1 s, from 3 to 4 s.
	const Case cases[] = {
		{ "a selected track", on_sep, 1, { { 1, 1, 0 }, { 2.25, 0.5, 0.25 }, { 3, 1, 0.5 } } },
		{ "the first of two selected tracks", [] (EditorRangeRegionsTest& t) { t.select_rows ({ t.sep, t.other }); }, 1,
		  { { 1, 1, 0 }, { 2.25, 0.5, 0.25 }, { 3, 1, 0.5 } } },
		{ "rippling twice: what follows moves by both copies",
		  [on_sep] (EditorRangeRegionsTest& t) {
			  on_sep (t);
			  VELMOR::Config->set_edit_mode (VELMOR::Ripple);
		  },
		  2, { { 1, 1, 0 }, { 2.25, 0.5, 0.25 }, { 2.75, 0.5, 0.25 }, { 4, 1, 0.5 } } },
		{ "no source list selection",
		  [on_sep] (EditorRangeRegionsTest& t) {
			  editor ()->source_list_single_selection = [] () { return std::shared_ptr<VELMOR::Region> (); };
			  on_sep (t);
		  },
		  1, {} },
		{ "no track", [] (EditorRangeRegionsTest&) {}, 1, {} },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		SetUp ();
		park (s (2.25));
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (s (0.25)));
		plist.add (VELMOR::Properties::length, timecnt_t (s (0.5)));
		plist.add (VELMOR::Properties::name, std::string ("listed"));
		std::shared_ptr<VELMOR::Region> listed = VELMOR::RegionFactory::create (material[sep], plist, true);
		// Must come before the case's own setup, since one case replaces this hook with one that
		// returns no region.
		editor ()->source_list_single_selection = [listed] () { return listed; };
		k.setup (*this);
		const Layout before = layout (sep->playlist ()), other_before = layout (other->playlist ());
		const uint32_t depth = session->undo_depth ();
		// The action inserts a single copy, so a repeat count has to go directly through the
		// editor's method.
		if (k.times == 1) {
			ASSERT_TRUE (ActionManager::do_action ("Region", "insert-region-from-source-list"));
			if (k.sep.empty ()) {
				/* insensitive, and nothing to do when asked anyway */
				EXPECT_FALSE (ActionManager::get_action ("Region", "insert-region-from-source-list", false)->get_sensitive ());
				editor ()->insert_source_list_selection (1);
			}
		} else {
			editor ()->insert_source_list_selection (k.times);
		}
		EXPECT_EQ (other_before, layout (other->playlist ()));
		if (k.sep.empty ()) {
			EXPECT_EQ (before, layout (sep->playlist ()));
			EXPECT_EQ (depth, session->undo_depth ());
			continue;
		}
		// Kept so that the redo is compared with what the insertion actually produced, after an
		// undo has brought back the earlier layout.
		const Layout after = layout (sep->playlist ());
		EXPECT_EQ (spots (*this, k.sep), after);
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("insert region", session->next_undo ());
		EXPECT_FALSE (listed->playlist ()) << "a copy goes in, not the listed region";
		session->undo (1);
		EXPECT_EQ (before, layout (sep->playlist ()));
		session->redo (1);
		EXPECT_EQ (after, layout (sep->playlist ()));
	}
	/* with non-layered recording the copy cuts what lies under it */
	SetUp ();
	park (s (1.25));
	select_rows ({ sep });
	session->config.set_record_mode (VELMOR::RecNonLayered);
	std::shared_ptr<VELMOR::Region> whole = material[sep];
	// Makes a new region whenever the hook is asked: half a second from the start of the file.
	editor ()->source_list_single_selection = [this, whole] () {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (s (0.5)));
		plist.add (VELMOR::Properties::name, std::string ("listed"));
		return VELMOR::RegionFactory::create (whole, plist, true);
	};
	editor ()->insert_source_list_selection (1);
	Layout cut = layout (sep->playlist ());
	// The copy lies at 1.25 to 1.75 s over A, which spans 1 to 2 s. A is left with 0.25 s before
	// it and 0.25 s after it, the latter starting 0.75 s into the file, so it plays as it did
	// before.
	Layout want = spots (*this, { { 1, 0.25, 0 }, { 1.25, 0.5, 0 }, { 1.75, 0.25, 0.75 }, { 3, 1, 0.5 } });
	/* what lay before the copy keeps every sample up to it */
	EXPECT_EQ (want, cut);
	session->config.set_record_mode (VELMOR::RecLayered);
	editor ()->set_edit_point_preference (ep, true);
	park (0);
}

/* A copy pasted at a playhead before the section's end, with the playhead
 * told to follow: the copy is selected and the playhead waits at its end. */
TEST_F (EditorRangeRegionsTest, CopyPastingASectionCanMoveThePlayheadToTheCopysEnd)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const VELMOR::TimeSelectionAfterSectionPaste after = ui.get_after_section_op ();
	// The setting is program-wide, so the earlier value is kept above and put back after the undo.
	ui.set_after_section_op (VELMOR::SectionSelectRetainAndMovePlayhead);
	park (s (2));
	// The section of one second, 3 to 4 s, is pasted at the playhead at 2 s. The copy therefore
	// covers 2 to 3 s, which must be the single selected range, with the playhead at 3 s.
	editor ()->get_selection ().set (timepos_t (s (3)), timepos_t (s (4)));
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "copy-paste-section"));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_EQ (1u, editor ()->get_selection ().time.size ());
	EXPECT_EQ (s (2), editor ()->get_selection ().time.start_sample ());
	EXPECT_EQ (s (3), editor ()->get_selection ().time.end_sample ());
	EXPECT_TRUE (stopped_at (s (3))) << "the playhead is at " << session->transport_sample ();
	session->undo (1);
	ui.set_after_section_op (after);
	park (0);
}
