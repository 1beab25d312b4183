/* The import progress window opens under the pointer: when it goes, the
 * editor's actions that follow the pointer ("editor-separate" with the edit
 * point at the mouse) are usable again at once if the pointer is back on
 * the canvas, and stay unusable when it is elsewhere. The pointer is the X
 * server's, moved as a user moves it. */

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "zedor2ezu/actions.h"

#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

class ProgressWindowPointer : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-progress-pointer", "praxel-progress-pointer-test", tmpdir, app, session));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "First", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

void
warp (int x, int y)
{
	GdkDisplay* d = gdk_display_get_default ();
	gdk_display_warp_pointer (d, gdk_display_get_default_screen (d), x, y);
	gdk_display_sync (d);
}

/* the pointer's place on the screen */
void
pointer (int& x, int& y)
{
	gdk_display_get_pointer (gdk_display_get_default (), nullptr, &x, &y, nullptr);
}

} // namespace

TEST_F (ProgressWindowPointer, PointerFollowingActionsComeBackWhenTheWindowUnderThePointerGoes)
{
	Glib::RefPtr<Gtk::Action> sep = ActionManager::get_action ("Editor", "editor-separate", false);
	ASSERT_TRUE (sep);
	editor ()->set_edit_point_preference (Editing::EditAtMouse);

	Gtk::Widget* canvas = editor ()->get_canvas ();
	ASSERT_TRUE (canvas && canvas->get_window ());
	int ox = 0, oy = 0;
	canvas->get_window ()->get_origin (ox, oy);
	Gtk::Allocation const a = canvas->get_allocation ();
	int const cx = ox + (canvas->get_has_window () ? 0 : a.get_x ()) + a.get_width () / 2;
	int const cy = oy + (canvas->get_has_window () ? 0 : a.get_y ()) + a.get_height () / 2;

	struct Case {
		char const* what;
		bool on_canvas;
	} const cases[] = {
		{ "the pointer on the canvas", true },
		{ "the pointer off the canvas", false },
		{ "the pointer on the canvas again", true },
	};
	int n = 0;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.on_canvas) {
			warp (cx, cy);
		} else {
			/* over the main window's menu bar */
			Gtk::Window& mw = app->main_window_ref ();
			int mx = 0, my = 0;
			mw.get_window ()->get_origin (mx, my);
			warp (mx + 4, my + 4);
		}
		ASSERT_TRUE (program_fixture::wait_for ([&] { return sep->get_sensitive () == c.on_canvas; }, 5000))
		  << "before the import: " << (c.on_canvas ? "usable" : "not usable");

		/* watch for the progress window: it comes up where the pointer is */
		bool covered = false;
		sigc::connection watch = Glib::signal_timeout ().connect ([&] () {
			int px = 0, py = 0;
			pointer (px, py);
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (w->get_title () != "Import" || !w->get_mapped ()) {
					continue;
				}
				int wx = 0, wy = 0, ww = 0, wh = 0;
				w->get_window ()->get_origin (wx, wy);
				w->get_size (ww, wh);
				if (px >= wx && px < wx + ww && py >= wy && py < wy + wh) {
					covered = true;
				}
			}
			return true;
		}, 5);

		std::string const path = Glib::build_filename (tmpdir, "under-" + std::to_string (++n) + ".wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, (int) session->sample_rate (), 20.0, 0.25, 0.25));
		editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, Temporal::timepos_t ());
		watch.disconnect ();
		EXPECT_TRUE (covered) << "the import window opened under the pointer";

		/* as soon as the import is done, without waiting for the pointer to move */
		EXPECT_EQ (sep->get_sensitive (), c.on_canvas);
		program_fixture::iterate_for (200);
		EXPECT_EQ (sep->get_sensitive (), c.on_canvas) << "and so it stays";
	}
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
}
