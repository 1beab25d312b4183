/* Stems as an engineer hands them on: a WAV imported through the editor's
 * import dialog, its track muted from the track header, then Session >
 * Export > "Stem export..." with "Apply track/bus processing" left off.
 * The stem is the track's playlist itself (the tone, at its level, whatever
 * the track's mute says), where the mix of the session is silent. */

#include <glib/gstdio.h>
#include <gtkmm/button.h>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

bool
track_muted ()
{
	VELMOR::Session* s = program_session ();
	if (!s) {
		return false;
	}
	for (auto const& r : *s->get_routes ()) {
		if (std::dynamic_pointer_cast<VELMOR::AudioTrack> (r) && r->mute_control ()->muted ()) {
			return true;
		}
	}
	return false;
}

} // namespace

TEST (Journeys, AnUnprocessedStemOfAMutedTrackCarriesItsPlaylist)
{
	JourneyHome home ("stems");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	/* three seconds of 440 Hz, louder on the left */
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 3.0, 440.0, 0.5, 0.25));
	std::string const export_dir = home.home () + "/stems/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "stems"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		Look const header = Look::named ("AudioTrackControlsBase*").in_main_window ();
		ASSERT_TRUE (u.wait_for (header));

		/* muted from its header: the session's mix is silent now */
		ASSERT_TRUE (u.click (Look::named ("mute button").within (header)));
		ASSERT_TRUE (u.wait_until ("the track muted", [&] { return u.gui ([] { return track_muted (); }); }));
		/* selected, so that the stem export starts with it checked */
		ASSERT_TRUE (u.click_at (header, 0.9, 0.8));

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Stem export..." }));
		std::string const stems = "Stem Export";
		ASSERT_TRUE (u.wait_for_window (stems));
		/* the stem without the track's processing */
		ASSERT_TRUE (u.click (Look::text ("Channels").in (stems)));
		Look const processing = Look::text ("Apply track/bus processing").in (stems);
		ASSERT_TRUE (u.wait_for (processing));
		if (u.gui ([&] { return checked (processing); })) {
			ASSERT_TRUE (u.click (processing));
		}
		ASSERT_TRUE (u.wait_until ("processing off", [&] { return u.gui ([&] { return !checked (processing); }); }));
		/* (the channel page's list has a column headed "Export" too) */
		ASSERT_TRUE (u.click (Look::text ("File format").in (stems)));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (stems)));
		ASSERT_TRUE (u.wait_until ("the exported stem", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_for_window_gone (stems, 60000));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "stems" }, steps));

	std::vector<std::string> const out = wav_files_in (export_dir);
	ASSERT_EQ (out.size (), 1u);
	EXPECT_NE (out.front ().find ("tone"), std::string::npos) << out.front () << ": the stem is named after its track";
	SoundFile const f = SoundFile::read (out.front ());
	ASSERT_TRUE (f.ok) << out.front ();
	ASSERT_EQ (f.channels, 2);
	/* the playlist at its own level, not the muted track's silence */
	EXPECT_NEAR (f.peak[0], 0.5, 0.01);
	EXPECT_NEAR (f.peak[1], 0.25, 0.01);
}
