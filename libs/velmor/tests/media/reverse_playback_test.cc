/* Tracks play backwards at negative speeds: the transport runs back, the
 * butler reads the playlist backwards from the playhead, and a cycle from
 * `start` back to `end` plays the samples start-1 down to end, with the
 * regions' fades and gain as forwards. Cycles run one at a time in the test's
 * thread, their output taken from the hardware ports. */

#include <algorithm>
#include <cmath>

#include "velmor/backend/dummy_backend.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/butler.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "velmor/mixer/track.h"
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

double
position_of (float v)
{
	return (double) v * 1048576.0 - 1.0;
}

std::vector<float>
marked (size_t n)
{
	std::vector<float> v (n);
	for (size_t i = 0; i < n; ++i) {
		v[i] = mark ((samplepos_t) i);
	}
	return v;
}

class ReversePlaybackTest : public DirectPlaybackTest
{
protected:
	void SetUp () override
	{
		MediaEngineTest::SetUp ();
		new_session ("reverse");
	}

	/* a track playing `data` on both channels from `pos`, heard straight at
	 * the hardware; cycles from now on run here */
	std::shared_ptr<AudioTrack> direct_track (std::vector<float> const& data, samplepos_t pos = 0) { return DirectPlaybackTest::direct_track ({ data, data }, "marked", pos); }

	/* rolling at `speed`, with the track's buffers read for it (no cycle runs
	 * while the butler reads) */
	void roll_at (std::shared_ptr<AudioTrack> const& t, double speed)
	{
		_session->request_transport_speed (speed);
		cycles_until ([&] { return _session->transport_rolling () && _session->actual_speed () == speed; });
		ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->buffers_ready (speed < 0); }, 10000));
	}

	/* a loaded machine's butler may lag behind cycles run back to back:
	 * wait for the material of the next `cycles` (while the buffers play) */
	void wait_fed (std::shared_ptr<AudioTrack> const& t, samplecnt_t cycles = 4)
	{
		DiskReader& dr = *t->disk_reader ();
		const double speed = std::fabs (_session->actual_speed ());
		const size_t need = (size_t) (cycles * _engine->samples_per_cycle () * std::max (1.0, speed)) + 1;
		EXPECT_TRUE (MediaTest::wait_for ([&] { return !dr.buffers_ready (_session->actual_speed () < 0) || dr.buffered () >= need; }, 10000));
	}

	void stop ()
	{
		_session->request_stop ();
		cycles_until ([&] { return !_session->transport_rolling (); });
	}

	/* the cycle played at speed +1 or -1 what `want` says of each timeline position */
	template <typename Want>
	void expect_played (Cycle const& c, bool reverse, Want const& want)
	{
		const samplecnt_t n = (samplecnt_t) c.out[0].size ();
		for (samplecnt_t i = 0; i < n; ++i) {
			const samplepos_t p = reverse ? c.at - 1 - i : c.at + i;
			if (c.out[0][i] != want (p)) {
				ADD_FAILURE () << "cycle from " << c.at << (reverse ? " backwards" : " forwards") << ": sample " << i << " is " << c.out[0][i]
				               << " (position " << position_of (c.out[0][i]) << "), not that of " << p;
				return;
			}
		}
	}
};

} // namespace

TEST_F (ReversePlaybackTest, PlayingBackwardsIsTheMaterialTimeReversed)
{
	std::shared_ptr<AudioTrack> t = direct_track (marked (48000 * 4));
	const samplepos_t from = 96000 + 77;
	stand_at (from);
	ASSERT_NO_FATAL_FAILURE (roll_at (t, -1.0));
	const samplepos_t first = _session->transport_sample ();
	ASSERT_LE (first, from);
	const samplecnt_t n = _engine->samples_per_cycle ();
	for (int k = 0; k < 200; ++k) {
		wait_fed (t);
		Cycle c = cycle ();
		ASSERT_EQ (c.at, first - k * n) << "cycle " << k;
		ASSERT_EQ (c.after, c.at - n) << "the transport runs back by a cycle";
		expect_played (c, true, mark);
	}
	EXPECT_EQ (t->disk_reader ()->underruns (), 0u);
	stop ();
}

/* Turning round plays on at once: what comes next was just played, and it
 * plays again (backwards) while the butler reads in the new direction; the
 * buffers take over part way into a cycle's worth of it. */
TEST_F (ReversePlaybackTest, ChangingDirectionPlaysOnWithoutAGap)
{
	std::shared_ptr<AudioTrack> t = direct_track (marked (48000 * 4));
	stand_at (48000);
	ASSERT_NO_FATAL_FAILURE (roll_at (t, 1.0));
	/* the cycles here run back to back, far quicker than a period each: the
	 * butler's pass for a track that has started to move (which makes its
	 * history) is given the time the first leg's cycles would take */
	ASSERT_TRUE (_session->media ().butler ().wait_for_pass (30000));
	DiskReader& dr = *t->disk_reader ();
	struct Leg {
		double speed;
		int cycles;
	};
	const Leg legs[] = { { 1.0, 40 }, { -1.0, 60 }, { 1.0, 30 }, { -1.0, 10 }, { 1.0, 50 } };
	bool first_leg = true;
	for (Leg const& leg : legs) {
		SCOPED_TRACE (leg.speed);
		const bool reverse = leg.speed < 0;
		if (!first_leg) {
			_session->request_transport_speed (leg.speed);
		}
		const uint64_t from_history = dr.history_cycles ();
		uint64_t after_handover = 0;
		for (int k = 0; k < leg.cycles; ++k) {
			if (k > 2) {
				wait_fed (t);
			}
			Cycle c = cycle ();
			/* (the request takes effect at a cycle's start) */
			const bool back = c.after < c.at;
			ASSERT_EQ (std::llabs (c.after - c.at), _engine->samples_per_cycle ());
			if (k > 0) {
				ASSERT_EQ (back, reverse) << "cycle " << k;
			}
			expect_played (c, back, mark);
			if (k == 2) {
				/* a few cycles from the history, then the butler's buffers */
				ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (reverse); }, 10000));
				after_handover = dr.history_cycles ();
			}
		}
		if (!first_leg) {
			EXPECT_GT (dr.history_cycles (), from_history) << "the turn played from the history";
			EXPECT_EQ (dr.history_cycles (), after_handover) << "the buffers took over";
		}
		first_leg = false;
	}
	EXPECT_EQ (dr.underruns (), 0u);
	stop ();
}

/* Backwards over two regions with fades, one with its gain lowered, and a
 * gap, down to the session's start: each position plays what it plays
 * forwards, and the transport stops at 0. */
TEST_F (ReversePlaybackTest, BackwardsAcrossRegionsToTheStartIsForwardsReversed)
{
	const std::vector<float> data = MediaTest::test_signal (30000, 48000, 7);
	std::shared_ptr<AudioTrack> t = direct_track (data, 1000);
	std::shared_ptr<AudioRegion> a = std::dynamic_pointer_cast<AudioRegion> (t->playlist ()->region_list ().front ());
	ASSERT_TRUE (a);
	a->set_fade_in (FadeLinear, 2000);
	a->set_fade_out (FadeSlow, 3000);
	a->set_fade_in_active (true);
	a->set_fade_out_active (true);
	std::shared_ptr<AudioRegion> b = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (std::static_pointer_cast<Region const> (a), true));
	ASSERT_TRUE (b);
	b->set_scale_amplitude (0.5f);
	t->playlist ()->add_region (b, Temporal::timepos_t (40000));
	const samplepos_t end = 72000 + 33;

	/* forwards from the start */
	std::vector<float> forwards (end, 0.f);
	std::vector<bool> seen (end, false);
	stand_at (0);
	ASSERT_TRUE (MediaTest::wait_for ([&] { return t->disk_reader ()->ready_at (0); }, 10000));
	_session->request_transport_speed (1.0);
	for (int k = 0; k < 1000 && _session->transport_sample () < end; ++k) {
		wait_fed (t);
		Cycle c = cycle ();
		if (c.after <= c.at) {
			continue; /* (not rolling yet) */
		}
		for (size_t i = 0; i < c.out[0].size (); ++i) {
			if (c.at + (samplepos_t) i < end) {
				forwards[c.at + i] = c.out[0][i];
				seen[c.at + i] = true;
			}
		}
	}
	stop ();
	ASSERT_TRUE (std::all_of (seen.begin (), seen.end (), [] (bool s) { return s; }));
	ASSERT_NE (forwards[20000], 0.f);
	ASSERT_NE (forwards[50000], 0.f);

	stand_at (end);
	ASSERT_NO_FATAL_FAILURE (roll_at (t, -1.0));
	const samplepos_t top = _session->transport_sample ();
	ASSERT_GT (top, 60000);
	int cycles = 0;
	for (; cycles < 1000 && _session->transport_rolling (); ++cycles) {
		wait_fed (t);
		Cycle c = cycle ();
		expect_played (c, true, [&] (samplepos_t p) { return p < 0 ? 0.f : forwards[p]; });
	}
	EXPECT_FALSE (_session->transport_rolling ()) << "the transport stops at the start";
	EXPECT_EQ (_session->transport_sample (), 0);
	EXPECT_NEAR (cycles, top / _engine->samples_per_cycle (), 2);
	/* and stays there, quiet */
	for (int k = 0; k < 8; ++k) {
		Cycle c = cycle ();
		EXPECT_EQ (c.at, 0);
		EXPECT_EQ (c.after, 0);
	}
	EXPECT_EQ (t->disk_reader ()->underruns (), 0u);
}

/* Between -8 and about -0.1 the material the transport passes is squeezed or
 * stretched into each cycle, backwards: the sample heard at each point of the
 * cycle is the one the transport is passing there. */
TEST_F (ReversePlaybackTest, BackwardsVarispeedPlaysWhereTheTransportIs)
{
	std::shared_ptr<AudioTrack> t = direct_track (marked (48000 * 5));
	const double speeds[] = { -2.0, -0.5, -1.5, -8.0, -0.12 };
	for (double speed : speeds) {
		SCOPED_TRACE (speed);
		stand_at (200000);
		ASSERT_NO_FATAL_FAILURE (roll_at (t, speed));
		const pframes_t n = _engine->samples_per_cycle ();
		const samplecnt_t advance = llrint (n * -speed);
		const double step = (double) advance / n;
		for (int k = 0; k < 24; ++k) {
			wait_fed (t, 2);
			Cycle c = cycle ();
			ASSERT_EQ (c.at - c.after, advance);
			for (pframes_t i = 0; i < n; ++i) {
				ASSERT_NEAR (position_of (c.out[0][i]), (double) (c.at - 1) - i * step, 1.0) << "cycle " << k << " sample " << i;
			}
		}
		stop ();
	}
	EXPECT_EQ (t->disk_reader ()->underruns (), 0u);
}

/* The cycles that start a roll (or a locate) may find the butler holding the
 * buffers while it takes an earlier request: what they need must still be
 * read, or the buffers end up read for the old request, in the old
 * direction, with nothing left asked (the cycles after play silence, or
 * nothing ever gets ready while the transport waits). */
TEST_F (ReversePlaybackTest, CyclesThatFindTheBuffersTakenStillGetThemRead)
{
	std::shared_ptr<AudioTrack> t = direct_track (marked (48000 * 5));
	DiskReader& dr = *t->disk_reader ();
	MediaTest::ButlerHold hold;
	const double speeds[] = { -0.12, -1.0, 1.0, -8.0, 0.0 };
	for (double speed : speeds) {
		SCOPED_TRACE (speed);
		stand_at (200000);
		/* the butler takes a forward read from elsewhere and keeps the buffers */
		ASSERT_NO_FATAL_FAILURE (hold.hold_at_seek (dr, 200000, 100000));
		if (speed == 0) {
			_session->request_locate (150000, false, MustStop);
			cycles_until ([&] { return !_session->transport_rolling () && _session->transport_sample () == 150000; }, 4);
		} else {
			_session->request_transport_speed (speed);
			cycles_until ([&] { return _session->transport_rolling () && _session->actual_speed () == speed; }, 4);
		}
		EXPECT_TRUE (hold.holding ()) << "the cycles ran with the buffers free";
		ASSERT_NO_FATAL_FAILURE (hold.release ());
		if (speed == 0) {
			EXPECT_TRUE (MediaTest::wait_for ([&] { return dr.ready_at (150000); }, 10000)) << "not read for where the transport stands";
			continue;
		}
		ASSERT_TRUE (MediaTest::wait_for ([&] { return dr.buffers_ready (speed < 0); }, 10000)) << "not read in the transport's direction";
		const pframes_t n = _engine->samples_per_cycle ();
		const samplecnt_t advance = llrint (n * std::fabs (speed));
		const double step = (double) advance / n;
		for (int k = 0; k < 8; ++k) {
			wait_fed (t, 2);
			Cycle c = cycle ();
			ASSERT_EQ (std::llabs (c.after - c.at), advance);
			for (pframes_t i = 0; i < n; ++i) {
				const double want = speed < 0 ? (double) (c.at - 1) - i * step : (double) c.at + i * step;
				ASSERT_NEAR (position_of (c.out[0][i]), want, 1.0) << "cycle " << k << " sample " << i;
			}
		}
		stop ();
	}
}
