/* The object tool's press on a controller lane of a MIDI track, on a
 * session of the dummy backend: between regions it lengthens the last
 * region that ends before the press so that it ends there, and with no
 * such region it draws a new one from the press, as the draw tool does on
 * the track's own lane. In smart mode a controller's region there is
 * neither tool's half. */

#include <memory>

#include <gtest/gtest.h>

#include <gtkmm/toggleaction.h>

#include "noktal/parameter.h"
#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "program/actions.h"

#include "editing/automation/automation_stream_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

guint32 event_time = 1000;

class EditorMidiLanePressTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-midilanepress", "praxel-midilanepress-test", tmpdir, app, session, 1400, 900));
		ASSERT_TRUE (midi_test::add_midi_track (*session, "Synth", track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	static std::shared_ptr<VELMOR::MidiTrack> track;
	MidiTimeAxisView* row = nullptr;
	std::shared_ptr<AutomationTimeAxisView> lane;

	void SetUp () override
	{
		row = midi_test::midi_row_of ("Synth");
		ASSERT_TRUE (row);
		ASSERT_TRUE (editor_test::start_view (Editing::MouseObject));
		track->playlist ()->clear ();
		/* the modulation wheel's lane, which shows the regions' own lists */
		lane = row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 1), true);
		ASSERT_TRUE (lane);
		ASSERT_TRUE (settle ());
		ASSERT_TRUE (lane->automation_view ()) << "a controller lane of a MIDI track shows regions";
		ASSERT_TRUE (wait_for ([this] { return lane->base_item ()->visible () && lane->current_height () > 0; }));
	}

	void TearDown () override
	{
		if (row) {
			row->create_automation_child (Noktal::Parameter (VELMOR::MidiCCAutomation, 0, 1), false);
		}
		editor ()->set_mouse_mode (Editing::MouseObject, true);
	}

	/* an empty region of `len` beats at `at` samples */
	std::shared_ptr<VELMOR::MidiRegion> add_region (samplepos_t at, Beats len)
	{
		std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("synth");
		EXPECT_TRUE (src);
		if (!src->model ()) {
			src->set_model (std::shared_ptr<VELMOR::MidiModel> (new VELMOR::MidiModel ()));
		}
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, std::string ("synth"));
		plist.add (VELMOR::Properties::start, timepos_t (Beats ()));
		plist.add (VELMOR::Properties::length, timecnt_t (len, timepos_t (Beats ())));
		std::shared_ptr<VELMOR::MidiRegion> r =
		        std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
		EXPECT_TRUE (r);
		track->playlist ()->add_region (r, timepos_t (at));
		return r;
	}

	/* the window point on the lane's background at a sample */
	Duple on_lane (samplepos_t s) const
	{
		return lane->base_item ()->item_to_window (Duple (s / (double) editor ()->samples_per_pixel (), lane->current_height () * 0.5));
	}

	static void pointer (GdkEventType type, Duple const& w) { editor_test::canvas_pointer (type, w, 0, event_time); }

	static void click (Duple const& w)
	{
		event_time += 500;
		pointer (GDK_MOTION_NOTIFY, w);
		pointer (GDK_BUTTON_PRESS, w);
		pointer (GDK_BUTTON_RELEASE, w);
	}
};

std::shared_ptr<VELMOR::MidiTrack> EditorMidiLanePressTest::track;

} // namespace

/* A press on the lane past a region's end: that region now ends exactly at
 * the pressed sample, with no drag left behind; a press past two regions
 * takes the later one, and undo gives the length back. */
TEST_F (EditorMidiLanePressTest, PressPastARegionLengthensItToThePress)
{
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t spp = (samplepos_t) editor ()->samples_per_pixel ();
	std::shared_ptr<VELMOR::MidiRegion> first = add_region (0, Beats (2, 0));   /* one second at 120 */
	std::shared_ptr<VELMOR::MidiRegion> second = add_region (2 * sr, Beats (2, 0));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (sr, first->length ().samples ());
	const samplecnt_t second_len = second->length ().samples ();

	/* between the two: the first one grows to the press */
	const samplepos_t between = sr + sr / 2;
	const uint32_t depth = session->undo_depth ();
	click (on_lane (between));
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (editor ()->drags ()->active ());
	EXPECT_EQ (2u, track->playlist ()->n_regions ()) << "no region is drawn where one can be lengthened";
	EXPECT_NEAR ((double) between, (double) first->end_position ().samples (), (double) spp);
	EXPECT_EQ (0, first->position ().samples ());
	EXPECT_EQ (second_len, second->length ().samples ());

	/* past both: the later one, whose end is the nearer before the press */
	const samplepos_t past = 5 * sr;
	click (on_lane (past));
	ASSERT_TRUE (settle ());
	EXPECT_NEAR ((double) past, (double) second->end_position ().samples (), (double) spp);
	EXPECT_EQ (2 * sr, second->position ().samples ());
	EXPECT_NEAR ((double) between, (double) first->end_position ().samples (), (double) spp);

	/* each lengthening undoes on its own */
	EXPECT_EQ (depth + 2, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (second_len, second->length ().samples ());
	editor ()->undo ();
	EXPECT_EQ (sr, first->length ().samples ());
}

/* With no region ending before the press (an empty track, or only regions
 * after it) the press draws a new region from where it is; a drag makes it
 * as long as the drag. */
TEST_F (EditorMidiLanePressTest, PressWithNoEarlierRegionDrawsOne)
{
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t spp = (samplepos_t) editor ()->samples_per_pixel ();
	struct Case {
		const char* what;
		bool later_region; /* a region after the press only */
	} const table[] = {
		{ "empty track", false },
		{ "only a later region", true },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		track->playlist ()->clear ();
		std::shared_ptr<VELMOR::MidiRegion> later;
		if (c.later_region) {
			later = add_region (6 * sr, Beats (2, 0));
		}
		ASSERT_TRUE (settle ());
		const uint32_t before = track->playlist ()->n_regions ();
		const samplepos_t from = sr, to = 3 * sr;
		event_time += 500;
		pointer (GDK_MOTION_NOTIFY, on_lane (from));
		pointer (GDK_BUTTON_PRESS, on_lane (from));
		pointer (GDK_MOTION_NOTIFY, on_lane ((from + to) / 2));
		pointer (GDK_MOTION_NOTIFY, on_lane (to));
		pointer (GDK_BUTTON_RELEASE, on_lane (to));
		ASSERT_TRUE (settle ());
		ASSERT_EQ (before + 1, track->playlist ()->n_regions ());
		std::shared_ptr<VELMOR::Region> drawn = track->playlist ()->top_region_at (timepos_t (from + sr / 2));
		ASSERT_TRUE (drawn);
		EXPECT_NE (later, drawn);
		EXPECT_NEAR ((double) from, (double) drawn->position ().samples (), (double) spp);
		EXPECT_NEAR ((double) (to - from), (double) drawn->length ().samples (), (double) (2 * spp));
		if (later) {
			EXPECT_EQ (6 * sr, later->position ().samples ()) << "the later region stays where it is";
			EXPECT_EQ (sr, later->length ().samples ());
		}
	}
}

/* In smart mode a controller's region on the lane is neither tool's half:
 * over it the join state is none and the tool is the grab tool in both
 * halves; the lane's empty stretch is the grab tool's. */
TEST_F (EditorMidiLanePressTest, SmartModeOverAControllersRegionKeepsTheGrabTool)
{
	const samplepos_t sr = session->sample_rate ();
	add_region (0, Beats (4, 0));
	ASSERT_TRUE (settle ());
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
	ASSERT_TRUE (smart);
	smart->set_active (true);
	ASSERT_TRUE (editor ()->get_smart_mode ());
	ASSERT_TRUE (wait_for ([this] { return !lane->automation_view ()->region_views ().empty (); }));
	auto move = [] (Duple const& w) {
		GdkEventMotion ev = GdkEventMotion ();
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = editor ()->get_canvas ()->get_window ()->gobj ();
		ev.time = (event_time += 10);
		ev.x = w.x;
		ev.y = w.y;
		gtk_widget_event (GTK_WIDGET (editor ()->get_canvas ()->gobj ()), (GdkEvent*) &ev);
	};
	struct Case {
		const char* what;
		samplepos_t at;
		double fraction; /* of the lane's height, from its top */
		int state;
	} const table[] = {
		{ "the region, upper half", sr, 0.25, 0 },
		{ "the region, lower half", sr, 0.75, 0 },
		{ "past it, upper half", 4 * sr, 0.25, 1 },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		move (lane->base_item ()->item_to_window (Duple (c.at / (double) editor ()->samples_per_pixel (), lane->current_height () * c.fraction)));
		EXPECT_EQ (c.state, editor ()->join_object_range_state ());
		EXPECT_EQ (Editing::MouseObject, editor ()->effective_mouse_mode ());
	}
	smart->set_active (false);
}
