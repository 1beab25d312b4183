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
		ASSERT_TRUE (title_starts_with (u, "song"));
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
