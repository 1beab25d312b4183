/* A MIDI user's step entry: on a MIDI track the header menu opens the
 * channel window, where playback is set to the chosen channels, none, then
 * channel 3, then forced onto it; the record button's menu starts step
 * entry, and the step-entry window's keys enter C, E and G and a rest.
 * Ctrl+S: the session file holds the track's forced channel and the MIDI
 * file of the step-entered region holds the notes at the steps. */

#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/spinbutton.h>

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* the record button's menu: step entry on the track, its window up */
void
start_step_entry (User& u, std::string const& track)
{
	ASSERT_TRUE (u.click (Look::named ("record enable button").in_main_window (), 3));
	ASSERT_TRUE (u.wait_for (Look::text ("Step Entry")));
	ASSERT_TRUE (u.popup_entry ({ "Step Entry" }));
	ASSERT_TRUE (u.wait_until ("the track step editing", [&] {
		return u.gui ([&] {
			VELMOR::Session* s = program_session ();
			std::shared_ptr<VELMOR::MidiTrack> t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (s->route_by_name (track));
			return t && t->step_editing ();
		});
	}));
	ASSERT_TRUE (u.wait_for_window ("Step Entry: " + track));
}

} // namespace

TEST (Journeys, MidiChannelsAndStepEntry)
{
	JourneyHome home ("midisteps");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* (a MIDI track, as the add-track dialog makes one) */
		ASSERT_TRUE (u.gui ([] { return make_midi_track ("Keys") != nullptr; }));

		/* the header's menu: the channel window */
		ASSERT_TRUE (u.click (Look::text ("Keys").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Channel Selector...")));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-row-menu.png");
		ASSERT_TRUE (u.popup_entry ({ "Channel Selector..." }));
		const std::string cw = "MIDI Channel Control";
		ASSERT_TRUE (u.wait_for_window (cw));
		ASSERT_TRUE (u.click (Look::text ("Play only selected channels").in (cw)));
		/* the playback section is the second: "None" and "3" there */
		ASSERT_TRUE (u.click (Look::text ("None").in (cw).nth (1)));
		ASSERT_TRUE (u.click (Look::text ("3").in (cw).nth (1)));
		ASSERT_TRUE (u.click (Look::text ("Use a single fixed channel for all playback").in (cw)));
		ASSERT_TRUE (u.wait_until ("playback forced onto channel 3", [&] {
			return u.gui ([&] {
				VELMOR::Session* s = program_session ();
				std::shared_ptr<VELMOR::MidiTrack> t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (s->route_by_name ("Keys"));
				return t && t->playback_channel_mode () == VELMOR::ForceChannel && t->playback_channel_mask () == 0x0004;
			});
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-channel-window.png");
		ASSERT_TRUE (u.key ("<Control>w", cw));
		ASSERT_TRUE (u.wait_for_window_gone (cw));

		/* the record button's menu: step entry */
		ASSERT_TRUE (u.click (Look::named ("record enable button").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Step Entry")));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-record-menu.png");
		ASSERT_TRUE (u.popup_entry ({ "Step Entry" }));
		ASSERT_TRUE (u.wait_until ("the track step editing", [&] {
			return u.gui ([&] {
				VELMOR::Session* s = program_session ();
				std::shared_ptr<VELMOR::MidiTrack> t = std::dynamic_pointer_cast<VELMOR::MidiTrack> (s->route_by_name ("Keys"));
				return t && t->step_editing ();
			});
		}));
		const std::string se = "Step Entry: Keys";
		ASSERT_TRUE (u.wait_for_window (se));
		ASSERT_TRUE (u.key ("<Control>c", se));
		ASSERT_TRUE (u.key ("<Control>e", se));
		ASSERT_TRUE (u.key ("<Control>g", se));
		ASSERT_TRUE (u.key ("<Control>r", se));
		ASSERT_TRUE (u.key ("<Control>c", se));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-step-entry.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	const std::string session_file = test_support::read_file (home.home () + "/song/song.praxel");
	EXPECT_NE (std::string::npos, session_file.find ("playback-channel-mode=\"2\"")) << "the forced playback channel is saved";
	EXPECT_NE (std::string::npos, session_file.find ("playback-channel-mask=\"4\""));

	/* C, E and G of octave 4 on the first three quarters, a quarter's rest,
	 * then C again */
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	std::vector<std::pair<uint64_t, int>> const notes = last_note_ons (mids);
	const std::vector<std::pair<uint64_t, int>> want = { { 0, 48 }, { 1920, 52 }, { 3840, 55 }, { 7680, 48 } };
	EXPECT_EQ (want, notes) << mids.size () << " MIDI files";
}

/* The velocity presets of the step-entry window follow its Velocity
 * field: mp (64) lit at first; 70 typed there, no preset lit; 64 typed
 * again, mp lit again as at first. */
TEST (Journeys, StepEntryVelocityPresetLightsAgainForItsValue)
{
	JourneyHome home ("midistep-presets");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.gui ([] { return make_midi_track ("Keys") != nullptr; }));
		ASSERT_NO_FATAL_FAILURE (start_step_entry (u, "Keys"));
		const std::string se = "Step Entry: Keys";
		const Look mp = Look::tooltip ("Set volume (velocity) to mezzo-piano").in (se);
		/* Channel, 1/Note, Velocity, Octave */
		const Look velocity = Look::of<Gtk::SpinButton> ().in (se).nth (2);
		ASSERT_TRUE (u.wait_for (mp));
		ASSERT_EQ ("64", u.text_of (velocity));
		const Area at = u.area_of (mp);
		ASSERT_GT (at.width, 0);
		GdkPixbuf* lit = u.grab (at);
		ASSERT_TRUE (lit);
		auto apart_from_lit = [&] () {
			GdkPixbuf* now = u.grab (at);
			const int n = pixels_apart (lit, now);
			if (now) {
				g_object_unref (now);
			}
			return n;
		};

		ASSERT_TRUE (u.fill (velocity, "70"));
		ASSERT_TRUE (u.key ("Return", se));
		ASSERT_TRUE (u.wait_until ("mp no longer lit", [&] { return apart_from_lit () > at.width * at.height / 10; }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/step-entry-velocity-70.png");

		ASSERT_TRUE (u.fill (velocity, "64"));
		ASSERT_TRUE (u.key ("Return", se));
		EXPECT_TRUE (u.wait_until ("mp lit again", [&] { return apart_from_lit () == 0; })) << apart_from_lit () << " pixels differ";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/step-entry-velocity-64.png");
		g_object_unref (lit);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
