#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zelt/ringbuffer.h"

namespace ZELT {

/** A fixed set of equal-sized buffers made once, handed out and taken back without
 *  locks or heap allocation. Safe when one thread takes buffers (`alloc`) and one thread
 *  (the same or another) gives them back (`release`). */
class Pool
{
public:
	Pool(const std::string& name, size_t item_size, size_t nitems);
	virtual ~Pool();

	Pool(const Pool&) = delete;
	Pool& operator=(const Pool&) = delete;

	/** A free buffer of item_size() bytes, or null when all are in use. */
	virtual void* alloc();
	/** Gives @p ptr (from this pool) back. */
	virtual void release(void* ptr);

	const std::string& name() const { return _name; }
	size_t item_size() const { return _item_size; }
	size_t total() const { return _nitems; }
	size_t available() const { return _free_list.read_space(); }
	/** True when @p ptr is one of this pool's buffers. */
	bool owns(const void* ptr) const;

private:
	std::string _name;
	size_t _item_size;
	size_t _nitems;
	std::vector<char> _block;
	RingBuffer<void*> _free_list;
};

} // namespace ZELT
