/* Reconfiguring a route's processors while the engine runs audio through it: no
 * processor may be reconfigured while a cycle runs it, whichever change asks for the
 * new configuration, and the route sounds again once the change is done. */

#include <atomic>
#include <functional>
#include <thread>

#include "fixture.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/bus_send.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/track.h"
#include "velmor/process/processor.h"

using namespace VELMOR;

namespace {

/* A processor in the chain that tells when its cycle and its reconfiguration met.
 * Both sides stay a little while inside, so that an unguarded change meets a cycle
 * often. */
class OverlapProbe : public Processor
{
public:
	OverlapProbe (Session& s) : Processor (s, "overlap probe") {}

	void run (BufferSet&, samplepos_t, samplepos_t, double, pframes_t, bool) override
	{
		_in_run.store (true);
		linger (_in_configure);
		_in_run.store (false);
		++_runs;
	}

	bool configure_io (ChanCount in, ChanCount out) override
	{
		_in_configure.store (true);
		linger (_in_run);
		const bool ok = Processor::configure_io (in, out);
		_in_configure.store (false);
		return ok;
	}

	bool in_run () const { return _in_run.load (); }
	uint64_t runs () const { return _runs.load (); }
	uint64_t overlaps () const { return _overlaps.load (); }

private:
	void linger (std::atomic<bool> const& other)
	{
		for (int i = 0; i < 20000; ++i) {
			if (other.load ()) {
				++_overlaps;
				return;
			}
		}
	}

	std::atomic<bool> _in_run { false };
	std::atomic<bool> _in_configure { false };
	std::atomic<uint64_t> _runs { 0 };
	std::atomic<uint64_t> _overlaps { 0 };
};

} // namespace

class RouteReconfigureTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		/* short cycles: many of them meet the changes */
		ASSERT_EQ (_dummy->set_buffer_size (64), 0);
		tone_on_capture_1_only (DummyBackend::SineWave, 0.5f);
		new_session ("reconfigure");
		_session->add_monitor_section ();
		ASSERT_TRUE (_session->monitor_out ());
		AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Sine", PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_track = tl.front ();
		_track->enable_monitor_send ();
		ASSERT_TRUE (_track->monitor_send ());
		_probe.reset (new OverlapProbe (*_session));
		ASSERT_EQ (_track->add_processor (_probe, PreFader), 0);
		_probe->activate ();
		/* the track, centred, reaches each side of the master at -3 dB */
		_sounding = 0.5f * (float) M_SQRT1_2;
		ASSERT_NEAR (settled_peak (0), _sounding, 0.01f);
	}

	/* Returns once a cycle is inside the probe, or a few cycles went by without one. */
	void meet_a_cycle ()
	{
		const uint64_t cycles = _dummy->cycle_count ();
		for (uint64_t i = 0; i < 100000000 && !_probe->in_run () && _dummy->cycle_count () < cycles + 4; ++i) {
			std::this_thread::yield ();
		}
	}

	/* For a change of the chain while it lasts: whether a cycle comes into
	 * the probe within the next two cycles. */
	bool a_cycle_comes_in ()
	{
		const uint64_t cycles = _dummy->cycle_count ();
		for (uint64_t i = 0; i < 100000000 && _dummy->cycle_count () < cycles + 2; ++i) {
			if (_probe->in_run ()) {
				return true;
			}
		}
		return false;
	}

	std::shared_ptr<AudioTrack> _track;
	std::shared_ptr<OverlapProbe> _probe;
	float _sounding = 0;
};

TEST_F (RouteReconfigureTest, NoProcessorIsReconfiguredUnderARunningCycle)
{
	struct Case {
		char const* what;
		std::function<void (Route&, uint64_t)> change;
	} cases[] = {
		{ "meter point", [] (Route& r, uint64_t i) { r.set_meter_point (i & 1 ? MeterInput : MeterOutput); } },
		{ "strict I/O", [] (Route& r, uint64_t i) { r.set_strict_io (i & 1); } },
		{ "listen position",
		  [] (Route& r, uint64_t i) {
			  Config->set_listen_position (i & 1 ? PreFaderListen : AfterFaderListen);
			  r.listen_position_changed ();
		  } },
		{ "listen send", [] (Route& r, uint64_t i) { i & 1 ? r.remove_monitor_send () : r.enable_monitor_send (); } },
		{ "channel strip", [] (Route& r, uint64_t) { r.channel_strip_changed (); } },
	};
	for (auto const& c : cases) {
		/* each change aimed at a cycle that is running the chain */
		const uint64_t overlaps = _probe->overlaps ();
		const uint64_t runs = _probe->runs ();
		for (uint64_t i = 0; i < 300; ++i) {
			meet_a_cycle ();
			c.change (*_track, i);
		}
		EXPECT_GT (_probe->runs (), runs) << c.what << ": the chain stopped running";
		EXPECT_EQ (_probe->overlaps () - overlaps, 0u) << c.what << " reconfigured a processor under a cycle";
		/* every way back ends the pause */
		c.change (*_track, 0);
		EXPECT_NEAR (settled_peak (0), _sounding, 0.01f) << c.what;
	}
}

TEST_F (RouteReconfigureTest, ASendFollowsItsTargetsInputsUnderThePause)
{
	RouteList busses = _session->new_audio_route (2, 2, nullptr, 1, "FX", PresentationInfo::AudioBus, PresentationInfo::max_order);
	ASSERT_EQ (busses.size (), 1u);
	std::shared_ptr<Route> bus = busses.front ();
	ASSERT_EQ (_track->add_aux_send (bus, std::shared_ptr<Processor> ()), 0);
	std::shared_ptr<InternalSend> send = _track->internal_send_for (bus);
	ASSERT_TRUE (send);
	/* the track reaches the master directly and through the bus */
	const float sounding = settled_peak (0);
	ASSERT_GT (sounding, _sounding * 1.5f);
	/* the send's level stage takes the bus's channels */
	ZELT::ScopedConnection watch;
	uint64_t reconfigured = 0;
	uint64_t under_a_cycle = 0;
	send->amp ()->ConfigurationChanged.connect_same_thread (watch, [this, &reconfigured, &under_a_cycle] (ChanCount, ChanCount) {
		++reconfigured;
		/* while the change lasts, no cycle may come into the chain */
		if (a_cycle_comes_in ()) {
			++under_a_cycle;
		}
	});

	const uint64_t runs = _probe->runs ();
	for (uint64_t i = 0; i < 300; ++i) {
		meet_a_cycle ();
		if (i & 1) {
			ASSERT_EQ (bus->input ()->add_port ("", nullptr, DataType::AUDIO), 0);
		} else {
			ASSERT_EQ (bus->input ()->remove_port (bus->input ()->audio (1), nullptr), 0);
		}
	}
	EXPECT_GT (_probe->runs (), runs) << "the chain stopped running";
	EXPECT_EQ (under_a_cycle, 0u) << "the send was reconfigured under a cycle";
	/* the send followed every change of the bus's channels */
	EXPECT_GE (reconfigured, 300u);
	ASSERT_EQ (bus->n_inputs ().n_audio (), 2u);
	EXPECT_EQ (send->amp ()->input_streams ().n_audio (), 2u);
	EXPECT_NEAR (settled_peak (0), sounding, 0.01f);
}

/* A mix bus that goes and comes back: the route's send to it takes the new bus
 * (and its channels) with the chain paused, and the route keeps sounding. */
TEST_F (RouteReconfigureTest, ABusSendTakesItsNewBusUnderThePause)
{
	ASSERT_FALSE (_session->add_praxel_busses ().empty ());
	std::shared_ptr<BusSend> send = _track->bus_send (0);
	ASSERT_TRUE (send);
	ASSERT_EQ (send->target_route (), _session->get_praxel (0));
	ZELT::ScopedConnection watch;
	uint64_t reconfigured = 0;
	uint64_t under_a_cycle = 0;
	/* the send's meter makes its buffers again each time the send is sized */
	send->meter ()->ConfigurationChanged.connect_same_thread (watch, [this, &reconfigured, &under_a_cycle] (ChanCount) {
		++reconfigured;
		if (a_cycle_comes_in ()) {
			++under_a_cycle;
		}
	});
	const uint64_t runs = _probe->runs ();
	for (int i = 0; i < 20; ++i) {
		std::shared_ptr<Route> bus = _session->get_praxel (0);
		ASSERT_TRUE (bus);
		_session->remove_route (bus);
		bus.reset ();
		EXPECT_FALSE (send->target_route ()) << i;
		meet_a_cycle ();
		_session->add_praxel_busses ();
		ASSERT_EQ (_track->bus_send (0), send) << "the send stays; only its target changes";
		ASSERT_TRUE (_session->get_praxel (0));
		EXPECT_EQ (send->target_route (), _session->get_praxel (0)) << i;
	}
	EXPECT_GE (reconfigured, 20u);
	EXPECT_EQ (under_a_cycle, 0u) << "the send took its new bus under a cycle";
	EXPECT_GT (_probe->runs (), runs) << "the chain stopped running";
	EXPECT_NEAR (settled_peak (0), _sounding, 0.01f);
}
