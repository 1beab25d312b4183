/* A region's edges dragged in the piano roll, as a user does it: a MIDI
 * track, a region drawn on its row with the draw tool, the grab tool and a
 * double click on the region open the piano-roll window on it.
 * - The shading after the region's end is dragged left to the whole beat a
 *   beat or more before it (to a little past that beat: it lands on the
 *   grid, there); the window is closed with Ctrl+W and the session saved
 *   with Ctrl+S: the session file holds the region ending there, and the
 *   session's own history has no step of it.
 * - A note drawn on the second beat, the region's start edge dragged left
 *   over the keyboard: the note moves later by the pointer's distance from
 *   the keyboard's edge, the region stays; saved, the region's MIDI file
 *   holds the note there. */

#include <sstream>

#include "temporal/beats.h"
#include "temporal/tempo_map.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "app/ui/velmor_ui.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "midi/end_boundary_rect.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_midi_background.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/start_boundary_rect.h"
#include "midi/pianoroll_window.h"

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "sound_file.h"

using namespace journey;

namespace {

/* the piano-roll window on the region of "Keys", its boundaries ready to grab */
::testing::AssertionResult
boundaries_shown (User& u)
{
	return u.wait_until ("the region in the piano roll, its edges shaded", [&] {
		return u.gui ([] {
			PianorollWindow* w = program_editor ()->pianoroll_window ();
			if (!w || w->pianoroll ().midi_region () != midi_region_on ("Keys") || w->pianoroll ().get_canvas ()->get_width () < 400) {
				return false;
			}
			PianorollMidiView* v = w->pianoroll ().active_view ();
			BoundaryRect* s = v ? dynamic_cast<BoundaryRect*> (v->start_boundary_rect ()) : nullptr;
			BoundaryRect* e = v ? dynamic_cast<BoundaryRect*> (v->end_boundary_rect ()) : nullptr;
			return s && e && s->with_handle () && e->with_handle () && e->visible ();
		});
	});
}

/* a row in the middle of the piano roll's keyboard */
int
middle_pitch (User& u)
{
	return u.gui ([] {
		PianorollMidiBackground& bg = program_editor ()->pianoroll_window ()->pianoroll ().background ();
		return ((int) bg.lowest_visible_note () + (int) bg.highest_visible_note ()) / 2;
	});
}

} // namespace

TEST (Journeys, DragARegionsEndInThePianoroll)
{
	JourneyHome home ("pianoroll-end");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("region");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* a region drawn on a MIDI track's row */
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		const size_t editor_steps = u.gui ([] { return program_session ()->undo_history ().undo_depth (); });

		/* the grab tool; a double click on the region opens the piano roll */
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (boundaries_shown (u));

		/* the end's edge, dragged to a little past one beat before it */
		Temporal::Beats const length = u.gui ([] { return midi_region_on ("Keys")->length ().beats (); });
		ASSERT_GT (length, Temporal::Beats (2, 0));
		Temporal::timepos_t const end = u.gui ([] { std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys"); return r->position () + r->length (); });
		/* the whole beat a beat or more before the end */
		Temporal::timepos_t const beat_before = u.gui ([&] { return Temporal::timepos_t (Temporal::Beats (end.beats ().get_beats () - 1, 0)); });
		Temporal::Beats const position = u.gui ([] { return midi_region_on ("Keys")->position ().beats (); });
		/* on a row shown in the middle of the keyboard */
		int const pitch = middle_pitch (u);
		Point const edge = u.gui ([&] { return on_pianoroll (end, pitch); });
		Point const to = u.gui ([&] { return on_pianoroll (beat_before, pitch); });
		ASSERT_GT (edge.x, to.x + 8) << "a beat is too narrow to drag";
		u.move_pointer (Point { edge.x - 2, edge.y });
		u.drag_points (Point { edge.x - 2, edge.y }, Point { to.x + 2, to.y });
		ASSERT_TRUE (u.wait_until ("the region ending on that beat", [&] {
			return u.gui ([&] { return midi_region_on ("Keys")->length ().beats () == beat_before.beats () - position; });
		}));
		ASSERT_LT (beat_before.beats () - position, length);
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-end-trimmed.png");
		/* one step of the piano roll's history; none of the editor's */
		ASSERT_TRUE (u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth () == 1; }));
		ASSERT_EQ (editor_steps, u.gui ([] { return program_session ()->undo_history ().undo_depth (); }));

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		test_support::write_file (told, u.gui ([] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			return r->name () + "\n" + r->length ().str ();
		}));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	std::istringstream said (test_support::read_file (told));
	std::string name, length;
	std::getline (said, name);
	std::getline (said, length);
	ASSERT_FALSE (length.empty ()) << "the steps did not get to the trim";
	/* the playlist's region, one beat shorter, in the saved session */
	bool found = false;
	std::istringstream session (test_support::read_file (home.home () + "/song/song.praxel"));
	for (std::string line; std::getline (session, line);) {
		if (line.find ("<Region ") != std::string::npos && line.find ("name=\"" + name + "\"") != std::string::npos
		    && line.find ("length=\"" + length + "\"") != std::string::npos) {
			found = true;
		}
	}
	EXPECT_TRUE (found) << "no region \"" << name << "\" of length " << length << " in the session file";
}

TEST (Journeys, DragARegionsStartIntoThePianorollsKeyboard)
{
	JourneyHome home ("pianoroll-shift");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	std::string const told = home.path ("note");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (boundaries_shown (u));

		/* a note of the draw tool on the first whole beat a beat past the
		 * region's start */
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, [] () -> Pianoroll& { return program_editor ()->pianoroll_window ()->pianoroll (); }));
		Temporal::timepos_t const beat_2 = u.gui ([&] {
			const Temporal::Beats p = midi_region_on ("Keys")->position ().beats ();
			return Temporal::timepos_t (Temporal::Beats (p.get_beats () + (p.get_ticks () ? 2 : 1), 0));
		});
		Point const at = u.gui ([&] { return on_pianoroll (beat_2, 60); });
		u.move_pointer (at);
		u.click_point (at);
		ASSERT_TRUE (u.wait_until ("a note in the region", [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				return m && m->notes ().size () == 1;
			});
		}));
		auto note_time = [&] {
			return u.gui ([] {
				std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
				auto lm = m->read_lock ();
				return m->notes ().empty () ? Temporal::Beats () : (*m->notes ().begin ())->time ();
			});
		};
		Temporal::Beats const drawn = note_time ();
		const size_t depth = u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth (); });
		Temporal::timepos_t const position = u.gui ([] { return midi_region_on ("Keys")->position (); });
		Temporal::timecnt_t const length = u.gui ([] { return midi_region_on ("Keys")->length (); });

		/* the start edge, dragged 30 pixels over the keyboard */
		int const pitch = middle_pitch (u);
		Point const edge = u.gui ([&] { return on_pianoroll (position, pitch); });
		int const keyboard_edge = u.gui ([&] {
			Pianoroll& pr = program_editor ()->pianoroll_window ()->pianoroll ();
			return on_screen (GTK_WIDGET (pr.get_canvas ()->gobj ())).x + (int) pr.timeline_origin ();
		});
		ASSERT_LE (std::abs (edge.x - keyboard_edge), 1) << "the region's start is at the keyboard's edge";
		u.move_pointer (Point { edge.x + 2, edge.y });
		u.drag_points (Point { edge.x + 2, edge.y }, Point { keyboard_edge - 30, edge.y });
		ASSERT_TRUE (u.wait_until ("the note later", [&] { return note_time () > drawn; }));
		u.save_screen (PRAXEL_BUILD_DIR "/tests/journey-screens/pianoroll-start-shifted.png");

		/* later by what 30 pixels are at the zoom (a pixel either way for
		 * where the pointer lands) */
		auto beats_of = [&] (int px) {
			return u.gui ([px] {
				Pianoroll& pr = program_editor ()->pianoroll_window ()->pianoroll ();
				Temporal::TempoMapScope scope (pr);
				return Temporal::timepos_t ((samplepos_t) (px * pr.samples_per_pixel ())).beats ();
			});
		};
		Temporal::Beats const moved = note_time () - drawn;
		EXPECT_GE (moved, beats_of (29));
		EXPECT_LE (moved, beats_of (31));
		/* the region where it was; one step of the piano roll's history */
		EXPECT_EQ (position, u.gui ([] { return midi_region_on ("Keys")->position (); }));
		EXPECT_EQ (length, u.gui ([] { return midi_region_on ("Keys")->length (); }));
		EXPECT_EQ (depth + 1, u.gui ([] { return program_editor ()->pianoroll_window ()->pianoroll ().undo_history ().undo_depth (); }));

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		/* where the note now is in the region's source, in ticks */
		test_support::write_file (told, std::to_string (note_time ().to_ticks ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));

	long long ticks = -1;
	std::istringstream (test_support::read_file (told)) >> ticks;
	ASSERT_GT (ticks, 0) << "the steps did not get to the shift";
	std::vector<std::pair<uint64_t, int>> const notes = last_note_ons (files_in (home.home () + "/song", ".mid"));
	/* middle C where it was moved to, in the file's ticks */
	const std::vector<std::pair<uint64_t, int>> want = { { (uint64_t) ticks, 60 } };
	EXPECT_EQ (want, notes);
}
