#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "velmor/session/session_event.h"

using namespace VELMOR;

namespace VELMOR {

/* Fixed-size blocks made by one thread. The process thread frees events by
 * pushing them on a lock-free list; the owner takes that list back when its
 * own runs dry. */
class SessionEventPool
{
public:
	struct Block {
		Block* next;
		SessionEventPool* pool;
	};

	SessionEventPool (std::string const& name, uint32_t n)
		: _name (name), _free (nullptr), _returned (nullptr)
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
		return b + 1;
	}

	void release (Block* b)
	{
		Block* head = _returned.load ();
		do {
			b->next = head;
		} while (!_returned.compare_exchange_weak (head, b));
	}

	std::string _name;
	char* _memory;
	Block* _free;
	std::atomic<Block*> _returned;
};

} // namespace VELMOR

namespace {
thread_local SessionEventPool* thread_pool = nullptr;
/* pools live as long as the program: events may outlive their thread */
std::mutex pools_lock;
std::vector<SessionEventPool*> all_pools;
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
	std::lock_guard<std::mutex> lm (pools_lock);
	all_pools.push_back (thread_pool);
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
