/* Strip templates as a user makes and uses them: a track renamed "Lead
 * Vox", Mixer > Save Mixer Strips... under the name "Band" (kept with the
 * session), then Mixer > Import Mixer Strips...: the "Local Strip
 * Templates" page lists "Band", choosing it makes Forward sensitive, which
 * shows the pairs, "Import all as new tracks" and OK bring the strips in
 * again: after Ctrl+S the saved session holds the track twice. The import
 * dialog stays wholly on the screen on both of its pages. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* the routes of a saved session whose name starts with `prefix` */
int
routes_named (std::string const& saved, std::string const& prefix)
{
	int n = 0;
	for (size_t at = saved.find ("<Route "); at != std::string::npos; at = saved.find ("<Route ", at + 1)) {
		size_t const end = saved.find ('>', at);
		std::string const head = saved.substr (at, end - at);
		if (head.find ("name=\"" + prefix) != std::string::npos) {
			++n;
		}
	}
	return n;
}

} // namespace

TEST (Journeys, AStripTemplateSavedFromTheMixerMenuIsImportedAsNewTracks)
{
	JourneyHome home ("strips");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const session_file = home.home () + "/song/song.praxel";
	std::string const shots = std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens";
	g_mkdir_with_parents (shots.c_str (), 0755);
	std::string const save = "Export Track/Bus State";
	std::string const import = "Import Track/Bus State";
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.double_click (track_row_name (track)));
		Look const name_editor = Look::of<Gtk::Entry> ().within (Look::named ("TrackNameEditor"));
		ASSERT_TRUE (u.wait_for (name_editor));
		ASSERT_TRUE (u.type_into (name_editor, "Lead Vox\n"));
		ASSERT_TRUE (u.wait_for (track_row_name ("Lead Vox")));

		/* saved as "Band" */
		ASSERT_TRUE (u.menu ({ "Mixer", "Save Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (save));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in (save), "Band"));
		ASSERT_TRUE (u.click (Look::text ("OK").in (save)));
		ASSERT_TRUE (u.wait_for_window_gone (save));
		std::string const folder = u.gui ([] { return Glib::build_filename (program_session ()->path (), VELMOR::routestates_dir_name, "Band"); });
		EXPECT_TRUE (Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) << folder;

		/* brought in again as new tracks */
		ASSERT_TRUE (u.menu ({ "Mixer", "Import Mixer Strips..." }));
		ASSERT_TRUE (u.wait_for_window (import));
		std::string frame;
		EXPECT_TRUE (u.gui ([&] { return wholly_on_screen (import, frame); })) << frame;
		ASSERT_TRUE (u.click (Look::text ("Local Strip Templates").in (import)));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in (import), "Band"));
		/* Forward waits until the source's strips are counted */
		ASSERT_TRUE (u.wait_for (Look::text ("Forward").in (import)));
		u.save_screen (shots + "/strip-import-source.png");
		ASSERT_TRUE (u.click (Look::text ("Forward").in (import)));
		ASSERT_TRUE (u.wait_for (Look::text ("Actions").in (import)));
		ASSERT_TRUE (u.click (Look::text ("Actions").in (import)));
		ASSERT_TRUE (u.popup_entry ({ "Import all as new tracks" }));
		EXPECT_TRUE (u.gui ([&] { return wholly_on_screen (import, frame); })) << "the pairs: " << frame;
		u.save_screen (shots + "/strip-import-mapping.png");
		ASSERT_TRUE (u.click (Look::text ("OK").in (import)));
		ASSERT_TRUE (u.wait_for_window_gone (import, 20000));
		ASSERT_TRUE (u.wait_until ("two tracks", [&] { return u.gui ([] { return (int) program_session ()->get_tracks ()->size (); }) == 2; }));

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
	std::string const saved = test_support::read_file (session_file);
	EXPECT_EQ (routes_named (saved, "Lead Vox"), 2) << "the track and its copy from the template";
}
