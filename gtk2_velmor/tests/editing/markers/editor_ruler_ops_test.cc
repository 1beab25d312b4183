/* The rulers' commands on a session of the dummy backend: clearing one kind
 * of location from the marker bars' menu (one undo step that undo takes
 * back exactly, none when there was nothing to clear), the video ruler's
 * height, lock and menu, and the video monitor's actions while no monitor
 * program is installed, the rulers a newly chosen grid shows or hides, and
 * the markers' lines placed again whenever the rulers shown change. */

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/toggleaction.h>

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "canvas/canvas.h"
#include "canvas/line.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/editor/editor.h"
#include "editing/markers/location_markers.h"
#include "editing/markers/velmor_marker.h"
#include "editing/tempo/ruler_dialog.h"
#include "editing/tempo/tempo_curve.h"
#include "widgets/velmor_button.h"

#include "video/video_timeline.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VELMOR::Location;

namespace {

Gtk::MenuItem*
menu_item (Gtk::Menu* m, std::string const& label)
{
	return editor_test::menu_item (*m, label);
}

Gtk::CheckMenuItem*
check_item (Gtk::Menu* m, std::string const& label)
{
	return dynamic_cast<Gtk::CheckMenuItem*> (menu_item (m, label));
}

Glib::RefPtr<Gtk::ToggleAction>
toggle (int what)
{
	return Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (editor ()->video_monitor_action (what));
}

class EditorRulerOpsTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-rulerops", "praxel-rulerops-test", tmpdir, app, session, 1200, 800));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	static bool settle ()
	{
		program_fixture::iterate_for (50);
		return true;
	}

	/* every location but the session range gone; then one of each kind */
	void fill_locations ()
	{
		VELMOR::Locations* locs = session->locations ();
		std::vector<Location*> old;
		for (Location* l : locs->list ()) {
			if (!l->is_session_range ()) {
				old.push_back (l);
			}
		}
		for (Location* l : old) {
			locs->remove (l);
		}
		if (!locs->session_range_location ()) {
			session->set_session_extents (timepos_t (0), timepos_t (60 * sr ()));
		}
		struct Kind {
			const char* name;
			samplepos_t start, end;
			int flags;
		};
		const Kind kinds[] = {
			{ "mark", 1, 1, Location::IsMark },
			{ "cd", 2, 2, Location::IsMark | Location::IsCDMarker },
			{ "cue", 3, 3, Location::IsMark | Location::IsCueMarker },
			{ "section", 4, 4, Location::IsMark | Location::IsSection },
			{ "xrun", 5, 5, Location::IsMark | Location::IsXrun },
			{ "scene", 6, 6, Location::IsMark | Location::IsScene },
			{ "range", 7, 8, Location::IsRangeMarker },
			{ "loop", 9, 10, Location::IsAutoLoop },
		};
		for (Kind const& k : kinds) {
			locs->add (new Location (*session, timepos_t (k.start * sr ()), timepos_t (k.end * sr ()), k.name, Location::Flags (k.flags), k.flags & Location::IsCueMarker ? 2 : 0));
		}
		ASSERT_TRUE (settle ());
		session->history ().clear ();
	}

	static samplepos_t sr () { return session->sample_rate (); }

	static std::set<std::string> names ()
	{
		std::set<std::string> n;
		for (Location* l : session->locations ()->list ()) {
			if (!l->is_session_range ()) {
				n.insert (l->name ());
			}
		}
		return n;
	}

	static Gtk::Menu* remove_menu ()
	{
		Gtk::Menu* m = editor ()->build_ruler_context_menu (timepos_t (sr ()), MarkerBarItem);
		Gtk::MenuItem* rem = menu_item (m, "Remove...");
		return rem ? rem->get_submenu () : nullptr;
	}
};

/* Each "Remove..." item takes away exactly its kind, as one named step;
 * undo brings every location back, redo takes them away again, and a
 * second clear with nothing left adds no step. */
TEST_F (EditorRulerOpsTest, RemovingOneKindOfLocationIsOneUndoStep)
{
	const std::set<std::string> all = { "mark", "cd", "cue", "section", "xrun", "scene", "range", "loop" };
	struct Case {
		const char* item;
		const char* step;
		std::set<std::string> gone;
	};
	const Case cases[] = {
		/* every mark, whatever else it is */
		{ "All Locations", "clear markers", { "mark", "cd", "cue", "section", "xrun", "scene" } },
		/* named ranges; loop, punch and session range stay */
		{ "All Ranges", "clear ranges", { "range" } },
		{ "All Cues", "clear cues", { "cue" } },
		{ "All Xruns", "clear xrun markers", { "xrun" } },
		{ "All (MIDI) Scenes", "clear scenes", { "scene" } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.item);
		fill_locations ();
		ASSERT_EQ (all, names ());
		Gtk::Menu* rem = remove_menu ();
		ASSERT_TRUE (rem);
		ASSERT_TRUE (menu_item (rem, c.item));
		menu_item (rem, c.item)->activate ();
		ASSERT_TRUE (settle ());
		std::set<std::string> left;
		std::set_difference (all.begin (), all.end (), c.gone.begin (), c.gone.end (), std::inserter (left, left.end ()));
		EXPECT_EQ (left, names ());
		ASSERT_EQ (1u, session->undo_depth ());
		EXPECT_EQ (c.step, session->next_undo ());
		EXPECT_TRUE (session->locations ()->session_range_location ()) << "the session range is never cleared";

		/* nothing of that kind left: no second step */
		menu_item (remove_menu (), c.item)->activate ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (1u, session->undo_depth ());

		session->undo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (all, names ());
		session->redo (1);
		ASSERT_TRUE (settle ());
		EXPECT_EQ (left, names ());
	}
	/* the commands behind them, named as the marker bars' menu names them */
	fill_locations ();
	editor ()->clear_locations ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (names ().empty ());
	EXPECT_EQ ("clear locations", session->next_undo ());
	session->undo (1);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (all, names ());
}

/* The monitor's actions: their labels, all off and greyed out at first;
 * without a monitor program the monitor cannot be switched on, and the
 * options and "Original Size" stay greyed out while it is off. */
TEST_F (EditorRulerOpsTest, VideoMonitorActionsWithoutAMonitorProgram)
{
	Editor* ed = editor ();
	ASSERT_TRUE (ed->video_timeline ());
	EXPECT_EQ (ed->video_timeline (), app->current_video_timeline ()) << "the editor's video timeline is the program's";
	ASSERT_FALSE (ed->video_timeline ()->monitor_program_found ());

	struct Act {
		const char* name;
		const char* label;
		bool is_toggle;
	};
	const Act acts[Editor::VideoMonitorActions] = {
		{ "ToggleQuivara", "Video Monitor", true },      { "toggle-vmon-ontop", "Always on Top", true },
		{ "toggle-vmon-timecode", "Timecode", true },    { "toggle-vmon-frame", "Frame number", true },
		{ "toggle-vmon-osdbg", "Timecode Background", true }, { "toggle-vmon-fullscreen", "Fullscreen", true },
		{ "toggle-vmon-letterbox", "Letterbox", true },  { "zoom-vmon-100", "Original Size", false },
	};
	for (int what = 0; what < Editor::VideoMonitorActions; ++what) {
		SCOPED_TRACE (acts[what].name);
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", acts[what].name, false);
		ASSERT_TRUE (a);
		EXPECT_EQ (a, ed->video_monitor_action (what));
		EXPECT_EQ (acts[what].label, a->property_label ().get_value ());
		EXPECT_EQ (acts[what].is_toggle, (bool) Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a));
		EXPECT_FALSE (a->get_sensitive ()) << "a loaded session does not make it sensitive";
		if (acts[what].is_toggle) {
			EXPECT_FALSE (toggle (what)->get_active ());
		}
	}

	ed->set_quivara_sensitive (true);
	EXPECT_TRUE (ed->video_monitor_action (0)->get_sensitive ());
	/* nothing to start: it stays off, and so do its options */
	for (int state : { 1, 2 }) {
		ed->toggle_quivara_proc (state);
		EXPECT_FALSE (toggle (0)->get_active ()) << state;
		for (int what = 1; what < Editor::VideoMonitorActions; ++what) {
			EXPECT_FALSE (ed->video_monitor_action (what)->get_sensitive ()) << what;
		}
	}
	ed->set_quivara_sensitive (false);
	EXPECT_FALSE (ed->video_monitor_action (0)->get_sensitive ());

	/* the options' states follow what is asked; numbers out of 1 to 6 do
	 * nothing */
	struct Step {
		int what, state;
		bool ontop, letterbox;
	};
	const Step steps[] = {
		{ 1, 1, true, false }, { 1, 1, true, false }, { 6, 2, true, true }, { 1, 2, false, true },
		{ 7, 1, false, true }, { 0, 1, false, true }, { 6, 0, false, false }, { 6, 0, false, false },
	};
	for (Step const& s : steps) {
		ed->toggle_quivara_viewoption (s.what, s.state);
		EXPECT_EQ (s.ontop, toggle (1)->get_active ()) << s.what << " " << s.state;
		EXPECT_EQ (s.letterbox, toggle (6)->get_active ()) << s.what << " " << s.state;
	}

	/* "Remove Video" follows the video's availability */
	Glib::RefPtr<Gtk::Action> close = ActionManager::get_action ("Main", "CloseVideo", false);
	ASSERT_TRUE (close);
	ed->set_close_video_sensitive (true);
	EXPECT_TRUE (close->get_sensitive ());
	ed->set_close_video_sensitive (false);
	EXPECT_FALSE (close->get_sensitive ());
}

/* At the GUI scale 1 a ruler row, its label and a marker bar are 17
 * pixels high: the rows stack that far apart and the labels match them. */
TEST_F (EditorRulerOpsTest, RulerRowsAreSeventeenPixelsAtScaleOne)
{
	ASSERT_FLOAT_EQ (1.f, UIConfiguration::instance ().get_ui_scale ());
	Editor* ed = editor ();
	EXPECT_DOUBLE_EQ (17, Editor::timebar_height);
	const Editor::RulerRow shown[] = { Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerMarker };
	for (int r = 0; r < Editor::RulerCount; ++r) {
		const Editor::RulerRow row = (Editor::RulerRow) r;
		ed->ruler_action (row)->set_active (std::find (std::begin (shown), std::end (shown), row) != std::end (shown));
	}
	ASSERT_TRUE (settle ());
	for (int n = 0; n < 3; ++n) {
		SCOPED_TRACE (n);
		EXPECT_DOUBLE_EQ (17 * n, ed->ruler_row_y (shown[n]));
		int w = 0, h = 0;
		ed->ruler_label_box (shown[n])->get_size_request (w, h);
		/* the last label gives up the separator's pixel */
		EXPECT_EQ (n == 2 ? 16 : 17, h);
	}
	EXPECT_EQ (3 * 17 - 1, ed->ruler_height ());
}

/* A GUI scale changed while the program runs sizes the rows again: they
 * stack as far apart as the new row height, the labels match them, the
 * marker bar is drawn over its whole new row and the height follows the
 * scale with a floor of 13 pixels. */
TEST_F (EditorRulerOpsTest, RulerRowsFollowTheGuiScaleWhenItChanges)
{
	Editor* ed = editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const int32_t was = ui.get_font_scale ();
	const Editor::RulerRow shown[] = { Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerMarker };
	for (int r = 0; r < Editor::RulerCount; ++r) {
		const Editor::RulerRow row = (Editor::RulerRow) r;
		ed->ruler_action (row)->set_active (std::find (std::begin (shown), std::end (shown), row) != std::end (shown));
	}
	ASSERT_TRUE (settle ());
	VelmorCanvas::GtkCanvas& canvas = *ed->get_canvas ();
	const int cw = canvas.get_allocation ().get_width (), ch = canvas.get_allocation ().get_height ();
	ASSERT_GT (cw, 40);
	/* the marker bar's colour, near the bottom of its row at scale 1 */
	const int x = cw - 20;
	const uint32_t bar = editor_test::rgb_at (editor_test::render (canvas, cw, ch), x, (int) (ed->ruler_row_y (Editor::RulerMarker) + Editor::timebar_height - 3));

	struct Case {
		int32_t font_scale;
		double height;
		double scale;
	};
	const Case cases[] = { { 153600, 26, 1.5 }, { 61440, 13, 0.6 }, { 204800, 34, 2 }, { 102400, 17, 1 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.font_scale);
		ui.set_font_scale (c.font_scale);
		ui.reset_dpi ();
		ASSERT_TRUE (settle ());
		EXPECT_DOUBLE_EQ (c.height, Editor::timebar_height);
		for (int n = 0; n < 3; ++n) {
			SCOPED_TRACE (n);
			EXPECT_DOUBLE_EQ (c.height * n, ed->ruler_row_y (shown[n]));
			int w = 0, h = 0;
			ed->ruler_label_box (shown[n])->get_size_request (w, h);
			EXPECT_EQ (n == 2 ? (int) c.height - 1 : (int) c.height, h);
		}
		EXPECT_EQ (3 * c.height - 1, ed->ruler_height ());
		/* the bars' add buttons two pixels lower than their row, the tempo
		 * curves as high as the row less their margin */
		for (Editor::RulerRow r : { Editor::RulerTempo, Editor::RulerMeter, Editor::RulerRange, Editor::RulerMarker, Editor::RulerArrangement }) {
			SCOPED_TRACE (r);
			Gtk::Container* box = dynamic_cast<Gtk::Container*> (ed->ruler_label_box (r));
			ASSERT_NE (nullptr, box);
			int buttons = 0;
			for (Gtk::Widget* w : box->get_children ()) {
				if (dynamic_cast<VelmorWidgets::VelmorButton*> (w)) {
					int bw = 0, bh = 0;
					w->get_size_request (bw, bh);
					EXPECT_EQ ((int) c.height - 2, bh);
					++buttons;
				}
			}
			EXPECT_GE (buttons, 1);
		}
		EXPECT_NEAR (c.height - 2.5 * c.scale, TempoCurve::curve_height, 1e-4);
		EXPECT_EQ (MarkerBarItem, ed->ruler_item_at (2 * c.height + c.height - 3));
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (canvas, cw, ch);
		EXPECT_EQ (bar, editor_test::rgb_at (img, x, (int) (2 * c.height + c.height - 3))) << "the bar reaches the bottom of its row";
		EXPECT_EQ (bar, editor_test::rgb_at (img, x, (int) (2 * c.height + 2))) << "the bar starts at the top of its row";
	}
	ui.set_font_scale (was);
	ui.reset_dpi ();
	ASSERT_TRUE (settle ());
}

/* The video ruler: 2 to 8 rows (the same height again only when forced),
 * its label and the thumbnails as high as the rows; its menu picks the
 * size, locks the video and (greyed out without a monitor program) starts
 * the monitor. */
TEST_F (EditorRulerOpsTest, VideoRulerHeightLockAndMenu)
{
	Editor* ed = editor ();
	VideoTimeLine* vtl = ed->video_timeline ();
	ASSERT_TRUE (vtl);
	const int h = (int) Editor::timebar_height;
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec);
	}
	ed->toggle_ruler_video (true);
	ASSERT_TRUE (ed->ruler_visible (Editor::RulerVideo));
	ed->set_video_timeline_height (4, true);

	struct Case {
		int rows;
		bool force;
		int expect;
	};
	const Case cases[] = { { 1, false, 4 }, { 9, false, 4 }, { 2, false, 2 }, { 8, false, 8 }, { 0, true, 8 }, { 3, false, 3 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.rows);
		ed->set_video_timeline_height (c.rows, c.force);
		EXPECT_EQ (c.expect, ed->get_videotl_bar_height ());
		EXPECT_EQ (c.expect * h, vtl->height ());
		EXPECT_EQ ((1 + c.expect) * h - 1, ed->ruler_height ()) << "min:sec and the video rows";
		EXPECT_DOUBLE_EQ (Editor::timebar_height, ed->ruler_row_y (Editor::RulerVideo));
	}

	/* the same height again changes nothing unless forced */
	Gtk::Widget* label = ed->ruler_label_box (Editor::RulerVideo);
	ASSERT_TRUE (label);
	label->set_size_request (-1, 5);
	ed->set_video_timeline_height (3, false);
	int w = 0, lh = 0;
	label->get_size_request (w, lh);
	EXPECT_EQ (5, lh);
	ed->set_video_timeline_height (3, true);
	label->get_size_request (w, lh);
	EXPECT_EQ (3 * h - 1, lh) << "the last row gives the separator its pixel";

	/* the menu: sizes ticked by the current height, each not forced */
	struct Size {
		const char* item;
		int rows;
	};
	for (Size const& s : { Size { "Large", 6 }, Size { "Small", 3 }, Size { "Normal", 4 } }) {
		Gtk::Menu* m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
		ASSERT_TRUE (check_item (m, s.item));
		check_item (m, s.item)->activate ();
		ASSERT_TRUE (settle ());
		EXPECT_EQ (s.rows, ed->get_videotl_bar_height ());
		EXPECT_EQ ((1 + s.rows) * h - 1, ed->ruler_height ());
		m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
		for (const char* other : { "Large", "Normal", "Small" }) {
			EXPECT_EQ (std::string (other) == s.item, check_item (m, other)->get_active ()) << other;
		}
	}

	/* the lock, ticked as it is, toggled by the item */
	vtl->set_offset_locked (false);
	for (bool expect : { true, false }) {
		Gtk::Menu* m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
		ASSERT_TRUE (check_item (m, "Lock"));
		EXPECT_EQ (!expect, check_item (m, "Lock")->get_active ());
		check_item (m, "Lock")->activate ();
		EXPECT_EQ (expect, ed->is_video_timeline_locked ());
		EXPECT_EQ (expect, vtl->offset_locked ());
	}
	Gtk::Menu* m = ed->build_ruler_context_menu (timepos_t (AudioTime), VideoBarItem);
	ASSERT_TRUE (check_item (m, "Video Monitor"));
	EXPECT_FALSE (check_item (m, "Video Monitor")->get_sensitive ()) << "no monitor program";
	EXPECT_FALSE (check_item (m, "Video Monitor")->get_active ());

	ASSERT_TRUE (settle ());
	ed->toggle_ruler_video (false);
	EXPECT_DOUBLE_EQ (-1, ed->ruler_row_y (Editor::RulerVideo));
	EXPECT_EQ (h - 1, ed->ruler_height ());

	ed->set_video_timeline_height (4, false);
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerTimecode || r == Editor::RulerRange || r == Editor::RulerMarker);
	}
}

/* The wheel over a time ruler (or a marker bar) zooms the view (out when
 * turned down), or with the horizontal-scroll modifier steps it sideways;
 * sideways wheels move half a page; the same wheel over the rows scrolls
 * them and leaves the zoom alone. */
TEST_F (EditorRulerOpsTest, TheWheelOverATimeRulerZoomsOrScrolls)
{
	Editor* ed = editor ();
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerTimecode || r == Editor::RulerMarker);
	}
	ed->set_zoom_focus (ZoomFocusLeft);
	ASSERT_TRUE (settle ());
	VelmorCanvas::GtkCanvas* canvas = ed->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());

	const double ruler_y = ed->ruler_row_y (Editor::RulerTimecode) + Editor::timebar_height / 2;
	const double rows_y = ed->ruler_height () + 40;
	const double marker_y = ed->ruler_row_y (Editor::RulerMarker) + Editor::timebar_height / 2;
	const guint hmod = Zedor2ezu::Keyboard::ScrollHorizontalModifier;
	struct Case {
		const char* what;
		GdkScrollDirection dir;
		guint state;
		double y;
		double zoom;     /* the new samples per pixel, as a factor */
		double page_move; /* where the view starts, in pages (-1: not checked) */
	};
	const Case cases[] = {
		{ "up zooms in", GDK_SCROLL_UP, 0, ruler_y, 0.5, -1 },
		{ "down zooms out", GDK_SCROLL_DOWN, 0, ruler_y, 2.0, -1 },
		{ "up with the modifier steps left", GDK_SCROLL_UP, hmod, ruler_y, 1.0, -1.0 / 8 },
		{ "down with the modifier steps right", GDK_SCROLL_DOWN, hmod, ruler_y, 1.0, 1.0 / 8 },
		{ "left moves half a page", GDK_SCROLL_LEFT, 0, ruler_y, 1.0, -0.5 },
		{ "right moves half a page", GDK_SCROLL_RIGHT, 0, ruler_y, 1.0, 0.5 },
		{ "over the rows no zoom", GDK_SCROLL_UP, 0, rows_y, 1.0, 0 },
		/* the marker bars are rulers to the wheel too */
		{ "up over the marker bar zooms in", GDK_SCROLL_UP, 0, marker_y, 0.5, -1 },
		{ "right over the marker bar moves half a page", GDK_SCROLL_RIGHT, 0, marker_y, 1.0, 0.5 },
	};
	const samplepos_t start = 20 * sr ();
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ed->reset_zoom (256);
		ed->reset_x_origin (start);
		ASSERT_TRUE (settle ());
		ASSERT_EQ (256, ed->get_current_zoom ());
		ASSERT_EQ (start, ed->leftmost_sample ());
		const samplecnt_t page = ed->current_page_samples ();

		GdkEvent ev = {};
		ev.scroll.type = GDK_SCROLL;
		ev.scroll.window = canvas->get_window ()->gobj ();
		ev.scroll.direction = c.dir;
		ev.scroll.state = c.state;
		ev.scroll.x = 200;
		ev.scroll.y = c.y;
		gtk_widget_event (GTK_WIDGET (canvas->gobj ()), &ev);
		ASSERT_TRUE (settle ());

		EXPECT_EQ ((samplecnt_t) (256 * c.zoom), ed->get_current_zoom ());
		if (c.page_move != -1) {
			EXPECT_EQ (start + (samplepos_t) (page * c.page_move), ed->leftmost_sample ());
		}
	}
	ed->reset_zoom (256);
	ed->reset_x_origin (0);
	ASSERT_TRUE (settle ());
}

/* The wheel over a time ruler zooms about the pointer while
 * "use-mouse-position-as-zoom-focus-on-scroll" is on (as it is at first)
 * or Primary is held, whatever the zoom focus; otherwise about the zoom
 * focus (here the left edge). */
TEST_F (EditorRulerOpsTest, TheWheelOverARulerZoomsAboutThePointerAsTheOptionSays)
{
	Editor* ed = editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	EXPECT_TRUE (ui.get_use_mouse_position_as_zoom_focus_on_scroll ()) << "on at first";
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerTimecode || r == Editor::RulerMarker);
	}
	ed->set_zoom_focus (ZoomFocusLeft);
	ASSERT_TRUE (settle ());
	VelmorCanvas::GtkCanvas* canvas = ed->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());
	const int px = 300;
	const int py = (int) (ed->ruler_row_y (Editor::RulerTimecode) + Editor::timebar_height / 2);
	/* the real pointer where the wheel turns: the zoom asks where it is */
	int ox = 0, oy = 0;
	canvas->get_window ()->get_origin (ox, oy);
	GdkDisplay* d = gdk_display_get_default ();
	gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), ox + px, oy + py);
	samplepos_t where = 0;
	bool in = false;
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed->mouse_sample (where, in) && in; }, 5000));

	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	struct Case {
		const char* what;
		bool option;
		guint state;
		bool about_pointer;
	};
	const Case cases[] = {
		{ "option on", true, 0, true },
		{ "option off", false, 0, false },
		{ "option off, Primary held", false, primary, true },
	};
	const samplepos_t start = 20 * sr ();
	for (Case const& c : cases) {
		for (GdkScrollDirection dir : { GDK_SCROLL_UP, GDK_SCROLL_DOWN }) {
			SCOPED_TRACE (std::string (c.what) + (dir == GDK_SCROLL_UP ? ", in" : ", out"));
			ui.set_use_mouse_position_as_zoom_focus_on_scroll (c.option);
			ed->reset_zoom (256);
			ed->reset_x_origin (start);
			ASSERT_TRUE (settle ());
			ASSERT_EQ (start, ed->leftmost_sample ());
			const samplepos_t under = start + px * 256;

			GdkEvent ev = {};
			ev.scroll.type = GDK_SCROLL;
			ev.scroll.window = canvas->get_window ()->gobj ();
			ev.scroll.direction = dir;
			ev.scroll.state = c.state;
			ev.scroll.x = px;
			ev.scroll.y = py;
			gtk_widget_event (GTK_WIDGET (canvas->gobj ()), &ev);
			ASSERT_TRUE (settle ());

			const samplecnt_t spp = dir == GDK_SCROLL_UP ? 128 : 512;
			ASSERT_EQ (spp, ed->get_current_zoom ());
			if (c.about_pointer) {
				EXPECT_NEAR ((double) under, (double) (ed->leftmost_sample () + px * spp), (double) spp);
			} else {
				EXPECT_EQ (start, ed->leftmost_sample ());
			}
			EXPECT_EQ (ZoomFocusLeft, ed->zoom_focus ());
		}
	}
	ui.set_use_mouse_position_as_zoom_focus_on_scroll (true);
	ed->reset_zoom (256);
	ed->reset_x_origin (0);
	ASSERT_TRUE (settle ());
}

/* A context click on the ruler labels presents the rulers' window, the
 * same one each time; its buttons are the rows' toggles in their order,
 * following a change made elsewhere and changing the stack when clicked. */
TEST_F (EditorRulerOpsTest, TheLabelsContextClickShowsTheRulersWindow)
{
	Editor* ed = editor ();
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerMarker);
	}
	ASSERT_TRUE (settle ());
	Gtk::Widget* w = ed->ruler_label_box (Editor::RulerMinsec);
	Gtk::EventBox* column = nullptr;
	for (; w && !column; w = w->get_parent ()) {
		column = dynamic_cast<Gtk::EventBox*> (w);
	}
	ASSERT_TRUE (column && column->get_window ());

	auto click = [column] (guint button) {
		GdkEvent ev = {};
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.window = column->get_window ()->gobj ();
		ev.button.button = button;
		ev.button.x = 10;
		ev.button.y = 5;
		gtk_widget_event (GTK_WIDGET (column->gobj ()), &ev);
	};
	click (1);
	EXPECT_FALSE (ed->ruler_dialog ()) << "only the context click";
	click (3);
	RulerDialog* d = ed->ruler_dialog ();
	ASSERT_TRUE (d);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (d->get_visible ());
	EXPECT_EQ ("Rulers", d->get_title ());

	const Editor::RulerRow order[RulerDialog::Rows] = {
		Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerSamples, Editor::RulerBBT, Editor::RulerMeter,
		Editor::RulerTempo, Editor::RulerRange, Editor::RulerMarker, Editor::RulerArrangement, Editor::RulerVideo,
	};
	for (int n = 0; n < RulerDialog::Rows; ++n) {
		SCOPED_TRACE (n);
		Gtk::CheckButton& b = d->row_button (n);
		Glib::RefPtr<Gtk::ToggleAction> act = ed->ruler_action (order[n]);
		EXPECT_EQ (act->property_label ().get_value (), b.get_label ());
		EXPECT_EQ (act->get_active (), b.get_active ());
		/* a change elsewhere shows here at once */
		act->set_active (!act->get_active ());
		EXPECT_EQ (act->get_active (), b.get_active ());
		act->set_active (!act->get_active ());
	}

	/* a click here changes the stack: timecode joins below min:sec */
	ASSERT_FALSE (ed->ruler_visible (Editor::RulerTimecode));
	d->row_button (1).clicked ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (ed->ruler_visible (Editor::RulerTimecode));
	EXPECT_DOUBLE_EQ (Editor::timebar_height, ed->ruler_row_y (Editor::RulerTimecode));
	EXPECT_EQ (3 * Editor::timebar_height - 1, ed->ruler_height ());

	/* hidden by its OK, presented again by the next context click */
	d->response (Gtk::RESPONSE_ACCEPT);
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (d->get_visible ());
	click (3);
	EXPECT_EQ (d, ed->ruler_dialog ());
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (d->get_visible ());
	d->hide ();
	for (int r = 0; r < Editor::RulerCount; ++r) {
		ed->ruler_action ((Editor::RulerRow) r)->set_active (r == Editor::RulerMinsec || r == Editor::RulerTimecode || r == Editor::RulerRange || r == Editor::RulerMarker);
	}
}

} // namespace

/* Choosing a grid shows the rulers of its time base; the rulers of the other
 * time bases are hidden only with "rulers-follow-grid", and a grid of no
 * time base (none) leaves every ruler as it was. The marker bars are never
 * touched. */
TEST_F (EditorRulerOpsTest, ChoosingAGridShowsItsRulersAndHidesOthersOnlyWhenTheyFollowIt)
{
	Editor* ed = editor ();
	UIConfiguration& ui = UIConfiguration::instance ();
	const bool was_follow = ui.get_rulers_follow_grid ();
	const bool was_grids_ruler = ui.get_show_grids_ruler ();
	const GridType was_grid = ed->grid_type ();
	ui.set_show_grids_ruler (true);

	typedef Editor::RulerRow R;
	const R time_rows[] = { Editor::RulerMinsec, Editor::RulerTimecode, Editor::RulerSamples, Editor::RulerBBT, Editor::RulerTempo, Editor::RulerMeter };
	struct Case {
		GridType grid;
		bool follow;
		bool all_on_before;
		std::set<R> shown; /* the time rulers shown afterwards */
	};
	const std::set<R> all (std::begin (time_rows), std::end (time_rows));
	const std::set<R> musical = { Editor::RulerBBT, Editor::RulerTempo, Editor::RulerMeter };
	const Case cases[] = {
		{ GridTypeBar, false, false, musical },
		{ GridTypeBar, false, true, all },
		{ GridTypeBar, true, true, musical },
		{ GridTypeBeatDiv4, true, true, musical },
		{ GridTypeTimecode, false, false, { Editor::RulerTimecode } },
		{ GridTypeTimecode, false, true, all },
		{ GridTypeTimecode, true, true, { Editor::RulerTimecode } },
		{ GridTypeMinSec, true, true, { Editor::RulerMinsec } },
		{ GridTypeCDFrame, true, true, { Editor::RulerMinsec } },
		{ GridTypeMinSec, false, false, { Editor::RulerMinsec } },
		{ GridTypeNone, true, true, all },
		{ GridTypeNone, true, false, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "grid " << (int) c.grid << " follow " << c.follow << " all on " << c.all_on_before);
		/* from a grid of another kind, so the choice is a change */
		ed->set_grid_type (c.grid == GridTypeNone ? GridTypeBar : GridTypeNone);
		ui.set_rulers_follow_grid (c.follow);
		for (R r : time_rows) {
			ed->ruler_action (r)->set_active (c.all_on_before);
		}
		ed->ruler_action (Editor::RulerMarker)->set_active (true);
		ed->ruler_action (Editor::RulerRange)->set_active (false);
		ed->set_grid_type (c.grid);
		ASSERT_EQ (c.grid, ed->grid_type ());
		for (R r : time_rows) {
			EXPECT_EQ (c.shown.count (r) == 1, ed->ruler_action (r)->get_active ()) << "ruler " << (int) r;
		}
		EXPECT_TRUE (ed->ruler_action (Editor::RulerMarker)->get_active ());
		EXPECT_FALSE (ed->ruler_action (Editor::RulerRange)->get_active ());
	}

	/* with "show-grids-ruler" off the grid leaves the rulers alone */
	ui.set_show_grids_ruler (false);
	ui.set_rulers_follow_grid (true);
	ed->set_grid_type (GridTypeNone);
	for (R r : time_rows) {
		ed->ruler_action (r)->set_active (false);
	}
	ed->set_grid_type (GridTypeBar);
	for (R r : time_rows) {
		EXPECT_FALSE (ed->ruler_action (r)->get_active ()) << "ruler " << (int) r;
	}

	ui.set_show_grids_ruler (was_grids_ruler);
	ui.set_rulers_follow_grid (was_follow);
	ed->set_grid_type (was_grid);
}

/* Showing or hiding a ruler places every marker's line again where its
 * marker now is: a line left elsewhere, or hidden, is back at its marker's
 * place from the canvas's top, as it was drawn before. */
TEST_F (EditorRulerOpsTest, ARulerShownOrHiddenPlacesTheMarkersLinesAgain)
{
	Editor* ed = editor ();
	ed->ruler_action (Editor::RulerMarker)->set_active (true);
	ed->ruler_action (Editor::RulerRange)->set_active (true);
	ed->ruler_action (Editor::RulerSamples)->set_active (false);
	Location* mark = new Location (*session, timepos_t (sr ()), timepos_t (sr ()), "lined mark", Location::IsMark);
	Location* range = new Location (*session, timepos_t (2 * sr ()), timepos_t (3 * sr ()), "lined range", Location::IsRangeMarker);
	session->locations ()->add (mark, false);
	session->locations ()->add (range, false);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return ed->find_location_markers (mark) && ed->find_location_markers (range); }, 5000));
	LocationMarkers* pairs[] = { ed->find_location_markers (mark), ed->find_location_markers (range) };
	for (LocationMarkers* lm : pairs) {
		lm->set_show_lines (true);
	}
	ASSERT_TRUE (pairs[1]->end);
	VelmorMarker* markers[] = { pairs[0]->start, pairs[1]->start, pairs[1]->end };
	struct Placed {
		double x0, y0, x1, y1;
	};
	std::vector<Placed> placed;
	for (VelmorMarker* m : markers) {
		ASSERT_TRUE (m->line ());
		ASSERT_TRUE (m->line ()->visible ());
		placed.push_back (Placed { m->line ()->x0 (), m->line ()->y0 (), m->line ()->x1 (), m->line ()->y1 () });
	}
	EXPECT_NE (placed[0].x0, placed[1].x0) << "the lines are at their markers";

	for (bool show : { true, false }) {
		SCOPED_TRACE (show ? "a ruler shown" : "a ruler hidden");
		/* lines that something else moved away or hid */
		markers[0]->line ()->set (VelmorCanvas::Duple (placed[0].x0 + 40, 5), VelmorCanvas::Duple (placed[0].x0 + 40, 6));
		markers[1]->line ()->hide ();
		markers[2]->line ()->set (VelmorCanvas::Duple (0, 0), VelmorCanvas::Duple (0, 1));
		ed->ruler_action (Editor::RulerSamples)->set_active (show);
		for (size_t i = 0; i < placed.size (); ++i) {
			SCOPED_TRACE (i);
			VelmorCanvas::Line* l = markers[i]->line ();
			EXPECT_TRUE (l->visible ());
			EXPECT_EQ (placed[i].x0, l->x0 ());
			EXPECT_EQ (placed[i].y0, l->y0 ());
			EXPECT_EQ (placed[i].x1, l->x1 ());
			EXPECT_EQ (placed[i].y1, l->y1 ());
		}
	}
	for (LocationMarkers* lm : pairs) {
		lm->set_show_lines (false);
	}
	session->locations ()->remove (mark);
	session->locations ()->remove (range);
	ASSERT_TRUE (settle ());
}
