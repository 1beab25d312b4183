#include "heard_messages.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "counted_allocations.h"

using midi_test::HeardMessages;
using Messages = std::vector<std::vector<uint8_t>>;

using counted_allocations::counted;
using counted_allocations::counting;

namespace {

void
hear (HeardMessages& h, std::vector<uint8_t> const& m)
{
	h.hear (m.data (), m.size ());
}

} // namespace

/* What the process thread hears comes out whole and in order, wherever the
 * ring wraps, and hearing it allocates nothing. */
TEST (HeardMessages, EachMessageComesOutWholeInOrderAndHearingAllocatesNothing)
{
	const Messages kinds = {
		{ 0x90, 60, 100 },                                        /* note on */
		{ 0xc3, 7 },                                              /* program change */
		{ 0xf8 },                                                 /* clock */
		{ 0xf0, 0x7e, 0x7f, 0x06, 0x01, 1, 2, 3, 4, 5, 6, 7, 0xf7 }, /* system exclusive */
		{},
	};
	/* small, so that the messages start and end at every place of it */
	HeardMessages h (64);
	Messages sent, got;
	for (int round = 0; round < 50; ++round) {
		Messages now;
		for (size_t i = 0; i <= (size_t) round % kinds.size (); ++i) {
			now.push_back (kinds[(round + i) % kinds.size ()]);
		}
		++counting;
		for (auto const& m : now) {
			hear (h, m);
		}
		--counting;
		sent.insert (sent.end (), now.begin (), now.end ());
		h.drain (got);
	}
	EXPECT_EQ (counted.load (), 0) << "hearing allocated on the process thread";
	EXPECT_EQ (h.lost (), 0u);
	EXPECT_EQ (got, sent);
}

/* A reader that fell behind loses the messages that found no room, whole, and
 * finds room again once it has read. */
TEST (HeardMessages, AFullRingLosesWholeMessagesAndHasRoomOnceRead)
{
	HeardMessages h (15); /* three note messages of five bytes */
	const std::vector<uint8_t> on = { 0x90, 60, 100 }, off = { 0x80, 60, 0 };
	for (int i = 0; i < 3; ++i) {
		hear (h, on);
	}
	hear (h, off);
	hear (h, { 0xf8 });
	EXPECT_EQ (h.lost (), 2u);
	Messages got;
	h.drain (got);
	EXPECT_EQ (got, Messages (3, on));
	hear (h, off);
	h.drain (got);
	EXPECT_EQ (got.size (), 4u);
	EXPECT_EQ (got.back (), off);
	EXPECT_EQ (h.lost (), 2u);
}

/* The process thread hears while the test's thread reads: every message that
 * was not lost comes out once, whole, in the order it was heard. */
TEST (HeardMessages, AReaderBesideTheWriterGetsEachMessageOnceWholeInOrder)
{
	HeardMessages h (1024);
	const uint32_t n = 200000;
	/* message i: its number in three bytes, then i % 4 bytes more */
	auto size_of = [] (uint32_t i) { return (size_t) (5 + i % 4); };
	std::atomic<bool> done (false);
	std::atomic<size_t> read (0);
	std::thread writer ([&] () {
		uint8_t m[8] = { 0xf0 };
		for (uint32_t i = 0; i < n; ++i) {
			m[1] = (uint8_t) (i >> 16);
			m[2] = (uint8_t) (i >> 8);
			m[3] = (uint8_t) i;
			m[size_of (i) - 1] = 0xf7;
			const size_t lost = h.lost ();
			const size_t read_before = read.load ();
			h.hear (m, size_of (i));
			m[size_of (i) - 1] = 0;
			/* after a loss the writer lets the reader take something before
			 * it goes on, so that a machine that gives the reader no time
			 * cannot turn the whole run into losses */
			if (h.lost () != lost) {
				while (read.load () == read_before && !done) {
					std::this_thread::yield ();
				}
			}
			if (i % 64 == 0) {
				std::this_thread::yield ();
			}
		}
		done = true;
	});
	Messages got;
	while (!done) {
		h.drain (got);
		read = got.size ();
	}
	writer.join ();
	h.drain (got);
	ASSERT_EQ (got.size () + h.lost (), n);
	EXPECT_GT (got.size (), n / 10) << "the reader kept up with only a few";
	int64_t last = -1;
	for (auto const& m : got) {
		ASSERT_GE (m.size (), 5u);
		const uint32_t i = (uint32_t) m[1] << 16 | (uint32_t) m[2] << 8 | m[3];
		ASSERT_GT ((int64_t) i, last) << "a message came twice or out of order";
		ASSERT_EQ (m.size (), size_of (i));
		ASSERT_EQ (m.front (), 0xf0);
		ASSERT_EQ (m.back (), 0xf7) << "message " << i << " came out cut";
		last = i;
	}
}
