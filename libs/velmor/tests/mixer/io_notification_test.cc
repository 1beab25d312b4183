/* A connection made or broken reaches the IOs and routes in the thread that made the
 * session, whichever thread the backend tells of it in (JACK tells from a thread of
 * its own). */

#include <thread>
#include <vector>

#include "fixture.h"

#include "velmor/backend/port.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"

using namespace VELMOR;

class IONotificationTest : public EngineTest
{
protected:
	void SetUp () override
	{
		ZELT::EventLoop::set_event_loop_for_thread (&_loop);
		EngineTest::SetUp ();
		new_session ("notify");
		RouteList rl = _session->new_audio_route (1, 2, nullptr, 1, "Bus", PresentationInfo::AudioBus, PresentationInfo::max_order);
		ASSERT_EQ (rl.size (), 1u);
		_route = rl.front ();
		_route->input ()->disconnect (nullptr);
		_loop.run ();
	}

	void TearDown () override
	{
		_route.reset ();
		EngineTest::TearDown ();
		_loop.run ();
		ZELT::EventLoop::set_event_loop_for_thread (nullptr);
	}

	VelmorTest::HandRunLoop _loop;
	std::shared_ptr<Route> _route;
};

TEST_F (IONotificationTest, ConnectionChangesAreHeardInTheSessionsThread)
{
	std::shared_ptr<Port> in = _route->input ()->audio (0);
	ASSERT_TRUE (in);
	std::vector<std::thread::id> heard;
	ZELT::ScopedConnection c;
	_route->input ()->changed.connect_same_thread (c, [&] (IOChange ch, void*) {
		if (ch.type & IOChange::ConnectionsChanged) {
			heard.push_back (std::this_thread::get_id ());
		}
	});
	const struct {
		char const* what;
		bool elsewhere; /* told from a thread of the backend's own */
		bool connect;
	} cases[] = {
		{ "connected, told elsewhere", true, true },
		{ "disconnected, told elsewhere", true, false },
		{ "connected here", false, true },
		{ "disconnected here", false, false },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (k.what);
		heard.clear ();
		auto change = [&] () { k.connect ? in->connect ("system:capture_2") : in->disconnect ("system:capture_2"); };
		if (k.elsewhere) {
			std::thread t (change);
			t.join ();
			EXPECT_TRUE (heard.empty ()) << "heard in the backend's thread";
			EXPECT_GT (_loop.queued (), 0u);
			_loop.run ();
		} else {
			change ();
		}
		ASSERT_EQ (heard.size (), 1u);
		EXPECT_EQ (heard.front (), std::this_thread::get_id ());
		EXPECT_EQ (in->connected_to ("system:capture_2"), k.connect);
	}
}
