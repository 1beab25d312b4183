/* Rendering from the editor on a session of the dummy backend: bouncing and
 * consolidating the time selection (with and without the tracks' processing,
 * into clip slots), with its single undo step, and freezing and unfreezing a
 * track from its row, cancelled or not. */

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>

#include <gtest/gtest.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/cues/trigger.h"
#include "temporal/tempo_map.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "widgets/velmor_dropdown.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* position, length and start in the file of each region, in time order */
typedef std::tuple<samplepos_t, samplecnt_t, samplepos_t, std::string> RegionState;

std::vector<RegionState>
layout (std::shared_ptr<VELMOR::Playlist> const& pl)
{
	std::vector<RegionState> v;
	for (std::shared_ptr<VELMOR::Region> const& r : pl->region_list ()) {
		v.emplace_back (r->position_sample (), r->length_samples (), r->start_sample (), r->source (0)->name ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

Gtk::CheckButton*
check_labelled (Gtk::Dialog& d, std::string const& label)
{
	for (Gtk::CheckButton* b : test_support::find_descendants<Gtk::CheckButton> (d)) {
		if (b->get_label () == label) {
			return b;
		}
	}
	return nullptr;
}

/* While it lives, the dummy backend runs only the cycles the test runs. */
struct HeldCycles {
	HeldCycles () : dummy (dynamic_cast<VELMOR::DummyBackend*> (VELMOR::AudioEngine::instance ()->current_backend ().get ()))
	{
		if (dummy) {
			dummy->set_manual_cycles (true);
		}
	}
	~HeldCycles () { release (); }
	void release ()
	{
		if (dummy) {
			dummy->set_manual_cycles (false);
		}
		dummy = nullptr;
	}
	VELMOR::DummyBackend* dummy;
};

class EditorRenderTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-render", "praxel-render-test", tmpdir, app, session, 1200, 800));
		for (const char* n : { "Left", "Right" }) {
			const std::string path = Glib::build_filename (tmpdir, std::string (n) + ".wav");
			ASSERT_TRUE (editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.25, 0.125));
			editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
			ASSERT_TRUE (program_fixture::wait_for ([n] { return row_of (n) != nullptr; }, 5000));
		}
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	std::vector<std::string> dialogs; /* the titles of the dialogs answered */
	std::function<int (Gtk::Dialog&)> answer_prompt;
	std::function<int (Gtk::Dialog&)> answer_other;

	void SetUp () override
	{
		sr = session->sample_rate ();
		editor ()->get_selection ().clear ();
		for (const char* n : { "Left", "Right" }) {
			RouteTimeAxisView* rtv = row_of (n);
			ASSERT_TRUE (rtv);
			if (rtv->track ()->freeze_state () == VELMOR::Track::Frozen) {
				rtv->track ()->unfreeze ();
			}
			rtv->track ()->trim ()->activate ();
			rtv->track ()->trim_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		}
		answer_prompt = [] (Gtk::Dialog&) { return (int) Gtk::RESPONSE_ACCEPT; };
		answer_other = [] (Gtk::Dialog&) { return (int) Gtk::RESPONSE_OK; };
		editor ()->dialog_answer = [this] (Gtk::Dialog& d) {
			dialogs.push_back (d.get_title ());
			if (d.get_name () == "BounceNameWindow") {
				return answer_prompt (d);
			}
			return answer_other (d);
		};
	}
	void TearDown () override
	{
		editor ()->dialog_answer = nullptr;
		editor ()->freeze_progress_shown = nullptr;
	}

	void select_range (std::vector<std::string> const& rows, double from, double to)
	{
		TrackViewList tl;
		for (auto const& n : rows) {
			tl.push_back (row_of (n));
		}
		/* the track selection comes back from the session's selection */
		editor ()->get_selection ().set (timepos_t ((samplepos_t) (from * sr)), timepos_t ((samplepos_t) (to * sr)));
		editor ()->get_selection ().set (tl);
		ASSERT_TRUE (program_fixture::wait_for ([&] {
			for (TimeAxisView* tv : tl) {
				if (!editor ()->get_selection ().selected (tv)) {
					return false;
				}
			}
			return editor ()->get_selection ().tracks.size () == tl.size ();
		}, 5000));
		ASSERT_FALSE (editor ()->get_selection ().time.empty ());
	}

	/* what a region plays, channel c, from its start */
	std::vector<float> samples_of (std::shared_ptr<VELMOR::Region> const& r, uint32_t c, samplecnt_t n)
	{
		std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (r);
		std::vector<float> v (n);
		if (ar) {
			ar->read (v.data (), 0, n, c);
		}
		return v;
	}
};

} // namespace

/* Consolidating cuts the range out and puts one new region there on every
 * selected track, as one undo step that undo and redo take back and forth
 * exactly; with processing the new material carries the trim, without it not,
 * also when the trim was raised just before with no engine cycle in between.
 * Bouncing to the source list leaves the tracks as they were and no step. */
TEST_F (EditorRenderTest, ConsolidateAndBounceTheRangeOfTheSelectedTracks)
{
	struct Case {
		const char* what;
		Editor::BounceTarget target;
		bool with_processing;
		bool replaces;
		float gain; /* of the new material against the original */
	};
	const Case cases[] = {
		{ "consolidate", Editor::ReplaceRange, false, true, 1.f },
		{ "consolidate with processing", Editor::ReplaceRange, true, true, 2.f },
		{ "bounce", Editor::NewSource, false, false, 1.f },
		{ "bounce with processing", Editor::NewSource, true, false, 2.f },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		std::shared_ptr<VELMOR::Playlist> lpl = row_of ("Left")->playlist ();
		std::shared_ptr<VELMOR::Playlist> rpl = row_of ("Right")->playlist ();
		const std::vector<RegionState> lbefore = layout (lpl), rbefore = layout (rpl);
		const uint32_t depth = session->undo_depth ();
		const std::string undo_before = session->next_undo ();
		select_range ({ "Left", "Right" }, 0.5, 1.0);
		/* the trims at unity, as the engine has run them, then raised and
		 * rendered before the engine runs another cycle */
		HeldCycles held;
		ASSERT_TRUE (held.dummy);
		for (const char* n : { "Left", "Right" }) {
			row_of (n)->track ()->trim_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		}
		for (int c = 0; c < 4; ++c) {
			ASSERT_TRUE (held.dummy->run_cycle ());
		}
		for (const char* n : { "Left", "Right" }) {
			row_of (n)->track ()->trim_control ()->set_value (2.0, ZELT::Controllable::NoGroup);
		}
		editor ()->bounce_range_selection (k.target, k.with_processing);
		held.release ();
		if (!k.replaces) {
			/* the new region waits in the source list, under the prompt's name */
			EXPECT_TRUE (VELMOR::RegionFactory::region_by_name ("Bounced"));
			EXPECT_EQ (layout (lpl), lbefore);
			EXPECT_EQ (layout (rpl), rbefore);
			EXPECT_EQ (session->undo_depth (), depth);
			EXPECT_EQ (session->next_undo (), undo_before);
			continue;
		}
		ASSERT_EQ (session->undo_depth (), depth + 1);
		EXPECT_EQ (session->next_undo (), "bounce range");
		for (auto const& pl : { lpl, rpl }) {
			const std::vector<RegionState> now = layout (pl);
			ASSERT_EQ (now.size (), 3u);
			EXPECT_EQ (std::get<0> (now[0]), 0);
			EXPECT_EQ (std::get<1> (now[0]), sr / 2);
			EXPECT_EQ (std::get<0> (now[1]), sr / 2);
			EXPECT_EQ (std::get<1> (now[1]), sr / 2);
			EXPECT_EQ (std::get<2> (now[1]), 0) << "the new region starts with its file";
			EXPECT_EQ (std::get<0> (now[2]), sr);
			EXPECT_EQ (std::get<1> (now[2]), sr);
			/* the new material against the original's at the same place */
			std::shared_ptr<VELMOR::Region> made = pl->top_region_at (timepos_t (sr / 2 + 10));
			ASSERT_TRUE (made);
			const std::vector<float> got = samples_of (made, 0, 2000);
			/* the file under the range, as it was */
			std::vector<float> orig (2000);
			std::dynamic_pointer_cast<VELMOR::AudioSource> (pl->top_region_at (timepos_t (10))->source (0))->read (orig.data (), sr / 2, 2000);
			for (samplecnt_t i = 100; i < 2000; i += 37) {
				/* past the new region's own short fade-in */
				EXPECT_NEAR (got[i], orig[i] * k.gain, 1e-4) << i;
			}
		}
		const std::vector<RegionState> lafter = layout (lpl);
		editor ()->undo (1);
		EXPECT_EQ (layout (lpl), lbefore);
		EXPECT_EQ (layout (rpl), rbefore);
		editor ()->redo (1);
		EXPECT_EQ (layout (lpl), lafter);
		editor ()->undo (1);
	}
}

/* The name prompt: with processing it offers no clip slot; cancelled it
 * changes nothing; without selected tracks nothing opens. */
TEST_F (EditorRenderTest, ThePromptDecidesAndNothingSelectedDoesNothing)
{
	std::shared_ptr<VELMOR::Playlist> lpl = row_of ("Left")->playlist ();
	const std::vector<RegionState> before = layout (lpl);
	const uint32_t depth = session->undo_depth ();
	struct Case {
		bool with_processing;
		bool slot_row;
	};
	for (Case const& k : { Case { true, false }, Case { false, true } }) {
		bool seen = false;
		answer_prompt = [&] (Gtk::Dialog& d) {
			seen = true;
			EXPECT_EQ (check_labelled (d, "Bounce to Trigger Slot:") != nullptr && check_labelled (d, "Bounce to Trigger Slot:")->get_parent (), k.slot_row);
			EXPECT_TRUE (check_labelled (d, "Bounce to Clip Library"));
			return (int) Gtk::RESPONSE_CANCEL;
		};
		select_range ({ "Left" }, 0.25, 0.75);
		editor ()->bounce_range_selection (Editor::ReplaceRange, k.with_processing);
		EXPECT_TRUE (seen);
		EXPECT_EQ (layout (lpl), before);
		EXPECT_EQ (session->undo_depth (), depth);
	}
	/* a time selection without selected rows */
	answer_prompt = [] (Gtk::Dialog&) { return (int) Gtk::RESPONSE_ACCEPT; };
	editor ()->get_selection ().clear ();
	editor ()->get_selection ().set (timepos_t (sr / 4), timepos_t (sr / 2));
	editor ()->get_selection ().tracks.clear ();
	editor ()->bounce_range_selection (Editor::ReplaceRange, false);
	EXPECT_EQ (layout (lpl), before);
	EXPECT_EQ (session->undo_depth (), depth);
}

/* Bouncing into a clip slot loads the slot of every selected track; a slot
 * that holds a clip already is overwritten only when the user agrees. */
TEST_F (EditorRenderTest, BounceToASlotAsksBeforeOverwriting)
{
	std::shared_ptr<VELMOR::Track> t = row_of ("Right")->track ();
	ASSERT_TRUE (t->triggerbox ());
	const uint32_t slot = 2;
	answer_prompt = [&] (Gtk::Dialog& d) {
		Gtk::CheckButton* to_slot = check_labelled (d, "Bounce to Trigger Slot:");
		EXPECT_TRUE (to_slot && to_slot->get_active ()) << "a clip bounce starts with the slot box on";
		/* choose slot C from the dropdown's menu */
		for (VelmorWidgets::VelmorDropdown* dd : test_support::find_descendants<VelmorWidgets::VelmorDropdown> (d)) {
			std::vector<Gtk::Widget*> items = dd->menu ().get_children ();
			if (items.size () == VELMOR::TriggerBox::default_triggers_per_box) {
				static_cast<Gtk::MenuItem*> (items[slot])->activate ();
				EXPECT_EQ (dd->get_active (), VELMOR::cue_marker_name (slot));
			}
		}
		return (int) Gtk::RESPONSE_ACCEPT;
	};
	int questions = 0;
	int reply = Gtk::RESPONSE_NO;
	answer_other = [&] (Gtk::Dialog& d) {
		++questions;
		EXPECT_EQ (d.get_title (), "Overwriting slot");
		return reply;
	};
	const uint32_t depth = session->undo_depth ();
	select_range ({ "Right" }, 0.1, 0.6);
	if (!t->triggerbox ()->trigger (slot)->has_data ()) {
		editor ()->bounce_range_selection (Editor::NewTrigger, false);
		EXPECT_EQ (questions, 0);
		ASSERT_TRUE (t->triggerbox ()->trigger (slot)->has_data ());
		EXPECT_EQ (t->triggerbox ()->trigger (slot)->name (), "Unnamed Clip");
		EXPECT_TRUE (t->presentation_info ().trigger_track ());
	}
	EXPECT_EQ (session->undo_depth (), depth) << "the track's playlist is as it was";
	/* the slot is taken now: No keeps it */
	t->triggerbox ()->trigger (slot)->set_name ("kept");
	editor ()->bounce_range_selection (Editor::NewTrigger, false);
	EXPECT_EQ (questions, 1);
	EXPECT_EQ (t->triggerbox ()->trigger (slot)->name (), "kept");
	reply = Gtk::RESPONSE_YES;
	editor ()->bounce_range_selection (Editor::NewTrigger, false);
	EXPECT_EQ (questions, 2);
	EXPECT_EQ (t->triggerbox ()->trigger (slot)->name (), "Unnamed Clip");
}

/* A clip bounced into a slot plays at the tempo of the session where it was
 * rendered, whatever number of beats its length comes to, and starts under
 * the clip's name; the name prompt opens where the program puts its dialogs. */
TEST_F (EditorRenderTest, ABouncedClipKeepsTheTempoItWasRenderedAt)
{
	std::shared_ptr<VELMOR::Track> t = row_of ("Left")->track ();
	ASSERT_TRUE (t->triggerbox ());
	const double bpm = Temporal::TempoMap::use ()->tempo_at (timepos_t ()).quarter_notes_per_minute ();
	/* a place other than the pointer, the option's default */
	UIConfiguration& ui = UIConfiguration::instance ();
	const Gtk::WindowPosition was = ui.get_default_window_position ();
	ui.set_default_window_position (Gtk::WIN_POS_CENTER_ALWAYS);
	struct Case {
		uint32_t slot;
		double from, to; /* seconds: a beat and a half, and under a beat */
	};
	for (Case const& k : { Case { 5, 0.1, 0.1 + 90.0 / bpm }, Case { 6, 0.2, 0.2 + 18.0 / bpm } }) {
		ASSERT_FALSE (t->triggerbox ()->trigger (k.slot)->has_data ());
		answer_prompt = [&] (Gtk::Dialog& d) {
			EXPECT_EQ (d.property_window_position ().get_value (), Gtk::WIN_POS_CENTER_ALWAYS);
			for (VelmorWidgets::VelmorDropdown* dd : test_support::find_descendants<VelmorWidgets::VelmorDropdown> (d)) {
				std::vector<Gtk::Widget*> items = dd->menu ().get_children ();
				if (items.size () == VELMOR::TriggerBox::default_triggers_per_box) {
					static_cast<Gtk::MenuItem*> (items[k.slot])->activate ();
				}
			}
			return (int) Gtk::RESPONSE_ACCEPT;
		};
		select_range ({ "Left" }, k.from, k.to);
		editor ()->bounce_range_selection (Editor::NewTrigger, false);
		VELMOR::TriggerPtr tr = t->triggerbox ()->trigger (k.slot);
		ASSERT_TRUE (tr->has_data ()) << "slot " << k.slot;
		EXPECT_EQ (tr->name (), "Unnamed Clip");
		EXPECT_NEAR (tr->segment_tempo (), bpm, 1e-6) << "slot " << k.slot;
		EXPECT_NEAR (tr->segment_beatcnt (), (k.to - k.from) * bpm / 60.0, 0.01) << "slot " << k.slot;
	}
	ui.set_default_window_position (was);
}

/* Freezing the clicked row renders on the worker while the window runs, then
 * the track plays the render with its processing bypassed; unfreezing puts it
 * back. Cancelling from the progress window leaves the track as it was. A bus
 * is not frozen. */
TEST_F (EditorRenderTest, FreezeAndUnfreezeTheClickedRow)
{
	RouteTimeAxisView* rtv = row_of ("Left");
	std::shared_ptr<VELMOR::Track> t = rtv->track ();
	std::shared_ptr<VELMOR::Playlist> orig = t->playlist ();
	t->trim_control ()->set_value (2.0, ZELT::Controllable::NoGroup);
	const uint32_t depth = session->undo_depth ();

	/* cancelled at once from the progress window */
	editor ()->freeze_progress_shown = [] (Gtk::Button& cancel) { cancel.clicked (); };
	editor ()->set_clicked_routeview (rtv);
	editor ()->freeze_route ();
	EXPECT_EQ (t->freeze_state (), VELMOR::Track::NoFreeze);
	EXPECT_EQ (t->playlist (), orig);
	EXPECT_TRUE (t->trim ()->active ());

	editor ()->freeze_progress_shown = nullptr;
	editor ()->freeze_route ();
	ASSERT_EQ (t->freeze_state (), VELMOR::Track::Frozen);
	EXPECT_NE (t->playlist (), orig);
	EXPECT_FALSE (t->trim ()->active ());
	ASSERT_EQ (t->playlist ()->n_regions (), 1u);
	std::shared_ptr<VELMOR::Region> fr = t->playlist ()->region_list ().front ();
	std::shared_ptr<VELMOR::Region> o = orig->top_region_at (timepos_t (0));
	const std::vector<float> frozen = samples_of (fr, 1, 4000), plain = samples_of (o, 1, 4000);
	for (int i = 200; i < 4000; i += 53) {
		EXPECT_NEAR (frozen[i], plain[i] * 2.f, 1e-4) << i;
	}
	EXPECT_EQ (session->undo_depth (), depth) << "freezing is not an undo step";
	EXPECT_TRUE (dialogs.empty ());

	editor ()->unfreeze_route ();
	EXPECT_EQ (t->freeze_state (), VELMOR::Track::UnFrozen);
	EXPECT_EQ (t->playlist (), orig);
	EXPECT_TRUE (t->trim ()->active ());

	/* a bus has nothing to freeze */
	VELMOR::RouteList busses = session->new_audio_route (2, 2, 0, 1, "Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	const std::string bus = busses.front ()->name ();
	ASSERT_TRUE (program_fixture::wait_for ([bus] { return row_of (bus) != nullptr; }, 5000));
	editor ()->set_clicked_routeview (row_of (bus));
	editor ()->freeze_route ();
	EXPECT_TRUE (dialogs.empty ());
	EXPECT_EQ (t->freeze_state (), VELMOR::Track::UnFrozen);
}
