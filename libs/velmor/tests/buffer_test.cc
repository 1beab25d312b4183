/*
 * Checks channel counts type by type, then fills a small MIDI buffer out of time order and past
 * its room.
 */
#include <gtest/gtest.h>

#include "velmor/buffer.h"
#include "velmor/chan_count.h"

using namespace VELMOR;

TEST (ChanCount, ArithmeticAndOrdering)
{
	ChanCount a (DataType::AUDIO, 2);
	ChanCount m (DataType::MIDI, 1);
	ChanCount am = a + m;
	EXPECT_EQ (am.n_audio (), 2u);
	EXPECT_EQ (am.n_midi (), 1u);
	EXPECT_EQ (am.n_total (), 3u);
	EXPECT_TRUE (a <= am);
	EXPECT_FALSE (am <= a);
	/* subtraction saturates instead of wrapping */
	EXPECT_EQ ((a - am).n_midi (), 0u);
	// The maximum is taken per type: audio max (2, 0) = 2 and MIDI max (0, 1) = 1, which here
	// equals the sum.
	EXPECT_EQ (ChanCount::max (a, m), am);
}

TEST (MidiBuffer, InsertKeepsTimeOrderAndRefusesOverflow)
{
	MidiBuffer b (64);
	uint8_t on[3] = { 0x90, 60, 100 };
	uint8_t off[3] = { 0x80, 60, 0 };
	ASSERT_TRUE (b.push_back (10, 3, on));
	ASSERT_TRUE (b.insert_event (5, 3, off));
	std::vector<uint32_t> times;
	for (auto ev : b) {
		times.push_back (ev.time);
	}
	ASSERT_EQ (times.size (), 2u);
	EXPECT_EQ (times[0], 5u);
	EXPECT_EQ (times[1], 10u);
	/* 64 bytes hold four 12-byte events at most: the rest is refused, not overrun */
	int accepted = 0;
	// Times from 20 up come after the stored 10, so order gives no reason to refuse and only room
	// can run out.
	for (int i = 0; i < 10; ++i) {
		if (b.push_back (20 + i, 3, on)) ++accepted;
	}
	EXPECT_LT (accepted, 10);
	EXPECT_LE (b.size (), b.capacity ());
}
