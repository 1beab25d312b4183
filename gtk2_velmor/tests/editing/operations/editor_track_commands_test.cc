/* The editor's commands on the selected tracks (record, solo, mute, nudging
 * whole tracks, centring, the last capture) and the view and selection each
 * undo step takes back and forth, on a session of the dummy backend. */

#include <algorithm>
#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/label.h>

#include <glibmm/miscutils.h>

#include <gtest/gtest.h>

#include "zelt/memento_command.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/undo.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "velmor/session/location.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/context/selection_memento.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

class EditorTrackCommandsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-trackcmds", "praxel-trackcmds-test", tmpdir, app, session));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Cmd", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_row ("Cmd"));
		/* A 1 s at 1 s, B 1 s at 3 s */
		pl->clear ();
		a = cut (0, sr, sr);
		b = cut (sr / 2, sr, 3 * sr);
		ASSERT_TRUE (shows_views (2));
	}

	std::vector<RouteTimeAxisView*> add (bool tracks, int n, std::string const& name) { return editor_test::add_audio_rows (*session, tracks, n, name); }
	void select (std::vector<RouteTimeAxisView*> const& rows) { editor_test::select_rows (rows); }

	std::vector<samplepos_t> positions () const
	{
		std::vector<samplepos_t> v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (r->position_sample ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	}
};

} // namespace

/* The first selected track decides; busses have nothing to arm and are left. */
TEST_F (EditorTrackCommandsTest, RecordEnableFollowsTheFirstTrack)
{
	std::vector<RouteTimeAxisView*> bus = add (false, 1, "RecBus");
	std::vector<RouteTimeAxisView*> tracks = add (true, 2, "Rec");
	tracks[0]->track ()->rec_enable_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return tracks[0]->track ()->rec_enable_control ()->get_value () > 0; }, 5000));
	select ({ bus[0], tracks[0], tracks[1] });
	for (double expected : { 0.0, 1.0 }) {
		editor ()->toggle_record_enable ();
		for (RouteTimeAxisView* t : tracks) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return t->track ()->rec_enable_control ()->get_value () == expected; }, 5000))
			    << t->route ()->name () << " to " << expected;
		}
	}
	EXPECT_FALSE (bus[0]->route ()->rec_enable_control ());
}

/* Solo and mute: every selected row takes the opposite of the first row's
 * state; for solo any kind of solo of the first row counts. */
TEST_F (EditorTrackCommandsTest, SoloAndMuteFollowTheFirstRow)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 3, "SM");
	struct Case {
		const char* what;
		std::function<void ()> prepare;
		std::function<void (Editor&)> run;
		std::function<bool (RouteTimeAxisView*)> state;
		bool expected;
	};
	auto solo = [] (RouteTimeAxisView* r) { return r->route ()->solo_control ()->self_soloed (); };
	auto mute = [] (RouteTimeAxisView* r) { return r->route ()->mute_control ()->muted_by_self (); };
	auto clear_all = [&] () {
		for (RouteTimeAxisView* r : rows) {
			r->route ()->solo_control ()->clear_all_solo_state ();
			r->route ()->mute_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
			r->route ()->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		}
		program_fixture::wait_for ([&] {
			return std::none_of (rows.begin (), rows.end (), [] (RouteTimeAxisView* r) {
				return r->route ()->solo_control ()->soloed () || r->route ()->mute_control ()->muted_by_self ();
			});
		}, 5000);
	};
	const Case cases[] = {
		{ "nothing soloed: all on", [] {}, [] (Editor& e) { e.toggle_solo (); }, solo, true },
		{ "first soloed by another route: all off",
		  [&] {
			  rows[2]->route ()->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
			  program_fixture::wait_for ([&] { return rows[2]->route ()->solo_control ()->self_soloed (); }, 5000);
			  /* after the session counted who solos whom */
			  program_fixture::iterate_for (50);
			  rows[0]->route ()->solo_control ()->mod_solo_by_others_upstream (1);
		  },
		  [] (Editor& e) { e.toggle_solo (); }, solo, false },
		{ "second soloed only: all on",
		  [&] { rows[1]->route ()->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup); },
		  [] (Editor& e) { e.toggle_solo (); }, solo, true },
		{ "first muted: all unmuted",
		  [&] {
			  rows[0]->route ()->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
			  rows[2]->route ()->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		  },
		  [] (Editor& e) { e.toggle_mute (); }, mute, false },
		{ "second muted only: all muted",
		  [&] { rows[1]->route ()->mute_control ()->set_value (1.0, ZELT::Controllable::NoGroup); },
		  [] (Editor& e) { e.toggle_mute (); }, mute, true },
	};
	select (rows);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		clear_all ();
		c.prepare ();
		c.run (*editor ());
		for (RouteTimeAxisView* r : rows) {
			EXPECT_TRUE (program_fixture::wait_for ([&] { return c.state (r) == c.expected; }, 5000)) << r->route ()->name ();
		}
	}

	/* isolating from the editor changes nothing */
	clear_all ();
	editor ()->toggle_solo_isolate ();
	program_fixture::iterate_for (50);
	for (RouteTimeAxisView* r : rows) {
		EXPECT_FALSE (r->route ()->solo_control ()->soloed ());
		EXPECT_FALSE (r->route ()->mute_control ()->muted ());
	}
	/* with nothing selected nothing changes */
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	editor ()->toggle_solo ();
	editor ()->toggle_mute ();
	program_fixture::iterate_for (50);
	for (RouteTimeAxisView* r : rows) {
		EXPECT_FALSE (r->route ()->solo_control ()->soloed ());
		EXPECT_FALSE (r->route ()->mute_control ()->muted ());
	}
}

/* Nudging whole tracks: the regions from the start or from the edit point on,
 * one undo step "nudge track" taken back exactly. */
TEST_F (EditorTrackCommandsTest, NudgeTrackMovesTheRegionsAfterTheStart)
{
	const samplecnt_t d = editor ()->region_nudge_distance ().samples ();
	ASSERT_GT (d, 0);
	struct Case {
		bool use_edit, forwards;
		std::vector<samplepos_t> expected;
	};
	/* earlier stops at the session's start */
	auto back = [d] (samplepos_t p) { return std::max<samplepos_t> (0, p - d); };
	auto sorted = [] (std::vector<samplepos_t> v) {
		std::sort (v.begin (), v.end ());
		return v;
	};
	const Case cases[] = {
		{ false, true, { sr + d, 3 * sr + d } },
		{ true, true, { sr, 3 * sr + d } },
		{ false, false, sorted ({ back (sr), back (3 * sr) }) },
		{ true, false, sorted ({ sr, back (3 * sr) }) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.use_edit ? "after the edit point " : "entire track ") + (c.forwards ? "later" : "earlier"));
		SetUp ();
		editor ()->set_edit_point_preference (EditAtPlayhead);
		editor ()->playhead_cursor ()->set_position (2 * sr);
		session->request_locate (2 * sr);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () == 2 * sr; }, 5000));
		editor ()->get_selection ().set (rtv);
		ASSERT_TRUE (program_fixture::wait_for ([this] { return editor ()->get_selection ().selected (rtv); }, 5000));
		const std::vector<samplepos_t> before = positions ();
		const uint32_t depth = session->undo_depth ();
		editor ()->nudge_track (c.use_edit, c.forwards);
		ASSERT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("nudge track", session->next_undo ());
		EXPECT_EQ (c.expected, positions ());
		editor ()->undo (1);
		EXPECT_EQ (before, positions ());
		editor ()->redo (1);
		EXPECT_EQ (c.expected, positions ());
		editor ()->undo (1);
	}
	/* no track selected: nothing moves and nothing is recorded */
	SetUp ();
	const uint32_t depth = session->undo_depth ();
	editor ()->nudge_track (false, true);
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ ((std::vector<samplepos_t> { sr, 3 * sr }), positions ());
}

/* The view's left edge goes half a page before the playhead, or to 0. */
TEST_F (EditorTrackCommandsTest, CenterPlayheadPutsItMidPage)
{
	editor ()->reset_zoom (256);
	ASSERT_TRUE (settle (5000));
	const samplecnt_t page = (samplecnt_t) (editor ()->visible_canvas_width () * editor ()->samples_per_pixel ());
	ASSERT_GT (page, 0);
	for (samplepos_t at : { 60 * sr, page / 4 }) {
		editor ()->playhead_cursor ()->set_position (at);
		editor ()->center_playhead ();
		ASSERT_TRUE (settle (5000));
		const samplepos_t expected = at > page / 2 ? at - (samplepos_t) (page * 0.5f) : 0;
		EXPECT_NEAR ((double) expected, (double) editor ()->leftmost_sample (), (double) editor ()->samples_per_pixel ()) << at;
	}
}

/* The question before the last capture goes; "No" does nothing, and the
 * engine's option leaves the question out. */
TEST_F (EditorTrackCommandsTest, RemoveLastCaptureAsksFirst)
{
	std::string title, prompt;
	std::vector<std::string> buttons;
	int asked = 0;
	editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
		++asked;
		editor_test::Question const q = editor_test::question_in (d);
		title = q.title;
		prompt = q.prompt;
		buttons.insert (buttons.end (), q.buttons.begin (), q.buttons.end ());
		return 0;
	};
	VELMOR::Config->set_verify_remove_last_capture (true);
	editor ()->remove_last_capture ();
	EXPECT_EQ (1, asked);
	EXPECT_EQ ("Destroy last capture", title);
	EXPECT_EQ ("Do you really want to remove the last capture?\n(This is destructive, deletes recorded files,\nand cannot be undone)", prompt);
	EXPECT_EQ ((std::vector<std::string> { "No, do nothing.", "Yes, destroy it." }), buttons);
	EXPECT_EQ (2u, pl->region_list ().size ());

	VELMOR::Config->set_verify_remove_last_capture (false);
	editor ()->remove_last_capture ();
	EXPECT_EQ (1, asked);
	VELMOR::Config->set_verify_remove_last_capture (true);
	editor ()->dialog_answer = nullptr;
}

/* ---- the view and selection in the undo steps */

namespace {

/* the selection memento command at the end of the newest undo step, or null */
ZELT::Command*
last_memento ()
{
	ZELT::UndoHistory const& h = session->history ();
	if (h.undo_list ().empty () || h.undo_list ().back ()->commands ().empty ()) {
		return nullptr;
	}
	ZELT::Command* c = h.undo_list ().back ()->commands ().back ();
	return dynamic_cast<ZELT::MementoCommand<SelectionMemento>*> (c) ? c : nullptr;
}

} // namespace

/* One step, one memento of the selection, last; nested begins give one step
 * named by the outer one; a step that changed nothing leaves no entry. */
TEST_F (EditorTrackCommandsTest, EachStepEndsWithOneSelectionMemento)
{
	Editor& e = *editor ();
	const uint32_t depth = session->undo_depth ();

	e.begin_reversible_command ("outer");
	e.begin_reversible_command ("inner");
	a->clear_changes ();
	a->set_position (timepos_t (2 * sr));
	e.add_command (new ZELT::StatefulDiffCommand (a));
	e.commit_reversible_command ();
	EXPECT_EQ (1u, e.captured_selection_states ());
	e.commit_reversible_command ();
	EXPECT_EQ (0u, e.captured_selection_states ());
	ASSERT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("outer", session->next_undo ());
	EXPECT_TRUE (last_memento ());
	int mementos = 0;
	for (ZELT::Command* c : session->history ().undo_list ().back ()->commands ()) {
		mementos += dynamic_cast<ZELT::MementoCommand<SelectionMemento>*> (c) ? 1 : 0;
	}
	EXPECT_EQ (1, mementos);

	/* nothing recorded: no step */
	e.begin_reversible_command ("nothing");
	e.commit_reversible_command ();
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* an abort inside a nested step drops every level */
	e.begin_reversible_command ("outer");
	e.begin_reversible_command ("inner");
	EXPECT_EQ (2u, e.captured_selection_states ());
	e.abort_reversible_command ();
	EXPECT_EQ (0u, e.captured_selection_states ());
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* a commit with nothing begun says so and changes nothing */
	::testing::internal::CaptureStderr ();
	e.commit_reversible_command ();
	const std::string err = ::testing::internal::GetCapturedStderr ();
	EXPECT_NE (std::string::npos, err.find ("Please call begin_reversible_command() before commit_reversible_command()."));
	EXPECT_EQ (depth + 1, session->undo_depth ());
}

/* Undo brings back the selection, zoom and scroll of the step's begin, and
 * redo those of its end, through an editor command and a direct step. */
TEST_F (EditorTrackCommandsTest, UndoAndRedoRestoreTheSelectionAndView)
{
	Editor& e = *editor ();
	e.reset_zoom (128);
	e.reset_x_origin (0);
	ASSERT_TRUE (settle (5000));
	e.get_selection ().set (view_of (a));
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_selection ().regions.size () == 1; }, 5000));

	e.begin_reversible_command ("move and look");
	b->clear_changes ();
	b->set_position (timepos_t (5 * sr));
	e.add_command (new ZELT::StatefulDiffCommand (b));
	e.get_selection ().set (view_of (b));
	e.reset_zoom (512);
	e.reset_x_origin (2 * sr);
	ASSERT_TRUE (settle (5000));
	e.commit_reversible_command ();

	struct Expect {
		const char* what;
		std::shared_ptr<VELMOR::Region> selected;
		samplecnt_t zoom;
		samplepos_t left;
		samplepos_t b_at;
	};
	const Expect steps[] = {
		{ "undo", a, 128, 0, 3 * sr },
		{ "redo", b, 512, 2 * sr, 5 * sr },
	};
	for (Expect const& x : steps) {
		SCOPED_TRACE (x.what);
		if (std::string (x.what) == "undo") {
			e.undo (1);
		} else {
			e.redo (1);
		}
		ASSERT_TRUE (settle (5000));
		EXPECT_EQ (x.b_at, b->position_sample ());
		EXPECT_EQ (x.zoom, e.samples_per_pixel ());
		EXPECT_NEAR ((double) x.left, (double) e.leftmost_sample (), (double) e.samples_per_pixel ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_selection ().regions.size () == 1; }, 5000));
		EXPECT_EQ (x.selected, e.get_selection ().regions.front ()->region ());
	}
	e.undo (1);
}

/* Undo and redo wait while recording. */
TEST_F (EditorTrackCommandsTest, UndoIsRefusedWhileRecording)
{
	Editor& e = *editor ();
	e.begin_reversible_command ("move");
	a->clear_changes ();
	a->set_position (timepos_t (6 * sr));
	e.add_command (new ZELT::StatefulDiffCommand (a));
	e.commit_reversible_command ();
	const uint32_t depth = session->undo_depth ();

	std::vector<RouteTimeAxisView*> rec = add (true, 1, "Taking");
	rec[0]->track ()->rec_enable_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	session->maybe_enable_record ();
	session->request_roll ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->actively_recording (); }, 10000));
	e.do_undo (1);
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ (6 * sr, a->position_sample ());
	e.do_redo (1);
	EXPECT_EQ (6 * sr, a->position_sample ());
	session->disable_record (false);
	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->actively_recording () && !session->transport_rolling (); }, 10000));
	rec[0]->track ()->rec_enable_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
}

/* Soloing the selection: the selected tracks are soloed and play, over the
 * time range when there is one; without tracks the selected regions' tracks;
 * with nothing selected the transport just rolls. */
TEST_F (EditorTrackCommandsTest, SoloSelectionSolosAndPlays)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 2, "Play");
	struct Case {
		const char* what;
		std::function<void (EditorTrackCommandsTest&)> select;
		std::vector<RouteTimeAxisView*> soloed;
		bool range;
	};
	const Case cases[] = {
		{ "tracks and a range", [&] (EditorTrackCommandsTest& t) {
			 t.select ({ rows[0], rows[1] });
			 editor ()->get_selection ().set (timepos_t (20 * t.sr), timepos_t (30 * t.sr));
		 },
		  { rows[0], rows[1] }, true },
		{ "tracks", [&] (EditorTrackCommandsTest& t) { t.select ({ rows[1] }); }, { rows[1] }, false },
		{ "regions", [] (EditorTrackCommandsTest& t) { editor ()->get_selection ().set (t.view_of (t.a)); }, { nullptr }, false },
		{ "nothing", [] (EditorTrackCommandsTest&) {}, {}, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
		for (auto const& r : *session->get_routes ()) {
			r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		}
		session->request_locate (0);
		ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0; }, 5000));
		c.select (*this);
		editor ()->play_solo_selection (true);
		ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 10000));
		std::vector<RouteTimeAxisView*> expected = c.soloed;
		if (!expected.empty () && !expected.front ()) {
			expected = { rtv };
		}
		for (RouteTimeAxisView* r : { rtv, rows[0], rows[1] }) {
			const bool want = std::find (expected.begin (), expected.end (), r) != expected.end ();
			EXPECT_TRUE (program_fixture::wait_for ([&] { return r->route ()->solo_control ()->self_soloed () == want; }, 5000))
			    << r->route ()->name ();
		}
		if (c.range) {
			/* the play range from the range's start */
			ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () >= 20 * sr; }, 10000));
			EXPECT_LT (session->transport_sample (), 30 * sr);
		}
		session->request_stop ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	}
	for (auto const& r : *session->get_routes ()) {
		r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	}
}

/* A solo of the selection follows the selection: other tracks, then the
 * tracks of selected regions; while the transport stands a new selection
 * moves the solo without starting playback. */
TEST_F (EditorTrackCommandsTest, SoloOfTheSelectionFollowsTheSelection)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 2, "Follow");
	ASSERT_EQ (2u, rows.size ());
	auto soloed_alone = [&] (RouteTimeAxisView* only) {
		return program_fixture::wait_for ([&] {
			for (RouteTimeAxisView* r : { rtv, rows[0], rows[1] }) {
				if (r->route ()->solo_control ()->self_soloed () != (r == only)) {
					return false;
				}
			}
			return true;
		}, 5000);
	};
	select ({ rows[0] });
	editor ()->play_solo_selection (true);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling (); }, 10000));
	ASSERT_TRUE (soloed_alone (rows[0]));

	select ({ rows[1] });
	EXPECT_TRUE (soloed_alone (rows[1]));
	editor ()->get_selection ().set (view_of (a));
	EXPECT_TRUE (soloed_alone (rtv));
	EXPECT_TRUE (session->solo_selection_active ());

	session->request_stop ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
	select ({ rows[0] });
	EXPECT_TRUE (soloed_alone (rows[0]));
	/* a locate asked for after the selection is done after anything the
	 * selection asked for: then the transport still stands */
	session->request_locate (sr, false, VELMOR::RollIfAppropriate);
	ASSERT_TRUE (program_fixture::wait_for ([this] { return session->transport_sample () == sr && !session->locate_pending (); }, 5000));
	EXPECT_FALSE (session->transport_rolling ());

	VELMOR::StripableList none;
	session->solo_selection (none, false);
	for (auto const& r : *session->get_routes ()) {
		r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	}
	editor ()->get_selection ().clear ();
	std::vector<std::shared_ptr<VELMOR::Route>> gone { rows[0]->route (), rows[1]->route () };
	for (auto const& r : gone) {
		session->remove_route (r);
	}
	ASSERT_TRUE (settle ());
}

/* With a clip slot selected and no track, soloing the selection solos the
 * slot's track alone and fires its clip. */
TEST_F (EditorTrackCommandsTest, SoloSelectionFiresTheSelectedClipSlot)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 2, "Clips");
	std::shared_ptr<VELMOR::TriggerBox> box = rows[1]->track ()->triggerbox ();
	ASSERT_TRUE (box);
	ASSERT_EQ (0, box->set_from_path (0, Glib::build_filename (tmpdir, "Cmd.wav")));
	std::shared_ptr<VELMOR::Trigger> t = box->trigger (0);
	ASSERT_TRUE (t);
	for (auto const& r : *session->get_routes ()) {
		r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	}
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
	editor ()->get_selection ().set (t);
	EXPECT_FALSE (editor ()->get_selection ().empty ());
	editor ()->play_solo_selection (true);
	for (RouteTimeAxisView* r : { rtv, rows[0], rows[1] }) {
		const bool want = r == rows[1];
		EXPECT_TRUE (program_fixture::wait_for ([&] { return r->route ()->solo_control ()->self_soloed () == want; }, 5000)) << r->route ()->name ();
	}
	EXPECT_TRUE (program_fixture::wait_for ([t] { return t->state () != VELMOR::Trigger::Stopped; }, 5000)) << "the clip was fired";
	box->stop_all_immediately ();
	ASSERT_TRUE (program_fixture::wait_for ([t] { return t->state () == VELMOR::Trigger::Stopped; }, 5000));
	/* a cleared selection holds no slot */
	editor ()->get_selection ().clear ();
	EXPECT_TRUE (editor ()->get_selection ().triggers.empty ());
	for (auto const& r : *session->get_routes ()) {
		r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
	}

	/* a selected slot goes with its track: nothing keeps it alive, and
	 * soloing the selection afterwards solos and fires nothing */
	editor ()->get_selection ().set (t);
	ASSERT_FALSE (editor ()->get_selection ().triggers.empty ());
	const std::string gone = rows[1]->route ()->name ();
	std::weak_ptr<VELMOR::Trigger> wt (t);
	t.reset ();
	box.reset ();
	session->remove_route (rows[1]->route ());
	ASSERT_TRUE (program_fixture::wait_for ([gone] { return row_of (gone) == nullptr; }, 5000));
	EXPECT_TRUE (editor ()->get_selection ().triggers.empty ()) << "the removed track's slot is still selected";
	EXPECT_TRUE (program_fixture::wait_for ([wt] { return wt.expired (); }, 5000)) << "the selection keeps the removed track's slot alive";
	editor ()->play_solo_selection (true);
	program_fixture::iterate_for (100);
	for (auto const& r : *session->get_routes ()) {
		EXPECT_FALSE (r->solo_control ()->self_soloed ()) << r->name ();
	}
}

/* A clip slot is selected alone, and any object or range chosen after it
 * lets it go (once told), so that a solo of the selection plays what was
 * chosen last, not a slot selected before. */
TEST_F (EditorTrackCommandsTest, AClipSlotAndTheOtherSelectionsExcludeEachOther)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 1, "Slot");
	std::shared_ptr<VELMOR::TriggerBox> box = rows[0]->track ()->triggerbox ();
	ASSERT_TRUE (box);
	std::shared_ptr<VELMOR::Trigger> t = box->trigger (0);
	ASSERT_TRUE (t);
	RegionView* rv = editor ()->regionview_from_region (a);
	ASSERT_TRUE (rv);
	Selection& sel = editor ()->get_selection ();
	int told = 0;
	sigc::connection c = sel.TriggersChanged.connect ([&told] () { ++told; });

	struct Case {
		const char* what;
		std::function<void ()> choose;
		std::function<bool ()> chosen;
	};
	const Case cases[] = {
		{ "a region", [&] { sel.add (rv); }, [&] { return sel.selected (rv); } },
		{ "regions set", [&] { sel.set (rv, true); }, [&] { return sel.selected (rv); } },
		{ "a playlist", [&] { sel.add (pl); }, [&] { return !sel.playlists.empty (); } },
		{ "a time range", [&] { sel.set (timepos_t (0), timepos_t (sr)); }, [&] { return !sel.time.empty (); } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		sel.clear ();
		sel.set (t);
		ASSERT_EQ (1u, sel.triggers.size ());
		told = 0;
		k.choose ();
		EXPECT_TRUE (k.chosen ());
		EXPECT_TRUE (sel.triggers.empty ()) << "the slot stayed selected";
		EXPECT_EQ (1, told);

		/* and the slot chosen again lets the object or range go */
		sel.set (t);
		EXPECT_FALSE (k.chosen ());
		EXPECT_EQ (1u, sel.triggers.size ());
	}
	c.disconnect ();

	/* a selection put back (an undone selection step) holds no slot that
	 * was selected since: slots are not saved with it */
	sel.clear ();
	std::unique_ptr<XMLNode> nothing (&sel.get_state ());
	sel.set (t);
	ASSERT_EQ (1u, sel.triggers.size ());
	EXPECT_EQ (0, sel.set_state (*nothing, 0));
	EXPECT_TRUE (sel.triggers.empty ()) << "the slot outlived the restored selection";
	sel.clear ();
}

/* Stepping to the next and previous track moves the selection by one row. */
TEST_F (EditorTrackCommandsTest, NextAndPreviousTrackMoveTheSelection)
{
	std::vector<RouteTimeAxisView*> rows = add (true, 3, "Step");
	select ({ rows[1] });
	struct Step {
		const char* action;
		RouteTimeAxisView* then;
	};
	const Step steps[] = { { "select-next-route", rows[2] }, { "select-prev-route", rows[1] }, { "select-prev-stripable", rows[0] } };
	for (Step const& s : steps) {
		ASSERT_TRUE (ActionManager::do_action ("Editor", s.action)) << s.action;
		EXPECT_TRUE (program_fixture::wait_for ([&] {
			return editor ()->get_selection ().tracks.size () == 1 && editor ()->get_selection ().selected (s.then);
		}, 5000)) << s.action;
	}
}

namespace {

/* an object whose undo steps are memento commands, found again by its id */
class Knob : public ZELT::StatefulDestructible
{
public:
	int value = 0;
	XMLNode& get_state () const override
	{
		XMLNode* n = new XMLNode ("Knob");
		n->set_property ("value", value);
		return *n;
	}
	int set_state (XMLNode const& n, int) override
	{
		n.get_property ("value", value);
		return 0;
	}
};

} // namespace

/* A step read back with the session's history still takes the view and the
 * selection with it: the editor's memento is found by its id. */
TEST_F (EditorTrackCommandsTest, SavedHistoryKeepsTheSelectionSteps)
{
	Knob knob;
	session->register_with_memento_command_factory (knob.id (), &knob);
	editor ()->get_selection ().set (view_of (a));
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().regions.size () == 1; }, 5000));
	editor ()->begin_reversible_command ("turn knob");
	XMLNode* before = &knob.get_state ();
	knob.value = 7;
	editor ()->add_command (new ZELT::MementoCommand<Knob> (knob, before, &knob.get_state ()));
	editor ()->get_selection ().set (view_of (b));
	editor ()->commit_reversible_command ();
	ASSERT_TRUE (last_memento ());
	const size_t commands = session->history ().undo_list ().back ()->commands ().size ();
	ASSERT_EQ (2u, commands);
	ASSERT_EQ (0, session->save_state ());
	ASSERT_EQ (0, session->restore_history (""));
	ASSERT_GE (session->undo_depth (), 1u);
	EXPECT_EQ ("turn knob", session->next_undo ());
	/* every command came back, the selection's memento with them */
	EXPECT_EQ (commands, session->history ().undo_list ().back ()->commands ().size ());
	editor ()->undo (1);
	EXPECT_EQ (0, knob.value);
	ASSERT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().regions.size () == 1; }, 5000));
	EXPECT_EQ (a, editor ()->get_selection ().regions.front ()->region ());
	session->register_with_memento_command_factory (knob.id (), nullptr);
}
