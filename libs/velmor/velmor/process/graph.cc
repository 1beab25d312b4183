#include <algorithm>
#include <climits>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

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

/* how long a thread spins before it sleeps: the next node is usually a few
 * microseconds away, the next cycle (back to back, as when freewheeling) too */
const uint32_t node_spins = 2000;
const uint32_t cycle_spins = 2000;
/* the process thread has nothing else to do until the cycle ends */
const uint32_t end_spins = 10000;

static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t) && std::atomic<uint32_t>::is_always_lock_free, "a futex word");

inline void
futex_wait (std::atomic<uint32_t>& word, uint32_t value)
{
	/* returns at once when the word no longer holds the value */
	syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}

inline void
futex_wake (std::atomic<uint32_t>& word, int n)
{
	syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr, 0);
}

inline void
pause_once ()
{
#ifdef VELMOR_GRAPH_MXCSR
	_mm_pause ();
#endif
}

/* Waits until `ready` holds: spins up to `spins` times, then sleeps on
 * `word` (registered in `sleepers` before the last look, so that whoever
 * makes it ready after that look sees a sleeper and wakes it). Whoever makes
 * it ready changes `word` after that (or by that), and then wakes. */
template <typename Ready>
inline void
wait_until (Ready const& ready, std::atomic<uint32_t>& word, std::atomic<uint32_t>& sleepers, uint32_t spins)
{
	for (uint32_t k = 0; k < spins; ++k) {
		if (ready ()) {
			return;
		}
		pause_once ();
	}
	for (;;) {
		if (ready ()) {
			return;
		}
		sleepers.fetch_add (1, std::memory_order_seq_cst);
		const uint32_t v = word.load (std::memory_order_seq_cst);
		if (!ready ()) {
			futex_wait (word, v);
		}
		sleepers.fetch_sub (1, std::memory_order_seq_cst);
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
}

Graph::~Graph ()
{
	stop_workers ();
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
	_quit.store (true, std::memory_order_seq_cst);
	_cycle.fetch_add (1, std::memory_order_seq_cst);
	futex_wake (_cycle, INT_MAX);
	for (auto& t : _workers) {
		t.join ();
	}
	_workers.clear ();
	_buffers.clear ();
	_quit.store (false, std::memory_order_release);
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
		const uint32_t first_cycle = _cycle.load (std::memory_order_seq_cst);
		_workers.emplace_back ([this, i, first_cycle] () { worker_main (i, first_cycle); });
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
Graph::worker_main (uint32_t index, uint32_t first_cycle)
{
	_buffers[index]->get_buffers ();
	int policy = SCHED_OTHER, priority = 0;
	uint32_t mxcsr = 0;
#ifdef VELMOR_GRAPH_MXCSR
	mxcsr = _mm_getcsr ();
#endif
	/* (the cycles before this thread was made are not for it) */
	uint32_t seen = first_cycle;
	for (;;) {
		/* the next cycle: a short spin, then sleep until the process thread
		 * (or a worker it woke) wakes this one */
		bool slept = false;
		auto next_cycle = [&] () { return _cycle.load (std::memory_order_seq_cst) != seen || _quit.load (std::memory_order_seq_cst); };
		for (uint32_t k = 0; k < cycle_spins && !next_cycle (); ++k) {
			pause_once ();
		}
		while (!next_cycle ()) {
			_sleepers.fetch_add (1, std::memory_order_seq_cst);
			if (!next_cycle ()) {
				futex_wait (_cycle, seen);
				slept = true;
			}
			_sleepers.fetch_sub (1, std::memory_order_seq_cst);
		}
		seen = _cycle.load (std::memory_order_acquire);
		if (_quit.load (std::memory_order_acquire)) {
			break;
		}
		if (slept) {
			pass_wake_ups ();
		}
		follow_process_thread (policy, priority, mxcsr);
		work ();
	}
	_buffers[index]->drop_buffers ();
}

/* a woken worker wakes up to two more of those the cycle can use */
void
Graph::pass_wake_ups ()
{
	int r = _to_wake.load (std::memory_order_relaxed);
	while (r > 0 && !_to_wake.compare_exchange_weak (r, r - std::min (r, 2), std::memory_order_acq_rel)) {
	}
	if (r > 0 && _sleepers.load (std::memory_order_seq_cst) > 0) {
		futex_wake (_cycle, std::min (r, 2));
	}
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
		uint64_t tag = slot.tag.load (std::memory_order_acquire);
		if ((tag >> 32) != gen) {
			/* the k-th node to become ready is not yet: it waits for a node that runs */
			wait_until ([&] { return ((tag = slot.tag.load (std::memory_order_seq_cst)) >> 32) == gen; }, _push_seq, _push_sleepers, node_spins);
		}
		const uint32_t node = (uint32_t) tag;
		_fn.load (std::memory_order_relaxed) (_context.load (std::memory_order_relaxed), node);
		bool pushed = false;
		for (uint32_t s = plan->succ_begin[node]; s < plan->succ_begin[node + 1]; ++s) {
			const uint32_t next = plan->succ[s];
			if (plan->waiting[next].fetch_sub (1, std::memory_order_acq_rel) == 1) {
				const uint32_t at = _pushed.fetch_add (1, std::memory_order_relaxed);
				plan->slots[at].tag.store ((uint64_t (gen) << 32) | next, std::memory_order_seq_cst);
				pushed = true;
			}
		}
		if (pushed) {
			/* the word a waiter sleeps on changes after what it waits for (the
			 * tag): one that looked before sleeps on the old value and is woken */
			_push_seq.fetch_add (1, std::memory_order_seq_cst);
			if (_push_sleepers.load (std::memory_order_seq_cst) > 0) {
				futex_wake (_push_seq, INT_MAX);
			}
		}
		if (_done.fetch_add (1, std::memory_order_seq_cst) + 1 == n && _done_sleeper.load (std::memory_order_seq_cst) > 0) {
			futex_wake (_done, 1);
		}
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
	/* the workers that spin see the cycle at once; of those that sleep, as many
	 * as can help are woken, two here and two by each woken one */
	const uint32_t wake = std::min (workers, n - 1);
	_cycle.fetch_add (1, std::memory_order_seq_cst);
	const uint32_t sleeping = _sleepers.load (std::memory_order_seq_cst);
	if (sleeping > 0) {
		const int want = (int) std::min (wake, sleeping);
		_to_wake.store (want - std::min (want, 2), std::memory_order_release);
		futex_wake (_cycle, std::min (want, 2));
	}
	work ();
	wait_until ([&] { return _done.load (std::memory_order_seq_cst) == n; }, _done, _done_sleeper, end_spins);
}
