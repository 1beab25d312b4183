/* The ports' resampler follows "port-resampler-quality": its latency, the
 * signal of a change, a floor while the backend runs at another rate than the
 * session, and no vari-speed while it is off. */

#include "velmor/backend/port.h"

#include "../fixture.h"

using namespace VELMOR;

namespace {

class ResamplerQuality : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		Port::ResamplerQualityChanged.connect_same_thread (_changed_connection, [this] () { ++_changed; });
	}

	void TearDown () override
	{
		_changed_connection.disconnect ();
		EngineTest::TearDown ();
	}

	ZELT::ScopedConnection _changed_connection;
	int _changed = 0;
};

} // namespace

TEST_F (ResamplerQuality, TheOptionSetsQualityAndLatencyAndEachChangeIsAnnouncedOnce)
{
	/* as the engine started: the default */
	EXPECT_EQ (Port::resampler_quality (), 17u);
	EXPECT_EQ (Port::resampler_latency (), 16u);
	struct Case {
		unsigned option;
		uint32_t quality;
		uint32_t latency;
		int signals; /* announced since the case before */
	};
	const Case cases[] = {
		{ 33, 33, 32, 1 }, { 93, 93, 92, 1 }, { 5, 8, 7, 1 }, { 1, 8, 7, 0 },
		{ 0, 0, 0, 1 },    { 65, 65, 64, 1 }, { 17, 17, 16, 1 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.option);
		_changed = 0;
		Config->set_port_resampler_quality (c.option);
		EXPECT_EQ (Port::resampler_quality (), c.quality);
		EXPECT_EQ (Port::resampler_latency (), c.latency);
		EXPECT_EQ (Port::_resampler_latency != 0, c.latency != 0);
		EXPECT_EQ (_changed, c.signals);
	}
	/* a restart takes the option as it stands */
	Config->set_port_resampler_quality (49);
	_engine->stop ();
	_changed = 0;
	ASSERT_EQ (_engine->start (), 0);
	EXPECT_EQ (Port::resampler_quality (), 49u);
	EXPECT_EQ (_changed, 0);
	Config->set_port_resampler_quality (17);
}

/* A backend that changes its rate under a running session (as a sound
 * server may): the resampler is at least "Very High" until the session runs
 * at the backend's rate again, whatever the option says. */
TEST_F (ResamplerQuality, ABackendAtAnotherRateThanTheSessionRaisesTheQualityTo65)
{
	new_session ();
	ASSERT_EQ (_session->nominal_sample_rate (), _engine->sample_rate ());
	struct Case {
		unsigned option;
		uint32_t raised;
		int signals; /* announced as the rate changed */
	};
	const Case cases[] = { { 17, 65, 1 }, { 0, 65, 1 }, { 93, 93, 0 } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.option);
		Config->set_port_resampler_quality (c.option);
		ASSERT_EQ (_engine->stop (), 0);
		ASSERT_EQ (_dummy->set_sample_rate (44100), 0);
		_changed = 0;
		_engine->sample_rate_change (44100);
		EXPECT_EQ (Port::resampler_quality (), c.raised);
		EXPECT_EQ (Port::resampler_latency (), c.raised - 1);
		EXPECT_EQ (_changed, c.signals);
		/* a change of the option keeps the floor */
		Config->set_port_resampler_quality (9);
		EXPECT_EQ (Port::resampler_quality (), 65u);
		Config->set_port_resampler_quality (c.option);
		/* started again the session takes the backend's rate: the option as it is */
		ASSERT_EQ (_engine->start (), 0);
		EXPECT_EQ (_session->nominal_sample_rate (), 44100);
		EXPECT_EQ (Port::resampler_quality (), c.option);
		/* and back to the session's own rate for the next case */
		ASSERT_EQ (_engine->stop (), 0);
		ASSERT_EQ (_dummy->set_sample_rate (48000), 0);
		ASSERT_EQ (_engine->start (), 0);
	}
	Config->set_port_resampler_quality (17);
}

/* Without the resampler there is no vari-speed: the default play speed stays
 * the normal one, and goes back to it when the resampler is turned off; with
 * it the session takes another. A transport speed of its own (winding) is not
 * the resampler's to refuse. */
TEST_F (ResamplerQuality, WithTheResamplerOffTheDefaultPlaySpeedStaysNormal)
{
	new_session ();
	Config->set_port_resampler_quality (0);
	_session->request_default_play_speed (0.5);
	_session->request_default_play_speed (1.0);
	_session->request_default_play_speed (1.25);
	/* (requests are taken in order: the last is in once a later one is) */
	_session->request_transport_speed (2.0);
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return _session->transport_rolling (); }, 5000));
	EXPECT_EQ (_session->default_play_speed (), 1.0);
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return !_session->transport_rolling (); }, 5000));

	Config->set_port_resampler_quality (17);
	_session->request_default_play_speed (1.25);
	ASSERT_TRUE (VelmorTest::wait_for ([&] { return _session->default_play_speed () == 1.25; }, 5000));
	/* turned off under another speed: the normal one again */
	Config->set_port_resampler_quality (0);
	EXPECT_TRUE (VelmorTest::wait_for ([&] { return _session->default_play_speed () == 1.0; }, 5000));
	Config->set_port_resampler_quality (17);
}
