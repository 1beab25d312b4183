/* Plug-in windows that another program takes away, as happens on a user's
 * desktop: our EQ's own GUI, which draws over an X connection of its own,
 * with its client killed (xkill on its window); a Calf GUI's window
 * destroyed (xdotool windowclose). The program goes on, the window is gone,
 * a GUI that went with its connection is named once; opened again, the GUI
 * is back, and the session saves. Also our EQ's GUI closed by the user
 * while closing is set to destroy the GUI instance: it is let go. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "../../common/test_support.h"
#include "journey.h"
#include "editor_steps.h"

#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "plugins/processors/processor_window_proxy.h"
#include "plugins/windows/lv2_plugin_ui.h"

/* Xlib last: its macros clash with the names above */
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

using namespace journey;

namespace {

/* GUI thread: the X window of the shown window whose title holds `title` (0 for none) */
Window
x_window_titled (std::string const& title)
{
	for (GtkWidget* t : shown_toplevels ()) {
		if (GTK_IS_WINDOW (t) && gtk_window_get_title (GTK_WINDOW (t)) && std::string (gtk_window_get_title (GTK_WINDOW (t))).find (title) != std::string::npos && gtk_widget_get_window (t)) {
			return GDK_WINDOW_XID (gtk_widget_get_window (t));
		}
	}
	return 0;
}

/* GUI thread: the X window of the embedded GUI's widget in the window titled
 * `title` (0 while it has none) */
Window
gui_widget_window (std::string const& title)
{
	for (GtkWidget* w : Look::of<Gtk::VBox> ().in (title).find_all ()) {
		if (LV2PluginUI* ui = dynamic_cast<LV2PluginUI*> (Glib::wrap (w))) {
			if (ui->gui_widget () && ui->gui_widget ()->get_mapped ()) {
				return GDK_WINDOW_XID (ui->gui_widget ()->get_window ()->gobj ());
			}
		}
	}
	return 0;
}

/* the largest window under `w` (a GUI of its own draws there), and its area */
Window
largest_under (Display* d, Window w, int& area)
{
	Window root, parent, *kids = nullptr;
	unsigned n = 0;
	Window best = 0;
	area = 0;
	if (XQueryTree (d, w, &root, &parent, &kids, &n)) {
		for (unsigned i = 0; i < n; ++i) {
			int a = 0;
			Window const c = largest_under (d, kids[i], a);
			if (a > area) {
				area = a;
				best = c;
			}
		}
		if (kids) {
			XFree (kids);
		}
	}
	if (!best) {
		XWindowAttributes a;
		if (XGetWindowAttributes (d, w, &a)) {
			area = a.width * a.height;
		}
		best = w;
	}
	return best;
}

/* another program on the same display: it kills the client that made a
 * window (xkill -id), or destroys the window (xdotool windowclose) */
struct OtherProgram {
	Display* d = XOpenDisplay (nullptr);
	~OtherProgram ()
	{
		if (d) {
			XCloseDisplay (d);
		}
	}
	void kill_client_of (Window w)
	{
		XKillClient (d, w);
		XSync (d, False);
	}
	void destroy (Window w)
	{
		XDestroyWindow (d, w);
		XSync (d, False);
	}
};

/* whether a label under `w` holds `text` */
bool
says (GtkWidget* w, std::string const& text)
{
	if (GTK_IS_LABEL (w) && std::string (gtk_label_get_text (GTK_LABEL (w))).find (text) != std::string::npos) {
		return true;
	}
	bool found = false;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !found; k = k->next) {
			found = says (GTK_WIDGET (k->data), text);
		}
		g_list_free (kids);
	}
	return found;
}

/* GUI thread: how many shown messages say `text` */
int
messages_saying (std::string const& text)
{
	int n = 0;
	for (GtkWidget* t : shown_toplevels ()) {
		if (GTK_IS_MESSAGE_DIALOG (t) && says (t, text)) {
			++n;
		}
	}
	return n;
}

/* the plug-in's own GUI opened from its entry in the track's strip (the
 * mixer shown), waited for until it has drawn */
::testing::AssertionResult
open_its_own_gui (User& u, std::string const& track, std::string const& name)
{
	std::string const window = track + ": " + name;
	::testing::AssertionResult r = u.wait_until ("its entry in the strip", [&] { return !u.gui ([&] { return plugin_entry_of (track, name); }).empty (); });
	if (r) {
		u.click_point (u.gui ([&] { return plugin_entry_of (track, name); }).centre (), 1, 2);
		r = u.wait_for_window (window);
	}
	if (r) {
		r = u.wait_until ("its own GUI drawn", [&] {
			Area const gui = u.gui ([&] { return own_plugin_gui (window); });
			return !gui.empty () && u.drawn_fraction (gui) > 0.05;
		}, 15000);
	}
	return r;
}

/* the GUI thread still answers, for a while (the program did not end at
 * the first error, nor at a later frame of a GUI) */
::testing::AssertionResult
still_running_for_a_while (User& u)
{
	int answers = 0;
	u.wait_until ("the program to answer 20 times", [&] {
		if (!u.program_running ()) {
			return true;
		}
		u.gui ([] { return 0; });
		return ++answers >= 20;
	}, 10000);
	return u.program_running () ? ::testing::AssertionSuccess () : ::testing::AssertionFailure () << "the program ended";
}

} // namespace

TEST (Journeys, OurEqsGuiKilledFromOutsideClosesItsWindowOnceToldAndTheProgramGoesOn)
{
	JourneyHome home ("gui-killed");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const name = "QAV EQ (Mono)";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "killed"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, "urn:praxel:lv2/lv2/orbelle-eq/mono"); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (open_its_own_gui (u, track, name));
		std::string const window = track + ": " + name;

		/* xkill on the GUI's window: its client, the GUI's own connection, goes */
		OtherProgram other;
		ASSERT_TRUE (other.d);
		int area = 0;
		Window const socket = u.gui ([&] { return gui_widget_window (window); });
		ASSERT_NE (socket, 0u);
		Window const gl = largest_under (other.d, socket, area);
		ASSERT_NE (gl, socket) << "the GUI has no window of its own";
		other.kill_client_of (gl);

		/* the program goes on; the window is gone, and the user told once */
		ASSERT_TRUE (u.wait_until ("the GUI's window gone", [&] { return u.gui ([&] { return x_window_titled (window); }) == 0; }, 10000));
		ASSERT_TRUE (u.wait_until ("the user told", [&] { return u.gui ([] { return messages_saying ("was closed from outside") > 0; }); }));
		std::string texts;
		EXPECT_TRUE (u.gui ([&] { return message_showing ("\"" + name + "\" on \"" + track + "\"", &texts) != nullptr; })) << texts;
		ASSERT_TRUE (still_running_for_a_while (u));
		EXPECT_EQ (u.gui ([] { return messages_saying ("was closed from outside"); }), 1) << "told more than once";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of<Gtk::MessageDialog> ())));

		/* opened again: a new GUI, drawn */
		ASSERT_TRUE (open_its_own_gui (u, track, name));
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "killed" }, steps));
	EXPECT_NE (test_support::read_file (home.home () + "/killed/killed.praxel").find ("orbelle-eq/mono"), std::string::npos) << "the plug-in was not saved";
}

TEST (Journeys, ACalfGuiWhoseWindowAnotherProgramDestroysLeavesTheProgramRunning)
{
	bool installed = false;
	for (char const* dir : { "/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib/x86_64-linux-gnu/lv2" }) {
		installed = installed || Glib::file_test (Glib::build_filename (dir, "calf.lv2/Equalizer5Band.ttl"), Glib::FILE_TEST_EXISTS);
	}
	if (!installed) {
		GTEST_SKIP () << "the Calf plug-ins are not installed here (no calf.lv2 with its 5-band equalizer in the standard LV2 folders; Debian's package calf-plugins has them)";
	}
	JourneyHome home ("calf-gone");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const name = "Calf Equalizer 5 Band";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "calfgone"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, "http://calf.sourceforge.net/plugins/Equalizer5Band"); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (open_its_own_gui (u, track, name));
		std::string const window = track + ": " + name;

		/* while it plays, the GUI's meters drawing, xdotool windowclose on the
		 * window: another program destroys it */
		u.play_into_input (0, 1000, 0.5f);
		u.play_into_input (1, 1000, 0.5f);
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport rolling", [&] { return u.gui ([] { return program_session ()->transport_rolling (); }); }, 5000));
		OtherProgram other;
		ASSERT_TRUE (other.d);
		Window const top = u.gui ([&] { return x_window_titled (window); });
		ASSERT_NE (top, 0u);
		other.destroy (top);

		/* the program goes on (the errors about the window that is gone are
		 * passed over), and the window is gone */
		ASSERT_TRUE (u.wait_until ("the window gone", [&] { return u.gui ([&] { return x_window_titled (window); }) == 0; }, 10000));
		ASSERT_TRUE (still_running_for_a_while (u));
		ASSERT_TRUE (u.key ("space"));

		/* opened again: its GUI, drawn; the session saves */
		ASSERT_TRUE (open_its_own_gui (u, track, name));
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "calfgone" }, steps));
	EXPECT_NE (test_support::read_file (home.home () + "/calfgone/calfgone.praxel").find ("Equalizer5Band"), std::string::npos) << "the plug-in was not saved";
}

/* With "Closing a Plugin GUI Window" set to destroy the GUI instance, our
 * EQ's own GUI closed by the user is let go (its editor window no longer
 * held), and opened again it is a new GUI that draws. */
TEST (Journeys, OurEqsGuiClosedIsLetGoWhenClosingDestroysTheGuiInstance)
{
	JourneyHome home ("gui-release");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	test_support::write_file (home.strip_scale_answer (),
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor>\n  <UI>\n"
	                          "    <Option name=\"praxel-screen-height-warning\" value=\"0\"/>\n"
	                          "    <Option name=\"plugin-gui-behavior\" value=\"PluginGUIDestroyAny\"/>\n  </UI>\n</Velmor>\n");
	std::string const name = "QAV EQ (Mono)";
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "release"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.gui ([&] { return put_lv2_plugin_on (track, "urn:praxel:lv2/lv2/orbelle-eq/mono"); }));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (open_its_own_gui (u, track, name));
		std::string const window = track + ": " + name;
		auto held = [&] {
			return u.gui ([&] {
				ProcessorWindowProxy* p = ProcessorWindowProxy::find (plugin_on (track, name));
				return p && p->get (false) != nullptr;
			});
		};
		ASSERT_TRUE (held ());

		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (u.wait_until ("the closed GUI let go", [&] { return !held (); }));

		ASSERT_TRUE (open_its_own_gui (u, track, name));
		ASSERT_TRUE (u.close_window (window));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "release" }, steps));
}
