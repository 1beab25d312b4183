#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;

/* A session with the console's twelve mix busses and a channel (a bus that hears a
 * sine on capture 1) that goes to the master, and from it to playback 1 and 2. */
class ConsoleBusTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
		new_session ("busses");
		_busses = _session->add_praxel_busses ();
		ASSERT_NO_FATAL_FAILURE (VelmorTest::new_bus_on_capture_1 (*_session, "Chan", _chan));
		_dry = settled_peak (0);
		ASSERT_GT (_dry, 0.1f);
	}

	void TearDown () override
	{
		_chan.reset ();
		_busses.clear ();
		EngineTest::TearDown ();
	}

	static void set (std::shared_ptr<AutomationControl> const& c, double v)
	{
		ASSERT_TRUE (c);
		c->set_value (v, ZELT::Controllable::NoGroup);
	}
	static double value (std::shared_ptr<AutomationControl> const& c) { return c ? c->get_value () : -1.0; }

	RouteList _busses;
	std::shared_ptr<Route> _chan;
	float _dry = 0;
};

/* Which routes have which bus sends: channels feed busses 1 to 12, busses 1 to 8
 * feed 9 to 12, the others none; every send's controls are there together. */
TEST_F (ConsoleBusTest, EachKindOfRouteHasTheSendsOfItsKind)
{
	ASSERT_EQ (_busses.size (), 12u);
	for (uint32_t n = 0; n < 12; ++n) {
		std::shared_ptr<Route> b = _session->get_praxel (n);
		ASSERT_TRUE (b) << n;
		EXPECT_EQ (b->praxel_bus_number (), n + 1);
		EXPECT_EQ (b->name (), "Praxel " + std::to_string (n + 1));
		EXPECT_TRUE (b->master_send_enable_control ());
	}
	EXPECT_FALSE (_session->get_praxel (12));
	/* making them again makes none */
	EXPECT_TRUE (_session->add_praxel_busses ().empty ());

	struct Case {
		std::shared_ptr<Route> route;
		uint32_t sends;      /* how many bus sends */
		uint32_t first_bus;  /* the bus send 0 feeds */
		bool master_assign;
	};
	const Case cases[] = {
		{ _chan, 12, 1, true },
		{ _session->get_praxel (2), 4, 9, true },
		{ _session->get_praxel (7), 4, 9, true },
		{ _session->get_praxel (8), 0, 0, true },
		{ _session->master_out (), 0, 0, false },
	};
	for (auto const& c : cases) {
		SCOPED_TRACE (c.route->name ());
		EXPECT_EQ (bool (c.route->master_send_enable_control ()), c.master_assign);
		for (uint32_t i = 0; i < 13; ++i) {
			const bool has = i < c.sends;
			EXPECT_EQ (bool (c.route->send_level_control (i, 0)), has) << i;
			EXPECT_EQ (bool (c.route->send_enable_control (i)), has) << i;
			EXPECT_EQ (bool (c.route->send_pan_enable_control (i)), has) << i;
			EXPECT_EQ (bool (c.route->send_pan_control (i)), has) << i;
			EXPECT_EQ (bool (c.route->send_point_controllable (i)), has) << i;
			if (has) {
				std::shared_ptr<BusSend> s = c.route->bus_send (i);
				ASSERT_TRUE (s);
				EXPECT_EQ (s->bus_number (), c.first_bus + i);
				EXPECT_EQ (s->target_route (), _session->get_praxel (c.first_bus + i - 1));
				/* a fresh send is off */
				EXPECT_EQ (value (c.route->send_enable_control (i)), 0.0);
			}
		}
	}
	/* a channel made after the busses has its sends too */
	RouteList later = _session->new_audio_route (1, 2, nullptr, 1, "Later", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (later.size (), 1u);
	EXPECT_TRUE (later.front ()->send_enable_control (11));
	EXPECT_FALSE (later.front ()->send_enable_control (12));
}

/* What the channel is heard through: taken off the master it is silent; a send to a
 * mix bus brings it back at the send's level; the pick-up point decides whether the
 * fader acts on the send. */
TEST_F (ConsoleBusTest, SendsCarryTheSignalAsTheirControlsSay)
{
	set (_chan->master_send_enable_control (), 0);
	EXPECT_LT (settled_peak (0), 1e-6f);

	/* to mix bus 2 (which is on the master) */
	set (_chan->send_enable_control (1), 1);
	EXPECT_NEAR (settled_peak (0), _dry, 0.01f);
	set (_chan->send_level_control (1, 0), 0.5);
	EXPECT_NEAR (settled_peak (0), _dry * 0.5f, 0.01f);
	set (_chan->send_level_control (1, 0), 1.0);

	/* after the fader (the default): the fader reaches the send */
	set (_chan->gain_control (), 0);
	EXPECT_LT (settled_peak (0), 1e-6f);
	/* before it: the fader does not */
	set (_chan->send_point_controllable (1), 1);
	EXPECT_NEAR (settled_peak (0), _dry, 0.01f);
	set (_chan->gain_control (), 1);

	/* panned with its own position: hard left leaves playback 2 silent */
	set (_chan->send_pan_enable_control (1), 1);
	set (_chan->send_pan_control (1), 0);
	run_cycles (8);
	EXPECT_GT (settled_peak (0), 0.1f);
	EXPECT_LT (settled_peak (1), 1e-4f);
	/* back on the route's pan (centred): both sides */
	set (_chan->send_pan_enable_control (1), 0);
	EXPECT_GT (settled_peak (1), 0.1f);

	/* the bus itself taken off the master: silence again */
	set (_session->get_praxel (1)->master_send_enable_control (), 0);
	EXPECT_LT (settled_peak (0), 1e-6f);
}

/* The assignment calls of the strip's bus toggles. */
TEST_F (ConsoleBusTest, ExclusiveAndSessionWideAssignment)
{
	RouteList rl = _session->new_audio_route (1, 2, nullptr, 1, "Other", PresentationInfo::AudioBus, PresentationInfo::max_order);
	std::shared_ptr<Route> other = rl.front ();
	set (_chan->send_enable_control (0), 1);
	set (_chan->send_enable_control (5), 1);

	/* exclusively to bus 4: on there, off everywhere else, master included */
	_chan->set_bus_exclusively (4, ZELT::Controllable::NoGroup);
	for (uint32_t bus = 0; bus <= 12; ++bus) {
		EXPECT_EQ (value (_chan->bus_assign_control (bus)), bus == 4 ? 1.0 : 0.0) << bus;
	}
	/* exclusively to the master */
	_chan->set_bus_exclusively (0, ZELT::Controllable::NoGroup);
	for (uint32_t bus = 0; bus <= 12; ++bus) {
		EXPECT_EQ (value (_chan->bus_assign_control (bus)), bus == 0 ? 1.0 : 0.0) << bus;
	}
	/* a bus the route cannot feed changes nothing */
	_chan->set_bus_exclusively (13, ZELT::Controllable::NoGroup);
	EXPECT_EQ (value (_chan->master_send_enable_control ()), 1.0);

	/* every channel to bus 7, then every channel off the master; the mix busses keep
	 * their own assignments */
	_session->set_all_chan_bussing (7, 1);
	_session->set_all_chan_bussing (0, 0);
	for (auto const& r : { _chan, other }) {
		EXPECT_EQ (value (r->bus_assign_control (7)), 1.0) << r->name ();
		EXPECT_EQ (value (r->master_send_enable_control ()), 0.0) << r->name ();
	}
	EXPECT_EQ (value (_session->get_praxel (6)->master_send_enable_control ()), 1.0);
	/* heard through bus 7 only */
	other->input ()->disconnect (nullptr);
	EXPECT_NEAR (settled_peak (0), _dry, 0.01f);
}

/* The sends' settings and the assignments survive saving and loading the session. */
TEST_F (ConsoleBusTest, SendsAndAssignmentsSurviveSaveAndReload)
{
	set (_chan->send_enable_control (2), 1);
	set (_chan->send_level_control (2, 0), 0.25);
	set (_chan->send_point_controllable (2), 1);
	set (_chan->send_pan_enable_control (2), 1);
	set (_chan->send_pan_control (2), 0.2);
	set (_chan->master_send_enable_control (), 0);
	set (_session->get_praxel (0)->send_enable_control (3), 1);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_chan.reset ();
	_busses.clear ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "busses"));
	std::shared_ptr<Route> c = _session->route_by_name ("Chan");
	ASSERT_TRUE (c);
	for (uint32_t n = 0; n < 12; ++n) {
		ASSERT_TRUE (_session->get_praxel (n)) << n;
	}
	EXPECT_EQ (value (c->send_enable_control (2)), 1.0);
	EXPECT_NEAR (value (c->send_level_control (2, 0)), 0.25, 1e-6);
	EXPECT_EQ (value (c->send_point_controllable (2)), 1.0);
	EXPECT_EQ (value (c->send_pan_enable_control (2)), 1.0);
	EXPECT_NEAR (value (c->send_pan_control (2)), 0.2, 1e-6);
	EXPECT_EQ (value (c->send_enable_control (1)), 0.0);
	EXPECT_EQ (value (c->master_send_enable_control ()), 0.0);
	EXPECT_EQ (value (_session->get_praxel (0)->send_enable_control (3)), 1.0);
	/* one send per bus, aimed at its bus */
	EXPECT_EQ (c->bus_send (2)->target_route (), _session->get_praxel (2));
	size_t sends = 0;
	for (auto const& p : c->processors ()) {
		if (std::dynamic_pointer_cast<BusSend> (p)) ++sends;
	}
	EXPECT_EQ (sends, 12u);
	/* and it is heard through bus 3 at a quarter, hard left-ish */
	EXPECT_NEAR (settled_peak (0), _dry * 0.25f * 1.0f, _dry * 0.25f * 0.35f);
	EXPECT_LT (settled_peak (1), settled_peak (0));
}

/* A send that follows its route's pan keeps its own position all the same:
 * set, saved and opened again (twice, the send not panning on its own in
 * between), it is the same control with the same value once the send pans
 * with it, and it is heard there. */
TEST_F (ConsoleBusTest, ASendsOwnPanKeptWhileItFollowsTheRouteIsHeardOnceItPansOnItsOwn)
{
	set (_chan->send_enable_control (4), 1);
	set (_chan->master_send_enable_control (), 0);
	set (_chan->send_pan_control (4), 0.1);
	ASSERT_EQ (value (_chan->send_pan_enable_control (4)), 0.0);
	const ZELT::ID id = _chan->send_pan_control (4)->id ();
	/* followed the route's (centred) pan meanwhile: both sides alike */
	EXPECT_NEAR (settled_peak (1), settled_peak (0), 0.02f);

	const std::string path = _session->path ();
	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass);
		ASSERT_EQ (_session->save_state (), 0);
		_chan.reset ();
		_busses.clear ();
		_session.reset ();
		_session.reset (new Session (*_engine, path, "busses"));
		_chan = _session->route_by_name ("Chan");
		ASSERT_TRUE (_chan);
		ASSERT_TRUE (_chan->bus_send (4));
		/* (following the route, it has not made its own pannable) */
		EXPECT_FALSE (_chan->bus_send (4)->panner_shell ()->made_unlinked_pannable ());
	}
	set (_chan->send_pan_enable_control (4), 1);
	ASSERT_TRUE (_chan->send_pan_control (4));
	EXPECT_EQ (_chan->send_pan_control (4)->id (), id);
	EXPECT_NEAR (value (_chan->send_pan_control (4)), 0.1, 1e-6);
	EXPECT_LT (settled_peak (1), 0.5f * settled_peak (0)) << "panned to the left";
}
