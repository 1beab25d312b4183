#pragma once

/* Memory for an interpreter that runs in the process thread: one block made
 * and touched in advance (off the process thread), handed out in blocks of
 * power-of-two sizes that are kept for reuse once freed. Nothing here calls
 * the system's allocator or takes a lock after construction; when the block
 * is used up an allocation fails (the interpreter raises a memory error). */

#include <cstddef>
#include <cstdint>

namespace VELMOR {

/* One block of memory made in advance for one interpreter, handed out in
 * power-of-two size classes with a free list each: real-time safe, never given
 * back to the system until the pool goes. Used by one thread at a time. */
class LuaMemoryPool
{
public:
	explicit LuaMemoryPool (size_t bytes);
	~LuaMemoryPool ();

	LuaMemoryPool (LuaMemoryPool const&) = delete;
	LuaMemoryPool& operator= (LuaMemoryPool const&) = delete;

	/* Lua's allocator interface (lua_Alloc), `ud` being the pool */
	static void* lalloc (void* ud, void* ptr, size_t osize, size_t nsize);

	/* null (and exhausted from then on) when the block has no room; release puts a
	 * block back on its class's free list */
	void* allocate (size_t);
	void release (void*);
	void* reallocate (void*, size_t);

	size_t capacity () const { return _size; }
	/* bytes of the block handed out so far (freed blocks included) */
	size_t used () const { return _top; }
	/* bytes held by live allocations */
	size_t live () const { return _live; }
	bool exhausted () const { return _failed; }

private:
	static const int n_classes = 28; /* 16 bytes ... 1 GiB */
	struct Free {
		Free* next;
	};
	uint8_t* _block;
	size_t _size;
	size_t _top;
	size_t _live;
	bool _failed;
	Free* _free[n_classes];
};

} // namespace VELMOR
