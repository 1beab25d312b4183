/*
 * Destroys the window from a second connection to the same display, doing nothing when that cannot
 * open.
 */
#include "x_outside.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

void
XOutside::destroy_window (GdkWindow* w)
{
	Display* other = XOpenDisplay (gdk_display_get_name (gdk_drawable_get_display (w)));
	if (!other) {
		return;
	}
	XDestroyWindow (other, GDK_WINDOW_XID (w));
	XSync (other, False);
	XCloseDisplay (other);
}
