/* The editor's selection rules on a small session of three tracks and a
 * bus: rows from clicks and extended to a clicked row, the route mappings,
 * the counterparts of a region on its route group's tracks, region and
 * control point clicks on the press and the release, the select-all
 * commands over regions and automation points, and the actions that follow
 * the pointer. */

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "noktal/control_list.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selectable_owner.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../../common/widget_events.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VELMOR::SelectionOperation;

namespace {

// The region cut() builds its pieces from. The shared pointer keeps it alive after the track it
// was imported on has been removed.
std::shared_ptr<VELMOR::Region> material;
std::vector<std::shared_ptr<VELMOR::Route>> routes; /* three tracks, then the bus */
VELMOR::RouteGroup* group = nullptr;                 /* tracks 1 and 2 */

// Looks the view up afresh on each call, with n an index into routes, so 3 is the bus. The result
// is null as long as the editor has no such row, which the wait in SetUpTestSuite relies on.
RouteTimeAxisView*
row (int n)
{
	return dynamic_cast<RouteTimeAxisView*> (editor ()->time_axis_view_from_stripable (routes[n]));
}

// The position in this string is the index in routes, and it is used both ways: row_names[3] gives
// 'B', and finding 'B' gives 3 for row().
const char* const row_names = "123B";

// One session and one set of routes serve the whole suite, while SetUp rebuilds the regions and
// clears the selection for each test. SetUp does not restore record arming, gain points, shown
// lanes, track order or row heights, so a test that changes one of these has to put it back before
// it ends.
class EditorSelectionTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-selrules", "praxel-selrules-test", tmpdir, app, session, 1200, 900));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Src", session->sample_rate ()));
		RouteTimeAxisView* src = editor_test::row_of ("Src");
		ASSERT_TRUE (src && !src->playlist ()->region_list ().empty ());
		// Taken while the source row still exists, since the region is reached through that row's
		// playlist.
		material = src->playlist ()->region_list ().front ();
		/* the source track leaves: three tracks and a bus remain */
		for (auto const& t : session->new_audio_track (1, 2, 0, 3, "Row", VELMOR::PresentationInfo::max_order)) {
			routes.push_back (t);
		}
		for (auto const& b : session->new_audio_route (2, 2, 0, 1, "Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order)) {
			routes.push_back (b);
		}
		ASSERT_EQ (4u, routes.size ());
		ASSERT_TRUE (wait_for ([] {
			for (int n = 0; n < 4; ++n) {
				if (!row (n)) {
					return false;
				}
			}
			return true;
		}));
		// The route is copied out of the view first: its removal takes the row away, and the wait
		// below still needs the pointer to ask whether the row is gone.
		std::shared_ptr<VELMOR::Route> const gone = src->route ();
		session->remove_route (gone);
		/* the four and the master bus's row */
		ASSERT_TRUE (wait_for ([&gone] { return !editor ()->axis_view_by_stripable (gone) && editor ()->get_track_views ().size () == 5; }));
		group = session->new_route_group ("Pair");
		group->add (routes[0]);
		group->add (routes[1]);
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	// Samples in one second. It is zero until SetUp reads it from the session, and cut() uses it
	// as the length of a piece, so no piece may be cut before that.
	samplecnt_t sr = 0;
	/* per track: x at 1 s and y at 3 s, each 1 s long */
	std::shared_ptr<VELMOR::Region> x[3], y[3];

	// Besides running before each test, this is called directly between the cases of table-driven
	// tests, so it has to work from whatever state a case left behind. It makes new regions each
	// time: region pointers and views taken before a call are stale after it.
	void SetUp () override
	{
		sr = session->sample_rate ();
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		editor ()->get_selection ().clear ();
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->set_edit_point_preference (EditAtPlayhead);
		// The mapping test switches both of these off for a while. The expected counterparts on
		// tracks 1 and 2 depend on the group being active and sharing selection.
		group->set_active (true, 0);
		group->set_select (true);
		// Brings back a row that an earlier test has hidden. The redisplay is queued, so the waits
		// further down let it finish.
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			tv->set_marked_for_display (true);
		}
		editor ()->queue_redisplay_track_views ();
		for (int n = 0; n < 3; ++n) {
			std::shared_ptr<VELMOR::Playlist> pl = row (n)->playlist ();
			// Drops the previous pieces, including an extra one a case may have added. Without it
			// the wait for exactly two views per row could not succeed.
			pl->clear ();
			x[n] = cut (pl, sr);
			y[n] = cut (pl, 3 * sr);
		}
		// The helpers translate regions into views, and view() gives null for a region without
		// one, so the tests start after the views exist.
		ASSERT_TRUE (wait_for ([] {
			for (int n = 0; n < 3; ++n) {
				if (row (n)->view ()->region_views ().size () != 2) {
					return false;
				}
			}
			return true;
		}));
		ASSERT_TRUE (wait_for ([] { return !editor ()->pending_idle_work (); }));
		// The selection was cleared at the top, but the rows are waited for, so that a late update
		// from the previous test cannot mix with the next one.
		ASSERT_TRUE (wait_for ([] { return rows () == ""; }));
	}

	// Puts a new one-second region, taken from the start of material, at sample position at. For
	// example, cut (pl, 3 * sr) covers the time from 3 s to 4 s.
	std::shared_ptr<VELMOR::Region> cut (std::shared_ptr<VELMOR::Playlist> const& pl, samplepos_t at)
	{
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (sr));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		std::shared_ptr<VELMOR::Region> r = VELMOR::RegionFactory::create (material, plist, true);
		pl->add_region (r, timepos_t (at));
		return r;
	}

	RegionView* view (std::shared_ptr<VELMOR::Region> const& r) const
	{
		// Asks the three tracks in turn, as a region does not tell which row shows it. The bus is
		// left out, and null means that no track has a view of the region.
		for (int n = 0; n < 3; ++n) {
			if (RegionView* v = row (n)->view ()->find_view (r)) {
				return v;
			}
		}
		return nullptr;
	}

	/* "1x 2y": the selected region views by row and name, in row order */
	std::string regions () const
	{
		// Looks up just x and y of the three tracks. Other selected regions, such as the extra
		// piece of the extend case, do not appear in the string.
		std::string s;
		for (int n = 0; n < 3; ++n) {
			for (char c : { 'x', 'y' }) {
				RegionView* v = view (c == 'x' ? x[n] : y[n]);
				if (editor ()->get_selection ().selected (v)) {
					s += std::string (s.empty () ? "" : " ") + row_names[n] + c;
				}
			}
		}
		return s;
	}

	/* "12B": the selected rows */
	static std::string rows ()
	{
		// Covers the four routes of the suite. The master bus's row is not among them, so the
		// string says nothing about whether that row is selected.
		std::string s;
		for (int n = 0; n < 4; ++n) {
			if (editor ()->get_selection ().selected (row (n))) {
				s += row_names[n];
			}
		}
		return s;
	}

	/* sets the selected rows from a string of row names */
	static void select_rows (std::string const& names)
	{
		// The names have to be given in row order, because rows() reports them that way: "B1"
		// would be compared with "1B" and the wait would fail. A character that is not in
		// row_names has no index and must not be passed.
		TrackViewList l;
		for (char c : names) {
			l.push_back (row (std::string (row_names).find (c)));
		}
		editor ()->get_selection ().set (l);
		ASSERT_TRUE (wait_for ([&names] { return rows () == names; }));
	}

	void select_regions (std::vector<std::shared_ptr<VELMOR::Region>> const& rs)
	{
		// Replaces the region selection directly, without going through the click rules, so no
		// counterparts are added: passing x[0] selects "1x" and not "1x 2x".
		std::vector<RegionView*> v;
		for (auto const& r : rs) {
			v.push_back (view (r));
		}
		editor ()->get_selection ().set (v);
	}

	// Plays one half of a click without a canvas event. The editor takes the target from its
	// clicked items, so they are set first, for the release as well as for the press. The result
	// is what the editor reports as a change of the selection.
	bool click (std::shared_ptr<VELMOR::Region> const& r, bool press, SelectionOperation op)
	{
		RegionView* v = view (r);
		editor ()->set_clicked_items (v, &v->get_time_axis_view (), 0);
		return editor ()->set_selected_regionview_from_click (press, op);
	}
};

} // namespace

TEST_F (EditorSelectionTest, TrackOperationsAndExtendingToARow)
{
	struct Case {
		const char* before;
		SelectionOperation op;
		bool keep;
		char row;
		const char* after;
		bool step; /* a selection step is recorded */
	};
	// In the case of "1B" extended to '3' there is a selected row on both sides. The range runs
	// from row 1 down to row 3, which adds 2 and 3, and the bus stays selected, giving "123B".
	// Starting from the bus alone and extending to '1' fills the rows upwards with the same
	// result.
	const Case cases[] = {
		{ "", VELMOR::SelectionSet, false, '2', "2", true },
		{ "1", VELMOR::SelectionAdd, false, '3', "13", true },
		{ "12", VELMOR::SelectionToggle, false, '2', "1", true },
		/* a selected row stays with keep_if_selected */
		{ "12", VELMOR::SelectionToggle, true, '2', "12", true },
		{ "1", VELMOR::SelectionToggle, false, '3', "13", true },
		/* remove does nothing and records nothing */
		{ "12", VELMOR::SelectionRemove, false, '1', "12", false },
		/* extend: from the nearest selected row to the clicked one */
		{ "1", VELMOR::SelectionExtend, false, 'B', "123B", true },
		{ "B", VELMOR::SelectionExtend, false, '1', "123B", true },
		{ "", VELMOR::SelectionExtend, false, '2', "2", true },
		/* rows above and below: towards the first selected row from the top */
		{ "1B", VELMOR::SelectionExtend, false, '3', "123B", true },
		{ "2", VELMOR::SelectionExtend, false, '2', "2", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.before) + " op " + std::to_string (c.op) + " on " + c.row);
		select_rows (c.before);
		// Read after the starting rows are in place, so that the difference counts what
		// set_selected_track() records and nothing from the preparation.
		const size_t history = editor ()->selection_history_size ();
		editor ()->set_selected_track (*row (std::string (row_names).find (c.row)), c.op, c.keep);
		// Selected rows settle with a delay, hence the wait. For the cases that leave the rows as
		// they were it succeeds at once, and the history count is the stronger check.
		EXPECT_TRUE (wait_for ([&c] { return rows () == c.after; })) << rows ();
		EXPECT_EQ (history + (c.step ? 1 : 0), editor ()->selection_history_size ());
	}

	/* extending to a selected row adds nothing */
	select_rows ("13");
	// Row 1 is itself selected, so the call reports false and does not fill the gap at row 2
	// between the two selected rows.
	EXPECT_FALSE (editor ()->extend_selection_to_track (*row (0)));
	/* a hidden row on the way is passed over */
	row (1)->set_marked_for_display (false);
	editor ()->queue_redisplay_track_views ();
	// The mark alone does not hide the row; it takes effect in the queued redisplay, and extending
	// before that would still find row 2 visible.
	ASSERT_TRUE (wait_for ([] { return row (1)->hidden (); }));
	select_rows ("1");
	EXPECT_TRUE (editor ()->extend_selection_to_track (*row (2)));
	EXPECT_TRUE (wait_for ([] { return rows () == "13"; })) << rows ();

	/* all tracks leaves the bus out, all visible lanes takes it, not a hidden row */
	editor ()->select_all_tracks ();
	// Row 2 is still hidden here, and selecting all tracks takes it nonetheless. The next command
	// goes by visibility instead, which drops row 2 and brings in the bus.
	EXPECT_TRUE (wait_for ([] { return rows () == "123"; })) << rows ();
	editor ()->select_all_visible_lanes ();
	EXPECT_TRUE (wait_for ([] { return rows () == "13B"; })) << rows ();
	// The select-all commands must not leave scrolling to the selected track switched off once
	// they are done.
	EXPECT_FALSE (editor ()->track_selection_scroll_suppressed ());
}

TEST_F (EditorSelectionTest, RouteMappingsVisitTheirRowsOnce)
{
	// Runs a mapping with a slot that notes the name of each visited row. Sorting makes the result
	// independent of the visiting order but keeps repeats: a row visited twice would give "112"
	// rather than "12". Routes outside the suite's four, like the master bus, add nothing to the
	// string.
	auto names_of = [] (std::function<void (sigc::slot<void, RouteUI&>)> map) {
		std::string s;
		map ([&s] (RouteUI& r) {
			for (int n = 0; n < 4; ++n) {
				if (routes[n] == r.route ()) {
					s += row_names[n];
				}
			}
		});
		std::sort (s.begin (), s.end ());
		return s;
	};
	Editor* ed = editor ();
	const ZELT::PropertyID sel = VELMOR::Properties::group_select.property_id;
	// Builds a mapping that starts from row n, in the form names_of() takes. Row 1 leads to its
	// group partner as well, while row 3 is in no group and is visited alone.
	auto grouped = [ed, sel] (int n) { return [ed, sel, n] (sigc::slot<void, RouteUI&> s) { ed->mapover_grouped_routes (s, row (n), sel); }; };
	EXPECT_EQ ("12", names_of (grouped (0)));
	EXPECT_EQ ("3", names_of (grouped (2)));
	group->set_select (false);
	EXPECT_EQ ("1", names_of (grouped (0))) << "a group that does not share selection";
	group->set_select (true);
	group->set_active (false, 0);
	EXPECT_EQ ("1", names_of (grouped (0))) << "an inactive group";
	group->set_active (true, 0);

	EXPECT_EQ ("123B", names_of ([ed] (sigc::slot<void, RouteUI&> s) { ed->mapover_all_routes (s); }));
	select_rows ("2B");
	EXPECT_EQ ("2B", names_of ([ed] (sigc::slot<void, RouteUI&> s) { ed->mapover_selected_routes (s); }));
	// NoGroup keeps the change to this one control, so track 3 is the single armed track. The
	// value is waited for because it need not be in effect when the call returns.
	routes[2]->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([] { return routes[2]->rec_enable_control ()->get_value () != 0; }));
	EXPECT_EQ ("3", names_of ([ed] (sigc::slot<void, RouteUI&> s) { ed->mapover_armed_routes (s); }));
	// Disarmed again by hand, as SetUp does not touch record arming.
	routes[2]->rec_enable_control ()->set_value (0, ZELT::Controllable::NoGroup);

	/* one per playlist, with the number of rows: the master bus's row (the
	 * first) and the suite's four */
	std::string seen;
	uint32_t count = 0;
	ed->mapover_all_tracks_with_unique_playlists ([&seen, &count] (RouteTimeAxisView& r, uint32_t n) {
		// One character per call, left unsorted, so the comparison checks the order too: the
		// master has to come first. An empty row name would show as "?".
		seen += r.name ().empty () ? "?" : r.route ()->is_master () ? "M" : "+";
		count = n;
	});
	EXPECT_EQ ("M++++", seen);
	EXPECT_EQ (5u, count);
	seen.clear ();
	ed->mapover_tracks_with_unique_playlists ([&seen, &count] (RouteTimeAxisView& r, uint32_t n) {
		seen += r.route () == routes[0] ? "1" : r.route () == routes[1] ? "2" : "?";
		count = n;
	}, row (1), sel);
	// The order within the group is not part of the check here, so the characters are sorted
	// before they are compared.
	std::sort (seen.begin (), seen.end ());
	EXPECT_EQ ("12", seen);
	EXPECT_EQ (2u, count);
}

TEST_F (EditorSelectionTest, ClicksSelectRegionsWithTheirGroupsCounterparts)
{
	// The lambdas take the test as a parameter instead of capturing it, since x and y are replaced
	// by the SetUp call before each case and have to be read when the case runs.
	struct Case {
		const char* what;
		std::function<void (EditorSelectionTest&)> setup;
		std::function<bool (EditorSelectionTest&)> act; /* what it reports */
		bool changed;
		const char* after;
	};
	// Region group numbers set in a case, such as (7 << 4) | 1 = 113 on x[0], stay on that region.
	// The next SetUp cuts new regions, so they do not reach the following case.
	const Case cases[] = {
		{ "set-click on a region of the group", [] (EditorSelectionTest&) {},
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionSet); }, true, "1x 2x" },
		{ "set-click off the group", [] (EditorSelectionTest&) {},
		  [] (EditorSelectionTest& t) { return t.click (t.x[2], true, VELMOR::SelectionSet); }, true, "3x" },
		{ "a region the user ungrouped has no counterparts", [] (EditorSelectionTest& t) { t.x[0]->set_region_group (uint64_t (1)); },
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionSet); }, true, "1x" },
		{ "an explicit group reaches every track", [] (EditorSelectionTest& t) { t.x[0]->set_region_group (uint64_t ((7 << 4) | 1)); },
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionSet); }, true, "1x 2x 3x" },
		{ "a set-press on one of several selected keeps them", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0], t.y[0], t.y[2] }); },
		  [] (EditorSelectionTest& t) { return t.click (t.y[0], true, VELMOR::SelectionSet); }, false, "1x 1y 3y" },
		{ "its release keeps the clicked one and its counterparts", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0], t.y[0], t.y[2] }); },
		  [] (EditorSelectionTest& t) {
			  // The press leaves 1x, 1y and 3y as they are. The release then reduces them to 1y
			  // and adds 2y, its counterpart in the group; 1x and 3y go.
			  t.click (t.y[0], true, VELMOR::SelectionSet);
			  return t.click (t.y[0], false, VELMOR::SelectionSet);
		  },
		  true, "1y 2y" },
		{ "the release on the only selected region changes nothing", [] (EditorSelectionTest& t) { t.select_regions ({ t.y[2] }); },
		  [] (EditorSelectionTest& t) { return t.click (t.y[2], false, VELMOR::SelectionSet); }, false, "3y" },
		{ "a toggle-press on an unselected region of an unselected row adds it alone", [] (EditorSelectionTest& t) { t.select_regions ({ t.y[2] }); },
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionToggle); }, true, "1x 3y" },
		{ "a toggle-press on a selected region waits for the release", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0], t.y[2] }); },
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionToggle); }, false, "1x 3y" },
		{ "whose release deselects it", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0], t.y[2] }); },
		  [] (EditorSelectionTest& t) {
			  // The release takes away the clicked region alone. 3y was selected separately and
			  // remains.
			  t.click (t.x[0], true, VELMOR::SelectionToggle);
			  return t.click (t.x[0], false, VELMOR::SelectionToggle);
		  },
		  true, "3y" },
		{ "a toggle release without its press changes nothing", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0] }); },
		  [] (EditorSelectionTest& t) {
			  // The last press is on another region, so the toggle release on x[0] below has no
			  // press of its own. That press also changes the selection, which is why x[0] is
			  // selected again before the release.
			  t.click (t.y[2], true, VELMOR::SelectionSet);
			  t.select_regions ({ t.x[0] });
			  return t.click (t.x[0], false, VELMOR::SelectionToggle);
		  },
		  false, "1x" },
		{ "add changes nothing", [] (EditorSelectionTest&) {},
		  [] (EditorSelectionTest& t) { return t.click (t.x[0], true, VELMOR::SelectionAdd); }, false, "" },
		{ "extend on one row: from the selected region to the clicked one", [] (EditorSelectionTest& t) {
			  // Makes room on row 3: x covers 1 s to 2 s, the new piece 4 s to 5 s and y now 6 s
			  // to 7 s, so one region lies between the selected and the clicked one.
			  t.y[2]->set_position (timepos_t (6 * t.sr));
			  t.cut (row (2)->playlist (), 4 * t.sr);
			  t.select_regions ({ t.x[2] });
		  },
		  [] (EditorSelectionTest& t) { return t.click (t.y[2], true, VELMOR::SelectionExtend); }, true, "3x 3y" },
		{ "extend with nothing selected selects the clicked region", [] (EditorSelectionTest&) {},
		  [] (EditorSelectionTest& t) { return t.click (t.y[1], true, VELMOR::SelectionExtend); }, true, "2y" },
		{ "extend to another row takes the rows between", [] (EditorSelectionTest& t) { t.select_regions ({ t.x[0] }); },
		  [] (EditorSelectionTest& t) { return t.click (t.x[2], true, VELMOR::SelectionExtend); }, true, "1x 2x 3x" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// Each case starts from fresh regions and an empty selection, so the order of the table
		// does not matter.
		SetUp ();
		c.setup (*this);
		EXPECT_EQ (c.changed, c.act (*this));
		EXPECT_EQ (c.after, regions ());
	}
	/* the extra region of the extend case shows between x and y on row 3 */
	SetUp ();
}

/* the same rules through the canvas: a press and a release on a region view */
TEST_F (EditorSelectionTest, CanvasClicksFollowThePressAndReleaseRules)
{
	// Static so that the lambda can use it without a capture and the event times keep rising over
	// all the cases, 400 apart.
	static guint32 when = 5000;
	auto send = [] (RegionView* v, GdkEventType type, guint state) {
		// A point inside the view, half way along and a little above the middle, turned from the
		// item's own coordinates into window coordinates, where the canvas expects the pointer.
		const VelmorCanvas::Duple w = v->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (v->width () * 0.5, v->height () * 0.4));
		GdkEvent ev = {};
		ev.button.type = type;
		ev.button.time = (when += 400);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = 1;
		// GDK reports the state from just before the event, so a release still carries the mask of
		// the button being let go while a press does not.
		ev.button.state = state | (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
		editor ()->get_canvas ()->handle_event (&ev);
	};
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Case {
		const char* what;
		// An index i stands for track i / 2, with y when i is odd. So 5 is y[2], shown as "3y",
		// and 4 is x[2], shown as "3x".
		std::vector<int> before; /* 0..5: 1x 1y 2x 2y 3x 3y */
		int clicked;
		guint state;
		const char* after_press;
		const char* after_release;
	};
	const Case cases[] = {
		{ "a plain click selects the region with its counterpart", {}, 0, 0, "1x 2x", "1x 2x" },
		{ "a plain click on one of several keeps them until the release", { 0, 5 }, 5, 0, "1x 3y", "3y" },
		{ "a primary click on a selected region deselects it on the release", { 0, 5 }, 5, primary, "1x 3y", "1x" },
		{ "a primary click on an unselected one adds it at the press", { 5 }, 4, primary, "3x 3y", "3x 3y" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		std::vector<std::shared_ptr<VELMOR::Region>> before;
		for (int i : c.before) {
			before.push_back (i % 2 ? y[i / 2] : x[i / 2]);
		}
		select_regions (before);
		RegionView* v = view (c.clicked % 2 ? y[c.clicked / 2] : x[c.clicked / 2]);
		ASSERT_TRUE (v);
		send (v, GDK_BUTTON_PRESS, c.state);
		EXPECT_EQ (c.after_press, regions ());
		// Sent to the same point as the press with no motion between, so the pair is a click and
		// not a drag. The position check below confirms that the region has stayed in place.
		send (v, GDK_BUTTON_RELEASE, c.state);
		EXPECT_EQ (c.after_release, regions ());
		/* nothing moved */
		EXPECT_EQ (c.clicked % 2 ? 3 * sr : sr, v->region ()->position_sample ());
	}
}

TEST_F (EditorSelectionTest, SelectionStepsFromListsAndMapEvents)
{
	Editor* ed = editor ();
	std::list<Selectable*> two { view (x[0]), view (y[2]) };
	struct Case {
		std::list<Selectable*> items;
		SelectionOperation op;
		const char* after;
		bool step;
	};
	// All but the toggle case start from "1y 3y". Add and extend both join the items to that, and
	// a view listed twice is selected once. Remove and an empty list leave the selection alone and
	// record no step.
	const Case cases[] = {
		{ two, VELMOR::SelectionSet, "1x 3y", true },
		{ two, VELMOR::SelectionToggle, "", true },
		{ { view (x[0]), view (x[0]) }, VELMOR::SelectionAdd, "1x 1y 3y", true },
		{ two, VELMOR::SelectionExtend, "1x 1y 3y", true },
		{ two, VELMOR::SelectionRemove, "1y 3y", false },
		{ {}, VELMOR::SelectionSet, "1y 3y", false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.after) + " op " + std::to_string (c.op));
		select_regions ({ y[0], y[2] });
		// Toggling starts with exactly the two listed views selected, so both go off and the
		// result is empty.
		if (c.op == VELMOR::SelectionToggle) {
			select_regions ({ x[0], y[2] });
		}
		const size_t history = ed->selection_history_size ();
		ed->set_selection (c.items, c.op);
		EXPECT_EQ (c.after, regions ());
		EXPECT_EQ (history + (c.step ? 1 : 0), ed->selection_history_size ());
	}

	/* the region list: every track's view of the region */
	ed->get_selection ().clear ();
	size_t history = ed->selection_history_size ();
	// Tracks 1 and 2 share an active group here, yet 1y is not brought in: choosing from the
	// region list selects views of that very region and looks for no counterparts.
	ed->set_selected_regionview_from_region_list (y[1], VELMOR::SelectionSet);
	EXPECT_EQ ("2y", regions ());
	EXPECT_EQ (history + 1, ed->selection_history_size ());
	ed->set_selected_regionview_from_region_list (y[1], VELMOR::SelectionRemove);
	EXPECT_EQ ("2y", regions ());
	EXPECT_EQ (history + 1, ed->selection_history_size ());

	/* a view mapped while at most one region is selected becomes the selection */
	EXPECT_TRUE (ed->set_selected_regionview_from_map_event (nullptr, row (2)->view (), x[2]));
	// One region, 2y, was selected at this point, so the mapped view replaced it.
	EXPECT_EQ ("3x", regions ());
	select_regions ({ x[0], y[0] });
	// With two regions selected the call still returns true but leaves them alone, so the result
	// does not tell whether the selection changed.
	EXPECT_TRUE (ed->set_selected_regionview_from_map_event (nullptr, row (2)->view (), x[2]));
	EXPECT_EQ ("1x 1y", regions ());
}

TEST_F (EditorSelectionTest, SelectAllTakesRegionsAndAutomationPoints)
{
	Editor* ed = editor ();
	RouteTimeAxisView* r1 = row (0);
	std::shared_ptr<VELMOR::AutomationList> list = routes[0]->gain_control ()->alist ();
	list->clear ();
	// The two points lie clear of the regions' inner parts: a at 0.5 s comes before x, and b at 2
	// s falls exactly where x ends, one second before y starts.
	list->add (timepos_t (sr / 2), 0.5, false, false);
	list->add (timepos_t (2 * sr), 0.25, false, false);
	std::shared_ptr<AutomationTimeAxisView> atv = r1->gain_automation_row ();
	ASSERT_TRUE (atv);
	r1->show_gain_automation (true);
	// The points are made with the line, so they are fetched after it shows both. The pointers are
	// kept for the rest of the test, which is why the list stays unchanged until its end.
	ASSERT_TRUE (wait_for ([&atv] { return !atv->hidden () && atv->line () && atv->line ()->npoints () == 2; }));
	ControlPoint* p0 = atv->line ()->nth (0);
	ControlPoint* p1 = atv->line ()->nth (1);
	auto points = [ed, p0, p1] () {
		return std::string (ed->get_selection ().selected (p0) ? "a" : "") + (ed->get_selection ().selected (p1) ? "b" : "");
	};

	/* select all objects: every row's regions and the lane's points */
	ed->select_all_objects (VELMOR::SelectionSet);
	EXPECT_EQ ("1x 1y 2x 2y 3x 3y", regions ());
	EXPECT_EQ ("ab", points ());
	/* with selected rows only those */
	select_rows ("3");
	ed->select_all_objects (VELMOR::SelectionSet);
	EXPECT_EQ ("3x 3y", regions ());
	// The gain lane belongs to row 1, so its points are left out when row 3 alone is selected.
	EXPECT_EQ ("", points ());

	/* spans before and after the playhead */
	struct Span {
		samplepos_t playhead;
		bool after;
		const char* regions;
		const char* points;
	};
	// With the playhead at 2 s, b lies exactly on it and counts as after, while x, which ends
	// there, counts as before. At 1.5 s, x runs from 1 s to 2 s across the playhead and is taken
	// both ways; y starts at 3 s and is taken after only.
	const Span spans[] = {
		{ 2 * sr, true, "1y 2y 3y", "b" },
		{ 2 * sr, false, "1x 2x 3x", "a" },
		/* a region across the playhead is in both */
		{ sr * 3 / 2, true, "1x 1y 2x 2y 3x 3y", "b" },
		{ sr * 3 / 2, false, "1x 2x 3x", "a" },
	};
	for (Span const& s : spans) {
		SCOPED_TRACE (std::to_string (s.playhead) + (s.after ? " after" : " before"));
		ed->get_selection ().clear ();
		session->request_locate (s.playhead, false, VELMOR::MustStop, VELMOR::TRS_UI);
		// The command works from the cursor, which follows the session's position, so both have to
		// arrive before it is called.
		ASSERT_TRUE (wait_for ([&s] { return session->audible_sample () == s.playhead && editor ()->playhead_cursor ()->current_sample () == s.playhead; }));
		ed->select_all_selectables_using_cursor (ed->playhead_cursor (), s.after);
		EXPECT_EQ (s.regions, regions ());
		EXPECT_EQ (s.points, points ());
	}
	/* before a playhead at zero: nothing, no step */
	select_regions ({ y[2] });
	session->request_locate (0, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (wait_for ([] { return editor ()->playhead_cursor ()->current_sample () == 0; }));
	const size_t history = ed->selection_history_size ();
	ed->select_all_selectables_using_cursor (ed->playhead_cursor (), false);
	EXPECT_EQ ("3y", regions ());
	EXPECT_EQ (history, ed->selection_history_size ());

	/* within a rectangle: what it touches, nothing when all are selected and kept */
	const double top = r1->y_position ();
	// Together with top this encloses row 1 and its gain lane, so rows 2 and 3 stay outside the
	// rectangles below.
	const double bottom = atv->y_position () + atv->current_height ();
	ed->get_selection ().clear ();
	// From 0 to 1.5 s the rectangle covers just the first half of x, which is enough to select it,
	// and the point at 0.5 s. The point at 2 s and y at 3 s are out of reach.
	ed->select_all_within (timepos_t (0), timepos_t (sr * 3 / 2), top, bottom, ed->selectable_owners (), VELMOR::SelectionSet, false);
	EXPECT_EQ ("1x", regions ());
	EXPECT_EQ ("a", points ());
	size_t h = ed->selection_history_size ();
	ed->select_all_within (timepos_t (0), timepos_t (sr * 3 / 2), top, bottom, ed->selectable_owners (), VELMOR::SelectionSet, true);
	EXPECT_EQ (h, ed->selection_history_size ()) << "all selected and kept: no change";
	// The last argument keeps a set from changing anything, but not a toggle: 1x and the point a
	// are both selected and both go off.
	ed->select_all_within (timepos_t (0), timepos_t (sr * 3 / 2), top, bottom, ed->selectable_owners (), VELMOR::SelectionToggle, true);
	EXPECT_EQ ("", regions ());
	EXPECT_EQ ("", points ());
	/* an empty area clears the objects and the time selection */
	select_regions ({ y[2] });
	// The pieces end at 4 s at the latest, so 8 s to 9 s holds nothing.
	ed->select_all_within (timepos_t (8 * sr), timepos_t (9 * sr), top, bottom, ed->selectable_owners (), VELMOR::SelectionSet, false);
	EXPECT_EQ ("", regions ());
	EXPECT_TRUE (ed->get_selection ().time.empty ());

	/* invert with no selected row inverts the objects */
	select_regions ({ x[0], y[1] });
	ed->invert_selection ();
	EXPECT_EQ ("1y 2x 3x 3y", regions ());
	EXPECT_EQ ("", points ()) << "inverting acts on regions and rows, never on lane points";

	/* select all in the clicked track, and its inversion */
	ed->get_selection ().clear ();
	// The two in-track commands act on the clicked route view. Row 1 shares a group with row 2,
	// but its regions are not taken along.
	ed->set_clicked_routeview (row (1));
	ed->select_all_in_track (VELMOR::SelectionSet);
	EXPECT_EQ ("2x 2y", regions ());
	select_regions ({ x[1] });
	ed->invert_selection_in_track ();
	EXPECT_EQ ("2y", regions ());
	ed->select_all_in_track (VELMOR::SelectionToggle);
	EXPECT_EQ ("2x 2y", regions ()) << "toggle adds, even what is selected";
	// The editor outlives this test, so the clicked row is withdrawn again.
	ed->set_clicked_routeview (nullptr);

	// The lane and its points are put back by hand, since SetUp resets neither.
	r1->show_gain_automation (false);
	list->clear ();
}

TEST_F (EditorSelectionTest, ControlPointClicksOnPressAndRelease)
{
	Editor* ed = editor ();
	std::shared_ptr<VELMOR::AutomationList> list = routes[1]->gain_control ()->alist ();
	list->clear ();
	list->add (timepos_t (sr / 2), 0.5, false, false);
	list->add (timepos_t (2 * sr), 0.25, false, false);
	std::shared_ptr<AutomationTimeAxisView> atv = row (1)->gain_automation_row ();
	row (1)->show_gain_automation (true);
	ASSERT_TRUE (wait_for ([&atv] { return atv->line () && atv->line ()->npoints () == 2; }));
	ControlPoint* p0 = atv->line ()->nth (0);
	ControlPoint* p1 = atv->line ()->nth (1);
	auto points = [ed, p0, p1] () {
		return std::string (ed->get_selection ().selected (p0) ? "a" : "") + (ed->get_selection ().selected (p1) ? "b" : "");
	};
	// Like the fixture's click(), but with a control point as the clicked item and no region. The
	// lane is passed as the clicked row.
	auto click = [ed, atv] (ControlPoint* p, bool press, SelectionOperation op) {
		ed->set_clicked_items (0, atv.get (), p);
		return ed->set_selected_control_point_from_click (press, op);
	};
	struct Step {
		ControlPoint* p;
		bool press;
		SelectionOperation op;
		bool changed;
		const char* after;
	};
	// The steps form one sequence on the same two points, and each begins with what the one before
	// left. Moving or removing a step changes the expected values after it: the first toggle-press
	// on p0 selects it because the set-release before had left b alone.
	const Step steps[] = {
		{ p0, true, VELMOR::SelectionSet, true, "a" },
		{ p1, true, VELMOR::SelectionAdd, true, "ab" },
		{ p1, false, VELMOR::SelectionAdd, false, "ab" },
		/* a set-press on one of two keeps both for a drag; the release keeps it alone */
		{ p1, true, VELMOR::SelectionSet, false, "ab" },
		{ p1, false, VELMOR::SelectionSet, true, "b" },
		{ p1, false, VELMOR::SelectionSet, false, "b" },
		/* a toggle-press selects at once, its release leaves it */
		{ p0, true, VELMOR::SelectionToggle, true, "ab" },
		{ p0, false, VELMOR::SelectionToggle, false, "ab" },
		/* a second toggle-click deselects it on the release */
		{ p0, true, VELMOR::SelectionToggle, false, "ab" },
		{ p0, false, VELMOR::SelectionToggle, true, "b" },
		{ p0, true, VELMOR::SelectionExtend, false, "b" },
		{ p1, true, VELMOR::SelectionRemove, false, "b" },
	};
	ed->get_selection ().clear ();
	int n = 0;
	for (Step const& s : steps) {
		SCOPED_TRACE (n++);
		EXPECT_EQ (s.changed, click (s.p, s.press, s.op));
		EXPECT_EQ (s.after, points ());
	}
	/* without a clicked point nothing happens */
	ed->set_clicked_items (0, 0, 0);
	// The cleared clicked items make the call return false even for a set-press, which would
	// otherwise select.
	EXPECT_FALSE (ed->set_selected_control_point_from_click (true, VELMOR::SelectionSet));
	row (1)->show_gain_automation (false);
	list->clear ();
}

TEST_F (EditorSelectionTest, RegionActionsAllAtOnceAndTheCanvasDependentOnes)
{
	Editor* ed = editor ();
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::get_action_group ("Region");
	ASSERT_TRUE (g);
	// Going through the whole group in both states shows that no action is skipped, whatever it
	// was set to before.
	ed->sensitize_all_region_actions (false);
	for (Glib::RefPtr<Gtk::Action> const& a : g->get_actions ()) {
		EXPECT_FALSE (a->get_sensitive ()) << a->get_name ();
	}
	ed->sensitize_all_region_actions (true);
	for (Glib::RefPtr<Gtk::Action> const& a : g->get_actions ()) {
		EXPECT_TRUE (a->get_sensitive ()) << a->get_name ();
	}

	/* separating at the mouse needs the pointer on the canvas */
	Glib::RefPtr<Gtk::Action> sep = ActionManager::get_action ("Editor", "editor-separate", false);
	ASSERT_TRUE (sep);
	struct Case {
		EditPoint ep;
		bool in_canvas;
		bool sensitive;
	};
	const Case cases[] = {
		{ EditAtMouse, false, false },
		{ EditAtMouse, true, true },
		{ EditAtPlayhead, false, true },
	};
	for (Case const& c : cases) {
		ed->set_edit_point_preference (c.ep);
		// The preference is set first because the result depends on both: an edit point at the
		// mouse follows the pointer's place, while one at the playhead leaves the action available
		// with the pointer elsewhere.
		ed->reset_canvas_action_sensitivity (c.in_canvas);
		EXPECT_EQ (c.sensitive, sep->get_sensitive ()) << c.ep << " " << c.in_canvas;
	}
	ed->set_edit_point_preference (EditAtPlayhead);
}

TEST_F (EditorSelectionTest, SelectionChangesReachTheToolAndTheSession)
{
	Editor* ed = editor ();
	/* selected regions bring the object tool, but the stretch tool keeps one */
	struct Case {
		MouseMode before;
		std::vector<int> regions; /* 0..5: 1x 1y 2x 2y 3x 3y */
		MouseMode after;
	};
	// The number of regions decides for the stretch tool: with 3y alone it stays, with 1x and 3y
	// the object tool takes over. The range and cut tools give way even to a single region or to
	// two.
	const Case cases[] = {
		{ MouseTimeFX, { 5 }, MouseTimeFX },
		{ MouseTimeFX, { 0, 5 }, MouseObject },
		{ MouseRange, { 1 }, MouseObject },
		{ MouseCut, { 1, 2 }, MouseObject },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.before) + " with " + std::to_string (c.regions.size ()));
		// The selection is emptied before the tool is set, so that the selecting further down is
		// what changes the tool.
		ed->get_selection ().clear ();
		ed->set_mouse_mode (c.before, true);
		ASSERT_EQ (c.before, ed->current_mouse_mode ());
		std::vector<std::shared_ptr<VELMOR::Region>> rs;
		for (int i : c.regions) {
			rs.push_back (i % 2 ? y[i / 2] : x[i / 2]);
		}
		select_regions (rs);
		EXPECT_EQ (c.after, ed->current_mouse_mode ());
	}
	ed->set_mouse_mode (MouseObject, true);

	/* the session's object and range selections follow the editor's */
	select_regions ({ x[0], y[1] });
	// The object selection starts at its earliest region: x[0] at 1 s, ahead of y[1] at 3 s.
	EXPECT_EQ (sr, session->object_selection ().first.samples ());
	EXPECT_TRUE (session->have_object_selection ());
	ed->get_selection ().clear_regions ();
	EXPECT_FALSE (session->have_object_selection ());
	ed->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	EXPECT_EQ (std::make_pair (sr, 2 * sr), std::make_pair (session->range_selection ().first.samples (), session->range_selection ().second.samples ()));
	ed->get_selection ().set (timepos_t (sr), timepos_t (sr));
	EXPECT_FALSE (session->have_range_selection ()) << "a range of no length clears it";
	ed->get_selection ().clear_time ();
	EXPECT_FALSE (session->have_range_selection ());
}

/* dragging a track header past a neighbour's middle moves the selected
 * tracks one place; a press and release without a drag stays a click, and
 * the release that ends a drag is a click on the dragged row as well */
TEST_F (EditorSelectionTest, TrackHeaderDragMovesTheSelectedTracks)
{
	Editor* ed = editor ();
	// Reads the track order from the session's presentation orders and not from the rows on
	// screen. The pairs sort by order number first, so "213B" means that track 2 has come before
	// track 1.
	auto orders = [] () {
		std::string s;
		std::vector<std::pair<uint32_t, char>> v;
		for (int n = 0; n < 4; ++n) {
			v.emplace_back (routes[n]->presentation_info ().order (), row_names[n]);
		}
		std::sort (v.begin (), v.end ());
		for (auto const& p : v) {
			s += p.second;
		}
		return s;
	};
	ASSERT_EQ ("123B", orders ());
	ed->redisplay_tracks_now ();
	// The events below use places 8 and 10 pixels down the header, so it must have been given its
	// real height first.
	ASSERT_TRUE (wait_for ([] { return row (0)->controls_event_box ().get_allocation ().get_height () > 20; }));
	// Delivers an event straight to the header's event box, with y measured from the top of that
	// row. A drag keeps sending to the row it began on, so y can go beyond the row's own height or
	// be negative.
	auto button = [] (RouteTimeAxisView* r, GdkEventType type, double y, guint modifiers = 0) {
		GdkEvent ev = {};
		ev.button.type = type;
		ev.button.window = r->controls_event_box ().get_window ()->gobj ();
		ev.button.x = 20;
		ev.button.y = y;
		ev.button.button = 1;
		ev.button.state = (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0) | modifiers;
		r->controls_event_box ().event (&ev);
	};
	auto motion = [] (RouteTimeAxisView* r, double y) {
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.window = r->controls_event_box ().get_window ()->gobj ();
		ev.motion.x = 20;
		ev.motion.y = y;
		ev.motion.state = GDK_BUTTON1_MASK;
		r->controls_event_box ().event (&ev);
	};

	/* a click selects the row, nothing moves */
	RouteTimeAxisView* r1 = row (0);
	button (r1, GDK_BUTTON_PRESS, 8);
	// The drag state begins with the press itself, before any motion. The release without a motion
	// has to end it and count as a click.
	EXPECT_TRUE (ed->track_dragging ());
	button (r1, GDK_BUTTON_RELEASE, 8);
	EXPECT_FALSE (ed->track_dragging ());
	EXPECT_TRUE (wait_for ([] { return rows () == "1"; })) << rows ();
	EXPECT_EQ ("123B", orders ());

	/* a press on row 1 and a motion into the lower half of row 2: row 1 goes down one place */
	ed->get_selection ().clear ();
	ASSERT_TRUE (wait_for ([] { return rows () == ""; }));
	RouteTimeAxisView* r2 = row (1);
	// Measured from the top of row 1. If row 2 starts 80 below it and is 80 high, this is 80 + 60
	// = 140, past row 2's middle at 120.
	const double into_lower_half = r2->y_position () - r1->y_position () + r2->effective_height () * 0.75;
	button (r1, GDK_BUTTON_PRESS, 8);
	/* within the threshold nothing happens */
	motion (r1, 10);
	// Two pixels from the press at 8 are not yet a drag, so the row is not even selected.
	EXPECT_EQ ("", rows ());
	motion (r1, into_lower_half);
	EXPECT_TRUE (wait_for ([] { return rows () == "1"; })) << "the dragged row is selected";
	EXPECT_TRUE (wait_for ([&orders] { return orders () == "213B"; })) << orders ();
	button (r1, GDK_BUTTON_RELEASE, into_lower_half);
	EXPECT_FALSE (ed->track_dragging ());
	EXPECT_EQ ("1", rows ()) << "the release selects the dragged row alone";

	/* dragged back up past row 2's middle and released with the toggle
	 * modifier: the release toggles the dragged row out of the selection */
	const double into_upper_half = r2->y_position () - r1->y_position () + r2->effective_height () * 0.25;
	// Row 2 now stands above row 1, so its offset is negative: with rows 80 high it is -80 + 20 =
	// -60, which is above row 2's middle at -40.
	button (r1, GDK_BUTTON_PRESS, 8);
	motion (r1, into_upper_half);
	EXPECT_TRUE (wait_for ([&orders] { return orders () == "123B"; })) << orders ();
	EXPECT_EQ ("1", rows ());
	button (r1, GDK_BUTTON_RELEASE, into_upper_half, Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_FALSE (ed->track_dragging ());
	EXPECT_TRUE (wait_for ([] { return rows () == ""; })) << rows () << ": the release after the drag was no click";

	/* a row that is no route row (an automation lane) starts no drag */
	std::shared_ptr<AutomationTimeAxisView> atv = r2->gain_automation_row ();
	// Called directly because the check is about the kind of row passed in; no event is needed for
	// it.
	ed->start_track_drag (*atv, 0, atv->controls_event_box (), false);
	EXPECT_FALSE (ed->track_dragging ());

	/* back to the order the other tests expect */
	for (int n = 0; n < 4; ++n) {
		// SetUp does not restore the track order, and both header tests begin by asserting "123B".
		routes[n]->set_presentation_order (n);
	}
	ASSERT_TRUE (wait_for ([&orders] { return orders () == "123B"; }));
	ed->redisplay_tracks_now ();
}

/* A double click on a header ends the drag of the rows its first press
 * began, off the name as on it: a move before the release then reorders
 * nothing; the row's height toggles as ever. */
TEST_F (EditorSelectionTest, ADoubleClickOnAHeaderEndsTheDragOfItsFirstPress)
{
	Editor* ed = editor ();
	auto orders = [] () {
		std::vector<std::pair<uint32_t, char>> v;
		for (int n = 0; n < 4; ++n) {
			v.emplace_back (routes[n]->presentation_info ().order (), row_names[n]);
		}
		std::sort (v.begin (), v.end ());
		std::string s;
		for (auto const& p : v) {
			s += p.second;
		}
		return s;
	};
	ASSERT_EQ ("123B", orders ());
	ed->redisplay_tracks_now ();
	RouteTimeAxisView* r1 = row (0);
	RouteTimeAxisView* r2 = row (1);
	Gtk::EventBox& header = r1->controls_event_box ();
	ASSERT_TRUE (wait_for ([&header] { return header.get_allocation ().get_height () > 20; }));
	// Kept to restore the height at the end, as the double click changes it.
	const uint32_t h = r1->current_height ();
	// The double click is expected to bring the row to the largest preset, which would not show if
	// the row were that high already.
	ASSERT_LT (r1->effective_height (), TimeAxisView::preset_height (TimeAxisView::HeightLargest));
	/* a place of the header off its name, above the resize zone */
	const int px = 2, py = 8;
	{
		int nx = 0, ny = 0;
		// Converts the place to the name label's coordinates. If the label begins at x = 30 in the
		// header, 2 becomes -28 and is outside. The check fails the test early should a change of
		// layout move the name under the chosen place.
		ASSERT_TRUE (header.translate_coordinates (r1->name_label, px, py, nx, ny));
		ASSERT_TRUE (nx <= 0 || ny <= 0 || nx >= r1->name_label.get_allocation ().get_width () || ny >= r1->name_label.get_allocation ().get_height ());
		// With a header 40 high the limit is 30, well below the chosen 8.
		ASSERT_LT (py, (int) (0.75 * header.get_allocation ().get_height ()));
	}
	auto button = [&header, px] (GdkEventType type, double y) {
		test_support::send_button_at (header, type, px, y, 1, type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
	};
	auto motion = [&header, px] (double y) { test_support::send_motion_at (header, px, y, GDK_BUTTON1_MASK); };

	/* the toolkit's double click: two presses, the second one twice */
	button (GDK_BUTTON_PRESS, py);
	button (GDK_BUTTON_RELEASE, py);
	button (GDK_BUTTON_PRESS, py);
	ASSERT_TRUE (ed->track_dragging ()) << "the second press begins a drag as the first did";
	// Stands for the toolkit's extra event on the second press. It has to drop the drag begun just
	// before, and it also makes the row change its height.
	button (GDK_2BUTTON_PRESS, py);
	EXPECT_FALSE (ed->track_dragging ());
	EXPECT_EQ (TimeAxisView::preset_height (TimeAxisView::HeightLargest), r1->current_height ());
	/* the rows laid out at the new height, the hand moves on down into
	 * the next row's lower half before it lets go */
	ASSERT_TRUE (wait_for ([&] { return r2->y_position () >= r1->y_position () + (int) r1->current_height (); }));
	program_fixture::iterate_for (50);
	// Computed after the new layout, because row 2 moved down when row 1 grew; the earlier offset
	// would fall inside row 1.
	const double into_lower_half = r2->y_position () - r1->y_position () + r2->effective_height () * 0.75;
	// The first motion is a short one and the second goes to the place where a live drag would
	// swap rows 1 and 2.
	motion (py + 10);
	motion (into_lower_half);
	// A reordering could arrive late, and waiting for an unchanged order would succeed at once.
	// Running the main loop for a while gives an unwanted move the time to show.
	program_fixture::iterate_for (50);
	EXPECT_EQ ("123B", orders ()) << "the rows were reordered";
	button (GDK_BUTTON_RELEASE, into_lower_half);
	EXPECT_FALSE (ed->track_dragging ());

	for (int n = 0; n < 4; ++n) {
		routes[n]->set_presentation_order (n);
	}
	// The saved height is put back for the tests that follow, since SetUp leaves row heights
	// alone.
	r1->set_height (h);
	ASSERT_TRUE (wait_for ([&orders] { return orders () == "123B"; }));
	ed->redisplay_tracks_now ();
}
