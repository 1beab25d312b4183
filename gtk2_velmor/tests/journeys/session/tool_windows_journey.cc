/* Tool windows opened from where a user works, and not made twice: the cue
 * page's clip picker "Download..." opens the "Loop Download Manager"; closed
 * and asked for again, the same window comes back. The script manager's
 * "Edit" on a bound action slot opens the scripting window on that script;
 * with the manager brought in front of it again, a second "Edit" brings the
 * same scripting window forward, with the script in a second buffer. The
 * program's keys work in the log window as in the others. */

#include <algorithm>

#include <gtkmm/messagedialog.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "dialogs/library_download_dialog.h"
#include "pages/cues/trigger_clip_picker.h"
#include "pages/trigger_page.h"
#include "scripting/lua_window.h"
#include "scripting/luainstance.h"
#include "velmor/session/session.h"

/* last: the X headers' macros (None, Status) clash with names above */
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

using namespace journey;

namespace {

/* GUI thread: the shown top-level windows of the program, bottom first (as
 * the window manager stacks them, when one runs) */
std::vector<Gtk::Window*>
stacking ()
{
	std::vector<Gtk::Window*> order;
	Display* dpy = GDK_DISPLAY_XDISPLAY (gdk_display_get_default ());
	for (unsigned long x : top_level_windows (dpy)) {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			if (w->get_mapped () && w->get_window () && GDK_WINDOW_XID (w->get_window ()->gobj ()) == x) {
				order.push_back (w);
			}
		}
	}
	return order;
}

/* GUI thread: the scripting window is stacked above `other` */
bool
scripting_above (Gtk::Window* other)
{
	std::vector<Gtk::Window*> const s = stacking ();
	auto const l = std::find (s.begin (), s.end (), (Gtk::Window*) LuaWindow::instance ());
	auto const o = std::find (s.begin (), s.end (), other);
	return l != s.end () && o != s.end () && l > o;
}

template <typename T>
size_t
windows_of_kind ()
{
	size_t n = 0;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		n += dynamic_cast<T*> (w) != nullptr;
	}
	return n;
}

size_t
buffers_named (std::string const& name)
{
	size_t n = 0;
	for (LuaWindow::ScriptBufferPtr const& b : LuaWindow::instance ()->buffers ()) {
		n += b->name == name;
	}
	return n;
}

std::string
buffer_names ()
{
	std::string all;
	for (LuaWindow::ScriptBufferPtr const& b : LuaWindow::instance ()->buffers ()) {
		all += "\"" + b->name + "\" ";
	}
	return all;
}

/* GUI thread: the message the downloader gives when it cannot fetch the
 * list of libraries (no network here) */
bool
index_message_shown ()
{
	return test_support::find_toplevel<Gtk::MessageDialog> ([] (Gtk::MessageDialog* d) { return d->get_mapped (); }) != nullptr;
}

} // namespace

TEST (Journeys, TheClipPickersDownloadOpensTheLoopDownloadManagerOnce)
{
	JourneyHome home ("downloader");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "loops"));
		ASSERT_TRUE (u.menu ({ "Window", "Show Cues" }));
		ASSERT_TRUE (u.wait_until ("the clip picker", [&] {
			return u.gui ([] { return cue_page () && cue_page ()->clip_picker ().folder_dropdown ().get_mapped (); });
		}));
		std::string const manager = "Loop Download Manager";
		LibraryDownloadDialog* first = nullptr;
		for (int round = 0; round < 2; ++round) {
			SCOPED_TRACE (round == 0 ? "first" : "again after closing it");
			Area const dd = u.gui ([] { return on_screen (GTK_WIDGET (cue_page ()->clip_picker ().folder_dropdown ().gobj ())); });
			ASSERT_FALSE (dd.empty ());
			u.click_point (dd.centre ());
			ASSERT_TRUE (u.popup_entry ({ "Download..." }));
			/* without a network the list of libraries cannot be fetched:
			 * the downloader says so as it opens, the user answers */
			ASSERT_TRUE (u.wait_until ("the downloader's message", [&] { return u.gui ([] { return index_message_shown (); }); }));
			ASSERT_TRUE (u.wait_for (Look::text ("Failed to download library index.\nPlease check your internet connection.")));
			ASSERT_TRUE (u.click (Look::text ("OK").kind (GTK_TYPE_BUTTON)));
			ASSERT_TRUE (u.wait_until ("the message answered", [&] { return u.gui ([] { return !index_message_shown (); }); }));
			ASSERT_TRUE (u.wait_for_window (manager));
			LibraryDownloadDialog* const shown = u.gui ([] { return test_support::find_toplevel<LibraryDownloadDialog> ([] (LibraryDownloadDialog* d) { return d->get_mapped (); }); });
			ASSERT_NE (shown, nullptr);
			first = first ? first : shown;
			EXPECT_EQ (first, shown) << "the same window, not a new one";
			EXPECT_EQ (1u, u.gui ([] { return windows_of_kind<LibraryDownloadDialog> (); }));
			/* the dropdown shows the listed folder again, not the tool */
			EXPECT_NE ("Download...", u.gui ([] { return std::string (cue_page ()->clip_picker ().folder_dropdown ().get_text ()); }));
			if (round == 0) {
				u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/loop-download-manager.png");
			}
			ASSERT_TRUE (u.close_window (manager));
			ASSERT_TRUE (u.wait_for_window_gone (manager));
		}
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "loops" }, steps));
}

TEST (Journeys, ScriptManagersEditOpensTheScriptingWindowAndBringsItForward)
{
	JourneyHome home ("edit-script");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_EQ (0, g_mkdir_with_parents ((home.program_config () + "/scripts").c_str (), 0755));
	ASSERT_TRUE (g_file_set_contents ((home.program_config () + "/scripts/mark.lua").c_str (),
	                                  "velmor { [\"type\"] = \"EditorAction\", name = \"Journey Mark\", description = \"adds a mark\" }\n"
	                                  "function factory () return function () Editor:add_location_from_playhead_cursor () end end\n",
	                                  -1, nullptr));
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		std::string const manager = "Script Manager";
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		ASSERT_TRUE (u.wait_for_window (manager));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 1"));
		ASSERT_TRUE (u.click (Look::text ("Add/Set").in (manager)));
		std::string const chooser = "Add Shortcut or Lua Script";
		ASSERT_TRUE (pick_script (u, chooser, 2, "adds a mark"));
		ASSERT_TRUE (add_the_script (u, chooser));
		ASSERT_TRUE (u.wait_until ("the slot bound", [&] {
			return u.gui ([] {
				std::string n;
				return LuaInstance::instance ()->lua_action_name (0, n) && n == "Journey Mark";
			});
		}));
		Gtk::Window* const manager_window = u.gui ([] {
			return test_support::find_toplevel<Gtk::Window> ([] (Gtk::Window* w) { return w->get_mapped () && w->get_title ().find ("Script Manager") != Glib::ustring::npos; });
		});
		ASSERT_NE (manager_window, nullptr);

		/* "Edit": the scripting window comes up on the slot's script (in a
		 * buffer of its own, besides the installed scripts' buffers) */
		size_t const before = u.gui ([] { return buffers_named ("Journey Mark"); });
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 1"));
		ASSERT_TRUE (u.click (Look::text ("Edit").in (manager)));
		ASSERT_TRUE (u.wait_for_window ("Lua"));
		ASSERT_TRUE (u.wait_until ("the script in the window", [&] { return u.gui ([&] { return buffers_named ("Journey Mark") == before + 1; }); }))
		        << "the window holds " << u.gui ([] { return buffer_names (); });
		EXPECT_TRUE (u.gui ([&] { return scripting_above (manager_window); })) << "the scripting window opens in front";
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/edit-script.png");

		/* the manager in front again (its menu entry off and on), and
		 * "Edit" once more: the same window comes forward */
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		ASSERT_TRUE (u.wait_for_window_gone (manager));
		ASSERT_TRUE (u.menu ({ "Window", "Script Manager" }));
		ASSERT_TRUE (u.wait_for_window (manager));
		ASSERT_TRUE (u.wait_until ("the manager in front of the scripting window", [&] { return u.gui ([&] { return !scripting_above (manager_window); }); }));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (manager), "Action 1"));
		ASSERT_TRUE (u.click (Look::text ("Edit").in (manager)));
		ASSERT_TRUE (u.wait_until ("the scripting window brought forward", [&] { return u.gui ([&] { return scripting_above (manager_window); }); }));
		EXPECT_EQ (before + 2, u.gui ([] { return buffers_named ("Journey Mark"); })) << "the second edit lands in the same window";
		EXPECT_EQ (1u, u.gui ([] { return windows_of_kind<LuaWindow> (); }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* The log opened from the status bar and in front, with the keyboard's focus
 * (where a window manager puts it as it opens): the program's keys work there
 * as in its other windows, and Ctrl+S saves the session. */
TEST (Journeys, TheProgramsKeysWorkInTheLogWindow)
{
	JourneyHome home ("log-keys");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.menu ({ "Transport", "Add Mark from Playhead" }));
		ASSERT_TRUE (u.wait_until ("the session changed", [&] { return u.gui ([] { return program_session ()->dirty (); }); }));
		ASSERT_TRUE (u.click (Look::action ("Editor/toggle-log-window")));
		ASSERT_TRUE (u.wait_for_window ("Log"));
		ASSERT_TRUE (u.key ("<Control>s", "Log"));
		EXPECT_TRUE (u.wait_until ("saved", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }, 20000));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
