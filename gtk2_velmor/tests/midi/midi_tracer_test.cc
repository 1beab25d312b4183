/* The MIDI tracer window's queue and list: a burst larger than the queue
 * keeps the first lines whole and in order and counts the rest, which the
 * list then reports; the list keeps to its line history. */

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "pages/midi_tracer.h"

namespace {

int
lines_in (std::string const& s)
{
	int n = 0;
	for (char c : s) {
		n += c == '\n';
	}
	return n;
}

} // namespace

TEST (MidiTracer, BurstOverTheQueueKeepsWholeLinesAndCountsTheRest)
{
	MidiTracer::Shared sh;
	const int burst = 5000;
	for (int i = 0; i < burst; ++i) {
		const uint8_t on[3] = { (uint8_t) 0x90, (uint8_t) (i & 0x7f), (uint8_t) ((i >> 7) & 0x7f) };
		sh.trace (on, 3, i + 1);
	}
	EXPECT_EQ ((size_t) burst - MidiTracer::queue_size, sh.dropped.load ());
	MidiTracer::Line line;
	int i = 0;
	while (sh.queue.read (&line, 1) == 1) {
		char want[64];
		snprintf (want, sizeof (want), "%12d          NoteOn chn  1 %02x %02x\n", i + 1, i & 0x7f, (i >> 7) & 0x7f);
		ASSERT_EQ (std::string (want), std::string (line.text)) << "line " << i;
		++i;
	}
	EXPECT_EQ ((int) MidiTracer::queue_size, i);
}

TEST (MidiTracer, ListKeepsToItsHistoryAndReportsDrops)
{
	MidiTracer t;
	t.show_all ();
	t.line_history ().set_value (50);
	const uint8_t clock[1] = { 0xf8 };
	for (int i = 0; i < 1500; ++i) {
		t.feed ().trace (clock, 1, i + 1);
	}
	t.drain ();
	/* no more than the history goes in, however large the batch */
	EXPECT_EQ (t.dropped (), 1500u - MidiTracer::queue_size);
	EXPECT_NE (std::string::npos, t.text ().find ("477 messages")) << "the user is told what was not listed";
	t.feed ().trace (clock, 1, 2000);
	t.drain ();
	EXPECT_LE (lines_in (t.text ()), 52);
	EXPECT_NE (std::string::npos, t.text ().find ("        2000           Clock\n"));

	t.decimal_button ().set_active (true);
	t.delta_button ().set_active (true);
	const uint8_t cc[3] = { 0xb0, 7, 100 };
	t.feed ().trace (cc, 3, 2100);
	t.drain ();
	EXPECT_NE (std::string::npos, t.text ().find ("+         100      Controller chn  1  7 100\n")) << t.text ();
	t.clear ();
	EXPECT_EQ ("", t.text ());
	t.hide ();
}
