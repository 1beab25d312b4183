/* Recorded files named as Session > Properties > Filenames asks: with
 * "Prefix Track number" and "Prefix Take Name" on and the take name "Vox",
 * the second of two tracks records its takes into "Vox_2-Audio 2-1L.wav" and
 * "...R.wav", the next take into "Vox_2-Audio 2-2L.wav" and "...R.wav", and
 * the saved session names those files. */

#include <algorithm>

#include "../../common/test_support.h"
#include "journey.h"

#include <gtkmm/treeview.h>

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {

/* the base names of the .wav files in a folder, in name order */
std::vector<std::string>
wav_names (std::string const& dir)
{
	std::vector<std::string> out;
	for (std::string const& f : files_in (dir, ".wav")) {
		out.push_back (f.substr (f.rfind ('/') + 1));
	}
	std::sort (out.begin (), out.end ());
	return out;
}

} // namespace

TEST (Journeys, RecordedFilesTakeTheTrackNumberAndTakeName)
{
	JourneyHome home ("takenames");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string sound_dir = home.home () + "/names/interchange/names/audiofiles";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "names"));

		/* the file naming of the session's properties */
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Session Properties"), "Filenames"));
		ASSERT_TRUE (u.click (Look::text ("Prefix Track number").is<Gtk::CheckButton> ().in ("Session Properties")));
		ASSERT_TRUE (u.click (Look::text ("Prefix Take Name").is<Gtk::CheckButton> ().in ("Session Properties")));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Session Properties"), "Vox"));
		ASSERT_TRUE (u.key ("Return", "Session Properties"));
		ASSERT_TRUE (u.wait_until ("the options set", [&] {
			return u.gui ([] {
				VELMOR::Session* s = program_session ();
				return s->config.get_track_name_number () && s->config.get_track_name_take () && s->config.get_take_name () == "Vox";
			});
		}));
		/* the menu entry shows and hides the window */
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_until ("the properties closed", [&] { return !u.window_shown ("Session Properties"); }));

		/* two tracks; the second armed with its header's button, a tone
		 * played into the sound card */
		ASSERT_TRUE (add_audio_tracks (u, 2));
		Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
		ASSERT_TRUE (u.wait_for (header.nth (1)));
		u.play_into_input (0, 440, 0.5f);
		u.play_into_input (1, 440, 0.25f);
		/* the second header's own button (the editor's mixer strip has one too) */
		ASSERT_TRUE (u.click (Look::named ("record enable button").within (header).nth (1)));
		ASSERT_TRUE (u.wait_until ("the second track armed", [&] { return u.gui ([] { return armed_tracks (); }) == std::vector<std::string> { "Audio 2" }; }, 5000));

		/* two takes, each saved */
		ASSERT_TRUE (record_and_save (u, 1.0, sound_dir));
		EXPECT_EQ (wav_names (sound_dir), (std::vector<std::string> { "Vox_2-Audio 2-1L.wav", "Vox_2-Audio 2-1R.wav" }));
		ASSERT_TRUE (u.wait_until ("the first take ended", [&] { return u.gui ([] { return !program_session ()->actively_recording (); }); }, 5000));
		ASSERT_TRUE (record_and_save (u, 1.0, sound_dir));
		ASSERT_TRUE (u.wait_until ("the second take's files", [&] { return wav_names (sound_dir).size () == 4; }, 10000));
		EXPECT_EQ (wav_names (sound_dir), (std::vector<std::string> { "Vox_2-Audio 2-1L.wav", "Vox_2-Audio 2-1R.wav", "Vox_2-Audio 2-2L.wav", "Vox_2-Audio 2-2R.wav" }));
		ASSERT_TRUE (save_with_the_keys (u));

		/* the saved session's sources are those files, its regions named after them */
		const std::string state = test_support::read_file (home.home () + "/names/names.praxel");
		for (const char* f : { "Vox_2-Audio 2-1L.wav", "Vox_2-Audio 2-1R.wav", "Vox_2-Audio 2-2L.wav", "Vox_2-Audio 2-2R.wav" }) {
			EXPECT_NE (state.find (std::string ("\"") + f + "\""), std::string::npos) << "the saved session does not name " << f;
		}
		EXPECT_NE (state.find ("name=\"Vox_2-Audio 2-1"), std::string::npos) << "no region of the first take";
		EXPECT_EQ (state.find ("\"Audio 2-1"), std::string::npos) << "a file or region named without the prefixes";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "names" }, steps));
}
