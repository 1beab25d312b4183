/* A note copied and pasted in the piano roll with the keys: a note a beat
 * long drawn on a beat of a region, selected with the content tool, Ctrl+C; the
 * pointer two beats later on the canvas, Ctrl+V: the copy lands on the
 * beat under the pointer (not the note's length after it), as one step of
 * the piano roll's history. */

#include <cstdlib>

#include "temporal/beats.h"

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"

#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "midi/pianoroll.h"
#include "midi/pianoroll_midi_view.h"
#include "midi/pianoroll_window.h"

#include "editor_steps.h"
#include "journey.h"
#include "midi_steps.h"
#include "user.h"

using namespace journey;

namespace {

Pianoroll&
roll ()
{
	return program_editor ()->pianoroll_window ()->pianoroll ();
}

/* GUI thread: the region's notes as (source ticks, pitch), by time */
std::vector<std::pair<int64_t, int>>
notes_on_keys ()
{
	std::vector<std::pair<int64_t, int>> v;
	std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
	if (!m) {
		return v;
	}
	for (auto const& n : m->notes ()) {
		v.emplace_back (n->time ().to_ticks (), (int) n->note ());
	}
	return v;
}

} // namespace

TEST (Journeys, ANoteCopiedInThePianorollIsPastedUnderThePointer)
{
	JourneyHome home ("prpaste");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		Point from;
		ASSERT_TRUE (draw_a_midi_region (u, "Keys", from));
		ASSERT_TRUE (open_in_the_pianoroll (u, Point { from.x + 100, from.y }));
		ASSERT_TRUE (pianoroll_shows (u, "Keys"));

		/* two whole beats in the region, two beats apart, and where they lie
		 * in its source */
		int64_t first_ticks = -1, second_ticks = -1;
		Temporal::timepos_t second;
		Temporal::timepos_t const first = u.gui ([&] {
			std::shared_ptr<VELMOR::MidiRegion> r = midi_region_on ("Keys");
			const Temporal::Beats p = r->position ().beats ();
			const Temporal::Beats b (p.get_beats () + (p.get_ticks () ? 2 : 1), 0);
			const Temporal::Beats c = b + Temporal::Beats (2, 0);
			first_ticks = (b - p + r->start ().beats ()).to_ticks ();
			second_ticks = (c - p + r->start ().beats ()).to_ticks ();
			second = Temporal::timepos_t (c);
			return Temporal::timepos_t (b);
		});

		/* a note a beat long drawn from the first */
		ASSERT_TRUE (take_the_pianorolls_draw_tool (u, [] () -> Pianoroll& { return roll (); }));
		Point const at = u.gui ([&] { return on_pianoroll (first, 60); });
		Point const beat_on = u.gui ([&] { return on_pianoroll (first + Temporal::timecnt_t (Temporal::Beats (1, 0)), 60); });
		ASSERT_GE (at.x, 0);
		u.move_pointer (at);
		u.drag_points (at, Point { beat_on.x - 2, beat_on.y });
		ASSERT_TRUE (u.wait_until ("the note drawn", [&] { return u.gui ([] { return notes_on_keys ().size () == 1; }); }));
		ASSERT_GE (u.gui ([] {
			std::shared_ptr<VELMOR::MidiModel> m = midi_region_on ("Keys")->model ();
			return (int64_t) (*m->notes ().begin ())->length ().to_ticks ();
		}), Temporal::Beats::PPQN / 2) << "a note of half a beat or more";

		/* selected with the content tool, copied */
		ASSERT_TRUE (u.key ("e", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the content tool", [&] { return u.gui ([] { return roll ().current_mouse_mode () == Editing::MouseContent; }); }));
		Point const note = u.gui ([&] { return on_pianoroll (first, 60); });
		u.click_point (Point { note.x + 3, note.y });
		ASSERT_TRUE (u.wait_until ("the note selected", [&] {
			return u.gui ([] { return roll ().active_view () && roll ().active_view ()->selection ().size () == 1; });
		}));
		ASSERT_TRUE (u.key ("<Control>c", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the note copied", [&] { return u.gui ([] { return roll ().get_cut_buffer ().midi_notes.size () == 1; }); }));

		/* pasted with the pointer on the second beat, a third higher */
		size_t const depth = u.gui ([] { return roll ().undo_history ().undo_depth (); });
		Point const there = u.gui ([&] { return on_pianoroll (second, 64); });
		ASSERT_GE (there.x, 0);
		u.move_pointer (there);
		ASSERT_TRUE (u.key ("<Control>v", "Pianoroll: "));
		ASSERT_TRUE (u.wait_until ("the copy", [&] { return u.gui ([] { return notes_on_keys ().size () == 2; }); }));
		std::vector<std::pair<int64_t, int>> const notes = u.gui ([] { return notes_on_keys (); });
		EXPECT_EQ (notes.front ().first, first_ticks);
		/* the beat under the pointer (within a sixteenth, the grid may snap it there) */
		int64_t const slack = Temporal::Beats::PPQN / 4;
		EXPECT_LE (std::abs (notes.back ().first - second_ticks), slack) << notes.back ().first << " for " << second_ticks;
		EXPECT_EQ (notes.back ().second, 60) << "the copy keeps its pitch";
		EXPECT_EQ (depth + 1, u.gui ([] { return roll ().undo_history ().undo_depth (); })) << "one step";

		ASSERT_TRUE (u.key ("<Control>w", "Pianoroll: "));
		ASSERT_TRUE (u.wait_for_window_gone ("Pianoroll: "));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
