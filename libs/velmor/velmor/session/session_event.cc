#include <atomic>
#include <cstdlib>
#include <new>

#include "velmor/session/session_event.h"

using namespace VELMOR;

namespace VELMOR {

/* Fixed-size blocks made by one thread. The process thread frees events by
 * pushing them on a lock-free list; the owner takes that list back when its
 * own runs dry. Events may outlive the thread that made them: the pool counts
 * one reference for its thread and one for each event out of it, and goes
 * with the last of them (a session's butler pool goes with the session). */
class SessionEventPool
{
public:
	struct Block {
		Block* next;
		SessionEventPool* pool;
	};

	SessionEventPool (std::string const& name, uint32_t n)
		: _name (name), _free (nullptr), _returned (nullptr), _refs (1)
	{
		const size_t sz = block_size ();
		_memory = (char*) malloc (sz * n);
		if (!_memory) {
			throw std::bad_alloc ();
		}
		for (uint32_t i = 0; i < n; ++i) {
			Block* b = (Block*) (_memory + i * sz);
			b->pool = this;
			b->next = _free;
			_free = b;
		}
		++live;
	}

	~SessionEventPool ()
	{
		free (_memory);
		--live;
	}

	static size_t block_size ()
	{
		const size_t s = sizeof (Block) + sizeof (SessionEvent);
		return (s + 63) & ~size_t (63);
	}

	void* alloc ()
	{
		if (!_free) {
			_free = _returned.exchange (nullptr);
		}
		if (!_free) {
			return nullptr;
		}
		Block* b = _free;
		_free = b->next;
		_refs.fetch_add (1, std::memory_order_relaxed);
		return b + 1;
	}

	void release (Block* b)
	{
		Block* head = _returned.load ();
		do {
			b->next = head;
		} while (!_returned.compare_exchange_weak (head, b));
		unref ();
	}

	/* the owning thread ends */
	void unref ()
	{
		if (_refs.fetch_sub (1, std::memory_order_acq_rel) == 1) {
			delete this;
		}
	}

	static std::atomic<int> live;

	std::string _name;
	char* _memory;
	Block* _free;
	std::atomic<Block*> _returned;
	std::atomic<int> _refs;
};

std::atomic<int> SessionEventPool::live { 0 };

} // namespace VELMOR

namespace {
thread_local SessionEventPool* thread_pool = nullptr;

/* gives up the thread's reference to its pool when the thread ends */
struct PoolOwner {
	SessionEventPool* pool = nullptr;
	~PoolOwner ()
	{
		if (pool) {
			thread_pool = nullptr;
			pool->unref ();
		}
	}
};
thread_local PoolOwner pool_owner;
/* marks events that came from the system allocator */
SessionEventPool* const heap_marker = reinterpret_cast<SessionEventPool*> (1);
}

void
SessionEvent::create_per_thread_pool (std::string const& name, uint32_t nitems)
{
	if (thread_pool) {
		return;
	}
	thread_pool = new SessionEventPool (name, nitems);
	pool_owner.pool = thread_pool;
}

int
SessionEvent::live_pools ()
{
	return SessionEventPool::live.load ();
}

bool
SessionEvent::has_per_thread_pool ()
{
	return thread_pool != nullptr;
}

void
SessionEvent::init_event_pool ()
{
	create_per_thread_pool ("main", 4096);
}

void*
SessionEvent::operator new (size_t sz)
{
	void* p = thread_pool ? thread_pool->alloc () : nullptr;
	if (p) {
		return p;
	}
	/* a thread without a pool (or an empty one) falls back to the heap */
	SessionEventPool::Block* b = (SessionEventPool::Block*) malloc (SessionEventPool::block_size ());
	if (!b) {
		throw std::bad_alloc ();
	}
	b->pool = heap_marker;
	b->next = nullptr;
	return b + 1;
}

void
SessionEvent::operator delete (void* ptr, size_t)
{
	if (!ptr) return;
	SessionEventPool::Block* b = ((SessionEventPool::Block*) ptr) - 1;
	if (b->pool == heap_marker) {
		free (b);
		return;
	}
	b->pool->release (b);
}

SessionEvent::SessionEvent (Type t, Action a, samplepos_t when, samplepos_t where, double spd, bool yn, bool yn2, bool yn3)
	: type (t)
	, action (a)
	, action_sample (when)
	, target_sample (where)
	, speed (spd)
	, yes_or_no (yn)
	, second_yes_or_no (yn2)
	, third_yes_or_no (yn3)
	, target2_sample (0)
	, locate_disposition (RollIfAppropriate)
	, request_source (TRS_UI)
	, location (nullptr)
	, ptr (nullptr)
	, next_done (nullptr)
{
}
