/* The ring of whole MIDI events between two threads and the tracker of
 * sounding notes: a reader only ever gets whole events, in order, however
 * the writer's bursts and the reader's polls interleave; an event cut off
 * mid-way waits; events too long for the reader are passed over and
 * counted, and a writer that finds no room counts what it drops. */

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/process/midi_event_ring.h"
#include "velmor/process/midi_note_tracker.h"

using namespace VELMOR;

namespace {

/* event i: a note-on, a controller or a short system exclusive message, its
 * bytes derived from i so that a reader can check every one */
std::vector<uint8_t>
event_bytes (uint32_t i)
{
	switch (i % 3) {
	case 0: return { (uint8_t) (0x90 | (i & 0x0f)), (uint8_t) (i & 0x7f), (uint8_t) ((i >> 7) & 0x7f) };
	case 1: return { (uint8_t) (0xb0 | (i & 0x0f)), 7, (uint8_t) (i & 0x7f) };
	default: {
		std::vector<uint8_t> s (4 + i % 29, (uint8_t) (i & 0x7f));
		s.front () = 0xf0;
		s.back () = 0xf7;
		return s;
	}
	}
}

} // namespace

TEST (MidiEventRing, BurstAcrossThreadsArrivesWholeAndInOrder)
{
	MidiEventRing ring (512); /* small: the writer fills it over and over */
	const uint32_t n = 200000;
	std::atomic<bool> done (false);
	std::thread writer ([&] () {
		for (uint32_t i = 0; i < n;) {
			const std::vector<uint8_t> b = event_bytes (i);
			if (ring.write (i, 0, (uint32_t) b.size (), b.data ())) {
				++i;
			} else {
				std::this_thread::yield ();
			}
		}
		done = true;
	});
	uint32_t expected = 0;
	std::vector<uint8_t> got;
	int64_t time;
	uint32_t type;
	int bad = 0;
	while (expected < n) {
		const MidiEventRing::ReadResult r = ring.read (time, type, got);
		if (r == MidiEventRing::Empty) {
			ASSERT_FALSE (done && ring.read_space () == 0 && expected < n) << "events lost after " << expected;
			std::this_thread::yield ();
			continue;
		}
		ASSERT_EQ (MidiEventRing::Event, r);
		if ((time != (int64_t) expected || got != event_bytes (expected)) && ++bad < 5) {
			ADD_FAILURE () << "event " << expected << " came back as time " << time << ", " << got.size () << " bytes";
		}
		++expected;
	}
	writer.join ();
	EXPECT_EQ (0, bad);
	EXPECT_EQ (0u, ring.skipped ());
	EXPECT_EQ (MidiEventRing::Empty, ring.read (time, type, got));
}

/* A writer stopped part-way through an event (its prefix there, some of its
 * bytes not): the reader takes nothing and loses nothing, and gets the event
 * whole once the rest is there. */
TEST (MidiEventRing, CutOffEventWaitsUntilWhole)
{
	MidiEventRing ring (256);
	const uint8_t first[3] = { 0x90, 60, 100 };
	ASSERT_TRUE (ring.write (5, 0, 3, first));

	int64_t time = 42;
	uint32_t type = 0, size = 3;
	uint8_t prefix[MidiEventRing::prefix_size];
	memcpy (prefix, &time, 8);
	memcpy (prefix + 8, &type, 4);
	memcpy (prefix + 12, &size, 4);
	const uint8_t second[3] = { 0x80, 60, 0 };

	std::vector<uint8_t> got;
	int64_t t;
	uint32_t ty;
	ASSERT_EQ (MidiEventRing::Event, ring.read (t, ty, got));
	EXPECT_EQ (5, t);

	/* only part of the prefix, then all of it, then one byte short */
	ASSERT_EQ (6u, ring.raw ().write (prefix, 6));
	EXPECT_EQ (MidiEventRing::Empty, ring.read (t, ty, got));
	ASSERT_EQ (MidiEventRing::prefix_size - 6, ring.raw ().write (prefix + 6, MidiEventRing::prefix_size - 6));
	EXPECT_EQ (MidiEventRing::Empty, ring.read (t, ty, got));
	ASSERT_EQ (2u, ring.raw ().write (second, 2));
	EXPECT_EQ (MidiEventRing::Empty, ring.read (t, ty, got));
	EXPECT_EQ (MidiEventRing::prefix_size + 2, ring.read_space ()) << "a torn event must stay where it is";

	ASSERT_EQ (1u, ring.raw ().write (second + 2, 1));
	ASSERT_EQ (MidiEventRing::Event, ring.read (t, ty, got));
	EXPECT_EQ (42, t);
	EXPECT_EQ (std::vector<uint8_t> (second, second + 3), got);
	EXPECT_EQ (0u, ring.read_space ());
}

/* An event longer than the reader accepts is passed over whole, counted,
 * and the one after it is read as usual; a size no writer could have put in
 * (the stream is torn) empties what is there rather than waiting forever or
 * reading past the ring. */
TEST (MidiEventRing, OversizeAndTornEventsAreSkippedAndCounted)
{
	MidiEventRing ring (1024);
	std::vector<uint8_t> sysex (300, 0x11);
	sysex.front () = 0xf0;
	sysex.back () = 0xf7;
	const uint8_t on[3] = { 0x91, 64, 90 };
	ASSERT_TRUE (ring.write (1, 0, (uint32_t) sysex.size (), sysex.data ()));
	ASSERT_TRUE (ring.write (2, 0, 3, on));

	std::vector<uint8_t> got;
	int64_t t;
	uint32_t ty;
	EXPECT_EQ (MidiEventRing::Skipped, ring.read (t, ty, got, 256));
	EXPECT_EQ (1u, ring.skipped ());
	ASSERT_EQ (MidiEventRing::Event, ring.read (t, ty, got, 256));
	EXPECT_EQ (2, t);
	EXPECT_EQ (std::vector<uint8_t> (on, on + 3), got);
	EXPECT_LE (got.capacity (), 1024u) << "the read buffer is sized by the event, capped";

	int64_t time = 3;
	uint32_t type = 0, size = 0xffffffffu;
	uint8_t prefix[MidiEventRing::prefix_size];
	memcpy (prefix, &time, 8);
	memcpy (prefix + 8, &type, 4);
	memcpy (prefix + 12, &size, 4);
	ASSERT_EQ (MidiEventRing::prefix_size, ring.raw ().write (prefix, sizeof (prefix)));
	EXPECT_EQ (MidiEventRing::Skipped, ring.read (t, ty, got));
	EXPECT_EQ (0u, ring.read_space ());
	EXPECT_EQ (2u, ring.skipped ());
	ASSERT_TRUE (ring.write (4, 0, 3, on));
	EXPECT_EQ (MidiEventRing::Event, ring.read (t, ty, got));
	EXPECT_EQ (4, t);
}

TEST (MidiEventRing, FullRingDropsWholeEventsAndCountsThem)
{
	MidiEventRing ring (64); /* rounded up to 128 bytes, 127 usable: 6 events of 19 */
	const uint8_t on[3] = { 0x90, 60, 100 };
	int written = 0;
	for (int i = 0; i < 10; ++i) {
		written += ring.write (i, 0, 3, on) ? 1 : 0;
	}
	EXPECT_EQ (6, written);
	EXPECT_EQ (4u, ring.dropped ());
	std::vector<uint8_t> got;
	int64_t t;
	uint32_t ty;
	int read = 0;
	while (ring.read (t, ty, got) == MidiEventRing::Event) {
		EXPECT_EQ (read, t);
		++read;
	}
	EXPECT_EQ (6, read);
}

TEST (MidiNoteTracker, CountsSoundingNotesPerChannel)
{
	MidiNoteTracker nt;
	const uint8_t on_c1[3] = { 0x90, 60, 100 };
	const uint8_t on_c1_again[3] = { 0x90, 60, 90 };
	const uint8_t on_c2[3] = { 0x91, 60, 100 };
	const uint8_t off_c1[3] = { 0x80, 60, 0 };
	const uint8_t on_zero_c2[3] = { 0x91, 60, 0 }; /* a note-on of velocity 0 ends the note */
	const uint8_t cc[3] = { 0xb0, 60, 100 };
	const uint8_t torn[2] = { 0x90, 61 };
	nt.track (on_c1, 3);
	nt.track (on_c1_again, 3);
	nt.track (on_c2, 3);
	nt.track (cc, 3);
	nt.track (torn, 2);
	EXPECT_EQ (2u, nt.active (60, 0));
	EXPECT_EQ (1u, nt.active (60, 1));
	EXPECT_EQ (0u, nt.active (61, 0));
	EXPECT_EQ (3u, nt.on ());
	nt.track (off_c1, 3);
	nt.track (on_zero_c2, 3);
	EXPECT_EQ (1u, nt.active (60, 0));
	EXPECT_EQ (0u, nt.active (60, 1));
	nt.track (off_c1, 3);
	nt.track (off_c1, 3); /* a note-off with nothing sounding changes nothing */
	EXPECT_TRUE (nt.empty ());
	nt.add (10, 3);
	EXPECT_EQ (1u, nt.active (10, 3));
	nt.reset ();
	EXPECT_TRUE (nt.empty ());
	EXPECT_EQ (0u, nt.active (10, 3));
}
