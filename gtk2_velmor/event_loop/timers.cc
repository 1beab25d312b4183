/*
 * Runs five periodic timers on GLib's default main context, held in one object built at first use.
 * The connect functions add a slot to one of them and give back its connection, through which the
 * caller ends the calls. Suspenders share one counter in that object: the first to arrive pauses
 * three of the timers and the last to go lets them run again.
 */
#include <atomic>

#include <glibmm/main.h>

#include "zelt/timer.h"

#include "event_loop/timers.h"

namespace {

class StandardTimer : public ZELT::StandardTimer
{
public:
	StandardTimer (unsigned int interval)
		: ZELT::StandardTimer (interval, Glib::MainContext::get_default ())
	{
	}

	unsigned int connected_slot_count () const override { return ZELT::StandardTimer::connected_slot_count (); }

protected:
	bool on_elapsed () override { return ZELT::StandardTimer::on_elapsed (); }
};

class BlinkTimer : public ZELT::BlinkTimer
{
public:
	BlinkTimer (unsigned int interval)
		: ZELT::BlinkTimer (interval, Glib::MainContext::get_default ())
	{
	}

	unsigned int connected_slot_count () const override { return ZELT::BlinkTimer::connected_slot_count (); }

protected:
	bool on_elapsed () override { return ZELT::BlinkTimer::on_elapsed (); }
};

class UITimers
{
public:
	UITimers ()
		: blink (240)
		, second (1000)
		, rapid (100)
		, super_rapid (40)
		, fps (40)
		, _suspend_counter (0)
	{
	}

	BlinkTimer blink;
	StandardTimer second;
	StandardTimer rapid;
	StandardTimer super_rapid;
	StandardTimer fps;

	// Suspenders alive now. With two nested ones it goes 0, 1, 2, 1, 0, and the flags change only
	// at the first and last step.
	std::atomic<int32_t> _suspend_counter;
};

UITimers&
get_timers ()
{
	static UITimers timers;
	return timers;
}

} // namespace

namespace Timers {

sigc::connection
blink_connect (const sigc::slot<void, bool>& slot)
{
	return get_timers ().blink.connect (slot);
}

sigc::connection
second_connect (const sigc::slot<void>& slot)
{
	return get_timers ().second.connect (slot);
}

sigc::connection
rapid_connect (const sigc::slot<void>& slot)
{
	return get_timers ().rapid.connect (slot);
}

sigc::connection
super_rapid_connect (const sigc::slot<void>& slot)
{
	return get_timers ().super_rapid.connect (slot);
}

sigc::connection
fps_connect (const sigc::slot<void>& slot)
{
	return get_timers ().fps.connect (slot);
}

void
set_fps_interval (unsigned int interval)
{
	get_timers ().fps.set_interval (interval);
}

unsigned int
fps_interval ()
{
	return get_timers ().fps.get_interval ();
}

unsigned int
rapid_interval ()
{
	return get_timers ().rapid.get_interval ();
}

TimerSuspender::TimerSuspender ()
{
	UITimers& t (get_timers ());
	// fetch_add gives the count before the step, so 0 means no other suspender was alive.
	if (t._suspend_counter.fetch_add (1) == 0) {
		t.rapid.suspended = true;
		t.super_rapid.suspended = true;
		t.fps.suspended = true;
	}
}

TimerSuspender::~TimerSuspender ()
{
	UITimers& t (get_timers ());
	// The old count is 1 only for the last one leaving; an earlier leaver keeps the pause in
	// force.
	if (t._suspend_counter.fetch_sub (1) == 1) {
		t.rapid.suspended = false;
		t.super_rapid.suspended = false;
		t.fps.suspended = false;
	}
}

} /* namespace Timers */
