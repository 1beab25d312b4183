/*
 * Builds small note models from plain tick values, edits them through commands and compares sorted
 * snapshots taken before the edit, after it and after undo. Two helpers carry most of the tests:
 * one fills a model under its write lock, the other reads it back as tuples that compare with ==.
 * Diff commands are filled by hand, while the note operators take a selection and hand back a
 * command that the test runs itself. In both cases the test owns the command and has to free it.
 * Times are in ticks, 1920 to a beat. The last test leaves notes aside and checks the lists that
 * hold controller data.
 */
#include <memory>

#include "velmor/media/midi_model.h"
#include "velmor/media/midi_operator.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"

#include <gtest/gtest.h>

using namespace VELMOR;
using Temporal::Beats;

namespace {

typedef MidiModel::NoteDiffCommand NDC;
typedef Noktal::Note<Beats> Note;

// Every note gets channel 0. The casts to uint8_t mean that note and velocity have to be given
// within 0 to 255.
std::shared_ptr<MidiModel>
model_with (std::vector<std::tuple<int, int, int, int>> const& notes /* start ticks, length ticks, note, velocity */)
{
	std::shared_ptr<MidiModel> m (new MidiModel ());
	// Held until the function returns, because add_note_unlocked leaves the locking to its caller.
	auto lm = m->write_lock ();
	for (auto const& n : notes) {
		m->add_note_unlocked (MidiModel::NotePtr (new Note (0, Beats::ticks (std::get<0> (n)), Beats::ticks (std::get<1> (n)), (uint8_t) std::get<2> (n), (uint8_t) std::get<3> (n))));
	}
	return m;
}

/* (start ticks, length ticks, note, velocity) of every note, in order */
std::vector<std::tuple<int64_t, int64_t, int, int>>
dump (std::shared_ptr<MidiModel> m)
{
	std::vector<std::tuple<int64_t, int64_t, int, int>> v;
	auto lm = m->read_lock ();
	for (auto const& n : m->notes ()) {
		v.push_back (std::make_tuple (n->time ().to_ticks (), n->length ().to_ticks (), (int) n->note (), (int) n->velocity ()));
	}
	// Tuples compare from the left, so notes with equal starts are ordered by length, then note
	// number. The indexes used in the tests refer to this order, not to the order the notes were
	// passed in. The channel is not in the tuple, so comparing two dumps says nothing about it.
	std::sort (v.begin (), v.end ());
	return v;
}

// The operators take a list of note sequences. This makes a list with one sequence holding the
// whole model.
std::vector<MidiOperator::Notes>
all_notes (std::shared_ptr<MidiModel> m)
{
	auto lm = m->read_lock ();
	return { m->notes () };
}

}

/* Note diff commands change, add and remove notes and undo exactly. */
TEST (MidiModelTest, NoteDiffCommandsUndoAndRedo)
{
	std::shared_ptr<MidiModel> m = model_with ({ { 0, 960, 60, 100 }, { 1920, 960, 64, 90 } });
	const auto before = dump (m);
	// Keeps hold of the note itself, so that the three changes below all go to the same note
	// whatever its start becomes.
	MidiModel::NotePtr first = *m->notes ().begin ();
	NDC* cmd = m->new_note_diff_command ("edit");
	cmd->change (first, NDC::NoteNumber, (uint8_t) 62);
	cmd->change (first, NDC::StartTime, Beats::ticks (480));
	cmd->change (first, NDC::Velocity, (uint8_t) 200); /* clamped to 127 */
	cmd->add (MidiModel::NotePtr (new Note (1, Beats::ticks (3840), Beats::ticks (100), 70, 50)));
	// The second note, 64 at tick 1920. One note added and one removed leave the count at 2.
	cmd->remove (*std::next (m->notes ().begin ()));
	(*cmd) ();
	const auto after = dump (m);
	ASSERT_EQ (after.size (), 2u);
	// The first note after its three changes: start 0 to 480, number 60 to 62, velocity 200 held
	// to 127. The length was not touched and stays 960.
	EXPECT_EQ (after[0], std::make_tuple ((int64_t) 480, (int64_t) 960, 62, 127));
	EXPECT_EQ (after[1], std::make_tuple ((int64_t) 3840, (int64_t) 100, 70, 50));
	EXPECT_TRUE (m->edited ());
	cmd->undo ();
	EXPECT_EQ (dump (m), before);
	(*cmd) ();
	EXPECT_EQ (dump (m), after);
	delete cmd;

	/* patch changes and sysex */
	MidiModel::PatchChangePtr pc (new Noktal::PatchChange<Beats> (Beats::ticks (0), 0, 5, 0));
	MidiModel::PatchChangeDiffCommand* pcmd = m->new_patch_change_diff_command ("patch");
	pcmd->add (pc);
	(*pcmd) ();
	ASSERT_EQ (m->patch_changes ().size (), 1u);
	MidiModel::PatchChangeDiffCommand* pcmd2 = m->new_patch_change_diff_command ("patch");
	// Edits the patch change that the first command added, so the two commands depend on each
	// other: they are undone in reverse order, this one first.
	pcmd2->change_program (pc, 9);
	pcmd2->change_bank (pc, 130);
	pcmd2->change_time (pc, Beats::ticks (960));
	(*pcmd2) ();
	EXPECT_EQ ((*m->patch_changes ().begin ())->program (), 9);
	EXPECT_EQ ((*m->patch_changes ().begin ())->bank (), 130);
	EXPECT_EQ ((*m->patch_changes ().begin ())->time (), Beats::ticks (960));
	pcmd2->undo ();
	// Read through the pointer kept from before, not through the model: undo has to put the old
	// values back into this very object.
	EXPECT_EQ (pc->program (), 5);
	EXPECT_EQ (pc->bank (), 0);
	EXPECT_EQ (pc->time (), Beats ());
	pcmd->undo ();
	EXPECT_TRUE (m->patch_changes ().empty ());
	delete pcmd;
	delete pcmd2;
}

/* The note operations: transpose, quantize, legatize, strum and transform. */
TEST (MidiModelTest, NoteOperations)
{
	{
		std::shared_ptr<MidiModel> m = model_with ({ { 0, 480, 60, 100 }, { 480, 480, 126, 100 } });
		std::vector<MidiOperator::Notes> sel = all_notes (m);
		Transpose t (3);
		// The operator only builds the command; the notes move when it is run on the next lines.
		// It can return null, hence the check before it is dereferenced.
		std::unique_ptr<ZELT::Command> c (t (m, Beats (), sel));
		ASSERT_TRUE (c);
		(*c) ();
		EXPECT_EQ (dump (m)[0], std::make_tuple ((int64_t) 0, (int64_t) 480, 63, 100));
		// 126 + 3 would be 129, above the highest MIDI note number.
		EXPECT_EQ (std::get<2> (dump (m)[1]), 127); /* stays in range */
		c->undo ();
		EXPECT_EQ (std::get<2> (dump (m)[0]), 60);
	}
	{
		/* quantize to 1/4 beat (480 ticks), full strength; a note within the threshold stays */
		std::shared_ptr<MidiModel> m = model_with ({ { 500, 400, 60, 100 }, { 1000, 470, 62, 100 }, { 1445, 100, 64, 100 } });
		std::vector<MidiOperator::Notes> sel = all_notes (m);
		Quantize q (true, true, Beats::ticks (480), Beats::ticks (480), 1.0f, 0.f, Beats::ticks (10));
		std::unique_ptr<ZELT::Command> c (q (m, Beats (), sel));
		ASSERT_TRUE (c);
		(*c) ();
		const auto d = dump (m);
		// Start 500 goes to 480 and end 900 to 960, so the length grows from 400 to 480. The next
		// note runs from 1000 to 1470 and becomes 960 to 1440, again 480 long.
		EXPECT_EQ (d[0], std::make_tuple ((int64_t) 480, (int64_t) 480, 60, 100));
		EXPECT_EQ (d[1], std::make_tuple ((int64_t) 960, (int64_t) 480, 62, 100));
		EXPECT_EQ (std::get<0> (d[2]), 1445); /* 5 ticks off: inside the threshold */
		/* half strength goes half way; the model's own offset counts */
		std::shared_ptr<MidiModel> m2 = model_with ({ { 100, 480, 60, 100 } });
		std::vector<MidiOperator::Notes> sel2 = all_notes (m2);
		Quantize half (true, false, Beats::ticks (480), Beats::ticks (480), 0.5f, 0.f, Beats ());
		std::unique_ptr<ZELT::Command> c2 (half (m2, Beats::ticks (40), sel2));
		(*c2) ();
		// With the offset of 40 the note sits at 140, whose nearest grid line is 0. Half of that
		// distance is 70, so the start goes from 100 to 30.
		EXPECT_EQ (std::get<0> (dump (m2)[0]), 100 - 70);
	}
	{
		std::shared_ptr<MidiModel> m = model_with ({ { 0, 100, 60, 100 }, { 0, 3000, 64, 100 }, { 960, 2000, 67, 100 }, { 1920, 100, 72, 100 } });
		std::vector<MidiOperator::Notes> sel = all_notes (m);
		// Each note is made to end where the next later start lies, whether it was too short (100)
		// or too long (3000). The two notes at 0 do not count as following each other, or their
		// length would be 0. The last note has nothing after it and is not checked.
		Legatize l (false);
		std::unique_ptr<ZELT::Command> c (l (m, Beats (), sel));
		(*c) ();
		for (auto const& n : dump (m)) {
			if (std::get<0> (n) == 0) {
				EXPECT_EQ (std::get<1> (n), 960);
			}
			if (std::get<0> (n) == 960) {
				EXPECT_EQ (std::get<1> (n), 960);
			}
		}
		// Puts the original lengths back, since the shrinking variant below needs the 100 and the
		// 3000 to tell a kept note from a cut one.
		c->undo ();
		Legatize shrink (true);
		sel = all_notes (m);
		std::unique_ptr<ZELT::Command> c2 (shrink (m, Beats (), sel));
		(*c2) ();
		for (auto const& n : dump (m)) {
			if (std::get<0> (n) == 0 && std::get<2> (n) == 60) {
				EXPECT_EQ (std::get<1> (n), 100); /* did not overlap: kept */
			}
			if (std::get<2> (n) == 64) {
				EXPECT_EQ (std::get<1> (n), 960);
			}
		}
	}
	{
		std::shared_ptr<MidiModel> m = model_with ({ { 0, 960, 67, 100 }, { 0, 960, 60, 100 }, { 0, 960, 64, 100 } });
		std::vector<MidiOperator::Notes> sel = all_notes (m);
		Strum s (true, false);
		std::unique_ptr<ZELT::Command> c (s (m, Beats (), sel));
		(*c) ();
		// Keyed by note number, because strumming changes the starts and with them the order of
		// the dump.
		std::map<int, int64_t> start;
		for (auto const& n : dump (m)) {
			start[std::get<2> (n)] = std::get<0> (n);
		}
		EXPECT_EQ (start[60], 0);
		// The delay grows by 60 ticks per note from the lowest up, although the notes were given
		// as 67, 60, 64.
		EXPECT_EQ (start[64], 60);
		EXPECT_EQ (start[67], 120);
	}
	{
		/* velocity = 10 + index * 20: a ramp */
		std::shared_ptr<MidiModel> m = model_with ({ { 0, 100, 60, 100 }, { 200, 100, 61, 100 }, { 400, 100, 62, 100 } });
		std::vector<MidiOperator::Notes> sel = all_notes (m);
		// A program works on a stack: PUSH puts a value on it, and the operators combine the
		// values already there, so their own argument stays a default one. For index 2 this gives
		// 2, then 2 * 20 = 40, then 40 + 10 = 50, which is written to the property named in prop.
		Transform::Program p;
		p.prop = NDC::Velocity;
		Transform::Operation push_index { Transform::Operation::PUSH, Transform::Value () };
		push_index.arg.source = Transform::Value::INDEX;
		p.ops.push_back (push_index);
		p.ops.push_back (Transform::Operation { Transform::Operation::PUSH, Transform::Value (20.0) });
		p.ops.push_back (Transform::Operation { Transform::Operation::MULT, Transform::Value () });
		p.ops.push_back (Transform::Operation { Transform::Operation::PUSH, Transform::Value (10.0) });
		p.ops.push_back (Transform::Operation { Transform::Operation::ADD, Transform::Value () });
		Transform t (p);
		std::unique_ptr<ZELT::Command> c (t (m, Beats (), sel));
		ASSERT_TRUE (c);
		(*c) ();
		const auto d = dump (m);
		EXPECT_EQ (std::get<3> (d[0]), 10);
		EXPECT_EQ (std::get<3> (d[1]), 30);
		EXPECT_EQ (std::get<3> (d[2]), 50);
		/* the default program (this note's velocity) changes nothing */
		Transform::Program keep;
		keep.prop = NDC::Velocity;
		Transform::Operation pv { Transform::Operation::PUSH, Transform::Value () };
		pv.arg.source = Transform::Value::THIS_NOTE;
		pv.arg.prop = NDC::Velocity;
		keep.ops.push_back (pv);
		Transform k (keep);
		sel = all_notes (m);
		// When no note would change there is no command at all, not an empty one, so callers have
		// to test for null before running it.
		EXPECT_EQ (k (m, Beats (), sel), nullptr);
	}
	{
		/* a length or start with a literal in beats (as the transform dialog
		 * makes it): sums and remainders in ticks, factors as beat counts */
		struct Case {
			// The property is both the value the program starts from and the one it writes. The
			// other of the two expected times keeps its initial value, 300 or 1920.
			NDC::Property prop;
			Transform::Operation::Operator op;
			double beats;
			int64_t start, length; /* expected, ticks */
		};
		const Case cases[] = {
			{ NDC::Length, Transform::Operation::ADD, 0.5, 300, 1920 + 960 },
			{ NDC::Length, Transform::Operation::SUB, 0.25, 300, 1920 - 480 },
			{ NDC::Length, Transform::Operation::MULT, 0.5, 300, 960 },
			{ NDC::Length, Transform::Operation::DIV, 2.0, 300, 960 },
			{ NDC::StartTime, Transform::Operation::MULT, 2.0, 600, 1920 },
			{ NDC::StartTime, Transform::Operation::MOD, 0.125, 300 % 240, 1920 },
		};
		/* a plain number (a random value, a ramp) added to a time is in beats */
		{
			std::shared_ptr<MidiModel> m = model_with ({ { 300, 1920, 60, 100 } });
			std::vector<MidiOperator::Notes> sel = all_notes (m);
			Transform::Program p;
			p.prop = NDC::StartTime;
			Transform::Operation self { Transform::Operation::PUSH, Transform::Value () };
			self.arg.source = Transform::Value::THIS_NOTE;
			self.arg.prop = NDC::StartTime;
			p.ops.push_back (self);
			// A plain double, unlike the BEATS variant used in the loop below: 0.5 is taken as
			// half a beat, 960 ticks.
			p.ops.push_back (Transform::Operation { Transform::Operation::PUSH, Transform::Value (0.5) });
			p.ops.push_back (Transform::Operation { Transform::Operation::ADD, Transform::Value () });
			Transform t (p);
			std::unique_ptr<ZELT::Command> c (t (m, Beats (), sel));
			ASSERT_TRUE (c);
			(*c) ();
			EXPECT_EQ (std::get<0> (dump (m)[0]), 300 + 960);
		}
		for (Case const& k : cases) {
			SCOPED_TRACE (k.op);
			std::shared_ptr<MidiModel> m = model_with ({ { 300, 1920, 60, 100 } });
			std::vector<MidiOperator::Notes> sel = all_notes (m);
			Transform::Program p;
			p.prop = k.prop;
			Transform::Operation self { Transform::Operation::PUSH, Transform::Value () };
			self.arg.source = Transform::Value::THIS_NOTE;
			self.arg.prop = k.prop;
			// Pushed before the literal, which makes it the left operand. The order matters for
			// SUB, DIV and MOD: 1920 - 480, not 480 - 1920.
			p.ops.push_back (self);
			// The variant carries ticks, so 0.125 beats becomes 240 and MOD gives 300 % 240 = 60.
			// For MULT and DIV the same ticks count as beats again: 0.5 is stored as 960, yet 1920
			// * 0.5 gives 960.
			p.ops.push_back (Transform::Operation { Transform::Operation::PUSH, Transform::Value (Variant (Variant::BEATS, k.beats * Beats::PPQN)) });
			p.ops.push_back (Transform::Operation { k.op, Transform::Value () });
			Transform t (p);
			std::unique_ptr<ZELT::Command> c (t (m, Beats (), sel));
			ASSERT_TRUE (c);
			(*c) ();
			const auto d = dump (m);
			EXPECT_EQ (std::get<0> (d[0]), k.start);
			EXPECT_EQ (std::get<1> (d[0]), k.length);
		}
	}
}

/* Removing a note that is not in the model (a stale copy, or one an earlier
 * edit took out already) removes nothing, and undoing it adds nothing: the
 * model after undo is the model before. */
TEST (MidiModelTest, RemovingAbsentNotesUndoesToTheSameModel)
{
	std::shared_ptr<MidiModel> m = model_with ({ { 0, 960, 60, 100 } });
	const auto before = dump (m);
	MidiModel::NotePtr present = *m->notes ().begin ();
	/* equal to the present note, but another note */
	MidiModel::NotePtr twin (new Note (*present));
	MidiModel::NotePtr stranger (new Note (0, Beats::ticks (1920), Beats::ticks (960), 72, 100));
	NDC* cmd = m->new_note_diff_command ("cut");
	cmd->remove (stranger);
	// Notes are matched by identity, not by value: the twin equals the present note in every
	// field, and still the present note has to stay.
	cmd->remove (twin);
	(*cmd) ();
	EXPECT_EQ (dump (m), before);
	cmd->undo ();
	EXPECT_EQ (dump (m), before);

	NDC* cmd2 = m->new_note_diff_command ("cut");
	cmd2->remove (present);
	// Mixes a note that is there with one that is not. Undo may bring back only the one that was
	// really taken out, and running the command again has to remove it once more.
	cmd2->remove (stranger);
	(*cmd2) ();
	EXPECT_TRUE (m->notes ().empty ());
	cmd2->undo ();
	EXPECT_EQ (dump (m), before);
	(*cmd2) ();
	EXPECT_TRUE (m->notes ().empty ());
	delete cmd;
	delete cmd2;
}

/* The editor draws controller data into the model's own lists: they are
 * automation lists in beat time that keep the plain controller
 * interpolation, and an edit of one marks the model for writing. */
TEST (MidiModelTest, ControllerListsAreEditableAutomationLists)
{
	struct Case {
		const char* what;
		// Channels count from 0, so "channel 3" is given as 2.
		Noktal::Parameter param;
		// The top of the value range: 127 for 7-bit data, 16383 for the 14-bit pitch bend.
		double upper;
	};
	const Case cases[] = {
		{ "volume", Noktal::Parameter (MidiCCAutomation, 0, 7), 127 },
		{ "modulation on channel 3", Noktal::Parameter (MidiCCAutomation, 2, 1), 127 },
		{ "pitch bend", Noktal::Parameter (MidiPitchBenderAutomation, 0), 16383 },
		{ "channel pressure", Noktal::Parameter (MidiChannelPressureAutomation, 5), 127 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<MidiModel> m (new MidiModel ());
		// Starts from a cleared flag, so that the checks below can show that creating a list does
		// not mark the model as edited and adding a point does.
		m->set_edited (false);
		// The second argument asks for the control to be made, as the new model has none yet.
		std::shared_ptr<Noktal::Control> ctl = m->control (c.param, true);
		ASSERT_TRUE (ctl);
		std::shared_ptr<AutomationList> al = std::dynamic_pointer_cast<AutomationList> (ctl->list ());
		ASSERT_TRUE (al);
		EXPECT_EQ (al->time_domain (), Temporal::BeatTime);
		EXPECT_EQ (al->interpolation (), Noktal::ControlList::Linear);
		EXPECT_DOUBLE_EQ (al->descriptor ().upper, c.upper);
		EXPECT_EQ (al->automation_state (), Off);
		EXPECT_FALSE (m->edited ());
		EXPECT_TRUE (al->editor_add (Temporal::timepos_t (Beats (1, 0)), 40, false));
		EXPECT_TRUE (m->edited ());
		/* the first point of an empty list also holds its value from the start */
		ASSERT_EQ (m->control_lists ().size (), 1u);
		// One point was added, at beat 1, but the list holds two: that one and another at time
		// zero with the same value, 40.
		ASSERT_EQ (m->control_lists ().front ().second->size (), 2u);
		EXPECT_EQ (al->events ().front ()->when, Temporal::timepos_t (Temporal::BeatTime));
		EXPECT_EQ (al->events ().front ()->value, 40);
	}
}
