/*
 * Checks positions and durations that hold either beats and ticks or superclocks, and that must
 * agree wherever the two meet. Conversion between the domains goes through the tempo map the
 * fixture sets up; conversion to samples goes through the global engine sample rate. Durations
 * also carry a start position, because the same number of beats lasts longer after the tempo
 * change than before it. Many cases therefore straddle beat 8, where arithmetic at one fixed tempo
 * would give a wrong figure.
 */
#include <gtest/gtest.h>

#include "temporal/tempo.h"
#include "temporal/timeline.h"

#include "test_util.h"

using namespace Temporal;
using temporal_test::sec;
using temporal_test::ThreadMap;

namespace {

/* 120 quarter notes per minute, 4/4; from beat 8 on 60 per minute */
class Timeline : public ::testing::Test {
protected:
	void SetUp () override
	{
		// One sample is 5880 superclocks at this rate (282240000 / 48000), the step that decrement
		// and increment are tested with.
		set_most_recent_engine_sample_rate (48000);
		map = std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
		// Beat 8 falls at 4 s. A beat b before it lies at b / 2 seconds, a later one at 4 + (b -
		// 8): beat 6 is 3 s, beat 10 is 6 s.
		map->set_tempo (Tempo (60.0, 4), timepos_t (Beats (8, 0)));
		guard.reset (new ThreadMap (map));
	}
	void TearDown () override { guard.reset (); }

	std::shared_ptr<TempoMap> map;
	std::unique_ptr<ThreadMap> guard;
};

} // namespace

TEST_F (Timeline, SamplesAndSuperclocks)
{
	timepos_t const p ((samplepos_t) 48000);
	EXPECT_TRUE (p.is_superclock ());
	EXPECT_EQ (sec (1.0), p.superclocks ());
	EXPECT_EQ (48000, p.samples ());
	EXPECT_EQ (sec (1.0), p.val ());
	// The stored second does not change with the rate, only the number of samples it is read out
	// as.
	set_most_recent_engine_sample_rate (44100);
	EXPECT_EQ (44100, p.samples ());
	EXPECT_EQ (44100, timepos_t ((samplepos_t) 44100).samples ());
	set_most_recent_engine_sample_rate (48000);
	EXPECT_EQ (0, timepos_t (0).samples ());
	// An explicit rate takes the place of the global one: 88200 / 44100 is 2 s although the global
	// rate is 48000.
	EXPECT_EQ (timepos_t::from_superclock (sec (2.0)), timepos_t::from_samples (88200, 44100));
}

TEST_F (Timeline, CrossDomainComparisonsGoThroughTheMap)
{
	EXPECT_EQ (timepos_t (AudioTime), timepos_t (BeatTime));
	EXPECT_EQ (timepos_t (Beats (1, 0)), timepos_t::from_superclock (sec (0.5)));
	EXPECT_EQ (timepos_t (Beats (10, 0)), timepos_t::from_superclock (sec (6.0)));
	// A beat has 1920 ticks, so this is one tick short of beat 9, which lies at 5 s.
	EXPECT_LT (timepos_t (Beats (8, 1919)), timepos_t::from_superclock (sec (5.0)));
	// A single superclock past beat 9 must decide the order, so the comparison may not round to
	// ticks or samples.
	EXPECT_GT (timepos_t::from_superclock (sec (5.0) + 1), timepos_t (Beats (9, 0)));
	EXPECT_TRUE (timepos_t (Beats (10, 0)).expensive_lt (timepos_t::from_superclock (sec (6.0) + 1)));
	EXPECT_EQ (sec (6.0), timepos_t (Beats (10, 0)).superclocks ());
	EXPECT_EQ (Beats (10, 0), timepos_t::from_superclock (sec (6.0)).beats ());
	EXPECT_EQ (6 * 48000, timepos_t (Beats (10, 0)).samples ());
	/* a position against a duration */
	EXPECT_TRUE (timepos_t (Beats (2, 0)) > timecnt_t (Beats (1, 0)));
	// 0.4 s is beat 0.8 at 120 per minute, short of one beat.
	EXPECT_TRUE (timepos_t::from_superclock (sec (0.4)) < timecnt_t (Beats (1, 0)));
}

TEST_F (Timeline, DistanceEarlierAndSteps)
{
	timepos_t const a (Beats (6, 0));
	timepos_t const b = timepos_t::from_superclock (sec (6.0)); /* beat 10 */
	// The result takes the domain of the position it is asked of, and keeps that position as its
	// start.
	timecnt_t const d = a.distance (b);
	EXPECT_EQ (BeatTime, d.time_domain ());
	EXPECT_EQ (Beats (4, 0), d.beats ());
	EXPECT_EQ (sec (3.0), d.superclocks ()); /* 2 beats at 0.5 s, 2 at 1 s */
	EXPECT_EQ (a, d.position ());
	EXPECT_EQ (b, d.end ());

	// Asked the other way round it is in superclocks, and negative: from 6 s back to 3 s.
	timecnt_t const da = b.distance (a);
	EXPECT_EQ (AudioTime, da.time_domain ());
	EXPECT_EQ (-sec (3.0), da.magnitude ());

	// Beat 10 less 4 beats is beat 6, or 3 s; the result stays in the domain of b though the step
	// was in beats.
	EXPECT_EQ (a, b.earlier (timecnt_t (Beats (4, 0))));
	EXPECT_TRUE (b.earlier (timecnt_t (Beats (4, 0))).is_superclock ());
	EXPECT_EQ (timepos_t (Beats (8, 0)), timepos_t (Beats (10, 0)).earlier (timecnt_t::from_superclock (sec (2.0))));
	timepos_t c (Beats (10, 0));
	c.shift_earlier (timepos_t (Beats (3, 0)));
	EXPECT_EQ (timepos_t (Beats (7, 0)), c);

	/* one unit: a tick, or one sample's worth of superclocks; never below zero */
	EXPECT_EQ (timepos_t::from_ticks (0), timepos_t::from_ticks (1).decrement ());
	EXPECT_EQ (timepos_t (BeatTime), timepos_t (BeatTime).decrement ());
	EXPECT_EQ (timepos_t::from_superclock (sec (1.0) - 5880), timepos_t::from_superclock (sec (1.0)).decrement ());
	// 100 is less than the 5880 of one sample, so the step stops at zero.
	EXPECT_EQ (timepos_t::from_superclock (0), timepos_t::from_superclock (100).decrement ());
	// A default position is zero in superclocks, so its step is a sample and not a tick.
	EXPECT_EQ (timepos_t::from_superclock (5880), timepos_t ().increment ());
}

TEST_F (Timeline, AddingAcrossDomainsAndBBT)
{
	/* one beat after 3.75 s (beat 7.5) is beat 8.5: 0.25 s at 120 and 0.5 s at 60, so 4.5 s */
	timepos_t const a = timepos_t::from_superclock (sec (3.75));
	EXPECT_EQ (timepos_t::from_superclock (sec (4.5)), a + timecnt_t (Beats (1, 0)));
	// Beat 7 is at 3.5 s; 1.5 s more crosses the tempo change and reaches 5 s, beat 9.
	EXPECT_EQ (timepos_t (Beats (9, 0)), timepos_t (Beats (7, 0)) + timecnt_t::from_superclock (sec (1.5)));
	/* a bar from 2|1|0 (beat 4) ends at 3|1|0 (beat 8) */
	EXPECT_EQ (timepos_t (Beats (8, 0)), timepos_t (Beats (4, 0)) + BBT_Offset (1, 0, 0));
	EXPECT_EQ (timepos_t::from_superclock (sec (4.0)), timepos_t::from_superclock (sec (2.0)) + BBT_Offset (1, 0, 0));
	EXPECT_EQ (timepos_t (Beats (4, 0)), timepos_t (Beats (8, 0)).earlier (BBT_Offset (1, 0, 0)));
	// 960 ticks are half a beat, so this offset is one and a half beats.
	EXPECT_EQ (timepos_t (Beats (5, 960)), timepos_t (Beats (4, 0)) + BBT_Offset (0, 1, 960));
}

TEST_F (Timeline, TextRoundTripAndRejection)
{
	for (timepos_t const& t : { timepos_t (), timepos_t (Beats (3, 5)), timepos_t::from_superclock (-12345), timepos_t::max (AudioTime), timepos_t::max (BeatTime) }) {
		// Starts from a value none of the cases has, so a parse that reports success but stores
		// nothing would show.
		timepos_t r (Beats (99, 0));
		ASSERT_TRUE (r.string_to (t.str ())) << t.str ();
		// Domain and raw value are compared separately, because == goes through the map and
		// accepts equal places in different domains.
		EXPECT_EQ (t.time_domain (), r.time_domain ());
		EXPECT_EQ (t.val (), r.val ());
	}
	EXPECT_EQ ("a282240000", timepos_t::from_superclock (sec (1.0)).str ());
	EXPECT_EQ ("b1920", timepos_t (Beats (1, 0)).str ());
	timepos_t s;
	// Without a letter in front, the number is a count of samples.
	ASSERT_TRUE (s.string_to ("96000"));
	EXPECT_EQ (96000, s.samples ());
	timepos_t keep (Beats (1, 0));
	// A missing number, an unknown letter or anything left over after the digits is refused, and
	// the target keeps its old value.
	for (char const* junk : { "", "a", "b", "x12", "a12x", "b1.5", "12 34" }) {
		EXPECT_FALSE (keep.string_to (junk)) << junk;
		EXPECT_EQ (timepos_t (Beats (1, 0)), keep);
	}
	// Distance and position are in different domains here, so each must carry its own through the
	// text.
	timecnt_t c (Beats (2, 0), timepos_t::from_superclock (77));
	timecnt_t rc;
	ASSERT_TRUE (rc.string_to (c.str ()));
	EXPECT_EQ (c.distance ().val (), rc.distance ().val ());
	EXPECT_EQ (c.position ().val (), rc.position ().val ());
	EXPECT_TRUE (rc.position ().is_superclock ());
	EXPECT_FALSE (rc.string_to ("b12@zz"));
}

TEST_F (Timeline, DurationsAcrossATempoChange)
{
	/* 4 beats from beat 6: 2 at 0.5 s and 2 at 1 s */
	timecnt_t const d (Beats (4, 0), timepos_t (Beats (6, 0)));
	EXPECT_EQ (sec (3.0), d.compute_superclocks ());
	timecnt_t const same_at_audio (Beats (4, 0), timepos_t::from_superclock (sec (3.0)));
	EXPECT_EQ (sec (3.0), same_at_audio.compute_superclocks ());
	timecnt_t const a = timecnt_t::from_superclock (sec (3.0), timepos_t (Beats (6, 0)));
	EXPECT_EQ (Beats (4, 0), a.compute_beats ());
	// 4 beats equal 3 s only from this start; from beat 0 they would last 2 s.
	EXPECT_EQ (d, a);
	EXPECT_LT (timecnt_t (Beats (3, 0), timepos_t (Beats (6, 0))), a);

	timecnt_t conv (a);
	conv.set_time_domain (BeatTime);
	EXPECT_EQ (Beats (4, 0), conv.beats ());

	EXPECT_EQ (Beats (6, 0), (d + timecnt_t (Beats (2, 0))).beats ());
	// One second at beat 10 is one beat, hence 5; at beat 6 it would have been two.
	EXPECT_EQ (Beats (5, 0), (d + timecnt_t::from_superclock (sec (1.0), timepos_t (Beats (10, 0)))).beats ());
	EXPECT_EQ (Beats (2, 0), d.scale (ratio_t (1, 2)).beats ());
	EXPECT_EQ (Beats (8, 0), (d * 2).beats ());
	EXPECT_EQ (timepos_t (Beats (10, 0)), d.end ());
	EXPECT_EQ (sec (6.0), d.end (AudioTime).val ());
	EXPECT_TRUE ((-d).is_negative ());
	EXPECT_EQ (Beats (4, 0), (-d).abs ().beats ());
	EXPECT_EQ (timecnt_t::max (BeatTime).magnitude (), timepos_t::max (BeatTime).val ());
	EXPECT_EQ (48000 * 3, d.samples ());
}
