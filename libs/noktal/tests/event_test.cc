/*
 * Checks the value types that carry MIDI data, the shared id counter, and the control set that
 * maps parameters to controls. The first tests build objects from raw bytes or plain numbers and
 * read them back through accessors, so each side checks the other. The later ones deal with shared
 * state: ids drawn by two threads, list edits that travel from a control list through its control
 * to the set's signal, and several threads asking for one missing control at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "noktal/event.h"
#include "noktal/midi_events.h"
#include "noktal/note.h"
#include "noktal/parameter.h"
#include "noktal/patch_change.h"
#include "temporal/beats.h"

using namespace Noktal;
using Temporal::Beats;

TEST(Event, CopiesOwnTheirBytes)
{
	// The low four bits of the status byte are the channel, counted from 0: 0x93 is a note-on
	// (0x9_) for channel 3.
	const uint8_t on[3] = {0x93, 60, 100};
	Event<int64_t> a(MIDI_EVENT, 10, 3, on, 7);
	EXPECT_TRUE(a.is_note_on());
	EXPECT_EQ(a.channel(), 3);
	EXPECT_EQ(a.note(), 60);
	EXPECT_EQ(a.velocity(), 100);
	Event<int64_t> b(a);
	b.set_velocity(0);
	EXPECT_TRUE(b.is_note_off()); // note-on with velocity 0
	EXPECT_EQ(a.velocity(), 100);

	// a long (system-exclusive) message on the heap, copied deeply
	std::vector<uint8_t> sx(300, 0x11);
	sx.front() = 0xF0;
	sx.back() = 0xF7;
	Event<int64_t> s(MIDI_EVENT, 0, (uint32_t)sx.size(), sx.data());
	Event<int64_t> s2 = s;
	EXPECT_TRUE(s2.is_sysex());
	EXPECT_EQ(s2, s);
	// The write goes to the copy's own 300 bytes. If both events shared a buffer they would still
	// compare equal on the next line.
	s2.buffer()[5] = 0x22;
	EXPECT_NE(s2, s);
	Event<int64_t> moved(std::move(s2));
	EXPECT_EQ(moved.size(), 300u);
	EXPECT_EQ(moved.buffer()[5], 0x22);
	// Assignment has to cope with a change of size: 300 bytes give way to 3, and size() must
	// follow the source.
	s = a; // heap back to inline
	EXPECT_EQ(s.size(), 3u);
	EXPECT_EQ(s, a);
	s = s; // self-assignment is harmless
	EXPECT_EQ(s, a);

	// Bend data comes low seven bits first: 0x00 + (0x40 << 7) = 8192, the middle of the 14-bit
	// range.
	const uint8_t bend[3] = {0xE0, 0x00, 0x40};
	EXPECT_EQ(Event<int64_t>(MIDI_EVENT, 0, 3, bend).pitch_bender_value(), 8192);
}

TEST(Event, MessageValidity)
{
	struct Case {
		std::vector<uint8_t> bytes;
		bool valid;
	};
	// The invalid rows each break one rule: a data byte missing or too many, a data byte above
	// 127, a system-exclusive message without its closing 0xF7 or with a status byte inside, a
	// message that starts with a data byte, and no bytes at all. 0xF8 is complete on its own, and
	// 0xF2 takes two data bytes.
	const Case cases[] = {
		{{0x90, 60, 100}, true},    {{0x90, 60}, false},         {{0x90, 60, 200}, false},
		{{0xC0, 5}, true},          {{0xC0, 5, 6}, false},       {{0xF0, 1, 2, 0xF7}, true},
		{{0xF0, 1, 2}, false},      {{0xF0, 0x90, 0xF7}, false}, {{60, 100}, false},
		{{0xF8}, true},             {{0xF2, 1, 2}, true},        {{}, false},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(midi_event_is_valid(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes.size();
	}
}

TEST(Note, PropertiesAndEquality)
{
	// A beat has 1920 ticks, so a length of Beats(0, 960) is half a beat, and a note starting at
	// beat 1 ends at 1 beat and 960 ticks.
	Note<Beats> n(2, Beats(1, 0), Beats(0, 960), 64, 90);
	EXPECT_EQ(n.channel(), 2);
	EXPECT_EQ(n.time(), Beats(1, 0));
	EXPECT_EQ(n.end_time(), Beats(1, 960));
	EXPECT_EQ(n.length(), Beats(0, 960));
	EXPECT_EQ(n.on_event().buffer()[0], 0x92);
	EXPECT_EQ(n.off_event().buffer()[0], 0x82);
	n.set_time(Beats(2, 0)); // keeps the length
	EXPECT_EQ(n.end_time(), Beats(2, 960));
	n.set_end_time(Beats(1, 0)); // before the start: zero length
	EXPECT_EQ(n.length(), Beats());
	// Leaves n at beat 2 with a length of one beat; the separately built note further down repeats
	// exactly these values and must compare equal.
	n.set_length(Beats(1, 0));

	Note<Beats> copy(n);
	EXPECT_EQ(copy.id(), n.id()); // a copy keeps the id ...
	EXPECT_EQ(copy, n);
	copy.set_id(next_event_id()); // ... until given a new one
	EXPECT_NE(copy.id(), n.id());
	EXPECT_EQ(copy, n); // equality ignores ids
	copy.set_velocity(10);
	EXPECT_NE(copy, n);
	Note<Beats> other(2, Beats(2, 0), Beats(1, 0), 64, 90);
	EXPECT_NE(other.id(), n.id());
	EXPECT_EQ(other, n);
	// 7-bit data only
	Note<Beats> loud(0, Beats(), Beats(), 200, 255);
	// 200 and 255 do not fit in a data byte. Only the bound is checked, not which value they turn
	// into.
	EXPECT_LT(loud.note(), 128);
	EXPECT_LT(loud.velocity(), 128);
}

TEST(PatchChange, BankAndProgram)
{
	PatchChange<Beats> p(Beats(4, 0), 9, 42, 129); // bank 129 = MSB 1, LSB 1
	EXPECT_EQ(p.bank(), 129);
	EXPECT_EQ(p.bank_msb(), 1);
	EXPECT_EQ(p.bank_lsb(), 1);
	EXPECT_EQ(p.program(), 42);
	EXPECT_EQ(p.channel(), 9);
	// Fatal on failure, since the message(0) to message(2) calls below rely on three messages:
	// bank MSB, bank LSB, program.
	ASSERT_EQ(p.messages(), 3);
	EXPECT_EQ(p.message(0).buffer()[0], 0xB9);
	EXPECT_EQ(p.message(0).cc_number(), 0);
	EXPECT_EQ(p.message(1).cc_number(), 32);
	EXPECT_EQ(p.message(2).buffer()[0], 0xC9);
	// A bank is two 7-bit halves, so the largest is 127 * 128 + 127 = 16383, and larger numbers
	// are clamped to it.
	p.set_bank(99999);
	EXPECT_EQ(p.bank(), 16383);
	p.set_channel(1);
	EXPECT_EQ(p.message(1).channel(), 1);
	// -1 means no bank is set. The two bank messages drop out, so the program change moves from
	// index 2 to index 0.
	p.set_bank(-1);
	EXPECT_EQ(p.bank(), -1);
	EXPECT_EQ(p.messages(), 1);
	EXPECT_TRUE(p.message(0).is_pgm_change());

	// the clip patch change of the piano roll: events of long long time
	PatchChange<long long> clip(0, 3, 7, 300);
	// 300 splits into 2 * 128 + 44.
	EXPECT_EQ(clip.bank_msb(), 300 / 128);
	EXPECT_EQ(clip.bank_lsb(), 300 % 128);
}

TEST(Parameter, Ordering)
{
	// Inserted out of order on purpose. The set sorts by type, then channel, then id, which puts
	// (13, 1, 7) before (13, 2, 1) although its id is larger.
	std::set<Parameter> s{Parameter(13, 2, 1), Parameter(13, 1, 7), Parameter(1), Parameter(13, 1, 2)};
	std::vector<Parameter> v(s.begin(), s.end());
	ASSERT_EQ(v.size(), 4u);
	EXPECT_EQ(v[0], Parameter(1, 0, 0));
	EXPECT_EQ(v[1], Parameter(13, 1, 2));
	EXPECT_EQ(v[2], Parameter(13, 1, 7)); // channel before id
	EXPECT_EQ(v[3], Parameter(13, 2, 1));
	EXPECT_TRUE(Parameter().is_null());
	EXPECT_FALSE(Parameter(7, 0, 3).is_null());
}

TEST(EventIds, UniqueAcrossThreads)
{
	// Each thread fills its own vector and the main thread reads them after the joins, so the id
	// counter is the only thing the threads share.
	std::vector<event_id_t> a, b;
	std::thread t1([&]() {
		for (int i = 0; i < 10000; ++i) {
			a.push_back(next_event_id());
		}
	});
	std::thread t2([&]() {
		for (int i = 0; i < 10000; ++i) {
			b.push_back(next_event_id());
		}
	});
	t1.join();
	t2.join();
	std::set<event_id_t> all(a.begin(), a.end());
	all.insert(b.begin(), b.end());
	// An id handed out twice, within a thread or across both, would collapse in the set and leave
	// fewer than 20000.
	EXPECT_EQ(all.size(), 20000u);
	const event_id_t high = event_id_counter() + 1000;
	init_event_id_counter(high);
	// The counter holds the next id to hand out, so the first one after raising it is high itself.
	EXPECT_EQ(next_event_id(), high);
	init_event_id_counter(5); // never lowers
	EXPECT_GT(next_event_id(), high);
}

#include "noktal/control_set.h"

TEST(ControlSet, ControlsAndTheirData)
{
	ControlSet set;
	// Without the second argument this is only a look-up, and a missing control gives a null
	// pointer.
	EXPECT_FALSE(set.control(Parameter(1)));
	auto gain = set.control(Parameter(1), true);
	ASSERT_TRUE(gain);
	EXPECT_EQ(set.control(Parameter(1)), gain); // made once
	auto pan = set.control(Parameter(2, 0, 1), true);
	// Two controls exist by now, but emptiness is about their lists, and neither has a point yet.
	EXPECT_TRUE(set.controls_empty());

	std::vector<Parameter> changed;
	ZELT::ScopedConnection c;
	set.ControlListChanged.connect_same_thread(c, [&](const Parameter& p) { changed.push_back(p); });
	pan->list()->fast_simple_add(Temporal::timepos_t(), 0.5);
	ASSERT_EQ(changed.size(), 1u);
	EXPECT_EQ(changed[0], Parameter(2, 0, 1));
	EXPECT_FALSE(set.controls_empty());
	std::set<Parameter> data;
	set.what_has_data(data);
	EXPECT_EQ(data, std::set<Parameter>{Parameter(2, 0, 1)});

	// the user value and the list value
	gain->set_double(5.0); // clamped to the default range 0..1
	// Without arguments get_double() gives the user value; with true and a time, as on the next
	// line, it reads the list.
	EXPECT_DOUBLE_EQ(gain->get_double(), 1.0);
	EXPECT_DOUBLE_EQ(pan->get_double(true, Temporal::timepos_t()), 0.5);
	gain->set_double(0.25, Temporal::timepos_t(), true);
	// The third argument, true, also wrote the value into the list as a point.
	EXPECT_EQ(gain->list()->size(), 1u);

	// a new list is followed from then on
	auto l = std::make_shared<ControlList>(Parameter(1), ParameterDescriptor(), Temporal::AudioTime);
	int marked = 0;
	ZELT::ScopedConnection c2;
	gain->ListMarkedDirty.connect_same_thread(c2, [&]() { ++marked; });
	gain->set_list(l);
	// Swapping the list counts as a change by itself. The second count below comes from an edit to
	// the new list.
	EXPECT_EQ(marked, 1);
	l->fast_simple_add(Temporal::timepos_t(), 0.1);
	EXPECT_EQ(marked, 2);

	set.clear_controls();
	EXPECT_TRUE(set.controls_empty());
	EXPECT_TRUE(set.control(Parameter(2, 0, 1))); // the controls stay
	set.remove_control(Parameter(2, 0, 1));
	EXPECT_FALSE(set.control(Parameter(2, 0, 1)));
}

namespace {

/* A set whose factory waits until every asking thread is in it: all of them
 * then found no control and each made one. */
class CrowdedSet : public ControlSet
{
public:
	explicit CrowdedSet(int threads) : _threads(threads) {}

	std::shared_ptr<Control> control_factory(const Parameter& p) override
	{
		// Counted before the wait, so the last thread to arrive releases the others.
		++_inside;
		// The deadline keeps the test from hanging if fewer threads than expected ever get in
		// here.
		const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
		while (_inside.load() < _threads && std::chrono::steady_clock::now() < until) {
			std::this_thread::yield();
		}
		return ControlSet::control_factory(p);
	}

	/* slow adding: a look-up apart from the adding lets a later thread replace the first */
	void add_control(std::shared_ptr<Control> c) override
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
		ControlSet::add_control(c);
	}

private:
	const int _threads;
	// Never counted down: once the crowd has gathered, later calls pass straight through.
	std::atomic<int> _inside{0};
};

} // namespace

TEST(ControlSet, ThreadsAskingAtOnceGetTheOneControlThatStays)
{
	const int n = 4;
	CrowdedSet set(n);
	const Parameter p(3, 0, 7);
	// Sized up front so that each thread writes only its own slot and no lock is needed.
	std::vector<std::shared_ptr<Control>> got(n);
	std::vector<std::thread> threads;
	for (int k = 0; k < n; ++k) {
		// k is captured by value because the loop changes it while the threads run.
		threads.emplace_back([&, k]() { got[k] = set.control(p, true); });
	}
	for (auto& t : threads) {
		t.join();
	}
	// Looked up after the joins, this is the control the set really holds. A thread given another
	// one would work on a control that the set does not know.
	std::shared_ptr<Control> kept = set.control(p);
	ASSERT_TRUE(kept);
	for (int k = 0; k < n; ++k) {
		EXPECT_EQ(got[k], kept) << "thread " << k;
	}
	EXPECT_EQ(set.controls().size(), 1u);
	/* the control that stays reports its list's changes */
	int changed = 0;
	ZELT::ScopedConnection c;
	set.ControlListChanged.connect_same_thread(c, [&](const Parameter&) { ++changed; });
	kept->list()->fast_simple_add(Temporal::timepos_t(), 0.5);
	EXPECT_EQ(changed, 1);
}
