/* A track that stands holds only the start of what it would play; once the
 * transport rolls its buffers fill on to their size. What it plays, from the
 * session's start and from a locate, is what its file holds, sample for
 * sample. Cycles run one at a time in the test's thread, their output taken
 * from the hardware ports. */

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <cmath>
#include <functional>

#include "velmor/backend/dummy_backend.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/butler.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/session_media.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "../media_fixture.h"

using namespace VELMOR;

namespace {

/* a marked signal: the value of sample i of a channel says i, exactly (the
 * right channel the negative of the left) */
float
mark (samplepos_t i, uint32_t channel)
{
	const float v = (float) (i + 1) * (1.f / 1048576.f);
	return channel == 0 ? v : -v;
}

std::vector<float>
marked (size_t n, uint32_t channel)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = mark ((samplepos_t) i, channel);
	}
	return v;
}

class StandingPlaybackTest : public DirectPlaybackTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("standing");
	}

	/* the disk's butler stopped for a scope (started again however it ends) */
	struct HeldButler {
		explicit HeldButler (Butler& b) : butler (b) { butler.stop (); }
		~HeldButler () { butler.start (); }
		Butler& butler;
	};

	/* a stereo track playing `n` marked samples from the start, heard straight
	 * at the hardware; cycles from now on run here */
	std::shared_ptr<AudioTrack> direct_track (size_t n) { return DirectPlaybackTest::direct_track ({ marked (n, 0), marked (n, 1) }, "marked"); }
};

} // namespace

/* From the start and from a locate: a track that has not played yet holds
 * what a start needs and no more, however long it stands; rolling, the
 * buffers fill on beyond that and every sample played is the file's, with
 * no underrun. */
TEST_F (StandingPlaybackTest, PlaysWhatTheFileHoldsFromTheStartAndFromALocate)
{
	const samplecnt_t rate = 48000;
	std::shared_ptr<AudioTrack> t = direct_track ((size_t) (14 * rate));
	DiskReader& dr = *t->disk_reader ();
	ASSERT_GT (dr.buffer_size (), dr.standing_fill ()) << "the default buffers are larger than a standing track's fill";
	const pframes_t n = _engine->samples_per_cycle ();

	struct Case {
		const char* what;
		samplepos_t from;
		bool never_played;
		bool located_at_rest; /* the track rested (silent input, stopped) before the locate */
	};
	const Case cases[] = { { "from the start", 0, true, false },
		               { "from a locate", 5 * rate + 77, false, false },
		               { "back to the start", 0, false, false },
		               { "from a locate made at rest", 2 * rate + 13, false, true } };
	for (Case const& k : cases) {
		SCOPED_TRACE (k.what);
		if (k.located_at_rest) {
			cycles_until ([&] { return t->resting (); }, (int) (20 * rate / n));
		}
		stand_at (k.from);
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (k.from); }, 10000));
		if (k.never_played) {
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () == (size_t) dr.standing_fill (); }, 10000))
			        << "buffered " << dr.buffered () << " of a standing fill of " << dr.standing_fill ();
			/* standing on (the butler wakes on its own meanwhile), the fill stays */
			for (int c = 0; c < 20; ++c) {
				cycle ();
			}
			EXPECT_EQ (dr.buffered (), (size_t) dr.standing_fill ());
		}

		_session->request_transport_speed (1.0);
		bool filled_on = false;
		samplepos_t played_to = k.from;
		/* 6 s: past the standing fill and past a whole buffer */
		for (int c = 0; c < 4000 && played_to < k.from + 6 * rate; ++c) {
			/* a loaded machine's butler may lag behind cycles run back to
			 * back: wait for the next cycles' material first */
			ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () >= 4 * (size_t) n || !dr.buffers_ready (false); }, 10000));
			Cycle cy = cycle ();
			if (cy.after <= cy.at) {
				continue; /* (not rolling yet) */
			}
			ASSERT_EQ (cy.at, played_to) << "the transport moves on by cycles from where it stood";
			for (uint32_t ch = 0; ch < 2; ++ch) {
				for (pframes_t i = 0; i < n; ++i) {
					if (cy.out[ch][i] != mark (cy.at + i, ch)) {
						FAIL () << "channel " << ch << " at " << cy.at + i << " plays " << cy.out[ch][i] << ", the file holds " << mark (cy.at + i, ch);
					}
				}
			}
			played_to = cy.after;
			if (!filled_on && k.never_played) {
				/* rolling, the butler reads on beyond a standing track's fill */
				ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () > (size_t) dr.standing_fill (); }, 10000))
				        << "buffered " << dr.buffered () << " once rolling";
				filled_on = true;
			}
		}
		EXPECT_GE (played_to, k.from + 6 * rate);
		_session->request_stop ();
		cycles_until ([&] { return !_session->transport_rolling (); });
	}
	EXPECT_EQ (dr.underruns (), 0u);
}

/* What a standing track holds is enough for a start on its own: with the
 * disk's butler held back from the moment the transport starts (as on a
 * large session, where its first round after a start reads for every
 * track), the first cycles after a locate play the file's samples from the
 * first one on, until the standing fill is played out. */
TEST_F (StandingPlaybackTest, AStartRightAfterALocatePlaysFromTheStandingFillAlone)
{
	const samplecnt_t rate = 48000;
	std::shared_ptr<AudioTrack> t = direct_track ((size_t) (10 * rate));
	DiskReader& dr = *t->disk_reader ();
	Butler& butler = _session->media ().butler ();
	const pframes_t n = _engine->samples_per_cycle ();

	const samplepos_t froms[] = { 0, 3 * rate + 501, 17 };
	for (samplepos_t from : froms) {
		SCOPED_TRACE (from);
		stand_at (from);
		/* (a track that has played may hold more) */
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (from) && dr.buffered () >= (size_t) dr.standing_fill (); }, 10000))
		        << "buffered " << dr.buffered () << " of a standing fill of " << dr.standing_fill ();
		samplepos_t played_to = from;
		int rolled = 0;
		{
			HeldButler held (butler);
			_session->request_transport_speed (1.0);
			for (int c = 0; c < 400 && played_to + (samplepos_t) n <= from + dr.standing_fill (); ++c) {
				Cycle cy = cycle ();
				if (cy.after <= cy.at) {
					ASSERT_EQ (rolled, 0) << "the transport stopped again";
					continue; /* (not rolling yet) */
				}
				ASSERT_EQ (cy.at, played_to);
				for (uint32_t ch = 0; ch < 2; ++ch) {
					for (pframes_t i = 0; i < n; ++i) {
						if (cy.out[ch][i] != mark (cy.at + i, ch)) {
							FAIL () << "cycle " << rolled << ", channel " << ch << " at " << cy.at + i << " plays " << cy.out[ch][i] << ", the file holds " << mark (cy.at + i, ch);
						}
					}
				}
				played_to = cy.after;
				++rolled;
			}
		}
		/* a start has a few of the engine's cycles before the butler must have read on */
		EXPECT_GE (rolled, 4);
		EXPECT_EQ (dr.underruns (), 0u);
		_session->request_stop ();
		cycles_until ([&] { return !_session->transport_rolling (); });
	}
}

/* Rolling, a track's buffers hold what the butler needs to stay ahead, not
 * the whole playback buffer: a large session would otherwise hold seconds of
 * every channel. Where the butler comes late (held back here until less than
 * a quarter is left), its next round gives the buffers twice the room, and
 * every sample played before, across and after that is the file's. */
TEST_F (StandingPlaybackTest, RollingHoldsWhatTheButlerNeedsAndGrowsWhereItComesLate)
{
	const samplecnt_t rate = 48000;
	std::shared_ptr<AudioTrack> t = direct_track ((size_t) (20 * rate));
	DiskReader& dr = *t->disk_reader ();
	const pframes_t n = _engine->samples_per_cycle ();
	stand_at (0);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (0); }, 10000));
	_session->request_transport_speed (1.0);

	samplepos_t played_to = 0;
	/* cycles until `until` or `enough`, each once `wait` holds */
	auto play = [&] (samplepos_t until, std::function<bool ()> const& wait, std::function<bool ()> const& enough = nullptr) {
		for (int c = 0; c < 20000 && played_to < until && !(enough && enough ()); ++c) {
			if (wait) {
				ASSERT_TRUE (MediaTest::wait_for (wait, 10000));
			}
			Cycle cy = cycle ();
			if (cy.after <= cy.at) {
				continue;
			}
			ASSERT_EQ (cy.at, played_to);
			for (uint32_t ch = 0; ch < 2; ++ch) {
				for (pframes_t i = 0; i < n; ++i) {
					if (cy.out[ch][i] != mark (cy.at + i, ch)) {
						FAIL () << "channel " << ch << " at " << cy.at + i << " plays " << cy.out[ch][i] << ", the file holds " << mark (cy.at + i, ch);
					}
				}
			}
			played_to = cy.after;
		}
	};

	/* 6 s with the butler keeping up (each cycle waits until it has read
	 * on to a standing fill: cycles run here back to back, faster than a
	 * sound card's): more than a whole buffer played */
	play (6 * rate, [&] { return dr.buffered () >= std::max<size_t> (dr.standing_fill (), 4 * (size_t) n) || !dr.buffers_ready (false); });
	const samplecnt_t reach = dr.buffer_reach ();
	EXPECT_LT (reach, dr.buffer_size ()) << "a butler that keeps up needs less than the whole buffer";
	EXPECT_GE (reach, 2 * dr.standing_fill ());

	/* the butler held back until less than a quarter of the buffers is left
	 * (looked at while it is held: let go, it reads on at once) */
	{
		HeldButler held (_session->media ().butler ());
		play (played_to + reach, nullptr, [&] { return dr.buffered () < (size_t) reach / 4; });
		EXPECT_LT (dr.buffered (), (size_t) reach / 4);
		EXPECT_GT (dr.buffered (), 0u);
	}
	/* (a ring grows once its material does not wrap: cycles go on meanwhile) */
	play (played_to + 3 * rate, [&] { return dr.buffered () >= 4 * (size_t) n || !dr.buffers_ready (false); });
	EXPECT_GT (dr.buffer_reach (), reach) << "the butler came late: the buffers have more room";
	EXPECT_GE (played_to, 9 * rate);
	EXPECT_EQ (dr.underruns (), 0u);
}

namespace {
/* the butler's rounds, made by the process thread itself once it has given
 * the first channel's material back and not yet the second's */
DiskReader* inline_reader = nullptr;
int inline_every = 0;
int inline_countdown = 0;
void
butler_between_channels (DiskReader& dr, size_t c)
{
	if (&dr != inline_reader || c != 0 || inline_every <= 0 || !dr.buffers_ready (false) || --inline_countdown > 0) {
		return;
	}
	inline_countdown = inline_every;
	dr.butler_work ();
}
} // namespace

/* The butler reads for every channel at once, while a cycle gives the
 * channels' material back one after the other: a round that comes between
 * two channels finds more room in the first. After each locate (and back to
 * the start) the track rolls with the butler's rounds made only there (in
 * every other roll late enough that the buffers grow while they play), and
 * every sample of both
 * channels is the file's: the butler reads what all of them can take and
 * reads on from what it read. */
TEST_F (StandingPlaybackTest, EverySamplePlaysWhereTheButlerReadsBetweenTwoChannelsAndTheBuffersGrow)
{
	const samplecnt_t rate = 48000;
	std::shared_ptr<AudioTrack> t = direct_track ((size_t) (20 * rate));
	DiskReader& dr = *t->disk_reader ();
	const pframes_t n = _engine->samples_per_cycle ();
	ASSERT_LT ((samplecnt_t) dr.buffer_reach (), dr.buffer_size ()) << "the buffers begin with less than their whole size";
	/* rolling a little with the butler's own thread first: what it keeps
	 * for a change of direction is made (its rounds here must not make it,
	 * the cycle holds it) */
	stand_at (0);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (0); }, 10000));
	_session->request_transport_speed (1.0);
	cycles_until ([&] { return _session->transport_rolling (); });
	ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffered () > (size_t) dr.standing_fill (); }, 10000));
	_session->request_stop ();
	cycles_until ([&] { return !_session->transport_rolling (); });
	const samplecnt_t reach0 = dr.buffer_reach ();
	struct Restore {
		~Restore ()
		{
			DiskReader::channel_played_hook = nullptr;
			inline_reader = nullptr;
		}
	} restore;
	inline_reader = &dr;
	DiskReader::channel_played_hook = &butler_between_channels;

	/* a round each 40 cycles keeps the buffers more than a quarter full
	 * (each round reads less than its reading step, what the room allows);
	 * each 100 cycles (less than a round reads) they run down to less than
	 * a quarter, and grow */
	struct Case {
		samplepos_t from;
		int every;
	};
	const Case cases[] = { { 0, 40 }, { 5 * rate + 77, 100 }, { 0, 40 }, { 2 * rate + 13, 100 }, { 0, 40 } };
	for (Case const& k : cases) {
		const samplepos_t from = k.from;
		SCOPED_TRACE (from);
		/* (the locate is the butler thread's, with nothing rolling) */
		inline_every = 0;
		stand_at (from);
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (from); }, 10000));
		/* (the first round at the second cycle) */
		inline_every = k.every;
		inline_countdown = 2;
		HeldButler held (_session->media ().butler ());
		_session->request_transport_speed (1.0);
		samplepos_t played_to = from;
		for (int c = 0; c < 2000 && played_to < from + 9 * rate; ++c) {
			Cycle cy = cycle ();
			if (cy.after <= cy.at) {
				continue; /* (not rolling yet) */
			}
			ASSERT_EQ (cy.at, played_to);
			for (uint32_t ch = 0; ch < 2; ++ch) {
				for (pframes_t i = 0; i < n; ++i) {
					if (cy.out[ch][i] != mark (cy.at + i, ch)) {
						FAIL () << "channel " << ch << " at " << cy.at + i << " plays " << cy.out[ch][i] << ", the file holds " << mark (cy.at + i, ch);
					}
				}
			}
			played_to = cy.after;
		}
		EXPECT_GE (played_to, from + 9 * rate);
		inline_every = 0;
		_session->request_stop ();
		cycles_until ([&] { return !_session->transport_rolling (); });
	}
	EXPECT_GT ((samplecnt_t) dr.buffer_reach (), reach0) << "the buffers grew while they played";
	EXPECT_EQ (dr.underruns (), 0u);
}

/* The disk thread runs with the scheduling "io-thread-policy" asks for, a
 * change taken while it runs (where the system grants real-time scheduling
 * at all: a machine that refuses it keeps the thread as it was). */
TEST_F (StandingPlaybackTest, TheDiskThreadRunsWithTheChosenScheduling)
{
	Butler& butler = _session->media ().butler ();
	ASSERT_TRUE (butler.running ());
	auto policy = [&] () {
		int pol = -1;
		sched_param sp;
		return pthread_getschedparam (butler.thread_handle (), &pol, &sp) == 0 ? pol : -1;
	};
	struct rlimit rt;
	const bool granted = geteuid () == 0 || (getrlimit (RLIMIT_RTPRIO, &rt) == 0 && rt.rlim_cur > 0);
	if (!granted) {
		GTEST_SKIP () << "real-time scheduling is not granted here";
	}
	struct Case {
		int option;
		int policy;
	};
	for (Case const& c : { Case { 1, SCHED_FIFO }, Case { 2, SCHED_RR }, Case { 0, SCHED_OTHER } }) {
		SCOPED_TRACE (c.option);
		Config->set_io_thread_policy (c.option);
		butler.summon ();
		EXPECT_TRUE (MediaTest::wait_for ([&] { butler.summon (); return policy () == c.policy; }, 5000)) << policy ();
	}
}
