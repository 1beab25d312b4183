#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <cstdlib>
#include <functional>
#include <future>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/transport.h>

#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/util/velmor.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/region.h"
#include "velmor/media/source.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/playlist.h"
#include "velmor/media/disk_io.h"
#include "velmor/session/location.h"
#include "velmor/cues/trigger.h"
#include "noktal/smf.h"
#include "zelt/transmitter.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/transport_master_manager.h"

#include "jackd_slot.h"
#include "sound_server.h"
#include "test_util.h"

using namespace VELMOR;
using VelmorTest::SoundServer;

namespace {

/* the backtraces of every thread of process `pid`, on stderr (when gdb is there) */
void
print_threads (pid_t pid)
{
	const std::string cmd = "gdb -p " + std::to_string (pid) + " -batch -nx -ex 'thread apply all bt' </dev/null 1>&2 2>/dev/null";
	if (std::system (cmd.c_str ()) != 0) {
		std::fprintf (stderr, "(no backtraces of %d)\n", (int) pid);
	}
}

} // namespace

/* The program's jack_connect, in place of the library's for everything this
 * test program links: the one call a test holds waits inside it, as a call
 * waits inside libjack for a server that does not answer; the others pass. */
namespace {
std::mutex hold_lock;
std::condition_variable hold_cond;
bool hold_next = false; /* the next call is held */
bool holding = false;   /* a call is held inside */

void
hold_next_connect ()
{
	std::lock_guard<std::mutex> lm (hold_lock);
	hold_next = true;
}

void
release_connect ()
{
	{
		std::lock_guard<std::mutex> lm (hold_lock);
		hold_next = false;
		holding = false;
	}
	hold_cond.notify_all ();
}

/* whether a call is held inside, within `ms` */
bool
connect_is_held (int ms)
{
	std::unique_lock<std::mutex> lm (hold_lock);
	return hold_cond.wait_for (lm, std::chrono::milliseconds (ms), [] { return holding; });
}
} // namespace

extern "C" int
jack_connect (jack_client_t* c, const char* src, const char* dst)
{
	typedef int (*Connect) (jack_client_t*, const char*, const char*);
	static const Connect library = (Connect) dlsym (RTLD_NEXT, "jack_connect");
	{
		std::unique_lock<std::mutex> lm (hold_lock);
		if (hold_next) {
			hold_next = false;
			holding = true;
			hold_cond.notify_all ();
			hold_cond.wait (lm, [] { return !holding; });
		}
	}
	return library (c, src, dst);
}

/* The library's two requests the backend's watchdog asks a quiet server (the
 * first under jackd2's library, the second under PipeWire's), passed on: a test
 * sees that the watchdog has begun to ask. */
namespace {
std::atomic<bool> watchdog_asked (false);
/* the library refuses them, as it refuses every request of a client it gave up */
std::atomic<bool> refuse_watchdog (false);
}

extern "C" char*
jack_get_uuid_for_client_name (jack_client_t* c, const char* name)
{
	typedef char* (*Ask) (jack_client_t*, const char*);
	static const Ask library = (Ask) dlsym (RTLD_NEXT, "jack_get_uuid_for_client_name");
	watchdog_asked = true;
	return refuse_watchdog ? nullptr : library (c, name);
}

namespace {
void port_changing ();
}

extern "C" jack_port_t*
jack_port_register (jack_client_t* c, const char* name, const char* type, unsigned long flags, unsigned long size)
{
	typedef jack_port_t* (*Register) (jack_client_t*, const char*, const char*, unsigned long, unsigned long);
	static const Register library = (Register) dlsym (RTLD_NEXT, "jack_port_register");
	if (name && !strcmp (name, "watchdog")) {
		watchdog_asked = true;
		if (refuse_watchdog) {
			return nullptr;
		}
	}
	port_changing ();
	return library (c, name, type, flags, size);
}

/* The backend's shutdown notice (the one PipeWire's library gives), kept as
 * the library is given it (and passed on): a test gives it as the library
 * does, from a thread of its own, as it does on an error of its own while the
 * server runs on. */
namespace {
std::mutex notice_lock;
JackShutdownCallback plain_notice = nullptr;
void* plain_arg = nullptr;

void
give_shutdown_notice ()
{
	std::lock_guard<std::mutex> lm (notice_lock);
	std::thread ([] () {
		plain_notice (plain_arg);
	}).join ();
}
} // namespace

extern "C" void
jack_on_shutdown (jack_client_t* c, JackShutdownCallback cb, void* arg)
{
	typedef void (*On) (jack_client_t*, JackShutdownCallback, void*);
	static const On library = (On) dlsym (RTLD_NEXT, "jack_on_shutdown");
	{
		std::lock_guard<std::mutex> lm (notice_lock);
		plain_notice = cb;
		plain_arg = arg;
	}
	library (c, cb, arg);
}

/* The latency notices libjack hands the program's client, and the requests
 * around them: while watched, each port the program unregisters is looked at
 * for whether the notices of the program's last change before it (a
 * connection undone, a port registered or gone) had been given: the server
 * gives two (capture and playback) once it has switched to the changed graph,
 * that is with the change in the client's view of it (a port registered or
 * gone shows nothing there: each notice after the request counts). */
namespace {
JackLatencyCallback program_latency = nullptr;
std::atomic<bool> watching_unregisters (false);
std::mutex change_lock;
bool change_waited = false;         /* a change made, its port not yet unregistered */
jack_port_t* changed_port = nullptr; /* null: a port registered or gone */
std::string changed_other;          /* the other end, or empty: all of them */
int notices_with_change = 0;        /* latency notices given with the change in the view */
std::atomic<int> unregistered (0);
std::atomic<int> unregistered_early (0);

void
counted_latency (jack_latency_callback_mode_t mode, void* arg)
{
	if (watching_unregisters) {
		/* a notice thread slower than the requests, as on a busy machine */
		std::this_thread::sleep_for (std::chrono::milliseconds (3));
	}
	{
		std::lock_guard<std::mutex> lm (change_lock);
		if (change_waited) {
			const bool shows = !changed_port || (changed_other.empty () ? jack_port_connected (changed_port) == 0
			                                                            : jack_port_connected_to (changed_port, changed_other.c_str ()) == 0);
			if (shows) {
				++notices_with_change;
			}
		}
	}
	program_latency (mode, arg);
}

/* a connection of `p` (to `other`, or all) about to be undone */
void
undoing (jack_port_t* p, std::string const& other)
{
	if (!watching_unregisters || !p) {
		return;
	}
	std::lock_guard<std::mutex> lm (change_lock);
	change_waited = true;
	changed_port = p;
	changed_other = other;
	notices_with_change = 0;
}

/* a port of the program's about to be registered or to go */
void
port_changing ()
{
	if (!watching_unregisters) {
		return;
	}
	std::lock_guard<std::mutex> lm (change_lock);
	change_waited = true;
	changed_port = nullptr;
	changed_other.clear ();
	notices_with_change = 0;
}
} // namespace

extern "C" int
jack_set_latency_callback (jack_client_t* c, JackLatencyCallback cb, void* arg)
{
	typedef int (*Set) (jack_client_t*, JackLatencyCallback, void*);
	static const Set library = (Set) dlsym (RTLD_NEXT, "jack_set_latency_callback");
	if (!cb) {
		return library (c, cb, arg);
	}
	program_latency = cb;
	return library (c, counted_latency, arg);
}

extern "C" int
jack_disconnect (jack_client_t* c, const char* src, const char* dst)
{
	typedef int (*Disconnect) (jack_client_t*, const char*, const char*);
	static const Disconnect library = (Disconnect) dlsym (RTLD_NEXT, "jack_disconnect");
	undoing (jack_port_by_name (c, src), dst);
	return library (c, src, dst);
}

extern "C" int
jack_port_disconnect (jack_client_t* c, jack_port_t* p)
{
	typedef int (*Disconnect) (jack_client_t*, jack_port_t*);
	static const Disconnect library = (Disconnect) dlsym (RTLD_NEXT, "jack_port_disconnect");
	undoing (p, "");
	return library (c, p);
}

extern "C" int
jack_port_unregister (jack_client_t* c, jack_port_t* p)
{
	typedef int (*Unregister) (jack_client_t*, jack_port_t*);
	static const Unregister library = (Unregister) dlsym (RTLD_NEXT, "jack_port_unregister");
	if (watching_unregisters) {
		std::lock_guard<std::mutex> lm (change_lock);
		if (change_waited && notices_with_change < 2) {
			++unregistered_early;
		}
		change_waited = false;
		++unregistered;
	}
	port_changing ();
	return library (c, p);
}

/* how often the engine halted, and why it said it did last */
struct Halts {
	explicit Halts (AudioEngine& e)
	{
		e.Halted.connect_same_thread (connection, [this] (std::string r) {
			why = r;
			++count;
		});
	}
	std::atomic<int> count { 0 };
	std::string why;
	ZELT::ScopedConnection connection;
};

/* A JACK server of our own, of the kind the JACK library of this program joins:
 * jackd2's ("jackd -d dummy"), or a PipeWire session of its own under PipeWire's
 * JACK library (the tests run through it too, named "<test>.PipeWire"). */
class JackTest : public ::testing::Test
{
protected:
	/* the server's rate and period */
	virtual unsigned rate () const { return 48000; }
	virtual unsigned period () const { return 256; }

	void SetUp () override
	{
		const std::string unavailable = SoundServer::unavailable ();
		if (!unavailable.empty ()) {
			GTEST_SKIP () << unavailable;
		}
		_dir = VelmorTest::make_temp_dir ("jack");
		setenv ("XDG_CONFIG_HOME", (_dir + "/config").c_str (), 1);
		setenv ("XDG_CACHE_HOME", (_dir + "/cache").c_str (), 1);
		setenv ("XDG_DATA_HOME", (_dir + "/data").c_str (), 1);
		_server.reset (new SoundServer (_dir + "/server"));
		std::string why;
		ASSERT_TRUE (_server->start (rate (), period (), why)) << why;
		ASSERT_TRUE (VELMOR::init ());
		_engine = AudioEngine::create ();
		ASSERT_TRUE (_engine->set_backend ("JACK", _client));
		/* jackd2's by its name, which no other test program's server has (the
		 * default server is someone else's once the test's is stopped);
		 * PipeWire's is this program's default one */
		ASSERT_EQ (_engine->current_backend ()->set_device_name (_server->name ().empty () ? "Default" : _server->name ()), 0);
		/* jackd2 refuses a client now and then while it has only just come up:
		 * tried again, while the server runs */
		const bool started = VelmorTest::wait_for ([&] () { return _engine->start () == 0 || !_server->running (); }, 30000);
		ASSERT_TRUE (started && _engine->running ()) << _engine->last_backend_error ();
	}

	void TearDown () override
	{
		unsetenv ("VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE");
		if (_server && _server->pid () > 0) {
			/* a test that froze it and failed before it let it go on */
			kill (_server->pid (), SIGCONT);
		}
		if (HasFailure () && _server) {
			/* what the server said, before its folder goes */
			std::fprintf (stderr, "--- the server's log:\n%s--- end of the server's log\n", _server->log ().c_str ());
		}
		_session.reset ();
		if (_engine) {
			_engine->stop ();
			AudioEngine::destroy ();
			_engine = nullptr;
		}
		_server.reset ();
		VELMOR::cleanup ();
		if (!_dir.empty ()) {
			VelmorTest::remove_tree (_dir);
		}
	}

	std::string _dir;
	/* the engine's client: no other test program's has its name */
	const std::string _client = jackd_slot::client_name ("praxeltest");
	std::unique_ptr<SoundServer> _server;
	AudioEngine* _engine = nullptr;
	std::unique_ptr<Session> _session;

	/* as the system stops it (SIGTERM), under the running engine */
	void stop_server () { _server->stop (); }

	/* the audio ports of our client the server knows of */
	std::vector<std::string> our_ports () const
	{
		std::vector<std::string> ours;
		_engine->get_ports (_client + ":", DataType::AUDIO, PortFlags (0), ours);
		return ours;
	}
	/* `what` done by `f` on another thread: its result, once it has returned
	 * within `s` seconds; else the program ends (nothing more can end it) */
	int within (int s, const char* what, std::function<int ()> f)
	{
		std::promise<int> returned;
		std::future<int> done = returned.get_future ();
		std::thread doer ([&] () { returned.set_value (f ()); });
		if (done.wait_for (std::chrono::seconds (s)) != std::future_status::ready) {
			std::fprintf (stderr, "%s did not end in %d s\n", what, s);
			release_connect ();
			if (_server->pid () > 0) {
				kill (_server->pid (), SIGKILL);
			}
			_exit (1);
		}
		doer.join ();
		return done.get ();
	}
	/* stop, from another thread (within) */
	int stop_within (int s)
	{
		return within (s, "stopping the engine", [this] () { return _engine->stop (); });
	}
	/* the ports of the client `client` the server knows of, asked by a client of
	 * the test's own */
	std::vector<std::string> ports_of (std::string const& client) const
	{
		std::vector<std::string> r;
		jack_client_t* c = _server->open_client ("observer");
		if (!c) {
			return r;
		}
		if (const char** p = jack_get_ports (c, ("^" + client + ":").c_str (), nullptr, 0)) {
			for (const char** n = p; *n; ++n) {
				r.push_back (*n);
			}
			jack_free (p);
		}
		jack_client_close (c);
		return r;
	}
	/* whether all `n` of them are back on the server, after a start */
	bool ports_come_back (size_t n, size_t& back) const
	{
		return VelmorTest::wait_for ([&] () { return (back = our_ports ().size ()) == n; }, 20000);
	}
};

TEST_F (JackTest, RunsASessionOnTheServer)
{
	EXPECT_TRUE (_engine->running ());
	EXPECT_EQ (_engine->sample_rate (), 48000);
	EXPECT_EQ (_engine->samples_per_cycle (), 256u);
	std::vector<std::string> outs, ins;
	_engine->get_physical_outputs (DataType::AUDIO, outs);
	_engine->get_physical_inputs (DataType::AUDIO, ins);
	ASSERT_EQ (outs.size (), 2u);
	EXPECT_EQ (outs[0], "system:playback_1");
	EXPECT_EQ (ins[0], "system:capture_1");

	_session.reset (new Session (*_engine, _dir + "/jack", "jack"));
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	/* the connections are made in the server's graph; the server switches
	 * to a changed graph at its next cycle, so a client sees them a moment
	 * after it asked */
	auto master_connected = [&] () { return _session->master_out ()->output ()->connected_to ("system:playback_1"); };
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return tl.front ()->input ()->connected_to ("system:capture_1"); }, 20000));
	EXPECT_TRUE (VelmorTest::wait_for (master_connected, 20000));
	std::vector<std::string> c;
	_engine->get_connections ("system:playback_1", c);
	EXPECT_NE (std::find (c.begin (), c.end (), _client + ":Master/audio_out 1"), c.end ());

	/* the server runs our cycles: the transport moves */
	_session->request_roll ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 48000; }, 20000));
	_session->request_stop ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 20000));

	/* a restart brings the ports and connections back */
	EXPECT_EQ (_engine->stop (), 0);
	EXPECT_EQ (_engine->start (), 0);
	EXPECT_TRUE (VelmorTest::wait_for (master_connected, 20000));
}

/* A session of a few dozen tracks, whose ports carry their pretty names on the
 * server: stopping the engine (and so quitting the program) ends, and a start
 * brings the ports back. */
TEST_F (JackTest, ASessionOfManyNamedPortsStopsAndStartsAgain)
{
	_session.reset (new Session (*_engine, _dir + "/many", "many"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 24, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 24u);
	const std::vector<std::string> ours = our_ports ();
	ASSERT_GE (ours.size (), 96u);

	for (int round = 0; round < 3; ++round) {
		std::promise<int> stopped;
		std::future<int> done = stopped.get_future ();
		std::thread stopper ([&] () { stopped.set_value (_engine->stop ()); });
		if (done.wait_for (std::chrono::seconds (30)) != std::future_status::ready) {
			/* the stop hangs on the server: nothing more can end this program */
			std::fprintf (stderr, "round %d: stopping the engine did not end in 30 s\n", round);
			kill (_server->pid (), SIGKILL);
			_exit (1);
		}
		stopper.join ();
		ASSERT_EQ (done.get (), 0) << "round " << round;
		ASSERT_EQ (_engine->start (), 0) << "round " << round;
		size_t back = 0;
		EXPECT_TRUE (ports_come_back (ours.size (), back)) << "round " << round << ": " << back << " of " << ours.size () << " ports back";
	}
}

/* The engine stops and starts (Audio/MIDI Setup, a new rate) while other threads
 * ask the ports (the butler's latency compensation reads what the routes' ports
 * connect to): none of them reaches a port of the client being closed. */
TEST_F (JackTest, TheEngineStopsAndStartsWhileOtherThreadsAskThePorts)
{
	_session.reset (new Session (*_engine, _dir + "/asked", "asked"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 8, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 8u);
	const std::vector<std::string> ours = our_ports ();
	ASSERT_GE (ours.size (), 32u);
	std::atomic<bool> done (false);
	std::atomic<long> asked (0);
	std::vector<std::thread> askers;
	for (int i = 0; i < 3; ++i) {
		askers.emplace_back ([&] () {
			while (!done) {
				for (auto const& t : tl) {
					t->output ()->connected_latency (true);
					t->input ()->connected_latency (false);
					t->output ()->connected ();
					std::vector<std::string> c;
					t->output ()->ports ().port (0)->get_connections (c);
				}
				++asked;
			}
		});
	}
	int round = 0;
	for (; round < 12; ++round) {
		if (_engine->stop () || _engine->start ()) {
			break;
		}
	}
	done = true;
	for (auto& t : askers) {
		t.join ();
	}
	ASSERT_EQ (round, 12) << _engine->last_backend_error ();
	EXPECT_GT (asked.load (), 0);
	EXPECT_TRUE (_engine->running ());
	/* the ports are the new client's, all of them */
	size_t back = 0;
	EXPECT_TRUE (ports_come_back (ours.size (), back)) << back << " of " << ours.size () << " ports back";
}

/* jackd2's library walks a client's list of its own ports, with no lock, as it
 * hands over each latency notice: a port unregistered meanwhile is freed under
 * the walk, and the program ends on a libjack thread. The server gives those
 * notices a cycle after each change of the graph; a port disconnected and then
 * unregistered at once went while they were still to come. Each of ours goes
 * only once they have been given: ports of the backend's, and a session's
 * whose close takes all of its tracks' ports away. */
TEST_F (JackTest, APortGoesOnlyOnceTheNoticesOfTheChangeBeforeItHaveBeenGiven)
{
	const char* version = jack_get_version_string ();
	if (version && strstr (version, "PipeWire")) {
		GTEST_SKIP () << "PipeWire's library keeps its own copy of the graph, under its own lock";
	}
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	_session.reset (new Session (*_engine, _dir + "/settle", "settle"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 24, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 24u);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->master_out ()->output ()->connected_to ("system:playback_1"); }, 20000));

	unregistered = 0;
	unregistered_early = 0;
	watching_unregisters = true;
	for (int i = 0; i < 8; ++i) {
		const PortHandle h = be->register_port ("settle " + std::to_string (i), DataType::AUDIO, IsOutput);
		ASSERT_TRUE (h);
		ASSERT_EQ (be->connect (h, "system:playback_1"), 0);
		if (i % 2) {
			ASSERT_EQ (be->disconnect (h, "system:playback_1"), 0);
		} else {
			ASSERT_EQ (be->disconnect_all (h), 0);
		}
		be->unregister_port (h);
	}
	const auto t0 = std::chrono::steady_clock::now ();
	_session.reset ();
	const double close_s = std::chrono::duration<double> (std::chrono::steady_clock::now () - t0).count ();
	watching_unregisters = false;

	EXPECT_GE (unregistered.load (), 8 + 24 * 4);
	EXPECT_EQ (unregistered_early.load (), 0) << "of " << unregistered.load () << " ports unregistered";
	EXPECT_TRUE (_engine->running ());
	std::fprintf (stderr, "the session's close took %.2f s\n", close_s);
}

/* A port registered or unregistered is a change of the graph too: the server
 * switches to the graph with it in or out a cycle later and gives its notices
 * then, each walking all of our ports. Ports of ours that go one after
 * another with nothing connected (a plug-in's ports given back, a session's
 * close), or one that goes right after it came, were freed under the walk of
 * the notices of the one before, beside the many that stay. Each goes only
 * once those have been given; the ones that stay are all still there. */
TEST_F (JackTest, APortGoesOnlyOnceTheNoticesOfThePortRegisteredOrGoneBeforeItHaveBeenGiven)
{
	const char* version = jack_get_version_string ();
	if (version && strstr (version, "PipeWire")) {
		GTEST_SKIP () << "PipeWire's library keeps its own copy of the graph, under its own lock";
	}
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	const size_t before = ports_of (_engine->my_name ()).size ();
	std::vector<PortHandle> stay;
	for (int i = 0; i < 64; ++i) {
		stay.push_back (be->register_port ("stays " + std::to_string (i), DataType::AUDIO, i % 2 ? IsOutput : IsInput));
		ASSERT_TRUE (stay.back ());
	}

	const int rounds = 4, at_once = 6;
	unregistered = 0;
	unregistered_early = 0;
	watching_unregisters = true;
	for (int round = 0; round < rounds; ++round) {
		std::vector<PortHandle> come;
		for (int i = 0; i < at_once; ++i) {
			come.push_back (be->register_port ("comes " + std::to_string (round) + "." + std::to_string (i),
			                                   i % 3 == 2 ? DataType::MIDI : DataType::AUDIO, i % 2 ? IsOutput : IsInput));
			ASSERT_TRUE (come.back ());
		}
		for (PortHandle h : come) {
			be->unregister_port (h);
		}
		const PortHandle brief = be->register_port ("brief " + std::to_string (round), DataType::AUDIO, IsOutput);
		ASSERT_TRUE (brief);
		be->unregister_port (brief);
	}
	watching_unregisters = false;

	EXPECT_EQ (unregistered.load (), rounds * (at_once + 1));
	EXPECT_EQ (unregistered_early.load (), 0) << "of " << unregistered.load () << " ports unregistered";
	EXPECT_EQ (ports_of (_engine->my_name ()).size (), before + stay.size ());
	EXPECT_TRUE (_engine->running ());
}

/* A server of short periods, which switches to a changed graph (and gives its
 * notices) within a millisecond or so of each change */
class ShortPeriodJackTest : public JackTest
{
protected:
	unsigned period () const override { return 64; }
};

/* Ports of ours come and go by the thousand, one at a time, beside hundreds
 * that stay (plug-ins with many ports added and taken away again): each
 * going is a walk of all of them on libjack's notice thread a cycle later,
 * and a port unregistered during one ended the program there. The engine
 * runs on, with the ports that stay and no others. */
TEST_F (ShortPeriodJackTest, PortsComingAndGoingBesideManyThatStayLeaveTheEngineRunning)
{
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	const size_t before = ports_of (_engine->my_name ()).size ();
	std::vector<PortHandle> stay;
	for (int i = 0; i < 600; ++i) {
		stay.push_back (be->register_port ("stays " + std::to_string (i), DataType::AUDIO, i % 2 ? IsOutput : IsInput));
		ASSERT_TRUE (stay.back ()) << i;
	}
	for (int i = 0; i < 2000; ++i) {
		const PortHandle h = be->register_port ("comes " + std::to_string (i), DataType::AUDIO, i % 2 ? IsOutput : IsInput);
		ASSERT_TRUE (h) << i;
		be->unregister_port (h);
	}
	EXPECT_TRUE (_engine->running ());
	EXPECT_EQ (ports_of (_engine->my_name ()).size (), before + stay.size ());
	for (PortHandle h : stay) {
		be->unregister_port (h);
	}
	EXPECT_EQ (ports_of (_engine->my_name ()).size (), before);
}

/* The server stops under the running engine: libjack tells (jackd2's library
 * with a reason, PipeWire's without one), and the engine halts once, with a
 * reason for the user. */
TEST_F (JackTest, ServerGoingAwayHaltsTheEngine)
{
	Halts halts (*_engine);
	std::atomic<int>& halted = halts.count;
	std::string& why = halts.why;
	stop_server ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return halted.load () > 0; }, 20000));
	EXPECT_FALSE (_engine->running ());
	EXPECT_TRUE (_engine->has_died ());
	/* libjack's notice and the watchdog both see it go: the engine hears once */
	std::this_thread::sleep_for (std::chrono::seconds (3));
	EXPECT_EQ (halted.load (), 1);
	EXPECT_FALSE (why.empty ());
	/* what is left of the client closes */
	EXPECT_EQ (_engine->stop (), 0);
}

/* When libjack never tells of the server going, the backend's watchdog finds
 * the cycles stopped and the server not answering, and halts the engine once. */
TEST_F (JackTest, AServerGoneUnannouncedHaltsTheEngine)
{
	setenv ("VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE", "1", 1);
	ASSERT_EQ (_engine->stop (), 0);
	ASSERT_EQ (_engine->start (), 0);
	Halts halts (*_engine);
	std::atomic<int>& halted = halts.count;
	std::string& why = halts.why;
	/* it runs on, with cycles, for longer than the watchdog waits for one */
	std::this_thread::sleep_for (std::chrono::seconds (3));
	ASSERT_TRUE (_engine->running ());
	ASSERT_EQ (halted.load (), 0);

	stop_server ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return halted.load () > 0; }, 20000));
	EXPECT_FALSE (_engine->running ());
	EXPECT_TRUE (_engine->has_died ());
	std::this_thread::sleep_for (std::chrono::seconds (2));
	EXPECT_EQ (halted.load (), 1) << why;
	EXPECT_EQ (_engine->stop (), 0);
}

/* A server whose cycles come more than 2 s apart (8192 samples at 2 kHz) is
 * alive: the watchdog finds it quiet, asks, is answered and leaves the engine
 * running, also with libjack's notice ignored. */
class SlowJackTest : public JackTest
{
protected:
	unsigned rate () const override { return 2000; }
	unsigned period () const override { return 8192; }
};

TEST_F (SlowJackTest, AQuietServerThatAnswersIsNotGone)
{
	setenv ("VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE", "1", 1);
	ASSERT_EQ (_engine->stop (), 0);
	ASSERT_EQ (_engine->start (), 0);
	ASSERT_GT ((double) _engine->samples_per_cycle () / _engine->sample_rate (), 2.0);
	Halts halts (*_engine);
	std::atomic<int>& halted = halts.count;
	const samplecnt_t before = _engine->processed_samples ();
	/* two cycles at least, so at least one wait of 4 s between them */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () >= before + 2 * 8192; }, 30000));
	EXPECT_EQ (halted.load (), 0);
	EXPECT_TRUE (_engine->running ());
	EXPECT_FALSE (_engine->has_died ());
}

/* With JACK transport as the transport master, the session follows what
 * another program on the server does with the shared transport: it rolls
 * where that program started it, stops when it stops, and locates where it
 * locates while stopped. */
TEST_F (JackTest, TheSessionFollowsJackTransport)
{
	_session.reset (new Session (*_engine, _dir + "/jacksync", "jacksync"));
	/* closed however the test ends: left open after a failed step, it would
	 * still be on the server when the teardown stops it */
	std::unique_ptr<jack_client_t, int (*) (jack_client_t*)> driver (_server->open_client ("transport-driver"), jack_client_close);
	jack_client_t* other = driver.get ();
	ASSERT_NE (other, nullptr);
	ASSERT_EQ (jack_activate (other), 0);

	_session->request_sync_source (Engine);
	ASSERT_TRUE (TransportMasterManager::instance ().current ());
	EXPECT_EQ (TransportMasterManager::instance ().current ()->type (), Engine);
	EXPECT_TRUE (TransportMasterManager::instance ().current ()->usable ());
	EXPECT_TRUE (_session->transport_master_is_external ());

	/* the other program locates while stopped: the session goes there */
	jack_transport_stop (other);
	ASSERT_EQ (jack_transport_locate (other, 480000), 0);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 480000; }, 10000)) << _session->transport_sample ();
	EXPECT_FALSE (_session->transport_rolling ());

	/* it starts the transport: the session rolls along, at the server's position */
	jack_transport_start (other);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling () && _session->transport_sample () > 480000 + 48000; }, 10000));
	jack_position_t pos;
	ASSERT_EQ (jack_transport_query (other, &pos), JackTransportRolling);
	/* within a few cycles of the server's own position (both move on meanwhile) */
	EXPECT_LT (std::llabs ((long long) _session->transport_sample () - (long long) pos.frame), 48000 / 4);

	/* it stops: so does the session */
	jack_transport_stop (other);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 10000));
	jack_deactivate (other);
	driver.reset ();
	_session->request_sync_source (std::shared_ptr<TransportMaster> ());
}

/* A call that stays inside libjack (a server that does not answer it) does not
 * hold the stop, nor the quit after it: the stop ends, the user is told why, the
 * client is not closed under the call (it stays on the server) and closes once
 * the call has left; the engine starts again meanwhile, on a client of its own.
 * The call's thread, back with a handle from before the stop, is refused. */
TEST_F (JackTest, ACallHeldInsideTheLibraryDoesNotHoldTheStop)
{
	_session.reset (new Session (*_engine, _dir + "/held", "held"));
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 1u);
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	const std::string first = _engine->my_name ();
	const size_t n_ports = ports_of (first).size ();
	ASSERT_GT (n_ports, 0u);
	Halts halts (*_engine);
	std::atomic<int>& halted = halts.count;
	std::string& why = halts.why;
	/* what the engine announced, in order */
	std::mutex said_lock;
	std::vector<std::string> said;
	ZELT::ScopedConnection stopped_c, halted_c;
	_engine->Stopped.connect_same_thread (stopped_c, [&] () { std::lock_guard<std::mutex> lm (said_lock); said.push_back ("Stopped"); });
	_engine->Halted.connect_same_thread (halted_c, [&] (std::string) { std::lock_guard<std::mutex> lm (said_lock); said.push_back ("Halted"); });

	hold_next_connect ();
	const PortHandle h = tl.front ()->output ()->ports ().port (0)->port_handle ();
	ASSERT_TRUE (h);
	int held_result = 0, stale_disconnect = 0;
	std::string stale_name = "unasked";
	std::thread caller ([&] () {
		held_result = be->connect (h, "system:playback_2");
		/* back from the library after the restart, with what it read before */
		stale_disconnect = be->disconnect_all (h);
		stale_name = be->get_port_name (h);
	});
	ASSERT_TRUE (connect_is_held (20000));

	const auto t0 = std::chrono::steady_clock::now ();
	EXPECT_EQ (stop_within (60), 0);
	EXPECT_LT (std::chrono::steady_clock::now () - t0, std::chrono::seconds (30));
	EXPECT_FALSE (_engine->running ());
	EXPECT_EQ (halted.load (), 1);
	EXPECT_NE (why.find ("did not answer"), std::string::npos) << why;
	{
		/* told once, as a halt: no Stopped after it */
		std::lock_guard<std::mutex> lm (said_lock);
		EXPECT_EQ (said, std::vector<std::string> { "Halted" });
	}
	EXPECT_TRUE (_engine->has_died ());
	/* not closed under the call */
	EXPECT_EQ (ports_of (first).size (), n_ports);

	ASSERT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
	const std::string second = _engine->my_name ();
	EXPECT_NE (second, first) << "the new client took the name of the one still open";
	size_t back = 0;
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return (back = ports_of (second).size ()) == n_ports; }, 20000)) << back << " of " << n_ports;

	release_connect ();
	caller.join ();
	/* the call let in before the stop is done on the client still open */
	EXPECT_EQ (held_result, 0);
	EXPECT_EQ (stale_disconnect, -1);
	EXPECT_EQ (stale_name, "");
	/* the call has left: the old client closes, the new one runs on whole */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return ports_of (first).empty (); }, 20000)) << ports_of (first).size () << " ports left";
	EXPECT_TRUE (_engine->running ());
	EXPECT_EQ (ports_of (second).size (), n_ports);
	EXPECT_EQ (halted.load (), 1);
}

/* A server that stops answering altogether (frozen: SIGSTOP) while the engine
 * runs on it: the stop ends all the same and the user is told why. */
TEST_F (JackTest, AServerThatNoLongerAnswersDoesNotHoldTheStop)
{
	Halts halts (*_engine);
	std::atomic<int>& halted = halts.count;
	std::string& why = halts.why;
	watchdog_asked = false;
	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	/* the cycles stop: the watchdog asks the server, and waits for it too */
	EXPECT_TRUE (VelmorTest::wait_for ([] () { return watchdog_asked.load (); }, 20000));
	const auto t0 = std::chrono::steady_clock::now ();
	EXPECT_EQ (stop_within (60), 0);
	EXPECT_LT (std::chrono::steady_clock::now () - t0, std::chrono::seconds (30));
	EXPECT_FALSE (_engine->running ());
	EXPECT_EQ (halted.load (), 1);
	EXPECT_NE (why.find ("did not answer"), std::string::npos) << why;
	kill (_server->pid (), SIGCONT);
}

/* The warnings the program gives while it is kept */
class Warnings : public ZELT::Receiver
{
public:
	Warnings () { listen_to (ZELT::warning); }
	~Warnings () { hangup (); }
	std::vector<std::string> said ()
	{
		std::lock_guard<std::mutex> lm (_lock);
		return _said;
	}

protected:
	void receive (ZELT::Transmitter::Channel, const char* m) override
	{
		std::lock_guard<std::mutex> lm (_lock);
		_said.push_back (m);
	}

private:
	std::mutex _lock;
	std::vector<std::string> _said;
};

/* Other programs join the server in numbers while a session runs on it, six
 * at a time, each registering ports and connecting to one of ours, and go
 * again (a user starting dozens of plug-in hosts): the engine runs on, on its
 * client, with its ports, and is never told the server has gone. */
TEST_F (JackTest, ManyOtherClientsComingAndGoingLeaveTheEngineRunning)
{
	_session.reset (new Session (*_engine, _dir + "/crowd", "crowd"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 18, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 18u);
	const size_t n_ports = our_ports ().size ();
	ASSERT_GE (n_ports, 72u);
	std::vector<std::string> inputs;
	for (auto const& t : tl) {
		inputs.push_back (t->input ()->ports ().port (0)->full_name ());
	}
	const std::string client = _engine->my_name ();
	Halts halts (*_engine);
	const int n = 36, at_once = 6;
	/* each one joins within its 30 s and stays for at most 0.8 s: one still
	 * there well after that is stuck in the server (or with it) */
	const auto stuck_after = std::chrono::seconds (60);
	struct Other {
		pid_t pid;
		std::string name;
		std::chrono::steady_clock::time_point started;
	};
	int started = 0, failed = 0;
	std::vector<std::string> stuck;
	std::vector<Other> live;
	while (started < n || !live.empty ()) {
		while (started < n && (int) live.size () < at_once) {
			const std::string name = jackd_slot::client_name ("other" + std::to_string (started));
			const std::string ms = std::to_string (300 + 100 * (started % at_once));
			const std::string to = inputs[started % inputs.size ()];
			const pid_t p = fork ();
			if (p == 0) {
				execl (PRAXEL_TEST_OTHER_JACK_CLIENT, "other_jack_client", name.c_str (), ms.c_str (), to.c_str (), (char*) 0);
				_exit (127);
			}
			ASSERT_GT (p, 0);
			live.push_back (Other { p, name, std::chrono::steady_clock::now () });
			++started;
		}
		/* the first to go makes room for the next */
		int st = 0;
		const pid_t gone = waitpid (-1, &st, WNOHANG);
		if (gone <= 0) {
			const auto now = std::chrono::steady_clock::now ();
			auto late = std::find_if (live.begin (), live.end (), [&] (Other const& o) { return now - o.started > stuck_after; });
			if (late != live.end () && stuck.empty ()) {
				/* where it and we stand; then no other is started, and those
				 * still there go (a stuck server holds them all) */
				std::fprintf (stderr, "%s has not ended after %lld s; its threads and ours:\n", late->name.c_str (), (long long) std::chrono::duration_cast<std::chrono::seconds> (stuck_after).count ());
				print_threads (late->pid);
				print_threads (getpid ());
				for (Other const& o : live) {
					stuck.push_back (o.name);
					kill (o.pid, SIGKILL);
				}
				started = n;
			}
			std::this_thread::sleep_for (std::chrono::milliseconds (10));
			continue;
		}
		auto i = std::find_if (live.begin (), live.end (), [gone] (Other const& o) { return o.pid == gone; });
		if (i == live.end ()) {
			continue;
		}
		const bool killed = std::find (stuck.begin (), stuck.end (), i->name) != stuck.end ();
		live.erase (i);
		if (!killed && (!WIFEXITED (st) || WEXITSTATUS (st) != 0)) {
			++failed;
		}
	}
	EXPECT_TRUE (stuck.empty ()) << "other programs killed after one had not ended: " << ::testing::PrintToString (stuck);
	EXPECT_EQ (failed, 0) << "of the other programs could not join the server";
	EXPECT_EQ (halts.count.load (), 0) << halts.why;
	EXPECT_TRUE (_engine->running ());
	EXPECT_EQ (_engine->my_name (), client);
	EXPECT_EQ (our_ports ().size (), n_ports);
	const samplecnt_t done = _engine->processed_samples ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > done + 48000; }, 20000));
}

/* Libjack says the server has gone while it runs on (PipeWire's library does
 * on errors of its own, with many other clients starting): the engine halts
 * only once the server is found gone. Its client still answers: the engine
 * runs on as it was. The library has given the client up (it refuses what it
 * is asked): the engine joins the server again, its ports and connections as
 * they were. Either way the user is told, and the cycles run. */
TEST_F (JackTest, AShutdownNoticeWhileTheServerRunsOnDoesNotHaltTheEngine)
{
	if (SoundServer::library_kind () != SoundServer::PipeWire) {
		GTEST_SKIP () << "jackd2's library tells only once the server has closed the client's connection";
	}
	_session.reset (new Session (*_engine, _dir + "/notice", "notice"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 4, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 4u);
	/* the tracks' outputs feed the master's inputs on the server */
	auto fed = [&] () { return tl.back ()->output ()->ports ().port (0)->connected_to (_session->master_out ()->input ()->ports ().port (0)->name ()); };
	ASSERT_TRUE (VelmorTest::wait_for (fed, 20000));
	const size_t n_ports = our_ports ().size ();
	Halts halts (*_engine);
	Warnings warnings;
	struct {
		bool given_up; /* the library refuses the client's requests */
		const char* told;
	} const cases[] = {
		{ false, "run on" },
		{ true, "joined it again" },
	};
	for (auto const& c : cases) {
		const std::string before = _engine->my_name ();
		const size_t warned = warnings.said ().size ();
		refuse_watchdog = c.given_up;
		give_shutdown_notice ();
		auto told = [&] () {
			auto said = warnings.said ();
			return std::any_of (said.begin () + warned, said.end (), [&] (std::string const& w) { return w.find (c.told) != std::string::npos; });
		};
		EXPECT_TRUE (VelmorTest::wait_for (told, 30000)) << c.told;
		refuse_watchdog = false;
		EXPECT_EQ (halts.count.load (), 0) << halts.why;
		EXPECT_TRUE (_engine->running ()) << c.told;
		/* the same client, or a new one with the same ports, fed as before */
		size_t back = 0;
		EXPECT_TRUE (ports_come_back (n_ports, back)) << back << " of " << n_ports << " ports: " << c.told;
		EXPECT_TRUE (VelmorTest::wait_for (fed, 20000)) << c.told;
		if (!c.given_up) {
			EXPECT_EQ (_engine->my_name (), before);
		}
		const samplecnt_t done = _engine->processed_samples ();
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > done + 48000; }, 20000)) << c.told;
	}
}

/* The server freezes for a few seconds during a take and goes on, telling
 * nobody: the take lacks that stretch, so the session marks the dropout where
 * it happened, the take keeps it, and the user is told how long it lasted. */
TEST_F (JackTest, AServerFrozenDuringATakeLeavesADropoutMarkAndAWarning)
{
	Config->set_create_xrun_marker (true);
	Config->set_stop_recording_on_xrun (false);
	_session.reset (new Session (*_engine, _dir + "/take", "take"));
	std::shared_ptr<AudioTrack> taker = _session->new_audio_track (1, 2, nullptr, 1, "taker", PresentationInfo::max_order).front ();
	taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (taker->record_enabled ());
	Warnings warnings;
	_session->maybe_enable_record ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording () && _session->transport_sample () > 48000; }, 20000));

	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	const samplepos_t frozen_at = _session->transport_sample ();
	const auto t0 = std::chrono::steady_clock::now ();
	/* frozen while the cycles are stopped */
	while (std::chrono::steady_clock::now () - t0 < std::chrono::seconds (3)) {
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
	}
	kill (_server->pid (), SIGCONT);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > frozen_at + 48000; }, 20000));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 20000));
	ASSERT_TRUE (taker->disk_writer ()->wait_until_finished (20000));
	EXPECT_TRUE (_engine->running ());

	/* a mark at the place of the freeze (a loaded machine gives dropouts of
	 * its own, anywhere), and one dropout told once: no two marks at one place */
	auto near_freeze = [&] (std::vector<samplepos_t> const& at) {
		return std::count_if (at.begin (), at.end (), [&] (samplepos_t x) { return x >= frozen_at - 48000 && x <= frozen_at + 48000; });
	};
	auto twice = [] (std::vector<samplepos_t> at) {
		std::sort (at.begin (), at.end ());
		return std::adjacent_find (at.begin (), at.end ()) != at.end ();
	};
	auto marks = [&] () {
		std::vector<samplepos_t> at;
		for (auto l : _session->locations ()->list ()) {
			if (l->is_xrun ()) {
				at.push_back (l->start_sample ());
			}
		}
		return at;
	};
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return near_freeze (marks ()) >= 1; }, 20000));
	EXPECT_FALSE (twice (marks ()));
	/* the take knows where it lacks the stretch */
	ASSERT_EQ (taker->playlist ()->n_regions (), 1u);
	std::shared_ptr<Region> take = taker->playlist ()->region_list ().front ();
	XrunPositions xruns;
	take->captured_xruns (xruns, true);
	const std::vector<samplepos_t> kept (xruns.begin (), xruns.end ());
	EXPECT_GE (near_freeze (kept), 1);
	EXPECT_FALSE (twice (kept));
	/* and the user how long it lasted */
	auto told = [&] () {
		for (auto const& w : warnings.said ()) {
			if (w.find ("ran no cycle for") != std::string::npos) {
				return w;
			}
		}
		return std::string ();
	};
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !told ().empty (); }, 20000));
	const std::string w = told ();
	const double secs = w.empty () ? 0 : std::atof (w.c_str () + w.find ("ran no cycle for") + strlen ("ran no cycle for"));
	EXPECT_GE (secs, 2.5) << w;
	EXPECT_LE (secs, 20.0) << w;
}

/* The server freezes for longer than a request is waited for during a take:
 * the engine gives it up and says so, the take keeps what was recorded up to
 * the freeze as a region, the place it was cut is marked, and once the server
 * goes on the engine starts on it again. */
TEST_F (JackTest, AServerFrozenLongDuringATakeKeepsTheTakeAndTellsWhy)
{
	Config->set_create_xrun_marker (true);
	Config->set_stop_recording_on_xrun (false);
	_session.reset (new Session (*_engine, _dir + "/take", "take"));
	std::shared_ptr<AudioTrack> taker = _session->new_audio_track (1, 2, nullptr, 1, "taker", PresentationInfo::max_order).front ();
	taker->rec_enable_control ()->set_value (1, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (taker->record_enabled ());
	Halts halts (*_engine);
	_session->maybe_enable_record ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording () && _session->transport_sample () > 96000; }, 20000));

	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	const samplepos_t frozen_at = _session->transport_sample ();
	const auto t0 = std::chrono::steady_clock::now ();
	while (std::chrono::steady_clock::now () - t0 < std::chrono::seconds (10)) {
		std::this_thread::sleep_for (std::chrono::milliseconds (100));
	}
	const bool halted_while_frozen = halts.count.load () == 1;
	kill (_server->pid (), SIGCONT);
	EXPECT_TRUE (halted_while_frozen);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return halts.count.load () >= 1; }, 20000));
	EXPECT_EQ (halts.count.load (), 1);
	EXPECT_NE (halts.why.find ("did not answer"), std::string::npos) << halts.why;
	EXPECT_FALSE (_engine->running ());
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, 20000));
	ASSERT_TRUE (taker->disk_writer ()->wait_until_finished (20000));

	/* the take, up to the freeze */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return taker->playlist ()->n_regions () == 1; }, 20000));
	std::shared_ptr<Region> take = taker->playlist ()->region_list ().front ();
	EXPECT_GE (take->position_sample () + take->length_samples (), frozen_at - 48000);
	EXPECT_LE (take->position_sample () + take->length_samples (), frozen_at + 48000);
	/* its file holds all of it */
	std::shared_ptr<AudioFileSource> file = std::dynamic_pointer_cast<AudioFileSource> (take->source ());
	ASSERT_TRUE (file);
	EXPECT_GE (file->length ().samples (), take->length_samples ());
	struct stat st;
	ASSERT_EQ (stat (file->path ().c_str (), &st), 0) << file->path ();
	EXPECT_GE ((int64_t) st.st_size, (int64_t) take->length_samples () * 2) << file->path ();
	/* the place it was cut is marked */
	auto near_freeze = [&] (std::vector<samplepos_t> const& at) {
		return std::count_if (at.begin (), at.end (), [&] (samplepos_t x) { return x >= frozen_at - 48000 && x <= frozen_at + 48000; });
	};
	/* (a loaded machine gives dropouts of its own, anywhere; none twice) */
	std::vector<samplepos_t> marks;
	for (auto l : _session->locations ()->list ()) {
		if (l->is_xrun ()) {
			marks.push_back (l->start_sample ());
		}
	}
	std::sort (marks.begin (), marks.end ());
	std::string at;
	for (samplepos_t m : marks) {
		at += " " + std::to_string (m);
	}
	EXPECT_GE (near_freeze (marks), 1) << "marks at" << at << ", frozen at " << frozen_at;
	EXPECT_EQ (std::adjacent_find (marks.begin (), marks.end ()), marks.end ()) << "marks at" << at << ", frozen at " << frozen_at;

	/* the server goes on: once it answers again, a start joins it */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () {
		jack_client_t* c = _server->open_client ("after");
		if (c) {
			jack_client_close (c);
		}
		return c != nullptr;
	}, 60000));
	EXPECT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
	EXPECT_TRUE (_engine->running ());
	const samplecnt_t done = _engine->processed_samples ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > done + 48000; }, 20000));
}

/* Given up on a frozen server while another program's slow client makes it
 * tell of a dropout every cycle: once the server goes on, the client given up
 * on leaves it (out of the graph, asking for no more news, its ports gone)
 * without holding it, and a start joins it again under the engine's own
 * name, with every port back. */
TEST_F (JackTest, AClientGivenUpOnAFrozenServerLeavesItWhileDropoutsAreToldEachCycle)
{
	if (_server->name ().empty ()) {
		GTEST_SKIP () << "PipeWire's server tells its news from a thread of its own";
	}
	_session.reset (new Session (*_engine, _dir + "/slow", "slow"));
	_session->new_audio_track (1, 2, nullptr, 4, "taker", PresentationInfo::max_order);
	size_t n_ports = 0;
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return (n_ports = ports_of (_client).size ()) >= 20; }, 20000)) << n_ports;
	/* (the delay outlives the slow client) */
	const unsigned late_us = 3 * period () * 1000000 / rate ();
	std::unique_ptr<jack_client_t, int (*) (jack_client_t*)> slow (_server->open_client ("slowpoke"), jack_client_close);
	ASSERT_TRUE (slow);
	jack_set_process_callback (slow.get (), [] (jack_nframes_t, void* arg) -> int {
		std::this_thread::sleep_for (std::chrono::microseconds (*(const unsigned*) arg));
		return 0;
	}, (void*) &late_us);
	ASSERT_EQ (jack_activate (slow.get ()), 0);
	std::this_thread::sleep_for (std::chrono::seconds (1));

	Halts halts (*_engine);
	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	const bool halted = VelmorTest::wait_for ([&] () { return halts.count.load () >= 1; }, 30000);
	kill (_server->pid (), SIGCONT);
	ASSERT_TRUE (halted);
	EXPECT_NE (halts.why.find ("did not answer"), std::string::npos) << halts.why;
	/* a few seconds of a dropout told each cycle */
	std::this_thread::sleep_for (std::chrono::seconds (3));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () {
		jack_client_t* c = _server->open_client ("after");
		if (c) {
			jack_client_close (c);
		}
		return c != nullptr;
	}, 30000));
	EXPECT_EQ (within (60, "starting the engine again", [this] () { return _engine->start (); }), 0) << _engine->last_backend_error ();
	EXPECT_TRUE (_engine->running ());
	size_t back = 0;
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return (back = ports_of (_client).size ()) == n_ports; }, 20000)) << back << " of " << n_ports;
	const samplecnt_t done = _engine->processed_samples ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > done + 48000; }, 20000));
	jack_deactivate (slow.get ());
}

/* A server stopped while callers queue at its socket (a test freezing its
 * own, with other test programs looking for free slots meanwhile) is found
 * there at once: the look waits for no answer. */
TEST_F (JackTest, AStoppedServerWithAFullQueueIsFoundThereWithoutWaiting)
{
	if (_server->name ().empty ()) {
		GTEST_SKIP () << "PipeWire's server has no name of jackd's";
	}
	const std::string path = "/dev/shm/jack_" + _server->name () + "_" + std::to_string (getuid ()) + "_0";
	struct sockaddr_un addr;
	ASSERT_LT (path.size (), sizeof (addr.sun_path));
	memset (&addr, 0, sizeof (addr));
	addr.sun_family = AF_UNIX;
	strcpy (addr.sun_path, path.c_str ());
	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	/* callers the stopped server never takes, until its queue is full */
	std::vector<int> queued;
	bool full = false;
	while (!full && queued.size () < 100000) {
		const int fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
		if (fd < 0) {
			break;
		}
		if (connect (fd, (struct sockaddr*) &addr, sizeof (addr)) != 0) {
			full = errno == EAGAIN;
			close (fd);
			if (!full) {
				break;
			}
		} else {
			queued.push_back (fd);
		}
	}
	const int answers = full ? within (10, "looking for the stopped server", [this] () { return jackd_slot::answers (_server->name ()) ? 1 : 0; }) : -1;
	for (int fd : queued) {
		close (fd);
	}
	kill (_server->pid (), SIGCONT);
	ASSERT_TRUE (full) << queued.size () << " callers queued: " << strerror (errno);
	EXPECT_EQ (answers, 1);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->processed_samples () > 0 && _engine->running (); }, 20000));
}

/* The jackd slots while our server runs: a program that has a temporary
 * folder of its own (TMPDIR) takes none of them under our server's name, and
 * clearing what a server of that name left leaves ours running. */
TEST_F (JackTest, AnotherProgramsSlotsLeaveOurServerAlone)
{
	if (_server->name ().empty ()) {
		GTEST_SKIP () << "PipeWire's server has no name of jackd's";
	}
	const char* t = getenv ("TMPDIR");
	const std::string old_tmp = t ? t : "";
	setenv ("TMPDIR", _dir.c_str (), 1);
	std::vector<int> taken;
	std::vector<std::string> names;
	for (int s; (s = jackd_slot::take (200)) >= 0;) {
		taken.push_back (s);
		names.push_back (jackd_slot::server_name (s));
	}
	for (int s : taken) {
		jackd_slot::give_back (s);
	}
	if (t) {
		setenv ("TMPDIR", old_tmp.c_str (), 1);
	} else {
		unsetenv ("TMPDIR");
	}
	EXPECT_EQ (std::find (names.begin (), names.end (), _server->name ()), names.end ()) << _server->name ();
	jackd_slot::clear_leftovers (_server->name ());
	jack_client_t* c = _server->open_client ("after");
	EXPECT_NE (c, nullptr);
	if (c) {
		jack_client_close (c);
	}
	EXPECT_TRUE (_engine->running ());
	EXPECT_EQ (_engine->stop (), 0);
	EXPECT_EQ (_engine->start (), 0) << _engine->last_backend_error ();
}

/* A server that freezes under a running session (SIGSTOP): closing the
 * session, as quitting the program does before it stops the engine, asks the
 * server to disconnect and drop each port. The first request it does not
 * answer (nor runs a cycle) for a few seconds gives it up: the rest are only
 * our own, the stop after them does not wait for it again, and the user is
 * told why once. */
TEST_F (JackTest, AFrozenServerDoesNotHoldTheSessionsClose)
{
	_session.reset (new Session (*_engine, _dir + "/frozen", "frozen"));
	AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 4, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 4u);
	/* the tracks' outputs feed the master's inputs on the server */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tl.back ()->output ()->connected (); }, 20000));
	Halts halts (*_engine);
	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);

	const auto t0 = std::chrono::steady_clock::now ();
	within (120, "closing the session", [this] () {
		_session.reset ();
		return 0;
	});
	EXPECT_EQ (stop_within (120), 0);
	EXPECT_LT (std::chrono::steady_clock::now () - t0, std::chrono::seconds (30));
	EXPECT_FALSE (_engine->running ());
	EXPECT_EQ (halts.count.load (), 1);
	EXPECT_NE (halts.why.find ("did not answer"), std::string::npos) << halts.why;

	/* it goes on: the engine starts on it again (once it has caught up with
	 * what it was asked meanwhile, slowly on a loaded machine) */
	kill (_server->pid (), SIGCONT);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->start () == 0; }, 60000)) << _engine->last_backend_error ();
	EXPECT_EQ (halts.count.load (), 1);
}

/* A start on a server that is frozen gives up after a while, says why and
 * leaves the engine stopped; once the server goes on, a start joins it. */
TEST_F (JackTest, AStartOnAFrozenServerGivesUpAndSaysWhy)
{
	ASSERT_EQ (_engine->stop (), 0);
	ASSERT_EQ (kill (_server->pid (), SIGSTOP), 0);
	const auto t0 = std::chrono::steady_clock::now ();
	EXPECT_EQ (within (120, "starting the engine", [this] () { return _engine->start (); }), -1);
	EXPECT_LT (std::chrono::steady_clock::now () - t0, std::chrono::seconds (30));
	EXPECT_FALSE (_engine->running ());
	EXPECT_NE (_engine->last_backend_error ().find ("did not answer"), std::string::npos) << _engine->last_backend_error ();

	kill (_server->pid (), SIGCONT);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _engine->start () == 0; }, 60000)) << _engine->last_backend_error ();
	EXPECT_TRUE (_engine->running ());
}

/* A thread that read a port's handle before a stop and uses it after the next
 * start (it was held up meanwhile) reaches nothing: neither the port that now
 * has the handle's place on the server nor the port it meant, whose new handle
 * works. */
TEST_F (JackTest, AHandleFromBeforeARestartIsRefused)
{
	_session.reset (new Session (*_engine, _dir + "/stale", "stale"));
	AudioTrackList tl = _session->new_audio_track (2, 2, nullptr, 4, "T", PresentationInfo::max_order);
	ASSERT_EQ (tl.size (), 4u);
	std::shared_ptr<Port> port = tl.front ()->output ()->ports ().port (0);
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	const PortHandle stale = port->port_handle ();
	const std::string name = be->get_port_name (stale);
	ASSERT_FALSE (name.empty ());
	const std::vector<std::string> ours = our_ports ();

	ASSERT_EQ (_engine->stop (), 0);
	ASSERT_EQ (_engine->start (), 0);
	size_t back = 0;
	ASSERT_TRUE (ports_come_back (ours.size (), back)) << back << " of " << ours.size ();

	EXPECT_EQ (be->get_port_name (stale), "");
	EXPECT_FALSE (be->connected (stale));
	EXPECT_EQ (be->set_port_name (stale, "taken"), -1);
	be->unregister_port (stale);
	/* the server does what it is asked in turn: once a port asked for after it
	 * is there, a port the stale handle reached would be gone */
	const PortHandle marker = be->register_port ("marker", DataType::AUDIO, IsOutput);
	ASSERT_TRUE (marker);
	const std::string marker_name = be->get_port_name (marker);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { auto p = our_ports (); return std::find (p.begin (), p.end (), marker_name) != p.end (); }, 20000));
	std::vector<std::string> now = our_ports (), before = ours;
	now.erase (std::remove (now.begin (), now.end (), marker_name), now.end ());
	be->unregister_port (marker);
	std::sort (now.begin (), now.end ());
	std::sort (before.begin (), before.end ());
	EXPECT_EQ (now, before);
	EXPECT_EQ (be->get_port_name (port->port_handle ()), name);
}

/* Another program's port that goes away, whose place the server gives to the
 * next port registered: a handle of the port that went reaches nothing, and
 * the new port gets a handle of its own. */
TEST_F (JackTest, AHandleOfAnotherProgramsPortThatWentIsRefused)
{
	jack_client_t* other = _server->open_client ("other");
	ASSERT_NE (other, nullptr);
	ASSERT_EQ (jack_activate (other), 0);
	const std::string client = jack_get_client_name (other);
	jack_port_t* in = jack_port_register (other, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
	jack_port_t* a = jack_port_register (other, "a", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
	ASSERT_NE (in, nullptr);
	ASSERT_NE (a, nullptr);
	std::shared_ptr<AudioBackend> be = _engine->current_backend ();
	PortHandle h = nullptr;
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return (h = be->get_port_by_name (client + ":a")) != nullptr; }, 20000));
	EXPECT_EQ (be->get_port_name (h), client + ":a");

	jack_port_unregister (other, a);
	jack_port_t* b = jack_port_register (other, "b", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
	ASSERT_NE (b, nullptr);
	/* once the server's notices have reached the engine's client */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return be->get_port_name (h).empty (); }, 20000)) << be->get_port_name (h);
	PortHandle hb = nullptr;
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return (hb = be->get_port_by_name (client + ":b")) != nullptr; }, 20000));
	EXPECT_NE (hb, h);
	EXPECT_EQ (be->get_port_name (hb), client + ":b");
	/* the old handle reaches neither the new port nor its connections */
	EXPECT_EQ (be->get_port_name (h), "");
	EXPECT_EQ (be->connect (h, client + ":in"), -1);
	EXPECT_EQ (jack_port_connected (b), 0);
	EXPECT_EQ (be->connect (hb, client + ":in"), 0);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return jack_port_connected (b) == 1; }, 20000));
	jack_deactivate (other);
	jack_client_close (other);
}

/* A handle kept from the engine's earlier JACK backend (the user chose another
 * backend and then JACK again) reaches nothing of the new one, through any of
 * its restarts. */
TEST_F (JackTest, AHandleOfAnEarlierBackendIsRefused)
{
	std::shared_ptr<AudioBackend> first = _engine->current_backend ();
	const PortHandle h = first->register_port ("probe", DataType::AUDIO, IsOutput);
	ASSERT_TRUE (h);
	ASSERT_FALSE (first->get_port_name (h).empty ());
	ASSERT_EQ (_engine->stop (), 0);
	ASSERT_TRUE (_engine->set_backend ("None (Dummy)", _client));
	ASSERT_TRUE (_engine->set_backend ("JACK", _client));
	std::shared_ptr<AudioBackend> second = _engine->current_backend ();
	ASSERT_NE (second, first);
	ASSERT_EQ (second->set_device_name (_server->name ().empty () ? "Default" : _server->name ()), 0);
	for (int round = 0; round < 4; ++round) {
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _engine->start () == 0 || !_server->running (); }, 30000) && _engine->running ())
		        << "round " << round << ": " << _engine->last_backend_error ();
		/* the new client's slots taken, more than the first had */
		std::vector<std::string> all;
		second->get_ports ("", DataType::NIL, PortFlags (0), all);
		for (auto const& n : all) {
			EXPECT_TRUE (second->get_port_by_name (n)) << n;
		}
		for (int i = 0; i < 4; ++i) {
			EXPECT_TRUE (second->register_port ("probe" + std::to_string (i), DataType::AUDIO, IsOutput));
		}
		EXPECT_EQ (second->get_port_name (h), "") << "round " << round;
		EXPECT_EQ (second->port_data_type (h), DataType::NIL) << "round " << round;
		ASSERT_EQ (_engine->stop (), 0);
	}
}


/* A MIDI clip queued on a cue track's slot while the transport is stopped,
 * cue recording on, and the transport started, again and again, on the
 * server's own process thread (jackd2's is far smaller than a program's
 * main thread): the clip plays each time, and the engine runs on. */
TEST_F (JackTest, AQueuedMidiClipWithCueRecordingOnStartsAgainAndAgain)
{
	const std::string path = _dir + "/riff.mid";
	{
		Noktal::SMF smf;
		ASSERT_EQ (smf.create (path, 1, 1920), 0);
		smf.begin_write ();
		for (int i = 0; i < 8; ++i) {
			const uint8_t on[3] = { 0x90, (uint8_t) (60 + i), 100 }, off[3] = { 0x80, (uint8_t) (60 + i), 0 };
			ASSERT_TRUE (smf.append_event_delta (0, 3, on));
			ASSERT_TRUE (smf.append_event_delta (240, 3, off));
		}
		ASSERT_EQ (smf.end_write (path), 0);
	}
	_session.reset (new Session (*_engine, _dir + "/cues", "cues"));
	MidiTrackList mt = _session->new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), false, std::shared_ptr<PluginInfo> (), nullptr, nullptr, 1, "Keys",
	                                             PresentationInfo::max_order, Normal, false, true);
	ASSERT_EQ (mt.size (), 1u);
	std::shared_ptr<TriggerBox> box = mt.front ()->triggerbox ();
	ASSERT_TRUE (box);
	ASSERT_EQ (box->set_from_path (0, path), 0);
	TriggerPtr tr = box->trigger (0);
	ASSERT_TRUE (tr && tr->has_data ());
	TriggerBox::set_cue_recording (true);
	for (int start = 0; start < 21; ++start) {
		SCOPED_TRACE ("start " + std::to_string (start + 1));
		/* queued while stopped, from its cue */
		_session->trigger_cue_row (0);
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tr->state () == Trigger::Running; }, 20000)) << "state " << (int) tr->state ();
		const samplepos_t at = _session->transport_sample ();
		/* a cue launched while rolling too, as cue recording marks it */
		_session->trigger_cue_row (0);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > at + 24000; }, 20000));
		_session->request_stop ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped (); }, 20000));
		box->stop_all (true);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return tr->state () == Trigger::Stopped; }, 20000));
		ASSERT_TRUE (_engine->running ());
	}
	TriggerBox::set_cue_recording (false);
	/* the launches while rolling were recorded as cue markers */
	size_t cues = 0;
	for (Location* l : _session->locations ()->list ()) {
		cues += l->is_cue_marker () ? 1 : 0;
	}
	EXPECT_GE (cues, 1u);
	EXPECT_TRUE (_server->running ());
}
