/* The editor's actions on whole tracks and playlists, the strip order, row
 * heights, region groups and the marker lines, activated by name on a
 * session of the dummy backend. */

#include <algorithm>
#include <iterator>
#include <map>

#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/string_convert.h"
#include "zelt/xml.h"

#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "widgets/dialogs.h"
#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;

namespace {

// The suite starts one program with one session and gives it three tracks, "Cmd" and two from the
// "Other" template, which the tests below share. A test picks rows through rows() and select(),
// activates an editor action by name, and then reads the result from the routes, playlists,
// regions and undo depth. Prompts are answered through the editor's dialog_answer hook. Because
// the session outlives each test, the tests put back shared settings such as record enable, row
// heights and the marker-lines toggle when they finish.
class EditorTrackActionsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		// The session must exist before the import, which asks it for the sample rate.
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-trackacts", "praxel-trackacts-test", tmpdir, app, session, 1200, 800));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Cmd", session->sample_rate ()));
		// The rows for new tracks may appear later than the tracks themselves, so each is waited
		// for by name. Tests can then rely on finding every row at once.
		for (auto const& t : session->new_audio_track (1, 2, 0, 2, "Other", VELMOR::PresentationInfo::max_order)) {
			const std::string n = t->name ();
			ASSERT_TRUE (program_fixture::wait_for ([n] { return row_of (n) != nullptr; }, 5000));
		}
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	// The hooks that tests install capture locals of the test body by reference. Dropping the hook
	// here, which also happens after an early ASSERT return, keeps a later dialog from calling
	// into a finished test.
	void TearDown () override { editor ()->dialog_answer = nullptr; }

	/* the track rows in presentation order */
	static std::vector<RouteTimeAxisView*> rows ()
	{
		std::vector<RouteTimeAxisView*> out;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			// The editor's list can hold views of other kinds and routes that are not tracks. Both
			// are filtered out, which is what lets the tests count on exactly three rows.
			if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
				if (r->is_track ()) {
					out.push_back (r);
				}
			}
		}
		// Sorting by the route's presentation order makes the indices follow the strip order and
		// not the order of the editor's own list.
		std::sort (out.begin (), out.end (), [] (RouteTimeAxisView* a, RouteTimeAxisView* b) {
			return a->route ()->presentation_info ().order () < b->route ()->presentation_info ().order ();
		});
		return out;
	}

	// Replaces the whole selection with the given rows; an empty list just clears it. It returns
	// once both sides agree: each route's own selected flag matches the list, and the editor's
	// selection has the same number of tracks. Actions run afterwards therefore see the finished
	// selection, whichever of the two they consult.
	static void select (std::vector<RouteTimeAxisView*> const& sel)
	{
		TrackViewList tl;
		for (RouteTimeAxisView* r : sel) {
			tl.push_back (r);
		}
		editor ()->get_selection ().clear ();
		if (!tl.empty ()) {
			editor ()->get_selection ().set (tl);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			for (RouteTimeAxisView* r : rows ()) {
				const bool want = std::find (sel.begin (), sel.end (), r) != sel.end ();
				if (r->route ()->is_selected () != want) {
					return false;
				}
			}
			return editor ()->get_selection ().tracks.size () == sel.size ();
		}, 5000));
	}

	// Track names in strip order, read afresh on each call so that it can be polled while a move
	// takes effect.
	static std::vector<std::string> order ()
	{
		std::vector<std::string> names;
		for (RouteTimeAxisView* r : rows ()) {
			names.push_back (r->route ()->name ());
		}
		return names;
	}
};

} // namespace

/* Each playlist action gives its tracks one new playlist (empty, or a copy
 * of the current one) under the name given, all of one playlist group; each
 * track is its own undo step; a cancelled prompt changes nothing. */
TEST_F (EditorTrackActionsTest, PlaylistActionsSwitchTheirTracks)
{
	std::vector<RouteTimeAxisView*> r = rows ();
	ASSERT_EQ (r.size (), 3u);
	RouteTimeAxisView* cmd = row_of ("Cmd");
	ASSERT_TRUE (cmd);
	std::vector<RouteTimeAxisView*> others;
	std::copy_if (r.begin (), r.end (), std::back_inserter (others), [cmd] (RouteTimeAxisView* v) { return v != cmd; });
	ASSERT_EQ (others.size (), 2u);
	RouteTimeAxisView* armed = others[0];
	RouteTimeAxisView* idle = others[1];
	// Record enable is set for this track alone and waited for, since the armed-tracks actions
	// choose their targets by this state.
	armed->track ()->rec_enable_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return armed->track ()->record_enabled (); }, 5000));

	struct Case {
		char const* action;
		bool copy;
		bool cmd, armed, idle; /* which tracks switch */
	};
	// Cmd is the selected track in every case, and another track is the armed one. The selected
	// and armed actions therefore have different targets, and an action that used the wrong
	// criterion would show up in the table.
	const Case cases[] = {
		{ "new-playlists-for-all-tracks", false, true, true, true },
		{ "copy-playlists-for-all-tracks", true, true, true, true },
		{ "new-playlists-for-selected-tracks", false, true, false, false },
		{ "copy-playlists-for-selected-tracks", true, true, false, false },
		{ "new-playlists-for-armed-tracks", false, false, true, false },
		{ "copy-playlists-for-armed-tracks", true, false, true, false },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.action);
		select ({ cmd });
		// Each pass uses a fresh name, "Pass.1" to "Pass.6". A name already in use makes the
		// prompt come back, and this hook would give the same answer each time.
		const std::string take = "Pass." + std::to_string (++n);
		std::string title;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			title = d.get_title ();
			// The cast is to a reference, so a dialog of another type throws instead of being
			// silently accepted.
			dynamic_cast<VelmorWidgets::Prompter&> (d).entry ().set_text (take);
			return (int) Gtk::RESPONSE_ACCEPT;
		};
		// Read again on every pass, because the redo at the end of the previous pass leaves the
		// new playlists in place.
		std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Playlist>> before;
		for (RouteTimeAxisView* v : { cmd, armed, idle }) {
			before[v] = v->track ()->playlist ();
		}
		const size_t cmd_regions = before[cmd]->region_list ().size ();
		const uint32_t depth = session->undo_depth ();

		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		EXPECT_NE (title.find (c.copy ? "Copy Playlist for" : "New Playlist for"), std::string::npos) << title;

		const std::map<RouteTimeAxisView*, bool> want = { { cmd, c.cmd }, { armed, c.armed }, { idle, c.idle } };
		std::string gid;
		uint32_t switched = 0;
		for (auto const& w : want) {
			std::shared_ptr<VELMOR::Playlist> now = w.first->track ()->playlist ();
			if (!w.second) {
				EXPECT_EQ (now, before[w.first]) << w.first->route ()->name () << " is left alone";
				continue;
			}
			++switched;
			ASSERT_NE (now, before[w.first]) << w.first->route ()->name ();
			EXPECT_EQ (now->name (), take);
			EXPECT_FALSE (now->pgroup_id ().empty ());
			// The map is ordered by pointer, so which switched track comes first is arbitrary.
			// Whichever it is supplies the group id that the others must match.
			if (gid.empty ()) {
				gid = now->pgroup_id ();
			}
			EXPECT_EQ (now->pgroup_id (), gid) << "one playlist group for the whole action";
		}
		EXPECT_EQ (cmd->track ()->playlist ()->region_list ().size (), c.cmd ? (c.copy ? cmd_regions : 0u) : cmd_regions);
		// One undo step per switched track: the all-tracks actions add three, the selected and
		// armed ones add one each.
		ASSERT_EQ (session->undo_depth (), depth + switched);
		// Searching backwards from position 0 can only match at the very start, so this is a
		// prefix test; the track name that follows is left open.
		EXPECT_EQ (session->next_undo ().rfind ("New Playlist for track ", 0), 0u) << session->next_undo ();

		/* undo takes every track back to the playlist it had */
		editor ()->undo (switched);
		// Untouched tracks are checked too, so an undo that reached further back than this action
		// would be noticed.
		for (auto const& w : want) {
			EXPECT_EQ (w.first->track ()->playlist (), before[w.first]) << w.first->route ()->name () << " after undo";
		}
		editor ()->redo (switched);
		for (auto const& w : want) {
			if (w.second) {
				EXPECT_EQ (w.first->track ()->playlist ()->name (), take) << w.first->route ()->name () << " after redo";
			}
		}
	}

	/* cancelled: no track switches, no undo step */
	const uint32_t depth = session->undo_depth ();
	const std::shared_ptr<VELMOR::Playlist> kept = cmd->track ()->playlist ();
	editor ()->dialog_answer = [] (Gtk::Dialog&) { return (int) Gtk::RESPONSE_CANCEL; };
	ASSERT_TRUE (ActionManager::do_action ("Editor", "new-playlists-for-all-tracks"));
	EXPECT_EQ (cmd->track ()->playlist (), kept);
	EXPECT_EQ (session->undo_depth (), depth);

	/* a name in use is offered again bumped; accepting that uses it, an empty
	 * answer asks again */
	std::vector<std::string> offered;
	int asked = 0;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		VelmorWidgets::Prompter& p = dynamic_cast<VelmorWidgets::Prompter&> (d);
		offered.push_back (p.entry ().get_text ());
		// Three answers are given in turn. The first is empty and brings the prompt back. The
		// second is the name of Cmd's current playlist, "Pass.4" after the table above, which is
		// refused. The third accepts the text already in the entry, so asked ends at 3 and
		// offered[2] is the name used.
		switch (asked++) {
		case 0: p.entry ().set_text (""); break;
		case 1: p.entry ().set_text (kept->name ()); break;
		default: break; /* take what is offered */
		}
		return (int) Gtk::RESPONSE_ACCEPT;
	};
	ASSERT_TRUE (ActionManager::do_action ("Editor", "new-playlists-for-selected-tracks"));
	ASSERT_EQ (asked, 3);
	EXPECT_NE (offered[2], kept->name ());
	EXPECT_EQ (cmd->track ()->playlist ()->name (), offered[2]);
	EXPECT_EQ (session->undo_depth (), depth + 1);
	// The session is shared with the other tests, so the track is disarmed again.
	armed->track ()->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
}

/* The selected strips move one place as a block; a move that would take one
 * of them off either end moves nothing. */
TEST_F (EditorTrackActionsTest, SelectedTracksMoveAsABlock)
{
	const std::vector<std::string> start = order ();
	ASSERT_EQ (start.size (), 3u);
	std::vector<RouteTimeAxisView*> r = rows ();
	const std::string a = start[0], b = start[1], c = start[2];

	struct Case {
		std::vector<int> selected; /* indices into the current order */
		char const* action;
		std::vector<std::string> expected;
	};
	// Each case starts from the order the previous one left. From a, b, c, moving indices 1 and 2
	// up gives b, c, a; moving indices 0 and 1 down then brings back a, b, c. The last case also
	// ends at a, b, c, so the suite keeps its starting order.
	const Case cases[] = {
		{ { 1, 2 }, "move-selected-tracks-up", { b, c, a } },
		{ { 0, 1 }, "move-selected-tracks-up", { b, c, a } }, /* the top one is selected: nothing */
		{ { 0, 1 }, "move-selected-tracks-down", { a, b, c } },
		{ { 2 }, "move-selected-tracks-down", { a, b, c } }, /* the bottom one: nothing */
		{ { 0 }, "move-selected-tracks-down", { b, a, c } },
		{ { 1 }, "move-selected-tracks-up", { a, b, c } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.action);
		// The indices refer to the present order, so the rows are fetched again after each move.
		r = rows ();
		std::vector<RouteTimeAxisView*> sel;
		for (int i : k.selected) {
			sel.push_back (r[i]);
		}
		select (sel);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", k.action));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return order () == k.expected; }, 5000));
		// Repeats the condition just waited for, because a failure here prints both lists while
		// the wait reports only false.
		EXPECT_EQ (order (), k.expected);
		EXPECT_EQ (session->undo_depth (), depth) << "the order is not an edit";
	}
}

/* Expanding and shrinking step the selected rows, or every row when none is
 * selected, between the small and normal presets and by 25 pixels above. */
TEST_F (EditorTrackActionsTest, RowHeightsStep)
{
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	std::vector<RouteTimeAxisView*> r = rows ();
	// All rows start from a known height, since the steps below are relative to the current one.
	for (RouteTimeAxisView* v : r) {
		v->set_height (normal);
	}
	select ({ r[0] });
	struct Step {
		char const* action;
		uint32_t selected, other;
	};
	// The selected row goes from normal to normal + 25, back to normal, down to small, stays at
	// small, and returns to normal. Steps between the presets jump straight from one to the other,
	// without 25 pixel increments.
	const Step steps[] = {
		{ "expand-tracks", normal + 25, normal },
		{ "shrink-tracks", normal, normal },
		{ "shrink-tracks", small, normal },
		{ "shrink-tracks", small, normal }, /* the smallest stays */
		{ "expand-tracks", normal, normal },
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.action);
		ASSERT_TRUE (ActionManager::do_action ("Editor", s.action));
		EXPECT_EQ (r[0]->current_height (), s.selected);
		EXPECT_EQ (r[1]->current_height (), s.other);
		EXPECT_EQ (r[2]->current_height (), s.other);
	}
	// The steps ended with every row at normal, so one expansion without a selection must bring
	// all three to normal + 25.
	select ({});
	ASSERT_TRUE (ActionManager::do_action ("Editor", "expand-tracks"));
	for (RouteTimeAxisView* v : r) {
		EXPECT_EQ (v->current_height (), normal + 25) << "every row without a selection";
	}
	for (RouteTimeAxisView* v : r) {
		v->set_height (normal);
	}
}

/* Grouping puts the selected regions into one new explicit group; ungrouping
 * marks them explicitly ungrouped and clears the region selection; each is
 * one undo step, and one that changes nothing records none. */
TEST_F (EditorTrackActionsTest, RegionGroups)
{
	RouteTimeAxisView* rtv = row_of ("Cmd");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Playlist> pl = rtv->playlist ();
	// Any region of the session will do as the source for the pieces. It is looked up before the
	// playlist is cleared, because it may be in that playlist, and the shared pointer keeps it
	// alive afterwards.
	std::shared_ptr<VELMOR::Region> material;
	for (auto const& p : session->playlists ()->all ()) {
		for (auto const& reg : p->region_list ()) {
			if (!material) {
				material = reg;
			}
		}
	}
	ASSERT_TRUE (material);
	pl->clear ();
	// The old views have to be gone first, so that the later wait for three views counts only the
	// new pieces.
	ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->view () && rtv->view ()->region_views ().empty (); }, 5000));
	std::vector<std::shared_ptr<VELMOR::Region>> regs;
	for (int i = 0; i < 3; ++i) {
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::start, timepos_t (0));
		plist.add (VELMOR::Properties::length, timecnt_t (session->sample_rate () / 2));
		plist.add (VELMOR::Properties::name, std::string ("piece"));
		std::shared_ptr<VELMOR::Region> reg = VELMOR::RegionFactory::create (material, plist, true);
		// Group 0 is the ungrouped starting value that the checks below compare against.
		reg->set_region_group ((uint64_t) 0);
		// The pieces are half a second long and start a second apart, so they never overlap. At
		// 48000 samples per second they would cover 0 to 24000, 48000 to 72000 and 96000 to
		// 120000.
		pl->add_region (reg, timepos_t (session->sample_rate () * i));
		regs.push_back (reg);
	}
	ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->view ()->region_views ().size () == 3; }, 5000));
	// Turns indices into regs into the matching region views and makes them the whole selection.
	// Matching goes by region, so the order in which the stream view keeps its views does not
	// matter.
	auto select_regions = [&] (std::vector<int> which) {
		std::vector<RegionView*> rvs;
		for (RegionView* rv : rtv->view ()->region_views ()) {
			for (int i : which) {
				if (rv->region () == regs[i]) {
					rvs.push_back (rv);
				}
			}
		}
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (rvs);
	};

	/* nothing selected: nothing happens */
	editor ()->get_selection ().clear ();
	uint32_t depth = session->undo_depth ();
	for (char const* a : { "group-selected-regions", "ungroup-selected-regions" }) {
		ASSERT_TRUE (ActionManager::do_action ("Editor", a));
		EXPECT_EQ (session->undo_depth (), depth) << a;
	}

	select_regions ({ 0, 1 });
	ASSERT_TRUE (ActionManager::do_action ("Editor", "group-selected-regions"));
	ASSERT_EQ (session->undo_depth (), depth + 1);
	EXPECT_EQ (session->next_undo (), "group regions");
	const uint64_t g = regs[0]->region_group ();
	EXPECT_TRUE (regs[0]->is_explicitly_grouped ());
	EXPECT_EQ (regs[1]->region_group (), g) << "one group for the action";
	EXPECT_EQ (regs[2]->region_group (), 0u) << "the unselected region stays out";

	/* a second grouping makes a new group */
	select_regions ({ 1, 2 });
	ASSERT_TRUE (ActionManager::do_action ("Editor", "group-selected-regions"));
	EXPECT_NE (regs[1]->region_group (), g);
	EXPECT_EQ (regs[2]->region_group (), regs[1]->region_group ());
	EXPECT_EQ (regs[0]->region_group (), g);
	// Undo must restore each region's own earlier group: piece 1 returns to g, while piece 2
	// returns to 0. Pieces 0 and 1 then share g again, which the ungrouping below starts from.
	editor ()->undo (1);
	EXPECT_EQ (regs[1]->region_group (), g);
	EXPECT_EQ (regs[2]->region_group (), 0u);

	select_regions ({ 0, 1 });
	depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "ungroup-selected-regions"));
	ASSERT_EQ (session->undo_depth (), depth + 1);
	EXPECT_EQ (session->next_undo (), "ungroup regions");
	// Explicitly ungrouped is stored as 1, distinct from the 0 of a region that was never grouped.
	EXPECT_EQ (regs[0]->region_group (), 1u);
	EXPECT_EQ (regs[1]->region_group (), 1u);
	EXPECT_TRUE (editor ()->get_selection ().regions.empty ());
	editor ()->undo (1);
	EXPECT_EQ (regs[0]->region_group (), g);
	// Redo leaves both pieces at 1, the state the last check needs.
	editor ()->redo (1);
	EXPECT_EQ (regs[1]->region_group (), 1u);

	/* ungrouping what is already ungrouped records nothing */
	select_regions ({ 0, 1 });
	depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Editor", "ungroup-selected-regions"));
	EXPECT_EQ (session->undo_depth (), depth);
}

/* The marker-lines toggle switches the lines and is kept in the editor's
 * state, from which it is restored. */
TEST_F (EditorTrackActionsTest, MarkerLinesFollowTheToggleAndTheState)
{
	Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "show-marker-lines");
	ASSERT_TRUE (t);
	// Reads the setting back from a freshly built state. The caller owns the returned node, so the
	// value is copied out before the node is deleted.
	auto saved = [] {
		XMLNode& n = editor ()->get_state ();
		std::string v;
		n.get_property ("show-marker-lines", v);
		delete &n;
		return v;
	};
	const bool was = t->get_active ();
	// The opposite value comes first so that the first pass is a real change; the second pass
	// returns to the starting value.
	for (bool on : { !was, was }) {
		t->set_active (on);
		// Starts as the opposite of what is expected, so a conversion that left it untouched would
		// fail the comparison.
		bool yn = !on;
		ASSERT_TRUE (ZELT::string_to_bool (saved (), yn));
		EXPECT_EQ (yn, on);
	}
	/* restoring a state that has the lines on turns the toggle on */
	XMLNode& n = editor ()->get_state ();
	// Only this one property of the current state is changed, so restoring it leaves the editor's
	// other settings as they were saved. The node still belongs to the test after set_state and is
	// deleted here.
	n.set_property ("show-marker-lines", ZELT::bool_to_string (true));
	editor ()->set_state (n, 0);
	delete &n;
	EXPECT_TRUE (t->get_active ());
	bool yn = false;
	ASSERT_TRUE (ZELT::string_to_bool (saved (), yn));
	EXPECT_TRUE (yn);
	t->set_active (was);
}
