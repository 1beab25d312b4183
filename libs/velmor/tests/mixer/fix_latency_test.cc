/* Latency compensation over a graph with an aux send and a bus: every route is
 * delayed so that what reaches a route's inputs arrives aligned. */

#include "fixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/port_insert.h"

using namespace VELMOR;

class LatencyGraphTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("latency");
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 2, "T", PresentationInfo::max_order);
		_tracks.assign (tl.begin (), tl.end ());
		RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
		_bus = busses.front ();
	}

	/* a port insert standing in for an outboard device with a measured latency */
	std::shared_ptr<PortInsert> add_insert (std::shared_ptr<Route> r, samplecnt_t latency)
	{
		std::shared_ptr<PortInsert> ins (new PortInsert (*_session, r->pannable (), r->mute_master ()));
		EXPECT_EQ (r->add_processor (ins, PreFader), 0);
		ins->set_measured_latency (latency);
		return ins;
	}

	std::vector<std::shared_ptr<AudioTrack>> _tracks;
	std::shared_ptr<Route> _bus;
};

TEST_F (LatencyGraphTest, SendAndBusAreAlignedAtTheMaster)
{
	std::shared_ptr<Route> t1 = _tracks[0], t2 = _tracks[1];
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (master);
	add_insert (t1, 300);
	add_insert (_bus, 100);
	ASSERT_EQ (t1->add_aux_send (_bus, std::shared_ptr<Processor> ()), 0);
	_session->update_latency_compensation ();

	/* t1 -> master, t1 -> FX -> master, t2 -> master */
	ASSERT_TRUE (_session->route_direct_feeds (t1.get (), _bus.get ()));
	ASSERT_TRUE (_session->route_direct_feeds (_bus.get (), master.get ()));
	ASSERT_TRUE (_session->route_direct_feeds (t2.get (), master.get ()));

	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		samplecnt_t compensation;
	};
	/* the master receives the latest signal at 300 + 100 */
	const Case with_send[] = {
		{ "t1 waits for its own send's trip through the bus", t1, 100 },
		{ "t2 waits for the whole bus path", t2, 400 },
		{ "the bus is the latest feeder", _bus, 0 },
		{ "the master feeds no route", master, 0 },
	};
	for (auto const& c : with_send) {
		EXPECT_EQ (c.route->latency_compensation (), c.compensation) << c.what;
	}
	EXPECT_EQ (_session->worst_route_latency (), 400);

	/* without the send the bus is fed by nobody: t1 is now the latest at the master */
	ASSERT_EQ (t1->remove_processor (t1->internal_send_for (_bus)), 0);
	_session->update_latency_compensation ();
	EXPECT_FALSE (_session->route_direct_feeds (t1.get (), _bus.get ()));
	const Case without_send[] = {
		{ "t1 is the latest feeder", t1, 0 },
		{ "t2 waits for t1's insert", t2, 300 },
		{ "the bus waits for the rest of t1's insert", _bus, 200 },
		{ "the master feeds no route", master, 0 },
	};
	for (auto const& c : without_send) {
		EXPECT_EQ (c.route->latency_compensation (), c.compensation) << c.what;
	}
	EXPECT_EQ (_session->worst_route_latency (), 300);
}

/* Routes that feed each other in a loop still get figures (no hang, no growth). */
TEST_F (LatencyGraphTest, FeedbackLoopKeepsFiniteCompensation)
{
	std::shared_ptr<Route> t1 = _tracks[0];
	add_insert (t1, 50);
	ASSERT_EQ (t1->add_aux_send (_bus, std::shared_ptr<Processor> ()), 0);
	/* the bus's output back into t1's input closes a loop */
	_bus->output ()->audio (0)->connect (t1->input ()->audio (0));
	_session->resort_routes ();
	_session->update_latency_compensation ();
	for (auto const& r : *_session->get_routes ()) {
		EXPECT_GE (r->latency_compensation (), 0) << r->name ();
		EXPECT_LE (r->latency_compensation (), 50) << r->name ();
	}
}

/* A route that comes later in the list but feeds an earlier one is processed first; the
 * figures follow the process order, also when only a latency changes afterwards (the
 * edges of the last sort serve again). */
TEST_F (LatencyGraphTest, LaterRouteFeedingAnEarlierOneAndALatencyChange)
{
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Late", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<Route> late = tl.front ();
	std::shared_ptr<PortInsert> ins = add_insert (late, 200);
	add_insert (_bus, 100);
	ASSERT_EQ (late->add_aux_send (_bus, std::shared_ptr<Processor> ()), 0);
	_session->update_latency_compensation ();
	ASSERT_TRUE (_session->route_direct_feeds (late.get (), _bus.get ()));
	std::shared_ptr<RouteList const> order = _session->get_routes_in_process_order ();
	auto place = [&] (std::shared_ptr<Route> r) { return std::distance (order->begin (), std::find (order->begin (), order->end (), r)); };
	ASSERT_LT (place (late), place (_bus));

	struct Case {
		char const* what;
		std::shared_ptr<Route> route;
		samplecnt_t first, after;
	} const cases[] = {
		{ "a track that only goes to the master waits for the bus path", _tracks[0], 300, 150 },
		{ "the late track waits for its own send's trip", late, 100, 100 },
		{ "the bus is the latest feeder", _bus, 0, 0 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.route->latency_compensation (), c.first) << c.what;
	}
	EXPECT_EQ (_session->worst_route_latency (), 300);

	ins->set_measured_latency (50);
	_session->update_latency_compensation ();
	for (auto const& c : cases) {
		EXPECT_EQ (c.route->latency_compensation (), c.after) << c.what;
	}
	EXPECT_EQ (_session->worst_route_latency (), 150);
}

/* Switching a latent processor off or on, or giving it a latency of the user's,
 * is made up for without anything else changing: the other track waits for what
 * the insert delays while it runs, and for nothing once it is bypassed (it was
 * still waited for, so the bypassed track played that much early). */
TEST_F (LatencyGraphTest, BypassAndTheUsersLatencyChangeTheCompensation)
{
	std::shared_ptr<Route> t1 = _tracks[0], t2 = _tracks[1];
	std::shared_ptr<PortInsert> ins = add_insert (t1, 300);
	_session->update_latency_compensation ();
	ASSERT_EQ (t2->latency_compensation (), 300);

	struct Case {
		char const* what;
		std::function<void ()> change;
		samplecnt_t t2_waits, worst;
	} const cases[] = {
		{ "bypassed", [&] { ins->deactivate (); }, 0, 0 },
		{ "on again", [&] { ins->activate (); }, 300, 300 },
		{ "the user's latency", [&] { ins->set_user_latency (500); }, 500, 500 },
		{ "its own latency again", [&] { ins->unset_user_latency (); }, 300, 300 },
	};
	for (auto const& c : cases) {
		c.change ();
		/* (the session's butler computes it, within a few of its rounds) */
		const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
		while ((t2->latency_compensation () != c.t2_waits || _session->worst_route_latency () != c.worst) && std::chrono::steady_clock::now () < until) {
			std::this_thread::sleep_for (std::chrono::milliseconds (5));
		}
		EXPECT_EQ (t2->latency_compensation (), c.t2_waits) << c.what;
		EXPECT_EQ (t1->latency_compensation (), 0) << c.what;
		EXPECT_EQ (_session->worst_route_latency (), c.worst) << c.what;
	}
}
