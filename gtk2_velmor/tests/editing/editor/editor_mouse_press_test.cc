/* Presses and releases on the editor's canvas, on an imported stereo track
 * of a session of the dummy backend: what recording refuses, the playhead
 * that follows the range tool's presses, the range bar's plain and primary
 * presses, hiding a marker by a click, the middle click that raises a
 * region, the edit click on a region, the grid tool's cursor and the draw
 * tool's range over regions. */

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/item.h"
#include "canvas/rectangle.h"

#include "app/shell/keyboard.h"
#include "program/actions.h"
#include "config/ui_config.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/properties/region_editor.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/region_move_drag.h"
#include "editing/drags/rubberband_select_drag.h"
#include "editing/drags/trim_drag.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/automation/control_point_dialog.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/tempo/bbt_marker_dialog.h"
#include "editing/tempo/meter_dialog.h"
#include "editing/tempo/metric_marker.h"
#include "editing/tempo/tempo_dialog.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../../common/widget_events.h"
#include "../editor_test_util.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

using editor_test::editor;
using editor_test::wait_for;

guint32 clock_ms = 0;

class EditorMousePressTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite () { start ("mousepress", "Presses"); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (ImportedTrackTest::SetUp ());
		ASSERT_TRUE (editor_test::start_view (MouseObject));
		UIConfiguration::instance ().set_follow_edits (false);
		session ()->config.set_external_sync (false);
		editor_test::remove_locations (*session (), [] (VELMOR::Location const& l) { return !l.is_session_range (); });
	}

	void TearDown () override
	{
		UIConfiguration::instance ().set_follow_edits (false);
		session ()->config.set_external_sync (false);
		editor ()->set_mouse_mode (MouseObject, true);
	}

	static VELMOR::Session* session () { return editor ()->session (); }

	static void press (Duple const& w, guint button = 1, guint state = 0)
	{
		/* the pointer comes there first (the canvas presses what it is over) */
		editor_test::canvas_button (GDK_MOTION_NOTIFY, w, 0, state, clock_ms, 10);
		editor_test::canvas_button (GDK_BUTTON_PRESS, w, button, state, clock_ms, 400);
	}
	static void release (Duple const& w, guint button = 1, guint state = 0)
	{
		editor_test::canvas_button (GDK_BUTTON_RELEASE, w, button, state | (GDK_BUTTON1_MASK << (button - 1)), clock_ms, 10);
	}
	static void click (Duple const& w, guint button = 1, guint state = 0)
	{
		press (w, button, state);
		release (w, button, state);
	}
	static void drag (Duple const& from, Duple const& to, guint state = 0)
	{
		press (from, 1, state);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple ((from.x + to.x) / 2, from.y), state, clock_ms);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, to, state, clock_ms);
		release (to, 1, state);
	}

	/* a drag with the first button held from `from` to `to`: whether a trim
	 * was under way before the release */
	static bool drag_trims (Duple const& from, Duple const& to)
	{
		press (from);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple ((from.x + to.x) / 2, from.y), GDK_BUTTON1_MASK, clock_ms);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, to, GDK_BUTTON1_MASK, clock_ms);
		const bool trimming = !editor ()->drags ()->drags ().empty () && dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ());
		release (to);
		return trimming;
	}

	/* what a press at the window point `w` would find of a region's view */
	static ItemType item_type_at (RegionView* rv, Duple const& w)
	{
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.x = w.x;
		ev.button.y = w.y;
		return editor ()->region_item_type_at (rv, &ev);
	}

	/* the middle of the row's lane at a sample */
	Duple on_row (samplepos_t s) const
	{
		return rtv->view ()->canvas_item ()->item_to_window (Duple (s / (double) editor ()->samples_per_pixel (), rtv->current_height () * 0.5));
	}

	static bool located_at (samplepos_t s)
	{
		return wait_for ([s] { return session ()->transport_sample () == s && !session ()->locate_pending (); }, 3000);
	}

	static void locate (samplepos_t s)
	{
		session ()->request_locate (s, false, VELMOR::MustStop, VELMOR::TRS_UI);
		ASSERT_TRUE (located_at (s));
	}
};

} // namespace

TEST_F (EditorMousePressTest, RangeToolPressesMoveThePlayheadOnlyWhenEditsAreFollowed)
{
	const samplepos_t spp = editor ()->samples_per_pixel ();
	a = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (1));
	struct Case {
		MouseMode mode;
		bool follow;
		bool external_sync;
		bool moves;
	} const table[] = {
		{ MouseRange, true, false, true },
		{ MouseRange, false, false, false },
		/* another clock drives the transport */
		{ MouseRange, true, true, false },
		/* only the range tool */
		{ MouseObject, true, false, false },
	};
	int n = 0;
	for (Case const& c : table) {
		SCOPED_TRACE (n++);
		ASSERT_NO_FATAL_FAILURE (locate (0));
		editor ()->set_mouse_mode (c.mode, true);
		UIConfiguration::instance ().set_follow_edits (c.follow);
		session ()->config.set_external_sync (c.external_sync);
		/* over the region and over the empty lane */
		for (samplepos_t at : { samplepos_t (sr), samplepos_t (sr * 2) }) {
			const samplepos_t where = (at / spp) * spp;
			click (on_row (where));
			if (c.moves) {
				EXPECT_TRUE (located_at (where)) << session ()->transport_sample ();
			} else {
				EXPECT_TRUE (editor_test::settle ());
				EXPECT_EQ (0, session ()->transport_sample ());
			}
		}
		session ()->config.set_external_sync (false);
		editor ()->get_selection ().clear ();
	}
}

TEST_F (EditorMousePressTest, RangeBarPlainPressMovesThePlayheadAndPrimarySweepsARange)
{
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double y = editor ()->range_marker_group ()->item_to_window (Duple (0, 4)).y;
	auto ranges = [] () {
		size_t n = 0;
		for (VELMOR::Location* l : session ()->locations ()->list ()) {
			n += l->is_range_marker ();
		}
		return n;
	};
	ASSERT_NO_FATAL_FAILURE (locate (0));
	const uint32_t depth = session ()->undo_depth ();

	/* a plain drag over the bar carries the playhead and adds nothing */
	drag (Duple (100, y), Duple (250, y));
	EXPECT_TRUE (located_at (250 * spp)) << session ()->transport_sample ();
	EXPECT_EQ (0u, ranges ());
	EXPECT_EQ (depth, session ()->undo_depth ());

	/* with the primary modifier a range marker, one step */
	ASSERT_NO_FATAL_FAILURE (locate (0));
	drag (Duple (100, y), Duple (200, y), Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_EQ (1u, ranges ());
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	EXPECT_EQ (0, session ()->transport_sample ());
}

TEST_F (EditorMousePressTest, PrimaryTertiaryClickHidesAMarkerInOneStep)
{
	VELMOR::Location* l = new VELMOR::Location (*session (), timepos_t (sr), timepos_t (sr), "hide me", VELMOR::Location::IsMark);
	session ()->locations ()->add (l);
	VelmorMarker* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] {
		for (VelmorMarker* x : editor ()->location_markers ()) {
			if (x->name () == "hide me") {
				m = x;
			}
		}
		return m != nullptr;
	}));
	const Duple at = m->the_item ().item_to_window (Duple (2, 6));
	const uint32_t depth = session ()->undo_depth ();

	/* the primary modifier alone drags (a click moves nothing) */
	click (at, 1, Zedor2ezu::Keyboard::PrimaryModifier);
	EXPECT_FALSE (l->is_hidden ());

	click (at, 1, Zedor2ezu::Keyboard::PrimaryModifier | Zedor2ezu::Keyboard::TertiaryModifier);
	EXPECT_TRUE (l->is_hidden ());
	EXPECT_EQ (l->start ().samples (), sr);
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	editor ()->undo ();
	/* (the undo may give the session a new location of that name) */
	VELMOR::Location* back = nullptr;
	for (VELMOR::Location* x : session ()->locations ()->list ()) {
		if (x->name () == "hide me") {
			back = x;
		}
	}
	ASSERT_TRUE (back);
	EXPECT_FALSE (back->is_hidden ());
}

TEST_F (EditorMousePressTest, NothingIsEditedByTheMouseWhileRecording)
{
	a = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (1));
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	const Duple from = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 2, rv->height () / 2));
	const uint32_t depth = session ()->undo_depth ();

	session ()->maybe_enable_record ();
	session ()->request_roll (VELMOR::TRS_UI);
	ASSERT_TRUE (wait_for ([this] { return session ()->actively_recording (); }));
	drag (from, Duple (from.x + 100, from.y));
	EXPECT_FALSE (editor ()->drag_active ());
	EXPECT_EQ (sr / 2, a->position ().samples ());
	EXPECT_TRUE (editor ()->get_selection ().regions.empty ());
	session ()->disable_record (false);
	session ()->request_stop (false, false, VELMOR::TRS_UI);
	ASSERT_TRUE (wait_for ([this] { return !session ()->transport_rolling () && !session ()->actively_recording (); }));
	EXPECT_EQ (depth, session ()->undo_depth ());

	/* stopped, the same drag moves it */
	drag (from, Duple (from.x + 100, from.y));
	EXPECT_NE (sr / 2, a->position ().samples ());
}

TEST_F (EditorMousePressTest, TertiaryMiddleClickRaisesTheSelectedRegion)
{
	a = cut (0, sr, 0);
	b = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (2));
	ASSERT_LT (a->layer (), b->layer ());
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	/* on the part of the lower region that the other does not cover */
	const Duple at = av->get_canvas_group ()->item_to_window (Duple (av->width () / 8, av->height () / 2));
	const guint tertiary = Zedor2ezu::Keyboard::TertiaryModifier;
	const uint32_t depth = session ()->undo_depth ();

	/* no modifier, or another tool: the layers stay */
	click (at, 2);
	EXPECT_LT (a->layer (), b->layer ());
	editor ()->set_mouse_mode (MouseRange, true);
	click (at, 2, tertiary);
	EXPECT_LT (a->layer (), b->layer ());
	editor ()->set_mouse_mode (MouseObject, true);
	EXPECT_EQ (depth, session ()->undo_depth ());

	editor ()->get_selection ().set (av);
	click (at, 2, tertiary);
	EXPECT_GT (a->layer (), b->layer ());
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	EXPECT_EQ (0, a->position ().samples ());
}

/* With secondary and tertiary held the middle click lowers the selected
 * regions a layer instead, as one undo step, and moves nothing. */
TEST_F (EditorMousePressTest, SecondaryTertiaryMiddleClickLowersTheSelectedRegion)
{
	a = cut (0, sr, 0);
	b = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (2));
	ASSERT_LT (a->layer (), b->layer ());
	RegionView* bv = view_of (b);
	ASSERT_TRUE (bv);
	const Duple at = bv->get_canvas_group ()->item_to_window (Duple (bv->width () * 3 / 4, bv->height () / 2));
	const guint both = Zedor2ezu::Keyboard::SecondaryModifier | Zedor2ezu::Keyboard::TertiaryModifier;
	const uint32_t depth = session ()->undo_depth ();

	editor ()->get_selection ().set (bv);
	click (at, 2, both);
	EXPECT_GT (a->layer (), b->layer ());
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	EXPECT_EQ (sr / 2, b->position ().samples ());
	EXPECT_FALSE (editor ()->drag_active ());
}

TEST_F (EditorMousePressTest, EditClickOpensTheClickedRegionsEditor)
{
	a = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (1));
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	ASSERT_FALSE (rv->region_editor_window () && rv->region_editor_window ()->is_visible ());
	const guint but = Zedor2ezu::Keyboard::edit_but;
	const guint mod = Zedor2ezu::Keyboard::edit_mod;
	const Duple on_region = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 2, rv->height () / 2));

	editor ()->get_selection ().clear ();
	click (on_region, but, mod);
	ASSERT_TRUE (wait_for ([rv] { return rv->region_editor_window () && rv->region_editor_window ()->is_visible (); }));
	EXPECT_EQ ("Region Properties", std::string (rv->region_editor_window ()->get_title ()));
	EXPECT_TRUE (editor ()->get_selection ().selected (rv));
	rv->region_editor_window ()->hide ();
}

/* The edit click (as the user's keyboard settings make it) on an
 * automation point, pressed and released on the point, opens that point's
 * value dialog; its answer changes that point only, as one undo step. The
 * edit button without its modifier opens no dialog. */
TEST_F (EditorMousePressTest, EditClickOnAnAutomationPointOpensItsValueDialog)
{
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	rtv->show_automation (route->gain_control (), true);
	std::shared_ptr<AutomationTimeAxisView> lane = rtv->gain_automation_row ();
	ASSERT_TRUE (lane && lane->line ());
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->clear ();
	for (int n = 1; n <= 3; ++n) {
		list->add (timepos_t (n * sr), route->gain_control ()->interface_to_internal (0.25 * n), false, false);
	}
	AutomationLine& line = *lane->line ();
	ASSERT_TRUE (wait_for ([&] { return line.npoints () == 3 && lane->canvas_display ()->visible (); }));
	ASSERT_TRUE (editor_test::settle ());
	std::vector<double> before;
	for (auto const& e : list->events ()) {
		before.push_back (e->value);
	}

	/* each dialog that shows: the point it edits, then -20 dB applied */
	int asked = 0;
	sigc::connection poll = Glib::signal_timeout ().connect (
	        [&] () {
		        for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			        ControlPointDialog* d = dynamic_cast<ControlPointDialog*> (w);
			        if (d && d->is_visible ()) {
				        ++asked;
				        d->value_entry ().set_text ("-20");
				        d->response (Gtk::RESPONSE_ACCEPT);
			        }
		        }
		        return true;
	        },
	        20);
	const guint but = Zedor2ezu::Keyboard::edit_but;
	const guint mod = Zedor2ezu::Keyboard::edit_mod;
	ControlPoint* const middle = line.nth (1);
	ASSERT_TRUE (middle);
	const Duple at = line.canvas_group ()->item_to_window (Duple (middle->get_x (), middle->get_y ()), false);
	/* the pointer over the lane shows its points */
	editor_test::canvas_button (GDK_MOTION_NOTIFY, at, 0, 0, clock_ms, 10);
	editor ()->set_entered_track (lane.get ());
	ASSERT_TRUE (wait_for ([middle] { return middle->item () && middle->visible (); })) << (bool) middle->item ();
	const uint32_t depth = session ()->undo_depth ();

	/* the edit button alone is the point's menu, no dialog */
	click (at, but, 0);
	EXPECT_TRUE (editor_test::settle ());
	EXPECT_EQ (0, asked);
	if (editor ()->control_point_menu ()) {
		editor ()->control_point_menu ()->popdown ();
	}

	click (at, but, mod);
	EXPECT_TRUE (wait_for ([&] { return asked == 1; }, 5000)) << "no value dialog";
	poll.disconnect ();
	ASSERT_EQ (3u, list->events ().size ());
	std::vector<double> after;
	for (auto const& e : list->events ()) {
		after.push_back (e->value);
	}
	EXPECT_DOUBLE_EQ (before[0], after[0]);
	EXPECT_NEAR (std::pow (10.0, -20.0 / 20.0), after[1], 1e-4) << "the clicked point";
	EXPECT_DOUBLE_EQ (before[2], after[2]);
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	/* the same step a dragged point makes */
	EXPECT_EQ ("automation event move", session ()->next_undo ());

	editor ()->set_entered_track (0);
	editor ()->get_selection ().clear_points ();
	list->clear ();
	rtv->show_automation (route->gain_control (), false);
}

/* The edit click on a tempo, a time signature or a bars-and-beats
 * marker, pressed and released on the marker itself, opens that marker's
 * dialog and no other (a cancelled one changes nothing). */
TEST_F (EditorMousePressTest, EditClickOnATempoMapMarkerOpensItsDialog)
{
	editor_test::reset_tempo_map ();
	Editor* ed = editor ();
	/* their bars shown */
	std::vector<Glib::RefPtr<Gtk::ToggleAction>> bars = { ActionManager::get_toggle_action ("Rulers", "toggle-tempo-ruler"),
		                                                ActionManager::get_toggle_action ("Rulers", "toggle-meter-ruler"),
		                                                ActionManager::get_toggle_action ("Rulers", "toggle-bbt-ruler") };
	std::vector<bool> were;
	for (auto const& b : bars) {
		ASSERT_TRUE (b);
		were.push_back (b->get_active ());
		b->set_active (true);
	}
	/* a tempo and a time signature of their own, clear of the session
	 * start's marker and line at zero */
	ed->mouse_add_new_tempo_event (timepos_t ((samplepos_t) (2 * sr)));
	ed->meter_dialog_answer = [] (MeterDialog& d) {
		d.set_bpb (3);
		d.set_note_type (4);
		d.set_bar (3);
		return true;
	};
	ed->mouse_add_new_meter_event (timepos_t ((samplepos_t) (4 * sr)));
	/* and a bars-and-beats point: the time there becomes bar 5 */
	ed->bbt_dialog_answer = [] (BBTMarkerDialog& d) {
		d.set_bbt (BBT_Time (5, 1, 0));
		return true;
	};
	ed->mouse_add_bbt_marker_event (timepos_t ((samplepos_t) (6 * sr)));
	/* (the bars-and-beats point holds a tempo and a time signature of its own) */
	ASSERT_TRUE (wait_for ([ed] { return ed->tempo_marks ().size () == 3 && ed->meter_marks ().size () == 3 && ed->bbt_marks ().size () == 1; }));
	/* the tempo and the time signature added, not those at the start or of the point */
	const samplepos_t point_at = 6 * sr;
	auto added = [point_at] (std::list<MetricMarker*> const& marks) -> MetricMarker* {
		for (MetricMarker* m : marks) {
			if (m->position ().samples () != 0 && m->position ().samples () != point_at) {
				return m;
			}
		}
		return nullptr;
	};
	MetricMarker* const tempo = added (ed->tempo_marks ());
	MetricMarker* const meter = added (ed->meter_marks ());
	ASSERT_TRUE (tempo && meter);
	int tempo_asked = 0, meter_asked = 0, bbt_asked = 0;
	ed->tempo_dialog_answer = [&tempo_asked] (TempoDialog&) { ++tempo_asked; return false; };
	ed->meter_dialog_answer = [&meter_asked] (MeterDialog&) { ++meter_asked; return false; };
	ed->bbt_dialog_answer = [&bbt_asked] (BBTMarkerDialog&) { ++bbt_asked; return false; };
	const uint32_t depth = session ()->undo_depth ();
	const guint but = Zedor2ezu::Keyboard::edit_but;
	const guint mod = Zedor2ezu::Keyboard::edit_mod;
	struct Case {
		MetricMarker* marker;
		int const* asked;
	} const table[] = {
		{ tempo, &tempo_asked },
		{ meter, &meter_asked },
		{ ed->bbt_marks ().back (), &bbt_asked },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.marker->name ());
		ASSERT_TRUE (wait_for ([&c] { return c.marker->the_item ().visible () && c.marker->the_item ().parent ()->visible (); }));
		const int before = *c.asked, all = tempo_asked + meter_asked + bbt_asked;
		/* a little right of its position, low on its mark */
		const VelmorCanvas::Rect box = c.marker->the_item ().bounding_box ();
		const Duple at = c.marker->the_item ().item_to_window (Duple (1, box.y0 + 0.6 * (box.y1 - box.y0)));
		click (at, but, mod);
		EXPECT_TRUE (wait_for ([&c, before] { return *c.asked == before + 1; }, 3000));
		EXPECT_EQ (all + 1, tempo_asked + meter_asked + bbt_asked) << "another kind's dialog";
	}
	EXPECT_EQ (depth, session ()->undo_depth ());
	ed->tempo_dialog_answer = nullptr;
	ed->meter_dialog_answer = nullptr;
	ed->bbt_dialog_answer = nullptr;
	for (size_t i = 0; i < bars.size (); ++i) {
		bars[i]->set_active (were[i]);
	}
}

TEST_F (EditorMousePressTest, GridToolCursorTellsBarsBeatsAndTheRest)
{
	editor_test::reset_tempo_map ();
	editor ()->set_grid_type (GridTypeBar);
	editor ()->set_mouse_mode (MouseGrid, true);
	const samplepos_t beat = sr / 2; /* 120 to the minute */
	struct Case {
		samplepos_t at;
		Gdk::Cursor* cursor;
	} const table[] = {
		{ 4 * beat, editor ()->cursors ().sizing },
		{ 5 * beat, editor ()->cursors ().expand_left_right },
		{ 4 * beat + beat / 2, editor ()->cursors ().grabber },
		{ 8 * beat, editor ()->cursors ().sizing },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.at);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, on_row (c.at), 0, clock_ms);
		/* what the canvas window shows */
		ASSERT_TRUE (c.cursor);
		EXPECT_EQ (c.cursor->gobj (), gdk_window_get_cursor (editor ()->get_canvas ()->get_window ()->gobj ()));
	}
}

TEST_F (EditorMousePressTest, DrawToolOnARangeOverRegionsMovesTheirGainInsideIt)
{
	a = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (1));
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a));
	ASSERT_TRUE (arv);
	std::shared_ptr<VELMOR::AutomationList> env = arv->audio_region ()->envelope ();
	const size_t points_before = env->size ();
	Selection& sel = editor ()->get_selection ();
	editor ()->set_mouse_mode (MouseDraw, true);
	editor_test::select_rows ({ rtv });
	/* a range in the middle of the region: [0.25 s, 0.75 s) of it */
	const samplepos_t s = sr / 2 + sr / 4, e = sr / 2 + 3 * sr / 4;
	sel.set (timepos_t (s), timepos_t (e));
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_FALSE (sel.time.empty ());
	const uint32_t depth = session ()->undo_depth ();

	const Duple from = on_row (sr);
	/* up in steps (the first step past the threshold is where the line is taken) */
	press (from);
	for (int dy = 2; dy <= 20; dy += 2) {
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (from.x, from.y - dy), 0, clock_ms);
	}
	release (Duple (from.x, from.y - 20));
	EXPECT_EQ (depth + 1, session ()->undo_depth ());
	EXPECT_EQ ("automation range move", session ()->next_undo ());
	/* guard points at and 64 samples inside both ends, in the region's time */
	std::vector<samplepos_t> times;
	std::vector<double> values;
	for (auto const& ev : *env) {
		times.push_back (ev->when.samples ());
		values.push_back (ev->value);
	}
	const samplepos_t rs = s - sr / 2, re = e - sr / 2;
	for (samplepos_t t : { rs, rs + 64, re - 64, re }) {
		EXPECT_NE (times.end (), std::find (times.begin (), times.end (), t)) << t;
	}
	for (size_t i = 0; i < times.size (); ++i) {
		SCOPED_TRACE (times[i]);
		if (times[i] > rs && times[i] < re) {
			EXPECT_GT (values[i], 1.0);
		} else {
			EXPECT_DOUBLE_EQ (1.0, values[i]);
		}
	}
	/* undone, the envelope is flat again (the guard points may stay, at
	 * the envelope's own values) */
	editor ()->undo ();
	EXPECT_LE (points_before, env->size ());
	for (auto const& ev : *env) {
		EXPECT_DOUBLE_EQ (1.0, ev->value);
	}
	sel.clear ();
}

/* The draw tool's press with the tertiary modifier on a region inside the
 * time selection takes that region's gain line alone, over the band where
 * the region is drawn: in a row that shows its layers stacked, the band of
 * its own layer, whichever layer that is. */
TEST_F (EditorMousePressTest, DrawToolOnOneStackedRegionMapsThePointerInItsOwnBand)
{
	/* a on the bottom layer, b over a's second half and on, on the top one */
	a = cut (0, sr, 0);
	b = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (2));
	ASSERT_EQ (0u, a->layer ());
	ASSERT_EQ (1u, b->layer ());
	rtv->set_height (200);
	rtv->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_TRUE (wait_for ([this] { return rtv->view ()->layers () == 2; }));
	Selection& sel = editor ()->get_selection ();
	editor ()->set_mouse_mode (MouseDraw, true);
	editor_test::select_rows ({ rtv });
	sel.set (timepos_t (sr / 8), timepos_t (sr + sr / 4));
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_FALSE (sel.time.empty ());
	const guint tertiary = Zedor2ezu::Keyboard::TertiaryModifier;
	const samplecnt_t spp = editor ()->samples_per_pixel ();

	struct Case {
		const char* what;
		std::shared_ptr<VELMOR::Region> region;
		samplepos_t at; /* where only that region lies */
		double fy;      /* down the region's view, as a share of its height */
	} const cases[] = {
		{ "bottom layer, near its top", a, sr / 4, 0.25 },
		{ "bottom layer, near its bottom", a, sr / 4, 0.75 },
		{ "top layer, near its top", b, sr + sr / 8, 0.25 },
		{ "top layer, near its bottom", b, sr + sr / 8, 0.75 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		RegionView* rv = view_of (c.region);
		ASSERT_TRUE (rv);
		const double x = (c.at - c.region->position_sample ()) / (double) spp;
		const Duple w = rv->get_canvas_group ()->item_to_window (Duple (x, rv->height () * c.fy));
		const uint32_t depth = session ()->undo_depth ();
		press (w, 1, tertiary);
		ASSERT_EQ (1u, editor ()->drags ()->drags ().size ());
		AutomationRangeDrag* d = dynamic_cast<AutomationRangeDrag*> (editor ()->drags ()->drags ().front ());
		ASSERT_TRUE (d);
		EXPECT_EQ (1u, d->lines ());
		/* the pointer's place in the band is its place in the region's view */
		EXPECT_NEAR (1.0 - c.fy, d->y_fraction (d->current_pointer_y ()), 1.0 / rv->height ());
		release (w, 1, tertiary);
		EXPECT_EQ (depth, session ()->undo_depth ());
	}
	sel.clear ();
	rtv->set_layer_display (StreamView::Overlaid);
	ASSERT_TRUE (editor_test::settle ());
}

/* A context click's menu edits where the click was, as clicked (not
 * snapped, and whether or not the snapped cursor follows the pointer):
 * on a region, on the row's empty lane and inside a time range. */
TEST_F (EditorMousePressTest, AContextMenuEditsWhereItsClickWas)
{
	a = cut (0, sr, 0);
	ASSERT_TRUE (shows_views (1));
	Editor& e = *editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool snapped_was = ui.get_show_snapped_cursor ();
	const EditPoint ep_was = e.edit_point ();
	e.set_edit_point_preference (EditAtMouse);
	/* a coarse grid: a snapped position would be a bar */
	e.set_grid_type (GridTypeBar);
	e.set_snap_mode (SnapNormal);
	const samplecnt_t spp = e.samples_per_pixel ();
	struct Case {
		const char* where;
		samplepos_t at;
		bool in_range;
		bool snapped_cursor;
	};
	const Case cases[] = {
		{ "on the region", sr / 3 + 7 * spp, false, false },
		{ "on the empty lane", sr + sr / 4 + 3 * spp, false, true },
		{ "inside a time range", sr + sr / 2 + 5 * spp, true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.where);
		ui.set_show_snapped_cursor (c.snapped_cursor);
		e.get_selection ().clear ();
		if (c.in_range) {
			e.set_mouse_mode (MouseRange, true);
			e.get_selection ().set (timepos_t (c.at - 20 * spp), timepos_t (c.at + 20 * spp));
			e.get_selection ().add (rtv);
		}
		press (on_row (c.at), 3);
		release (on_row (c.at), 3);
		const samplepos_t got = e.get_preferred_edit_position (EDIT_IGNORE_NONE, true, false).samples ();
		/* within the pixel clicked */
		EXPECT_LE (std::abs (got - c.at), spp) << got << " for " << c.at;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ())) {
				if (w->get_visible ()) {
					m->popdown ();
				}
			}
		}
		e.set_mouse_mode (MouseObject, true);
		program_fixture::iterate_for (20);
	}
	e.get_selection ().clear ();
	ui.set_show_snapped_cursor (snapped_was);
	e.set_edit_point_preference (ep_was);
	e.set_grid_type (GridTypeNone);
	e.set_snap_mode (SnapOff);
}

/* A press and drag on a region's body: the object tool moves it (or copies it
 * with the copy modifier), but with primary and secondary held it sweeps a
 * band, and the content tool always sweeps a band over the region's
 * contents; neither band moves or copies the region. */
TEST_F (EditorMousePressTest, RegionBodyPressMovesOnlyWhereTheToolMovesRegions)
{
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	const guint secondary = Zedor2ezu::Keyboard::SecondaryModifier;
	struct Case {
		char const* what;
		MouseMode mode;
		guint state;
		bool band;
		bool moves;
		size_t regions;
	} const table[] = {
		{ "object tool", MouseObject, 0, false, true, 1 },
		{ "object tool, copy", MouseObject, Zedor2ezu::Keyboard::CopyModifier, false, false, 2 },
		{ "object tool, primary and secondary", MouseObject, primary | secondary, true, false, 1 },
		{ "content tool", MouseContent, 0, true, false, 1 },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		pl->clear ();
		ASSERT_TRUE (shows_views (0));
		a = cut (0, sr, sr / 2);
		ASSERT_TRUE (shows_views (1));
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->get_selection ().clear ();
		RegionView* rv = view_of (a);
		ASSERT_TRUE (rv);
		const Duple from = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 2, rv->height () * 0.75));
		const Duple to (from.x + 120, from.y);
		const uint32_t depth = session ()->undo_depth ();
		press (from, 1, c.state);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple ((from.x + to.x) / 2, from.y), c.state | GDK_BUTTON1_MASK, clock_ms);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, to, c.state | GDK_BUTTON1_MASK, clock_ms);
		ASSERT_FALSE (editor ()->drags ()->drags ().empty ());
		Drag* d = editor ()->drags ()->drags ().front ();
		EXPECT_EQ (c.band, dynamic_cast<RubberbandSelectDrag*> (d) != nullptr);
		EXPECT_EQ (!c.band, dynamic_cast<RegionMoveDrag*> (d) != nullptr);
		release (to, 1, c.state);
		EXPECT_FALSE (editor ()->drag_active ());
		EXPECT_EQ (c.moves, a->position ().samples () != sr / 2);
		EXPECT_EQ (c.regions, pl->region_list ().size ());
		EXPECT_EQ (c.band ? depth : depth + 1, session ()->undo_depth ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
}

/* With the range tool a press on a region's name bar trims the region, as
 * the grab tool's does, and sweeps no range; a locked region's stays. */
TEST_F (EditorMousePressTest, RangeToolOnARegionsNameBarTrimsIt)
{
	/* region views with a name bar */
	UIConfiguration::instance ().set_show_name_highlight (true);
	TimeAxisViewItem::set_constant_heights ();
	editor ()->set_mouse_mode (MouseRange, true);
	for (bool locked : { true, false }) {
		SCOPED_TRACE (locked ? "locked" : "unlocked");
		pl->clear ();
		ASSERT_TRUE (shows_views (0));
		a = cut (sr / 4, sr, sr / 2);
		ASSERT_TRUE (shows_views (1));
		ASSERT_GT (TimeAxisViewItem::NAME_HIGHLIGHT_SIZE, 0);
		a->set_locked (locked);
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().clear_time ();
		RegionView* rv = view_of (a);
		ASSERT_TRUE (rv);
		/* a quarter in from the left, in the middle of the name bar */
		const Duple from = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 4, rv->height () - 0.5 * TimeAxisViewItem::NAME_HIGHLIGHT_SIZE));
		ASSERT_EQ (RegionViewNameHighlight, item_type_at (rv, from));
		const Duple to (from.x + 40, from.y);
		const uint32_t depth = session ()->undo_depth ();
		EXPECT_EQ (!locked, drag_trims (from, to));
		EXPECT_EQ (locked, a->length ().samples () == sr);
		EXPECT_EQ (locked ? depth : depth + 1, session ()->undo_depth ());
		EXPECT_TRUE (editor ()->get_selection ().time.empty ()) << "a range swept";
		a->set_locked (false);
	}
	/* the views made again without one */
	editor ()->set_mouse_mode (MouseObject, true);
	UIConfiguration::instance ().set_show_name_highlight (false);
	TimeAxisViewItem::set_constant_heights ();
	pl->clear ();
	ASSERT_TRUE (shows_views (0));
}

/* A locked region's trim handles (its edges, and the corners that trim under
 * the fades) start no trim: the edges stay and nothing is recorded;
 * unlocked, the same press trims. */
TEST_F (EditorMousePressTest, LockedRegionsEdgesStartNoTrim)
{
	struct Case {
		char const* what;
		ItemType type;
		bool right;  /* two pixels inside the right edge, else the left */
		bool bottom; /* two pixels above the foot, else half way down */
	} const table[] = {
		{ "left edge", LeftFrameHandle, false, false },
		{ "right edge", RightFrameHandle, true, false },
		{ "fade-in corner", FadeInTrimHandleItem, false, true },
		{ "fade-out corner", FadeOutTrimHandleItem, true, true },
	};
	for (Case const& c : table) {
		for (bool locked : { true, false }) {
			SCOPED_TRACE (std::string (c.what) + (locked ? ", locked" : ", unlocked"));
			pl->clear ();
			ASSERT_TRUE (shows_views (0));
			a = cut (sr / 4, sr, sr / 2);
			ASSERT_TRUE (shows_views (1));
			a->set_locked (locked);
			editor ()->get_selection ().clear ();
			RegionView* rv = view_of (a);
			ASSERT_TRUE (rv);
			const Duple from = rv->get_canvas_group ()->item_to_window (Duple (c.right ? rv->width () - 2 : 2, c.bottom ? rv->height () - 2 : rv->height () / 2));
			ASSERT_EQ (c.type, item_type_at (rv, from));
			const Duple to (from.x + (c.right ? -40 : 40), from.y);
			const uint32_t depth = session ()->undo_depth ();
			EXPECT_EQ (!locked, drag_trims (from, to));
			EXPECT_EQ (locked, a->length ().samples () == sr);
			EXPECT_EQ (locked ? depth : depth + 1, session ()->undo_depth ());
			a->set_locked (false);
		}
	}
}

/* The peak readout that the pointer shows over an audio region (the content
 * tool, or the snap modifier) comes over the rows without lifting the
 * rulers' background over the marker bars: a marker bar stays the topmost
 * thing drawn on its stretch of the rulers, and its marks with it. */
TEST_F (EditorMousePressTest, PeakReadoutLeavesTheMarkerBarsOnTop)
{
	a = cut (0, sr, sr / 2);
	ASSERT_TRUE (shows_views (1));
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	const Duple over = rv->get_canvas_group ()->item_to_window (Duple (rv->width () / 2, rv->height () * 0.75));
	const Duple bar (over.x + 200, editor ()->ruler_row_y (Editor::RulerMarker) + Editor::timebar_height / 2);
	ASSERT_GE (bar.y, 0);
	auto topmost_on_bar = [&bar] () -> std::string {
		std::vector<VelmorCanvas::Item const*> items;
		editor ()->get_canvas ()->items_at_window_point (bar, items);
		return items.empty () || !items.back ()->parent () ? std::string () : items.back ()->parent ()->name;
	};
	const std::string before = topmost_on_bar ();
	ASSERT_EQ ("canvas h scroll", before);
	struct Case {
		char const* what;
		MouseMode mode;
		guint state;
	} const table[] = {
		{ "content tool", MouseContent, 0 },
		{ "grab tool with the snap modifier", MouseObject, Zedor2ezu::Keyboard::snap_mod },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.what);
		editor ()->set_mouse_mode (c.mode, true);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, over, c.state, clock_ms);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (over.x + 4, over.y), c.state, clock_ms);
		EXPECT_EQ (before, topmost_on_bar ());
		/* away from the region again */
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (over.x, over.y + rv->height ()), 0, clock_ms);
		EXPECT_EQ (before, topmost_on_bar ());
	}
	editor ()->set_mouse_mode (MouseObject, true);
}


/* A click on the canvas under the last row clears the selection as one
 * step of the selection history, which an undo of the selection brings
 * back, with the grab and range tools; a context click there leaves the
 * selection as it is. */
TEST_F (EditorMousePressTest, APressUnderTheRowsClearsTheSelectionAsOneStep)
{
	a = cut (0, sr, 0);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());
	/* under the last row, inside the canvas */
	double bottom = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		if (!tv->hidden ()) {
			bottom = std::max (bottom, tv->canvas_display ()->item_to_window (Duple (0, tv->effective_height ())).y);
		}
	}
	const double y = bottom + 10;
	ASSERT_LT (y, canvas->get_allocation ().get_height () - 2) << "no room under the rows";
	const double x = canvas->get_allocation ().get_width () / 2.0;

	struct Case {
		MouseMode mode;
		guint button;
		bool cleared;
	};
	const Case cases[] = {
		{ MouseObject, 1, true }, { MouseRange, 1, true }, { MouseObject, 3, false }, { MouseRange, 3, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string ((int) c.mode) + " button " + std::to_string (c.button));
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->get_selection ().set (av);
		editor ()->begin_selection_op_history ();
		ASSERT_TRUE (editor ()->get_selection ().selected (av));
		test_support::send_button_at (*canvas, GDK_BUTTON_PRESS, x, y, c.button, 0, clock_ms += 400);
		test_support::send_button_at (*canvas, GDK_BUTTON_RELEASE, x, y, c.button, GDK_BUTTON1_MASK << (c.button - 1), clock_ms += 10);
		/* (a context menu that opened goes again) */
		if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (Glib::wrap (gtk_grab_get_current ()))) {
			m->popdown ();
		}
		EXPECT_EQ (c.cleared, editor ()->get_selection ().regions.empty ());
		if (c.cleared) {
			editor ()->undo_selection_op ();
			EXPECT_TRUE (editor ()->get_selection ().selected (av)) << "the clearing was not one step of the selection history";
		}
	}
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->get_selection ().clear ();
}

/* A press that no item of the canvas took reaches the canvas itself: it
 * takes the keys, and the selection goes as one step of the selection
 * history, except for a context click and in the note tool. */
TEST_F (EditorMousePressTest, APressNoItemTookClearsTheSelectionAsOneStep)
{
	a = cut (0, sr, 0);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	VelmorCanvas::GtkCanvas* canvas = editor ()->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());
	/* over the rows, as the canvas hands on what its items let through */
	const Duple at = on_row (2 * sr);
	struct Case {
		MouseMode mode;
		guint button;
		bool cleared;
	};
	const Case cases[] = {
		{ MouseObject, 1, true }, { MouseRange, 1, true }, { MouseObject, 3, false }, { MouseContent, 1, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string ((int) c.mode) + " button " + std::to_string (c.button));
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->get_selection ().set (av);
		editor ()->begin_selection_op_history ();
		ASSERT_TRUE (editor ()->get_selection ().selected (av));
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (canvas->get_toplevel ());
		ASSERT_TRUE (top);
		top->unset_focus ();
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.window = canvas->get_window ()->gobj ();
		ev.button.x = at.x;
		ev.button.y = at.y;
		ev.button.button = c.button;
		ev.button.time = (clock_ms += 400);
		EXPECT_FALSE (canvas->root ()->Event (&ev)) << "the press goes on";
		EXPECT_TRUE (canvas->has_focus ()) << "the canvas takes the keys";
		EXPECT_EQ (c.cleared, editor ()->get_selection ().regions.empty ());
		if (c.cleared) {
			editor ()->undo_selection_op ();
			EXPECT_TRUE (editor ()->get_selection ().selected (av)) << "the clearing was not one step of the selection history";
		}
	}
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->get_selection ().clear ();
}

/* A context click on a row's empty lane, with a tool that selects objects,
 * makes that row the whole selection before its menu comes, as one step of
 * the selection history; the range tool leaves the selected rows as they
 * were. */
TEST_F (EditorMousePressTest, AContextClickOnALaneSelectsItsRow)
{
	a = cut (0, sr, 0);
	ASSERT_TRUE (shows_views (1));
	RegionView* av = view_of (a);
	ASSERT_TRUE (av);
	std::vector<RouteTimeAxisView*> made = editor_test::add_audio_rows (*session (), true, 1, "Other Lane");
	ASSERT_EQ (1u, made.size ());
	RouteTimeAxisView* other = made.front ();
	ASSERT_TRUE (other && other->view ());
	program_fixture::iterate_for (200);
	const Duple at = other->view ()->canvas_item ()->item_to_window (Duple (2 * sr / (double) editor ()->samples_per_pixel (), other->current_height () * 0.5));
	ASSERT_LT (at.y, editor ()->get_canvas ()->get_allocation ().get_height () - 2) << "the second row is not on the screen";
	Selection& sel = editor ()->get_selection ();
	const struct {
		MouseMode mode;
		bool selects;
	} cases[] = { { MouseObject, true }, { MouseContent, true }, { MouseRange, false } };
	/* the context click on the other row's lane */
	auto context_click = [&] {
		press (at, 3);
		release (at, 3);
		if (Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (Glib::wrap (gtk_grab_get_current ()))) {
			m->popdown ();
		}
		program_fixture::iterate_for (20);
	};
	for (auto const& c : cases) {
		SCOPED_TRACE ((int) c.mode);
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->begin_selection_op_history ();

		/* a row selected before */
		sel.set (rtv);
		ASSERT_TRUE (wait_for ([&] { return sel.selected (rtv) && sel.tracks.size () == 1; }, 5000));
		size_t history = editor ()->selection_history_size ();
		context_click ();
		if (c.selects) {
			EXPECT_TRUE (wait_for ([&] { return sel.selected (other) && sel.tracks.size () == 1; }, 5000)) << sel.tracks.size ();
			EXPECT_FALSE (sel.selected (rtv));
			EXPECT_EQ (history + 1, editor ()->selection_history_size ());
		} else {
			EXPECT_TRUE (sel.selected (rtv));
			EXPECT_FALSE (sel.selected (other));
			EXPECT_EQ (history, editor ()->selection_history_size ());
		}

		/* a region selected before goes too */
		if (c.selects) {
			sel.set (av);
			ASSERT_TRUE (sel.selected (av));
			history = editor ()->selection_history_size ();
			context_click ();
			EXPECT_TRUE (wait_for ([&] { return sel.selected (other) && sel.tracks.size () == 1; }, 5000)) << sel.tracks.size ();
			EXPECT_TRUE (sel.regions.empty ());
			EXPECT_EQ (history + 1, editor ()->selection_history_size ());
		}
	}
	sel.clear ();
	editor ()->set_mouse_mode (MouseObject, true);
	std::shared_ptr<VELMOR::RouteList> gone (new VELMOR::RouteList);
	gone->push_back (other->route ());
	session ()->remove_routes (gone);
	program_fixture::iterate_for (100);
}
