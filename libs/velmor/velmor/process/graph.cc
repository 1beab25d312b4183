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

/* the root words: generation (24 bits) | the end of the roots left in the list
 * (20) | their start (20) */
const uint64_t root_bits = 20;
const uint64_t root_mask = (uint64_t (1) << root_bits) - 1;
const uint64_t root_gen_mask = (uint64_t (1) << (64 - 2 * root_bits)) - 1;

/* how long the process thread spins for the cycle's last nodes before it
 * sleeps (nanoseconds): about what a track or two take, so that the master
 * comes to it while it still spins (workers never spin: the next node or
 * cycle is usually further away than a wake-up costs) */
const int64_t end_spin_ns = 20000;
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

/* one list of roots per processor, as many as the graph has root words at most */
const uint32_t max_root_lists = 256;

uint32_t
root_lists ()
{
	return std::min (max_root_lists, std::max (1u, std::thread::hardware_concurrency ()));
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
		if (p->succ_begin[i] == p->succ_begin[i + 1]) {
			++p->sinks;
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
	p->lists = root_lists ();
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
	: _root_words (new RootWord[max_root_lists])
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
	_work_seq.fetch_add (1, std::memory_order_seq_cst);
	futex_wake (_work_seq, INT_MAX);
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
		const uint32_t first_seq = _work_seq.load (std::memory_order_seq_cst);
		_workers.emplace_back ([this, i, first_seq] () { worker_main (i, first_seq); });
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
Graph::worker_main (uint32_t index, uint32_t first_seq)
{
	_buffers[index]->get_buffers ();
	/* (as the process threads show in a profiler or `top -H`) */
	ZELT::pthread_set_name ("velmor proc " + std::to_string ((index + 1) % 100));
	int policy = SCHED_OTHER, priority = 0;
	uint32_t mxcsr = 0;
#ifdef VELMOR_GRAPH_MXCSR
	mxcsr = _mm_getcsr ();
#endif
	/* (what came before this thread was made is not for it) */
	uint32_t seen = first_seq;
	for (;;) {
		/* asleep until a cycle starts or a node is handed out: no spinning */
		while (_work_seq.load (std::memory_order_seq_cst) == seen && !_quit.load (std::memory_order_seq_cst)) {
			_sleepers.fetch_add (1, std::memory_order_seq_cst);
			if (_work_seq.load (std::memory_order_seq_cst) == seen && !_quit.load (std::memory_order_seq_cst)) {
				futex_wait (_work_seq, seen);
			}
			_sleepers.fetch_sub (1, std::memory_order_seq_cst);
		}
		if (_quit.load (std::memory_order_acquire)) {
			break;
		}
		/* what is claimable now was published before this value: a change after
		 * it is seen by the next look */
		seen = _work_seq.load (std::memory_order_seq_cst);
		follow_process_thread (policy, priority, mxcsr);
		work (index + 1);
	}
	_buffers[index]->drop_buffers ();
}

bool
Graph::claim_root (uint32_t self, uint32_t& node, uint32_t& list, uint32_t& at)
{
	/* A root is claimed through its list's word, which holds the cycle's
	 * generation: once the claim holds, the cycle cannot end before this thread
	 * ran the node, so the plan read after it is this cycle's and stays. A word
	 * of a cycle that is over has all its roots taken: no one claims from it.
	 * A thread takes its own list from the front and helps the others from
	 * their backs: what it takes is what their threads would have run last,
	 * and each keeps the tracks it runs first, cycle after cycle. */
	/* (a count of lists from the cycle before holds: their words are all taken) */
	const uint32_t nw = std::max (1u, _n_root_words.load (std::memory_order_acquire));
	for (uint32_t k = 0; k < nw; ++k) {
		const uint32_t l = (self + k) % nw;
		std::atomic<uint64_t>& w = _root_words[l].word;
		uint64_t v = w.load (std::memory_order_acquire);
		while ((v & root_mask) < ((v >> root_bits) & root_mask)) {
			const uint64_t to = k == 0 ? v + 1 : v - (uint64_t (1) << root_bits);
			if (w.compare_exchange_weak (v, to, std::memory_order_acq_rel, std::memory_order_acquire)) {
				Plan& plan = *_plan.load (std::memory_order_acquire);
				const uint32_t set = plan.current.load (std::memory_order_relaxed);
				list = l;
				at = k == 0 ? (uint32_t) (v & root_mask) : (uint32_t) ((v >> root_bits) & root_mask) - 1;
				node = plan.entries[set][(size_t) l * plan.roots.size () + at];
				return true;
			}
		}
	}
	return false;
}

bool
Graph::claim_released (uint32_t& node)
{
	/* the next slot of the nodes others handed out, once it is filled: only the
	 * graph's own words are read until a claim of this cycle holds */
	const uint64_t r = _released.load (std::memory_order_acquire);
	const uint32_t gen = (uint32_t) (r >> (2 * count_bits));
	const uint32_t filled = (uint32_t) ((r >> count_bits) & count_mask);
	uint64_t pt = _pushed_taken.load (std::memory_order_acquire);
	for (;;) {
		if ((uint32_t) (pt >> 32) != gen || (uint32_t) pt >= filled) {
			return false;
		}
		if (_pushed_taken.compare_exchange_weak (pt, pt + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
			break;
		}
	}
	Plan& plan = *_plan.load (std::memory_order_acquire);
	Plan::Slot& slot = plan.slots[(uint32_t) pt];
	/* (its count is raised before its tag is written: a moment at most) */
	uint64_t tag = slot.tag.load (std::memory_order_acquire);
	while ((uint32_t) (tag >> 32) != gen) {
		pause_once ();
		tag = slot.tag.load (std::memory_order_acquire);
	}
	node = (uint32_t) tag;
	return true;
}

void
Graph::run_chain (uint32_t self, uint32_t node, bool root, uint32_t list, uint32_t at)
{
	Plan& plan = *_plan.load (std::memory_order_acquire);
	const NodeFunction fn = _fn.load (std::memory_order_relaxed);
	void* const context = _context.load (std::memory_order_relaxed);
	const bool timed = _back_to_back.load (std::memory_order_relaxed);
	const uint32_t gen = (uint32_t) (_released.load (std::memory_order_relaxed) >> (2 * count_bits));
	const uint32_t no_node = UINT32_MAX;
	if (root && list == self % plan.lists) {
		/* the root this thread is likely to take next from its list, asked for ahead */
		if (NodeFunction pf = _prefetch.load (std::memory_order_relaxed)) {
			const uint64_t v = _root_words[list].word.load (std::memory_order_relaxed);
			if (at + 1 < ((v >> root_bits) & root_mask)) {
				const uint32_t set = plan.current.load (std::memory_order_relaxed);
				pf (context, plan.entries[set][(size_t) list * plan.roots.size () + at + 1]);
			}
		}
	}
	/* the node, then what it alone released, on this thread while it is warm
	 * in its cache (a bus after its last track, say): no hand-over to a thread
	 * that may be asleep or without a processor */
	for (;;) {
		if (timed) {
			const int64_t t0 = monotonic_ns ();
			fn (context, node);
			_node_ns.fetch_add (monotonic_ns () - t0, std::memory_order_relaxed);
		} else {
			fn (context, node);
		}
		if (root) {
			/* this thread runs it again next cycle */
			const uint32_t next = plan.current.load (std::memory_order_relaxed) ^ 1;
			const uint32_t l = self % plan.lists;
			const uint32_t to = plan.list[l].count[next].fetch_add (1, std::memory_order_relaxed);
			plan.entries[next][(size_t) l * plan.roots.size () + to] = node;
		}
		/* Nothing of the plan is read after the last of its successors is
		 * counted down: from then on the cycle may end, and its plan go. */
		const uint32_t s_end = plan.succ_begin[node + 1];
		uint32_t s = plan.succ_begin[node];
		if (s == s_end) {
			/* a sink: the last one ends the cycle */
			if (_sinks_left.fetch_sub (1, std::memory_order_seq_cst) == 1 && _end_sleeper.load (std::memory_order_seq_cst) > 0) {
				_end_seq.fetch_add (1, std::memory_order_seq_cst);
				futex_wake (_end_seq, 1);
			}
			return;
		}
		uint32_t cont = no_node;
		uint32_t handed = 0;
		bool to_process_thread = false;
		for (; s < s_end; ++s) {
			const uint32_t next = plan.succ[s];
			const bool sink = plan.succ_begin[next] == plan.succ_begin[next + 1];
			if (plan.waiting[next].fetch_sub (1, std::memory_order_acq_rel) != 1) {
				continue;
			}
			if (cont == no_node) {
				/* kept (or handed to the process thread): one fewer to release, no slot */
				_released.fetch_sub (1, std::memory_order_seq_cst);
				uint64_t none = uint64_t (gen) << 32 | UINT32_MAX;
				if (sink && self != 0 && !to_process_thread
				    && _to_process_thread.compare_exchange_strong (none, (uint64_t (gen) << 32) | next, std::memory_order_seq_cst)) {
					/* the master after every track: to the process thread,
					 * which has to wait for the cycle's end anyway (its state
					 * stays in that processor's cache, and the end of the
					 * cycle wakes no one). Asleep, it is woken for it below:
					 * the wake-up it would cost after the master comes
					 * before it instead. */
					to_process_thread = true;
				} else {
					cont = next;
				}
				continue;
			}
			/* a slot more, one fewer to release (which is not 0 before: no
			 * borrow into the slots' count) */
			const uint64_t step = (uint64_t (1) << count_bits) - 1;
			const uint64_t r = _released.fetch_add (step, std::memory_order_seq_cst);
			const uint32_t slot = (uint32_t) ((r >> count_bits) & count_mask);
			plan.slots[slot].tag.store ((uint64_t (gen) << 32) | next, std::memory_order_seq_cst);
			++handed;
		}
		if (handed > 0) {
			/* the word a sleeper sleeps on changes after the slots are written:
			 * one that looked before sleeps on the old value and is woken */
			_work_seq.fetch_add (1, std::memory_order_seq_cst);
			if (_wake_for_handouts.load (std::memory_order_seq_cst)) {
				const uint32_t sleeping = _sleepers.load (std::memory_order_seq_cst);
				if (sleeping > 0) {
					futex_wake (_work_seq, (int) std::min (handed, sleeping));
				}
			}
		}
		if ((handed > 0 || to_process_thread) && _end_sleeper.load (std::memory_order_seq_cst) > 0) {
			_end_seq.fetch_add (1, std::memory_order_seq_cst);
			futex_wake (_end_seq, 1);
		}
		if (cont == no_node) {
			return;
		}
		/* (not done yet, so the cycle and its plan go on) */
		node = cont;
		root = false;
	}
}

void
Graph::work (uint32_t self)
{
	uint32_t node = 0, list = 0, at = 0;
	for (;;) {
		/* the process thread counts as idle from the end of one node to the
		 * claim of the next: the master that a worker makes ready meanwhile
		 * comes to it (no root is left by then) */
		bool root = false;
		if (claim_root (self, node, list, at)) {
			root = true;
		} else if (!claim_released (node)) {
			return;
		}
		run_chain (self, node, root, list, at);
	}
}

void
Graph::finish_cycle (uint32_t n)
{
	const uint32_t gen = (uint32_t) (_generation & 0xffff);
	const uint64_t none = uint64_t (gen) << 32 | UINT32_MAX;
	const bool spin = !_back_to_back.load (std::memory_order_relaxed);
	int64_t until = -1;
	auto over = [&] () { return _sinks_left.load (std::memory_order_seq_cst) == 0; };
	/* whether a node was handed out that nobody claimed yet */
	auto handout = [&] () {
		const uint64_t r = _released.load (std::memory_order_seq_cst);
		const uint64_t pt = _pushed_taken.load (std::memory_order_seq_cst);
		return (uint32_t) (pt >> 32) == (uint32_t) (r >> (2 * count_bits)) && (uint32_t) pt < (uint32_t) ((r >> count_bits) & count_mask);
	};
	auto handed = [&] () { return _to_process_thread.load (std::memory_order_seq_cst) != none; };
	for (;;) {
		/* its own roots, then the others', then what is handed out */
		work (0);
		if (over ()) {
			return;
		}
		/* no roots come any more: what is left is handed out, or handed to
		 * this thread, or runs where it was released */
		for (uint32_t k = 1; !handed () && !handout () && !over (); ++k) {
			if (until < 0) {
				until = spin ? monotonic_ns () + end_spin_ns : 0;
			}
			if ((k & 31) != 0 || monotonic_ns () < until) {
				pause_once ();
				continue;
			}
			/* asleep until someone hands it a node, hands one out or ends the cycle */
			_end_sleeper.store (1, std::memory_order_seq_cst);
			const uint32_t v = _end_seq.load (std::memory_order_seq_cst);
			if (!handed () && !handout () && !over ()) {
				futex_wait (_end_seq, v);
			}
			_end_sleeper.store (0, std::memory_order_seq_cst);
		}
		const uint64_t h = _to_process_thread.load (std::memory_order_seq_cst);
		if (h != none && (uint32_t) h < n) {
			_to_process_thread.store (none, std::memory_order_seq_cst);
			run_chain (0, (uint32_t) h, false, 0, 0);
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
	_wake_for_handouts.store (true, std::memory_order_seq_cst);
	_work_seq.fetch_add (1, std::memory_order_seq_cst);
	const int want = (int) std::min (held, _sleepers.load (std::memory_order_seq_cst));
	if (want > 0) {
		futex_wake (_work_seq, want);
	}
}

void
Graph::run (Plan& plan, NodeFunction fn, void* context, bool back_to_back, bool light, NodeFunction prefetch)
{
	const uint32_t n = (uint32_t) plan.size ();
	const uint32_t workers = _n_workers.load (std::memory_order_acquire);
	if (n == 0) {
		return;
	}
	if (workers == 0 || n == 1) {
		/* no one to share with: in order (every edge goes forward) */
		for (uint32_t i = 0; i < n; ++i) {
			if (prefetch && i + 1 < n) {
				prefetch (context, i + 1);
			}
			fn (context, i);
		}
		return;
	}
	++_generation;
	/* 16 bits of generation in the claims of handed-out nodes, 24 in the roots' */
	const uint32_t gen = (uint32_t) (_generation & 0xffff);
	const uint64_t root_gen = _generation & root_gen_mask;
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
	_prefetch.store (prefetch, std::memory_order_relaxed);
	_context.store (context, std::memory_order_relaxed);
	_node_ns.store (0, std::memory_order_relaxed);
	_back_to_back.store (back_to_back, std::memory_order_relaxed);
	_sinks_left.store (plan.sinks, std::memory_order_relaxed);
	_to_process_thread.store (uint64_t (gen) << 32 | UINT32_MAX, std::memory_order_relaxed);
	/* the roots from the lists the last cycle filled */
	if (plan.started) {
		plan.current.store (plan.current.load (std::memory_order_relaxed) ^ 1, std::memory_order_relaxed);
	}
	plan.started = true;
	const uint32_t set = plan.current.load (std::memory_order_relaxed);
	for (uint32_t l = 0; l < plan.lists; ++l) {
		plan.list[l].count[set ^ 1].store (0, std::memory_order_relaxed);
	}
	/* the slots fill as nodes are released; what an earlier cycle left there
	 * must never pass for this one */
	const uint32_t nroots = (uint32_t) plan.roots.size ();
	for (uint32_t i = 0; i < n - nroots; ++i) {
		plan.slots[i].tag.store (uint64_t (gen ^ 0x8000) << 32, std::memory_order_relaxed);
	}
	_released.store ((uint64_t (gen) << (2 * count_bits)) | (n - nroots), std::memory_order_relaxed);
	_pushed_taken.store (uint64_t (gen) << 32, std::memory_order_release);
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
	_wake_for_handouts.store (!light, std::memory_order_seq_cst);
	if (light) {
		wake = 0;
	}
	/* publishes all of the above to whoever claims a root of this generation
	 * (the words past the plan's lists were all taken by the cycles before) */
	_n_root_words.store (plan.lists, std::memory_order_relaxed);
	for (uint32_t l = 0; l < plan.lists; ++l) {
		const uint64_t count = plan.list[l].count[set].load (std::memory_order_relaxed);
		_root_words[l].word.store ((root_gen << (2 * root_bits)) | (count << root_bits), std::memory_order_release);
	}
	_work_seq.fetch_add (1, std::memory_order_seq_cst);
	const uint32_t sleeping = _sleepers.load (std::memory_order_seq_cst);
	const int want = (int) std::min (wake, sleeping);
	/* (a futex wake of none would still wake one) */
	if (want > 0) {
		futex_wake (_work_seq, want);
	}
	finish_cycle (n);
	_held_wake.store (0, std::memory_order_relaxed);
	if (back_to_back) {
		/* (every node added its time before it counted as done) */
		_back_to_back_work_ns = _node_ns.load (std::memory_order_relaxed);
	} else {
		_back_to_back_work_ns = INT64_MAX;
	}
}
