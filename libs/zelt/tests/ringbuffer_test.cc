#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "zelt/ringbuffer.h"

using ZELT::RingBuffer;

namespace {

/* moves both indices to `at` (an empty buffer whose next item goes there) */
void
advance_to (RingBuffer<int>& rb, size_t at)
{
	std::vector<int> tmp (at);
	ASSERT_EQ (rb.write (tmp.data (), at), at);
	ASSERT_EQ (rb.read (tmp.data (), at), at);
}

} // namespace

/* The in-place spans, for an empty buffer of 16 slots (15 usable) whose
 * indices stand at a given place, before and after some items are queued. */
TEST (RingBufferVectors, SpansSplitWhereTheStorageWraps)
{
	struct Case {
		size_t at;     /* where the indices stand */
		size_t queued; /* items then written */
	};
	const Case cases[] = {
		{ 0, 0 }, { 0, 5 }, { 0, 15 }, { 1, 0 }, { 7, 3 }, { 10, 6 }, { 15, 0 }, { 15, 1 }, { 15, 15 }, { 12, 4 }, { 12, 3 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (testing::Message () << "at " << c.at << ", queued " << c.queued);
		RingBuffer<int> rb (15);
		ASSERT_EQ (rb.bufsize (), 16u);
		advance_to (rb, c.at);
		std::vector<int> items (c.queued);
		for (size_t i = 0; i < c.queued; ++i) {
			items[i] = (int) (100 + i);
		}
		ASSERT_EQ (rb.write (items.data (), c.queued), c.queued);

		RingBuffer<int>::rw_vector rv;
		rb.get_read_vector (&rv);
		const size_t r = c.at;
		EXPECT_EQ (rv.buf[0] - rv.buf[1], (ptrdiff_t) r); /* buf[1] is the storage's start */
		EXPECT_EQ (rv.len[0], std::min (c.queued, 16 - r));
		EXPECT_EQ (rv.len[0] + rv.len[1], c.queued);
		/* the spans hold the queued items in order */
		for (size_t i = 0; i < c.queued; ++i) {
			const int v = i < rv.len[0] ? rv.buf[0][i] : rv.buf[1][i - rv.len[0]];
			EXPECT_EQ (v, items[i]) << "item " << i;
		}

		RingBuffer<int>::rw_vector wv;
		rb.get_write_vector (&wv);
		const size_t w = (c.at + c.queued) % 16;
		const size_t free_cnt = 15 - c.queued;
		EXPECT_EQ (wv.buf[0] - wv.buf[1], (ptrdiff_t) w);
		EXPECT_EQ (wv.len[0], std::min (free_cnt, 16 - w));
		EXPECT_EQ (wv.len[0] + wv.len[1], free_cnt);
		/* the free spans never reach the queued items */
		for (int k = 0; k < 2; ++k) {
			for (size_t i = 0; i < wv.len[k]; ++i) {
				const size_t slot = (size_t) (wv.buf[k] + i - wv.buf[1]);
				const size_t from_read = (slot + 16 - r) % 16;
				EXPECT_GE (from_read, c.queued) << "free slot " << slot << " holds a queued item";
			}
		}
	}
}

/* Items written in place across the wrap come out of read() in order, and
 * read in place they leave the space to the writer again. */
TEST (RingBufferVectors, WritingAndReadingInPlaceAcrossTheWrap)
{
	RingBuffer<int> rb (15);
	advance_to (rb, 13);

	RingBuffer<int>::rw_vector wv;
	rb.get_write_vector (&wv);
	ASSERT_EQ (wv.len[0], 3u);
	ASSERT_EQ (wv.len[1], 12u);
	int next = 0;
	for (size_t i = 0; i < wv.len[0]; ++i) {
		wv.buf[0][i] = next++;
	}
	for (size_t i = 0; i < 4; ++i) {
		wv.buf[1][i] = next++;
	}
	rb.increment_write_idx (7);
	EXPECT_EQ (rb.read_space (), 7u);
	EXPECT_EQ (rb.write_space (), 8u);

	int out[7] = {};
	ASSERT_EQ (rb.read (out, 7), 7u);
	for (int i = 0; i < 7; ++i) {
		EXPECT_EQ (out[i], i);
	}

	/* read in place: written through write() across the wrap */
	const int more[9] = { 10, 11, 12, 13, 14, 15, 16, 17, 18 };
	RingBuffer<int>::rw_vector rv;
	RingBuffer<int> rb2 (15);
	advance_to (rb2, 11);
	ASSERT_EQ (rb2.write (more, 9), 9u);
	rb2.get_read_vector (&rv);
	ASSERT_EQ (rv.len[0], 5u);
	ASSERT_EQ (rv.len[1], 4u);
	EXPECT_EQ (rv.buf[0][4], 14);
	EXPECT_EQ (rv.buf[1][0], 15);
	rb2.increment_read_idx (6);
	EXPECT_EQ (rb2.read_space (), 3u);
	int v = 0;
	ASSERT_TRUE (rb2.read_one (v));
	EXPECT_EQ (v, 16);
}

/* Moving an index further than there is data or room must not let the
 * reader overtake the writer (or the writer the reader). */
TEST (RingBufferVectors, IncrementsStopAtTheOtherSide)
{
	RingBuffer<int> rb (15);
	advance_to (rb, 9);
	rb.increment_write_idx (40);
	EXPECT_EQ (rb.read_space (), 15u);
	EXPECT_EQ (rb.write_space (), 0u);
	rb.increment_read_idx (20);
	EXPECT_EQ (rb.read_space (), 0u);
	EXPECT_EQ (rb.write_space (), 15u);
	rb.increment_read_idx (1);
	EXPECT_EQ (rb.read_space (), 0u);
	EXPECT_EQ (rb.write_space (), 15u);
}

/* One thread fills in place in odd-sized steps, another drains in place:
 * every item arrives once, in order, across many wraps. */
TEST (RingBufferVectors, InPlaceBetweenTwoThreads)
{
	RingBuffer<int> rb (100); /* 128 slots */
	const int n = 200000;
	std::thread producer ([&] {
		int next = 0;
		size_t step = 1;
		while (next < n) {
			RingBuffer<int>::rw_vector wv;
			rb.get_write_vector (&wv);
			size_t todo = std::min<size_t> ({ step, wv.len[0] + wv.len[1], (size_t) (n - next) });
			const size_t done = todo;
			for (int k = 0; k < 2 && todo > 0; ++k) {
				const size_t m = std::min (todo, wv.len[k]);
				for (size_t i = 0; i < m; ++i) {
					wv.buf[k][i] = next++;
				}
				todo -= m;
			}
			rb.increment_write_idx (done);
			step = step % 37 + 1;
			if (done == 0) {
				std::this_thread::yield ();
			}
		}
	});
	int expect = 0;
	bool in_order = true;
	size_t step = 3;
	while (expect < n) {
		RingBuffer<int>::rw_vector rv;
		rb.get_read_vector (&rv);
		size_t todo = std::min (step, rv.len[0] + rv.len[1]);
		const size_t done = todo;
		for (int k = 0; k < 2 && todo > 0; ++k) {
			const size_t m = std::min (todo, rv.len[k]);
			for (size_t i = 0; i < m; ++i) {
				in_order = in_order && rv.buf[k][i] == expect;
				++expect;
			}
			todo -= m;
		}
		rb.increment_read_idx (done);
		step = step % 53 + 1;
		if (done == 0) {
			std::this_thread::yield ();
		}
	}
	producer.join ();
	EXPECT_TRUE (in_order);
	EXPECT_EQ (rb.read_space (), 0u);
}

/* A ring made smaller than it may become: it holds what its slots in use
 * hold, grows only while its items do not wrap round their end (keeping them
 * in order), and stops at the size it was made for. */
TEST (RingBufferGrowth, GrowsInPlaceOnlyWhileItsItemsDoNotWrap)
{
	RingBuffer<int> rb (1000, 60);
	EXPECT_EQ (rb.bufsize (), 64u);
	EXPECT_EQ (rb.max_bufsize (), 1024u);
	EXPECT_EQ (rb.write_space (), 63u);

	/* items wrapping round the end: no growth until the reader passes it */
	advance_to (rb, 50);
	std::vector<int> in (40);
	for (int i = 0; i < 40; ++i) {
		in[i] = i;
	}
	ASSERT_EQ (rb.write (in.data (), 40), 40u);
	EXPECT_FALSE (rb.grow ());
	EXPECT_EQ (rb.bufsize (), 64u);
	std::vector<int> out (40);
	ASSERT_EQ (rb.read (out.data (), 20), 20u);
	EXPECT_TRUE (rb.grow ()); /* the reader is past the end: 20 items at 6..25 */
	EXPECT_EQ (rb.bufsize (), 128u);
	EXPECT_EQ (rb.read_space (), 20u);
	EXPECT_EQ (rb.write_space (), 107u);
	ASSERT_EQ (rb.write (in.data (), 40), 40u); /* past the old end, no wrap */
	ASSERT_EQ (rb.read (out.data () + 20, 20), 20u);
	EXPECT_EQ (out, in);
	ASSERT_EQ (rb.read (out.data (), 40), 40u);
	EXPECT_EQ (out, in);

	while (rb.grow ()) {
	}
	EXPECT_EQ (rb.bufsize (), 1024u);
	EXPECT_EQ (rb.write_space (), 1023u);
}

/* The writer grows the ring while the reader reads in place: every item
 * comes out once, in order, across each growth. */
TEST (RingBufferGrowth, GrowingWhileTheReaderReads)
{
	RingBuffer<int> rb (1 << 16, 16);
	const int n = 400000;
	std::thread producer ([&] {
		int next = 0, round = 0;
		while (next < n) {
			if (++round % 5 == 0) {
				rb.grow ();
			}
			RingBuffer<int>::rw_vector wv;
			rb.get_write_vector (&wv);
			size_t put = 0;
			for (int k = 0; k < 2; ++k) {
				for (size_t i = 0; i < wv.len[k] && next < n && put < 37; ++i, ++put) {
					wv.buf[k][i] = next++;
				}
			}
			rb.increment_write_idx (put);
			if (put == 0) {
				std::this_thread::yield ();
			}
		}
	});
	int expect = 0;
	bool in_order = true;
	while (expect < n) {
		int v[29];
		const size_t got = rb.read (v, 29);
		for (size_t i = 0; i < got; ++i) {
			in_order = in_order && v[i] == expect;
			++expect;
		}
		if (got == 0) {
			std::this_thread::yield ();
		}
	}
	producer.join ();
	EXPECT_TRUE (in_order);
	EXPECT_EQ (rb.bufsize (), rb.max_bufsize ());
}

/* The writer takes back the newest items, across the storage's end too, and
 * no more than the reader has still to take; what it writes then follows
 * what it kept. */
TEST (RingBufferVectors, TakingBackTheNewestItems)
{
	struct Case {
		size_t at;    /* where the indices stand */
		size_t written;
		size_t asked; /* to take back */
		size_t taken;
	};
	const Case cases[] = {
		{ 0, 10, 4, 4 }, { 12, 8, 5, 5 }, { 12, 8, 8, 8 }, { 14, 6, 9, 6 }, { 3, 0, 2, 0 },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (testing::Message () << "at " << c.at << ", written " << c.written << ", back " << c.asked);
		RingBuffer<int> rb (15);
		advance_to (rb, c.at);
		std::vector<int> items (c.written);
		for (size_t i = 0; i < c.written; ++i) {
			items[i] = (int) i;
		}
		ASSERT_EQ (rb.write (items.data (), c.written), c.written);
		EXPECT_EQ (rb.take_back (c.asked), c.taken);
		const size_t kept = c.written - c.taken;
		EXPECT_EQ (rb.read_space (), kept);
		const int after[] = { 100, 101 };
		ASSERT_EQ (rb.write (after, 2), 2u);
		std::vector<int> got (kept + 2);
		ASSERT_EQ (rb.read (got.data (), got.size ()), got.size ());
		for (size_t i = 0; i < kept; ++i) {
			EXPECT_EQ (got[i], (int) i);
		}
		EXPECT_EQ (got[kept], 100);
		EXPECT_EQ (got[kept + 1], 101);
	}
}
