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
 * the process threads allocates, locks or touches files.
 *
 * The nodes that wait for nothing (the tracks) stay with the thread that ran
 * them last: each thread has a list of its own, claimed through a word on a
 * line of its own that carries the cycle's generation (no count that every
 * thread writes for every node), and helps the others with theirs once its own
 * is empty, from their ends (what their threads would have run last). A
 * thread that makes nodes ready (the last track into a bus, say) runs the
 * first of them itself, at once and with its inputs warm in its cache; only
 * the others are handed out. A node that waits for others and feeds none (the
 * master after every track) goes to the process thread instead, which runs it
 * once it ends what it runs (or is woken for it): its state stays in that
 * processor's cache from cycle to cycle, the thread that released it goes to
 * sleep at once, and the cycle ends on the thread whose return ends it.
 *
 * Waiting: a worker with nothing to claim sleeps on a futex at once, without
 * spinning; a cycle's start and a node handed out change that word, and only
 * as many sleepers are woken as there is work for. The end of the cycle wakes
 * none of them. The process thread, whose return ends the cycle, waits for the
 * last nodes spinning for a few microseconds, then sleeps until it is handed
 * the master, a node is handed out or the cycle is over. The process thread
 * wakes as many sleeping workers as the plan has nodes to run at once, all of
 * them itself.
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
		/* the nodes that feed none: the cycle is over once they all ran */
		uint32_t sinks = 0;
		/* the roots by thread: `lists` lists of up to roots.size () nodes each, one
		 * set that this cycle takes from and one that it fills for the next (what
		 * each list's thread ran); a cycle claims them through the graph's words */
		struct alignas (64) List {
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
	 * (freewheeling): the process thread sleeps at once when it waits, and a
	 * cycle wakes as many helpers as the last one's nodes had work for.
	 * `light`: the caller expects next to no work (every node's route rested
	 * the cycle before): no sleeping thread is woken for it, unless a node
	 * finds work after all and calls ask_for_help. `prefetch`, where given, is
	 * called for the root a thread takes next from its own list while it still
	 * runs the one before: it asks for the node's memory ahead. */
	void run (Plan&, NodeFunction, void* context, bool back_to_back = false, bool light = false, NodeFunction prefetch = nullptr);
	/* In a light cycle: wakes as many helpers as the cycle would have woken
	 * (once a cycle). Any thread of the cycle; real-time safe. */
	void ask_for_help ();
	/* How many workers sleep until a cycle or a node wakes them. A worker
	 * counts from its first look for work on; one just made that has not
	 * looked yet takes a cycle run meanwhile for its wake-up, and joins it
	 * unwoken. Any thread. */
	uint32_t sleeping_workers () const { return _sleepers.load (std::memory_order_seq_cst); }

private:
	void worker_main (uint32_t index, uint32_t first_seq);
	void stop_workers ();
	/* claims and runs nodes of the cycle that runs until none is left to claim */
	void work (uint32_t self);
	/* a root of this cycle for thread `self`: its own first, else another's */
	bool claim_root (uint32_t self, uint32_t& node, uint32_t& list, uint32_t& at);
	/* a node handed out in this cycle, once its slot is filled */
	bool claim_released (uint32_t& node);
	/* runs `node` and what it alone makes ready */
	void run_chain (uint32_t self, uint32_t node, bool root, uint32_t list, uint32_t at);
	/* the process thread: until the cycle is over, runs what is left (the master
	 * it is handed among it) */
	void finish_cycle (uint32_t n);
	void follow_process_thread (int& policy, int& priority, uint32_t& mxcsr);

	/* the cycle that runs: read by a thread once it holds a claim of it */
	std::atomic<Plan*> _plan { nullptr };
	std::atomic<NodeFunction> _fn { nullptr };
	std::atomic<NodeFunction> _prefetch { nullptr };
	std::atomic<void*> _context { nullptr };
	/* what the workers copy of the process thread: floating-point mode, scheduling */
	std::atomic<uint32_t> _mxcsr { 0 };
	std::atomic<int> _policy { 0 };
	std::atomic<int> _priority { 0 };
	/* the roots' lists, one word each on a line of its own: generation (24 bits)
	 * | the end of the roots left in it (20) | their start (20). Its thread
	 * claims from the start without another thread writing the line, until the
	 * others help from the end.
	 * Stored last when a cycle is set up, they publish the rest. */
	struct alignas (64) RootWord {
		std::atomic<uint64_t> word { 0 };
	};
	std::unique_ptr<RootWord[]> _root_words;
	/* how many of them the cycle's plan uses */
	std::atomic<uint32_t> _n_root_words { 1 };
	/* the nodes released so far (roots aside): generation (16 bits) | slots
	 * filled (24) | nodes still to be released (24) (a thread runs the first
	 * node it releases itself, without a slot) */
	alignas (64) std::atomic<uint64_t> _released { 0 };
	/* the slots claimed: generation (16 bits) | count (32) */
	alignas (64) std::atomic<uint64_t> _pushed_taken { 0 };
	/* the sinks still to run this cycle (the process thread waits for none) */
	alignas (64) std::atomic<uint32_t> _sinks_left { 0 };
	/* a node handed to the process thread: generation (16 bits) << 32 | node */
	std::atomic<uint64_t> _to_process_thread { 0 };
	/* what the process thread sleeps on at the cycle's end: raised by whoever
	 * ends the cycle, hands it a node or hands a node out while it sleeps */
	alignas (64) std::atomic<uint32_t> _end_seq { 0 };
	std::atomic<uint32_t> _end_sleeper { 0 };

	/* what idle workers sleep on: raised at each cycle's start and whenever
	 * nodes are handed out (after their slots are written, so that a sleeper
	 * that looked before cannot miss the wake-up) */
	alignas (64) std::atomic<uint32_t> _work_seq { 0 };
	std::atomic<uint32_t> _sleepers { 0 };
	/* whether a node handed out wakes a sleeper (not in a light cycle, until a
	 * node asks for help) */
	std::atomic<bool> _wake_for_handouts { true };
	/* a light cycle's wake-up, held back until a node asks for it: how many */
	std::atomic<uint32_t> _held_wake { 0 };
	std::atomic<bool> _quit { false };
	/* the cycle runs back to back: its nodes are timed */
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
