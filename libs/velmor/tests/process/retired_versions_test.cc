#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "velmor/backend/port_manager.h"
#include "velmor/process/retired_versions.h"

using namespace VELMOR;

namespace {

/* a cycle counter under the test's control */
struct Cycles {
	uint64_t serial = 0;
	uint64_t cycle_serial () const { return serial; }
};

/* counts its frees */
struct Version {
	explicit Version (int& freed) : _freed (freed) {}
	~Version () { ++_freed; }
	int& _freed;
};

/* the cycle calls of a port manager without an engine around it */
class BareCycles : public PortManager
{
};

} /* namespace */

/* A version replaced while no cycle runs may go at once; one replaced during a
 * cycle stays until that cycle is over, whatever else is published meanwhile. */
TEST (RetiredVersions, KeepsWhatARunningCycleMayStillSee)
{
	int freed = 0;
	Cycles c;
	std::atomic<Version const*> current (new Version (freed));
	RetiredVersions<Version> r;
	RetiredVersions<Version>::Due due;

	r.replace (current, new Version (freed), c); /* serial 0: no cycle */
	r.take_due (c, due);
	EXPECT_EQ (due.size (), 1u);
	due.clear ();
	EXPECT_EQ (freed, 1);

	c.serial = 1; /* a cycle runs */
	r.replace (current, new Version (freed), c);
	r.take_due (c, due);
	EXPECT_TRUE (due.empty ());
	EXPECT_FALSE (r.empty ());

	c.serial = 2; /* it ended */
	c.serial = 3; /* the next one runs: what the first could see may go */
	r.replace (current, new Version (freed), c);
	r.take_due (c, due);
	EXPECT_EQ (due.size (), 1u);
	due.clear ();
	EXPECT_EQ (freed, 2);

	/* the one retired during cycle 3 goes with take_all */
	r.take_all (due);
	EXPECT_EQ (due.size (), 1u);
	EXPECT_TRUE (r.empty ());
	due.clear ();
	EXPECT_EQ (freed, 3);

	/* nothing is kept for a null one */
	r.retire (std::unique_ptr<Version const> (), c);
	EXPECT_TRUE (r.empty ());
	delete current.exchange (nullptr);
}

TEST (RetiredVersions, OutOfReachRule)
{
	struct Case {
		uint64_t retired_at;
		uint64_t now;
		bool out;
	};
	const Case cases[] = {
		{ 0, 0, true },  /* retired between cycles */
		{ 4, 5, true },  /* between cycles, a cycle runs now: it took the new version */
		{ 5, 5, false }, /* the cycle that ran then still runs */
		{ 5, 6, true },
		{ 5, 7, true },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (retired_out_of_reach (c.retired_at, c.now), c.out) << c.retired_at << " at " << c.now;
	}
}

/* What the port manager is asked to release runs only once no cycle can see it,
 * never twice, and everything left goes with the manager. */
TEST (PortManagerRetire, ReleasesOnceTheCycleIsOver)
{
	int released = 0;
	{
		BareCycles pm;
		pm.retire ([&released] { ++released; }); /* no cycle */
		pm.release_retired ();
		EXPECT_EQ (released, 1);

		pm.cycle_start (64);
		pm.retire ([&released] { ++released; });
		pm.release_retired ();
		EXPECT_EQ (released, 1);
		pm.cycle_end (64);
		pm.release_retired ();
		EXPECT_EQ (released, 2);
		pm.release_retired ();
		EXPECT_EQ (released, 2);

		pm.cycle_start (64);
		pm.retire ([&released] { ++released; });
		pm.retire (std::function<void ()> ());
	}
	EXPECT_EQ (released, 3);
}

/* Waiting for the end of a cycle: at once when none runs, as soon as the running
 * one ends (not at the deadline), for every waiter, and not past the limit when
 * it does not end. */
TEST (PortManagerCycleEnd, WaitEndsWithTheCycle)
{
	BareCycles pm;
	EXPECT_TRUE (pm.wait_for_cycle_end (pm.cycle_serial (), std::chrono::seconds (30)));

	pm.cycle_start (64);
	const uint64_t running = pm.cycle_serial ();
	ASSERT_TRUE (running & 1);

	/* it does not end in time */
	EXPECT_FALSE (pm.wait_for_cycle_end (running, std::chrono::milliseconds (20)));
	EXPECT_FALSE (pm.wait_for_cycle_end (running, std::chrono::microseconds (-5)));
	EXPECT_EQ (pm.cycle_serial (), running);

	/* it ends while two threads wait with a long limit: both see it end (a
	 * wait that ran out its limit would answer false) */
	auto wait = [&pm, running] { return pm.wait_for_cycle_end (running, std::chrono::seconds (60)); };
	std::future<bool> a = std::async (std::launch::async, wait);
	std::future<bool> b = std::async (std::launch::async, wait);
	std::this_thread::sleep_for (std::chrono::milliseconds (30));
	EXPECT_EQ (a.wait_for (std::chrono::seconds (0)), std::future_status::timeout);
	pm.cycle_end (64);
	EXPECT_TRUE (a.get ());
	EXPECT_TRUE (b.get ());

	/* an earlier cycle's end counts as over, and a post left over does not end the
	 * next wait early */
	EXPECT_TRUE (pm.wait_for_cycle_end (running, std::chrono::seconds (30)));
	pm.cycle_start (64);
	EXPECT_FALSE (pm.wait_for_cycle_end (pm.cycle_serial (), std::chrono::milliseconds (20)));
	pm.cycle_end (64);
}

/* Cycles on another thread, one waiter after the other: no end is missed. */
TEST (PortManagerCycleEnd, NoEndIsMissedUnderRunningCycles)
{
	BareCycles pm;
	std::atomic<bool> run (true);
	std::thread cycles ([&] {
		while (run) {
			pm.cycle_start (64);
			std::this_thread::sleep_for (std::chrono::microseconds (50));
			pm.cycle_end (64);
		}
	});
	for (int waited = 0; waited < 300;) {
		const uint64_t s = pm.cycle_serial ();
		if (!(s & 1)) {
			continue; /* between two cycles: the next starts at once */
		}
		ASSERT_TRUE (pm.wait_for_cycle_end (s, std::chrono::seconds (30))) << waited;
		EXPECT_NE (pm.cycle_serial (), s);
		++waited;
	}
	run = false;
	cycles.join ();
}
