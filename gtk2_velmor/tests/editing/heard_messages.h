/* What a port heard on the process thread, handed to the test thread: a
 * ring of one writer (the process thread) and one reader (the test). */

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zelt/ringbuffer.h"

namespace midi_test {

class HeardMessages
{
public:
	/* room for `bytes` at least (each message takes two more than its own) */
	explicit HeardMessages (size_t bytes = 1 << 16);
	HeardMessages (HeardMessages const&) = delete;
	HeardMessages& operator= (HeardMessages const&) = delete;

	/* The process thread: keeps one message whole, or (when the reader has
	 * fallen behind that far) counts it lost. Never allocates or waits. */
	void hear (uint8_t const* bytes, size_t size);

	/* The test thread: appends what was heard since, in the order it came. */
	void drain (std::vector<std::vector<uint8_t>>& into);
	/* messages that found the ring full */
	size_t lost () const { return _lost.load (); }

private:
	ZELT::RingBuffer<uint8_t> _ring;
	std::atomic<size_t> _lost;
};

} // namespace midi_test
