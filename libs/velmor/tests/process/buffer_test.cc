#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "velmor/process/buffer.h"
#include "velmor/process/chan_count.h"

using namespace VELMOR;

namespace {

/* how many of the pages under [p, p + bytes) hold memory */
size_t
resident_pages (void const* p, size_t bytes)
{
	const uintptr_t page = (uintptr_t) sysconf (_SC_PAGESIZE);
	const uintptr_t first = (uintptr_t) p & ~(page - 1);
	const uintptr_t end = ((uintptr_t) p + bytes + page - 1) & ~(page - 1);
	std::vector<unsigned char> in_core ((end - first) / page);
	if (mincore ((void*) first, end - first, in_core.data ()) != 0) {
		return SIZE_MAX;
	}
	size_t n = 0;
	for (unsigned char c : in_core) {
		n += c & 1;
	}
	return n;
}

} // namespace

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
	for (int i = 0; i < 10; ++i) {
		if (b.push_back (20 + i, 3, on)) ++accepted;
	}
	EXPECT_LT (accepted, 10);
	EXPECT_LE (b.size (), b.capacity ());
}

/* The mixer's sample loops give what one sample at a time gives, for every length (the
 * tail after the last group of eight included), and touch nothing past the end. */
TEST (MixLoops, MatchSampleBySampleForEveryLength)
{
	for (samplecnt_t n : { 0, 1, 3, 4, 5, 7, 8, 9, 15, 63, 64, 65, 67, 130 }) {
		std::vector<Sample> src (n + 1), dst (n + 1);
		for (samplecnt_t i = 0; i <= n; ++i) {
			src[i] = 0.01f * (float) ((i * 37) % 101) - 0.5f;
			dst[i] = 0.003f * (float) i - 0.1f;
		}
		const Sample guard = 12345.f;
		std::vector<Sample> a (dst), b (dst), c (dst), d (dst);
		a[n] = b[n] = c[n] = d[n] = guard;
		mix_buffers_no_gain (a.data (), src.data (), n);
		mix_buffers_with_gain (b.data (), src.data (), n, 0.25f);
		apply_gain_to_buffer (c.data (), n, -0.5f);
		copy_with_gain (d.data (), src.data (), n, 0.75f);
		float peak = 0.f;
		double squares = 0;
		for (samplecnt_t i = 0; i < n; ++i) {
			EXPECT_EQ (a[i], dst[i] + src[i]) << n << " " << i;
			EXPECT_EQ (b[i], dst[i] + src[i] * 0.25f) << n << " " << i;
			EXPECT_EQ (c[i], dst[i] * -0.5f) << n << " " << i;
			EXPECT_EQ (d[i], src[i] * 0.75f) << n << " " << i;
			peak = std::max (peak, fabsf (src[i]));
			squares += (double) src[i] * src[i];
		}
		EXPECT_EQ (a[n], guard);
		EXPECT_EQ (b[n], guard);
		EXPECT_EQ (c[n], guard);
		EXPECT_EQ (d[n], guard);
		EXPECT_EQ (compute_peak (src.data (), n, 0.f), peak) << n;
		/* partial sums in floats: within a few parts in ten million */
		EXPECT_NEAR (sum_of_squares (src.data (), n), squares, 1e-6 * squares + 1e-12) << n;
		/* a held peak above everything stays */
		EXPECT_EQ (compute_peak (src.data (), n, 2.f), 2.f) << n;
	}
	/* negative samples count by their size */
	const Sample odd[] = { 0.1f, -0.9f, 0.3f, 0.2f };
	EXPECT_EQ (compute_peak (odd, 4, 0.f), 0.9f);
	/* a value that is not finite reads as infinitely loud (a meter shows it as over), in
	 * the eight-at-a-time part and in the tail alike; once passed over, a NaN made a
	 * meter read silence */
	struct Case {
		const char* what;
		size_t at;
		Sample value;
		size_t size;
	};
	/* (75 samples: two rounds of four groups side by side, a group alone, a tail) */
	for (Case c : { Case { "NaN in the body", 3, NAN, 19 }, Case { "NaN in the tail", 17, NAN, 19 }, Case { "NaN first", 0, NAN, 19 },
	                Case { "+inf", 9, INFINITY, 19 }, Case { "-inf in the tail", 18, -INFINITY, 19 },
	                Case { "NaN in the second of four groups", 41, NAN, 75 }, Case { "NaN in the last of four groups", 61, NAN, 75 },
	                Case { "-inf in the third of four groups", 20, -INFINITY, 75 }, Case { "NaN in the group after the rounds", 66, NAN, 75 },
	                Case { "NaN in the tail after the rounds", 74, NAN, 75 } }) {
		SCOPED_TRACE (c.what);
		std::vector<Sample> buf (c.size, 0.25f);
		buf[c.at] = c.value;
		EXPECT_EQ (compute_peak (buf.data (), buf.size (), 0.f), INFINITY);
		EXPECT_EQ (compute_peak (buf.data (), buf.size (), 0.5f), INFINITY);
	}
}

/* A buffer with room for the largest cycle (a send's mix, 8192 samples of
 * each channel) holds memory only for what the cycles wrote: reads as
 * silence, keeps what was written through a resize that needs no more room,
 * and a small buffer stays an ordinary aligned one. */
TEST (AudioBuffer, RoomForLongCyclesHoldsMemoryOnlyWhereWritten)
{
	const size_t page = (size_t) sysconf (_SC_PAGESIZE);
	for (size_t capacity : { (size_t) 8192, (size_t) 65536 }) {
		AudioBuffer b (capacity);
		ASSERT_EQ (b.capacity (), capacity);
		EXPECT_TRUE (b.silent ());
		EXPECT_EQ (resident_pages (b.data (), capacity * sizeof (Sample)), 0u) << capacity;
		/* one short cycle's worth written */
		std::vector<Sample> cycle (256, 0.5f);
		b.read_from (cycle.data (), cycle.size ());
		EXPECT_LE (resident_pages (b.data (), capacity * sizeof (Sample)), 256 * sizeof (Sample) / page + 1) << capacity;
		EXPECT_EQ (compute_peak (b.data (), (samplecnt_t) capacity, 0.f), 0.5f);
		EXPECT_EQ (compute_peak (b.data (256), (samplecnt_t) capacity - 256, 0.f), 0.f);
		b.resize (capacity / 2);
		EXPECT_EQ (b.data ()[255], 0.5f);
		/* room for more: a new block, silent */
		b.resize (capacity * 2);
		EXPECT_EQ (compute_peak (b.data (), (samplecnt_t) capacity * 2, 0.f), 0.f);
	}
	AudioBuffer small (256);
	EXPECT_EQ ((uintptr_t) small.data () % 64, 0u);
	EXPECT_EQ (compute_peak (small.data (), 256, 0.f), 0.f);
	/* a buffer that points at foreign memory lets its own go */
	std::vector<Sample> foreign (8192, 0.25f);
	AudioBuffer view (8192);
	view.set_data (foreign.data (), foreign.size ());
	EXPECT_FALSE (view.owns_data ());
	EXPECT_EQ (view.data ()[8191], 0.25f);
}
