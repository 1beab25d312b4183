/* The guard that keeps the process thread out of a plug-in instance while
 * another thread restores its state: the process thread's side is plain loads
 * and stores, its ordering made by the other thread's block(). */

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "velmor/plugins/plugin.h"

using namespace VELMOR;

namespace {

/* What a run writes and an exclusive section reads: plain memory, as the
 * instance's own state is; relaxed atomics only so that a test that fails
 * is a wrong answer and not undefined behaviour. */
struct Instance {
	std::atomic<int> inside { 0 };  /* a run under way */
	std::atomic<long> state { 0 };  /* written by every run */
};

} // namespace

TEST (PluginRunGuard, NoRunOverlapsABlockAndEveryRunAfterItIsSeen)
{
	Plugin::RunGuard guard;
	Instance inst;
	std::atomic<bool> stop { false };
	std::atomic<long> runs { 0 };
	std::atomic<long> refused { 0 };

	/* the process thread: runs back to back, as fast as it can */
	std::thread process ([&] {
		while (!stop.load (std::memory_order_relaxed)) {
			if (!guard.try_enter ()) {
				refused.fetch_add (1, std::memory_order_relaxed);
				continue;
			}
			inst.inside.store (1, std::memory_order_relaxed);
			inst.state.store (inst.state.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
			inst.inside.store (0, std::memory_order_relaxed);
			guard.leave ();
			runs.fetch_add (1, std::memory_order_relaxed);
		}
	});

	int overlaps = 0;
	int moved = 0;
	const auto until = std::chrono::steady_clock::now () + std::chrono::milliseconds (600);
	int blocks = 0;
	while (std::chrono::steady_clock::now () < until || blocks < 2000) {
		guard.block ();
		/* no run is under way, none starts, and what the last one wrote is here */
		const long s0 = inst.state.load (std::memory_order_relaxed);
		for (int k = 0; k < 200; ++k) {
			overlaps += inst.inside.load (std::memory_order_relaxed);
		}
		std::this_thread::yield ();
		moved += inst.state.load (std::memory_order_relaxed) != s0;
		/* the restore writes the state: the next run must start from it */
		inst.state.store (s0 + 1000000, std::memory_order_relaxed);
		guard.unblock ();
		++blocks;
		if (blocks % 64 == 0) {
			std::this_thread::sleep_for (std::chrono::microseconds (50));
		}
	}
	stop = true;
	process.join ();

	EXPECT_EQ (overlaps, 0);
	EXPECT_EQ (moved, 0);
	/* every run and every restore counted once: a run that read the state
	 * before a restore and wrote it after would lose the restore's million */
	EXPECT_EQ (inst.state.load (), runs.load () + 1000000L * blocks);
	EXPECT_GT (runs.load (), 0);
	EXPECT_GT (refused.load (), 0) << "the process thread never met a block: the test tested nothing";
}

TEST (PluginRunGuard, ARefusedRunLeavesTheGuardFreeForTheNext)
{
	Plugin::RunGuard guard;
	EXPECT_TRUE (guard.try_enter ());
	guard.leave ();
	guard.block ();
	EXPECT_FALSE (guard.try_enter ());
	EXPECT_FALSE (guard.try_enter ());
	guard.unblock ();
	EXPECT_TRUE (guard.try_enter ());
	guard.leave ();
	/* a block after a refused run does not wait for a run that never was */
	guard.block ();
	guard.unblock ();
	EXPECT_TRUE (guard.try_enter ());
	guard.leave ();
}
