/* The script manager's session page as a user works it: Window > Script
 * Manager, the "Session Scripts" tab, "Load", a session script of the
 * user's script folder chosen in the selector, its parameter changed in the
 * parameter dialog, "Add": the script is listed, runs in the engine, and the
 * saved session holds it with the value given. Then its "Remove" button goes
 * on with the row selected, and the script is gone from the next save. */

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/scripting/session_scripts.h"
#include "velmor/session/session.h"

#include "app/startup/splash.h"

using namespace journey;

namespace {

std::vector<std::string>
session_scripts ()
{
	return program_session () ? program_session ()->registered_lua_functions () : std::vector<std::string> ();
}

std::string
scripts_node (std::string const& saved)
{
	const size_t a = saved.find ("<Scripts");
	if (a == std::string::npos) {
		return std::string ();
	}
	const size_t b = saved.find ("</Scripts>", a);
	return saved.substr (a, b == std::string::npos ? std::string::npos : b - a);
}

} // namespace

TEST (Journeys, ScriptManagerLoadsASessionScriptWithItsParameterAndRemovesIt)
{
	JourneyHome home ("script-manager");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (0, g_mkdir_with_parents ((home.program_config () + "/scripts").c_str (), 0755));
	ASSERT_TRUE (g_file_set_contents ((home.program_config () + "/scripts/idle_counter.lua").c_str (),
	                                  "velmor { [\"type\"] = \"Session\", name = \"Journey Counter\", description = \"counts the cycles it sees\" }\n"
	                                  "function sess_params () return { [\"step\"] = { title = \"Step\", default = \"1\" } } end\n"
	                                  "function factory (args) local n = 0 local s = tonumber (args['step']) return function (nframes) n = n + s end end\n",
	                                  -1, nullptr));
	const std::string song = home.home () + "/song/song.praxel";

	Steps const steps = [&] (User& u) {
		/* the splash over the middle of the screen, gone before a click there */
		auto no_splash = [&] () {
			return u.wait_until ("the splash gone", [&] { return u.gui ([] { return !Splash::exists () || !Splash::instance ()->is_visible (); }); }, 10000);
		};
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (no_splash ());
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		std::string const manager = "Script Manager";
		ASSERT_TRUE (u.wait_for_window (manager));
		ASSERT_TRUE (u.click (Look::text ("Session Scripts").in (manager)));
		/* nothing listed: "Remove" has nothing to act on */
		Look const remove = Look::text ("Remove").in (manager);
		ASSERT_TRUE (u.wait_for (Look::text ("Load").in (manager)));
		EXPECT_TRUE (u.gui ([&] { return session_scripts ().empty (); }));
		ASSERT_TRUE (u.click (Look::text ("Load").in (manager)));

		std::string const chooser = "Add Lua Session Script";
		ASSERT_TRUE (u.wait_for_window (chooser));
		ASSERT_TRUE (u.wait_for (Look::text ("counts the cycles it sees").in (chooser)));
		ASSERT_TRUE (add_the_script (u, chooser));

		std::string const parameters = "Set Script Parameters";
		ASSERT_TRUE (u.wait_for_window (parameters));
		/* the parameter's entry (the name's is above it) */
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (parameters).nth (0), "3"));
		ASSERT_TRUE (u.click (Look::text ("Add").in (parameters)));
		ASSERT_TRUE (u.wait_for_window_gone (parameters));

		ASSERT_TRUE (u.wait_until ("the script in the session", [&] {
			return u.gui ([] { return session_scripts () == std::vector<std::string> { "Journey Counter" }; });
		}));
		ASSERT_TRUE (u.wait_until ("its cycles", [&] { return u.gui ([] { return program_session ()->lua_scripts ().runs () > 10; }); }));
		ASSERT_TRUE (no_splash ());
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager).nth (2), "Journey Counter"));
		u.save_screen (home.path ("manager.png"));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/script-manager.png");
		/* saved from the manager (its keys are the program's) so that it stays in front */
		ASSERT_TRUE (u.key ("<Control>s", manager));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }));
		const std::string saved = scripts_node (test_support::read_file (song));
		EXPECT_NE (saved.find ("Journey Counter"), std::string::npos) << saved;
		EXPECT_NE (saved.find ("step"), std::string::npos) << saved;
		EXPECT_NE (saved.find ("\"3\""), std::string::npos) << saved;

		/* removed with the page's own button */
		ASSERT_TRUE (no_splash ());
		ASSERT_TRUE (u.click (remove));
		ASSERT_TRUE (u.wait_until ("the script gone", [&] { return u.gui ([] { return session_scripts ().empty (); }); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
	EXPECT_EQ (scripts_node (test_support::read_file (song)).find ("Journey Counter"), std::string::npos) << "the removed script is still in the session file";
}
