/*
 * Turns the desktop's screen saver inhibition on and off with blocking calls on the session bus.
 * inhibit_screensaver keeps two values between calls: the state last asked for, and the cookie
 * that Inhibit returned, which UnInhibit needs to release that same inhibition.
 */
#include <gio/gio.h>

#include "app/program.h"
#include "app/screensaver.h"

namespace {

bool inhibited = false;
// 0 means no inhibition is held, and turning it off then sends no UnInhibit.
guint32 cookie = 0;

// The caller owns the returned reference and must unref it; nullptr when the connection fails.
GDBusConnection*
session_bus ()
{
	GError* err = nullptr;
	GDBusConnection* c = g_bus_get_sync (G_BUS_TYPE_SESSION, nullptr, &err);
	if (err) {
		g_error_free (err);
		return nullptr;
	}
	return c;
}

} // namespace

namespace ShellSupport {

bool
screensaver_inhibited ()
{
	return inhibited;
}

void
inhibit_screensaver (bool yn)
{
	if (yn == inhibited) {
		return;
	}
	// Set before the bus is tried, so it tells what was asked for, not what the service granted.
	inhibited = yn;

	/* without a session bus (no desktop) there is nothing to tell */
	if (!g_getenv ("DBUS_SESSION_BUS_ADDRESS")) {
		return;
	}
	GDBusConnection* bus = session_bus ();
	if (!bus) {
		return;
	}

	if (yn) {
		GError* err = nullptr;
		GVariant* r = g_dbus_connection_call_sync (bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
		                                           "org.freedesktop.ScreenSaver", "Inhibit",
		                                           g_variant_new ("(ss)", PROGRAM_NAME, "recording"),
		                                           G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &err);
		if (r) {
			g_variant_get (r, "(u)", &cookie);
			g_variant_unref (r);
		}
		if (err) {
			g_error_free (err);
		}
	} else if (cookie) {
		GError* err = nullptr;
		GVariant* r = g_dbus_connection_call_sync (bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
		                                           "org.freedesktop.ScreenSaver", "UnInhibit",
		                                           g_variant_new ("(u)", cookie), nullptr, G_DBUS_CALL_FLAGS_NONE, 1000,
		                                           nullptr, &err);
		if (r) {
			g_variant_unref (r);
		}
		if (err) {
			g_error_free (err);
		}
		cookie = 0;
	}
	g_object_unref (bus);
}

} // namespace ShellSupport
