/* The import progress window opens under the pointer: when it goes, the
 * editor's actions that follow the pointer ("editor-separate" with the edit
 * point at the mouse) are usable again at once if the pointer is back on
 * the canvas, and stay unusable when it is elsewhere. The pointer is the X
 * server's, moved as a user moves it. */

#include <functional>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "zedor2ezu/actions.h"

#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "editing/dialogs/interthread_progress_window.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../../common/x_window_manager.h"
#include "../editor_suite.h"

/* (Xlib after the toolkit's headers: its macros clash with their names) */
#include <gdk/gdkx.h>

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

/* the pointer is over one of the program's main windows (the server's
 * view: nothing else lies over it there) */
bool
over_main_window ()
{
	int x = 0, y = 0;
	GdkWindow* under = gdk_display_get_window_at_pointer (gdk_display_get_default (), &x, &y);
	Gtk::Window& mw = app->main_window_ref ();
	return under && mw.get_window () && gdk_window_get_toplevel (under) == mw.get_window ()->gobj ();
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

		std::string const path = Glib::build_filename (tmpdir, "under-" + std::to_string (++n) + ".wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, (int) session->sample_rate (), 20.0, 0.25, 0.25));

		/* The progress window is looked at as it comes up, from the toolkit's
		 * show of it (by then placed, mapped and holding its grab), and before
		 * the import begins: a loaded machine may finish the import before the
		 * main loop would have run any timer. */
		struct Seen {
			int shown = 0;
			bool on_screen = false;
			bool covered = false;
			bool off_while_up = false;
			std::function<bool ()> off;
		} seen;
		seen.off = [&sep] { return !sep->get_sensitive (); };
		guint const show_signal = g_signal_lookup ("show", GTK_TYPE_WIDGET);
		gulong const hook = g_signal_add_emission_hook (
		  show_signal, 0,
		  [] (GSignalInvocationHint*, guint n, GValue const* values, gpointer data) -> gboolean {
			  Seen& seen = *static_cast<Seen*> (data);
			  GObject* o = n > 0 ? (GObject*) g_value_get_object (&values[0]) : nullptr;
			  if (!o || !GTK_IS_WINDOW (o)) {
				  return TRUE;
			  }
			  /* (an ImportProgressWindow, shown by the constructor of its base, where it is not yet of its own type) */
			  InterthreadProgressWindow* w = dynamic_cast<InterthreadProgressWindow*> (Glib::wrap (GTK_WINDOW (o)));
			  if (!w || w->get_title () != "Import" || !w->get_mapped () || !w->get_window ()) {
				  return TRUE;
			  }
			  ++seen.shown;
			  /* on the screen: at once without a window manager; with one, once
			   * the manager has framed, placed and mapped it */
			  bool on_screen = false;
			  sigc::connection mapped = w->signal_map_event ().connect ([&on_screen] (GdkEventAny*) {
				  on_screen = true;
				  return false;
			  });
			  seen.on_screen = program_fixture::wait_for ([&on_screen] { return on_screen; }, 5000);
			  mapped.disconnect ();
			  int px = 0, py = 0;
			  pointer (px, py);
			  int wx = 0, wy = 0, ww = 0, wh = 0;
			  w->get_window ()->get_origin (wx, wy);
			  w->get_size (ww, wh);
			  seen.covered = px >= wx && px < wx + ww && py >= wy && py < wy + wh;
			  /* the canvas no longer has the pointer: what follows it is not usable */
			  seen.off_while_up = program_fixture::wait_for (seen.off, 5000);
			  return TRUE;
		  },
		  &seen, nullptr);

		editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, Temporal::timepos_t ());
		g_signal_remove_emission_hook (show_signal, hook);
		ASSERT_EQ (seen.shown, 1) << "the import showed its progress window once";
		EXPECT_TRUE (seen.on_screen) << "the import window came on the screen";
		EXPECT_TRUE (seen.covered) << "the import window opened under the pointer";
		EXPECT_TRUE (seen.off_while_up) << "the pointer-following actions are not usable while the window is up";

		/* A window manager takes the window's frame off the screen a moment
		 * after the program let the window go: until then the pointer is over
		 * the frame, and the crossing the server sends once the frame has gone
		 * is what tells of the canvas. Without one, the pointer is back on the
		 * main window at once, and nothing more is handled before the check. */
		if (test_support::window_manager_runs (gdk_x11_get_default_xdisplay ())) {
			ASSERT_TRUE (test_support::run_main_loop_until (over_main_window, 5000)) << "the window's frame went from under the pointer";
			/* (what the server sent before it answered is in by now) */
			test_support::drain_events ();
		}
		/* as soon as the import is done, without waiting for the pointer to move */
		EXPECT_EQ (sep->get_sensitive (), c.on_canvas);
		program_fixture::iterate_for (200);
		EXPECT_EQ (sep->get_sensitive (), c.on_canvas) << "and so it stays";
	}
	editor ()->set_edit_point_preference (Editing::EditAtPlayhead);
}
