#pragma once

#include <cstddef>

#include "velmor/util/types.h"

namespace VELMOR {

/* A block of samples that reads as silence until written, and that holds
 * memory of the machine only where it was written: room for the worst case
 * (a delay line's longest delay, a capture's chunk) costs nothing while it is
 * not used. Made and freed off the process thread; the process thread may
 * read and write it. */
class ZeroedBuffer
{
public:
	ZeroedBuffer () = default;
	/* `n` samples; an empty buffer when the memory cannot be had */
	explicit ZeroedBuffer (size_t n);
	~ZeroedBuffer ();
	ZeroedBuffer (ZeroedBuffer&&) noexcept;
	ZeroedBuffer& operator= (ZeroedBuffer&&) noexcept;
	ZeroedBuffer (ZeroedBuffer const&) = delete;
	ZeroedBuffer& operator= (ZeroedBuffer const&) = delete;

	/* null for an empty buffer */
	Sample* data () { return _data; }
	Sample const* data () const { return _data; }
	size_t size () const { return _size; }

private:
	Sample* _data = nullptr;
	size_t _size = 0;
	size_t _bytes = 0;
	void release ();
};

} /* namespace VELMOR */
