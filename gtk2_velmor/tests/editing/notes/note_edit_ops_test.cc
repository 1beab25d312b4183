/* The note edits on a selection: each one undo step with its name, whose
 * undo and redo give back the model exactly; and the refusals that leave
 * the model and history untouched. */

#include <functional>

#include <gtest/gtest.h>

#include "velmor/control/event_type_map.h"

#include "editing/notes/midi_cut_buffer.h"
#include "editing/notes/note_splitter.h"
#include "note_test_util.h"

using Temporal::Beats;
using namespace NoteEditOps;

namespace {

// Times are in ticks, 1920 to the beat, so a length of 960 is half a beat. The fields follow the
// order in which run hands them to the fixture's add.
struct Start {
	int64_t start, length;
	int note, velocity, channel;
};

// One row of a table that run plays through. An edit's bool result is checked inside its lambda,
// since run itself looks at the model and the history. The expected values may be listed in any
// order, because run sorts them; for a refused edit they are not read and stay empty.
struct EditCase {
	const char* what;
	std::vector<Start> notes;
	// The order is part of the case: "set velocity" names s[1] as the note that was changed, and
	// "invert down" lists 1, 2, 0 so that the highest note is not the last one selected.
	std::vector<int> selected; /* indexes into notes, in selection order */
	std::function<void (NoteDiff&, Notes const&)> edit;
	const char* step; /* the undo step's name; null: the edit is refused */
	ModelValues expected;
};

// Plays one case on a fixture of its own: adds the notes, runs the edit on the selected ones, then
// compares the model before, after, undone and redone. A failed ASSERT in here leaves this one
// case, and the caller's loop goes on to the next.
void
run (EditCase const& c)
{
	SCOPED_TRACE (c.what);
	NoteModelFixture f;
	Notes all, sel;
	for (auto const& s : c.notes) {
		// Adding to the fixture leaves no undo step, which the counts of 0 and 1 below depend on.
		all.push_back (f.add (s.start, s.length, s.note, s.velocity, s.channel));
	}
	for (int i : c.selected) {
		// The selection holds the same pointers that add returned, not new notes with equal
		// values. The index is not checked, so it must be below the number of notes in the case.
		sel.push_back (all[i]);
	}
	const ModelValues before = f.values ();
	c.edit (f.diff, sel);
	// Checked ahead of the branch, so it binds refused edits as well: an edit that gives up half
	// way must still close its diff and leave no operation in progress.
	EXPECT_FALSE (f.diff.open ());
	EXPECT_FALSE (f.owner.operation_in_progress ());
	// The early return also keeps a null step name out of the comparison further down.
	if (!c.step) {
		EXPECT_EQ (0u, f.undo_depth ());
		EXPECT_EQ (before, f.values ());
		return;
	}
	// Must hold before the undo and redo below, which each go by exactly one step.
	ASSERT_EQ (1u, f.undo_depth ());
	EXPECT_EQ (c.step, f.last_step ());
	ModelValues expected = c.expected;
	// The tuples sort by start, length, note, velocity and channel. The values read from the model
	// are compared as they come, so they must arrive in this order too; "invert up", listed as 72,
	// 64, 67, becomes 64, 67, 72.
	std::sort (expected.begin (), expected.end ());
	// Kept for the redo, which has to give back what the edit really made, down to the last value.
	const ModelValues after = f.values ();
	EXPECT_EQ (expected, after);
	f.owner.undo (1);
	EXPECT_EQ (before, f.values ());
	f.owner.redo (1);
	EXPECT_EQ (after, f.values ());
}

// A case that leaves out the last two arguments still claims something: that velocity is 100 and
// the channel 0 after the edit.
NoteValues
nv (int64_t s, int64_t l, int n, int v = 100, int c = 0)
{
	return NoteValues (s, l, n, v, c);
}

const std::vector<Start> c_major { { 0, 960, 60, 100, 0 }, { 0, 960, 64, 100, 0 }, { 0, 960, 67, 100, 0 } };

} /* namespace */

TEST (NoteEditOps, PropertyEdits)
{
	// Captured by reference in the transpose cases, so the range gathers over the whole table.
	// Both ends start at 60, a note used in the cases, and can be judged after the loop has run.
	int lo = 60, hi = 60;
	// Some results traced: lengthening 960..1920 by 480 at both ends gives 480..2400, a length of
	// 1920. Nudging by -480 takes the note at 240 to 0 and not to -240, while the one at 1920
	// still moves the full way to 1440. Setting s[1] from 50 to 70 is a change of 20, which lifts
	// the other note from 100 to 120. A transpose is refused as a whole when one note cannot go:
	// 60 stays because 1 does.
	const std::vector<EditCase> cases {
		{ "velocity up refused at 120 without smush", { { 0, 960, 60, 120, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (change_velocities (d, s, true, false, false, false)); }, nullptr, {} },
		{ "velocity up, smush, together", { { 0, 960, 60, 120, 0 }, { 960, 960, 62, 40, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (change_velocities (d, s, true, false, true, true)); }, "change velocities",
		  { nv (0, 960, 60, 127), nv (960, 960, 62, 127) } },
		{ "velocity down fine, each its own", { { 0, 960, 60, 120, 0 }, { 960, 960, 62, 40, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (change_velocities (d, s, false, true, false, false)); }, "change velocities",
		  { nv (0, 960, 60, 119), nv (960, 960, 62, 39) } },
		{ "transpose down refused at 1", { { 0, 960, 1, 100, 0 }, { 0, 960, 60, 100, 0 } }, { 0, 1 },
		  [&] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (transpose (d, s, false, true, false, lo, hi)); }, nullptr, {} },
		{ "transpose down allowed at 2", { { 0, 960, 2, 100, 0 } }, { 0 },
		  [&] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (transpose (d, s, false, true, false, lo, hi)); }, "transpose", { nv (0, 960, 1) } },
		{ "transpose up refused at 127", { { 0, 960, 127, 100, 0 } }, { 0 },
		  [&] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (transpose (d, s, true, true, false, lo, hi)); }, nullptr, {} },
		{ "transpose up an octave", { { 0, 960, 60, 100, 0 }, { 960, 960, 100, 100, 0 } }, { 0, 1 },
		  [&] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (transpose (d, s, true, false, false, lo, hi)); }, "transpose",
		  { nv (0, 960, 72), nv (960, 960, 112) } },
		{ "lengths: ends later", { { 960, 960, 60, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { change_note_lengths (d, s, Beats::ticks (15), false, true); }, "change note lengths", { nv (960, 975, 60) } },
		{ "lengths: starts earlier and ends later", { { 960, 960, 60, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { change_note_lengths (d, s, Beats::ticks (480), true, true); }, "change note lengths", { nv (480, 1920, 60) } },
		{ "lengths: shorter at the end", { { 960, 960, 60, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { change_note_lengths (d, s, Beats::ticks (-480), false, true); }, "change note lengths", { nv (960, 480, 60) } },
		{ "nudge back past zero stops at zero", { { 240, 960, 60, 100, 0 }, { 1920, 960, 62, 100, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (nudge_notes (d, s, Beats::ticks (-480))); }, "nudge", { nv (0, 960, 60), nv (1440, 960, 62) } },
		{ "nudge by zero does nothing", { { 240, 960, 60, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (nudge_notes (d, s, Beats ())); }, nullptr, {} },
		{ "delete selection", { { 0, 960, 60, 100, 0 }, { 960, 960, 62, 100, 0 }, { 1920, 960, 64, 100, 0 } }, { 0, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (delete_notes (d, s, "delete selection")); }, "delete selection", { nv (960, 960, 62) } },
		{ "set velocity moves the selection by one note's change", { { 0, 960, 60, 100, 0 }, { 960, 960, 62, 50, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (set_velocity (d, s, s[1], 70)); }, "set velocities", { nv (0, 960, 60, 120), nv (960, 960, 62, 70) } },
		{ "draw velocities", { { 0, 960, 60, 100, 0 }, { 960, 960, 62, 50, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (set_velocities_for_notes (d, s, { 100, 90 })); }, "draw velocities", { nv (0, 960, 60, 100), nv (960, 960, 62, 90) } },
	};
	// A fresh fixture for each row means the rows share no notes and no history, only lo and hi.
	for (auto const& c : cases) {
		run (c);
	}
	/* the visible range widens to the transposed notes */
	EXPECT_EQ (1, lo);
	// 112 is the note at 100 raised by an octave. The refused transpose of 127 comes earlier in
	// the table and has left no trace, or the top would be higher.
	EXPECT_EQ (112, hi);
}

TEST (NoteEditOps, ChordTools)
{
	// An empty selection has no first note to measure from and must be answered before one is
	// looked up.
	EXPECT_FALSE (chord_is_selected ({}));
	{
		// The three groups share one model, so each uses pitches of its own and none overlaps
		// another group's notes.
		NoteModelFixture f;
		EXPECT_FALSE (chord_is_selected ({ f.add (0, 960, 60), f.add (0, 960, 64) }));
		EXPECT_FALSE (chord_is_selected ({ f.add (0, 960, 70), f.add (16, 960, 74), f.add (32, 960, 77) }));
		// The distance is taken from the first note: 115 and 85 are both 15 ticks from 100 and
		// pass, though they lie 30 apart. In the group before, starts 16 and 32 ticks after the
		// first are refused.
		EXPECT_TRUE (chord_is_selected ({ f.add (100, 960, 80), f.add (115, 960, 84), f.add (85, 960, 87) }));
	}
	// Up moves the lowest note by an octave, 60 to 72; down moves the highest, 67 to 55. In 60,
	// 64, 72 one octave would land on the 72 already there, so 60 goes to 84. 120 would become 132
	// and the inversion is refused. Drop counts positions from 0, so position 1 is 64, which falls
	// to 52. The intervals 0, 3, 7 on 60 give 60, 63, 67, all with the start, length, velocity and
	// channel of the note at 60. The added fifth copies the lowest note, 60 on channel 3, not the
	// earliest.
	const std::vector<EditCase> cases {
		{ "invert up", c_major, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (invert_selected_chord (d, s, true)); }, "invert chord (up)", { nv (0, 960, 72), nv (0, 960, 64), nv (0, 960, 67) } },
		{ "invert down", c_major, { 1, 2, 0 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (invert_selected_chord (d, s, false)); }, "invert chord (down)", { nv (0, 960, 60), nv (0, 960, 64), nv (0, 960, 55) } },
		{ "invert a chord spanning an octave goes two", { { 0, 960, 60, 100, 0 }, { 0, 960, 64, 100, 0 }, { 0, 960, 72, 100, 0 } }, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (invert_selected_chord (d, s, true)); }, "invert chord (up)", { nv (0, 960, 84), nv (0, 960, 64), nv (0, 960, 72) } },
		{ "invert two notes is no chord", { { 0, 960, 60, 100, 0 }, { 0, 960, 64, 100, 0 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (invert_selected_chord (d, s, true)); }, nullptr, {} },
		{ "invert that would leave the range is refused", { { 0, 960, 120, 100, 0 }, { 0, 960, 122, 100, 0 }, { 0, 960, 125, 100, 0 } }, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (invert_selected_chord (d, s, true)); }, nullptr, {} },
		{ "drop position 1", c_major, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (drop_selected_chord (d, s, { 1 })); }, "drop notes", { nv (0, 960, 60), nv (0, 960, 52), nv (0, 960, 67) } },
		{ "drop outside the selection", c_major, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (drop_selected_chord (d, s, { 3 })); }, nullptr, {} },
		{ "drop nothing", c_major, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (drop_selected_chord (d, s, {})); }, nullptr, {} },
		{ "replace with minor", { { 0, 960, 60, 90, 2 }, { 5, 900, 64, 100, 2 }, { 10, 800, 67, 110, 2 } }, { 0, 1, 2 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (replace_chord (d, s, { 0, 3, 7 })); }, "replace chord",
		  { nv (0, 960, 60, 90, 2), nv (0, 960, 63, 90, 2), nv (0, 960, 67, 90, 2) } },
		{ "add a fifth above the lowest", { { 0, 960, 64, 100, 0 }, { 480, 480, 60, 80, 3 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_TRUE (add_semitone_interval (d, s, 7)); }, "add interval",
		  { nv (0, 960, 64), nv (480, 480, 60, 80, 3), nv (480, 480, 67, 80, 3) } },
		{ "add an interval that exists already", { { 0, 960, 60, 100, 0 }, { 0, 960, 67, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (add_semitone_interval (d, s, 7)); }, nullptr, {} },
		{ "add an interval above 127", { { 0, 960, 125, 100, 0 } }, { 0 },
		  [] (NoteDiff& d, Notes const& s) { EXPECT_FALSE (add_semitone_interval (d, s, 7)); }, nullptr, {} },
	};
	// Each row gets an untouched copy of its chord, which matters here because several rows begin
	// from the same c_major.
	for (auto const& c : cases) {
		run (c);
	}
}

TEST (NoteEditOps, JoinAndDuplicate)
{
	// The three notes on pitch 60 cover 0..480, 960..1440 and 1440..1920, and become one note from
	// 0 to 1920, gap included; the lone 62 has nothing to join and stays. In the second row
	// channel 0 holds a single note, so no step may appear in the history.
	const std::vector<EditCase> cases {
		{ "join three of one pitch", { { 0, 480, 60, 100, 0 }, { 960, 480, 60, 50, 0 }, { 1440, 480, 60, 75, 0 }, { 0, 480, 62, 100, 0 } }, { 0, 1, 2, 3 },
		  [] (NoteDiff& d, Notes const& s) { join_notes_on_channel (d, s, 0); }, "join notes", { nv (0, 1920, 60, 75), nv (0, 480, 62) } },
		{ "join leaves other channels alone", { { 0, 480, 60, 100, 0 }, { 960, 480, 60, 50, 1 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) { join_notes_on_channel (d, s, 0); }, nullptr, {} },
		{ "duplicate after itself", { { 0, 960, 60, 100, 0 }, { 960, 960, 64, 90, 1 } }, { 0, 1 },
		  [] (NoteDiff& d, Notes const& s) {
			  // The extent runs from the earliest start to the latest end: 0, and 960 + 960 = 1920
			  // ticks, which is one beat. Shifting by the difference puts the copies at 1920 and
			  // 2880, right behind the originals.
			  Beats a, b;
			  ASSERT_TRUE (selection_extent (s, a, b));
			  EXPECT_EQ (Beats (), a);
			  EXPECT_EQ (Beats (1, 0), b);
			  // The copies are only recorded into an open diff, so start has to come before
			  // add_shifted_copies and apply after it. A failed ASSERT leaves the lambda, and run
			  // then reports the missing step.
			  ASSERT_TRUE (d.start ("duplicate notes", true));
			  EXPECT_EQ (2u, add_shifted_copies (d, s, b - a).size ());
			  d.apply (false, true);
		  },
		  "duplicate notes", { nv (0, 960, 60), nv (960, 960, 64, 90, 1), nv (1920, 960, 60), nv (2880, 960, 64, 90, 1) } },
	};
	for (auto const& c : cases) {
		run (c);
	}
	/* join_notes: every channel in turn, each its own step */
	NoteModelFixture f;
	// The same two notes on channels 0 and 5. Were the channel ignored, all four would merge into
	// one note.
	Notes sel { f.add (0, 480, 60, 100, 0), f.add (960, 480, 60, 100, 0), f.add (0, 480, 60, 100, 5), f.add (960, 480, 60, 100, 5) };
	join_notes (f.diff, sel);
	// Both results run from 0 to 1440, across the gap between 480 and 960. They differ in channel
	// alone, the last field of the tuple, so channel 0 is listed first.
	EXPECT_EQ ((ModelValues { nv (0, 1440, 60, 100, 0), nv (0, 1440, 60, 100, 5) }), f.values ());
}

TEST (NoteEditOps, SplittingReSplitsTheRecordedNotes)
{
	NoteModelFixture f;
	Notes sel { f.add (0, 1920, 60, 100, 0) };
	const ModelValues before = f.values ();
	// One splitter has to serve the whole run of steps, since it keeps the notes first given to it
	// and the current count between calls.
	NoteSplitter sp;

	// Collects all notes of the model, which works because this fixture holds nothing but the
	// pieces. The read lock ends with the lambda, before the next split changes the model.
	auto pieces = [&] () {
		/* what a view would select after each step: the pieces */
		Notes n;
		auto lm = f.model->read_lock ();
		for (auto const& x : f.model->notes ()) {
			n.push_back (x);
		}
		return n;
	};
	// The count goes 1, 2, 3, 4. The pieces are handed back as the selection each time, yet the
	// result is four equal parts of the first note, 1920 / 4 = 480; cutting up the pieces
	// themselves would give a different number and uneven lengths.
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE (sp.split_more (f.diff, sel));
		sel = pieces ();
	}
	EXPECT_EQ (4, sp.count ());
	// The length shown is that of the recorded note, one beat and no ticks, not that of a piece.
	EXPECT_EQ ("Split 1:0 into 4", sp.split_text ());
	EXPECT_EQ ((ModelValues { nv (0, 480, 60), nv (480, 480, 60), nv (960, 480, 60), nv (1440, 480, 60) }), f.values ());
	// One fewer than four: 1920 / 3 = 640 ticks each. Three pieces of 640 cannot be had by joining
	// pieces of 480, so the recorded note has to be split anew.
	ASSERT_TRUE (sp.split_less (f.diff, sel));
	sel = pieces ();
	EXPECT_EQ ((ModelValues { nv (0, 640, 60), nv (640, 640, 60), nv (1280, 640, 60) }), f.values ());
	// Three steps of more and one of less, each undone on its own.
	EXPECT_EQ (4u, f.undo_depth ());
	EXPECT_EQ ("split notes less", f.last_step ());
	EXPECT_TRUE (sp.active ());
	sp.end ();
	EXPECT_FALSE (sp.active ());
	// Undone after the splitter has ended: the history must not need the splitter's record to
	// bring back the single note.
	f.owner.undo (4);
	EXPECT_EQ (before, f.values ());

	/* the grid: a note shorter than a step stays */
	NoteModelFixture g;
	NoteSplitter gs;
	// 960 ticks hold no whole step of 1920, so the call returns false and no empty undo step is
	// left behind.
	EXPECT_FALSE (gs.split_grid (g.diff, { g.add (0, 960, 60) }, Beats (1, 0)));
	EXPECT_EQ (0u, g.undo_depth ());
	NoteModelFixture h;
	NoteSplitter hs;
	// 4000 / 1920 gives two whole steps, and the note is cut into two equal parts of 2000. The
	// pieces do not follow the grid lines at 1920, and no rest of 160 is left over.
	EXPECT_TRUE (hs.split_grid (h.diff, { h.add (0, 4000, 60) }, Beats (1, 0)));
	EXPECT_EQ ((ModelValues { nv (0, 2000, 60), nv (2000, 2000, 60) }), h.values ());
	EXPECT_EQ ("split notes", h.last_step ());
	/* fewer than one piece is refused */
	NoteSplitter ls;
	// A new splitter starts at one piece, so there is no smaller count to go to. The text in the
	// next check shows that the note is recorded all the same, with its length of 960 ticks.
	EXPECT_FALSE (ls.split_less (h.diff, { h.add (5000, 960, 70) }));
	EXPECT_EQ ("Split 0:960 into 1", ls.split_text ());
}

TEST (NoteEditOps, DrawingChannelAndVelocity)
{
	// With no model the answer is 0 for both, even though a preferred channel of 4 is passed in
	// the second call.
	EXPECT_EQ (0, velocity_for_add (nullptr, Beats (), -1));
	EXPECT_EQ (0, channel_for_add (nullptr, Beats (), -1, -1, 4));
	// A single note is the edge case: its velocity of 30 is not taken over and 64 is used, but its
	// channel of 7 is, whether the new note comes before it or after.
	NoteModelFixture one;
	one.add (1920, 960, 60, 30, 7);
	EXPECT_EQ (64, velocity_for_add (one.model.get (), Beats (), -1));
	// A velocity that is not negative is taken as given, ahead of what the model holds; -1 leaves
	// the choice to the function.
	EXPECT_EQ (99, velocity_for_add (one.model.get (), Beats (), 99));
	EXPECT_EQ (7, channel_for_add (one.model.get (), Beats (), -1, -1, 4));
	EXPECT_EQ (7, channel_for_add (one.model.get (), Beats (9, 0), -1, -1, 4));
	// The order of precedence: the first channel argument wins over the second, either wins over
	// the channel of the notes, and the last argument is the fallback.
	EXPECT_EQ (2, channel_for_add (one.model.get (), Beats (9, 0), 2, 5, 4));
	EXPECT_EQ (5, channel_for_add (one.model.get (), Beats (9, 0), -1, 5, 4));

	NoteModelFixture f;
	f.add (0, 960, 60, 40, 3);
	f.add (Beats (4, 0).to_ticks (), 960, 60, 80, 3);
	f.add (Beats (8, 0).to_ticks (), 960, 60, 120, 3);
	// Velocity follows a straight line between the neighbours at beats 0, 4 and 8. Beat 2 lies
	// half way from 40 to 80 and gives 60, beat 6 half way from 80 to 120 and gives 100. Past the
	// last note its own 120 holds, and on the first note its own 40.
	struct { int beat; int velocity; } const table[] { { 2, 60 }, { 6, 100 }, { 10, 120 }, { 0, 40 } };
	for (auto const& t : table) {
		EXPECT_EQ (t.velocity, velocity_for_add (f.model.get (), Beats (t.beat, 0), -1)) << "beat " << t.beat;
	}
	/* between two notes: the preferred channel, not theirs */
	EXPECT_EQ (4, channel_for_add (f.model.get (), Beats (2, 0), -1, -1, 4));
	// 2880 = 1920 + 960, so one beat and 960 ticks.
	EXPECT_EQ ("1:960", beats_and_ticks (Beats::ticks (2880)));
}

/* The notes a drawn chord adds: in the chord's order, together or one
 * after another, never outside the MIDI note range. */
TEST (NoteEditOps, ChordNotesForDrawing)
{
	struct Case {
		const char* what;
		std::vector<int> numbers;
		bool arpeggiate;
		ModelValues expected; /* in the order made */
	};
	// Each call starts at tick 960 with notes of 480 ticks. Arpeggiated, a note begins where the
	// one before it ends: 960, 1440, 1920. The number 131 lies above 127 and is dropped without
	// spoiling the other three.
	const Case cases[] = {
		{ "a triad together", { 60, 64, 67 }, false,
		  { NoteValues (960, 480, 60, 90, 2), NoteValues (960, 480, 64, 90, 2), NoteValues (960, 480, 67, 90, 2) } },
		{ "arpeggiated, each after the last", { 60, 64, 67 }, true,
		  { NoteValues (960, 480, 60, 90, 2), NoteValues (1440, 480, 64, 90, 2), NoteValues (1920, 480, 67, 90, 2) } },
		{ "the chord's own order", { 67, 60 }, true, { NoteValues (960, 480, 67, 90, 2), NoteValues (1440, 480, 60, 90, 2) } },
		{ "above the top note: left out", { 120, 124, 127, 131 }, true,
		  { NoteValues (960, 480, 120, 90, 2), NoteValues (1440, 480, 124, 90, 2), NoteValues (1920, 480, 127, 90, 2) } },
		{ "no notes", {}, false, {} },
	};
	for (Case const& c : cases) {
		ModelValues got;
		// The notes are compared in the order returned and not sorted, since the row with 67
		// before 60 is about that order.
		for (NotePtr const& n : chord_notes (2, Beats::ticks (960), Beats::ticks (480), c.numbers, 90, c.arpeggiate)) {
			got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->velocity (), n->channel ());
		}
		EXPECT_EQ (c.expected, got) << c.what;
	}
}

TEST (MidiCutBuffer, PasteRepeatsAtRoundedSpans)
{
	MidiCutBuffer cb;
	{
		MidiCutBuffer::Notes n;
		// The first note starts at beat 10, and pasting moves it to the paste position; the second
		// keeps its distance of 960 ticks. Together they reach from 10 to 11.5 beats.
		n.insert (std::make_shared<Noktal::Note<Beats>> (0, Beats (10, 0), Beats (1, 0), 60, 100));
		n.insert (std::make_shared<Noktal::Note<Beats>> (0, Beats (10, 960), Beats (1, 0), 62, 90));
		cb.set (n);
	}
	/* the notes span 1.5 beats: with a one-beat grid the copies go 2 beats apart */
	NoteModelFixture f;
	// Here the test opens the command itself, so start gets false and apply true, and the commit
	// comes last. The pastes further down pass true and false and need no command around them.
	f.history.begin_reversible_command ("paste");
	ASSERT_TRUE (f.diff.start ("paste", false));
	const Beats end = cb.paste_into (f.diff, Beats (4, 0), 0, 3.0f, Beats (1, 0));
	f.diff.apply (true, false);
	f.history.commit_reversible_command ();
	// The third copy starts at beat 8 and its material is 1.5 beats long, so the end is 9.5 beats.
	// The end is that of the last note, not of the rounded span, which would be beat 10.
	EXPECT_EQ (Beats (8, 1920 + 960), end);
	EXPECT_EQ ((ModelValues { nv (7680, 1920, 60), nv (8640, 1920, 62, 90), nv (11520, 1920, 60), nv (12480, 1920, 62, 90), nv (15360, 1920, 60), nv (16320, 1920, 62, 90) }), f.values ());
	EXPECT_EQ (1u, f.undo_depth ());
	/* ids are fresh: the buffer's notes are not the model's */
	{
		auto lm = f.model->read_lock ();
		for (auto const& n : f.model->notes ()) {
			EXPECT_EQ (nullptr, cb.find_note (n->id ()));
		}
	}

	/* a second paste at the same place starts a span later; 0.9 times pastes nothing */
	NoteModelFixture g;
	ASSERT_TRUE (g.diff.start ("paste", true));
	// A paste count of 1 moves the start by one rounded span: beat 4 plus 2 beats is beat 6, tick
	// 11520.
	cb.paste_into (g.diff, Beats (4, 0), 1, 1.0f, Beats (1, 0));
	g.diff.apply (false, false);
	EXPECT_EQ ((ModelValues { nv (11520, 1920, 60), nv (12480, 1920, 62, 90) }), g.values ());
	ASSERT_TRUE (g.diff.start ("paste", true));
	// Less than one whole repeat adds no notes and returns zero as the end. The diff was opened by
	// then and still has to be closed by apply, even with nothing in it.
	EXPECT_EQ (Beats (), cb.paste_into (g.diff, Beats (4, 0), 0, 0.9f, Beats (1, 0)));
	g.diff.apply (false, false);
	EXPECT_EQ (2u, g.model->n_notes ());
}

/* Material shorter than half a grid still repeats one grid apart: no copy
 * lands on another. */
TEST (MidiCutBuffer, ShortMaterialRepeatsOneGridApart)
{
	MidiCutBuffer cb;
	{
		MidiCutBuffer::Notes n;
		/* a sixteenth */
		n.insert (std::make_shared<Noktal::Note<Beats>> (0, Beats (2, 0), Beats (0, 480), 60, 100));
		cb.set (n);
	}
	struct Case {
		// How many spans the first copy is moved on from the paste position, which is 0 in this
		// test.
		unsigned paste_count;
		float times;
		Beats grid;
		std::vector<int64_t> starts;
	};
	// 480 ticks rounded to a grid of 1920 would be 0 and would pile up the copies, so one grid is
	// the least distance. With a count of 2 the first copy lands at 2 * 1920 = 3840 and the next
	// at 5760. On the grid of 240 the note's 480 is already a multiple.
	const Case cases[] = {
		{ 0, 3.0f, Beats (1, 0), { 0, 1920, 3840 } },
		{ 1, 1.0f, Beats (1, 0), { 1920 } },
		{ 2, 2.0f, Beats (1, 0), { 3840, 5760 } },
		/* a grid finer than the note: the note's own length rounded */
		{ 0, 2.0f, Beats (0, 240), { 0, 480 } },
	};
	for (Case const& c : cases) {
		// The rows have no names, so the paste count and the grid together tell them apart in a
		// failure.
		SCOPED_TRACE (c.paste_count);
		SCOPED_TRACE (c.grid.to_ticks ());
		NoteModelFixture f;
		ASSERT_TRUE (f.diff.start ("paste", true));
		cb.paste_into (f.diff, Beats (), c.paste_count, c.times, c.grid);
		f.diff.apply (false, false);
		std::vector<int64_t> starts;
		// The values come sorted by start, so the starts can be compared with the list as it
		// stands.
		for (NoteValues const& v : f.values ()) {
			starts.push_back (std::get<0> (v));
			EXPECT_EQ (480, std::get<1> (v));
		}
		EXPECT_EQ (c.starts, starts);
	}
}

TEST (NoteEditOps, DropMovesOrCopiesAsOneStep)
{
	struct Case {
		const char* what;
		std::vector<Start> notes;
		int64_t dt;
		int dnote;
		bool copy;
		bool major_key; /* C major, the next higher note of the key */
		ModelValues expected;
		// Lowest note, highest note and latest end of the notes that moved. A note that had to
		// stay does not count: in "below note 0 stays" both are 35 although 1 is still in the
		// model.
		int low, high;
		int64_t max_end;
	};
	// Upwards the shift shrinks for all: 124 can rise by 3, so 12 becomes 3 and the pair ends at
	// 123 and 127. Downwards and towards the start a note is judged alone: 1 - 5 and 480 - 960
	// fall below zero, so those notes stay while the others move. With the key, 60 + 1 = 61 is not
	// in C major and goes up to 62, while 64 + 1 = 65 is in it.
	const std::vector<Case> cases {
		{ "a beat later, two semitones up", { { 0, 960, 60, 100, 0 }, { 960, 960, 64, 100, 0 } }, 1920, 2, false, false,
		  { nv (1920, 960, 62), nv (2880, 960, 66) }, 62, 66, 3840 },
		{ "past 127 keeps the intervals", { { 0, 960, 120, 100, 0 }, { 0, 960, 124, 100, 0 } }, 0, 12, false, false,
		  { nv (0, 960, 123), nv (0, 960, 127) }, 123, 127, 960 },
		{ "a note before the start stays", { { 480, 960, 60, 100, 0 }, { 1920, 960, 62, 100, 0 } }, -960, 0, false, false,
		  { nv (480, 960, 60), nv (960, 960, 62) }, 62, 62, 1920 },
		{ "below note 0 stays", { { 0, 960, 1, 100, 0 }, { 0, 960, 40, 100, 0 } }, 0, -5, false, false,
		  { nv (0, 960, 1), nv (0, 960, 35) }, 35, 35, 960 },
		{ "conformed to the key", { { 0, 960, 60, 100, 0 }, { 0, 960, 64, 100, 0 } }, 0, 1, false, true,
		  { nv (0, 960, 62), nv (0, 960, 65) }, 62, 65, 960 },
		{ "copy leaves the originals", { { 0, 960, 60, 100, 0 }, { 960, 960, 64, 90, 1 } }, 3840, -12, true, false,
		  { nv (0, 960, 60), nv (960, 960, 64, 90, 1), nv (3840, 960, 48), nv (4800, 960, 52, 90, 1) }, 48, 52, 5760 },
	};
	VELMOR::MusicalKey c_major_key (60, "Major");
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		NoteModelFixture f;
		Notes sel;
		for (auto const& s : c.notes) {
			NotePtr n = f.add (s.start, s.length, s.note, s.velocity, s.channel);
			if (c.copy) {
				/* a copy drag drops fresh copies of the selected notes */
				n = std::make_shared<Noktal::Note<Beats>> (*n);
				// The original stays in the model beside its copy, so the two must not share an
				// id.
				n->set_id (Noktal::next_event_id ());
			}
			sel.push_back (n);
		}
		const ModelValues before = f.values ();
		// The key is passed in one row only; with null the shifted notes are not conformed,
		// whatever the last argument says.
		DropResult r = drop_notes (f.diff, sel, Beats::ticks (c.dt), c.dnote, c.copy, c.major_key ? &c_major_key : nullptr, VELMOR::ForceNextHigher);
		EXPECT_TRUE (r.applied);
		/* the drag's reversible command is still open for the region's trim */
		EXPECT_TRUE (f.owner.operation_in_progress ());
		// Has to come before the history is looked at, since the step is counted and named once
		// the command is committed.
		f.history.commit_reversible_command ();
		ASSERT_EQ (1u, f.undo_depth ());
		EXPECT_EQ (c.copy ? "copy notes" : "move notes", f.last_step ());
		ModelValues expected = c.expected;
		std::sort (expected.begin (), expected.end ());
		EXPECT_EQ (expected, f.values ());
		EXPECT_EQ (c.low, r.low);
		EXPECT_EQ (c.high, r.high);
		EXPECT_EQ (Beats::ticks (c.max_end), r.max_end);
		// A copy hands back the notes it added, one for each dropped note. A move adds none,
		// though it changes just as many.
		EXPECT_EQ (c.copy ? sel.size () : 0u, r.added.size ());
		const ModelValues after = f.values ();
		f.owner.undo (1);
		EXPECT_EQ (before, f.values ());
		f.owner.redo (1);
		EXPECT_EQ (after, f.values ());
	}
}

TEST (NoteEditOps, ResizeRecordsAndTheLengthShown)
{
	struct Case {
		const char* what;
		bool at_front;
		// The time the dragged edge is taken to, and the snap offset that is subtracted from it:
		// 4800 less 480 puts the end at 4320, a length of 2400.
		int64_t t, snap;
		NoteValues expected; /* of a note 1920..3840 */
		const char* text;
	};
	// Moving the front keeps the end at 3840, so a front at 960 gives 2880 ticks. An end at or
	// before the start leaves one tick, but a front that reaches the end is not recorded at all.
	// The text has a lowest value of its own: it shows 0.067 beats in those cases, whatever the
	// model then holds.
	const std::vector<Case> cases {
		{ "end later", false, 4800, 0, nv (1920, 2880, 60), "1.500 beats" },
		{ "end less the snap offset", false, 4800, 480, nv (1920, 2400, 60), "1.250 beats" },
		{ "end at the start: one tick", false, 1920, 0, nv (1920, 1, 60), "0.067 beats" },
		{ "end before the start", false, 1000, 0, nv (1920, 1, 60), "0.067 beats" },
		{ "front earlier", true, 960, 0, nv (960, 2880, 60), "1.500 beats" },
		{ "front later", true, 2880, 0, nv (2880, 960, 60), "0.500 beats" },
		{ "front at the end changes nothing", true, 3840, 0, nv (1920, 1920, 60), "0.067 beats" },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		NoteModelFixture f;
		NotePtr n = f.add (1920, 1920, 60);
		// Asked before the resize is applied, while the note still runs from 1920 to 3840, as
		// during a drag.
		EXPECT_EQ (c.text, resize_length_text (n, c.at_front, Beats::ticks (c.t), Beats::ticks (c.snap)));
		ASSERT_TRUE (f.diff.start ("resize notes", true));
		record_resize (f.diff, n, c.at_front, Beats::ticks (c.t), Beats::ticks (c.snap));
		f.diff.apply (false, false);
		EXPECT_EQ (ModelValues { c.expected }, f.values ());
		f.owner.undo (1);
		EXPECT_EQ ((ModelValues { nv (1920, 1920, 60) }), f.values ());
	}
}
