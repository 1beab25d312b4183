/* Splitting, aligning, trimming, region flags and fades from the editor, on
 * a session of the dummy backend: what each command does to the regions,
 * the one undo step it leaves under its name (none when it changes
 * nothing), undo and redo bringing back exactly the layout before and
 * after, and what is selected after a split. */

#include <algorithm>
#include <functional>
#include <tuple>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/session.h"

#include "canvas/text.h"
#include "canvas/curve.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* each region's position, length, start in its file, lock, opacity, fade
 * shapes and switches and sync point, in time order */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, bool, bool, int, int, bool, bool, samplepos_t> RegionState;

std::vector<RegionState>
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	std::vector<RegionState> v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
		v.emplace_back (r->position_sample (), r->length_samples (), r->start_sample (), r->locked (), r->opaque (), ar ? (int) ar->fade_in_shape () : -1,
		                ar ? (int) ar->fade_out_shape () : -1, ar && ar->fade_in_active (), ar && ar->fade_out_active (),
		                r->sync_marked () ? r->sync_position ().samples () : -1);
	}
	std::sort (v.begin (), v.end ());
	return v;
}

class EditorRegionEditsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-regionedits", "praxel-regionedits-test", tmpdir, app, session));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Edits", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	/* A 1 s long at 1 s, B 1 s long at 3 s taken from half a second into
	 * the file; editing at the playhead, in object mode, sliding */
	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		VELMOR::Config->set_region_selection_after_split (VELMOR::NoSelectionAfterSplit);
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->set_edit_point_preference (EditAtPlayhead);
		ASSERT_NO_FATAL_FAILURE (take_row ("Edits"));
		pl->clear ();
		a = cut (0, sr, sr);
		b = cut (sr / 2, sr, 3 * sr);
		ASSERT_TRUE (shows_views (2));
	}

	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const { return rtv->view ()->find_view (r); }

	void locate (samplepos_t s)
	{
		session->request_locate (s, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == s; }, 5000));
	}

	/* a click (no motion) with `button` on a trim handle of r's view,
	 * trimming to `at` */
	void point_trim_click (guint button, std::shared_ptr<VELMOR::Region> const& r, samplepos_t at)
	{
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.button = button;
		editor ()->point_trim (&ev, timepos_t (at), view_of (r));
	}

	/* the selected regions' (position, length) in seconds, in time order */
	std::vector<std::pair<double, double>> selected () const
	{
		std::vector<std::pair<double, double>> v;
		for (RegionView* rv : editor ()->get_selection ().regions) {
			v.emplace_back ((double) rv->region ()->position_sample () / sr, (double) rv->region ()->length_samples () / sr);
		}
		std::sort (v.begin (), v.end ());
		return v;
	}
};

/* one (position, length, start-in-file) per region, in seconds */
struct Piece {
	double pos, len, start;
};

struct EditCase {
	const char* what;
	const char* step; /* the undo step's name */
	std::function<void (EditorRegionEditsTest&)> setup;
	std::function<void (EditorRegionEditsTest&)> run;
	std::vector<Piece> expected;
	/* what else must hold after the command */
	std::function<bool (EditorRegionEditsTest&)> holds;
};

} // namespace

TEST_F (EditorRegionEditsTest, CommandsAreOneNamedStepUndoneExactly)
{
	auto sel_a = [] (EditorRegionEditsTest& t) { t.select ({ t.a }); };
	auto sel_ab = [] (EditorRegionEditsTest& t) { t.select ({ t.a, t.b }); };
	auto action = [] (const char* name) { return [name] (EditorRegionEditsTest&) { ASSERT_TRUE (ActionManager::do_action ("Region", name)); }; };
	auto audio = [] (std::shared_ptr<VELMOR::Region> const& r) { return std::dynamic_pointer_cast<VELMOR::AudioRegion> (r); };
	const EditCase cases[] = {
		{ "align end", "align selection", sel_ab, [] (EditorRegionEditsTest& t) { t.locate (6 * t.sr); ActionManager::do_action ("Region", "align-regions-end"); },
		  { { 5, 1, 0 }, { 5, 1, 0.5 } }, nullptr },
		/* one region by itself, selected or not */
		{ "align one region", "align region", nullptr,
		  [] (EditorRegionEditsTest& t) { editor ()->align_region (t.b, VELMOR::Start, timepos_t (t.sr * 5 / 2)); }, { { 1, 1, 0 }, { 2.5, 1, 0.5 } }, nullptr },
		{ "align start relative", "align selection (relative)", sel_ab,
		  [] (EditorRegionEditsTest& t) { t.locate (t.sr / 2); ActionManager::do_action ("Region", "align-regions-start-relative"); },
		  { { 0.5, 1, 0 }, { 2.5, 1, 0.5 } }, nullptr },
		{ "trim back at the playhead", "trim back", sel_a, [] (EditorRegionEditsTest& t) { t.locate (t.sr * 5 / 4); ActionManager::do_action ("Region", "trim-back"); },
		  { { 1, 0.25, 0 }, { 3, 1, 0.5 } }, nullptr },
		/* of two selected regions the locked one stays */
		{ "trim front skips a locked region", "trim front",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_position (timepos_t (t.sr * 3 / 2));
			  t.b->set_locked (true);
			  t.select ({ t.a, t.b });
		  },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 7 / 4)); }, { { 1.5, 1, 0.5 }, { 1.75, 0.25, 0.75 } }, nullptr },
		/* an edit point outside the region moves the edge out to it,
		 * uncovering more of the file */
		{ "trim front out to the edit point", "trim front", [] (EditorRegionEditsTest& t) { t.select ({ t.b }); },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 11 / 4)); }, { { 1, 1, 0 }, { 2.75, 1.25, 0.25 } }, nullptr },
		/* ... but no further than the file begins */
		{ "trim front as far as the file reaches", "trim front", [] (EditorRegionEditsTest& t) { t.select ({ t.b }); },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 2)); }, { { 1, 1, 0 }, { 2.5, 1.5, 0 } }, nullptr },
		/* of the two, only the region that ends before the edit point can
		 * reach it */
		{ "trim back out to the edit point", "trim back", sel_ab,
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (false, timepos_t (t.sr * 5 / 2)); }, { { 1, 1.5, 0 }, { 3, 1, 0.5 } }, nullptr },
		/* ... and no further than the file ends */
		{ "trim back as far as the file reaches", "trim back", [] (EditorRegionEditsTest& t) { t.select ({ t.b }); },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (false, timepos_t (t.sr * 5)); }, { { 1, 1, 0 }, { 3, 1.5, 0.5 } }, nullptr },
		/* rippling, what follows moves by as much as the edge really went */
		{ "trim front out, rippling", "trim front",
		  [] (EditorRegionEditsTest& t) {
			  VELMOR::Config->set_edit_mode (VELMOR::Ripple);
			  VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
			  t.cut (0, t.sr / 2, t.sr * 9 / 2);
			  t.select ({ t.b });
		  },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 2)); }, { { 1, 1, 0 }, { 2.5, 1.5, 0 }, { 5, 0.5, 0 } },
		  nullptr },
		/* a click on a trim handle: on a selected region every selected
		 * one is trimmed with it, in one step */
		{ "point trim of the selection", "start point trim",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_position (timepos_t (t.sr * 3 / 2));
			  t.select ({ t.a, t.b });
		  },
		  [] (EditorRegionEditsTest& t) { t.point_trim_click (1, t.a, t.sr * 7 / 4); }, { { 1.75, 0.25, 0.75 }, { 1.75, 0.75, 0.75 } }, nullptr },
		/* ... on a region outside the selection that region alone */
		{ "point trim of an unselected region", "start point trim",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_position (timepos_t (t.sr * 3 / 2));
			  t.select ({ t.b });
		  },
		  [] (EditorRegionEditsTest& t) { t.point_trim_click (1, t.a, t.sr * 7 / 4); }, { { 1.5, 1, 0.5 }, { 1.75, 0.25, 0.75 } }, nullptr },
		/* the middle button trims the ends; a locked region stays */
		{ "end point trim of the selection", "end point trim",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_position (timepos_t (t.sr * 3 / 2));
			  t.select ({ t.a, t.b });
		  },
		  [] (EditorRegionEditsTest& t) { t.point_trim_click (2, t.b, t.sr * 7 / 4); }, { { 1, 0.75, 0 }, { 1.5, 0.25, 0.5 } }, nullptr },
		{ "end point trim past a locked region", "end point trim",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_position (timepos_t (t.sr * 3 / 2));
			  t.b->set_locked (true);
			  t.select ({ t.a, t.b });
		  },
		  [] (EditorRegionEditsTest& t) { t.point_trim_click (2, t.a, t.sr * 7 / 4); }, { { 1, 0.75, 0 }, { 1.5, 1, 0.5 } }, nullptr },
		/* backwards onto an overlapping region: the start moves up to its end */
		{ "trim to previous", "trim to region",
		  [] (EditorRegionEditsTest& t) {
			  t.a->set_position (timepos_t (t.sr * 5 / 2));
			  t.select ({ t.b });
		  },
		  action ("trim-to-previous-region"), { { 2.5, 1, 0 }, { 3.5, 0.5, 1 } }, nullptr },
		{ "trim to next", "trim to region", sel_a, action ("trim-to-next-region"), { { 1, 2, 0 }, { 3, 1, 0.5 } }, nullptr },
		{ "lock", "region lock", sel_ab, action ("region-lock"), { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [] (EditorRegionEditsTest& t) { return t.a->locked () && t.b->locked (); } },
		/* an unlock of regions already unlocked is still the one step */
		{ "unlock", "region unlock",
		  [] (EditorRegionEditsTest& t) {
			  t.a->set_locked (true);
			  t.select ({ t.a, t.b });
		  },
		  action ("region-unlock"), { { 1, 1, 0 }, { 3, 1, 0.5 } }, [] (EditorRegionEditsTest& t) { return !t.a->locked () && !t.b->locked (); } },
		/* mixed states stay mixed, each flipped */
		{ "toggle lock", "toggle region lock",
		  [] (EditorRegionEditsTest& t) {
			  t.a->set_locked (true);
			  t.select ({ t.a, t.b });
		  },
		  action ("toggle-region-lock"), { { 1, 1, 0 }, { 3, 1, 0.5 } }, [] (EditorRegionEditsTest& t) { return !t.a->locked () && t.b->locked (); } },
		{ "toggle opacity", "change region opacity",
		  [] (EditorRegionEditsTest& t) {
			  t.b->set_opaque (false);
			  t.select ({ t.a, t.b });
		  },
		  action ("toggle-opaque-region"), { { 1, 1, 0 }, { 3, 1, 0.5 } }, [] (EditorRegionEditsTest& t) { return !t.a->opaque () && t.b->opaque (); } },
		{ "fade in shape", "set fade in shape", sel_ab, [] (EditorRegionEditsTest&) { editor ()->set_fade_in_shape (VELMOR::FadeSlow); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [audio] (EditorRegionEditsTest& t) { return audio (t.a)->fade_in_shape () == VELMOR::FadeSlow && audio (t.b)->fade_in_shape () == VELMOR::FadeSlow && audio (t.a)->fade_out_shape () != VELMOR::FadeSlow; } },
		{ "fade out shape", "set fade out shape", sel_a, [] (EditorRegionEditsTest&) { editor ()->set_fade_out_shape (VELMOR::FadeFast); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [audio] (EditorRegionEditsTest& t) { return audio (t.a)->fade_out_shape () == VELMOR::FadeFast && audio (t.b)->fade_out_shape () != VELMOR::FadeFast; } },
		{ "fade in off", "set fade in active", sel_ab, [] (EditorRegionEditsTest&) { editor ()->set_fade_in_active (false); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [audio] (EditorRegionEditsTest& t) { return !audio (t.a)->fade_in_active () && !audio (t.b)->fade_in_active () && audio (t.a)->fade_out_active (); } },
		{ "fade out off", "set fade out active", sel_a, [] (EditorRegionEditsTest&) { editor ()->set_fade_out_active (false); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 } }, [audio] (EditorRegionEditsTest& t) { return !audio (t.a)->fade_out_active () && audio (t.b)->fade_out_active (); } },
		/* the first region decides, and the both-fades toggle reads its fade-in */
		{ "toggle fades", "toggle fade active",
		  [audio] (EditorRegionEditsTest& t) {
			  audio (t.a)->set_fade_out_active (false);
			  audio (t.b)->set_fade_in_active (false);
			  t.select ({ t.a, t.b });
		  },
		  action ("toggle-region-fades"), { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [audio] (EditorRegionEditsTest& t) {
			  for (auto const& r : { t.a, t.b }) {
				  if (audio (r)->fade_in_active () || audio (r)->fade_out_active ()) {
					  return false;
				  }
			  }
			  return true;
		  } },
		/* the sync point at the playhead, in the one selected region that holds it */
		{ "sync point", "set sync point", sel_ab, [] (EditorRegionEditsTest& t) { t.locate (t.sr * 3 / 2); ActionManager::do_action ("Region", "set-region-sync-position"); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 } },
		  [] (EditorRegionEditsTest& t) { return t.a->sync_marked () && t.a->sync_position ().samples () == t.sr * 3 / 2 && !t.b->sync_marked (); } },
	};
	for (EditCase const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		if (c.setup) {
			c.setup (*this);
		}
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		c.run (*this);
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		const std::vector<RegionState> after = layout (pl);
		ASSERT_EQ (c.expected.size (), after.size ());
		for (size_t i = 0; i < after.size (); ++i) {
			EXPECT_EQ (llrint (c.expected[i].pos * sr), std::get<0> (after[i])) << "region " << i;
			EXPECT_EQ (llrint (c.expected[i].len * sr), std::get<1> (after[i])) << "region " << i;
			EXPECT_EQ (llrint (c.expected[i].start * sr), std::get<2> (after[i])) << "region " << i;
		}
		if (c.holds) {
			EXPECT_TRUE (c.holds (*this));
		}
		session->undo (1);
		EXPECT_EQ (before, layout (pl));
		session->redo (1);
		EXPECT_EQ (after, layout (pl));
		session->undo (1);
		EXPECT_EQ (before, layout (pl));
	}
}

TEST_F (EditorRegionEditsTest, CommandsWithNothingToChangeLeaveNoStep)
{
	const struct {
		const char* what;
		std::function<void (EditorRegionEditsTest&)> setup;
		std::function<void (EditorRegionEditsTest&)> run;
	} cases[] = {
		{ "lock with nothing selected", nullptr, [] (EditorRegionEditsTest&) { ActionManager::do_action ("Region", "region-lock"); } },
		{ "opacity with nothing selected", nullptr, [] (EditorRegionEditsTest&) { ActionManager::do_action ("Region", "toggle-opaque-region"); } },
		{ "fade shape with nothing selected", nullptr, [] (EditorRegionEditsTest&) { editor ()->set_fade_in_shape (VELMOR::FadeFast); } },
		{ "trim front of locked regions only",
		  [] (EditorRegionEditsTest& t) {
			  t.a->set_locked (true);
			  t.select ({ t.a });
		  },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 3 / 2)); } },
		/* an edit point after the region's end gives it no front */
		{ "trim front after the selected region's end", [] (EditorRegionEditsTest& t) { t.select ({ t.a }); },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (true, timepos_t (t.sr * 5 / 2)); } },
		/* an edit point before the region's start gives it no end */
		{ "trim back before the selected region's start", [] (EditorRegionEditsTest& t) { t.select ({ t.b }); },
		  [] (EditorRegionEditsTest& t) { editor ()->trim_region (false, timepos_t (t.sr * 5 / 2)); } },
		/* an end at 0.5 s is not later than the region is long: it stays */
		{ "align end, too early", [] (EditorRegionEditsTest& t) { t.select ({ t.a }); },
		  [] (EditorRegionEditsTest& t) { t.locate (t.sr / 2); ActionManager::do_action ("Region", "align-regions-end"); } },
		{ "trim to next with no region after", [] (EditorRegionEditsTest& t) { t.select ({ t.b }); },
		  [] (EditorRegionEditsTest&) { ActionManager::do_action ("Region", "trim-to-next-region"); } },
		{ "relative align already there", [] (EditorRegionEditsTest& t) { t.select ({ t.a, t.b }); },
		  [] (EditorRegionEditsTest& t) { t.locate (t.sr); ActionManager::do_action ("Region", "align-regions-start-relative"); } },
		{ "sync point outside the regions", [] (EditorRegionEditsTest& t) { t.select ({ t.a, t.b }); },
		  [] (EditorRegionEditsTest& t) { t.locate (t.sr * 5 / 2); editor ()->set_region_sync_position (); } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		if (c.setup) {
			c.setup (*this);
		}
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		c.run (*this);
		EXPECT_EQ (depth, session->undo_depth ()) << session->next_undo ();
		EXPECT_EQ (before, layout (pl));
	}
}

/* What is selected after a split follows "region-selection-after-split",
 * in object mode only; a split that cuts nothing changes no selection. */
TEST_F (EditorRegionEditsTest, SplitSelectsThePiecesTheOptionAsksFor)
{
	typedef std::vector<std::pair<double, double>> Sel;
	const struct {
		const char* what;
		VELMOR::RegionSelectionAfterSplit option;
		MouseMode mode;
		Sel expected; /* (position, length) of the selected regions */
	} cases[] = {
		{ "clear", VELMOR::NoSelectionAfterSplit, MouseObject, {} },
		{ "left", VELMOR::RegionSelectionAfterSplit (1), MouseObject, { { 1, 0.5 } } },
		{ "right", VELMOR::RegionSelectionAfterSplit (2), MouseObject, { { 1.5, 0.5 } } },
		{ "both", VELMOR::RegionSelectionAfterSplit (3), MouseObject, { { 1, 0.5 }, { 1.5, 0.5 } } },
		/* B stays selected beside the new pieces */
		{ "keep and both", VELMOR::ExistingNewlyCreatedBoth, MouseObject, { { 1, 0.5 }, { 1.5, 0.5 }, { 3, 1 } } },
		{ "right, range tool", VELMOR::RegionSelectionAfterSplit (2), MouseRange, {} },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		SetUp ();
		VELMOR::Config->set_region_selection_after_split (c.option);
		/* selecting regions brings the object tool: the tool comes after */
		select ({ a, b });
		editor ()->set_mouse_mode (c.mode, true);
		if (c.mode == MouseRange) {
			/* the range tool keeps no regions selected: it splits those of the selected track */
			editor_test::select_rows ({ rtv });
		}
		locate (sr * 3 / 2);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", "split-region"));
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("split", session->next_undo ());
		EXPECT_EQ (3u, pl->n_regions ());
		/* the pieces are selected as their views come */
		EXPECT_TRUE (program_fixture::wait_for ([&] { return rtv->view ()->region_views ().size () == 3 && selected () == c.expected; }, 5000));
		EXPECT_EQ (c.expected, selected ());
		session->undo (1);
		EXPECT_EQ (2u, pl->n_regions ());
		/* redo, once the row shows the undone state, brings the pieces back
		 * selected as the split left them */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->view ()->region_views ().size () == 2; }, 5000));
		session->redo (1);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return rtv->view ()->region_views ().size () == 3 && selected () == c.expected; }, 5000));
		EXPECT_EQ (c.expected, selected ()) << "after redo";
		session->undo (1);
		EXPECT_EQ (2u, pl->n_regions ());
	}
	SetUp ();
	VELMOR::Config->set_region_selection_after_split (VELMOR::RegionSelectionAfterSplit (3));

	/* a split point outside every selected region: no step, the selection stays */
	select ({ a, b });
	locate (sr * 5 / 2);
	const uint32_t depth = session->undo_depth ();
	ActionManager::do_action ("Editor", "split-region");
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ ((Sel { { 1, 1 }, { 3, 1 } }), selected ());

	/* with the draw tool nothing is split */
	locate (sr * 3 / 2);
	editor ()->set_mouse_mode (MouseDraw, true);
	ActionManager::do_action ("Editor", "split-region");
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (2u, pl->n_regions ());
	editor ()->set_mouse_mode (MouseObject, true);
	VELMOR::Config->set_region_selection_after_split (VELMOR::NoSelectionAfterSplit);
}

/* Each operation on the views of one region is one selection step under
 * its name; removing changes nothing and makes no step. */
TEST_F (EditorRegionEditsTest, SelectingARegionsViewsIsOneSelectionStep)
{
	typedef std::vector<std::pair<double, double>> Sel;
	const struct {
		VELMOR::SelectionOperation op;
		bool b_selected_first;
		bool a_selected_first;
		Sel expected;
		bool step;
	} cases[] = {
		{ VELMOR::SelectionSet, true, false, { { 1, 1 } }, true },
		{ VELMOR::SelectionAdd, true, false, { { 1, 1 }, { 3, 1 } }, true },
		{ VELMOR::SelectionToggle, true, true, { { 3, 1 } }, true },
		{ VELMOR::SelectionExtend, true, false, { { 1, 1 }, { 3, 1 } }, true },
		{ VELMOR::SelectionRemove, true, true, { { 1, 1 }, { 3, 1 } }, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE ((int) c.op);
		SetUp ();
		std::vector<std::shared_ptr<VELMOR::Region>> first;
		if (c.a_selected_first) {
			first.push_back (a);
		}
		if (c.b_selected_first) {
			first.push_back (b);
		}
		select (first);
		editor ()->begin_selection_op_history ();
		const size_t steps = editor ()->selection_history_size ();
		editor ()->set_selected_regionview_from_region_list (a, c.op);
		EXPECT_EQ (c.expected, selected ());
		EXPECT_EQ (steps + (c.step ? 1 : 0), editor ()->selection_history_size ());
	}
}

/* Turning the session's "show-region-fades" off takes the fade curves off
 * the audio rows at once, and on brings them back. */
TEST_F (EditorRegionEditsTest, FadesFollowTheShowRegionFadesOption)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	ASSERT_TRUE (ar);
	ar->set_fade_in_active (true);
	ar->set_fade_in_length (sr / 2);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (arv);
	auto curve_shown = [arv] { return arv->start_xfade_curve_item () && arv->start_xfade_curve_item ()->visible (); };
	ASSERT_TRUE (program_fixture::wait_for (curve_shown, 5000));
	session->config.set_show_region_fades (false);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !curve_shown (); }, 5000));
	session->config.set_show_region_fades (true);
	EXPECT_TRUE (program_fixture::wait_for (curve_shown, 5000));
}

/* A longer name after a shorter one gets all the room it needs: its last
 * letter is not cut off. */
TEST_F (EditorRegionEditsTest, RenamedRegionShowsItsWholeName)
{
	/* a second is 300 pixels: room for every name */
	editor ()->temporal_zoom (sr / 300);
	RegionView* rv = view_of (b);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (program_fixture::wait_for ([rv] { return rv->width () > 250; }, 5000));
	VelmorCanvas::Text* name = rv->get_name_text_item ();
	ASSERT_TRUE (name);
	for (std::string const& n : { std::string ("brav"), std::string ("bravo"), std::string ("bravo and then some") }) {
		SCOPED_TRACE (n);
		b->set_name (n);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return rv->name_text_value ().find (n) != std::string::npos; }, 5000));
		/* the whole name measured by itself, in the same font */
		VelmorCanvas::Text whole (name->canvas ());
		whole.set_font_description (name->font_description ());
		whole.set (rv->name_text_value ());
		EXPECT_TRUE (name->visible ());
		EXPECT_GE (name->clamped_width (), whole.text_width ());
		EXPECT_GE (name->text_width (), whole.text_width ());
	}
}

