/* Without a desktop's screen-saver service (no session bus) the display is
 * kept awake by suspending the X server's own screen saver. The server here is
 * the test's own: its saver is set to start after one second of idle time, so
 * that what the suspension holds off is seen happening once it is lifted. */

#include <cstdlib>

#include <gtest/gtest.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "app/support/screensaver.h"

namespace {

class XScreenSaver : public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		/* no desktop: no bus to find a service on */
		unsetenv ("DBUS_SESSION_BUS_ADDRESS");
		gtk_ok = gtk_init_check (nullptr, nullptr);
		probe = XOpenDisplay (nullptr);
	}

	static void TearDownTestSuite ()
	{
		if (probe) {
			XCloseDisplay (probe);
		}
	}

	void SetUp () override
	{
		if (!gtk_ok || !probe) {
			GTEST_SKIP () << "no X display";
		}
		int ev, err, major = 0, minor = 0;
		if (!XScreenSaverQueryExtension (probe, &ev, &err) || !XScreenSaverQueryVersion (probe, &major, &minor) ||
		    (major == 1 && minor < 1)) {
			GTEST_SKIP () << "the X server has no screen-saver extension 1.1";
		}
		XSetScreenSaver (probe, 1, 0, DontPreferBlanking, AllowExposures);
		XSync (probe, False);
		info = XScreenSaverAllocInfo ();
	}

	void TearDown () override
	{
		ShellSupport::inhibit_screensaver (false);
		if (info) {
			XFree (info);
		}
	}

	XScreenSaverInfo* query ()
	{
		XScreenSaverQueryInfo (probe, DefaultRootWindow (probe), info);
		return info;
	}

	/* polls the server until cond() holds; the bound only keeps a broken
	 * build from hanging */
	template <typename F>
	bool wait_for (F cond)
	{
		gint64 const end = g_get_monotonic_time () + 60 * G_USEC_PER_SEC;
		while (!cond () && g_get_monotonic_time () < end) {
			g_usleep (10000);
		}
		return cond ();
	}

	static bool gtk_ok;
	static Display* probe;
	XScreenSaverInfo* info = nullptr;
};

bool XScreenSaver::gtk_ok = false;
Display* XScreenSaver::probe = nullptr;

} // namespace

TEST_F (XScreenSaver, SuspendedWhileAskedAndStartsAgainOnceReleased)
{
	/* the server's saver does start by itself after a second */
	XForceScreenSaver (probe, ScreenSaverReset);
	XSync (probe, False);
	ASSERT_TRUE (wait_for ([this] { return query ()->state == ScreenSaverOn; }));

	XForceScreenSaver (probe, ScreenSaverReset);
	XSync (probe, False);
	ShellSupport::inhibit_screensaver (true);
	EXPECT_TRUE (ShellSupport::screensaver_x_suspended ());
	EXPECT_TRUE (ShellSupport::screensaver_inhibition_held ());

	/* well past the saver's second of idle time it has not started */
	bool came_on = false;
	ASSERT_TRUE (wait_for ([this, &came_on] {
		XScreenSaverInfo* i = query ();
		came_on = came_on || i->state == ScreenSaverOn;
		return i->idle >= 3000;
	}));
	EXPECT_FALSE (came_on);

	/* asking again takes nothing more; releasing lets it start */
	ShellSupport::inhibit_screensaver (true);
	ShellSupport::inhibit_screensaver (false);
	EXPECT_FALSE (ShellSupport::screensaver_x_suspended ());
	EXPECT_FALSE (ShellSupport::screensaver_inhibition_held ());
	EXPECT_TRUE (wait_for ([this] { return query ()->state == ScreenSaverOn; }));
}
