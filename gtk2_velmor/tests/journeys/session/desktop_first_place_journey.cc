/* Where each window and dialog of the menus first opens, as a user opens
 * it from the menu with the pointer (these journeys run under a window
 * manager too, as "<journey>.Openbox"): each the first time in a run, whole
 * within the work area of its monitor, and not pushed into the screen's top
 * left corner (where a window manager puts a window that asks for no place
 * of its own). The windows' list of the Window menu is one journey, the
 * dialogs of the Session menu another, those of the other menus a third. */

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/menubar.h>
#include <gtkmm/window.h>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "windows/work_area.h"

using namespace journey;

namespace {

/* GUI thread: where the frame of each shown window of the program lies, and
 * its monitor's work area, by title */
struct Placed {
	Area frame;
	Area work;
};

std::map<std::string, Placed>
shown_windows ()
{
	std::map<std::string, Placed> out;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		/* (not the tooltips and menus: a tooltip shows where the pointer
		 * rests once a window opened under it) */
		if (w->get_mapped () && w->get_window () && w->get_window ()->is_viewable () && w->get_window_type () != Gtk::WINDOW_POPUP) {
			Gdk::Rectangle r;
			w->get_window ()->get_frame_extents (r);
			Gdk::Rectangle const a = WorkArea::of (*w);
			out[w->get_title ()] = Placed { Area { r.get_x (), r.get_y (), r.get_width (), r.get_height () },
				                            Area { a.get_x (), a.get_y (), a.get_width (), a.get_height () } };
		}
	}
	return out;
}

std::string
text (Area const& a)
{
	return std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width) + "x" + std::to_string (a.height);
}

/* whole within the work area, and not at the screen's corner */
bool
well_placed (Placed const& p)
{
	Area const& f = p.frame;
	Area const& a = p.work;
	bool const inside = f.x >= a.x && f.y >= a.y && f.x + f.width <= a.x + a.width && f.y + f.height <= a.y + a.height;
	return inside && !(f.x == 0 && f.y == 0);
}

/* closes a window the placement sweep opened: its own Cancel or Close, else
 * its frame's close box */
::testing::AssertionResult
close_it (User& u, std::string const& title)
{
	for (char const* label : { "Cancel", "Close", "OK", "No" }) {
		Look const button = title.empty () ? Look::text (label).is<Gtk::Button> () : Look::text (label).is<Gtk::Button> ().in (title);
		if (u.shows (button)) {
			return u.click (button);
		}
	}
	if (title.empty ()) {
		return ::testing::AssertionFailure () << "a window without a title and without a button to close it";
	}
	return u.close_window (title);
}

bool
starts_with (std::string const& s, char const* p)
{
	return s.compare (0, strlen (p), p) == 0;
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


/* Opens each chosen entry once, from the menus, and looks at where each
 * window it opened first came up (once it stood still), then closes it. */
void
first_places (std::function<bool (MenuEntry const&)> const& chosen, std::string const& name)
{
	JourneyHome home (name);
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "first"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (add_audio_tracks (u, 1));
		std::vector<MenuEntry> entries;
		for (MenuEntry const& e : u.gui ([] { return main_menu_entries (); })) {
			if (chosen (e) && e.sensitive) {
				entries.push_back (e);
			}
		}
		ASSERT_GT (entries.size (), 3u) << "the menus were not read";
		std::vector<std::string> misplaced;
		size_t looked_at = 0;
		for (MenuEntry const& e : entries) {
			SCOPED_TRACE (joined_menu_path (e.path));
			std::map<std::string, Placed> const before = u.gui ([] { return shown_windows (); });
			ASSERT_TRUE (u.menu (e.path));
			std::map<std::string, Placed> opened;
			auto newly = [&] () {
				opened.clear ();
				for (auto const& w : u.gui ([] { return shown_windows (); })) {
					if (!before.count (w.first)) {
						opened.insert (w);
					}
				}
				return !opened.empty ();
			};
			if (!u.wait_until ("a window from " + joined_menu_path (e.path), newly, 5000)) {
				/* it acts at once */
				continue;
			}
			/* where it stands once placed and framed: shown on the screen
			 * (under a window manager, once the manager has taken it: until
			 * then the toolkit calls it mapped while it still stands where
			 * it was made), and the same place twice */
			std::map<std::string, Placed> last;
			EXPECT_TRUE (u.wait_until ("the new windows standing still", [&] {
				newly ();
				bool const same = !last.empty () && std::all_of (opened.begin (), opened.end (), [&] (auto const& w) {
					auto const l = last.find (w.first);
					return l != last.end () && l->second.frame.x == w.second.frame.x && l->second.frame.y == w.second.frame.y &&
					       u.on_the_screen (w.first);
				});
				last = opened;
				return same;
			}, 3000));
			for (auto const& w : opened) {
				++looked_at;
				if (!well_placed (w.second)) {
					misplaced.push_back (joined_menu_path (e.path) + " opened \"" + w.first + "\" at " + text (w.second.frame) + " in the work area " + text (w.second.work));
				}
			}
			/* what a window opened in turn goes first */
			for (int round = 0; round < 4 && newly (); ++round) {
				for (auto const& w : opened) {
					ASSERT_TRUE (close_it (u, w.first)) << w.first;
				}
				EXPECT_TRUE (u.wait_until ("the windows closed", [&] { return !newly (); }, 5000));
			}
			ASSERT_TRUE (u.program_running ());
		}
		EXPECT_GT (looked_at, 3u);
		for (std::string const& m : misplaced) {
			ADD_FAILURE () << m;
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 170;
	EXPECT_TRUE (run_program (home, { "-N", "first" }, steps, o));
}

} // namespace

TEST (Journeys, DesktopEveryDialogOfTheSessionMenuFirstOpensWithinTheWorkArea)
{
	first_places ([] (MenuEntry const& e) { return opens_a_dialog (e) && e.path.front () == "Session"; }, "first-place-session");
}

TEST (Journeys, DesktopEveryDialogOfTheOtherMenusFirstOpensWithinTheWorkArea)
{
	first_places ([] (MenuEntry const& e) { return opens_a_dialog (e) && e.path.front () != "Session"; }, "first-place-dialogs");
}

TEST (Journeys, DesktopEveryWindowOfTheWindowListFirstOpensWithinTheWorkArea)
{
	first_places ([] (MenuEntry const& e) { return starts_with (e.action, "<Actions>/Window/toggle-"); }, "first-place-windows");
}

/* Session > Archive... chosen from the keyboard (F10, the arrows) with the
 * pointer left on the menu bar at the screen's top left: the dialog opens
 * over the main window, whole, not pushed into the corner. */
TEST (Journeys, DesktopTheArchiveDialogChosenFromTheKeyboardOpensOverTheMainWindow)
{
	JourneyHome home ("first-place-archive");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		Area const session_menu = u.area_of (Look::text ("Session").kind (GTK_TYPE_MENU_ITEM).in_main_window ());
		ASSERT_FALSE (session_menu.empty ());
		u.move_pointer (session_menu.centre ());
		/* "Archive..." is the Session menu's fourteenth entry */
		ASSERT_TRUE (u.key ("F10"));
		for (int i = 0; i < 14; ++i) {
			ASSERT_TRUE (u.key ("Down"));
		}
		ASSERT_TRUE (u.key ("Return"));
		std::string const title = "Zip/Archive Current Session";
		ASSERT_TRUE (u.wait_for_window (title));
		Placed at;
		Placed last;
		bool seen = false;
		ASSERT_TRUE (u.wait_until ("the dialog standing still", [&] {
			auto const shown = u.gui ([] { return shown_windows (); });
			auto const w = shown.find (title);
			if (w == shown.end ()) {
				return false;
			}
			at = w->second;
			bool const same = seen && last.frame.x == at.frame.x && last.frame.y == at.frame.y;
			last = at;
			seen = true;
			return same;
		}));
		EXPECT_TRUE (well_placed (at)) << text (at.frame) << " in the work area " << text (at.work);
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-archive-from-the-keyboard.png");
		ASSERT_TRUE (close_it (u, title));
		ASSERT_TRUE (u.wait_for_window_gone (title));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
