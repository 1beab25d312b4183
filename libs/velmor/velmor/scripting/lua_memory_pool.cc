/*
 * Serves Lua's allocations by cutting blocks off one preallocated area and keeping freed ones on a
 * free list for each size class. lalloc sends a new size of zero to release and anything else to
 * reallocate, which turns to allocate for a null pointer or growth past the block's class. The
 * class number stored before a block lets release and reallocate work from the pointer alone.
 */
#include <cstdlib>
#include <cstring>
#include <new>

#include "velmor/scripting/lua_memory_pool.h"

using namespace VELMOR;

namespace {

/* in front of every block: its size class (kept 16 bytes wide for alignment) */
const size_t header = 16;
const size_t min_block = 16;

// The smallest class that holds n: 100 doubles 16 to 32, 64 and 128, giving class 3; zero gets
// class 0.
int
size_class (size_t n)
{
	int c = 0;
	size_t s = min_block;
	while (s < n) {
		s <<= 1;
		++c;
	}
	return c;
}

inline size_t
class_size (int c)
{
	return min_block << c;
}

} // namespace

LuaMemoryPool::LuaMemoryPool (size_t bytes)
	: _block (static_cast<uint8_t*> (std::malloc (bytes)))
	, _size (bytes)
	, _top (0)
	, _live (0)
	, _failed (false)
{
	if (!_block) {
		throw std::bad_alloc ();
	}
	/* touched now, so that the process thread takes no page faults */
	std::memset (_block, 0, bytes);
	for (auto& f : _free) {
		f = nullptr;
	}
}

LuaMemoryPool::~LuaMemoryPool ()
{
	std::free (_block);
}

void*
LuaMemoryPool::allocate (size_t n)
{
	const int c = size_class (n);
	if (c >= n_classes) {
		_failed = true;
		return nullptr;
	}
	uint8_t* b;
	if (_free[c]) {
		b = reinterpret_cast<uint8_t*> (_free[c]) - header;
		_free[c] = _free[c]->next;
	} else {
		const size_t need = header + class_size (c);
		if (_size - _top < need) {
			_failed = true;
			return nullptr;
		}
		b = _block + _top;
		_top += need;
		*reinterpret_cast<uint32_t*> (b) = (uint32_t) c;
	}
	_live += class_size (c);
	return b + header;
}

void
LuaMemoryPool::release (void* p)
{
	if (!p) {
		return;
	}
	uint8_t* b = static_cast<uint8_t*> (p) - header;
	const int c = (int) *reinterpret_cast<uint32_t*> (b);
	// The free-list link overlays the caller's bytes, while the header keeps the class for the
	// next use.
	Free* f = static_cast<Free*> (p);
	f->next = _free[c];
	_free[c] = f;
	_live -= class_size (c);
}

void*
LuaMemoryPool::reallocate (void* p, size_t n)
{
	if (!p) {
		return allocate (n);
	}
	const int c = (int) *reinterpret_cast<uint32_t*> (static_cast<uint8_t*> (p) - header);
	if (n <= class_size (c)) {
		/* shrinking never fails (Lua relies on it) */
		return p;
	}
	void* q = allocate (n);
	if (!q) {
		return nullptr;
	}
	// The whole old block is copied, which fits because the new block is of a larger class.
	std::memcpy (q, p, class_size (c));
	release (p);
	return q;
}

void*
LuaMemoryPool::lalloc (void* ud, void* ptr, size_t, size_t nsize)
{
	LuaMemoryPool* pool = static_cast<LuaMemoryPool*> (ud);
	if (nsize == 0) {
		pool->release (ptr);
		return nullptr;
	}
	return pool->reallocate (ptr, nsize);
}
