/* The controller lanes of a MIDI track, on a session of the dummy backend:
 * each region of the track shows its own list of the lane's parameter as a
 * line, a click of the draw tool in a region adds a point there (one undo
 * step, in beats from the region's source start; the grab and content
 * tools add none), point drags and clears are undo steps, and what is
 * drawn plays from the track's MIDI output. */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "noktal/control.h"
#include "temporal/beats.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "midipp/midi_patch_manager.h"

#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "app/ui/velmor_ui.h"
#include "editing/automation/automation_line.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/automation/automation_region_view.h"
#include "editing/automation/automation_stream_view.h"
#include "editing/automation/automation_time_axis_view.h"
#include "widgets/velmor_dropdown.h"
#include "editing/automation/control_point.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "../midi_test_util.h"

using namespace Temporal;
using VELMOR::MidiModel;
using VelmorCanvas::Duple;

namespace {

using midi_test::midi_row_of;

/* Chooses the item of a drop-down's menu that shows `text`, as clicking
 * it does; false when there is none. */
bool
choose (VelmorWidgets::VelmorDropdown& d, std::string const& text)
{
	for (Gtk::Widget* w : d.menu ().get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_label () == text) {
			i->activate ();
			return true;
		}
	}
	return false;
}


guint32 event_time = 1000;

void
pointer (GdkEventType type, Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (type, w, state, event_time);
}

void
click (Duple const& w)
{
	event_time += 500;
	pointer (GDK_BUTTON_PRESS, w);
	pointer (GDK_BUTTON_RELEASE, w);
}

class MidiAutomationLaneTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-midilanes", "praxel-midilanes-test", tmpdir, app, session, 1400, 900));
		ASSERT_TRUE (midi_test::add_midi_track (*session, "Synth", track));
	}
	static void TearDownTestSuite ()
	{
		track.reset ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	static std::shared_ptr<VELMOR::MidiTrack> track;
	MidiTimeAxisView* row = nullptr;

	void SetUp () override
	{
		row = midi_row_of ("Synth");
		ASSERT_TRUE (row);
		editor ()->set_mouse_mode (Editing::MouseObject, true);
		editor ()->set_snap_mode (Editing::SnapOff);
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		editor ()->get_selection ().clear ();
		track->playlist ()->clear ();
		ASSERT_TRUE (settle ());
	}

	/* an empty region of `len` beats at `at` (samples), its source's first `start` beats trimmed off */
	std::shared_ptr<VELMOR::MidiRegion> add_region (samplepos_t at, Beats len, Beats start = Beats ())
	{
		std::shared_ptr<VELMOR::MidiSource> src = session->create_midi_source_for_session ("synth");
		EXPECT_TRUE (src);
		if (!src->model ()) {
			src->set_model (std::shared_ptr<MidiModel> (new MidiModel ()));
		}
		ZELT::PropertyList plist;
		plist.add (VELMOR::Properties::name, std::string ("synth"));
		plist.add (VELMOR::Properties::start, timepos_t (start));
		plist.add (VELMOR::Properties::length, timecnt_t (len, timepos_t (start)));
		std::shared_ptr<VELMOR::MidiRegion> r =
		        std::dynamic_pointer_cast<VELMOR::MidiRegion> (VELMOR::RegionFactory::create (std::static_pointer_cast<VELMOR::Source> (src), plist, true));
		EXPECT_TRUE (r);
		track->playlist ()->add_region (r, timepos_t (at));
		return r;
	}

	/* the region's list of a parameter (made when missing) */
	static std::shared_ptr<VELMOR::AutomationList> list_of (std::shared_ptr<VELMOR::MidiRegion> const& r, Noktal::Parameter const& p)
	{
		return std::dynamic_pointer_cast<VELMOR::AutomationList> (r->model ()->control (p, true)->list ());
	}

	std::shared_ptr<AutomationTimeAxisView> lane (Noktal::Parameter const& p)
	{
		std::shared_ptr<AutomationTimeAxisView> atv = row->create_automation_child (p, true);
		EXPECT_TRUE (atv);
		EXPECT_TRUE (settle ());
		return atv;
	}

	static AutomationRegionView* view_in (std::shared_ptr<AutomationTimeAxisView> const& atv, std::shared_ptr<VELMOR::Region> const& r)
	{
		AutomationStreamView* sv = atv ? atv->automation_view () : nullptr;
		if (!sv) {
			return nullptr;
		}
		for (RegionView* rv : sv->region_views ()) {
			if (rv->region () == r) {
				return dynamic_cast<AutomationRegionView*> (rv);
			}
		}
		return nullptr;
	}

	/* the window point of x pixels into a region view, at the height of a value fraction */
	static Duple at (AutomationRegionView* arv, double x, double fraction)
	{
		return arv->get_canvas_group ()->item_to_window (Duple (x, arv->line () ? arv->line ()->y_of_fraction (fraction) : 2.0 + (1.0 - fraction) * 60));
	}
};

std::shared_ptr<VELMOR::MidiTrack> MidiAutomationLaneTest::track;

const Noktal::Parameter volume (VELMOR::MidiCCAutomation, 0, 7);

} // namespace

/* Each region shows the part of its own list that it plays: a trimmed
 * start hides the points before it, and the points lie at the x of their
 * time from the region's start. */
TEST_F (MidiAutomationLaneTest, EachRegionShowsItsOwnList)
{
	struct Case {
		const char* what;
		Noktal::Parameter param;
	};
	const Case cases[] = {
		{ "volume", volume },
		{ "bender on channel 2", Noktal::Parameter (VELMOR::MidiPitchBenderAutomation, 1) },
		{ "pressure", Noktal::Parameter (VELMOR::MidiChannelPressureAutomation, 0) },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		track->playlist ()->clear ();
		ASSERT_TRUE (settle ());
		std::shared_ptr<VELMOR::MidiRegion> plain = add_region (0, Beats (4, 0));
		std::shared_ptr<VELMOR::MidiRegion> trimmed = add_region (192000, Beats (4, 0), Beats (1, 0));
		std::shared_ptr<VELMOR::AutomationList> l = list_of (trimmed, c.param);
		const double top = l->descriptor ().upper;
		l->editor_add (timepos_t (Beats (0, 0)), top, false);
		l->editor_add (timepos_t (Beats (2, 0)), top / 2, false);
		l->editor_add (timepos_t (Beats (3, 0)), 0, false);

		std::shared_ptr<AutomationTimeAxisView> atv = lane (c.param);
		ASSERT_TRUE (atv && atv->automation_view ());
		EXPECT_FALSE (atv->line ()) << "a region lane has no line of its own";
		ASSERT_TRUE (program_fixture::wait_for ([&] { return atv->automation_view ()->region_views ().size () == 2; }, 5000));
		AutomationRegionView* pv = view_in (atv, plain);
		AutomationRegionView* tv = view_in (atv, trimmed);
		ASSERT_TRUE (pv && tv);
		EXPECT_FALSE (pv->line ()) << "no list, no line";
		ASSERT_TRUE (tv->line ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return tv->line ()->npoints () == 2; }, 5000));
		EXPECT_TRUE (atv->has_automation ());
		const double spp = editor ()->samples_per_pixel ();
		for (uint32_t i = 0; i < 2; ++i) {
			ControlPoint* cp = tv->line ()->nth (i);
			const samplepos_t s = trimmed->source_beats_to_absolute_time (cp->model ()->when.beats ()).samples () - trimmed->position_sample ();
			EXPECT_NEAR (s / spp, cp->get_x (), 1.0) << "point " << i;
		}
		EXPECT_EQ (Beats (2, 0), tv->line ()->nth (0)->model ()->when.beats ());

		/* more of the region's start trimmed off: its first shown point goes */
		trimmed->trim_front (trimmed->position () + timecnt_t (Beats (2, 0), trimmed->position ()));
		EXPECT_TRUE (program_fixture::wait_for ([&] { return tv->line ()->npoints () == 1; }, 5000));
		row->create_automation_child (c.param, false);
		ASSERT_TRUE (settle ());
	}
}

/* A click of the draw tool in a region adds a point at the click's time,
 * counted in beats from the region's source start: the first at the
 * track's own value, the next at the value under the pointer; each is one
 * undo step, and the lane goes from Manual to Play with the first. */
TEST_F (MidiAutomationLaneTest, ClickInARegionAddsAPointAsOneUndoStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (48000, Beats (8, 0), Beats (1, 0));
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (atv, r) != nullptr; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	std::shared_ptr<VELMOR::AutomationControl> tc = track->automation_control (volume);
	ASSERT_TRUE (tc);
	tc->set_value (100, ZELT::Controllable::NoGroup);
	/* the controller was just touched: adding to it keeps its lanes up */
	auto touched_list = std::make_shared<VELMOR::AutomationControlList> ();
	touched_list->push_back (tc);
	session->set_controls (touched_list, 100, ZELT::Controllable::NoGroup);
	std::vector<bool> touched;
	sigc::connection tconn = RouteTimeAxisView::signal_ctrl_touched.connect ([&] (bool yn) { touched.push_back (yn); });
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	l->clear ();
	atv->set_automation_state (VELMOR::Off);
	const uint32_t depth = session->undo_depth ();
	const double spp = editor ()->samples_per_pixel ();
	editor ()->set_mouse_mode (Editing::MouseDraw, true);

	struct Step {
		const char* what;
		double x;
		double fraction;
		double value;
	};
	const Step steps[] = {
		{ "first point: the track's value, whatever the height", 100, 0.1, 100 },
		{ "next point: the value under the pointer", 300, 0.75, std::round (0.75 * 127) },
		{ "at the bottom", 350, 0.0, 0 },
	};
	/* the first point of an empty list also holds its value from the source's start */
	size_t n = 1;
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		click (at (arv, st.x, st.fraction));
		++n;
		ASSERT_EQ (n, l->events ().size ());
		ASSERT_TRUE (arv->line ());
		Noktal::ControlEvent const* ev = l->events ().back ();
		EXPECT_NEAR (st.value, ev->value, 1.0);
		/* beats from the source's start: the region's trimmed beat included */
		const Beats want = r->absolute_time_to_source_beats (timepos_t ((samplepos_t) (r->position_sample () + st.x * spp)));
		EXPECT_NEAR ((double) want.to_ticks (), (double) ev->when.beats ().to_ticks (), 2.0 * Temporal::ticks_per_beat * spp / 24000.0);
		EXPECT_EQ (depth + n - 1, session->undo_depth ());
		EXPECT_EQ (VELMOR::Play, l->automation_state ());
		EXPECT_EQ (VELMOR::Play, tc->automation_state ());
		/* the point at the source's start lies in the region's trimmed beat */
		ASSERT_TRUE (program_fixture::wait_for ([&] { return arv->line ()->npoints () == n - 1; }, 5000));
	}
	tconn.disconnect ();
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	EXPECT_EQ (std::vector<bool> (3, false), touched);
	EXPECT_EQ (0, l->events ().front ()->when.beats ().to_ticks ());
	EXPECT_EQ (100, l->events ().front ()->value);
	EXPECT_TRUE (r->model ()->edited ()) << "the source is written with the session";

	/* each addition undoes on its own, and comes back with redo */
	editor ()->undo ();
	EXPECT_EQ (3u, l->events ().size ());
	editor ()->undo ();
	EXPECT_EQ (2u, l->events ().size ());
	editor ()->redo ();
	EXPECT_EQ (3u, l->events ().size ());

	/* clearing the lane is one step for every region */
	atv->clear_clicked ();
	EXPECT_TRUE (l->events ().empty ());
	EXPECT_FALSE (atv->has_automation ());
	editor ()->undo ();
	EXPECT_EQ (3u, l->events ().size ());
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* The grab and content tools add no point in a region: a click of either
 * leaves the list and the history as they were, and the grab tool's press
 * and drag leaves the region where it is. A band that the content tool
 * sweeps from inside the region (or the grab tool with the primary and
 * secondary modifiers held) selects the points of the region's line that
 * it covers. */
TEST_F (MidiAutomationLaneTest, GrabAndContentPressesInARegionAddNoPointAndTheContentToolBandsItsPoints)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (48000, Beats (8, 0));
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	l->clear ();
	l->fast_simple_add (timepos_t (Beats (2, 0)), 100);
	l->fast_simple_add (timepos_t (Beats (4, 0)), 100);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv && atv->automation_view ());
	/* the lane may have shown the region before it had a list: it reads its regions again */
	atv->automation_view ()->redisplay_track ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { AutomationRegionView* v = view_in (atv, r); return v && v->line () && v->line ()->npoints () == 2; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	std::shared_ptr<AutomationLine> line = arv->line ();
	const double x0 = line->nth (0)->get_x ();
	const double x1 = line->nth (1)->get_x ();
	ASSERT_LT (x0 + 40, x1);
	const uint32_t depth = session->undo_depth ();
	const samplepos_t placed = r->position_sample ();
	/* from below the points and left of the first to above them and right of the second */
	const Duple from = at (arv, x0 - 20, 0.2);
	const Duple to = at (arv, x1 + 20, 0.95);
	const guint band_mods = Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::SecondaryModifier;

	struct Case {
		const char* what;
		Editing::MouseMode mode;
		guint mods;
		bool drag;
		size_t selected;
	};
	const Case cases[] = {
		{ "a grab click", Editing::MouseObject, 0, false, 0 },
		{ "a grab drag", Editing::MouseObject, 0, true, 0 },
		{ "a content click", Editing::MouseContent, 0, false, 0 },
		{ "a content band", Editing::MouseContent, 0, true, 2 },
		{ "a grab band with the band modifiers", Editing::MouseObject, band_mods, true, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
		event_time += 500;
		pointer (GDK_BUTTON_PRESS, from, c.mods);
		if (c.drag) {
			EXPECT_TRUE (editor ()->drags ()->active () == (c.selected > 0)) << "a band, and only a band, follows the press";
			for (int i = 1; i <= 10; ++i) {
				pointer (GDK_MOTION_NOTIFY, Duple (from.x + (to.x - from.x) * i / 10.0, from.y + (to.y - from.y) * i / 10.0), c.mods);
			}
		}
		pointer (GDK_BUTTON_RELEASE, c.drag ? to : from, c.mods);
		ASSERT_TRUE (settle ());
		EXPECT_FALSE (editor ()->drags ()->active ());
		EXPECT_EQ (2u, l->events ().size ()) << "no point added";
		EXPECT_EQ (depth, session->undo_depth ());
		EXPECT_EQ (placed, r->position_sample ()) << "the region stays where it is";
		EXPECT_EQ (c.selected, editor ()->get_selection ().points.size ());
	}
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	editor ()->get_selection ().clear ();
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* A point dragged upwards in a region takes the higher value at its own
 * time, as one undo step. */
TEST_F (MidiAutomationLaneTest, PointDragInARegionChangesItsValue)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (8, 0));
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	l->fast_simple_add (timepos_t (Beats (2, 0)), 32);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { AutomationRegionView* v = view_in (atv, r); return v && v->line () && v->line ()->npoints () == 1; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	std::shared_ptr<AutomationLine> line = arv->line ();
	/* the points show while the pointer is over the region */
	arv->entered ();
	ControlPoint* cp = line->nth (0);
	ASSERT_TRUE (cp && cp->visible ());
	const uint32_t depth = session->undo_depth ();
	const Duple from = arv->get_canvas_group ()->item_to_window (Duple (cp->get_x (), cp->get_y ()));
	const double up = line->y_of_fraction (line->model_to_view_fraction (32)) - line->y_of_fraction (line->model_to_view_fraction (96));
	pointer (GDK_BUTTON_PRESS, from);
	for (int i = 1; i <= 10; ++i) {
		pointer (GDK_MOTION_NOTIFY, Duple (from.x, from.y - up * i / 10.0));
	}
	pointer (GDK_BUTTON_RELEASE, Duple (from.x, from.y - up));
	ASSERT_EQ (1u, l->events ().size ());
	EXPECT_NEAR (96, l->events ().front ()->value, 1.5);
	EXPECT_EQ (Beats (2, 0), l->events ().front ()->when.beats ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	ASSERT_EQ (1u, l->events ().size ());
	EXPECT_EQ (32, l->events ().front ()->value);
	arv->exited ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return line->npoints () == 1; }, 5000));
	EXPECT_FALSE (line->nth (0)->visible ()) << "hidden again once the pointer left";
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* A point of a region's list dragged sideways with the beat grid on lands
 * on a beat of the timeline, whatever beat of the source that is: the
 * region starts half a beat in, so the point's source time ends half a
 * beat off the whole beats. */
TEST_F (MidiAutomationLaneTest, SnappedPointDragInARegionLandsOnTheTimelineGrid)
{
	/* 120 per minute: a beat is 24000 samples; the region starts half a beat in */
	const samplepos_t beat = session->sample_rate () / 2;
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (beat / 2, Beats (8, 0));
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	/* source beat 2: timeline beat 2.5 */
	l->fast_simple_add (timepos_t (Beats (2, 0)), 64);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { AutomationRegionView* v = view_in (atv, r); return v && v->line () && v->line ()->npoints () == 1; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	std::shared_ptr<AutomationLine> line = arv->line ();
	arv->entered ();
	UIConfiguration::instance ().set_snap_target (VELMOR::SnapTarget (0));
	editor ()->set_grid_type (Editing::GridTypeBeat);
	editor ()->set_snap_mode (Editing::SnapNormal);
	const double spp = editor ()->samples_per_pixel ();

	struct Case {
		double beats_moved;
		Beats source_time; /* where the point lands in its source */
	} const cases[] = {
		{ 1.2, Beats (3, 960) },   /* timeline 3.7 -> 4 */
		{ 0.7, Beats (2, 960) },   /* timeline 3.2 -> 3 */
		{ -1.4, Beats (0, 960) },  /* timeline 1.1 -> 1 */
		{ -2.4, Beats (0, 0) },    /* before the source's start: its start */
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.beats_moved);
		ControlPoint* cp = line->nth (0);
		ASSERT_TRUE (cp);
		const uint32_t depth = session->undo_depth ();
		const Duple from = arv->get_canvas_group ()->item_to_window (Duple (cp->get_x (), cp->get_y ()));
		const double dx = c.beats_moved * beat / spp;
		pointer (GDK_BUTTON_PRESS, from);
		for (int i = 1; i <= 10; ++i) {
			pointer (GDK_MOTION_NOTIFY, Duple (from.x + dx * i / 10.0, from.y));
		}
		pointer (GDK_BUTTON_RELEASE, Duple (from.x + dx, from.y));
		ASSERT_EQ (1u, l->events ().size ());
		EXPECT_EQ (c.source_time, l->events ().front ()->when.beats ());
		EXPECT_EQ (64, l->events ().front ()->value);
		EXPECT_EQ (depth + 1, session->undo_depth ());
		editor ()->undo ();
		ASSERT_EQ (Beats (2, 0), l->events ().front ()->when.beats ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return line->npoints () == 1; }, 5000));
	}
	editor ()->set_snap_mode (Editing::SnapOff);
	arv->exited ();
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* What is drawn in a region plays: the controller messages of the drawn
 * points leave the track's MIDI output, in order, while it rolls. */
TEST_F (MidiAutomationLaneTest, DrawnControllerValuesPlay)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (8, 0));
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (atv, r) != nullptr; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	track->automation_control (volume, true)->set_value (20, ZELT::Controllable::NoGroup);
	/* steps, so that exactly the drawn values are sent */
	atv->set_interpolation (Noktal::ControlList::Discrete);
	editor ()->set_mouse_mode (Editing::MouseDraw, true);
	click (at (arv, 40, 0.5));
	ASSERT_TRUE (arv->line ());
	atv->set_interpolation (Noktal::ControlList::Discrete);
	click (at (arv, 200, 90.0 / 127.0));
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	ASSERT_EQ (3u, l->events ().size ());
	EXPECT_EQ (20, l->events ().front ()->value);
	EXPECT_NEAR (90, l->events ().back ()->value, 1.0);
	const uint8_t second = (uint8_t) l->events ().back ()->value;

	midi_test::OutputProbe probe;
	ASSERT_TRUE (probe.listen (*track, "controller probe"));

	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_sample () == 0 && !session->transport_rolling (); }, 5000));
	session->request_roll ();
	const samplepos_t past = r->source_beats_to_absolute_time (l->events ().back ()->when.beats ()).samples () + 4800;
	EXPECT_TRUE (program_fixture::wait_for ([past] { return session->transport_sample () > past; }, 20000));
	session->request_stop ();
	EXPECT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 5000));

	std::vector<uint8_t> values;
	for (auto const& b : probe.heard ()) {
		if (b.size () == 3 && b[0] == 0xb0 && b[1] == 7) {
			values.push_back (b[2]);
		}
	}
	probe.stop ();
	ASSERT_GE (values.size (), 2u);
	EXPECT_EQ (20, values[0]);
	EXPECT_EQ (second, values.back ());
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* A MIDI controller lane plays its regions' data or nothing: its off state
 * reads "Off" (not "Manual", there being no manual value to fall back to)
 * and its selector and "State" menu offer Off and Play only, choosing
 * either setting the lane's state (another state set elsewhere is shown
 * all the same); the note-velocity lane's off state
 * reads "Off" too. The cross at the lane's head hides it. */
TEST_F (MidiAutomationLaneTest, ControllerLanesPlayOrAreOffAndHideByTheirCross)
{
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	EXPECT_EQ ("Off", atv->automation_state_off_string ());
	/* the header's strip is in the MIDI tracks' colour */
	EXPECT_EQ ("MidiTrackControlsBaseUnselected", atv->header_base ().get_name ());
	VelmorWidgets::VelmorDropdown& selector = atv->auto_mode_selector ();
	EXPECT_EQ (std::vector<std::string> ({ "Off", "Play" }), selector.item_texts ());
	const struct {
		const char* label;
		VELMOR::AutoState state;
	} states[] = { { "Play", VELMOR::Play }, { "Off", VELMOR::Off } };
	for (auto const& s : states) {
		ASSERT_TRUE (choose (selector, s.label)) << s.label;
		EXPECT_EQ (s.label, selector.get_active ());
		EXPECT_EQ (s.state, atv->control ()->automation_state ()) << s.label;
	}
	/* a state it does not offer, set elsewhere, still shows, without
	 * becoming one of its items */
	atv->control ()->set_automation_state (VELMOR::Write);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return selector.get_active () == "Write"; }, 5000)) << selector.get_active ();
	EXPECT_EQ (2u, selector.n_items ());
	atv->control ()->set_automation_state (VELMOR::Off);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return selector.get_active () == "Off"; }, 5000));
	EXPECT_EQ (2u, selector.n_items ());

	atv->build_display_menu ();
	Gtk::MenuItem* state = nullptr;
	for (Gtk::Widget* w : atv->display_menu_widget ()->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_label () == "State") {
			state = i;
		}
	}
	ASSERT_TRUE (state && state->get_submenu ());
	std::vector<std::string> labels;
	for (Gtk::Widget* w : state->get_submenu ()->get_children ()) {
		if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
			labels.push_back (i->get_label ());
		}
	}
	EXPECT_EQ ((std::vector<std::string> { "Off", "Play" }), labels);

	row->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), true);
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (row->velocity_lane ());
	EXPECT_EQ ("Off", row->velocity_lane ()->automation_state_off_string ());
	row->create_velocity_automation_child (Noktal::Parameter (VELMOR::MidiVelocityAutomation, 0, 0), false);

	/* the lane's cross, clicked as a user does */
	ASSERT_TRUE (program_fixture::wait_for ([&] { return atv->hide_button ().get_mapped (); }, 5000));
	EXPECT_EQ ("hide track", atv->hide_button ().get_tooltip_text ());
	/* a press and a release of the first button over it */
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		Gtk::Widget& b = atv->hide_button ();
		GdkEventButton ev = {};
		ev.type = t;
		ev.window = b.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.x = b.get_allocation ().get_width () / 2;
		ev.y = b.get_allocation ().get_height () / 2;
		ev.button = 1;
		event_time += 50;
		ev.time = event_time;
		ev.device = gdk_device_get_core_pointer ();
		gtk_widget_event (GTK_WIDGET (b.gobj ()), (GdkEvent*) &ev);
	}
	EXPECT_TRUE (program_fixture::wait_for ([&] { return !atv->marked_for_display () && !atv->hide_button ().get_mapped (); }, 5000));
	EXPECT_TRUE (atv->hide_button ().is_sensitive ());
}

/* The automation inside a time range over a region's controller line, as
 * a drag hands it: the guard points fall at the range's ends in the
 * region's source time and take whole values, as a controller has. */
TEST_F (MidiAutomationLaneTest, RangeDragOverARegionPutsWholeGuardValuesInSourceTime)
{
	/* 120 per minute: a beat is half a second; the region starts a beat in */
	const samplepos_t beat = session->sample_rate () / 2;
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (beat, Beats (8, 0));
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	l->fast_simple_add (timepos_t (Beats (1, 0)), 10);
	l->fast_simple_add (timepos_t (Beats (4, 0)), 11);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { AutomationRegionView* v = view_in (atv, r); return v && v->line () && v->line ()->npoints () == 2; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	const double v2 = l->eval (timepos_t (Beats (2, 0)));
	ASSERT_NE (std::round (v2), v2) << "the line is not flat between the points";

	/* timeline beats 3 to 4: source beats 2 to 3 */
	std::list<VELMOR::TimelineRange> const range { VELMOR::TimelineRange (timepos_t (3 * beat), timepos_t (4 * beat), 0) };
	AutomationRangeDrag* d = new AutomationRangeDrag (*editor (), { arv }, range, atv->y_position (), atv->effective_height ());
	EXPECT_TRUE (d->integer_values ());
	ASSERT_EQ (1u, d->lines ());
	const uint32_t depth = session->undo_depth ();
	const Duple from = arv->get_canvas_group ()->item_to_window (Duple (3.5 * beat / editor ()->samples_per_pixel (), arv->height () / 2));
	GdkEvent ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button.time = (event_time += 500);
	ev.button.x = from.x;
	ev.button.y = from.y;
	ev.button.button = 1;
	editor ()->drags ()->set (d, &ev, nullptr);
	for (int i = 1; i <= 4; ++i) {
		pointer (GDK_MOTION_NOTIFY, Duple (from.x, from.y - 5 * i));
	}
	pointer (GDK_BUTTON_RELEASE, Duple (from.x, from.y - 20));

	std::map<Beats, double> at;
	for (auto const& e : l->events ()) {
		at[e->when.beats ()] = e->value;
	}
	ASSERT_EQ (6u, at.size ());
	ASSERT_TRUE (at.count (Beats (2, 0)) && at.count (Beats (3, 0)));
	EXPECT_EQ (std::round (v2), at[Beats (2, 0)]) << "a whole value at the range's start";
	EXPECT_EQ (std::round (at[Beats (3, 0)]), at[Beats (3, 0)]) << "and at its end";
	EXPECT_EQ (10, at[Beats (1, 0)]);
	EXPECT_EQ (11, at[Beats (4, 0)]);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (2u, l->events ().size ());
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* A controller value shows by the name the track's instrument gives it (the
 * largest named value at or below it); a controller without names, or an
 * instrument without them, shows the plain value. */
TEST_F (MidiAutomationLaneTest, ControllerValuesShowTheInstrumentNames)
{
	char tmpl[] = "/tmp/praxel-lanenames-XXXXXX";
	ASSERT_TRUE (mkdtemp (tmpl));
	const std::string dir = tmpl;
	const std::string path = dir + "/named.midnam";
	{
		FILE* f = fopen (path.c_str (), "w");
		ASSERT_TRUE (f);
		fputs (R"(<?xml version="1.0" encoding="UTF-8"?>
<MIDINameDocument><Author>T</Author><MasterDeviceNames>
  <Manufacturer>Lanemaker</Manufacturer><Model>Lane Synth</Model>
  <CustomDeviceMode Name="M"><ChannelNameSetAssignments><ChannelNameSetAssign Channel="1" NameSet="S"/></ChannelNameSetAssignments></CustomDeviceMode>
  <ChannelNameSet Name="S"><AvailableForChannels><AvailableChannel Channel="1" Available="true"/></AvailableForChannels>
    <UsesControlNameList Name="K"/>
    <PatchBank Name="B"><PatchNameList><Patch Number="1" Name="P" ProgramChange="0"/></PatchNameList></PatchBank></ChannelNameSet>
  <ControlNameList Name="K">
    <Control Type="7bit" Number="7" Name="Volume"><Values><ValueNameList><Value Number="0" Name="Silent"/><Value Number="64" Name="Half"/></ValueNameList></Values></Control>
    <Control Type="7bit" Number="74" Name="Cutoff"/>
  </ControlNameList>
</MasterDeviceNames></MIDINameDocument>
)", f);
		fclose (f);
	}
	ASSERT_TRUE (MIDI::Name::MidiPatchManager::instance ().load_midnam_file (path));

	const Noktal::Parameter cutoff (VELMOR::MidiCCAutomation, 0, 74);
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (4, 0));
	list_of (r, volume)->editor_add (timepos_t (Beats (1, 0)), 100, false);
	list_of (r, cutoff)->editor_add (timepos_t (Beats (1, 0)), 100, false);
	std::shared_ptr<AutomationTimeAxisView> vol_lane = lane (volume);
	std::shared_ptr<AutomationTimeAxisView> cut_lane = lane (cutoff);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (vol_lane, r) && view_in (vol_lane, r)->line () && view_in (cut_lane, r) && view_in (cut_lane, r)->line (); }, 5000));
	AutomationLine* vol = view_in (vol_lane, r)->line ().get ();
	AutomationLine* cut = view_in (cut_lane, r)->line ().get ();
	ASSERT_EQ (0, row->get_preferred_midi_channel ());

	struct Case {
		AutomationLine* line;
		double fraction;
		const char* named; /* nullptr: the plain value text */
	};
	const Case with_names[] = {
		/* 63.5 rounds down to 63, below the second name */
		{ vol, 0.5, "Silent" },
		{ vol, 0.0, "Silent" },
		{ vol, 64.0 / 127.0, "Half" },
		{ vol, 1.0, "Half" },
		{ cut, 0.5, nullptr },
	};
	track->instrument_info ().set_external_instrument ("Lane Synth", "M");
	for (Case const& c : with_names) {
		SCOPED_TRACE (c.fraction);
		EXPECT_EQ (c.named ? std::string (c.named) : c.line->fraction_to_string (c.fraction), c.line->get_verbose_cursor_string (c.fraction));
	}
	/* a drag's text carries the name before its change */
	EXPECT_EQ (0u, vol->get_verbose_cursor_relative_string (1.0, 0.1).find ("Half ("));

	/* General MIDI names no values */
	track->instrument_info ().set_external_instrument ("", "");
	EXPECT_EQ (vol->fraction_to_string (0.5), vol->get_verbose_cursor_string (0.5));
	EXPECT_NE (std::string ("Silent"), vol->get_verbose_cursor_string (0.5));

	MIDI::Name::MidiPatchManager::instance ().clear ();
	std::remove (path.c_str ());
	rmdir (dir.c_str ());
	settle ();
}

/* Pasting into a MIDI region brings the clipboard's controller data to the
 * track's controller lanes along with its notes, in the same undo step; a
 * drag that edits the notes of an unselected region selects that region. */
TEST_F (MidiAutomationLaneTest, PasteIntoARegionReachesItsControllerLanes)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (8, 0));
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (atv, r) != nullptr; }, 5000));
	MidiRegionView* mrv = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (RegionView* rv : row->midi_view ()->region_views ()) {
			if (rv->region () == r) {
				mrv = dynamic_cast<MidiRegionView*> (rv);
			}
		}
		return mrv != nullptr;
	}, 5000));

	/* selecting by a drag edit */
	editor ()->get_selection ().clear ();
	ASSERT_FALSE (mrv->selected ());
	mrv->begin_drag_edit ("draw velocities");
	EXPECT_TRUE (mrv->selected ());
	EXPECT_EQ (1u, editor ()->get_selection ().regions.size ());
	mrv->end_drag_edit ();

	/* a clipboard of one note and a volume line, both from time zero */
	::Selection clip (editor (), false);
	Noktal::Sequence<Beats>::Notes notes;
	notes.insert (std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 62, 100));
	MidiCutBuffer* cb = new MidiCutBuffer ();
	cb->set (notes);
	clip.add (cb);
	std::shared_ptr<VELMOR::AutomationList> copied (new VELMOR::AutomationList (*list_of (r, volume)));
	copied->editor_add (timepos_t (Beats ()), 100, false);
	copied->editor_add (timepos_t (Beats (1, 0)), 20, false);
	clip.add (std::static_pointer_cast<Noktal::ControlList> (copied));
	ASSERT_EQ (1u, clip.lines.size ());

	const uint32_t depth = session->undo_depth ();
	session->begin_reversible_command ("paste");
	size_t index = 0;
	EXPECT_TRUE (mrv->paste (timepos_t (Beats (2, 0)), clip, index, 0, 1));
	session->commit_reversible_command ();
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ (1u, index);

	ASSERT_EQ (1u, r->model ()->notes ().size ());
	EXPECT_EQ (62, (*r->model ()->notes ().begin ())->note ());
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	ASSERT_EQ (2u, l->size ());
	EXPECT_EQ (Beats (2, 0), (*l->begin ())->when.beats ());
	EXPECT_DOUBLE_EQ (100, (*l->begin ())->value);
	EXPECT_EQ (Beats (3, 0), (*l->rbegin ())->when.beats ());
	EXPECT_DOUBLE_EQ (20, (*l->rbegin ())->value);

	/* one undo takes both back */
	editor ()->undo ();
	EXPECT_TRUE (r->model ()->notes ().empty ());
	EXPECT_EQ (0u, list_of (r, volume)->size ());
}

/* A paste into a controller lane whose buffered line holds no points
 * brings nothing into the region: it says so, and the editor's paste step
 * stays out of the history; a line with points is pasted as one step. */
TEST_F (MidiAutomationLaneTest, APasteOfAnEmptyLineIntoARegionIsNoStep)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (8, 0));
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (atv, r) != nullptr; }, 5000));
	struct {
		const char* what;
		std::vector<std::pair<Beats, double>> points;
		bool pasted;
		uint32_t steps;
		size_t size_after;
	} const cases[] = {
		{ "an empty line", {}, false, 0, 0 },
		{ "a line of two points", { { Beats (), 90 }, { Beats (1, 0), 30 } }, true, 1, 2 },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (k.what);
		list_of (r, volume)->clear ();
		::Selection clip (editor (), false);
		std::shared_ptr<VELMOR::AutomationList> copied (new VELMOR::AutomationList (*list_of (r, volume)));
		for (auto const& pt : k.points) {
			copied->editor_add (timepos_t (pt.first), pt.second, false);
		}
		clip.add (std::static_pointer_cast<Noktal::ControlList> (copied));
		ASSERT_EQ (1u, clip.lines.size ());

		const uint32_t depth = session->undo_depth ();
		PasteContext ctx (0, 1, ItemCounts (), false);
		session->begin_reversible_command ("paste");
		EXPECT_EQ (k.pasted, atv->paste (timepos_t (Beats (2, 0)), clip, ctx));
		session->commit_reversible_command ();
		EXPECT_EQ (depth + k.steps, session->undo_depth ());
		EXPECT_EQ (k.size_after, list_of (r, volume)->size ());
	}
	/* the step of the second case takes its points back */
	editor ()->undo ();
	EXPECT_EQ (0u, list_of (r, volume)->size ());
}

/* A MIDI region whose start lies before its source's start (as a session
 * from elsewhere may hold) starts at the source's start again once its
 * front has been trimmed. */
TEST_F (MidiAutomationLaneTest, FrontTrimRepairsANegativeStart)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (96000, Beats (4, 0));
	MidiRegionView* mrv = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		for (RegionView* rv : row->midi_view ()->region_views ()) {
			if (rv->region () == r) {
				mrv = dynamic_cast<MidiRegionView*> (rv);
			}
		}
		return mrv != nullptr;
	}, 5000));
	ZELT::PropertyList plist;
	plist.add (VELMOR::Properties::start, timepos_t (Beats (-1, 0)));
	r->apply_changes (plist);
	ASSERT_TRUE (r->start ().is_negative ());
	mrv->trim_front_ending ();
	EXPECT_EQ (timepos_t (Beats ()), r->start ());
	/* a start at or after the source's start is left as it is */
	plist.clear ();
	plist.add (VELMOR::Properties::start, timepos_t (Beats (1, 0)));
	r->apply_changes (plist);
	mrv->trim_front_ending ();
	EXPECT_EQ (timepos_t (Beats (1, 0)), r->start ());
}

/* A band over a controller lane collects the points of its regions'
 * lines that lie inside the band's times (on the timeline) and heights;
 * inverting a selection never picks a lane's points. */
TEST_F (MidiAutomationLaneTest, BandOverARegionLaneCollectsItsRegionPoints)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (48000, Beats (4, 0));
	std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
	const double top_value = l->descriptor ().upper;
	l->clear ();
	l->fast_simple_add (timepos_t (Beats (1, 0)), top_value);
	l->fast_simple_add (timepos_t (Beats (3, 0)), 0);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv && atv->automation_view ());
	/* the lane may have shown the region before it had a list: it reads its regions again */
	atv->automation_view ()->redisplay_track ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { AutomationRegionView* v = view_in (atv, r); return v && v->line () && v->line ()->npoints () == 2; }, 5000));
	std::shared_ptr<AutomationLine> line = view_in (atv, r)->line ();
	ControlPoint* high = line->nth (0);
	ControlPoint* low = line->nth (1);

	const double y0 = atv->y_position ();
	const double h = atv->current_height ();
	const timepos_t all_start, all_end = timepos_t::max (Temporal::AudioTime);
	/* the region starts 48000 samples in: its second beat lies on the timeline past that */
	const timepos_t second_beat = line->session_position (timepos_t (Beats (2, 0)));
	ASSERT_LT (timepos_t ((samplepos_t) 48000), second_beat);
	struct {
		const char* what;
		timepos_t start, end;
		double top, bottom;
		std::vector<ControlPoint*> found;
	} const cases[] = {
		{ "the whole lane", all_start, all_end, y0, y0 + h, { high, low } },
		{ "its upper half", all_start, all_end, y0, y0 + h / 2, { high } },
		{ "its lower half", all_start, all_end, y0 + h / 2, y0 + h, { low } },
		{ "up to the second beat", all_start, second_beat, y0, y0 + h, { high } },
		{ "from the second beat", second_beat, all_end, y0, y0 + h, { low } },
		{ "below the lane", all_start, all_end, y0 + h + 1, y0 + h + 50, {} },
	};
	for (auto const& c : cases) {
		std::list<Selectable*> found;
		atv->_get_selectables (c.start, c.end, c.top, c.bottom, found, false);
		std::vector<ControlPoint*> points;
		for (Selectable* s : found) {
			if (ControlPoint* cp = dynamic_cast<ControlPoint*> (s)) {
				points.push_back (cp);
			}
		}
		EXPECT_EQ (c.found, points) << c.what;
	}

	std::list<Selectable*> inverted;
	atv->get_inverted_selectables (editor ()->get_selection (), inverted);
	EXPECT_TRUE (inverted.empty ()) << "no point is selected, and none is offered";
}

/* A region in a controller lane is drawn in the theme's item colour, not
 * its track's, and under the editable-region modifier while notes are
 * being edited. */
TEST_F (MidiAutomationLaneTest, RegionInALaneTakesTheThemeColours)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool by_track = ui.get_color_regions_using_track_color ();
	ui.set_color_regions_using_track_color (true);
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (4, 0));
	list_of (r, volume)->editor_add (timepos_t (Beats (1, 0)), 64, false);
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	AutomationRegionView* arv = nullptr;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return (arv = view_in (atv, r)) != nullptr; }, 5000));
	ASSERT_TRUE (arv->get_canvas_frame ());

	const uint32_t plain = ui.color_mod ("time axis view item base", "time axis view item base");
	EXPECT_NE (arv->get_fill_color_value (), plain) << "the track's colour differs from the theme's";
	EXPECT_EQ (plain, arv->get_canvas_frame ()->fill_color ());
	/* recoloured on the way into note editing, still in the theme's colour */
	arv->get_canvas_frame ()->set_fill_color (0);
	editor ()->set_mouse_mode (Editing::MouseContent, true);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (ui.color_mod ("time axis view item base", "editable region"), arv->get_canvas_frame ()->fill_color ());
	editor ()->set_mouse_mode (Editing::MouseObject, true);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (plain, arv->get_canvas_frame ()->fill_color ());
	ui.set_color_regions_using_track_color (by_track);
}

/* Clearing a controller lane's regions through its stream view records
 * each region's list in the undo step its caller has open; reading the
 * playlist again keeps the views it has. */
TEST_F (MidiAutomationLaneTest, StreamViewClearsInTheCallersStepAndRedisplaysInPlace)
{
	std::shared_ptr<VELMOR::MidiRegion> a = add_region (0, Beats (4, 0));
	std::shared_ptr<VELMOR::MidiRegion> b = add_region (192000, Beats (4, 0));
	for (auto const& r : { a, b }) {
		std::shared_ptr<VELMOR::AutomationList> l = list_of (r, volume);
		l->clear ();
		l->fast_simple_add (timepos_t (Beats (1, 0)), 100);
		l->fast_simple_add (timepos_t (Beats (2, 0)), 20);
	}
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	AutomationStreamView* sv = atv->automation_view ();
	ASSERT_TRUE (sv);
	sv->redisplay_track ();
	ASSERT_TRUE (program_fixture::wait_for ([&] { return sv->get_lines ().size () == 2; }, 5000));
	AutomationRegionView* va = view_in (atv, a);
	AutomationRegionView* vb = view_in (atv, b);
	ASSERT_TRUE (va && vb);

	const uint32_t depth = session->undo_depth ();
	session->begin_reversible_command ("clear both");
	sv->clear ();
	session->commit_reversible_command ();
	EXPECT_TRUE (list_of (a, volume)->events ().empty ());
	EXPECT_TRUE (list_of (b, volume)->events ().empty ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (2u, list_of (a, volume)->events ().size ());
	EXPECT_EQ (2u, list_of (b, volume)->events ().size ());

	sv->redisplay_track ();
	EXPECT_EQ (va, view_in (atv, a));
	EXPECT_EQ (vb, view_in (atv, b));
	EXPECT_EQ (2u, sv->region_views ().size ());
	EXPECT_EQ ("SV canvas group auto " + atv->name (), sv->canvas_item ()->name);
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}

/* A controller lane opened on a selected row shows the time ranges already
 * chosen there; the same lane shown again is the same lane. */
TEST_F (MidiAutomationLaneTest, LaneOpenedOnASelectedRowShowsTheChosenRanges)
{
	/* parameters no other case opens, so each lane is made here */
	const Noktal::Parameter modwheel (VELMOR::MidiCCAutomation, 2, 1);
	const Noktal::Parameter breath (VELMOR::MidiCCAutomation, 2, 2);
	ASSERT_FALSE (row->midi_automation_child (modwheel));
	ASSERT_FALSE (row->midi_automation_child (breath));

	auto shown_ranges = [] (std::shared_ptr<AutomationTimeAxisView> const& atv) {
		size_t n = 0;
		if (!atv->selection_display ()->visible ()) {
			return n;
		}
		for (VelmorCanvas::Item* i : atv->selection_display ()->items ()) {
			VelmorCanvas::Rectangle* r = dynamic_cast<VelmorCanvas::Rectangle*> (i);
			if (r && r->visible () && r->name == "selection rect") {
				++n;
			}
		}
		return n;
	};

	std::shared_ptr<AutomationTimeAxisView> mod = lane (modwheel);
	ASSERT_TRUE (mod);
	EXPECT_EQ (0u, shown_ranges (mod)) << "nothing chosen yet";

	/* a range chosen on the row, then a new lane */
	editor ()->get_selection ().set (row);
	editor ()->get_selection ().set (timepos_t (48000), timepos_t (96000));
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (row->selected ());
	ASSERT_FALSE (editor ()->get_selection ().time.empty ());
	std::shared_ptr<AutomationTimeAxisView> br = lane (breath);
	ASSERT_TRUE (br);
	EXPECT_EQ (1u, shown_ranges (br)) << "the lane shows the row's chosen range";

	/* shown again: the same lane, nothing added to it */
	row->create_automation_child (breath, false);
	EXPECT_EQ (br, row->create_automation_child (breath, true));
	EXPECT_EQ (1u, shown_ranges (br));

	editor ()->get_selection ().clear ();
	row->create_automation_child (modwheel, false);
	row->create_automation_child (breath, false);
	ASSERT_TRUE (settle ());
}

/* The cut tool on a controller lane splits the track's region under the
 * pointer as one undo step, as on the track's own lane; pressed on the
 * lane past the region it has nothing to split. */
TEST_F (MidiAutomationLaneTest, TheCutToolOnALaneSplitsTheTracksRegion)
{
	std::shared_ptr<VELMOR::MidiRegion> r = add_region (0, Beats (8, 0));
	std::shared_ptr<AutomationTimeAxisView> atv = lane (volume);
	ASSERT_TRUE (atv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return view_in (atv, r) != nullptr; }, 5000));
	AutomationRegionView* arv = view_in (atv, r);
	const double spp = editor ()->samples_per_pixel ();
	ASSERT_GT (arv->region ()->length_samples () / spp, 300.0);
	const Duple inside = at (arv, 200, 0.5);
	const Duple past = at (arv, arv->region ()->length_samples () / spp + 100, 0.5);
	editor ()->set_mouse_mode (Editing::MouseCut, true);
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();
	click (inside);
	VELMOR::RegionList rl = track->playlist ()->region_list ();
	ASSERT_EQ (2u, rl.size ());
	std::vector<samplepos_t> starts;
	for (auto const& x : rl) {
		starts.push_back (x->position_sample ());
	}
	std::sort (starts.begin (), starts.end ());
	EXPECT_EQ (0, starts[0]);
	EXPECT_NEAR (200 * spp, (double) starts[1], 2 * spp);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	ASSERT_EQ (1u, track->playlist ()->region_list ().size ());
	ASSERT_TRUE (settle ());

	click (past);
	EXPECT_EQ (1u, track->playlist ()->region_list ().size ());
	EXPECT_EQ (depth, session->undo_depth ());

	editor ()->set_mouse_mode (Editing::MouseObject, true);
	row->create_automation_child (volume, false);
	ASSERT_TRUE (settle ());
}
