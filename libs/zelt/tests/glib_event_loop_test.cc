#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <glibmm/main.h>
#include <sigc++/trackable.h>

#include "zelt/glib_event_loop.h"
#include "zelt/pthread_utils.h"
#include "zelt/signals.h"

using namespace ZELT;

namespace {
struct Widget : public sigc::trackable
{
	int got = 0;
	std::thread::id thread;
};
} // namespace

/* The GUI's way: engine threads emit, the GLib main loop of the GUI thread runs the
 * handlers, and handlers of widgets that are gone are dropped. */
TEST(GlibEventLoop, EngineSignalsReachTheMainLoopThread)
{
	Glib::RefPtr<Glib::MainContext> ctx = Glib::MainContext::create();
	Glib::RefPtr<Glib::MainLoop> ml = Glib::MainLoop::create(ctx);
	BaseUI gui("gui");
	sigc::connection watch = attach_to_main_context(gui, ctx);

	Signal<void(int)> engine_signal;
	ScopedConnectionList connections;
	Widget* alive = new Widget;
	Widget* doomed = new Widget;
	engine_signal.connect(connections, invalidator(*alive), [alive](int v) {
		alive->got += v;
		alive->thread = std::this_thread::get_id();
	}, &gui);
	engine_signal.connect(connections, invalidator(*doomed), [doomed](int v) { doomed->got += v; }, &gui);
	delete doomed; /* before anything is delivered */

	std::thread engine([&] {
		for (int i = 0; i < 100; ++i) {
			engine_signal(1);
		}
		/* and when everything is queued, stop the main loop from the loop itself */
		gui.call_slot(MISSING_INVALIDATOR, [&] { ml->quit(); });
	});
	/* a safety net against a hang */
	Glib::RefPtr<Glib::TimeoutSource> guard = Glib::TimeoutSource::create(5000);
	guard->connect([&] {
		ml->quit();
		return false;
	});
	guard->attach(ctx);
	ml->run();
	engine.join();

	EXPECT_EQ(alive->got, 100);
	EXPECT_EQ(alive->thread, std::this_thread::get_id());
	watch.disconnect();
	delete alive;
}
