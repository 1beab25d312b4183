/*
 * Drives a Sequence in both directions: appended MIDI messages become notes, patch changes,
 * system-exclusive events and control lists, and stored data is iterated back as one time-ordered
 * message stream. Small helpers build messages and beat times and turn an iteration into text that
 * can be compared. The tests hold the sequence's read lock while iterating, and its write lock for
 * append, clear and the calls ending in _unlocked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "noktal/sequence.h"
#include "test_type_map.h"

using namespace Noktal;
using Temporal::Beats;
typedef Sequence<Beats> Seq;

namespace {

// The byte vector dies on return, so the event has to hold its own copy of the bytes.
Event<Beats>
msg(Beats t, std::vector<uint8_t> b)
{
	return Event<Beats>(MIDI_EVENT, t, (uint32_t)b.size(), b.data());
}

Beats
q(int64_t beats, int64_t ticks = 0)
{
	return Beats(beats, ticks);
}

/* A compact text form of an iteration: "time:bytes" per message. */
std::vector<std::string>
play(const Seq& s, Beats from = Beats(), bool discrete = false)
{
	std::vector<std::string> out;
	// Held until the iteration is over. The lock is taken here, so a caller must have let go of
	// its write lock first.
	Seq::ReadLock lm(s.lock());
	for (auto i = s.begin(from, discrete); i != s.end(); ++i) {
		std::string m = std::to_string(i->time().to_ticks()) + ":";
		// Two hex digits and the terminating zero fit, as one byte never prints longer than "ff".
		char hex[4];
		for (uint32_t k = 0; k < i->size(); ++k) {
			snprintf(hex, sizeof(hex), "%02x", i->buffer()[k]);
			m += hex;
		}
		out.push_back(m);
	}
	return out;
}

} // namespace

TEST(Sequence, AppendPairsNotesAndCollectsEverything)
{
	TestTypeMap tm;
	Seq s(tm);
	{
		// The block ends this lock before the read lock below is taken on the same thread.
		Seq::WriteLock lm(s.lock());
		// Appending is bracketed: start_write, then messages in time order, then end_write, which
		// decides what happens to notes still sounding.
		s.start_write();
		s.append(msg(q(0), {0x90, 60, 100}), 1001);
		s.append(msg(q(0), {0xB0, 0, 1}));          // bank MSB
		s.append(msg(q(0), {0xB0, 32, 2}));         // bank LSB
		// The two bank messages before it only set the bank, 1 * 128 + 2 = 130. The program change
		// completes the patch change, which therefore takes this message's id.
		s.append(msg(q(0), {0xC0, 5}), 2002);       // program -> patch change, bank 130
		s.append(msg(q(1), {0x91, 62, 80}));
		s.append(msg(q(1), {0x90, 60, 0}));         // note-on velocity 0 ends note 60
		s.append(msg(q(2), {0xB0, 7, 90}));         // volume -> a control list
		s.append(msg(q(2), {0xE1, 0x00, 0x50}));    // bender, channel 1
		s.append(msg(q(2), {0xF0, 0x7E, 0x01, 0xF7}), 3003);
		s.append(msg(q(3), {0x91, 62, 70}));        // second note-on of a sounding note ends the first
		s.append(msg(q(3), {0x85, 40, 0}));         // a stray note-off: ignored
		s.append(msg(q(4), {0x90, 64, 1}));         // never ended
		// Two notes still sound here, the second 62 from beat 3 and the 64 from beat 4, and both
		// are closed at beat 6.
		s.end_write(Seq::ResolveStuckNotes, q(6));
	}
	Seq::ReadLock lm(s.lock());
	// The notes are 60 (beats 0 to 1), 62 (1 to 3), 62 again (3 to 6) and 64 (4 to 6). The stray
	// note-off adds none.
	ASSERT_EQ(s.n_notes(), 4u);
	auto n = s.notes().begin();
	EXPECT_EQ((*n)->note(), 60);
	EXPECT_EQ((*n)->id(), 1001);
	EXPECT_EQ((*n)->end_time(), q(1));
	++n;
	EXPECT_EQ((*n)->note(), 62);
	EXPECT_EQ((*n)->channel(), 1);
	EXPECT_EQ((*n)->end_time(), q(3));
	++n;
	EXPECT_EQ((*n)->time(), q(3));
	EXPECT_EQ((*n)->velocity(), 70);
	++n;
	EXPECT_EQ((*n)->end_time(), q(6)); // resolved where the write ended

	ASSERT_EQ(s.patch_changes().size(), 1u);
	auto pc = *s.patch_changes().begin();
	EXPECT_EQ(pc->bank(), 130);
	EXPECT_EQ(pc->program(), 5);
	EXPECT_EQ(pc->id(), 2002);
	ASSERT_EQ(s.sysexes().size(), 1u);
	EXPECT_EQ((*s.sysexes().begin())->id(), 3003);

	std::set<Parameter> with_data;
	s.what_has_data(with_data);
	// Controllers 0 and 32 are absent, as they went into the patch change instead of control
	// lists.
	EXPECT_EQ(with_data, (std::set<Parameter>{Parameter(TestTypeMap::Controller, 0, 7), Parameter(TestTypeMap::PitchBender, 1, 0)}));
	auto vol = s.control(Parameter(TestTypeMap::Controller, 0, 7));
	ASSERT_TRUE(vol);
	EXPECT_EQ(vol->list()->time_domain(), Temporal::BeatTime);
	EXPECT_DOUBLE_EQ(vol->list()->eval(Temporal::timepos_t(q(2))), 90.0);
	// The bend data 0x00, 0x50 make 0x50 << 7 = 10240; the list keeps the full 14-bit value.
	EXPECT_DOUBLE_EQ(s.control(Parameter(TestTypeMap::PitchBender, 1, 0))->list()->eval(Temporal::timepos_t(q(2))), 0x50 << 7);

	EXPECT_EQ(s.lowest_note(), 60);
	EXPECT_EQ(s.highest_note(), 64);
	// One bit per channel: notes on channels 0 and 1 give 0x1 | 0x2. The note-off on channel 5
	// leaves no bit.
	EXPECT_EQ(s.channels_with_notes(), 0x3);
	EXPECT_FALSE(s.empty());
	EXPECT_EQ(s.duration(), q(6));

	// stuck notes can be dropped instead
	Seq d(tm);
	// Declared after d and so destroyed before it, which releases the lock while the sequence
	// still exists.
	Seq::WriteLock wl(d.lock());
	d.start_write();
	d.append(msg(q(0), {0x90, 60, 100}));
	d.end_write(Seq::DeleteStuckNotes, q(1));
	EXPECT_EQ(d.n_notes(), 0u);
}

TEST(Sequence, IterationInTimeOrder)
{
	TestTypeMap tm;
	Seq s(tm);
	Seq::WriteLock wl(s.lock());
	s.add_note_unlocked(std::make_shared<Seq::NoteType>(0, q(1), q(1), 60, 100)); // 1 .. 2
	s.add_note_unlocked(std::make_shared<Seq::NoteType>(0, q(2), q(1), 62, 90));  // 2 .. 3
	// Added last although it starts first, so the expected output holds only if the sequence sorts
	// by time and not by insertion.
	s.add_note_unlocked(std::make_shared<Seq::NoteType>(0, q(0), q(4), 48, 80));  // 0 .. 4
	s.add_patch_change_unlocked(std::make_shared<PatchChange<Beats>>(q(2), 0, 3, 0));
	auto sx = std::make_shared<Event<Beats>>(msg(q(2), {0xF0, 0x01, 0xF7}));
	s.add_sysex_unlocked(sx);
	auto c = s.control(Parameter(TestTypeMap::Controller, 0, 1), true);
	c->list()->set_interpolation(ControlList::Discrete);
	c->list()->fast_simple_add(Temporal::timepos_t(q(2)), 64);
	c->list()->fast_simple_add(Temporal::timepos_t(q(5)), 0);
	// play() takes the read lock on this same thread, so the write lock must go first.
	wl.unlock();

	// Beat 2, tick 3840, is where the order of kinds shows: note-off, patch change, controller,
	// system-exclusive, note-on. Ending 60 before 62 starts and sending the program before the new
	// note lets that note sound with the new patch.
	const std::vector<std::string> expected = {
		"0:903050",               // 48 on
		"1920:903c64",            // 60 on
		"3840:803c40",            // 60 off (offs first at one time)
		"3840:b00000", "3840:b02000", "3840:c003", // patch change: MSB, LSB, program
		"3840:b00140",            // controller 1 = 64
		"3840:f001f7",            // system exclusive
		"3840:903e5a",            // 62 on
		"5760:803e40",            // 62 off
		"7680:803040",            // 48 off
		"9600:b00100",            // controller 1 = 0
	};
	EXPECT_EQ(play(s), expected);

	// from beat 1: the sounding note 48 is left out, everything later plays
	auto later = play(s, q(1));
	ASSERT_FALSE(later.empty());
	// Beat 1 itself is included: a note that starts exactly at the starting time plays.
	EXPECT_EQ(later.front(), "1920:903c64");
	// The note-off at beat 4 is left out as well, since its note-on was never sent.
	EXPECT_EQ(std::count(later.begin(), later.end(), std::string("7680:803040")), 0);
	EXPECT_EQ(later.back(), "9600:b00100");

	// filtered parameters do not play
	Seq::ReadLock rl(s.lock());
	int controls = 0;
	for (auto i = s.begin(Beats(), false, {Parameter(TestTypeMap::Controller, 0, 1)}); i != s.end(); ++i) {
		// The number is tested because the patch change still sends its bank as controllers 0 and
		// 32, which the filter does not concern.
		controls += i->is_cc() && i->cc_number() == 1;
	}
	EXPECT_EQ(controls, 0);
}

TEST(Sequence, InterpolatedControllersSendEveryValueChange)
{
	TestTypeMap tm;
	Seq s(tm);
	auto c = s.control(Parameter(TestTypeMap::Controller, 2, 7), true);
	// The expected values below depend on linear interpolation, so the test stops here if the type
	// map gives this parameter another default.
	ASSERT_EQ(c->list()->interpolation(), ControlList::Linear);
	// From 0 to 8 in four beats the line rises by one every 960 ticks, then stays flat until beat
	// 8.
	c->list()->fast_simple_add(Temporal::timepos_t(q(0)), 0);
	c->list()->fast_simple_add(Temporal::timepos_t(q(4)), 8);
	c->list()->fast_simple_add(Temporal::timepos_t(q(8)), 8);

	Seq::ReadLock rl(s.lock());
	std::vector<int> values;
	std::vector<int64_t> times;
	for (auto i = s.begin(); i != s.end(); ++i) {
		ASSERT_TRUE(i->is_cc());
		EXPECT_EQ(i->channel(), 2);
		EXPECT_EQ(i->cc_number(), 7);
		values.push_back(i->cc_value());
		times.push_back(i->time().to_ticks());
	}
	EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8})); // each value once, none after the flat end
	// Starts at 1 because the first value, 0, is sent at the start of the line and not at a
	// crossing; the formula would put it at -480.
	for (size_t k = 1; k < times.size(); ++k) {
		EXPECT_GT(times[k], times[k - 1]);
		// A value is sent when the line rounds to it. Value 3, for example, is due at 2.5 * 960 =
		// 2400 ticks, with 40 ticks of tolerance.
		EXPECT_NEAR(times[k], (values[k] - 0.5) * 960, 40); // where the line crosses v - 0.5
	}
	// starting inside a segment: the line's value there first, then each change
	std::vector<int> from2;
	std::vector<int64_t> t2;
	for (auto i = s.begin(q(2)); i != s.end(); ++i) {
		from2.push_back(i->cc_value());
		t2.push_back(i->time().to_ticks());
	}
	// At beat 2 the line stands at 4, which is sent at once although no point lies there; 5
	// follows near 4.5 * 960 = 4320 ticks.
	EXPECT_EQ(from2, (std::vector<int>{4, 5, 6, 7, 8}));
	EXPECT_EQ(t2.front(), q(2).to_ticks());
	// discrete iteration plays the points only
	std::vector<int> discrete;
	for (auto i = s.begin(Beats(), true); i != s.end(); ++i) {
		discrete.push_back(i->cc_value());
	}
	// Here the repeated 8 is sent, because each point plays even when the value does not change.
	EXPECT_EQ(discrete, (std::vector<int>{0, 8, 8}));
}

/* Controller lists may be edited between two steps of an iteration: the point the
 * iterator was heading for can be gone, and points added ahead of it play. */
TEST(Sequence, ControllerListEditedDuringIteration)
{
	TestTypeMap tm;
	Seq s(tm);
	auto c = s.control(Parameter(TestTypeMap::Controller, 0, 10), true);
	std::shared_ptr<ControlList> l = c->list();
	// Discrete, so that each point gives exactly one message and the values can be matched to
	// points.
	l->set_interpolation(ControlList::Discrete);
	for (int b = 1; b <= 4; ++b) {
		l->fast_simple_add(Temporal::timepos_t(q(b)), 10 * b);
	}
	struct Case {
		const char* what;
		std::function<void(ControlList&)> edit; ///< after the first message
		std::vector<int> values;                ///< every message, the first included
	};
	// Points lie at beats 1 to 4 with values 10 to 40, and each edit runs while the iterator
	// stands on the first. The added point at 2 beats 480 ticks falls between 20 and 30 and plays;
	// the one at 480 ticks lies before beat 1 and does not.
	const Case cases[] = {
		{"no edit", [](ControlList&) {}, {10, 20, 30, 40}},
		{"the next point erased",
		 [](ControlList& cl) {
			 for (auto i = cl.begin(); i != cl.end(); ++i) {
				 if ((*i)->when == Temporal::timepos_t(q(2))) {
					 cl.erase(i);
					 // Erasing makes i unusable, so the loop must end before it is advanced.
					 break;
				 }
			 }
		 },
		 {10, 30, 40}},
		{"a point added ahead", [](ControlList& cl) { cl.add(Temporal::timepos_t(q(2, 480)), 25, false, false); }, {10, 20, 25, 30, 40}},
		{"all later points cleared", [](ControlList& cl) { cl.erase(std::next(cl.begin()), cl.end()); }, {10}},
		{"a point behind added (already passed)", [](ControlList& cl) { cl.add(Temporal::timepos_t(q(0, 480)), 5, false, false); }, {10, 20, 30, 40}},
	};
	for (const auto& k : cases) {
		/* a fresh list each time */
		std::shared_ptr<ControlList> fresh = l->create(l->parameter(), l->descriptor(), l->time_domain());
		*fresh = *l;
		// The control gets the copy before the iteration begins. The edits then change only that
		// copy, and l keeps its four points for the next case.
		c->set_list(fresh);
		std::vector<int> got;
		Seq::ReadLock rl(s.lock());
		for (auto i = s.begin(); i != s.end(); ++i) {
			got.push_back(i->cc_value());
			// True after the first message only, so the edit runs once.
			if (got.size() == 1) {
				k.edit(*fresh);
			}
		}
		EXPECT_EQ(got, k.values) << k.what;
	}
}

TEST(Sequence, NoteQueries)
{
	TestTypeMap tm;
	Seq s(tm);
	Seq::WriteLock wl(s.lock());
	std::vector<Seq::NotePtr> notes;
	for (int i = 0; i < 8; ++i) {
		// Note i lies on channel i % 2 at beat i with pitch 60 + i and velocity 10 * (i + 1): even
		// pitches on channel 0, odd ones on channel 1, velocities 10 to 80.
		notes.push_back(std::make_shared<Seq::NoteType>(i % 2, q(i), q(1), 60 + i, 10 * (i + 1)));
		s.add_note_unlocked(notes.back());
	}
	struct Case {
		Seq::NoteOperator op;
		uint8_t value;
		int mask;
		size_t count;
	};
	// The mask has one bit per channel, and 0 means no restriction. Pitches from 63 up are 63 to
	// 67, five notes; mask 0x1 keeps only 64 and 66. Pitches up to 63 with mask 0x2 leave 61 and
	// 63.
	const Case cases[] = {
		{Seq::PitchEqual, 63, 0, 1},          {Seq::PitchLessThan, 63, 0, 3},
		{Seq::PitchLessThanOrEqual, 63, 0, 4}, {Seq::PitchGreater, 63, 0, 4},
		{Seq::PitchGreaterThanOrEqual, 63, 0, 5}, {Seq::PitchGreaterThanOrEqual, 63, 0x1, 2}, // channel 0 only
		{Seq::PitchLessThanOrEqual, 63, 0x2, 2}, {Seq::VelocityGreater, 50, 0, 3},
		{Seq::VelocityLessThanOrEqual, 20, 0xFFFF, 2}, {Seq::PitchEqual, 99, 0, 0},
	};
	for (const Case& c : cases) {
		Seq::Notes out;
		s.get_notes(out, c.op, c.value, c.mask);
		EXPECT_EQ(out.size(), c.count) << (int)c.op << " " << (int)c.value << " mask " << c.mask;
	}

	// contains: the same object or an equal note
	EXPECT_TRUE(s.contains(notes[3]));
	EXPECT_TRUE(s.contains(std::make_shared<Seq::NoteType>(*notes[3])));
	// Same pitch, channel, start and velocity as notes[3], but two beats long instead of one, so
	// it is not an equal note.
	EXPECT_FALSE(s.contains(std::make_shared<Seq::NoteType>(1, q(3), q(2), 63, 40)));

	// lower bounds
	EXPECT_EQ(*s.note_lower_bound(q(3)), notes[3]);
	// One tick past the start of note 2 already skips it, as the bound goes by start time and not
	// by what is sounding.
	EXPECT_EQ(*s.note_lower_bound(q(2, 1)), notes[3]);
	EXPECT_EQ(s.note_lower_bound(q(9)), s.notes().end());

	// removal by object, then by id
	s.remove_note_unlocked(notes[7]);
	// Removing the top note, 67, has to lower the stored range as well.
	EXPECT_EQ(s.highest_note(), 66);
	Seq::NotePtr twin = std::make_shared<Seq::NoteType>(*notes[0]); // same id, other object
	// The sequence does not hold this object, so the note is found through the id that the copy
	// shares with notes[0].
	s.remove_note_unlocked(twin);
	EXPECT_EQ(s.n_notes(), 6u);
	EXPECT_EQ(s.lowest_note(), 61);
	EXPECT_FALSE(s.find_note(notes[0]->id()));
	EXPECT_EQ(s.find_note(notes[5]->id()), notes[5]);

	// overlaps of the same pitch and channel
	auto a = std::make_shared<Seq::NoteType>(0, q(10), q(2), 40, 1);
	auto b = std::make_shared<Seq::NoteType>(0, q(11), q(2), 40, 1);
	s.add_note_unlocked(a);
	// The notes span beats 10 to 12 and 11 to 13 on the same pitch. The second argument is a note
	// to leave out of the check, so passing a removes the only conflict.
	EXPECT_TRUE(s.overlaps(b, Seq::NotePtr()));
	EXPECT_FALSE(s.overlaps(b, a));

	// set_notes replaces them all
	Seq::Notes one;
	one.insert(a);
	s.set_notes(one);
	EXPECT_EQ(s.n_notes(), 1u);
	// The range is worked out anew from the one remaining note and keeps nothing of the replaced
	// ones.
	EXPECT_EQ(s.lowest_note(), 40);
}

TEST(Sequence, PatchChangeLowerBoundAndWalkBack)
{
	TestTypeMap tm;
	Seq s(tm);
	Seq::WriteLock wl(s.lock());
	s.add_patch_change_unlocked(std::make_shared<PatchChange<Beats>>(q(0), 0, 1, 0));
	s.add_patch_change_unlocked(std::make_shared<PatchChange<Beats>>(q(2), 1, 2, 0));
	s.add_patch_change_unlocked(std::make_shared<PatchChange<Beats>>(q(4), 0, 3, 0));
	// the patch in force on channel 0 at beat 3: first at or after 3, then walk back
	auto i = s.patch_change_lower_bound(q(3));
	// Walking back from end() would need other handling, so the test stops if nothing lies at or
	// after beat 3.
	ASSERT_NE(i, s.patch_changes().end());
	EXPECT_EQ((*i)->program(), 3);
	// Steps from beat 4 (too late) over beat 2 (channel 1) to beat 0. The loop also stops at the
	// first entry without a match, so code that reuses this walk must check the channel and time
	// of what it ends on.
	while (i != s.patch_changes().begin() && ((*i)->time() > q(3) || (*i)->channel() != 0)) {
		--i;
	}
	EXPECT_EQ((*i)->program(), 1);
	EXPECT_EQ(s.patch_change_lower_bound(q(5)), s.patch_changes().end());
	// Holds a share of the patch change, so its id can still be read after the removal.
	auto pc = *s.patch_changes().begin();
	s.remove_patch_change_unlocked(pc);
	EXPECT_EQ(s.patch_changes().size(), 2u);
	EXPECT_FALSE(s.find_patch_change(pc->id()));
}

TEST(Sequence, CopyIsDeep)
{
	TestTypeMap tm;
	Seq s(tm);
	{
		Seq::WriteLock wl(s.lock());
		s.add_note_unlocked(std::make_shared<Seq::NoteType>(0, q(1), q(1), 60, 100));
	}
	s.control(Parameter(TestTypeMap::Controller, 0, 1), true)->list()->fast_simple_add(Temporal::timepos_t(q(0)), 3);
	Seq copy(s);
	EXPECT_EQ(copy.n_notes(), 1u);
	// These compare pointers: the copy has note objects of its own, while the ids on the next line
	// stay the same.
	EXPECT_NE(*copy.notes().begin(), *s.notes().begin());
	EXPECT_EQ((*copy.notes().begin())->id(), (*s.notes().begin())->id());
	// Clearing through the copy's control must leave the original's list with its one point, which
	// shows that the lists are separate too.
	copy.control(Parameter(TestTypeMap::Controller, 0, 1))->list()->clear();
	EXPECT_EQ(s.control(Parameter(TestTypeMap::Controller, 0, 1))->list()->size(), 1u);
	{
		Seq::WriteLock wl(copy.lock());
		copy.clear();
	}
	EXPECT_TRUE(copy.empty());
	EXPECT_FALSE(s.empty());
}
