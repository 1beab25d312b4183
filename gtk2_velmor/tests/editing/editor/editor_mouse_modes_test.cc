/* The editor's reaction to a change of tool, on an imported stereo track of
 * a session of the dummy backend: what each tool keeps of the selection,
 * the grid and snap that follow note editing in and out, the toolbar boxes
 * and the grid overlay that come with their tools, and the tool chosen for
 * selecting sections. */

#include <string>

#include <gtest/gtest.h>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "program/actions.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../editor_test_util.h"

using namespace Editing;
using namespace Temporal;

namespace {

using editor_test::editor;
using editor_test::wait_for;

class EditorMouseModesTest : public editor_test::ImportedTrackTest
{
public:
	static void SetUpTestSuite () { start ("mousemodes", "Tools"); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (ImportedTrackTest::SetUp ());
		/* the grid tool needs a musical grid */
		editor ()->set_grid_type (GridTypeBar);
		editor ()->set_snap_mode (SnapOff);
		editor ()->set_mouse_mode (MouseObject, true);
		editor ()->get_selection ().clear ();
		a = cut (0, sr, sr);
		ASSERT_TRUE (shows_views (1));
	}

	void TearDown () override
	{
		editor ()->set_mouse_mode (MouseObject, true);
		smart (false);
		UIConfiguration::instance ().set_grid_follows_internal (false);
	}

	static void smart (bool yn)
	{
		Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
		ASSERT_TRUE (t);
		t->set_active (yn);
	}

	static bool tracks_selected () { return !editor ()->get_selection ().tracks.empty (); }
};

} // namespace

TEST_F (EditorMouseModesTest, EachToolKeepsWhatItShowsOfTheSelection)
{
	Selection& sel = editor ()->get_selection ();
	struct Case {
		MouseMode mode;
		bool regions;         /* a selected region stays */
		bool time;            /* a time range over a selected track stays */
		bool tracks;          /* the selected track stays */
		bool time_alone;      /* a time range with no track selected stays */
	} const table[] = {
		{ MouseObject, true, false, true, false },
		{ MouseRange, false, true, true, true },
		{ MouseCut, false, false, false, false },
		{ MouseGrid, false, false, false, false },
		{ MouseTimeFX, true, false, false, false },
		/* the draw tool draws automation into a range over selected tracks */
		{ MouseDraw, false, true, true, false },
		{ MouseContent, false, false, false, false },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (c.mode);
		/* a region: each case comes from the object tool */
		editor ()->set_mouse_mode (MouseObject, true);
		sel.clear ();
		ASSERT_TRUE (wait_for ([] { return !tracks_selected (); }));
		select ({ a });
		ASSERT_EQ (1u, sel.regions.size ());
		editor ()->set_mouse_mode (c.mode, true);
		ASSERT_EQ (c.mode, editor ()->current_mouse_mode ());
		EXPECT_EQ (c.regions, !sel.regions.empty ());

		/* a time range over the selected track */
		editor ()->set_mouse_mode (MouseObject, true);
		sel.clear ();
		editor_test::select_rows ({ rtv });
		sel.set (timepos_t (sr / 2), timepos_t (sr));
		ASSERT_FALSE (sel.time.empty ());
		ASSERT_TRUE (tracks_selected ());
		editor ()->set_mouse_mode (c.mode, true);
		EXPECT_EQ (c.time, !sel.time.empty ());
		EXPECT_TRUE (wait_for ([&c] { return tracks_selected () == c.tracks; }, 2000));

		/* a time range alone */
		editor ()->set_mouse_mode (MouseObject, true);
		sel.clear ();
		ASSERT_TRUE (wait_for ([] { return !tracks_selected (); }));
		sel.set (timepos_t (sr / 2), timepos_t (sr));
		editor ()->set_mouse_mode (c.mode, true);
		EXPECT_EQ (c.time_alone, !sel.time.empty ());
	}
}

TEST_F (EditorMouseModesTest, NoteEditingHasAGridOfItsOwnAndLeavesNoRegionsSelected)
{
	Selection& sel = editor ()->get_selection ();
	UIConfiguration::instance ().set_grid_follows_internal (true);
	/* the object tool's grid; the content tool's chosen while in it */
	editor ()->set_grid_type (GridTypeBar);
	editor ()->set_snap_mode (SnapOff);
	editor ()->set_mouse_mode (MouseContent);
	editor ()->set_grid_type (GridTypeBeatDiv4);
	editor ()->set_snap_mode (SnapMagnetic);

	/* from one note tool to the other: the grid and the snap stay */
	editor ()->set_mouse_mode (MouseDraw);
	EXPECT_EQ (GridTypeBeatDiv4, editor ()->grid_type ());
	EXPECT_EQ (SnapMagnetic, editor ()->snap_mode ());

	/* out of note editing: the other tools' grid and snap come back, the
	 * regions picked while editing notes go; and in again */
	select ({ a });
	ASSERT_EQ (1u, sel.regions.size ());
	editor ()->set_mouse_mode (MouseObject);
	EXPECT_EQ (GridTypeBar, editor ()->grid_type ());
	EXPECT_EQ (SnapOff, editor ()->snap_mode ());
	EXPECT_TRUE (sel.regions.empty ());
	editor ()->set_mouse_mode (MouseContent);
	EXPECT_EQ (GridTypeBeatDiv4, editor ()->grid_type ());
	EXPECT_EQ (SnapMagnetic, editor ()->snap_mode ());

	/* with the option off the grid is one for every tool */
	UIConfiguration::instance ().set_grid_follows_internal (false);
	editor ()->set_mouse_mode (MouseObject);
	EXPECT_EQ (GridTypeBeatDiv4, editor ()->grid_type ());
	EXPECT_EQ (SnapMagnetic, editor ()->snap_mode ());
	/* the regions picked by a tool that is no note tool stay */
	select ({ a });
	editor ()->set_mouse_mode (MouseTimeFX);
	EXPECT_EQ (1u, sel.regions.size ());
}

TEST_F (EditorMouseModesTest, ToolbarBoxesAndTheGridOverlayComeWithTheirTools)
{
	Editor& e = *editor ();
	for (MouseMode m : { MouseDraw, MouseObject, MouseGrid, MouseContent, MouseRange, MouseDraw, MouseGrid, MouseObject }) {
		SCOPED_TRACE (m);
		e.set_mouse_mode (m);
		ASSERT_EQ (m, e.current_mouse_mode ());
		/* the note-drawing choices with the draw tool, "Adjust Markers" with the grid tool */
		EXPECT_TRUE (wait_for ([&] { return e.draw_box.get_visible () == (m == MouseDraw); }, 3000));
		EXPECT_TRUE (wait_for ([&] { return e.marker_adjust_button ().is_drawable () == (m == MouseGrid); }, 3000));
		/* the overlay takes the presses in grid mode only */
		ASSERT_TRUE (e.grid_zone_item ());
		EXPECT_EQ (m != MouseGrid, e.grid_zone_item ()->ignore_events ());
	}
}

TEST_F (EditorMouseModesTest, SectionsAreSelectedWithAToolThatShowsRanges)
{
	struct Case {
		MouseMode from;
		bool smart;
		MouseMode to;
	} const table[] = {
		{ MouseObject, false, MouseRange },
		{ MouseObject, true, MouseObject },
		{ MouseRange, false, MouseRange },
		{ MouseDraw, false, MouseRange },
		{ MouseCut, false, MouseRange },
	};
	for (Case const& c : table) {
		SCOPED_TRACE (std::to_string (c.from) + (c.smart ? " smart" : ""));
		editor ()->set_mouse_mode (c.from);
		smart (c.smart);
		editor ()->use_appropriate_mouse_mode_for_sections ();
		EXPECT_EQ (c.to, editor ()->current_mouse_mode ());
		smart (false);
	}
}

/* Stepping walks all seven tools in their order and wraps at both ends;
 * the "Step Mouse Mode" action steps forward. */
TEST_F (EditorMouseModesTest, SteppingVisitsEveryToolAndWraps)
{
	Editor& e = *editor ();
	const MouseMode order[] = { MouseObject, MouseRange, MouseCut, MouseTimeFX, MouseGrid, MouseDraw, MouseContent };
	const int n = sizeof (order) / sizeof (order[0]);
	for (int i = 0; i < n; ++i) {
		SCOPED_TRACE (order[i]);
		e.set_mouse_mode (order[i], true);
		e.step_mouse_mode (true);
		EXPECT_EQ (order[(i + 1) % n], e.current_mouse_mode ());
		e.set_mouse_mode (order[i], true);
		e.step_mouse_mode (false);
		EXPECT_EQ (order[(i + n - 1) % n], e.current_mouse_mode ());
	}
	Glib::RefPtr<Gtk::Action> step = ActionManager::get_action ("Editor", "step-mouse-mode");
	ASSERT_TRUE (step);
	e.set_mouse_mode (MouseContent, true);
	step->activate ();
	EXPECT_EQ (MouseObject, e.current_mouse_mode ());
}

/* Smart mode: the upper half of a region (or of the row's empty stretch)
 * is the range tool's, the lower half the object tool's; the pointer's
 * moves switch the effective tool and the cursor with it. Without smart
 * mode the tool is the grab tool wherever the pointer is. */
TEST_F (EditorMouseModesTest, SmartModeTakesTheRangeToolInTheUpperHalf)
{
	Editor& e = *editor ();
	guint32 clock = 1000;
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	smart (true);
	ASSERT_TRUE (e.get_smart_mode ());
	auto on_region = [rv] (double fraction) { return rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () / 2, rv->height () * fraction)); };
	/* past the region's end, on the row's own stretch */
	auto on_row = [this, rv] (double fraction) {
		return rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (rv->width () + 200, rv->height () * fraction));
	};
	auto shown_cursor = [&e] { return gdk_window_get_cursor (e.get_canvas ()->get_window ()->gobj ()); };
	struct Step {
		const char* what;
		VelmorCanvas::Duple at;
		int state;
		MouseMode effective;
		Gdk::Cursor* cursor;
	} const steps[] = {
		{ "region, lower half", on_region (0.8), 1, MouseObject, e.cursors ().grabber },
		{ "region, upper half", on_region (0.2), 2, MouseRange, e.cursors ().i_beam },
		{ "region, still upper", on_region (0.3), 2, MouseRange, e.cursors ().i_beam },
		{ "region, lower again", on_region (0.7), 1, MouseObject, e.cursors ().grabber },
		{ "row, upper half", on_row (0.2), 2, MouseRange, e.cursors ().i_beam },
		{ "row, lower half", on_row (0.8), 1, MouseObject, e.cursors ().grabber },
	};
	/* a move over the canvas widget, as the window server sends it */
	auto move = [&e, &clock] (VelmorCanvas::Duple const& w) {
		GdkEventMotion ev = GdkEventMotion ();
		ev.type = GDK_MOTION_NOTIFY;
		ev.window = e.get_canvas ()->get_window ()->gobj ();
		ev.time = (clock += 10);
		ev.x = w.x;
		ev.y = w.y;
		gtk_widget_event (GTK_WIDGET (e.get_canvas ()->gobj ()), (GdkEvent*) &ev);
	};
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		move (s.at);
		EXPECT_EQ (s.state, e.join_object_range_state ());
		EXPECT_EQ (s.effective, e.effective_mouse_mode ());
		ASSERT_TRUE (s.cursor);
		EXPECT_EQ (s.cursor->gobj (), shown_cursor ());
	}
	/* layers stacked: the halves are each region's own, so the upper
	 * half of the lower layer's region (the row's lower half) is the
	 * range tool's too */
	std::shared_ptr<VELMOR::Region> over = cut (0, sr / 2, a->position_sample () + sr / 4);
	ASSERT_TRUE (shows_views (2));
	rtv->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (wait_for ([&] { return rtv->view ()->layers () == 2 && view_of (a)->height () < rtv->current_height () * 0.6; }));
	/* the first region lies under the later one */
	ASSERT_LT (a->layer (), over->layer ());
	RegionView* lower = view_of (a);
	auto on_lower = [lower] (double fraction) { return lower->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (lower->width () / 2, lower->height () * fraction)); };
	ASSERT_GT (on_lower (0.3).y, rtv->view ()->canvas_item ()->item_to_window (VelmorCanvas::Duple (0, rtv->current_height () / 2)).y)
	        << "the lower layer is in the row's lower half";
	/* (below the band of the fade handles) */
	move (on_lower (0.45));
	EXPECT_EQ (2, e.join_object_range_state ());
	EXPECT_EQ (e.cursors ().i_beam->gobj (), shown_cursor ());
	move (on_lower (0.8));
	EXPECT_EQ (1, e.join_object_range_state ());
	EXPECT_EQ (e.cursors ().grabber->gobj (), shown_cursor ());
	rtv->set_layer_display (StreamView::Overlaid);

	/* without smart mode: the grab tool in both halves */
	smart (false);
	move (on_region (0.2));
	EXPECT_EQ (0, e.join_object_range_state ());
	EXPECT_EQ (MouseObject, e.effective_mouse_mode ());
}
