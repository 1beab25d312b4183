/* The editor's toolbar with its real widgets, on a session of the dummy
 * backend: the nudge clock as the distance of every nudge (typed into the
 * clock, nudged with the toolbar's buttons) and its saved value, the follow
 * and touched-automation buttons and their actions, the nudge buttons' style,
 * and the draw box's note-drawing choices. */

#include <algorithm>
#include <functional>

#include <glibmm/miscutils.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/route.h"
#include "velmor/control/automation_control.h"
#include "velmor/session/session.h"

#include "temporal/beats.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "widgets/velmor_icon.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "shared_widgets/audio_clock.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

/* a press and release of button 1 on a widget, with the modifier state */
void
click (Gtk::Widget& w, guint state = 0)
{
	ASSERT_TRUE (w.get_realized ());
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEvent* ev = gdk_event_new (t);
		ev->button.window = GDK_WINDOW (g_object_ref (w.get_window ()->gobj ()));
		ev->button.button = 1;
		/* the widget's own coordinates, as its handlers read them */
		ev->button.x = w.get_allocation ().get_width () / 2;
		ev->button.y = w.get_allocation ().get_height () / 2;
		ev->button.state = state | (t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0);
		ev->button.time = GDK_CURRENT_TIME;
		w.event (ev);
		gdk_event_free (ev);
	}
}

void
key (Gtk::Widget& w, guint keyval)
{
	for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
		GdkEvent* ev = gdk_event_new (t);
		ev->key.window = GDK_WINDOW (g_object_ref (w.get_toplevel ()->get_window ()->gobj ()));
		ev->key.keyval = keyval;
		ev->key.time = GDK_CURRENT_TIME;
		w.event (ev);
		gdk_event_free (ev);
	}
}

/* types digits into the clock and accepts them */
void
type_into (AudioClock& clock, std::string const& digits)
{
	clock.start_edit ();
	for (char c : digits) {
		key (clock, GDK_KEY_0 + (c - '0'));
	}
	key (clock, GDK_KEY_Return);
}

/* the direct children of a box, in order, as they were packed */
std::vector<Gtk::Widget*>
children_of (Gtk::Container& c)
{
	return c.get_children ();
}

/* whether `w` is inside `c` (at any depth) */
bool
contains (Gtk::Container& c, Gtk::Widget const& w)
{
	for (Gtk::Widget* child : c.get_children ()) {
		if (child == &w) {
			return true;
		}
		if (Gtk::Container* sub = dynamic_cast<Gtk::Container*> (child)) {
			if (contains (*sub, w)) {
				return true;
			}
		}
	}
	return false;
}

/* activates the item of a dropdown's menu with that text */
bool
choose (VelmorWidgets::VelmorDropdown& dd, std::string const& text)
{
	for (Gtk::Widget* w : dd.menu ().get_children ()) {
		Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
		if (mi && mi->get_label () == text) {
			mi->activate ();
			return true;
		}
	}
	return false;
}

class EditorToolbarTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-toolbar", "praxel-toolbar-test", tmpdir, app, session, 1600, 900));
		for (char const* name : { "Nudge", "Other" }) {
			const std::string path = Glib::build_filename (tmpdir, std::string (name) + ".wav");
			ASSERT_TRUE (editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.25, 0.25));
			editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ());
		}
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Nudge") && row_of ("Other"); }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	samplecnt_t sr = 0;
	RouteTimeAxisView* rtv = nullptr;
	std::shared_ptr<VELMOR::Region> region;

	void SetUp () override
	{
		sr = session->sample_rate ();
		rtv = row_of ("Nudge");
		ASSERT_TRUE (rtv);
		ASSERT_FALSE (rtv->playlist ()->region_list ().empty ());
		region = rtv->playlist ()->region_list ().front ();
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle (5000));
	}

	RegionView* view_of (std::shared_ptr<VELMOR::Region> const& r) const
	{
		for (RegionView* rv : rtv->view ()->region_views ()) {
			if (rv->region () == r) {
				return rv;
			}
		}
		return nullptr;
	}
};

} // namespace

TEST_F (EditorToolbarTest, NudgeRowSitsInTheToolbarWithItsClock)
{
	Editor& e = *editor ();
	Gtk::HBox& strip = e.toolbar_strip ();
	/* the earlier button, the clock, the later button, side by side */
	Gtk::Container* row = e.nudge_clock ().get_parent ();
	ASSERT_TRUE (row);
	ASSERT_TRUE (contains (strip, *row));
	const std::vector<Gtk::Widget*> kids = children_of (*row);
	ASSERT_EQ (3u, kids.size ());
	EXPECT_EQ (&e.nudge_backward_button (), kids[0]);
	EXPECT_EQ (&e.nudge_clock (), kids[1]);
	EXPECT_EQ (&e.nudge_forward_button (), kids[2]);
	EXPECT_TRUE (e.nudge_clock ().get_mapped ());
	EXPECT_TRUE (e.nudge_clock ().editable ());
	EXPECT_TRUE (e.nudge_clock ().is_duration ());
	/* a new session nudges by five seconds, shown as timecode */
	EXPECT_EQ (AudioClock::Timecode, e.nudge_clock ().mode ());
	EXPECT_EQ (5 * sr, e.nudge_clock ().current_duration ().samples ());
	EXPECT_TRUE (contains (strip, e.follow_range_button));
	EXPECT_TRUE (contains (strip, e.touched_automation_button ()));
	EXPECT_TRUE (contains (strip, e.draw_box));
	/* it never asks for more than the window has: the window keeps its
	 * size, and groups that do not fit are taken out until the rest does,
	 * the buttons at the right end included */
	EXPECT_TRUE (program_fixture::wait_for ([] { return app->main_window_ref ().get_width () <= 1600; }, 10000))
		<< "the window is " << app->main_window_ref ().get_width () << " px wide";
	Gtk::Widget* clip = strip.get_parent ()->get_parent ();
	ASSERT_TRUE (clip);
	auto fits = [&] () {
		Gtk::Requisition r = strip.size_request ();
		return r.width <= clip->get_allocation ().get_width ();
	};
	for (MouseMode m : { MouseObject, MouseDraw, MouseContent, MouseObject }) {
		SCOPED_TRACE (m);
		e.set_mouse_mode (m, true);
		EXPECT_TRUE (program_fixture::wait_for (fits, 3000)) << strip.size_request ().width << " > " << clip->get_allocation ().get_width ();
		EXPECT_TRUE (e.follow_range_button.get_mapped ());
		EXPECT_TRUE (e.touched_automation_button ().get_mapped ());
		EXPECT_TRUE (e.nudge_clock ().get_mapped ());
		const Gtk::Allocation fa = e.follow_range_button.get_allocation ();
		EXPECT_LE (fa.get_x () + fa.get_width (), clip->get_allocation ().get_width ());
		/* the note-drawing choices come with the draw tool, and only with it */
		EXPECT_TRUE (program_fixture::wait_for ([&] { return e.draw_box.get_mapped () == (m == MouseDraw); }, 3000));
	}
}

/* The nudge buttons look as what they move: the selected regions (their
 * own style), or with nothing to nudge the playhead (a transport button's). */
TEST_F (EditorToolbarTest, NudgeButtonsTakeTheStyleOfWhatTheyMove)
{
	Editor& e = *editor ();
	auto named = [&e] (char const* style) {
		return e.nudge_backward_button ().get_name () == style && e.nudge_forward_button ().get_name () == style;
	};
	EXPECT_TRUE (named ("transport button"));
	RegionView* rv = view_of (region);
	ASSERT_TRUE (rv);
	e.get_selection ().set (rv);
	EXPECT_TRUE (named ("nudge button"));
	e.get_selection ().clear_regions ();
	EXPECT_TRUE (named ("transport button"));
}

TEST_F (EditorToolbarTest, EveryNudgeMovesByTheNudgeClock)
{
	Editor& e = *editor ();
	AudioClock& clock = e.nudge_clock ();
	clock.set_mode (AudioClock::Timecode);
	/* 00:00:02:00 typed into the clock */
	type_into (clock, "200");
	ASSERT_FALSE (clock.editing ());
	ASSERT_EQ (2 * sr, clock.current_duration ().samples ());

	struct Case {
		char const* what;
		bool forward;
		guint state;
		samplepos_t region_moves; /* in seconds */
		samplepos_t playhead_moves;
	};
	const Case cases[] = {
		{ "later", true, 0, 2, 0 },
		{ "earlier", false, 0, -2, 0 },
		/* with the primary modifier only the playhead moves */
		{ "playhead later", true, Zedor2ezu::Keyboard::PrimaryModifier, 0, 2 },
		{ "playhead earlier", false, Zedor2ezu::Keyboard::PrimaryModifier, 0, -2 },
	};
	region->set_position (timepos_t (4 * sr));
	session->request_locate (6 * sr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == 6 * sr; }, 3000));
	ASSERT_TRUE (settle (5000));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		RegionView* rv = view_of (region);
		ASSERT_TRUE (rv);
		e.get_selection ().set (rv);
		const samplepos_t before = region->position_sample ();
		const samplepos_t ph = session->transport_sample ();
		click (c.forward ? e.nudge_forward_button () : e.nudge_backward_button (), c.state);
		EXPECT_EQ (before + c.region_moves * sr, region->position_sample ());
		EXPECT_TRUE (program_fixture::wait_for ([&] { return session->transport_sample () == ph + c.playhead_moves * sr; }, 3000))
		        << session->transport_sample ();
	}

	/* the whole track moves by the clock too, and so does a region in
	 * samples mode of the clock */
	clock.set_mode (AudioClock::Samples);
	type_into (clock, "12345");
	ASSERT_EQ (12345, clock.current_duration ().samples ());
	e.get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_selection ().selected (rtv); }, 5000));
	samplepos_t before = region->position_sample ();
	e.nudge_track (false, true);
	EXPECT_EQ (before + 12345, region->position_sample ());
	e.get_selection ().set (view_of (region));
	before = region->position_sample ();
	click (e.nudge_backward_button ());
	EXPECT_EQ (before - 12345, region->position_sample ());
	/* a zero distance nudges nothing */
	type_into (clock, "0");
	before = region->position_sample ();
	click (e.nudge_forward_button ());
	EXPECT_EQ (before, region->position_sample ());
	clock.set_mode (AudioClock::Timecode);
}

TEST_F (EditorToolbarTest, NudgeClockValueIsSavedAndRestored)
{
	Editor& e = *editor ();
	AudioClock& clock = e.nudge_clock ();
	clock.set_mode (AudioClock::Samples);
	type_into (clock, "777");
	XMLNode& saved = e.get_state ();
	std::string value;
	ASSERT_TRUE (saved.get_property ("nudge-clock-value", value));

	/* another value, then the saved state back */
	type_into (clock, "999");
	ASSERT_EQ (999, clock.current_duration ().samples ());
	e.set_state (saved, ZELT::Stateful::loading_state_version);
	EXPECT_EQ (777, clock.current_duration ().samples ());
	XMLNode& again = e.get_state ();
	std::string value2;
	EXPECT_TRUE (again.get_property ("nudge-clock-value", value2));
	EXPECT_EQ (value, value2);

	/* a damaged, negative or missing value gives five seconds in timecode */
	const std::string negative = (-Temporal::timecnt_t (777)).str ();
	for (std::string const& bad : { std::string ("rubbish"), negative, std::string () }) {
		SCOPED_TRACE (bad);
		XMLNode n (saved);
		if (!bad.empty ()) {
			n.set_property ("nudge-clock-value", bad);
		} else {
			n.remove_property ("nudge-clock-value");
		}
		clock.set_mode (AudioClock::Samples);
		type_into (clock, "999");
		e.set_state (n, ZELT::Stateful::loading_state_version);
		EXPECT_EQ (AudioClock::Timecode, clock.mode ());
		EXPECT_EQ (5 * sr, clock.current_duration ().samples ());
	}
	delete &saved;
	delete &again;
}

TEST_F (EditorToolbarTest, FollowAndTouchedAutomationButtonsDriveTheirActions)
{
	Editor& e = *editor ();
	/* the follow-range button is the transport's follow-edits option */
	Glib::RefPtr<Gtk::ToggleAction> fe = ActionManager::get_toggle_action ("Transport", "ToggleFollowEdits");
	ASSERT_TRUE (fe);
	for (int i = 0; i < 2; ++i) {
		const bool was = UIConfiguration::instance ().get_follow_edits ();
		click (e.follow_range_button);
		EXPECT_NE (was, UIConfiguration::instance ().get_follow_edits ());
		EXPECT_EQ (fe->get_active (), UIConfiguration::instance ().get_follow_edits ());
	}

	Glib::RefPtr<Gtk::ToggleAction> ta = ActionManager::get_toggle_action ("Editor", "show-touched-automation");
	ASSERT_TRUE (ta);
	ta->set_active (false);
	ASSERT_FALSE (e.show_touched_automation ());
	click (e.touched_automation_button ());
	EXPECT_TRUE (ta->get_active ());
	EXPECT_TRUE (e.show_touched_automation ());
	/* saved with the editor and read back */
	XMLNode& on = e.get_state ();
	std::string v;
	ASSERT_TRUE (on.get_property ("show-touched-automation", v));
	click (e.touched_automation_button ());
	EXPECT_FALSE (ta->get_active ());
	e.set_state (on, ZELT::Stateful::loading_state_version);
	EXPECT_TRUE (ta->get_active ());
	delete &on;
	ta->set_active (false);
}

TEST_F (EditorToolbarTest, TouchingAControlShowsItsLaneWhileTheSettingIsOn)
{
	Editor& e = *editor ();
	RouteTimeAxisView* other = row_of ("Other");
	ASSERT_TRUE (other);
	Glib::RefPtr<Gtk::ToggleAction> ta = ActionManager::get_toggle_action ("Editor", "show-touched-automation");
	ASSERT_TRUE (ta);
	std::shared_ptr<VELMOR::AutomationControl> g1 = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationControl> g2 = other->route ()->gain_control ();
	rtv->show_gain_automation (false);
	other->show_gain_automation (false);
	auto touch = [] (std::shared_ptr<VELMOR::AutomationControl> const& c) {
		c->start_touch (timepos_t ());
		c->stop_touch (timepos_t ());
		program_fixture::iterate_for (50);
	};
	auto shown = [] (RouteTimeAxisView* r) { return r->gain_automation_row ()->marked_for_display (); };

	/* off: a touch shows nothing */
	ta->set_active (false);
	touch (g1);
	EXPECT_FALSE (shown (rtv));

	ta->set_active (true);
	touch (g1);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return shown (rtv); }, 3000));
	/* the next touch hides what the first showed */
	touch (g2);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return shown (other) && !shown (rtv); }, 3000));
	/* a lane the user showed stays when another control is touched */
	rtv->show_gain_automation (true);
	touch (g1);
	touch (g2);
	program_fixture::iterate_for (100);
	EXPECT_TRUE (shown (rtv));
	EXPECT_TRUE (shown (other));
	rtv->show_gain_automation (false);
	other->show_gain_automation (false);

	/* turning the setting off hides what a touch showed */
	touch (g2);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return shown (other); }, 3000));
	click (e.touched_automation_button ());
	ASSERT_FALSE (ta->get_active ());
	EXPECT_FALSE (shown (other));
}

TEST_F (EditorToolbarTest, DrawBoxChoosesTheLengthVelocityAndChannelOfDrawnNotes)
{
	Editor& e = *editor ();
	/* drawing notes: the draw box is kept in the toolbar before the others */
	e.set_mouse_mode (MouseDraw, true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.draw_box.get_mapped (); }, 3000));
	/* the defaults: the grid's length, the nearest note's velocity and channel */
	e.set_draw_length (GridTypeNone);
	e.set_draw_velocity (-1);
	e.set_draw_channel (-1);
	EXPECT_EQ ("Auto", e.draw_length_selector.get_text ());
	EXPECT_EQ ("Auto", e.draw_velocity_selector.get_text ());
	EXPECT_EQ ("Auto", e.draw_channel_selector.get_text ());

	bool ok = false;
	e.set_grid_type (GridTypeBeatDiv4);
	EXPECT_EQ (480, e.get_draw_length_as_beats (ok, timepos_t ()).to_ticks ());
	EXPECT_TRUE (ok);
	e.set_grid_type (GridTypeNone);
	e.get_draw_length_as_beats (ok, timepos_t ());
	EXPECT_FALSE (ok);

	/* chosen from the menus */
	struct Choice {
		VelmorWidgets::VelmorDropdown* dd;
		std::string item;
		std::string shown;
		std::function<bool ()> holds;
	};
	const Choice choices[] = {
		{ &e.draw_length_selector, e.grid_type_strings[GridTypeBeatDiv2], e.grid_type_short_labels[GridTypeBeatDiv2],
		  [&] { return e.draw_length () == GridTypeBeatDiv2; } },
		{ &e.draw_velocity_selector, "Velocity 100", "100", [&] { return e.draw_velocity () == 100; } },
		{ &e.draw_channel_selector, "Channel 10", "10", [&] { return e.draw_channel () == 9; } },
		/* chosen again: the text stays the short form */
		{ &e.draw_velocity_selector, "Velocity 100", "100", [&] { return e.draw_velocity () == 100; } },
	};
	for (Choice const& c : choices) {
		SCOPED_TRACE (c.item);
		ASSERT_TRUE (choose (*c.dd, c.item));
		EXPECT_TRUE (c.holds ());
		EXPECT_EQ (c.shown, c.dd->get_text ());
	}
	/* a chosen length no longer follows the grid */
	e.set_grid_type (GridTypeBeatDiv4);
	EXPECT_EQ (960, e.get_draw_length_as_beats (ok, timepos_t ()).to_ticks ());
	/* an absolute-time length falls back to "Auto" */
	e.set_draw_length (GridTypeTimecode);
	EXPECT_EQ (GridTypeBeatDiv2, e.draw_length ());

	/* the wheel steps the velocity by one within 1 to 127 */
	struct Wheel {
		int from;
		GdkScrollDirection dir;
		int to;
	};
	const Wheel wheels[] = {
		{ 127, GDK_SCROLL_DOWN, 127 }, { 1, GDK_SCROLL_UP, 1 }, { 64, GDK_SCROLL_UP, 63 },
		{ 64, GDK_SCROLL_DOWN, 65 },   { -1, GDK_SCROLL_UP, 1 }, { -1, GDK_SCROLL_DOWN, 1 },
	};
	for (Wheel const& w : wheels) {
		SCOPED_TRACE (w.from);
		e.set_draw_velocity (w.from);
		GdkEvent* ev = gdk_event_new (GDK_SCROLL);
		ev->scroll.window = GDK_WINDOW (g_object_ref (e.draw_velocity_selector.get_window ()->gobj ()));
		ev->scroll.direction = w.dir;
		e.draw_velocity_selector.event (ev);
		gdk_event_free (ev);
		EXPECT_EQ (w.to, e.draw_velocity ());
	}

	/* the velocity and channel go with the editor's state */
	e.set_draw_velocity (33);
	e.set_draw_channel (4);
	XMLNode& saved = e.get_state ();
	e.set_draw_velocity (-1);
	e.set_draw_channel (-1);
	e.set_state (saved, ZELT::Stateful::loading_state_version);
	EXPECT_EQ (33, e.draw_velocity ());
	EXPECT_EQ (4, e.draw_channel ());
	EXPECT_EQ ("5", e.draw_channel_selector.get_text ());
	delete &saved;
	e.set_grid_type (GridTypeBeat);
	e.set_draw_length (GridTypeNone);
	e.set_draw_velocity (-1);
	e.set_draw_channel (-1);
	e.set_mouse_mode (MouseObject, true);
}

/* The two track-height buttons are made ready (name, icon, action and
 * tooltip) but the toolbar has no room for them: it does not hold them.
 * Their actions step the selected rows' height (every row without a
 * selection). */
TEST_F (EditorToolbarTest, ExpandAndShrinkTracksButtonsStepTheSelectedRowsHeight)
{
	Editor& e = *editor ();
	RouteTimeAxisView* other = row_of ("Other");
	ASSERT_TRUE (other);
	struct Button {
		VelmorWidgets::VelmorButton& button;
		char const* action;
		VelmorWidgets::VelmorIcon::Icon icon;
		char const* tooltip;
		int step;
	};
	const Button buttons[] = {
		{ e.expand_tracks_button (), "expand-tracks", VelmorWidgets::VelmorIcon::TimeAxisExpand, "Expand Tracks", 25 },
		{ e.shrink_tracks_button (), "shrink-tracks", VelmorWidgets::VelmorIcon::TimeAxisShrink, "Shrink Tracks", -25 },
	};
	rtv->set_height (150);
	other->set_height (150);
	e.get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_selection ().selected (rtv); }, 5000));
	for (Button const& b : buttons) {
		SCOPED_TRACE (b.action);
		EXPECT_FALSE (contains (e.toolbar_strip (), b.button)) << "the toolbar holds a track-height button";
		EXPECT_FALSE (b.button.get_mapped ());
		EXPECT_EQ ("zoom button", b.button.get_name ());
		EXPECT_EQ (b.icon, b.button.icon ());
		ASSERT_EQ (ActionManager::get_action ("Editor", b.action), b.button.get_related_action ());
		gchar* tip = gtk_widget_get_tooltip_text (GTK_WIDGET (b.button.gobj ()));
		EXPECT_STREQ (b.tooltip, tip);
		g_free (tip);
		const uint32_t before = rtv->current_height ();
		b.button.get_related_action ()->activate ();
		EXPECT_EQ (before + b.step, rtv->current_height ());
		EXPECT_EQ (150u, other->current_height ()) << "a row that is not selected keeps its height";
	}
	e.get_selection ().clear ();
}

TEST_F (EditorToolbarTest, MenusOfTheTrackCountZoomPresetsAndEditPoint)
{
	Editor& e = *editor ();
	/* the edit point offers the playhead and the mouse, never a marker */
	EXPECT_EQ ((std::vector<std::string> { "Playhead", "Mouse" }), e.edit_point_dropdown ().item_texts ());

	const std::vector<std::string> counts = { "Fit 1 track",   "Fit 2 tracks",  "Fit 4 tracks",   "Fit 8 tracks",  "Fit 16 tracks",
		                                  "Fit 24 tracks", "Fit 32 tracks", "Fit 48 tracks", "Fit All tracks", "Fit Selection" };
	EXPECT_EQ (counts, e.visible_tracks_dropdown ().item_texts ());
	struct Count {
		char const* item;
		int count;
		char const* shown;
	};
	const Count cs[] = { { "Fit 4 tracks", 4, "4" }, { "Fit 1 track", 1, "1" }, { "Fit All tracks", 0, "All" } };
	for (Count const& c : cs) {
		SCOPED_TRACE (c.item);
		ASSERT_TRUE (choose (e.visible_tracks_dropdown (), c.item));
		EXPECT_EQ (c.count, e.get_visible_track_count ());
		EXPECT_EQ (c.shown, e.visible_tracks_text ());
	}
	/* fitting the selection sets no count of its own */
	e.get_selection ().set (rtv);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_selection ().selected (rtv); }, 5000));
	const uint32_t before = rtv->current_height ();
	ASSERT_TRUE (choose (e.visible_tracks_dropdown (), "Fit Selection"));
	EXPECT_GT (rtv->current_height (), before) << "the selected row fills the height";
	EXPECT_EQ (-1, e.get_visible_track_count ());
	EXPECT_EQ ("Sel", e.visible_tracks_text ());
	ASSERT_TRUE (choose (e.visible_tracks_dropdown (), "Fit All tracks"));

	/* a preset of a time shows that much across the canvas */
	ASSERT_GT (e.visible_canvas_width (), 100);
	struct Preset {
		char const* item;
		int64_t ms;
	};
	const Preset ps[] = { { "Zoom to 1 sec", 1000 }, { "Zoom to 10 sec", 10000 }, { "Zoom to 100 ms", 100 } };
	for (Preset const& p : ps) {
		SCOPED_TRACE (p.item);
		ASSERT_TRUE (choose (e.zoom_preset_dropdown (), p.item));
		ASSERT_TRUE (settle (5000));
		const samplecnt_t expected = (samplecnt_t) ((p.ms * sr / 1000) / (int64_t) e.visible_canvas_width ());
		EXPECT_EQ (expected, e.get_current_zoom ());
	}
	for (char const* item : { "Zoom to 8 hours", "Zoom to 24 hours", "Zoom to Range/Region Selection", "Zoom to Extents", "Zoom to Session" }) {
		const std::vector<std::string>& t = e.zoom_preset_dropdown ().item_texts ();
		EXPECT_NE (t.end (), std::find (t.begin (), t.end (), std::string (item))) << item;
	}
}

/* The nudge clock counts frames at the session's timecode rate: a change of
 * the rate shows the same distance in frames of the new one (4 s 29 frames
 * at 30 fps is 4 s 24 frames at 25). */
TEST_F (EditorToolbarTest, NudgeClockFollowsTheSessionsTimecodeRate)
{
	Editor& e = *editor ();
	AudioClock& clock = e.nudge_clock ();
	VELMOR::SessionConfiguration& cfg = session->config;
	const Timecode::TimecodeFormat was = cfg.get_timecode_format ();
	const AudioClock::Mode mode = clock.mode ();
	const Temporal::timecnt_t distance = clock.current_duration ();
	clock.set_mode (AudioClock::Timecode);
	cfg.set_timecode_format (Timecode::timecode_30);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return session->timecode_frames_per_second () == 30; }, 3000));
	/* four seconds and 29 and a half frames at 30 fps */
	clock.set_duration (Temporal::timecnt_t ((samplepos_t) (4 * sr + 59 * sr / 60)), true);
	ASSERT_NE (std::string::npos, clock.text ().find ("00:00:04:29")) << clock.text ();
	struct Case {
		Timecode::TimecodeFormat format;
		const char* shown;
	} const cases[] = {
		{ Timecode::timecode_25, "00:00:04:24" },
		{ Timecode::timecode_24, "00:00:04:23" },
		{ Timecode::timecode_30, "00:00:04:29" },
	};
	for (Case const& c : cases) {
		cfg.set_timecode_format (c.format);
		EXPECT_TRUE (program_fixture::wait_for ([&] { return clock.text ().find (c.shown) != std::string::npos; }, 3000)) << c.shown << ": " << clock.text ();
	}
	cfg.set_timecode_format (was);
	clock.set_mode (mode);
	clock.set_duration (distance, true);
}
