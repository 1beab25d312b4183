/* The disk work in as many threads as "io-thread-count" asks for: the count
 * the option gives, a round's clients worked side by side (each in one
 * thread at a time), the count followed while the butler runs, and playback
 * forwards, backwards, after a locate and looping with one thread and with
 * several. Cycles run one at a time in the test's thread, their output taken
 * from the hardware ports. */

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <pthread.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/media/butler.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/session_media.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "../media_fixture.h"

using namespace VELMOR;

namespace {

/* a marked signal: the value of sample i says i, exactly (i + 1 over 2^20) */
float
mark (samplepos_t i)
{
	return (float) (i + 1) * (1.f / 1048576.f);
}

std::vector<float>
marked (size_t n, float times = 1.f)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = times * mark ((samplepos_t) i);
	}
	return v;
}

/* The clients at work at once (and the most there were), and the threads
 * they worked in. */
struct Together {
	std::atomic<int> inside { 0 };
	std::atomic<int> most { 0 };
	std::mutex lock;
	std::set<pthread_t> threads;
};

/* A slow client: once in, it waits (boundedly) until `wanted` clients are
 * in at once, so that a round worked side by side shows as that many. */
struct SlowClient : ButlerClient {
	SlowClient (Together& t, int want) : together (t), wanted (want) {}
	bool butler_work () override
	{
		const int now = ++together.inside;
		for (int m = together.most.load (); m < now && !together.most.compare_exchange_weak (m, now);) {
		}
		for (int i = 0; i < 2000 && together.most.load () < wanted; ++i) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		/* (a client worked twice at once would show here as two inside) */
		std::this_thread::sleep_for (std::chrono::milliseconds (2));
		{
			std::lock_guard<std::mutex> lm (together.lock);
			together.threads.insert (pthread_self ());
		}
		--together.inside;
		++rounds;
		return false;
	}
	Together& together;
	const int wanted;
	std::atomic<int> rounds { 0 };
};

/* the threads a count gives on this machine */
unsigned int
threads_here (int count)
{
	return Butler::threads_for_count (count, std::thread::hardware_concurrency ());
}

class ButlerThreadsTest : public DirectPlaybackTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		_old_count = Config->get_io_thread_count ();
		_old_fades = Config->get_loop_fade_choice ();
		new_session ("helpers");
	}

	void TearDown () override
	{
		Config->set_io_thread_count (_old_count);
		Config->set_loop_fade_choice (_old_fades);
		DirectPlaybackTest::TearDown ();
	}

	Butler& butler () { return _session->media ().butler (); }

	/* the session's butler running with `count` as the option, between
	 * rounds (while the transport may roll) */
	void use_threads (int count)
	{
		Config->set_io_thread_count (count);
		ASSERT_TRUE (butler ().wait_for_pass (30000));
		ASSERT_EQ (butler ().threads (), threads_here (count));
	}

	/* Three tracks, playing 1, 2 and 3 times the marked signal: each sample
	 * heard is six times its position's mark (exactly), so that a gap in
	 * any one of them shows. */
	void make_tracks ()
	{
		for (int k = 1; k <= 3; ++k) {
			std::vector<float> data = marked (48000 * 5, (float) k);
			_tracks.push_back (direct_track ({ data, data }, "marked" + std::to_string (k)));
		}
	}

	/* every reader ready in the direction, holding the next cycles; a reader
	 * whose buffers went invalid under playback lets the cycle run, so that
	 * its silence shows */
	void wait_fed (bool reverse)
	{
		const size_t need = (size_t) (4 * _engine->samples_per_cycle ()) + 1;
		for (auto const& t : _tracks) {
			DiskReader& dr = *t->disk_reader ();
			EXPECT_TRUE (MediaTest::wait_for ([&] { return !dr.buffers_ready (reverse) || dr.buffered () >= need; }, 10000));
		}
	}

	/* the transport rolling at `speed` with every reader's buffers read for it */
	void roll_at (double speed)
	{
		_session->request_transport_speed (speed);
		cycles_until ([&] { return _session->transport_rolling () && _session->actual_speed () == speed; });
		ready (speed < 0);
	}

	void ready (bool reverse)
	{
		for (auto const& t : _tracks) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->buffers_ready (reverse); }, 10000));
		}
	}

	/* cycles, each after a moment for the butler, until pred holds (a
	 * start or a locate that waits for the buffers) */
	void cycles_given_time (std::function<bool ()> const& pred)
	{
		for (int k = 0; k < 2000 && !pred (); ++k) {
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
			cycle ();
		}
		ASSERT_TRUE (pred ());
	}

	void stop ()
	{
		_session->request_stop ();
		cycles_until ([&] { return !_session->transport_rolling (); });
	}

	/* `cycles` cycles, each a cycle on from the last in the direction, every
	 * sample what `where` says of the position played there */
	template <typename Where>
	void play_checked (int cycles, bool reverse, Where const& where)
	{
		const samplecnt_t n = _engine->samples_per_cycle ();
		for (int k = 0; k < cycles; ++k) {
			wait_fed (reverse);
			Cycle c = cycle ();
			for (samplecnt_t i = 0; i < n; ++i) {
				const samplepos_t p = where (c.at, i);
				if (c.out[0][i] != 6.f * mark (p)) {
					FAIL () << "cycle " << k << " from " << c.at << ": sample " << i << " is " << c.out[0][i] * (1048576.0 / 6.0) - 1.0 << ", not " << p;
				}
			}
		}
	}

	int _old_count = -2;
	LoopFadeChoice _old_fades = XFadeLoop;
	std::vector<std::shared_ptr<AudioTrack>> _tracks;
};

} // namespace

/* "io-thread-count" in threads: a count of n up to the processors, or all
 * processors but -n for 0 and below; never fewer than one. */
TEST (ButlerThreads, CountFromTheOption)
{
	struct Case {
		int option;
		unsigned int processors, threads;
	} const cases[] = {
		{ -2, 8, 6 }, { -1, 8, 7 }, { 0, 8, 8 }, { 1, 8, 1 }, { 3, 8, 3 }, { 8, 8, 8 }, { 9, 8, 8 }, { 1000, 8, 8 },
		{ -2, 2, 1 }, { -5, 2, 1 }, { -1, 1, 1 }, { 0, 0, 1 }, { 4, 0, 1 }, { -2147483647 - 1, 8, 1 }, { 2147483647, 8, 8 },
	};
	for (Case const& c : cases) {
		EXPECT_EQ (Butler::threads_for_count (c.option, c.processors), c.threads) << c.option << " of " << c.processors;
	}
}

/* A butler started with "io-thread-count" above one works a round's clients
 * in that many threads at once; with one, they take turns in the butler's
 * own thread. */
TEST_F (ButlerThreadsTest, DiskWorkIsSharedAmongTheChosenThreads)
{
	for (int count : { 3, 1 }) {
		SCOPED_TRACE (count);
		const int threads = (int) threads_here (count);
		Config->set_io_thread_count (count);
		Butler b (*_session);
		b.start ();
		EXPECT_EQ (b.threads (), (unsigned int) threads);
		Together together;
		std::vector<std::shared_ptr<SlowClient>> clients;
		for (int i = 0; i < 3; ++i) {
			clients.push_back (std::make_shared<SlowClient> (together, threads));
			b.add_client (clients.back ());
		}
		ASSERT_TRUE (b.wait_for_pass (30000));
		for (auto const& cl : clients) {
			EXPECT_GE (cl->rounds.load (), 1);
		}
		b.stop ();
		EXPECT_EQ (together.most.load (), threads) << "clients at work at once";
		EXPECT_EQ (together.threads.size (), (size_t) threads) << "threads the clients worked in";
	}
}

/* The option changed while the butler runs: helpers are added or end
 * between rounds, and the rounds after work as many clients at once. A
 * client given twice is worked in one thread at a time all the same. */
TEST_F (ButlerThreadsTest, TheCountFollowsTheOptionWhileRunning)
{
	Config->set_io_thread_count (1);
	Butler b (*_session);
	b.start ();
	ASSERT_EQ (b.threads (), 1u);
	for (int count : { 3, 2, 4, 1 }) {
		SCOPED_TRACE (count);
		const int threads = (int) threads_here (count);
		Config->set_io_thread_count (count);
		ASSERT_TRUE (b.wait_for_pass (30000));
		EXPECT_EQ (b.threads (), (unsigned int) threads);
		Together together;
		std::vector<std::shared_ptr<SlowClient>> clients;
		for (int i = 0; i < 4; ++i) {
			clients.push_back (std::make_shared<SlowClient> (together, threads));
			b.add_client (clients.back ());
		}
		ASSERT_TRUE (b.wait_for_pass (30000));
		for (auto const& cl : clients) {
			b.remove_client (cl.get ());
		}
		EXPECT_EQ (together.most.load (), threads) << "clients at work at once";
	}
	/* one client, given twice, with helpers to spare */
	Config->set_io_thread_count (4);
	ASSERT_TRUE (b.wait_for_pass (30000));
	Together together;
	auto once = std::make_shared<SlowClient> (together, 2);
	b.add_client (once);
	b.add_client (once);
	auto other = std::make_shared<SlowClient> (together, 2);
	b.add_client (other);
	ASSERT_TRUE (b.wait_for_pass (30000));
	b.stop ();
	EXPECT_LE (together.most.load (), 2) << "a client worked in two threads at once";
	EXPECT_GE (once->rounds.load (), 1);
	EXPECT_EQ (b.threads (), 1u) << "the helpers ended with the butler";
}

/* With one thread and with several, the tracks play what they hold: forwards,
 * from where a locate took them while rolling, round a loop, and backwards
 * (last: a start goes the way the transport last went). */
TEST_F (ButlerThreadsTest, PlaybackIsTheMaterialWithAnyCount)
{
	make_tracks ();
	const samplecnt_t n = _engine->samples_per_cycle ();
	const samplepos_t ls = 120000, le = ls + 40 * n + 100; /* (the wrap inside a cycle) */
	_session->locations ()->add (new Location (*_session, Temporal::timepos_t (ls), Temporal::timepos_t (le), "Loop", Location::IsAutoLoop));
	Config->set_loop_fade_choice (NoLoopFade);
	auto forwards = [] (samplepos_t at, samplecnt_t i) { return at + i; };
	auto backwards = [] (samplepos_t at, samplecnt_t i) { return at - 1 - i; };
	for (int count : { 1, 2, 4 }) {
		SCOPED_TRACE (count);
		ASSERT_NO_FATAL_FAILURE (use_threads (count));
		{
			SCOPED_TRACE ("forwards");
			stand_at (24000 + 13);
			ASSERT_NO_FATAL_FAILURE (roll_at (1.0));
			ASSERT_NO_FATAL_FAILURE (play_checked (120, false, forwards));
		}
		{
			SCOPED_TRACE ("locate");
			const samplepos_t to = 180000 + 7;
			_session->request_locate (to, false, MustRoll);
			cycles_until ([&] { return _session->transport_rolling () && _session->transport_sample () >= to && _session->transport_sample () < to + 4 * n; });
			ASSERT_NO_FATAL_FAILURE (ready (false));
			ASSERT_NO_FATAL_FAILURE (play_checked (60, false, forwards));
			stop ();
		}
		{
			SCOPED_TRACE ("loop");
			stand_at (0);
			_session->request_play_loop (true);
			ASSERT_NO_FATAL_FAILURE (cycles_given_time ([&] { return _session->transport_rolling () && _session->transport_sample () >= ls; }));
			ASSERT_NO_FATAL_FAILURE (ready (false));
			/* three times round */
			ASSERT_NO_FATAL_FAILURE (play_checked (125, false, [&] (samplepos_t at, samplecnt_t i) {
				const samplepos_t p = at + i;
				return p < le ? p : ls + (p - le);
			}));
			_session->request_play_loop (false);
			stop ();
		}
		{
			SCOPED_TRACE ("backwards");
			stand_at (200000 + 77);
			ASSERT_NO_FATAL_FAILURE (roll_at (-1.0));
			ASSERT_NO_FATAL_FAILURE (play_checked (120, true, backwards));
			stop ();
		}
	}
	for (auto const& t : _tracks) {
		EXPECT_EQ (t->disk_reader ()->underruns (), 0u) << t->name ();
	}
}

/* The count changed while the tracks play, forwards and backwards: helpers
 * come and go between rounds and nothing is missed. */
TEST_F (ButlerThreadsTest, ChangingTheCountWhilePlayingMissesNothing)
{
	make_tracks ();
	ASSERT_NO_FATAL_FAILURE (use_threads (1));
	for (double speed : { 1.0, -1.0 }) {
		SCOPED_TRACE (speed);
		const bool reverse = speed < 0;
		stand_at (reverse ? 230000 : 1000);
		ASSERT_NO_FATAL_FAILURE (roll_at (speed));
		for (int count : { 4, 2, 1, 3 }) {
			SCOPED_TRACE (count);
			ASSERT_NO_FATAL_FAILURE (use_threads (count));
			ASSERT_TRUE (_session->transport_rolling ());
			ASSERT_NO_FATAL_FAILURE (play_checked (40, reverse, [&] (samplepos_t at, samplecnt_t i) { return reverse ? at - 1 - i : at + i; }));
		}
		stop ();
	}
	for (auto const& t : _tracks) {
		EXPECT_EQ (t->disk_reader ()->underruns (), 0u) << t->name ();
	}
}

/* A reread asked for (the playlist was edited) while a seek waits is answered
 * by the seek, which reads everything afresh: left standing, it emptied the
 * buffers a round later, under the playback that had just started (a
 * backwards start that played silence). The butler holds the buffers while
 * both are asked, as a round of many clients may. */
TEST_F (ButlerThreadsTest, AReadAgainAskedBeforeASeekIsAnsweredByIt)
{
	std::vector<float> data = marked (48000 * 5, 6.f);
	_tracks.push_back (direct_track ({ data, data }, "marked"));
	DiskReader& dr = *_tracks.front ()->disk_reader ();
	MediaTest::ButlerHold hold (&dr);
	for (int count : { 1, 2, 4 }) {
		SCOPED_TRACE (count);
		ASSERT_NO_FATAL_FAILURE (use_threads (count));
		stand_at (200000);
		ASSERT_NO_FATAL_FAILURE (hold.hold_at_seek (dr, 200000, 100000));
		/* the material changed, and the transport starts backwards */
		dr.refill ();
		_session->request_transport_speed (-1.0);
		cycles_until ([&] { return _session->transport_rolling () && _session->actual_speed () == -1.0; }, 4);
		ASSERT_NO_FATAL_FAILURE (hold.release ());
		ASSERT_NO_FATAL_FAILURE (ready (true));
		ASSERT_NO_FATAL_FAILURE (play_checked (60, true, [] (samplepos_t at, samplecnt_t i) { return at - 1 - i; }));
		ASSERT_TRUE (butler ().wait_for_pass (30000));
		EXPECT_EQ (hold.takes (), 1) << "requests the butler took after the one it held";
		stop ();
	}
	EXPECT_EQ (dr.underruns (), 0u);
}

/* Tracks just made, started backwards at once: every cycle plays, with one
 * thread and with several (what the tracks' making asked of the butler is
 * answered by the start's own read, not after it). */
TEST_F (ButlerThreadsTest, BackwardsFromTracksJustMadePlaysAtOnce)
{
	for (int count : { 1, 2, 4 }) {
		SCOPED_TRACE (count);
		ASSERT_NO_FATAL_FAILURE (use_threads (count));
		/* (the tracks of the case before are heard no more) */
		for (auto const& t : _tracks) {
			t->output ()->disconnect (nullptr);
		}
		_tracks.clear ();
		std::vector<float> data = marked (48000 * 4, 6.f);
		_tracks.push_back (direct_track ({ data, data }, "fresh" + std::to_string (count)));
		stand_at (96000 + 77);
		ASSERT_NO_FATAL_FAILURE (roll_at (-1.0));
		ASSERT_NO_FATAL_FAILURE (play_checked (100, true, [] (samplepos_t at, samplecnt_t i) { return at - 1 - i; }));
		EXPECT_EQ (_tracks.front ()->disk_reader ()->underruns (), 0u);
		stop ();
	}
}
