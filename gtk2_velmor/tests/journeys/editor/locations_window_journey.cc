/* The Locations window as a user opens it in a session with a loop and a
 * punch range (as the range bar's "Add..." menu makes them): the pointer over
 * the right of the editor, Alt+L. The window comes up at the pointer while
 * its rows are still empty and grows as the loop and punch rows fill in;
 * grown to its full size, it lies whole on the screen. Opened again with the
 * pointer near the bottom right corner, it is whole there too. The clocks'
 * mode the user picks in the window comes back with the session. */

#include <algorithm>
#include <functional>

#include <gtkmm/window.h>

#include "temporal/timeline.h"

#include "config/audio_clock.h"
#include "editing/editor/editor.h"
#include "editing/locations/location_ui_window.h"

#include "../../common/test_support.h"

#include "journey.h"
#include "editor_steps.h"

using namespace journey;

namespace {

/* GUI thread: whether the shown "Locations" window has grown to what it
 * asks for, some hundreds of pixels wide, and lies whole on the screen;
 * `frame` says where it is */
bool
grown_and_whole (std::string& frame)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == "Locations" && w->get_window ()) {
			Gtk::Requisition const r = w->size_request ();
			Gtk::Allocation const a = w->get_allocation ();
			bool const whole = wholly_on_screen ("Locations", frame);
			frame += " asking " + std::to_string (r.width) + "x" + std::to_string (r.height);
			return r.width > 600 && a.get_width () >= r.width && w->get_window ()->get_width () >= r.width && whole;
		}
	}
	frame = "no Locations window";
	return false;
}

/* GUI thread: the mode the shown Locations window's clocks are in, and
 * whether every one of them shows it; -1 without the window */
int
locations_clock_mode (bool& all_alike)
{
	all_alike = false;
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		LocationUIWindow* lw = dynamic_cast<LocationUIWindow*> (w);
		if (!lw || !lw->get_visible ()) {
			continue;
		}
		const AudioClock::Mode m = lw->location_list ().clock_mode ();
		std::vector<AudioClock*> clocks;
		std::function<void (Gtk::Widget*)> find = [&] (Gtk::Widget* x) {
			if (AudioClock* c = dynamic_cast<AudioClock*> (x)) {
				clocks.push_back (c);
			}
			if (Gtk::Container* box = dynamic_cast<Gtk::Container*> (x)) {
				for (Gtk::Widget* child : box->get_children ()) {
					find (child);
				}
			}
		};
		find (lw);
		all_alike = !clocks.empty () && std::all_of (clocks.begin (), clocks.end (), [m] (AudioClock* c) { return c->mode () == m; });
		return (int) m;
	}
	return -1;
}

} // namespace

TEST (Journeys, TheLocationsWindowOpensWholeOnTheScreen)
{
	JourneyHome home ("locations-window");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		u.gui ([] {
			program_editor ()->set_loop_range (Temporal::timepos_t (48000), Temporal::timepos_t (480000), "set loop range");
			program_editor ()->set_punch_range (Temporal::timepos_t (96000), Temporal::timepos_t (240000), "set punch range");
		});
		for (Point const at : { Point { 1450, 450 }, Point { 1560, 930 } }) {
			SCOPED_TRACE ("pointer at " + std::to_string (at.x) + "," + std::to_string (at.y));
			u.move_pointer (at);
			ASSERT_TRUE (u.key ("<Alt>l"));
			ASSERT_TRUE (u.wait_for_window ("Locations"));
			std::string frame;
			EXPECT_TRUE (u.wait_until ("the Locations window grown and whole on the screen", [&] { return u.gui ([&] { return grown_and_whole (frame); }); }, 5000)) << frame;
			u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/locations-window.png");
			ASSERT_TRUE (u.key ("<Alt>l", "Locations"));
			ASSERT_TRUE (u.wait_for_window_gone ("Locations"));
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* Minutes and seconds picked from a clock's menu in the Locations window
 * put all its clocks into minutes and seconds; the window closed, saved
 * and opened again, the session brings the window up in that mode,
 * whatever the main clock shows. */
TEST (Journeys, TheLocationsWindowKeepsItsClockModeWithTheSession)
{
	JourneyHome home ("locations-mode");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const int minsec = (int) AudioClock::MinSec;

	Steps const picking = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		u.gui ([] { program_editor ()->set_loop_range (Temporal::timepos_t (48000), Temporal::timepos_t (480000), "set loop range"); });
		ASSERT_TRUE (u.key ("<Alt>l"));
		ASSERT_TRUE (u.wait_for_window ("Locations"));
		bool alike = false;
		ASSERT_TRUE (u.wait_until ("the Locations window's clocks", [&] { return u.gui ([&] { return locations_clock_mode (alike); }) >= 0 && alike; }));
		ASSERT_NE (minsec, u.gui ([&] { return locations_clock_mode (alike); })) << "the window starts in minutes and seconds";
		ASSERT_TRUE (u.click (Look::named ("locationstart clock").in ("Locations"), 3));
		ASSERT_TRUE (u.popup_entry ({ "Minutes:Seconds" }));
		EXPECT_TRUE (u.wait_until ("every clock of the window in minutes and seconds", [&] { return u.gui ([&] { return locations_clock_mode (alike); }) == minsec && alike; }, 5000));
		/* closed again: the next start does not bring it up by itself */
		ASSERT_TRUE (u.key ("<Alt>l", "Locations"));
		ASSERT_TRUE (u.wait_for_window_gone ("Locations"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, picking));
	const std::string instant = test_support::read_file (home.home () + "/song/instant.xml");
	EXPECT_NE (std::string::npos, instant.find ("<LocationUI clock-mode=\"MinSec\"")) << instant;

	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.key ("<Alt>l"));
		ASSERT_TRUE (u.wait_for_window ("Locations"));
		bool alike = false;
		EXPECT_TRUE (u.wait_until ("the reopened window's clocks in minutes and seconds", [&] { return u.gui ([&] { return locations_clock_mode (alike); }) == minsec && alike; }, 5000));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/locations-window-minsec.png");
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
}
