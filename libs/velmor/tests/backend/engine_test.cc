#include <algorithm>
#include <mutex>
#include <thread>
#include <atomic>
#include <chrono>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "fixture.h"
#include "velmor/backend/port.h"
#include "velmor/process/buffer.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"

using namespace VELMOR;

class EngineBasics : public EngineTest
{
};

TEST_F (EngineBasics, BackendsAndTheirChoices)
{
	std::vector<AudioBackendInfo const*> b = _engine->available_backends ();
	ASSERT_GE (b.size (), 1u);
	EXPECT_EQ (b[0]->name, "None (Dummy)");
	EXPECT_EQ (_engine->current_backend_name (), "None (Dummy)");
	EXPECT_FALSE (_engine->setup_required ());
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	EXPECT_FALSE (be->enumerate_devices ().empty ());
	auto rates = be->available_sample_rates (be->device_name ());
	EXPECT_NE (std::find (rates.begin (), rates.end (), 48000.f), rates.end ());
	EXPECT_FALSE (be->enumerate_midi_options ().empty ());
	EXPECT_EQ (_engine->sample_rate (), 48000);
	EXPECT_EQ (_engine->samples_per_cycle (), 256u);
	EXPECT_NEAR (_engine->usecs_per_cycle (), 1e6 * 256 / 48000, 0.01);
	/* the dummy cannot change its rate while it runs, its buffer size it can */
	EXPECT_NE (be->set_sample_rate (44100), 0);
	EXPECT_EQ (be->set_buffer_size (128), 0);
	EXPECT_EQ (_engine->samples_per_cycle (), 128u);
	EXPECT_EQ (AudioBackend::get_standard_device_name (DeviceNone), "None");
	std::vector<std::string> ins, outs;
	_engine->get_physical_inputs (DataType::AUDIO, ins);
	_engine->get_physical_outputs (DataType::AUDIO, outs);
	EXPECT_EQ (ins.size (), 8u);
	EXPECT_EQ (outs.size (), 8u);
	EXPECT_EQ (_engine->get_pretty_name_by_name ("system:capture_1"), "Dummy in 1");
}

/* A port that is unregistered while the engine runs may live on only in the port list a
 * cycle was using; that list, and the port with it, is freed outside the process thread. */
TEST_F (EngineBasics, PortsLeftToTheCycleAreFreedOffTheProcessThread)
{
	VelmorTest::FreeCounter c;
	const int n = 6;
	for (int i = 0; i < n; ++i) {
		std::shared_ptr<Port> p = _engine->register_output_port (DataType::MIDI, "probe-" + std::to_string (i));
		ASSERT_TRUE (p);
		auto probe = std::make_shared<VelmorTest::FreeProbe> (c, [this] () { return _dummy->in_process_thread (); });
		/* the tracer goes with the port */
		std::static_pointer_cast<MidiPort> (p)->set_trace ([probe] (uint8_t const*, size_t, pframes_t) {});
		probe.reset ();
		run_cycles (2);
		ASSERT_EQ (_engine->unregister_port (p), 0);
		p.reset ();
		run_cycles (2);
	}
	/* more changes to the port list let go of what cycles held when it changed */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () {
		auto q = _engine->register_output_port (DataType::AUDIO, "probe-more");
		_engine->unregister_port (q);
		run_cycles (1);
		return c.freed == n;
	}));
	EXPECT_EQ (c.freed_on_process.load (), 0);
}

/* A MIDI port's tracer replaced or taken away while the cycles read it: the
 * cycle may still be in the one it read, so none is freed before the port
 * goes, and then all are, none on the process thread. */
TEST_F (EngineBasics, TracersReplacedWhileCyclesRunAreFreedWithThePortOffTheProcessThread)
{
	VelmorTest::FreeCounter c;
	std::shared_ptr<Port> p = _engine->register_output_port (DataType::MIDI, "traced");
	ASSERT_TRUE (p);
	const int n = 64;
	for (int i = 0; i < n; ++i) {
		auto probe = std::make_shared<VelmorTest::FreeProbe> (c, [this] () { return _dummy->in_process_thread (); });
		std::static_pointer_cast<MidiPort> (p)->set_trace ([probe] (uint8_t const*, size_t, pframes_t) {});
		probe.reset ();
		if (i % 2) {
			std::static_pointer_cast<MidiPort> (p)->set_trace (nullptr);
		}
		if (i % 8 == 0) {
			run_cycles (1);
		}
	}
	run_cycles (2);
	EXPECT_EQ (c.freed.load (), 0) << "a tracer a cycle may be in was freed";
	ASSERT_EQ (_engine->unregister_port (p), 0);
	p.reset ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () {
		auto q = _engine->register_output_port (DataType::AUDIO, "probe-more");
		_engine->unregister_port (q);
		run_cycles (1);
		return c.freed == n;
	}));
	EXPECT_EQ (c.freed_on_process.load (), 0);
}

TEST_F (EngineBasics, StopAndStartKeepPortsAndTheirConnections)
{
	std::atomic<int> running (0), stopped (0);
	ZELT::ScopedConnectionList c;
	_engine->Running.connect_same_thread (c, [&] (uint32_t) { ++running; });
	_engine->Stopped.connect_same_thread (c, [&] () { ++stopped; });
	std::shared_ptr<Port> p = _engine->register_input_port (DataType::AUDIO, "probe");
	ASSERT_TRUE (p);
	ASSERT_EQ (p->connect ("system:capture_2"), 0);
	EXPECT_TRUE (p->connected_to ("system:capture_2"));
	/* no two ports of one name */
	EXPECT_THROW (_engine->register_input_port (DataType::AUDIO, "probe"), PortManager::PortRegistrationFailure);
	EXPECT_EQ (_engine->stop (), 0);
	EXPECT_FALSE (_engine->running ());
	EXPECT_EQ (_engine->start (), 0);
	EXPECT_TRUE (p->connected_to ("system:capture_2"));
	EXPECT_EQ (stopped, 1);
	EXPECT_EQ (running, 1);
	EXPECT_EQ (_engine->unregister_port (p), 0);
	EXPECT_FALSE (_engine->get_port_by_name ("probe"));
}

TEST_F (EngineBasics, ProcessedSamplesCountAndABackendThatDied)
{
	run_cycles (4);
	EXPECT_GE (_engine->processed_samples (), 4 * 256);
	std::atomic<int> halted (0);
	ZELT::ScopedConnection c;
	_engine->Halted.connect_same_thread (c, [&] (std::string) { ++halted; });
	_engine->died ();
	EXPECT_FALSE (_engine->running ());
	EXPECT_TRUE (_engine->has_died ());
	EXPECT_EQ (halted.load (), 1);
	_engine->died (); /* once only */
	EXPECT_EQ (halted.load (), 1);
	ASSERT_EQ (_engine->start (), 0);
	EXPECT_FALSE (_engine->has_died ());
	run_cycles (2);
	EXPECT_GT (_engine->processed_samples (), 0);
}

TEST_F (EngineBasics, DspLoadAndXrunsAreMeasured)
{
	new_session ("load");
	run_cycles (50);
	const float idle = _engine->get_dsp_load ();
	EXPECT_GE (idle, 0.f);
	EXPECT_LT (idle, 50.f);
	double mn, avg, mx;
	_engine->get_dsp_stats (mn, avg, mx);
	EXPECT_GT (avg, 0.0);
	EXPECT_LE (mn, avg);
	EXPECT_GE (mx, avg);
	/* cycles longer than their period: the load rises and xruns are counted */
	std::atomic<int> xruns (0);
	ZELT::ScopedConnection c;
	_engine->Xrun.connect_same_thread (c, [&] () { ++xruns; });
	_dummy->set_extra_cycle_time_us ((uint32_t) (_engine->usecs_per_cycle () * 1.5));
	run_cycles (10);
	_dummy->set_extra_cycle_time_us (0);
	EXPECT_GT (xruns.load (), 0);
	EXPECT_GT (_engine->xrun_count (), 0u);
	EXPECT_GT (_session->get_xrun_count (), 0u);
}

#if defined(__x86_64__) || defined(__i386__)
/* The process thread runs with the processor's denormal handling the user
 * chose, a change taken at the next cycle: a denormal product is flushed to
 * zero, or a denormal input read as zero, only as asked. */
TEST_F (EngineBasics, TheProcessThreadFollowsTheDenormalModel)
{
	new_session ("fpu");
	struct Case {
		DenormalModel model;
		bool ftz, daz;
	};
	const Case cases[] = {
		{ DenormalFTZDAZ, true, true },
		{ DenormalNone, false, false },
		{ DenormalFTZ, true, false },
		{ DenormalDAZ, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE ((int) c.model);
		Config->set_denormal_model (c.model);
		run_cycles (2);
		volatile float tiny = 1e-30f, scale = 1e-10f, denormal = 1e-39f; /* (the smallest normal float: 1.18e-38) */
		float product = -1.f, summed = -1.f;
		unsigned int csr = 0;
		ASSERT_TRUE (_session->run_in_process_thread ([&] () {
			csr = _mm_getcsr ();
			product = tiny * scale;     /* a denormal result */
			summed = denormal + 0.f;    /* a denormal operand */
		}));
		EXPECT_EQ ((csr & 0x8000u) != 0, c.ftz);
		EXPECT_EQ ((csr & 0x0040u) != 0, c.daz);
		EXPECT_EQ (product == 0.f, c.ftz) << product;
		if (c.daz || !c.ftz) {
			/* (an exact denormal result is no underflow: flush-to-zero alone may keep it) */
			EXPECT_EQ (summed == 0.f, c.daz) << summed;
		}
	}
}
#endif

TEST_F (EngineBasics, LatencyMeasurementThroughTheLoopback)
{
	_engine->stop ();
	_dummy->set_device_name ("Loopback");
	_dummy->set_systemic_input_latency (100);
	_dummy->set_systemic_output_latency (200);
	_engine->set_latency_output_port ("system:playback_3");
	_engine->set_latency_input_port ("system:capture_3");
	ASSERT_EQ (_engine->start_latency_detection (false), 0);
	ASSERT_TRUE (_engine->mtdm ());
	run_cycles ((uint64_t) (2.0 * 48000 / 256));
	ASSERT_EQ (_engine->mtdm ()->resolve (), 0);
	/* the loopback delays by one period plus the systemic latencies */
	EXPECT_NEAR (_engine->mtdm ()->del (), 256 + 100 + 200, 1.0);
	EXPECT_LT (_engine->mtdm ()->err (), 0.3);
	EXPECT_EQ (_engine->mtdm ()->inv (), 0);
	EXPECT_GT (_engine->mtdm ()->get_peak (), 0.1f);
	_engine->stop_latency_detection ();
	EXPECT_FALSE (_engine->get_port_by_name ("latency_out"));
}

TEST_F (EngineBasics, MidiLatencyMeasurementThroughTheLoopback)
{
	_engine->stop ();
	ASSERT_EQ (_dummy->set_midi_option ("1 in, 1 out, Loopback"), 0);
	_engine->set_latency_output_port ("system:midi_playback_1");
	_engine->set_latency_input_port ("system:midi_capture_1");
	ASSERT_EQ (_engine->start_latency_detection (true), 0);
	run_cycles (200);
	ASSERT_TRUE (_engine->mididm ());
	EXPECT_GT (_engine->mididm ()->received (), 5u);
	/* what is sent in one cycle comes back in the next, at the same offset */
	EXPECT_NEAR (_engine->mididm ()->mean (), 256.0, 0.5);
	_engine->stop_latency_detection ();
}

TEST_F (EngineBasics, MidiFlowsThroughVirtualPorts)
{
	std::shared_ptr<Port> in = _engine->register_input_port (DataType::MIDI, "midi in");
	ASSERT_EQ (in->connect ("system:midi_capture_1"), 0);
	std::atomic<int> seen (0);
	std::static_pointer_cast<MidiPort> (in)->set_trace ([&] (uint8_t const* b, size_t n, pframes_t) {
		if (n == 3 && b[0] == 0x90 && b[1] == 60) ++seen;
	});
	const uint8_t note[3] = { 0x90, 60, 100 };
	_dummy->inject_midi (0, note, 3);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return seen.load () == 1; }));
	run_cycles (5);
	EXPECT_EQ (seen.load (), 1);
}

/* A MIDI input taken away, as when its device is unplugged, leaves the list of physical
 * inputs and its connections; given back it is listed again and can be connected. Asking
 * for what already is, or for a channel there is none of, changes nothing. */
TEST_F (EngineBasics, AMidiInputTakenAwayIsNotListedUntilItIsBack)
{
	auto listed = [this] () {
		std::vector<std::string> ins;
		_engine->get_physical_inputs (DataType::MIDI, ins);
		return std::find (ins.begin (), ins.end (), "system:midi_capture_1") != ins.end ();
	};
	std::shared_ptr<Port> in = _engine->register_input_port (DataType::MIDI, "unplug probe");
	ASSERT_EQ (in->connect ("system:midi_capture_1"), 0);
	ASSERT_TRUE (listed ());
	EXPECT_FALSE (_dummy->set_midi_input_present (0, true)) << "it is there";
	EXPECT_FALSE (_dummy->set_midi_input_present (99, false)) << "no such input";
	ASSERT_TRUE (_dummy->set_midi_input_present (0, false));
	EXPECT_FALSE (listed ());
	EXPECT_FALSE (in->connected_to ("system:midi_capture_1"));
	EXPECT_NE (in->connect ("system:midi_capture_1"), 0) << "nothing to connect to";
	run_cycles (3);
	EXPECT_FALSE (_dummy->set_midi_input_present (0, false)) << "it is away";
	ASSERT_TRUE (_dummy->set_midi_input_present (0, true));
	EXPECT_TRUE (listed ());
	EXPECT_EQ (in->connect ("system:midi_capture_1"), 0);
	EXPECT_EQ (_engine->unregister_port (in), 0);
}

/* The session's virtual keyboard port takes messages from another thread and sends them
 * on in order; malformed messages and writes to inputs are refused. */
TEST_F (EngineBasics, VirtualKeyboardPortSendsWhatIsWritten)
{
	new_session ("vkbd");
	std::shared_ptr<AsyncMIDIPort> vk = _session->vkbd_output_port ();
	ASSERT_TRUE (vk);
	EXPECT_EQ (vk->name (), "x-virtual-keyboard");
	EXPECT_EQ (vk->pretty_name (), "Virtual Keyboard");
	std::shared_ptr<Port> in = _engine->register_input_port (DataType::MIDI, "vkbd probe");
	ASSERT_EQ (vk->connect (in->name ()), 0);
	std::mutex lock;
	std::vector<int> notes;
	std::static_pointer_cast<MidiPort> (in)->set_trace ([&] (uint8_t const* b, size_t n, pframes_t) {
		if (n == 3 && (b[0] & 0xf0) == 0x90) {
			std::lock_guard<std::mutex> lm (lock);
			notes.push_back (b[1]);
		}
	});
	std::thread gui ([&] () {
		for (uint8_t k = 60; k < 64; ++k) {
			const uint8_t on[3] = { 0x90, k, 100 };
			EXPECT_EQ (vk->write (on, 3), 3u);
		}
	});
	gui.join ();
	const uint8_t bad[2] = { 60, 100 };
	EXPECT_EQ (vk->write (bad, 2), 0u);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { std::lock_guard<std::mutex> lm (lock); return notes.size () == 4; }));
	run_cycles (3);
	{
		std::lock_guard<std::mutex> lm (lock);
		EXPECT_EQ (notes, (std::vector<int>{ 60, 61, 62, 63 }));
	}
	_engine->unregister_port (in);
}

TEST_F (EngineBasics, MidiPanicSilencesEveryChannelOfMidiTracks)
{
	new_session ("panic");
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys", PresentationInfo::max_order);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<Port> in = _engine->register_input_port (DataType::MIDI, "panic probe");
	mt.front ()->output ()->disconnect (nullptr);
	ASSERT_EQ (mt.front ()->output ()->midi (0)->connect (in->name ()), 0);
	std::atomic<int> notes_off (0), sound_off (0), sustain_off (0);
	std::static_pointer_cast<MidiPort> (in)->set_trace ([&] (uint8_t const* b, size_t n, pframes_t) {
		if (n != 3 || (b[0] & 0xf0) != 0xb0) return;
		if (b[1] == 123) ++notes_off;
		if (b[1] == 120) ++sound_off;
		if (b[1] == 64 && b[2] == 0) ++sustain_off;
	});
	run_cycles (2);
	_session->midi_panic ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return notes_off.load () == 16; }));
	run_cycles (3);
	EXPECT_EQ (notes_off.load (), 16);
	EXPECT_EQ (sound_off.load (), 16);
	EXPECT_EQ (sustain_off.load (), 16);
	_engine->unregister_port (in);
}

namespace {
/* set in the thread that stands in for the backend's own */
thread_local bool in_backend_thread = false;
}

/* A backend calls back from threads of its own (JACK reports latency changes,
 * connections, xruns and its shutdown from its notification thread). A session
 * taken away meanwhile is not torn down under such a call: the removal waits
 * until the call has left the session. */
TEST_F (EngineBasics, ASessionIsNotRemovedUnderABackendCallback)
{
	new_session ();
	Session* s = _session.get ();
	ASSERT_EQ (s, _engine->session ());

	std::atomic<bool> inside { false };
	std::atomic<bool> removed { false };
	std::atomic<bool> removed_while_inside { false };
	ZELT::ScopedConnection c;
	/* the latency update ends with this signal, still within the callback */
	s->LatencyUpdated.connect_same_thread (c, [&] () {
		if (!in_backend_thread || inside.exchange (true)) {
			return;
		}
		/* a removal that does not wait would be seen here */
		removed_while_inside = VelmorTest::wait_for ([&] () { return removed.load (); }, 300);
	});

	std::thread backend ([&] () {
		in_backend_thread = true;
		_engine->latency_callback (true);
	});
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return inside.load (); }, 10000));
	std::thread closing ([&] () {
		_engine->remove_session ();
		removed = true;
	});
	backend.join ();
	closing.join ();

	EXPECT_FALSE (removed_while_inside) << "the session was removed while the callback was inside it";
	EXPECT_TRUE (removed);
	EXPECT_EQ (nullptr, _engine->session ());
	/* a callback that comes after the removal finds no session */
	inside = false;
	std::thread late ([&] () {
		in_backend_thread = true;
		_engine->latency_callback (true);
	});
	late.join ();
	EXPECT_FALSE (inside);
}

/* The audio system is changed (Audio/MIDI Setup) while other threads reach the
 * backend through the ports (the butler sorting the routes asks a port for its
 * connections): each has the backend it took whole, and the one that goes is
 * destroyed once, when the last of them lets go of it. */
TEST_F (EngineBasics, TheAudioSystemChangesWhileOtherThreadsAskThePorts)
{
	std::shared_ptr<Port> p = _engine->register_output_port (DataType::AUDIO, "asked");
	ASSERT_TRUE (p);
	std::atomic<bool> done (false);
	std::atomic<long> asked (0);
	std::vector<std::thread> askers;
	for (int i = 0; i < 3; ++i) {
		askers.emplace_back ([&] () {
			while (!done) {
				std::vector<std::string> c;
				p->get_connections (c);
				p->connected ();
				std::shared_ptr<AudioBackend> be = _engine->current_backend ();
				++asked;
			}
		});
	}
	/* on a loaded machine the askers may not have run yet: the switches go
	 * on (ending on the dummy) until each has asked a while beside them */
	const auto deadline = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	while (asked.load () < 3 && std::chrono::steady_clock::now () < deadline) {
		std::this_thread::yield ();
	}
	const long asked_before = asked.load ();
	for (int i = 0;; ++i) {
		ASSERT_TRUE (_engine->set_backend (i % 2 ? "None (Dummy)" : "JACK", "praxeltest"));
		const bool enough = i >= 1999 && (asked.load () - asked_before >= 300 || std::chrono::steady_clock::now () >= deadline);
		if (enough && i % 2 == 1) {
			break;
		}
	}
	done = true;
	for (auto& t : askers) {
		t.join ();
	}
	EXPECT_GT (asked.load () - asked_before, 0) << "the ports were asked while the system changed";
	ASSERT_EQ (_engine->current_backend_name (), "None (Dummy)");
	EXPECT_EQ (_engine->start (), 0);
	EXPECT_TRUE (_engine->running ());
}
