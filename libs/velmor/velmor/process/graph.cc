#include <algorithm>
#include <pthread.h>
#include <sched.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VELMOR_GRAPH_MXCSR 1
#endif

#include "velmor/process/graph.h"
#include "velmor/process/process_thread.h"

using namespace VELMOR;

namespace {

const uint64_t ticket_bits = 24;
const uint64_t ticket_mask = (uint64_t (1) << ticket_bits) - 1;

inline void
relax (uint32_t& spins)
{
	/* a short spin (the next node is usually a few microseconds away), then give the
	 * processor to whoever else needs it */
	if (++spins < 256) {
#ifdef VELMOR_GRAPH_MXCSR
		_mm_pause ();
#endif
	} else {
		sched_yield ();
	}
}

} // namespace

std::unique_ptr<Graph::Plan>
Graph::Plan::make (size_t n, std::vector<std::pair<uint32_t, uint32_t>> const& edges)
{
	std::unique_ptr<Plan> p (new Plan);
	p->deps.assign (n, 0);
	std::vector<std::vector<uint32_t>> out (n);
	for (auto const& e : edges) {
		if (e.first >= n || e.second >= n || e.first >= e.second) {
			continue;
		}
		out[e.first].push_back (e.second);
	}
	p->succ_begin.reserve (n + 1);
	for (size_t i = 0; i < n; ++i) {
		std::sort (out[i].begin (), out[i].end ());
		out[i].erase (std::unique (out[i].begin (), out[i].end ()), out[i].end ());
		p->succ_begin.push_back ((uint32_t) p->succ.size ());
		for (uint32_t t : out[i]) {
			p->succ.push_back (t);
			++p->deps[t];
		}
	}
	p->succ_begin.push_back ((uint32_t) p->succ.size ());
	for (size_t i = 0; i < n; ++i) {
		if (p->deps[i] == 0) {
			p->roots.push_back ((uint32_t) i);
		}
	}
	p->waiting.reset (new std::atomic<uint32_t>[n ? n : 1]);
	p->slots.reset (new Slot[n ? n : 1]);
	return p;
}

Graph::Graph ()
{
	sem_init (&_wake, 0, 0);
}

Graph::~Graph ()
{
	stop_workers ();
	sem_destroy (&_wake);
}

uint32_t
Graph::threads_for_usage (int usage)
{
	const int cores = std::max (1, (int) std::thread::hardware_concurrency ());
	int n;
	if (usage == 0) {
		n = cores;
	} else if (usage < 0) {
		n = cores + usage;
	} else {
		n = std::min (usage, cores);
	}
	return (uint32_t) std::max (1, n);
}

void
Graph::stop_workers ()
{
	/* cycles that run meanwhile do without them */
	_n_workers.store (0, std::memory_order_release);
	if (_workers.empty ()) {
		return;
	}
	_quit.store (true, std::memory_order_release);
	for (size_t i = 0; i < _workers.size (); ++i) {
		sem_post (&_wake);
	}
	for (auto& t : _workers) {
		t.join ();
	}
	_workers.clear ();
	_buffers.clear ();
	_quit.store (false, std::memory_order_release);
	/* what the old workers left of wake-ups is not for the new ones */
	while (sem_trywait (&_wake) == 0) {
	}
}

void
Graph::set_threads (uint32_t n)
{
	const uint32_t workers = n > 1 ? n - 1 : 0;
	if (workers == _workers.size ()) {
		return;
	}
	stop_workers ();
	for (uint32_t i = 0; i < workers; ++i) {
		_buffers.emplace_back (new ProcessThread);
	}
	if (_buffer_capacity) {
		ensure_buffers (_buffer_count, _buffer_capacity);
	}
	for (uint32_t i = 0; i < workers; ++i) {
		_workers.emplace_back ([this, i] () { worker_main (i); });
	}
	_n_workers.store (workers, std::memory_order_release);
}

void
Graph::ensure_buffers (ChanCount c, size_t capacity)
{
	_buffer_count = ChanCount::max (_buffer_count, c);
	_buffer_capacity = std::max (_buffer_capacity, capacity);
	for (auto const& pt : _buffers) {
		ProcessThread::Buffers* b = pt->buffers ();
		b->scratch.ensure_buffers (_buffer_count, _buffer_capacity);
		b->mix.ensure_buffers (_buffer_count, _buffer_capacity);
		b->noinplace.ensure_buffers (_buffer_count, _buffer_capacity);
		b->route.ensure_buffers (_buffer_count, _buffer_capacity);
	}
}

void
Graph::follow_process_thread (int& policy, int& priority, uint32_t& mxcsr)
{
#ifdef VELMOR_GRAPH_MXCSR
	const uint32_t m = _mxcsr.load (std::memory_order_relaxed);
	if (m != mxcsr) {
		_mm_setcsr (m);
		mxcsr = m;
	}
#endif
	const int pol = _policy.load (std::memory_order_relaxed);
	const int pri = _priority.load (std::memory_order_relaxed);
	if (pol != policy || pri != priority) {
		sched_param sp;
		sp.sched_priority = pri;
		/* (without the right to it a worker runs at the normal priority) */
		pthread_setschedparam (pthread_self (), pol, &sp);
		policy = pol;
		priority = pri;
	}
}

void
Graph::worker_main (uint32_t index)
{
	_buffers[index]->get_buffers ();
	int policy = SCHED_OTHER, priority = 0;
	uint32_t mxcsr = 0;
#ifdef VELMOR_GRAPH_MXCSR
	mxcsr = _mm_getcsr ();
#endif
	for (;;) {
		while (sem_wait (&_wake) != 0) {
		}
		if (_quit.load (std::memory_order_acquire)) {
			break;
		}
		if (_to_wake.fetch_sub (1, std::memory_order_acq_rel) > 0) {
			sem_post (&_wake);
		}
		follow_process_thread (policy, priority, mxcsr);
		work ();
	}
	_buffers[index]->drop_buffers ();
}

void
Graph::work ()
{
	for (;;) {
		const uint64_t t = _tickets.fetch_add (1, std::memory_order_acq_rel);
		const uint32_t k = (uint32_t) (t & ticket_mask);
		const uint32_t n = (uint32_t) ((t >> ticket_bits) & ticket_mask);
		if (k >= n) {
			return;
		}
		/* node k of this generation: the cycle cannot end before it ran, so the plan
		 * stays (a worker that slept through the start of a cycle lands here too) */
		const uint32_t gen = (uint32_t) (t >> (2 * ticket_bits));
		Plan* const plan = _plan.load (std::memory_order_acquire);
		Plan::Slot& slot = plan->slots[k];
		uint64_t tag;
		uint32_t spins = 0;
		while (((tag = slot.tag.load (std::memory_order_acquire)) >> 32) != gen) {
			relax (spins);
		}
		const uint32_t node = (uint32_t) tag;
		_fn.load (std::memory_order_relaxed) (_context.load (std::memory_order_relaxed), node);
		for (uint32_t s = plan->succ_begin[node]; s < plan->succ_begin[node + 1]; ++s) {
			const uint32_t next = plan->succ[s];
			if (plan->waiting[next].fetch_sub (1, std::memory_order_acq_rel) == 1) {
				const uint32_t at = _pushed.fetch_add (1, std::memory_order_relaxed);
				plan->slots[at].tag.store ((uint64_t (gen) << 32) | next, std::memory_order_release);
			}
		}
		_done.fetch_add (1, std::memory_order_release);
	}
}

void
Graph::run (Plan& plan, NodeFunction fn, void* context)
{
	const uint32_t n = (uint32_t) plan.size ();
	const uint32_t workers = _n_workers.load (std::memory_order_acquire);
	if (n == 0) {
		return;
	}
	if (workers == 0 || n == 1) {
		/* no one to share with: in order (every edge goes forward) */
		for (uint32_t i = 0; i < n; ++i) {
			fn (context, i);
		}
		return;
	}
	++_generation;
	/* 16 bits of generation in the tickets; the tags compare the same 16 bits */
	const uint32_t gen = (uint32_t) (_generation & 0xffff);
	if ((_generation & 1023) == 1) {
		sched_param sp;
		int policy;
		if (pthread_getschedparam (pthread_self (), &policy, &sp) == 0) {
			_policy.store (policy, std::memory_order_relaxed);
			_priority.store (sp.sched_priority, std::memory_order_relaxed);
		}
	}
#ifdef VELMOR_GRAPH_MXCSR
	_mxcsr.store (_mm_getcsr (), std::memory_order_relaxed);
#endif
	for (uint32_t i = 0; i < n; ++i) {
		plan.waiting[i].store (plan.deps[i], std::memory_order_relaxed);
	}
	_plan.store (&plan, std::memory_order_relaxed);
	_fn.store (fn, std::memory_order_relaxed);
	_context.store (context, std::memory_order_relaxed);
	_done.store (0, std::memory_order_relaxed);
	const uint32_t nroots = (uint32_t) plan.roots.size ();
	for (uint32_t i = 0; i < nroots; ++i) {
		plan.slots[i].tag.store ((uint64_t (gen) << 32) | plan.roots[i], std::memory_order_relaxed);
	}
	/* the other slots fill as nodes become ready; what an earlier cycle left there
	 * must never pass for this one */
	for (uint32_t i = nroots; i < n; ++i) {
		plan.slots[i].tag.store (uint64_t (gen ^ 0x8000) << 32, std::memory_order_relaxed);
	}
	_pushed.store (nroots, std::memory_order_relaxed);
	/* publishes all of the above to whoever takes a ticket of this generation */
	_tickets.store ((uint64_t (gen) << (2 * ticket_bits)) | (uint64_t (n) << ticket_bits), std::memory_order_release);
	/* one wake-up here; the woken pass it on until as many are up as can help */
	const uint32_t wake = std::min (workers, n - 1);
	_to_wake.store ((int) wake - 1, std::memory_order_relaxed);
	sem_post (&_wake);
	work ();
	uint32_t spins = 0;
	while (_done.load (std::memory_order_acquire) != n) {
		relax (spins);
	}
}
