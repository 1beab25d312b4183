#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "velmor/process/chan_count.h"

namespace VELMOR {

class ProcessThread;

/* The pool of process threads that runs one cycle's routes along the route graph:
 * a route runs once all the routes it depends on have run, on whichever thread is
 * free, the engine's process thread taking part. Each route sees exactly what it
 * would see on one thread, so the output is the same sample for sample.
 *
 * A cycle's work is a Plan: nodes (the routes by process position) and, for each,
 * the nodes that must wait for it. The plan is made off the process thread; the
 * process thread hands it to `run`, which returns once every node ran. Nothing on
 * the process threads allocates, locks or touches files: a node is claimed
 * through one counter (the roots left, else the slots of the nodes handed on).
 * A thread that waits (for the next cycle, for a node to become ready, for the
 * last node to end) spins a little, then sleeps on a futex that the thread it
 * waits for wakes only when someone sleeps: no thread gives its processor away
 * in a loop. A cycle that says it comes right after the last (freewheeling)
 * has them sleep at once. The process thread wakes as many sleeping workers
 * as the plan has nodes to run at once, all of them itself.
 *
 * A thread that makes nodes ready (the last track into the master, say) runs
 * the first of them itself, at once and with its inputs warm in its cache;
 * only the others are handed out.
 *
 * The nodes that wait for nothing (the tracks) stay with the thread that ran
 * them last: each thread takes its own first, then helps the others with
 * theirs, so that a route's state stays in the cache of one processor.
 *
 * Threads: set_threads and ensure_buffers off the process thread; run on the
 * process thread only. */
class Graph
{
public:
	struct Plan {
		/* made off the process thread: `deps[i]` nodes must run before node i; node i
		 * releases succ[succ_begin[i]] .. succ[succ_begin[i + 1] - 1] */
		std::vector<uint32_t> deps;
		std::vector<uint32_t> succ_begin;
		std::vector<uint32_t> succ;
		std::vector<uint32_t> roots;
		/* how many nodes can run at once, at most (as many threads are woken) */
		uint32_t width = 1;
		size_t size () const { return deps.size (); }
		/* the cycle that runs: each node's count of what it still waits for, and the
		 * ready nodes handed on, in the order they became ready (a tag holds the
		 * cycle's generation and the node; the first that a node releases is
		 * not among them: its thread runs it) */
		std::unique_ptr<std::atomic<uint32_t>[]> waiting;
		struct alignas (64) Slot {
			std::atomic<uint64_t> tag { 0 };
		};
		std::unique_ptr<Slot[]> slots;
		/* the roots by thread: `lists` lists of up to roots.size () nodes each, one
		 * set that this cycle takes from and one that it fills for the next */
		struct alignas (64) List {
			std::atomic<uint32_t> taken { 0 };   /* of this cycle's set */
			std::atomic<uint32_t> count[2] = {}; /* of each set */
		};
		uint32_t lists = 1;
		std::unique_ptr<List[]> list;
		std::unique_ptr<uint32_t[]> entries[2];
		std::atomic<uint32_t> current { 0 }; /* the set this cycle takes from (set by the process thread) */
		bool started = false;                /* process thread */
		/* The plan for `n` nodes whose edges `from` -> `to` say that `from` runs first.
		 * Edges must go from earlier to later nodes (a cycle cannot be run). */
		static std::unique_ptr<Plan> make (size_t n, std::vector<std::pair<uint32_t, uint32_t>> const& edges);
	};

	typedef void (*NodeFunction) (void* context, uint32_t node);

	Graph ();
	~Graph ();

	/* How many threads process (the engine's process thread included); 1 runs every
	 * node on the process thread. Off the process thread; may be called while cycles
	 * run (they use the threads there are). */
	void set_threads (uint32_t);
	uint32_t n_threads () const { return _n_workers.load (std::memory_order_relaxed) + 1; }
	/* the count that a "processor-usage" setting asks for on this machine: 0 all
	 * processors, a negative number all but that many, else that many (at least 1) */
	static uint32_t threads_for_usage (int usage);

	/* The process threads' own buffers are sized as the session's are (off the process
	 * thread), so that no cycle grows them. */
	void ensure_buffers (ChanCount, size_t capacity);

	/* Process thread: runs every node of the plan once, in an order its edges allow,
	 * and returns when all ran. `back_to_back`: the next cycle follows at once
	 * (freewheeling), so no thread spins for it. */
	void run (Plan&, NodeFunction, void* context, bool back_to_back = false, bool light = false);
	/* `light`: the caller expects next to no work (every node's route rested
	 * the cycle before): no sleeping thread is woken for it, unless a node
	 * finds work after all and calls ask_for_help, which wakes as many as the
	 * cycle would have woken (once a cycle). Any thread of the cycle;
	 * real-time safe. */
	void ask_for_help ();

private:
	void worker_main (uint32_t index, uint32_t first_cycle);
	void stop_workers ();
	void work (uint32_t self);
	/* a root of this cycle for thread `self`: its own first, else another's */
	bool take_root (Plan&, uint32_t self, uint32_t& node) const;
	void follow_process_thread (int& policy, int& priority, uint32_t& mxcsr);

	/* the cycle that runs: read by the workers as they claim a node */
	std::atomic<Plan*> _plan { nullptr };
	std::atomic<NodeFunction> _fn { nullptr };
	std::atomic<void*> _context { nullptr };
	std::atomic<uint32_t> _node_count { 0 };
	/* what the workers copy of the process thread: floating-point mode, scheduling */
	std::atomic<uint32_t> _mxcsr { 0 };
	std::atomic<int> _policy { 0 };
	std::atomic<int> _priority { 0 };
	/* the roots not yet claimed: generation (32 bits) | count (32); stored last
	 * when a cycle is set up, it publishes the rest */
	alignas (64) std::atomic<uint64_t> _roots_left { 0 };
	/* the nodes released so far (roots aside): generation (16 bits) | slots
	 * filled (24) | nodes still to be released (24), one word so that a thread
	 * waiting for a slot learns at one look that none will come for it (a
	 * thread runs the first node it releases itself, without a slot) */
	alignas (64) std::atomic<uint64_t> _released { 0 };
	/* the slots claimed: generation (16 bits) | count (32) */
	alignas (64) std::atomic<uint64_t> _pushed_taken { 0 };
	/* what a thread waiting for a ready node sleeps on: it changes after the
	 * nodes' slots are written, so that a sleeper that looked at the slots
	 * before cannot miss the wake-up that follows (each counter that all
	 * threads write is on a cache line of its own) */
	alignas (64) std::atomic<uint32_t> _push_seq { 0 };
	std::atomic<uint32_t> _push_sleepers { 0 };
	/* the nodes that ran (the process thread sleeps on it for the last) */
	alignas (64) std::atomic<uint32_t> _done { 0 };
	std::atomic<uint32_t> _done_sleeper { 0 };

	/* counts the cycles: idle workers sleep on it */
	alignas (64) std::atomic<uint32_t> _cycle { 0 };
	std::atomic<uint32_t> _sleepers { 0 };
	/* a light cycle's wake-up, held back until a node asks for it: how many */
	std::atomic<uint32_t> _held_wake { 0 };
	std::atomic<bool> _quit { false };
	/* the last cycle was run back to back: nobody spins for the next */
	std::atomic<bool> _back_to_back { false };
	/* the time its nodes took, on every thread, in a cycle run back to back */
	alignas (64) std::atomic<int64_t> _node_ns { 0 };
	/* process thread: that of the last cycle run back to back (nanoseconds),
	 * for how many to wake for the next */
	int64_t _back_to_back_work_ns = INT64_MAX;
	uint64_t _generation = 0;
	std::atomic<uint32_t> _n_workers { 0 };
	std::vector<std::thread> _workers;
	std::vector<std::unique_ptr<ProcessThread>> _buffers;
	ChanCount _buffer_count;
	size_t _buffer_capacity = 0;
};

} /* namespace VELMOR */
