/* The screen-saver inhibition talks to a screen-saver service of our own on a
 * private session bus; the service answers late, so a caller that waited for
 * it would be seen waiting. */

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include "app/support/screensaver.h"

namespace {

struct Call {
	std::string method;
	std::string app;
	guint32 cookie;
	std::string why;
};

char const* const introspection =
	"<node><interface name='org.freedesktop.ScreenSaver'>"
	"<method name='Inhibit'><arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='u' direction='out'/></method>"
	"<method name='UnInhibit'><arg type='u' direction='in'/></method>"
	"</interface></node>";

/* A private bus with a screen-saver service that answers every call 200 ms late. */
class ScreenSaverService : public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		if (!g_file_test ("/usr/bin/dbus-daemon", G_FILE_TEST_IS_EXECUTABLE)) {
			return;
		}
		char const* argv[] = { "/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr };
		gint out = -1;
		if (!g_spawn_async_with_pipes (nullptr, (gchar**) argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
		                               &daemon_pid, nullptr, &out, nullptr, nullptr)) {
			return;
		}
		std::string address;
		char c;
		while (read (out, &c, 1) == 1 && c != '\n') {
			address += c;
		}
		close (out);
		if (address.empty ()) {
			return;
		}
		setenv ("DBUS_SESSION_BUS_ADDRESS", address.c_str (), 1);

		service = g_dbus_connection_new_for_address_sync (
			address.c_str (), GDBusConnectionFlags (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
			nullptr, nullptr, nullptr);
		if (!service) {
			return;
		}
		GDBusNodeInfo* info = g_dbus_node_info_new_for_xml (introspection, nullptr);
		static GDBusInterfaceVTable const vtable = { method_call, nullptr, nullptr, { 0 } };
		g_dbus_connection_register_object (service, "/org/freedesktop/ScreenSaver", info->interfaces[0], &vtable, nullptr, nullptr, nullptr);
		g_dbus_node_info_unref (info);
		GVariant* r = g_dbus_connection_call_sync (service, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
		                                           "RequestName", g_variant_new ("(su)", "org.freedesktop.ScreenSaver", 4u),
		                                           G_VARIANT_TYPE ("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
		if (r) {
			g_variant_unref (r);
			ready = true;
		}
	}

	static void TearDownTestSuite ()
	{
		if (service) {
			g_object_unref (service);
		}
		if (daemon_pid > 0) {
			kill (daemon_pid, SIGTERM);
			waitpid (daemon_pid, nullptr, 0);
		}
	}

	void SetUp () override
	{
		if (!ready) {
			GTEST_SKIP () << "no private session bus (dbus-daemon) here";
		}
		calls.clear ();
		refuse = 0;
	}

	static void method_call (GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
	                         GVariant* params, GDBusMethodInvocation* inv, gpointer)
	{
		Call c { method, std::string (), 0, std::string () };
		if (c.method == "Inhibit" && refuse > 0) {
			/* a service that will not inhibit now (another policy holds, say) */
			--refuse;
			c.cookie = 0;
			calls.push_back (c);
			g_dbus_method_invocation_return_error_literal (inv, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "not now");
			return;
		}
		if (c.method == "Inhibit") {
			const gchar* app = nullptr;
			const gchar* why = nullptr;
			g_variant_get (params, "(&s&s)", &app, &why);
			c.app = app;
			c.why = why;
			c.cookie = ++next_cookie;
		} else {
			g_variant_get (params, "(u)", &c.cookie);
		}
		calls.push_back (c);
		++unanswered;
		g_object_ref (inv);
		g_timeout_add (200, [] (gpointer p) -> gboolean {
			GDBusMethodInvocation* inv = G_DBUS_METHOD_INVOCATION (p);
			if (std::string (g_dbus_method_invocation_get_method_name (inv)) == "Inhibit") {
				g_dbus_method_invocation_return_value (inv, g_variant_new ("(u)", next_cookie));
			} else {
				g_dbus_method_invocation_return_value (inv, nullptr);
			}
			g_object_unref (inv);
			--unanswered;
			return FALSE;
		}, inv);
	}

	/* runs the main loop until cond() holds; the bound only keeps a broken
	 * build from hanging (the test program's own time-out is longer) */
	template <typename F>
	static bool spin_until (F cond)
	{
		gint64 const end = g_get_monotonic_time () + 60 * G_USEC_PER_SEC;
		while (!cond () && g_get_monotonic_time () < end) {
			g_main_context_iteration (nullptr, FALSE);
			g_usleep (1000);
		}
		return cond ();
	}

	/* neither side has anything under way: no request unanswered here, no
	 * reply still to be sent by the service */
	static bool settled () { return !ShellSupport::screensaver_request_pending () && unanswered == 0; }

	static GPid daemon_pid;
	static GDBusConnection* service;
	static bool ready;
	static std::vector<Call> calls;
	static guint32 next_cookie;
	static int unanswered;
	static int refuse; /* Inhibit calls still to be refused */
};

GPid ScreenSaverService::daemon_pid = 0;
GDBusConnection* ScreenSaverService::service = nullptr;
bool ScreenSaverService::ready = false;
std::vector<Call> ScreenSaverService::calls;
guint32 ScreenSaverService::next_cookie = 40;
int ScreenSaverService::unanswered = 0;
int ScreenSaverService::refuse = 0;

} // namespace

TEST_F (ScreenSaverService, InhibitAndReleaseWithoutWaitingForTheService)
{
	ShellSupport::inhibit_screensaver (true);
	/* back at once: the service has not even been asked yet */
	EXPECT_TRUE (calls.empty ());
	EXPECT_TRUE (ShellSupport::screensaver_inhibited ());
	EXPECT_FALSE (ShellSupport::screensaver_inhibition_held ());

	ASSERT_TRUE (spin_until ([] { return ShellSupport::screensaver_inhibition_held (); }));
	ASSERT_EQ (calls.size (), 1u);
	EXPECT_EQ (calls[0].method, "Inhibit");
	EXPECT_EQ (calls[0].app, "Praxel");
	/* the reason the desktop shows for the display kept awake: the program,
	 * whether it records or is set to keep it awake always */
	EXPECT_EQ (calls[0].why, "Velmor DAW");

	/* asking again for the state in force asks nothing */
	ShellSupport::inhibit_screensaver (true);
	ShellSupport::inhibit_screensaver (false);
	EXPECT_TRUE (ShellSupport::screensaver_inhibition_held ()); /* until the service has answered */
	ASSERT_TRUE (spin_until ([] { return settled () && !ShellSupport::screensaver_inhibition_held (); }));
	ASSERT_EQ (calls.size (), 2u);
	EXPECT_EQ (calls[1].method, "UnInhibit");
	EXPECT_EQ (calls[1].cookie, calls[0].cookie);
}

/* The transport stops before the service has granted the inhibition: the
 * inhibition it then grants is lifted again, and nothing stays held. */
TEST_F (ScreenSaverService, ALateGrantAfterTheStopIsLiftedAgain)
{
	/* the bus is known (as it is after the first recording) */
	ShellSupport::inhibit_screensaver (true);
	ASSERT_TRUE (spin_until ([] { return ShellSupport::screensaver_inhibition_held (); }));
	ShellSupport::inhibit_screensaver (false);
	ASSERT_TRUE (spin_until ([] { return settled () && !ShellSupport::screensaver_inhibition_held (); }));
	calls.clear ();

	/* stop, start and stop again while the service has not answered yet */
	ShellSupport::inhibit_screensaver (true);
	ShellSupport::inhibit_screensaver (false);
	ShellSupport::inhibit_screensaver (true);
	ShellSupport::inhibit_screensaver (false);
	ASSERT_TRUE (spin_until ([] { return settled (); }));
	/* once both sides are idle nothing can follow: what was granted was lifted */
	EXPECT_FALSE (ShellSupport::screensaver_inhibition_held ());
	ASSERT_EQ (calls.size (), 2u);
	EXPECT_EQ (calls[0].method, "Inhibit");
	EXPECT_EQ (calls[1].method, "UnInhibit");
	EXPECT_EQ (calls[1].cookie, calls[0].cookie);
}

/* The service refuses the first inhibition: nothing is held, and asking again
 * (the next recording) asks the service again and is granted. */
TEST_F (ScreenSaverService, ARefusedInhibitionIsAskedForAgain)
{
	refuse = 1;
	ShellSupport::inhibit_screensaver (true);
	ASSERT_TRUE (spin_until ([] { return settled () && !calls.empty (); }));
	EXPECT_FALSE (ShellSupport::screensaver_inhibition_held ());
	ASSERT_EQ (calls.size (), 1u);

	ShellSupport::inhibit_screensaver (true);
	ASSERT_TRUE (spin_until ([] { return settled () && ShellSupport::screensaver_inhibition_held (); }));
	ASSERT_EQ (calls.size (), 2u);
	EXPECT_EQ (calls[1].method, "Inhibit");

	/* granted now: asking once more asks nothing, and the release is one call */
	ShellSupport::inhibit_screensaver (true);
	ShellSupport::inhibit_screensaver (false);
	ASSERT_TRUE (spin_until ([] { return settled () && !ShellSupport::screensaver_inhibition_held (); }));
	ASSERT_EQ (calls.size (), 3u);
	EXPECT_EQ (calls[2].method, "UnInhibit");
	EXPECT_EQ (calls[2].cookie, next_cookie);
}
