/* The editor's drags driven through the real canvas with synthetic pointer
 * events on a session of the dummy backend: moving and copying regions
 * between rows, trimming with the grid, fades, the cut tool, rubber-band
 * and range selections, markers and the playhead; every drag one undo
 * step, and Escape in the middle of any of them leaving the saved session
 * and the undo history as they were. */

#include <algorithm>
#include <cmath>
#include <vector>
#include <fstream>
#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <glibmm/main.h>
#include <gtkmm/dialog.h>
#include <gtkmm/notebook.h>

#include <map>

#include <gtest/gtest.h>

#include "zelt/memento_command.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/operations.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"
#include "canvas/curve.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "export/export_dialog.h"
#include "widgets/tabbable.h"
#include "config/ui_config.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/editor/cross_cursor.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "editing/context/mouse_cursors.h"
#include "editing/regions/audio_region_view.h"
#include "editing/automation/automation_line.h"
#include "editing/drags/automation_range_drag.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/regions/region_fx_line.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/selection_marker_drag.h"
#include "editing/markers/selection_marker.h"
#include "editing/drags/range_marker_bar_drag.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/drags/fade_in_drag.h"
#include "editing/context/mouse_cursors.h"
#include "editing/markers/location_markers.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/midi_region_view.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/notes/note_base.h"
#include "../midi_test_util.h"
#include "editing/drags/fade_out_drag.h"
#include "editing/drags/region_marker_drag.h"
#include "editing/drags/region_cut_drag.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/stream_view.h"
#include "editing/drags/trim_drag.h"
#include "editing/markers/velmor_marker.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/drags/video_time_line_drag.h"
#include "video/video_timeline.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"
#include "transport/main_clock.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

/* the view of a region on a row, once there is one */
RegionView*
view_of (RouteTimeAxisView* rtv, std::shared_ptr<VELMOR::Region> r)
{
	RegionView* v = nullptr;
	wait_for ([&] { return (v = rtv->view ()->find_view (r)) != nullptr; });
	return v;
}

/* ---- synthetic pointer events in the canvas window's coordinates */

guint32 event_time = 1000;

void
send (GdkEvent& ev)
{
	editor ()->get_canvas ()->handle_event (&ev);
}

void
press (Duple const& w, guint button = 1, guint state = 0, GdkEventType type = GDK_BUTTON_PRESS)
{
	editor_test::canvas_button (type, w, button, state, event_time, 500);
}

void
release (Duple const& w, guint button = 1, guint state = 0)
{
	editor_test::canvas_button (GDK_BUTTON_RELEASE, w, button, state | (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON2_MASK), event_time, 10);
}

void
motion (Duple const& w, guint button = 1, guint state = 0)
{
	GdkEvent ev = {};
	ev.motion.type = GDK_MOTION_NOTIFY;
	ev.motion.time = (event_time += 10);
	ev.motion.x = w.x;
	ev.motion.y = w.y;
	ev.motion.state = state | (button == 1 ? GDK_BUTTON1_MASK : GDK_BUTTON2_MASK);
	send (ev);
}

/* moves in a few steps, as a hand does */
void
move_to (Duple const& from, Duple const& to, guint button = 1, guint state = 0)
{
	for (int i = 1; i <= 4; ++i) {
		motion (Duple (from.x + (to.x - from.x) * i / 4.0, from.y + (to.y - from.y) * i / 4.0), button, state);
	}
}

void
drag (Duple const& from, Duple const& to, guint button = 1, guint state = 0)
{
	press (from, button, state);
	move_to (from, to, button, state);
	release (to, button, state);
}

/* the pointer over a point, no button held (the canvas presses what it
 * is over) */
void
hover (Duple const& w)
{
	editor_test::canvas_button (GDK_MOTION_NOTIFY, w, 0, 0, event_time, 10);
}

void
escape ()
{
	editor_test::canvas_escape (event_time);
}

/* a key held down (or let go) as the program's keyboard sees it */
void
hold_key (guint keyval, bool down)
{
	GdkEvent ev = {};
	ev.key.type = down ? GDK_KEY_PRESS : GDK_KEY_RELEASE;
	ev.key.window = editor ()->get_canvas ()->get_window ()->gobj ();
	ev.key.keyval = keyval;
	ev.key.time = (event_time += 10);
	gtk_main_do_event (&ev);
}

/* a point of a region view, fractions of its width and height */
Duple
on_view (RegionView* rv, double fx, double fy)
{
	return rv->get_canvas_group ()->item_to_window (Duple (rv->width () * fx, rv->height () * fy));
}

/* the middle of a row's lane at a sample */
Duple
on_row (RouteTimeAxisView* rtv, samplepos_t s, double fy = 0.5)
{
	const double x = s / (double) editor ()->samples_per_pixel ();
	return rtv->view ()->canvas_item ()->item_to_window (Duple (x, rtv->current_height () * fy));
}

using editor_test::first_difference;

std::string
saved_session ()
{
	return editor_test::saved_session_text (*session);
}

class EditorDragTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-drags", "praxel-drags-test", tmpdir, app, session, 1200, 900));
		/* the editor's mixer strip off, and none made: the master's row
		 * brought one when the session came, so the session comes again
		 * with the editor's state saved with the strip off. The tests that
		 * want it turn it on */
		Glib::RefPtr<Gtk::ToggleAction> strip = ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false);
		ASSERT_TRUE (strip);
		strip->set_active (false);
		app->save_state ("", false);
		editor ()->set_session (nullptr);
		program_fixture::iterate_for (100);
		editor ()->set_session (session);
		program_fixture::iterate_for (300);
		ASSERT_FALSE (strip->get_active ());
		ASSERT_FALSE (editor ()->editor_mixer_strip ());
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		VELMOR::Config->set_edit_mode (VELMOR::Slide);
		ASSERT_TRUE (editor_test::start_view (MouseObject));
	}
};

/* Imports a two-second stereo file as a new track at `at` samples. */
RouteTimeAxisView*
import_stereo (std::string const& name, samplepos_t at)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.5, 0.25)) {
		return nullptr;
	}
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t (at));
	RouteTimeAxisView* rtv = nullptr;
	wait_for ([&rtv, &name] { return (rtv = row_of (name)) != nullptr && !rtv->playlist ()->region_list ().empty (); });
	settle ();
	return rtv;
}

/* Snapping on, to the grid `grid` alone (not to marks or regions). */
void
snap_to_the_grid (GridType grid)
{
	UIConfiguration::instance ().set_snap_target (VELMOR::SnapTarget (0));
	editor ()->set_grid_type (grid);
	editor ()->set_snap_mode (SnapNormal);
}

/* The row's gain automation lane, shown and settled. */
::testing::AssertionResult
show_gain_lane (RouteTimeAxisView* rtv, std::shared_ptr<AutomationTimeAxisView>& atv)
{
	atv = rtv->gain_automation_row ();
	if (!atv) {
		return ::testing::AssertionFailure () << rtv->name () << " has no gain lane";
	}
	rtv->show_gain_automation (true);
	if (!settle ()) {
		return ::testing::AssertionFailure () << "the gain lane of " << rtv->name () << " did not settle";
	}
	/* the pointer in the lane (its lower left corner), where a user's is
	 * to take a point: the lane shows its points */
	std::shared_ptr<AutomationLine> line = atv->line ();
	if (!line || !editor_test::pointer_over (line->canvas_group ()->item_to_window (VelmorCanvas::Duple (4, line->height () - 3)))) {
		return ::testing::AssertionFailure () << "the pointer did not get into the gain lane of " << rtv->name ();
	}
	editor ()->set_entered_track (atv.get ());
	return ::testing::AssertionSuccess ();
}

/* Where the line's `n`th control point is in the canvas's window. */
Duple
window_point_of (AutomationLine& line, uint32_t n)
{
	ControlPoint* p = line.nth (n);
	return line.canvas_group ()->item_to_window (Duple (p->get_x (), p->get_y ()));
}

/* The list cleared and given a point for each of `values`, a second apart
 * from one second on, with no point selected; whether the line shows them
 * all. */
bool
points_a_second_apart (VELMOR::AutomationList& list, AutomationLine& line, std::vector<double> const& values)
{
	const samplepos_t sr = session->sample_rate ();
	list.clear ();
	for (size_t n = 0; n < values.size (); ++n) {
		list.add (timepos_t ((samplepos_t) (n + 1) * sr), values[n], false, false);
	}
	editor ()->get_selection ().clear_points ();
	return wait_for ([&] { return line.npoints () == values.size (); });
}

/* The values of a list's events, in order. */
std::vector<double>
values_of (VELMOR::AutomationList const& list)
{
	std::vector<double> v;
	for (auto const& e : list.events ()) {
		v.push_back (e->value);
	}
	return v;
}

/* A stereo file imported as a track at one second, the editor settled and
 * the range tool chosen: the track's row (null when the import failed). */
RouteTimeAxisView*
range_tool_on (std::string const& name)
{
	RouteTimeAxisView* rtv = import_stereo (name, 48000);
	if (!rtv || !settle ()) {
		return nullptr;
	}
	editor ()->set_mouse_mode (MouseRange, true);
	return rtv;
}

/* With the range tool: the time selection cleared, then one range swept
 * over the row from 96000 to 192000 samples, and the editor settled. */
::testing::AssertionResult
sweep_one_range (RouteTimeAxisView* rtv)
{
	Selection& sel = editor ()->get_selection ();
	sel.clear_time ();
	drag (on_row (rtv, 96000), on_row (rtv, 192000));
	if (sel.time.size () != 1) {
		return ::testing::AssertionFailure () << "the sweep left " << sel.time.size () << " ranges";
	}
	if (!settle ()) {
		return ::testing::AssertionFailure () << "the editor did not settle after the sweep";
	}
	return ::testing::AssertionSuccess ();
}

std::shared_ptr<VELMOR::Region>
only_region (RouteTimeAxisView* rtv)
{
	VELMOR::RegionList rl = rtv->playlist ()->region_list ();
	return rl.size () == 1 ? rl.front () : std::shared_ptr<VELMOR::Region> ();
}

} // namespace

TEST_F (EditorDragTest, MoveAndCopyBetweenRowsAreOneUndoStepEach)
{
	RouteTimeAxisView* a = import_stereo ("MoveA", 48000);
	RouteTimeAxisView* b = import_stereo ("MoveB", 240000);
	ASSERT_TRUE (a && b);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	/* 50 pixels later and down onto B, with the clock in minutes and seconds */
	const AudioClock::Mode mode = app->primary ()->mode ();
	app->primary ()->set_mode (AudioClock::MinSec);
	const Duple from = on_view (rv, 0.5, 0.4);
	const Duple to (from.x + 50, on_row (b, 0).y);
	press (from);
	move_to (from, to);
	/* the step is open as the engine's operation while the drag goes on */
	EXPECT_TRUE (session->current_operations_contains (VELMOR::Operations::region_drag));
	EXPECT_FALSE (session->current_operations_contains (VELMOR::Operations::region_copy));
	/* the pointer's text shows where the region would go */
	ASSERT_TRUE (editor ()->drags ()->verbose_cursor ());
	EXPECT_TRUE (editor ()->drags ()->verbose_cursor ()->visible ());
	EXPECT_EQ (" 00:00:01.500", editor ()->drags ()->verbose_cursor ()->text ());
	release (to);
	app->primary ()->set_mode (mode);
	EXPECT_FALSE (editor ()->drags ()->verbose_cursor ()->visible ());
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	ASSERT_EQ (2u, b->playlist ()->region_list ().size ());
	std::shared_ptr<VELMOR::Region> moved = b->playlist ()->top_region_at (timepos_t (48000 + 50 * spp));
	ASSERT_TRUE (moved);
	EXPECT_EQ (48000 + 50 * spp, moved->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("region drag", session->next_undo ());
	EXPECT_FALSE (session->current_operations_contains (VELMOR::Operations::region_drag));
	/* the new view is the selection */
	ASSERT_EQ (1u, editor ()->get_selection ().regions.size ());
	EXPECT_EQ (moved, editor ()->get_selection ().regions.front ()->region ());

	/* undo puts it back on A where it was, redo moves it again */
	editor ()->undo ();
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (only_region (a));
	EXPECT_EQ (48000, only_region (a)->position_sample ());
	EXPECT_EQ (1u, b->playlist ()->region_list ().size ());
	editor ()->redo ();
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	EXPECT_EQ (2u, b->playlist ()->region_list ().size ());
	editor ()->undo ();
	ASSERT_TRUE (settle ());

	/* within the row: only the position changes */
	rv = view_of (a, only_region (a));
	ASSERT_TRUE (rv);
	const Duple f2 = on_view (rv, 0.5, 0.4);
	drag (f2, Duple (f2.x + 20, f2.y));
	EXPECT_EQ (48000 + 20 * spp, only_region (a)->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (48000, only_region (a)->position_sample ());
	ASSERT_TRUE (settle ());

	/* with the copy modifier: 10 pixels are not enough, 30 copy */
	rv = view_of (a, only_region (a));
	const guint copy = Zedor2ezu::Keyboard::CopyModifier;
	const Duple f3 = on_view (rv, 0.5, 0.4);
	press (f3, 1, copy);
	move_to (f3, Duple (f3.x + 10, f3.y), 1, copy);
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	move_to (Duple (f3.x + 10, f3.y), Duple (f3.x + 30, on_row (b, 0).y), 1, copy);
	EXPECT_TRUE (session->current_operations_contains (VELMOR::Operations::region_copy));
	EXPECT_FALSE (session->current_operations_contains (VELMOR::Operations::region_drag));
	release (Duple (f3.x + 30, on_row (b, 0).y), 1, copy);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (1u, a->playlist ()->region_list ().size ());
	EXPECT_EQ (48000, only_region (a)->position_sample ());
	ASSERT_EQ (2u, b->playlist ()->region_list ().size ());
	EXPECT_TRUE (b->playlist ()->top_region_at (timepos_t (48000 + 30 * spp)));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("region copy", session->next_undo ());
	editor ()->undo ();
	EXPECT_EQ (1u, b->playlist ()->region_list ().size ());
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorDragTest, TrimsLandOnTheQuarterBeatGridAt120Bpm)
{
	RouteTimeAxisView* a = import_stereo ("Trim", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	snap_to_the_grid (GridTypeBeatDiv4);
	const samplepos_t sr = session->sample_rate ();
	/* a quarter of a beat at 120 bpm */
	const samplepos_t q = sr / 8;
	/* close enough that every quarter beat is a grid line */
	editor ()->reset_zoom (200);
	ASSERT_TRUE (settle ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	struct Case {
		double fx;        /* where on the region the press is */
		int dx;           /* pixels moved */
		samplepos_t start; /* the region's start afterwards */
		samplepos_t end;   /* and its end */
		uint32_t steps;    /* undo steps recorded */
	};
	/* the region covers 1 s to 3 s */
	const samplepos_t s0 = sr, e0 = 3 * sr;
	auto nearest = [q] (samplepos_t s) { return ((s + q / 2) / q) * q; };
	const Case cases[] = {
		{ 0.01, 37, nearest (s0 + 37 * spp), e0, 1 },
		{ 0.99, -53, s0, nearest (e0 - 53 * spp), 1 },
		/* the region is its whole file: its end cannot grow, and nothing is recorded */
		{ 0.99, 29, s0, e0, 0 },
	};
	for (Case const& c : cases) {
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		const Duple from = on_view (rv, c.fx, 0.3);
		press (from);
		ASSERT_TRUE (editor ()->drags ()->active ());
		TrimDrag* td = dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ());
		ASSERT_TRUE (td) << c.fx;
		move_to (from, Duple (from.x + c.dx, from.y));
		release (Duple (from.x + c.dx, from.y));
		EXPECT_EQ (c.start, r->position_sample ()) << c.fx;
		EXPECT_EQ (c.end, r->position_sample () + r->length_samples ()) << c.fx;
		EXPECT_EQ (0, r->position_sample () % q);
		EXPECT_EQ (0, (r->position_sample () + r->length_samples ()) % q);
		/* one step, and undo gives back the region as it was */
		ASSERT_EQ (depth + c.steps, session->undo_depth ()) << c.fx;
		if (c.steps) {
			editor ()->undo ();
		}
		EXPECT_EQ (s0, r->position_sample ()) << c.fx;
		EXPECT_EQ (e0, r->position_sample () + r->length_samples ()) << c.fx;
		ASSERT_TRUE (settle ());
	}
	editor ()->set_snap_mode (SnapOff);
}

TEST_F (EditorDragTest, FadeLengthsFollowThePointer)
{
	/* the length rules, on a region at 1000 of 10000 samples with fades of 500 and 2000 */
	struct Rule {
		bool in;
		samplepos_t p;
		samplecnt_t n;
	};
	const Rule rules[] = {
		{ true, 1030, 64 }, { true, 5000, 4000 }, { true, 9000, 8000 }, { true, 9001, 7999 },
		{ false, 10990, 64 }, { false, 10936, 64 }, { false, 9000, 1999 }, { false, 1500, 9499 }, { false, 1200, 9499 },
	};
	for (Rule const& r : rules) {
		const samplecnt_t n = r.in ? FadeInDrag::length_for (r.p, 1000, 10000, 500, 2000) : FadeOutDrag::length_for (r.p, 1000, 10000, 500, 2000);
		EXPECT_EQ (r.n, n) << (r.in ? "in " : "out ") << r.p;
	}

	/* and on the canvas: the handles at the top corners */
	RouteTimeAxisView* a = import_stereo ("Fade", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (only_region (a));
	ASSERT_TRUE (ar);
	RegionView* rv = view_of (a, ar);
	ASSERT_TRUE (rv);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	/* the handles stand at least a trim edge's width inside the region */
	const double fi_px = std::max (ar->fade_in_length () / (double) spp, 8.0);
	const Duple fin = rv->get_canvas_group ()->item_to_window (Duple (fi_px, 3));
	const Duple fin_to (fin.x + 40, fin.y);
	press (fin);
	ASSERT_TRUE (dynamic_cast<FadeInDrag*> (editor ()->drags ()->drags ().front ()));
	move_to (fin, fin_to);
	release (fin_to);
	const samplepos_t p_in = (samplepos_t) std::round ((fin_to.x + editor ()->horizontal_adjustment.get_value ())) * spp;
	EXPECT_EQ (p_in - ar->position_sample (), ar->fade_in_length ());
	EXPECT_EQ (depth + 1, session->undo_depth ());

	const samplecnt_t fo_before = ar->fade_out_length ();
	const double fo_px = std::min (rv->width () - ar->fade_out_length () / (double) spp, rv->width () - 8.0);
	const Duple fout = rv->get_canvas_group ()->item_to_window (Duple (fo_px, 3));
	const Duple fout_to (fout.x - 60, fout.y);
	press (fout);
	ASSERT_TRUE (dynamic_cast<FadeOutDrag*> (editor ()->drags ()->drags ().front ()));
	move_to (fout, fout_to);
	release (fout_to);
	const samplepos_t p_out = (samplepos_t) std::round ((fout_to.x + editor ()->horizontal_adjustment.get_value ())) * spp;
	EXPECT_EQ (ar->position_sample () + ar->length_samples () - p_out - 1, ar->fade_out_length ());
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* a click on a handle changes nothing */
	const samplecnt_t fi = ar->fade_in_length ();
	const Duple fin2 = rv->get_canvas_group ()->item_to_window (Duple (std::max (fi / (double) spp, 8.0), 3));
	press (fin2);
	release (fin2);
	EXPECT_EQ (fi, ar->fade_in_length ());
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* nor does a hand moving only up and down on it: a fade's length is
	 * sideways only, and the drag does not start */
	press (fin2);
	ASSERT_TRUE (dynamic_cast<FadeInDrag*> (editor ()->drags ()->drags ().front ()));
	move_to (fin2, Duple (fin2.x, fin2.y + 8));
	EXPECT_FALSE (editor ()->drags ()->drags ().front ()->movement_occurred ());
	release (Duple (fin2.x, fin2.y + 8));
	EXPECT_EQ (fi, ar->fade_in_length ());
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* a press on a handle given up with Escape before any move takes
	 * nothing back: the fade out dragged last keeps its length, and its
	 * undo step still gives back the one before */
	const samplecnt_t fo = ar->fade_out_length ();
	ASSERT_NE (fo, fo_before);
	const Duple fout2 = rv->get_canvas_group ()->item_to_window (Duple (std::min (rv->width () - fo / (double) spp, rv->width () - 8.0), 3));
	press (fout2);
	ASSERT_TRUE (dynamic_cast<FadeOutDrag*> (editor ()->drags ()->drags ().front ()));
	escape ();
	EXPECT_FALSE (editor ()->drag_active ());
	release (fout2);
	EXPECT_EQ (fo, ar->fade_out_length ());
	EXPECT_EQ (fi, ar->fade_in_length ());
	EXPECT_EQ (depth + 2, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (fo_before, ar->fade_out_length ());
	EXPECT_EQ (fi, ar->fade_in_length ());
}

TEST_F (EditorDragTest, CutModeSplitsAtTheSnappedRelease)
{
	RouteTimeAxisView* a = import_stereo ("Cut", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	snap_to_the_grid (GridTypeBeat);
	editor ()->set_mouse_mode (MouseCut, true);
	const uint32_t depth = session->undo_depth ();
	/* 1 s + 110 px = 1.1 s: the nearest beat is 1 s... so go to 1.6 s: 2.0 s is 0.4 away, 1.5 s is 0.1 */
	const Duple at = on_row (a, 48000 * 16 / 10);
	press (at);
	release (at);
	VELMOR::RegionList rl = a->playlist ()->region_list ();
	ASSERT_EQ (2u, rl.size ());
	std::vector<samplepos_t> starts;
	for (auto const& x : rl) {
		starts.push_back (x->position_sample ());
	}
	std::sort (starts.begin (), starts.end ());
	EXPECT_EQ ((std::vector<samplepos_t> { 48000, 72000 }), starts);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->set_snap_mode (SnapOff);
}

TEST_F (EditorDragTest, RubberBandAndRangeSelectAcrossRows)
{
	RouteTimeAxisView* a = import_stereo ("BandA", 48000);
	RouteTimeAxisView* b = import_stereo ("BandB", 48000 * 4);
	RouteTimeAxisView* c = import_stereo ("BandC", 48000);
	ASSERT_TRUE (a && b && c);
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();
	Selection& sel = editor ()->get_selection ();

	/* from empty space on A (before its region) to B's region: A's and B's regions, not C's */
	drag (on_row (a, 4800, 0.2), on_row (b, 48000 * 5, 0.6));
	EXPECT_EQ (2u, sel.regions.size ());
	for (RegionView* rv : sel.regions) {
		EXPECT_TRUE (&rv->get_time_axis_view () == a || &rv->get_time_axis_view () == b);
	}
	/* a click on empty space clears it */
	press (on_row (c, 48000 * 8));
	release (on_row (c, 48000 * 8));
	EXPECT_TRUE (sel.regions.empty ());

	/* the range tool: the time from 0.5 s to 2.5 s on the rows swept */
	editor ()->set_mouse_mode (MouseRange, true);
	drag (on_row (a, 24000), on_row (b, 120000));
	ASSERT_EQ (1u, sel.time.size ());
	EXPECT_NEAR (24000, sel.time.start_sample (), editor ()->samples_per_pixel ());
	EXPECT_NEAR (120000, sel.time.end_sample (), editor ()->samples_per_pixel ());
	EXPECT_TRUE (sel.selected (a));
	EXPECT_TRUE (sel.selected (b));
	EXPECT_FALSE (sel.selected (c));
	editor ()->set_mouse_mode (MouseObject, true);
	/* selections are not session edits */
	EXPECT_EQ (depth, session->undo_depth ());
}

/* The range tool's release: with "follow-edits" on, a range swept while
 * stopped puts the playhead at its start, and one swept while a range
 * plays is played instead; a click while a range plays stops it; a double
 * click zooms to the selection when "use-double-click-to-zoom-to-selection"
 * is on, not otherwise; rippling every track, a range is every row's. */
TEST_F (EditorDragTest, RangeToolReleaseFollowsEditsAndZooms)
{
	RouteTimeAxisView* a = import_stereo ("FollowA", 48000);
	RouteTimeAxisView* b = import_stereo ("FollowB", 48000);
	ASSERT_TRUE (a && b);
	ASSERT_TRUE (settle ());
	const samplepos_t sr = session->sample_rate ();
	Selection& sel = editor ()->get_selection ();
	UIConfiguration& ui = UIConfiguration::instance ();
	editor ()->set_mouse_mode (MouseRange, true);
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->transport_rolling (); }));

	/* stopped: the playhead goes to the new range with the option, stays without */
	for (bool follow : { false, true }) {
		SCOPED_TRACE (follow);
		ui.set_follow_edits (follow);
		sel.clear_time ();
		drag (on_row (a, sr), on_row (a, 2 * sr));
		ASSERT_EQ (1u, sel.time.size ());
		const samplepos_t start = sel.time.start_sample ();
		EXPECT_NEAR (sr, start, editor ()->samples_per_pixel ());
		EXPECT_EQ (start, session->range_selection ().first.samples ()) << "the session's range follows at the release";
		if (follow) {
			EXPECT_TRUE (wait_for ([start] { return session->transport_sample () == start; }));
		} else {
			program_fixture::iterate_for (100);
			EXPECT_EQ (0, session->transport_sample ());
		}
	}

	/* a range playing: the new one plays instead; a click stops it */
	{
		std::list<std::pair<samplepos_t, samplepos_t>> r { std::make_pair ((samplepos_t) 0, 20 * sr) };
		session->request_play_range (&r, true);
		ASSERT_TRUE (wait_for ([] { return session->transport_rolling () && session->get_play_range (); }, 10000));
		drag (on_row (a, 6 * sr), on_row (a, 7 * sr));
		const samplepos_t start = sel.time.start_sample ();
		EXPECT_TRUE (wait_for ([start] { return session->transport_sample () >= start && session->transport_sample () < start + 2 * 48000; }, 10000))
		        << "at " << session->transport_sample ();
		EXPECT_TRUE (session->get_play_range ());
		press (on_row (b, 9 * sr));
		release (on_row (b, 9 * sr));
		EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 10000)) << "a click stops the range";
	}
	ui.set_follow_edits (false);

	/* a double click on the range: a zoom to it with the option only */
	for (bool zoom : { false, true }) {
		SCOPED_TRACE (zoom);
		ui.set_use_double_click_to_zoom_to_selection (zoom);
		editor ()->reset_zoom (480);
		editor ()->reset_x_origin (0);
		ASSERT_TRUE (settle ());
		sel.clear_time ();
		drag (on_row (a, sr), on_row (a, 2 * sr));
		const samplepos_t start = sel.time.start_sample ();
		const Duple in = on_row (a, (start + sel.time.end_sample ()) / 2);
		/* as the X server sends a double click */
		press (in);
		release (in);
		press (in);
		press (in, 1, 0, GDK_2BUTTON_PRESS);
		release (in);
		ASSERT_TRUE (settle ());
		if (zoom) {
			EXPECT_LT (editor ()->samples_per_pixel (), 480) << "zoomed in to the range";
			EXPECT_LE (editor ()->leftmost_sample (), start);
			EXPECT_GT (editor ()->leftmost_sample () + editor ()->current_page_samples (), sel.time.end_sample ());
		} else {
			EXPECT_EQ (480, editor ()->samples_per_pixel ());
		}
	}
	ui.set_use_double_click_to_zoom_to_selection (false);
	editor ()->reset_zoom (480);
	editor ()->reset_x_origin (0);
	ASSERT_TRUE (settle ());

	/* rippling every track: every row is the range's */
	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
	sel.clear ();
	sel.clear_time ();
	drag (on_row (a, sr), on_row (a, 2 * sr));
	EXPECT_EQ (editor ()->get_track_views ().size (), sel.tracks.size ());
	EXPECT_TRUE (sel.selected (b));
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	sel.clear ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* With the selection soloed and the transport rolling, a range swept with
 * the range tool plays at once, soloed, from its start; "follow-edits"
 * stays off. */
TEST_F (EditorDragTest, RangeSweptWhileTheSelectionSolosPlaysTheNewRange)
{
	RouteTimeAxisView* a = import_stereo ("SoloSweepA", 48000);
	RouteTimeAxisView* b = import_stereo ("SoloSweepB", 48000);
	ASSERT_TRUE (a && b);
	ASSERT_TRUE (settle ());
	const samplepos_t sr = session->sample_rate ();
	Selection& sel = editor ()->get_selection ();
	UIConfiguration::instance ().set_follow_edits (false);
	editor ()->set_mouse_mode (MouseRange, true);
	sel.clear ();
	sel.clear_time ();
	sel.set (a);
	VELMOR::StripableList soloed { a->route () };
	session->solo_selection (soloed, true);
	ASSERT_TRUE (session->solo_selection_active ());
	/* rolling well after where the range goes */
	session->request_locate (30 * sr, false, VELMOR::MustRoll);
	ASSERT_TRUE (wait_for ([sr] { return session->transport_rolling () && session->transport_sample () >= 30 * sr; }, 10000));

	drag (on_row (a, 6 * sr), on_row (a, 7 * sr));
	ASSERT_EQ (1u, sel.time.size ());
	const samplepos_t start = sel.time.start_sample ();
	EXPECT_NEAR (6 * sr, start, editor ()->samples_per_pixel ());
	EXPECT_TRUE (wait_for ([start, sr] { return session->transport_sample () >= start && session->transport_sample () < start + 2 * sr; }, 10000))
	        << "at " << session->transport_sample ();
	EXPECT_TRUE (session->solo_selection_active ());
	EXPECT_TRUE (a->route ()->soloed ());
	EXPECT_FALSE (b->route ()->soloed ());

	session->solo_selection (soloed, false);
	session->request_stop (false, false, VELMOR::TRS_UI);
	EXPECT_TRUE (wait_for ([] { return !session->transport_rolling (); }, 10000));
	sel.clear ();
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* The range tool's sweep over rows: a row the band leaves again is let go,
 * unless it was selected before or shares an active, selection-sharing
 * group with a row still under the band; with the group-override modifier
 * and nothing selected before, the groups count for nothing. */
TEST_F (EditorDragTest, RangeSweepKeepsTheRowsOfAGroupUnderTheBand)
{
	RouteTimeAxisView* p = import_stereo ("SweepP", 48000);
	RouteTimeAxisView* q = import_stereo ("SweepQ", 48000);
	ASSERT_TRUE (p && q);
	ASSERT_TRUE (settle ());
	ASSERT_LT (p->y_position (), q->y_position ());
	const samplepos_t sr = session->sample_rate ();
	Selection& sel = editor ()->get_selection ();
	editor ()->set_mouse_mode (MouseRange, true);
	VELMOR::RouteGroup* g = new VELMOR::RouteGroup (*session, "Sweep");
	session->add_route_group (g);
	g->set_active (true, nullptr);
	g->set_select (true);

	struct Case {
		bool grouped;
		guint state;
		bool q_kept;
		const char* what;
	} const cases[] = {
		{ false, 0, false, "no group: the row left is let go" },
		{ true, 0, true, "a group under the band keeps its rows" },
		{ true, Zedor2ezu::Keyboard::group_override_modifiers, false, "the override leaves the group out" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.grouped) {
			g->add (p->route ());
			g->add (q->route ());
		}
		sel.clear ();
		ASSERT_TRUE (settle ());
		const Duple from = on_row (p, sr);
		const Duple down = on_row (q, 2 * sr);
		const Duple back = on_row (p, 2 * sr);
		press (from, 1, c.state);
		move_to (from, down, 1, c.state);
		EXPECT_TRUE (sel.selected (p));
		EXPECT_TRUE (sel.selected (q));
		move_to (down, back, 1, c.state);
		release (back, 1, c.state);
		EXPECT_TRUE (sel.selected (p));
		EXPECT_EQ (c.q_kept, sel.selected (q));
		if (c.grouped) {
			g->remove (p->route ());
			g->remove (q->route ());
		}
	}
	session->remove_route_group (*g);
	sel.clear ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* With the range tool, the copy modifier at the press adds the new range to
 * the time selection; a click with the range-select modifier extends the
 * selection to the pointer, earlier or later. */
TEST_F (EditorDragTest, RangeToolAddsWithCopyAndExtendsWithRangeSelect)
{
	RouteTimeAxisView* a = range_tool_on ("AddA");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	sel.clear_time ();

	drag (on_row (a, 24000), on_row (a, 48000));
	ASSERT_EQ (1u, sel.time.size ());
	drag (on_row (a, 96000), on_row (a, 120000), 1, Zedor2ezu::Keyboard::CopyModifier);
	ASSERT_EQ (2u, sel.time.size ()) << "the copy modifier adds a range";
	EXPECT_NEAR (24000, sel.time.start_sample (), spp);
	EXPECT_NEAR (120000, sel.time.end_sample (), spp);
	drag (on_row (a, 150000), on_row (a, 160000));
	ASSERT_EQ (1u, sel.time.size ()) << "without it the new range replaces them";

	struct Case {
		samplepos_t click;
		samplepos_t start, end;
	} const cases[] = { { 200000, 150000, 200000 }, { 100000, 100000, 200000 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.click);
		press (on_row (a, c.click), 1, Zedor2ezu::Keyboard::RangeSelectModifier);
		release (on_row (a, c.click), 1, Zedor2ezu::Keyboard::RangeSelectModifier);
		ASSERT_EQ (1u, sel.time.size ());
		EXPECT_NEAR (c.start, sel.time.start_sample (), spp);
		EXPECT_NEAR (c.end, sel.time.end_sample (), spp);
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* With the range tool and the beat grid, a new range starts as the grid
 * cell under the pointer at the first move, whichever half of the cell the
 * press was in and whichever way the pointer goes; a drag that ends inside
 * that cell leaves the cell selected. */
TEST_F (EditorDragTest, ANewRangeStartsAsTheGridCellUnderThePointer)
{
	RouteTimeAxisView* a = range_tool_on ("Cell");
	ASSERT_TRUE (a);
	snap_to_the_grid (GridTypeBeat);
	/* a beat 120 pixels wide, every point of it in reach of both its lines */
	editor ()->reset_zoom (200);
	UIConfiguration& ui = UIConfiguration::instance ();
	const uint32_t threshold = ui.get_snap_threshold ();
	ui.set_snap_threshold (200);
	ASSERT_TRUE (settle ());
	Selection& sel = editor ()->get_selection ();
	const samplepos_t sr = session->sample_rate ();
	/* a beat at 120 bpm, and the fifth beat's line */
	const samplepos_t beat = sr / 2;
	const samplepos_t line = 4 * beat;
	struct Case {
		double into; /* where in the cell after the line the press is */
		int dx;      /* pixels to the first move */
	} const cases[] = { { 0.3, 6 }, { 0.7, 6 }, { 0.3, -6 }, { 0.7, -6 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (::testing::Message () << c.into << " " << c.dx);
		sel.clear_time ();
		const Duple at = on_row (a, line + (samplepos_t) (c.into * beat));
		press (at);
		motion (Duple (at.x + c.dx, at.y));
		ASSERT_EQ (1u, sel.time.size ());
		EXPECT_EQ (line, sel.time.start_sample ());
		EXPECT_EQ (line + beat, sel.time.end_sample ());
		release (Duple (at.x + c.dx, at.y));
		ASSERT_EQ (1u, sel.time.size ());
		EXPECT_EQ (line, sel.time.start_sample ());
		EXPECT_EQ (line + beat, sel.time.end_sample ());
	}
	sel.clear_time ();
	ui.set_snap_threshold (threshold);
	editor ()->set_snap_mode (SnapOff);
	editor ()->set_mouse_mode (MouseObject, true);
}

/* The selection marker's drag moves a time range alone: made, it takes the
 * selection down to the selection's extents as one range, with no region
 * and no row selected. */
TEST_F (EditorDragTest, ASelectionMarkerDragKeepsOnlyTheExtentsAsARange)
{
	RouteTimeAxisView* a = import_stereo ("MarkerExtents", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (editor ()->selection_start_marker ());
	Selection& sel = editor ()->get_selection ();
	struct Case {
		const char* what;
		bool range_on_the_row;  /* else the region selected */
		samplepos_t start, end; /* the range the drag leaves */
	} const cases[] = {
		/* a region's extents end on its last sample */
		{ "a region", false, 48000, r->nt_last ().samples () },
		{ "a range on a row", true, 24000, 240000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		sel.clear_all ();
		if (c.range_on_the_row) {
			sel.set (a);
			sel.add (timepos_t ((samplepos_t) 24000), timepos_t ((samplepos_t) 240000));
			ASSERT_TRUE (sel.selected (a));
			ASSERT_EQ (1u, sel.time.size ());
		} else {
			sel.set (rv);
			ASSERT_EQ (1u, sel.regions.size ());
		}
		{
			SelectionMarkerDrag d (*editor (), &editor ()->selection_start_marker ()->the_item ());
			EXPECT_TRUE (sel.regions.empty ());
			EXPECT_TRUE (sel.tracks.empty ());
			ASSERT_EQ (1u, sel.time.size ());
			EXPECT_EQ (c.start, sel.time.start_sample ());
			EXPECT_EQ (c.end, sel.time.end_sample ());
		}
	}
	sel.clear_all ();
}

/* A selection marker dragged by the pointer: the snapped cursor stays
 * shown from the press on, standing where the moving end is once it moves;
 * the ends follow the pointer to the canvas's edges (the end to the right
 * edge and on, as the view scrolls there; the start to the left edge, the
 * session's start); an end taken past the other one stays. */
TEST_F (EditorDragTest, ASelectionMarkerDragKeepsTheSnappedCursorAndReachesTheCanvasEdges)
{
	UIConfiguration::instance ().set_show_snapped_cursor (true);
	editor ()->set_edit_point_preference (EditAtMouse);
	editor ()->set_snap_mode (SnapOff);
	RouteTimeAxisView* a = import_stereo ("MarkerEdges", 48000);
	ASSERT_TRUE (a);
	EditorCursor* sc = editor ()->snapped_cursor ();
	ASSERT_TRUE (sc);
	ASSERT_TRUE (editor ()->selection_start_marker () && editor ()->selection_end_marker ());
	const samplepos_t sr = session->sample_rate ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double right_edge = editor ()->get_canvas ()->get_allocation ().get_width () - 1;
	/* the time the editor reads at a point of the canvas's window */
	auto time_at = [] (double x) {
		GdkEvent ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.x = x;
		return std::max<samplepos_t> (0, editor ()->window_event_sample (&ev));
	};
	Selection& sel = editor ()->get_selection ();
	struct Case {
		const char* what;
		bool start;      /* the start marker, else the end one */
		samplepos_t past; /* a time beyond the other end: no change */
		double edge;     /* the window x the drag ends at */
	} const cases[] = {
		{ "the end to the right edge", false, sr / 2, right_edge },
		{ "the start to the left edge", true, 3 * sr, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->reset_x_origin (0);
		sel.clear_all ();
		sel.set (a);
		sel.add (timepos_t (sr), timepos_t (2 * sr));
		ASSERT_TRUE (settle ());
		ASSERT_EQ (0, editor ()->leftmost_sample ());
		const samplepos_t at_edge = time_at (c.edge);
		const double past_x = a->view ()->canvas_item ()->item_to_window (Duple (c.past / (double) spp, 0)).x;
		/* the snapped cursor shown where the pointer was before */
		editor ()->set_snapped_cursor_position (timepos_t (sr / 4));
		ASSERT_TRUE (sc->visible ());
		SelectionMarker* m = c.start ? editor ()->selection_start_marker () : editor ()->selection_end_marker ();
		ASSERT_TRUE (m->the_item ().visible ());
		/* inside the corner, on the side of the range */
		const Duple p = m->the_item ().item_to_window (Duple (c.start ? 2 : -2, 2));
		press (p);
		ASSERT_TRUE (editor ()->drags ()->active ());
		EXPECT_TRUE (sc->visible ()) << "shown at the press";
		motion (Duple (past_x, p.y));
		EXPECT_TRUE (sc->visible ()) << "shown while the end would pass the other";
		EXPECT_EQ (sr, sel.time.start_sample ());
		EXPECT_EQ (2 * sr, sel.time.end_sample ());
		move_to (Duple (past_x, p.y), Duple (c.edge, p.y));
		EXPECT_TRUE (sc->visible ());
		ASSERT_EQ (1u, sel.time.size ());
		EXPECT_NEAR (c.start ? sel.time.start_sample () : sel.time.end_sample (), sc->current_sample (), spp) << "where the moving end is";
		release (Duple (c.edge, p.y));
		ASSERT_EQ (1u, sel.time.size ());
		if (c.start) {
			EXPECT_EQ (at_edge, sel.time.start_sample ());
			EXPECT_EQ (2 * sr, sel.time.end_sample ());
		} else {
			EXPECT_EQ (sr, sel.time.start_sample ());
			EXPECT_GE (sel.time.end_sample () + spp, at_edge);
		}
	}
	sel.clear_all ();
	editor ()->reset_x_origin (0);
}

/* With the range tool, a press inside a range: exactly the secondary
 * modifier moves it; a plain drag, or one with the primary modifier, makes
 * a new range in its place; the middle button does nothing; a plain click
 * keeps it. */
TEST_F (EditorDragTest, RangeToolPressInsideARangeMovesOnlyWithSecondary)
{
	RouteTimeAxisView* a = range_tool_on ("InsideRange");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	const samplepos_t from = 150000, to = 170000;
	struct Case {
		const char* what;
		guint button;
		guint state;
		bool moves; /* the pointer goes from `from` to `to` */
		size_t ranges;
		samplepos_t start, end; /* of the range found at `from` or `to`, whichever is in one */
	} const cases[] = {
		{ "exactly secondary moves the range", 1, Zedor2ezu::Keyboard::SecondaryModifier, true, 1, 96000 + (to - from), 192000 + (to - from) },
		{ "a plain drag makes a new range", 1, 0, true, 1, from, to },
		{ "exactly primary makes a new range, it moves none", 1, Zedor2ezu::Keyboard::PrimaryModifier, true, 1, from, to },
		{ "the middle button does nothing", 2, 0, true, 1, 96000, 192000 },
		{ "a plain click keeps the range", 1, 0, false, 1, 96000, 192000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		sel.clear_time ();
		drag (on_row (a, 96000), on_row (a, 192000));
		ASSERT_EQ (1u, sel.time.size ());
		ASSERT_NEAR (96000, sel.time.start_sample (), spp);
		ASSERT_NEAR (192000, sel.time.end_sample (), spp);
		ASSERT_TRUE (settle ());
		hover (on_row (a, from));
		press (on_row (a, from), c.button, c.state);
		if (c.button == 2) {
			EXPECT_FALSE (editor ()->drags ()->active ()) << "no drag from the middle button";
		}
		if (c.moves) {
			move_to (on_row (a, from), on_row (a, to), c.button, c.state);
		}
		release (on_row (a, c.moves ? to : from), c.button, c.state);
		ASSERT_TRUE (settle ());
		EXPECT_FALSE (editor ()->drags ()->active ());
		ASSERT_EQ (c.ranges, sel.time.size ());
		/* the range that holds the expected start */
		bool found = false;
		for (VELMOR::TimelineRange const& r : sel.time) {
			if (std::abs (r.start ().samples () - c.start) <= spp) {
				found = true;
				EXPECT_NEAR (c.end, r.end ().samples (), spp);
			}
		}
		EXPECT_TRUE (found) << "no range from " << c.start << "; first " << sel.time.start_sample () << " to " << sel.time.end_sample ();
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* With the range tool the pointer shows what the press does: a new range
 * (outside the range, and inside it away from its edges), or the start or
 * the end of the range when pressed on its edge handle. */
TEST_F (EditorDragTest, RangeToolCursorShowsANewRangeOrTheEdgeTrimmed)
{
	RouteTimeAxisView* a = range_tool_on ("RangeCursor");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	ASSERT_TRUE (sweep_one_range (a));
	const samplepos_t start = sel.time.start_sample (), end = sel.time.end_sample ();
	MouseCursors const& mc = editor ()->cursors ();
	struct Case {
		samplepos_t at;
		Gdk::Cursor* cursor;
	} const cases[] = {
		{ 300000, mc.i_beam },
		{ (start + end) / 2, mc.i_beam },
		/* on the handles, three pixels in from each edge */
		{ start + 3 * spp, mc.trim_left },
		{ end - 3 * spp, mc.trim_right },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.at);
		ASSERT_TRUE (c.cursor);
		hover (on_row (a, c.at));
		press (on_row (a, c.at));
		ASSERT_TRUE (editor ()->drags ()->active ());
		EXPECT_EQ (c.cursor->gobj (), gdk_window_get_cursor (editor ()->get_canvas ()->get_window ()->gobj ()));
		escape ();
		ASSERT_EQ (1u, sel.time.size ());
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* A range's edge handle trims that range, its edge pixels as the ones
 * inside. */
TEST_F (EditorDragTest, RangeToolHandlesTrimTheirRange)
{
	RouteTimeAxisView* a = range_tool_on ("RangeHandlePixels");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	struct Case {
		const char* what;
		bool on_end;   /* the end handle, else the start handle */
		int pixel;     /* pixels from the range's edge, inwards */
	} const cases[] = {
		{ "end handle, last pixel inside", true, 1 },
		{ "end handle, inside", true, 3 },
		{ "start handle, first pixel", false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (sweep_one_range (a));
		const samplepos_t start = sel.time.start_sample (), end = sel.time.end_sample ();
		/* the edge's own pixel, as the handle is drawn */
		const double edge = editor ()->time_to_pixel (timepos_t (c.on_end ? end : start));
		const samplepos_t at = (samplepos_t) ((c.on_end ? edge - c.pixel : edge + c.pixel) * spp);
		const samplecnt_t by = c.on_end ? 48000 : -48000;
		hover (on_row (a, at));
		drag (on_row (a, at), on_row (a, at + by));
		ASSERT_EQ (1u, sel.time.size ()) << "the press made a range of its own";
		VELMOR::TimelineRange const* r = &sel.time.front ();
		if (c.on_end) {
			EXPECT_EQ (start, r->start ().samples ());
			EXPECT_GT (r->end ().samples (), end + 24000) << "the end handle did not trim its range";
		} else {
			EXPECT_EQ (end, r->end ().samples ());
			EXPECT_LT (r->start ().samples (), start - 24000) << "the start handle did not trim its range";
		}
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* A range's edge handle acts on the press the canvas hands it, whatever
 * the pointer was over before (here the middle of the range): its edge of
 * its range follows the pointer. */
TEST_F (EditorDragTest, RangeHandleTrimsFromThePressItIsGiven)
{
	RouteTimeAxisView* a = range_tool_on ("RangeHandleOwnPress");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	for (bool on_end : { false, true }) {
		SCOPED_TRACE (on_end ? "end handle" : "start handle");
		ASSERT_TRUE (sweep_one_range (a));
		const samplepos_t start = sel.time.start_sample (), end = sel.time.end_sample ();
		VelmorCanvas::Rectangle* handle = a->selection_trim (sel.time.front ().id, !on_end);
		ASSERT_TRUE (handle);
		hover (on_row (a, (start + end) / 2));
		ASSERT_NE (handle, editor ()->get_canvas ()->current_item ());

		const Duple at = on_row (a, on_end ? end - 3 * spp : start + 3 * spp);
		const Duple to (at.x + (on_end ? 40 : -40), at.y);
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.time = (event_time += 500);
		ev.button.x = at.x;
		ev.button.y = at.y;
		ev.button.button = 1;
		EXPECT_TRUE (handle->Event (&ev)) << "the handle left its press";
		ASSERT_TRUE (editor ()->drags ()->active ());
		move_to (at, to);
		release (to);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, sel.time.size ()) << "the press made a range of its own";
		if (on_end) {
			EXPECT_EQ (start, sel.time.start_sample ());
			EXPECT_NEAR (end + 40 * spp, sel.time.end_sample (), 4 * spp);
		} else {
			EXPECT_EQ (end, sel.time.end_sample ());
			EXPECT_NEAR (start - 40 * spp, sel.time.start_sample (), 4 * spp);
		}
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* Pressing a range's edge with the range tool brings that range over the
 * others on the row, with its trims over it: the end trim on top for its
 * start, the start trim on top for its end. Only a trim does this. */
TEST_F (EditorDragTest, PressingARangesEdgeRaisesThatRangeAndItsTrims)
{
	RouteTimeAxisView* a = range_tool_on ("RangeTrims");
	ASSERT_TRUE (a);
	Selection& sel = editor ()->get_selection ();
	sel.clear_time ();
	drag (on_row (a, 96000), on_row (a, 192000));
	drag (on_row (a, 300000), on_row (a, 400000), 1, Zedor2ezu::Keyboard::CopyModifier);
	ASSERT_EQ (2u, sel.time.size ());
	ASSERT_TRUE (settle ());
	uint32_t first = 0, second = 0;
	for (VELMOR::TimelineRange const& r : sel.time) {
		(r.start ().samples () < 200000 ? first : second) = r.id;
	}
	ASSERT_TRUE (first && second);
	VelmorCanvas::Rectangle* start1 = a->selection_trim (first, true);
	VelmorCanvas::Rectangle* end1 = a->selection_trim (first, false);
	VelmorCanvas::Rectangle* start2 = a->selection_trim (second, true);
	ASSERT_TRUE (start1 && end1 && start2);
	ASSERT_EQ (start1->parent (), start2->parent ());
	EXPECT_EQ (nullptr, a->selection_trim (first + second + 1000, true));
	auto place = [] (VelmorCanvas::Item* i) {
		std::list<VelmorCanvas::Item*> const& items = i->parent ()->items ();
		return (int) std::distance (items.begin (), std::find (items.begin (), items.end (), i));
	};
	auto top = [] (VelmorCanvas::Item* i) { return i->parent ()->items ().back (); };
	const int last = (int) start1->parent ()->items ().size () - 1;

	/* the rectangle itself is no trim: nothing moves */
	const std::list<VelmorCanvas::Item*> before = start1->parent ()->items ();
	a->order_selection_trims (start2->parent ()->items ().front (), true);
	a->order_selection_trims (nullptr, true);
	EXPECT_EQ (before, start1->parent ()->items ());

	struct Case {
		bool on_start; /* pressed with the range tool on the first range's start handle, else its end handle */
		bool top_is_end; /* the end trim on top, else the start trim */
	};
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	const Case cases[] = { { true, true }, { false, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.on_start);
		/* the ranges' rectangles as shown now (a selection put back after
		 * an escape is a new one) */
		ASSERT_EQ (2u, sel.time.size ());
		for (VELMOR::TimelineRange const& r : sel.time) {
			(r.start ().samples () < 200000 ? first : second) = r.id;
		}
		start1 = a->selection_trim (first, true);
		end1 = a->selection_trim (first, false);
		start2 = a->selection_trim (second, true);
		ASSERT_TRUE (start1 && end1 && start2);
		VelmorCanvas::Rectangle* const want_top = c.top_is_end ? end1 : start1;
		VelmorCanvas::Rectangle* const want_next = c.top_is_end ? start1 : end1;
		/* the other range over it first */
		a->order_selection_trims (start2, true);
		ASSERT_LT (place (end1), place (start2));
		/* three pixels in from the edge */
		VELMOR::TimelineRange const* r1 = sel.time.find (first);
		ASSERT_TRUE (r1);
		const samplepos_t at = c.on_start ? r1->start ().samples () + 3 * spp : r1->end ().samples () - 3 * spp;
		hover (on_row (a, at));
		press (on_row (a, at));
		ASSERT_TRUE (editor ()->drags ()->active ());
		EXPECT_EQ (want_top, top (want_top));
		EXPECT_EQ (last - 1, place (want_next));
		EXPECT_GT (place (start1), place (start2)) << "the pressed range over the other";
		escape ();
		ASSERT_EQ (2u, sel.time.size ());
	}
	sel.clear_time ();
	editor ()->set_mouse_mode (MouseObject, true);
}

/* A rubber band ending exactly where a region starts leaves it out; one
 * pixel further takes it in. */
TEST_F (EditorDragTest, RubberBandEndingAtARegionsStartLeavesItOut)
{
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	const samplepos_t at = 200 * spp;
	RouteTimeAxisView* row = import_stereo ("BandEdge", at);
	ASSERT_TRUE (row);
	ASSERT_TRUE (settle ());
	ASSERT_EQ (spp, editor ()->samples_per_pixel ());
	Selection& sel = editor ()->get_selection ();
	struct Case {
		samplepos_t end;
		bool selected;
	};
	const Case cases[] = { { at - spp, false }, { at, false }, { at + spp, true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.end - at);
		sel.clear_regions ();
		drag (on_row (row, at - 100 * spp, 0.2), on_row (row, c.end, 0.6));
		bool found = false;
		for (RegionView* rv : sel.regions) {
			found = found || &rv->get_time_axis_view () == row;
		}
		EXPECT_EQ (c.selected, found);
	}
	sel.clear_regions ();
}

TEST_F (EditorDragTest, MarkerDragAndItsUndo)
{
	VELMOR::Location* l = new VELMOR::Location (*session, timepos_t (96000), timepos_t (96000), "drag me", VELMOR::Location::IsMark);
	session->locations ()->add (l);
	VelmorMarker* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] {
		for (VelmorMarker* x : editor ()->location_markers ()) {
			if (x->name () == "drag me") {
				m = x;
			}
		}
		return m != nullptr;
	}));
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();
	const Duple at = m->the_item ().item_to_window (Duple (2, 6));
	drag (at, Duple (at.x + 25, at.y + 3));
	EXPECT_EQ (96000 + 25 * spp, l->start ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	/* undo brings back the list as it was (new objects) */
	editor ()->undo ();
	VELMOR::Location* back = nullptr;
	for (VELMOR::Location* x : session->locations ()->list ()) {
		if (x->name () == "drag me") {
			back = x;
		}
	}
	ASSERT_TRUE (back);
	EXPECT_EQ (96000, back->start ().samples ());
}

namespace {

/* A location of the session and the marker the editor shows for it. */
VelmorMarker*
add_marker (std::string const& name, samplepos_t at, VELMOR::Location::Flags flags, VELMOR::Location*& l)
{
	l = new VELMOR::Location (*session, timepos_t (at), timepos_t (at), name, flags, (flags & VELMOR::Location::IsCueMarker) ? 2 : 0);
	session->locations ()->add (l);
	LocationMarkers* lm = nullptr;
	wait_for ([&lm, l] { return (lm = editor ()->find_location_markers (l)) != nullptr && lm->start; });
	settle ();
	return lm ? lm->start : nullptr;
}

} // namespace

/* A click on a marker that changes the marker selection is one step of the
 * selection's history (an unselected marker selected alone, one of several
 * selected left as the only one, one toggled in or out); a click that
 * changes nothing adds none; undoing the selection goes back a click at a
 * time. */
TEST_F (EditorDragTest, MarkerClicksThatSelectAreStepsOfTheSelectionHistory)
{
	VELMOR::Location *la = nullptr, *lb = nullptr;
	VelmorMarker* ma = add_marker ("pick a", 24000, VELMOR::Location::IsMark, la);
	VelmorMarker* mb = add_marker ("pick b", 96000, VELMOR::Location::IsMark, lb);
	ASSERT_TRUE (ma && mb);
	Selection& sel = editor ()->get_selection ();
	sel.clear_markers ();
	ASSERT_TRUE (settle ());
	editor ()->begin_selection_op_history ();
	const size_t start = editor ()->selection_history_size ();
	const guint toggle = Zedor2ezu::Keyboard::PrimaryModifier;
	ASSERT_EQ (VELMOR::SelectionToggle, VelmorKeyboard::selection_type (toggle));

	struct Click {
		const char* what;
		VelmorMarker* on;
		guint state;
		bool a_selected, b_selected;
		size_t entries; /* added since the start */
	};
	const Click clicks[] = {
		{ "a, not selected", ma, 0, true, false, 1 },
		{ "a again", ma, 0, true, false, 1 },
		{ "b toggled in", mb, toggle, true, true, 2 },
		{ "a, one of the two", ma, 0, true, false, 3 },
		{ "a toggled out", ma, toggle, false, false, 4 },
	};
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.what);
		const Duple at = c.on->the_item ().item_to_window (Duple (2, 6));
		press (at, 1, c.state);
		release (at, 1, c.state);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.a_selected, sel.selected (ma));
		EXPECT_EQ (c.b_selected, sel.selected (mb));
		EXPECT_EQ (start + c.entries, editor ()->selection_history_size ());
	}
	editor ()->undo_selection_op ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (sel.selected (ma));
	EXPECT_FALSE (sel.selected (mb));
	editor ()->undo_selection_op ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (sel.selected (ma));
	EXPECT_TRUE (sel.selected (mb));
	sel.clear_markers ();
	session->locations ()->remove (la);
	session->locations ()->remove (lb);
}

/* With the grid and the marks both to snap to, a dragged mark lands on
 * the mark next to the pointer, a dragged cue marker on the grid only. */
TEST_F (EditorDragTest, CueMarkerDragsSnapToTheGridOnly)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	editor ()->set_grid_type (GridTypeBeat);
	editor ()->set_snap_mode (SnapNormal);
	ui.set_snap_target (VELMOR::SnapTargetBoth);
	ui.set_snap_to_marks (true);
	/* close enough that the beat at 120000 (2.5 s at 120 bpm) and a mark
	 * 1000 samples after it are both within snapping distance */
	editor ()->reset_zoom (200);
	ASSERT_TRUE (settle ());
	VELMOR::Location* target = nullptr;
	ASSERT_TRUE (add_marker ("snap here", 121000, VELMOR::Location::IsMark, target));
	struct Case {
		const char* name;
		VELMOR::Location::Flags flags;
		samplepos_t lands;
	} const cases[] = {
		{ "plain mark", VELMOR::Location::IsMark, 121000 },
		{ "cue mark", VELMOR::Location::Flags (VELMOR::Location::IsMark | VELMOR::Location::IsCueMarker), 120000 },
	};
	const samplepos_t spp = editor ()->samples_per_pixel ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		VELMOR::Location* l = nullptr;
		VelmorMarker* m = add_marker (c.name, 60000, c.flags, l);
		ASSERT_TRUE (m);
		const Duple at = m->the_item ().item_to_window (Duple (2, 6));
		/* the marker dragged onto the other mark */
		const double dx = std::round ((121000 - 60000) / (double) spp);
		drag (at, Duple (at.x + dx, at.y));
		EXPECT_EQ (c.lands, l->start ().samples ());
		session->locations ()->remove (l);
		ASSERT_TRUE (settle ());
	}
	session->locations ()->remove (target);
	ui.set_snap_target (VELMOR::SnapTarget (0));
	editor ()->set_snap_mode (SnapOff);
	ASSERT_TRUE (settle ());
}

/* An extend click on a marker with no marker selected takes the markers
 * of every location that starts from the start of the timeline to it,
 * both of a range's; a plain click locates there unless the session
 * follows an external transport. */
TEST_F (EditorDragTest, MarkerClicksExtendFromTheStartAndLocateOnlyWithoutExternalSync)
{
	VELMOR::Location *early = nullptr, *mid = nullptr, *late = nullptr;
	VelmorMarker* me = add_marker ("early", 24000, VELMOR::Location::IsMark, early);
	VelmorMarker* mm = add_marker ("mid", 72000, VELMOR::Location::IsMark, mid);
	VelmorMarker* ml = add_marker ("late", 144000, VELMOR::Location::IsMark, late);
	ASSERT_TRUE (me && mm && ml);
	VELMOR::Location* span = new VELMOR::Location (*session, timepos_t (48000), timepos_t (200000), "span", VELMOR::Location::IsRangeMarker);
	session->locations ()->add (span);
	LocationMarkers* spm = nullptr;
	ASSERT_TRUE (wait_for ([&spm, span] { return (spm = editor ()->find_location_markers (span)) != nullptr && spm->start && spm->end; }));
	ASSERT_TRUE (settle ());
	Selection& sel = editor ()->get_selection ();
	sel.clear_markers ();
	const guint extend = Zedor2ezu::Keyboard::RangeSelectModifier;
	ASSERT_EQ (VELMOR::SelectionExtend, VelmorKeyboard::selection_type (extend));
	const Duple at = mm->the_item ().item_to_window (Duple (2, 6));
	press (at, 1, extend);
	release (at, 1, extend);
	EXPECT_TRUE (sel.selected (me));
	EXPECT_TRUE (sel.selected (mm));
	EXPECT_FALSE (sel.selected (ml));
	/* the range starts within: its end marker too, though it lies beyond */
	EXPECT_TRUE (sel.selected (spm->start));
	EXPECT_TRUE (sel.selected (spm->end));
	sel.clear_markers ();

	editor ()->set_marker_click_behavior (MarkerClickLocate);
	const Duple lat = ml->the_item ().item_to_window (Duple (2, 6));
	for (bool external : { true, false }) {
		SCOPED_TRACE (external);
		session->request_locate (0, false, VELMOR::MustStop);
		ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
		session->config.set_external_sync (external);
		press (lat);
		release (lat);
		session->config.set_external_sync (false);
		if (external) {
			program_fixture::iterate_for (100);
			EXPECT_EQ (0, session->transport_sample ());
			EXPECT_FALSE (session->locate_pending ());
		} else {
			EXPECT_TRUE (wait_for ([] { return session->transport_sample () == 144000; }));
		}
	}
	for (VELMOR::Location* l : { early, mid, late, span }) {
		session->locations ()->remove (l);
	}
	ASSERT_TRUE (settle ());
}

/* Undo takes a location away (and deletes it) at once, while the canvas
 * drops its marker only when the queued removal runs: a press, a drag and
 * a release on that marker in between act on no location, and the other
 * locations, the undo history and the marker selection stay as they were. */
TEST_F (EditorDragTest, MarkerOfALocationJustUndoneIsInert)
{
	VELMOR::Locations* locs = session->locations ();
	VELMOR::Location* keep = new VELMOR::Location (*session, timepos_t (48000), timepos_t (48000), "keep me", VELMOR::Location::IsMark);
	locs->add (keep);
	struct Case {
		const char* what;
		double dx; /* 0: a click */
		guint state;
	} const cases[] = {
		{ "a click", 0, 0 },
		{ "a drag", 30, 0 },
		{ "a click that extends the selection", 0, Zedor2ezu::Keyboard::RangeSelectModifier },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* a mark added as one undo step */
		XMLNode& before = locs->get_state ();
		session->begin_reversible_command ("add marker");
		VELMOR::Location* l = new VELMOR::Location (*session, timepos_t (144000), timepos_t (144000), "undone", VELMOR::Location::IsMark);
		locs->add (l);
		XMLNode& after = locs->get_state ();
		session->add_command (new ZELT::MementoCommand<VELMOR::Locations> (*locs, &before, &after));
		session->commit_reversible_command ();
		VelmorMarker* m = nullptr;
		ASSERT_TRUE (wait_for ([&m] {
			for (VelmorMarker* x : editor ()->location_markers ()) {
				if (x->name () == "undone") {
					m = x;
				}
			}
			return m != nullptr;
		}));
		editor ()->get_selection ().clear_markers ();
		const Duple at = m->the_item ().item_to_window (Duple (2, 6));
		const uint32_t depth = session->undo_depth ();

		editor ()->undo ();
		/* before the canvas has caught up */
		bool is_start = true;
		EXPECT_EQ (nullptr, editor ()->find_location_from_marker (m, is_start));
		if (c.dx != 0) {
			drag (at, Duple (at.x + c.dx, at.y), 1, c.state);
		} else {
			press (at, 1, c.state);
			release (at, 1, c.state);
		}
		EXPECT_EQ (depth - 1, session->undo_depth ());
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (editor ()->get_selection ().markers.empty ());
		ASSERT_EQ (1u, std::count_if (locs->list ().begin (), locs->list ().end (), [] (VELMOR::Location* x) { return x->name () == "keep me"; }));
		EXPECT_EQ (0u, std::count_if (locs->list ().begin (), locs->list ().end (), [] (VELMOR::Location* x) { return x->name () == "undone"; }));
		for (VELMOR::Location* x : locs->list ()) {
			if (x->name () == "keep me") {
				EXPECT_EQ (48000, x->start ().samples ());
			}
		}
	}
}

/* A range dragged by one of its markers changes that end only; with both
 * its markers selected, or with the push-points modifier, it moves whole; a
 * start dragged past the end (or an end before the start) collapses the
 * range at the pointer. Every way one undo step. */
TEST_F (EditorDragTest, RangeMarkerDragMovesOnlyTheEndDragged)
{
	enum Result { OneEnd, Whole, Collapsed };
	struct Case {
		const char* what;
		bool by_start;
		bool both_selected;
		bool push;
		int past; /* pixels beyond the other end (0: 25 pixels on) */
		Result result;
	} const cases[] = {
		{ "by its start", true, false, false, 0, OneEnd },
		{ "by its end", false, false, false, 0, OneEnd },
		{ "by its start, both markers selected", true, true, false, 0, Whole },
		{ "by its start with push-points", true, false, true, 0, Whole },
		{ "its start past its end", true, false, false, 25, Collapsed },
		{ "its end before its start", false, false, false, 25, Collapsed },
	};
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double range_px = 96000.0 / spp;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		VELMOR::Location* l = new VELMOR::Location (*session, timepos_t (96000), timepos_t (192000), c.what, VELMOR::Location::IsRangeMarker);
		session->locations ()->add (l);
		VelmorMarker* start = nullptr;
		VelmorMarker* end = nullptr;
		ASSERT_TRUE (wait_for ([&] {
			for (VelmorMarker* x : editor ()->location_markers ()) {
				bool is_start = false;
				if (editor ()->find_location_from_marker (x, is_start) == l) {
					(is_start ? start : end) = x;
				}
			}
			return start && end;
		}));
		Selection& sel = editor ()->get_selection ();
		sel.clear_markers ();
		if (c.both_selected) {
			sel.set (start);
			sel.add (end);
		}
		const uint32_t depth = session->undo_depth ();
		VelmorMarker* m = c.by_start ? start : end;
		const Duple at = m->the_item ().item_to_window (Duple (c.by_start ? 2 : -2, 6));
		const double dx = c.past ? (c.by_start ? 1 : -1) * (std::round (range_px) + c.past) : 25;
		const samplepos_t d = (samplepos_t) dx * spp;
		samplepos_t es = 96000, ee = 192000;
		switch (c.result) {
		case OneEnd:
			(c.by_start ? es : ee) += d;
			break;
		case Whole:
			es += d;
			ee += d;
			break;
		case Collapsed:
			es = ee = (c.by_start ? 96000 : 192000) + d;
			break;
		}
		const guint state = c.push ? VelmorKeyboard::push_points_modifier () : 0;
		const Duple to (at.x + dx, at.y + 3);
		press (at, 1, state);
		move_to (at, to, 1, state);
		/* on the way both markers show where the range's ends go */
		EXPECT_EQ (es, start->position ().samples ());
		EXPECT_EQ (ee, end->position ().samples ());
		/* Escape puts both back; the same drag again is released */
		escape ();
		EXPECT_EQ (96000, start->position ().samples ());
		EXPECT_EQ (192000, end->position ().samples ());
		EXPECT_EQ (depth, session->undo_depth ());
		press (at, 1, state);
		move_to (at, to, 1, state);
		release (to, 1, state);
		VELMOR::Location* now = nullptr;
		for (VELMOR::Location* x : session->locations ()->list ()) {
			if (x->name () == c.what) {
				now = x;
			}
		}
		ASSERT_TRUE (now);
		EXPECT_EQ (es, now->start ().samples ());
		EXPECT_EQ (ee, now->end ().samples ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		sel.clear_markers ();
		session->locations ()->remove (now);
		settle ();
	}
}

/* A click on the location markers' bar adds a mark where it was clicked
 * (snapping off), as one undo step; a drag there does not. */
TEST_F (EditorDragTest, ClickOnTheMarkerBarAddsAMark)
{
	const samplepos_t spp = editor ()->samples_per_pixel ();
	auto marks = [] () {
		std::vector<VELMOR::Location*> r;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->is_mark () && !l->is_cue_marker () && !l->is_section ()) {
				r.push_back (l);
			}
		}
		return r;
	};
	for (VELMOR::Location* l : marks ()) {
		session->locations ()->remove (l);
	}
	const uint32_t depth = session->undo_depth ();
	const double y = editor ()->location_marker_group ()->item_to_window (Duple (0, 4)).y;

	/* a drag along the bar moves the playhead and adds nothing */
	drag (Duple (300, y), Duple (360, y));
	EXPECT_TRUE (marks ().empty ());

	press (Duple (240, y));
	release (Duple (240, y));
	ASSERT_EQ (1u, marks ().size ());
	EXPECT_EQ (240 * spp, marks ().front ()->start ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_TRUE (marks ().empty ());
}

/* With exactly the primary modifier a click on the marker bar adds a mark
 * and one on the arrangement bar a section start, and neither moves the
 * playhead; without it the arrangement bar only locates. Each addition is
 * one undo step. */
TEST_F (EditorDragTest, PrimaryClicksOnTheBarsAddMarksAndSections)
{
	Editor* ed = editor ();
	const samplepos_t spp = ed->samples_per_pixel ();
	const bool arrangement_was = ed->ruler_action (Editor::RulerArrangement)->get_active ();
	ed->ruler_action (Editor::RulerArrangement)->set_active (true);
	ed->ruler_action (Editor::RulerMarker)->set_active (true);
	ASSERT_TRUE (settle ());
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Case {
		const char* what;
		Editor::RulerRow bar;
		guint state;
		int added;   /* new locations */
		bool section;
		bool playhead_moves;
	} const cases[] = {
		{ "marker bar, primary", Editor::RulerMarker, primary, 1, false, false },
		{ "arrangement bar, primary", Editor::RulerArrangement, primary, 1, true, false },
		{ "arrangement bar, plain", Editor::RulerArrangement, 0, 0, false, true },
	};
	int x = 150;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* clear of the name of the mark or section the case before added:
		 * a click on a name acts on its marker, not on the bar */
		x += 120;
		ASSERT_GE (ed->ruler_row_y (c.bar), 0);
		const double y = ed->ruler_row_y (c.bar) + Editor::timebar_height / 2;
		ASSERT_TRUE (wait_for ([] { return !session->locate_pending (); }));
		const samplepos_t playhead = ed->playhead_cursor ()->current_sample ();
		const size_t before = session->locations ()->list ().size ();
		const uint32_t depth = session->undo_depth ();
		press (Duple (x, y), 1, c.state);
		release (Duple (x, y), 1, c.state);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (before + c.added, session->locations ()->list ().size ());
		EXPECT_EQ (depth + c.added, session->undo_depth ());
		if (c.added) {
			VELMOR::Location* made = session->locations ()->mark_at (timepos_t (x * spp), timecnt_t (spp));
			ASSERT_TRUE (made);
			EXPECT_TRUE (made->is_mark ());
			EXPECT_EQ (c.section, made->is_section ());
		}
		if (c.playhead_moves) {
			EXPECT_TRUE (wait_for ([&] { return ed->playhead_cursor ()->current_sample () == x * spp; }));
		} else {
			EXPECT_EQ (playhead, ed->playhead_cursor ()->current_sample ());
		}
	}
	ed->ruler_action (Editor::RulerArrangement)->set_active (arrangement_was);
}

/* Below the last row lies the drop zone, 20 pixels shorter than the
 * visible rows: a band swept from it over the rows selects their regions,
 * and a wheel over it scrolls or zooms as over the canvas. */
TEST_F (EditorDragTest, DropZoneBelowTheRowsStartsABandAndTakesTheWheel)
{
	Editor* ed = editor ();
	RouteTimeAxisView* a = import_stereo ("ZoneA", 48000);
	RouteTimeAxisView* b = import_stereo ("ZoneB", 48000);
	ASSERT_TRUE (a && b);
	RegionView* ra = view_of (a, only_region (a));
	RegionView* rb = view_of (b, only_region (b));
	ASSERT_TRUE (ra && rb);
	ed->reset_y_origin (0);
	ASSERT_TRUE (settle ());
	VelmorCanvas::Rectangle* zone = ed->drop_zone_item ();
	ASSERT_TRUE (zone);

	/* right under the lowest row, as tall as the rows' view less 20 */
	double bottom = 0;
	for (TimeAxisView* tv : ed->get_track_views ()) {
		if (!tv->hidden ()) {
			bottom = std::max (bottom, tv->canvas_display ()->item_to_window (Duple (0, tv->current_height ())).y);
		}
	}
	const VelmorCanvas::Rect z = zone->item_to_window (zone->get ());
	EXPECT_NEAR (bottom, z.y0, 1.0);
	const double visible = ed->get_canvas ()->get_allocation ().get_height () - ed->ruler_height ();
	EXPECT_NEAR (visible - 20, z.height (), 1.0);
	ASSERT_GT (z.height (), 30);

	/* a band from the zone up over both rows */
	Selection& sel = ed->get_selection ();
	sel.clear ();
	const Duple from (40, z.y0 + 10);
	const Duple to (on_row (a, 48000 * 3, 0.3));
	ASSERT_LT (to.y, on_row (b, 0).y);
	drag (from, to);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (sel.selected (ra));
	EXPECT_TRUE (sel.selected (rb));

	/* the zoom wheel there zooms in around the pointer */
	const samplecnt_t spp = ed->samples_per_pixel ();
	GdkEvent ev = {};
	ev.scroll.type = GDK_SCROLL;
	ev.scroll.window = ed->get_canvas ()->get_window ()->gobj ();
	ev.scroll.direction = GDK_SCROLL_UP;
	ev.scroll.x = from.x;
	ev.scroll.y = from.y;
	ev.scroll.state = Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier;
	EXPECT_TRUE (ed->canvas_drop_zone_event (&ev));
	EXPECT_TRUE (wait_for ([ed, spp] { return ed->samples_per_pixel () == spp / 2; }));
	/* a double click there is taken, and does nothing */
	GdkEvent dbl = {};
	dbl.button.type = GDK_2BUTTON_PRESS;
	dbl.button.button = 1;
	dbl.button.x = from.x;
	dbl.button.y = from.y;
	EXPECT_TRUE (ed->canvas_drop_zone_event (&dbl));
	EXPECT_FALSE (ed->drags ()->active ());
	sel.clear ();
}

/* The grid zone over the rows takes their events in the grid tool only:
 * there a press on a region maps the tempo and moves no region. */
TEST_F (EditorDragTest, GridZoneTakesTheRowsEventsInTheGridToolOnly)
{
	Editor* ed = editor ();
	VelmorCanvas::Rectangle* zone = ed->grid_zone_item ();
	ASSERT_TRUE (zone);
	const MouseMode modes[] = { MouseObject, MouseRange, MouseCut, MouseDraw, MouseTimeFX, MouseContent, MouseGrid, MouseObject };
	for (MouseMode m : modes) {
		ed->set_mouse_mode (m, true);
		EXPECT_EQ (m != MouseGrid, zone->ignore_events ()) << m;
	}
	RouteTimeAxisView* a = import_stereo ("GridZone", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r && view_of (a, r));
	ed->set_mouse_mode (MouseGrid, true);
	ASSERT_TRUE (settle ());
	const Duple at = on_row (a, 96000);
	EXPECT_EQ (zone, ed->get_canvas ()->item_at_window_point (at));
	drag (at, Duple (at.x + 40, at.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (48000, r->position_sample ());
	ed->set_mouse_mode (MouseObject, true);
	EXPECT_NE (zone, ed->get_canvas ()->item_at_window_point (at));
}

/* With "sensitize-playhead" the playhead's line takes the pointer: a drag
 * from it over a region moves the playhead, not the region; without the
 * option the same drag moves the region. During its drag the playhead
 * takes events either way, after it as the option says. */
TEST_F (EditorDragTest, SensitizedPlayheadIsGrabbedOverTheRows)
{
	Editor* ed = editor ();
	UIConfiguration& ui (UIConfiguration::instance ());
	const samplecnt_t spp = ed->samples_per_pixel ();
	RouteTimeAxisView* a = import_stereo ("UnderPlayhead", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r && view_of (a, r));
	EditorCursor* ph = ed->playhead_cursor ();
	struct Case {
		bool option;
		bool playhead_dragged;
	} const cases[] = { { true, true }, { false, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.option ? "sensitized" : "not sensitized");
		ui.set_sensitize_playhead (c.option);
		EXPECT_EQ (c.option, ph->sensitive ());
		r->set_position (timepos_t ((samplepos_t) 48000));
		session->request_locate (96000, false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		ASSERT_TRUE (wait_for ([ph] { return ph->current_sample () == 96000 && !session->locate_pending (); }));
		ASSERT_TRUE (settle ());
		const Duple at = on_row (a, 96000);
		press (at);
		move_to (at, Duple (at.x + 40, at.y));
		EXPECT_EQ (c.playhead_dragged, ph->sensitive ());
		release (Duple (at.x + 40, at.y));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.option, ph->sensitive ());
		if (c.playhead_dragged) {
			EXPECT_EQ (48000, r->position_sample ());
			EXPECT_TRUE (wait_for ([ph, spp] { return std::llabs (ph->current_sample () - (96000 + 40 * spp)) <= spp; }));
		} else {
			EXPECT_NEAR (48000 + 40 * spp, r->position_sample (), spp);
		}
	}
	ui.set_sensitize_playhead (false);
}

/* The video bar drags the session's video in whole frames, with the
 * regions locked to it; Escape and undo put both back; a region locked
 * and locked to the video holds all still, unless the drag starts with
 * exactly the tertiary modifier, which leaves the regions behind. */
TEST_F (EditorDragTest, VideoBarDragMovesTheVideoByWholeFrames)
{
	Editor* ed = editor ();
	VideoTimeLine* vtl = VELMOR_UI::theVelmorUI->current_video_timeline ();
	ASSERT_TRUE (vtl);
	ed->toggle_ruler_video (true);
	ASSERT_TRUE (settle ());
	ASSERT_GE (ed->ruler_row_y (Editor::RulerVideo), 0);
	const double y = ed->ruler_row_y (Editor::RulerVideo) + Editor::timebar_height / 2;
	const float apv = vtl->get_apv ();
	ASSERT_GT (apv, 1.0f);
	const samplecnt_t spp = ed->samples_per_pixel ();
	RouteTimeAxisView* a = import_stereo ("WithTheVideo", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r && view_of (a, r));
	r->set_video_locked (true);
	vtl->set_video_offset (0);
	vtl->save_undo ();

	const double px = 31; /* not a whole number of frames */
	const VELMOR::sampleoffset_t frames = VideoTimeLineDrag::round_to_frames ((VELMOR::sampleoffset_t) (px * spp), apv);
	ASSERT_NE (px * spp, (double) frames);
	ASSERT_GT (frames, 0);

	/* Escape mid-drag: all back */
	press (Duple (200, y));
	move_to (Duple (200, y), Duple (200 + px, y));
	EXPECT_EQ (frames, vtl->video_offset ());
	EXPECT_EQ (48000 + frames, r->position_sample ());
	escape ();
	release (Duple (200 + px, y));
	EXPECT_EQ (0, vtl->video_offset ());
	EXPECT_EQ (48000, r->position_sample ());

	/* a drag: one undo step for the video and its region */
	const uint32_t depth = session->undo_depth ();
	drag (Duple (200, y), Duple (200 + px, y));
	EXPECT_EQ (frames, vtl->video_offset ());
	EXPECT_EQ (48000 + frames, r->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ed->undo ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0, vtl->video_offset ());
	EXPECT_EQ (48000, r->position_sample ());

	/* locked and locked to the video: nothing moves */
	r->set_locked (true);
	drag (Duple (200, y), Duple (200 + px, y));
	EXPECT_EQ (0, vtl->video_offset ());
	EXPECT_EQ (48000, r->position_sample ());
	EXPECT_EQ (depth, session->undo_depth ());
	/* ... unless the video goes alone */
	drag (Duple (200, y), Duple (200 + px, y), 1, Zedor2ezu::Keyboard::TertiaryModifier);
	EXPECT_EQ (frames, vtl->video_offset ());
	EXPECT_EQ (48000, r->position_sample ());
	ed->undo ();
	r->set_locked (false);
	r->set_video_locked (false);
	ed->toggle_ruler_video (false);
}

/* While the video bar drags a region locked to the video, the region's
 * change notifications wait for the end of the drag (its playlist and the
 * lists hear of it once), while its view follows every move and shows
 * itself dragged; after a release or an Escape the view no longer shows
 * itself dragged and the region tells its changes again. */
TEST_F (EditorDragTest, VideoBarDragHoldsTheRegionsNotificationsToTheEnd)
{
	Editor* ed = editor ();
	VideoTimeLine* vtl = VELMOR_UI::theVelmorUI->current_video_timeline ();
	ASSERT_TRUE (vtl);
	ed->toggle_ruler_video (true);
	ASSERT_TRUE (settle ());
	ASSERT_GE (ed->ruler_row_y (Editor::RulerVideo), 0);
	const double y = ed->ruler_row_y (Editor::RulerVideo) + Editor::timebar_height / 2;
	const samplecnt_t spp = ed->samples_per_pixel ();
	RouteTimeAxisView* a = import_stereo ("HeldBack", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (r && rv);
	r->set_video_locked (true);
	vtl->set_video_offset (0);
	vtl->save_undo ();
	int told = 0;
	ZELT::ScopedConnection watch;
	r->PropertyChanged.connect_same_thread (watch, [&told] (ZELT::PropertyChange const&) { ++told; });

	for (bool escaped : { false, true }) {
		SCOPED_TRACE (escaped);
		told = 0;
		press (Duple (200, y));
		move_to (Duple (200, y), Duple (240, y));
		ASSERT_NE (48000, r->position_sample ());
		EXPECT_EQ (0, told) << "the region told of every move";
		EXPECT_TRUE (rv->dragging ());
		EXPECT_NEAR (r->position_sample () / (double) spp, rv->get_canvas_group ()->position ().x, 1.0) << "the view stays behind";
		if (escaped) {
			escape ();
		}
		release (Duple (240, y));
		EXPECT_GE (told, 1);
		EXPECT_FALSE (rv->dragging ()) << "the view still shows itself dragged";
		told = 0;
		r->set_position (timepos_t (r->position_sample () + 100));
		EXPECT_EQ (1, told) << "the region's notifications stay held back";
		if (!escaped) {
			ed->undo ();
		}
		ASSERT_TRUE (settle ());
		r->set_position (timepos_t ((samplepos_t) 48000));
	}
	watch.disconnect ();
	r->set_video_locked (false);
	vtl->set_video_offset (0);
	vtl->save_undo ();
	ed->toggle_ruler_video (false);
	session->remove_route (a->route ());
	ASSERT_TRUE (settle ());
}

/* What a press takes as the clicked region, row and point follows the kind
 * of item pressed: a region's parts give the region and its row, a row's
 * background its row alone, a transient line nothing; a press on a marker,
 * a ruler or the playhead leaves what was clicked before. */
TEST_F (EditorDragTest, APressSetsTheClickedContextByTheKindOfItem)
{
	Editor* ed = editor ();
	RouteTimeAxisView* a = import_stereo ("CtxA", 48000);
	RouteTimeAxisView* b = import_stereo ("CtxB", 48000);
	ASSERT_TRUE (a && b);
	RegionView* av = a->view ()->find_view (only_region (a));
	RegionView* bv = b->view ()->find_view (only_region (b));
	ASSERT_TRUE (av && bv);
	struct Case {
		const char* what;
		ItemType type;
		RegionView* rv;
		TimeAxisView* tv;
		/* expected afterwards; `kept` when the earlier context stays */
		bool kept;
		RegionView* want_rv;
		TimeAxisView* want_tv;
	} const cases[] = {
		{ "a region's body", RegionItem, av, a, false, av, a },
		{ "a region's trim handle", LeftFrameHandle, av, a, false, av, a },
		{ "a region's name bar", RegionViewNameHighlight, av, a, false, av, a },
		{ "a region's fade handle", FadeInHandleItem, av, a, false, av, a },
		{ "a row's background", StreamItem, 0, a, false, 0, a },
		{ "a transient line", FeatureLineItem, av, a, false, 0, 0 },
		{ "a marker", MarkerItem, 0, 0, true, 0, 0 },
		{ "a ruler", TimecodeRulerItem, 0, 0, true, 0, 0 },
		{ "the playhead", PlayheadCursorItem, 0, 0, true, 0, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		/* what an earlier press left */
		ed->set_clicked_items (bv, b, 0);
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.window = ed->get_canvas ()->get_window ()->gobj ();
		ev.button.button = 3; /* menus come with the release: the press starts nothing */
		ev.button.x = 100;
		ev.button.y = 100;
		ed->button_press_handler (0, &ev, c.type, c.rv, c.tv, 0);
		EXPECT_FALSE (ed->drag_active ());
		EXPECT_EQ (ed->clicked_regionview (), c.kept ? bv : c.want_rv);
		EXPECT_EQ (ed->clicked_axisview (), c.kept ? (TimeAxisView*) b : c.want_tv);
		EXPECT_EQ (ed->clicked_control_point (), nullptr);
	}
	ed->set_clicked_items (0, 0, 0);
}

/* The vertical-zoom wheel steps the height of the row under the pointer
 * (up taller, down shorter); while the steps come, they go to that row
 * even over another one, the pointer moved onto that one included; once
 * the steps have stopped for a while, the next step picks the row under
 * the pointer. Without a row there it is not taken. Over the headers the
 * steps stay with the row they began on too; a release of the modifier
 * lets that row go at once. */
TEST_F (EditorDragTest, VerticalZoomWheelStepsOneRowUntilTheStepsStop)
{
	Editor* ed = editor ();
	RouteTimeAxisView* a = import_stereo ("StepA", 48000);
	RouteTimeAxisView* b = import_stereo ("StepB", 48000);
	ASSERT_TRUE (a && b);
	ed->reset_y_origin (0);
	ASSERT_TRUE (settle ());
	auto wheel = [ed] (Duple const& at, GdkScrollDirection dir) {
		GdkEvent ev = {};
		ev.scroll.type = GDK_SCROLL;
		ev.scroll.window = ed->get_canvas ()->get_window ()->gobj ();
		ev.scroll.direction = dir;
		ev.scroll.x = at.x;
		ev.scroll.y = at.y;
		ev.scroll.state = Zedor2ezu::Keyboard::ScrollZoomVerticalModifier;
		return ed->canvas_scroll_event (&ev.scroll, true);
	};
	auto pointer_moves = [ed] (Duple const& to) {
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.window = ed->get_canvas ()->get_window ()->gobj ();
		ev.motion.x = to.x;
		ev.motion.y = to.y;
		gtk_widget_event (GTK_WIDGET (ed->get_canvas ()->gobj ()), &ev);
	};
	const uint32_t ha = a->current_height ();
	const uint32_t hb = b->current_height ();
	pointer_moves (on_row (a, 96000));
	EXPECT_TRUE (wheel (on_row (a, 96000), GDK_SCROLL_UP));
	EXPECT_TRUE (wheel (on_row (a, 96000), GDK_SCROLL_UP));
	EXPECT_EQ (ha + 50, a->current_height ());
	/* still stepping: over B it is A that shrinks, the pointer moved
	 * there too */
	EXPECT_TRUE (wheel (on_row (b, 96000), GDK_SCROLL_DOWN));
	EXPECT_EQ (ha + 25, a->current_height ());
	EXPECT_EQ (hb, b->current_height ());
	pointer_moves (on_row (b, 96000));
	EXPECT_TRUE (wheel (on_row (b, 96000), GDK_SCROLL_UP));
	EXPECT_EQ (ha + 50, a->current_height ());
	EXPECT_EQ (hb, b->current_height ());
	/* the steps stopped a while (the check runs twice a second): B's turn */
	program_fixture::iterate_for (1200);
	EXPECT_TRUE (wheel (on_row (b, 96000), GDK_SCROLL_UP));
	EXPECT_EQ (hb + 25, b->current_height ());
	EXPECT_EQ (ha + 50, a->current_height ());
	/* below every row, once the steps have stopped: nothing to step */
	program_fixture::iterate_for (1200);
	ASSERT_TRUE (settle ());
	VelmorCanvas::Rectangle* zone = ed->drop_zone_item ();
	const Duple below (40, zone->item_to_window (zone->get ()).y0 + 10);
	pointer_moves (below);
	EXPECT_FALSE (wheel (below, GDK_SCROLL_UP));
	/* the same wheel over the headers: the row whose header it began on
	 * keeps taking the steps as the pointer slides onto the next header */
	auto header_wheel = [] (RouteTimeAxisView* row, GdkScrollDirection dir) {
		GdkEvent ev = {};
		ev.scroll.type = GDK_SCROLL;
		ev.scroll.window = row->controls_event_box ().get_window ()->gobj ();
		ev.scroll.direction = dir;
		ev.scroll.x = 10;
		ev.scroll.y = 10;
		ev.scroll.state = Zedor2ezu::Keyboard::ScrollZoomVerticalModifier;
		return (bool) gtk_widget_event (GTK_WIDGET (row->controls_event_box ().gobj ()), &ev);
	};
	a->set_height (ha);
	b->set_height (hb);
	ASSERT_TRUE (a->controls_event_box ().get_window () && b->controls_event_box ().get_window ());
	EXPECT_TRUE (header_wheel (a, GDK_SCROLL_UP));
	EXPECT_TRUE (header_wheel (b, GDK_SCROLL_UP));
	EXPECT_EQ (ha + 50, a->current_height ()) << "both steps on the first header's row";
	EXPECT_EQ (hb, b->current_height ());
	/* the modifier let go: the very next step goes to the row it is over */
	Zedor2ezu::Keyboard::the_keyboard ().ZoomVerticalModifierReleased ();
	EXPECT_TRUE (header_wheel (b, GDK_SCROLL_UP));
	EXPECT_EQ (hb + 25, b->current_height ());
	EXPECT_EQ (ha + 50, a->current_height ());
	/* a new gesture over the canvas once the steps have stopped picks
	 * its own row */
	program_fixture::iterate_for (1200);
	pointer_moves (on_row (a, 96000));
	EXPECT_TRUE (wheel (on_row (a, 96000), GDK_SCROLL_DOWN));
	EXPECT_EQ (ha + 25, a->current_height ());
	EXPECT_EQ (hb + 25, b->current_height ());
	a->set_height (ha);
	b->set_height (hb);
}

/* A ruler bar lightens while the pointer is over it and takes its colour
 * back when the pointer leaves. */
TEST_F (EditorDragTest, RulerBarsLightenUnderThePointer)
{
	Editor* ed = editor ();
	ed->ruler_action (Editor::RulerMarker)->set_active (true);
	ASSERT_TRUE (settle ());
	VelmorCanvas::Rectangle* bar = ed->marker_bar_item ();
	ASSERT_TRUE (bar);
	const VelmorCanvas::Color plain = UIConfiguration::instance ().color_mod ("marker bar", "marker bar");
	EXPECT_EQ (plain, bar->fill_color ());
	const double y = ed->ruler_row_y (Editor::RulerMarker) + Editor::timebar_height / 2;
	/* over an empty stretch of the bar, then down onto the rows */
	motion (Duple (ed->get_canvas ()->get_width () - 30, y), 0);
	EXPECT_EQ (Zedor2ezu::HSV (plain).lighter (0.1).color (), bar->fill_color ());
	motion (Duple (ed->get_canvas ()->get_width () - 30, ed->ruler_height () + 30), 0);
	EXPECT_EQ (plain, bar->fill_color ());
}

TEST_F (EditorDragTest, PlayheadDragLocatesOnceAtTheRelease)
{
	/* a new session, at its start: no locate of ours is on its way */
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0 && !session->locate_pending (); }));
	program_fixture::iterate_for (100);
	EditorCursor* ph = editor ()->playhead_cursor ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	int locates = 0;
	ZELT::ScopedConnection c;
	session->Located.connect_same_thread (c, [&locates] () { ++locates; });
	/* along the minutes-and-seconds ruler */
	const Duple from (100, 5);
	press (from);
	move_to (from, Duple (200, 5));
	/* the playhead follows; the transport waits */
	EXPECT_EQ (200 * spp, ph->current_sample ());
	EXPECT_EQ (0, session->transport_sample ());
	EXPECT_FALSE (editor ()->locate_request_pending ());
	release (Duple (200, 5));
	/* the video monitor waits for the locate the release asked for */
	EXPECT_TRUE (editor ()->locate_request_pending ());
	ASSERT_TRUE (wait_for ([spp] { return session->transport_sample () == 200 * spp && !session->locate_pending (); }));
	EXPECT_TRUE (wait_for ([] { return !editor ()->locate_request_pending (); }));
	EXPECT_TRUE (wait_for ([&locates] { return locates >= 1; }));
	program_fixture::iterate_for (100);
	EXPECT_EQ (1, locates);
}

/* With "use-time-rulers-to-zoom-with-vertical-drag" a vertical drag on a
 * ruler zooms around the pointer: down out, up in; without it the zoom stays. */
TEST_F (EditorDragTest, PlayheadDragZoomsWithAVerticalMovementWhenAsked)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	struct Case {
		bool option;
		double dy;
		int direction; /* of the samples per pixel: 1 more, -1 fewer, 0 unchanged */
	} const cases[] = { { true, 20, 1 }, { true, -20, -1 }, { false, 20, 0 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.dy);
		ui.set_use_time_rulers_to_zoom_with_vertical_drag (c.option);
		ASSERT_TRUE (settle ());
		const samplepos_t before = editor ()->samples_per_pixel ();
		const Duple from (300, 5);
		press (from);
		/* straight down (or up), the way a hand starts a zoom */
		for (int i = 1; i <= 4; ++i) {
			motion (Duple (from.x, from.y + c.dy * i / 4.0));
		}
		release (Duple (from.x, from.y + c.dy));
		ASSERT_TRUE (settle ());
		const samplepos_t after = editor ()->samples_per_pixel ();
		if (c.direction > 0) {
			EXPECT_GT (after, before);
		} else if (c.direction < 0) {
			EXPECT_LT (after, before);
		} else {
			EXPECT_EQ (after, before);
		}
	}
	ui.set_use_time_rulers_to_zoom_with_vertical_drag (false);
}

/* For every drag kind, Escape in the middle leaves the saved session and the
 * undo history exactly as they were before the press. */
TEST_F (EditorDragTest, EscapeMidDragChangesNothing)
{
	RouteTimeAxisView* a = import_stereo ("EscA", 48000);
	RouteTimeAxisView* b = import_stereo ("EscB", 48000 * 4);
	ASSERT_TRUE (a && b);
	VELMOR::Location* l = new VELMOR::Location (*session, timepos_t (48000 * 6), timepos_t (48000 * 6), "esc", VELMOR::Location::IsMark);
	session->locations ()->add (l);
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (wait_for ([] { return !editor ()->location_markers ().empty (); }));
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (only_region (a));
	ASSERT_TRUE (ar);
	const samplepos_t spp = editor ()->samples_per_pixel ();

	struct Case {
		const char* what;
		MouseMode mode;
		guint state;
		std::function<Duple ()> from;
		Duple by;
		/* what is held or set around the gesture (true before the press, false after) */
		std::function<void (bool)> around = nullptr;
	};
	auto view = [a, ar] () { return view_of (a, ar); };
	auto brushing = [] (bool on) {
		editor ()->set_grid_type (on ? GridTypeBeat : GridTypeNone);
		hold_key (GDK_KEY_b, on);
	};
	const Case cases[] = {
		{ "move", MouseObject, 0, [view] () { return on_view (view (), 0.5, 0.4); }, Duple (40, 0) },
		{ "move to another row", MouseObject, 0, [view] () { return on_view (view (), 0.5, 0.4); }, Duple (40, 80) },
		{ "copy", MouseObject, Zedor2ezu::Keyboard::CopyModifier, [view] () { return on_view (view (), 0.5, 0.4); }, Duple (40, 80) },
		{ "trim start", MouseObject, 0, [view] () { return on_view (view (), 0.005, 0.4); }, Duple (30, 0) },
		{ "trim end", MouseObject, 0, [view] () { return on_view (view (), 0.995, 0.4); }, Duple (-30, 0) },
		{ "fade in", MouseObject, 0, [view, ar, spp] () { return view ()->get_canvas_group ()->item_to_window (Duple (std::max (ar->fade_in_length () / (double) spp, 8.0), 3)); }, Duple (40, 0) },
		{ "fade out", MouseObject, 0, [view, ar, spp] () { return view ()->get_canvas_group ()->item_to_window (Duple (std::min (view ()->width () - ar->fade_out_length () / (double) spp, view ()->width () - 8.0), 3)); }, Duple (-40, 0) },
		{ "cut", MouseCut, 0, [a] () { return on_row (a, 72000); }, Duple (10, 0) },
		{ "rubber band", MouseObject, 0, [a] () { return on_row (a, 4800, 0.2); }, Duple (200, 60) },
		{ "range", MouseRange, 0, [a] () { return on_row (a, 24000); }, Duple (100, 40) },
		{ "marker", MouseObject, 0, [] () { return editor ()->location_markers ().front ()->the_item ().item_to_window (Duple (2, 6)); }, Duple (30, 0) },
		{ "playhead", MouseObject, 0, [] () { return Duple (50, 5); }, Duple (60, 0) },
		{ "slip contents", MouseObject, VelmorKeyboard::slip_contents_modifier (), [view] () { return on_view (view (), 0.5, 0.4); }, Duple (-40, 0) },
		{ "brush", MouseObject, 0, [view] () { return on_view (view (), 0.5, 0.4); }, Duple (300, 0), brushing },
	};
	/* the beat grid the brush needs shows the musical rulers: shown from
	 * the start, so that only the gestures can change the session */
	for (Editor::RulerRow r : { Editor::RulerBBT, Editor::RulerTempo, Editor::RulerMeter }) {
		editor ()->ruler_action (r)->set_active (true);
	}
	for (Case const& c : cases) {
		editor ()->set_mouse_mode (c.mode, true);
		editor ()->get_selection ().clear ();
		ASSERT_TRUE (settle ());
		const std::string before = saved_session ();
		const uint32_t depth = session->undo_depth ();
		const samplepos_t playhead = editor ()->playhead_cursor ()->current_sample ();
		const Duple from = c.from ();
		if (c.around) {
			c.around (true);
		}
		press (from, 1, c.state);
		ASSERT_TRUE (editor ()->drag_active ()) << c.what;
		move_to (from, Duple (from.x + c.by.x, from.y + c.by.y), 1, c.state);
		escape ();
		EXPECT_FALSE (editor ()->drag_active ()) << c.what;
		/* the release after Escape is only a release */
		release (Duple (from.x + c.by.x, from.y + c.by.y), 1, c.state);
		if (c.around) {
			c.around (false);
		}
		ASSERT_TRUE (settle ());
		EXPECT_EQ (depth, session->undo_depth ()) << c.what;
		EXPECT_EQ ("", first_difference (before, saved_session ())) << c.what;
		EXPECT_EQ (playhead, editor ()->playhead_cursor ()->current_sample ()) << c.what;
		EXPECT_EQ (1u, a->playlist ()->region_list ().size ()) << c.what;
		EXPECT_EQ (1u, b->playlist ()->region_list ().size ()) << c.what;
	}
	editor ()->set_mouse_mode (MouseObject, true);
}

TEST_F (EditorDragTest, DragAtTheEdgeScrollsAndCarriesTheRegion)
{
	RouteTimeAxisView* a = import_stereo ("Scroll", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const double width = editor ()->get_canvas ()->get_allocation ().get_width ();
	const uint32_t depth = session->undo_depth ();
	const Duple from = on_view (rv, 0.5, 0.4);
	const Duple edge (width - 3, from.y);
	press (from);
	move_to (from, edge);
	/* the canvas scrolls on its own while the pointer rests at the edge */
	ASSERT_TRUE (wait_for ([] { return editor ()->horizontal_position () > 200; }));
	EXPECT_TRUE (editor ()->drags ()->autoscroll_active ());
	/* back inside: the scrolling stops at its next step, and the region
	 * follows the pointer again from there */
	const Duple inside (width / 2, from.y);
	motion (inside);
	EXPECT_TRUE (wait_for ([] { return !editor ()->drags ()->autoscroll_active (); }));
	EXPECT_EQ (0, editor ()->autoscroll_ticks ());
	const double scrolled = editor ()->horizontal_position ();
	motion (inside);
	release (inside);
	/* the region went as far as the pointer went over the scrolled timeline */
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t released_at = (samplepos_t) ((inside.x + scrolled) * spp);
	const samplepos_t pressed_at = (samplepos_t) (from.x * spp);
	EXPECT_EQ (48000 + released_at - pressed_at, r->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->set_horizontal_position (0);
}

/* At the left edge with the view at the session's start nothing can
 * scroll: the pointer there is an ordinary position and the region follows
 * it, whether the view was there from the press or scrolled back to it on
 * the way. Dragged down onto the next row at the edge, the region lands
 * there. */
TEST_F (EditorDragTest, DragAtAnEdgeThatCannotScrollFollowsThePointer)
{
	struct Case {
		const char* what;
		double view_at;   /* pixels of timeline left of the view at the press */
		double region_at; /* the region's start, pixels of the timeline */
		double edge_x;    /* where the pointer goes, in the left edge zone */
	};
	const Case cases[] = {
		{ "view at the start from the press", 0, 0, 5 },
		{ "view scrolled back to the start", 100, 150, 5 },
	};
	int n = 0;
	for (Case const& c : cases) {
		const samplepos_t spp = editor ()->samples_per_pixel ();
		const std::string tag = "Edge" + std::to_string (++n);
		RouteTimeAxisView* a = import_stereo (tag + "A", (samplepos_t) (c.region_at * spp));
		RouteTimeAxisView* b = import_stereo (tag + "B", 480000);
		ASSERT_TRUE (a && b) << c.what;
		editor ()->ensure_time_axis_view_is_visible (*a, true);
		editor ()->set_horizontal_position (c.view_at);
		ASSERT_TRUE (settle ());
		std::shared_ptr<VELMOR::Region> r = only_region (a);
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv) << c.what;
		const uint32_t depth = session->undo_depth ();

		/* a little into the region's body, clear of its trim edge */
		const Duple from (c.region_at - c.view_at + 10, on_row (a, 0, 0.6).y);
		const double below = on_view (rv, 0, 0).y - on_row (a, 0, 0).y;
		press (from);
		ASSERT_TRUE (editor ()->drag_active ()) << c.what;
		const Duple edge (c.edge_x, from.y);
		move_to (from, edge);
		/* any scrolling there was ends at the session's start; while the
		 * pointer stays beyond the edge the scrolling goes on there,
		 * feeding the drag where the pointer is */
		ASSERT_TRUE (wait_for ([] { return editor ()->horizontal_position () == 0; })) << c.what;
		EXPECT_EQ (c.view_at > 0, editor ()->drags ()->autoscroll_active ()) << c.what;
		/* down onto B along the edge: the region goes with the pointer */
		const Duple onto_b (c.edge_x, on_row (b, 0, 0.6).y);
		move_to (edge, onto_b);
		EXPECT_TRUE (wait_for ([&] { return std::fabs (on_row (b, 0, 0).y + below - on_view (rv, 0, 0).y) <= 1.0; })) << c.what;
		EXPECT_EQ (0, editor ()->horizontal_position ()) << c.what;
		release (onto_b);
		EXPECT_FALSE (editor ()->drags ()->autoscroll_active ()) << c.what;
		ASSERT_TRUE (settle ());

		EXPECT_TRUE (a->playlist ()->region_list ().empty ()) << c.what;
		ASSERT_EQ (2u, b->playlist ()->region_list ().size ()) << c.what;
		/* as far left as the pointer went, the session's start at most */
		const samplepos_t want = std::max<samplepos_t> (0, (samplepos_t) (c.region_at * spp) + (samplepos_t) (c.edge_x * spp) - (samplepos_t) ((from.x + c.view_at) * spp));
		std::shared_ptr<VELMOR::Region> moved = b->playlist ()->top_region_at (timepos_t (want));
		ASSERT_TRUE (moved) << c.what;
		EXPECT_EQ (want, moved->position_sample ()) << c.what;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		editor ()->set_horizontal_position (0);
	}
}

namespace {

/* where the editor's autoscroll sees the pointer: `w` of the canvas window,
 * as a drag's motion reports it */
Gtk::Window*
editor_window ()
{
	return dynamic_cast<Gtk::Window*> (editor ()->get_canvas ()->get_toplevel ());
}

/* the canvas's area in the top-level window, shrunk by `in` pixels */
VelmorCanvas::Rect
canvas_area (double in)
{
	int x = 0, y = 0;
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	c->translate_coordinates (*editor_window (), 0, 0, x, y);
	const Gtk::Allocation a = c->get_allocation ();
	return VelmorCanvas::Rect (x + in, y + in, x + a.get_width () - in, y + a.get_height () - in);
}

void
pointer_at (double x, double y)
{
	int cx = 0, cy = 0;
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	c->translate_coordinates (*editor_window (), 0, 0, cx, cy);
	editor ()->note_autoscroll_pointer (*c, x - cx, y - cy, 0);
}

} // namespace

/* Each step across moves by the pointer's distance beyond the edge plus
 * ten pixels, two more every second step, all scaled by
 * "draggable-playhead-speed"; the first step is taken at once. */
TEST_F (EditorDragTest, AutoscrollAcrossGrowsWithDistanceTimeAndSpeed)
{
	ASSERT_TRUE (import_stereo ("Law", 48000));
	Editor& e = *editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const float speed_was = ui.get_draggable_playhead_speed ();
	const VelmorCanvas::Rect b = canvas_area (10);
	struct Case {
		float speed;
		double beyond;
	};
	const Case cases[] = { { 1.0f, 20 }, { 0.5f, 20 }, { 1.0f, 60 }, { 2.0f, 3 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "speed " << c.speed << ", " << c.beyond << " px out");
		ui.set_draggable_playhead_speed (c.speed);
		e.reset_zoom (256);
		e.reset_x_origin (0);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (0, e.leftmost_sample ());
		pointer_at (b.x1 + c.beyond, (b.y0 + b.y1) / 2);
		samplepos_t expected = 0;
		for (int tick = 0; tick < 5; ++tick) {
			const samplecnt_t step = (samplecnt_t) (256 * ((int64_t) c.beyond + ((tick + 10) & ~1)));
			expected += (samplecnt_t) ((float) step * c.speed);
			if (tick == 0) {
				e.start_canvas_autoscroll (true, false, b);
				ASSERT_TRUE (e.autoscroll_active ());
			} else {
				ASSERT_TRUE (e.autoscroll_canvas ());
			}
			EXPECT_EQ (expected, e.leftmost_sample ()) << "tick " << tick;
			EXPECT_EQ (tick + 1, e.autoscroll_ticks ());
		}
		e.stop_canvas_autoscroll ();
		EXPECT_FALSE (e.autoscroll_active ());
		EXPECT_EQ (0, e.autoscroll_ticks ());
	}
	ui.set_draggable_playhead_speed (speed_was);
	e.reset_x_origin (0);
	ASSERT_TRUE (settle ());
}

/* Left of the edge the view goes back to the session's start and no
 * further, and keeps feeding the drag while the pointer stays out; down
 * below, one row every tenth step; back inside, the next step ends it. */
TEST_F (EditorDragTest, AutoscrollStopsAtTheStartMovesRowsEveryTenthStepAndEndsInside)
{
	std::vector<RouteTimeAxisView*> rows;
	for (char const* n : { "Tall1", "Tall2", "Tall3", "Tall4" }) {
		rows.push_back (import_stereo (n, 48000));
		ASSERT_TRUE (rows.back ());
		rows.back ()->set_height (400);
	}
	Editor& e = *editor ();
	ASSERT_TRUE (settle ());
	const VelmorCanvas::Rect b = canvas_area (10);

	/* left: from 30 pixels of timeline back to 0 (the first step is more
	 * than that at the usual speed), never below */
	e.reset_zoom (256);
	e.reset_x_origin (30 * 256);
	ASSERT_TRUE (settle ());
	pointer_at (b.x0 - 60, (b.y0 + b.y1) / 2);
	e.start_canvas_autoscroll (true, false, b);
	EXPECT_EQ (0, e.leftmost_sample ());
	for (int tick = 1; tick < 4; ++tick) {
		EXPECT_TRUE (e.autoscroll_canvas ()) << "still out: it goes on";
		EXPECT_EQ (0, e.leftmost_sample ());
		EXPECT_EQ (tick + 1, e.autoscroll_ticks ());
	}
	e.stop_canvas_autoscroll ();

	/* down: a row on the tenth and the twentieth step, none before; the
	 * row is scrolled to when the editor next idles, before the step after */
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (settle ());
	ASSERT_GT (e.vertical_adjustment.get_upper () - e.vertical_adjustment.get_page_size (), 800);
	pointer_at ((b.x0 + b.x1) / 2, b.y1 + 5);
	std::vector<int> moved_after;
	double v = e.vertical_adjustment.get_value ();
	e.start_canvas_autoscroll (false, true, b);
	while (e.autoscroll_active () && e.autoscroll_ticks () < 26) {
		gtk_main_iteration_do (true);
		if (e.vertical_adjustment.get_value () != v) {
			moved_after.push_back (e.autoscroll_ticks ());
			v = e.vertical_adjustment.get_value ();
		}
	}
	ASSERT_EQ (2u, moved_after.size ());
	EXPECT_GE (moved_after[0], 11);
	EXPECT_LE (moved_after[0], 14);
	EXPECT_GE (moved_after[1], 21);
	EXPECT_LE (moved_after[1], 24);
	EXPECT_EQ (0, e.leftmost_sample ()) << "no scrolling across when only down was asked for";

	/* back inside */
	pointer_at ((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
	EXPECT_FALSE (e.autoscroll_canvas ());
	EXPECT_FALSE (e.autoscroll_active ());
	EXPECT_EQ (0, e.autoscroll_ticks ());
	e.vertical_adjustment.set_value (0);
	for (RouteTimeAxisView* r : rows) {
		r->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
	}
	ASSERT_TRUE (settle ());
}

/* With "autoscroll-editor" off a drag held beyond the edge never moves the
 * view. */
TEST_F (EditorDragTest, NoAutoscrollWhenTheOptionIsOff)
{
	RouteTimeAxisView* a = import_stereo ("NoScroll", 48000);
	ASSERT_TRUE (a);
	RegionView* rv = view_of (a, only_region (a));
	ASSERT_TRUE (rv);
	UIConfiguration& ui = UIConfiguration::instance ();
	editor ()->set_horizontal_position (0);
	ASSERT_TRUE (settle ());
	const double width = editor ()->get_canvas ()->get_allocation ().get_width ();
	const Duple from = on_view (rv, 0.5, 0.4);
	const Duple edge (width - 3, from.y);
	for (bool on : { false, true }) {
		SCOPED_TRACE (on ? "on" : "off");
		ui.set_autoscroll_editor (on);
		press (from);
		move_to (from, edge);
		EXPECT_EQ (on, editor ()->drags ()->autoscroll_active ());
		escape ();
		release (edge);
		EXPECT_FALSE (editor ()->drags ()->autoscroll_active ());
		editor ()->set_horizontal_position (0);
		ASSERT_TRUE (settle ());
	}
	ui.set_autoscroll_editor (true);
}

/* Dragging a track header's lower edge below the headers scrolls the rows
 * down, a row at a time, until the button is let go. */
TEST_F (EditorDragTest, ATrackHeadersEdgeHeldBelowTheHeadersScrollsTheRows)
{
	std::vector<RouteTimeAxisView*> rows;
	for (char const* n : { "Edge1", "Edge2", "Edge3" }) {
		rows.push_back (import_stereo (n, 48000));
		ASSERT_TRUE (rows.back ());
	}
	Editor& e = *editor ();
	for (RouteTimeAxisView* r : rows) {
		r->set_height (400);
	}
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (settle ());
	/* the first row that shows at the top */
	RouteTimeAxisView* top_row = nullptr;
	for (TimeAxisView* tv : e.get_track_views ()) {
		top_row = dynamic_cast<RouteTimeAxisView*> (tv);
		if (top_row && top_row->controls_event_box ().get_mapped ()) {
			break;
		}
		top_row = nullptr;
	}
	ASSERT_TRUE (top_row);
	Gtk::EventBox& box = top_row->controls_event_box ();
	ASSERT_TRUE (box.get_window ());
	int ox = 0, oy = 0;
	box.get_window ()->get_origin (ox, oy);
	const int h = box.get_allocation ().get_height ();
	auto header_event = [&] (GdkEventType type, double y) {
		GdkEvent ev = {};
		ev.type = type;
		if (type == GDK_MOTION_NOTIFY) {
			ev.motion.window = box.get_window ()->gobj ();
			ev.motion.x = 20;
			ev.motion.y = y;
			ev.motion.x_root = ox + 20;
			ev.motion.y_root = oy + y;
			ev.motion.state = GDK_BUTTON1_MASK;
			ev.motion.time = (event_time += 10);
		} else {
			ev.button.window = box.get_window ()->gobj ();
			ev.button.button = 1;
			ev.button.x = 20;
			ev.button.y = y;
			ev.button.x_root = ox + 20;
			ev.button.y_root = oy + y;
			ev.button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
			ev.button.time = (event_time += 10);
		}
		gtk_widget_event (GTK_WIDGET (box.gobj ()), &ev);
	};
	/* on the lower edge, then far below the headers */
	header_event (GDK_BUTTON_PRESS, h - 3);
	const double below = e.get_canvas ()->get_toplevel ()->get_allocation ().get_height () + 50;
	header_event (GDK_MOTION_NOTIFY, below);
	EXPECT_TRUE (e.autoscroll_active ());
	EXPECT_TRUE (wait_for ([&e] { return e.vertical_adjustment.get_value () > 0; })) << "a row down";
	header_event (GDK_BUTTON_RELEASE, below);
	EXPECT_FALSE (e.autoscroll_active ());
	for (RouteTimeAxisView* r : rows) {
		r->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
	}
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (settle ());
}

TEST_F (EditorDragTest, AutomationPointDragIsOneStepAndEscapeRestoresTheList)
{
	RouteTimeAxisView* a = import_stereo ("Auto", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	list->clear ();
	const samplepos_t sr = session->sample_rate ();
	list->add (timepos_t (sr), 1.0, false, false);
	list->add (timepos_t (2 * sr), 0.5, false, false);
	list->add (timepos_t (3 * sr), 0.25, false, false);
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	const uint32_t depth = session->undo_depth ();
	const samplepos_t spp = editor ()->samples_per_pixel ();

	auto point_at = [&atv] (uint32_t n) { return window_point_of (*atv->line (), n); };
	auto event_times = [list] () {
		std::vector<samplepos_t> t;
		for (auto const& e : list->events ()) {
			t.push_back (e->when.samples ());
		}
		return t;
	};
	auto values = [list] () { return values_of (*list); };
	const std::vector<double> before_values = values ();

	/* the middle point 20 px later and down: later in time, lower in value */
	const Duple p1 = point_at (1);
	drag (p1, Duple (p1.x + 20, p1.y + 15));
	ASSERT_EQ (3u, list->events ().size ());
	EXPECT_EQ (2 * sr + 20 * spp, event_times ()[1]);
	EXPECT_LT (values ()[1], 0.5);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (2 * sr, event_times ()[1]);
	EXPECT_EQ (before_values, values ());

	/* never past its neighbour */
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	const Duple p1b = point_at (1);
	drag (p1b, Duple (p1b.x + 400, p1b.y));
	EXPECT_LT (event_times ()[1], 3 * sr);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();

	/* Escape mid-drag: the list as it was, no step */
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	const Duple p2 = point_at (2);
	const double p2_y = atv->line ()->nth (2)->get_y ();
	press (p2);
	move_to (p2, Duple (p2.x - 30, p2.y - 20));
	/* under way: the point shows where it goes, the list waits for the release */
	EXPECT_LT (atv->line ()->nth (2)->get_y (), p2_y);
	EXPECT_EQ (before_values, values ());
	escape ();
	release (Duple (p2.x - 30, p2.y - 20));
	EXPECT_EQ ((std::vector<samplepos_t> { sr, 2 * sr, 3 * sr }), event_times ());
	EXPECT_EQ (before_values, values ());
	EXPECT_EQ (depth, session->undo_depth ());
}

/* Point drags on a lane: the fine-adjust modifier moves at a tenth of
 * the pointer's speed, a point stops 64 samples short of its neighbours,
 * selected points go together, the push modifier takes the later points
 * along in time, and a gain point passing unity stops there. */
/* With the crosshair on, dragging an automation point shows it, held on the
 * point being dragged however far the pointer goes; let go, it goes. */
TEST_F (EditorDragTest, TheCrosshairStaysOnTheDraggedPoint)
{
	RouteTimeAxisView* a = import_stereo ("Cross", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	list->clear ();
	const samplepos_t sr = session->sample_rate ();
	list->add (timepos_t (sr), 1.0, false, false);
	list->add (timepos_t (2 * sr), 0.5, false, false);
	list->add (timepos_t (3 * sr), 0.25, false, false);
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_use_cross_cursor ();
	ui.set_use_cross_cursor (true);
	CrossCursor* cc = editor ()->cross_cursor ();
	ASSERT_TRUE (cc);
	/* a motion as the canvas widget gets it */
	auto widget_motion = [] (Duple const& w) {
		GdkEvent ev = {};
		ev.type = GDK_MOTION_NOTIFY;
		ev.motion.window = editor ()->get_canvas ()->get_window ()->gobj ();
		ev.motion.time = (event_time += 10);
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		ev.motion.state = GDK_BUTTON1_MASK;
		gtk_widget_event (GTK_WIDGET (editor ()->get_canvas ()->gobj ()), &ev);
	};
	const Duple p1 = window_point_of (*atv->line (), 1);
	press (p1);
	move_to (p1, Duple (p1.x + 8, p1.y + 6));
	ASSERT_TRUE (editor ()->drags ()->active ());
	/* far past its neighbour, which it never passes: the crosshair stays
	 * on the point */
	const Duple past (window_point_of (*atv->line (), 2).x + 120, p1.y + 6);
	ASSERT_LT (past.x, editor ()->visible_canvas_width ());
	/* (the crosshair is placed before the drag moves the point: the
	 * second motion finds it where the first left it) */
	widget_motion (past);
	widget_motion (Duple (past.x + 1, past.y));
	EXPECT_TRUE (cc->vertical_a ().visible ()) << "shown while the point is dragged";
	VelmorCanvas::Item* item = editor ()->drags ()->drags ().front ()->item ();
	ASSERT_TRUE (item);
	const VelmorCanvas::Rect box = item->item_to_window (item->bounding_box (), false);
	const Duple at = cc->vertical_a ().item_to_window (Duple (cc->vertical_a ().x0 (), 0), false);
	const Duple level = cc->horizontal_a ().item_to_window (Duple (0, cc->horizontal_a ().y0 ()), false);
	EXPECT_GE (at.x, box.x0 - 0.5);
	EXPECT_LE (at.x, box.x1 + 0.5) << "the crosshair left the dragged point for the pointer";
	EXPECT_GE (level.y, box.y0 - 0.5);
	EXPECT_LE (level.y, box.y1 + 0.5) << "the crosshair left the dragged point for the pointer";
	EXPECT_LT (box.x1 + 20, past.x) << "the point followed the pointer past its neighbour";
	release (past);
	widget_motion (past);
	EXPECT_FALSE (cc->vertical_a ().visible ()) << "shown after the drag";
	editor ()->undo ();
	ui.set_use_cross_cursor (was);
}

TEST_F (EditorDragTest, AutomationPointDragsKeepTheirNeighboursAndFineAdjust)
{
	RouteTimeAxisView* a = import_stereo ("Fine", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	const samplepos_t sr = session->sample_rate ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	/* a line 70 px tall: the 40 px drags below stay inside the range, and
	 * the press on the point's drawn pixel is within a twentieth of a dB of
	 * its value near unity */
	atv->set_height (73);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_EQ (70u, line->height ());
	const samplepos_t spp = editor ()->samples_per_pixel ();

	auto fill = [&] () { return points_a_second_apart (*list, *line, { 0.5, 0.5, 0.5 }); };
	auto point_at = [&] (uint32_t n) { return window_point_of (*line, n); };
	auto time_of = [&] (uint32_t n) { return (*std::next (list->begin (), n))->when.samples (); };
	auto fraction_of = [&] (uint32_t n) { return line->model_to_view_fraction ((*std::next (list->begin (), n))->value); };
	const double px = 1.0 / (line->height () - 4.0);
	const guint fine = VelmorKeyboard::fine_adjust_modifier ();
	const guint push = VelmorKeyboard::push_points_modifier ();

	/* straight down by 40 px, plainly and finely: the value moves by 40 px or 4 px */
	struct {
		guint state;
		double pixels_moved;
		char const* what;
	} const speeds[] = { { 0, 40.0, "plain" }, { fine, 4.0, "fine" } };
	for (auto const& sp : speeds) {
		ASSERT_TRUE (fill ());
		const uint32_t depth = session->undo_depth ();
		const double f0 = fraction_of (1);
		const Duple p = point_at (1);
		drag (p, Duple (p.x, p.y + 40), 1, sp.state);
		EXPECT_NEAR (f0 - sp.pixels_moved * px, fraction_of (1), 1.5 * px) << sp.what;
		EXPECT_EQ (2 * sr, time_of (1)) << sp.what;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << sp.what;
	}

	/* far left and far right: 64 samples short of the neighbours, and undo puts it back */
	struct {
		double dx;
		samplepos_t expected;
	} const sideways[] = { { -2.0 * sr / spp, sr + 64 }, { 2.0 * sr / spp, 3 * sr - 64 } };
	for (auto const& sw : sideways) {
		ASSERT_TRUE (fill ());
		const Duple p = point_at (1);
		drag (p, Duple (p.x + sw.dx, p.y));
		EXPECT_EQ (sw.expected, time_of (1)) << sw.dx;
		EXPECT_EQ (3u, list->size ());
		editor ()->undo ();
		EXPECT_EQ (2 * sr, time_of (1)) << sw.dx;
	}

	/* the first and middle points selected: dragging one moves both, the last stays */
	ASSERT_TRUE (fill ());
	editor ()->get_selection ().set (line->nth (0));
	editor ()->get_selection ().add (line->nth (1));
	{
		const double f2 = fraction_of (2);
		const Duple p = point_at (1);
		drag (p, Duple (p.x, p.y - 30));
		EXPECT_NEAR (fraction_of (0), fraction_of (1), 1e-6);
		EXPECT_GT (fraction_of (1), line->model_to_view_fraction (0.5) + 20 * px);
		EXPECT_EQ (f2, fraction_of (2));
	}

	/* pushed 20 px later: the last point goes along, the first does not */
	ASSERT_TRUE (fill ());
	{
		const Duple p = point_at (1);
		drag (p, Duple (p.x + 20, p.y), 1, push);
		EXPECT_EQ (sr, time_of (0));
		EXPECT_EQ (2 * sr + 20 * spp, time_of (1));
		EXPECT_EQ (3 * sr + 20 * spp, time_of (2));
	}

	/* while dragging, the pointer shows the value and its change */
	ASSERT_TRUE (fill ());
	{
		const Duple p = point_at (1);
		press (p);
		move_to (p, Duple (p.x, p.y + 30));
		VerboseCursor* vc = editor ()->drags ()->verbose_cursor ();
		ASSERT_TRUE (vc);
		const std::string t = vc->text ();
		EXPECT_NE (std::string::npos, t.find ("dB")) << t;
		EXPECT_NE (std::string::npos, t.find ("(\u0394 -")) << t;
		release (Duple (p.x, p.y + 30));
	}

	/* one motion across unity: the point stops at unity */
	ASSERT_TRUE (fill ());
	{
		const Duple p = point_at (1);
		const double unity_y = line->canvas_group ()->item_to_window (Duple (0, line->y_of_fraction (line->model_to_view_fraction (1.0)))).y;
		press (p);
		motion (Duple (p.x, unity_y - 15));
		release (Duple (p.x, unity_y - 15));
		/* within a twentieth of a dB (the point's own pixel rounding), where 15 px more would be over a dB */
		EXPECT_NEAR (0.0, 20.0 * std::log10 ((*std::next (list->begin (), 1))->value), 0.05);
	}
	list->clear ();
	a->show_gain_automation (false);
}

/* An automation point dragged sideways takes the snapped cursor along:
 * it stands at the point's time, not at the press. */
TEST_F (EditorDragTest, SnappedCursorFollowsADraggedAutomationPoint)
{
	UIConfiguration::instance ().set_show_snapped_cursor (true);
	editor ()->set_edit_point_preference (EditAtMouse);
	RouteTimeAxisView* a = import_stereo ("PointCursor", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (points_a_second_apart (*list, *line, { 0.5, 0.5, 0.5 }));
	EditorCursor* sc = editor ()->snapped_cursor ();
	ASSERT_TRUE (sc);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t sr = session->sample_rate ();
	const Duple p = window_point_of (*line, 1);
	const Duple to (p.x + 30, p.y);
	press (p);
	move_to (p, to);
	ASSERT_TRUE (sc->visible ());
	EXPECT_NEAR (2 * sr + 30 * spp, sc->current_sample (), spp);
	release (to);
	EXPECT_NEAR (2 * sr + 30 * spp, (*std::next (list->begin (), 1))->when.samples (), spp);
	editor ()->undo ();
}

/* A drag started with the invalid cursor (as a patch change's and a
 * region drop's are) leaves the canvas showing the cursor it had; any other
 * cursor given is shown for the drag. */
TEST_F (EditorDragTest, ADragGivenTheInvalidCursorKeepsTheCursorShown)
{
	MouseCursors& mc = editor ()->cursors ();
	Glib::RefPtr<Gdk::Window> w = editor ()->get_canvas ()->get_window ();
	ASSERT_TRUE (w);
	struct {
		Gdk::Cursor* given;
		Gdk::Cursor* shown;
		char const* what;
	} const cases[] = {
		{ MouseCursors::invalid_cursor (), mc.grabber, "invalid: kept" },
		{ mc.trim_left, mc.trim_left, "another: shown" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		editor ()->set_canvas_cursor (mc.grabber);
		ASSERT_EQ (mc.grabber, editor ()->get_canvas_cursor ());
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.time = (event_time += 500);
		ev.button.x = 300;
		ev.button.y = 300;
		ev.button.button = 1;
		editor ()->drags ()->set (new RegionCutDrag (*editor (), nullptr), &ev, c.given);
		ASSERT_TRUE (editor ()->drags ()->active ());
		EXPECT_NE (MouseCursors::invalid_cursor ()->gobj (), gdk_window_get_cursor (w->gobj ()));
		EXPECT_EQ (c.shown, editor ()->get_canvas_cursor ());
		editor ()->drags ()->abort ();
	}
}

/* With the grid on bars, a point 100 samples after a bar line dragged
 * about a bar later lands on the next bar line plainly, and 100 samples
 * after it with the snap-delta modifier held: it keeps its distance from
 * the grid. */
TEST_F (EditorDragTest, SnapDeltaKeepsADraggedPointsDistanceFromTheGrid)
{
	RouteTimeAxisView* a = import_stereo ("PointDelta", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	std::shared_ptr<AutomationLine> line = atv->line ();
	const samplepos_t sr = session->sample_rate ();
	/* 4/4 at 120 quarter notes a minute: a bar is two seconds */
	editor_test::reset_tempo_map ();
	const samplepos_t bar = 2 * sr;
	snap_to_the_grid (GridTypeBar);
	/* a modifier of its own, that nothing else of a point drag reads */
	const uint32_t was_delta = Zedor2ezu::Keyboard::snap_delta_mod;
	Zedor2ezu::Keyboard::set_snap_delta_modifier (Zedor2ezu::Keyboard::Level4Modifier);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	auto time_of = [&] (uint32_t n) { return (*std::next (list->begin (), n))->when.samples (); };

	struct {
		guint state;
		samplepos_t expected;
		char const* what;
	} const cases[] = {
		{ 0, 2 * bar, "plain: onto the bar line" },
		{ Zedor2ezu::Keyboard::Level4Modifier, 2 * bar + 100, "snap delta: as far after the bar line as before" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		list->clear ();
		list->add (timepos_t (sr / 2), 0.5, false, false);
		list->add (timepos_t (bar + 100), 0.5, false, false);
		list->add (timepos_t (3 * bar), 0.5, false, false);
		editor ()->get_selection ().clear_points ();
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
		const uint32_t depth = session->undo_depth ();
		/* a little short of a bar */
		const Duple p = window_point_of (*line, 1);
		const Duple to (p.x + std::floor (0.95 * bar / spp), p.y);
		drag (p, to, 1, c.state);
		ASSERT_EQ (3u, list->size ());
		EXPECT_EQ (c.expected, time_of (1));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		editor ()->undo ();
		EXPECT_EQ (bar + 100, time_of (1));
	}
	Zedor2ezu::Keyboard::set_snap_delta_modifier (was_delta);
	editor ()->set_snap_mode (SnapOff);
	list->clear ();
	a->show_gain_automation (false);
}

/* A click on a point with the tertiary modifier alone puts the selected
 * points back at their parameter's default (unity gain), redrawn, as one
 * step that undo takes back; the other points and a plain click change no
 * value. */
TEST_F (EditorDragTest, ATertiaryClickResetsTheSelectedPoints)
{
	RouteTimeAxisView* a = import_stereo ("Reset", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	const samplepos_t sr = session->sample_rate ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	std::shared_ptr<AutomationLine> line = atv->line ();
	list->clear ();
	for (int n = 1; n <= 3; ++n) {
		list->add (timepos_t (n * sr), 0.5, false, false);
	}
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
	auto values = [&] () { return values_of (*list); };
	auto point_at = [&] (uint32_t n) { return window_point_of (*line, n); };
	ASSERT_DOUBLE_EQ (1.0, list->descriptor ().normal);
	editor ()->get_selection ().set (line->nth (0));
	editor ()->get_selection ().add (line->nth (1));
	const uint32_t depth = session->undo_depth ();

	/* a plain click keeps the values */
	press (point_at (1));
	release (point_at (1));
	EXPECT_EQ ((std::vector<double> { 0.5, 0.5, 0.5 }), values ());
	EXPECT_EQ (depth, session->undo_depth ());

	editor ()->get_selection ().set (line->nth (0));
	editor ()->get_selection ().add (line->nth (1));
	const guint tertiary = Zedor2ezu::Keyboard::TertiaryModifier;
	press (point_at (1), 1, tertiary);
	release (point_at (1), 1, tertiary);
	EXPECT_EQ ((std::vector<double> { 1.0, 1.0, 0.5 }), values ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("reset control points", session->next_undo ());
	/* the line shows it */
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
	const double unity_y = line->y_of_fraction (line->model_to_view_fraction (1.0));
	EXPECT_NEAR (unity_y, line->nth (0)->get_y (), 1.0);
	EXPECT_NEAR (unity_y, line->nth (1)->get_y (), 1.0);
	EXPECT_GT (std::fabs (line->nth (2)->get_y () - unity_y), 5.0);

	/* at the default already: nothing more to undo */
	editor ()->get_selection ().set (line->nth (0));
	press (point_at (0), 1, tertiary);
	release (point_at (0), 1, tertiary);
	EXPECT_EQ (depth + 1, session->undo_depth ());

	editor ()->undo ();
	EXPECT_EQ ((std::vector<double> { 0.5, 0.5, 0.5 }), values ());
	list->clear ();
	a->show_gain_automation (false);
}

/* The segment of a lane's line between two points, dragged up or down: the
 * two points change by the same amount (their times stay, the others stay),
 * finely at a tenth of the pointer's speed, as one undo step; Escape puts
 * it back; a click without a move adds a point there; a press on the line
 * with no point on one side starts no segment drag. */
TEST_F (EditorDragTest, AutomationLineSegmentDragMovesItsTwoPoints)
{
	RouteTimeAxisView* a = import_stereo ("Segment", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	const samplepos_t sr = session->sample_rate ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	std::shared_ptr<AutomationLine> line = atv->line ();

	auto fill = [&] () { return points_a_second_apart (*list, *line, { 0.5, 0.25, 0.5 }); };
	auto value_of = [&] (uint32_t n) { return (*std::next (list->begin (), n))->value; };
	auto time_of = [&] (uint32_t n) { return (*std::next (list->begin (), n))->when.samples (); };
	/* the drawn line a quarter of the way from the first point to the second */
	auto on_first_segment = [&] () {
		ControlPoint* p0 = line->nth (0);
		ControlPoint* p1 = line->nth (1);
		const double x = p0->get_x () + 0.25 * (p1->get_x () - p0->get_x ());
		const double y = p0->get_y () + 0.25 * (p1->get_y () - p0->get_y ());
		return line->canvas_group ()->item_to_window (Duple (x, y));
	};
	const guint fine = VelmorKeyboard::fine_adjust_modifier ();

	/* up and down 20 px plainly, and 40 px finely, which is as far as 4 px plainly */
	struct {
		guint state;
		double dy;
		char const* what;
	} const moves[] = { { 0, -20.0, "plain up" }, { 0, 20.0, "plain down" }, { fine, -40.0, "fine up" }, { 0, -4.0, "plain 4 px up" } };
	std::map<std::string, double> ratio;
	for (auto const& m : moves) {
		SCOPED_TRACE (m.what);
		ASSERT_TRUE (fill ());
		const uint32_t depth = session->undo_depth ();
		const Duple from = on_first_segment ();
		drag (from, Duple (from.x, from.y + m.dy), 1, m.state);
		ASSERT_EQ (3u, list->size ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("automation range move", session->next_undo ());
		/* a gain moves by a common factor: both points by as many dB */
		ratio[m.what] = value_of (0) / 0.5;
		EXPECT_NEAR (ratio[m.what], value_of (1) / 0.25, 1e-5);
		EXPECT_EQ (m.dy < 0, ratio[m.what] > 1.0);
		EXPECT_EQ (0.5, value_of (2));
		EXPECT_EQ ((std::vector<samplepos_t> { sr, 2 * sr, 3 * sr }), (std::vector<samplepos_t> { time_of (0), time_of (1), time_of (2) }));
		editor ()->undo ();
		EXPECT_EQ (0.5, value_of (0));
		EXPECT_EQ (0.25, value_of (1));
	}
	EXPECT_NEAR (ratio["plain 4 px up"], ratio["fine up"], 1e-5);
	EXPECT_GT (ratio["plain up"], ratio["fine up"]);

	/* Escape mid-drag: the list as it was, no step */
	ASSERT_TRUE (fill ());
	{
		const uint32_t depth = session->undo_depth ();
		const Duple from = on_first_segment ();
		const double y0 = line->nth (0)->get_y ();
		press (from);
		move_to (from, Duple (from.x, from.y - 25));
		/* under way the line shows it, the list waits */
		EXPECT_LT (line->nth (0)->get_y (), y0);
		EXPECT_EQ (0.5, value_of (0));
		escape ();
		release (Duple (from.x, from.y - 25));
		EXPECT_EQ (0.5, value_of (0));
		EXPECT_EQ (0.25, value_of (1));
		EXPECT_EQ (depth, session->undo_depth ());
		ASSERT_TRUE (wait_for ([&] { return std::fabs (line->nth (0)->get_y () - y0) < 0.5; }));
	}

	/* a click on the segment adds a point there, between the two */
	ASSERT_TRUE (fill ());
	{
		const uint32_t depth = session->undo_depth ();
		const Duple at = on_first_segment ();
		press (at);
		release (at);
		ASSERT_EQ (4u, list->size ());
		EXPECT_GT (time_of (1), sr);
		EXPECT_LT (time_of (1), 2 * sr);
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("add automation event", session->next_undo ());
	}

	/* left of the first point there is no segment: a press there is the
	 * lane's, a band; released where it was pressed it adds a point there
	 * (a click on the lane), moved it adds none and leaves the points */
	ASSERT_TRUE (fill ());
	{
		ControlPoint* p0 = line->nth (0);
		const Duple left = line->canvas_group ()->item_to_window (Duple (p0->get_x () - 40, p0->get_y ()));
		press (left);
		EXPECT_TRUE (editor ()->drags ()->active ());
		EXPECT_EQ (3u, list->size ());
		release (left);
		EXPECT_EQ (4u, list->size ());
		EXPECT_LT (time_of (0), sr);
		EXPECT_EQ (0.5, value_of (1));
		EXPECT_EQ (0.25, value_of (2));
		EXPECT_EQ ("add automation event", session->next_undo ());
	}
	ASSERT_TRUE (fill ());
	{
		const uint32_t depth = session->undo_depth ();
		ControlPoint* p0 = line->nth (0);
		const Duple left = line->canvas_group ()->item_to_window (Duple (p0->get_x () - 40, p0->get_y ()));
		press (left);
		const Duple up (left.x, left.y - 20);
		move_to (left, up);
		release (up);
		EXPECT_EQ (3u, list->size ());
		EXPECT_EQ (0.5, value_of (0));
		EXPECT_EQ (0.25, value_of (1));
		EXPECT_EQ (depth, session->undo_depth ());
	}
	list->clear ();
	a->show_gain_automation (false);
}

/* A drag of the automation inside the time selection, started as a press
 * hands it to the drag manager: the lane's line, and a region's gain line
 * (whose times count from the region's start). The shape outside the
 * ranges keeps with guard points at both ends of the range and 64 samples
 * inside; the points inside follow the pointer up; one undo step. A range
 * that misses a region's line leaves the line out. */
TEST_F (EditorDragTest, AutomationRangeDragKeepsTheShapeOutsideTheRange)
{
	RouteTimeAxisView* a = import_stereo ("RangeLevels", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	const samplepos_t sr = session->sample_rate ();
	r->set_position (timepos_t (sr));
	const samplepos_t spp = editor ()->samples_per_pixel ();
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));

	/* a press at a window point handed to the drag manager, as the press handlers do */
	auto start = [] (Drag* d, Duple const& w) {
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button.time = (event_time += 500);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = 1;
		editor ()->drags ()->set (d, &ev, nullptr);
	};
	auto times_of = [] (std::shared_ptr<VELMOR::AutomationList> const& l) {
		std::vector<samplepos_t> t;
		for (auto const& e : l->events ()) {
			t.push_back (e->when.samples ());
		}
		return t;
	};
	auto value_at = [] (std::shared_ptr<VELMOR::AutomationList> const& l, samplepos_t t) {
		for (auto const& e : l->events ()) {
			if (e->when.samples () == t) {
				return e->value;
			}
		}
		return -1.0;
	};
	std::list<VELMOR::TimelineRange> const range { VELMOR::TimelineRange (timepos_t (sr), timepos_t (2 * sr), 0) };

	/* the lane: its band is the lane, top 1, bottom 0 */
	{
		SCOPED_TRACE ("lane");
		AutomationRangeDrag probe (*editor (), atv.get (), 1.f, range);
		EXPECT_EQ (1.0, probe.y_fraction (atv->y_position ()));
		EXPECT_EQ (0.0, probe.y_fraction (atv->y_position () + atv->effective_height ()));
		EXPECT_EQ (0.5, probe.y_fraction (atv->y_position () + atv->effective_height () / 2.0));

		std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
		list->clear ();
		list->add (timepos_t (sr / 2), 0.5, false, false);
		list->add (timepos_t (3 * sr / 2), 0.25, false, false);
		list->add (timepos_t (5 * sr / 2), 0.5, false, false);
		ASSERT_TRUE (wait_for ([&] { return atv->line ()->npoints () == 3; }));
		const double at_start = list->eval (timepos_t (sr));
		const double at_end = list->eval (timepos_t (2 * sr));
		const double inside = list->eval (timepos_t (sr + 64));
		const uint32_t depth = session->undo_depth ();
		const Duple lane_at = atv->base_item ()->item_to_window (Duple (3 * sr / 2 / (double) spp, atv->current_height () / 2.0));
		start (new AutomationRangeDrag (*editor (), atv.get (), 1.f, range), lane_at);
		move_to (lane_at, Duple (lane_at.x, lane_at.y - 20));
		release (Duple (lane_at.x, lane_at.y - 20));
		EXPECT_EQ ((std::vector<samplepos_t> { sr / 2, sr, sr + 64, 3 * sr / 2, 2 * sr - 64, 2 * sr, 5 * sr / 2 }), times_of (list));
		EXPECT_NEAR (at_start, value_at (list, sr), 1e-6) << "the outer guards keep the line's values";
		EXPECT_NEAR (at_end, value_at (list, 2 * sr), 1e-6);
		EXPECT_GT (value_at (list, sr + 64), inside) << "the inner guards move with the points inside";
		EXPECT_GT (value_at (list, 3 * sr / 2), 0.25);
		EXPECT_EQ (0.5, value_at (list, sr / 2));
		EXPECT_EQ (0.5, value_at (list, 5 * sr / 2));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("automation range move", session->next_undo ());
		editor ()->undo ();
		EXPECT_EQ ((std::vector<samplepos_t> { sr / 2, 3 * sr / 2, 5 * sr / 2 }), times_of (list));
		list->clear ();
	}
	a->show_gain_automation (false);
	ASSERT_TRUE (settle ());

	/* the region's gain line: the region from 1 s to 3 s, a dip at 1.75 s */
	{
		SCOPED_TRACE ("region gain line");
		RegionView* rv = view_of (a, r);
		AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
		ASSERT_TRUE (arv && arv->get_fx_line ());
		std::shared_ptr<AutomationLine> line = arv->get_fx_line ();
		std::shared_ptr<VELMOR::AutomationList> env = line->the_list ();
		const samplepos_t len = r->length_samples ();
		/* a line without points covers its region all the same */
		env->clear ();
		EXPECT_EQ (1u, AutomationRangeDrag (*editor (), { rv }, { VELMOR::TimelineRange (timepos_t (3 * sr / 2), timepos_t (2 * sr), 0) }, 0, 10).lines ());
		env->add (timepos_t (0), 1.0, false, false);
		env->add (timepos_t (3 * sr / 4), 0.5, false, false);
		env->add (timepos_t (len), 1.0, false, false);
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
		const double band_top = a->y_position ();
		const double band_height = a->current_height ();
		std::list<RegionView*> const views { rv };

		/* ranges beside the region, or starting at its end, touch no line */
		for (auto const& miss : { std::make_pair (4 * sr, 5 * sr), std::make_pair (3 * sr, 4 * sr), std::make_pair (0 * sr, sr) }) {
			AutomationRangeDrag probe (*editor (), views, { VELMOR::TimelineRange (timepos_t (miss.first), timepos_t (miss.second), 0) }, band_top, band_height);
			EXPECT_EQ (0u, probe.lines ()) << miss.first << " to " << miss.second;
		}
		std::list<VELMOR::TimelineRange> const inside { VELMOR::TimelineRange (timepos_t (3 * sr / 2), timepos_t (2 * sr), 0) };
		EXPECT_EQ (1u, AutomationRangeDrag (*editor (), views, inside, band_top, band_height).lines ());

		const double at_start = env->eval (timepos_t (sr / 2));
		const uint32_t depth = session->undo_depth ();
		const Duple at = on_row (a, 7 * sr / 4);
		start (new AutomationRangeDrag (*editor (), views, inside, band_top, band_height), at);
		move_to (at, Duple (at.x, at.y - 20));
		release (Duple (at.x, at.y - 20));
		/* the guards where the range lies in the region: 0.5 s and 1 s in */
		EXPECT_EQ ((std::vector<samplepos_t> { 0, sr / 2, sr / 2 + 64, 3 * sr / 4, sr - 64, sr, len }), times_of (env));
		EXPECT_NEAR (at_start, value_at (env, sr / 2), 1e-6);
		EXPECT_GT (value_at (env, 3 * sr / 4), 0.5);
		EXPECT_EQ (1.0, value_at (env, 0));
		EXPECT_EQ (1.0, value_at (env, len));
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("automation range move", session->next_undo ());
		editor ()->undo ();
		EXPECT_EQ ((std::vector<samplepos_t> { 0, 3 * sr / 4, len }), times_of (env));
		editor ()->redo ();
		EXPECT_EQ ((std::vector<samplepos_t> { 0, sr / 2, sr / 2 + 64, 3 * sr / 4, sr - 64, sr, len }), times_of (env));
		editor ()->undo ();
		EXPECT_EQ ((std::vector<samplepos_t> { 0, 3 * sr / 4, len }), times_of (env));

		/* Escape mid-drag: the envelope as it was, no step */
		start (new AutomationRangeDrag (*editor (), views, inside, band_top, band_height), at);
		move_to (at, Duple (at.x, at.y - 20));
		escape ();
		release (Duple (at.x, at.y - 20));
		EXPECT_EQ ((std::vector<samplepos_t> { 0, 3 * sr / 4, len }), times_of (env));
		EXPECT_EQ (depth, session->undo_depth ());
		std::dynamic_pointer_cast<VELMOR::AudioRegion> (r)->set_default_envelope ();
	}
}

TEST_F (EditorDragTest, DeleteClickRemovesRegionAndMarker)
{
	RouteTimeAxisView* a = import_stereo ("Del", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const uint32_t depth = session->undo_depth ();
	const guint del = Zedor2ezu::Keyboard::delete_mod;
	const guint but = Zedor2ezu::Keyboard::delete_but;

	/* not in the range tool */
	editor ()->set_mouse_mode (MouseRange, true);
	Duple at = on_view (rv, 0.5, 0.5);
	press (at, but, del);
	release (at, but, del);
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	editor ()->set_mouse_mode (MouseObject, true);

	press (at, but, del);
	release (at, but, del);
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());

	VELMOR::Location* l = new VELMOR::Location (*session, timepos_t (240000), timepos_t (240000), "gone", VELMOR::Location::IsMark);
	session->locations ()->add (l);
	/* (the import made the session range, with markers of its own) */
	VelmorMarker* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] {
		for (VelmorMarker* x : editor ()->location_markers ()) {
			if (x->name () == "gone") {
				m = x;
			}
		}
		return m != nullptr;
	}));
	at = m->the_item ().item_to_window (Duple (2, 6));
	press (at, but, del);
	release (at, but, del);
	ASSERT_TRUE (wait_for ([] {
		auto const& list = session->locations ()->list ();
		return std::none_of (list.begin (), list.end (), [] (VELMOR::Location const* x) { return !x->is_session_range (); });
	}));
	EXPECT_EQ (depth + 1, session->undo_depth ());
}

TEST_F (EditorDragTest, SmartModeUpperHalfRangesLowerHalfMoves)
{
	RouteTimeAxisView* a = import_stereo ("Smart", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
	ASSERT_TRUE (smart);
	smart->set_active (true);
	ASSERT_TRUE (editor ()->get_smart_mode ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	/* the upper half of the row: a time range, the region stays */
	const Duple up = on_row (a, 72000, 0.2);
	drag (up, Duple (up.x + 40, up.y));
	EXPECT_EQ (48000, r->position_sample ());
	ASSERT_EQ (1u, editor ()->get_selection ().time.size ());
	EXPECT_NEAR (72000, editor ()->get_selection ().time.start_sample (), spp);
	EXPECT_EQ (depth, session->undo_depth ());

	/* the lower half on the range's start handle: that edge moves, the
	 * region stays */
	ASSERT_EQ (1u, editor ()->get_selection ().time.size ());
	const samplepos_t range_end = editor ()->get_selection ().time.end_sample ();
	const Duple handle = on_row (a, editor ()->get_selection ().time.start_sample () + 3 * spp, 0.8);
	hover (handle);
	drag (handle, Duple (handle.x - 20, handle.y));
	EXPECT_EQ (48000, r->position_sample ());
	ASSERT_EQ (1u, editor ()->get_selection ().time.size ());
	EXPECT_NEAR (72000 - 20 * spp, editor ()->get_selection ().time.start_sample (), 2 * spp);
	EXPECT_EQ (range_end, editor ()->get_selection ().time.end_sample ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* the lower half: the region moves (inside the range, clear of its
	 * edge handles, which move the range's edges in either half) */
	const Duple low = on_row (a, 72000 + 20 * spp, 0.8);
	drag (low, Duple (low.x + 40, low.y));
	EXPECT_EQ (48000 + 40 * spp, r->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());

	/* without smart mode the upper half moves too */
	smart->set_active (false);
	editor ()->undo ();
	const Duple up2 = on_row (a, 72000, 0.2);
	drag (up2, Duple (up2.x + 40, up2.y));
	EXPECT_EQ (48000 + 40 * spp, r->position_sample ());
}

TEST_F (EditorDragTest, EditorMixerStripFollowsTheSelectedTrack)
{
	RouteTimeAxisView* a = import_stereo ("StripA", 48000);
	RouteTimeAxisView* b = import_stereo ("StripB", 48000);
	ASSERT_TRUE (a && b);
	Glib::RefPtr<Gtk::ToggleAction> show = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (show);
	/* off: selecting rows makes no strip */
	editor ()->get_selection ().set (a);
	ASSERT_TRUE (wait_for ([a] { return editor ()->get_selection ().selected (a); }));
	EXPECT_FALSE (editor ()->editor_mixer_strip ());
	auto saved_width = [] () {
		XMLNode& n = editor ()->get_state ();
		std::string w;
		const bool has = n.get_property ("mixer-width", w);
		delete &n;
		return has ? w : std::string ("(none)");
	};
	/* no strip yet: no width saved */
	EXPECT_EQ ("(none)", saved_width ());

	show->set_active (true);
	ASSERT_TRUE (editor ()->editor_mixer_strip ());
	EXPECT_TRUE (editor ()->editor_mixer_strip ()->embedded ()) << "the editor's strip is marked as its own";
	for (MixerStrip* s : Mixer_UI::instance ()->strips ()) {
		if (s != editor ()->editor_mixer_strip ()) {
			EXPECT_FALSE (s->embedded ()) << "the mixer's strips are not";
		}
	}
	/* the strip's width is saved, and comes back from the state; the strip
	 * has one layout, so a narrow width is laid out and kept as wide */
	editor ()->editor_mixer_strip ()->set_width_enum (Narrow, editor ());
	EXPECT_EQ ("Wide", saved_width ());
	{
		XMLNode& n = editor ()->get_state ();
		n.set_property ("mixer-width", std::string ("Narrow"));
		editor ()->set_state (n, 0);
		delete &n;
	}
	EXPECT_EQ (Wide, editor ()->editor_mixer_strip ()->get_width_enum ());
	EXPECT_EQ ("Wide", saved_width ());
	EXPECT_TRUE (a->route ().get () == editor ()->current_mixer_stripable ().get ());
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	EXPECT_TRUE (editor ()->editor_mixer_strip ()->is_ancestor (page->content_att_left));

	editor ()->get_selection ().set (b);
	ASSERT_TRUE (wait_for ([b] { return editor ()->current_mixer_stripable () == b->route (); }));

	show->set_active (false);
	EXPECT_FALSE (editor ()->editor_mixer_strip ()->get_parent ());
	/* shown again with nothing selected: the master bus */
	editor ()->get_selection ().clear_tracks ();
	ASSERT_TRUE (wait_for ([] { return editor ()->get_selection ().tracks.empty (); }));
	show->set_active (true);
	EXPECT_TRUE (session->master_out ().get () == editor ()->current_mixer_stripable ().get ());
	show->set_active (false);
}

TEST_F (EditorDragTest, EditorPageSidesShowTheMixerStripAndTheSidePaneAndComeBack)
{
	RouteTimeAxisView* a = import_stereo ("SideA", 48000);
	ASSERT_TRUE (a);
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action ("Editor", "show-editor-list");
	ASSERT_TRUE (mixer && list);
	mixer->set_active (false);
	list->set_active (false);
	EXPECT_FALSE (page->att_left_visible ());
	EXPECT_FALSE (page->att_right_visible ());
	/* both sides sit in the page itself */
	EXPECT_TRUE (page->content_att_left.is_ancestor (page->contents ()));
	EXPECT_TRUE (page->content_att_right.is_ancestor (page->contents ()));
	EXPECT_TRUE (editor ()->editor_list_column ().is_ancestor (page->content_att_right));

	editor ()->get_selection ().set (a);
	ASSERT_TRUE (wait_for ([a] { return editor ()->get_selection ().selected (a); }));

	/* the left side: a strip of the selected track */
	mixer->set_active (true);
	EXPECT_TRUE (page->att_left_visible ());
	ASSERT_TRUE (editor ()->editor_mixer_strip ());
	EXPECT_TRUE (editor ()->editor_mixer_strip ()->is_ancestor (page->content_att_left));
	EXPECT_TRUE (editor ()->editor_mixer_strip ()->get_visible ());
	EXPECT_TRUE (a->route () == editor ()->editor_mixer_strip ()->route ());

	/* the right side: the side pane, on its MIDI tools page */
	list->set_active (true);
	EXPECT_TRUE (page->att_right_visible ());
	EXPECT_TRUE (editor ()->editor_list_column ().get_visible ());
	Gtk::Notebook& pages = editor ()->editor_list_notebook ();
	pages.set_current_page (pages.page_num (*editor ()->midi_tools ().get_parent ()->get_parent ()));
	EXPECT_TRUE (editor ()->midi_tools_shown ());

	/* the page's "Left" and "Right" switches are the actions */
	EXPECT_TRUE (page->left_attachment_button.get_related_action () == mixer);
	EXPECT_TRUE (page->right_attachment_button.get_related_action () == list);
	EXPECT_TRUE (page->left_attachment_button.get_active ());
	/* closing the page's side closes the action too */
	page->showhide_att_right (false);
	EXPECT_FALSE (list->get_active ());
	EXPECT_FALSE (editor ()->midi_tools_shown ());
	page->showhide_att_right (true);
	EXPECT_TRUE (list->get_active ());

	/* saved with the page, and back after closing both */
	XMLNode& saved = page->get_state ();
	mixer->set_active (false);
	list->set_active (false);
	EXPECT_FALSE (page->att_left_visible ());
	EXPECT_FALSE (page->att_right_visible ());
	EXPECT_FALSE (editor ()->editor_mixer_strip ()->get_parent ());
	page->set_state (saved, 0);
	delete &saved;
	EXPECT_TRUE (mixer->get_active ());
	EXPECT_TRUE (list->get_active ());
	EXPECT_TRUE (page->att_left_visible ());
	EXPECT_TRUE (page->att_right_visible ());
	ASSERT_TRUE (editor ()->editor_mixer_strip ());
	EXPECT_TRUE (editor ()->editor_mixer_strip ()->is_ancestor (page->content_att_left));
	EXPECT_TRUE (a->route () == editor ()->editor_mixer_strip ()->route ());
	EXPECT_TRUE (editor ()->midi_tools_shown ());

	/* and a page saved with both closed opens closed */
	mixer->set_active (false);
	list->set_active (false);
	XMLNode& closed = page->get_state ();
	mixer->set_active (true);
	list->set_active (true);
	page->set_state (closed, 0);
	delete &closed;
	EXPECT_FALSE (mixer->get_active ());
	EXPECT_FALSE (list->get_active ());
	EXPECT_FALSE (page->att_left_visible ());
	EXPECT_FALSE (page->att_right_visible ());
}

TEST_F (EditorDragTest, RippleMoveTakesTheLaterRegionsAlongOnTheirRow)
{
	RouteTimeAxisView* a = import_stereo ("RippleA", 48000);
	RouteTimeAxisView* b = import_stereo ("RippleB", 48000);
	ASSERT_TRUE (a && b);
	std::shared_ptr<VELMOR::Region> first = only_region (a);
	/* a second region on A at 4 s */
	std::shared_ptr<VELMOR::Region> second = VELMOR::RegionFactory::create (first, true);
	a->playlist ()->add_region (second, timepos_t ((samplepos_t) 192000));
	ASSERT_TRUE (settle ());
	RegionView* rv = view_of (a, first);
	ASSERT_TRUE (rv && view_of (a, second));
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	/* 30 px later and down towards B: it stays on A, and the region after it goes along */
	const Duple from = on_view (rv, 0.5, 0.4);
	drag (from, Duple (from.x + 30, on_row (b, 0).y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (2u, a->playlist ()->region_list ().size ());
	EXPECT_EQ (1u, b->playlist ()->region_list ().size ());
	EXPECT_EQ (48000 + 30 * spp, first->position_sample ());
	EXPECT_EQ (192000 + 30 * spp, second->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (48000, first->position_sample ());
	EXPECT_EQ (192000, second->position_sample ());
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
}

/* Moving an audio region takes the track's automation under it along, in the
 * drag's one undo step, while "automation-follows-regions" is on; off, the
 * automation stays where it was. */
TEST_F (EditorDragTest, AutomationFollowsAMovedRegionWhenAsked)
{
	RouteTimeAxisView* a = import_stereo ("FollowsLevels", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	const samplepos_t pos = r->position_sample ();
	const samplepos_t len = r->length_samples ();
	ASSERT_GT (len, 1000);
	std::shared_ptr<VELMOR::AutomationList> list = a->route ()->gain_control ()->alist ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const bool was = VELMOR::Config->get_automation_follows_regions ();
	/* points before, inside and after the region; the region moves less than
	 * its length, so the last point inside stays clear of the one after */
	const samplepos_t outside_before = pos / 2;
	const samplepos_t in1 = pos + len / 4;
	const samplepos_t in2 = pos + len / 2;
	const samplepos_t outside_after = pos + len + 40 * spp;
	auto reset_list = [&] {
		list->clear ();
		list->add (timepos_t (outside_before), 1.0, false, false);
		list->add (timepos_t (in1), 0.25, false, false);
		list->add (timepos_t (in2), 0.5, false, false);
		list->add (timepos_t (outside_after), 1.0, false, false);
	};
	/* whether the list has a point of value v at time t */
	auto point_at = [&] (samplepos_t t, double v) {
		for (auto const& e : list->events ()) {
			if (e->when.samples () == t && std::fabs (e->value - v) < 1e-6) {
				return true;
			}
		}
		return false;
	};
	for (bool follows : { true, false }) {
		VELMOR::Config->set_automation_follows_regions (follows);
		r->set_position (timepos_t (pos));
		reset_list ();
		ASSERT_TRUE (settle ());
		const uint32_t depth = session->undo_depth ();
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		const Duple from = on_view (rv, 0.5, 0.4);
		drag (from, Duple (from.x + 20, from.y));
		ASSERT_TRUE (settle ());
		const samplepos_t d = r->position_sample () - pos;
		ASSERT_EQ (20 * spp, d) << follows;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << follows;
		EXPECT_EQ (point_at (in1 + d, 0.25), follows) << follows;
		EXPECT_EQ (point_at (in2 + d, 0.5), follows) << follows;
		EXPECT_EQ (point_at (in1, 0.25), !follows) << follows;
		EXPECT_TRUE (point_at (outside_before, 1.0)) << follows;
		EXPECT_TRUE (point_at (outside_after, 1.0)) << follows;
		if (follows) {
			/* one undo puts the region and its automation back */
			editor ()->undo ();
			EXPECT_EQ (pos, r->position_sample ());
			EXPECT_TRUE (point_at (in1, 0.25));
			EXPECT_TRUE (point_at (in2, 0.5));
			EXPECT_FALSE (point_at (in1 + d, 0.25));
		}
	}
	list->clear ();
	VELMOR::Config->set_automation_follows_regions (was);
}

/* Rippling every track: a region moved later takes along the regions of
 * every row from where it started, and the markers from there on, which
 * the canvas shows moving during the drag; the release moves the
 * locations too, in the drag's one undo step; Escape puts the markers
 * back. A copy moves the material and markers after the place it goes by
 * its length. */
TEST_F (EditorDragTest, RippleAllTakesTheMarkersAlong)
{
	RouteTimeAxisView* a = import_stereo ("RippleAllA", 48000);
	RouteTimeAxisView* b = import_stereo ("RippleAllB", 96000);
	ASSERT_TRUE (a && b);
	std::shared_ptr<VELMOR::Region> ra = only_region (a);
	std::shared_ptr<VELMOR::Region> rb = only_region (b);
	ASSERT_TRUE (ra && rb);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	VELMOR::Locations* locs = session->locations ();
	VELMOR::Location* before = new VELMOR::Location (*session, timepos_t (24000), timepos_t (24000), "ripple before", VELMOR::Location::IsMark);
	VELMOR::Location* after = new VELMOR::Location (*session, timepos_t (144000), timepos_t (144000), "ripple after", VELMOR::Location::IsMark);
	VELMOR::Location* range = new VELMOR::Location (*session, timepos_t (120000), timepos_t (192000), "ripple range", VELMOR::Location::IsRangeMarker);
	locs->add (before);
	locs->add (after);
	locs->add (range);
	ASSERT_TRUE (wait_for ([&] { return editor ()->find_location_markers (before) && editor ()->find_location_markers (after) && editor ()->find_location_markers (range); }));
	LocationMarkers* mb = editor ()->find_location_markers (before);
	LocationMarkers* ma = editor ()->find_location_markers (after);
	LocationMarkers* mr = editor ()->find_location_markers (range);
	ASSERT_TRUE (mr->end);

	VELMOR::Config->set_edit_mode (VELMOR::Ripple);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleAll);
	editor ()->get_selection ().clear ();
	RegionView* rv = view_of (a, ra);
	ASSERT_TRUE (rv && view_of (b, rb));
	const uint32_t depth = session->undo_depth ();
	const samplepos_t d = 30 * spp;

	/* Escape mid-drag: the markers moved on the canvas, then back */
	{
		const Duple from = on_view (rv, 0.5, 0.4);
		press (from);
		move_to (from, Duple (from.x + 30, from.y));
		EXPECT_EQ (144000 + d, ma->start->position ().samples ()) << "shown where it goes";
		EXPECT_EQ (120000 + d, mr->start->position ().samples ());
		EXPECT_EQ (192000 + d, mr->end->position ().samples ());
		EXPECT_EQ (24000, mb->start->position ().samples ()) << "a marker before the region stays";
		EXPECT_EQ (144000, after->start ().samples ()) << "the location waits for the release";
		escape ();
		release (Duple (from.x + 30, from.y));
		EXPECT_EQ (144000, ma->start->position ().samples ());
		EXPECT_EQ (120000, mr->start->position ().samples ());
		EXPECT_EQ (48000, ra->position_sample ());
		EXPECT_EQ (depth, session->undo_depth ());
	}

	/* the drag: the other row's region and the markers after the start go along */
	{
		const Duple from = on_view (rv, 0.5, 0.4);
		drag (from, Duple (from.x + 30, from.y));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (48000 + d, ra->position_sample ());
		EXPECT_EQ (96000 + d, rb->position_sample ());
		EXPECT_EQ (144000 + d, after->start ().samples ());
		EXPECT_EQ (120000 + d, range->start ().samples ());
		EXPECT_EQ (192000 + d, range->end ().samples ());
		EXPECT_EQ (24000, before->start ().samples ());
		EXPECT_EQ (144000 + d, ma->start->position ().samples ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (48000, ra->position_sample ());
		EXPECT_EQ (96000, rb->position_sample ());
		/* undo brings the location list back as new objects */
		VELMOR::Location* back = locs->find_first ([] (VELMOR::Location const* l) { return l->name () == "ripple after"; });
		ASSERT_TRUE (back);
		EXPECT_EQ (144000, back->start ().samples ());
	}

	/* a copy to 5 s: what lies after 5 s makes room for the copy's 2 s */
	{
		after = locs->find_first ([] (VELMOR::Location const* l) { return l->name () == "ripple after"; });
		ASSERT_TRUE (after);
		VELMOR::Location* far = new VELMOR::Location (*session, timepos_t (288000), timepos_t (288000), "ripple far", VELMOR::Location::IsMark);
		locs->add (far);
		ASSERT_TRUE (wait_for ([&] { return editor ()->find_location_markers (far) != nullptr; }));
		rv = view_of (a, ra);
		ASSERT_TRUE (rv);
		const guint copy = Zedor2ezu::Keyboard::CopyModifier;
		const Duple from = on_view (rv, 0.5, 0.4);
		const double to_x = from.x + (240000 - 48000) / (double) spp;
		press (from, 1, copy);
		move_to (from, Duple (to_x, from.y), 1, copy);
		release (Duple (to_x, from.y), 1, copy);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (2u, a->playlist ()->region_list ().size ());
		std::shared_ptr<VELMOR::Region> c = a->playlist ()->top_region_at (timepos_t ((samplepos_t) 250000));
		ASSERT_TRUE (c && c != ra);
		const samplepos_t at = c->position_sample ();
		const samplecnt_t len = c->length_samples ();
		EXPECT_EQ (288000 + len, far->start ().samples ()) << "after the copy's place: moved by its length";
		EXPECT_EQ (144000, after->start ().samples ()) << "before it: stays";
		EXPECT_EQ (depth + 1, session->undo_depth ());
		EXPECT_EQ ("region copy", session->next_undo ());
		(void) at;
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	}
	VELMOR::Config->set_edit_mode (VELMOR::Slide);
	VELMOR::Config->set_ripple_mode (VELMOR::RippleSelected);
	editor_test::remove_locations (*session, [] (VELMOR::Location const& l) { return l.name ().compare (0, 7, "ripple ") == 0; });
	ASSERT_TRUE (settle ());
}

/* A region dropped below the rows makes a track with an input per channel
 * of the region; its outputs are the master's inputs when outputs connect
 * to the master by themselves, else one per channel too. */
TEST_F (EditorDragTest, DropZoneTrackOutputsFollowTheAutoConnection)
{
	const VELMOR::AutoConnectOption was = VELMOR::Config->get_output_auto_connect ();
	struct Case {
		VELMOR::AutoConnectOption option;
		const char* name;
		uint32_t outputs;
	} const cases[] = {
		{ VELMOR::AutoConnectMaster, "MonoToMaster", 2 },
		{ VELMOR::ManualConnect, "MonoByHand", 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		VELMOR::Config->set_output_auto_connect (c.option);
		const std::string path = Glib::build_filename (tmpdir, std::string (c.name) + ".wav");
		ASSERT_TRUE (editor_test::write_float_wav (path, editor_test::sine (440, session->sample_rate (), session->sample_rate ()), session->sample_rate ()));
		editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ((samplepos_t) 48000));
		RouteTimeAxisView* a = nullptr;
		ASSERT_TRUE (wait_for ([&] { return (a = row_of (c.name)) != nullptr && !a->playlist ()->region_list ().empty (); }));
		ASSERT_TRUE (settle ());
		std::shared_ptr<VELMOR::Region> r = only_region (a);
		ASSERT_TRUE (r);
		ASSERT_EQ (1u, r->n_channels ());
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		const size_t rows = editor ()->get_track_views ().size ();
		double bottom = 0;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			bottom = std::max (bottom, tv->y_position () + tv->current_height ());
		}
		const Duple from = on_view (rv, 0.5, 0.4);
		const Duple below (from.x, editor ()->get_trackview_group ()->item_to_window (Duple (0, bottom + 20)).y);
		drag (from, below);
		ASSERT_TRUE (wait_for ([rows] { return editor ()->get_track_views ().size () == rows + 1; }));
		std::shared_ptr<VELMOR::Route> made;
		ASSERT_TRUE (wait_for ([&] {
			for (TimeAxisView* tv : editor ()->get_track_views ()) {
				RouteTimeAxisView* x = dynamic_cast<RouteTimeAxisView*> (tv);
				if (x && x->route ()->name ().find (c.name) == 0 && x != a) {
					made = x->route ();
				}
			}
			return made != nullptr;
		}));
		EXPECT_EQ (1u, made->n_inputs ().n_audio ());
		EXPECT_EQ (c.outputs, made->n_outputs ().n_audio ());
	}
	VELMOR::Config->set_output_auto_connect (was);
}

TEST_F (EditorDragTest, TrimUnderAFadeKeepsTheFadesFarEnd)
{
	RouteTimeAxisView* a = import_stereo ("Anchor", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (only_region (a));
	ASSERT_TRUE (ar);
	ar->set_fade_in_length (24000);
	RegionView* rv = view_of (a, ar);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (settle ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	/* the bottom of the left edge: the fade-in's own trim */
	const Duple from = rv->get_canvas_group ()->item_to_window (Duple (3, rv->height () - 3));
	press (from);
	ASSERT_TRUE (dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ()));
	move_to (from, Duple (from.x + 10, from.y));
	/* on the way, the fade is drawn as the trim will leave it */
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (rv);
	ASSERT_TRUE (arv && arv->start_xfade_curve_item ());
	EXPECT_NEAR ((24000 - 10 * spp) / (double) spp, arv->start_xfade_curve_item ()->bounding_box ().width (), 2.0);
	release (Duple (from.x + 10, from.y));
	EXPECT_EQ (48000 + 10 * spp, ar->position_sample ());
	/* the fade still ends where it ended in the material */
	EXPECT_EQ (24000 - 10 * spp, ar->fade_in_length ());
	editor ()->undo ();
	EXPECT_EQ (48000, ar->position_sample ());
	EXPECT_EQ (24000, ar->fade_in_length ());
}

/* A trim shows which edge it moves in the pointer's shape, and the
 * anchored-trim modifier held at the press shows the anchored shape. */
TEST_F (EditorDragTest, TrimCursorShowsTheEdgeAndTheAnchor)
{
	RouteTimeAxisView* a = import_stereo ("TrimCursor", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	MouseCursors const& mc = editor ()->cursors ();
	const guint anchored = VelmorKeyboard::trim_anchored_modifier ();
	struct Case {
		double fx;
		guint state;
		Gdk::Cursor* cursor;
	} const cases[] = {
		{ 0.01, 0, mc.trim_left },
		{ 0.01, anchored, mc.anchored_trim_left },
		{ 0.99, 0, mc.trim_right },
		{ 0.99, anchored, mc.anchored_trim_right },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << c.fx << " " << c.state);
		ASSERT_TRUE (c.cursor);
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		const Duple from = on_view (rv, c.fx, 0.3);
		press (from, 1, c.state);
		ASSERT_TRUE (editor ()->drags ()->active ());
		ASSERT_TRUE (dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ()));
		EXPECT_EQ (c.cursor->gobj (), gdk_window_get_cursor (editor ()->get_canvas ()->get_window ()->gobj ()));
		escape ();
		ASSERT_FALSE (editor ()->drags ()->active ());
		EXPECT_EQ (48000, r->position_sample ());
		ASSERT_TRUE (settle ());
	}
}

/* The line at the snapped pointer: a drag that shows its own position (a
 * trim) hides it at the press and the pointer moving on leaves it hidden;
 * a region move keeps it, at where the region would go. */
TEST_F (EditorDragTest, SnappedCursorIsHiddenByTrimsAndFollowsAMove)
{
	UIConfiguration::instance ().set_show_snapped_cursor (true);
	editor ()->set_edit_point_preference (EditAtMouse);
	RouteTimeAxisView* a = import_stereo ("Snapped", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	EditorCursor* sc = editor ()->snapped_cursor ();
	ASSERT_TRUE (sc);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	struct Case {
		double fx;
		bool hides;
	} const cases[] = { { 0.01, true }, { 0.99, true }, { 0.5, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.fx);
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		const Duple from = on_view (rv, c.fx, 0.3);
		const Duple to (from.x - 25, from.y);
		/* the pointer over the region, as a hand has it before the press */
		ASSERT_TRUE (editor_test::pointer_over (from));
		ASSERT_TRUE (wait_for ([sc] { return sc->visible (); }));
		press (from);
		ASSERT_TRUE (editor ()->drags ()->active ());
		EXPECT_EQ (c.hides, !sc->visible ());
		/* the real pointer moves on, and the drag with it */
		ASSERT_TRUE (editor_test::pointer_over (to));
		program_fixture::iterate_for (50);
		move_to (from, to);
		if (c.hides) {
			EXPECT_FALSE (sc->visible ());
		} else {
			ASSERT_TRUE (sc->visible ());
			EXPECT_EQ (48000 - 25 * spp, sc->current_sample ());
		}
		escape ();
		ASSERT_FALSE (editor ()->drags ()->active ());
		EXPECT_EQ (48000, r->position_sample ());
		ASSERT_TRUE (settle ());
	}
}

TEST_F (EditorDragTest, GainLineDragMovesTheSegmentUnderThePointer)
{
	RouteTimeAxisView* a = import_stereo ("Gain", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::AudioRegion> ar = std::dynamic_pointer_cast<VELMOR::AudioRegion> (only_region (a));
	ASSERT_TRUE (ar && ar->envelope ());
	std::shared_ptr<VELMOR::AutomationList> env = ar->envelope ();
	env->clear ();
	env->add (timepos_t ((samplepos_t) 0), 1.0, false, false);
	env->add (timepos_t ((samplepos_t) ar->length_samples ()), 1.0, false, false);
	editor ()->set_mouse_mode (MouseContent, true);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a, ar));
	ASSERT_TRUE (arv);
	ASSERT_TRUE (wait_for ([arv] { return arv->gain_line_item ()->visible (); }));
	const uint32_t depth = session->undo_depth ();
	auto values = [env] () {
		std::vector<double> v;
		for (auto const& e : env->events ()) {
			v.push_back (e->value);
		}
		return v;
	};
	/* unity lies at 80% of the content height */
	const double h = arv->content_height () - 2;
	const Duple on_line = arv->get_canvas_group ()->item_to_window (Duple (arv->width () / 2, std::round (1 + h - 0.8 * h)));
	ASSERT_EQ (GainLineItem, [&] {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_PRESS;
		ev.button.x = on_line.x;
		ev.button.y = on_line.y;
		return editor ()->region_item_type_at (arv, &ev);
	} ());

	/* down: both points lower, one step */
	drag (on_line, Duple (on_line.x, on_line.y + 10));
	std::vector<double> v = values ();
	ASSERT_EQ (2u, v.size ());
	EXPECT_LT (v[0], 1.0);
	EXPECT_DOUBLE_EQ (v[0], v[1]);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ ((std::vector<double> { 1.0, 1.0 }), values ());

	/* Escape: as before, no step. The line shows the drag; the envelope
	 * is written at the release. */
	ASSERT_TRUE (settle ());
	auto first_y = [arv] () { return arv->get_fx_line ()->nth (0)->get_y (); };
	const double y0 = first_y ();
	press (on_line);
	move_to (on_line, Duple (on_line.x, on_line.y - 12));
	EXPECT_LT (first_y (), y0);
	escape ();
	release (Duple (on_line.x, on_line.y - 12));
	EXPECT_EQ ((std::vector<double> { 1.0, 1.0 }), values ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* down and back to where it started: the line as it was, no step */
	ASSERT_TRUE (settle ());
	press (on_line);
	move_to (on_line, Duple (on_line.x, on_line.y + 10));
	EXPECT_GT (first_y (), y0);
	move_to (Duple (on_line.x, on_line.y + 10), on_line);
	release (on_line);
	ASSERT_TRUE (settle ());
	EXPECT_EQ ((std::vector<double> { 1.0, 1.0 }), values ());
	EXPECT_EQ (depth, session->undo_depth ()) << session->next_undo ();

	/* one point only: nothing to drag */
	env->clear ();
	env->add (timepos_t ((samplepos_t) 0), 1.0, false, false);
	ASSERT_TRUE (settle ());
	press (on_line);
	EXPECT_FALSE (editor ()->drag_active ());
	release (on_line);
	editor ()->set_mouse_mode (MouseObject, true);
}

TEST_F (EditorDragTest, DropBelowTheRowsMakesANewTrack)
{
	RouteTimeAxisView* a = import_stereo ("Zone", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const size_t rows = editor ()->get_track_views ().size ();
	const uint32_t depth = session->undo_depth ();
	const Duple from = on_view (rv, 0.5, 0.4);
	/* below the last row, then back onto it and down again: one new track at the end */
	double bottom = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		bottom = std::max (bottom, tv->y_position () + tv->current_height ());
	}
	const double below = editor ()->get_trackview_group ()->item_to_window (Duple (0, bottom + 20)).y;
	press (from);
	move_to (from, Duple (from.x + 20, below));
	move_to (Duple (from.x + 20, below), Duple (from.x + 20, from.y));
	move_to (Duple (from.x + 20, from.y), Duple (from.x + 20, below));
	release (Duple (from.x + 20, below));
	ASSERT_TRUE (wait_for ([rows] { return editor ()->get_track_views ().size () == rows + 1; }));
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	RouteTimeAxisView* made = nullptr;
	ASSERT_TRUE (wait_for ([&made] {
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			RouteTimeAxisView* x = dynamic_cast<RouteTimeAxisView*> (tv);
			if (x && x->route ()->name ().find ("Zone") == 0 && x->route ()->name () != "Zone") {
				made = x;
			}
		}
		return made != nullptr;
	}));
	ASSERT_EQ (1u, made->playlist ()->region_list ().size ());
	EXPECT_EQ (48000 + 20 * editor ()->samples_per_pixel (), made->playlist ()->region_list ().front ()->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	EXPECT_TRUE (made->playlist ()->region_list ().empty ());
}

/* Two regions on the last two rows dragged together below the rows keep
 * their places to each other: the lower one goes below (a new track), the
 * upper one onto the row under it; a new track's height further down
 * takes the upper one below too, and no further down than one new track
 * per row they came from. */
TEST_F (EditorDragTest, RegionsDraggedBelowTheRowsKeepTheirPlacesToEachOther)
{
	struct Case {
		int further;        /* new tracks' heights further down */
		size_t new_tracks;  /* made at the release */
		bool upper_on_lower; /* the upper region lands on the lower row */
	} const cases[] = { { 3, 2, false }, { 1, 2, false }, { 0, 1, true } };
	int nth = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.further);
		const std::string stem = "Block" + std::to_string (nth++);
		RouteTimeAxisView* up = import_stereo (stem + "Up", 48000);
		RouteTimeAxisView* low = import_stereo (stem + "Low", 48000);
		ASSERT_TRUE (up && low);
		std::shared_ptr<VELMOR::Region> ru = only_region (up);
		std::shared_ptr<VELMOR::Region> rl = only_region (low);
		RegionView* vu = view_of (up, ru);
		RegionView* vl = view_of (low, rl);
		ASSERT_TRUE (vu && vl);
		Selection& sel = editor ()->get_selection ();
		sel.set (vu);
		sel.add (vl);
		ASSERT_TRUE (settle ());
		const size_t rows = editor ()->get_track_views ().size ();
		const uint32_t depth = session->undo_depth ();
		double bottom = 0;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			bottom = std::max (bottom, tv->y_position () + tv->current_height ());
		}
		/* (the rows' sizes are known once they are shown) */
		const double h = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
		const Duple from = on_view (vl, 0.5, 0.4);
		const double below = editor ()->get_trackview_group ()->item_to_window (Duple (0, bottom + 20 + c.further * h)).y;
		press (from);
		move_to (from, Duple (from.x, below));
		release (Duple (from.x, below));
		ASSERT_TRUE (wait_for ([rows, &c] { return editor ()->get_track_views ().size () == rows + c.new_tracks; }));
		ASSERT_TRUE (settle ());
		program_fixture::iterate_for (100);
		EXPECT_EQ (rows + c.new_tracks, editor ()->get_track_views ().size ());
		EXPECT_TRUE (up->playlist ()->region_list ().empty ());
		EXPECT_EQ (c.upper_on_lower ? 1u : 0u, low->playlist ()->region_list ().size ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		editor ()->undo ();
		EXPECT_EQ (1u, up->playlist ()->region_list ().size ());
		EXPECT_EQ (1u, low->playlist ()->region_list ().size ());
		sel.clear_regions ();
		/* the next case's rows the last ones, within the window */
		std::vector<std::shared_ptr<VELMOR::Route>> gone;
		for (TimeAxisView* tv : editor ()->get_track_views ()) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->is_track ()) {
				gone.push_back (rtv->route ());
			}
		}
		for (auto const& r : gone) {
			session->remove_route (r);
		}
		ASSERT_TRUE (settle ());
	}
}

TEST_F (EditorDragTest, RangeBarDragAddsARangeMarker)
{
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();
	const double y = editor ()->range_marker_group ()->item_to_window (Duple (0, 4)).y;
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	auto ranges = [] () {
		std::vector<VELMOR::Location*> r;
		for (VELMOR::Location* l : session->locations ()->list ()) {
			if (l->is_range_marker ()) {
				r.push_back (l);
			}
		}
		return r;
	};
	auto range_drag = [] () -> RangeMarkerBarDrag* {
		std::list<Drag*> const& d = editor ()->drags ()->drags ();
		return d.empty () ? nullptr : dynamic_cast<RangeMarkerBarDrag*> (d.front ());
	};
	/* Escape: nothing, and both spans go */
	press (Duple (300, y), 1, primary);
	move_to (Duple (300, y), Duple (360, y), 1, primary);
	RangeMarkerBarDrag* rd = range_drag ();
	ASSERT_TRUE (rd);
	ASSERT_TRUE (rd->drag_band () && rd->range_rect ());
	EXPECT_TRUE (rd->drag_band ()->visible ()) << "the band over the rows shows while sweeping";
	EXPECT_TRUE (rd->range_rect ()->visible ());
	EXPECT_NEAR (300, rd->drag_band ()->x0 (), 1);
	EXPECT_NEAR (360, rd->drag_band ()->x1 (), 1);
	EXPECT_GT (rd->drag_band ()->y1 (), editor ()->get_canvas ()->get_allocation ().get_height ()) << "down over every row";
	EXPECT_EQ (rd->drag_band ()->parent (), editor ()->time_line_group ());
	ASSERT_TRUE (editor ()->temp_location ());
	EXPECT_EQ (300 * spp, editor ()->temp_location ()->start ().samples ());
	EXPECT_EQ (360 * spp, editor ()->temp_location ()->end ().samples ());
	/* the span on the bar is the editor's, filled on the range bar's height */
	VelmorCanvas::Rectangle* span = editor ()->range_drag_rect ();
	ASSERT_TRUE (span);
	EXPECT_EQ (span, rd->range_rect ());
	EXPECT_EQ (span->parent (), editor ()->range_marker_group ());
	EXPECT_EQ ("range drag", span->name);
	EXPECT_FALSE (span->outline ());
	EXPECT_EQ (UIConfiguration::instance ().color ("range drag bar rect"), span->fill_color ());
	EXPECT_NEAR (300, span->item_to_window (Duple (span->x0 (), 0)).x, 1);
	EXPECT_NEAR (360, span->item_to_window (Duple (span->x1 (), 0)).x, 1);
	EXPECT_DOUBLE_EQ (0, span->y0 ());
	EXPECT_DOUBLE_EQ (Editor::timebar_height, span->y1 ());
	escape ();
	EXPECT_FALSE (range_drag ());
	EXPECT_FALSE (span->visible ()) << "an escaped sweep leaves no span on the bar";
	release (Duple (360, y), 1, primary);
	EXPECT_TRUE (ranges ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* a plain press on the bar moves the playhead and adds nothing */
	session->request_locate (0, false, VELMOR::MustStop);
	ASSERT_TRUE (wait_for ([] { return session->transport_sample () == 0; }));
	drag (Duple (100, y), Duple (200, y));
	EXPECT_TRUE (ranges ().empty ());
	EXPECT_TRUE (wait_for ([spp] { return std::abs (session->transport_sample () - 200 * spp) <= spp; })) << session->transport_sample ();

	/* swept backwards with primary: from the pointer to the grab, named from "unnamed" */
	drag (Duple (200, y), Duple (100, y), 1, primary);
	ASSERT_EQ (1u, ranges ().size ());
	EXPECT_EQ (100 * spp, ranges ().front ()->start ().samples ());
	EXPECT_EQ (200 * spp, ranges ().front ()->end ().samples ());
	EXPECT_EQ ("unnamed1", ranges ().front ()->name ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_FALSE (range_drag ());
	EXPECT_FALSE (span->visible ()) << "the new range's markers take over from the span";
	/* the editor keeps the last span swept */
	ASSERT_TRUE (editor ()->temp_location ());
	EXPECT_EQ (100 * spp, editor ()->temp_location ()->start ().samples ());
	EXPECT_EQ (200 * spp, editor ()->temp_location ()->end ().samples ());
	/* it shows on the range bar */
	ASSERT_TRUE (wait_for ([&ranges] { return editor ()->find_location_markers (ranges ().front ()) != nullptr; }));
	EXPECT_FALSE (ranges ().front ()->is_skip ());
	/* the next one takes the following name */
	drag (Duple (600, y), Duple (700, y), 1, primary);
	ASSERT_EQ (2u, ranges ().size ());
	EXPECT_EQ ("unnamed2", ranges ().back ()->name ());
	editor ()->undo ();
	editor ()->undo ();
	EXPECT_TRUE (ranges ().empty ());

	/* with the tertiary modifier: a skip range, one undo step too */
	ASSERT_TRUE (settle ());
	drag (Duple (400, y), Duple (500, y), 1, Zedor2ezu::Keyboard::TertiaryModifier);
	ASSERT_EQ (1u, ranges ().size ());
	EXPECT_TRUE (ranges ().front ()->is_skip ());
	EXPECT_EQ ("skip1", ranges ().front ()->name ());
	EXPECT_EQ (400 * spp, ranges ().front ()->start ().samples ());
	EXPECT_EQ (500 * spp, ranges ().front ()->end ().samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_TRUE (ranges ().empty ());

	/* 3 pixels do not start it; with the copy modifier 11 do not either */
	for (guint extra : { 0u, (guint) Zedor2ezu::Keyboard::CopyModifier }) {
		SCOPED_TRACE (extra);
		const double dx = extra ? 11 : 3;
		drag (Duple (800, y), Duple (800 + dx, y), 1, primary | extra);
		EXPECT_TRUE (ranges ().empty ());
	}
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorDragTest, RangeBarClickSelectsBetweenTheNeighbouringMarks)
{
	RouteTimeAxisView* a = import_stereo ("BetweenMarks", 5 * 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	ASSERT_TRUE (settle ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double y = editor ()->range_marker_group ()->item_to_window (Duple (0, 4)).y;
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	/* a mark before the region and the end of a range after it */
	const samplepos_t m0 = r->position ().samples () - 10 * spp;
	const samplepos_t m1 = r->end ().samples () + 10 * spp;
	VELMOR::Locations* locs = session->locations ();
	/* the session's own start and end are marks too: out of the way */
	ASSERT_TRUE (locs->session_range_location ());
	locs->session_range_location ()->set (timepos_t (0), timepos_t (30 * 48000));
	VELMOR::Location* mark = new VELMOR::Location (*session, timepos_t (m0), timepos_t (m0), "between before", VELMOR::Location::IsMark);
	VELMOR::Location* range = new VELMOR::Location (*session, timepos_t (m0 - 40 * spp), timepos_t (m1), "between after", VELMOR::Location::IsRangeMarker);
	locs->add (mark);
	locs->add (range);
	for (VELMOR::Location* l : locs->list ()) {
		if (l != mark && l != range && !l->is_auto_loop () && !l->is_auto_punch () && !l->is_hidden ()) {
			ASSERT_FALSE (l->start ().samples () > m0 && l->start ().samples () < m1) << l->name ();
			ASSERT_FALSE (l->end ().samples () > m0 && l->end ().samples () < m1) << l->name ();
		}
	}
	const Duple at (on_row (a, (m0 + m1) / 2).x, y);
	const size_t nlocs = locs->list ().size ();
	Selection& sel = editor ()->get_selection ();

	/* the range tool: the time between the marks */
	editor ()->set_mouse_mode (MouseRange, true);
	sel.clear ();
	press (at, 1, primary);
	release (at, 1, primary);
	ASSERT_EQ (1u, sel.time.size ());
	EXPECT_EQ (m0, sel.time.start_sample ());
	EXPECT_EQ (m1, sel.time.end_sample ());
	EXPECT_EQ (nlocs, locs->list ().size ()) << "a click adds no range";

	/* the grab tool: everything between them on every row */
	editor ()->set_mouse_mode (MouseObject, true);
	sel.clear ();
	press (at, 1, primary);
	release (at, 1, primary);
	EXPECT_TRUE (sel.time.empty ());
	ASSERT_FALSE (sel.regions.empty ());
	bool ours = false;
	for (RegionView* v : sel.regions) {
		ours = ours || v->region () == r;
		EXPECT_TRUE (v->region ()->position ().samples () >= m0 && v->region ()->end ().samples () <= m1) << v->region ()->name ();
	}
	EXPECT_TRUE (ours);

	/* other tools select nothing */
	editor ()->set_mouse_mode (MouseDraw, true);
	sel.clear ();
	press (at, 1, primary);
	release (at, 1, primary);
	EXPECT_TRUE (sel.time.empty ());
	EXPECT_TRUE (sel.regions.empty ());

	editor ()->set_mouse_mode (MouseObject, true);
	sel.clear ();
	locs->remove (mark);
	locs->remove (range);
}

TEST_F (EditorDragTest, RegionRemovedUnderTheDragEndsItQuietly)
{
	RouteTimeAxisView* a = import_stereo ("Gone", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const uint32_t depth = session->undo_depth ();
	const Duple from = on_view (rv, 0.5, 0.4);
	press (from);
	move_to (from, Duple (from.x + 30, from.y));
	/* something else takes the region away meanwhile */
	a->playlist ()->remove_region (r);
	ASSERT_TRUE (wait_for ([a, r] { return a->view ()->find_view (r) == nullptr; }));
	motion (Duple (from.x + 40, from.y));
	release (Duple (from.x + 40, from.y));
	EXPECT_FALSE (editor ()->drag_active ());
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorDragTest, ClickOnThePlayheadLocatesNowhere)
{
	const samplepos_t spp = editor ()->samples_per_pixel ();
	session->request_locate (100 * spp);
	ASSERT_TRUE (wait_for ([spp] { return session->transport_sample () == 100 * spp && !session->locate_pending (); }));
	ASSERT_TRUE (wait_for ([spp] { return editor ()->playhead_cursor ()->current_sample () == 100 * spp; }));
	/* that locate told of, before counting */
	program_fixture::iterate_for (200);
	int locates = 0;
	ZELT::ScopedConnection c;
	session->Located.connect_same_thread (c, [&locates] () { ++locates; });
	/* a click on the playhead's head: nothing moves */
	press (Duple (101, 5));
	ASSERT_TRUE (editor ()->drag_active ());
	release (Duple (101, 5));
	program_fixture::iterate_for (100);
	EXPECT_EQ (0, locates);
	EXPECT_EQ (100 * spp, session->transport_sample ());
	/* dragged from there: one locate at the release */
	drag (Duple (100, 5), Duple (150, 5));
	ASSERT_TRUE (wait_for ([spp] { return session->transport_sample () == 150 * spp && !session->locate_pending (); }));
	/* the session tells of the locate a moment after it happened */
	EXPECT_TRUE (wait_for ([&locates] { return locates >= 1; }));
	program_fixture::iterate_for (100);
	EXPECT_EQ (1, locates);
}

/* Slipping: the contents slide under the unchanged region as the pointer
 * moves (what was under the pointer stays under it), one undo step. */
TEST_F (EditorDragTest, SlipContentsMovesTheStartInsideTheSourcesOnly)
{
	RouteTimeAxisView* a = import_stereo ("Slip", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	/* room on both sides within the file */
	r->trim_to (timepos_t ((samplepos_t) 96000), timecnt_t ((samplepos_t) 24000));
	ASSERT_EQ (48000, r->start_sample ());
	ASSERT_TRUE (settle ());
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const uint32_t depth = session->undo_depth ();

	struct Case {
		double px;
		samplepos_t start; /* within the file, after the drag */
	};
	/* (the first motion only starts the gesture) */
	const Case cases[] = { { 20, 48000 - 15 * spp }, { -20, 48000 + 15 * spp } };
	for (Case const& c : cases) {
		const Duple from = on_view (rv, 0.5, 0.4);
		drag (from, Duple (from.x + c.px, from.y), 1, VelmorKeyboard::slip_contents_modifier ());
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.start, r->start_sample ()) << c.px;
		EXPECT_EQ (96000, r->position_sample ()) << c.px;
		EXPECT_EQ (24000, r->length_samples ()) << c.px;
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.px;
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (48000, r->start_sample ()) << c.px;
		EXPECT_EQ (depth, session->undo_depth ()) << c.px;
	}
	/* Escape mid-slip: the contents back where they were, no step */
	const Duple from = on_view (rv, 0.5, 0.4);
	press (from, 1, VelmorKeyboard::slip_contents_modifier ());
	move_to (from, Duple (from.x + 20, from.y), 1, VelmorKeyboard::slip_contents_modifier ());
	ASSERT_NE (48000, r->start_sample ());
	escape ();
	release (Duple (from.x + 20, from.y), 1, VelmorKeyboard::slip_contents_modifier ());
	ASSERT_TRUE (settle ());
	EXPECT_EQ (48000, r->start_sample ());
	EXPECT_EQ (depth, session->undo_depth ());
}

/* Brushing with "b" held over a beat grid at 120 bpm: one copy at each beat
 * the pointer reaches, never two at one place and none over the region
 * itself; one undo step takes them all away. */
TEST_F (EditorDragTest, BrushLaysOneCopyPerGridLine)
{
	RouteTimeAxisView* a = import_stereo ("Brush", 0);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	snap_to_the_grid (GridTypeBeat);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t beat = session->sample_rate () / 2;
	const uint32_t depth = session->undo_depth ();

	hold_key (GDK_KEY_b, true);
	const Duple from = on_view (rv, 0.1, 0.4);
	press (from);
	/* to 2.6 beats, one pixel at a time, and back a little */
	const double to = (2.6 * beat) / spp;
	for (double x = from.x + 1; x <= to; x += 1) {
		motion (Duple (x, from.y));
	}
	motion (Duple (from.x + 2, from.y));
	release (Duple (from.x + 2, from.y));
	hold_key (GDK_KEY_b, false);
	ASSERT_TRUE (settle ());

	std::vector<samplepos_t> at;
	for (auto const& x : a->playlist ()->region_list ()) {
		at.push_back (x->position_sample ());
	}
	std::sort (at.begin (), at.end ());
	EXPECT_EQ ((std::vector<samplepos_t> { 0, beat, 2 * beat }), at);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());

	/* Escape mid-brush: the copies laid so far go again, no step */
	hold_key (GDK_KEY_b, true);
	press (from);
	for (double x = from.x + 1; x <= to; x += 4) {
		motion (Duple (x, from.y));
	}
	ASSERT_EQ (3u, a->playlist ()->region_list ().size ());
	escape ();
	release (Duple (to, from.y));
	hold_key (GDK_KEY_b, false);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1u, a->playlist ()->region_list ().size ());
	EXPECT_EQ (depth, session->undo_depth ());
	editor ()->set_grid_type (GridTypeNone);
	editor ()->set_snap_mode (SnapOff);
}

/* Clicks that change the selection enter the selection history, one entry
 * per click; a click that changes nothing adds none; undoing the selection
 * brings back the one before the click. */
TEST_F (EditorDragTest, ClicksThatSelectEnterTheSelectionHistory)
{
	RouteTimeAxisView* a = import_stereo ("ClickSel", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	editor ()->get_selection ().clear ();
	ASSERT_TRUE (settle ());
	editor ()->begin_selection_op_history ();
	const size_t start = editor ()->selection_history_size ();

	struct Click {
		const char* what;
		std::function<Duple ()> at;
		bool selected_after;
		size_t entries; /* added since the start */
	};
	const Click clicks[] = {
		{ "on the region", [rv] () { return on_view (rv, 0.5, 0.4); }, true, 1 },
		{ "on it again", [rv] () { return on_view (rv, 0.5, 0.4); }, true, 1 },
		{ "on the empty lane", [a] () { return on_row (a, 48000 * 5, 0.4); }, false, 2 },
	};
	for (Click const& c : clicks) {
		const Duple p = c.at ();
		press (p);
		release (p);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (c.selected_after, editor ()->get_selection ().selected (rv)) << c.what;
		EXPECT_EQ (start + c.entries, editor ()->selection_history_size ()) << c.what;
	}
	editor ()->undo_selection_op ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (editor ()->get_selection ().selected (rv));
	editor ()->get_selection ().clear ();
}

/* A rubber band, and the click on empty space that clears, are one step
 * each of the selection history: undoing one brings back the selection
 * before it, redoing it the selection after. The click also drops the
 * copied MIDI notes held in the selection. */
TEST_F (EditorDragTest, RubberBandAndItsClearingClickAreOneSelectionStepEach)
{
	RouteTimeAxisView* a = import_stereo ("BandStepA", 48000);
	RouteTimeAxisView* b = import_stereo ("BandStepB", 48000);
	ASSERT_TRUE (a && b);
	RegionView* ra = view_of (a, only_region (a));
	RegionView* rb = view_of (b, only_region (b));
	ASSERT_TRUE (ra && rb);
	Selection& sel = editor ()->get_selection ();
	sel.clear ();
	ASSERT_TRUE (settle ());
	editor ()->begin_selection_op_history ();
	const size_t start = editor ()->selection_history_size ();

	struct Step {
		const char* what;
		std::function<void ()> act;
		bool a_selected, b_selected;
	};
	const Step steps[] = {
		{ "band over A", [&] { drag (on_row (a, 4800, 0.2), on_row (a, 48000 * 3, 0.6)); }, true, false },
		{ "band over B", [&] { drag (on_row (b, 4800, 0.2), on_row (b, 48000 * 3, 0.6)); }, false, true },
		{ "click on empty space", [&] {
			 sel.add (new MidiCutBuffer);
			 ASSERT_EQ (1u, sel.midi_notes.size ());
			 press (on_row (a, 48000 * 8));
			 release (on_row (a, 48000 * 8));
			 EXPECT_TRUE (sel.midi_notes.empty ());
		 }, false, false },
	};
	size_t n = 0;
	for (Step const& s : steps) {
		SCOPED_TRACE (s.what);
		s.act ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (s.a_selected, sel.selected (ra));
		EXPECT_EQ (s.b_selected, sel.selected (rb));
		EXPECT_EQ (start + ++n, editor ()->selection_history_size ());
	}
	/* back through the steps, one undo each, then forward again */
	for (size_t i = n; i-- > 0;) {
		SCOPED_TRACE (std::string ("undo ") + steps[i].what);
		editor ()->undo_selection_op ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (i > 0 && steps[i - 1].a_selected, sel.selected (ra));
		EXPECT_EQ (i > 0 && steps[i - 1].b_selected, sel.selected (rb));
	}
	for (Step const& s : steps) {
		SCOPED_TRACE (std::string ("redo ") + s.what);
		editor ()->redo_selection_op ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (s.a_selected, sel.selected (ra));
		EXPECT_EQ (s.b_selected, sel.selected (rb));
	}
	sel.clear ();
}

/* A region's cue marker, drawn over it, is dragged along the region (never
 * out of it: it stays at its last place inside), Escape puts it back, and a
 * double click renames it. Its place is its distance from the region's
 * start in the source, on the canvas and in the source alike. */
TEST_F (EditorDragTest, RegionCueMarkerDragsInsideItsRegion)
{
	RouteTimeAxisView* a = import_stereo ("Cues", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	/* a region that starts 12000 samples into its file */
	r->trim_front (timepos_t ((samplepos_t) 60000));
	ASSERT_EQ (12000, r->start_sample ());
	std::shared_ptr<VELMOR::Source> src = r->source (0);
	ASSERT_TRUE (src->add_cue_marker (VELMOR::CueMarker ("verse", timepos_t ((samplepos_t) 36000))));
	ASSERT_TRUE (settle ());
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().size () == 1; }));
	const samplepos_t spp = editor ()->samples_per_pixel ();
	/* drawn 24000 samples after the region's start */
	EXPECT_EQ (24000, rv->cue_markers ().front ().first->position ().samples ());
	auto marker_at = [rv] () { return rv->cue_markers ().front ().first->the_item ().item_to_window (Duple (0, 6)); };
	auto source_place = [src] () { return src->cue_markers ().empty () ? -1 : src->cue_markers ().begin ()->position ().samples (); };

	/* Escape mid-drag: back where it was */
	Duple from = marker_at ();
	press (from);
	move_to (from, Duple (from.x + 30, from.y));
	EXPECT_EQ (24000 + 30 * spp, rv->cue_markers ().front ().first->position ().samples ());
	escape ();
	release (Duple (from.x + 30, from.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (36000, source_place ());
	EXPECT_EQ (24000, rv->cue_markers ().front ().first->position ().samples ());

	/* a drag of 20 pixels moves it 20 pixels later in the source too */
	from = marker_at ();
	drag (from, Duple (from.x + 20, from.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (36000 + 20 * spp, source_place ());
	ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().size () == 1; }));
	EXPECT_EQ (24000 + 20 * spp, rv->cue_markers ().front ().first->position ().samples ());

	/* far past the region's end: it stays at its last place inside */
	from = marker_at ();
	const double end_x = on_view (rv, 1.0, 0.5).x;
	press (from);
	motion (Duple (end_x - 10, from.y));
	motion (Duple (end_x - 5, from.y));
	motion (Duple (end_x + 200, from.y));
	release (Duple (end_x + 200, from.y));
	ASSERT_TRUE (settle ());
	const samplepos_t last = source_place () - r->start_sample ();
	EXPECT_GT (last, 0);
	EXPECT_LT (last, r->length_samples ());
	EXPECT_GT (last, r->length_samples () - 10 * spp);

	/* a double click renames it; an empty name changes nothing */
	for (std::string const& name : { std::string (), std::string ("chorus") }) {
		RegionMarkerDrag::rename_answer = [name] (std::string& t) {
			t = name;
			return true;
		};
		ASSERT_TRUE (wait_for ([rv] { return rv->cue_markers ().size () == 1; }));
		from = marker_at ();
		/* as the window system sends a double click */
		press (from);
		release (from);
		press (from);
		press (from, 1, 0, GDK_2BUTTON_PRESS);
		release (from);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, src->cue_markers ().size ());
		EXPECT_EQ (name.empty () ? "verse" : name, src->cue_markers ().begin ()->text ());
	}
	RegionMarkerDrag::rename_answer = nullptr;
}

/* Copies of one region share their source's cue markers: a marker added to
 * the source is drawn on every copy, also after some copies are gone, and
 * the copies follow the source through one connection however many there
 * are (a connection per view made large sessions slow to open and close). */
TEST_F (EditorDragTest, RegionCopiesFollowTheirSourceCueMarkers)
{
	RouteTimeAxisView* a = import_stereo ("CueCopies", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> first = only_region (a);
	ASSERT_TRUE (first);
	std::shared_ptr<VELMOR::Source> src = first->source (0);
	ASSERT_TRUE (settle ());
	const size_t followers = src->CueMarkersChanged.size ();
	ASSERT_GE (followers, 1u);
	std::vector<std::shared_ptr<VELMOR::Region>> copies { first };
	for (int n = 1; n <= 6; ++n) {
		std::shared_ptr<VELMOR::Region> c = VELMOR::RegionFactory::create (first, true);
		a->playlist ()->add_region (c, timepos_t ((samplepos_t) (n * 100000)));
		copies.push_back (c);
	}
	ASSERT_TRUE (settle ());
	for (auto const& c : copies) {
		ASSERT_TRUE (view_of (a, c));
	}
	EXPECT_EQ (followers, src->CueMarkersChanged.size ());

	auto drawn_on_all = [&] (size_t n) {
		return wait_for ([&] {
			for (auto const& c : copies) {
				RegionView* rv = view_of (a, c);
				if (!rv || rv->cue_markers ().size () != n) {
					return false;
				}
			}
			return true;
		});
	};
	ASSERT_TRUE (src->add_cue_marker (VELMOR::CueMarker ("verse", timepos_t ((samplepos_t) 12000))));
	EXPECT_TRUE (drawn_on_all (1));

	/* the first copy and two others go: the rest still follow */
	for (int n : { 0, 2, 4 }) {
		a->playlist ()->remove_region (copies[n]);
	}
	ASSERT_TRUE (settle ());
	copies = { copies[1], copies[3], copies[5], copies[6] };
	ASSERT_TRUE (src->add_cue_marker (VELMOR::CueMarker ("chorus", timepos_t ((samplepos_t) 24000))));
	EXPECT_TRUE (drawn_on_all (2));
	EXPECT_EQ (followers, src->CueMarkersChanged.size ());
	for (auto const& c : copies) {
		EXPECT_EQ (12000, view_of (a, c)->cue_markers ().front ().first->position ().samples ());
	}
}

/* The layer under a point of a row: counted from the row's bottom, one
 * per band when stacked, in half steps when expanded (the half values are
 * the gaps around the layers), always 0 when overlaid. */
TEST_F (EditorDragTest, RowsAnswerTheLayerUnderAPoint)
{
	RouteTimeAxisView* a = import_stereo ("Under", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> low = only_region (a);
	ASSERT_TRUE (low);
	std::shared_ptr<VELMOR::Region> high = VELMOR::RegionFactory::create (low, true);
	a->playlist ()->add_region (high, timepos_t ((samplepos_t) 96000));
	a->set_height (240);
	a->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (wait_for ([a] { return a->view ()->layers () == 2; }));
	const double h = a->current_height ();
	struct Case {
		StreamView::LayerDisplay display;
		double from_bottom; /* as a share of the row's height */
		double layer;
	};
	/* expanded: five bands of a fifth of the height */
	const Case cases[] = {
		{ StreamView::Stacked, 0.1, 0 }, { StreamView::Stacked, 0.49, 0 }, { StreamView::Stacked, 0.51, 1 }, { StreamView::Stacked, 0.99, 1 },
		{ StreamView::Expanded, 0.1, -0.5 }, { StreamView::Expanded, 0.3, 0 }, { StreamView::Expanded, 0.5, 0.5 },
		{ StreamView::Expanded, 0.7, 1 }, { StreamView::Expanded, 0.9, 1.5 },
		{ StreamView::Overlaid, 0.1, 0 }, { StreamView::Overlaid, 0.9, 0 },
	};
	for (Case const& c : cases) {
		a->view ()->set_layer_display (c.display);
		const double y = a->y_position () + h - c.from_bottom * h;
		std::pair<TimeAxisView*, double> r = a->covers_y_position (y);
		EXPECT_EQ (a, r.first) << c.display << " " << c.from_bottom;
		EXPECT_DOUBLE_EQ (c.layer, r.second) << c.display << " " << c.from_bottom;
	}
	EXPECT_FALSE (a->covers_y_position (a->y_position () + h).first == a);
	a->set_layer_display (StreamView::Overlaid);
	ASSERT_TRUE (settle ());
}

/* While a region is dragged, its stacked row shows its layers expanded,
 * and so does every stacked row it passes over; the end of the drag, or
 * Escape, stacks them again. A region let go in the gap above the top
 * layer of its row goes on top. */
TEST_F (EditorDragTest, DraggedOverRowsShowTheirLayersExpanded)
{
	RouteTimeAxisView* a = import_stereo ("ExpandA", 48000);
	RouteTimeAxisView* b = import_stereo ("ExpandB", 48000);
	ASSERT_TRUE (a && b);
	std::shared_ptr<VELMOR::Region> low = only_region (a);
	ASSERT_TRUE (low);
	std::shared_ptr<VELMOR::Region> high = VELMOR::RegionFactory::create (low, true);
	a->playlist ()->add_region (high, timepos_t ((samplepos_t) 96000));
	for (RouteTimeAxisView* r : { a, b }) {
		r->set_height (240);
		r->set_layer_display (StreamView::Stacked);
	}
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (wait_for ([a] { return a->view ()->layers () == 2; }));
	const uint32_t depth = session->undo_depth ();

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass);
		RegionView* lv = view_of (a, low);
		ASSERT_TRUE (lv);
		const Duple from = on_view (lv, 0.2, 0.5);
		press (from);
		move_to (from, Duple (from.x, from.y - 5));
		EXPECT_EQ (StreamView::Expanded, a->view ()->layer_display ());
		EXPECT_EQ (StreamView::Stacked, b->view ()->layer_display ());
		/* the dragged view is as high as the others in the expanded bands */
		ASSERT_TRUE (view_of (a, high));
		EXPECT_DOUBLE_EQ (view_of (a, high)->height (), lv->height ());
		EXPECT_LT (lv->height (), a->current_height () / 4);
		if (pass == 0) {
			/* over the other row and back */
			const Duple over_b = b->view ()->canvas_item ()->item_to_window (Duple (from.x, b->current_height () / 2));
			move_to (Duple (from.x, from.y - 5), Duple (from.x, over_b.y));
			EXPECT_EQ (StreamView::Expanded, b->view ()->layer_display ());
			escape ();
			release (Duple (from.x, over_b.y));
			ASSERT_TRUE (settle ());
			EXPECT_EQ (depth, session->undo_depth ());
			EXPECT_EQ (0u, low->layer ());
			EXPECT_EQ (a->playlist (), low->playlist ());
		} else {
			/* into the top band: the gap above the top layer */
			const Duple top = a->view ()->canvas_item ()->item_to_window (Duple (from.x, a->current_height () * 0.1));
			move_to (Duple (from.x, from.y - 5), Duple (from.x, top.y));
			release (Duple (from.x, top.y));
			ASSERT_TRUE (settle ());
			EXPECT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ (1u, low->layer ());
			EXPECT_EQ (0u, high->layer ());
		}
		EXPECT_EQ (StreamView::Stacked, a->view ()->layer_display ());
		EXPECT_EQ (StreamView::Stacked, b->view ()->layer_display ());
	}
	editor ()->undo ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, low->layer ());
	for (RouteTimeAxisView* r : { a, b }) {
		r->set_layer_display (StreamView::Overlaid);
	}
	ASSERT_TRUE (settle ());
}

/* A region moved or copied onto a row that shows its layers stacked goes
 * on the layer it was let go on there, under the regions above it (not on
 * top of them all), and the row stacks its layers again at the release. */
TEST_F (EditorDragTest, RegionsTakenToAStackedRowKeepTheLayerTheyWereLetGoOn)
{
	RouteTimeAxisView* a = import_stereo ("LandFrom", 48000);
	RouteTimeAxisView* b = import_stereo ("LandOn", 48000);
	ASSERT_TRUE (a && b);
	std::shared_ptr<VELMOR::Region> low = only_region (b);
	ASSERT_TRUE (low);
	std::shared_ptr<VELMOR::Region> high = VELMOR::RegionFactory::create (low, true);
	b->playlist ()->add_region (high, timepos_t ((samplepos_t) 96000));
	a->set_height (240);
	b->set_height (240);
	b->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (wait_for ([b] { return b->view ()->layers () == 2; }));
	ASSERT_EQ (0u, low->layer ());
	ASSERT_EQ (1u, high->layer ());
	const guint copy = Zedor2ezu::Keyboard::CopyModifier;

	/* the bands of B as it shows them expanded while the region is over it,
	 * a fifth of the row each: layer 0 second from the bottom, layer 1
	 * fourth; the region comes in at the layer-0 band and goes up to `up` */
	struct Case {
		const char* what;
		bool copying;
		double up; /* from the top of B, as a share of its height */
		uint32_t low, landed, high;
	} const cases[] = {
		{ "moved onto the bottom layer", false, 0.7, 1, 0, 2 },
		{ "moved up to layer 1", false, 0.3, 0, 1, 2 },
		{ "copied onto the bottom layer", true, 0.7, 1, 0, 2 },
		{ "copied up to layer 1", true, 0.3, 0, 1, 2 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::Region> src = only_region (a);
		ASSERT_TRUE (src);
		RegionView* rv = view_of (a, src);
		ASSERT_TRUE (rv);
		const uint32_t depth = session->undo_depth ();
		const guint state = c.copying ? copy : 0;
		const Duple from = on_view (rv, 0.2, 0.5);
		press (from, 1, state);
		motion (Duple (from.x, from.y + 6), 1, state);
		motion (Duple (from.x, on_row (b, 0, 0.7).y), 1, state);
		EXPECT_EQ (StreamView::Expanded, b->view ()->layer_display ());
		const Duple to (from.x, on_row (b, 0, c.up).y);
		motion (to, 1, state);
		release (to, 1, state);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (StreamView::Stacked, b->view ()->layer_display ()) << "B is left showing its layers expanded";
		EXPECT_EQ (c.copying ? 1u : 0u, a->playlist ()->region_list ().size ());
		ASSERT_EQ (3u, b->playlist ()->region_list ().size ());
		std::shared_ptr<VELMOR::Region> landed;
		for (std::shared_ptr<VELMOR::Region> const& r : b->playlist ()->region_list ()) {
			if (r != low && r != high) {
				landed = r;
			}
		}
		ASSERT_TRUE (landed);
		EXPECT_EQ (48000, landed->position_sample ());
		EXPECT_EQ (c.landed, landed->layer ());
		EXPECT_EQ (c.low, low->layer ());
		EXPECT_EQ (c.high, high->layer ());
		EXPECT_EQ (depth + 1, session->undo_depth ());
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		ASSERT_EQ (2u, b->playlist ()->region_list ().size ());
		EXPECT_EQ (0u, low->layer ());
		EXPECT_EQ (1u, high->layer ());
		ASSERT_EQ (1u, a->playlist ()->region_list ().size ());
	}
	b->set_layer_display (StreamView::Overlaid);
	ASSERT_TRUE (settle ());
}

/* In a row that shows its layers stacked, dragging a region up or down
 * within the row takes it to the layer under the pointer: one undo step,
 * undone as one; Escape leaves the layering as it was. */
TEST_F (EditorDragTest, DragWithinAStackedRowChangesTheLayer)
{
	RouteTimeAxisView* a = import_stereo ("Layers", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> low = only_region (a);
	ASSERT_TRUE (low);
	/* a second region over the first's second half: the upper layer */
	std::shared_ptr<VELMOR::Region> high = VELMOR::RegionFactory::create (low, true);
	a->playlist ()->add_region (high, timepos_t ((samplepos_t) 96000));
	ASSERT_EQ (0u, low->layer ());
	ASSERT_EQ (1u, high->layer ());
	a->set_height (240);
	a->set_layer_display (StreamView::Stacked);
	ASSERT_TRUE (settle ());
	ASSERT_TRUE (wait_for ([a] { return a->view ()->layers () == 2; }));
	RegionView* lv = view_of (a, low);
	ASSERT_TRUE (lv);
	const double band = a->view ()->child_height ();
	const uint32_t depth = session->undo_depth ();

	/* a point of the low region left of the high one, in the low band */
	auto grab = [a, lv] () { return on_view (lv, 0.2, 0.5); };
	/* Escape half way: as before */
	Duple from = grab ();
	press (from);
	move_to (from, Duple (from.x, from.y - band));
	escape ();
	release (Duple (from.x, from.y - band));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, low->layer ());
	EXPECT_EQ (1u, high->layer ());
	EXPECT_EQ (depth, session->undo_depth ());

	/* up one band: the low region goes on top, in its place in time */
	lv = view_of (a, low);
	ASSERT_TRUE (lv);
	from = grab ();
	press (from);
	move_to (from, Duple (from.x, from.y - band));
	release (Duple (from.x, from.y - band));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (1u, low->layer ());
	EXPECT_EQ (0u, high->layer ());
	EXPECT_EQ (48000, low->position_sample ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, low->layer ());
	EXPECT_EQ (1u, high->layer ());
	a->set_layer_display (StreamView::Overlaid);
}

/* A region moved along its row under a higher one comes back from the
 * drag's own layer below it again: the row's views are stacked by layer,
 * whatever way they went through the drag. */
TEST_F (EditorDragTest, AMovedRegionIsRestackedUnderTheHigherOne)
{
	RouteTimeAxisView* a = import_stereo ("Restack", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> low = only_region (a);
	ASSERT_TRUE (low);
	std::shared_ptr<VELMOR::Region> high = VELMOR::RegionFactory::create (low, true);
	a->playlist ()->add_region (high, timepos_t ((samplepos_t) 96000));
	ASSERT_TRUE (settle ());
	ASSERT_EQ (0u, low->layer ());
	ASSERT_EQ (1u, high->layer ());
	RegionView* lv = view_of (a, low);
	RegionView* hv = view_of (a, high);
	ASSERT_TRUE (lv && hv);
	/* where each view's group lies among the row's items, bottom first */
	auto place = [a] (RegionView* rv) {
		std::list<VelmorCanvas::Item*> const& items = a->view ()->region_container ()->items ();
		return std::distance (items.begin (), std::find (items.begin (), items.end (), rv->get_canvas_group ()));
	};
	ASSERT_LT (place (lv), place (hv));

	/* the low region's left part, 20 pixels later: still under the high one */
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const Duple from = on_view (lv, 0.1, 0.5);
	drag (from, Duple (from.x + 20, from.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (48000 + 20 * spp, low->position_sample ());
	EXPECT_EQ (0u, low->layer ());
	EXPECT_EQ (1u, high->layer ());
	ASSERT_EQ (lv, view_of (a, low));
	EXPECT_LT (place (lv), place (hv)) << "the moved view is drawn over the region above it";
	editor ()->undo ();
	ASSERT_TRUE (settle ());
}

/* A transient's line dragged sideways with the object tool takes the
 * transient to where it is let go, one undo step. */
TEST_F (EditorDragTest, TransientLineDragMovesTheTransient)
{
	RouteTimeAxisView* a = import_stereo ("Onset", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a, r));
	ASSERT_TRUE (arv);
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->set_snap_mode (SnapOff);
	r->add_transient (r->position_sample () + 24000);
	ASSERT_TRUE (wait_for ([arv] { return arv->transient_lines ().size () == 1; }));
	ASSERT_TRUE (settle ());
	const double spp = editor ()->samples_per_pixel ();
	const float x = arv->transient_lines ().front ().x;
	const Duple from = arv->get_canvas_group ()->item_to_window (Duple (x, arv->height () * 0.5));
	const uint32_t depth = session->undo_depth ();
	drag (from, Duple (from.x + 40, from.y));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("move transient", session->next_undo ());
	ASSERT_EQ (1u, r->transients ().size ());
	EXPECT_NEAR ((double) r->transients ().front (), 24000.0 + 40 * spp, 1.5 * spp);
	EXPECT_EQ (1u, r->playlist ()->region_list ().size ()) << "the region itself stays";
	EXPECT_EQ (48000, r->position_sample ());
	editor ()->undo ();
	EXPECT_EQ ((std::vector<VELMOR::samplepos_t> { 24000 }), r->transients ());
}

/* A transient's line under the pointer is drawn red, and takes the
 * zero-line colour again when the pointer moves off it or leaves the
 * region. */
TEST_F (EditorDragTest, ATransientLineUnderThePointerIsRed)
{
	RouteTimeAxisView* a = import_stereo ("Lit", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a, r));
	ASSERT_TRUE (arv);
	editor ()->set_mouse_mode (MouseObject, true);
	r->add_transient (r->position_sample () + 24000);
	ASSERT_TRUE (wait_for ([arv] { return arv->transient_lines ().size () == 1; }));
	ASSERT_TRUE (settle ());
	VelmorCanvas::Line* line = arv->transient_lines ().front ().line;
	const uint32_t plain = UIConfiguration::instance ().color ("zero line");
	ASSERT_NE (0xFF0000FFu, plain);
	EXPECT_EQ (plain, line->outline_color ());
	const float x = arv->transient_lines ().front ().x;
	auto send = [arv] (GdkEventType type, Duple const& w) {
		GdkEvent ev = {};
		ev.type = type;
		ev.motion.window = editor ()->get_canvas ()->get_window ()->gobj ();
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		if (type == GDK_LEAVE_NOTIFY) {
			ev.crossing.window = editor ()->get_canvas ()->get_window ()->gobj ();
			ev.crossing.x = w.x;
			ev.crossing.y = w.y;
			ev.crossing.detail = GDK_NOTIFY_ANCESTOR;
		}
		arv->get_canvas_group ()->Event (&ev);
	};
	const Duple on = arv->get_canvas_group ()->item_to_window (Duple (x, arv->height () * 0.5));
	send (GDK_MOTION_NOTIFY, on);
	EXPECT_EQ (0xFF0000FFu, line->outline_color ()) << "under the pointer";
	send (GDK_MOTION_NOTIFY, Duple (on.x + 30, on.y));
	EXPECT_EQ (plain, line->outline_color ()) << "moved off it";
	send (GDK_MOTION_NOTIFY, on);
	ASSERT_EQ (0xFF0000FFu, line->outline_color ());
	send (GDK_LEAVE_NOTIFY, Duple (0, 0));
	EXPECT_EQ (plain, line->outline_color ()) << "left the region";
}

/* Of two transient lines, the one dragged is the one whose transient moves,
 * also when it is let go on the other's pixel; Escape puts the line back
 * and records nothing. */
TEST_F (EditorDragTest, TheDraggedTransientLineIsTheOneMoved)
{
	RouteTimeAxisView* a = import_stereo ("Onsets", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (view_of (a, r));
	ASSERT_TRUE (arv);
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->set_snap_mode (SnapOff);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t first = 24000;
	const samplepos_t second = 24000 + 40 * spp;
	r->add_transient (r->position_sample () + first);
	r->add_transient (r->position_sample () + second);
	ASSERT_TRUE (wait_for ([arv] { return arv->transient_lines ().size () == 2; }));
	ASSERT_TRUE (settle ());
	auto line_at = [arv] (int i) {
		auto f = arv->transient_lines ().begin ();
		std::advance (f, i);
		return *f;
	};
	const float x0 = line_at (0).x;
	const float x1 = line_at (1).x;
	ASSERT_NEAR (x1 - x0, 40.f, 1.f);
	const Duple from = arv->get_canvas_group ()->item_to_window (Duple (x1, arv->height () * 0.5));

	/* Escape mid-drag: the line back where it was, no step */
	const uint32_t depth = session->undo_depth ();
	press (from);
	ASSERT_TRUE (editor ()->drag_active ());
	move_to (from, Duple (from.x - 25, from.y));
	escape ();
	release (Duple (from.x - 25, from.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (depth, session->undo_depth ());
	EXPECT_EQ ((std::vector<VELMOR::samplepos_t> { first, second }), r->transients ());
	EXPECT_EQ (x1, line_at (1).line->x0 ());

	/* the second let go on the first one's pixel: only the second moves */
	drag (from, Duple (from.x - (x1 - x0), from.y));
	ASSERT_TRUE (settle ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("move transient", session->next_undo ());
	/* (two transients at one place are one) */
	std::vector<VELMOR::samplepos_t> const t = r->transients ();
	ASSERT_FALSE (t.empty ());
	EXPECT_NE (t.end (), std::find (t.begin (), t.end (), first)) << "the first stays";
	EXPECT_EQ (t.end (), std::find (t.begin (), t.end (), second)) << "the second moved";
	for (VELMOR::samplepos_t v : t) {
		EXPECT_NEAR ((double) v, (double) first, 1.5 * spp);
	}
	editor ()->undo ();
	EXPECT_EQ ((std::vector<VELMOR::samplepos_t> { first, second }), r->transients ());
}

/* Cutting the region being dragged ends the drag first: the release after
 * it moves nothing, and undo brings the region back where it was. */
TEST_F (EditorDragTest, CutDuringADragEndsTheDrag)
{
	RouteTimeAxisView* a = import_stereo ("CutDrag", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	editor ()->set_mouse_mode (MouseObject, true);
	const Duple from = on_view (rv, 0.5, 0.5);
	press (from);
	move_to (from, Duple (from.x + 60, from.y));
	ASSERT_TRUE (editor ()->drags ()->active ());
	editor ()->get_selection ().set (rv);
	const uint32_t depth = session->undo_depth ();
	editor ()->cut ();
	EXPECT_FALSE (editor ()->drags ()->active ());
	EXPECT_TRUE (a->playlist ()->region_list ().empty ());
	release (Duple (from.x + 60, from.y));
	EXPECT_EQ (depth + 1, session->undo_depth ()) << "the cut alone";
	editor ()->undo ();
	ASSERT_EQ (1u, a->playlist ()->region_list ().size ());
	EXPECT_EQ (48000, a->playlist ()->region_list ().front ()->position_sample ());
}

/* The draw tool on an empty MIDI track row: a drag makes a MIDI region over
 * the span the pointer swept (either side of the press), a click one beat
 * at the click; each one undo step, and Escape mid-drag leaves nothing. */
TEST_F (EditorDragTest, DrawToolMakesMidiRegionsOnAnEmptyMidiRow)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Drawn",
	                                                    VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	RouteTimeAxisView* row = nullptr;
	ASSERT_TRUE (wait_for ([&row] { return (row = row_of ("Drawn")) != nullptr && row->view (); }));
	ASSERT_TRUE (settle ());
	editor ()->set_mouse_mode (MouseDraw, true);
	ASSERT_TRUE (settle ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	std::shared_ptr<VELMOR::Playlist> pl = row->playlist ();
	ASSERT_TRUE (pl);

	struct Case {
		const char* what;
		samplepos_t press;
		double px; /* pointer travel; 0 is a click */
		samplepos_t start;
		samplepos_t length; /* 0: one beat */
	};
	const Case cases[] = {
		{ "rightwards", 96000, 200, 96000, 200 * spp },
		{ "leftwards", 192000, -150, 192000 - 150 * spp, 150 * spp },
		{ "click", 48000, 0, 48000, 0 },
	};
	for (Case const& c : cases) {
		const uint32_t depth = session->undo_depth ();
		const Duple from = on_row (row, c.press);
		if (c.px == 0) {
			press (from);
			release (from);
		} else {
			drag (from, Duple (from.x + c.px, from.y));
		}
		ASSERT_TRUE (settle ());
		ASSERT_EQ (1u, pl->region_list ().size ()) << c.what;
		std::shared_ptr<VELMOR::Region> r = pl->region_list ().front ();
		EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiRegion> (r)) << c.what;
		EXPECT_NEAR ((double) c.start, (double) r->position_sample (), 2.0) << c.what;
		if (c.length) {
			EXPECT_NEAR ((double) c.length, (double) r->length_samples (), 2.0) << c.what;
		} else {
			EXPECT_EQ (Beats (1, 0), r->length ().beats ()) << c.what;
		}
		EXPECT_EQ (depth + 1, session->undo_depth ()) << c.what;
		EXPECT_EQ (r, pl->region_list ().front ()) << c.what;
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_TRUE (pl->region_list ().empty ()) << c.what;
	}

	/* Escape in the middle of the drag: no region, no step */
	const uint32_t depth = session->undo_depth ();
	const Duple from = on_row (row, 96000);
	press (from);
	move_to (from, Duple (from.x + 120, from.y));
	ASSERT_EQ (1u, pl->region_list ().size ());
	escape ();
	release (Duple (from.x + 120, from.y));
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (pl->region_list ().empty ());
	EXPECT_EQ (depth, session->undo_depth ());
	editor ()->set_mouse_mode (MouseObject, true);
}

/* Copies made by one copy drag are grouped as their sources were, in a
 * group of their own (ungrouped sources give ungrouped copies); a MIDI
 * region dropped below the rows makes a MIDI track for it. */
TEST_F (EditorDragTest, CopiesKeepTheirGroupingAndMidiDropsMakeMidiTracks)
{
	RouteTimeAxisView* a = import_stereo ("Grouped", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	ASSERT_TRUE (r);
	const guint copy = Zedor2ezu::Keyboard::CopyModifier;
	for (uint64_t group : { (uint64_t) 0, (uint64_t) (VELMOR::Region::get_retained_group_id (true)) }) {
		r->set_region_group (group);
		RegionView* rv = view_of (a, r);
		ASSERT_TRUE (rv);
		editor ()->get_selection ().set (rv);
		const Duple from = on_view (rv, 0.5, 0.4);
		drag (from, Duple (from.x + 300, from.y), 1, copy);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (2u, a->playlist ()->region_list ().size ()) << group;
		std::shared_ptr<VELMOR::Region> made;
		for (std::shared_ptr<VELMOR::Region> const& x : a->playlist ()->region_list ()) {
			if (x != r) {
				made = x;
			}
		}
		ASSERT_TRUE (made);
		if (group == 0) {
			EXPECT_EQ (0u, made->region_group ());
		} else {
			EXPECT_NE (0u, made->region_group ());
			EXPECT_NE (group, made->region_group ()) << "the copy is grouped with its source";
			EXPECT_TRUE (made->is_explicitly_grouped ());
		}
		editor ()->undo ();
		ASSERT_TRUE (settle ());
	}

	/* a MIDI region below the last row */
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Notes",
	                                                    VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	RouteTimeAxisView* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] { return (m = row_of ("Notes")) != nullptr && m->view (); }));
	MidiTimeAxisView* mrow = dynamic_cast<MidiTimeAxisView*> (m);
	ASSERT_TRUE (mrow);
	std::shared_ptr<VELMOR::MidiRegion> mr = mrow->add_region (timepos_t ((samplepos_t) 48000), timecnt_t (Beats (4, 0)), true);
	ASSERT_TRUE (mr);
	RegionView* mv = view_of (m, mr);
	ASSERT_TRUE (mv);
	const size_t rows = editor ()->get_track_views ().size ();
	double bottom = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		bottom = std::max (bottom, tv->y_position () + tv->current_height ());
	}
	const double below = editor ()->get_trackview_group ()->item_to_window (Duple (0, bottom + 20)).y;
	const Duple from = on_view (mv, 0.5, 0.4);
	press (from);
	move_to (from, Duple (from.x + 20, below));
	release (Duple (from.x + 20, below));
	ASSERT_TRUE (wait_for ([rows] { return editor ()->get_track_views ().size () == rows + 1; }));
	RouteTimeAxisView* made = dynamic_cast<RouteTimeAxisView*> (editor ()->get_track_views ().back ());
	ASSERT_TRUE (made);
	EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiTrack> (made->route ())) << "a MIDI region needs a MIDI track";
	ASSERT_TRUE (wait_for ([made] { return made->playlist () && made->playlist ()->region_list ().size () == 1; }));
	EXPECT_TRUE (std::dynamic_pointer_cast<VELMOR::MidiRegion> (made->playlist ()->region_list ().front ()));
	EXPECT_EQ (m->current_height (), made->current_height ());
}

/* A copy drag of a MIDI region shares the original's notes until
 * "midi-copy-is-fork" is on; then the copy has a source of its own,
 * holding the same notes, and a note added to the copy is not in the
 * original. Audio copies share their material either way. */
TEST_F (EditorDragTest, MidiCopiesAreIndependentWhenTheSessionSaysSo)
{
	VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
	                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, "Forks",
	                                                    VELMOR::PresentationInfo::max_order);
	ASSERT_EQ (1u, mt.size ());
	RouteTimeAxisView* m = nullptr;
	ASSERT_TRUE (wait_for ([&m] { return (m = row_of ("Forks")) != nullptr && m->view (); }));
	MidiTimeAxisView* mrow = dynamic_cast<MidiTimeAxisView*> (m);
	ASSERT_TRUE (mrow);
	std::shared_ptr<VELMOR::MidiRegion> mr = mrow->add_region (timepos_t ((samplepos_t) 48000), timecnt_t (Beats (4, 0)), true);
	ASSERT_TRUE (mr);
	{
		std::shared_ptr<VELMOR::MidiModel> model = mr->model ();
		ASSERT_TRUE (model);
		VELMOR::MidiModel::NoteDiffCommand* cmd = model->new_note_diff_command ("notes");
		cmd->add (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (0, 0), Beats (1, 0), 60, 100)));
		model->apply_diff_command_as_commit (*session, cmd);
	}
	ASSERT_TRUE (settle ());
	const bool was = session->config.get_midi_copy_is_fork ();
	const guint copy = Zedor2ezu::Keyboard::CopyModifier;
	std::shared_ptr<VELMOR::Playlist> pl = m->playlist ();
	for (bool fork : { false, true }) {
		SCOPED_TRACE (fork);
		session->config.set_midi_copy_is_fork (fork);
		RegionView* mv = view_of (m, mr);
		ASSERT_TRUE (mv);
		editor ()->get_selection ().set (mv);
		const uint32_t depth = session->undo_depth ();
		const Duple from = on_view (mv, 0.5, 0.4);
		drag (from, Duple (from.x + 400, from.y), 1, copy);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (2u, pl->region_list ().size ());
		EXPECT_EQ (depth + 1, session->undo_depth ()) << "one step, the new source included";
		std::shared_ptr<VELMOR::MidiRegion> made;
		for (std::shared_ptr<VELMOR::Region> const& x : pl->region_list ()) {
			if (x != mr) {
				made = std::dynamic_pointer_cast<VELMOR::MidiRegion> (x);
			}
		}
		ASSERT_TRUE (made);
		ASSERT_TRUE (made->midi_source (0) && made->model ());
		EXPECT_EQ (fork, made->midi_source (0) != mr->midi_source (0));
		EXPECT_EQ (1u, made->model ()->notes ().size ()) << "the copy has the original's notes";
		/* a note added to the copy */
		VELMOR::MidiModel::NoteDiffCommand* cmd = made->model ()->new_note_diff_command ("more");
		cmd->add (VELMOR::MidiModel::NotePtr (new Noktal::Note<Beats> (0, Beats (2, 0), Beats (1, 0), 64, 100)));
		made->model ()->apply_diff_command_as_commit (*session, cmd);
		EXPECT_EQ (fork ? 1u : 2u, mr->model ()->notes ().size ());
		editor ()->undo ();
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (1u, pl->region_list ().size ());
		EXPECT_EQ (1u, mr->model ()->notes ().size ());
	}
	session->config.set_midi_copy_is_fork (was);
}

/* The session goes while a region is being dragged: the drag ends with
 * nothing done (its views go with the session), the playhead is hidden
 * until a session is there again, and the pointer's later motion and
 * release do nothing. */
TEST_F (EditorDragTest, ASessionThatGoesMidDragEndsTheDrag)
{
	RouteTimeAxisView* a = import_stereo ("Gone", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> r = only_region (a);
	RegionView* rv = view_of (a, r);
	ASSERT_TRUE (rv);
	const Duple from = on_view (rv, 0.5, 0.3);
	press (from);
	move_to (from, Duple (from.x + 40, from.y));
	ASSERT_TRUE (editor ()->drags ()->active ());
	ASSERT_TRUE (editor ()->playhead_cursor ()->visible ());

	editor ()->set_session (nullptr);
	EXPECT_FALSE (editor ()->drags ()->active ());
	EXPECT_FALSE (editor ()->playhead_cursor ()->visible ());
	move_to (Duple (from.x + 40, from.y), Duple (from.x + 80, from.y));
	release (Duple (from.x + 80, from.y));
	program_fixture::iterate_for (50);

	editor ()->set_session (session);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (editor ()->playhead_cursor ()->visible ());
	EXPECT_EQ (48000, r->position_sample ());
	EXPECT_FALSE (editor ()->drags ()->active ());
}

/* In smart mode the pointer over a time selection on an automation lane
 * shows the up-down cursor (a drag there moves the lane's points in the
 * range); elsewhere on the lane, over a time selection on a track's own
 * row, or without smart mode, the grab tool's cursor stays. */
TEST_F (EditorDragTest, SmartModeShowsTheUpDownCursorOverALanesTimeSelection)
{
	RouteTimeAxisView* a = import_stereo ("UpDown", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	Glib::RefPtr<Gtk::ToggleAction> smart = ActionManager::get_toggle_action ("Editor", "set-mouse-mode-object-range");
	ASSERT_TRUE (smart);
	smart->set_active (true);
	ASSERT_TRUE (editor ()->get_smart_mode ());
	Gdk::Cursor* const up_down = MouseCursors::shared ().up_down;
	const samplepos_t sr = session->sample_rate ();
	const double spp = editor ()->samples_per_pixel ();
	Selection& sel = editor ()->get_selection ();
	auto on = [spp] (TimeAxisView* tv, samplepos_t s) {
		return tv->canvas_display ()->item_to_window (Duple (s / spp, tv->current_height () / 2.0));
	};
	struct Case {
		const char* what;
		TimeAxisView* row;
		samplepos_t at;
		bool smart;
		bool up_down;
	};
	const Case cases[] = {
		{ "the lane's selection", atv.get (), 3 * sr / 2, true, true },
		{ "the lane outside it", atv.get (), 5 * sr / 2, true, false },
		{ "the track's selection", a, 3 * sr / 2, true, false },
		{ "the lane's selection, no smart mode", atv.get (), 3 * sr / 2, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		smart->set_active (c.smart);
		/* a time selection of one to two seconds on the row */
		sel.set (c.row);
		sel.set (timepos_t (sr), timepos_t (2 * sr));
		ASSERT_TRUE (settle ());
		ASSERT_TRUE (editor_test::pointer_over (on (c.row, c.at)));
		EXPECT_EQ (c.up_down, editor ()->which_mode_cursor () == up_down);
	}
	smart->set_active (false);
	sel.clear ();
	a->show_gain_automation (false);
}

/* A press on a lane's time selection starts the drag of its automation in
 * the range with the up-down cursor, as the presses on a track's regions
 * under the selection do: the grab tool's cursor, shown before the press,
 * does not stay for a drag that only goes up and down. */
TEST_F (EditorDragTest, ARangeDragStartedOverALaneShowsTheUpDownCursor)
{
	RouteTimeAxisView* a = import_stereo ("LaneUpDown", 48000);
	ASSERT_TRUE (a);
	std::shared_ptr<AutomationTimeAxisView> atv;
	ASSERT_TRUE (show_gain_lane (a, atv));
	editor ()->set_mouse_mode (MouseObject, true);
	ASSERT_FALSE (editor ()->get_smart_mode ());
	Gdk::Cursor* const up_down = MouseCursors::shared ().up_down;
	const samplepos_t sr = session->sample_rate ();
	const double spp = editor ()->samples_per_pixel ();
	Selection& sel = editor ()->get_selection ();
	sel.set (atv.get ());
	sel.set (timepos_t (sr), timepos_t (2 * sr));
	ASSERT_TRUE (settle ());
	const Duple w = atv->canvas_display ()->item_to_window (Duple (3 * sr / 2 / spp, atv->current_height () / 2.0));
	ASSERT_TRUE (editor_test::pointer_over (w));
	hover (w);
	ASSERT_NE (up_down, editor ()->get_canvas_cursor ()) << "the grab tool's cursor before the press";

	press (w);
	ASSERT_EQ (1u, editor ()->drags ()->drags ().size ());
	EXPECT_TRUE (dynamic_cast<AutomationRangeDrag*> (editor ()->drags ()->drags ().front ()));
	EXPECT_EQ (up_down, editor ()->get_canvas_cursor ());
	move_to (w, Duple (w.x, w.y - 10));
	EXPECT_EQ (up_down, editor ()->get_canvas_cursor ()) << "kept while the drag moves";
	release (Duple (w.x, w.y - 10));
	EXPECT_FALSE (editor ()->drags ()->active ());
	sel.clear ();
	a->show_gain_automation (false);
}

/* A dragged MIDI region shows the note range of where it is: below the
 * rows, with no lane to take a range from, the octave from middle C (60 to
 * 71), its notes laid out in it (a note outside hidden); over another MIDI
 * row, that row's range; back on its own row once the drag is let go, its
 * lane's range again. */
TEST_F (EditorDragTest, DraggedMidiViewsShowTheNoteRangeOfWhereTheyAre)
{
	std::shared_ptr<VELMOR::MidiTrack> track;
	ASSERT_TRUE (midi_test::add_midi_track (*session, "Octave", track));
	MidiTimeAxisView* row = midi_test::midi_row_of ("Octave");
	ASSERT_TRUE (row && row->view ());
	std::shared_ptr<VELMOR::MidiRegion> mr = midi_test::add_notes_region (
	        *session, *track, { { 0, Beats (0, 0), Beats (1, 0), 30, 100 }, { 0, Beats (1, 0), Beats (1, 0), 64, 100 } }, 48000, Beats (4, 0));
	ASSERT_TRUE (mr);
	MidiRegionView* mv = dynamic_cast<MidiRegionView*> (view_of (row, mr));
	ASSERT_TRUE (mv);
	MidiStreamView* lane = dynamic_cast<MidiStreamView*> (row->view ());
	ASSERT_TRUE (lane);
	ASSERT_TRUE (wait_for ([&] { return midi_test::KeysTrackTest::item_of_pitch (mv, 30) && midi_test::KeysTrackTest::item_of_pitch (mv, 64); }));
	ASSERT_TRUE (settle ());
	/* the lane shows both notes */
	ASSERT_LE (lane->lowest_visible_note (), 30);
	ASSERT_GE (lane->highest_visible_note (), 64);
	EXPECT_TRUE (midi_test::KeysTrackTest::item_of_pitch (mv, 30)->item ()->visible ());

	double bottom = 0;
	for (TimeAxisView* tv : editor ()->get_track_views ()) {
		bottom = std::max (bottom, tv->y_position () + tv->current_height ());
	}
	const double below = editor ()->get_trackview_group ()->item_to_window (Duple (0, bottom + 20)).y;
	const Duple from = on_view (mv, 0.5, 0.4);
	press (from);
	move_to (from, Duple (from.x + 20, below));
	EXPECT_EQ (60, mv->lowest_shown_note ());
	EXPECT_EQ (71, mv->highest_shown_note ());
	NoteBase* low = midi_test::KeysTrackTest::item_of_pitch (mv, 30);
	NoteBase* mid = midi_test::KeysTrackTest::item_of_pitch (mv, 64);
	ASSERT_TRUE (low && mid);
	EXPECT_FALSE (low->item ()->visible ()) << "a note below the octave is hidden";
	EXPECT_TRUE (mid->item ()->visible ());
	/* twelve notes in the view's own height: 64 is the eighth from the top */
	const double contents = TimeAxisView::preset_height (TimeAxisView::HeightNormal) - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2;
	EXPECT_NEAR (contents / 12.0, mv->shown_note_height (), 1.0);
	EXPECT_NEAR (mv->shown_note_height () * 7 + 1, mid->y0 (), 1.0);
	escape ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (mv->has_own_note_range ());
	EXPECT_EQ (lane->lowest_visible_note (), mv->lowest_shown_note ());
	EXPECT_TRUE (low->item ()->visible ()) << "back on its row the lane's range holds again";

	/* over another MIDI row, whose notes lie higher: that row's range */
	std::shared_ptr<VELMOR::MidiTrack> high;
	ASSERT_TRUE (midi_test::add_midi_track (*session, "Octave High", high));
	MidiTimeAxisView* hrow = midi_test::midi_row_of ("Octave High");
	ASSERT_TRUE (hrow && hrow->view ());
	ASSERT_TRUE (midi_test::add_notes_region (*session, *high, { { 0, Beats (0, 0), Beats (1, 0), 90, 100 }, { 0, Beats (1, 0), Beats (1, 0), 110, 100 } }, 480000,
	                                          Beats (4, 0)));
	MidiStreamView* hlane = dynamic_cast<MidiStreamView*> (hrow->view ());
	ASSERT_TRUE (hlane);
	ASSERT_TRUE (wait_for ([&] { return hlane->lowest_visible_note () > 30 && hlane->highest_visible_note () >= 110; }));
	ASSERT_TRUE (settle ());
	const Duple again = on_view (mv, 0.5, 0.4);
	const double over = hrow->view ()->canvas_item ()->item_to_window (Duple (0, hrow->current_height () / 2)).y;
	press (again);
	move_to (again, Duple (again.x, over));
	EXPECT_EQ (hlane->lowest_visible_note (), mv->lowest_shown_note ());
	EXPECT_EQ (hlane->highest_visible_note (), mv->highest_shown_note ());
	EXPECT_FALSE (low->item ()->visible ()) << "a note below that row's range is hidden";
	escape ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (mv->has_own_note_range ());
	session->remove_route (high);
	session->remove_route (track);
	ASSERT_TRUE (settle ());
}

/* A region in beat time dragged along with one in audio time moves by the
 * beats the other one moved, not by its time: across a tempo change to
 * half the speed it moves twice as far on the screen, and lands a beat
 * later. */
TEST_F (EditorDragTest, BeatTimeRegionsMoveByBeatsAcrossATempoChange)
{
	const SnapMode snap = editor ()->snap_mode ();
	editor ()->set_snap_mode (SnapOff);
	{
		TempoMap::WritableSharedPtr m = TempoMap::write_copy ();
		m->set_tempo (Tempo (60, 4), timepos_t (Beats (8, 0)));
		TempoMap::update (m);
	}
	std::shared_ptr<VELMOR::MidiTrack> track;
	ASSERT_TRUE (midi_test::add_midi_track (*session, "Beats", track));
	MidiTimeAxisView* row = midi_test::midi_row_of ("Beats");
	ASSERT_TRUE (row && row->view ());
	/* the one dragged in audio time, a second in (beat 2); the other in beats */
	RouteTimeAxisView* a = import_stereo ("BeatsAudio", session->sample_rate ());
	ASSERT_TRUE (a);
	std::shared_ptr<VELMOR::Region> p = only_region (a);
	ASSERT_TRUE (p);
	std::shared_ptr<VELMOR::MidiRegion> q = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 0, Beats (2, 0));
	q->set_position (timepos_t (Beats (16, 0)));
	ASSERT_EQ (AudioTime, p->position ().time_domain ());
	ASSERT_EQ (BeatTime, q->position ().time_domain ());
	RegionView* pv = view_of (a, p);
	RegionView* qv = view_of (row, q);
	ASSERT_TRUE (pv && qv);
	Selection& sel = editor ()->get_selection ();
	sel.set (pv);
	sel.add (qv);
	ASSERT_TRUE (settle ());
	/* one beat at 120 to the minute: half a second */
	const double beat_px = session->sample_rate () / 2.0 / editor ()->samples_per_pixel ();
	const Duple from = on_view (pv, 0.3, 0.5);
	const double qx = qv->get_canvas_group ()->canvas_origin ().x;
	press (from);
	move_to (from, Duple (from.x + std::round (beat_px), from.y));
	/* a beat at 60 to the minute is twice as wide */
	EXPECT_NEAR (2 * beat_px, qv->get_canvas_group ()->canvas_origin ().x - qx, 2.0);
	release (Duple (from.x + std::round (beat_px), from.y));
	ASSERT_TRUE (settle ());
	EXPECT_NEAR (3.0, p->position ().beats ().to_double (), 0.05);
	EXPECT_NEAR (17.0, q->position ().beats ().to_double (), 0.05) << "moved by a beat where the tempo is half";
	editor ()->undo ();
	session->remove_route (track);
	session->remove_route (a->route ());
	editor_test::reset_tempo_map ();
	editor ()->set_snap_mode (snap);
	ASSERT_TRUE (settle ());
}

/* Trimming the start of a MIDI region holds the changes of every playlist
 * that has a region of its source until the release, and records them in
 * the trim's one undo step; an end trim holds only the region's own, and
 * playlists of other sources are never held. */
TEST_F (EditorDragTest, MidiFrontTrimHoldsEveryPlaylistOfItsSource)
{
	std::vector<RouteTimeAxisView*> rows;
	for (const char* name : { "Fronts", "FrontsTwin", "FrontsOther" }) {
		VELMOR::MidiTrackList mt = session->new_midi_track (VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), VELMOR::ChanCount (VELMOR::DataType::MIDI, 1), true,
		                                                    std::shared_ptr<VELMOR::PluginInfo> (), nullptr, nullptr, 1, name,
		                                                    VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, mt.size ());
		RouteTimeAxisView* m = nullptr;
		ASSERT_TRUE (wait_for ([&m, name] { return (m = row_of (name)) != nullptr && m->view (); }));
		rows.push_back (m);
	}
	MidiTimeAxisView* front = dynamic_cast<MidiTimeAxisView*> (rows[0]);
	MidiTimeAxisView* other = dynamic_cast<MidiTimeAxisView*> (rows[2]);
	ASSERT_TRUE (front && other);
	std::shared_ptr<VELMOR::MidiRegion> mr = front->add_region (timepos_t ((samplepos_t) 48000), timecnt_t (Beats (4, 0)), true);
	ASSERT_TRUE (mr);
	/* the same notes on the twin's row, a region of the same source */
	std::shared_ptr<VELMOR::Region> twin = VELMOR::RegionFactory::create (mr, true, false);
	ASSERT_TRUE (twin);
	ASSERT_EQ (mr->source (0), twin->source (0));
	rows[1]->playlist ()->add_region (twin, timepos_t ((samplepos_t) 4 * 48000));
	std::shared_ptr<VELMOR::MidiRegion> unrelated = other->add_region (timepos_t ((samplepos_t) 48000), timecnt_t (Beats (4, 0)), true);
	ASSERT_TRUE (unrelated);
	ASSERT_NE (mr->source (0), unrelated->source (0));
	ASSERT_TRUE (settle ());
	std::shared_ptr<VELMOR::Playlist> own = rows[0]->playlist ();
	std::shared_ptr<VELMOR::Playlist> twins = rows[1]->playlist ();
	std::shared_ptr<VELMOR::Playlist> others = rows[2]->playlist ();

	struct Case {
		const char* what;
		double fx; /* where on the region the press is */
		bool twin_held;
	};
	const Case cases[] = {
		{ "the start", 0.02, true },
		{ "the end", 0.98, false },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		RegionView* mv = view_of (rows[0], mr);
		ASSERT_TRUE (mv);
		editor ()->get_selection ().clear ();
		const uint32_t depth = session->undo_depth ();
		const timepos_t start = mr->position ();
		const timepos_t end = mr->end ();
		const Duple from = on_view (mv, k.fx, 0.5);
		press (from);
		move_to (from, Duple (from.x + 20, from.y));
		ASSERT_TRUE (editor ()->drag_active ());
		ASSERT_TRUE (dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ()));
		EXPECT_TRUE (own->frozen ()) << "the region's own playlist";
		EXPECT_EQ (k.twin_held, twins->frozen ()) << "the playlist sharing its source";
		EXPECT_FALSE (others->frozen ()) << "a playlist of another source";
		release (Duple (from.x + 20, from.y));
		EXPECT_FALSE (editor ()->drag_active ());
		EXPECT_FALSE (own->frozen ());
		EXPECT_FALSE (twins->frozen ()) << "let go at the release";
		EXPECT_FALSE (others->frozen ());
		EXPECT_EQ (depth + 1, session->undo_depth ()) << "one step for the trim";
		EXPECT_TRUE (mr->position () != start || mr->end () != end) << "the region was trimmed";
		editor ()->undo ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (start, mr->position ());
		EXPECT_EQ (end, mr->end ());
	}
}

/* While the stem export's window is up, tracks added in one batch start
 * with only the first of them selected; once it is closed, a batch beside
 * other tracks starts all selected again. */
TEST_F (EditorDragTest, TracksAddedDuringAStemExportSelectOnlyTheFirst)
{
	ASSERT_FALSE (editor_test::add_audio_rows (*session, true, 1, "StemBefore").empty ());
	auto selected_of = [] (std::vector<RouteTimeAxisView*> const& rows) {
		std::vector<bool> sel;
		for (RouteTimeAxisView* r : rows) {
			sel.push_back (editor ()->get_selection ().selected (r));
		}
		return sel;
	};
	std::vector<bool> during;
	bool window_seen = false;
	/* the window runs modally: the batch is added from within its run */
	sigc::connection tick = Glib::signal_timeout ().connect ([&] () {
		Gtk::Dialog* stem = nullptr;
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_visible () && dynamic_cast<StemExportDialog*> (w)) {
				stem = dynamic_cast<Gtk::Dialog*> (w);
			}
		}
		if (!stem) {
			return true;
		}
		window_seen = true;
		std::vector<RouteTimeAxisView*> rows = editor_test::add_audio_rows (*session, true, 2, "StemDuring");
		EXPECT_EQ (2u, rows.size ());
		wait_for ([&] { return !rows.empty () && editor ()->get_selection ().selected (rows.front ()); }, 20000);
		during = selected_of (rows);
		stem->response (Gtk::RESPONSE_CANCEL);
		return false;
	}, 50);
	editor ()->stem_export ();
	tick.disconnect ();
	ASSERT_TRUE (window_seen);
	EXPECT_EQ ((std::vector<bool> { true, false }), during) << "only the first of the batch";
	std::vector<RouteTimeAxisView*> after = editor_test::add_audio_rows (*session, true, 2, "StemAfter");
	ASSERT_EQ (2u, after.size ());
	ASSERT_TRUE (wait_for ([&] { return editor ()->get_selection ().selected (after.back ()); }, 20000));
	EXPECT_EQ ((std::vector<bool> { true, true }), selected_of (after)) << "the whole batch once the window is closed";
}

/* A note at the very start of a MIDI region lies under the region's start
 * trim handle: in note editing the note takes the pointer there (the
 * handles stand aside), in the object tool the handle does (and a press
 * there trims the region). */
TEST_F (EditorDragTest, ANoteAtARegionsStartTakesThePointerInNoteEditing)
{
	std::shared_ptr<VELMOR::MidiTrack> track;
	ASSERT_TRUE (midi_test::add_midi_track (*session, "EdgeNotes", track));
	MidiTimeAxisView* row = midi_test::midi_row_of ("EdgeNotes");
	ASSERT_TRUE (row && row->view ());
	std::shared_ptr<VELMOR::MidiRegion> mr = midi_test::add_notes_region (*session, *track, { { 0, Beats (0, 0), Beats (1, 0), 64, 100 } }, 48000, Beats (4, 0));
	ASSERT_TRUE (mr);
	MidiRegionView* mv = dynamic_cast<MidiRegionView*> (view_of (row, mr));
	ASSERT_TRUE (mv);
	row->set_height (200);
	ASSERT_TRUE (wait_for ([&] { return midi_test::KeysTrackTest::item_of_pitch (mv, 64) != nullptr; }));
	ASSERT_TRUE (settle ());
	NoteBase* note = midi_test::KeysTrackTest::item_of_pitch (mv, 64);
	ASSERT_TRUE (note && note->item ()->visible ());
	VelmorCanvas::Rectangle* handle = mv->get_frame_handle_start ();
	ASSERT_TRUE (handle && handle->visible ());
	/* on the note, 3 pixels into the region: inside the handle */
	const VelmorCanvas::Rect box = note->item ()->item_to_window (note->item ()->bounding_box ());
	const Duple on_note (mv->get_canvas_group ()->item_to_window (Duple (3, 0)).x, (box.y0 + box.y1) / 2);
	ASSERT_TRUE (box.contains (on_note));
	ASSERT_TRUE (handle->item_to_window (handle->get ()).contains (on_note));
	auto hover = [] (Duple const& w) {
		GdkEvent ev = {};
		ev.motion.type = GDK_MOTION_NOTIFY;
		ev.motion.time = (event_time += 10);
		ev.motion.x = w.x;
		ev.motion.y = w.y;
		send (ev);
	};
	const Duple away = on_view (mv, 0.6, 0.1);

	editor ()->set_mouse_mode (MouseContent, true);
	hover (away);
	hover (on_note);
	EXPECT_EQ (note, mv->entered_note ()) << "the note is the pointer's";
	EXPECT_FALSE (handle->fill ());

	hover (away);
	editor ()->set_mouse_mode (MouseObject, true);
	hover (on_note);
	EXPECT_TRUE (handle->fill ()) << "the handle is the pointer's";
	press (on_note);
	ASSERT_TRUE (editor ()->drag_active ());
	EXPECT_TRUE (dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ()));
	escape ();
	release (on_note);
	EXPECT_EQ (timepos_t ((samplepos_t) 48000), mr->position ());
}
