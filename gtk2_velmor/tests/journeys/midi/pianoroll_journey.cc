/* Notes in the piano roll as a user draws them: a MIDI track, a region
 * drawn on its row with the draw tool, the grab tool and a double click on
 * the region open the piano-roll window on it; a click of the draw tool on
 * its canvas at the second beat on middle C makes a note there; the
 * content tool's key "e", a click on the note and Up move it a semitone;
 * the window is closed with Ctrl+W, the session saved with Ctrl+S: the
 * MIDI file of the region holds the note at that beat and pitch. */

#include <sstream>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"
#include "midi/pianoroll.h"
#include "editing/notes/hit.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_window.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"

using namespace journey;

TEST (Journeys, DrawANoteInThePianoroll)
{
	JourneyHome home ("pianoroll");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* a region drawn on a MIDI track's row; the grab tool and a double
		 * click on the region */
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));

		/* a click of the draw tool: middle C on a beat */
		ASSERT_TRUE (u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().current_mouse_mode () == Editing::MouseDraw; }));
		/* the first whole beat a beat past the region's start, and where that
		 * lies in the region's source */
		long long source_ticks = -1;
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			source_ticks = (b - p + r->start ().beats ()).to_ticks ();
			return Temporal::timepos_t (b);
		});
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		ASSERT_GE (at.x, 0);
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("a note in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-note.png");
		/* the piano roll's own history has the step, the session's not */
		ASSERT_TRUE (u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth () == 1; }));

		/* the editor's keys work in the piano roll: "e" the content tool, the
		 * note clicked, Up (a key of the MIDI set) a semitone higher */
		auto only_pitch = [&u] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1 ? (int) (*m->notes ().begin ())->note () : -1;
			});
		};
		ASSERT_EQ (60, only_pitch ());
		ASSERT_TRUE (u.key ("e", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] {
			return u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().current_mouse_mode () == Editing::MouseContent; });
		}));
		Point const note = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		u.click_point (Point { note.x + 3, note.y });
		ASSERT_TRUE (u.key ("Up", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the note a semitone up", [&] { return only_pitch () == 61; }));
		EXPECT_EQ (2u, u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth (); }));

		/* closed; saved */
		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, std::to_string (source_ticks));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long source_ticks = -1;
	std::istringstream (test_support::read_file (told)) >> source_ticks;
	ASSERT_GE (source_ticks, 0) << "the steps did not get to the note";
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	std::vector<std::pair<uint64_t, int>> const notes = last_note_ons (mids);
	/* middle C's semitone above at the beat clicked, in the file's ticks */
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) source_ticks, 61 } };
	EXPECT_EQ (want, notes) << mids.size () << " MIDI files";
}

/* Drum notes in the piano roll: the note-mode button of the piano-roll
 * window switches it to "Percussive"; a click of the draw tool then draws a
 * hit (a note a tick long) that the canvas shows as a hit, and the saved
 * MIDI file holds it at the beat clicked. */
TEST (Journeys, DrawAHitInThePianorollsPercussiveMode)
{
	JourneyHome home ("pianoroll-hits");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));
		auto roll = [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); };
		ASSERT_TRUE (u.gui ([&] { return roll ().note_mode () == VELMOR::Sustained; }));

		ASSERT_TRUE (u.click (Look::tooltip ("Toggle between drum and regular note drawing").in ("Pianoroll: ")));
		ASSERT_TRUE (u.wait_until ("the piano roll in percussive mode", [&] {
			return u.gui ([&] { return roll ().note_mode () == VELMOR::Percussive && roll ().note_mode_button.get_active (); });
		}));

		long long source_ticks = -1;
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			source_ticks = (b - p + r->start ().beats ()).to_ticks ();
			return Temporal::timepos_t (b);
		});
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		ASSERT_GE (at.x, 0);
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("a hit in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		EXPECT_TRUE (u.gui ([] {
			auto lock = midi_region_on ("Keys")->model ()->read_lock ();
			return (*midi_region_on ("Keys")->model ()->notes ().begin ())->length () == Temporal::Beats::ticks (1);
		})) << "a tick long";
		EXPECT_TRUE (u.gui ([&] {
			PianorollMidiView* v = roll ().active_view ();
			if (!v || v->events ().size () != 1) {
				return false;
			}
			return dynamic_cast<Hit*> (v->events ().begin ()->second) != nullptr;
		})) << "drawn as a hit";
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-hit.png");

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, std::to_string (source_ticks));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long source_ticks = -1;
	std::istringstream (test_support::read_file (told)) >> source_ticks;
	ASSERT_GE (source_ticks, 0) << "the steps did not get to the hit";
	std::vector<std::string> const mids = files_in (home.home () + "/song", ".mid");
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) source_ticks, 60 } };
	EXPECT_EQ (want, last_note_ons (mids)) << mids.size () << " MIDI files";
}
