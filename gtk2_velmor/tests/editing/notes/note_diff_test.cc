/* The note-diff protocol: one open command per view, applied as one undo
 * step (or inside the caller's), ended, or aborted; and the single-note
 * recorders' new values. */

#include <gtest/gtest.h>

#include "note_test_util.h"

using Temporal::Beats;
typedef VELMOR::MidiModel::NoteDiffCommand Cmd;

TEST (NoteDiff, WithoutModelNothingOpens)
{
	// NoteDiff is built by hand here with no set_model call, because the diff in NoteModelFixture
	// already has a model and its start succeeds.
	ZELT::HistoryOwner owner ("h");
	NoteEditHistory h (&owner);
	NoteDiff diff (h);
	// The refusal has to come before the history is touched. Had start begun its reversible
	// command first, nothing would be left to close it, and the check on operation_in_progress
	// below would fail.
	EXPECT_FALSE (diff.start ("add note", true));
	EXPECT_FALSE (diff.open ());
	EXPECT_FALSE (owner.operation_in_progress ());
	/* marks are made whatever, so the note shows selected once it arrives */
	auto n = std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 60, 100);
	diff.add_note (n, true, true);
	EXPECT_EQ (1u, diff.marked_for_selection ().count (n));
	EXPECT_EQ (1u, diff.marked_for_velocity ().count (n));
}

TEST (NoteDiff, SecondStartKeepsTheOpenCommand)
{
	/* whether the refused start asked to begin a reversible command or
	 * not, nothing is begun: the history stays one level deep, the apply
	 * closes it, and the next edit is a step of its own */
	for (bool begin_again : { false, true }) {
		SCOPED_TRACE (begin_again ? "second start begins" : "second start does not begin");
		NoteModelFixture f;
		ASSERT_TRUE (f.diff.start ("first", true));
		// The pointer is kept so that identity can be compared: a refused start must neither
		// replace nor drop the command that already holds the caller's edits.
		Cmd* first = f.diff.command ();
		EXPECT_FALSE (f.diff.start ("second", begin_again));
		EXPECT_EQ (first, f.diff.command ());
		// A second level would outlast the single apply below, leaving the operation in progress
		// and making the next edit part of the same step.
		EXPECT_EQ (1u, f.owner.reversible_command_depth ());
		f.diff.add_note (std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 60, 100), false, false);
		f.diff.apply (false, false);
		EXPECT_FALSE (f.owner.operation_in_progress ());
		EXPECT_EQ (1u, f.undo_depth ());
		EXPECT_EQ ("first", f.last_step ());

		ASSERT_TRUE (f.diff.start ("third", true));
		// This note starts at beat 1, where the first one ends, so the two applies do not overlap
		// in the model.
		f.diff.add_note (std::make_shared<Noktal::Note<Beats>> (0, Beats (1, 0), Beats (1, 0), 62, 100), false, false);
		f.diff.apply (false, false);
		EXPECT_FALSE (f.owner.operation_in_progress ());
		EXPECT_EQ (2u, f.undo_depth ());
		EXPECT_EQ ("third", f.last_step ());
	}
}

TEST (NoteDiff, ApplyIsOneUndoStepAndUndoRedoRestoreTheModel)
{
	NoteModelFixture f;
	// The arguments are start and length in ticks, then the note number. Velocity and channel fall
	// back to 100 and 0, as the expected values below show.
	auto a = f.add (0, 960, 60);
	f.add (1920, 960, 64);
	const ModelValues before = f.values ();

	ASSERT_TRUE (f.diff.start ("move notes", true));
	// Two changes to one note and an added note go into the same command. One beat is 1920 ticks,
	// so the note moves from 0 to 1920, and its number goes from 60 to 62.
	f.diff.change_note_time (a, Beats (1, 0), true);
	f.diff.change_note_note (a, 2, true);
	f.diff.add_note (std::make_shared<Noktal::Note<Beats>> (1, Beats (4, 0), Beats (0, 480), 72, 90), true, false);
	f.diff.apply (false, false);

	EXPECT_FALSE (f.diff.open ());
	EXPECT_FALSE (f.owner.operation_in_progress ());
	EXPECT_EQ (1u, f.undo_depth ());
	const ModelValues after = f.values ();
	// NoteValues takes start, length, note, velocity and channel in that order. Two notes now
	// share tick 1920 and are listed lower note first; the added one starts at 4 * 1920 = 7680.
	const ModelValues expected { NoteValues (1920, 960, 62, 100, 0), NoteValues (1920, 960, 64, 100, 0), NoteValues (7680, 480, 72, 90, 1) };
	EXPECT_EQ (expected, after);

	f.owner.undo (1);
	EXPECT_EQ (before, f.values ());
	f.owner.redo (1);
	EXPECT_EQ (after, f.values ());
}

TEST (NoteDiff, AbortLeavesModelAndHistoryAlone)
{
	NoteModelFixture f;
	auto a = f.add (0, 960, 60);
	const ModelValues before = f.values ();
	ASSERT_TRUE (f.diff.start ("velocity edit", true));
	f.diff.change_note_velocity (a, 5, false);
	f.diff.remove_note (a);
	// Recorded edits reach the model only through apply, so dropping the command is enough to
	// leave the note as it was. Abort also closes the reversible command that start began, without
	// leaving an undo step.
	f.diff.abort ();
	EXPECT_FALSE (f.diff.open ());
	EXPECT_FALSE (f.owner.operation_in_progress ());
	EXPECT_EQ (0u, f.undo_depth ());
	EXPECT_EQ (before, f.values ());
}

TEST (NoteDiff, SubcommandsEndedTogetherAreOneStep)
{
	/* the brush paints note after note, each applied at once, one step at the end */
	NoteModelFixture f;
	// The caller opens the history operation itself, so each start below passes false and joins it
	// instead of beginning another.
	f.history.begin_reversible_command ("brush notes");
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE (f.diff.start ("add note", false));
		f.diff.add_note (std::make_shared<Noktal::Note<Beats>> (0, Beats (i, 0), Beats (0, 480), 60 + i, 100), true, false);
		// Applied as a subcommand, the note enters the model at once while the outer operation
		// stays open. The next start succeeds because apply has already given up its command.
		f.diff.apply (true, false);
		EXPECT_EQ ((size_t) i + 1, f.model->n_notes ());
	}
	EXPECT_TRUE (f.owner.operation_in_progress ());
	// Closing the operation is left to end, since no subcommand apply does it. The step takes its
	// name from begin_reversible_command, not from the "add note" commands inside.
	f.diff.end ();
	EXPECT_FALSE (f.owner.operation_in_progress ());
	ASSERT_EQ (1u, f.undo_depth ());
	EXPECT_EQ ("brush notes", f.last_step ());
	f.owner.undo (1);
	EXPECT_EQ (0u, f.model->n_notes ());
}

TEST (NoteDiff, ApplyKeepsSelectionMarksOnlyAsTheCommandNeeds)
{
	NoteModelFixture f;
	auto a = f.add (0, 960, 60);
	auto b = f.add (960, 960, 62);

	/* while the model redisplays, every added item is to be selected */
	bool during = false;
	// Declared after the fixture and the flag, the connection is destroyed before them, so the
	// slot cannot run with dangling references.
	ZELT::ScopedConnection c;
	// The flag is sampled inside the signal because apply resets it before returning; a check
	// afterwards would only ever see false.
	f.model->ContentsChanged.connect_same_thread (c, [&] () { during = f.diff.select_all_notes_after_add (); });

	/* adds or removes: the selection is marked for the redisplay, then forgotten */
	ASSERT_TRUE (f.diff.start ("add", true));
	auto n = std::make_shared<Noktal::Note<Beats>> (0, Beats (4, 0), Beats (1, 0), 70, 100);
	f.diff.add_note (n, true, true);
	f.diff.apply (false, false, { a, b });
	EXPECT_TRUE (during);
	EXPECT_FALSE (f.diff.select_all_notes_after_add ());
	EXPECT_TRUE (f.diff.marked_for_selection ().empty ());
	EXPECT_TRUE (f.diff.marked_for_velocity ().empty ());

	/* a copy keeps its marks for the copies' own selection */
	ASSERT_TRUE (f.diff.start ("copy", true));
	auto copy = std::make_shared<Noktal::Note<Beats>> (0, Beats (8, 0), Beats (1, 0), 70, 100);
	f.diff.add_note (copy, true, true);
	// The second argument marks this as a copy. The selection passed in is not added to the marks,
	// so only the new note stays marked and the source a does not. Velocity marks are dropped
	// either way.
	f.diff.apply (false, true, { a });
	EXPECT_EQ (NoteDiff::NoteSet ({ copy }), f.diff.marked_for_selection ());
	EXPECT_TRUE (f.diff.marked_for_velocity ().empty ());
	// Marks kept after a copy are the caller's to clear. Without this, the check for an empty set
	// after the velocity edit would find the copy still there.
	f.diff.marked_for_selection ().clear ();

	/* only changes: no marks are made */
	ASSERT_TRUE (f.diff.start ("velocity", true));
	f.diff.change_note_velocity (a, 1, true);
	f.diff.apply (false, false, { a });
	EXPECT_TRUE (f.diff.marked_for_selection ().empty ());
	EXPECT_EQ (3u, f.undo_depth ());
}

TEST (NoteDiff, RecordersComputeTheNewValue)
{
	struct Case {
		const char* what;
		int64_t start, length;
		int note, velocity, channel;
		std::function<void (NoteDiff&, NoteEditOps::NotePtr const&)> edit;
		// Relative edits stop at the ends of the range: channel 1 - 3 gives 0 and 14 + 3 gives 15,
		// velocity 120 + 10 gives 127, note 5 - 12 gives 0, and a start of 480 - 960 gives 0.
		NoteValues expected;
	};
	// A front trim moves the start and takes the same amount off the length: +480 on 0/960 gives
	// 480/480. An end trim changes only the length. With both, 960/960 trimmed by +480 and +240
	// gives start 1440 and length 960 - 480 + 240 = 720. A front trim that would use up the whole
	// length is refused and the note stays as it was; an end trim is refused only once the length
	// would go below zero, so -960 is recorded and -961 is not.
	const std::vector<Case> cases {
		{ "channel -3 from 1", 0, 960, 60, 100, 1, [] (NoteDiff& d, auto const& n) { d.change_note_channel (n, -3, true); }, NoteValues (0, 960, 60, 100, 0) },
		{ "channel -3 from 5", 0, 960, 60, 100, 5, [] (NoteDiff& d, auto const& n) { d.change_note_channel (n, -3, true); }, NoteValues (0, 960, 60, 100, 2) },
		{ "channel +3 from 14", 0, 960, 60, 100, 14, [] (NoteDiff& d, auto const& n) { d.change_note_channel (n, 3, true); }, NoteValues (0, 960, 60, 100, 15) },
		{ "channel absolute", 0, 960, 60, 100, 14, [] (NoteDiff& d, auto const& n) { d.change_note_channel (n, 9, false); }, NoteValues (0, 960, 60, 100, 9) },
		{ "velocity +10 at 120", 0, 960, 60, 120, 0, [] (NoteDiff& d, auto const& n) { d.change_note_velocity (n, 10, true); }, NoteValues (0, 960, 60, 127, 0) },
		{ "velocity absolute", 0, 960, 60, 120, 0, [] (NoteDiff& d, auto const& n) { d.change_note_velocity (n, 33, false); }, NoteValues (0, 960, 60, 33, 0) },
		{ "note -12 at 5", 0, 960, 5, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_note (n, -12, true); }, NoteValues (0, 960, 0, 100, 0) },
		{ "note +12 at 120", 0, 960, 120, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_note (n, 12, true); }, NoteValues (0, 960, 127, 100, 0) },
		{ "note absolute negative", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_note (n, -4, false); }, NoteValues (0, 960, 0, 100, 0) },
		{ "time -960 from 480", 480, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_time (n, Beats::ticks (-960), true); }, NoteValues (0, 960, 60, 100, 0) },
		{ "time -480 from 960", 960, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_time (n, Beats::ticks (-480), true); }, NoteValues (480, 960, 60, 100, 0) },
		{ "time absolute", 960, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_time (n, Beats::ticks (5000), false); }, NoteValues (5000, 960, 60, 100, 0) },
		{ "length", 960, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.change_note_length (n, Beats::ticks (100)); }, NoteValues (960, 100, 60, 100, 0) },
		{ "trim front -960 from 480", 480, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats::ticks (-960), Beats ()); }, NoteValues (0, 1920, 60, 100, 0) },
		{ "trim front +960 of 960 long", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats::ticks (960), Beats ()); }, NoteValues (0, 960, 60, 100, 0) },
		{ "trim front +480", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats::ticks (480), Beats ()); }, NoteValues (480, 480, 60, 100, 0) },
		/* the model keeps every note at least one tick long */
		{ "trim end -960 of 960 long", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats (), Beats::ticks (-960)); }, NoteValues (0, 1, 60, 100, 0) },
		{ "trim end -961 of 960 long", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats (), Beats::ticks (-961)); }, NoteValues (0, 960, 60, 100, 0) },
		{ "trim end +480", 0, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats (), Beats::ticks (480)); }, NoteValues (0, 1440, 60, 100, 0) },
		{ "trim both", 960, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats::ticks (-480), Beats::ticks (480)); }, NoteValues (480, 1920, 60, 100, 0) },
		{ "trim front later, end later", 960, 960, 60, 100, 0, [] (NoteDiff& d, auto const& n) { d.trim_note (n, Beats::ticks (480), Beats::ticks (240)); }, NoteValues (1440, 720, 60, 100, 0) },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// A fresh fixture for each case keeps the history to that case's edit, so undoing one step
		// cannot reach an earlier one.
		NoteModelFixture f;
		auto n = f.add (c.start, c.length, c.note, c.velocity, c.channel);
		const ModelValues before = f.values ();
		ASSERT_TRUE (f.diff.start (c.what, true));
		c.edit (f.diff, n);
		f.diff.apply (false, false, { n });
		EXPECT_EQ (ModelValues { c.expected }, f.values ());
		const ModelValues after = f.values ();
		// For refused trims the values before and after are equal, so this round trip holds there
		// whether or not a step was recorded.
		f.owner.undo (1);
		EXPECT_EQ (before, f.values ());
		f.owner.redo (1);
		EXPECT_EQ (after, f.values ());
	}
}

TEST (NoteDiff, RecordersWithoutOpenCommandRecordNothing)
{
	NoteModelFixture f;
	auto n = f.add (0, 960, 60);
	f.diff.change_note_velocity (n, 10, true);
	f.diff.change_note_channel (n, 3, true);
	f.diff.change_note_time (n, Beats (1, 0), true);
	f.diff.trim_note (n, Beats::ticks (10), Beats::ticks (10));
	// The return value is the computed note, 60 + 2 = 62, even though nothing is recorded and the
	// model keeps 60.
	EXPECT_EQ (62, f.diff.change_note_note (n, 2, true));
	EXPECT_EQ (ModelValues { NoteValues (0, 960, 60, 100, 0) }, f.values ());
	EXPECT_EQ (0u, f.undo_depth ());
}

TEST (NoteDiff, OverAViewsStateTheCommandOutlivesTheWrapper)
{
	NoteModelFixture f;
	// These four variables stand in for the view's state. The wrappers work on them by reference,
	// so they must outlive each NoteDiff built over them.
	NoteDiff::Command* cmd = nullptr;
	NoteDiff::NoteSet sel, vel;
	bool select_all = false;
	auto n = std::make_shared<Noktal::Note<Beats>> (0, Beats (), Beats (1, 0), 60, 100);
	{
		// This wrapper goes out of scope with its command still open, and its destruction must
		// neither apply nor abort it.
		NoteDiff d (f.history, cmd, sel, vel, select_all);
		d.set_model (f.model);
		ASSERT_TRUE (d.start ("add note", true));
		d.add_note (n, true, true);
	}
	/* the view still holds the open command and the marks */
	ASSERT_NE (nullptr, cmd);
	EXPECT_EQ (1u, sel.count (n));
	EXPECT_EQ (1u, vel.count (n));
	{
		NoteDiff d (f.history, cmd, sel, vel, select_all);
		// The model is not among the shared variables, so each new wrapper has to be given it
		// again. The open command is picked up from cmd without another start.
		d.set_model (f.model);
		EXPECT_TRUE (d.open ());
		d.apply (false, false);
	}
	// Apply resets the pointer through the reference, so a later wrapper over the same state does
	// not take the finished command for an open one.
	EXPECT_EQ (nullptr, cmd);
	EXPECT_TRUE (vel.empty ());
	EXPECT_EQ (1u, f.model->n_notes ());
	EXPECT_EQ (1u, f.undo_depth ());
}
