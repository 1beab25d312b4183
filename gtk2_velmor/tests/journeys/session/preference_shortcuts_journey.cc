/* The ways into the preferences at one of their pages, as a user takes
 * them: the application bar's preferences button opens them at
 * "Appearance", a right click on the editor's "Snap" button at the snap
 * preferences (leaving the snap mode as it was), the Plugin Manager's
 * "Show Plugin Prefs" at "Plugins". In
 * the Plugin Manager "Re-scan All" asks first; "No" scans nothing. */

#include "editor_steps.h"
#include "journey.h"

#include "velmor/plugins/plugin_manager.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "preferences/rc/rc_option_editor.h"

using namespace journey;

namespace {

/* GUI thread: the page the preferences show ("" while they are not shown) */
std::string
shown_preferences_page ()
{
	VELMOR_UI* ui = VELMOR_UI::theVelmorUI;
	RCOptionEditor* rc = ui ? dynamic_cast<RCOptionEditor*> (ui->page_by_name ("preferences", false)) : nullptr;
	if (!rc || !rc->contents ().get_mapped ()) {
		return std::string ();
	}
	return rc->current_page ();
}

} // namespace

TEST (Journeys, PreferencesOpenAtThePageTheirButtonNames)
{
	JourneyHome home ("prefs-pages");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const manager = "Plugin Manager";
	std::string const question = "Rescan Plugins";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "pages"));
		ASSERT_TRUE (u.click (Look::tooltip ("Open Preferences Page").in_main_window ()));
		EXPECT_TRUE (u.wait_until ("the preferences at Appearance", [&] { return u.gui (shown_preferences_page) == "Appearance"; }));
		ASSERT_TRUE (u.menu ({ "Window", "Show Editor" }));
		ASSERT_TRUE (u.wait_until ("the editor again", [&] { return u.gui (shown_preferences_page).empty (); }));

		Editing::SnapMode const snap = u.gui ([] { return program_editor ()->snap_mode (); });
		ASSERT_TRUE (u.click (Look::text ("Snap").in_main_window (), 3));
		EXPECT_TRUE (u.wait_until ("the preferences at Snap", [&] { return u.gui (shown_preferences_page) == "Snap"; }));
		EXPECT_EQ (snap, u.gui ([] { return program_editor ()->snap_mode (); })) << "the right click changed the snap mode";
		ASSERT_TRUE (u.menu ({ "Window", "Show Editor" }));
		ASSERT_TRUE (u.wait_until ("the editor once more", [&] { return u.gui (shown_preferences_page).empty (); }));

		ASSERT_TRUE (u.menu ({ "Window", manager }));
		ASSERT_TRUE (u.wait_for_window (manager));
		ASSERT_TRUE (u.wait_until ("the plug-ins listed", [&] { return u.gui ([] { return !VELMOR::PluginManager::instance ().lv2_plugin_info ().empty (); }); }, 20000));
		ASSERT_TRUE (u.click (Look::text ("Re-scan All").in (manager)));
		ASSERT_TRUE (u.wait_for_window (question));
		EXPECT_TRUE (u.shows (Look::text ("Are you sure you want to rescan all plugins?").in (question)));
		ASSERT_TRUE (u.click (Look::text ("No").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		EXPECT_FALSE (u.window_shown ("Scanning for plugins")) << "no scan after \"No\"";
		EXPECT_FALSE (u.gui ([] { return VELMOR::PluginManager::instance ().scan_running (); }));

		ASSERT_TRUE (u.click (Look::text ("Show Plugin Prefs").in (manager)));
		EXPECT_TRUE (u.wait_until ("the preferences at Plugins", [&] { return u.gui (shown_preferences_page) == "Plugins"; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "pages" }, steps));
}
