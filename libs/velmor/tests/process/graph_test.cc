#include <atomic>
#include <chrono>
#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/process/graph.h"

using namespace VELMOR;

namespace {

struct CycleLog {
	std::atomic<uint32_t> clock { 0 };
	std::vector<std::atomic<uint32_t>> when;
	std::vector<std::atomic<uint32_t>> times;
	explicit CycleLog (size_t n) : when (n), times (n) {}
};

void
node (void* c, uint32_t i)
{
	CycleLog& r = *static_cast<CycleLog*> (c);
	r.when[i].store (r.clock.fetch_add (1) + 1);
	r.times[i].fetch_add (1);
}

/* a graph the tests run: its nodes and edges (from, to) */
struct Shape {
	const char* name;
	size_t n;
	std::vector<std::pair<uint32_t, uint32_t>> edges;
};

/* whether `n` workers of `g` sleep within 20 s (they start on their own time:
 * on a loaded machine, some milliseconds after the graph has them). The graph
 * tells nobody when a worker goes to sleep (its workers are real-time threads,
 * which take no lock to say so), so the count is looked at until then. */
::testing::AssertionResult
workers_sleep (Graph& g, uint32_t n)
{
	const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (20);
	while (g.sleeping_workers () < n) {
		if (std::chrono::steady_clock::now () >= until) {
			return ::testing::AssertionFailure () << "the workers did not start: " << g.sleeping_workers () << " of " << n << " sleep";
		}
		std::this_thread::sleep_for (std::chrono::microseconds (200));
	}
	return ::testing::AssertionSuccess ();
}

/* `tracks` nodes that all feed one more, the last (a master) */
std::unique_ptr<Graph::Plan>
tracks_into_master (uint32_t tracks)
{
	std::vector<std::pair<uint32_t, uint32_t>> edges;
	for (uint32_t i = 0; i < tracks; ++i) {
		edges.emplace_back (i, tracks);
	}
	return Graph::Plan::make (tracks + 1, edges);
}

} // namespace

/* Over many cycles of a random graph on several threads, every node runs once per
 * cycle and never before a node it depends on, whether the cycles come a period
 * apart or back to back; with one thread, in plain order. */
TEST (Graph, NodesRunOnceAndAfterWhatTheyDependOn)
{
	std::mt19937 rng (42);
	const size_t n = 300;
	std::vector<std::pair<uint32_t, uint32_t>> edges;
	for (uint32_t b = 1; b < n; ++b) {
		const uint32_t k = rng () % 4;
		for (uint32_t j = 0; j < k; ++j) {
			edges.emplace_back (rng () % b, b);
		}
	}
	/* edges against the order, or onto themselves, are left out (the caller orders them) */
	edges.emplace_back (10, 5);
	edges.emplace_back (7, 7);
	std::unique_ptr<Graph::Plan> plan = Graph::Plan::make (n, edges);
	ASSERT_EQ (plan->size (), n);
	/* (an edge given twice counts once) */
	std::set<uint32_t> before5;
	for (auto const& e : edges) {
		if (e.second == 5 && e.first < 5) before5.insert (e.first);
	}
	EXPECT_EQ (plan->deps[5], before5.size ());

	for (uint32_t threads : { 1u, 3u, 8u }) {
		SCOPED_TRACE (threads);
		Graph g;
		g.set_threads (threads);
		EXPECT_EQ (g.n_threads (), threads);
		CycleLog r (n);
		const uint32_t cycles = 300;
		for (uint32_t c = 0; c < cycles; ++c) {
			for (auto& w : r.when) {
				w.store (0);
			}
			/* (every other cycle as a freewheeling run has them: no spinning) */
			g.run (*plan, node, &r, c % 2 == 1);
			for (auto const& e : edges) {
				if (e.first < e.second) {
					ASSERT_LT (r.when[e.first].load (), r.when[e.second].load ()) << e.first << " -> " << e.second << " in cycle " << c;
				}
			}
			if (threads == 1) {
				for (uint32_t i = 1; i < n; ++i) {
					ASSERT_LT (r.when[i - 1].load (), r.when[i].load ());
				}
			}
		}
		for (size_t i = 0; i < n; ++i) {
			ASSERT_EQ (r.times[i].load (), cycles) << i;
		}
		/* fewer and more threads while it is in use */
		g.set_threads (2);
		g.run (*plan, node, &r);
		EXPECT_EQ (r.times[0].load (), cycles + 1);
	}
}

/* The rules a cycle keeps, on more threads than the machine has processors and
 * on as many: every node after the nodes that feed it, the master after every
 * track, each node once per cycle, and `run` back only once all have run. The
 * sessions' shapes: tracks into the master; tracks into busses, busses and the
 * rest of the tracks into the master; busses that feed several others (a node
 * that makes many ready hands them out); and a random graph. The cycles come a
 * period apart (the workers asleep), back to back, and light (the process
 * thread alone until a node asks for help). */
TEST (Graph, OrderingRulesHoldUnderManyThreads)
{
	std::vector<Shape> shapes;
	{
		Shape tracks { "tracks into the master", 129, {} };
		for (uint32_t i = 0; i < 128; ++i) {
			tracks.edges.emplace_back (i, 128);
		}
		shapes.push_back (tracks);
		/* 64 tracks, 8 to a bus (64..71), 16 more tracks (72..87) straight into the master (88) */
		Shape busses { "tracks into busses into the master", 89, {} };
		for (uint32_t i = 0; i < 64; ++i) {
			busses.edges.emplace_back (i, 64 + i / 8);
		}
		for (uint32_t b = 64; b < 88; ++b) {
			busses.edges.emplace_back (b, 88);
		}
		shapes.push_back (busses);
		/* 8 tracks into one bus (8) that feeds 24 others (9..32), each into the master (33) */
		Shape fan { "a bus that feeds many", 34, {} };
		for (uint32_t i = 0; i < 8; ++i) {
			fan.edges.emplace_back (i, 8);
		}
		for (uint32_t b = 9; b < 33; ++b) {
			fan.edges.emplace_back (8, b);
			fan.edges.emplace_back (b, 33);
		}
		shapes.push_back (fan);
		std::mt19937 rng (7);
		Shape random { "random", 200, {} };
		for (uint32_t b = 1; b < random.n; ++b) {
			for (uint32_t k = rng () % 3; k > 0; --k) {
				random.edges.emplace_back (rng () % b, b);
			}
		}
		shapes.push_back (random);
	}
	const uint32_t cores = std::max (1u, std::thread::hardware_concurrency ());
	struct Context {
		Graph* g;
		CycleLog log;
		uint32_t asks_at;
		std::atomic<uint32_t> work_us { 0 };
		explicit Context (size_t n) : log (n) {}
	};
	auto work_node = [] (void* p, uint32_t i) {
		Context& x = *static_cast<Context*> (p);
		node (&x.log, i);
		if (i == x.asks_at) {
			x.g->ask_for_help ();
		}
		/* some work, so that the threads overlap */
		const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (x.work_us.load () + i % 3);
		while (std::chrono::steady_clock::now () < until) {
		}
	};
	for (uint32_t threads : { cores, 2 * cores + 1 }) {
		for (Shape const& s : shapes) {
			SCOPED_TRACE (std::string (s.name) + ", threads " + std::to_string (threads));
			std::unique_ptr<Graph::Plan> plan = Graph::Plan::make (s.n, s.edges);
			Graph g;
			g.set_threads (threads);
			Context x (s.n);
			x.g = &g;
			const uint32_t cycles = 120;
			for (uint32_t c = 0; c < cycles; ++c) {
				for (auto& w : x.log.when) {
					w.store (0);
				}
				const int kind = c % 4; /* a period apart, back to back, light, light with help */
				x.asks_at = kind == 3 ? (c * 7) % (uint32_t) s.n : UINT32_MAX;
				x.work_us.store (kind == 1 ? 0 : 5);
				g.run (*plan, work_node, &x, kind == 1, kind >= 2);
				for (uint32_t i = 0; i < s.n; ++i) {
					ASSERT_NE (x.log.when[i].load (), 0u) << "node " << i << " had not run when the cycle " << c << " ended";
				}
				for (auto const& e : s.edges) {
					if (e.first < e.second) {
						ASSERT_LT (x.log.when[e.first].load (), x.log.when[e.second].load ()) << e.first << " -> " << e.second << " in cycle " << c;
					}
				}
				/* the master (the last node) after every other */
				for (uint32_t i = 0; i + 1 < s.n; ++i) {
					if (s.name != std::string ("random")) {
						ASSERT_LT (x.log.when[i].load (), x.log.when[s.n - 1].load ()) << "node " << i << " in cycle " << c;
					}
				}
				if (kind == 0) {
					std::this_thread::sleep_for (std::chrono::microseconds (c % 8 == 0 ? 3000 : 300));
				}
			}
			for (uint32_t i = 0; i < s.n; ++i) {
				ASSERT_EQ (x.log.times[i].load (), cycles) << "node " << i;
			}
		}
	}
}

/* The master after every track runs on the process thread, which has to wait
 * for the cycle's end anyway: its state stays in that processor's cache from
 * cycle to cycle, and the thread that ran the last track does not run it,
 * whether the process thread still runs a track, waits awake or sleeps. */
TEST (Graph, TheMasterRunsOnTheProcessThread)
{
	const uint32_t tracks = 32;
	std::unique_ptr<Graph::Plan> plan = tracks_into_master (tracks);
	struct Context {
		std::thread::id caller;
		std::thread::id master_by;
		int long_us;
	} x;
	x.caller = std::this_thread::get_id ();
	auto busy_node = [] (void* p, uint32_t i) {
		Context& x = *static_cast<Context*> (p);
		const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (i < 4 ? x.long_us : 50);
		while (std::chrono::steady_clock::now () < until) {
		}
		if (i == tracks) {
			x.master_by = std::this_thread::get_id ();
		}
	};
	Graph g;
	g.set_threads (4);
	const int cycles = 60;
	int on_process_thread = 0;
	for (int c = 0; c < cycles; ++c) {
		/* in every other cycle four tracks take long: the process thread is
		 * asleep by the time the last of them ends */
		x.long_us = c % 2 ? 600 : 50;
		g.run (*plan, busy_node, &x);
		on_process_thread += x.master_by == x.caller;
		std::this_thread::sleep_for (std::chrono::microseconds (500));
	}
	/* (before, it ran where the last track ended: on the process thread in about a quarter) */
	EXPECT_EQ (on_process_thread, cycles);
}

TEST (Graph, ThreadsForTheProcessorUsageSetting)
{
	const uint32_t cores = std::max (1u, std::thread::hardware_concurrency ());
	EXPECT_EQ (Graph::threads_for_usage (0), cores);
	EXPECT_EQ (Graph::threads_for_usage (-1), std::max (1u, cores - 1));
	EXPECT_EQ (Graph::threads_for_usage (1), 1u);
	EXPECT_EQ (Graph::threads_for_usage (cores + 5), cores);
	EXPECT_EQ (Graph::threads_for_usage (-1000), 1u);
}

/* Between cycles that come a period apart the workers go to sleep, and a node
 * that waits long for what it depends on sleeps too: each cycle wakes them
 * (a lost wake-up would hang a cycle or leave a node unrun), nodes still run
 * once and in their order. A chain makes the workers wait for each other; a
 * wide layer needs them all. */
TEST (Graph, SleepingWorkersAreWokenForEveryCycle)
{
	std::vector<Shape> shapes;
	{
		Shape chain { "chain", 40, {} };
		for (uint32_t i = 1; i < chain.n; ++i) {
			chain.edges.emplace_back (i - 1, i);
		}
		shapes.push_back (chain);
		/* many roots into one sink, as tracks into the master */
		Shape fan { "fan-in", 65, {} };
		for (uint32_t i = 0; i < 64; ++i) {
			fan.edges.emplace_back (i, 64);
		}
		shapes.push_back (fan);
	}
	for (Shape const& s : shapes) {
		SCOPED_TRACE (s.name);
		std::unique_ptr<Graph::Plan> plan = Graph::Plan::make (s.n, s.edges);
		Graph g;
		g.set_threads (6);
		CycleLog r (s.n);
		const uint32_t cycles = 60;
		auto slow_node = [] (void* c, uint32_t i) {
			node (c, i);
			/* long enough for a waiting thread to stop spinning */
			std::this_thread::sleep_for (std::chrono::microseconds (i % 7 == 0 ? 300 : 5));
		};
		for (uint32_t c = 0; c < cycles; ++c) {
			for (auto& w : r.when) {
				w.store (0);
			}
			g.run (*plan, slow_node, &r, c % 4 == 1);
			for (auto const& e : s.edges) {
				ASSERT_LT (r.when[e.first].load (), r.when[e.second].load ()) << e.first << " -> " << e.second << " in cycle " << c;
			}
			/* a period between cycles: the workers fall asleep */
			std::this_thread::sleep_for (std::chrono::milliseconds (c % 3 == 0 ? 3 : 0));
		}
		for (size_t i = 0; i < s.n; ++i) {
			ASSERT_EQ (r.times[i].load (), cycles) << i;
		}
	}
}

/* A cycle a period after the last, with every helper asleep, is shared by all
 * of them: each helper the cycle wakes joins it (a wake-up lost or held back
 * leaves the tracks to fewer threads). The tracks sleep, so that a helper the
 * machine wakes late still finds tracks left to run. */
TEST (Graph, EveryHelperACycleWakesJoinsIt)
{
	const uint32_t tracks = 64, threads = 8;
	std::unique_ptr<Graph::Plan> plan = tracks_into_master (tracks);
	struct Context {
		std::mutex lock;
		std::set<std::thread::id> ran;
	} x;
	auto sleepy_node = [] (void* p, uint32_t i) {
		Context& x = *static_cast<Context*> (p);
		if (i < tracks) {
			std::this_thread::sleep_for (std::chrono::microseconds (300));
		}
		std::lock_guard<std::mutex> lm (x.lock);
		x.ran.insert (std::this_thread::get_id ());
	};
	Graph g;
	g.set_threads (threads);
	const int cycles = 20;
	int all_joined = 0;
	size_t fewest = threads;
	for (int c = 0; c < cycles; ++c) {
		/* the helpers fall asleep between cycles */
		std::this_thread::sleep_for (std::chrono::milliseconds (3));
		x.ran.clear ();
		g.run (*plan, sleepy_node, &x);
		all_joined += x.ran.size () == threads;
		fewest = std::min (fewest, x.ran.size ());
	}
	EXPECT_GE (all_joined, cycles / 2) << "the fewest threads in a cycle: " << fewest;
}

/* Back to back (an export), a cycle wakes helpers for the work its nodes did in
 * the last one: 32 tracks into a master that one thread runs in well under
 * what a wake-up costs stay on the process thread (helpers woken for them
 * spend more processor time waking and sleeping than they save), and heavy
 * ones are shared. The workers first fall asleep, as they do between two
 * exports; a few cycles may still be shared where the machine held up a
 * node (its time counts as work). */
TEST (Graph, BackToBackCyclesWakeHelpersForTheWorkOfTheirNodes)
{
	const uint32_t tracks = 32;
	std::unique_ptr<Graph::Plan> plan = tracks_into_master (tracks);
	struct Case {
		const char* name;
		int node_us;
		bool shared;
	};
	for (Case const& c : { Case { "light", 3, false }, Case { "heavy", 80, true } }) {
		SCOPED_TRACE (c.name);
		struct Context {
			std::thread::id caller;
			int node_us;
			std::atomic<uint32_t> elsewhere { 0 };
		} x;
		x.caller = std::this_thread::get_id ();
		x.node_us = c.node_us;
		auto busy_node = [] (void* p, uint32_t) {
			Context& x = *static_cast<Context*> (p);
			const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (x.node_us);
			while (std::chrono::steady_clock::now () < until) {
			}
			if (std::this_thread::get_id () != x.caller) {
				x.elsewhere.fetch_add (1);
			}
		};
		Graph g;
		g.set_threads (8);
		for (int k = 0; k < 20; ++k) {
			g.run (*plan, busy_node, &x, true);
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
		const int cycles = 100;
		int shared = 0;
		for (int k = 0; k < cycles; ++k) {
			x.elsewhere.store (0);
			g.run (*plan, busy_node, &x, true);
			shared += x.elsewhere.load () > 0;
		}
		/* (before, light cycles were shared 78 to 94 times in 100) */
		if (c.shared) {
			EXPECT_GE (shared, cycles / 10);
		} else {
			EXPECT_LE (shared, cycles / 4);
		}
	}
}

/* A thread that makes nodes ready runs the first of them itself and hands the
 * others out: a chain (each node releasing the next) runs on one thread from
 * its root to its end in every cycle, while the nodes one root releases
 * together (a bus feeding many) are shared by the threads. */
TEST (Graph, ReleasedNodesRunOnTheThreadThatReleasedThemOrAreHandedOut)
{
	struct Shape {
		const char* name;
		size_t n;
		std::vector<std::pair<uint32_t, uint32_t>> edges;
		bool one_thread; /* each cycle on one thread, else on more than one in most */
	};
	std::vector<Shape> shapes;
	{
		Shape chain { "chain", 24, {}, true };
		for (uint32_t i = 1; i < chain.n; ++i) {
			chain.edges.emplace_back (i - 1, i);
		}
		shapes.push_back (chain);
		Shape fan { "fan-out", 33, {}, false };
		for (uint32_t i = 1; i < fan.n; ++i) {
			fan.edges.emplace_back (0, i);
		}
		shapes.push_back (fan);
	}
	for (Shape const& s : shapes) {
		SCOPED_TRACE (s.name);
		std::unique_ptr<Graph::Plan> plan = Graph::Plan::make (s.n, s.edges);
		struct Context {
			std::vector<std::thread::id> by;
			explicit Context (size_t n) : by (n) {}
		} x (s.n);
		auto busy_node = [] (void* p, uint32_t i) {
			Context& x = *static_cast<Context*> (p);
			/* long enough for the others to be awake and waiting */
			const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (100);
			while (std::chrono::steady_clock::now () < until) {
			}
			x.by[i] = std::this_thread::get_id ();
		};
		Graph g;
		g.set_threads (6);
		/* every helper started and asleep: one that starts after the first
		 * cycle began finds the cycle without being woken and joins it (it
		 * may take the chain's root, and the chain's end, which feeds none,
		 * goes to the process thread) */
		ASSERT_TRUE (workers_sleep (g, 5));
		const int cycles = 40;
		int shared = 0;
		for (int c = 0; c < cycles; ++c) {
			g.run (*plan, busy_node, &x);
			const std::set<std::thread::id> threads (x.by.begin (), x.by.end ());
			if (s.one_thread) {
				ASSERT_EQ (threads.size (), 1u) << "in cycle " << c;
			}
			shared += threads.size () > 1;
			std::this_thread::sleep_for (std::chrono::milliseconds (c % 2));
		}
		if (!s.one_thread) {
			EXPECT_GE (shared, cycles / 2);
		}
	}
}

/* A light cycle (every route rested the cycle before) wakes none of the
 * sleeping threads: its nodes run on the calling thread, each once and in
 * order. A node that finds work in it asks for help: the sleepers join that
 * same cycle and share what is left, and every node still runs once and
 * after those it depends on. */
TEST (Graph, LightCyclesWakeHelpersOnlyWhenANodeAsksForThem)
{
	const uint32_t tracks = 64;
	std::unique_ptr<Graph::Plan> plan = tracks_into_master (tracks);
	struct Context {
		Graph* g;
		std::thread::id caller;
		bool ask;
		std::atomic<uint32_t> elsewhere { 0 };
		CycleLog log { tracks + 1 };
	};
	auto work_node = [] (void* p, uint32_t i) {
		Context& x = *static_cast<Context*> (p);
		node (&x.log, i);
		if (x.ask && i == 0) {
			/* this one had sound: the others are for everyone */
			x.g->ask_for_help ();
		}
		if (x.ask) {
			const auto until = std::chrono::steady_clock::now () + std::chrono::microseconds (200);
			while (std::chrono::steady_clock::now () < until) {
			}
		}
		if (std::this_thread::get_id () != x.caller) {
			x.elsewhere.fetch_add (1);
		}
	};
	Graph g;
	g.set_threads (8);
	{
		/* every worker started and asleep */
		CycleLog warm (tracks + 1);
		g.run (*plan, node, &warm);
		std::this_thread::sleep_for (std::chrono::milliseconds (50));
	}
	for (bool ask : { false, true }) {
		SCOPED_TRACE (ask ? "a node asks" : "no node asks");
		Context x;
		x.g = &g;
		x.caller = std::this_thread::get_id ();
		x.ask = ask;
		const int cycles = 20;
		int shared = 0;
		for (int k = 0; k < cycles; ++k) {
			/* a period apart: the workers are asleep when it starts */
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
			x.elsewhere.store (0);
			x.log.clock.store (0);
			g.run (*plan, work_node, &x, false, true);
			shared += x.elsewhere.load () > 0;
			for (uint32_t i = 0; i < tracks; ++i) {
				ASSERT_LT (x.log.when[i].load (), x.log.when[tracks].load ()) << "cycle " << k;
			}
		}
		for (uint32_t i = 0; i <= tracks; ++i) {
			ASSERT_EQ (x.log.times[i].load (), (uint32_t) cycles) << i;
		}
		if (ask) {
			EXPECT_GE (shared, cycles / 2);
		} else {
			/* (a sleeper the system woke by itself may join one) */
			EXPECT_LE (shared, 1);
		}
	}
}
