/* A sound file auditioned before it is imported, as a user does it: Ctrl+I,
 * the file picked, the preview's play button: the tone comes out of the
 * sound card and the seek slider follows it; a middle click three quarters
 * along the slider takes the audition there. Imported and saved, the
 * session holds the file's region on a new track. A picture of the window
 * while it auditions is kept in build/tests/journey-screens/. */

#include <glib/gstdio.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/scale.h>
#include <gtkmm/treeview.h>

#include "velmor/media/auditioner.h"
#include "velmor/session/session.h"

#include "import/sound_file_box.h"
#include "import/sound_file_omega.h"

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the import window's seek slider, or null */
Gtk::HScale*
seek_slider ()
{
	SoundFileOmega* w = import_window ();
	return w ? &w->preview.seek_slider () : nullptr;
}

} // namespace

TEST (Journeys, ImportWindowAuditionsAndSeeksAFileThenImportsIt)
{
	JourneyHome home ("audition");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/long tone.wav", 20.0, 440, 0.5, 0.5));
	std::string const screens = PRAXEL_BUILD_DIR "/tests/journey-screens";
	g_mkdir_with_parents (screens.c_str (), 0755);

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "listen"));
		std::string const dialog = "Add Existing Media";
		ASSERT_TRUE (pick_in_the_import_window (u, "long tone.wav"));
		ASSERT_TRUE (u.wait_until ("the preview shows the file", [&] {
			return u.gui ([&] { return import_window () && import_window ()->preview.path () == media + "/long tone.wav"; });
		}));

		/* play: heard, and the slider follows */
		Look const box = Look::named ("SoundFileBox");
		Look const slider = Look::of<Gtk::HScale> ().within (box).in (dialog);
		EXPECT_TRUE (u.gui ([] { return seek_slider () && !seek_slider ()->get_sensitive (); })) << "idle, the slider rests";
		u.playback_peak (0);
		ASSERT_TRUE (u.click (Look::of<Gtk::Button> ().within (box).in (dialog)));
		ASSERT_TRUE (u.wait_until ("the tone heard", [&] { return u.playback_peak (0) > 0.45f; }, 10000));
		ASSERT_TRUE (u.wait_until ("the slider following", [&] {
			return u.gui ([] { return seek_slider ()->get_sensitive () && seek_slider ()->get_value () > 0; });
		}, 10000));
		EXPECT_LT (u.gui ([] { return seek_slider ()->get_value (); }), 500);
		EXPECT_TRUE (u.save_screen (screens + "/import-window-audition.png"));

		/* a middle click puts the slider where it lands; the audition goes on from there */
		ASSERT_TRUE (u.click_at (slider, 0.75, 0.5, 2));
		ASSERT_TRUE (u.wait_until ("the audition three quarters in", [&] {
			return u.gui ([] {
				Gtk::HScale* s = seek_slider ();
				return s->get_sensitive () && s->get_value () > 650 && s->get_value () < 900;
			});
		}, 10000));
		EXPECT_TRUE (u.gui ([] { return program_session ()->is_auditioning (); }));

		/* imported as a new track, then saved */
		ASSERT_TRUE (u.click (Look::text ("Import").is<Gtk::Button> ().in (dialog)));
		ASSERT_TRUE (u.wait_until ("the import done", [&] {
			return u.gui ([] { return import_window () && !import_window ()->importing () && import_window ()->status () == Gtk::RESPONSE_OK; });
		}, 30000));
		ASSERT_TRUE (u.key ("Escape", dialog));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.wait_until ("the audition stopped", [&] { return u.gui ([] { return !program_session ()->is_auditioning (); }); }, 10000));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "listen" }, steps));

	/* the saved session: a track whose playlist holds the file's region */
	std::string const saved = test_support::read_file (home.home () + "/listen/listen.praxel");
	ASSERT_FALSE (saved.empty ());
	EXPECT_NE (saved.find ("<Route"), std::string::npos);
	size_t const region = saved.find ("<Region ");
	ASSERT_NE (region, std::string::npos) << "no region saved";
	EXPECT_NE (saved.find ("name=\"long tone", region), std::string::npos);
	std::vector<std::string> const copies = wav_files_in (home.home () + "/listen/interchange/listen/audiofiles");
	EXPECT_EQ (copies.size (), 2u) << "the file's two channels copied into the session";
}
