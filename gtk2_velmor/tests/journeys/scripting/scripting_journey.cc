/* Scripting as a user does it: the scripting console opened from the Window
 * menu, a script typed into it and run, which adds a track to the session;
 * then a script that asks for a level in a dialog of its own, the user
 * typing it into the dialog's fader entry; then an action script of the
 * user's script folder bound to the first
 * action slot in the script manager and run by a click on the first
 * shortcut button of the application bar. The saved session holds what both scripts made; the user's
 * "ui_scripts" keeps the bound slot. */

#include <cmath>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "scripting/lua_window.h"
#include "scripting/luainstance.h"

using namespace journey;

namespace {


std::string
console_output ()
{
	LuaWindow* w = LuaWindow::instance ();
	return w ? std::string (w->output ().get_buffer ()->get_text ()) : std::string ();
}

} // namespace

TEST (Journeys, ScriptingConsoleRunsAScriptAndAShortcutSlotRunsAnAction)
{
	JourneyHome home ("scripting");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	/* an action script in the user's script folder */
	ASSERT_EQ (0, g_mkdir_with_parents ((home.program_config () + "/scripts").c_str (), 0755));
	ASSERT_TRUE (g_file_set_contents ((home.program_config () + "/scripts/group.lua").c_str (),
	                                  "velmor { [\"type\"] = \"EditorAction\", name = \"Journey Group\", description = \"makes a group\" }\n"
	                                  "function factory () return function () Session:new_route_group ('Made by the slot') end end\n",
	                                  -1, nullptr));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));

		/* the console, from its menu entry */
		ASSERT_TRUE (u.menu ({ "Window", "Scripting" }));
		ASSERT_TRUE (u.wait_for_window ("Lua"));
		Look const editor = Look::of<Gtk::TextView> ().in ("Lua").nth (0);
		ASSERT_TRUE (u.click (editor));
		ASSERT_TRUE (u.key ("<Control>a", "Lua"));
		ASSERT_TRUE (u.key ("Delete", "Lua"));
		ASSERT_TRUE (u.type ("local t = Session:new_audio_track (1, 2, nil, 1, 'Scripted', VELMOR.PresentationInfo.max_order, "
		                     "VELMOR.TrackMode.Normal, true, false) print ('made', t:size ()) "
		                     "Editor:add_location_mark (Temporal.timepos_t (96000), VELMOR.LocationFlags.IsMark, 0)",
		                     "Lua"));
		ASSERT_TRUE (u.click (Look::text ("Run").in ("Lua")));
		ASSERT_TRUE (u.wait_until ("the script's print and its OK", [&] { return u.gui ([] { return console_output (); }).find ("made\t1\n> OK") != std::string::npos; }))
		        << "the console shows: " << u.gui ([] { return console_output (); });
		ASSERT_TRUE (u.wait_until ("the track the script made", [&] { return u.gui ([] { return (bool) program_session ()->route_by_name ("Scripted"); }); }));
		/* and the mark it added through the editor, at two seconds */
		ASSERT_TRUE (u.wait_until ("the mark the script added", [&] {
			return u.gui ([] { return program_session ()->locations ()->mark_at (Temporal::timepos_t ((VELMOR::samplepos_t) 96000), Temporal::timecnt_t (1)) != nullptr; });
		}));
		u.save_screen (home.path ("console.png"));

		/* a script asks for a level in a dialog of its own: the user types it
		 * into the fader's dB entry, ticks the box and confirms */
		ASSERT_TRUE (u.click (editor));
		ASSERT_TRUE (u.key ("<Control>a", "Lua"));
		ASSERT_TRUE (u.key ("Delete", "Lua"));
		ASSERT_TRUE (u.type ("local r = LuaDialog.Dialog ('Track Level', { { type = 'fader', key = 'g', title = 'Gain', default = 0 }, "
		                     "{ type = 'checkbox', key = 'm', title = 'Really' } }):run () "
		                     "if r then Session:route_by_name ('Scripted'):gain_control ():set_value (10 ^ (r.g / 20), ZELT.GroupControlDisposition.NoGroup) "
		                     "print ('level', r.g, r.m) end",
		                     "Lua"));
		ASSERT_TRUE (u.click (Look::text ("Run").in ("Lua")));
		ASSERT_TRUE (u.wait_for_window ("Track Level"));
		Look const db = Look::of<Gtk::Entry> ().in ("Track Level");
		ASSERT_TRUE (u.wait_until ("the fader's level", [&] { return u.text_of (db) == "0.00"; })) << "the entry shows " << u.text_of (db);
		ASSERT_TRUE (u.click (db, 1, 3));
		ASSERT_TRUE (u.type ("-12", "Track Level"));
		ASSERT_TRUE (u.key ("Return", "Track Level"));
		ASSERT_TRUE (u.wait_until ("the level taken", [&] { return u.text_of (db) == "-12.00"; })) << "the entry shows " << u.text_of (db);
		ASSERT_TRUE (u.click (Look::text ("Really").in ("Track Level")));
		u.save_screen (home.path ("dialog.png"));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Track Level")));
		ASSERT_TRUE (u.wait_until ("the level the script read", [&] { return u.gui ([] { return console_output (); }).find ("level\t-12.0\ttrue\n") != std::string::npos; }))
		        << "the console shows: " << u.gui ([] { return console_output (); });
		ASSERT_TRUE (u.wait_until ("the track's gain", [&] {
			return u.gui ([] { return std::fabs (program_session ()->route_by_name ("Scripted")->gain_control ()->get_value () - std::pow (10.0, -12.0 / 20.0)) < 1e-3; });
		}));

		/* the shortcut buttons shown, as the preferences do it */
		u.gui ([] { UIConfiguration::instance ().set_action_table_columns (1); });
		Look const slot = Look::action ("LuaAction/script-1").in_main_window ();
		ASSERT_TRUE (u.wait_until ("the first shortcut button", [&] { return u.shows (slot); }));

		/* the script manager binds a script to the first slot */
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		std::string const manager = "Script Manager";
		ASSERT_TRUE (u.wait_for_window (manager));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 1"));
		ASSERT_TRUE (u.click (Look::text ("Add/Set").in (manager)));
		std::string const chooser = "Add Shortcut or Lua Script";
		/* the list of scripts: "Shortcut", the separator, then the script */
		ASSERT_TRUE (pick_script (u, chooser, 2, "makes a group"));
		ASSERT_TRUE (add_the_script (u, chooser));
		ASSERT_TRUE (u.wait_until ("the slot bound", [&] {
			return u.gui ([] {
				std::string n;
				return LuaInstance::instance ()->lua_action_name (0, n) && n == "Journey Group";
			});
		}));
		u.save_screen (home.path ("manager.png"));
		/* the button shows the script's initial; a click runs it */
		ASSERT_TRUE (u.wait_until ("the button's initial", [&] { return u.text_of (slot) == "J"; })) << "the button shows " << u.text_of (slot);
		ASSERT_TRUE (u.click (slot));
		ASSERT_TRUE (u.wait_until ("the group the action made", [&] { return u.gui ([] { return (bool) program_session ()->route_group_by_name ("Made by the slot"); }); }));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	const std::string saved = test_support::read_file (home.home () + "/song/song.praxel");
	EXPECT_NE (std::string::npos, saved.find ("name=\"Scripted\"")) << "the track the console made is not in the session file";
	EXPECT_NE (std::string::npos, saved.find ("Made by the slot")) << "the group the slot made is not in the session file";
	EXPECT_NE (std::string::npos, saved.find ("IsMark")) << "the mark the console added is not in the session file";
	const std::string ui_scripts = test_support::read_file (home.program_config () + "/ui_scripts");
	EXPECT_NE (std::string::npos, ui_scripts.find ("<ActionScript")) << "the bound slot is not kept";
}
