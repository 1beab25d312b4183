/*
 * Drives timers from a private main context, turned by hand, so that ticks arrive on the test
 * thread and the counters need no lock. run_until turns the context until a condition holds or
 * time runs out, and the tests check ticks, suspension, disconnection, interval changes and the
 * alternating blink phase through it.
 */
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "zelt/pthread_utils.h"
#include "zelt/timer.h"

using namespace ZELT;

namespace {
/* runs the context until pred holds or @p ms pass */
template <typename P>
bool run_until(const Glib::RefPtr<Glib::MainContext>& ctx, P pred, int ms)
{
	// The clock counts microseconds: 60 ms become 60000.
	int64_t end = get_microseconds() + ms * 1000;
	while (!pred() && get_microseconds() < end) {
		// Does not block when nothing is due, so the deadline is looked at again about every
		// millisecond.
		ctx->iteration(false);
		g_usleep(1000);
	}
	// Asks once more, so a condition met by the last turn still counts.
	return pred();
}

/* as the GUI does it: its own classes, deriving from ours */
class GuiStandardTimer : public StandardTimer
{
public:
	GuiStandardTimer(unsigned int ms, const Glib::RefPtr<Glib::MainContext>& c) : StandardTimer(ms, c) {}
	unsigned int connected_slot_count() const override { return StandardTimer::connected_slot_count(); }

protected:
	bool on_elapsed() override { return StandardTimer::on_elapsed(); }
};
} // namespace

TEST(Timers, TicksInTheirContextAndStopWhenSuspended)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create();
	GuiStandardTimer t(10, ctx);
	EXPECT_EQ(t.get_interval(), 10u);
	EXPECT_FALSE(t.running());
	int a = 0, b = 0;
	sigc::connection ca = t.connect([&] { ++a; });
	sigc::connection cb = t.connect([&] { ++b; });
	EXPECT_EQ(t.connected_slot_count(), 2u);
	EXPECT_TRUE(run_until(ctx, [&] { return a >= 3 && b >= 3; }, 10000));

	t.suspended = true;
	int a_then = a;
	// The condition is never true, so this turns the context for the full 60 ms, time enough for
	// several 10 ms ticks if the timer were not suspended.
	run_until(ctx, [] { return false; }, 60);
	EXPECT_EQ(a, a_then);
	t.suspended = false;
	EXPECT_TRUE(run_until(ctx, [&] { return a > a_then; }, 10000));

	/* one slot gone, the other goes on */
	ca.disconnect();
	int a_now = a, b_now = b;
	EXPECT_TRUE(run_until(ctx, [&] { return b >= b_now + 2; }, 10000));
	EXPECT_EQ(a, a_now);
	EXPECT_EQ(t.connected_slot_count(), 1u);

	/* a new interval keeps the connection */
	t.set_interval(5);
	EXPECT_EQ(t.get_interval(), 5u);
	b_now = b;
	EXPECT_TRUE(run_until(ctx, [&] { return b >= b_now + 3; }, 10000));

	/* without slots the source stops by itself */
	cb.disconnect();
	// The source is not gone at the moment of disconnecting; the context has to turn before the
	// timer notices that it has no slots.
	EXPECT_TRUE(run_until(ctx, [&] { return !t.running(); }, 5000));
}

TEST(Timers, BlinkAlternates)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create();
	BlinkTimer t(5, ctx);
	std::vector<bool> phases;
	sigc::connection c = t.connect([&](bool on) { phases.push_back(on); });
	ASSERT_TRUE(run_until(ctx, [&] { return phases.size() >= 5; }, 10000));
	EXPECT_TRUE(phases[0]);
	for (size_t i = 1; i < phases.size(); ++i) {
		// Compares neighbours, so one phase sent twice in a row fails.
		EXPECT_NE(phases[i], phases[i - 1]);
	}
	c.disconnect();
}
