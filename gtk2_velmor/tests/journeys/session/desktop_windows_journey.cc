/* Windows as a user on a desktop meets them (these journeys run under a
 * window manager too, as "<journey>.Openbox"): the export dialog, made anew
 * at each opening, opens where it was left the time before, wherever the
 * pointer is; the Locations window opens wide enough for a range's row,
 * clocks and all; Window > Big Clock opens a big clock, its digits whole, on
 * the screen; the main window stays within the screen however tall the
 * mixer's strips ask to be; dialogs opened at the pointer in the screen's
 * corner, and Save As's folder chooser, lie whole on the screen. */

#include <vector>

#include <gtkmm/filechooserbutton.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "common_steps.h"
#include "journey.h"

#include "app/ui/velmor_ui.h"
#include "config/audio_clock.h"
#include "config/ui_config.h"
#include "config/work_area.h"
#include "mixer/window/mixer_strip.h"
#include "editing/locations/location_ui_window.h"
#include "transport/big_clock_window.h"

#include "../../common/test_support.h"

using namespace journey;

namespace {

/* GUI thread: where the frame of the shown window of that title is */
Area
frame_of (std::string const& title)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_mapped () && w->get_title () == title && w->get_window ()) {
			Gdk::Rectangle r;
			w->get_window ()->get_frame_extents (r);
			return Area { r.get_x (), r.get_y (), r.get_width (), r.get_height () };
		}
	}
	return Area ();
}

std::string
text (Area const& a)
{
	return std::to_string (a.x) + "," + std::to_string (a.y) + " " + std::to_string (a.width) + "x" + std::to_string (a.height);
}

/* GUI thread: where the last row of a shown drop-down list is */
Area
last_popup_row ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		Gtk::Menu* m = w->get_visible () ? dynamic_cast<Gtk::Menu*> (w->get_child ()) : nullptr;
		std::vector<Gtk::Widget*> rows;
		if (m) {
			rows = m->get_children ();
		}
		if (!rows.empty () && rows.back ()->get_mapped ()) {
			return on_screen (GTK_WIDGET (rows.back ()->gobj ()));
		}
	}
	return Area ();
}

/* GUI thread: the shown Locations window */
LocationUIWindow*
locations_window ()
{
	return test_support::find_toplevel<LocationUIWindow> ([] (LocationUIWindow* w) { return w->get_mapped (); });
}

} // namespace

TEST (Journeys, DesktopTheExportDialogOpensWhereItWasLeft)
{
	JourneyHome home ("desktop-export");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		std::string const dialog = "Export";
		Point const pointers[] = { { 400, 300 }, { 1400, 850 }, { 1200, 200 } };
		Area first;
		for (int time = 0; time < 3; ++time) {
			SCOPED_TRACE ("opened " + std::to_string (time + 1) + " times");
			u.move_pointer (pointers[time]);
			ASSERT_TRUE (u.key ("<Control><Shift>e"));
			ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio")));
			ASSERT_TRUE (u.wait_for_window (dialog));
			Area const at = u.gui ([&] { return frame_of (dialog); });
			ASSERT_FALSE (at.empty ());
			if (time == 0) {
				first = at;
			} else {
				EXPECT_EQ (first.x, at.x) << "first at " << text (first) << ", now at " << text (at);
				EXPECT_EQ (first.y, at.y) << "first at " << text (first) << ", now at " << text (at);
			}
			std::string frame;
			EXPECT_TRUE (u.gui ([&] { return wholly_on_screen (dialog, frame); })) << frame;
			ASSERT_TRUE (u.click (Look::text ("Cancel").in (dialog)));
			ASSERT_TRUE (u.wait_for_gone (Look::text ("Analyze Exported Audio")));
		}
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

TEST (Journeys, DesktopTheLocationsWindowOpensWideEnoughForItsClocks)
{
	JourneyHome home ("desktop-locations");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.menu ({ "Window", "Locations" }));
		ASSERT_TRUE (u.wait_for_window ("Locations"));
		/* a range: its row has the start, end and length clocks */
		ASSERT_TRUE (u.click (Look::text ("New Range").in ("Locations")));
		ASSERT_TRUE (u.wait_until ("the range's row", [&] {
			return u.gui ([] { LocationUIWindow* w = locations_window (); return w && !w->location_list ().range_rows ().get_children ().empty (); });
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-locations.png");
		/* the row whole in its list: nothing of it scrolled out of sight */
		std::string why;
		bool const whole = u.gui ([&] {
			LocationUIWindow* w = locations_window ();
			std::vector<Gtk::Widget*> const rows = w->location_list ().range_rows ().get_children ();
			Gtk::Widget* row = rows.front ();
			Gtk::Adjustment* across = w->location_list ().range_scroller ().get_hadjustment ();
			why = "the row asks for " + std::to_string (row->size_request ().width) + " pixels and has " + std::to_string (row->get_allocation ().get_width ()) +
			      "; the list shows " + std::to_string ((int) across->get_page_size ()) + " of " + std::to_string ((int) across->get_upper ()) + "; the window is " +
			      text (frame_of ("Locations"));
			return row->get_allocation ().get_width () >= row->size_request ().width && across->get_page_size () >= across->get_upper ();
		});
		EXPECT_TRUE (whole) << why;
		std::string frame;
		EXPECT_TRUE (u.gui ([&] { return wholly_on_screen ("Locations", frame); })) << frame;
		ASSERT_TRUE (u.close_window ("Locations"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

TEST (Journeys, DesktopTheBigClockOpensBigAndWhole)
{
	JourneyHome home ("desktop-big-clock");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (u.menu ({ "Window", "Big Clock" }));
		ASSERT_TRUE (u.wait_for_window ("Big Clock"));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-big-clock.png");
		Area const at = u.gui ([] { return frame_of ("Big Clock"); });
		std::string frame;
		EXPECT_TRUE (u.gui ([&] { return wholly_on_screen ("Big Clock", frame); })) << frame;
		/* several times the transport bar's clock, its digits drawn over most of it */
		std::pair<int, int> const natural = u.gui ([] {
			BigClockWindow* w = test_support::find_toplevel<BigClockWindow> ([] (BigClockWindow* b) { return b->get_mapped (); });
			AudioClock* c = w ? dynamic_cast<AudioClock*> (w->get_child ()) : nullptr;
			return c ? std::make_pair (c->size_request ().width, c->size_request ().height) : std::make_pair (0, 0);
		});
		ASSERT_GT (natural.first, 0);
		EXPECT_GE (at.width, 3 * natural.first) << "the window is " << text (at);
		EXPECT_GE (at.height, 3 * natural.second) << "the window is " << text (at);
		Area const clock = u.gui ([] {
			BigClockWindow* w = test_support::find_toplevel<BigClockWindow> ([] (BigClockWindow* b) { return b->get_mapped (); });
			return w && w->get_child () ? on_screen (GTK_WIDGET (w->get_child ()->gobj ())) : Area ();
		});
		EXPECT_GT (u.drawn_fraction (clock), 0.05) << "no digits drawn in " << text (clock);
		ASSERT_TRUE (u.close_window ("Big Clock"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

TEST (Journeys, DesktopTheMainWindowStaysWithinTheScreen)
{
	JourneyHome home ("desktop-main-window");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (add_audio_tracks (u, 4));
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tracks' strips", [&] { return u.gui ([] { MixerStrip* s = mixer_strip_of ("Audio 4"); return s && s->get_mapped (); }); }));
		/* the mixer's bottom pane hidden, and strips larger than these fit
		 * (the user's strip scale, as the preferences set it) */
		ASSERT_TRUE (u.click (Look::text ("Btm").in_main_window ()));
		u.gui ([] { UIConfiguration::instance ().set_praxel_strip_scale (1.4); });
		auto within = [&] (std::string& frame) {
			return u.gui ([&] {
				Gtk::Window& w = VELMOR_UI::theVelmorUI->main_window_ref ();
				Gdk::Rectangle r;
				w.get_window ()->get_frame_extents (r);
				Gdk::Rectangle const a = WorkArea::of (w);
				frame = std::to_string (r.get_x ()) + "," + std::to_string (r.get_y ()) + " " + std::to_string (r.get_width ()) + "x" + std::to_string (r.get_height ()) +
				        " in a work area of " + std::to_string (a.get_width ()) + "x" + std::to_string (a.get_height ()) + "; its contents ask for " +
				        std::to_string (w.size_request ().height) + " pixels";
				return r.get_x () >= a.get_x () && r.get_y () >= a.get_y () && r.get_x () + r.get_width () <= a.get_x () + a.get_width () &&
				       r.get_y () + r.get_height () <= a.get_y () + a.get_height ();
			});
		};
		/* once the strips have grown */
		ASSERT_TRUE (u.wait_until ("the strips at their new scale", [&] {
			return u.gui ([] { MixerStrip* s = mixer_strip_of ("Audio 1"); return s && s->size_request ().width >= (int) (104 * 1.4) - 1; });
		}));
		std::string frame;
		EXPECT_TRUE (u.wait_until ("the main window within the screen", [&] { return within (frame); }, 5000)) << frame;
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-main-window.png");
		u.gui ([] { UIConfiguration::instance ().set_praxel_strip_scale (1.0); });
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

/* Dialogs opened with the pointer at the screen's bottom right corner, where
 * they open at the pointer the first time: Add Track/Bus/VCA from its keys,
 * Session Properties and Save As from the Session menu with the keyboard;
 * each lies whole on the screen, and so does the folder chooser ("Other...")
 * of Save As's parent folder. */
TEST (Journeys, DesktopDialogsOpenedAtTheScreensCornerOpenWhole)
{
	JourneyHome home ("desktop-corner");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (the_splash_gone (u));
		Point const corner { 1595, 995 };
		auto whole = [&] (std::string const& title) {
			std::string frame;
			::testing::AssertionResult r = u.wait_until ("\"" + title + "\" whole on the screen", [&] { return u.gui ([&] { return wholly_on_screen (title, frame); }); }, 5000);
			if (!r) {
				r << " (" << frame << ")";
			}
			return r;
		};
		struct Opening {
			char const* title;
			std::vector<std::string> keys;
		} const openings[] = {
			{ "Add Track/Bus/VCA", { "<Control><Shift>n" } },
			/* the Session menu from the keyboard: its last entries are
			 * "Properties", "About" and "Quit", its sixth "Save Session Copy As..." */
			{ "Session Properties", { "F10", "Up", "Up", "Up", "Return" } },
			{ "Save As", { "F10", "Down", "Down", "Down", "Down", "Down", "Down", "Return" } },
		};
		for (Opening const& o : openings) {
			SCOPED_TRACE (o.title);
			u.move_pointer (corner);
			for (std::string const& k : o.keys) {
				ASSERT_TRUE (u.key (k));
			}
			ASSERT_TRUE (u.wait_for_window (o.title));
			EXPECT_TRUE (whole (o.title));
			if (std::string (o.title) != "Save As") {
				ASSERT_TRUE (u.close_window (o.title));
			}
		}
		/* Save As's folder chooser, from "Other..." of its parent folder,
		 * the last row of the list the folder button drops down */
		Area const folder = u.area_of (Look::of<Gtk::FileChooserButton> ().in ("Save As"));
		ASSERT_FALSE (folder.empty ());
		u.click_point (folder.centre ());
		Area other;
		ASSERT_TRUE (u.wait_until ("\"Other...\" in the list dropped down", [&] {
			other = u.gui ([] { return last_popup_row (); });
			return !other.empty ();
		}));
		u.click_point (other.centre ());
		ASSERT_TRUE (u.wait_for_window ("Select a File"));
		EXPECT_TRUE (whole ("Select a File"));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/desktop-corner-folder-chooser.png");
		ASSERT_TRUE (u.close_window ("Select a File"));
		ASSERT_TRUE (u.close_window ("Save As"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
