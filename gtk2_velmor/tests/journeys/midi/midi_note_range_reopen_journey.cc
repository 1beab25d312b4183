/* The notes a MIDI row shows as a user leaves them: a MIDI track from the
 * add-track dialog, its row made "Largest", the wheel turned up five times
 * over the keyboard beside the lane moves the notes it shows five up; Ctrl+S
 * and quit. The session opened again: once the editor has shown the track,
 * its row shows those notes still, not the ones a new row starts on. */

#include <sstream>

#include "editing/editor/editor.h"
#include "editing/midi/midi_stream_view.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/midi/piano_roll_header.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

namespace {

/* GUI thread: the lowest and highest note the first MIDI row shows
 * ("none" while there is no such row) */
std::string
shown_notes ()
{
	MidiTimeAxisView* row = first_midi_row ();
	MidiStreamView* v = row ? row->midi_view () : nullptr;
	if (!v) {
		return "none";
	}
	return std::to_string ((int) v->lowest_visible_note ()) + " to " + std::to_string ((int) v->highest_visible_note ());
}

} // namespace

TEST (Journeys, AMidiRowShowsTheNotesItWasLeftOnWhenReopened)
{
	JourneyHome home ("midi-note-range");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* what each run saw, told through files (the steps run in the program's process) */
	std::string const told = home.path ("before");
	Steps const leaving = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (add_midi_track (u));
		Area keys;
		ASSERT_TRUE (make_the_first_midi_row_largest (u, keys));
		int lowest = 0, highest = 0;
		u.gui ([&] {
			MidiStreamView* v = first_midi_row ()->midi_view ();
			lowest = v->lowest_visible_note ();
			highest = v->highest_visible_note ();
		});
		ASSERT_LE (highest + 5, 127);

		/* the wheel over the keyboard, five notes up */
		for (int i = 0; i < 5; ++i) {
			u.click_point (keys.centre (), 4);
		}
		std::string const moved = std::to_string (lowest + 5) + " to " + std::to_string (highest + 5);
		ASSERT_TRUE (u.wait_until ("the row five notes up", [&] { return u.gui ([] { return shown_notes (); }) == moved; })) << u.gui ([] { return shown_notes (); });
		test_support::write_file (told, moved);
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, leaving));
	std::string const moved = test_support::read_file (told);
	ASSERT_FALSE (moved.empty ()) << "the steps did not get to the moved range";

	std::string const told_again = home.path ("after");
	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the editor shows its rows' regions at its first idle */
		ASSERT_TRUE (u.wait_until ("the MIDI row shown", [&] { return u.gui ([] { return first_midi_row () && program_editor ()->first_idle_done (); }); }));
		/* and the range once it is drawn */
		ASSERT_TRUE (u.wait_until ("the row drawn", [&] { return u.gui ([] { return first_midi_row ()->piano_roll_header ()->is_drawable (); }); }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/midi-note-range-reopened.png");
		test_support::write_file (told_again, u.gui ([] { return shown_notes (); }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { home.home () + "/song" }, reopening));
	EXPECT_EQ (moved, test_support::read_file (told_again));
}
