/* The editor's operations on regions, on a session of the dummy backend:
 * each one's effect on the engine's regions and markers, the single undo
 * step it leaves under its name, and undo and redo bringing back exactly
 * the layout before and after. */

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include <glibmm/miscutils.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/spinbutton.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"
#include "velmor/session/undo_step_observer.h"

#include "temporal/tempo_map.h"

#include "widgets/dialogs.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "shared_widgets/audio_clock.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/regions/region_view.h"
#include "editing/dialogs/rhythm_ferret.h"
#include "editing/dialogs/region_layering_order_editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../../common/wav_bytes.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* what the saved playlist says of each region, in time order */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, long, bool, bool, bool, bool, bool, samplepos_t> RegionState;

std::vector<RegionState>
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	std::vector<RegionState> v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
		v.emplace_back (r->position_sample (), r->length_samples (), r->start_sample (), ar ? lrint (ar->scale_amplitude () * 1e6) : 0L, r->muted (),
		                r->locked (), r->opaque (), ar && ar->fade_in_active (), ar && ar->fade_out_active (),
		                r->sync_marked () ? r->sync_position ().samples () : -1);
	}
	std::sort (v.begin (), v.end ());
	return v;
}

std::vector<samplepos_t>
marks ()
{
	std::vector<samplepos_t> v;
	for (VELMOR::Location* l : session->locations ()->list ()) {
		if (l->is_mark ()) {
			v.push_back (l->start ().samples ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

class EditorRegionOpsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-regionops", "praxel-regionops-test", tmpdir, app, session));
		/* one track whose imported region is the material of every case */
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Ops", session->sample_rate ()));
	}
	static void TearDownTestSuite ()
	{
		other_material.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	/* the region imported onto "Other", kept for the whole suite */
	static std::shared_ptr<VELMOR::Region> other_material;

	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		ASSERT_NO_FATAL_FAILURE (take_row ("Ops"));
		/* the small session: A 1 s long at 1 s, B 1 s long at 3 s taken
		 * from half a second into the file, a mark at 3.5 s */
		pl->clear ();
		a = cut (0, sr, sr);
		b = cut (sr / 2, sr, 3 * sr);
		editor_test::remove_locations (*session, [] (VELMOR::Location const& l) { return l.is_mark (); });
		session->locations ()->add (new VELMOR::Location (*session, timepos_t (3 * sr + sr / 2), timepos_t (3 * sr + sr / 2), "m", VELMOR::Location::IsMark));
		ASSERT_TRUE (shows_views (2));
	}

	/* a second track "Other" holding one 2 s region at 3 s: imported the
	 * first time, given a fresh copy of that region again when an earlier
	 * case left it empty */
	void other_row_with_one_region ()
	{
		std::shared_ptr<VELMOR::Region>& material = other_material;
		if (!row_of ("Other")) {
			const std::string path = Glib::build_filename (tmpdir, "Other.wav");
			ASSERT_TRUE (editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.25, 0.25));
			editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t (3 * sr));
			ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Other") && row_of ("Other")->playlist ()->n_regions () == 1; }, 5000));
			material = row_of ("Other")->playlist ()->region_list ().front ();
		}
		RouteTimeAxisView* other = row_of ("Other");
		ASSERT_TRUE (material);
		if (other->playlist ()->n_regions () == 0) {
			other->playlist ()->add_region (VELMOR::RegionFactory::create (material, true), timepos_t (3 * sr));
		}
		ASSERT_EQ (1u, other->playlist ()->n_regions ());
		ASSERT_TRUE (program_fixture::wait_for ([other] { return other->view ()->find_view (other->playlist ()->region_list ().front ()); }, 5000));
	}

	/* the track selection comes back from the session's selection */
	void select_row ()
	{
		editor ()->get_selection ().set (rtv);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
	}
};

std::shared_ptr<VELMOR::Region> EditorRegionOpsTest::other_material;

/* one (position, length, start-in-file) per region, in seconds */
struct Piece {
	double pos, len, start;
};

/* the first widget of type T inside `w` */
template <typename T>
T*
find_child (Gtk::Widget& w)
{
	if (T* t = dynamic_cast<T*> (&w)) {
		return t;
	}
	if (Gtk::Container* box = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : box->get_children ()) {
			if (T* t = find_child<T> (*k)) {
				return t;
			}
		}
	}
	return nullptr;
}

/* the crop of the edit range between s and e, as its command makes it */
void
crop (Editor& e, timepos_t const& s, timepos_t const& end)
{
	session->begin_reversible_command ("Crop Regions to Edit Range");
	e.crop_region_to (s, end);
	session->commit_reversible_command ();
}

struct OpCase {
	const char* name; /* the undo step's name */
	std::function<void (EditorRegionOpsTest&)> setup;
	std::function<void (Editor&, samplecnt_t sr)> run;
	std::vector<Piece> expected;
};

} // namespace

TEST_F (EditorRegionOpsTest, EachOperationIsOneUndoStepRestoredExactly)
{
	auto sel_a = [] (EditorRegionOpsTest& t) { t.select ({ t.a }); };
	auto sel_ab = [] (EditorRegionOpsTest& t) { t.select ({ t.a, t.b }); };
	auto sel_track = [] (EditorRegionOpsTest& t) { t.select_row (); };
	const double nudge = Editor::nudge_seconds;
	const OpCase cases[] = {
		{ "split", sel_a, [] (Editor& e, samplecnt_t sr) { e.split_regions_at (timepos_t (sr * 3 / 2), e.get_selection ().regions.regionlist ()); },
		  { { 1, 0.5, 0 }, { 1.5, 0.5, 0.5 }, { 3, 1, 0.5 } } },
		{ "separate", sel_track,
		  [] (Editor& e, samplecnt_t sr) {
			  e.get_selection ().set (timepos_t (sr * 5 / 4), timepos_t (sr * 7 / 2));
			  e.split_region ();
		  },
		  { { 1, 0.25, 0 }, { 1.25, 0.75, 0.25 }, { 3, 0.5, 0.5 }, { 3.5, 0.5, 1 } } },
		{ "trim front", sel_a, [] (Editor& e, samplecnt_t sr) { e.trim_region (true, timepos_t (sr * 5 / 4)); },
		  { { 1.25, 0.75, 0.25 }, { 3, 1, 0.5 } } },
		{ "trim back", sel_a, [] (Editor& e, samplecnt_t sr) { e.trim_region (false, timepos_t (sr * 3 / 2)); },
		  { { 1, 0.5, 0 }, { 3, 1, 0.5 } } },
		/* with no region selected, the region at the edit point on the selected track */
		{ "trim back", sel_track, [] (Editor& e, samplecnt_t sr) { e.trim_region (false, timepos_t (sr * 7 / 2)); },
		  { { 1, 1, 0 }, { 3, 0.5, 0.5 } } },
		/* in ripple mode what follows closes up */
		{ "trim front",
		  [] (EditorRegionOpsTest& t) {
			  VELMOR::Config->set_edit_mode (VELMOR::Ripple);
			  t.select ({ t.a });
		  },
		  [] (Editor& e, samplecnt_t sr) { e.trim_region (true, timepos_t (sr * 5 / 4)); },
		  { { 1, 0.75, 0.25 }, { 2.75, 1, 0.5 } } },
		{ "trim back",
		  [] (EditorRegionOpsTest& t) {
			  VELMOR::Config->set_edit_mode (VELMOR::Ripple);
			  t.select ({ t.a });
		  },
		  [] (Editor& e, samplecnt_t sr) { e.trim_region (false, timepos_t (sr * 3 / 2)); },
		  { { 1, 0.5, 0 }, { 2.5, 1, 0.5 } } },
		{ "trim to region", sel_a, [] (Editor& e, samplecnt_t) { e.trim_region_to_next_region_start (); },
		  { { 1, 2, 0 }, { 3, 1, 0.5 } } },
		/* backwards: to the end of the region before, not the one after */
		{ "trim to region",
		  [] (EditorRegionOpsTest& t) {
			  t.a->set_position (timepos_t (t.sr * 7 / 4));
			  t.select ({ t.b });
		  },
		  [] (Editor& e, samplecnt_t) { e.trim_region_to_previous_region_end (); },
		  { { 1.75, 1, 0 }, { 2.75, 1.25, 0.25 } } },
		{ "sequence regions", sel_ab, [] (Editor& e, samplecnt_t) { e.sequence_regions (); }, { { 1, 1, 0 }, { 2, 1, 0.5 } } },
		/* a locked region stays and is left out of the chain */
		{ "sequence regions",
		  [] (EditorRegionOpsTest& t) {
			  t.b->set_position (timepos_t (t.sr / 2));
			  t.cut (0, t.sr, 6 * t.sr);
			  t.a->set_locked (true);
			  std::vector<std::shared_ptr<VELMOR::Region>> all;
			  for (auto const& r : t.pl->region_list ()) {
				  all.push_back (r);
			  }
			  ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.rtv->view ()->region_views ().size () == 3; }, 5000));
			  t.select (all);
		  },
		  [] (Editor& e, samplecnt_t) { e.sequence_regions (); }, { { 0.5, 1, 0.5 }, { 1, 1, 0 }, { 1.5, 1, 0 } } },
		{ "nudge regions forward", sel_ab, [] (Editor& e, samplecnt_t) { e.nudge_forward (false, false); },
		  { { 1 + nudge, 1, 0 }, { 3 + nudge, 1, 0.5 } } },
		{ "nudge regions backward", sel_ab, [] (Editor& e, samplecnt_t sr) { e.nudge_regions (false, timecnt_t (2 * sr)); },
		  { { 0, 1, 0 }, { 1, 1, 0.5 } } },
		{ "duplicate region", sel_ab, [] (Editor& e, samplecnt_t) { e.duplicate_regions (1); },
		  { { 1, 1, 0 }, { 3, 1, 0.5 }, { 4, 1, 0 }, { 6, 1, 0.5 } } },
		{ "duplicate region", sel_a, [] (Editor& e, samplecnt_t) { e.duplicate_regions (2); },
		  { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 3, 1, 0.5 } } },
		{ "duplicate range selection", sel_track,
		  [] (Editor& e, samplecnt_t sr) {
			  e.get_selection ().set (timepos_t (sr * 3 / 2), timepos_t (2 * sr));
			  ASSERT_TRUE (ActionManager::do_action ("Editor", "duplicate"));
			  /* the selection moved after the copy */
			  EXPECT_EQ (2 * sr, e.get_selection ().time.start_time ().samples ());
		  },
		  { { 1, 1, 0 }, { 2, 0.5, 0.5 }, { 3, 1, 0.5 } } },
		{ "Crop Regions to Edit Range", sel_ab,
		  [] (Editor& e, samplecnt_t sr) {
			  /* the edit range is the range tool's time selection */
			  e.set_mouse_mode (MouseRange, true);
			  e.get_selection ().set (timepos_t (sr * 3 / 2), timepos_t (sr * 13 / 4));
			  e.crop_region_to_selection ();
			  e.set_mouse_mode (MouseObject, true);
		  },
		  { { 1.5, 0.5, 0.5 }, { 3, 0.25, 0.5 } } },
		{ "align selection", sel_ab, [] (Editor& e, samplecnt_t sr) { e.align_regions (VELMOR::Start, timepos_t (5 * sr)); },
		  { { 5, 1, 0 }, { 5, 1, 0.5 } } },
		{ "align selection", sel_a, [] (Editor& e, samplecnt_t sr) { e.align_regions (VELMOR::End, timepos_t (5 * sr)); },
		  { { 3, 1, 0.5 }, { 4, 1, 0 } } },
		{ "insert time", sel_track,
		  [] (Editor& e, samplecnt_t sr) { e.insert_time (timepos_t (2 * sr), timecnt_t (sr), IntersectedStay, false, true, false, false); },
		  { { 1, 1, 0 }, { 4, 1, 0.5 } } },
		{ "insert time", sel_track,
		  [] (Editor& e, samplecnt_t sr) { e.insert_time (timepos_t (sr * 3 / 2), timecnt_t (sr), IntersectedSplit, false, true, false, false); },
		  { { 1, 0.5, 0 }, { 2.5, 0.5, 0.5 }, { 4, 1, 0.5 } } },
		{ "remove time", sel_track, [] (Editor& e, samplecnt_t sr) { e.remove_time (timepos_t (sr * 3 / 2), timecnt_t (sr), true, false); },
		  { { 1, 0.5, 0 }, { 2, 1, 0.5 } } },
		/* crop: only the regions across the range's ends, on every track when none is selected */
		{ "Crop Regions to Edit Range",
		  [] (EditorRegionOpsTest& t) {
			  t.cut (0, t.sr / 4, 2 * t.sr);
			  ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.rtv->view ()->region_views ().size () == 3; }, 5000));
			  t.select ({ t.a });
		  },
		  [] (Editor& e, samplecnt_t sr) { crop (e, timepos_t (sr * 5 / 4), timepos_t (sr * 7 / 2)); },
		  { { 1.25, 0.75, 0.25 }, { 2, 0.25, 0 }, { 3, 0.5, 0.5 } } },
		/* one range covering a whole region and cutting into none leaves it */
		{ "Crop Regions to Edit Range", sel_a, [] (Editor& e, samplecnt_t sr) { crop (e, timepos_t (sr / 2), timepos_t (sr * 13 / 4)); },
		  { { 1, 1, 0 }, { 3, 0.25, 0.5 } } },
		/* copies back to back up to the session end, the last one cut there */
		{ "fill region",
		  [] (EditorRegionOpsTest& t) {
			  session->set_session_extents (timepos_t (0), timepos_t (t.sr * 11 / 2));
			  t.select ({ t.a });
		  },
		  [] (Editor& e, samplecnt_t) { e.region_fill_track (); },
		  { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 3, 1, 0.5 }, { 4, 1, 0 }, { 5, 0.5, 0 } } },
		/* the later region starts 30 ms earlier, the earlier one ends 5 ms into it */
		{ "close region gaps", sel_ab,
		  [] (Editor& e, samplecnt_t sr) { e.close_region_gaps (e.get_selection ().regions, timecnt_t (sr * 5 / 1000), timecnt_t (sr * 30 / 1000)); },
		  { { 1, 1.975, 0 }, { 2.97, 1.03, 0.47 } } },
		/* C over the second half of B: what of B lies under C goes */
		{ "separate region under",
		  [] (EditorRegionOpsTest& t) {
			  std::shared_ptr<VELMOR::Region> c = t.cut (0, t.sr, t.sr * 7 / 2);
			  ASSERT_TRUE (program_fixture::wait_for ([&t] { return t.rtv->view ()->region_views ().size () == 3; }, 5000));
			  t.select ({ c });
		  },
		  [] (Editor& e, samplecnt_t) { e.separate_under_selected_regions (); }, { { 1, 1, 0 }, { 3, 0.5, 0.5 }, { 3.5, 1, 0 } } },
		/* the count asked for, fractions included */
		{ "duplicate region", sel_a,
		  [] (Editor& e, samplecnt_t) {
			  std::vector<std::string> asked;
			  e.dialog_answer = [&asked] (Gtk::Dialog& d) {
				  asked.push_back (d.get_title ());
				  Gtk::SpinButton* spin = find_child<Gtk::SpinButton> (d);
				  EXPECT_TRUE (spin);
				  if (spin) {
					  EXPECT_EQ (1.0, spin->get_value ());
					  spin->set_text ("2.5");
				  }
				  return int (Gtk::RESPONSE_ACCEPT);
			  };
			  ASSERT_TRUE (ActionManager::do_action ("Region", "multi-duplicate-region"));
			  e.dialog_answer = nullptr;
			  EXPECT_EQ (std::vector<std::string> (1, "Duplicate"), asked);
		  },
		  { { 1, 1, 0 }, { 2, 1, 0 }, { 3, 1, 0 }, { 3, 1, 0.5 }, { 4, 0.5, 0 } } },
		/* positions to the nearest bar line (bars of 2 s) */
		{ "snap regions to grid",
		  [] (EditorRegionOpsTest& t) {
			  editor ()->set_grid_type (GridTypeBar);
			  t.a->set_position (timepos_t (t.sr * 6 / 5));
			  t.b->set_position (timepos_t (t.sr * 17 / 5));
			  t.select ({ t.a, t.b });
		  },
		  [] (Editor& e, samplecnt_t) { e.snap_regions_to_grid (); }, { { 2, 1, 0 }, { 4, 1, 0.5 } } },
	};
	const Editing::GridType grid = editor ()->grid_type ();
	for (OpCase const& c : cases) {
		SCOPED_TRACE (c.name);
		SetUp ();
		c.setup (*this);
		const std::vector<RegionState> before = layout (pl);
		const std::vector<samplepos_t> marks_before = marks ();
		const uint32_t depth = session->undo_depth ();
		c.run (*editor (), sr);
		ASSERT_EQ (depth + 1, session->undo_depth ()) << c.name;
		EXPECT_EQ (c.name, session->next_undo ());
		const std::vector<RegionState> after = layout (pl);
		const std::vector<samplepos_t> marks_after = marks ();
		ASSERT_EQ (c.expected.size (), after.size ()) << c.name;
		for (size_t i = 0; i < after.size (); ++i) {
			EXPECT_EQ (llrint (c.expected[i].pos * sr), std::get<0> (after[i])) << c.name << " region " << i;
			EXPECT_EQ (llrint (c.expected[i].len * sr), std::get<1> (after[i])) << c.name << " region " << i;
			EXPECT_EQ (llrint (c.expected[i].start * sr), std::get<2> (after[i])) << c.name << " region " << i;
		}
		session->undo (1);
		EXPECT_EQ (before, layout (pl)) << c.name;
		EXPECT_EQ (marks_before, marks ()) << c.name;
		session->redo (1);
		EXPECT_EQ (after, layout (pl)) << c.name;
		EXPECT_EQ (marks_after, marks ()) << c.name;
		session->undo (1);
		EXPECT_EQ (before, layout (pl)) << c.name;
	}
	editor ()->set_grid_type (grid);
}

TEST_F (EditorRegionOpsTest, CropWithoutAnEditRangeDoesNothing)
{
	/* a loop range, and a time selection made in object mode: neither is an
	 * edit range, so nothing is cropped and no step is left */
	session->locations ()->add (new VELMOR::Location (*session, timepos_t (sr * 3 / 2), timepos_t (sr * 7 / 2), "Loop", VELMOR::Location::IsAutoLoop));
	const struct {
		Editing::MouseMode mode;
		bool with_time;
	} cases[] = { { MouseObject, true }, { MouseObject, false }, { MouseRange, false } };
	for (auto const& c : cases) {
		SCOPED_TRACE (c.mode);
		editor ()->set_mouse_mode (c.mode, true);
		select ({ a, b });
		if (c.with_time) {
			editor ()->get_selection ().set (timepos_t (sr * 3 / 2), timepos_t (sr * 13 / 4));
		}
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", "crop"));
		EXPECT_EQ (before, layout (pl));
		EXPECT_EQ (depth, session->undo_depth ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
	if (VELMOR::Location* loop = session->locations ()->auto_loop_location ()) {
		session->locations ()->remove (loop);
	}
}

TEST_F (EditorRegionOpsTest, MarkersFollowInsertedAndRemovedTime)
{
	select_row ();
	ASSERT_TRUE (editor ()->insert_time (timepos_t (2 * sr), timecnt_t (sr), IntersectedStay, false, true, false, false));
	EXPECT_EQ (std::vector<samplepos_t> { 4 * sr + sr / 2 }, marks ());
	session->undo (1);
	EXPECT_EQ (std::vector<samplepos_t> { 3 * sr + sr / 2 }, marks ());
	/* a mark inside the removed span goes with it */
	ASSERT_TRUE (editor ()->remove_time (timepos_t (3 * sr), timecnt_t (sr), true, false));
	EXPECT_EQ (std::vector<samplepos_t> {}, marks ());
	session->undo (1);
	EXPECT_TRUE (editor ()->get_selection ().selected (rtv));
	/* without markers asked for, they stay */
	ASSERT_TRUE (editor ()->remove_time (timepos_t (0), timecnt_t (sr / 2), false, false));
	EXPECT_EQ (std::vector<samplepos_t> { 3 * sr + sr / 2 }, marks ());
	session->undo (1);
	/* Lock mode refuses */
	VELMOR::Config->set_edit_mode (VELMOR::Lock);
	const uint32_t depth = session->undo_depth ();
	EXPECT_FALSE (editor ()->insert_time (timepos_t (2 * sr), timecnt_t (sr), IntersectedStay, false, true, false, false));
	EXPECT_EQ (depth, session->undo_depth ());
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
}

TEST_F (EditorRegionOpsTest, GainFlagsAndFadesAreOneStepEach)
{
	select ({ a, b });
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	ASSERT_TRUE (ar);
	struct Step {
		const char* name;
		std::function<void ()> run;
		std::function<bool ()> holds;
	};
	const Step steps[] = {
		{ "adjust region gain", [] { editor ()->adjust_region_gain (true); },
		  [ar] { return std::fabs (20 * std::log10 (ar->scale_amplitude ()) - 1.0) < 1e-4; } },
		{ "adjust region gain", [] { editor ()->adjust_region_gain (false); },
		  [ar] { return std::fabs (20 * std::log10 (ar->scale_amplitude ()) + 1.0) < 1e-4; } },
		{ "change region mute", [] { editor ()->toggle_region_flag (Editor::RegionMute); }, [this] { return a->muted () && b->muted (); } },
		{ "toggle region lock", [] { editor ()->toggle_region_lock (); }, [this] { return a->locked () && b->locked (); } },
		{ "change region opacity", [] { editor ()->toggle_opaque_region (); }, [this] { return !a->opaque (); } },
		{ "region lock", [] { editor ()->region_lock (); }, [this] { return a->locked () && b->locked (); } },
		{ "set sync point", [this] { editor ()->set_sync_point (timepos_t (sr * 3 / 2), editor ()->get_selection ().regions); },
		  [this] { return a->sync_marked () && a->sync_position ().samples () == sr * 3 / 2 && !b->sync_marked (); } },
		{ "toggle fade active", [] { editor ()->toggle_region_fades (1); }, [ar] { return !ar->fade_in_active () && ar->fade_out_active (); } },
		{ "toggle fade active", [] { editor ()->toggle_region_fades (0); }, [ar] { return !ar->fade_in_active () && !ar->fade_out_active (); } },
	};
	for (Step const& s : steps) {
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		s.run ();
		EXPECT_TRUE (s.holds ()) << s.name;
		ASSERT_EQ (depth + 1, session->undo_depth ()) << s.name;
		EXPECT_EQ (s.name, session->next_undo ());
		const std::vector<RegionState> after = layout (pl);
		session->undo (1);
		EXPECT_EQ (before, layout (pl)) << s.name;
		session->redo (1);
		EXPECT_EQ (after, layout (pl)) << s.name;
		session->undo (1);
	}

	/* inverted polarity stays inverted by a gain step */
	ar->set_scale_amplitude (-0.5f);
	editor ()->adjust_region_gain (true);
	EXPECT_LT (ar->scale_amplitude (), 0);
	EXPECT_NEAR (20 * std::log10 (0.5) + 1.0, 20 * std::log10 (-ar->scale_amplitude ()), 1e-4);
	ar->set_scale_amplitude (1.0f);

	/* normalising by peak: the sine of peak 0.25 reaches -1 dBFS */
	ASSERT_TRUE (editor ()->normalize_regions (-1.0, false));
	EXPECT_EQ ("normalize", session->next_undo ());
	const double peak = ar->maximum_amplitude () * ar->scale_amplitude ();
	EXPECT_NEAR (-1.0, 20 * std::log10 (peak), 0.05);
	session->undo (1);
	EXPECT_EQ (1.0, ar->scale_amplitude ());
}

TEST_F (EditorRegionOpsTest, NothingToChangeLeavesNoUndoStep)
{
	const uint32_t depth = session->undo_depth ();
	/* nothing selected */
	editor ()->adjust_region_gain (true);
	editor ()->toggle_region_flag (Editor::RegionMute);
	editor ()->duplicate_regions (1);
	EXPECT_FALSE (editor ()->nudge_regions (true, timecnt_t (sr)));
	/* a trim or split point outside the selected region */
	select ({ a });
	editor ()->trim_region (true, timepos_t (5 * sr));
	editor ()->split_regions_at (timepos_t (5 * sr), editor ()->get_selection ().regions.regionlist ());
	/* a crop range the region already fits in */
	crop (*editor (), timepos_t (0), timepos_t (10 * sr));
	/* a gain already at unity */
	editor ()->reset_region_gain ();
	/* insert time after everything, markers left alone, and a zero length */
	select_row ();
	EXPECT_FALSE (editor ()->insert_time (timepos_t (20 * sr), timecnt_t (sr), IntersectedStay, false, false, false, false));
	EXPECT_FALSE (editor ()->remove_time (timepos_t (sr), timecnt_t (), true, false));
	EXPECT_EQ (depth, session->undo_depth ());
	/* nothing under the region to cut away, regions already on the grid,
	 * a selection that reaches the session end */
	const Editing::GridType grid = editor ()->grid_type ();
	editor ()->set_grid_type (GridTypeBar);
	select ({ a, b });
	a->set_position (timepos_t (2 * sr));
	b->set_position (timepos_t (4 * sr));
	editor ()->separate_under_selected_regions ();
	EXPECT_EQ (depth, session->undo_depth ()) << session->next_undo ();
	editor ()->snap_regions_to_grid ();
	EXPECT_EQ (depth, session->undo_depth ()) << session->next_undo ();
	session->set_session_extents (timepos_t (0), timepos_t (5 * sr));
	editor ()->region_fill_track ();
	editor ()->set_grid_type (grid);
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (2u, pl->n_regions ());
}

TEST_F (EditorRegionOpsTest, SelectBeforeAndAfterAndTheActions)
{
	/* from the edit point (the playhead) to the session end, or from the
	 * start to just before it */
	session->set_session_extents (timepos_t (0), timepos_t (5 * sr));
	editor ()->set_edit_point_preference (EditAtPlayhead);
	auto at = [] (samplepos_t s) {
		session->request_locate (s, false, VELMOR::MustStop, VELMOR::TRS_UI);
		return program_fixture::wait_for ([s] { return session->audible_sample () == s; }, 5000);
	};
	ASSERT_TRUE (at (2 * sr));
	editor ()->select_all_selectables_using_edit (true, false);
	ASSERT_EQ (1u, editor ()->get_selection ().regions.size ());
	EXPECT_EQ (b, editor ()->get_selection ().regions.front ()->region ());
	editor ()->select_all_selectables_using_edit (false, false);
	ASSERT_EQ (1u, editor ()->get_selection ().regions.size ());
	EXPECT_EQ (a, editor ()->get_selection ().regions.front ()->region ());
	/* a region across the position is in both */
	ASSERT_TRUE (at (sr * 3 / 2));
	editor ()->select_all_selectables_using_edit (true, false);
	EXPECT_EQ (2u, editor ()->get_selection ().regions.size ());
	editor ()->select_all_selectables_using_edit (false, false);
	ASSERT_EQ (1u, editor ()->get_selection ().regions.size ());
	EXPECT_EQ (a, editor ()->get_selection ().regions.front ()->region ());
	ASSERT_TRUE (at (0));

	/* the actions are there under their names, and act on the selection */
	for (const char* name : { "split-region", "duplicate", "crop", "editor-crop", "select-all-after-edit-cursor", "select-all-before-edit-cursor",
	                          "select-all-objects" }) {
		EXPECT_TRUE (ActionManager::get_action ("Editor", name, false)) << name;
	}
	for (const char* name : { "trim-front", "trim-back", "nudge-forward", "nudge-backward", "alternate-nudge-forward", "alternate-nudge-backward",
	                          "duplicate-region", "normalize-region", "boost-region-gain", "cut-region-gain", "reset-region-gain",
	                          "toggle-region-mute", "toggle-region-lock", "toggle-opaque-region", "toggle-region-fade-in",
	                          "toggle-region-fade-out", "toggle-region-fades", "align-regions-start", "align-regions-end",
	                          "align-regions-sync" }) {
		EXPECT_TRUE (ActionManager::get_action ("Region", name, false)) << name;
	}
	select ({ a });
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (ActionManager::do_action ("Region", "boost-region-gain"));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "toggle-region-mute"));
	EXPECT_TRUE (a->muted ());
	EXPECT_FALSE (b->muted ());
	session->undo (2);
	EXPECT_FALSE (a->muted ());
}

TEST_F (EditorRegionOpsTest, RepeatedPastesLineUpAndRippleMakesRoom)
{
	/* A copied into the cut buffer through the range 1 to 2 s */
	select_row ();
	editor ()->get_selection ().set (timepos_t (sr), timepos_t (2 * sr));
	editor ()->copy ();
	ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());
	select_row ();
	struct PasteCase {
		double at;
		bool ripple;
		std::vector<Piece> expected; /* every region after the paste */
	};
	const PasteCase cases[] = {
		{ 5, false, { { 1, 1, 0 }, { 3, 1, 0.5 }, { 5, 1, 0 } } },
		/* the same position again: one buffer length later each time */
		{ 5, false, { { 1, 1, 0 }, { 3, 1, 0.5 }, { 5, 1, 0 }, { 6, 1, 0 } } },
		{ 5, false, { { 1, 1, 0 }, { 3, 1, 0.5 }, { 5, 1, 0 }, { 6, 1, 0 }, { 7, 1, 0 } } },
		/* a new position starts a new series; in ripple mode B moves over */
		{ 2.5, true, { { 1, 1, 0 }, { 2.5, 1, 0 }, { 4, 1, 0.5 }, { 6, 1, 0 }, { 7, 1, 0 }, { 8, 1, 0 } } },
	};
	std::vector<std::vector<RegionState>> layouts (1, layout (pl));
	for (PasteCase const& c : cases) {
		VELMOR::Config->set_edit_mode (c.ripple ? VELMOR::Ripple : VELMOR::Slide);
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (editor ()->paste_internal (timepos_t ((samplepos_t) llrint (c.at * sr)), 1)) << c.at;
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("paste", session->next_undo ());
		const std::vector<RegionState> after = layout (pl);
		ASSERT_EQ (c.expected.size (), after.size ()) << c.at;
		for (size_t i = 0; i < after.size (); ++i) {
			EXPECT_EQ (llrint (c.expected[i].pos * sr), std::get<0> (after[i])) << c.at << " region " << i;
			EXPECT_EQ (llrint (c.expected[i].len * sr), std::get<1> (after[i])) << c.at << " region " << i;
		}
		layouts.push_back (after);
	}
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	/* each paste undoes to the layout before it, and redoes to its own */
	for (size_t i = layouts.size () - 1; i > 0; --i) {
		session->undo (1);
		EXPECT_EQ (layouts[i - 1], layout (pl)) << i;
	}
	for (size_t i = 1; i < layouts.size (); ++i) {
		session->redo (1);
		EXPECT_EQ (layouts[i], layout (pl)) << i;
	}
	/* the editor's undo starts a new series: the next paste lands at its position */
	editor ()->undo (1);
	EXPECT_EQ (0u, editor ()->paste_count ());
	ASSERT_TRUE (editor ()->paste_internal (timepos_t ((samplepos_t) llrint (2.5 * sr)), 1));
	EXPECT_TRUE (pl->top_region_at (timepos_t ((samplepos_t) llrint (2.5 * sr))));
	EXPECT_EQ (layouts[layouts.size () - 2].size () + 1, layout (pl).size ());
	session->undo (1);

	/* duplicating in ripple mode pushes what follows by the copies' span */
	SetUp ();
	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	select ({ a });
	editor ()->duplicate_regions (2);
	const std::vector<RegionState> after = layout (pl);
	ASSERT_EQ (4u, after.size ());
	EXPECT_EQ (sr, std::get<0> (after[0]));
	EXPECT_EQ (2 * sr, std::get<0> (after[1]));
	EXPECT_EQ (3 * sr, std::get<0> (after[2]));
	EXPECT_EQ (5 * sr, std::get<0> (after[3])); /* B, from 3 s */
	EXPECT_EQ (sr / 2, std::get<2> (after[3]));
	session->undo (1);
	EXPECT_EQ (3 * sr, b->position_sample ());
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
}

TEST_F (EditorRegionOpsTest, EditorKeysReachTheOperations)
{
	Zedor2ezu::Bindings* keys = Zedor2ezu::Bindings::get_bindings ("Editor");
	ASSERT_TRUE (keys);
	/* "s" splits the selected region at the edit point */
	editor ()->set_edit_point_preference (EditAtPlayhead);
	session->request_locate (sr * 3 / 2, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->audible_sample () == sr * 3 / 2; }, 5000));
	select ({ a });
	Zedor2ezu::KeyboardKey key;
	ASSERT_TRUE (Zedor2ezu::KeyboardKey::make_key ("s", key));
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (keys->activate (key, Zedor2ezu::Bindings::Press));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("split", session->next_undo ());
	EXPECT_EQ (3u, pl->n_regions ());
	EXPECT_TRUE (pl->top_region_at (timepos_t (sr * 3 / 2))->position_sample () == sr * 3 / 2);
	session->undo (1);
	EXPECT_EQ (2u, pl->n_regions ());
	/* "j" trims the start to it, one undo step */
	select ({ a });
	ASSERT_TRUE (Zedor2ezu::KeyboardKey::make_key ("j", key));
	ASSERT_TRUE (keys->activate (key, Zedor2ezu::Bindings::Press));
	EXPECT_EQ (sr * 3 / 2, a->position_sample ());
	EXPECT_EQ (sr / 2, a->length_samples ());
	EXPECT_EQ ("trim front", session->next_undo ());
	session->undo (1);
	EXPECT_EQ (sr, a->position_sample ());
	EXPECT_EQ (sr, a->length_samples ());
	EXPECT_EQ (depth, session->undo_depth ());
	editor ()->set_edit_point_preference (EditAtMouse);
}

/* Cutting selected regions fills the cut buffer and remembers their row: with
 * no row selected the paste goes back onto it. One undo step each, and undo
 * brings back the layout before. */
TEST_F (EditorRegionOpsTest, CutRegionsPasteBackOntoTheirRow)
{
	const std::vector<RegionState> start = layout (pl);
	select ({ a });
	const uint32_t depth = session->undo_depth ();
	editor ()->cut ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("cut objects", session->next_undo ());
	EXPECT_EQ (1u, pl->n_regions ());
	ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());
	EXPECT_EQ (1u, editor ()->get_cut_buffer ().playlists.front ()->n_regions ());
	EXPECT_EQ (rtv, editor ()->last_cut_copy_source_track ());

	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	editor ()->set_edit_point_preference (EditAtPlayhead);
	ASSERT_TRUE (editor ()->paste_internal (timepos_t (5 * sr), 1));
	EXPECT_EQ ("paste", session->next_undo ());
	std::shared_ptr<VELMOR::Region> pasted = pl->top_region_at (timepos_t (5 * sr + 1));
	ASSERT_TRUE (pasted);
	EXPECT_EQ (5 * sr, pasted->position_sample ());
	EXPECT_EQ (sr, pasted->length_samples ());
	EXPECT_EQ (0, pasted->start_sample ()) << "the material of A";
	session->undo (2);
	EXPECT_EQ (start, layout (pl));

	/* a copy changes nothing and leaves no undo step */
	select ({ b });
	editor ()->copy ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (start, layout (pl));
	editor ()->set_edit_point_preference (EditAtMouse);

	/* in ripple mode what follows a cut region moves up by its length */
	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return view_of (a) != nullptr; }, 5000));
	select ({ a });
	editor ()->cut ();
	EXPECT_EQ (1u, pl->n_regions ());
	EXPECT_EQ (2 * sr, b->position_sample ());
	session->undo (1);
	EXPECT_EQ (start, layout (pl));
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
}

/* A repeated paste goes the material's length on per earlier paste, on to
 * the next grid point unless already on one. */
TEST_F (EditorRegionOpsTest, RepeatedPasteOffsetsMoveOnToTheGrid)
{
	Temporal::TempoMap::SharedPtr tmap (Temporal::TempoMap::use ());
	ASSERT_EQ (120.0, tmap->tempo_at (timepos_t ()).note_types_per_minute ());
	ASSERT_EQ (4, tmap->meter_at (timepos_t ()).divisions_per_bar ());
	const Editing::SnapMode snap = editor ()->snap_mode ();
	const Editing::GridType grid = editor ()->grid_type ();
	editor ()->set_grid_type (GridTypeBar);
	struct Case {
		unsigned count;
		bool snapping;
		double offset; /* seconds after the paste position, 5 s; bars are 2 s */
	};
	const Case cases[] = {
		{ 0, true, 0 },    /* the first paste of a series lands where asked */
		{ 1, true, 1 },    /* 6 s is a bar line */
		{ 2, true, 3 },    /* 7 s moves on to the bar at 8 s */
		{ 3, true, 3 },    /* 8 s is one already */
		{ 2, false, 2 },   /* without snapping: two lengths */
	};
	for (Case const& c : cases) {
		editor ()->set_snap_mode (c.snapping ? SnapNormal : SnapOff);
		const timecnt_t off = editor ()->get_paste_offset (timepos_t (5 * sr), c.count, timecnt_t (sr));
		EXPECT_EQ (llrint (c.offset * sr), off.samples ()) << c.count << (c.snapping ? " snapping" : "");
	}
	editor ()->set_snap_mode (snap);
	editor ()->set_grid_type (grid);
}

/* Regions split by one edit share new groups; a later edit of regions of
 * the same old group gives them groups of their own. */
TEST_F (EditorRegionOpsTest, EachSplitGroupsItsOwnPieces)
{
	a->set_region_group ((uint64_t) (77 << 4));
	b->set_region_group ((uint64_t) (77 << 4));
	editor ()->split_regions_at (timepos_t (sr * 3 / 2), { a });
	editor ()->split_regions_at (timepos_t (sr * 7 / 2), { b });
	std::shared_ptr<VELMOR::Region> left_a = pl->top_region_at (timepos_t (sr + 1));
	std::shared_ptr<VELMOR::Region> left_b = pl->top_region_at (timepos_t (3 * sr + 1));
	ASSERT_TRUE (left_a && left_b);
	EXPECT_EQ (sr * 3 / 2 - sr, left_a->length_samples ());
	EXPECT_NE (0u, left_a->region_group ());
	EXPECT_NE (left_a->region_group (), left_b->region_group ()) << "two edits, two groups";
	session->undo (2);
	EXPECT_EQ (2u, pl->n_regions ());
}

/* A nudge of one beat moves each region by a beat where it lies: A at 1 s
 * under 120 bpm by half a second, B at 3 s under 60 bpm (from 2 s) by one;
 * the step past the distance adds one sample to each. */
TEST_F (EditorRegionOpsTest, NudgeInBeatsMeasuresTheDistanceAtEachRegion)
{
	AudioClock& clock = editor ()->nudge_clock ();
	const AudioClock::Mode mode_was = clock.mode ();
	const timecnt_t distance_was = clock.current_duration ();
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		m->set_tempo (Tempo (60, 4), timepos_t (2 * sr));
		TempoMap::update (m);
	}
	clock.set_mode (AudioClock::BBT);
	clock.set_duration (timecnt_t (sr / 2), true); /* one beat from the start */
	struct Case {
		bool forward, next;
		samplepos_t a, b; /* where they go */
	};
	const Case cases[] = {
		{ true, false, sr + sr / 2, 4 * sr },
		{ false, false, sr / 2, 2 * sr },
		{ true, true, sr + sr / 2 + 1, 4 * sr + 1 },
	};
	for (Case const& c : cases) {
		select ({ a, b });
		if (c.forward) {
			editor ()->nudge_forward (c.next, false);
		} else {
			editor ()->nudge_backward (c.next, false);
		}
		EXPECT_EQ (c.a, a->position_sample ()) << c.forward << c.next;
		EXPECT_EQ (c.b, b->position_sample ()) << c.forward << c.next;
		EXPECT_EQ (c.forward ? "nudge regions forward" : "nudge regions backward", session->next_undo ());
		session->undo (1);
		EXPECT_EQ (sr, a->position_sample ());
		EXPECT_EQ (3 * sr, b->position_sample ());
	}
	editor_test::reset_tempo_map ();
	clock.set_mode (mode_was);
	clock.set_duration (distance_was, true);
}

/* Nudging moves the regions when any are selected, else the selected
 * markers' locations, else the playhead; markers never go before zero. */
TEST_F (EditorRegionOpsTest, NudgeMovesRegionsElseMarkersElsePlayhead)
{
	const samplecnt_t d = editor ()->region_nudge_distance ().samples ();
	ASSERT_GT (d, 0);
	/* a range 1 to 8 s, its start and end markers */
	VELMOR::Location* range = new VELMOR::Location (*session, timepos_t (sr), timepos_t (8 * sr), "r", VELMOR::Location::IsRangeMarker);
	session->locations ()->add (range);
	ASSERT_TRUE (program_fixture::wait_for ([this, range] { return editor ()->find_location_markers (range) != nullptr; }, 5000));
	struct Case {
		const char* what;
		bool start_marker;
		bool forward;
		samplepos_t start, end; /* the range after */
		const char* undo;
	};
	const Case cases[] = {
		{ "start earlier, past zero", true, false, 0, 8 * sr, "nudge location backward" },
		{ "start later", true, true, d, 8 * sr, "nudge location forward" },
		{ "end later", false, true, d, 8 * sr + d, "nudge location forward" },
		/* earlier by more than the range allows: the end lands at the range's length */
		{ "end earlier", false, false, d, 8 * sr, "nudge location backward" },
	};
	for (Case const& c : cases) {
		editor ()->get_selection ().clear ();
		LocationMarkers* lm = editor ()->find_location_markers (range);
		ASSERT_TRUE (lm);
		editor ()->get_selection ().markers.push_back (c.start_marker ? lm->start : lm->end);
		const uint32_t depth = session->undo_depth ();
		if (c.forward) {
			editor ()->nudge_forward (false, false);
		} else {
			editor ()->nudge_backward (false, false);
		}
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		EXPECT_EQ (c.undo, session->next_undo ()) << c.what;
		EXPECT_EQ (c.start, range->start ().samples ()) << c.what;
		EXPECT_EQ (c.end, range->end ().samples ()) << c.what;
		EXPECT_EQ (sr, a->position_sample ()) << c.what << ": no region moves";
	}
	session->undo (4);
	EXPECT_EQ (sr, range->start ().samples ());
	EXPECT_EQ (8 * sr, range->end ().samples ());

	/* regions come first */
	select ({ a });
	editor ()->get_selection ().markers.push_back (editor ()->find_location_markers (range)->start);
	editor ()->nudge_forward (false, false);
	EXPECT_EQ ("nudge regions forward", session->next_undo ());
	EXPECT_EQ (sr + d, a->position_sample ());
	EXPECT_EQ (sr, range->start ().samples ());
	session->undo (1);
	/* by the capture offset, the distance the session holds: one step when it moves anything */
	{
		const uint32_t before = session->undo_depth ();
		editor ()->nudge_forward_capture_offset ();
		EXPECT_EQ (sr + session->capture_offset (), a->position_sample ());
		if (session->capture_offset () > 0) {
			EXPECT_EQ ("nudge forward", session->next_undo ());
			session->undo (1);
		}
		EXPECT_EQ (before, session->undo_depth ());
		EXPECT_EQ (sr, a->position_sample ());
	}

	/* nothing selected: the playhead goes back to the start when it is nearer than the distance */
	editor ()->get_selection ().clear ();
	const uint32_t depth = session->undo_depth ();
	session->request_locate (sr, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () == sr; }, 5000));
	editor ()->nudge_backward (false, false);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
	EXPECT_EQ (depth, session->undo_depth ());
	session->locations ()->remove (range);
}

/* Dragging a transient's line moves the transient to where the line ends
 * up: one undo step, undone and redone exactly. */
TEST_F (EditorRegionOpsTest, MovedTransientLineMovesTheTransient)
{
	a->add_transient (sr + sr / 4);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (arv);
	ASSERT_TRUE (program_fixture::wait_for ([arv] { return arv->transient_lines ().size () == 1; }, 5000));
	AudioRegionView::FeatureLine const& f = arv->transient_lines ().front ();
	const double spp = editor ()->samples_per_pixel ();
	const float to_x = std::round ((float) (sr / 2 / spp));
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (arv->update_transient (f.line, to_x));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("move transient", session->next_undo ());
	const samplepos_t moved = (samplepos_t) std::trunc (to_x * spp);
	EXPECT_EQ ((std::vector<samplepos_t> { moved }), a->transients ());
	session->undo (1);
	EXPECT_EQ ((std::vector<samplepos_t> { sr / 4 }), a->transients ());
	session->redo (1);
	EXPECT_EQ ((std::vector<samplepos_t> { moved }), a->transients ());
	/* a line that is not one of the view's moves nothing and records nothing */
	EXPECT_FALSE (arv->update_transient (nullptr, to_x + 50));
	EXPECT_EQ ((std::vector<samplepos_t> { moved }), a->transients ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->undo (1);
	a->remove_transient (sr + sr / 4);
}

/* The onset analysis window: made once and kept; its modes enable their own
 * controls; "Apply" splits every selected region at its own onsets, one
 * undo step; hiding it takes the found onsets away again. */
TEST_F (EditorRegionOpsTest, RhythmFerretAnalysesAndSplits)
{
	struct Gain {
		double db;
		float gain;
	};
	for (Gain const& g : { Gain { -80, 0.f }, Gain { -100, 0.f }, Gain { -20, 0.1f }, Gain { -6, 0.501187f } }) {
		EXPECT_NEAR (g.gain, RhythmFerret::cut_threshold_gain (g.db), 1e-5) << g.db;
	}
	/* the window works on the selected audio regions: usable once there is one */
	select ({ a });
	ASSERT_TRUE (ActionManager::get_action ("Region", "show-rhythm-ferret")->is_sensitive ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "show-rhythm-ferret"));
	RhythmFerret* rf = editor ()->rhythm_ferret ();
	ASSERT_TRUE (rf);
	EXPECT_EQ ("Rhythm Ferret", rf->get_title ());
	EXPECT_TRUE (rf->get_visible ());
	editor ()->show_rhythm_ferret ();
	EXPECT_EQ (rf, editor ()->rhythm_ferret ()) << "kept, not made again";
	EXPECT_EQ (RhythmFerret::PercussionOnset, rf->get_analysis_mode ());
	EXPECT_TRUE (rf->cut_threshold_widget ().is_sensitive ());
	EXPECT_FALSE (rf->function_widget ().is_sensitive ());
	EXPECT_EQ (3, rf->get_note_onset_function ()) << "complex domain to begin with";
	rf->mode_combo_box ().set_active (1);
	EXPECT_EQ (RhythmFerret::NoteOnset, rf->get_analysis_mode ());
	EXPECT_FALSE (rf->cut_threshold_widget ().is_sensitive ());
	EXPECT_TRUE (rf->function_widget ().is_sensitive ());
	rf->mode_combo_box ().set_active (0);

	/* an analysis hands each selected region its own onsets */
	select ({ a, b });
	rf->analyze ().clicked ();
	EXPECT_EQ (2u, rf->regions_analysed ().size ());
	EXPECT_TRUE (a->valid_analysed_transients ());
	EXPECT_TRUE (b->valid_analysed_transients ());
	EXPECT_TRUE (rf->get_visible ()) << "Analyze keeps the window up";

	/* onsets at 1.25 s in A and 3.25 s in B */
	a->set_analysed_transients ({ a->start_sample () + sr / 4 });
	b->set_analysed_transients ({ b->start_sample () + sr / 4 });
	const std::vector<RegionState> before = layout (pl);
	const uint32_t depth = session->undo_depth ();
	rf->apply ().clicked ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("split regions (rhythm ferret)", session->next_undo ());
	const std::vector<RegionState> after = layout (pl);
	ASSERT_EQ (4u, after.size ());
	const samplepos_t starts[] = { sr, sr + sr / 4, 3 * sr, 3 * sr + sr / 4 };
	const samplecnt_t lengths[] = { sr / 4, sr - sr / 4, sr / 4, sr - sr / 4 };
	for (size_t i = 0; i < 4; ++i) {
		EXPECT_EQ (starts[i], std::get<0> (after[i])) << i;
		EXPECT_EQ (lengths[i], std::get<1> (after[i])) << i;
	}
	session->undo (1);
	EXPECT_EQ (before, layout (pl));
	session->redo (1);
	EXPECT_EQ (after, layout (pl));
	session->undo (1);

	/* onsets only on the regions' own starts cut nothing: no undo step, and
	 * the regions are the same objects as before */
	select ({ a, b });
	a->set_analysed_transients ({ a->start_sample () });
	b->set_analysed_transients ({ b->start_sample () });
	const VELMOR::RegionList objects = pl->region_list ();
	rf->apply ().clicked ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (before, layout (pl));
	EXPECT_TRUE (objects == pl->region_list ()) << "no region was replaced";

	/* hiding takes the analysed onsets away */
	select ({ a });
	rf->analyze ().clicked ();
	a->set_analysed_transients ({ a->start_sample () + sr / 4 });
	rf->hide ();
	EXPECT_TRUE (a->analysed_transients ().empty ());
	EXPECT_TRUE (rf->regions_analysed ().empty ());
}

/* A stereo region whose channels carry the same clicks in opposite polarity
 * (a mix of them is silent): the percussive analysis hears each channel on
 * its own and finds every click, once. */
TEST_F (EditorRegionOpsTest, RhythmFerretHearsEachChannel)
{
	const std::string path = Glib::build_filename (tmpdir, "Inverted.wav");
	std::vector<float> frames (2 * 2 * sr, 0.f);
	std::vector<samplepos_t> clicks;
	for (samplepos_t p = sr / 4 + 33; p + 500 < 2 * sr; p += sr / 4) {
		clicks.push_back (p);
		for (int i = 0; i < 200; ++i) {
			const float v = 0.8f * std::exp (-i / 40.f) * (i % 2 ? -1.f : 1.f);
			frames[2 * (p + i)] = v;
			frames[2 * (p + i) + 1] = -v;
		}
	}
	test_support::write_file (path, test_support::float_wav_bytes (frames, 2, (uint32_t) sr));
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ((samplepos_t) 0));
	ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Inverted") && row_of ("Inverted")->playlist ()->n_regions () == 1; }, 5000));
	RouteTimeAxisView* row = row_of ("Inverted");
	std::shared_ptr<VELMOR::AudioRegion> r = std::dynamic_pointer_cast<VELMOR::AudioRegion> (row->playlist ()->region_list ().front ());
	ASSERT_TRUE (r);
	ASSERT_EQ (r->n_channels (), 2u);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return row->view ()->find_view (r); }, 5000));
	RegionSelection sel;
	sel.add (row->view ()->find_view (r));
	editor ()->get_selection ().set (sel);

	ASSERT_TRUE (ActionManager::do_action ("Region", "show-rhythm-ferret"));
	RhythmFerret* rf = editor ()->rhythm_ferret ();
	ASSERT_TRUE (rf);
	rf->mode_combo_box ().set_active (0);
	rf->analyze ().clicked ();
	ASSERT_EQ (1u, rf->regions_analysed ().size ());
	std::vector<samplepos_t> found = r->analysed_transients ();
	std::sort (found.begin (), found.end ());
	ASSERT_EQ (found.size (), clicks.size ()) << "each click once, though the mix is silent";
	for (size_t i = 0; i < clicks.size (); ++i) {
		EXPECT_NEAR ((double) found[i], (double) (r->start_sample () + clicks[i]), 3.0 * sr / 1000) << i;
	}
	rf->hide ();
	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList{ row->route () });
	session->remove_routes (gone);
	ASSERT_TRUE (program_fixture::wait_for ([] { return !row_of ("Inverted"); }, 5000));
}

/* Two regions on two tracks over the same span, with onsets of their own:
 * each is split at its own onsets only. An unknown detection function warns
 * and analyses with the default. */
TEST_F (EditorRegionOpsTest, RhythmFerretSplitsEachRegionAtItsOwnOnsets)
{
	ASSERT_NO_FATAL_FAILURE (other_row_with_one_region ());
	RouteTimeAxisView* other = row_of ("Other");
	std::shared_ptr<VELMOR::Playlist> opl = other->playlist ();
	std::shared_ptr<VELMOR::Region> o = opl->region_list ().front ();
	o->set_position (timepos_t (3 * sr));
	/* B and the other track's region, selected together */
	RegionSelection both;
	ASSERT_TRUE (view_of (b));
	ASSERT_TRUE (other->view ()->find_view (o));
	both.add (view_of (b));
	both.add (other->view ()->find_view (o));
	editor ()->get_selection ().set (both);
	ASSERT_EQ (2u, editor ()->get_selection ().regions.size ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "show-rhythm-ferret"));
	RhythmFerret* rf = editor ()->rhythm_ferret ();
	ASSERT_TRUE (rf);
	rf->mode_combo_box ().set_active (0);
	rf->analyze ().clicked ();
	ASSERT_EQ (2u, rf->regions_analysed ().size ());

	/* B (3 s to 4 s) has an onset at 3.25 s, the other (3 s to 5 s) at 3.5 s */
	std::shared_ptr<VELMOR::AudioRegion> ab = std::dynamic_pointer_cast<VELMOR::AudioRegion> (b);
	std::shared_ptr<VELMOR::AudioRegion> ao = std::dynamic_pointer_cast<VELMOR::AudioRegion> (o);
	ASSERT_TRUE (ab && ao);
	ab->set_analysed_transients ({ b->start_sample () + sr / 4 });
	ao->set_analysed_transients ({ o->start_sample () + sr / 2 });
	const uint32_t depth = session->undo_depth ();
	rf->apply ().clicked ();
	EXPECT_EQ (depth + 1, session->undo_depth ());

	std::vector<samplepos_t> b_starts, o_starts;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		if (r->position_sample () >= 3 * sr) {
			b_starts.push_back (r->position_sample ());
		}
	}
	for (std::shared_ptr<VELMOR::Region> const& r : opl->region_list ()) {
		o_starts.push_back (r->position_sample ());
	}
	std::sort (b_starts.begin (), b_starts.end ());
	std::sort (o_starts.begin (), o_starts.end ());
	EXPECT_EQ ((std::vector<samplepos_t> { 3 * sr, 3 * sr + sr / 4 }), b_starts);
	EXPECT_EQ ((std::vector<samplepos_t> { 3 * sr, 3 * sr + sr / 2 }), o_starts);
	session->undo (1);
	EXPECT_EQ (1u, opl->n_regions ());

	/* a function the dialog does not know: the default, with a warning */
	rf->function_combo_box ().append_text ("Crystal Ball");
	rf->function_combo_box ().set_active_text ("Crystal Ball");
	EXPECT_EQ ("Crystal Ball", rf->function_combo_box ().get_active_text ());
	{
		test_support::Messages messages;
		EXPECT_EQ (RhythmFerret::default_note_onset_function, rf->get_note_onset_function ());
		EXPECT_TRUE (messages.any_warning_contains ("Unknown note onset function \"Crystal Ball\"")) << "the user is told";
	}
	rf->mode_combo_box ().set_active (1);
	select ({ b });
	rf->analyze ().clicked ();
	EXPECT_EQ (1u, rf->regions_analysed ().size ()) << "analysed all the same";
	rf->mode_combo_box ().set_active (0);
	rf->hide ();
	opl->clear ();
}

/* One copied automation list, no row selected: the paste goes into the gain
 * envelope of the audio region under the pointer, one undo step; with the
 * pointer elsewhere nothing is pasted and no step is left. */
TEST_F (EditorRegionOpsTest, LonePastedListGoesIntoTheEnvelopeUnderThePointer)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	ASSERT_TRUE (ar);
	VELMOR::ParameterDescriptor gain_desc (Noktal::Parameter (VELMOR::EnvelopeAutomation));
	std::shared_ptr<VELMOR::AutomationList> src (new VELMOR::AutomationList (Noktal::Parameter (VELMOR::EnvelopeAutomation), gain_desc));
	src->fast_simple_add (timepos_t ((samplepos_t) 0), 0.5);
	src->fast_simple_add (timepos_t (sr / 4), 0.25);
	editor ()->get_cut_buffer ().clear ();
	editor ()->get_cut_buffer ().lines.push_back (src);
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));

	auto pointer_to = [] (VelmorCanvas::Duple const& w) {
		int ox = 0, oy = 0;
		editor ()->get_canvas ()->get_window ()->get_origin (ox, oy);
		GdkDisplay* d = gdk_display_get_default ();
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), ox + (int) w.x, oy + (int) w.y);
		gdk_display_sync (d);
		program_fixture::iterate_for (100);
	};
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	auto envelope = [ar] () {
		std::vector<std::pair<samplepos_t, long>> v;
		for (auto const& e : ar->envelope ()->events ()) {
			v.emplace_back (e->when.samples (), lrint (e->value * 100));
		}
		return v;
	};
	const auto before = envelope ();

	/* over A, a quarter of the way in */
	pointer_to (rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 0.25, rv->height () * 0.5)));
	ASSERT_EQ (rv, editor ()->region_view_under_pointer ());
	const uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (editor ()->paste_internal (timepos_t (sr + sr / 4), 1));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("paste", session->next_undo ());
	const auto after = envelope ();
	EXPECT_NE (before, after);
	/* the pasted shape from a quarter second into the region */
	EXPECT_TRUE (std::find (after.begin (), after.end (), std::make_pair ((samplepos_t) (sr / 4), 50L)) != after.end ());
	EXPECT_TRUE (std::find (after.begin (), after.end (), std::make_pair ((samplepos_t) (sr / 2), 25L)) != after.end ());
	for (auto const& p : after) {
		EXPECT_LE (p.first, sr) << "nothing past the region's end";
	}
	session->undo (1);
	EXPECT_EQ (before, envelope ());

	/* over the empty space between A and B: nothing, no step */
	pointer_to (rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 1.5, rv->height () * 0.5)));
	EXPECT_EQ (nullptr, editor ()->region_view_under_pointer ());
	EXPECT_FALSE (editor ()->paste_internal (timepos_t (2 * sr + sr / 2), 1));
	EXPECT_EQ (depth, session->undo_depth ());
	editor ()->get_cut_buffer ().clear ();
}

/* The region commands are usable on what they would act on: with nothing
 * selected (and nothing under the pointer) the commands on selected regions
 * are not; the rhythm ferret and silence stripping want an audio region,
 * combining two regions, resetting the gain a gain other than unity; the
 * toggles show the state every region shares. */
TEST_F (EditorRegionOpsTest, RegionCommandsFollowWhatTheyWouldActOn)
{
	std::shared_ptr<VELMOR::AudioRegion> aa = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	ASSERT_TRUE (aa);
	auto sensitive = [] (const char* name) { return ActionManager::get_action ("Region", name)->is_sensitive (); };
	auto active = [] (const char* name) { return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (ActionManager::get_action ("Region", name))->get_active (); };
	struct Case {
		const char* what;
		std::vector<std::shared_ptr<VELMOR::Region>> selected;
		bool a_muted, b_muted;
		float a_gain;
		bool ferret, strip, combine, quantize, uncombine, reset_gain, mute_active;
	};
	const std::vector<Case> cases = {
		{ "nothing", {}, false, false, 1.f, false, false, false, false, false, false, false },
		{ "one audio region", { a }, false, false, 1.f, true, true, false, false, false, false, false },
		{ "one audio region at half gain", { a }, false, false, 0.5f, true, true, false, false, false, true, false },
		{ "two audio regions", { a, b }, false, false, 1.f, true, true, true, false, false, false, false },
		{ "two, one muted", { a, b }, true, false, 1.f, true, true, true, false, false, false, false },
		{ "two, both muted", { a, b }, true, true, 1.f, true, true, true, false, false, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		a->set_muted (c.a_muted);
		b->set_muted (c.b_muted);
		aa->set_scale_amplitude (c.a_gain);
		editor ()->get_selection ().clear ();
		select (c.selected);
		EXPECT_EQ (c.ferret, sensitive ("show-rhythm-ferret"));
		EXPECT_EQ (c.strip, sensitive ("strip-region-silence"));
		EXPECT_EQ (c.combine, sensitive ("combine-regions"));
		EXPECT_EQ (c.quantize, sensitive ("quantize-region")) << "MIDI only";
		EXPECT_EQ (c.uncombine, sensitive ("uncombine-regions")) << "no compound";
		EXPECT_EQ (c.reset_gain, sensitive ("reset-region-gain"));
		EXPECT_EQ (c.mute_active, active ("toggle-region-mute"));
	}
	a->set_muted (false);
	b->set_muted (false);
	aa->set_scale_amplitude (1.f);
	editor ()->get_selection ().clear ();
}

/* A cut buffer holding regions and automation, no row selected: the regions
 * go back onto the row they came from and the automation onto that row's
 * lane of its own parameter, as one undo step that takes both away again.
 * With only the track row selected the automation has no lane to go to. */
TEST_F (EditorRegionOpsTest, RegionsAndAutomationPasteOntoTheRowAndItsLanes)
{
	std::shared_ptr<AutomationTimeAxisView> lane = rtv->gain_automation_row ();
	ASSERT_TRUE (lane);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> gain = gc->alist ();
	gain->clear ();
	auto points = [gain] () {
		std::vector<std::pair<samplepos_t, long>> v;
		for (auto const& e : gain->events ()) {
			v.emplace_back (e->when.samples (), lrint (e->value * 100));
		}
		return v;
	};
	const std::vector<RegionState> start = layout (pl);
	select ({ a });
	editor ()->copy ();
	ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());
	std::shared_ptr<VELMOR::AutomationList> src (new VELMOR::AutomationList (gain->parameter (), gc->desc ()));
	src->fast_simple_add (timepos_t ((samplepos_t) 0), 0.5);
	src->fast_simple_add (timepos_t (sr / 2), 0.25);
	editor ()->get_cut_buffer ().lines.push_back (src);
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	editor ()->set_edit_point_preference (EditAtPlayhead);

	struct Case {
		const char* what;
		bool lane_shown;
		bool select_track;
		bool automation;
		samplepos_t at;
	};
	const Case cases[] = {
		{ "no row selected: the source row and its shown lanes", true, false, true, 5 * sr },
		{ "no row selected, the lane hidden: the row's regions only", false, false, false, 7 * sr },
		{ "the track row selected: its regions only", true, true, false, 6 * sr },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		rtv->show_automation (gc, c.lane_shown);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return lane->marked_for_display () == c.lane_shown; }, 5000));
		if (c.select_track) {
			select_row ();
		}
		const uint32_t depth = session->undo_depth ();
		/* a new place each time: the first paste of a series */
		ASSERT_TRUE (editor ()->paste_internal (timepos_t (c.at), 1));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("paste", session->next_undo ());
		std::shared_ptr<VELMOR::Region> pasted = pl->top_region_at (timepos_t (c.at + 1));
		ASSERT_TRUE (pasted);
		EXPECT_EQ (c.at, pasted->position_sample ());
		const auto after = points ();
		if (c.automation) {
			EXPECT_TRUE (std::find (after.begin (), after.end (), std::make_pair (c.at, 50L)) != after.end ());
			EXPECT_TRUE (std::find (after.begin (), after.end (), std::make_pair (c.at + sr / 2, 25L)) != after.end ());
		} else {
			EXPECT_TRUE (after.empty ());
		}
		session->undo (1);
		EXPECT_EQ (start, layout (pl));
		EXPECT_TRUE (points ().empty ());
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	}
	rtv->show_automation (gc, false);
	editor ()->set_edit_point_preference (EditAtMouse);
	editor ()->get_cut_buffer ().clear ();
}

/* A time range with no row selected: cut, copy and clear need rows and change
 * nothing (they only empty the cut buffer); delete takes the section out of the
 * whole session as one undo step and ends the time selection. */
TEST_F (EditorRegionOpsTest, RangeWithNoRowSelectedOnlyDeletes)
{
	const std::vector<RegionState> start = layout (pl);
	struct Case {
		Editing::CutCopyOp op;
		const char* undo; /* the new undo step, none when null */
		size_t regions;   /* left on the row */
		bool time_left;   /* the time selection is still there */
	};
	const std::vector<Case> cases = {
		{ Editing::Cut, nullptr, 2, true },
		{ Editing::Copy, nullptr, 2, true },
		{ Editing::Clear, nullptr, 2, true },
		{ Editing::Delete, "delete section", 1, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (int (c.op));
		/* something in the cut buffer first */
		select ({ a });
		editor ()->copy ();
		ASSERT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ());
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		editor ()->get_selection ().set (timepos_t (3 * sr), timepos_t (4 * sr));
		ASSERT_FALSE (editor ()->get_selection ().time.empty ());
		const uint32_t depth = session->undo_depth ();

		editor ()->cut_copy (c.op);
		EXPECT_EQ (c.regions, pl->n_regions ());
		EXPECT_EQ (c.time_left, !editor ()->get_selection ().time.empty ());
		if (c.undo) {
			EXPECT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ (c.undo, session->next_undo ());
			EXPECT_EQ (1u, editor ()->get_cut_buffer ().playlists.size ()) << "delete leaves the cut buffer alone";
			EXPECT_EQ (a->position_sample (), sr);
			session->undo (1);
		} else {
			EXPECT_EQ (depth, session->undo_depth ());
			EXPECT_TRUE (editor ()->get_cut_buffer ().playlists.empty ());
		}
		EXPECT_EQ (start, layout (pl));
		editor ()->get_selection ().clear ();
	}
}

/* A range delete with no row selected asks first when the tempo map holds a tempo
 * change: declined, nothing changes; accepted, the section goes; with "Do not show
 * this dialog again." the question is not asked next time. A map with one tempo
 * and one meter is never asked about. */
TEST_F (EditorRegionOpsTest, RangeDeleteAsksAboutTheTempoMap)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool asked_before = ui.get_ask_cut_copy_section_tempo_map ();
	ui.set_ask_cut_copy_section_tempo_map (true);
	XMLNode& plain_map = TempoMap::use ()->get_state ();
	const std::vector<RegionState> start = layout (pl);

	struct Case {
		bool tempo_change; /* a second tempo in the map */
		int answer;        /* Gtk response, or 0 when no question may come */
		bool dont_ask;     /* the check button turned on */
		bool deleted;
		bool ask_after;
	};
	const Case cases[] = {
		{ false, 0, false, true, true },
		{ true, Gtk::RESPONSE_NO, false, false, true },
		{ true, Gtk::RESPONSE_YES, false, true, true },
		{ true, Gtk::RESPONSE_YES, true, true, false },
		{ true, 0, false, true, false },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (n++);
		{
			TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
			m->set_state (plain_map, 0);
			if (c.tempo_change) {
				m->set_tempo (Tempo (90, 4), timepos_t (6 * sr));
			}
			TempoMap::update (m);
		}
		int questions = 0;
		std::string text;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			++questions;
			if (Gtk::MessageDialog* md = dynamic_cast<Gtk::MessageDialog*> (&d)) {
				text = md->property_text ().get_value ();
			}
			for (Gtk::Widget* w : d.get_vbox ()->get_children ()) {
				if (Gtk::CheckButton* cb = dynamic_cast<Gtk::CheckButton*> (w)) {
					cb->set_active (c.dont_ask);
				}
			}
			return c.answer;
		};
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		editor ()->get_selection ().set (timepos_t (3 * sr), timepos_t (4 * sr));
		const uint32_t depth = session->undo_depth ();
		editor ()->cut_copy (Editing::Delete);
		editor ()->dialog_answer = nullptr;

		EXPECT_EQ (c.answer ? 1 : 0, questions);
		if (c.answer) {
			EXPECT_EQ ("Cut/Copy Section does not yet correctly include tempo/meter changes\nDo you still want to proceed?", text);
		}
		EXPECT_EQ (c.deleted ? 1u : 2u, pl->n_regions ());
		EXPECT_EQ (c.deleted ? depth + 1 : depth, session->undo_depth ());
		EXPECT_EQ (c.ask_after, ui.get_ask_cut_copy_section_tempo_map ());
		if (c.deleted) {
			session->undo (1);
		}
		EXPECT_EQ (start, layout (pl));
	}
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		m->set_state (plain_map, 0);
		TempoMap::update (m);
	}
	delete &plain_map;
	ui.set_ask_cut_copy_section_tempo_map (asked_before);
	editor ()->get_selection ().clear ();
}

/* The section actions work on the selected range across the session, at the
 * playhead, as one undo step each; afterwards "after-section-op" decides the
 * selection: cleared, or the moved range selected (for copy and insert only
 * when the playhead lies before the range's end), else left as it was. */
TEST_F (EditorRegionOpsTest, SectionActionsAndTheSelectionAfterThem)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const VELMOR::TimeSelectionAfterSectionPaste after_before = ui.get_after_section_op ();
	const std::vector<RegionState> start = layout (pl);
	struct Case {
		const char* action;
		samplepos_t playhead;
		VELMOR::TimeSelectionAfterSectionPaste after;
		samplepos_t sel_start; /* -1: no time selection afterwards */
		samplepos_t b_at;      /* where a region of B's material begins afterwards, -1: none */
	};
	/* B (1 s at 3 s) is the selected section; a cut section moved later
	 * lands one section length before the playhead */
	const Case cases[] = {
		{ "cut-paste-section", 6 * sr, VELMOR::SectionSelectRetain, 5 * sr, 5 * sr },
		{ "cut-paste-section", 6 * sr, VELMOR::SectionSelectRetainAndMovePlayhead, 5 * sr, 5 * sr },
		{ "cut-paste-section", 0, VELMOR::SectionSelectRetain, 0, 0 },
		{ "copy-paste-section", 6 * sr, VELMOR::SectionSelectRetain, 3 * sr, 6 * sr },
		{ "insert-section", 2 * sr, VELMOR::SectionSelectRetain, 2 * sr, 4 * sr },
		{ "copy-paste-section", 2 * sr, VELMOR::SectionSelectClear, -1, 2 * sr },
		{ "insert-section", 2 * sr, VELMOR::SectionSelectNoop, 3 * sr, 4 * sr },
		{ "delete-section", 2 * sr, VELMOR::SectionSelectRetain, -1, -1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.action) + " after " + std::to_string (int (c.after)) + " to " + std::to_string (c.playhead));
		ui.set_after_section_op (c.after);
		session->request_locate (c.playhead, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == c.playhead; }, 5000));
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (timepos_t (3 * sr), timepos_t (4 * sr));
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Editor", c.action));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_NE (start, layout (pl)) << "the section operation changed nothing";
		bool found = false;
		for (RegionState const& r : layout (pl)) {
			if (std::get<2> (r) == sr / 2 && std::get<0> (r) == c.b_at) {
				found = true;
			}
		}
		if (c.b_at < 0) {
			for (RegionState const& r : layout (pl)) {
				EXPECT_NE (sr / 2, std::get<2> (r)) << "B's material is still in the session at " << std::get<0> (r);
			}
		} else {
			EXPECT_TRUE (found) << "no region of B's material at " << c.b_at;
		}
		if (c.sel_start < 0) {
			EXPECT_TRUE (editor ()->get_selection ().time.empty ());
		} else {
			ASSERT_FALSE (editor ()->get_selection ().time.empty ());
			EXPECT_EQ (c.sel_start, editor ()->get_selection ().time.start_sample ());
			EXPECT_EQ (c.sel_start + sr, editor ()->get_selection ().time.end_sample ());
		}
		if (c.after == VELMOR::SectionSelectRetainAndMovePlayhead) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == c.sel_start; }, 5000))
			        << "the playhead is at " << session->audible_sample ();
		}
		session->undo (1);
		EXPECT_EQ (start, layout (pl));
	}
	ui.set_after_section_op (after_before);
	editor ()->get_selection ().clear ();
}

namespace {

/* activates the item of a context menu with that label; false when the
 * menu has no such item */
bool
activate_item (Gtk::Menu* m, std::string const& label)
{
	for (Gtk::MenuItem& i : m->items ()) {
		Gtk::Label* lab = dynamic_cast<Gtk::Label*> (i.get_child ());
		if (lab && lab->get_text () == label) {
			i.activate ();
			return true;
		}
	}
	return false;
}

} // namespace

TEST_F (EditorRegionOpsTest, RangeMarkerMenuSeparatesSelectsAndSetsTheOrigin)
{
	Editor* ed = editor ();
	/* a range from 1.5 s to 3.5 s: through the end of A and the start of B */
	VELMOR::Location* range = new VELMOR::Location (*session, timepos_t (sr * 3 / 2), timepos_t (sr * 7 / 2), "cut", VELMOR::Location::IsRangeMarker);
	session->locations ()->add (range);
	/* an empty range between the two regions */
	VELMOR::Location* gap = new VELMOR::Location (*session, timepos_t (sr * 9 / 4), timepos_t (sr * 11 / 4), "gap", VELMOR::Location::IsRangeMarker);
	session->locations ()->add (gap);
	ASSERT_TRUE (program_fixture::wait_for ([ed, range, gap] { return ed->find_location_markers (range) && ed->find_location_markers (gap); }, 5000));
	auto menu_for = [ed] (VELMOR::Location* l) {
		ed->set_marker_menu_marker (ed->find_location_markers (l)->start);
		return ed->build_range_marker_menu (l, false, false);
	};

	/* select all in range: both regions the range touches, none for the
	 * gap; a selection change, no session step */
	const uint32_t depth = session->undo_depth ();
	select ({ a });
	ASSERT_TRUE (activate_item (menu_for (range), "Select All in Range"));
	EXPECT_EQ (2u, ed->get_selection ().regions.size ());
	EXPECT_TRUE (ed->get_selection ().selected (view_of (a)));
	EXPECT_TRUE (ed->get_selection ().selected (view_of (b)));
	ASSERT_TRUE (activate_item (menu_for (gap), "Select All in Range"));
	EXPECT_TRUE (ed->get_selection ().regions.empty ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* separate regions in range: A and B each cut at the range's edge,
	 * one step; undo brings back the two whole regions; the gap cuts nothing */
	ed->get_selection ().clear ();
	const std::vector<RegionState> before = layout (pl);
	ASSERT_TRUE (activate_item (menu_for (range), "Separate Regions in Range"));
	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("separate", session->next_undo ());
	const std::vector<RegionState> cut = layout (pl);
	const Piece expected[] = { { 1, 0.5, 0 }, { 1.5, 0.5, 0.5 }, { 3, 0.5, 0.5 }, { 3.5, 0.5, 1 } };
	ASSERT_EQ (4u, cut.size ());
	for (size_t i = 0; i < cut.size (); ++i) {
		EXPECT_EQ (llrint (expected[i].pos * sr), std::get<0> (cut[i])) << i;
		EXPECT_EQ (llrint (expected[i].len * sr), std::get<1> (cut[i])) << i;
		EXPECT_EQ (llrint (expected[i].start * sr), std::get<2> (cut[i])) << i;
	}
	ASSERT_TRUE (activate_item (menu_for (gap), "Separate Regions in Range"));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ (cut, layout (pl));
	session->undo (1);
	EXPECT_EQ (before, layout (pl));

	/* promote to time origin: the range becomes the clocks' origin, then a
	 * mark takes it over and the range gives it up; each one step */
	/* undo rebuilds the locations: they are found again by name */
	auto named = [] (std::string const& n) -> VELMOR::Location* {
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->name () == n) {
				return l;
			}
		}
		return nullptr;
	};
	VELMOR::Location* const o = session->locations ()->clock_origin_location ();
	const std::string origin_before = o ? o->name () : std::string ();
	const uint32_t d0 = session->undo_depth ();
	ASSERT_TRUE (activate_item (menu_for (range), "Promote to Time Origin"));
	EXPECT_EQ (range, session->locations ()->clock_origin_location ());
	EXPECT_EQ (d0 + 1, session->undo_depth ());
	VELMOR::Location* mark = nullptr;
	for (VELMOR::Location* l : session->locations ()->list ()) {
		if (l->is_mark ()) {
			mark = l;
		}
	}
	ASSERT_TRUE (mark);
	ASSERT_TRUE (program_fixture::wait_for ([ed, mark] { return ed->find_location_markers (mark) != nullptr; }, 5000));
	ed->set_marker_menu_marker (ed->find_location_markers (mark)->start);
	ASSERT_TRUE (activate_item (ed->build_marker_menu (mark), "Promote to Time Origin"));
	EXPECT_EQ (mark, session->locations ()->clock_origin_location ());
	EXPECT_TRUE (mark->is_clock_origin ());
	EXPECT_FALSE (range->is_clock_origin ());
	EXPECT_EQ (d0 + 2, session->undo_depth ());
	/* promoting the origin again changes nothing */
	ASSERT_TRUE (activate_item (ed->build_marker_menu (mark), "Promote to Time Origin"));
	EXPECT_EQ (d0 + 2, session->undo_depth ());
	ed->set_marker_menu_marker (nullptr);
	session->undo (2);
	VELMOR::Location* const restored = session->locations ()->clock_origin_location ();
	EXPECT_EQ (origin_before, restored ? restored->name () : std::string ());
	ASSERT_TRUE (named ("cut") && named ("m"));
	EXPECT_FALSE (named ("cut")->is_clock_origin ());
	EXPECT_FALSE (named ("m")->is_clock_origin ());

	session->locations ()->remove (named ("cut"));
	session->locations ()->remove (named ("gap"));
}

/* "Select All in Range" from a range marker's menu and from the time
 * selection's menu picks the same regions: those with a sample inside the
 * range, down to a single one at either edge (A is [1 s, 2 s), B [3 s, 4 s)). */
TEST_F (EditorRegionOpsTest, SelectAllInRangeTakesRegionsTouchingItsEdges)
{
	Editor* ed = editor ();
	struct Span {
		samplepos_t start, end;
		bool a, b;
	};
	const Span spans[] = {
		{ 2 * sr - 1, 2 * sr + sr / 2, true, false },  /* A's last sample */
		{ 2 * sr, 3 * sr, false, false },               /* between them, edge to edge */
		{ 2 * sr + sr / 2, 3 * sr + 1, false, true },   /* B's first sample */
		{ sr / 2, 4 * sr + sr / 2, true, true },        /* around both */
	};
	for (Span const& sp : spans) {
		VELMOR::Location* range = new VELMOR::Location (*session, timepos_t (sp.start), timepos_t (sp.end), "span", VELMOR::Location::IsRangeMarker);
		session->locations ()->add (range);
		ASSERT_TRUE (program_fixture::wait_for ([ed, range] { return ed->find_location_markers (range); }, 5000));
		std::function<Gtk::Menu* ()> const menus[] = {
			[ed, range] () {
				ed->set_marker_menu_marker (ed->find_location_markers (range)->start);
				return ed->build_range_marker_menu (range, false, false);
			},
			[ed, &sp] () {
				ed->get_selection ().set (timepos_t (sp.start), timepos_t (sp.end));
				return ed->build_track_selection_context_menu ();
			},
		};
		for (int m = 0; m < 2; ++m) {
			ed->get_selection ().clear ();
			select ({ a, b });
			ASSERT_TRUE (activate_item (menus[m] (), "Select All in Range")) << m;
			EXPECT_EQ (sp.a, ed->get_selection ().selected (view_of (a))) << sp.start << " to " << sp.end << " from menu " << m;
			EXPECT_EQ (sp.b, ed->get_selection ().selected (view_of (b))) << sp.start << " to " << sp.end << " from menu " << m;
		}
		ed->set_marker_menu_marker (nullptr);
		session->locations ()->remove (range);
	}
	ed->get_selection ().clear ();
}

/* A region command that is usable acts on what made it usable: with nothing
 * selected, the commands on "selected or under the pointer" act on the
 * region under the pointer alone; with a region selected, on the selection
 * even when the pointer is over another one; the commands on "selected or
 * at the edit point" act on the selected row's region at the playhead. */
TEST_F (EditorRegionOpsTest, RegionCommandsActOnWhatMadeThemUsable)
{
	auto sensitive = [] (const char* name) { return ActionManager::get_action ("Region", name)->is_sensitive (); };
	auto pointer_over = [this] (std::shared_ptr<VELMOR::Region> const& r) {
		RegionView* rv = view_of (r);
		ASSERT_TRUE (rv);
		const VelmorCanvas::Duple w = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () * 0.5, rv->height () * 0.5));
		int ox = 0, oy = 0;
		editor ()->get_canvas ()->get_window ()->get_origin (ox, oy);
		GdkDisplay* d = gdk_display_get_default ();
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), ox + (int) w.x, oy + (int) w.y);
		gdk_display_sync (d);
		ASSERT_TRUE (program_fixture::wait_for ([rv] { return editor ()->region_view_under_pointer () == rv; }, 5000));
	};
	auto pointer_away = [] () {
		GdkDisplay* d = gdk_display_get_default ();
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), 1, 1);
		gdk_display_sync (d);
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->region_view_under_pointer () == nullptr; }, 5000));
	};
	std::shared_ptr<VELMOR::AudioRegion> aa = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	std::shared_ptr<VELMOR::AudioRegion> ab = std::dynamic_pointer_cast<VELMOR::AudioRegion> (b);
	ASSERT_TRUE (aa && ab);

	/* what each command did to one region, compared with its state before */
	struct Command {
		const char* action;
		std::function<bool (VELMOR::Region&, RegionState const& before)> changed;
	};
	const Command commands[] = {
		{ "toggle-region-mute", [] (VELMOR::Region& r, RegionState const&) { return r.muted (); } },
		{ "region-lock", [] (VELMOR::Region& r, RegionState const&) { return r.locked (); } },
		{ "boost-region-gain",
		  [] (VELMOR::Region& r, RegionState const&) { return static_cast<VELMOR::AudioRegion&> (r).scale_amplitude () > 1.0; } },
		{ "nudge-forward", [] (VELMOR::Region& r, RegionState const& s) { return r.position_sample () > std::get<0> (s); } },
	};
	struct Who {
		const char* what;
		std::vector<std::shared_ptr<VELMOR::Region>> selected;
		std::shared_ptr<VELMOR::Region> under_pointer;
		bool a_changes, b_changes;
	};
	const Who whos[] = {
		{ "nothing selected, the pointer over A", {}, a, true, false },
		{ "nothing selected, the pointer over B", {}, b, false, true },
		{ "A selected, the pointer over B", { a }, b, true, false },
	};
	for (Who const& w : whos) {
		for (Command const& c : commands) {
			SCOPED_TRACE (std::string (w.what) + ": " + c.action);
			editor ()->get_selection ().clear ();
			select (w.selected);
			pointer_over (w.under_pointer);
			ASSERT_TRUE (program_fixture::wait_for ([&] { return sensitive (c.action); }, 5000));
			const std::vector<RegionState> before = layout (pl);
			const RegionState sa = before[0], sb = before[1];
			const uint32_t depth = session->undo_depth ();
			ASSERT_TRUE (ActionManager::do_action ("Region", c.action));
			EXPECT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ (w.a_changes, c.changed (*a, sa));
			EXPECT_EQ (w.b_changes, c.changed (*b, sb));
			session->undo (1);
			EXPECT_EQ (before, layout (pl));
		}
	}
	/* with nothing selected and the pointer away they are not usable */
	editor ()->get_selection ().clear ();
	pointer_away ();
	for (Command const& c : commands) {
		EXPECT_TRUE (program_fixture::wait_for ([&] { return !sensitive (c.action); }, 5000)) << c.action;
	}

	/* the edit point at the playhead, in B, on the selected row */
	editor ()->set_edit_point_preference (EditAtPlayhead);
	struct EditPointCase {
		const char* action;
		std::function<void (timepos_t const&)> handler; /* what the action runs */
		std::function<bool (VELMOR::Region&)> done;
	};
	const samplepos_t ph = 3 * sr + sr / 2;
	const EditPointCase at_edit_point[] = {
		{ "trim-front", [] (timepos_t const& p) { editor ()->trim_region (true, p); },
		  [ph] (VELMOR::Region& r) { return r.position_sample () == ph; } },
		{ "align-regions-start", [] (timepos_t const& p) { editor ()->align_regions (VELMOR::Start, p); },
		  [ph] (VELMOR::Region& r) { return r.position_sample () == ph; } },
		{ "set-region-sync-position", [] (timepos_t const& p) { editor ()->set_sync_point (p, editor ()->regions_from_selection_and_edit_point (p)); },
		  [ph] (VELMOR::Region& r) { return r.sync_marked () && r.sync_position ().samples () == ph; } },
	};
	for (samplepos_t playhead : { ph, 2 * sr + sr / 2 }) {
		session->request_locate (playhead, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return session->audible_sample () == playhead; }, 5000));
		for (EditPointCase const& c : at_edit_point) {
			SCOPED_TRACE (std::string (c.action) + (playhead == ph ? " in B" : " between A and B"));
			editor ()->get_selection ().clear ();
			select_row ();
			const std::vector<RegionState> before = layout (pl);
			const uint32_t depth = session->undo_depth ();
			if (playhead != ph) {
				/* no region there: not usable, and nothing to act on */
				EXPECT_TRUE (program_fixture::wait_for ([&] { return !sensitive (c.action); }, 5000));
				c.handler (timepos_t (playhead));
				EXPECT_EQ (depth, session->undo_depth ());
				EXPECT_EQ (before, layout (pl));
				continue;
			}
			ASSERT_TRUE (program_fixture::wait_for ([&] { return sensitive (c.action); }, 5000));
			ASSERT_TRUE (ActionManager::do_action ("Region", c.action));
			EXPECT_EQ (depth + 1, session->undo_depth ());
			EXPECT_TRUE (c.done (*b));
			EXPECT_EQ (sr, a->position_sample ()) << "A is not at the edit point";
			EXPECT_FALSE (a->sync_marked ());
			session->undo (1);
			EXPECT_EQ (before, layout (pl));
		}
	}
	editor ()->get_selection ().clear ();
	editor ()->set_edit_point_preference (EditAtMouse);
}

/* With the edit point at the mouse and nothing selected or under the
 * pointer, the commands on the regions at the edit point are usable while
 * the pointer is on the canvas at a time where the selected row has a
 * region, and not where it has none, nor off the canvas. They were usable
 * anywhere on the canvas, on a row with no region at all, and "Choose
 * Top..." taken from the menus then did nothing. */
TEST_F (EditorRegionOpsTest, CommandsAtTheMouseEditPointFollowTheRegionsAtItsTime)
{
	auto sensitive = [] (const char* name) { return ActionManager::get_action ("Region", name)->is_sensitive (); };
	editor ()->set_edit_point_preference (EditAtMouse);
	editor ()->get_selection ().clear ();
	select_row ();
	RegionView* bv = view_of (b);
	ASSERT_TRUE (bv);
	const double spp = editor ()->get_current_zoom ();
	GdkDisplay* d = gdk_display_get_default ();
	int ox = 0, oy = 0;
	editor ()->get_canvas ()->get_window ()->get_origin (ox, oy);
	const int canvas_width = editor ()->get_canvas ()->get_allocation ().get_width ();
	struct Case {
		const char* what;
		samplepos_t at;
		bool usable;
	};
	const Case cases[] = {
		{ "in B", 3 * sr + sr / 4, true },
		{ "between A and B", 2 * sr + sr / 2, false },
		{ "in A", sr + sr / 2, true },
		{ "after B", 4 * sr + sr / 2, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* on the rulers above the rows: no region view under the pointer */
		const VelmorCanvas::Duple w = bv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple ((c.at - 3 * sr) / spp, 0));
		ASSERT_GT (w.x, 0);
		ASSERT_LT (w.x, canvas_width);
		gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), ox + (int) w.x, oy + 4);
		gdk_display_sync (d);
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return sensitive ("choose-top-region") == c.usable && sensitive ("align-regions-start") == c.usable &&
			       sensitive ("set-region-sync-position") == c.usable;
		}, 5000)) << "choose top: " << sensitive ("choose-top-region") << ", align start: " << sensitive ("align-regions-start");
		EXPECT_EQ (nullptr, editor ()->region_view_under_pointer ());
	}
	/* off the canvas */
	gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), 1, 1);
	gdk_display_sync (d);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !sensitive ("choose-top-region") && !sensitive ("align-regions-start"); }, 5000));
	editor ()->get_selection ().clear ();
}

namespace {

/* Which of the engine's operations are open as each outermost undo step
 * closes; the editor's own observer is told everything as before. */
class OperationWatch : public VELMOR::UndoStepObserver
{
public:
	OperationWatch (VELMOR::Session& s) : _session (s), _next (s.undo_step_observer ()) { s.set_undo_step_observer (this); }
	~OperationWatch () override { _session.set_undo_step_observer (_next); }

	void undo_step_begun () override
	{
		if (_next) {
			_next->undo_step_begun ();
		}
	}
	void undo_step_closing (bool outermost, bool empty) override
	{
		if (outermost) {
			std::vector<std::string> open;
			for (auto const& op : operations ()) {
				if (_session.current_operations_contains (op.first)) {
					open.push_back (op.second);
				}
			}
			closed.push_back (open);
		}
		if (_next) {
			_next->undo_step_closing (outermost, empty);
		}
	}
	void undo_step_aborted () override
	{
		if (_next) {
			_next->undo_step_aborted ();
		}
	}

	static std::vector<std::pair<GQuark, std::string>> operations ()
	{
		using namespace VELMOR::Operations;
		return { { paste, "paste" }, { duplicate_region, "duplicate_region" }, { region_copy, "region_copy" }, { region_drag, "region_drag" },
			 { region_fill, "region_fill" }, { insert_region, "insert_region" } };
	}

	std::vector<std::vector<std::string>> closed;

private:
	VELMOR::Session& _session;
	VELMOR::UndoStepObserver* _next;
};

} // namespace

/* Paste and duplicate open their steps as the engine's operations, so that what
 * runs inside them can tell; the steps keep the names users see. */
TEST_F (EditorRegionOpsTest, PasteAndDuplicateAreTheEnginesOperations)
{
	struct Case {
		const char* step;
		const char* operation;
		std::function<void (EditorRegionOpsTest&)> run;
	};
	const Case cases[] = {
		{ "duplicate region", "duplicate_region",
		  [] (EditorRegionOpsTest& t) {
			  t.select ({ t.a });
			  editor ()->duplicate_regions (1);
		  } },
		{ "paste", "paste",
		  [] (EditorRegionOpsTest& t) {
			  t.select_row ();
			  editor ()->get_selection ().set (timepos_t (t.sr), timepos_t (2 * t.sr));
			  editor ()->copy ();
			  t.select_row ();
			  ASSERT_TRUE (editor ()->paste_internal (timepos_t (5 * t.sr), 1));
		  } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.step);
		const std::vector<RegionState> before = layout (pl);
		const uint32_t depth = session->undo_depth ();
		std::vector<std::vector<std::string>> closed;
		{
			OperationWatch watch (*session);
			c.run (*this);
			closed = watch.closed;
		}
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		ASSERT_EQ (1u, closed.size ());
		EXPECT_EQ (std::vector<std::string> (1, c.operation), closed.front ());
		session->undo (1);
		EXPECT_EQ (before, layout (pl));
		editor ()->get_selection ().clear ();
	}
}

/* The region commands reached by their actions: each one undo step with its
 * own name, undone and redone exactly (layers, polarity, video lock and the
 * loop and punch ranges included). */
TEST_F (EditorRegionOpsTest, RegionActionsAreOneNamedStepEach)
{
	/* C lies over the end of A, above it */
	std::shared_ptr<VELMOR::Region> c = cut (0, sr, sr + sr / 2);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rtv->view ()->region_views ().size () == 3; }, 5000));
	ASSERT_GT (c->layer (), a->layer ());
	auto range = [] (VELMOR::Location* l) { return l ? std::make_pair (l->start ().samples (), l->end ().samples ()) : std::make_pair (samplepos_t (-1), samplepos_t (-1)); };
	auto state = [&] {
		std::vector<std::tuple<samplepos_t, long, long, bool, samplecnt_t, samplecnt_t, samplecnt_t, bool, bool>> regions;
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
			regions.emplace_back (r->position_sample (), long (r->layer ()), ar ? lrint (ar->scale_amplitude () * 1e6) : 0L, r->video_locked (),
			                      r->length_samples (), ar ? ar->fade_in_length () : 0, ar ? ar->fade_out_length () : 0, ar && ar->fade_in_active (),
			                      ar && ar->fade_out_active ());
		}
		std::sort (regions.begin (), regions.end ());
		std::vector<std::tuple<samplepos_t, samplepos_t, std::string>> ranges;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->is_range_marker ()) {
				ranges.emplace_back (l->start ().samples (), l->end ().samples (), l->name ());
			}
		}
		std::sort (ranges.begin (), ranges.end ());
		return std::make_tuple (regions, range (session->locations ()->auto_loop_location ()), range (session->locations ()->auto_punch_location ()), ranges);
	};
	auto has_range = [&] (samplepos_t s, samplepos_t e, std::string const& name) {
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->is_range_marker () && l->start ().samples () == s && l->end ().samples () == e && l->name () == name) {
				return true;
			}
		}
		return false;
	};
	auto ar_of = [] (std::shared_ptr<VELMOR::Region> const& r) { return std::dynamic_pointer_cast<VELMOR::AudioRegion> (r); };
	/* the fade lengths come from the edit point: the playhead at 1.25 s */
	const EditPoint edit_point = editor ()->edit_point ();
	editor ()->set_edit_point_preference (EditAtPlayhead);
	session->request_locate (sr * 5 / 4, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->audible_sample () == sr * 5 / 4; }, 5000));
	session->set_session_extents (timepos_t (0), timepos_t (6 * sr));
	auto accept = [] (Gtk::Dialog&) { return int (Gtk::RESPONSE_ACCEPT); };
	auto amp = [] (std::shared_ptr<VELMOR::Region> const& r) { return std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)->scale_amplitude (); };
	struct Case {
		const char* action;
		const char* step;
		std::vector<std::shared_ptr<VELMOR::Region>> selected;
		std::function<bool ()> holds;
		VELMOR::EditMode mode = VELMOR::Slide;
		std::function<int (Gtk::Dialog&)> answer = nullptr;
	};
	auto at = [&] (std::shared_ptr<VELMOR::Region> const& r) { return r->position_sample (); };
	auto gone = [&] (std::shared_ptr<VELMOR::Region> const& r) { return !pl->region_by_id (r->id ()); };
	const Case cases[] = {
		{ "remove-region", "remove regions", { a }, [&] { return gone (a) && !gone (c) && at (b) == 3 * sr; } },
		{ "remove-region", "remove regions", { a }, [&] { return gone (a) && at (c) == sr / 2 && at (b) == 2 * sr; }, VELMOR::Ripple },
		{ "remove-region", "remove regions", { c, b }, [&] { return gone (b) && gone (c) && at (a) == sr; } },
		{ "toggle-region-polarity", "region polarity invert", { a, b }, [&] { return amp (a) == -1.0f && amp (b) == -1.0f && amp (c) == 1.0f; } },
		{ "toggle-region-video-lock", "Toggle Video Lock", { a }, [&] { return a->video_locked () && !b->video_locked (); } },
		{ "raise-region-to-top", "raise region to top", { a }, [&] { return a->layer () > c->layer (); } },
		{ "raise-region", "raise region", { a }, [&] { return a->layer () > c->layer (); } },
		{ "lower-region-to-bottom", "lower region to bottom", { c }, [&] { return c->layer () < a->layer (); } },
		{ "lower-region", "lower region", { c }, [&] { return c->layer () < a->layer (); } },
		{ "lower-regions-to-bottom", "lower regions to bottom", { c, b }, [&] { return c->layer () < a->layer (); } },
		{ "set-loop-from-region", "set loop range from region", { a },
		  [&] { return range (session->locations ()->auto_loop_location ()) == std::make_pair (samplepos_t (sr), samplepos_t (2 * sr)); } },
		{ "set-punch-from-region", "set punch range from region", { a, b },
		  [&] { return range (session->locations ()->auto_punch_location ()) == std::make_pair (samplepos_t (sr), samplepos_t (4 * sr)); } },
		{ "add-range-marker-from-region", "add marker", { a }, [&] { return has_range (sr, 2 * sr, "piece"); } },
		{ "add-range-marker-from-region", "add marker", { a, b }, [&] { return has_range (sr, 4 * sr, "regions1"); } },
		{ "add-range-markers-from-region", "add markers", { a, b }, [&] { return has_range (sr, 2 * sr, "piece") && has_range (3 * sr, 4 * sr, "piece"); } },
		/* one length, measured on the first region, for all of them */
		{ "set-fade-in-length", "set fade in length", { a, b },
		  [&] { return ar_of (a)->fade_in_length () == sr / 4 && ar_of (b)->fade_in_length () == sr / 4 && ar_of (b)->fade_in_active (); } },
		{ "alternate-set-fade-in-length", "set fade in length", { a }, [&] { return ar_of (a)->fade_in_length () == sr / 4; } },
		{ "set-fade-out-length", "set fade out length", { a }, [&] { return ar_of (a)->fade_out_length () == sr * 3 / 4 - 1; } },
		{ "alternate-set-fade-out-length", "set fade out length", { a, b }, [&] { return ar_of (b)->fade_out_length () == sr * 3 / 4 - 1; } },
		{ "region-fill-track", "fill region", { b },
		  [&] {
			  /* the copies become the selection once their views are there */
			  EXPECT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().regions.size () == 2; }, 5000));
			  return pl->n_regions () == 5 && pl->count_regions_at (timepos_t (5 * sr)) == 1 && !editor ()->get_selection ().selected (view_of (b));
		  } },
		{ "separate-under-region", "separate region under", { c },
		  [&] { return pl->top_region_at (timepos_t (sr * 5 / 4))->length_samples () == sr / 2 && !gone (c) && pl->n_regions () == 3; } },
		{ "close-region-gaps", "close region gaps", { a, b }, [&] { return at (b) == 3 * sr - sr * 30 / 1000 && a->length_samples () == sr + sr * 975 / 1000; },
		  VELMOR::Slide, accept },
	};
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::get_action_group ("Region");
	ASSERT_TRUE (group);
	for (Case const& k : cases) {
		SCOPED_TRACE (k.action);
		/* the two-region lowering is the same action with a wider selection */
		const std::string name = std::string (k.action) == "lower-regions-to-bottom" ? "lower-region-to-bottom" : k.action;
		Glib::RefPtr<Gtk::Action> act = group->get_action (name);
		ASSERT_TRUE (act);
		VELMOR::Config->set_edit_mode (k.mode);
		select (k.selected);
		program_fixture::iterate_for (20);
		ASSERT_TRUE (act->get_sensitive ());
		const auto before = state ();
		const uint32_t depth = session->undo_depth ();
		editor ()->dialog_answer = k.answer;
		act->activate ();
		editor ()->dialog_answer = nullptr;
		EXPECT_TRUE (k.holds ());
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (k.step, session->next_undo ());
		const auto after = state ();
		ASSERT_NE (before, after);
		session->undo (1);
		EXPECT_EQ (before, state ());
		session->redo (1);
		EXPECT_EQ (after, state ());
		session->undo (1);
		EXPECT_EQ (before, state ());
		ASSERT_TRUE (program_fixture::wait_for ([this] { return rtv->view ()->region_views ().size () == 3; }, 5000));
	}
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	editor ()->set_edit_point_preference (edit_point);
	/* layering looks at the selection only: the region under the pointer alone is not raised */
	editor ()->get_selection ().clear ();
	program_fixture::iterate_for (20);
	const uint32_t depth = session->undo_depth ();
	editor ()->raise_region_to_top ();
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_GT (c->layer (), a->layer ());
}

/* Layering on a track of three overlapping regions: the saved session
 * after undo is the one saved before, after redo the one saved after, and
 * the layers and the playlist's order follow. */
TEST_F (EditorRegionOpsTest, LayeringUndoAndRedoGiveBackTheSavedSession)
{
	std::shared_ptr<VELMOR::Region> c = cut (0, sr, sr + sr / 4);
	std::shared_ptr<VELMOR::Region> d = cut (0, sr, sr + sr / 2);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return rtv->view ()->region_views ().size () == 4; }, 5000));
	auto saved = [] {
		EXPECT_EQ (0, session->save_state (""));
		std::ifstream f (Glib::build_filename (session->path (), session->snap_name () + ".praxel"));
		std::stringstream s;
		s << f.rdbuf ();
		return s.str ();
	};
	/* the layers of A, C, D and the playlist's own order of its regions */
	auto layering = [&] {
		std::vector<std::string> order;
		for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
			order.push_back (r == a ? "A" : r == c ? "C" : r == d ? "D" : "B");
		}
		return std::make_tuple (a->layer (), c->layer (), d->layer (), order);
	};
	struct Case {
		const char* what;
		std::function<void ()> op;
		std::shared_ptr<VELMOR::Region> moved;
		VELMOR::layer_t layer;
	};
	const Case cases[] = {
		{ "raise", [] { editor ()->raise_region (); }, a, 1 },
		{ "raise to top", [] { editor ()->raise_region_to_top (); }, a, 2 },
		{ "lower", [] { editor ()->lower_region (); }, d, 1 },
		{ "lower to bottom", [] { editor ()->lower_region_to_bottom (); }, d, 0 },
		/* "Choose Top Region" at 1.6 s, where all three lie: its second row is C */
		{ "choose top", [this] {
			 editor ()->set_clicked_routeview (rtv);
			 editor ()->change_region_layering_order (false);
			 RegionLayeringOrderEditor* w = editor ()->layering_window ();
			 ASSERT_TRUE (w);
			 ASSERT_TRUE (program_fixture::wait_for ([w] { return w->is_visible () && w->listed ().size () == 3; }, 5000));
			 Gtk::TreeModel::Children rows = w->list_view ().get_model ()->children ();
			 w->list_view ().get_selection ()->select (*std::next (rows.begin ()));
			 w->hide ();
		 }, c, 2 },
	};
	const EditPoint edit_point = editor ()->edit_point ();
	editor ()->set_edit_point_preference (EditAtPlayhead);
	session->request_locate (sr * 8 / 5, false, VELMOR::MustStop, VELMOR::TRS_UI);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->audible_sample () == sr * 8 / 5; }, 5000));
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		ASSERT_LT (a->layer (), c->layer ());
		ASSERT_LT (c->layer (), d->layer ());
		editor ()->get_selection ().set (view_of (k.moved));
		program_fixture::iterate_for (20);
		const std::string first = saved ();
		const auto before = layering ();
		const uint32_t depth = session->undo_depth ();
		k.op ();
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (k.layer, k.moved->layer ());
		const std::string second = saved ();
		const auto after = layering ();
		ASSERT_NE (first, second);
		session->undo (1);
		EXPECT_EQ (before, layering ());
		EXPECT_EQ (first, saved ());
		session->redo (1);
		EXPECT_EQ (after, layering ());
		EXPECT_EQ (second, saved ());
		session->undo (1);
		EXPECT_EQ (before, layering ());
	}
	editor ()->set_edit_point_preference (edit_point);
	editor ()->get_selection ().clear ();
}

/* Rename asks for the new name of the first region; blank answers and
 * cancel leave it, and one region only is ever renamed. */
TEST_F (EditorRegionOpsTest, RenameAsksAndRenamesTheFirstRegion)
{
	struct Case {
		const char* typed;
		int response;
		bool two_selected;
		const char* a_name;
	};
	const Case cases[] = {
		{ "  Lead Vox \t", Gtk::RESPONSE_ACCEPT, false, "Lead Vox" },
		{ "   ", Gtk::RESPONSE_ACCEPT, false, "piece" },
		{ "Other", Gtk::RESPONSE_CANCEL, false, "piece" },
		{ "Both", Gtk::RESPONSE_ACCEPT, true, "Both" },
	};
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Region", "rename-region", false);
	ASSERT_TRUE (act);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		a->set_name ("piece");
		b->set_name ("piece");
		select (c.two_selected ? std::vector<std::shared_ptr<VELMOR::Region>>{ a, b } : std::vector<std::shared_ptr<VELMOR::Region>>{ a });
		program_fixture::iterate_for (20);
		/* one region only: the command is offered for a single region */
		EXPECT_EQ (!c.two_selected, act->get_sensitive ());
		std::vector<std::string> asked;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			asked.push_back (d.get_title ());
			Gtk::Entry* e = test_support::find_descendant<Gtk::Entry> (d);
			EXPECT_TRUE (e);
			if (e) {
				EXPECT_EQ ("piece", e->get_text ());
				e->set_text (c.typed);
			}
			return c.response;
		};
		const uint32_t depth = session->undo_depth ();
		editor ()->rename_region ();
		editor ()->dialog_answer = nullptr;
		EXPECT_EQ (std::vector<std::string> (1, "Rename Region"), asked);
		EXPECT_EQ (c.a_name, a->name ());
		EXPECT_EQ ("piece", b->name ());
		/* a new name is one undo step, undone and redone exactly */
		const bool renamed = std::string (c.a_name) != "piece";
		ASSERT_EQ (depth + (renamed ? 1 : 0), session->undo_depth ());
		if (renamed) {
			EXPECT_EQ ("rename region", session->next_undo ());
			session->undo (1);
			EXPECT_EQ ("piece", a->name ());
			session->redo (1);
			EXPECT_EQ (c.a_name, a->name ());
			session->undo (1);
		}
	}
}

/* The gap dialog takes what was typed, not what its buttons would clamp it
 * to: anything that is not wholly a whole number in range is refused and
 * the dialog asks again. */
TEST_F (EditorRegionOpsTest, CloseGapsTakesOnlyWholeNumbersInRange)
{
	struct Case {
		const char* xfade;
		const char* pullback;
		bool taken;
		double b_pos; /* where B starts afterwards, seconds */
		double a_len;
	};
	const Case cases[] = {
		{ "5", "30", true, 2.97, 1.975 },
		{ " 0 ", "100", true, 2.9, 1.9 }, /* no crossfade: the two touch */
		{ "abc", "30", false, 3, 1 },
		{ "5ms", "30", false, 3, 1 },
		{ "2.5", "30", false, 3, 1 },
		{ "16", "30", false, 3, 1 },
		{ "5", "-1", false, 3, 1 },
		{ "5", "", false, 3, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.xfade) + "/" + c.pullback);
		SetUp ();
		select ({ a, b });
		std::vector<std::string> asked;
		int refused = 0;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			if (dynamic_cast<Gtk::MessageDialog*> (&d)) {
				++refused;
				return int (Gtk::RESPONSE_OK);
			}
			asked.push_back (d.get_title ());
			if (asked.size () > 1) {
				return int (Gtk::RESPONSE_CANCEL);
			}
			std::vector<Gtk::SpinButton*> spins;
			std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
				if (Gtk::SpinButton* sb = dynamic_cast<Gtk::SpinButton*> (&w)) {
					spins.push_back (sb);
				} else if (Gtk::Container* box = dynamic_cast<Gtk::Container*> (&w)) {
					for (Gtk::Widget* k : box->get_children ()) {
						walk (*k);
					}
				}
			};
			walk (d);
			EXPECT_EQ (2u, spins.size ());
			if (spins.size () == 2) {
				/* the table is attached bottom-up in the children list */
				Gtk::SpinButton* xf = spins[0]->get_value () == 5 ? spins[0] : spins[1];
				Gtk::SpinButton* pb = xf == spins[0] ? spins[1] : spins[0];
				EXPECT_EQ (30, pb->get_value ());
				xf->set_text (c.xfade);
				pb->set_text (c.pullback);
			}
			return int (Gtk::RESPONSE_ACCEPT);
		};
		const uint32_t depth = session->undo_depth ();
		ASSERT_TRUE (ActionManager::do_action ("Region", "close-region-gaps"));
		editor ()->dialog_answer = nullptr;
		EXPECT_EQ ("Close Region Gaps", asked.front ());
		EXPECT_EQ (c.taken ? 0 : 1, refused);
		EXPECT_EQ (c.taken ? 1u : 2u, asked.size ());
		EXPECT_EQ (depth + (c.taken ? 1 : 0), session->undo_depth ());
		EXPECT_EQ (llrint (c.b_pos * sr), b->position_sample ());
		EXPECT_EQ (llrint (c.a_len * sr), a->length_samples ());
		if (c.taken) {
			EXPECT_EQ ("close region gaps", session->next_undo ());
			session->undo (1);
		}
	}
}

/* Crop trims at the exact samples of the range and keeps each fade's
 * outer end where it falls inside what is left. */
TEST_F (EditorRegionOpsTest, CropTrimsAtExactSamplesKeepingFadeEnds)
{
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (a);
	ASSERT_TRUE (ar);
	ar->set_fade_in_length (sr / 2);
	ar->set_fade_out_length (sr / 2);
	const samplepos_t s = sr + 4801;
	const samplepos_t e = 2 * sr - 2401;
	/* a region selection does not narrow it: B is cut too */
	select ({ b });
	const uint32_t depth = session->undo_depth ();
	editor ()->get_selection ().set (timepos_t (s), timepos_t (e));
	crop (*editor (), timepos_t (s), timepos_t (e));
	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("Crop Regions to Edit Range", session->next_undo ());
	EXPECT_EQ (s, a->position_sample ());
	EXPECT_EQ (e - s, a->length_samples ());
	EXPECT_EQ (4801, a->start_sample ());
	/* the fade-in still ends half a second after the old start, the
	 * fade-out still starts half a second before the old end */
	EXPECT_EQ (sr + sr / 2 - s, ar->fade_in_length ());
	EXPECT_EQ (e - (sr + sr / 2), ar->fade_out_length ());
	EXPECT_EQ (3 * sr, b->position_sample ());
	EXPECT_EQ (sr, b->length_samples ());
	session->undo (1);
	EXPECT_EQ (sr, a->position_sample ());
	EXPECT_EQ (sr, a->length_samples ());
	EXPECT_EQ (sr / 2, ar->fade_in_length ());
	EXPECT_EQ (sr / 2, ar->fade_out_length ());
	/* a range across B's start and end crops it from both sides */
	crop (*editor (), timepos_t (3 * sr + 1), timepos_t (4 * sr - 1));
	EXPECT_EQ (3 * sr + 1, b->position_sample ());
	EXPECT_EQ (sr - 2, b->length_samples ());
	EXPECT_EQ (sr, a->length_samples ());
	session->undo (1);
	EXPECT_EQ (sr, b->length_samples ());
}

/* Mono regions and bounces make new regions for the region lists only:
 * no track changes and no undo step. */
TEST_F (EditorRegionOpsTest, MonoRegionsAndBouncesGoToTheRegionLists)
{
	auto named = [] (std::string const& name) {
		int n = 0;
		for (auto const& r : VELMOR::RegionFactory::region_map ()) {
			n += r.second->name () == name;
		}
		return n;
	};
	auto starting = [] (std::string const& prefix) {
		std::vector<std::shared_ptr<VELMOR::Region>> v;
		for (auto const& r : VELMOR::RegionFactory::region_map ()) {
			if (r.second->name ().compare (0, prefix.size (), prefix) == 0) {
				v.push_back (r.second);
			}
		}
		return v;
	};
	a->set_name ("mono-src");
	select ({ a });
	const std::vector<RegionState> before = layout (pl);
	const uint32_t depth = session->undo_depth ();
	ASSERT_EQ (2u, a->n_channels ());
	ASSERT_TRUE (ActionManager::do_action ("Region", "split-multichannel-region"));
	EXPECT_EQ (1, named ("mono-src.1"));
	EXPECT_EQ (1, named ("mono-src.2"));
	for (auto const& r : starting ("mono-src.")) {
		EXPECT_EQ (1u, r->n_channels ());
		EXPECT_EQ (a->length_samples (), r->length_samples ());
		EXPECT_EQ (a->start_sample (), r->start_sample ());
		EXPECT_FALSE (r->playlist ());
	}
	EXPECT_NE (starting ("mono-src.1").front ()->source (0), starting ("mono-src.2").front ()->source (0));

	/* bouncing: one region by name, several by a prefix */
	struct Case {
		std::vector<std::shared_ptr<VELMOR::Region>> regions;
		const char* typed;
		const char* prompt;
		std::vector<std::string> made;
	};
	b->set_name ("second");
	const Case cases[] = {
		{ { a }, "bounced-one", "Name for Bounced Region:", { "bounced-one" } },
		{ { a, b }, "mix-", "Prefix for Bounced Regions:", { "mix-mono-src", "mix-second" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		select (c.regions);
		std::vector<std::string> prompts;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			VelmorWidgets::Prompter* p = dynamic_cast<VelmorWidgets::Prompter*> (&d);
			EXPECT_TRUE (p);
			if (!p) {
				return int (Gtk::RESPONSE_CANCEL);
			}
			std::function<void (Gtk::Widget&)> walk = [&] (Gtk::Widget& w) {
				if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
					prompts.push_back (l->get_text ());
				} else if (Gtk::Container* box = dynamic_cast<Gtk::Container*> (&w)) {
					for (Gtk::Widget* k : box->get_children ()) {
						walk (*k);
					}
				}
			};
			walk (d);
			p->entry ().set_text (c.typed);
			return int (Gtk::RESPONSE_ACCEPT);
		};
		ASSERT_TRUE (ActionManager::do_action ("Region", "bounce-regions-unprocessed"));
		editor ()->dialog_answer = nullptr;
		EXPECT_NE (prompts.end (), std::find (prompts.begin (), prompts.end (), c.prompt));
		for (std::string const& m : c.made) {
			std::vector<std::shared_ptr<VELMOR::Region>> got = starting (m);
			ASSERT_FALSE (got.empty ()) << m;
			/* the plain region audio, the region's own length */
			EXPECT_EQ (sr, got.front ()->length_samples ()) << m;
			EXPECT_FALSE (got.front ()->playlist ()) << m;
		}
	}
	EXPECT_EQ (before, layout (pl));
	EXPECT_EQ (depth, session->undo_depth ());
}

/* Removing in ripple mode: "selected" moves the rest of the region's own
 * playlist, "all" every track's and the markers, "interview" with one row
 * selected nothing. A trim that closes up follows the same rule. */
TEST_F (EditorRegionOpsTest, RemoveRipplesWhatTheRippleModeSays)
{
	ASSERT_NO_FATAL_FAILURE (other_row_with_one_region ());
	RouteTimeAxisView* other = row_of ("Other");
	std::shared_ptr<VELMOR::Region> o = other->playlist ()->region_list ().front ();
	struct Case {
		VELMOR::EditMode edit;
		VELMOR::RippleMode ripple;
		bool one_row_selected;
		samplepos_t b_at, o_at, mark_at; /* seconds times 2 */
		bool trim = false;
	};
	const Case cases[] = {
		{ VELMOR::Slide, VELMOR::RippleAll, false, 6, 6, 7 },
		{ VELMOR::Ripple, VELMOR::RippleSelected, false, 4, 6, 7 },
		{ VELMOR::Ripple, VELMOR::RippleAll, false, 4, 4, 5 },
		{ VELMOR::Ripple, VELMOR::RippleInterview, true, 6, 6, 7 },
		{ VELMOR::Ripple, VELMOR::RippleInterview, false, 4, 6, 7 },
		{ VELMOR::Ripple, VELMOR::RippleAll, false, 4, 4, 5, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (int (c.edit) * 10 + int (c.ripple));
		SetUp ();
		o->set_position (timepos_t (3 * sr));
		VELMOR::Config->set_edit_mode (c.edit);
		VELMOR::Config->set_ripple_mode (c.ripple);
		/* a region chosen by the pointer can go while a row is selected */
		if (c.one_row_selected) {
			select_row ();
		}
		ASSERT_EQ (c.one_row_selected ? 1u : 0u, editor ()->get_selection ().tracks.size ());
		RegionSelection chosen;
		ASSERT_TRUE (view_of (a));
		chosen.add (view_of (a));
		const uint32_t depth = session->undo_depth ();
		if (c.trim) {
			/* trimming A's whole second away closes up the same way */
			editor ()->get_selection ().set (view_of (a));
			editor ()->trim_region (false, timepos_t (sr + 1));
			editor ()->get_selection ().clear_regions ();
		} else {
			editor ()->remove_regions (chosen, true, false);
		}
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ (c.trim ? "trim back" : "remove regions", session->next_undo ());
		EXPECT_EQ (c.trim, bool (pl->region_by_id (a->id ())));
		/* the trim keeps one sample of A: what follows moves one sample less */
		const samplecnt_t kept = c.trim ? 1 : 0;
		EXPECT_EQ (c.b_at * sr / 2 + kept, b->position_sample ());
		EXPECT_EQ (c.o_at * sr / 2 + kept, o->position_sample ());
		EXPECT_EQ (std::vector<samplepos_t> { c.mark_at * sr / 2 + kept }, marks ());
		session->undo (1);
		EXPECT_EQ (3 * sr, b->position_sample ());
		EXPECT_EQ (3 * sr, o->position_sample ());
		EXPECT_EQ (std::vector<samplepos_t> { 3 * sr + sr / 2 }, marks ());
		session->redo (1);
		EXPECT_EQ (c.o_at * sr / 2 + kept, o->position_sample ());
		EXPECT_EQ (std::vector<samplepos_t> { c.mark_at * sr / 2 + kept }, marks ());
		session->undo (1);
	}
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	other->playlist ()->clear ();
}

/* Removing regions on two tracks at once while rippling all: each removal
 * ripples the other track too, and one undo brings back both regions and
 * every position the ripples moved. */
TEST_F (EditorRegionOpsTest, RippleAllRemovalOnTwoTracksUndoesAsOne)
{
	ASSERT_NO_FATAL_FAILURE (other_row_with_one_region ());
	RouteTimeAxisView* other = row_of ("Other");
	std::shared_ptr<VELMOR::Playlist> opl = other->playlist ();
	std::shared_ptr<VELMOR::Region> o = opl->region_list ().front ();
	o->set_position (timepos_t (3 * sr));
	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
	/* A (1 to 2 s) on this track and O (3 to 5 s) on the other; B at 3 s */
	RegionView* ov = other->view ()->find_view (o);
	RegionSelection chosen;
	ASSERT_TRUE (view_of (a));
	ASSERT_TRUE (ov);
	chosen.add (view_of (a));
	chosen.add (ov);
	const uint32_t depth = session->undo_depth ();
	editor ()->remove_regions (chosen, true, false);
	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_FALSE (pl->region_by_id (a->id ()));
	EXPECT_FALSE (opl->region_by_id (o->id ()));
	ASSERT_TRUE (pl->region_by_id (b->id ()));
	/* A's second closes up everywhere, then O's two seconds from where O
	 * had moved to */
	const samplepos_t b_after = b->position_sample ();
	EXPECT_LT (b_after, 2 * sr);
	EXPECT_EQ (1u, marks ().size ());

	session->undo (1);
	EXPECT_TRUE (pl->region_by_id (a->id ()));
	EXPECT_TRUE (opl->region_by_id (o->id ()));
	EXPECT_EQ (sr, a->position_sample ());
	EXPECT_EQ (3 * sr, b->position_sample ());
	EXPECT_EQ (3 * sr, o->position_sample ());
	EXPECT_EQ (std::vector<samplepos_t> { 3 * sr + sr / 2 }, marks ());
	EXPECT_EQ (2u, pl->n_regions ());
	EXPECT_EQ (1u, opl->n_regions ());

	session->redo (1);
	EXPECT_FALSE (pl->region_by_id (a->id ()));
	EXPECT_FALSE (opl->region_by_id (o->id ()));
	EXPECT_EQ (b_after, b->position_sample ());
	session->undo (1);
	EXPECT_TRUE (opl->region_by_id (o->id ()));
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	opl->clear ();
}
