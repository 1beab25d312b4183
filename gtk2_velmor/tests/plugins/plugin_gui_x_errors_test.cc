/* The program's X error filter on the toolkit's own connection: an error
 * about a window that went while a request named it (another program's
 * window closed meanwhile, or one of ours destroyed under the toolkit) is
 * passed over; an error about no window, about an id of ours that never was
 * a window, or of another kind still ends the program through GTK's handler;
 * GTK's error traps still catch what they trap.
 *
 * Each case runs in a child process of its own (with its own connection): a
 * case that ends the program ends only the child. */

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

/* (the test framework's headers before Xlib's, whose None would clash) */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "plugins/windows/plugin_gui_x_errors.h"

namespace {

/* exit statuses of the child */
int const passed_over = 0;
int const no_display = 3;
int const trap_missed = 4;

/* Runs `make_error` on the toolkit's connection, the filter installed, and
 * ends the process: with `make_error`'s status when the error was passed
 * over. (In a child of its own that starts afresh: a connection of its own.) */
void
end_after (std::function<int (Display*)> const& make_error)
{
	if (!gdk_display_get_default () && !gtk_init_check (nullptr, nullptr)) {
		_exit (no_display);
	}
	PluginGuiXErrors::install ();
	Display* dpy = GDK_DISPLAY_XDISPLAY (gdk_display_get_default ());
	int const r = make_error (dpy);
	XSync (dpy, False);
	_exit (r);
}

bool
was_passed_over (int status)
{
	return WIFEXITED (status) && WEXITSTATUS (status) == passed_over;
}

bool
ended_the_program (int status)
{
	return !was_passed_over (status) && !(WIFEXITED (status) && WEXITSTATUS (status) == no_display);
}

/* a window another program made and closed: its connection ends with it */
Window
gone_window_of_another_program ()
{
	Display* other = XOpenDisplay (nullptr);
	if (!other) {
		return None;
	}
	Window const w = XCreateSimpleWindow (other, DefaultRootWindow (other), 0, 0, 10, 10, 0, 0, 0);
	XMapWindow (other, w);
	XSync (other, False);
	XCloseDisplay (other);
	return w;
}

} // namespace

TEST (PluginGuiXErrors, AnErrorAboutAWindowThatWentIsPassedOverAndFaultsStillEndTheProgram)
{
	struct Case {
		char const* what;
		std::function<int (Display*)> make_error;
		bool passed_over;
	};
	Case const cases[] = {
		{ "another program's window, closed while it was asked about (twice)",
		  [] (Display* dpy) {
			  Window const w = gone_window_of_another_program ();
			  XWindowAttributes a;
			  XGetWindowAttributes (dpy, w, &a);
			  XGetWindowAttributes (dpy, w, &a);
			  return passed_over;
		  },
		  true },
		{ "the size of another program's window that was closed",
		  [] (Display* dpy) {
			  Window const w = gone_window_of_another_program ();
			  Window root;
			  int x, y;
			  unsigned int width, height, border, depth;
			  XGetGeometry (dpy, w, &root, &x, &y, &width, &height, &border, &depth);
			  return passed_over;
		  },
		  true },
		{ "a window of the toolkit's destroyed under it",
		  [] (Display* dpy) {
			  GdkWindowAttr attr = {};
			  attr.window_type = GDK_WINDOW_TOPLEVEL;
			  attr.wclass = GDK_INPUT_OUTPUT;
			  attr.width = 10;
			  attr.height = 10;
			  GdkWindow* w = gdk_window_new (nullptr, &attr, 0);
			  Window const xw = GDK_WINDOW_XID (w);
			  XDestroyWindow (dpy, xw);
			  XWindowAttributes a;
			  XGetWindowAttributes (dpy, xw, &a);
			  return passed_over;
		  },
		  true },
		{ "no window at all (None)",
		  [] (Display* dpy) {
			  XWindowAttributes a;
			  XGetWindowAttributes (dpy, None, &a);
			  return passed_over;
		  },
		  false },
		{ "an id of ours that never was a window",
		  [] (Display* dpy) {
			  XWindowAttributes a;
			  XGetWindowAttributes (dpy, XAllocID (dpy), &a);
			  return passed_over;
		  },
		  false },
		{ "a drawing fault of another kind (a window of no size)",
		  [] (Display* dpy) {
			  Window const w = XCreateSimpleWindow (dpy, DefaultRootWindow (dpy), 0, 0, 10, 10, 0, 0, 0);
			  XResizeWindow (dpy, w, 0, 0);
			  XSync (dpy, False);
			  return passed_over;
		  },
		  false },
		{ "an error the toolkit traps",
		  [] (Display* dpy) {
			  gdk_error_trap_push ();
			  XWindowAttributes a;
			  XGetWindowAttributes (dpy, None, &a);
			  gdk_flush ();
			  return gdk_error_trap_pop () == BadWindow ? passed_over : trap_missed;
		  },
		  true },
	};
	::testing::FLAGS_gtest_death_test_style = "threadsafe";
	for (Case const& c : cases) {
		if (c.passed_over) {
			EXPECT_EXIT (end_after (c.make_error), was_passed_over, "") << c.what << ": the program ended";
		} else {
			EXPECT_EXIT (end_after (c.make_error), ended_the_program, "") << c.what << ": passed over, while it is a fault of the program's own";
		}
	}
}
