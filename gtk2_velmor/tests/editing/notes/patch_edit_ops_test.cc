/* Patch-change and system-exclusive edits: the patch in force at a time and
 * channel, and each edit one finished undo step that undoes and redoes
 * exactly. */

#include <functional>

#include <gtest/gtest.h>

#include "editing/notes/patch_edit_ops.h"
#include "note_test_util.h"

using Temporal::Beats;
using namespace PatchEditOps;
using MIDI::Name::PatchPrimaryKey;

namespace {

/* time (ticks), channel, program, bank */
typedef std::tuple<int64_t, int, int, int> PatchValues;

// Takes the read lock for the whole walk and returns plain values, so a result stays comparable
// after later edits change the model. Sorting by time, then channel, program and bank makes the
// comparison independent of the order in which the model iterates.
std::vector<PatchValues>
patches (VELMOR::MidiModel const& m)
{
	std::vector<PatchValues> v;
	auto lm = m.read_lock ();
	for (auto const& p : m.patch_changes ()) {
		v.emplace_back (p->time ().to_ticks (), p->channel (), p->program (), p->bank ());
	}
	std::sort (v.begin (), v.end ());
	return v;
}

// Puts a patch change straight into the model under the write lock, bypassing the undo history, so
// setup adds no undo step. The returned pointer is the object the model was given, which the edits
// need as their target.
PatchChangePtr
add (VELMOR::MidiModel& m, int64_t t, int channel, int program, int bank)
{
	auto p = std::make_shared<Noktal::PatchChange<Beats>> (Beats::ticks (t), channel, program, bank);
	auto lm = m.write_lock ();
	m.add_patch_change_unlocked (p);
	return p;
}

} /* namespace */

TEST (PatchEditOps, PatchInForceAtTimeAndChannel)
{
	NoteModelFixture f;
	add (*f.model, 1920, 1, 10, 200);
	add (*f.model, 1920, 2, 20, 300);
	add (*f.model, 7680, 1, 11, 201);
	// Rows give bank before program, the reverse of the arguments to add. Tick 1919 is one before
	// the first patch on channel 1 and yields 0/0, while 7679 still yields bank 200, program 10,
	// because the next change takes over exactly at 7680. Channel 3 has no patch at any time.
	struct { int64_t ticks; int channel; int bank; int program; } const table[] {
		{ 1920, 1, 200, 10 }, { 1920, 2, 300, 20 }, { 1919, 1, 0, 0 }, { 5000, 2, 300, 20 },
		{ 7680, 1, 201, 11 }, { 7679, 1, 200, 10 }, { 9000, 3, 0, 0 },
	};
	for (auto const& t : table) {
		const PatchPrimaryKey k = patch_key_at (f.model.get (), Beats::ticks (t.ticks), (uint8_t) t.channel);
		EXPECT_EQ (t.bank, k.bank ()) << t.ticks << " ch " << t.channel;
		EXPECT_EQ (t.program, k.program ()) << t.ticks << " ch " << t.channel;
	}
	// A null model is accepted and gives the default key.
	EXPECT_EQ (PatchPrimaryKey (), patch_key_at (nullptr, Beats (), 0));
}

TEST (PatchEditOps, EditsAreOneUndoStepEach)
{
	struct Case {
		const char* what;
		std::function<void (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const&)> edit;
		const char* step; /* null: nothing recorded */
		// Must be written in the sorted order that patches() returns.
		std::vector<PatchValues> expected;
	};
	// Every case starts from one patch at tick 960, channel 3, program 127, bank 0. So a program
	// step of -5 gives 122, and a bank step of 130 gives 130.
	const std::vector<Case> cases {
		{ "program up at 127 stays", [] (auto& m, auto& h, auto const& p) { step_patch (m, h, p, false, 1); }, nullptr, { PatchValues (960, 3, 127, 0) } },
		{ "bank down at 0 stays", [] (auto& m, auto& h, auto const& p) { step_patch (m, h, p, true, -1); }, nullptr, { PatchValues (960, 3, 127, 0) } },
		{ "program down", [] (auto& m, auto& h, auto const& p) { step_patch (m, h, p, false, -5); }, "alter patch change", { PatchValues (960, 3, 122, 0) } },
		{ "bank up", [] (auto& m, auto& h, auto const& p) { step_patch (m, h, p, true, 130); }, "alter patch change", { PatchValues (960, 3, 127, 130) } },
		{ "same key", [] (auto& m, auto& h, auto const& p) { change_patch_key (m, h, p, PatchPrimaryKey (127, 0)); }, nullptr, { PatchValues (960, 3, 127, 0) } },
		{ "move", [] (auto& m, auto& h, auto const& p) { move_patch_change (m, h, p, Beats (2, 0)); }, "move patch change", { PatchValues (3840, 3, 127, 0) } },
		{ "delete", [] (auto& m, auto& h, auto const& p) { delete_patch_change (m, h, p); }, "delete patch change", {} },
		{ "alter all but the time", [] (auto& m, auto& h, auto const& p) {
			  // The time equals the existing one, so only channel, program and bank differ; the
			  // bank is 3 * 128 + 9 = 393.
			  change_patch_change (m, h, p, Noktal::PatchChange<Beats> (Beats::ticks (960), 5, 7, 3 * 128 + 9));
		  }, "alter patch change", { PatchValues (960, 5, 7, 393) } },
		{ "add", [] (auto& m, auto& h, auto const&) {
			  // The separate time argument decides the position: 4 beats at 1920 ticks each is
			  // 7680, although the patch passed in carries time zero.
			  auto n = add_patch_change (m, h, Beats (4, 0), Noktal::PatchChange<Beats> (Beats (), 2, 40, 129));
			  EXPECT_TRUE (n);
		  }, "add patch change", { PatchValues (960, 3, 127, 0), PatchValues (7680, 2, 40, 129) } },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.what);
		// A fresh model and history per case keep the undo depth counts absolute.
		NoteModelFixture f;
		PatchChangePtr p = add (*f.model, 960, 3, 127, 0);
		const auto before = patches (*f.model);
		c.edit (*f.model, f.history, p);
		// Checked for the unrecorded cases too: an edit that changes nothing must not leave an
		// operation open.
		EXPECT_FALSE (f.owner.operation_in_progress ());
		EXPECT_EQ (c.expected, patches (*f.model));
		if (!c.step) {
			EXPECT_EQ (0u, f.undo_depth ());
			continue;
		}
		ASSERT_EQ (1u, f.undo_depth ());
		EXPECT_EQ (c.step, f.last_step ());
		const auto after = patches (*f.model);
		f.owner.undo (1);
		EXPECT_EQ (before, patches (*f.model));
		f.owner.redo (1);
		EXPECT_EQ (after, patches (*f.model));
	}
}

TEST (PatchEditOps, DeleteSysexUndoes)
{
	NoteModelFixture f;
	const uint8_t bytes[] { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
	auto s = std::make_shared<Noktal::Event<Beats>> (Noktal::MIDI_EVENT, Beats (1, 0), sizeof (bytes), bytes);
	{
		// The inner block releases the write lock before delete_sysex runs.
		auto lm = f.model->write_lock ();
		f.model->add_sysex_unlocked (s);
	}
	delete_sysex (*f.model, f.history, s);
	EXPECT_TRUE (f.model->sysexes ().empty ());
	ASSERT_EQ (1u, f.undo_depth ());
	EXPECT_EQ ("delete sysex", f.last_step ());
	f.owner.undo (1);
	ASSERT_EQ (1u, f.model->sysexes ().size ());
	// Compares pointers, so undo has to bring back the same event object, not an equal copy.
	EXPECT_EQ (s, *f.model->sysexes ().begin ());
}
