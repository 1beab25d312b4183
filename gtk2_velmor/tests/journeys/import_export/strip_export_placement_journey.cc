/* Mixer > Save Mixer Strips..., chosen with the pointer on the menu bar,
 * opens its dialog wholly on the screen, clear of the top edge where a
 * window manager puts its title bar, and a track's strip is saved from there. */

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "velmor/session/directory_names.h"

#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the frame of the shown window titled `title` as
 * "x,y WxH on WxH", and whether it lies wholly on the screen, clear of its
 * top edge */
bool
wholly_on_screen (std::string const& title, std::string& frame)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == title && w->get_window ()) {
			Gdk::Rectangle r;
			w->get_window ()->get_frame_extents (r);
			Glib::RefPtr<Gdk::Screen> const s = w->get_screen ();
			frame = std::to_string (r.get_x ()) + "," + std::to_string (r.get_y ()) + " " + std::to_string (r.get_width ()) + "x" +
			        std::to_string (r.get_height ()) + " on " + std::to_string (s->get_width ()) + "x" + std::to_string (s->get_height ());
			return r.get_x () >= 0 && r.get_y () > 0 && r.get_x () + r.get_width () <= s->get_width () && r.get_y () + r.get_height () <= s->get_height ();
		}
	}
	frame = "no window \"" + title + "\"";
	return false;
}

} // namespace

TEST (Journeys, TheStripExportDialogOpensWhollyOnTheScreen)
{
	JourneyHome home ("stripexport");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string const save = "Export Track/Bus State";
	std::string frame, track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the session", [&] { return u.main_window_title ().find ("song") == 0; }));
		ASSERT_TRUE (add_audio_track (u, track));
		/* the menu bar is where the pointer is when the entry is chosen */
		ASSERT_TRUE (u.menu ({ "Mixer", "Save Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (save));
		EXPECT_TRUE (u.wait_until ("the dialog wholly on the screen", [&] { return u.gui ([&] { return wholly_on_screen (save, frame); }); })) << frame;
		u.save_screen (shots + "/strip-export-dialog.png");
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (save), "Placed"));
		ASSERT_TRUE (u.click (Look::text ("OK").in (save)));
		ASSERT_TRUE (u.wait_for_window_gone (save));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
	EXPECT_TRUE (Glib::file_test (home.home () + "/song/" + VELMOR::routestates_dir_name + "/Placed", Glib::FILE_TEST_IS_DIR)) << "the strips were not saved";
}
