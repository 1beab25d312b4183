/*
 * Sends fake input through XTest on the toolkit's own display connection, then runs the main loop
 * so the resulting events are handled before the call returns. move_to aims the pointer; button,
 * click and wheel act wherever it was left. Without HAVE_XTST nothing is sent.
 */
#include "x_pointer.h"

#include <glib.h>
#include <gtk/gtk.h>

#ifdef HAVE_XTST
#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>
#endif

namespace ServerPointer {

namespace {

/* what the server sent handled by the toolkit: the round trip first, then
 * the loop until nothing is pending for a little while */
void
settle ()
{
	gdk_display_sync (gdk_display_get_default ());
	// The loop runs for the whole 60 ms even when nothing is pending, so that events arriving late
	// are still handled.
	gint64 const end = g_get_monotonic_time () + 60000;
	while (g_get_monotonic_time () < end) {
		while (gtk_events_pending ()) {
			gtk_main_iteration_do (false);
		}
		g_usleep (2000);
	}
}

#ifdef HAVE_XTST
Display*
dpy ()
{
	return gdk_x11_display_get_xdisplay (gdk_display_get_default ());
}

void
keys (guint state, bool down)
{
	struct Key {
		guint mask;
		KeySym sym;
	} const held[] = { { GDK_SHIFT_MASK, XK_Shift_L }, { GDK_CONTROL_MASK, XK_Control_L }, { GDK_MOD1_MASK, XK_Alt_L } };
	// Other bits of the state are ignored.
	for (Key const& k : held) {
		if (state & k.mask) {
			XTestFakeKeyEvent (dpy (), XKeysymToKeycode (dpy (), k.sym), down ? True : False, CurrentTime);
		}
	}
}
#endif

} // namespace

bool
available ()
{
#ifdef HAVE_XTST
	int ev, err, major, minor;
	return XTestQueryExtension (dpy (), &ev, &err, &major, &minor);
#else
	return false;
#endif
}

bool
move_to (Gtk::Widget& w, int x, int y)
{
#ifdef HAVE_XTST
	if (!w.get_mapped () || !w.get_window ()) {
		return false;
	}
	Gtk::Allocation const a = w.get_allocation ();
	int ox = 0, oy = 0;
	w.get_window ()->get_origin (ox, oy);
	// A widget without a window of its own reports its parent's, so its allocation's corner is
	// added to that window's origin.
	if (!w.get_has_window ()) {
		ox += a.get_x ();
		oy += a.get_y ();
	}
	ox += x < 0 ? a.get_width () / 2 : x;
	oy += y < 0 ? a.get_height () / 2 : y;
	XTestFakeMotionEvent (dpy (), DefaultScreen (dpy ()), ox, oy, CurrentTime);
	settle ();
	return true;
#else
	(void) w;
	(void) x;
	(void) y;
	return false;
#endif
}

void
button (guint b, bool down, guint state)
{
#ifdef HAVE_XTST
	// Modifiers go down before the press and up after the release, so the server reports them held
	// in both events.
	if (down) {
		keys (state, true);
	}
	XTestFakeButtonEvent (dpy (), b, down ? True : False, CurrentTime);
	if (!down) {
		keys (state, false);
	}
	settle ();
#else
	(void) b;
	(void) down;
	(void) state;
#endif
}

void
click (guint b, int count, guint state)
{
#ifdef HAVE_XTST
	keys (state, true);
	// No main loop runs between the clicks, which keeps them close enough for a double click.
	for (int i = 0; i < count; ++i) {
		XTestFakeButtonEvent (dpy (), b, True, CurrentTime);
		XTestFakeButtonEvent (dpy (), b, False, CurrentTime);
	}
	keys (state, false);
	settle ();
#else
	(void) b;
	(void) count;
	(void) state;
#endif
}

void
wheel (GdkScrollDirection dir, guint state)
{
	guint const b = dir == GDK_SCROLL_UP ? 4 : dir == GDK_SCROLL_DOWN ? 5 : dir == GDK_SCROLL_LEFT ? 6 : 7;
	click (b, 1, state);
}

void
key (guint keyval)
{
#ifdef HAVE_XTST
	KeyCode const k = XKeysymToKeycode (dpy (), (KeySym) keyval);
	XTestFakeKeyEvent (dpy (), k, True, CurrentTime);
	XTestFakeKeyEvent (dpy (), k, False, CurrentTime);
	settle ();
#else
	(void) keyval;
#endif
}

} // namespace ServerPointer
