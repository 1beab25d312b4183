/* An export of a session just saved leaves it saved, whichever way it is
 * made: a tone imported, a plug-in on its track, saved; then Session >
 * Export > "Export to Audio File(s)...", "Quick Audio Export..." or "Stem
 * export...", each with its window as it comes, Export; the title has no
 * mark of changes, and Quit straight after ends the program without asking
 * about an unsaved session. */

#include <functional>

#include <gtkmm/button.h>

#include "journey.h"

using namespace journey;

namespace {

using Step = std::function<void (User&)>;

/* The session "song" with a tone on a track that has a plug-in, `prepare`
 * done, saved; exported by `export_it` (which waits for its file in
 * `export_dir`), then quit at once. */
void
export_a_saved_session_and_quit (std::string const& name, Step const& prepare, std::function<void (User&, std::string const& export_dir)> const& export_it)
{
	JourneyHome home (name);
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.25));
	std::string const export_dir = home.home () + "/song/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		/* a plug-in on the track */
		ASSERT_TRUE (u.click (Look::action ("Common/show-mixer").in_main_window ()));
		std::string const track = "tone";
		ASSERT_TRUE (u.wait_until ("the track's strip", [&] { return !u.gui ([&] { return processor_list_of (track); }).empty (); }));
		u.click_point (u.gui ([&] { return processor_list_of (track); }).at (0.5, 0.95), 1, 2);
		ASSERT_TRUE (insert_from_plugin_selector (u, "QAV EQ", "QAV EQ (Stereo)"));
		prepare (u);
		if (::testing::Test::HasFatalFailure ()) {
			return;
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.wait_until ("the title without a mark of changes", [&] { return u.main_window_title ().find ("song") == 0; }, 10000))
		        << u.main_window_title ();

		export_it (u, export_dir);
		if (::testing::Test::HasFatalFailure ()) {
			return;
		}
		EXPECT_EQ (0u, u.main_window_title ().find ("song")) << "the export changed the session: " << u.main_window_title ();

		/* Quit at once: no question about saving */
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}

} // namespace

TEST (Journeys, AnExportOfASavedSessionLeavesItSavedAndQuitAsksNothing)
{
	export_a_saved_session_and_quit ("export-quit", [] (User&) {}, [] (User& u, std::string const& export_dir) {
		std::string const dialog = "Export";
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export to Audio File(s)..." }));
		ASSERT_TRUE (u.wait_for (Look::text ("Analyze Exported Audio").in (dialog)));
		EXPECT_EQ (0u, u.main_window_title ().find ("song")) << "opening the dialog changed the session: " << u.main_window_title ();
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_until ("the export dialog closed", [&] { return !u.shows (Look::text ("Analyze Exported Audio")); }, 60000));
	});
}

TEST (Journeys, AQuickExportOfASavedSessionLeavesItSavedAndQuitAsksNothing)
{
	export_a_saved_session_and_quit ("quick-export-quit", [] (User&) {}, [] (User& u, std::string const& export_dir) {
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Quick Audio Export..." }));
		ASSERT_TRUE (u.wait_for_window ("Quick Audio Export"));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Quick Audio Export")));
		ASSERT_TRUE (u.wait_for_window_gone ("Quick Audio Export", 60000));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
	});
}

TEST (Journeys, AStemExportOfASavedSessionLeavesItSavedAndQuitAsksNothing)
{
	/* the track selected in the editor, so that the stem export starts with it checked */
	const Step select_the_track = [] (User& u) {
		ASSERT_TRUE (u.click (Look::action ("Common/show-editor").in_main_window ()));
		Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
		ASSERT_TRUE (u.wait_for (header));
		ASSERT_TRUE (u.click_at (header, 0.9, 0.8));
	};
	export_a_saved_session_and_quit ("stem-export-quit", select_the_track, [] (User& u, std::string const& export_dir) {
		std::string const stems = "Stem Export";
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Stem export..." }));
		ASSERT_TRUE (u.wait_for_window (stems));
		/* the Channels page as it comes (the track's own output) */
		ASSERT_TRUE (u.click (Look::text ("Channels").in (stems)));
		ASSERT_TRUE (u.wait_for (Look::text ("Apply track/bus processing").in (stems)));
		/* (the channel page's list has a column headed "Export" too) */
		ASSERT_TRUE (u.click (Look::text ("File format").in (stems)));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (stems)));
		ASSERT_TRUE (u.wait_until ("the exported stem", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_for_window_gone (stems, 60000));
	});
}
