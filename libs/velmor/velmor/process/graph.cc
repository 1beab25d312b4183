#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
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
#include "zelt/pthread_utils.h"

using namespace VELMOR;

namespace {

/* the fields of the released nodes' word: generation (16 bits) | slots filled
 * (24) | nodes still to be released (24) */
const uint64_t count_bits = 24;
const uint64_t count_mask = (uint64_t (1) << count_bits) - 1;

/* how long a thread spins before it sleeps (nanoseconds): a node it waits for is
 * usually a few microseconds away; the next cycle is a period away, so it is
 * hardly spun for (and not at all when cycles run back to back); the process
 * thread has nothing else to do until the cycle ends */
const int64_t node_spin_ns = 20000;
const int64_t cycle_spin_ns = 5000;
const int64_t end_spin_ns = 30000;
/* back to back, a worker is woken for each such share of the last cycle's work */
const int64_t freewheel_share_ns = 300000;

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

inline int64_t
monotonic_ns ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000000 + ts.tv_nsec;
}

/* Spins for up to `ns` until `ready` holds; whether it does. */
template <typename Ready>
inline bool
spin_for (Ready const& ready, int64_t ns)
{
	if (ready ()) {
		return true;
	}
	if (ns <= 0) {
		return false;
	}
	const int64_t until = monotonic_ns () + ns;
	for (uint32_t k = 1;; ++k) {
		pause_once ();
		if (ready ()) {
			return true;
		}
		if ((k & 31) == 0 && monotonic_ns () >= until) {
			return false;
		}
	}
}

/* Waits until `ready` holds: spins for up to `spin_ns`, then sleeps on `word`
 * (registered in `sleepers` before the last look, so that whoever makes it
 * ready after that look sees a sleeper and wakes it). Whoever makes it ready
 * changes `word` after that (or by that), and then wakes. */
template <typename Ready>
inline void
wait_until (Ready const& ready, std::atomic<uint32_t>& word, std::atomic<uint32_t>& sleepers, int64_t spin_ns)
{
	if (spin_for (ready, spin_ns)) {
		return;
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
	/* the most nodes that can run at once, near enough: the largest count of
	 * nodes at one depth (a node's depth one more than the deepest of those
	 * it waits for) */
	{
		std::vector<uint32_t> depth (n, 0), at_depth (n ? n : 1, 0);
		for (size_t i = 0; i < n; ++i) {
			p->width = std::max (p->width, ++at_depth[depth[i]]);
			for (uint32_t s = p->succ_begin[i]; s < p->succ_begin[i + 1]; ++s) {
				depth[p->succ[s]] = std::max (depth[p->succ[s]], depth[i] + 1);
			}
		}
	}
	p->waiting.reset (new std::atomic<uint32_t>[n ? n : 1]);
	p->slots.reset (new Slot[n ? n : 1]);
	/* a list per processor; the first cycle shares the roots out in runs of
	 * neighbours, and from then on each list holds what its thread ran */
	const uint32_t nr = (uint32_t) p->roots.size ();
	p->lists = std::max (1u, std::thread::hardware_concurrency ());
	p->list.reset (new List[p->lists]);
	for (int set = 0; set < 2; ++set) {
		p->entries[set].reset (new uint32_t[(size_t) p->lists * std::max (1u, nr)]);
	}
	for (uint32_t l = 0; l < p->lists; ++l) {
		const uint32_t b = (uint32_t) ((uint64_t) nr * l / p->lists);
		const uint32_t e = (uint32_t) ((uint64_t) nr * (l + 1) / p->lists);
		for (uint32_t i = b; i < e; ++i) {
			p->entries[0][(size_t) l * nr + (i - b)] = p->roots[i];
		}
		p->list[l].count[0].store (e - b, std::memory_order_relaxed);
	}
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
	/* (as the process threads show in a profiler or `top -H`) */
	ZELT::pthread_set_name ("velmor proc " + std::to_string ((index + 1) % 100));
	int policy = SCHED_OTHER, priority = 0;
	uint32_t mxcsr = 0;
#ifdef VELMOR_GRAPH_MXCSR
	mxcsr = _mm_getcsr ();
#endif
	/* (the cycles before this thread was made are not for it) */
	uint32_t seen = first_cycle;
	for (;;) {
		/* the next cycle: a short spin, then sleep until the process thread
		 * wakes this one */
		auto next_cycle = [&] () { return _cycle.load (std::memory_order_seq_cst) != seen || _quit.load (std::memory_order_seq_cst); };
		spin_for (next_cycle, _back_to_back.load (std::memory_order_relaxed) ? 0 : cycle_spin_ns);
		while (!next_cycle ()) {
			_sleepers.fetch_add (1, std::memory_order_seq_cst);
			if (!next_cycle ()) {
				futex_wait (_cycle, seen);
			}
			_sleepers.fetch_sub (1, std::memory_order_seq_cst);
		}
		seen = _cycle.load (std::memory_order_acquire);
		if (_quit.load (std::memory_order_acquire)) {
			break;
		}
		follow_process_thread (policy, priority, mxcsr);
		work (index + 1);
	}
	_buffers[index]->drop_buffers ();
}

bool
Graph::take_root (Plan& plan, uint32_t self, uint32_t& node) const
{
	const uint32_t nl = plan.lists;
	const uint32_t nr = (uint32_t) plan.roots.size ();
	const uint32_t set = plan.current.load (std::memory_order_relaxed);
	for (uint32_t k = 0; k < nl; ++k) {
		const uint32_t l = (self + k) % nl;
		Plan::List& li = plan.list[l];
		const uint32_t count = li.count[set].load (std::memory_order_relaxed);
		/* (a look first: a list that others emptied is not written to) */
		if (li.taken.load (std::memory_order_relaxed) >= count) {
			continue;
		}
		const uint32_t t = li.taken.fetch_add (1, std::memory_order_relaxed);
		if (t < count) {
			node = plan.entries[set][(size_t) l * nr + t];
			return true;
		}
	}
	return false;
}

void
Graph::work (uint32_t self)
{
	/* back to back, the nodes' own time is summed: how many to wake for the next */
	const bool timed = _back_to_back.load (std::memory_order_relaxed);
	const int64_t spin_ns = timed ? 0 : node_spin_ns;
	const uint32_t no_node = UINT32_MAX;
	for (;;) {
		/* A node is claimed through the graph's own words, each holding the
		 * cycle's generation, before the plan is touched: a root by the count
		 * of those left, else the next slot of the nodes others hand on. Once
		 * a claim holds, the cycle cannot end before this thread ran the node,
		 * so the plan read before it is this cycle's and stays. A thread that
		 * slept through the start of a cycle claims in the one that runs. */
		uint64_t rc = _roots_left.load (std::memory_order_acquire);
		const uint32_t gen = (uint32_t) (rc >> 32);
		Plan* plan = nullptr;
		bool root = false;
		while ((uint32_t) rc != 0) {
			plan = _plan.load (std::memory_order_acquire);
			if (_roots_left.compare_exchange_weak (rc, rc - 1, std::memory_order_acq_rel)) {
				root = true;
				break;
			}
			if ((uint32_t) (rc >> 32) != gen) {
				break;
			}
		}
		if ((uint32_t) (rc >> 32) != gen) {
			/* another cycle began meanwhile */
			continue;
		}
		uint32_t node = 0;
		if (root) {
			/* (the claim keeps one of the lists' roots for this thread) */
			while (!take_root (*plan, self, node)) {
			}
		} else {
			/* the j-th node to be handed on by another: it may not be yet, and
			 * it may never be (a thread runs the first node it releases itself,
			 * without a slot). Only the graph's own words are read until it is
			 * known to come in this cycle. */
			uint64_t pt = _pushed_taken.load (std::memory_order_acquire);
			bool claimed = false;
			while ((uint32_t) (pt >> 32) == gen) {
				plan = _plan.load (std::memory_order_acquire);
				if (_pushed_taken.compare_exchange_weak (pt, pt + 1, std::memory_order_acq_rel)) {
					claimed = true;
					break;
				}
			}
			if (!claimed) {
				continue;
			}
			const uint32_t j = (uint32_t) pt;
			enum { Wait, Comes, Over, Later };
			auto state = [&] () {
				const uint64_t r = _released.load (std::memory_order_seq_cst);
				if ((uint32_t) (r >> (2 * count_bits)) != gen) {
					return Later;
				}
				if (j < (uint32_t) ((r >> count_bits) & count_mask)) {
					return Comes;
				}
				return (r & count_mask) == 0 ? Over : Wait;
			};
			int st = state ();
			if (st == Wait) {
				wait_until ([&] { return (st = state ()) != Wait; }, _push_seq, _push_sleepers, spin_ns);
			}
			if (st == Over) {
				/* every node is released and this slot stays empty: nothing of
				 * this cycle is left to claim */
				return;
			}
			if (st == Later) {
				continue;
			}
			Plan::Slot& slot = plan->slots[j];
			uint64_t tag = slot.tag.load (std::memory_order_acquire);
			if ((tag >> 32) != gen) {
				wait_until ([&] { return ((tag = slot.tag.load (std::memory_order_seq_cst)) >> 32) == gen; }, _push_seq, _push_sleepers, spin_ns);
			}
			node = (uint32_t) tag;
		}
		const uint32_t n = _node_count.load (std::memory_order_relaxed);
		/* the node, then what it alone released, on this thread while it is warm
		 * in its cache (a track's into the master, say): no hand-over to a thread
		 * that may be asleep or without a processor */
		for (;;) {
			if (timed) {
				const int64_t t0 = monotonic_ns ();
				_fn.load (std::memory_order_relaxed) (_context.load (std::memory_order_relaxed), node);
				_node_ns.fetch_add (monotonic_ns () - t0, std::memory_order_relaxed);
			} else {
				_fn.load (std::memory_order_relaxed) (_context.load (std::memory_order_relaxed), node);
			}
			if (root) {
				/* this thread runs it again next cycle */
				const uint32_t next = plan->current.load (std::memory_order_relaxed) ^ 1;
				const uint32_t l = self % plan->lists;
				const uint32_t at = plan->list[l].count[next].fetch_add (1, std::memory_order_relaxed);
				plan->entries[next][(size_t) l * plan->roots.size () + at] = node;
			}
			uint32_t cont = no_node;
			bool wake = false;
			for (uint32_t s = plan->succ_begin[node]; s < plan->succ_begin[node + 1]; ++s) {
				const uint32_t next = plan->succ[s];
				if (plan->waiting[next].fetch_sub (1, std::memory_order_acq_rel) != 1) {
					continue;
				}
				uint64_t r;
				if (cont == no_node) {
					/* kept: one fewer to release, and no slot */
					cont = next;
					r = _released.fetch_sub (1, std::memory_order_seq_cst) - 1;
				} else {
					/* a slot more, one fewer to release (which is not 0 before:
					 * no borrow into the slots' count) */
					const uint64_t step = (uint64_t (1) << count_bits) - 1;
					r = _released.fetch_add (step, std::memory_order_seq_cst);
					const uint32_t at = (uint32_t) ((r >> count_bits) & count_mask);
					plan->slots[at].tag.store ((uint64_t (gen) << 32) | next, std::memory_order_seq_cst);
					wake = true;
					r += step;
				}
				/* the last to be released: those waiting for a slot that stays
				 * empty (the process thread among them) may go */
				if ((r & count_mask) == 0) {
					wake = true;
				}
			}
			if (wake) {
				/* the word a waiter sleeps on changes after what it waits for (the
				 * tag, the count): one that looked before sleeps on the old value
				 * and is woken */
				_push_seq.fetch_add (1, std::memory_order_seq_cst);
				if (_push_sleepers.load (std::memory_order_seq_cst) > 0) {
					futex_wake (_push_seq, INT_MAX);
				}
			}
			if (_done.fetch_add (1, std::memory_order_seq_cst) + 1 == n && _done_sleeper.load (std::memory_order_seq_cst) > 0) {
				futex_wake (_done, 1);
			}
			if (cont == no_node) {
				break;
			}
			/* (not done yet, so the cycle and its plan go on) */
			node = cont;
			root = false;
		}
	}
}

void
Graph::ask_for_help ()
{
	const uint32_t held = _held_wake.exchange (0, std::memory_order_seq_cst);
	if (held == 0) {
		return;
	}
	/* the workers asleep join the cycle that runs: they claim what is left of it */
	const int want = (int) std::min (held, _sleepers.load (std::memory_order_seq_cst));
	if (want > 0) {
		futex_wake (_cycle, want);
	}
}

void
Graph::run (Plan& plan, NodeFunction fn, void* context, bool back_to_back, bool light)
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
	/* 16 bits of generation in the claims; the tags compare the same 16 bits */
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
	_node_ns.store (0, std::memory_order_relaxed);
	_back_to_back.store (back_to_back, std::memory_order_relaxed);
	/* the roots from the lists the last cycle filled */
	if (plan.started) {
		plan.current.store (plan.current.load (std::memory_order_relaxed) ^ 1, std::memory_order_relaxed);
	}
	plan.started = true;
	const uint32_t set = plan.current.load (std::memory_order_relaxed);
	for (uint32_t l = 0; l < plan.lists; ++l) {
		plan.list[l].taken.store (0, std::memory_order_relaxed);
		plan.list[l].count[set ^ 1].store (0, std::memory_order_relaxed);
	}
	/* the slots fill as nodes are released; what an earlier cycle left there
	 * must never pass for this one */
	const uint32_t nroots = (uint32_t) plan.roots.size ();
	for (uint32_t i = 0; i < n - nroots; ++i) {
		plan.slots[i].tag.store (uint64_t (gen ^ 0x8000) << 32, std::memory_order_relaxed);
	}
	_released.store ((uint64_t (gen) << (2 * count_bits)) | (n - nroots), std::memory_order_relaxed);
	_pushed_taken.store (uint64_t (gen) << 32, std::memory_order_relaxed);
	_node_count.store (n, std::memory_order_relaxed);
	/* publishes all of the above to whoever claims a root of this generation */
	_roots_left.store ((uint64_t (gen) << 32) | nroots, std::memory_order_release);
	/* the workers that spin see the cycle at once; of those that sleep, as many
	 * as the plan's widest step has nodes for are woken, all at once by this
	 * thread (a wake-up passed on from one woken worker to the next waits as
	 * often for a processor to run that worker as there are steps: on a busy
	 * machine, longer than it takes the kernel to wake them all here). Back
	 * to back, a wake-up and the sleep after it cost about what a short
	 * share of work does: as many as the last such cycle's nodes had work
	 * for, in shares of `freewheel_share_ns` (the process thread takes one
	 * itself). The nodes' time is what counts, not the cycle's on each
	 * thread, which holds the helpers' waits: counted as work, those woke
	 * helpers for every cycle of an export that one thread ran as fast. */
	uint32_t wake = std::min (workers, std::max (1u, std::min (plan.width, n)) - 1);
	if (back_to_back) {
		wake = std::min<uint32_t> (wake, (uint32_t) std::min<int64_t> (UINT32_MAX, _back_to_back_work_ns / freewheel_share_ns));
	}
	/* a light cycle wakes no one until a node asks (ask_for_help) */
	_held_wake.store (light ? wake : 0, std::memory_order_seq_cst);
	if (light) {
		wake = 0;
	}
	_cycle.fetch_add (1, std::memory_order_seq_cst);
	const uint32_t sleeping = _sleepers.load (std::memory_order_seq_cst);
	const int want = (int) std::min (wake, sleeping);
	/* (a futex wake of none would still wake one) */
	if (want > 0) {
		futex_wake (_cycle, want);
	}
	work (0);
	wait_until ([&] { return _done.load (std::memory_order_seq_cst) == n; }, _done, _done_sleeper, back_to_back ? 0 : end_spin_ns);
	_held_wake.store (0, std::memory_order_relaxed);
	if (back_to_back) {
		/* (every node added its time before it counted as done) */
		_back_to_back_work_ns = _node_ns.load (std::memory_order_relaxed);
	} else {
		_back_to_back_work_ns = INT64_MAX;
	}
}
