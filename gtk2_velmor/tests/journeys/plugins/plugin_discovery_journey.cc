/* New plug-ins at a start, as a user meets them: the first start indexes what
 * is installed; a library installed afterwards is not looked for at the next
 * start while "Scan for [New] Plugins on Application Start" is off (the
 * program comes up on the index as it was, with no scan window); ticked in
 * the preferences, the start after finds it. */

#include <unistd.h>

#include <glib/gstdio.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/plugin_manager.h"

using namespace journey;

namespace {

/* GUI thread: the LADSPA plug-in of that id is among the plug-ins known */
bool
known (std::string const& id)
{
	for (auto const& p : VELMOR::PluginManager::instance ().ladspa_plugin_info ()) {
		if (p->unique_id == id) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, NewPluginsAreLookedForAtAStartOnlyWhenTheUserAsks)
{
	test_support::TempDir const folders ("plugdiscover");
	std::string const ladspa_dir = folders.path + "/ladspa";
	std::string const lv2_dir = folders.path + "/lv2";
	ASSERT_EQ (g_mkdir_with_parents (ladspa_dir.c_str (), 0755), 0);
	ASSERT_EQ (g_mkdir_with_parents (lv2_dir.c_str (), 0755), 0);
	LADSPAPathAs ladspa (ladspa_dir);
	LV2PathAs lv2 (lv2_dir);
	JourneyHome home ("plugdiscover");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* (a library that scans well, with the plug-in 4242) */
	std::string const library = std::string (PRAXEL_TEST_LADSPA_DIR) + "/failing_ladspa.so";

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		EXPECT_FALSE (u.gui ([] { return known ("4242"); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, first));
	ASSERT_EQ (symlink (library.c_str (), (ladspa_dir + "/late.so").c_str ()), 0);

	Steps const second = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_FALSE (u.gui ([] { return VELMOR::PluginManager::instance ().scan_running (); })) << "a scan at the start";
		EXPECT_FALSE (u.gui ([] { return known ("4242"); })) << "found without being looked for";
		/* Window > Preferences > Plugins: the check box */
		ASSERT_TRUE (u.open_menu ("Window"));
		ASSERT_TRUE (u.click (Look::action ("Common/menu-show-preferences")));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in_main_window (), "Plugins"));
		ASSERT_TRUE (u.click (Look::text ("Scan for [New] Plugins on Application Start").is<Gtk::CheckButton> ().in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the option on", [&] { return u.gui ([] { return VELMOR::Config->get_discover_plugins_on_start (); }); }));
		EXPECT_FALSE (u.gui ([] { return known ("4242"); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { home.home () + "/song" }, second));

	Steps const third = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_plugin_scan_over (u));
		EXPECT_TRUE (u.wait_until ("the new library's plug-in", [&] { return u.gui ([] { return known ("4242"); }); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, third));
}
