#include <string>
#include <vector>

#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include "windows/velmor_dialog.h"
#include "windows/velmor_message_dialog.h"
#include "windows/velmor_window.h"
#include "windows/work_area.h"

#include "../common/folders_test_env.h"
#include "../common/x_window_manager.h"

/* last: the X headers define names the others use */
#include <gdk/gdkx.h>
#include <X11/Xatom.h>

using namespace TestFolders;

namespace {

/* where the window's frame lies, as "x,y wxh" */
std::string
frame_of (Gtk::Window& w)
{
	Gdk::Rectangle r;
	w.get_window ()->get_frame_extents (r);
	return std::to_string (r.get_x ()) + "," + std::to_string (r.get_y ()) + " " + std::to_string (r.get_width ()) + "x" + std::to_string (r.get_height ());
}

bool
whole_in (Gtk::Window& w, Gdk::Rectangle const& area)
{
	Gdk::Rectangle r;
	w.get_window ()->get_frame_extents (r);
	return r.get_x () >= area.get_x () && r.get_y () >= area.get_y () && r.get_x () + r.get_width () <= area.get_x () + area.get_width () &&
	       r.get_y () + r.get_height () <= area.get_y () + area.get_height ();
}

} // namespace

/* A window kept whole on the screen, shown partly off an edge (as a window
 * shown again where it was left) or growing past one after it was placed
 * small at the pointer, is moved back inside its monitor's work area; one
 * larger than the area keeps its top left corner inside. */
TEST (WorkAreaTest, KeepsAWindowWholeOnTheScreen)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	int const right = area.get_x () + area.get_width ();
	int const bottom = area.get_y () + area.get_height ();
	struct Case {
		char const* what;
		int x, y;          /* where it is first shown */
		int w, h;          /* its first size */
		int grown_w, grown_h; /* what it grows to once shown (0: it does not) */
	} const cases[] = {
		{ "shown small at the bottom right, then grown", right - 60, bottom - 60, 50, 50, 400, 300 },
		{ "shown small at the right, then grown wider", right - 60, 100, 50, 50, 500, 50 },
		{ "shown with its top above the screen", 200, -150, 300, 300, 0, 0 },
		{ "shown off the top right", right - 100, -80, 300, 200, 0, 0 },
		{ "shown whole, then grown past the bottom", 100, bottom - 320, 300, 300, 300, 600 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Gtk::Window w;
		WorkArea::keep_whole_on_screen (w);
		w.set_size_request (c.w, c.h);
		w.move (c.x, c.y);
		w.show ();
		run_main_loop (150);
		ASSERT_TRUE (w.get_window ());
		EXPECT_TRUE (whole_in (w, area)) << frame_of (w);
		if (c.grown_w) {
			w.set_size_request (c.grown_w, c.grown_h);
			run_main_loop (150);
			EXPECT_EQ (c.grown_w, w.get_window ()->get_width ());
			EXPECT_TRUE (whole_in (w, area)) << frame_of (w);
		}
	}

	/* larger than the screen: its top left corner on it */
	Gtk::Window big;
	WorkArea::keep_whole_on_screen (big);
	big.set_size_request (area.get_width () + 200, 200);
	big.move (300, 300);
	big.show ();
	run_main_loop (150);
	Gdk::Rectangle r;
	big.get_window ()->get_frame_extents (r);
	EXPECT_EQ (area.get_x (), r.get_x ()) << frame_of (big);
	EXPECT_EQ (300, r.get_y ()) << frame_of (big);

	/* a window not kept so is left where it is put (where no window manager
	 * places windows itself) */
	if (test_support::window_manager_runs (gdk_x11_get_default_xdisplay ())) {
		return;
	}
	Gtk::Window free_window;
	free_window.set_size_request (300, 300);
	free_window.move (200, -150);
	free_window.show ();
	run_main_loop (150);
	EXPECT_FALSE (whole_in (free_window, area)) << frame_of (free_window);
}

/* A window that grows past the edge while the program holds the pointer
 * (one of its menus is open, say) is not moved under it: the menu bar would
 * open the menu that slid under the pointer. It moves inside once the grab
 * ends. */
TEST (WorkAreaTest, AWindowIsNotMovedWhileThePointerIsGrabbed)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	int const right = area.get_x () + area.get_width ();
	Gtk::Window w;
	WorkArea::keep_whole_on_screen (w);
	w.set_size_request (200, 100);
	w.move (right - 300, 100);
	w.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return w.get_window () && w.get_mapped (); }, 20000));
	run_main_loop (150);
	Gdk::Rectangle before;
	w.get_window ()->get_frame_extents (before);
	ASSERT_TRUE (whole_in (w, area)) << frame_of (w);

	ASSERT_EQ (GDK_GRAB_SUCCESS, gdk_pointer_grab (w.get_window ()->gobj (), FALSE, GdkEventMask (GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK), nullptr, nullptr, GDK_CURRENT_TIME));
	w.set_size_request (400, 100);
	ASSERT_TRUE (run_main_loop_until ([&] { return w.get_window ()->get_width () == 400; }, 20000));
	run_main_loop (300);
	/* a window manager may keep a growing window on the screen itself */
	if (!test_support::window_manager_runs (gdk_x11_get_default_xdisplay ())) {
		Gdk::Rectangle held;
		w.get_window ()->get_frame_extents (held);
		EXPECT_EQ (before.get_x (), held.get_x ()) << "moved while the pointer was grabbed: " << frame_of (w);
	}

	gdk_pointer_ungrab (GDK_CURRENT_TIME);
	EXPECT_TRUE (run_main_loop_until ([&] { return whole_in (w, area); }, 20000)) << frame_of (w);
}

namespace {

/* the pointer moved to a point of the screen */
void
pointer_to (int x, int y)
{
	Display* dpy = gdk_x11_get_default_xdisplay ();
	XWarpPointer (dpy, None, DefaultRootWindow (dpy), 0, 0, 0, 0, x, y);
	XSync (dpy, False);
}

} // namespace

namespace {

/* the first desktop's work area as the root window holds it, read with
 * Xlib: x, y, width, height; empty where nothing announces one */
std::vector<long>
announced_area ()
{
	Display* dpy = gdk_x11_get_default_xdisplay ();
	Atom type = None;
	int format = 0;
	unsigned long items = 0, after = 0;
	unsigned char* data = nullptr;
	std::vector<long> v;
	if (XGetWindowProperty (dpy, DefaultRootWindow (dpy), XInternAtom (dpy, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
	    data) {
		if (format == 32 && items >= 4) {
			long const* l = reinterpret_cast<long const*> (data);
			v.assign (l, l + 4);
		}
		XFree (data);
	}
	return v;
}

} // namespace

/* The work area is what the window manager announces, panels left out:
 * where none runs a panel's area is announced here (a window manager keeps
 * its own, which is read as it stands). */
TEST (WorkAreaTest, IsTheAreaTheWindowManagerAnnounces)
{
	Display* dpy = gdk_x11_get_default_xdisplay ();
	bool const manager = test_support::window_manager_runs (dpy);
	Gtk::Window probe;
	Glib::RefPtr<Gdk::Screen> screen = probe.get_screen ();
	int const sw = screen->get_width (), sh = screen->get_height ();
	if (!manager) {
		/* a panel of 30 pixels at the top and one of 40 at the bottom */
		long const area[4] = { 0, 30, sw, sh - 70 };
		XChangeProperty (dpy, DefaultRootWindow (dpy), XInternAtom (dpy, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
		                 reinterpret_cast<unsigned char const*> (area), 4);
		XSync (dpy, False);
	}
	std::vector<long> const a = announced_area ();
	ASSERT_EQ (4u, a.size ()) << "no work area announced";
	Gdk::Rectangle const r = WorkArea::of (probe);
	EXPECT_EQ (a[0], r.get_x ());
	EXPECT_EQ (a[1], r.get_y ());
	EXPECT_EQ (a[2], r.get_width ());
	EXPECT_EQ (a[3], r.get_height ());
	if (!manager) {
		EXPECT_EQ (sh - 70, r.get_height ()) << "the panels are not left out";
		XDeleteProperty (dpy, DefaultRootWindow (dpy), XInternAtom (dpy, "_NET_WORKAREA", False));
		XSync (dpy, False);
		EXPECT_EQ (sh, WorkArea::of (probe).get_height ()) << "without an announcement, the screen";
	}
}

/* A window kept within the work area stays no larger than it, frame and
 * all, whatever its contents ask for, as they grow after it is shown too. */
TEST (WorkAreaTest, AWindowKeptWithinTheWorkAreaNeverOutgrowsIt)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	Gtk::Window w;
	Gtk::EventBox contents;
	w.add (contents);
	WorkArea::keep_within (w);
	WorkArea::keep_whole_on_screen (w);
	contents.set_size_request (area.get_width () / 2, area.get_height () / 2);
	w.show_all ();
	ASSERT_TRUE (run_main_loop_until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }, 20000));
	run_main_loop (100);
	/* the contents grow past the screen */
	contents.set_size_request (area.get_width () + 300, area.get_height () + 200);
	/* it grows with them, up to the area */
	EXPECT_TRUE (run_main_loop_until ([&] { return w.get_allocation ().get_width () > area.get_width () / 2 && whole_in (w, area); }, 20000))
	        << frame_of (w) << " in " << area.get_width () << "x" << area.get_height ();
}

/* A window placed at the pointer and shown again opens where it was when it
 * was hidden, not at the pointer again: a dialog kept between openings does
 * not jump about. */
TEST (WorkAreaTest, AWindowShownAgainOpensWhereItWasLeft)
{
	Gtk::Window w;
	WorkArea::reopen_where_left (w);
	w.set_position (Gtk::WIN_POS_MOUSE);
	w.set_size_request (300, 200);
	pointer_to (800, 500);
	w.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }, 20000));
	w.move (120, 140);
	/* moved there while shown, as a user moves it (a window manager under
	 * load takes its time to move it) */
	ASSERT_TRUE (run_main_loop_until ([&] {
		int x = 0, y = 0;
		w.get_position (x, y);
		return x == 120 && y == 140;
	}, 5000));
	run_main_loop (50);
	w.hide ();
	run_main_loop (50);
	pointer_to (1200, 700);
	w.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return w.get_window ()->is_viewable (); }, 20000));
	run_main_loop (100);
	int x, y;
	w.get_position (x, y);
	EXPECT_EQ (120, x) << "shown again at the pointer";
	EXPECT_EQ (140, y) << "shown again at the pointer";
}

/* A dialog made anew at each opening (as the export dialog is) opens where
 * the one of its title was left, not at the pointer again; a dialog of
 * another title is placed as before. Also under a window manager, which
 * frames and places them. */
TEST (WorkAreaTest, ADialogMadeAnewOpensWhereTheLastOfItsTitleWasLeft)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	int const left_x = area.get_x () + 120, left_y = area.get_y () + 140;
	bool const manager = test_support::window_manager_runs (gdk_x11_get_default_xdisplay ());
	{
		VelmorDialog first ("a dialog made anew");
		first.set_size_request (300, 200);
		pointer_to (area.get_x () + 800, area.get_y () + 500);
		/* a window manager tells where it placed the window with a
		 * configure event of its own; moved before that, the window may
		 * be heard of at its placement after it was moved */
		bool placed = !manager;
		first.signal_configure_event ().connect ([&] (GdkEventConfigure* ev) {
			placed = placed || ev->send_event;
			return false;
		}, false);
		first.show ();
		ASSERT_TRUE (run_main_loop_until ([&] { return placed && first.get_window () && first.get_window ()->is_viewable (); }, 20000));
		/* moved there by its user; the program hears of it */
		bool heard = false;
		first.signal_configure_event ().connect ([&] (GdkEventConfigure*) {
			int x, y;
			first.get_position (x, y);
			heard = heard || (x == left_x && y == left_y);
			return false;
		}, false);
		first.move (left_x, left_y);
		ASSERT_TRUE (run_main_loop_until ([&] { return heard; }, 20000)) << frame_of (first);
		first.hide ();
		run_main_loop (50);
	}
	pointer_to (area.get_x () + 1000, area.get_y () + 600);
	VelmorDialog again ("a dialog made anew");
	again.set_size_request (300, 200);
	again.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return again.get_window () && again.get_window ()->is_viewable (); }, 20000));
	run_main_loop (100);
	int x, y;
	again.get_position (x, y);
	EXPECT_EQ (left_x, x) << "opened at " << frame_of (again);
	EXPECT_EQ (left_y, y) << "opened at " << frame_of (again);

	VelmorDialog other ("another dialog");
	other.set_size_request (300, 200);
	other.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return other.get_window () && other.get_window ()->is_viewable (); }, 20000));
	run_main_loop (100);
	other.get_position (x, y);
	EXPECT_FALSE (x == left_x && y == left_y) << "another title is placed by its own policy";
	again.hide ();
	other.hide ();

	/* one of the title that is to come up by its policy (a progress window,
	 * at the pointer) is not taken to where the others were left */
	VelmorDialog progress ("a dialog made anew");
	WorkArea::place_by_policy (progress);
	progress.set_size_request (300, 200);
	progress.show ();
	ASSERT_TRUE (run_main_loop_until ([&] { return progress.get_window () && progress.get_window ()->is_viewable (); }, 20000));
	run_main_loop (100);
	progress.get_position (x, y);
	EXPECT_FALSE (x == left_x && y == left_y) << "placed where the others were left";
	progress.hide ();
}

/* A dialog first opens centred on the pointer where it fits there, at the
 * place it was given where it was given one before it was shown (one kept
 * from the last run), and, opened from the menu bar at the screen's top
 * left corner, whole within the work area but not pushed into the corner;
 * also a dialog without a parent window, under a window manager too. */
TEST (WorkAreaTest, ADialogFirstOpensAtThePointerOrAtThePlaceItWasGiven)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	struct Case {
		char const* what;
		int pointer_x, pointer_y; /* from the work area's corner */
		bool given;               /* moved to 260,140 before it is shown */
		int x, y;                 /* where it opens, from the corner; -1: anywhere but the corner */
	};
	for (Case const& c : { Case { "at the pointer", 800, 500, false, 650, 400 }, Case { "given a place", 800, 500, true, 260, 140 },
	                       Case { "from the menu bar", 20, 10, false, -1, -1 } }) {
		SCOPED_TRACE (c.what);
		VelmorDialog d (std::string ("a first opening ") + c.what);
		d.set_size_request (300, 200);
		if (c.given) {
			d.move (area.get_x () + 260, area.get_y () + 140);
		}
		pointer_to (area.get_x () + c.pointer_x, area.get_y () + c.pointer_y);
		d.show ();
		ASSERT_TRUE (run_main_loop_until ([&] { return d.get_window () && d.get_window ()->is_viewable (); }, 20000));
		/* where its frame stands once the window manager (if any) has
		 * placed it (while it frames the window, the frame is seen at the
		 * screen's corner for a moment): there twice, a tenth of a second
		 * apart */
		auto at = [&] (int want_x, int want_y) {
			Gdk::Rectangle r;
			d.get_window ()->get_frame_extents (r);
			int const x = r.get_x (), y = r.get_y ();
			return want_x < 0 ? !(x == area.get_x () && y == area.get_y ()) && whole_in (d, area) : x == area.get_x () + want_x && y == area.get_y () + want_y;
		};
		EXPECT_TRUE (run_main_loop_until ([&] { return at (c.x, c.y) && (run_main_loop (100), at (c.x, c.y)); }, 20000)) << "opened at " << frame_of (d);
		d.hide ();
		run_main_loop (50);
	}
}

/* Every dialog and tool window of the program, and every message box, is
 * kept whole on the screen: one shown partly off its bottom right corner
 * (as at the pointer there) comes back inside, and so does one that grows
 * past the bottom once shown. */
TEST (WorkAreaTest, TheDialogBasesKeepTheirWindowsWholeOnTheScreen)
{
	Gtk::Window probe;
	Gdk::Rectangle const area = WorkArea::of (probe);
	VelmorDialog dialog ("a dialog");
	VelmorWindow tool ("a tool window");
	VelmorMessageDialog message ("a message");
	Gtk::Window* windows[] = { &dialog, &tool, &message };
	for (Gtk::Window* w : windows) {
		SCOPED_TRACE (w->get_title ());
		w->set_size_request (400, 300);
		w->move (area.get_x () + area.get_width () - 200, area.get_y () + area.get_height () - 150);
		w->show ();
		run_main_loop (150);
		ASSERT_TRUE (w->get_window ());
		EXPECT_TRUE (whole_in (*w, area)) << frame_of (*w);
		w->set_size_request (400, area.get_height () - 100);
		run_main_loop (150);
		EXPECT_TRUE (whole_in (*w, area)) << "grown: " << frame_of (*w);
		w->hide ();
	}
}
