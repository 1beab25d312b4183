/* The editor as other windows, scripts and control surfaces reach it, on a
 * session of the dummy backend with three tracks (the first two in a group
 * that shares selection): the row and region lookups, the group's playlist
 * commands, named actions, the row under the mouse and the automation keys
 * it enables, the control surfaces' zoom, undo, scroll and action commands,
 * and the row meters following "show-track-meters". */

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include <gdk/gdkkeysyms.h>

#include <gtest/gtest.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/treeview.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/menu.h>
#include <gtkmm/label.h>

#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route_group.h"
#include "velmor/scripting/lua_scripting.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"
#include "velmor/util/filesystem_paths.h"
#include "velmorcp/basic_ui.h"
#include "velmorcp/control_protocol.h"

#include "widgets/fastmeter.h"
#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/note.h"
#include "canvas/poly_line.h"
#include "canvas/polygon.h"
#include "canvas/rectangle.h"
#include "program/session_names.h"
#include "editing/context/mouse_cursors.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/control_point.h"
#include "editing/editor/cross_cursor.h"
#include "editing/drags/drag_manager.h"
#include "editing/drags/trim_drag.h"
#include "editing/drags/verbose_cursor.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"
#include "editing/tempo/metric_marker.h"

#include "app/shell/shell_pages.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/context/region_selection.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/lists/editor_group_tabs.h"
#include "editing/overviews/editor_summary.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;

namespace {

VELMOR::RouteGroup* group = nullptr;
std::map<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>> material;

const char* const names[] = { "I1", "I2", "I3" };

class EditorInterfaceTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-interface", "praxel-interface-test", tmpdir, app, session));
		for (const char* name : names) {
			ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, name, session->sample_rate ()));
		}
		group = session->new_route_group ("Pair");
		group->add (row_of ("I1")->route ());
		group->add (row_of ("I2")->route ());
	}
	static void TearDownTestSuite ()
	{
		material.clear ();
		program_fixture::stop_and_remove_home (tmpdir);
	}

	samplecnt_t sr = 0;
	RouteTimeAxisView* r[3] = { nullptr, nullptr, nullptr };
	/* per track: a region over [1 s, 2 s) and one over [3 s, 4 s) */
	std::vector<std::shared_ptr<VELMOR::Region>> pieces[3];

	void SetUp () override
	{
		sr = session->sample_rate ();
		group->set_active (true, 0);
		group->set_select (true);
		editor ()->get_selection ().clear ();
		for (int n = 0; n < 3; ++n) {
			r[n] = row_of (names[n]);
			ASSERT_TRUE (r[n]);
			pieces[n] = editor_test::refill (r[n], material, { { sr, sr }, { 3 * sr, sr } });
		}
		ASSERT_TRUE (editor_test::wait_for ([this] {
			for (RouteTimeAxisView* row : r) {
				if (row->view ()->region_views ().size () != 2) {
					return false;
				}
			}
			return true;
		}));
		editor ()->temporal_zoom (64);
		editor_test::settle ();
	}
};

TEST_F (EditorInterfaceTest, RowsAndRegionViewsAreFoundByTheirEngineObjects)
{
	for (RouteTimeAxisView* row : r) {
		EXPECT_EQ (row, editor ()->rtav_from_route (row->route ()));
		for (std::shared_ptr<VELMOR::Region> const& p : pieces[row == r[0] ? 0 : row == r[1] ? 1 : 2]) {
			RegionView* rv = editor ()->regionview_from_region (p);
			ASSERT_TRUE (rv);
			EXPECT_EQ (p, rv->region ());
			EXPECT_EQ (&rv->get_time_axis_view (), row);
		}
	}
	EXPECT_EQ (nullptr, editor ()->rtav_from_route (std::shared_ptr<VELMOR::Route> ()));
	/* the region actions by name, as the interface hands them out */
	ASSERT_TRUE (editor ()->region_actions);
	ASSERT_TRUE (editor ()->region_action_map.count ("choose-top-region-context-menu"));
	EXPECT_EQ (editor ()->region_actions->get_action ("choose-top-region-context-menu"), editor ()->region_action_map["choose-top-region-context-menu"]);
	EXPECT_EQ (nullptr, editor ()->regionview_from_region (std::shared_ptr<VELMOR::Region> ()));

	/* every row once, in the rows' order */
	std::vector<TimeAxisView*> seen;
	editor ()->foreach_time_axis_view ([&seen] (TimeAxisView& tv) { seen.push_back (&tv); });
	TrackViewList const& rows = editor ()->get_track_views ();
	EXPECT_EQ (std::vector<TimeAxisView*> (rows.begin (), rows.end ()), seen);
	editor ()->foreach_time_axis_view (sigc::slot<void, TimeAxisView&> ());
}

TEST_F (EditorInterfaceTest, RegionsAfterAPositionAreThoseTouchingTheRestOfTheTimeline)
{
	struct Case {
		const char* what;
		samplepos_t where;
		bool only_first_row;
		size_t expected;
	};
	const Case cases[] = {
		{ "from the start, every row", 0, false, 6 },
		{ "inside the first regions", sr + sr / 2, false, 6 },
		{ "between the regions", 2 * sr + sr / 2, false, 3 },
		{ "on the last regions' last sample", 4 * sr - 1, false, 3 },
		{ "at the last regions' end", 4 * sr, false, 0 },
		{ "past everything", 5 * sr, false, 0 },
		{ "between the regions, one row", 2 * sr + sr / 2, true, 1 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		TrackViewList rows;
		if (k.only_first_row) {
			rows.push_back (r[0]);
		}
		RegionSelection rs;
		editor ()->get_regions_after (rs, timepos_t (k.where), rows);
		EXPECT_EQ (k.expected, rs.size ());
		for (RegionView* rv : rs) {
			EXPECT_GE (rv->region ()->end ().samples (), k.where);
		}
	}
}

TEST_F (EditorInterfaceTest, AHiddenTrackIsShownAgainAndBroughtIntoView)
{
	editor ()->hide_track_in_display (r[2], false);
	ASSERT_TRUE (editor_test::wait_for ([this] { return r[2]->hidden (); }));
	editor ()->vertical_adjustment.set_value (0);
	editor ()->show_track_in_display (r[2], true);
	EXPECT_TRUE (editor_test::wait_for ([this] { return !r[2]->hidden (); }));
	EXPECT_TRUE (r[2]->marked_for_display ());
	/* null does nothing */
	editor ()->show_track_in_display (nullptr, true);
}

/* Bringing a row into view: a row shown again is scrolled to where it now
 * is, below the view; a hidden row is never scrolled to. */
TEST_F (EditorInterfaceTest, RowsAreBroughtIntoViewOnlyWhenShown)
{
	Editor& e = *editor ();
	for (RouteTimeAxisView* row : r) {
		row->set_height (400);
	}
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_LT (e.vertical_adjustment.get_page_size (), 3 * 400) << "the rows must not all fit";

	e.hide_track_in_display (r[2], false);
	ASSERT_TRUE (editor_test::wait_for ([this] { return r[2]->hidden (); }));
	ASSERT_TRUE (editor_test::settle ());
	e.ensure_time_axis_view_is_visible (*r[2], true);
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_EQ (0, e.vertical_adjustment.get_value ()) << "scrolled to a hidden row";

	e.show_track_in_display (r[2], true);
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_FALSE (r[2]->hidden ());
	const double top = e.vertical_adjustment.get_value ();
	const double bottom = top + e.vertical_adjustment.get_page_size ();
	EXPECT_GT (top, 0);
	EXPECT_LE (r[2]->y_position () + r[2]->current_height (), bottom + 1);
	EXPECT_GE (r[2]->y_position (), top - 1);

	for (RouteTimeAxisView* row : r) {
		row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
	}
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
}

/* Bringing a row into view counts its shown lanes with it: a row whose
 * lanes run on below the view scrolls until the last lane's bottom is the
 * view's; one wholly in view stays; to-top puts the row's top at the view's
 * top; a row above the view comes to the top. */
TEST_F (EditorInterfaceTest, ARowIsBroughtIntoViewWithItsLanes)
{
	/* the rows of the suite's own tracks alone */
	editor_test::MasterRowHidden const no_master;
	Editor& e = *editor ();
	std::shared_ptr<VELMOR::Route> route = r[1]->route ();
	r[1]->show_automation (route->gain_control (), true);
	std::shared_ptr<AutomationTimeAxisView> lane = r[1]->gain_automation_row ();
	ASSERT_TRUE (lane);
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
	const double page = e.vertical_adjustment.get_page_size ();
	ASSERT_GT (page, 200);
	/* r[1] starts in the view's upper half, its own height fits, its lane
	 * reaches beyond the view's bottom */
	r[0]->set_height ((uint32_t) (page / 2));
	r[1]->set_height ((uint32_t) (page / 5));
	lane->set_height ((uint32_t) (page / 2));
	r[2]->set_height ((uint32_t) (page / 5));
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_GT (r[1]->effective_height (), r[1]->current_height ()) << "the lane counts with its row";
	const double top1 = r[1]->y_position ();
	const double bottom1 = top1 + r[1]->effective_height ();
	ASSERT_LT (top1 + r[1]->current_height (), page);
	ASSERT_GT (bottom1, page);

	struct Case {
		char const* what;
		TimeAxisView* row;
		double start;
		bool to_top;
		double expected;
	};
	/* (the view goes no further down than the rows' end allows) */
	const double lowest = e.vertical_adjustment.get_upper () - page;
	ASSERT_GT (lowest, bottom1 - page);
	const Case cases[] = {
		{ "lanes below the view", r[1], 0, false, bottom1 - page },
		{ "wholly in view", r[0], 0, false, 0 },
		{ "to the top", r[1], 0, true, std::min (top1, lowest) },
		{ "above the view", r[0], 100, false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		e.vertical_adjustment.set_value (c.start);
		ASSERT_TRUE (editor_test::settle ());
		ASSERT_DOUBLE_EQ (c.start, e.vertical_adjustment.get_value ());
		e.ensure_time_axis_view_is_visible (*c.row, c.to_top);
		ASSERT_TRUE (editor_test::settle ());
		EXPECT_NEAR (c.expected, e.vertical_adjustment.get_value (), 0.5);
	}

	r[1]->show_automation (route->gain_control (), false);
	for (RouteTimeAxisView* row : r) {
		row->set_height (TimeAxisView::preset_height (TimeAxisView::HeightNormal));
	}
	e.vertical_adjustment.set_value (0);
	ASSERT_TRUE (editor_test::settle ());
}

namespace {

/* a widget of the editor's window, other than the canvas, that takes the keys */
Gtk::Widget*
other_focusable (Gtk::Widget& w, Gtk::Widget const* not_this)
{
	if (&w != not_this && w.get_can_focus () && w.get_mapped ()) {
		return &w;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			if (Gtk::Widget* f = other_focusable (*child, not_this)) {
				return f;
			}
		}
	}
	return nullptr;
}

void
crossing (Gtk::Widget& canvas, GdkEventType type)
{
	GdkEvent ev = {};
	ev.crossing.type = type;
	ev.crossing.window = canvas.get_window ()->gobj ();
	ev.crossing.detail = GDK_NOTIFY_NONLINEAR;
	ev.crossing.x = 100;
	ev.crossing.y = 100;
	gtk_widget_event (canvas.gobj (), &ev);
}

} // namespace

/* The pointer coming onto the canvas gives it the keys, once per visit: a
 * second enter without a leave leaves the keys where they went. */
TEST_F (EditorInterfaceTest, EnteringTheCanvasGivesItTheKeysOncePerVisit)
{
	Gtk::Widget& canvas = *editor ()->get_canvas ();
	Gtk::Widget* top = canvas.get_toplevel ();
	ASSERT_TRUE (top);
	Gtk::Widget* other = other_focusable (*top, &canvas);
	ASSERT_TRUE (other) << "no other widget that takes the keys";
	crossing (canvas, GDK_LEAVE_NOTIFY);
	other->grab_focus ();
	ASSERT_TRUE (other->is_focus ());
	crossing (canvas, GDK_ENTER_NOTIFY);
	EXPECT_TRUE (canvas.is_focus ());
	other->grab_focus ();
	crossing (canvas, GDK_ENTER_NOTIFY);
	EXPECT_TRUE (other->is_focus ()) << "taken again without a leave";
	crossing (canvas, GDK_LEAVE_NOTIFY);
	crossing (canvas, GDK_ENTER_NOTIFY);
	EXPECT_TRUE (canvas.is_focus ());
	crossing (canvas, GDK_LEAVE_NOTIFY);
}

TEST_F (EditorInterfaceTest, GroupPlaylistsAreClearedTogetherAsOneUndoStep)
{
	const uint32_t depth = session->undo_depth ();
	editor ()->clear_grouped_playlists (r[1]);
	EXPECT_TRUE (r[0]->playlist ()->empty ());
	EXPECT_TRUE (r[1]->playlist ()->empty ());
	EXPECT_EQ (2u, r[2]->playlist ()->n_regions ()) << "outside the group";
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("clear playlists", session->next_undo ());
	editor ()->undo (1);
	EXPECT_EQ (2u, r[0]->playlist ()->n_regions ());
	EXPECT_EQ (2u, r[1]->playlist ()->n_regions ());

	/* a group that does not share selection leaves the others alone */
	group->set_select (false);
	editor ()->clear_grouped_playlists (r[1]);
	EXPECT_EQ (2u, r[0]->playlist ()->n_regions ());
	EXPECT_TRUE (r[1]->playlist ()->empty ());
	editor ()->undo (1);
	editor ()->clear_grouped_playlists (nullptr);
	EXPECT_EQ (depth, session->undo_depth ());
}

TEST_F (EditorInterfaceTest, NamedActionsRunAndUnknownOnesAreReported)
{
	/* a toggle by name, both ways */
	editor ()->set_toggleaction ("EditorEditing", "toggle-stationary-playhead", true);
	EXPECT_TRUE (editor ()->stationary_playhead ());
	editor ()->set_toggleaction ("EditorEditing", "toggle-stationary-playhead", false);
	EXPECT_FALSE (editor ()->stationary_playhead ());

	/* through the control surfaces' signal, as a surface asks */
	const samplecnt_t before = editor ()->samples_per_pixel ();
	BasicUI::AccessAction ("EditorEditing", "temporal-zoom-out");
	EXPECT_TRUE (editor_test::wait_for ([before] { return editor ()->samples_per_pixel () == 2 * before; }));

	::testing::internal::CaptureStderr ();
	editor ()->access_action ("Editor", "no-such-action");
	const std::string err = ::testing::internal::GetCapturedStderr ();
	EXPECT_NE (std::string::npos, err.find ("MissingActionException:")) << err;
	EXPECT_EQ (2 * before, editor ()->samples_per_pixel ());

	/* an unknown script name runs nothing (and says so in the log) */
	EXPECT_FALSE (editor ()->trigger_script_by_name ("No Such Script"));
	editor ()->selection_change_without_scroll (true);
	EXPECT_TRUE (editor ()->track_selection_scroll_suppressed ());
	editor ()->selection_change_without_scroll (false);
	EXPECT_FALSE (editor ()->track_selection_scroll_suppressed ());
}

TEST_F (EditorInterfaceTest, ControlSurfacesZoomAndUndo)
{
	struct Case {
		const char* what;
		void (*emit) ();
		double factor;
	};
	const Case cases[] = {
		{ "zoom in", [] { VELMOR::ControlProtocol::ZoomIn (); }, 0.5 },
		{ "zoom out", [] { VELMOR::ControlProtocol::ZoomOut (); }, 2.0 },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		editor ()->temporal_zoom (256);
		ASSERT_TRUE (editor_test::wait_for ([] { return editor ()->samples_per_pixel () == 256; }));
		k.emit ();
		EXPECT_TRUE (editor_test::wait_for ([&k] { return editor ()->samples_per_pixel () == (samplecnt_t) (256 * k.factor); }));
	}

	/* the whole session in view */
	session->set_session_extents (timepos_t (0), timepos_t (60 * sr));
	VELMOR::ControlProtocol::ZoomToSession ();
	EXPECT_TRUE (editor_test::wait_for ([this] { return editor ()->current_page_samples () >= 60 * sr; }));

	const size_t marks = session->locations ()->list_copy ().size ();
	editor ()->add_location_mark (timepos_t (sr), VELMOR::Location::IsMark, 0);
	ASSERT_EQ (marks + 1, session->locations ()->list_copy ().size ());
	VELMOR::ControlProtocol::Undo ();
	EXPECT_TRUE (editor_test::wait_for ([marks] { return session->locations ()->list_copy ().size () == marks; }));
	VELMOR::ControlProtocol::Redo ();
	EXPECT_TRUE (editor_test::wait_for ([marks] { return session->locations ()->list_copy ().size () == marks + 1; }));
	editor ()->undo (1);
}

TEST_F (EditorInterfaceTest, SurfaceScrollingMovesThePlayheadAndLocatesOnce)
{
	session->request_locate (10 * sr);
	ASSERT_TRUE (editor_test::wait_for ([this] { return session->transport_sample () == 10 * sr; }));
	const samplecnt_t page = editor ()->current_page_samples ();
	std::vector<samplepos_t> clocks;
	sigc::connection c = editor ()->UpdateTransportClocks.connect ([&clocks] (samplepos_t s) { clocks.push_back (s); });

	for (size_t n = 1; n <= 3; ++n) {
		VELMOR::ControlProtocol::ScrollTimeline (0.25f);
		ASSERT_TRUE (editor_test::wait_for ([&clocks, n] { return clocks.size () == n; }));
		EXPECT_TRUE (editor ()->dragging_playhead ()) << "the surface holds the playhead";
	}
	const samplepos_t target = 10 * sr + 3 * (samplepos_t) (page * 0.25f);
	EXPECT_NEAR ((double) target, (double) clocks.back (), 2.0);
	EXPECT_EQ (clocks.back (), editor ()->playhead_cursor ()->current_sample ());
	EXPECT_EQ (10 * sr, session->transport_sample ()) << "the display moves first";

	/* one locate, once the moves stop */
	EXPECT_TRUE (editor_test::wait_for ([] { return editor ()->control_scroll_target () < 0; }, 3000));
	EXPECT_TRUE (editor_test::wait_for ([&clocks] { return session->transport_sample () == clocks.back (); }));
	EXPECT_FALSE (editor ()->dragging_playhead ());

	/* back past the start stops at zero */
	VELMOR::ControlProtocol::ScrollTimeline (-100.0f);
	ASSERT_TRUE (editor_test::wait_for ([&clocks] { return clocks.size () == 4; }));
	EXPECT_EQ (0, clocks.back ());
	EXPECT_TRUE (editor_test::wait_for ([] { return session->transport_sample () == 0; }, 3000));
	c.disconnect ();
}

TEST_F (EditorInterfaceTest, TheAutomationKeysWorkOnlyWhileTheMouseIsInALane)
{
	std::shared_ptr<AutomationTimeAxisView> lane = r[0]->gain_automation_row ();
	ASSERT_TRUE (lane);
	Glib::RefPtr<Gtk::Action> raise = ActionManager::get_action ("EditorAutomation", "raise-points", false);
	ASSERT_TRUE (raise);
	editor ()->set_entered_track (0);
	EXPECT_FALSE (raise->is_sensitive ());
	editor ()->set_entered_track (lane.get ());
	EXPECT_EQ (lane.get (), editor ()->entered_track ());
	EXPECT_TRUE (raise->is_sensitive ());
	editor ()->set_entered_track (r[1]);
	EXPECT_FALSE (raise->is_sensitive ()) << "a track row is not a lane";
	editor ()->set_entered_track (0);
	EXPECT_EQ (nullptr, editor ()->entered_track ());
}

TEST_F (EditorInterfaceTest, RowMetersFollowTheOption)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	for (bool on : { false, true }) {
		SCOPED_TRACE (on ? "on" : "off");
		ui.set_show_track_meters (on);
		editor ()->toggle_meter_updating ();
		for (RouteTimeAxisView* row : r) {
			ASSERT_TRUE (row->level_meter ());
			EXPECT_EQ (on, row->level_meter ()->get_visible ());
		}
	}
}

/* The rows' meters run from the session's start; stopped, they hide;
 * started again, they show; the option alone, changed, stops or starts
 * them. */
TEST_F (EditorInterfaceTest, RowMetersStopHiddenAndStartAgain)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	ASSERT_TRUE (ui.get_show_track_meters ());
	ASSERT_TRUE (editor ()->contents ().get_mapped ());
	EXPECT_TRUE (editor ()->meters_running ());
	struct Step {
		const char* what;
		std::function<void ()> act;
		bool running;
	};
	const Step steps[] = {
		{ "stopped", [] { editor ()->stop_updating_meters (); }, false },
		{ "started", [] { editor ()->start_updating_meters (); }, true },
		{ "option off", [&ui] { ui.set_show_track_meters (false); }, false },
		{ "option on", [&ui] { ui.set_show_track_meters (true); }, true },
		{ "stopped again", [] { editor ()->stop_updating_meters (); }, false },
		{ "option off and on", [&ui] { ui.set_show_track_meters (false); ui.set_show_track_meters (true); }, true },
	};
	for (Step const& step : steps) {
		SCOPED_TRACE (step.what);
		step.act ();
		EXPECT_EQ (step.running, editor ()->meters_running ());
		for (RouteTimeAxisView* row : r) {
			ASSERT_TRUE (row->level_meter ());
			EXPECT_EQ (step.running, row->level_meter ()->get_visible ()) << row->name ();
		}
	}
}

/* "use-note-bars-for-velocity" decides whether notes draw their velocity
 * as a bar inside them. */
TEST_F (EditorInterfaceTest, NotesShowVelocityBarsAsTheOptionSays)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool was = ui.get_use_note_bars_for_velocity ();
	VelmorCanvas::Note note (editor ()->get_canvas ());
	note.set_velocity (0.5);
	for (bool on : { false, true, false, true }) {
		SCOPED_TRACE (on ? "on" : "off");
		ui.set_use_note_bars_for_velocity (on);
		EXPECT_EQ (on, VelmorCanvas::Note::show_velocity_bars ());
		EXPECT_EQ (on ? 0.5 : 0.0, note.visual_velocity ());
	}
	ui.set_use_note_bars_for_velocity (was);
}

TEST_F (EditorInterfaceTest, TheOwnWindowsTitleShowsTheSnapshotAndUnsavedChanges)
{
	ShellPage* page = app->editor_tab ();
	ASSERT_TRUE (page);
	/* a tab of the main window: no title of its own */
	const std::string main_title = app->main_window_ref ().get_title ();
	editor ()->update_title ();
	EXPECT_EQ (main_title, app->main_window_ref ().get_title ());

	Gtk::Window* own = page->use_own_window (false);
	ASSERT_TRUE (own);
	session->set_clean ();
	editor ()->update_title ();
	EXPECT_EQ (0u, own->get_title ().find (session->snap_name ())) << own->get_title ();
	EXPECT_NE (std::string::npos, own->get_title ().find ("Editor")) << own->get_title ();
	/* unsaved changes: the session tells, the title follows */
	session->set_dirty ();
	EXPECT_TRUE (editor_test::wait_for ([own] { return own->get_title ().find ("*" + session->snap_name ()) == 0; })) << own->get_title ();
	/* the session gone, the window names itself and the program only, as
	 * every page's window does */
	editor ()->session_going_away ();
	EXPECT_EQ (std::string ("Editor - ") + Glib::get_application_name (), own->get_title ());
	EXPECT_EQ (session_window_title (nullptr, "Editor"), own->get_title ());
	editor ()->set_session (session);
	EXPECT_TRUE (editor_test::wait_for ([own] { return own->get_title ().find ("*" + session->snap_name ()) == 0; })) << own->get_title ();
}

/* The editor detached into a window of its own: the window is set up as
 * the program's (its name, the editor's key bindings), and a key bound in
 * the editor's set, typed in that window, runs its action; detached again
 * after going back to its tab, it still does. */
TEST_F (EditorInterfaceTest, TheOwnWindowTakesTheEditorsKeys)
{
	ShellPage* page = app->editor_tab ();
	ASSERT_TRUE (page);
	Zedor2ezu::Bindings* keys = Zedor2ezu::Bindings::get_bindings ("Editor");
	ASSERT_TRUE (keys);
	const Zedor2ezu::KeyboardKey k (0, GDK_KEY_F19);
	ASSERT_TRUE (keys->add (k, Zedor2ezu::Bindings::Press, "EditorEditing/temporal-zoom-out"));
	const samplecnt_t before = editor ()->samples_per_pixel ();
	auto type_in = [] (Gtk::Window& w) {
		for (GdkEventType t : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
			GdkEvent ev = {};
			ev.key.type = t;
			ev.key.window = w.get_window ()->gobj ();
			ev.key.keyval = GDK_KEY_F19;
			ev.key.time = GDK_CURRENT_TIME;
			gtk_main_do_event (&ev);
		}
	};
	samplecnt_t expected = before;
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE (round);
		Gtk::Window* own = page->use_own_window (true);
		ASSERT_TRUE (own);
		own->show ();
		ASSERT_TRUE (editor_test::wait_for ([own] { return own->get_mapped () && editor ()->contents ().get_toplevel () == own; }));
		EXPECT_EQ ("EditorWindow", own->get_name ());
		Zedor2ezu::BindingSet const* set = Zedor2ezu::get_widget_bindings (*own, "velmor-bindings");
		ASSERT_TRUE (set) << "the window carries the editor's keys";
		EXPECT_NE (set->end (), std::find (set->begin (), set->end (), keys));
		type_in (*own);
		expected *= 2;
		EXPECT_TRUE (editor_test::wait_for ([expected] { return editor ()->samples_per_pixel () == expected; }))
		        << editor ()->samples_per_pixel () << " samples a pixel, " << expected << " expected";
		page->attach ();
		ASSERT_TRUE (editor_test::wait_for ([] { return editor ()->contents ().get_mapped (); }));
	}
	keys->remove (k, Zedor2ezu::Bindings::Press, false);
	editor ()->reset_zoom (before);
	ASSERT_TRUE (editor_test::settle ());
}

/* The editor in a window of its own, which shows all it holds, whether
 * detached by its command or its tab dropped onto the desktop: what the
 * session's options hide there (the overview, the group tabs) and a small
 * row's lower controls stay hidden, as in the tab. */
TEST_F (EditorInterfaceTest, TheOwnWindowKeepsHiddenWhatTheTabHid)
{
	ShellPage* page = app->editor_tab ();
	ASSERT_TRUE (page);
	ASSERT_TRUE (editor ()->summary () && editor ()->group_tabs ());
	struct Way {
		const char* name;
		std::function<void ()> go;
	} const ways[] = {
		{ "detached", [page] () { page->detach (); } },
		/* what the main window's notebook calls for a tab dropped where
		 * no notebook is */
		{ "dropped on the desktop", [page] () { app->tab_window_root_drop (app->tabs ().gobj (), GTK_WIDGET (page->contents ().gobj ()), 40, 30, nullptr); } },
	};
	for (Way const& way : ways) {
		SCOPED_TRACE (way.name);
		ASSERT_TRUE (page->tabbed ());
		session->config.set_show_summary (false);
		session->config.set_show_group_tabs (false);
		const uint32_t tall = r[2]->current_height ();
		r[2]->set_height_enum (TimeAxisView::HeightSmall);
		ASSERT_TRUE (editor_test::settle ());
		ASSERT_FALSE (editor ()->summary ()->get_mapped ());
		ASSERT_FALSE (editor ()->group_tabs ()->get_visible ());
		ASSERT_FALSE (r[2]->route_group_button.get_visible ());
		ASSERT_TRUE (r[0]->route_group_button.get_visible ());

		way.go ();
		Gtk::Window* own = page->get (false);
		ASSERT_TRUE (own);
		ASSERT_TRUE (editor_test::wait_for ([own] { return own->get_mapped () && editor ()->get_canvas ()->get_mapped (); }));
		EXPECT_EQ (own, editor ()->contents ().get_toplevel ());
		EXPECT_FALSE (editor ()->summary ()->get_mapped ()) << "the overview came with the window";
		EXPECT_FALSE (editor ()->group_tabs ()->get_visible ()) << "the group tabs came with the window";
		EXPECT_FALSE (r[2]->route_group_button.get_visible ()) << "the small row's group button came with the window";
		EXPECT_TRUE (r[0]->route_group_button.get_visible ());

		page->attach ();
		ASSERT_TRUE (editor_test::wait_for ([] { return editor ()->get_canvas ()->get_mapped (); }));
		session->config.set_show_summary (true);
		session->config.set_show_group_tabs (true);
		r[2]->set_height (tall);
		ASSERT_TRUE (editor_test::settle ());
		EXPECT_TRUE (editor ()->summary ()->get_mapped ());
	}
}

/* The editor moved into a window of its own and back (its canvas gets a
 * window anew each time): the canvas shows the cursor last set on it. */
TEST_F (EditorInterfaceTest, TheCanvasCursorComesAlongIntoAnotherWindow)
{
	ShellPage* page = app->editor_tab ();
	ASSERT_TRUE (page);
	Gdk::Cursor* c = editor ()->cursors ().time_fx;
	ASSERT_TRUE (c);
	/* the pointer out of the way: no item it would enter chooses another */
	GdkScreen* screen = gdk_screen_get_default ();
	gdk_display_warp_pointer (gdk_display_get_default (), screen, gdk_screen_get_width (screen) - 1, gdk_screen_get_height (screen) - 1);
	program_fixture::iterate_for (50);
	editor ()->set_canvas_cursor (c);
	ASSERT_EQ (c, editor ()->get_canvas_cursor ());

	Gtk::Window* own = page->use_own_window (true);
	ASSERT_TRUE (own);
	own->show ();
	ASSERT_TRUE (editor_test::wait_for ([own] { return own->get_mapped () && editor ()->get_canvas ()->get_mapped (); }));
	EXPECT_EQ (c, editor ()->get_canvas_cursor ()) << "in the editor's own window";

	page->attach ();
	ASSERT_TRUE (editor_test::wait_for ([] { return editor ()->get_canvas ()->get_mapped (); }));
	EXPECT_EQ (c, editor ()->get_canvas_cursor ()) << "back in its tab";
	editor ()->set_canvas_cursor (nullptr);
}

TEST_F (EditorInterfaceTest, RemoveLastCaptureIsUsableOnlyWithACapture)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::get_action ("Editor", "remove-last-capture", false);
	ASSERT_TRUE (act);
	ASSERT_FALSE (session->have_last_capture_sources ());
	editor ()->capture_sources_changed (false);
	EXPECT_FALSE (act->get_sensitive ());
	EXPECT_TRUE (editor ()->first_idle_done ());
}

/* a motion of the pointer to a point of the canvas window, as the
 * window system hands it to the canvas widget */
void
motion_at (VelmorCanvas::Duple const& w)
{
	static guint32 clock = 1000;
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	GdkEvent ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.motion.window = c->get_window ()->gobj ();
	ev.motion.time = (clock += 10);
	ev.motion.x = w.x;
	ev.motion.y = w.y;
	gtk_widget_event (GTK_WIDGET (c->gobj ()), &ev);
}

/* the window point at a fraction of a region view's width and height */
VelmorCanvas::Duple
on_view (RegionView* rv, double fx, double fy)
{
	return rv->get_canvas_group ()->item_to_window (VelmorCanvas::Duple (fx * rv->width (), fy * rv->height ()), false);
}

TEST_F (EditorInterfaceTest, TheCursorFollowsTheModeAndThePartOfTheRegion)
{
	MouseCursors& mc = MouseCursors::shared ();
	Gdk::Cursor* const keep = MouseCursors::invalid_cursor ();
	/* the first region starts at its source's start: it cannot grow to the
	 * left; its source goes on after its end */
	RegionView* rv = editor ()->regionview_from_region (pieces[0][0]);
	ASSERT_TRUE (rv);
	editor ()->set_entered_regionview (rv);
	struct Case {
		const char* what;
		MouseMode mode;
		ItemType type;
		Gdk::Cursor* expected;
	};
	const Case cases[] = {
		{ "grab, body", MouseObject, RegionItem, mc.grabber },
		{ "grab, left edge", MouseObject, LeftFrameHandle, mc.trim_left_right_only },
		{ "grab, right edge", MouseObject, RightFrameHandle, mc.trim_right },
		{ "grab, fade in", MouseObject, FadeInHandleItem, mc.fade_in },
		{ "grab, fade out", MouseObject, FadeOutHandleItem, mc.fade_out },
		{ "grab, point", MouseObject, ControlPointItem, mc.fader },
		{ "grab, gain line", MouseObject, GainLineItem, mc.cross_hair },
		{ "range, left edge", MouseRange, LeftFrameHandle, mc.i_beam },
		{ "range, body", MouseRange, RegionItem, mc.i_beam },
		{ "grid, body keeps it", MouseGrid, RegionItem, keep },
		{ "grid, marker", MouseGrid, MarkerItem, mc.grabber },
		{ "grid, ruler: the plain arrow", MouseGrid, BBTRulerItem, nullptr },
		{ "draw, point", MouseDraw, ControlPointItem, mc.fader },
		{ "draw, row", MouseDraw, StreamItem, mc.pencil },
		{ "cut, row", MouseCut, StreamItem, mc.scissors },
		{ "stretch, body", MouseTimeFX, RegionItem, mc.sizing },
		{ "grab, fade in's body", MouseObject, FadeInItem, mc.fade_in },
		{ "grab, fade out's body", MouseObject, FadeOutItem, mc.fade_out },
		{ "grab, crossfade's start", MouseObject, StartCrossFadeItem, mc.fade_in },
		{ "grab, crossfade's end", MouseObject, EndCrossFadeItem, mc.fade_out },
		{ "grab, selection's start", MouseObject, StartSelectionTrimItem, mc.trim_left },
		{ "grab, selection's end", MouseObject, EndSelectionTrimItem, mc.trim_right },
		{ "grab, note", MouseObject, NoteItem, mc.up_down },
		{ "grab, velocity bar", MouseObject, VelocityItem, mc.up_down },
		{ "grab, velocity lane", MouseObject, VelocityBaseItem, mc.grabber },
		{ "range, selection's start", MouseRange, StartSelectionTrimItem, mc.trim_left },
		{ "range, selection's end", MouseRange, EndSelectionTrimItem, mc.trim_right },
		{ "draw, note", MouseDraw, NoteItem, mc.grabber_note },
		{ "draw, velocity bar", MouseDraw, VelocityItem, mc.up_down },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		editor ()->set_mouse_mode (k.mode, true);
		editor ()->set_entered_regionview (rv);
		EXPECT_EQ (k.expected, editor ()->which_canvas_cursor (k.type));
	}
	/* the name bar and its highlight: the half under the pointer says
	 * which edge a drag trims */
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->vertical_adjustment.set_value (0);
	/* the whole region in view */
	const samplecnt_t spp_was = editor ()->samples_per_pixel ();
	const samplepos_t left_was = editor ()->leftmost_sample ();
	editor ()->reset_x_origin (0);
	editor ()->temporal_zoom (std::max<samplecnt_t> (spp_was, pieces[0][0]->end ().samples () / 400 + 1));
	ASSERT_TRUE (editor_test::settle ());
	ASSERT_LT (on_view (rv, 1.0, 0.5).x, editor ()->visible_canvas_width ());
	struct Half {
		double fx;
		Gdk::Cursor* expected;
	};
	for (Half const& h : { Half { 0.25, mc.trim_left_right_only }, Half { 0.75, mc.trim_right } }) {
		SCOPED_TRACE (h.fx);
		const VelmorCanvas::Duple at = on_view (rv, h.fx, 0.5);
		Glib::RefPtr<Gdk::Window> w = editor ()->get_canvas ()->get_window ();
		int ox = 0, oy = 0;
		w->get_origin (ox, oy);
		gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + (int) at.x, oy + (int) at.y);
		samplepos_t where = 0;
		bool in = false;
		ASSERT_TRUE (editor_test::wait_for ([&] { return editor ()->mouse_sample (where, in) && in; }));
		editor ()->set_entered_regionview (rv);
		for (ItemType t : { RegionViewNameHighlight, RegionViewName }) {
			EXPECT_EQ (h.expected, editor ()->which_canvas_cursor (t)) << item_type_name (t);
		}
	}
	editor ()->temporal_zoom (spp_was);
	editor ()->reset_x_origin (left_was);
	ASSERT_TRUE (editor_test::settle ());
	/* no region entered: no trim cursor */
	editor ()->set_entered_regionview (0);
	EXPECT_EQ (nullptr, editor ()->which_trim_cursor (true));
}

TEST_F (EditorInterfaceTest, MovingOverARegionsEdgeShowsTheTrimCursor)
{
	MouseCursors& mc = MouseCursors::shared ();
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->vertical_adjustment.set_value (0);
	editor_test::settle ();
	/* the second region of the first track: material before and after it */
	RegionView* rv = editor ()->regionview_from_region (pieces[0][1]);
	ASSERT_TRUE (rv);
	pieces[0][1]->set_start (timepos_t (sr / 2));
	struct Case {
		const char* what;
		double fx, fy;
		Gdk::Cursor* expected;
	};
	const Case cases[] = {
		{ "the body", 0.5, 0.5, mc.grabber },
		{ "the left edge", 0.002, 0.5, mc.trim_left },
		{ "the right edge", 0.998, 0.5, mc.trim_right },
		{ "the body again", 0.4, 0.5, mc.grabber },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		motion_at (on_view (rv, k.fx, k.fy));
		EXPECT_EQ (rv, editor ()->entered_regionview ());
		EXPECT_EQ (k.expected, editor ()->get_canvas_cursor ());
	}
	/* below the rows, over the drop zone (a press there starts a band): the grabber */
	motion_at (VelmorCanvas::Duple (50, editor ()->get_canvas ()->get_height () - 2));
	EXPECT_EQ (mc.grabber, editor ()->get_canvas_cursor ());
	/* the range tool's cursor as soon as it is chosen, without a move: the
	 * item under the (server's) pointer is entered again */
	{
		const VelmorCanvas::Duple body = on_view (rv, 0.5, 0.5);
		Glib::RefPtr<Gdk::Window> w = editor ()->get_canvas ()->get_window ();
		int ox = 0, oy = 0;
		w->get_origin (ox, oy);
		gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + (int) body.x, oy + (int) body.y);
		motion_at (body);
		ASSERT_EQ (rv, editor ()->entered_regionview ());
		ASSERT_EQ (mc.grabber, editor ()->get_canvas_cursor ());
	}
	editor ()->set_mouse_mode (MouseRange, true);
	EXPECT_EQ (mc.i_beam, editor ()->get_canvas_cursor ());
	editor ()->set_mouse_mode (MouseObject, true);
}

namespace {

/* the pointer leaving the canvas widget (or going into a window of its own) */
void
leave_canvas (GdkNotifyType detail)
{
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	GdkEvent ev = {};
	ev.type = GDK_LEAVE_NOTIFY;
	ev.crossing.window = c->get_window ()->gobj ();
	ev.crossing.x = -5;
	ev.crossing.y = 10;
	ev.crossing.mode = GDK_CROSSING_NORMAL;
	ev.crossing.detail = detail;
	gtk_widget_event (GTK_WIDGET (c->gobj ()), &ev);
}

} // namespace

/* The region the editor takes as under the pointer is forgotten when the
 * pointer leaves the canvas, however it leaves it, also when the canvas
 * item the pointer was over is not that region's (the editor tells the
 * region by where the pointer is: under another item over it); not when the
 * pointer only goes into a window inside the canvas. */
TEST_F (EditorInterfaceTest, LeavingTheCanvasForgetsTheRegionUnderThePointer)
{
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->vertical_adjustment.set_value (0);
	editor_test::settle ();
	RegionView* rv = editor ()->regionview_from_region (pieces[0][0]);
	ASSERT_TRUE (rv);
	/* the row between its two regions */
	const VelmorCanvas::Duple between = on_view (rv, 1.5, 0.5);
	for (GdkNotifyType detail : { GDK_NOTIFY_ANCESTOR, GDK_NOTIFY_NONLINEAR, GDK_NOTIFY_NONLINEAR_VIRTUAL, GDK_NOTIFY_VIRTUAL }) {
		SCOPED_TRACE ((int) detail);
		motion_at (between);
		ASSERT_EQ (nullptr, editor ()->entered_regionview ());
		editor ()->set_entered_regionview (rv);
		leave_canvas (GDK_NOTIFY_INFERIOR);
		EXPECT_EQ (rv, editor ()->entered_regionview ()) << "still over the canvas";
		leave_canvas (detail);
		EXPECT_EQ (nullptr, editor ()->entered_regionview ());
		EXPECT_EQ (nullptr, editor ()->entered_track ());
	}
	/* and over the region itself, as its own item leaves */
	motion_at (on_view (rv, 0.5, 0.5));
	ASSERT_EQ (rv, editor ()->entered_regionview ());
	leave_canvas (GDK_NOTIFY_NONLINEAR);
	EXPECT_EQ (nullptr, editor ()->entered_regionview ());
}

/* An insensitive region view takes nothing of the mouse: the pointer over
 * it enters no region and a click there goes to the row under it, so the
 * region is not selected; made sensitive again it is both. */
TEST_F (EditorInterfaceTest, AnInsensitiveRegionViewTakesNothingOfTheMouse)
{
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->vertical_adjustment.set_value (0);
	editor_test::settle ();
	RegionView* rv = editor ()->regionview_from_region (pieces[2][0]);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (rv->sensitive ()) << "views start sensitive";
	guint32 clock = 5000;
	auto click_on = [&clock] (VelmorCanvas::Duple const& at) {
		editor_test::canvas_button (GDK_BUTTON_PRESS, at, 1, 0, clock, 10);
		editor_test::canvas_button (GDK_BUTTON_RELEASE, at, 1, 0, clock, 300);
	};
	for (bool sensitive : { false, true }) {
		SCOPED_TRACE (sensitive);
		rv->set_sensitive (sensitive);
		editor ()->get_selection ().clear ();
		leave_canvas (GDK_NOTIFY_ANCESTOR);
		const VelmorCanvas::Duple body = on_view (rv, 0.5, 0.5);
		motion_at (body);
		EXPECT_EQ (sensitive ? rv : nullptr, editor ()->entered_regionview ());
		click_on (body);
		ASSERT_TRUE (editor_test::settle ());
		EXPECT_EQ (sensitive, editor ()->get_selection ().selected (rv));
		EXPECT_FALSE (editor ()->drag_active ());
	}
	EXPECT_EQ (pieces[2][0]->position (), rv->region ()->position ()) << "the clicks moved nothing";
}

/* The trim handles take the pointer in the object tool: over one its fill
 * is on (in the handles' clear colour: nothing shows) and a press there
 * still reaches the region, which starts a trim. In note editing they let
 * the pointer through to what lies under them, and take it again in the
 * object tool. */
TEST_F (EditorInterfaceTest, TrimHandlesTakeThePointerInTheObjectToolOnly)
{
	editor ()->set_mouse_mode (MouseObject, true);
	editor ()->vertical_adjustment.set_value (0);
	editor_test::settle ();
	RegionView* rv = editor ()->regionview_from_region (pieces[1][0]);
	ASSERT_TRUE (rv);
	VelmorCanvas::Rectangle* start = rv->get_frame_handle_start ();
	VelmorCanvas::Rectangle* end = rv->get_frame_handle_end ();
	ASSERT_TRUE (start && end);
	ASSERT_GE (rv->width (), 60);
	ASSERT_TRUE (start->visible () && end->visible ());
	const double in_start = 3.0 / rv->width ();
	const double in_end = 1.0 - 3.0 / rv->width ();
	struct Case {
		const char* what;
		double fx;
		VelmorCanvas::Rectangle* lit;
	};
	const Case cases[] = {
		{ "the start handle", in_start, start },
		{ "the body", 0.5, nullptr },
		{ "the end handle", in_end, end },
		{ "the body again", 0.4, nullptr },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		motion_at (on_view (rv, k.fx, 0.5));
		EXPECT_EQ (k.lit == start, start->fill ());
		EXPECT_EQ (k.lit == end, end->fill ());
		EXPECT_EQ (0u, start->fill_color ());
		EXPECT_EQ (0u, end->fill_color ());
		EXPECT_FALSE (start->ignore_events ());
		EXPECT_FALSE (end->ignore_events ());
	}
	/* the press on a handle goes on to the region: a trim of its start */
	guint32 clock = 9000;
	motion_at (on_view (rv, in_start, 0.5));
	ASSERT_TRUE (start->fill ());
	editor_test::canvas_button (GDK_BUTTON_PRESS, on_view (rv, in_start, 0.5), 1, 0, clock, 10);
	ASSERT_TRUE (editor ()->drag_active ());
	ASSERT_EQ (1u, editor ()->drags ()->drags ().size ());
	EXPECT_TRUE (dynamic_cast<TrimDrag*> (editor ()->drags ()->drags ().front ())) << "the handle's press trims";
	editor ()->drags ()->abort ();
	EXPECT_EQ (pieces[1][0]->position (), rv->region ()->position ());

	/* note editing: the handles stand aside, unlit */
	editor ()->set_mouse_mode (MouseContent, true);
	EXPECT_TRUE (start->ignore_events ());
	EXPECT_TRUE (end->ignore_events ());
	EXPECT_FALSE (start->fill ());
	motion_at (on_view (rv, in_end, 0.5));
	EXPECT_FALSE (end->fill ());
	/* and a view made in note editing starts so */
	std::shared_ptr<VELMOR::Region> later = editor_test::add_cut (r[1]->playlist (), material[r[1]], 0, sr / 2, 6 * sr);
	RegionView* made = nullptr;
	ASSERT_TRUE (editor_test::wait_for ([&] { return (made = editor ()->regionview_from_region (later)) != nullptr; }));
	ASSERT_TRUE (made->get_frame_handle_start ());
	EXPECT_TRUE (made->get_frame_handle_start ()->ignore_events ());
	EXPECT_TRUE (made->get_frame_handle_end ()->ignore_events ());
	editor ()->set_mouse_mode (MouseObject, true);
	for (RegionView* v : { rv, made }) {
		EXPECT_FALSE (v->get_frame_handle_start ()->ignore_events ());
		EXPECT_FALSE (v->get_frame_handle_end ()->ignore_events ());
	}
	r[1]->playlist ()->remove_region (later);
}

/* A menu item of an editing action by its name: shown, labelled as the
 * action, and running it; none for a name that is not an action. */
TEST_F (EditorInterfaceTest, AnActionsMenuItemRunsTheAction)
{
	EXPECT_EQ (nullptr, editor ()->action_menu_item ("no-such-action"));
	Gtk::MenuItem* item = editor ()->action_menu_item ("temporal-zoom-in");
	ASSERT_TRUE (item);
	Gtk::Menu menu;
	menu.append (*Gtk::manage (item));
	EXPECT_TRUE (item->get_visible ());
	Gtk::Label* label = dynamic_cast<Gtk::Label*> (item->get_child ());
	ASSERT_TRUE (label);
	EXPECT_EQ ("Zoom In", label->get_text ());
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	item->activate ();
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_LT (editor ()->samples_per_pixel (), spp) << "the item zoomed in";
	/* each call makes an item of its own */
	Gtk::MenuItem* again = editor ()->action_menu_item ("temporal-zoom-in");
	ASSERT_TRUE (again);
	EXPECT_NE (item, again);
	delete again;
	editor ()->temporal_zoom (64);
	ASSERT_TRUE (editor_test::settle ());
}

TEST_F (EditorInterfaceTest, ControlPointsAreEditedRemovedAndSelectedByLine)
{
	std::shared_ptr<VELMOR::Route> route = r[0]->route ();
	r[0]->show_automation (route->gain_control (), true);
	std::shared_ptr<AutomationTimeAxisView> lane = r[0]->gain_automation_row ();
	ASSERT_TRUE (lane && lane->line ());
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->clear ();
	for (int n = 1; n <= 3; ++n) {
		list->add (timepos_t (n * sr), route->gain_control ()->interface_to_internal (0.25 * n), false, false);
	}
	ASSERT_TRUE (editor_test::wait_for ([&] { return lane->line ()->npoints () == 3; }));
	AutomationLine& line = *lane->line ();

	/* a click on the line between the first two points selects both; a
	 * toggle takes them out again; a double click changes nothing */
	GdkEventButton press = {};
	press.type = GDK_BUTTON_PRESS;
	const VelmorCanvas::Duple between = line.canvas_group ()->item_to_window (VelmorCanvas::Duple (line.x_of_time (timepos_t (sr + sr / 2)), 10));
	press.x = between.x;
	press.y = between.y;
	editor ()->get_selection ().clear_points ();
	editor ()->select_automation_line (&press, line.line_item (), VELMOR::SelectionSet);
	EXPECT_EQ ((PointSelection { line.nth (0), line.nth (1) }), editor ()->get_selection ().points);
	press.type = GDK_2BUTTON_PRESS;
	editor ()->select_automation_line (&press, line.line_item (), VELMOR::SelectionToggle);
	EXPECT_EQ (2u, editor ()->get_selection ().points.size ());
	press.type = GDK_BUTTON_PRESS;
	editor ()->select_automation_line (&press, line.line_item (), VELMOR::SelectionToggle);
	EXPECT_TRUE (editor ()->get_selection ().points.empty ());

	/* the point's menu: "Edit..." and "Delete" */
	GdkEvent ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button.button = 3;
	editor ()->popup_control_point_context_menu (line.nth (1)->item (), &ev);
	ASSERT_TRUE (editor ()->control_point_menu ());
	std::vector<Gtk::Widget*> items = editor ()->control_point_menu ()->get_children ();
	ASSERT_EQ (2u, items.size ());
	EXPECT_EQ ("Edit...", static_cast<Gtk::MenuItem*> (items[0])->get_label ());
	EXPECT_EQ ("Delete", static_cast<Gtk::MenuItem*> (items[1])->get_label ());
	EXPECT_TRUE (items[1]->get_sensitive ());
	editor ()->control_point_menu ()->popdown ();

	/* removing the middle point is one undo step */
	const uint32_t depth = session->undo_depth ();
	static_cast<Gtk::MenuItem*> (items[1])->activate ();
	EXPECT_TRUE (editor_test::wait_for ([&] { return list->size () == 2; }));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	session->undo (1);
	EXPECT_TRUE (editor_test::wait_for ([&] { return list->size () == 3 && line.npoints () == 3; }));

	editor ()->get_selection ().clear_points ();
	list->clear ();
	r[0]->show_automation (route->gain_control (), false);
}

/* The fill of a marker's mark as drawn */
uint32_t
mark_fill (VelmorMarker& m)
{
	return m.mark ().fill_color ();
}

/* What the pointer enters shows it is entered, and stops when the pointer
 * leaves: an automation point its value in the verbose cursor (not in the
 * range tool), a lane's line its entered colour and the crosshair, a time
 * signature and a tempo their music colours. */
TEST_F (EditorInterfaceTest, EnteredPointsLinesAndTempoMarkersShowIt)
{
	UIConfiguration& ui = UIConfiguration::instance ();
	const std::string was_line = ui.alias_table ().at ("entered automation line");
	const std::string was_meter = ui.alias_table ().at ("meter marker music");
	const std::string was_tempo = ui.alias_table ().at ("tempo marker music");
	/* colours of their own, to tell them from the plain ones */
	ui.set_alias ("entered automation line", "alert:violet");
	ui.set_alias ("meter marker music", "alert:violet");
	ui.set_alias ("tempo marker music", "alert:violet");
	editor_test::settle ();

	std::shared_ptr<VELMOR::Route> route = r[0]->route ();
	r[0]->show_automation (route->gain_control (), true);
	std::shared_ptr<AutomationTimeAxisView> lane = r[0]->gain_automation_row ();
	ASSERT_TRUE (lane && lane->line ());
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->clear ();
	list->add (timepos_t (sr), route->gain_control ()->interface_to_internal (0.25), false, false);
	list->add (timepos_t (3 * sr), route->gain_control ()->interface_to_internal (0.75), false, false);
	ASSERT_TRUE (editor_test::wait_for ([&] { return lane->line ()->npoints () == 2; }));
	editor ()->vertical_adjustment.set_value (0);
	editor_test::settle ();
	AutomationLine& line = *lane->line ();
	ControlPoint* point = line.nth (0);
	ASSERT_TRUE (point);
	const uint32_t plain = line.line_item ()->outline_color ();
	const VelmorCanvas::Duple on_point = line.canvas_group ()->item_to_window (VelmorCanvas::Duple (point->get_x (), point->get_y ()), false);
	/* on the line halfway between the points */
	const double mid_x = line.x_of_time (timepos_t (2 * sr));
	const double mid_y = (line.nth (0)->get_y () + line.nth (1)->get_y ()) / 2.0;
	const VelmorCanvas::Duple on_line = line.canvas_group ()->item_to_window (VelmorCanvas::Duple (mid_x, mid_y), false);
	const VelmorCanvas::Duple off_line = line.canvas_group ()->item_to_window (VelmorCanvas::Duple (mid_x, mid_y + 15), false);
	const std::string value = line.fraction_to_string (line.fraction_of_y (point->get_y ()));

	editor ()->set_mouse_mode (MouseObject, true);
	motion_at (on_point);
	EXPECT_EQ (point, editor ()->entered_control_point ());
	VerboseCursor* vc = editor ()->drags ()->existing_verbose_cursor ();
	ASSERT_TRUE (vc);
	EXPECT_TRUE (vc->visible ());
	EXPECT_EQ (value, vc->text ());

	motion_at (on_line);
	EXPECT_EQ (nullptr, editor ()->entered_control_point ());
	EXPECT_FALSE (vc->visible ()) << "the point's value stays after leaving it";
	EXPECT_EQ (lane->line (), editor ()->entered_automation_line ());
	EXPECT_EQ (ui.color ("entered automation line"), line.line_item ()->outline_color ());
	EXPECT_EQ (MouseCursors::shared ().cross_hair, editor ()->get_canvas_cursor ());

	motion_at (off_line);
	EXPECT_FALSE (editor ()->entered_automation_line ());
	EXPECT_EQ (plain, line.line_item ()->outline_color ()) << "the line keeps its entered colour";

	/* the range tool shows no value, and leaves the line alone */
	editor ()->set_mouse_mode (MouseRange, true);
	motion_at (on_point);
	EXPECT_FALSE (vc->visible ());
	motion_at (on_line);
	EXPECT_EQ (plain, line.line_item ()->outline_color ());
	motion_at (off_line);
	editor ()->set_mouse_mode (MouseObject, true);

	/* the first time signature and tempo of the map */
	ASSERT_FALSE (editor ()->meter_marks ().empty ());
	ASSERT_FALSE (editor ()->tempo_marks ().empty ());
	struct MarkerCase {
		MetricMarker* marker;
		char const* entered;
		char const* left;
	};
	const MarkerCase markers[] = {
		{ static_cast<MetricMarker*> (editor ()->meter_marks ().front ()), "meter marker music", "meter marker" },
		{ static_cast<MetricMarker*> (editor ()->tempo_marks ().front ()), "tempo marker music", "tempo marker" },
	};
	for (MarkerCase const& m : markers) {
		SCOPED_TRACE (m.entered);
		GdkEvent ev = {};
		ev.type = GDK_ENTER_NOTIFY;
		editor ()->tempo_marker_event (&ev, m.marker);
		EXPECT_EQ (ui.color (m.entered), mark_fill (*m.marker));
		EXPECT_EQ (m.marker, editor ()->entered_marker ());
		ev.type = GDK_LEAVE_NOTIFY;
		editor ()->tempo_marker_event (&ev, m.marker);
		EXPECT_EQ (ui.color (m.left), mark_fill (*m.marker));
		EXPECT_EQ (nullptr, editor ()->entered_marker ());
	}

	/* a location marker under the pointer takes the entered colour */
	{
		VELMOR::Location* loc = new VELMOR::Location (*session, timepos_t (2 * sr), timepos_t (2 * sr), "entered here", VELMOR::Location::IsMark);
		session->locations ()->add (loc);
		const std::string was_entered = ui.alias_table ().at ("entered marker");
		/* (a theme change makes the markers anew) */
		ui.set_alias ("entered marker", "alert:violet");
		LocationMarkers* lm = nullptr;
		ASSERT_TRUE (editor_test::wait_for ([&] { return (lm = editor ()->find_location_markers (loc)) && lm->start; }));
		editor_test::settle ();
		lm = editor ()->find_location_markers (loc);
		ASSERT_TRUE (lm && lm->start);
		VelmorMarker* mark = lm->start;
		const uint32_t plain = mark_fill (*mark);
		ASSERT_NE (ui.color ("entered marker"), plain) << "the test needs the two to differ";
		GdkEvent ev = {};
		ev.type = GDK_ENTER_NOTIFY;
		ev.crossing.detail = GDK_NOTIFY_ANCESTOR;
		editor ()->canvas_marker_event (&ev, &mark->the_item (), mark);
		EXPECT_EQ (mark, editor ()->entered_marker ());
		EXPECT_EQ (ui.color ("entered marker"), mark_fill (*mark));
		ev.type = GDK_LEAVE_NOTIFY;
		editor ()->canvas_marker_event (&ev, &mark->the_item (), mark);
		EXPECT_EQ (nullptr, editor ()->entered_marker ());
		EXPECT_EQ (plain, mark_fill (*mark));
		ui.set_alias ("entered marker", was_entered);
		session->locations ()->remove (loc);
	}

	ui.set_alias ("entered automation line", was_line);
	ui.set_alias ("meter marker music", was_meter);
	ui.set_alias ("tempo marker music", was_tempo);
	list->clear ();
	r[0]->show_automation (route->gain_control (), false);
}

TEST_F (EditorInterfaceTest, ACrossCursorIsTwoDoubleLines)
{
	CrossCursor* cc = editor ()->cross_cursor ();
	ASSERT_TRUE (cc);
	EXPECT_FALSE (cc->vertical_a ().visible ()) << "hidden until something is drawn";
	/* in the theme's colour of the verbose cursor */
	UIConfiguration const& ui = UIConfiguration::instance ();
	ASSERT_NE (UIConfiguration::missing_color, ui.color ("verbose canvas cursor"));
	EXPECT_EQ (ui.color_mod ("verbose canvas cursor", "verbose canvas cursor"), cc->vertical_a ().outline_color ());
	EXPECT_EQ (ui.color_mod ("verbose canvas cursor", "verbose canvas cursor"), cc->horizontal_b ().outline_color ());

	/* positioned before any extents: lines of length 2 */
	CrossCursor fresh (editor ()->get_canvas ()->root ());
	fresh.set_position (VelmorCanvas::Duple (10, 20));
	EXPECT_EQ (2.0, fresh.vertical_a ().y1 () - fresh.vertical_a ().y0 ());
	EXPECT_EQ (2.0, fresh.horizontal_a ().x1 () - fresh.horizontal_a ().x0 ());

	fresh.set_line_width (5);
	EXPECT_EQ (11.0, fresh.vertical_b ().x0 ()) << "the width takes effect at the next position";
	fresh.set_position (VelmorCanvas::Duple (100, 40));
	EXPECT_EQ (100.0, fresh.vertical_a ().x0 ());
	EXPECT_EQ (105.0, fresh.vertical_b ().x0 ());
	EXPECT_EQ (40.0, fresh.horizontal_a ().y0 ());
	EXPECT_EQ (45.0, fresh.horizontal_b ().y0 ());
	fresh.set_extents (300, 200);
	EXPECT_EQ (0.0, fresh.vertical_a ().y0 ());
	EXPECT_EQ (200.0, fresh.vertical_a ().y1 ());
	EXPECT_EQ (300.0, fresh.horizontal_b ().x1 ());
	EXPECT_TRUE (fresh.vertical_a ().ignore_events ());
	EXPECT_TRUE (fresh.horizontal_b ().ignore_events ());
}

/* A cursor tells each new position once, the first one too (0 included),
 * and a position it already has not again; it tells it before it moves,
 * so a listener finds it still at its previous sample and pixel. */
TEST_F (EditorInterfaceTest, ACursorTellsEachNewPositionOnce)
{
	EditorCursor cursor (*editor (), editor ()->get_canvas ()->root (), false);
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	std::vector<samplepos_t> told;
	std::vector<samplepos_t> was_at;
	std::vector<double> was_x;
	cursor.PositionChanged.connect ([&] (samplepos_t p) {
		told.push_back (p);
		was_at.push_back (cursor.current_sample ());
		was_x.push_back (cursor.x ());
	});
	const samplepos_t steps[] = { 0, 0, 480 * spp, 480 * spp, 0 };
	for (samplepos_t s : steps) {
		cursor.set_position (s);
		EXPECT_EQ (s, cursor.current_sample ());
	}
	EXPECT_EQ ((std::vector<samplepos_t> { 0, 480 * spp, 0 }), told);
	ASSERT_EQ (3u, was_at.size ());
	EXPECT_EQ (0, was_at[1]);
	EXPECT_EQ (0.0, was_x[1]);
	EXPECT_EQ (480 * spp, was_at[2]);
	EXPECT_EQ (480.0, was_x[2]);
}

/* The playhead's head is a triangle 16 px wide and 9 px high, pointing
 * down onto its line. */
TEST_F (EditorInterfaceTest, ThePlayheadsHeadIs16By9)
{
	EditorCursor* ph = editor ()->playhead_cursor ();
	ASSERT_TRUE (ph);
	VelmorCanvas::Polygon* head = nullptr;
	for (VelmorCanvas::Item* i : ph->track_canvas_item ().items ()) {
		if ((head = dynamic_cast<VelmorCanvas::Polygon*> (i))) {
			break;
		}
	}
	ASSERT_TRUE (head);
	VelmorCanvas::Points const& pts = head->get ();
	ASSERT_EQ (3u, pts.size ());
	double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
	for (VelmorCanvas::Duple const& d : pts) {
		x0 = std::min (x0, d.x);
		x1 = std::max (x1, d.x);
		y0 = std::min (y0, d.y);
		y1 = std::max (y1, d.y);
	}
	EXPECT_EQ (16.0, x1 - x0);
	EXPECT_EQ (9.0, y1 - y0);
	/* centred on the line, its point at the bottom */
	EXPECT_EQ (0.0, x0 + x1);
	EXPECT_EQ (0.0, y0);
	int at_bottom = 0;
	for (VelmorCanvas::Duple const& d : pts) {
		at_bottom += d.y == y1 && d.x == 0.0;
	}
	EXPECT_EQ (1, at_bottom);
}

TEST_F (EditorInterfaceTest, MouseButtonBindingsRunTheirAction)
{
	ASSERT_TRUE (EditingContext::button_bindings);
	EXPECT_EQ ("editor-mouse", EditingContext::button_bindings->name ());
	Zedor2ezu::MouseButton b;
	ASSERT_TRUE (Zedor2ezu::MouseButton::make_button ("Primary-button9", b));
	ASSERT_TRUE (EditingContext::button_bindings->add (b, Zedor2ezu::Bindings::Press, "EditorEditing/temporal-zoom-out"));
	const samplecnt_t before = editor ()->samples_per_pixel ();
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 9;
	ev.state = b.state ();
	EXPECT_TRUE (editor ()->button_binding_activated (&ev, true));
	EXPECT_TRUE (editor_test::wait_for ([before] { return editor ()->samples_per_pixel () == 2 * before; }));
	EXPECT_FALSE (editor ()->button_binding_activated (&ev, false)) << "nothing bound to the release";
	ev.state = 0;
	EXPECT_FALSE (editor ()->button_binding_activated (&ev, true));

	/* the editor's saved state keeps them, as they were read back */
	auto saved_binding = [] (std::string const& op) -> std::string {
		XMLNode& state = editor ()->get_state ();
		std::string found;
		if (XMLNode const* buttons = state.child ("Buttons")) {
			if (XMLNode const* o = buttons->child (op.c_str ())) {
				for (XMLNode const* c : o->children ()) {
					std::string button, action;
					if (c->get_property ("button", button) && c->get_property ("action", action)) {
						found += button + "=" + action + ";";
					}
				}
			}
		} else {
			found = "(no Buttons)";
		}
		delete &state;
		return found;
	};
	EXPECT_EQ (b.name () + "=EditorEditing/temporal-zoom-out;", saved_binding ("Press"));
	EXPECT_EQ ("", saved_binding ("Release"));
	EditingContext::button_bindings->remove (b, Zedor2ezu::Bindings::Press);
	EXPECT_EQ ("", saved_binding ("Press")) << "a binding taken away is not saved";
}

TEST_F (EditorInterfaceTest, StepEntryIsPolledWhileItRuns)
{
	editor ()->start_step_editing ();
	EXPECT_TRUE (editor ()->step_editing ());
	EXPECT_TRUE (editor ()->check_step_edit ()) << "the timer goes on";
	editor ()->stop_step_editing ();
	EXPECT_FALSE (editor ()->step_editing ());

	/* a region hidden and shown again */
	editor ()->hide_a_region (pieces[2][0]);
	EXPECT_TRUE (pieces[2][0]->hidden ());
	editor ()->show_a_region (pieces[2][0]);
	EXPECT_FALSE (pieces[2][0]->hidden ());
}

TEST_F (EditorInterfaceTest, TheNoteToolsButtons)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool sound = ui.get_sound_midi_notes ();
	editor ()->play_note_selection_button.signal_clicked ();
	EXPECT_EQ (!sound, ui.get_sound_midi_notes ());
	EXPECT_EQ (!sound, editor ()->play_note_selection_button.get_active ());
	editor ()->play_note_selection_clicked ();
	EXPECT_EQ (sound, ui.get_sound_midi_notes ());

	Glib::RefPtr<Gtk::RadioAction> percussive = editor ()->note_mode_action (VELMOR::Percussive);
	ASSERT_TRUE (percussive);
	EXPECT_EQ ("set-note-mode-percussivee", percussive->get_name ());
	const bool was = percussive->get_active ();
	editor ()->note_mode_clicked ();
	EXPECT_NE (was, percussive->get_active ());
	editor ()->note_mode_clicked ();
	EXPECT_EQ (was, percussive->get_active ());
}

} // namespace

/* The editor's key-binding sets: copies of the shared "Automation", "MIDI"
 * and "Editing" sets named after it, then its own "Editor" set, on its
 * contents and its page; a key of a shared set runs the editor's own
 * action, the unprefixed one serves the shared set itself. */
TEST_F (EditorInterfaceTest, TheEditorsKeysComeFromTheSharedSetsAndItsOwn)
{
	using Zedor2ezu::Bindings;
	std::vector<Bindings*> const& sets = editor ()->bindings;
	ASSERT_EQ (sets.size (), 4u);
	char const* const shared[] = { "Automation", "MIDI", "Editing" };
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ (sets[i]->name (), "Editor") << i;
		ASSERT_NE (sets[i]->parent (), nullptr) << i;
		EXPECT_EQ (sets[i]->parent (), Bindings::get_bindings (shared[i])) << shared[i];
	}
	EXPECT_EQ (sets[3], Bindings::get_bindings ("Editor")) << "its own set, last";
	EXPECT_EQ (sets[3]->parent (), nullptr);

	Zedor2ezu::BindingSet* on_contents = Zedor2ezu::get_widget_bindings (editor ()->contents (), "velmor-bindings");
	ASSERT_NE (on_contents, nullptr);
	EXPECT_EQ (*on_contents, sets);
	ShellPage* page = app->editor_tab ();
	ASSERT_NE (page, nullptr);
	EXPECT_EQ (page->bindings (), sets) << "the page asks the same sets";

	/* both registrations exist: unprefixed for the shared sets, the
	 * editor's for its copies */
	for (char const* path : { "Editing/undo", "EditorEditing/undo", "Automation/create-point", "EditorAutomation/create-point", "Notes/select-next",
	                          "EditorNotes/select-next", "Snap/grid-type-bar", "EditorSnap/grid-type-bar" }) {
		EXPECT_TRUE (ActionManager::get_action (path, false)) << path;
	}

	/* a key of the shared "Editing" set, through the editor's copy */
	Zedor2ezu::KeyboardKey zoom_out (0, GDK_KEY_minus);
	ASSERT_TRUE (Bindings::get_bindings ("Editing")->is_bound (zoom_out, Bindings::Press));
	const samplecnt_t before = editor ()->samples_per_pixel ();
	EXPECT_TRUE (sets[2]->activate (zoom_out, Bindings::Press));
	EXPECT_TRUE (editor_test::wait_for ([before] { return editor ()->samples_per_pixel () == 2 * before; }));
	EXPECT_FALSE (sets[3]->is_bound (zoom_out, Bindings::Press)) << "no longer in the editor's own set";
}

/* A named action script runs in an interpreter of its own; its factory is
 * given a table holding the argument at index 1, and the function it makes
 * runs once. */
TEST_F (EditorInterfaceTest, ANamedScriptIsGivenItsArgumentInATable)
{
	const std::string dir = Glib::build_filename (VELMOR::user_config_directory (), "scripts");
	ASSERT_EQ (0, g_mkdir_with_parents (dir.c_str (), 0755));
	const std::string path = Glib::build_filename (dir, "named_marker.lua");
	Glib::file_set_contents (path, "velmor { [\"type\"] = \"EditorAction\", name = \"Named Marker\", description = \"a mark where it is told\" }\n"
	                               "function factory (args) return function ()\n"
	                               "  Editor:add_location_mark (Temporal.timepos_t (tonumber (args[1])), VELMOR.LocationFlags.IsMark, 0)\n"
	                               "end end\n");
	VELMOR::LuaScripting::instance ().refresh ();
	const Temporal::timepos_t at ((VELMOR::samplepos_t) 3 * sr);
	ASSERT_FALSE (session->locations ()->mark_at (at, Temporal::timecnt_t (1)));
	EXPECT_TRUE (editor ()->trigger_script_by_name ("Named Marker", std::to_string (3 * sr)));
	VELMOR::Location* made = session->locations ()->mark_at (at, Temporal::timecnt_t (1));
	ASSERT_TRUE (made) << "the script ran once, with its argument";
	session->locations ()->remove (made);
	g_unlink (path.c_str ());
	VELMOR::LuaScripting::instance ().refresh ();
}

/* A named script whose action raises an error, or that makes no action,
 * runs nothing: the call says so, the error reaches the error channel with
 * the script's name, and nothing is thrown through the toolkit. */
TEST_F (EditorInterfaceTest, AFailingNamedScriptIsReportedNotThrown)
{
	const std::string dir = Glib::build_filename (VELMOR::user_config_directory (), "scripts");
	ASSERT_EQ (0, g_mkdir_with_parents (dir.c_str (), 0755));
	struct Case {
		const char* file;
		const char* name;
		const char* body;
		const char* error; /* what the error channel says, or nothing at all */
	};
	const Case cases[] = {
		{ "named_boom.lua", "Named Boom", "function factory (args) return function ()\n"
		                                  "  Editor:add_location_mark (Temporal.timepos_t (1000), VELMOR.LocationFlags.IsMark, 0)\n"
		                                  "  error (\"boom\")\nend end\n",
		  "boom" },
		{ "named_factory_boom.lua", "Named Factory Boom", "function factory (args) error (\"no action today\") end\n", "no action today" },
		{ "named_nothing.lua", "Named Nothing", "function not_a_factory () Editor:add_location_mark (Temporal.timepos_t (1000), VELMOR.LocationFlags.IsMark, 0) end\n", nullptr },
	};
	for (Case const& c : cases) {
		Glib::file_set_contents (Glib::build_filename (dir, c.file),
		                         std::string ("velmor { [\"type\"] = \"EditorAction\", name = \"") + c.name + "\" }\n" + c.body);
	}
	VELMOR::LuaScripting::instance ().refresh ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		const size_t marks = session->locations ()->list ().size ();
		bool ran = true;
		{
			test_support::Messages log;
			EXPECT_NO_THROW (ran = editor ()->trigger_script_by_name (c.name, ""));
			if (c.error) {
				EXPECT_TRUE (log.any_error_contains (std::string ("Action script '") + c.name + "' failed")) << ::testing::PrintToString (log.error);
				EXPECT_TRUE (log.any_error_contains (c.error)) << ::testing::PrintToString (log.error);
			} else {
				EXPECT_TRUE (log.error.empty ()) << ::testing::PrintToString (log.error);
			}
		}
		EXPECT_FALSE (ran);
		/* what the action did before its error stays done: it ran up to there */
		EXPECT_EQ (marks + (c.file == std::string ("named_boom.lua") ? 1 : 0), session->locations ()->list ().size ());
	}
	for (Case const& c : cases) {
		g_unlink (Glib::build_filename (dir, c.file).c_str ());
	}
	VELMOR::LuaScripting::instance ().refresh ();
}

/* The playhead is one sharp pixel wide, in the column of the pixel its
 * sample rounds to (halves away from zero): the column where material
 * starting at that sample starts, not one beside it, and not two dim ones. */
TEST_F (EditorInterfaceTest, ThePlayheadIsOneSharpColumnAtItsPixel)
{
	EditorCursor* ph = editor ()->playhead_cursor ();
	ASSERT_TRUE (ph);
	const samplecnt_t spp = editor ()->samples_per_pixel ();
	ASSERT_GE (spp, 4);
	VelmorCanvas::GtkCanvas* c = editor ()->get_canvas ();
	const uint32_t colour = UIConfiguration::instance ().color ("play head") >> 8;
	struct Case {
		samplepos_t at;
		int pixel; /* from the view's left edge */
	} const cases[] = { { 100 * spp, 100 }, { 100 * spp + spp / 2, 101 }, { 100 * spp + spp / 2 - 1, 100 }, { 101 * spp - 1, 101 } };
	const samplepos_t was = ph->current_sample ();
	ASSERT_EQ (0, editor ()->leftmost_sample ());
	for (Case const& k : cases) {
		SCOPED_TRACE (k.at);
		ph->set_position (k.at);
		ASSERT_TRUE (editor_test::settle ());
		/* (the transport's own updates of the playhead may have come while
		 * the loop ran: it is drawn where it is put, in the same turn) */
		ph->set_position (k.at);
		ASSERT_EQ (k.at, ph->current_sample ());
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (*c, c->get_allocation ().get_width (), c->get_allocation ().get_height ());
		/* the window x of the timeline's sample 0 (the rows begin there) */
		const double left = editor ()->get_trackview_group ()->item_to_window (VelmorCanvas::Duple (0, 0), false).x;
		const int column = (int) std::floor (left) + k.pixel;
		const int y = c->get_allocation ().get_height () - 20;
		std::vector<int> lit;
		for (int x = column - 3; x <= column + 3; ++x) {
			if (editor_test::rgb_at (img, x, y) == colour) {
				lit.push_back (x);
			}
		}
		EXPECT_EQ (std::vector<int> { column }, lit);
		/* nothing half lit beside it */
		EXPECT_EQ (editor_test::rgb_at (img, column - 1, y), editor_test::rgb_at (img, column - 2, y));
		EXPECT_EQ (editor_test::rgb_at (img, column + 1, y), editor_test::rgb_at (img, column + 2, y));
	}
	ph->set_position (was);
}
