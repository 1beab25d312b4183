/* A first start's plug-in scan as a user meets it, over a plug-in set large
 * enough for the scan to last seconds on any machine: the program comes up
 * at once, and over its main window the scan's window names the library
 * being scanned, while the plug-in menus do not hold what the scan has not
 * yet found. The session closed meanwhile does not end the scan: it goes on
 * and finds every library. Once its window has gone, the session opened
 * again offers the line's EQ in the plug-in menus ("By Creator"), and the
 * plug-in selector lists it: inserted from there, it is on the track. */

#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/treeview.h>

#include "../../common/slow_plugin_set.h"
#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"

#include "app/ui/velmor_ui.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/selector/plugin_scan_dialog.h"
#include "plugins/selector/plugin_selector.h"

/* (after the toolkit's C++ headers, whose names Xlib's macros would take) */
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

using namespace journey;

namespace {

char const* const eq = "QAV EQ (Stereo)";
char const* const scan_window = "Scanning for plugins";

/* GUI thread: the scan's window while it is shown */
PluginScanDialog*
shown_scan_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == scan_window) {
			return dynamic_cast<PluginScanDialog*> (w);
		}
	}
	return nullptr;
}

/* GUI thread: the scan's window stacked above the main window (the screen
 * has no window manager: the root's children come bottom to top) */
bool
scan_window_over_the_main_window ()
{
	PluginScanDialog* d = shown_scan_dialog ();
	Glib::RefPtr<Gdk::Window> const main = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->main_window_ref ().get_window () : Glib::RefPtr<Gdk::Window> ();
	if (!d || !d->get_window () || !main) {
		return false;
	}
	Display* dpy = GDK_DISPLAY_XDISPLAY (gdk_display_get_default ());
	Window root, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	int above = -1, below = -1;
	if (XQueryTree (dpy, DefaultRootWindow (dpy), &root, &parent, &children, &n)) {
		for (unsigned int i = 0; i < n; ++i) {
			if (children[i] == GDK_WINDOW_XID (d->get_window ()->gobj ())) {
				above = (int) i;
			} else if (children[i] == GDK_WINDOW_XID (main->gobj ())) {
				below = (int) i;
			}
		}
		XFree (children);
	}
	return above > below && below >= 0;
}

/* GUI thread: the entries under the plug-in menu's "By Creator" (the
 * mixer's, which its strips' "New Plugin" shows) */
std::vector<std::string>
by_creator_entries ()
{
	std::vector<std::string> out;
	auto label_of = [] (Gtk::MenuItem& i) {
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (i.get_child ());
		return l ? std::string (l->get_text ()) : std::string ();
	};
	auto items_of = [] (Gtk::Menu* m) {
		std::vector<Gtk::MenuItem*> items;
		if (m) {
			for (Gtk::Widget* w : m->get_children ()) {
				if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
					items.push_back (i);
				}
			}
		}
		return items;
	};
	for (Gtk::MenuItem* i : items_of (Mixer_UI::instance ()->plugin_selector ()->plugin_menu ())) {
		if (label_of (*i) != "By Creator") {
			continue;
		}
		for (Gtk::MenuItem* creator : items_of (i->get_submenu ())) {
			for (Gtk::MenuItem* entry : items_of (creator->get_submenu ())) {
				out.push_back (label_of (*entry));
			}
		}
	}
	return out;
}

/* GUI thread: the plug-ins the last scan found in the set's folder */
int
found_in (std::string const& folder)
{
	int n = 0;
	for (VELMOR::PluginInfoPtr const& p : VELMOR::PluginManager::instance ().ladspa_plugin_info ()) {
		n += p->path.compare (0, folder.size (), folder) == 0;
	}
	return n;
}

/* GUI thread: the track has the EQ */
bool
eq_on (std::string const& track)
{
	std::shared_ptr<VELMOR::Route> r = route_named (track);
	for (uint32_t n = 0; r && r->nth_plugin (n); ++n) {
		if (r->nth_plugin (n)->name ().find ("QAV EQ") == 0) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, AFirstStartsPluginScanShowsItsProgressGoesOnThroughASessionCloseAndFillsThePluginMenus)
{
	JourneyHome home ("plugscanshown");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* six seconds of libraries at least, then a few bundles: the program's
	 * own plug-ins (the EQ) come with them, nothing of the system's */
	test_support::SlowPluginSet const set (home.path ("plugins"), 50, 20);
	ASSERT_TRUE (set.ok ());
	LADSPAPathAs const ladspa (set.ladspa_dir ());
	LV2PathAs const lv2 (set.lv2_dir ());
	std::string const entry = std::string (eq) + " (LV2)";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));

		/* the scan's window over the main window, naming the library */
		ASSERT_TRUE (u.wait_for_window (scan_window));
		ASSERT_TRUE (u.wait_until ("a library named", [&] {
			return u.gui ([] {
				PluginScanDialog* d = shown_scan_dialog ();
				return d && d->message ().get_text ().find ("Scanning: slow") == 0;
			});
		}));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.wait_until ("the scan's window over the main window", [&] { return u.gui (scan_window_over_the_main_window); }));
		Area const shown = u.area_of (Look::text ("Abort scanning (for all plugins)").in (scan_window));
		ASSERT_FALSE (shown.empty ());
		EXPECT_GT (u.drawn_fraction (shown), 0.05) << "the scan's window is not drawn";
		EXPECT_TRUE (u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/first-start-plugin-scan.png"));
		/* what the scan has not found yet is not offered */
		std::vector<std::string> const early = u.gui (by_creator_entries);
		EXPECT_EQ (early.end (), std::find (early.begin (), early.end (), entry)) << "the menus offer the EQ before the scan found it";

		/* the session closed while the scan runs: the scan goes on */
		ASSERT_TRUE (u.menu ({ "Session", "Close" }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		EXPECT_TRUE (u.gui ([] { return VELMOR::PluginManager::instance ().scan_running (); })) << "the scan ended with the session";
		ASSERT_TRUE (the_plugin_scan_over (u, 60000));
		EXPECT_EQ (set.libraries (), u.gui ([&] { return found_in (set.ladspa_dir ()); })) << "the scan did not find every library";
		EXPECT_TRUE (test_support::exists (home.program_config () + "/plugin_cache")) << "no plug-in cache written";

		/* the session again: the menus hold what the scan found */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions", 30000));
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::vector<std::string> const late = u.gui (by_creator_entries);
		EXPECT_NE (late.end (), std::find (late.begin (), late.end (), entry)) << "the menus do not offer the EQ after the scan: " << ::testing::PrintToString (late) << " creator " << u.gui ([] { return menu_creator_of (eq); });
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		/* and the selector lists it */
		ASSERT_TRUE (processor_list_menu (u, track, "New Plugin"));
		ASSERT_TRUE (u.popup_entry ({ "New Plugin", "Plugin Selector..." }));
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", eq));
		EXPECT_TRUE (u.wait_until ("the EQ on the track", [&] { return u.gui ([&] { return eq_on (track); }); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps, RunOptions { 90 }));
}
