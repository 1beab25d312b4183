/* A route at rest: while the transport stands and its input is silent, a
 * route stops running its chain once its processors' tails and meters have
 * come to rest, and runs it again in the first cycle that brings sound.
 * Real signals through the engine on the dummy backend, one cycle at a time. */

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>

#include "plugin_fixture.h"

#include "velmor/mixer/meter.h"
#include "velmor/mixer/send.h"

using namespace VELMOR;

class RouteRestTest : public PluginEngineTest
{
protected:
	void SetUp () override
	{
		PluginEngineTest::SetUp ();
		/* the track's own output on playback 3 as well */
		_track->output ()->audio (0)->connect ("system:playback_3");
		/* what the track and the master give of the fixture's sine, never having rested */
		_steady_master = settled_peak (0);
		_steady = _dummy->playback_peak (2, true);
		_steady = settled_peak (2);
		_dummy->set_generator (0, DummyBackend::Silence);
		_dummy->set_manual_cycles (true);
	}

	void TearDown () override
	{
		_dummy->set_manual_cycles (false);
		PluginEngineTest::TearDown ();
	}

	/* cycles of the engine's period for `seconds` of audio */
	uint64_t cycles_for (double seconds) const { return (uint64_t) (seconds * _engine->sample_rate () / _engine->samples_per_cycle ()) + 1; }

	/* runs cycles until `r` rests, at most `seconds` of audio; the cycles run */
	uint64_t run_until_resting (std::shared_ptr<Route> const& r, double seconds)
	{
		const uint64_t most = cycles_for (seconds);
		uint64_t n = 0;
		while (n < most && !r->resting ()) {
			EXPECT_TRUE (_dummy->run_cycle ());
			++n;
		}
		return n;
	}

	/* one cycle; the peak of a playback channel in it (0: the master's left, 2: the track) */
	float cycle_peak (uint32_t ch = 2)
	{
		_dummy->playback_peak (ch, true);
		EXPECT_TRUE (_dummy->run_cycle ());
		return _dummy->playback_peak (ch, true);
	}

	float meter_db () { return _track->peak_meter ()->meter_level (0, MeterPeak); }

	float _steady = 0;
	float _steady_master = 0;
};

/* A track whose input is silent rests, and so does the master it feeds; a
 * sine on its input leaves the track in the very cycle it arrives, and the
 * master within its limiter's look-ahead, each at the level it gives when it
 * never rested. */
TEST_F (RouteRestTest, SilentStripRestsAndPassesLiveInputAtOnce)
{
	std::shared_ptr<Route> master = _session->master_out ();
	ASSERT_TRUE (_track->channel_strip () && !_track->channel_strip ()->empty ());
	ASSERT_GT (_steady, 0.1f);
	ASSERT_GT (_steady_master, 0.1f);
	/* the console's dynamics settle within 9 s of silence */
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	EXPECT_LT (run_until_resting (master, 5), cycles_for (5));
	EXPECT_TRUE (_track->resting ());
	EXPECT_TRUE (master->resting ());
	/* resting, the outputs carry silence */
	_dummy->playback_peak (0, true);
	EXPECT_EQ (cycle_peak (2), 0.f);
	EXPECT_EQ (_dummy->playback_peak (0, true), 0.f);

	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	const float first = cycle_peak (2);
	EXPECT_FALSE (_track->resting ());
	EXPECT_FALSE (master->resting ());
	EXPECT_NEAR (first, _steady, 0.05f * _steady);
	/* the cycles the limiter's look-ahead holds the first of it back, the master's
	 * own latency; then the master gives it whole */
	for (samplecnt_t held = master->signal_latency () / _engine->samples_per_cycle (); held > 0; --held) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	EXPECT_NEAR (cycle_peak (0), _steady_master, 0.05f * _steady_master);
}

/* Once the input falls silent the track's meter falls as it always does, and
 * the track rests only after its reading is down at the floor; a reset asked
 * for while it rests is made at once. */
TEST_F (RouteRestTest, MeterFallsToItsFloorBeforeTheStripRests)
{
	std::shared_ptr<PeakMeter> meter = _track->peak_meter ();
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
	for (uint64_t i = cycles_for (0.5); i > 0; --i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	const float loud = meter_db ();
	EXPECT_GT (loud, -12.f);
	_dummy->set_generator (0, DummyBackend::Silence);
	float last = loud;
	bool fell = true;
	uint64_t n = 0;
	for (; n < cycles_for (60) && !_track->resting (); ++n) {
		ASSERT_TRUE (_dummy->run_cycle ());
		const float db = meter_db ();
		fell = fell && db <= last;
		last = db;
		if (_track->resting ()) {
			break;
		}
	}
	ASSERT_TRUE (_track->resting ());
	EXPECT_TRUE (fell);
	EXPECT_LE (last, -120.f);
	/* (at the falloff the strip shows: a reading 12 dB down takes a while) */
	EXPECT_GT (n, cycles_for (1));

	EXPECT_GT (meter->max_peak_signal (0), 0.4f);
	meter->reset_max ();
	ASSERT_TRUE (_dummy->run_cycle ());
	/* (what the chain ran on then: the console's noise floor) */
	EXPECT_LT (meter->max_peak_signal (0), 1e-6f);
	EXPECT_FALSE (meter->max_reset_pending ());
}

/* A plug-in that does not tell how long it rings keeps its route running while
 * the transport stands: a delay's repeats after a stretch of silence and a
 * reverb's tail come out in full. */
TEST_F (RouteRestTest, DelayRepeatsAndReverbTailsComeOutWhileStopped)
{
	struct Case {
		const char* uri;
		std::string what;
	};
	for (Case const& c : { Case { "urn:praxel:lv2/lv2/osk_delay/stereo", "delay" }, Case { "urn:praxel:lv2/lv2/quellorn_plus/stereo", "reverb" } }) {
		SCOPED_TRACE (c.what);
		_dummy->set_manual_cycles (false);
		std::shared_ptr<PluginInsert> pi = add_insert (_track, LV2, c.uri);
		ASSERT_TRUE (pi);
		_dummy->set_manual_cycles (true);
		/* long enough for the strip alone to rest */
		run_until_resting (_track, 12);
		EXPECT_FALSE (_track->resting ());
		/* a tenth of a second of sine, then silence */
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		for (uint64_t i = cycles_for (0.1); i > 0; --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		_dummy->set_generator (0, DummyBackend::Silence);
		std::vector<float> peaks;
		bool rested = false;
		for (uint64_t i = cycles_for (12); i > 0; --i) {
			peaks.push_back (cycle_peak (2));
			rested = rested || _track->resting ();
		}
		EXPECT_FALSE (rested);
		if (c.what == "delay") {
			/* a repeat: sound after a stretch of 20 cycles below the strip's noise
			 * floor and more */
			size_t quiet = 0;
			bool repeat = false;
			for (float p : peaks) {
				repeat = repeat || (p > 1e-3f && quiet >= 20);
				quiet = p < 1e-6f ? quiet + 1 : 0;
			}
			EXPECT_TRUE (repeat);
		} else {
			/* the tail a second after the input stopped */
			EXPECT_GT (peaks[cycles_for (1)], 1e-4f);
		}
		ASSERT_EQ (_track->remove_processor (pi), 0);
	}
}

/* With "plugins-stop-with-transport" a stop silences the plug-ins: a reverb's
 * tail is cut off there; without it the tail rings on after the stop. The
 * butler is held in each announcement of the transport's state, as a loaded
 * machine may leave it: in the roll's until the stop has come, and in the
 * stop's while the output is measured, so that the stop's work must be done
 * before its announcement begins. */
TEST_F (RouteRestTest, AStopSilencesThePluginsOnlyWhenAsked)
{
	for (bool silence : { false, true }) {
		SCOPED_TRACE (silence ? "silenced at the stop" : "left ringing");
		Config->set_plugins_stop_with_transport (silence);
		_dummy->set_manual_cycles (false);
		std::shared_ptr<PluginInsert> pi = add_insert (_track, LV2, "urn:praxel:lv2/lv2/quellorn_plus/stereo");
		ASSERT_TRUE (pi);
		_dummy->set_manual_cycles (true);
		/* the announcements begun, and how many of them may end (held by value:
		 * the butler may still be in one when a failed assertion leaves) */
		auto heard = std::make_shared<std::atomic<int>> (0);
		auto ended = std::make_shared<std::atomic<int>> (0);
		ZELT::ScopedConnection c;
		/* (all let go before the connection is dropped) */
		struct Release {
			std::shared_ptr<std::atomic<int>> n;
			~Release () { *n = std::numeric_limits<int>::max (); }
		} const release { ended };
		_session->TransportStateChange.connect_same_thread (c, [heard, ended] () {
			const int n = heard->fetch_add (1);
			VelmorTest::wait_for ([ended, n] () { return ended->load () > n; }, 10000);
		});
		/* a tenth of a second of sine (heard while the transport stands), then
		 * silence, a short roll and a stop */
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.5f);
		for (uint64_t i = cycles_for (0.1); i > 0; --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		_dummy->set_generator (0, DummyBackend::Silence);
		_session->request_roll ();
		for (uint64_t i = cycles_for (2); i > 0 && !_session->transport_rolling (); --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		ASSERT_TRUE (_session->transport_rolling ());
		for (uint64_t i = cycles_for (0.05); i > 0; --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		/* the roll's announcement under way, and held there: one begun from now
		 * on is a later round's, which takes the stop */
		ASSERT_TRUE (VelmorTest::wait_for ([heard] () { return heard->load () > 0; }, 10000));
		const int before = heard->load ();
		_session->request_stop ();
		for (uint64_t i = cycles_for (2); i > 0 && _session->transport_rolling (); --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		ASSERT_FALSE (_session->transport_rolling ());
		*ended = before;
		/* the stop's announcement begun, its work done before it */
		ASSERT_TRUE (VelmorTest::wait_for ([heard, before] () { return heard->load () > before; }, 10000));
		float loudest = 0.f;
		for (uint64_t i = cycles_for (0.3); i > 0; --i) {
			loudest = std::max (loudest, cycle_peak (2));
		}
		*ended = std::numeric_limits<int>::max ();
		if (silence) {
			EXPECT_LT (loudest, 1e-5f);
		} else {
			EXPECT_GT (loudest, 1e-4f);
		}
		ASSERT_EQ (_track->remove_processor (pi), 0);
	}
	Config->set_plugins_stop_with_transport (false);
}

/* A track that sends to a console mix bus rests with its sends, and the mix
 * bus rests too; a tone on the track's input reaches the mix bus's outputs in
 * the cycle it arrives, through the send. */
TEST_F (RouteRestTest, SendsRestWithTheirTrackAndTheMixBusHearsItAtOnce)
{
	_dummy->set_manual_cycles (false);
	RouteList busses = _session->add_praxel_busses ();
	ASSERT_FALSE (busses.empty ());
	std::shared_ptr<Route> bus = busses.front ();
	ASSERT_EQ (bus->praxel_bus_number (), 1u);
	bus->output ()->disconnect (nullptr);
	bus->output ()->audio (0)->connect ("system:playback_4");
	run_cycles (16);
	ASSERT_TRUE (_track->send_enable_control (0));
	set (_track->send_enable_control (0), 1);
	set (_track->send_level_control (0), 1);
	run_cycles (64);
	_dummy->set_manual_cycles (true);

	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	EXPECT_LT (run_until_resting (bus, 15), cycles_for (15));
	EXPECT_TRUE (_track->resting ());
	EXPECT_TRUE (bus->resting ());
	EXPECT_EQ (cycle_peak (3), 0.f);

	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	const float woken = cycle_peak (3);
	EXPECT_GT (woken, 0.02f);
	EXPECT_FALSE (bus->resting ());

	/* the send's level turned down while both rest: the bus hears the new
	 * level from the first cycle of sound */
	_dummy->set_generator (0, DummyBackend::Silence);
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	EXPECT_LT (run_until_resting (bus, 15), cycles_for (15));
	set (_track->send_level_control (0), 0.1);
	for (int i = 0; i < 4; ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	EXPECT_TRUE (_track->resting ());
	/* (the bus hears the strip's noise floor of the track's one run: it rests again after it) */
	EXPECT_LT (run_until_resting (bus, 15), cycles_for (15));
	EXPECT_TRUE (_track->resting ());
	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	EXPECT_NEAR (cycle_peak (3), 0.1f * woken, 0.02f * woken);
}

/* A resting bus whose input is connected, while the transport stands, to a
 * capture channel that has had sound for a while hears it in the first
 * cycle after; before, that channel's sound leaves it at rest. */
TEST_F (RouteRestTest, ARestingBusConnectedToASoundingInputHearsItAtOnce)
{
	_dummy->set_manual_cycles (false);
	std::shared_ptr<Route> bus = input_bus ("Bus");
	bus->input ()->disconnect (nullptr);
	bus->output ()->disconnect (nullptr);
	bus->output ()->audio (0)->connect ("system:playback_4");
	run_cycles (16);
	_dummy->set_manual_cycles (true);
	ASSERT_GE (_dummy->input_channels (), 2u);
	EXPECT_LT (run_until_resting (bus, 15), cycles_for (15));
	ASSERT_TRUE (bus->resting ());

	_dummy->set_generator (1, DummyBackend::SineWave, 1000.f, 0.25f);
	for (int i = 0; i < 8; ++i) {
		EXPECT_EQ (cycle_peak (3), 0.f);
	}
	EXPECT_TRUE (bus->resting ());
	bus->input ()->audio (0)->connect ("system:capture_2");
	EXPECT_GT (cycle_peak (3), 0.02f);
	EXPECT_FALSE (bus->resting ());
}

/* A send the route was told to watch, freed, and another made in its place
 * (at its address, as an allocator may hand it out again): a change of the
 * new send's level unsettles the resting route as the first one's did. */
TEST_F (RouteRestTest, ASendMadeWhereAFreedOneWasIsWatched)
{
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	ASSERT_TRUE (_dummy->run_cycle ());
	ASSERT_FALSE (_track->rest_unsettled ());
	/* (both sends in one place of the test's own, so that the second is where
	 * the first was whatever the allocator would have done) */
	const std::align_val_t al { alignof (Send) };
	void* const place = ::operator new (sizeof (Send), al);
	std::shared_ptr<Processor> first (new (place) Send (*_session, _track->pannable (), _track->mute_master ()), [] (Processor* p) { p->~Processor (); });
	_track->watch_rest ({ first });
	first.reset ();
	std::shared_ptr<Processor> again (new (place) Send (*_session, _track->pannable (), _track->mute_master ()), [place, al] (Processor* p) {
		p->~Processor ();
		::operator delete (place, al);
	});
	ASSERT_EQ (dynamic_cast<void*> (again.get ()), place);
	_track->watch_rest ({ again });
	ASSERT_FALSE (_track->rest_unsettled ());
	set (std::dynamic_pointer_cast<Send> (again)->gain_control (), 0.5);
	EXPECT_TRUE (_track->rest_unsettled ());
}

/* What a chain's plug-in had to tell from its last runs before the route
 * rested (here the analysis of its signal it was asked for) is told though
 * the route rests by then, and only once. */
TEST_F (RouteRestTest, WhatTheChainToldBeforeItRestedIsToldAtRest)
{
	std::shared_ptr<PluginInsert> pi;
	for (uint32_t n = 0; !pi && _track->nth_processor (n); ++n) {
		pi = std::dynamic_pointer_cast<PluginInsert> (_track->nth_processor (n));
	}
	ASSERT_TRUE (pi) << "the track has its strip's inserts";
	std::atomic<int> told { 0 };
	ZELT::ScopedConnection c;
	pi->AnalysisDataGathered.connect_same_thread (c, [&told] (std::shared_ptr<BufferSet>, std::shared_ptr<BufferSet>) { ++told; });
	_track->deliver_processor_notices ();

	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	pi->collect_signal_for_analysis (_engine->samples_per_cycle ());
	for (int i = 0; i < 4; ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	_dummy->set_generator (0, DummyBackend::Silence);
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	ASSERT_TRUE (_track->resting ());

	/* (the session's own rounds tell it too, beside the test's) */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { _track->deliver_processor_notices (); return told.load () > 0; }, 5000));
	for (int i = 0; i < 8; ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
		_track->deliver_processor_notices ();
	}
	EXPECT_TRUE (_track->resting ());
	EXPECT_EQ (told.load (), 1);
}

/* A short burst of sound at the start or at the end of a cycle, the track's
 * input silent before and after: the track that rests hears it whole, in
 * that cycle, as a track kept awake (by an export's tap) hears it after the
 * same silence. */
TEST_F (RouteRestTest, AWakingTrackHearsTheFirstSampleOfItsInput)
{
	const pframes_t cycle = _engine->samples_per_cycle ();
	const pframes_t burst = 16;
	/* (outlives the feed: the fixture's last cycles run it too) */
	static std::atomic<bool> armed { false };
	for (pframes_t at : { (pframes_t) 0, cycle - burst }) {
		SCOPED_TRACE (at);
		_dummy->set_capture_feed (0, [at, burst] (Sample* d, pframes_t n, samplepos_t) {
			const bool on = armed.exchange (false);
			for (pframes_t i = 0; i < n; ++i) {
				d[i] = on && i >= at && i < at + burst ? 0.5f * (float) sin (0.4 * i) : 0.f;
			}
		});
		/* what the strip gives of it after 15 s of silence, awake throughout */
		_track->add_export_tap ();
		for (uint64_t i = cycles_for (15); i > 0; --i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		ASSERT_FALSE (_track->resting ());
		/* (the cycle it comes in and the next, which a latency may reach) */
		armed = true;
		const float awake[2] = { cycle_peak (2), cycle_peak (2) };
		_track->remove_export_tap ();
		ASSERT_GT (std::max (awake[0], awake[1]), 0.05f);

		EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
		ASSERT_TRUE (_track->resting ());
		armed = true;
		const float woken = cycle_peak (2);
		EXPECT_FALSE (_track->resting ());
		EXPECT_NEAR (woken, awake[0], 0.02f * std::max (awake[0], awake[1]));
		EXPECT_NEAR (cycle_peak (2), awake[1], 0.02f * std::max (awake[0], awake[1]));
		_dummy->set_capture_feed (0, DummyBackend::CaptureFeed ());
	}
}

/* The master summing the outputs of resting tracks and of one that wakes
 * hears the live one at its full level, and silence again once it rests. */
TEST_F (RouteRestTest, MasterHearsTheOneLiveTrackAmongRestingOnes)
{
	std::shared_ptr<Route> master = _session->master_out ();
	_dummy->set_manual_cycles (false);
	AudioTrackList others = _session->new_audio_track (1, 2, nullptr, 3, "Other", PresentationInfo::max_order);
	ASSERT_EQ (others.size (), 3u);
	run_cycles (16);
	_dummy->set_manual_cycles (true);
	for (auto const& t : others) {
		ASSERT_TRUE (t->output ()->connected_to (master->input ()));
		EXPECT_LT (run_until_resting (t, 15), cycles_for (15));
	}
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	EXPECT_LT (run_until_resting (master, 15), cycles_for (15));
	ASSERT_TRUE (master->resting ());
	EXPECT_EQ (cycle_peak (0), 0.f);

	_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
	ASSERT_TRUE (_dummy->run_cycle ());
	for (auto const& t : others) {
		EXPECT_TRUE (t->resting ());
	}
	EXPECT_FALSE (_track->resting ());
	for (samplecnt_t held = master->signal_latency () / _engine->samples_per_cycle (); held > 0; --held) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	for (int i = 0; i < 4; ++i) {
		EXPECT_NEAR (cycle_peak (0), _steady_master, 0.05f * _steady_master);
	}

	_dummy->set_generator (0, DummyBackend::Silence);
	EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
	EXPECT_LT (run_until_resting (master, 15), cycles_for (15));
	EXPECT_EQ (cycle_peak (0), 0.f);
	EXPECT_EQ (cycle_peak (2), 0.f);
}

/* A change made to a resting chain is what it plays from when sound comes,
 * in the first cycle of it (the fader's and the mute's ramps ran on the
 * silence before); the chain rests again after it. */
TEST_F (RouteRestTest, AChangeToARestingChainIsAppliedBeforeSoundComes)
{
	struct Case {
		const char* what;
		std::function<void ()> change, back;
		float gain;
	};
	const Case cases[] = {
		{ "fader at -20 dB", [this] () { set (_track->gain_control (), 0.1); }, [this] () { set (_track->gain_control (), 1.0); }, 0.1f },
		{ "mute", [this] () { set (_track->mute_control (), 1.0); }, [this] () { set (_track->mute_control (), 0.0); }, 0.f },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		EXPECT_LT (run_until_resting (_track, 15), cycles_for (15));
		ASSERT_TRUE (_track->resting ());
		c.change ();
		for (int i = 0; i < 4; ++i) {
			ASSERT_TRUE (_dummy->run_cycle ());
		}
		EXPECT_TRUE (_track->resting ()) << "rests again";
		_dummy->set_generator (0, DummyBackend::SineWave, 1000.f, 0.25f);
		EXPECT_NEAR (cycle_peak (2), c.gain * _steady, 0.05f * _steady);
		_dummy->set_generator (0, DummyBackend::Silence);
		c.back ();
	}
}
