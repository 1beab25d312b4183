#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "fixture.h"

#include "velmor/session/location.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session_event.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;

class TransportTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		new_session ("transport");
	}

	bool wait_rolling (bool yn)
	{
		return VelmorTest::wait_for ([&] () { return _session->transport_rolling () == yn; }, 3000);
	}
};

TEST_F (TransportTest, RollsLocatesAndStops)
{
	EXPECT_TRUE (_session->transport_stopped ());
	EXPECT_EQ (_session->transport_sample (), 0);

	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	const samplepos_t p1 = _session->transport_sample ();
	run_cycles (20);
	const samplepos_t p2 = _session->transport_sample ();
	/* one period of 256 samples per cycle (the first may have been under way) */
	EXPECT_GE (p2 - p1, 19 * 256);
	EXPECT_EQ ((p2 - p1) % 256, 0);

	std::atomic<int> located (0);
	ZELT::ScopedConnection c;
	_session->Located.connect_same_thread (c, [&] () { ++located; });

	/* a locate while rolling keeps rolling from the new place */
	_session->request_locate (480000, false, RollIfAppropriate);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () >= 480000 && _session->transport_sample () < 480000 + 48000; }));
	EXPECT_TRUE (_session->transport_rolling ());
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return located > 0; }));

	/* a locate that must stop */
	_session->request_locate (96000, false, MustStop);
	ASSERT_TRUE (wait_rolling (false));
	run_cycles (4);
	EXPECT_EQ (_session->transport_sample (), 96000);
	run_cycles (10);
	EXPECT_EQ (_session->transport_sample (), 96000);

	/* and one that must roll */
	_session->request_locate (1000, false, MustRoll);
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_GE (_session->transport_sample (), 1000);

	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
	const samplepos_t stopped_at = _session->transport_sample ();
	run_cycles (10);
	EXPECT_EQ (_session->transport_sample (), stopped_at);
}

TEST_F (TransportTest, AutoReturnGoesBackWhereTheRollStarted)
{
	_session->config.set_auto_return (true);
	_session->request_locate (48000, false, MustStop);
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 48000; }));
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	run_cycles (10);
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == 48000; }));
}

/* A rewind or a fast-forward goes somewhere: auto-return does not undo it
 * unless the user asks for that; a roll at the play speed still returns. */
TEST_F (TransportTest, AutoReturnAfterWindingOnlyWhenAsked)
{
	_session->config.set_auto_return (true);
	struct Case {
		const char* what;
		double first, then; /* speeds: from standing, and while rolling (0: none) */
		bool allowed;
		bool returns;
	};
	const Case cases[] = {
		{ "fast-forward", 4.0, 0, false, false },
		{ "rewind", -2.0, 0, false, false },
		{ "rolled, then wound", 1.0, 3.0, false, false },
		{ "fast-forward, allowed", 4.0, 0, true, true },
		{ "rolled, then wound, allowed", 1.0, -2.0, true, true },
		{ "rolled", 1.0, 0, false, true },
	};
	const samplepos_t from = 480000;
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Config->set_auto_return_after_rewind_ffwd (c.allowed);
		_session->request_locate (from, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped () && _session->transport_sample () == from; }));
		_session->request_transport_speed (c.first);
		ASSERT_TRUE (wait_rolling (true));
		run_cycles (8);
		if (c.then != 0) {
			_session->request_transport_speed (c.then);
			ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actual_speed () == c.then; }));
			run_cycles (8);
		}
		_session->request_stop ();
		ASSERT_TRUE (wait_rolling (false));
		if (c.returns) {
			EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () == from; }));
		} else {
			run_cycles (20);
			EXPECT_NE (_session->transport_sample (), from);
		}
	}
	Config->set_auto_return_after_rewind_ffwd (false);
}

/* With "recording-resets-xrun-count" the count shown starts again with each
 * take; without it the dropouts before the take stay counted. */
TEST_F (TransportTest, StartingToRecordResetsTheXrunCountWhenAsked)
{
	for (bool resets : { false, true }) {
		SCOPED_TRACE (resets ? "resets" : "keeps");
		Config->set_recording_resets_xrun_count (resets);
		_session->reset_xrun_count ();
		/* slow cycles while stopped */
		_dummy->set_extra_cycle_time_us ((uint32_t) (_engine->usecs_per_cycle () * 1.5));
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->get_xrun_count () >= 5; }));
		_dummy->set_extra_cycle_time_us (0);
		run_cycles (2);
		const uint32_t before = _session->get_xrun_count ();
		/* a roll without recording leaves the count alone */
		_session->request_roll ();
		ASSERT_TRUE (wait_rolling (true));
		_session->request_stop ();
		ASSERT_TRUE (wait_rolling (false));
		EXPECT_GE (_session->get_xrun_count (), before);
		_session->maybe_enable_record ();
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording (); }));
		run_cycles (2);
		if (resets) {
			/* (a loaded machine may drop a cycle or two of its own) */
			EXPECT_LT (_session->get_xrun_count (), before);
		} else {
			EXPECT_GE (_session->get_xrun_count (), before);
		}
		_session->request_stop ();
		ASSERT_TRUE (wait_rolling (false));
		_session->disable_record (false);
	}
	Config->set_recording_resets_xrun_count (false);
}

/* With "stop-on-grid" a stop rolls on to the next line of the editor's musical
 * grid and stops on it; without a grid, or without the option, it stops at once.
 * (The session's tempo: 120 bpm in 4/4, a beat half a second.) */
TEST_F (TransportTest, AStopWaitsForTheNextGridLineWhenAsked)
{
	const samplepos_t beat = 24000, bar = 4 * beat;
	struct Case {
		const char* what;
		bool on;
		uint32_t bar_mod, beat_div;
		samplepos_t spacing; /* of the grid's lines */
		bool waits;
	};
	const Case cases[] = {
		{ "beats", true, 0, 1, beat, true },
		{ "half beats", true, 0, 2, beat / 2, true },
		{ "bars", true, 1, 0, bar, true },
		{ "no grid", true, 0, 0, beat, false },
		{ "option off", false, 0, 1, beat, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Config->set_stop_on_grid (c.on);
		_session->set_transport_grid (c.bar_mod, c.beat_div);
		_session->request_locate (0, false, MustStop);
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_stopped () && _session->transport_sample () == 0; }));
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () >= beat + 256; }));
		const samplepos_t asked = _session->transport_sample ();
		_session->request_stop ();
		ASSERT_TRUE (wait_rolling (false));
		run_cycles (4);
		const samplepos_t at = _session->transport_sample ();
		/* (cycles of 256 samples from 0 never end on a beat line before 768000) */
		EXPECT_EQ (at % c.spacing == 0, c.waits) << at;
		if (c.waits) {
			/* the first line after the request (a loaded machine may take the
			 * request a little later) */
			EXPECT_GT (at, asked);
			EXPECT_LE (at, (asked / c.spacing + 2) * c.spacing);
		}
	}
	Config->set_stop_on_grid (false);
	_session->set_transport_grid (0, 0);
}

TEST_F (TransportTest, LoopsThroughTheLoopRange)
{
	const samplepos_t ls = 48000, le = 48000 + 256 * 40 + 100;
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (ls), Temporal::timepos_t (le), "Loop", Location::IsAutoLoop));
	std::atomic<int> loops (0);
	ZELT::ScopedConnection c;
	_session->TransportLooped.connect_same_thread (c, [&] () { ++loops; });

	/* the positions the process thread goes through */
	std::mutex m;
	std::vector<samplepos_t> seen;
	std::atomic<bool> watching (true);
	std::thread watcher ([&] () {
		while (watching) {
			const samplepos_t p = _session->transport_sample ();
			{
				std::lock_guard<std::mutex> lm (m);
				if (seen.empty () || seen.back () != p) seen.push_back (p);
			}
			std::this_thread::sleep_for (std::chrono::microseconds (300));
		}
	});

	_session->request_play_loop (true);
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_TRUE (_session->get_play_loop ());
	/* the cycle that passes the loop end tells the readers where its rest belongs */
	samplepos_t wls = 0, wle = 0;
	EXPECT_TRUE (_session->loop_wrap_in_cycle (le - 100, le + 156, wls, wle));
	EXPECT_EQ (wls, ls);
	EXPECT_EQ (wle, le);
	EXPECT_FALSE (_session->loop_wrap_in_cycle (le - 256, le, wls, wle));
	EXPECT_FALSE (_session->loop_wrap_in_cycle (ls, ls + 256, wls, wle));
	/* three times round the loop at least */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return loops >= 3; }, 5000));
	watching = false;
	watcher.join ();

	{
		std::lock_guard<std::mutex> lm (m);
		/* once the loop has started, every position lies inside the loop */
		size_t first_in = 0;
		while (first_in < seen.size () && !(seen[first_in] >= ls && seen[first_in] < le)) ++first_in;
		ASSERT_LT (first_in, seen.size ());
		int wraps = 0;
		for (size_t i = first_in; i < seen.size (); ++i) {
			EXPECT_GE (seen[i], ls) << i;
			EXPECT_LT (seen[i], le) << i;
			if (i > first_in && seen[i] < seen[i - 1]) ++wraps;
		}
		EXPECT_GE (wraps, 2);
	}

	/* leaving the loop stops the transport */
	_session->request_play_loop (false);
	ASSERT_TRUE (wait_rolling (false));
	EXPECT_FALSE (_session->get_play_loop ());
}

TEST_F (TransportTest, BoundedRollStopsAtItsEnd)
{
	_session->request_bounded_roll (10000, 10000 + 256 * 20);
	ASSERT_TRUE (wait_rolling (true));
	ASSERT_TRUE (wait_rolling (false));
	EXPECT_EQ (_session->transport_sample (), 10000 + 256 * 20);
}

TEST_F (TransportTest, MasterRecordDisengagesOnStopUnlessLatched)
{
	struct Case {
		bool latched;
		Session::RecordState after_stop;
	};
	const Case cases[] = {
		{ false, Session::Disabled },
		{ true, Session::Enabled },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.latched ? "latched" : "not latched");
		Config->set_latched_record_enable (c.latched);
		std::atomic<int> changes (0);
		ZELT::ScopedConnection conn;
		_session->RecordStateChanged.connect_same_thread (conn, [&] () { ++changes; });
		_session->maybe_enable_record ();
		ASSERT_EQ (_session->record_status (), Session::Enabled);
		_session->request_roll ();
		ASSERT_TRUE (wait_rolling (true));
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording (); }));
		const int before = changes;
		_session->request_stop ();
		ASSERT_TRUE (wait_rolling (false));
		EXPECT_EQ (_session->record_status (), c.after_stop);
		/* the button follows: the change is announced */
		EXPECT_TRUE (VelmorTest::wait_for ([&] () { return changes > before; }));
		_session->disable_record (false);
	}
	Config->set_latched_record_enable (false);
}

TEST_F (TransportTest, RecordEnableFollowsTheTransportAndPunchRange)
{
	Config->set_latched_record_enable (true);
	_session->maybe_enable_record ();
	EXPECT_EQ (_session->record_status (), Session::Enabled);
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording (); }));
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
	EXPECT_EQ (_session->record_status (), Session::Enabled);

	/* with punch-in the recording starts at the punch range */
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (256 * 30), Temporal::timepos_t (256 * 60), "Punch", Location::IsAutoPunch));
	_session->config.set_punch_in (true);
	_session->config.set_punch_out (true);
	_session->request_locate (0, false, MustRoll);
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_FALSE (_session->actively_recording ());
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording (); }));
	EXPECT_GE (_session->transport_sample (), 256 * 30);
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return !_session->actively_recording (); }));
	EXPECT_GE (_session->transport_sample (), 256 * 60);
	_session->disable_record (false);
	EXPECT_EQ (_session->record_status (), Session::Disabled);
	Config->set_latched_record_enable (false);
}

TEST_F (TransportTest, ClickSoundsOnTheBeats)
{
	Config->set_clicking (true);
	/* at 120 bpm a beat every 24000 samples: rolling for a second gives two clicks */
	_dummy->playback_peak (0, true);
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 30000; }));
	_session->request_stop ();
	EXPECT_GT (_dummy->playback_peak (0, true), 0.1f);
	Config->set_clicking (false);
	run_cycles (10);
	_dummy->playback_peak (0, true);
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 90000; }));
	EXPECT_EQ (_dummy->playback_peak (0, true), 0.f);
}

/* The user's click sounds, set before the session is opened, are the ones
 * the metronome plays in it; here a session opened again from its file. */
TEST_F (TransportTest, ClickPlaysTheUsersSoundsInASessionOpenedAgain)
{
	/* 50 ms at 0.8, louder than the built-in click (0.5 at most) */
	const std::string sound = _dir + "/my-click.wav";
	ASSERT_TRUE (VelmorTest::write_wav (sound, { std::vector<float> (2400, 0.8f) }, 48000));
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	_session.reset ();
	Config->set_click_sound (sound);
	Config->set_click_emphasis_sound (sound);
	_session.reset (new Session (*_engine, path, "transport"));
	ASSERT_TRUE (_session->click_io ());

	Config->set_clicking (true);
	_dummy->playback_peak (0, true);
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	/* the bar's first beat (the emphasis) and the second */
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > 30000; }));
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
	EXPECT_NEAR (_dummy->playback_peak (0, true), 0.8f, 0.01f);
	Config->set_clicking (false);
	Config->set_click_sound ("");
	Config->set_click_emphasis_sound ("");
}

TEST_F (TransportTest, RollRequestKeepsAShuttleSpeed)
{
	_session->request_transport_speed (2.0);
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	run_cycles (4);
	EXPECT_DOUBLE_EQ (_session->actual_speed (), 2.0);
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
	/* from a standstill a roll request plays at the default speed */
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	run_cycles (4);
	EXPECT_DOUBLE_EQ (_session->actual_speed (), 1.0);
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));
}

/* Events come from the pool of the thread that makes them; one freed in another thread
 * (the process thread) goes back to that pool and is used again; a pool that runs dry
 * falls back to the heap. */
TEST (SessionEvents, FreedEventsReturnToTheirThreadsPool)
{
	std::thread maker ([] () {
		SessionEvent::create_per_thread_pool ("events test", 2);
		ASSERT_TRUE (SessionEvent::has_per_thread_pool ());
		SessionEvent* a = new SessionEvent (SessionEvent::Locate, SessionEvent::Add, SessionEvent::Immediate, 100, 0);
		SessionEvent* b = new SessionEvent (SessionEvent::Locate, SessionEvent::Add, SessionEvent::Immediate, 200, 0);
		SessionEvent* c = new SessionEvent (SessionEvent::Locate, SessionEvent::Add, SessionEvent::Immediate, 300, 0);
		EXPECT_EQ (c->target_sample, 300);
		std::thread process ([&] () {
			delete a;
			delete c;
		});
		process.join ();
		SessionEvent* d = new SessionEvent (SessionEvent::SetLoop, SessionEvent::Add, SessionEvent::Immediate, 0, 0, true);
		EXPECT_EQ ((void*) d, (void*) a);
		EXPECT_TRUE (d->yes_or_no);
		delete b;
		delete d;
	});
	maker.join ();
}

/* A thread's pool goes when the thread has ended and the last event made from it has been
 * freed (each session's butler made one that stayed for the program's life). */
TEST (SessionEvents, APoolGoesWithItsThreadAndItsLastEvent)
{
	const int before = SessionEvent::live_pools ();
	struct Case {
		const char* what;
		bool event_outlives_thread;
	};
	for (Case c : { Case { "every event freed in the thread", false }, Case { "an event freed after the thread ended", true } }) {
		SCOPED_TRACE (c.what);
		SessionEvent* kept = nullptr;
		std::thread maker ([&] () {
			SessionEvent::create_per_thread_pool ("ends with its thread", 4);
			EXPECT_EQ (SessionEvent::live_pools (), before + 1);
			SessionEvent* ev = new SessionEvent (SessionEvent::Locate, SessionEvent::Add, SessionEvent::Immediate, 100, 0);
			if (c.event_outlives_thread) {
				kept = ev;
			} else {
				delete ev;
			}
		});
		maker.join ();
		if (kept) {
			EXPECT_EQ (SessionEvent::live_pools (), before + 1);
			EXPECT_EQ (kept->target_sample, 100);
			delete kept;
		}
		EXPECT_EQ (SessionEvent::live_pools (), before);
	}
}

/* Sessions opened one after the other keep no pool of their threads behind them. */
TEST_F (TransportTest, ClosedSessionsLeaveNoEventPoolBehind)
{
	_session.reset ();
	new_session ("warm");
	_session.reset ();
	const int before = SessionEvent::live_pools ();
	for (int i = 0; i < 3; ++i) {
		new_session ("again" + std::to_string (i));
		_session.reset ();
	}
	EXPECT_EQ (SessionEvent::live_pools (), before);
	new_session ();
}

/* The process thread frees nothing: a request it has run is freed on another thread, with
 * whatever the request held. */
TEST_F (TransportTest, RequestsAreFreedOffTheProcessThread)
{
	VelmorTest::FreeCounter c;
	std::atomic<int> ran (0);
	const int n = 8;
	for (int i = 0; i < n; ++i) {
		auto probe = std::make_shared<VelmorTest::FreeProbe> (c, [this] () { return _dummy->in_process_thread (); });
		SessionEvent* ev = new SessionEvent (SessionEvent::RealTimeOperation, SessionEvent::Add, SessionEvent::Immediate, 0, 0);
		ev->rt_slot = [probe, &ran] () { ++ran; };
		/* the request holds the last reference */
		probe.reset ();
		_session->queue_event (ev);
	}
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return c.freed == n; }));
	EXPECT_EQ (ran.load (), n);
	EXPECT_EQ (c.freed_on_process.load (), 0);
}

/* An xrun while recording leaves a marker at the transport position; the marker is added
 * by the butler, not by the backend's thread that reported the xrun. Every wait is
 * for what it waits for, however slowly a loaded machine gets there (and a loaded
 * machine gives xruns of its own, anywhere in the recording). */
TEST_F (TransportTest, XrunMarkersAreAddedOffTheProcessThread)
{
	Config->set_create_xrun_marker (true);
	Config->set_stop_recording_on_xrun (false);
	const int long_wait = 30000;
	std::atomic<int> added_on_process (0), marks (0);
	ZELT::ScopedConnection c;
	_session->locations ()->added.connect_same_thread (c, [&] (Location* l) {
		if (l->is_xrun ()) {
			if (_dummy->in_process_thread ()) {
				++added_on_process;
			}
			++marks;
		}
	});
	_session->maybe_enable_record ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_rolling (); }, long_wait));
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording () && _session->transport_sample () > 0; }, long_wait));
	/* slow cycles until one of them has left its mark */
	const samplepos_t slow_from = _session->transport_sample ();
	const int before = marks.load ();
	_dummy->set_extra_cycle_time_us ((uint32_t) (_engine->usecs_per_cycle () * 1.5));
	const bool marked = VelmorTest::wait_for ([&] () { return marks.load () > before; }, long_wait);
	_dummy->set_extra_cycle_time_us (0);
	ASSERT_TRUE (marked);
	/* the recording ends before the marks are counted, so that no more come */
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, long_wait));
	_session->disable_record (false);
	const samplepos_t stopped_at = _session->transport_sample ();
	EXPECT_EQ (added_on_process.load (), 0);
	/* the marks of the last slow cycles may still be on their way: the list
	 * and the announcements agree once they have all arrived */
	auto xrun_marks = [&] () {
		int n = 0;
		for (auto l : _session->locations ()->list ()) {
			n += l->is_xrun () ? 1 : 0;
		}
		return n;
	};
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return xrun_marks () == marks.load (); }, long_wait));
	int listed = 0, in_slow = 0;
	for (auto l : _session->locations ()->list ()) {
		if (l->is_xrun ()) {
			++listed;
			EXPECT_TRUE (l->is_mark ());
			/* where the transport was while recording */
			EXPECT_GE (l->start_sample (), 0);
			EXPECT_LE (l->start_sample (), stopped_at);
			in_slow += l->start_sample () >= slow_from ? 1 : 0;
		}
	}
	EXPECT_EQ (listed, marks.load ());
	/* the slow cycles' marks, past where the recording began */
	EXPECT_GE (in_slow, 1) << "the slow cycles left no mark past " << slow_from;
}

/* Two notices of one dropout (the server's and the engine's own finding of
 * it) with the transport standing between them leave one mark there; a
 * notice after the transport moved leaves another. */
TEST_F (TransportTest, OneMarkForTwoNoticesWithTheTransportWhereItWas)
{
	Config->set_create_xrun_marker (true);
	Config->set_stop_recording_on_xrun (false);
	const int long_wait = 30000;
	_session->maybe_enable_record ();
	_session->request_roll ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording () && _session->transport_sample () > 0; }, long_wait));
	auto marks_at = [&] (samplepos_t at) {
		int n = 0;
		for (auto l : _session->locations ()->list ()) {
			n += l->is_xrun () && l->start_sample () == at ? 1 : 0;
		}
		return n;
	};
	auto xrun_marks = [&] () {
		int n = 0;
		for (auto l : _session->locations ()->list ()) {
			n += l->is_xrun () ? 1 : 0;
		}
		return n;
	};
	/* slow cycles, so that the two notices come within one of them (a pair
	 * split by a cycle is made again) */
	_dummy->set_extra_cycle_time_us ((uint32_t) (_engine->usecs_per_cycle () * 20));
	samplepos_t at = -1;
	for (int tries = 0; tries < 20; ++tries) {
		const samplepos_t before = _session->transport_sample ();
		_session->xrun_recovery ();
		_session->xrun_recovery ();
		if (_session->transport_sample () == before) {
			at = before;
			break;
		}
	}
	_dummy->set_extra_cycle_time_us (0);
	ASSERT_GE (at, 0) << "the transport moved between every pair of notices";
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return marks_at (at) >= 1; }, long_wait));
	/* the transport moves on: a notice there is marked too */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->transport_sample () > at; }, long_wait));
	const int before_move = xrun_marks ();
	_session->xrun_recovery ();
	EXPECT_TRUE (VelmorTest::wait_for ([&] () { return xrun_marks () > before_move; }, long_wait));
	_session->request_stop ();
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return !_session->transport_rolling (); }, long_wait));
	/* the butler has added what was queued before the stop */
	ASSERT_TRUE (VelmorTest::wait_for ([&] () { return xrun_marks () > before_move; }, long_wait));
	EXPECT_EQ (marks_at (at), 1);
}

/* "Stop recording on xrun": a dropout while recording stops it, and the
 * session that stopped notes it for the GUI to tell once. A session opened
 * after one whose notice was never taken (closed before the GUI heard of its
 * dropout) has nothing to tell at a dropout of its own while it only rolls. */
TEST_F (TransportTest, ADropoutThatStopsARecordingIsNotedForItsSessionAlone)
{
	Config->set_create_xrun_marker (false);
	Config->set_stop_recording_on_xrun (true);
	auto dropout = [&] () {
		const uint32_t before = _session->get_xrun_count ();
		_dummy->set_extra_cycle_time_us ((uint32_t) (_engine->usecs_per_cycle () * 1.5));
		const bool came = VelmorTest::wait_for ([&] () { return _session->get_xrun_count () > before; }, 5000);
		_dummy->set_extra_cycle_time_us (0);
		return came;
	};
	auto record_until_a_dropout_stops_it = [&] () {
		_session->maybe_enable_record ();
		_session->request_roll ();
		ASSERT_TRUE (VelmorTest::wait_for ([&] () { return _session->actively_recording (); }));
		ASSERT_TRUE (dropout ());
		ASSERT_TRUE (wait_rolling (false)) << "the dropout did not stop the recording";
		_session->disable_record (false);
	};

	_session.reset ();
	new_session ("first");
	ASSERT_NO_FATAL_FAILURE (record_until_a_dropout_stops_it ());
	_session.reset ();

	new_session ("second");
	EXPECT_FALSE (_session->take_xrun_stop_notice ()) << "the first session's notice";
	_session->request_roll ();
	ASSERT_TRUE (wait_rolling (true));
	ASSERT_TRUE (dropout ());
	run_cycles (4);
	EXPECT_TRUE (_session->transport_rolling ()) << "a dropout while not recording stopped the transport";
	EXPECT_FALSE (_session->take_xrun_stop_notice ()) << "a dropout while not recording is told as a stopped recording";
	_session->request_stop ();
	ASSERT_TRUE (wait_rolling (false));

	ASSERT_NO_FATAL_FAILURE (record_until_a_dropout_stops_it ());
	EXPECT_TRUE (_session->take_xrun_stop_notice ());
	EXPECT_FALSE (_session->take_xrun_stop_notice ()) << "told twice";
	Config->set_stop_recording_on_xrun (false);
}

/* Markers and ranges: each change is announced once (per object and to everyone), locked or
 * inverted ranges are refused, suspended signals come once at resume, and the navigation
 * finds the marks either side. */
TEST_F (TransportTest, LocationsAnnounceChangesAndNavigate)
{
	Locations* locs = _session->locations ();
	int added = 0, removed = 0;
	ZELT::ScopedConnectionList cl;
	locs->added.connect_same_thread (cl, [&] (Location*) { ++added; });
	locs->removed.connect_same_thread (cl, [&] (Location*) { ++removed; });
	Location* mark = new Location (*_session, Temporal::timepos_t (48000), Temporal::timepos_t (48000), "m1", Location::IsMark);
	Location* range = new Location (*_session, Temporal::timepos_t (96000), Temporal::timepos_t (192000), "r1", Location::IsRangeMarker);
	locs->add (mark);
	locs->add (range);
	EXPECT_EQ (added, 2);

	int start_changed = 0, end_changed = 0, flags_changed = 0, name_changed = 0, any_start = 0;
	range->StartChanged.connect_same_thread (cl, [&] () { ++start_changed; });
	range->EndChanged.connect_same_thread (cl, [&] () { ++end_changed; });
	range->FlagsChanged.connect_same_thread (cl, [&] () { ++flags_changed; });
	range->NameChanged.connect_same_thread (cl, [&] () { ++name_changed; });
	Location::start_changed.connect_same_thread (cl, [&] (Location* l) { if (l == range) ++any_start; });

	EXPECT_EQ (range->set_start (Temporal::timepos_t (100000)), 0);
	EXPECT_EQ (range->set_start (Temporal::timepos_t (100000)), 0); /* no change, no signal */
	EXPECT_EQ (start_changed, 1);
	EXPECT_EQ (any_start, 1);
	/* a start after the end is refused */
	EXPECT_EQ (range->set_start (Temporal::timepos_t (300000)), -1);
	EXPECT_EQ (range->start (), Temporal::timepos_t (100000));
	EXPECT_EQ (range->set_end (Temporal::timepos_t (200000)), 0);
	EXPECT_EQ (end_changed, 1);
	EXPECT_TRUE (range->set_name ("chorus"));
	EXPECT_EQ (name_changed, 1);
	range->set_cd (true, this);
	EXPECT_TRUE (range->is_cd_marker ());
	EXPECT_EQ (flags_changed, 1);

	/* locked: nothing moves */
	range->lock ();
	EXPECT_EQ (range->move_to (Temporal::timepos_t (0)), -1);
	EXPECT_EQ (range->start (), Temporal::timepos_t (100000));
	range->unlock ();

	/* suspended: one announcement at the end */
	range->suspend_signals ();
	range->set_start (Temporal::timepos_t (110000));
	range->set_start (Temporal::timepos_t (120000));
	EXPECT_EQ (start_changed, 1);
	range->resume_signals ();
	EXPECT_EQ (start_changed, 2);
	EXPECT_EQ (range->start (), Temporal::timepos_t (120000));

	/* navigation */
	Temporal::timepos_t before, after;
	locs->marks_either_side (Temporal::timepos_t (60000), before, after);
	EXPECT_EQ (before, Temporal::timepos_t (48000));
	EXPECT_EQ (after, Temporal::timepos_t (120000));
	EXPECT_EQ (locs->first_mark_after (Temporal::timepos_t (48000)), Temporal::timepos_t (120000));
	EXPECT_EQ (locs->mark_at (Temporal::timepos_t (48010), Temporal::timecnt_t (20)), mark);
	std::string name;
	locs->next_available_name (name, "m");
	EXPECT_EQ (name, "m2");

	/* markers, ranges and the state survive a round trip */
	XMLNode& n = locs->get_state ();
	locs->remove (mark);
	EXPECT_EQ (removed, 1);
	EXPECT_EQ (locs->set_state (n, ZELT::Stateful::current_state_version), 0);
	delete &n;
	ASSERT_EQ (locs->list ().size () >= 2, true);
	bool found = false;
	for (auto l : locs->list ()) {
		if (l->name () == "chorus") {
			found = true;
			EXPECT_TRUE (l->is_cd_marker ());
			EXPECT_EQ (l->start (), Temporal::timepos_t (120000));
			EXPECT_EQ (l->end (), Temporal::timepos_t (200000));
		}
	}
	EXPECT_TRUE (found);

	/* clearing the markers forgets a current marker among them */
	Location* cur = nullptr;
	for (auto l : locs->list ()) {
		if (l->is_mark () && !l->is_session_range ()) cur = l;
	}
	ASSERT_TRUE (cur);
	locs->set_current (cur);
	ASSERT_EQ (locs->current (), cur);
	int current_changes = 0;
	locs->current_changed.connect_same_thread (cl, [&] (Location* l) { ++current_changes; EXPECT_EQ (l, nullptr); });
	locs->clear_markers ();
	EXPECT_EQ (locs->current (), nullptr);
	EXPECT_EQ (current_changes, 1);
}

/* A summons sent while the butler is in a round brings another round at once:
 * the stop asked for while the butler is held in the roll's announcement is
 * announced as soon as that round ends, though the butler's own interval is
 * made far longer than the test waits (a lost summons waits it out). */
TEST_F (TransportTest, AButlerSummonedDuringARoundRunsAnotherAtOnce)
{
	struct Interval {
		float was = Config->get_automation_interval_msecs ();
		~Interval () { Config->set_automation_interval_msecs (was); }
	} const interval;
	Config->set_automation_interval_msecs (120000.f);
	_dummy->set_manual_cycles (true);
	/* the announcements begun; the first is held until let go (held by value: the
	 * butler may still be in it when a failed assertion leaves) */
	auto heard = std::make_shared<std::atomic<int>> (0);
	auto let_go = std::make_shared<std::atomic<bool>> (false);
	ZELT::ScopedConnection c;
	struct Release {
		std::shared_ptr<std::atomic<bool>> go;
		~Release () { *go = true; }
	} const release { let_go };
	_session->TransportStateChange.connect_same_thread (c, [heard, let_go] () {
		if (heard->fetch_add (1) == 0) {
			VelmorTest::wait_for ([let_go] () { return let_go->load (); }, 60000);
		}
	});
	_session->request_roll ();
	for (int i = 0; i < 1000 && !_session->transport_rolling (); ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	ASSERT_TRUE (_session->transport_rolling ());
	ASSERT_TRUE (VelmorTest::wait_for ([heard] () { return heard->load () > 0; }, 10000));
	/* the stop's summonses come while the butler is inside the round */
	_session->request_stop ();
	for (int i = 0; i < 1000 && _session->transport_rolling (); ++i) {
		ASSERT_TRUE (_dummy->run_cycle ());
	}
	ASSERT_FALSE (_session->transport_rolling ());
	EXPECT_EQ (heard->load (), 1);
	*let_go = true;
	/* no cycle runs from here on: only the summons sent during the round can wake it */
	EXPECT_TRUE (VelmorTest::wait_for ([heard] () { return heard->load () > 1; }, 10000));
	_dummy->set_manual_cycles (false);
}
