/* Every window and dialog the program opens from its menus, closed every
 * way a user closes one: Escape, the window manager's close button
 * (WM_DELETE_WINDOW), and its own Cancel or Close; with a session open and
 * again after the program has gone on to a new session. The program goes
 * on each time, in its session, and no window is left holding a session
 * that is gone.
 *
 * The program's own list of windows (each "Window" toggle of the menus) is
 * one journey; the dialogs that menu entries ending in "..." open (and the
 * few other windows of the menus) are the other. */

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

#include "common_steps.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "windows/velmor_dialog.h"
#include "windows/velmor_window.h"
#include "windows/window_manager.h"

using namespace journey;

namespace {

/* GUI thread: the windows (by name or title) that hold a session other than
 * the one the program is in */
std::vector<std::string>
windows_on_another_session ()
{
	std::vector<std::string> out;
	VELMOR::Session* const now = program_session ();
	for (WM::ProxyBase* p : WM::Manager::instance ().proxies ()) {
		VELMOR::SessionHandlePtr* h = p->session_handle ();
		if (h && h->session () && h->session () != now) {
			out.push_back (p->name ());
		}
	}
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		VELMOR::SessionHandlePtr* h = nullptr;
		if (VelmorWindow* vw = dynamic_cast<VelmorWindow*> (w)) {
			h = vw;
		} else if (VelmorDialog* vd = dynamic_cast<VelmorDialog*> (w)) {
			h = vd;
		}
		if (h && h->session () && h->session () != now) {
			out.push_back (w->get_title ());
		}
	}
	return out;
}

enum Way { Escape, CloseBox, OwnButton };

char const*
way_name (Way w)
{
	switch (w) {
	case Escape: return "Escape";
	case CloseBox: return "the close box";
	default: return "its own Cancel or Close";
	}
}

/* Closes the window titled `title` the way given (what a window does not
 * answer, Escape or a missing button, the close box does after it). */
::testing::AssertionResult
close_as (User& u, std::string const& title, Way way)
{
	if (title.empty ()) {
		/* a message without a title (a failed look-up of what the window
		 * shows, say): its own button, once the message shows one; done
		 * when the message has gone (the program takes the click in its own
		 * time, later still under a window manager) */
		auto untitled_up = [&] { return u.gui ([] { return shown_program_windows ().count (std::string ()) > 0; }); };
		char const* label = nullptr;
		::testing::AssertionResult const shown = u.wait_until ("a button of the window without a title", [&] {
			if (!untitled_up ()) {
				return true;
			}
			for (char const* l : { "OK", "Cancel", "Close", "No" }) {
				if (u.shows (Look::text (l).is<Gtk::Button> ())) {
					label = l;
					return true;
				}
			}
			return false;
		}, 5000);
		if (!shown) {
			return ::testing::AssertionFailure () << "a window without a title and without a button to close it";
		}
		if (!label) {
			return ::testing::AssertionSuccess ();
		}
		if (auto r = u.click (Look::text (label).is<Gtk::Button> ()); !r) {
			return r;
		}
		return u.wait_until ("the window without a title closed", [&] { return !untitled_up (); }, 10000);
	}
	auto gone = [&] (int ms) { return u.wait_until ("\"" + title + "\" closed", [&] { return !u.gui ([&] { return shown_program_windows ().count (title) > 0; }); }, ms); };
	if (way == Escape) {
		if (auto r = u.key ("Escape", title); !r) {
			return r;
		}
		if (gone (1500)) {
			return ::testing::AssertionSuccess ();
		}
	} else if (way == OwnButton) {
		for (char const* label : { "Cancel", "Close" }) {
			Look const button = Look::text (label).is<Gtk::Button> ().in (title);
			if (u.shows (button)) {
				if (auto r = u.click (button); !r) {
					return r;
				}
				return gone (10000);
			}
		}
	}
	if (!u.gui ([&] { return shown_program_windows ().count (title) > 0; })) {
		return ::testing::AssertionSuccess ();
	}
	return u.close_window (title);
}

/* Opens each entry (where it can be chosen) and closes what it opened, each
 * way in turn; fails at the first crash, a window that does not go, or a
 * window left on a session that is gone. */
void
open_and_close_each (User& u, std::vector<MenuEntry> const& entries, std::string const& session)
{
	for (MenuEntry const& e : entries) {
		for (Way way : { Escape, CloseBox, OwnButton }) {
			SCOPED_TRACE (joined_menu_path (e.path) + ", closed by " + way_name (way));
			bool const sensitive = u.gui ([&] {
				for (MenuEntry const& now : main_menu_entries ()) {
					if (now.action == e.action && now.path == e.path) {
						return now.sensitive;
					}
				}
				return false;
			});
			if (!sensitive) {
				break;
			}
			std::set<std::string> const before = u.gui ([] { return shown_program_windows (); });
			ASSERT_TRUE (u.menu (e.path));
			std::set<std::string> opened;
			bool const some = u.wait_until ("a window from " + joined_menu_path (e.path), [&] {
				opened.clear ();
				std::set<std::string> const now = u.gui ([] { return shown_program_windows (); });
				std::set_difference (now.begin (), now.end (), before.begin (), before.end (), std::inserter (opened, opened.end ()));
				return !opened.empty ();
			}, 5000);
			/* what a window opened in turn (a file chooser, a question) goes first */
			for (int round = 0; some && round < 4 && !opened.empty (); ++round) {
				/* (the untitled first: the messages over the others) */
				for (std::string const& t : opened) {
					ASSERT_TRUE (close_as (u, t, way));
				}
				std::set<std::string> const now = u.gui ([] { return shown_program_windows (); });
				opened.clear ();
				std::set_difference (now.begin (), now.end (), before.begin (), before.end (), std::inserter (opened, opened.end ()));
			}
			EXPECT_TRUE (opened.empty ()) << "still open: " << *opened.begin ();
			ASSERT_TRUE (u.program_running ());
			ASSERT_TRUE (title_starts_with (u, session));
			std::vector<std::string> const stale = u.gui ([] { return windows_on_another_session (); });
			ASSERT_TRUE (stale.empty ()) << "a window holds a session that is gone: " << stale.front ();
			if (!some) {
				/* it opened nothing to close (it acts at once where it can) */
				break;
			}
		}
	}
}

/* the sweep in a session, then in a new one the program went on to */
void
sweep (std::function<bool (MenuEntry const&)> const& chosen, std::string const& name)
{
	JourneyHome home (name);
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "first"));
		/* (the splash, a window without a title, off the screen first) */
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		ASSERT_TRUE (save_with_the_keys (u));
		std::vector<MenuEntry> entries;
		/* SWEEP_ONLY=<part of an action's name> narrows a run to those (to look at one window) */
		char const* only = getenv ("SWEEP_ONLY");
		for (MenuEntry const& e : u.gui ([] { return main_menu_entries (); })) {
			if (chosen (e) && (!only || e.action.find (only) != std::string::npos)) {
				entries.push_back (e);
			}
		}
		ASSERT_GT (entries.size (), only ? 0u : 5u) << "the menus were not read";
		open_and_close_each (u, entries, "first");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (switch_to_a_new_session (u, "second"));
		std::vector<std::string> const stale = u.gui ([] { return windows_on_another_session (); });
		ASSERT_TRUE (stale.empty ()) << "a window holds the first session after the switch: " << stale.front ();
		open_and_close_each (u, entries, "second");
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 170;
	EXPECT_TRUE (run_program (home, { "-N", "first" }, steps, o));
}

bool
starts_with (std::string const& s, char const* p)
{
	return s.compare (0, strlen (p), p) == 0;
}

/* (each journey a part of the list, so that each ends in time) */

bool
window_toggle (MenuEntry const& e, char from, char to)
{
	std::string const prefix = "<Actions>/Window/toggle-";
	if (!starts_with (e.action, prefix.c_str ()) || e.action.size () <= prefix.size ()) {
		return false;
	}
	char const first = e.action[prefix.size ()];
	return first >= from && first <= to;
}

bool
opens_a_dialog (MenuEntry const& e)
{
	/* entries that act at once (no window of their own to close), or leave
	 * the program, are not for this */
	static std::set<std::string> const acting { "<Actions>/Main/QuickSnapshotStay", "<Actions>/Main/QuickSnapshotSwitch", "<Actions>/Main/QuickExport",
		                                        "<Actions>/Main/CleanupUnusedRegions", "<Actions>/Main/PrintKeyBindings" };
	if (acting.count (e.action) || starts_with (e.action, "<Actions>/Window/")) {
		return false;
	}
	std::string const& last = e.path.back ();
	bool const ellipsis = last.size () > 3 && last.compare (last.size () - 3, 3, "...") == 0;
	return ellipsis || e.action == "<Actions>/Common/menu-show-preferences" || e.action == "<Actions>/Common/toggle-meterbridge" ||
	       e.action == "<Actions>/Common/NewMIDITracer";
}

} // namespace

TEST (Journeys, EveryWindowOfTheWindowListFromAToLClosesEveryWayInASessionAndAfterASwitch)
{
	sweep ([] (MenuEntry const& e) { return window_toggle (e, 'a', 'l'); }, "close-windows-a");
}

TEST (Journeys, EveryWindowOfTheWindowListFromMToZClosesEveryWayInASessionAndAfterASwitch)
{
	sweep ([] (MenuEntry const& e) { return window_toggle (e, 'm', 'z'); }, "close-windows-m");
}

TEST (Journeys, EveryDialogOfTheSessionMenuClosesEveryWayInASessionAndAfterASwitch)
{
	sweep ([] (MenuEntry const& e) { return opens_a_dialog (e) && e.path.front () == "Session"; }, "close-session-dialogs");
}

TEST (Journeys, EveryDialogOfTheOtherMenusClosesEveryWayInASessionAndAfterASwitch)
{
	sweep ([] (MenuEntry const& e) { return opens_a_dialog (e) && e.path.front () != "Session"; }, "close-dialogs");
}
