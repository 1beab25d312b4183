/*
 * Counts timer ticks while the main loop runs for a fixed time, and compares them with loose
 * bounds because loop timeouts can come late. Both tests use the same process-wide timers, so the
 * frame interval set by one would carry over to the next. The slots capture local counters by
 * reference and are disconnected at the end of each test, before those locals go.
 */
#include <glib.h>

#include "event_loop/timers.h"

#include "../common/folders_test_env.h"

using namespace TestFolders;

TEST (TimersTest, IntervalsAndTicksInTheMainLoop)
{
	EXPECT_EQ (Timers::rapid_interval (), 100u);
	EXPECT_EQ (Timers::fps_interval (), 40u);

	int rapid = 0, super_rapid = 0, fps = 0, second = 0;
	std::vector<bool> phases;

	sigc::connection c1 = Timers::rapid_connect ([&] () { ++rapid; });
	sigc::connection c2 = Timers::super_rapid_connect ([&] () { ++super_rapid; });
	sigc::connection c3 = Timers::fps_connect ([&] () { ++fps; });
	sigc::connection c4 = Timers::second_connect ([&] () { ++second; });
	sigc::connection c5 = Timers::blink_connect ([&] (bool on) { phases.push_back (on); });

	run_main_loop (1100);

	EXPECT_GE (rapid, 5) << "about one tick per 100 ms";
	EXPECT_LE (rapid, 12);
	EXPECT_GE (super_rapid, 12);
	EXPECT_GE (fps, 12);
	EXPECT_GE (second, 1);
	// Three phases give at least two comparisons below; with fewer than two the loop would check
	// nothing.
	ASSERT_GE (phases.size (), 3u);
	for (size_t i = 1; i < phases.size (); ++i) {
		EXPECT_NE (phases[i], phases[i - 1]) << "the blink phase alternates";
	}

	/* a new frame rate: the connected slot follows, super-rapid keeps 40 ms */
	Timers::set_fps_interval (8);
	EXPECT_EQ (Timers::fps_interval (), 8u);
	int const fps_before = fps;
	int const sr_before = super_rapid;
	run_main_loop (400);
	// 400 ms holds about 50 ticks at 8 ms but only 10 at the old 40 ms, so 20 tells them apart.
	EXPECT_GE (fps - fps_before, 20) << "8 ms now";
	EXPECT_LE (super_rapid - sr_before, 13);
	Timers::set_fps_interval (33);
	EXPECT_EQ (Timers::fps_interval (), 33u);

	/* disconnecting stops one slot, the others go on */
	c1.disconnect ();
	int const r = rapid;
	int const sr = super_rapid;
	run_main_loop (300);
	EXPECT_EQ (rapid, r);
	EXPECT_GT (super_rapid, sr);

	c2.disconnect ();
	c3.disconnect ();
	c4.disconnect ();
	c5.disconnect ();
	Timers::set_fps_interval (40);
}

TEST (TimersTest, SuspenderPausesFastTimersOnly)
{
	int rapid = 0, super_rapid = 0, fps = 0, blink = 0;

	sigc::connection c1 = Timers::rapid_connect ([&] () { ++rapid; });
	sigc::connection c2 = Timers::super_rapid_connect ([&] () { ++super_rapid; });
	sigc::connection c3 = Timers::fps_connect ([&] () { ++fps; });
	sigc::connection c4 = Timers::blink_connect ([&] (bool) { ++blink; });

	{
		// Nested on purpose: the end of the inner scope must not resume the timers while this one
		// lives.
		Timers::TimerSuspender outer;
		{
			Timers::TimerSuspender inner;
			run_main_loop (300);
		}
		/* the inner one is gone: still paused */
		run_main_loop (300);
		EXPECT_EQ (rapid, 0);
		EXPECT_EQ (super_rapid, 0);
		EXPECT_EQ (fps, 0);
		EXPECT_GE (blink, 2) << "blinking goes on while suspended";
	}

	// The counters are still 0 here, so the bounds count resumed ticks only: nominally 3 at 100 ms
	// and 8 at 40 ms.
	run_main_loop (350);
	EXPECT_GE (rapid, 2);
	EXPECT_GE (super_rapid, 5);
	EXPECT_GE (fps, 5);

	c1.disconnect ();
	c2.disconnect ();
	c3.disconnect ();
	c4.disconnect ();
}
