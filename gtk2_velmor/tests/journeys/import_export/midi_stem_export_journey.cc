/* The stems of a song with a MIDI track, as an engineer hands them on: a
 * two-second tone and a MIDI file of two one-beat notes (its last note-off
 * at 1 s, at 120 quarters a minute) imported through the import window;
 * Session > Export > "Stem export..." with the track's processing applied
 * and "Select all tracks". The MIDI track (no instrument) gives a MIDI file,
 * the audio track a WAV, both over the session's four beats: the MIDI file
 * is as long as the WAV (2 s), not over at its last note-off. */

#include <gtkmm/button.h>

#include "common_steps.h"
#include "journey.h"

#include "noktal/smf.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: the session has a MIDI track without an instrument and an audio track */
bool
a_midi_track_without_instrument_and_an_audio_track ()
{
	VELMOR::Session* s = program_session ();
	if (!s) {
		return false;
	}
	bool midi = false, audio = false;
	for (auto const& r : *s->get_routes ()) {
		if (std::dynamic_pointer_cast<VELMOR::MidiTrack> (r)) {
			midi = !r->the_instrument ();
		} else if (std::dynamic_pointer_cast<VELMOR::AudioTrack> (r)) {
			audio = true;
		}
	}
	return midi && audio;
}

} // namespace

TEST (Journeys, AMidiStemIsAsLongAsTheRangeAsItsAudioStemIs)
{
	JourneyHome home ("midi-stems");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 2.0, 440.0, 0.5, 0.25));
	ASSERT_TRUE (write_midi_notes (media + "/notes.mid", 2));
	std::string const export_dir = home.home () + "/midistems/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "midistems"));
		ASSERT_TRUE (import_files (u, "media", { "notes.mid", "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("a MIDI track (no instrument) and an audio track", [&] {
			return u.gui ([] { return a_midi_track_without_instrument_and_an_audio_track (); });
		}));

		ASSERT_TRUE (u.menu ({ "Session", "Export", "Stem export..." }));
		std::string const stems = "Stem Export";
		ASSERT_TRUE (u.wait_for_window (stems));
		/* as the tracks leave them: the MIDI track's MIDI */
		ASSERT_TRUE (stem_export_processing (u, true));
		ASSERT_TRUE (u.click (Look::text ("Selection Actions").in (stems)));
		ASSERT_TRUE (u.click (Look::text ("Select all tracks")));
		ASSERT_TRUE (u.click (Look::text ("File format").in (stems)));
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in (stems)));
		ASSERT_TRUE (u.wait_until ("the exported stems", [&] { return !wav_files_in (export_dir).empty () && !files_in (export_dir, ".mid").empty (); }, 60000));
		ASSERT_TRUE (u.wait_for_window_gone (stems, 60000));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "midistems" }, steps));

	std::vector<std::string> const wavs = wav_files_in (export_dir);
	std::vector<std::string> const mids = files_in (export_dir, ".mid");
	ASSERT_EQ (wavs.size (), 1u);
	ASSERT_EQ (mids.size (), 1u);
	SoundFile const audio = SoundFile::read (wavs.front ());
	ASSERT_TRUE (audio.ok) << wavs.front ();
	EXPECT_EQ (audio.frames, 2 * 48000) << "the audio stem is not the session's range";

	Noktal::SMF midi;
	ASSERT_EQ (midi.open (mids.front ()), 0) << midi.last_error ();
	/* the two notes, and the file's end where the audio stem's is */
	EXPECT_EQ (note_ons (mids.front ()).size (), 2u);
	EXPECT_NEAR (midi.seconds_at (midi.duration_pulses ()), (double) audio.frames / 48000, 0.001)
	        << "the MIDI stem ends at " << midi.seconds_at (midi.duration_pulses ()) << " s";
}
