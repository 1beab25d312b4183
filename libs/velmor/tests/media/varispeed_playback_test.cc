/* Tracks play from disk at other speeds than the engine's own: the material
 * of the samples the transport passes is played in each cycle, so there is
 * no silent cycle, and what is heard is where the transport is. */

#include <cmath>
#include <functional>

#include "velmor/backend/dummy_backend.h"
#include "velmor/media/disk_io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"

#include "../media_fixture.h"

using namespace VELMOR;

namespace {

class VarispeedPlaybackTest : public MediaEngineTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ();
	}

	void TearDown () override
	{
		if (_dummy) {
			_dummy->set_manual_cycles (false);
		}
		MediaEngineTest::TearDown ();
	}
};

} // namespace

TEST_F (VarispeedPlaybackTest, EverySpeedPlaysWithoutDropouts)
{
	/* a steady level: any silent cycle lowers the RMS */
	const size_t len = 48000 * 12;
	std::shared_ptr<AudioTrack> t = track_playing ({ std::vector<float> (len, 0.25f), std::vector<float> (len, 0.25f) }, "level");
	DiskReader& dr = *t->disk_reader ();
	/* cycles run here, each once the butler has read what it plays: on a
	 * loaded machine the butler may lag behind cycles the backend's own
	 * thread runs in real time, and the silence of that is no fault of
	 * playing at another speed */
	_dummy->set_manual_cycles (true);
	auto cycle_until = [&] (std::function<bool ()> const& pred) {
		return MediaTest::wait_for ([&] { return pred () || (_dummy->run_cycle () && pred ()); }, 10000);
	};
	auto fed_cycles = [&] (int n, double speed) {
		const size_t need = (size_t) (4 * _engine->samples_per_cycle () * std::max (1.0, speed)) + 1;
		for (int k = 0; k < n; ++k) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () >= need; }, 10000)) << "cycle " << k;
			ASSERT_TRUE (_dummy->run_cycle ());
		}
	};
	/* winding (faster than half again the normal speed) is turned down by
	 * 12 dB while "quieten-at-speed" is on, and only then */
	struct Case {
		double speed;
		bool quieten;
		float level;
	};
	const Case cases[] = {
		{ 1.0, true, 0.25f }, { 1.5, true, 0.25f }, { 0.75, true, 0.25f }, { 2.0, true, 0.25f * 0.25118864f },
		{ 1.02, true, 0.25f }, { 2.0, false, 0.25f }, { 4.0, true, 0.25f * 0.25118864f },
	};
	for (Case const& cs : cases) {
		const double speed = cs.speed;
		SCOPED_TRACE (testing::Message () << speed << (cs.quieten ? " quietened" : " at its level"));
		Config->set_quieten_at_speed (cs.quieten);
		_session->request_locate (48000);
		ASSERT_TRUE (cycle_until ([&] { return _session->transport_sample () == 48000; }));
		_session->request_transport_speed (speed);
		ASSERT_TRUE (cycle_until ([&] { return _session->transport_rolling () && std::fabs (_session->actual_speed () - speed) < 1e-9; }));
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (false); }, 10000));
		ASSERT_NO_FATAL_FAILURE (fed_cycles (20, speed));
		_dummy->playback_rms (0, true);
		const uint32_t underruns = dr.underruns ();
		ASSERT_NO_FATAL_FAILURE (fed_cycles (60, speed));
		EXPECT_NEAR (_dummy->playback_rms (0, true), cs.level, 0.01f * cs.level);
		EXPECT_EQ (dr.underruns (), underruns);
		_session->request_stop ();
		ASSERT_TRUE (cycle_until ([&] { return !_session->transport_rolling (); }));
	}
	_dummy->set_manual_cycles (false);
}

TEST_F (VarispeedPlaybackTest, WhatIsHeardIsWhereTheTransportIs)
{
	/* a ramp: its value says which sample was played */
	const size_t len = 48000 * 12;
	std::vector<float> ramp (len);
	for (size_t i = 0; i < len; ++i) {
		ramp[i] = (float) i / (float) len;
	}
	track_playing ({ ramp, ramp }, "ramp");
	_session->request_transport_speed (1.5);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return _session->transport_sample () > 48000 * 2; }, 10000));
	/* the loudest sample of a cycle is its last; the transport is there (less the
	 * output latency, a cycle at most) */
	_dummy->playback_peak (0, true);
	run_cycles (1);
	const float peak = _dummy->playback_peak (0, true);
	const samplepos_t pos = _session->transport_sample ();
	const double heard = peak * (double) len;
	EXPECT_NEAR (heard, (double) pos, 2 * 1.5 * _engine->samples_per_cycle () + 1) << pos;
	EXPECT_GT (heard, 48000 * 2);
	_session->request_stop ();
}
