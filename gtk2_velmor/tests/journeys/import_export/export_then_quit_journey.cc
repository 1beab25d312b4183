/* An export of a session just saved leaves it saved: a tone imported, a
 * plug-in on its track, saved; Session > Export > "Export to Audio
 * File(s)..." with the dialog as it comes, Export, and the title has no
 * mark of changes; saved again, Quit ends the program without asking about
 * an unsaved session. */

#include <gtkmm/button.h>

#include "journey.h"

using namespace journey;

TEST (Journeys, AnExportOfASavedSessionLeavesItSavedAndQuitAsksNothing)
{
	JourneyHome home ("export-quit");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.25));
	std::string const export_dir = home.home () + "/song/export";
	std::string const dialog = "Export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		/* a plug-in on the track */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		std::string const track = "tone";
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", "QAV EQ (Stereo)"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.wait_until ("the title without a mark of changes", [&] { return u.main_window_title ().find ("song") == 0; }, 10000))
		        << u.main_window_title ();

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in (dialog)));
		EXPECT_EQ (0u, u.main_window_title ().find ("song")) << "opening the dialog changed the session: " << u.main_window_title ();
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
		EXPECT_EQ (0u, u.main_window_title ().find ("song")) << "the export changed the session: " << u.main_window_title ();
		ASSERT_TRUE (save_with_the_keys (u));

		/* Quit: no question about saving */
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
