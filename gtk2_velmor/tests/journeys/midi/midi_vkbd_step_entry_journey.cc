/* A MIDI user enters notes by playing them: the virtual keyboard plays into
 * a MIDI track (its port connected to the track's input), the record
 * button's menu starts step entry, and three keys of the computer keyboard
 * played on the virtual keyboard (C, E and G) land one after the other in
 * the step-entry region. Ctrl+S: the region's MIDI file holds the three
 * notes at the steps. */

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "velmor/backend/port.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

#include "../../common/test_support.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {


std::shared_ptr<VELMOR::MidiTrack>
keys ()
{
	VELMOR::Session* s = program_session ();
	return s ? std::dynamic_pointer_cast<VELMOR::MidiTrack> (s->route_by_name ("Keys")) : std::shared_ptr<VELMOR::MidiTrack> ();
}

} // namespace

TEST (Journeys, StepEntryFromTheVirtualKeyboard)
{
	JourneyHome home ("vkbdsteps");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* (a MIDI track as the add-track dialog makes one, played by the
		 * virtual keyboard as its input connection would) */
		ASSERT_TRUE (u.gui ([&] {
			VELMOR::Session* s = program_session ();
			std::shared_ptr<VELMOR::MidiTrack> t = make_midi_track ("Keys");
			if (!t || !s->vkbd_output_port ()) {
				return false;
			}
			t->input ()->disconnect (nullptr);
			return t->input ()->midi (0)->connect (s->vkbd_output_port ()->name ()) == 0;
		}));

		ASSERT_TRUE (u.menu ({ "Window", "Virtual Keyboard" }));
		const std::string vk = "Virtual MIDI Keyboard";
		ASSERT_TRUE (u.wait_for_window (vk));

		ASSERT_TRUE (u.click (Look::named ("record enable button").in_main_window (), 3));
		ASSERT_TRUE (u.wait_for (Look::text ("Step Entry")));
		ASSERT_TRUE (u.popup_entry ({ "Step Entry" }));
		ASSERT_TRUE (u.wait_until ("the track step editing", [&] { return u.gui ([] { return keys () && keys ()->step_editing (); }); }));
		ASSERT_TRUE (u.wait_for_window ("Step Entry: Keys"));

		/* "a", "d" and "g" are C, E and G of octave 4 on the keyboard's layout */
		int entered = 0;
		for (const char* k : { "a", "d", "g" }) {
			ASSERT_TRUE (u.key (k, vk));
			++entered;
			ASSERT_TRUE (u.wait_until ("the played note entered", [&] {
				return u.gui ([&] {
					int n = 0;
					for (auto const& r : keys ()->playlist ()->region_list ()) {
						std::shared_ptr<VELMOR::MidiRegion> mr = std::dynamic_pointer_cast<VELMOR::MidiRegion> (r);
						if (mr && mr->model ()) {
							n += (int) mr->model ()->notes ().size ();
						}
					}
					return n == entered;
				});
			}));
		}
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-vkbd-step-entry.png");

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	std::vector<std::pair<uint64_t, int>> const notes = last_note_ons (mids);
	const std::vector<std::pair<uint64_t, int>> want = { { 0, 60 }, { 1920, 64 }, { 3840, 67 } };
	EXPECT_EQ (want, notes) << mids.size () << " MIDI files";
}
