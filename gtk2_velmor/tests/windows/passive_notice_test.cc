#include <gdk/gdkkeysyms.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include "windows/passive_notice.h"

#include "../common/folders_test_env.h"
#include "../common/x_pointer.h"
#include "../common/x_window_manager.h"

/* last: the X headers define names the others use */
#include <gdk/gdkx.h>

using namespace TestFolders;

/* A notice that only tells leaves the user's work where it was: the window
 * that had the keyboard keeps it when the notice comes up in front of it (a
 * window manager hands each new window the keyboard where it may), what is
 * typed meanwhile reaches that window, and a click on the notice lands in
 * the window behind it. */
TEST (PassiveNoticeTest, KeysAndClicksGoToTheWindowBehindIt)
{
	if (!ServerPointer::available ()) {
		GTEST_SKIP () << "the test program has no XTest";
	}
	Folders folders;
	bool const manager = test_support::window_manager_runs (gdk_x11_get_default_xdisplay ());

	/* the user's work: a window as large as most of the screen, its text field
	 * holding the keyboard */
	Gtk::Window work;
	Gtk::EventBox area;
	Gtk::Entry field;
	int presses = 0;
	auto const pressed = [&] (GdkEventButton*) { ++presses; return false; };
	area.signal_button_press_event ().connect (pressed, false);
	field.signal_button_press_event ().connect (pressed, false);
	area.add (field);
	work.add (area);
	Glib::RefPtr<Gdk::Screen> const screen = work.get_screen ();
	work.set_default_size (screen->get_width () - 100, screen->get_height () - 100);
	work.move (0, 0);
	work.show_all ();
	ASSERT_TRUE (run_main_loop_until ([&] { return work.get_mapped (); }, 5000));
	work.present ();
	field.grab_focus ();
	if (manager) {
		ASSERT_TRUE (run_main_loop_until ([&] { return gtk_window_has_toplevel_focus (work.gobj ()); }, 5000)) << "the window manager gave the work no keyboard";
	}

	PassiveNotice notice ("Please wait", &work);
	bool notice_had_keys = false;
	notice.signal_focus_in_event ().connect ([&] (GdkEventFocus*) { notice_had_keys = true; return false; }, false);
	notice.present ();
	ASSERT_TRUE (run_main_loop_until ([&] { return notice.get_mapped (); }, 5000));
	/* as long as a window manager takes to focus a window it has mapped */
	run_main_loop (500);
	EXPECT_FALSE (notice_had_keys) << "the notice took the keyboard";
	if (manager) {
		EXPECT_TRUE (gtk_window_has_toplevel_focus (work.gobj ())) << "the work lost the keyboard to the notice";
	}

	/* typed and clicked with the pointer over the notice (without a window
	 * manager the keys go where the pointer is) */
	ASSERT_TRUE (ServerPointer::move_to (notice));
	ServerPointer::key (GDK_x);
	EXPECT_TRUE (run_main_loop_until ([&] { return field.get_text () == "x"; }, 2000)) << "typed: \"" << field.get_text () << "\"";
	ServerPointer::click (1);
	EXPECT_TRUE (run_main_loop_until ([&] { return presses == 1; }, 2000)) << presses << " presses on the work";
	EXPECT_TRUE (notice.get_mapped ());
}
