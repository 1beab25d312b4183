#include <gio/gio.h>
#include <gdk/gdkx.h>
#include <X11/extensions/scrnsaver.h>

#include "program/program.h"
#include "app/support/screensaver.h"

/* The screen-saver service is asked over the session bus without waiting:
 * the transport changes the wanted state from the GUI thread and must never
 * stall on a slow or absent desktop service. The calls are made one at a
 * time; a reply that finds the wanted state changed meanwhile starts the
 * next call (so an inhibit answered after the transport stopped is lifted
 * again at once).
 *
 * Where there is no such service (a plain window manager without a desktop
 * session) or it refuses, the X server's own screen saver and display power
 * saving are suspended for as long as the program asks: the server blanks
 * the screen after its idle time however the program's windows are drawn.
 * The server lifts that suspension by itself when our connection ends. */

namespace {

bool wanted = false;            /* what the program asked for last */
guint32 cookie = 0;             /* the service's handle of our inhibition, 0 for none */
bool busy = false;              /* a bus look-up or call is under way */
bool inhibit_failed = false;    /* the service refused or is absent: no retry until asked again */
GDBusConnection* bus = nullptr; /* the session bus, once found */
bool x_suspended = false;       /* the X server's screen saver is suspended by us */

char const* const service = "org.freedesktop.ScreenSaver";
char const* const object = "/org/freedesktop/ScreenSaver";

void next_step ();

/* suspends or resumes the X server's screen saver; false when the server
 * cannot (no X display, or no screen-saver extension of version 1.1) */
bool
x_suspend (bool yn)
{
	GdkDisplay* gd = gdk_display_get_default ();
	if (!gd) {
		return false;
	}
	Display* dpy = GDK_DISPLAY_XDISPLAY (gd);
	int event_base, error_base, major = 0, minor = 0;
	if (!XScreenSaverQueryExtension (dpy, &event_base, &error_base) || !XScreenSaverQueryVersion (dpy, &major, &minor) ||
	    (major < 1 || (major == 1 && minor < 1))) {
		return false;
	}
	XScreenSaverSuspend (dpy, yn ? True : False);
	XFlush (dpy);
	x_suspended = yn;
	return true;
}

/* what the bus did not give: the X server's suspension follows the wanted
 * state while the service is absent or has refused */
void
follow_with_x ()
{
	bool const want_x = wanted && !cookie && inhibit_failed;
	if (want_x != x_suspended) {
		x_suspend (want_x);
	}
}

void
inhibit_done (GObject* source, GAsyncResult* res, gpointer)
{
	GError* err = nullptr;
	GVariant* r = g_dbus_connection_call_finish (G_DBUS_CONNECTION (source), res, &err);
	if (r) {
		g_variant_get (r, "(u)", &cookie);
		g_variant_unref (r);
	} else {
		inhibit_failed = true;
	}
	if (err) {
		g_error_free (err);
	}
	busy = false;
	next_step ();
}

void
uninhibit_done (GObject* source, GAsyncResult* res, gpointer)
{
	GError* err = nullptr;
	GVariant* r = g_dbus_connection_call_finish (G_DBUS_CONNECTION (source), res, &err);
	if (r) {
		g_variant_unref (r);
	}
	if (err) {
		g_error_free (err);
	}
	/* the inhibition ends with our connection in any case */
	cookie = 0;
	busy = false;
	next_step ();
}

void
bus_found (GObject*, GAsyncResult* res, gpointer)
{
	GError* err = nullptr;
	bus = g_bus_get_finish (res, &err);
	if (err) {
		g_error_free (err);
	}
	busy = false;
	if (!bus) {
		inhibit_failed = true;
	}
	next_step ();
}

void
next_step ()
{
	if (busy) {
		return;
	}
	bool const want_call = (wanted && !cookie && !inhibit_failed) || (!wanted && cookie);
	if (!want_call) {
		follow_with_x ();
		return;
	}
	if (!bus) {
		busy = true;
		g_bus_get (G_BUS_TYPE_SESSION, nullptr, bus_found, nullptr);
		return;
	}
	busy = true;
	if (wanted) {
		g_dbus_connection_call (bus, service, object, service, "Inhibit",
		                        g_variant_new ("(ss)", PROGRAM_NAME, "Velmor DAW"),
		                        G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, inhibit_done, nullptr);
	} else {
		g_dbus_connection_call (bus, service, object, service, "UnInhibit",
		                        g_variant_new ("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000,
		                        nullptr, uninhibit_done, nullptr);
	}
}

} // namespace

namespace ShellSupport {

bool
screensaver_inhibited ()
{
	return wanted;
}

bool
screensaver_inhibition_held ()
{
	return cookie != 0 || x_suspended;
}

bool
screensaver_x_suspended ()
{
	return x_suspended;
}

bool
screensaver_request_pending ()
{
	return busy;
}

void
inhibit_screensaver (bool yn)
{
	/* asking again for what is in force does nothing; asking again for an
	 * inhibition that nothing could give tries once more */
	bool const retry = yn && wanted && inhibit_failed && !x_suspended && !busy;
	if (yn == wanted && !retry) {
		return;
	}
	wanted = yn;
	if (yn) {
		inhibit_failed = false;
	}

	/* without a session bus (no desktop) no service can be asked */
	if (!bus && !g_getenv ("DBUS_SESSION_BUS_ADDRESS")) {
		inhibit_failed = true;
	}
	next_step ();
}

} // namespace ShellSupport
