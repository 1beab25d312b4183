/* The script chooser of the action slots as a user meets it: the user's
 * script folder holds a script called "Shortcut" and two called "Twin".
 * The chooser lists "Shortcut" once, at the top, chosen when it opens, with
 * its description and without type and author; bound to the first slot it
 * is what that slot's button runs. Of the two "Twin"s the one later in the
 * folder is the one chosen and bound to the second slot, whichever row is
 * clicked. */

#include <algorithm>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/treeview.h>

#include "journey.h"

#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "config/ui_config.h"
#include "scripting/luainstance.h"
#include "scripting/script_selector.h"

using namespace journey;

namespace {

std::string
action (std::string const& name, std::string const& description, std::string const& group)
{
	return "velmor { [\"type\"] = \"EditorAction\", name = \"" + name + "\", author = \"Journey\", description = \"" + description + "\" }\n"
	       "function factory () return function () Session:new_route_group ('" + group + "') end end\n";
}

/* the rows of the open chooser's list */
std::vector<std::string>
chooser_rows ()
{
	std::vector<std::string> rows;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (ScriptSelector* s = dynamic_cast<ScriptSelector*> (w)) {
			for (auto const& r : s->script_list ().get_model ()->children ()) {
				Glib::ustring t;
				r.get_value (0, t);
				rows.push_back (t);
			}
		}
	}
	return rows;
}

std::string
slot_name (int slot)
{
	std::string n;
	LuaInstance::instance ()->lua_action_name (slot, n);
	return n;
}

} // namespace

TEST (Journeys, TheActionScriptChooserOffersTheShortcutFirstAndTakesTheLaterOfTwoNames)
{
	JourneyHome home ("script-selector");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string scripts = home.program_config () + "/scripts";
	ASSERT_EQ (0, g_mkdir_with_parents (scripts.c_str (), 0755));
	for (auto const& f : { std::make_pair ("a_short.lua", action ("Shortcut", "runs the shortcut", "By the shortcut")),
	                       std::make_pair ("b_twin.lua", action ("Twin", "the first twin", "First twin")),
	                       std::make_pair ("c_twin.lua", action ("Twin", "the second twin", "Second twin")) }) {
		ASSERT_TRUE (g_file_set_contents ((scripts + "/" + f.first).c_str (), f.second.c_str (), -1, nullptr));
	}
	std::string const manager = "Script Manager";
	std::string const chooser = "Add Shortcut or Lua Script";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		u.gui ([] { UIConfiguration::instance ().set_action_table_columns (1); });
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		ASSERT_TRUE (u.wait_for_window (manager));

		/* the first slot: the chooser opens on "Shortcut", listed once */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 1"));
		ASSERT_TRUE (u.click (Look::text ("Add/Set").in (manager)));
		ASSERT_TRUE (u.wait_for_window (chooser));
		ASSERT_TRUE (u.wait_for (Look::text ("runs the shortcut").in (chooser)));
		EXPECT_FALSE (u.shows (Look::text ("Journey").in (chooser))) << "the shortcut shows an author";
		/* the user's scripts first, then the program's */
		std::vector<std::string> rows = u.gui ([] { return chooser_rows (); });
		EXPECT_EQ (std::count (rows.begin (), rows.end (), "Shortcut"), 1);
		rows.resize (std::min<size_t> (rows.size (), 4));
		EXPECT_EQ (rows, (std::vector<std::string> { "Shortcut", "--separator--", "Twin", "Twin" }));
		u.save_screen (home.path ("shortcut.png"));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/script-selector.png");
		ASSERT_TRUE (add_the_script (u, chooser));
		ASSERT_TRUE (u.wait_until ("the first slot bound", [&] { return u.gui ([] { return slot_name (0); }) == "Shortcut"; }));

		/* the second slot: the first "Twin" row, the later script */
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 2"));
		ASSERT_TRUE (u.click (Look::text ("Add/Set").in (manager)));
		ASSERT_TRUE (pick_script (u, chooser, 2, "the second twin"));
		ASSERT_TRUE (u.shows (Look::text ("Journey").in (chooser)));
		ASSERT_TRUE (add_the_script (u, chooser));
		ASSERT_TRUE (u.wait_until ("the second slot bound", [&] { return u.gui ([] { return slot_name (1); }) == "Twin"; }));

		/* the buttons run what was bound */
		for (char const* a : { "LuaAction/script-1", "LuaAction/script-2" }) {
			Look const slot = Look::action (a).in_main_window ();
			ASSERT_TRUE (u.wait_until (std::string ("the button of ") + a, [&] { return u.shows (slot); }));
			ASSERT_TRUE (u.click (slot));
		}
		ASSERT_TRUE (u.wait_until ("the groups the buttons made", [&] {
			return u.gui ([] { return program_session ()->route_group_by_name ("By the shortcut") && program_session ()->route_group_by_name ("Second twin"); });
		}));
		EXPECT_FALSE (u.gui ([] { return (bool) program_session ()->route_group_by_name ("First twin"); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
