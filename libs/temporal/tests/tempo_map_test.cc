#include <cmath>

#include <gtest/gtest.h>

#include "temporal/tempo.h"

#include "test_util.h"

using namespace Temporal;
using temporal_test::Lcg;
using temporal_test::sec;
using temporal_test::ThreadMap;

namespace {

std::shared_ptr<TempoMap>
plain_map ()
{
	return std::make_shared<TempoMap> (Tempo (120.0, 4), Meter (4, 4));
}

/* 120 until beat 8, a ramp from 90 to 180 over beats 8..24, 150 constant
 * with a 3/4 meter from bar 9, a 7/8 meter from bar 13, and a bars-and-beats
 * marker at 30 s restarting at bar 101 */
std::shared_ptr<TempoMap>
busy_map ()
{
	auto m = plain_map ();
	m->set_tempo (Tempo (90.0, 180.0, 4), timepos_t (Beats (8, 0)));
	m->set_tempo (Tempo (150.0, 4), timepos_t (Beats (24, 0)));
	m->set_meter (Meter (3, 4), BBT_Argument (BBT_Time (9, 1, 0)));
	m->set_meter (Meter (7, 8), BBT_Argument (BBT_Time (13, 1, 0)));
	m->set_bartime (BBT_Time (101, 1, 0), timepos_t::from_superclock (sec (30.0)), "verse");
	return m;
}

} // namespace

TEST (TempoMapConversions, ConstantTempoIsExact)
{
	auto m = plain_map ();
	EXPECT_EQ (sec (0.5), m->superclock_at (Beats (1, 0)));
	EXPECT_EQ (73500, m->superclock_at (Beats::ticks (1)));
	EXPECT_EQ (Beats (7, 0), m->quarters_at_superclock (sec (3.5)));
	EXPECT_EQ (BBT_Time (2, 4, 960), m->bbt_at (Beats (7, 960)));
	EXPECT_EQ (Beats (7, 960), m->quarters_at (BBT_Argument (BBT_Time (2, 4, 960))));
	EXPECT_EQ (sec (2.0), m->superclock_at (BBT_Argument (BBT_Time (2, 1, 0))));
	EXPECT_EQ (BBT_Time (0, 4, 0), m->bbt_at (Beats (-1, 0))); /* before the first bar */
	EXPECT_EQ (1u, m->n_tempos ());
	EXPECT_EQ (1u, m->n_meters ());
}

TEST (TempoMapConversions, TempoAndMeterChanges)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (90.0, 4), timepos_t (Beats (8, 0)));
	m->set_meter (Meter (3, 4), BBT_Argument (BBT_Time (3, 1, 0)));
	m->set_meter (Meter (6, 8), BBT_Argument (BBT_Time (5, 1, 0)));

	/* beat 8 at 4 s, then 2/3 s per beat */
	EXPECT_EQ (sec (4.0), m->superclock_at (Beats (8, 0)));
	EXPECT_EQ (sec (4.0) + int128_muldiv (4, superclock_ticks_per_second () * 2, 3), m->superclock_at (Beats (12, 0)));
	EXPECT_EQ (Beats (12, 0), m->quarters_at_superclock (m->superclock_at (Beats (12, 0))));

	/* bars 1-2 in 4/4 (beats 0..8), bars 3-4 in 3/4 (beats 8..14), 6/8 after (3 quarters a bar) */
	EXPECT_EQ (BBT_Time (3, 1, 0), m->bbt_at (Beats (8, 0)));
	EXPECT_EQ (BBT_Time (4, 3, 0), m->bbt_at (Beats (13, 0)));
	EXPECT_EQ (BBT_Time (5, 1, 0), m->bbt_at (Beats (14, 0)));
	EXPECT_EQ (BBT_Time (5, 3, 0), m->bbt_at (Beats (15, 0))); /* eighth-note divisions */
	EXPECT_EQ (BBT_Time (6, 1, 0), m->bbt_at (Beats (17, 0)));
	EXPECT_EQ (BBT_Time (5, 1, 1440), m->bbt_at (Beats (14, 720)));
	EXPECT_EQ (Beats (14, 1440), m->quarters_at (BBT_Argument (BBT_Time (5, 2, 960))));

	TempoMetric const metric = m->metric_at (timepos_t (Beats (15, 0)));
	EXPECT_EQ (6, metric.divisions_per_bar ());
	EXPECT_EQ (8, metric.note_value ());
	EXPECT_DOUBLE_EQ (90.0, metric.note_types_per_minute ());
	EXPECT_EQ (&m->meter_at (timepos_t (Beats (14, 0))), &metric.meter ());
	EXPECT_EQ (&m->tempo_at (timepos_t::from_superclock (sec (4.0))), &metric.tempo ());
	EXPECT_EQ (&m->tempo_at (timepos_t::from_superclock (sec (4.0) - 1)), m->tempos ().front ());
}

TEST (TempoMapConversions, RampFollowsTheClosedForm)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (240.0, 4), timepos_t (Beats (8, 0)));
	ASSERT_TRUE (m->set_ramped (*m->tempos ().front (), true));
	TempoPoint const& first = *m->tempos ().front ();
	EXPECT_TRUE (first.ramped ());
	EXPECT_TRUE (first.actually_ramped ());
	EXPECT_DOUBLE_EQ (240.0, first.end_note_types_per_minute ());

	/* speed linear in beats from 120 to 240 over 8 beats: 8 beats take 4 × ln 2 s */
	double const expect = 4.0 * std::log (2.0) * superclock_ticks_per_second ();
	EXPECT_NEAR (expect, (double) m->superclock_at (Beats (8, 0)), 1.0);
	/* at beat b the speed is 120 + 15 b; time = ∫ 60 / (120 + 15 b) db */
	for (int b = 1; b < 8; ++b) {
		double const t = 4.0 * std::log ((120.0 + 15.0 * b) / 120.0) * superclock_ticks_per_second ();
		EXPECT_NEAR (t, (double) m->superclock_at (Beats (b, 0)), 1.0) << b;
		EXPECT_EQ (Beats (b, 0), m->quarters_at_superclock ((superclock_t) std::llround (t))) << b;
	}
	/* the speed half way through the ramp */
	superclock_t const mid = first.superclocks_per_note_type_at (timepos_t (Beats (4, 0)));
	EXPECT_NEAR (180.0, 60.0 * superclock_ticks_per_second () / mid, 1e-6);
	EXPECT_EQ (first.superclocks_per_note_type (), first.superclocks_per_note_type_at (timepos_t (BeatTime)));
	/* after the ramp, plain 240 */
	EXPECT_EQ (m->superclock_at (Beats (8, 0)) + sec (0.25), m->superclock_at (Beats (9, 0)));
	EXPECT_DOUBLE_EQ (240.0, m->max_notes_per_minute ());
	EXPECT_DOUBLE_EQ (120.0, m->min_notes_per_minute ());
}

TEST (TempoMapConversions, RoundTripsAcrossABusyMap)
{
	auto m = busy_map ();
	ASSERT_EQ (4u, m->n_tempos ()); /* the marker carries a tempo too */
	ASSERT_EQ (4u, m->n_meters ());
	Lcg rng (42);
	for (int i = 0; i < 20000; ++i) {
		/* beats → superclocks → beats is exact */
		Beats const q = Beats::ticks (rng.range (0, 1920LL * 400));
		superclock_t const s = m->superclock_at (q);
		ASSERT_EQ (q, m->quarters_at_superclock (s)) << q;
		/* superclocks → beats → superclocks is within half a tick */
		superclock_t const s2 = rng.range (0, sec (200.0));
		Beats const q2 = m->quarters_at_superclock (s2);
		superclock_t const back = m->superclock_at (q2);
		double const tick = (double) m->superclock_at (q2 + Beats::ticks (1)) - (double) back;
		ASSERT_LE (std::fabs ((double) (back - s2)), tick * 0.5 + 1.0) << s2;
		/* samples → beats → samples lands within half a tick (plus one sample) */
		samplepos_t const smp = rng.range (0, 48000LL * 200);
		superclock_t const ssc = samples_to_superclock (smp, 48000);
		Beats const sq = m->quarters_at_superclock (ssc);
		samplepos_t const sback = superclock_to_samples (m->superclock_at (sq), 48000);
		double const tick_samples = (double) (m->superclock_at (sq + Beats::ticks (1)) - m->superclock_at (sq)) * 48000 / superclock_ticks_per_second ();
		ASSERT_LE (std::fabs ((double) (sback - smp)), tick_samples * 0.5 + 1.0) << smp;
	}
	/* monotonic */
	superclock_t prev = -1;
	for (int64_t t = 0; t < 1920LL * 200; t += 97) {
		superclock_t const s = m->superclock_at (Beats::ticks (t));
		ASSERT_GT (s, prev) << t;
		prev = s;
	}
}

TEST (TempoMapConversions, BBTRoundTripsAcrossMeterChangesAndAMarker)
{
	auto m = busy_map ();
	MusicTimePoint const& marker = *m->bartimes ().front ();
	EXPECT_EQ (sec (30.0), marker.sclock ());
	EXPECT_EQ (BBT_Time (101, 1, 0), m->bbt_at (timepos_t::from_superclock (sec (30.0))));
	EXPECT_EQ (marker.time (), m->bbt_at (timepos_t::from_superclock (sec (31.0))).reference ());
	EXPECT_EQ (timepos_t (), m->bbt_at (timepos_t::from_superclock (sec (29.0))).reference ());
	EXPECT_EQ (marker.time (), m->previous_bbt_reference_at_superclock (sec (30.0)));
	EXPECT_EQ (marker.time (), m->metric_at (timepos_t::from_superclock (sec (35.0))).reftime ());
	EXPECT_EQ (timepos_t (), m->metric_at (timepos_t::from_superclock (sec (25.0))).reftime ());
	/* rounding a bar through the metric, as the clocks do */
	TempoMetric const mm = m->metric_at (BBT_Argument (marker.time (), BBT_Time (102, 3, 0)), true);
	BBT_Time const rounded = mm.round_to_bar (BBT_Time (102, 5, 0));
	EXPECT_EQ (BBT_Time (103, 1, 0), rounded);
	EXPECT_EQ (m->quarters_at (BBT_Argument (marker.time (), BBT_Time (103, 1, 0))), m->quarters_at (BBT_Argument (mm.reftime (), rounded)));

	/* bars 1..8 in 4/4, 9..12 in 3/4, 13.. in 7/8 until the marker */
	for (int bar = 1; bar < 20; ++bar) {
		int const dpb = bar < 9 ? 4 : (bar < 13 ? 3 : 7);
		for (int beat = 1; beat <= dpb; ++beat) {
			for (int ticks : { 0, 480, 1918 }) {
				BBT_Argument const b (BBT_Time (bar, beat, ticks));
				Beats const q = m->quarters_at (b);
				if (m->superclock_at (q) >= sec (30.0)) {
					continue;
				}
				ASSERT_EQ (BBT_Time (bar, beat, ticks), m->bbt_at (q)) << bar << "|" << beat << "|" << ticks;
			}
		}
	}
	/* bar starts in the 7/8 part lie 3.5 quarters apart */
	EXPECT_EQ (Beats (3, 960), m->quarters_at (BBT_Argument (BBT_Time (15, 1, 0))) - m->quarters_at (BBT_Argument (BBT_Time (14, 1, 0))));

	/* after the marker bars count from 101 (in the marker's 7/8) */
	BBT_Argument const after (marker.time (), BBT_Time (103, 4, 0));
	Beats const q = m->quarters_at (after);
	EXPECT_EQ (marker.beats () + Beats (8, 960), q); /* two bars of 3.5 quarters, then 3 eighths */
	EXPECT_EQ (BBT_Time (103, 4, 0), m->bbt_at (q));
	EXPECT_EQ (marker.time (), m->bbt_at (q).reference ());
}

TEST (TempoMapConversions, LaterPointsKeepTheirPlaceInTheirDomain)
{
	auto m = busy_map ();
	Beats const tempo_beats = m->tempos ()[2]->beats ();
	superclock_t const tempo_sc = m->tempos ()[2]->sclock ();
	superclock_t const marker_sc = m->bartimes ().front ()->sclock ();
	/* a slower start: music points stay on their beat, the marker on its time */
	m->change_tempo (*m->tempos ().front (), Tempo (100.0, 4));
	EXPECT_EQ (tempo_beats, m->tempos ()[2]->beats ());
	EXPECT_GT (m->tempos ()[2]->sclock (), tempo_sc);
	EXPECT_EQ (marker_sc, m->bartimes ().front ()->sclock ());
	EXPECT_EQ (BBT_Time (101, 1, 0), m->bartimes ().front ()->bbt ());
}

TEST (TempoMapGrid, BarsBeatsAndDivisions)
{
	auto m = plain_map ();
	TempoMapPoints pts;
	m->get_grid (pts, 0, sec (16.0), 1, 1);
	ASSERT_EQ (8u, pts.size ());
	for (size_t i = 0; i < pts.size (); ++i) {
		EXPECT_EQ (BBT_Time ((int) i + 1, 1, 0), pts[i].bbt ());
		EXPECT_EQ (sec (2.0 * i), pts[i].sclock ());
		EXPECT_TRUE (pts[i].is_bar ());
	}
	pts.clear ();
	m->get_grid (pts, 0, sec (64.0), 4, 1);
	ASSERT_EQ (8u, pts.size ());
	EXPECT_EQ (5, pts[1].bbt ().bars);
	EXPECT_EQ (29, pts[7].bbt ().bars);

	/* a triplet grid: 12 points per 4/4 bar, on 640-tick steps */
	pts.clear ();
	m->get_grid (pts, 0, sec (2.0), 0, 3);
	ASSERT_EQ (12u, pts.size ());
	EXPECT_EQ (BBT_Time (1, 1, 640), pts[1].bbt ());
	EXPECT_EQ (BBT_Time (1, 2, 0), pts[3].bbt ());
	EXPECT_EQ (m->superclock_at (Beats (0, 640)), pts[1].sclock ());

	/* the start is inclusive, the end exclusive; a start mid-beat begins at the next step */
	pts.clear ();
	m->get_grid (pts, sec (0.5) + 1, sec (1.5), 0, 1);
	ASSERT_EQ (1u, pts.size ());
	EXPECT_EQ (BBT_Time (1, 3, 0), pts[0].bbt ());
	pts.clear ();
	m->get_grid (pts, sec (0.5), sec (1.5), 0, 1);
	EXPECT_EQ (2u, pts.size ());
	pts.clear ();
	m->get_grid (pts, sec (2.0), sec (2.0), 1, 1);
	EXPECT_TRUE (pts.empty ());
}

TEST (TempoMapGrid, FollowsMeterChangesAndMarkers)
{
	auto m = busy_map ();
	TempoMapPoints pts;
	m->get_grid (pts, 0, m->superclock_at (BBT_Argument (BBT_Time (15, 1, 0))), 0, 1);
	/* 8 bars of 4, 4 bars of 3, 2 bars of 7 */
	ASSERT_EQ (8u * 4 + 4 * 3 + 2 * 7, pts.size ());
	for (size_t i = 1; i < pts.size (); ++i) {
		ASSERT_GT (pts[i].sclock (), pts[i - 1].sclock ());
	}
	EXPECT_EQ (3, pts[32 + 3].meter ().divisions_per_bar ());
	EXPECT_EQ (BBT_Time (10, 1, 0), pts[32 + 3].bbt ());

	/* bars across the marker: ... then 101, 102 ... */
	pts.clear ();
	m->get_grid (pts, sec (20.0), sec (40.0), 1, 1);
	bool saw_101 = false;
	for (size_t i = 0; i < pts.size (); ++i) {
		if (pts[i].sclock () >= sec (30.0)) {
			EXPECT_EQ (sec (30.0), pts[i].sclock ());
			EXPECT_EQ (101, pts[i].bbt ().bars);
			saw_101 = true;
			if (i + 1 < pts.size ()) {
				EXPECT_EQ (102, pts[i + 1].bbt ().bars);
			}
			break;
		}
	}
	EXPECT_TRUE (saw_101);
}

TEST (TempoMapConversions, ATempoCopiedIntoARampLeavesTheCurveAlone)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (200.0, 4), timepos_t (Beats (16, 0)));
	ASSERT_TRUE (m->set_ramped (*m->tempos ().front (), true));
	std::vector<superclock_t> before;
	for (int b = 0; b <= 20; ++b) {
		before.push_back (m->superclock_at (Beats (b, 0)));
	}
	/* what the editor does for "add tempo": the tempo in force, at the click */
	timepos_t const click (Beats (6, 0));
	m->set_tempo (m->tempo_at (click), click);
	ASSERT_EQ (3u, m->n_tempos ());
	for (int b = 0; b <= 20; ++b) {
		EXPECT_NEAR ((double) before[b], (double) m->superclock_at (Beats (b, 0)), 2.0) << b;
	}
	EXPECT_TRUE (m->tempos ()[0]->actually_ramped ());
	EXPECT_TRUE (m->tempos ()[1]->actually_ramped ());
}

TEST (TempoMapConversions, LargestPositionsStayLargest)
{
	auto m = plain_map ();
	ThreadMap guard (m);
	timepos_t const amax = timepos_t::max (AudioTime);
	timepos_t const bmax = timepos_t::max (BeatTime);
	timepos_t const late = timepos_t::from_superclock (sec (3600.0 * 24 * 365));
	EXPECT_LT (late, bmax);
	EXPECT_LT (timepos_t (Beats (1000000, 0)), amax);
	EXPECT_EQ (timepos_t::max_value, bmax.superclocks ());
	EXPECT_FALSE (bmax < amax);
	EXPECT_GT (bmax.superclocks (), 0);
	/* a grid over the whole timeline ends instead of running away */
	TempoMapPoints pts;
	m->get_grid (pts, sec (3.15e9), timepos_t::max_value, 1 << 20, 1);
	EXPECT_FALSE (pts.empty ());
	EXPECT_LT (pts.size (), 2000u);
	EXPECT_LT (pts.back ().sclock (), timepos_t::max_value);
}

TEST (TempoMapConversions, BBTWalksAndDurations)
{
	auto m = plain_map ();
	m->set_tempo (Tempo (60.0, 4), timepos_t (Beats (8, 0)));
	m->set_meter (Meter (3, 4), BBT_Argument (BBT_Time (3, 1, 0)));

	/* a bar from 2|1|0 crosses into 3/4: bar 3 starts at beat 8 */
	EXPECT_EQ (BBT_Time (3, 1, 0), m->bbt_walk (BBT_Argument (BBT_Time (2, 1, 0)), BBT_Offset (1, 0, 0)));
	EXPECT_EQ (BBT_Time (5, 2, 0), m->bbt_walk (BBT_Argument (BBT_Time (2, 3, 0)), BBT_Offset (2, 2, 0))); /* 4|3|0 in 3/4, then two beats */
	EXPECT_EQ (BBT_Time (1, 3, 0), m->bbt_walk (BBT_Argument (BBT_Time (3, 1, 0)), BBT_Offset (-1, -2, 0)));
	EXPECT_EQ (Beats (11, 0), m->bbtwalk_to_quarters (Beats (8, 0), BBT_Offset (1, 0, 0)));

	/* one bar from beat 4 (2 s) in audio time: 4 beats at 0.5 s */
	timecnt_t const bar2 = m->bbt_duration_at (timepos_t::from_superclock (sec (2.0)), BBT_Offset (1, 0, 0));
	EXPECT_EQ (AudioTime, bar2.time_domain ());
	EXPECT_EQ (sec (2.0), bar2.magnitude ());
	/* one bar from beat 8 in beat time: a 3/4 bar */
	timecnt_t const bar3 = m->bbt_duration_at (timepos_t (Beats (8, 0)), BBT_Offset (1, 0, 0));
	EXPECT_EQ (BeatTime, bar3.time_domain ());
	EXPECT_EQ (Beats (3, 0), bar3.beats ());
	EXPECT_EQ (sec (3.0), m->bbt_duration_at (timepos_t::from_superclock (sec (4.0)), BBT_Offset (1, 0, 0)).magnitude ());

	/* durations change domain at their position */
	timecnt_t const two_beats (Beats (2, 0), timepos_t (Beats (7, 0)));
	timecnt_t const as_audio = m->convert_duration (two_beats, timepos_t (Beats (7, 0)), AudioTime);
	EXPECT_EQ (sec (1.5), as_audio.magnitude ());
	EXPECT_EQ (Beats (2, 0), m->convert_duration (as_audio, timepos_t (Beats (7, 0)), BeatTime).beats ());
}
