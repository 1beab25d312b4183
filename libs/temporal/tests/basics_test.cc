/*
 * Checks the arithmetic layer of the library against literal expected values: superclock
 * conversion, beats, bars-and-beats, meters, tempos, range overlap and enum names. Table-driven
 * cases run rows through one loop and stream the inputs, so a failure names its row. ASSERT is
 * used where later lines need the parsed value, EXPECT where the test can carry on. The cases are
 * independent of each other except for the engine sample rate, which is process-wide and has to be
 * put back by the test that changes it.
 */
#include <gtest/gtest.h>

#include "temporal/bbt_time.h"
#include "temporal/beats.h"
#include "temporal/tempo.h"
#include "temporal/types.h"

using namespace Temporal;

TEST (Superclock, RateDividesCommonSampleAndFrameRates)
{
	for (int r : { 8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000, 24, 25, 30 }) {
		EXPECT_EQ (0, superclock_ticks_per_second () % r) << r;
	}
	// The extern constant and the constexpr functor hold the number separately; this keeps the two
	// equal.
	EXPECT_EQ (_superclock_ticks_per_second, superclock_ticks_per_second ());
}

TEST (Superclock, SampleConversionsRoundTripAndTruncate)
{
	// Each of these rates divides the superclock rate, so converting to superclocks is exact (one
	// sample at 44100 is 6400 ticks) and the truncation on the way back loses nothing.
	for (int r : { 44100, 48000, 96000, 192000 }) {
		// The fourth value and the 30-day one matter for range: 30 days is 124416000000 samples,
		// and multiplying by 282240000 passes 64 bits before the division brings it back.
		for (samplepos_t s : { (samplepos_t) 0, (samplepos_t) 1, (samplepos_t) -1, (samplepos_t) 12345678, (samplepos_t) 48000LL * 3600 * 24 * 30, (samplepos_t) -987654321 }) {
			EXPECT_EQ (s, superclock_to_samples (samples_to_superclock (s, r), r)) << r << " " << s;
		}
	}
	/* truncation toward zero, and a product that needs 128 bits */
	EXPECT_EQ (0, superclock_to_samples (5879, 48000));
	EXPECT_EQ (1, superclock_to_samples (5880, 48000));
	// Rounding down instead of toward zero would give -1 here.
	EXPECT_EQ (0, superclock_to_samples (-5879, 48000));
	// 4e18 × 48000 overflows 64 bits. As one sample at 48000 is exactly 5880 ticks, plain division
	// gives the expected result without that product.
	superclock_t const big = (superclock_t) 4e18;
	EXPECT_EQ ((samplepos_t) (big / 5880), superclock_to_samples (big, 48000));
	EXPECT_EQ (6400, superclock_ticks_per_sample (44100));
}

TEST (Superclock, EngineRateReadsAsValueAndCall)
{
	set_most_recent_engine_sample_rate (44100);
	int v = most_recent_engine_sample_rate;
	EXPECT_EQ (44100, v);
	EXPECT_EQ (44100, most_recent_engine_sample_rate ());
	EXPECT_EQ (44100LL * 2, 2 * most_recent_engine_sample_rate);
	set_most_recent_engine_sample_rate (0); /* ignored */
	// A stored 0 would become a divisor in samples_to_superclock and superclock_ticks_per_sample
	// for callers that pass the engine rate.
	EXPECT_EQ (44100, most_recent_engine_sample_rate ());
	// Back to the default, since the rate outlives this test.
	set_most_recent_engine_sample_rate (48000);
}

TEST (BeatsTest, PartsAndArithmetic)
{
	Beats b (2, 960);
	EXPECT_EQ (4800, b.to_ticks ());
	EXPECT_EQ (2, b.get_beats ());
	EXPECT_EQ (960, b.get_ticks ());
	EXPECT_DOUBLE_EQ (2.5, b.to_double ());
	// Both parts carry the sign: -2400 is -1 beat and -480 ticks, not -2 beats and 1440 ticks.
	Beats n = Beats::ticks (-2400);
	EXPECT_EQ (-1, n.get_beats ());
	EXPECT_EQ (-480, n.get_ticks ());
	EXPECT_EQ (Beats::ticks (2400), b - Beats::beats (1) + Beats::ticks (-480));
	EXPECT_EQ (Beats (5, 0), b * 2);
	EXPECT_EQ (Beats (1, 480), b / 2);
	// Beats divided by beats gives a whole count: 9600 / 3840 is 2.5, cut to 2.
	EXPECT_EQ (2, Beats::beats (5) / Beats (2, 0));
	EXPECT_EQ (Beats::ticks (2400), Beats::from_double (1.25));
	EXPECT_EQ (Beats (0, 1280), Beats::beats (1) * ratio_t (2, 3));
}

TEST (BeatsTest, RoundToBeat)
{
	EXPECT_EQ (Beats (3, 0), Beats (2, 960).round_to_beat ());
	EXPECT_EQ (Beats (2, 0), Beats (2, 959).round_to_beat ());
	EXPECT_EQ (Beats (3, 0), Beats (2, 1).round_up_to_beat ());
	EXPECT_EQ (Beats (2, 0), Beats (2, 0).round_up_to_beat ());
	EXPECT_EQ (Beats (2, 0), Beats (2, 1919).round_down_to_beat ());
	// Down means toward earlier time, also below zero, so -1 goes to -1920 and not to 0.
	EXPECT_EQ (Beats::ticks (-1920), Beats::ticks (-1).round_down_to_beat ());
	EXPECT_EQ (Beats (), Beats::ticks (-1).round_up_to_beat ());
}

TEST (BeatsTest, RoundToSubdivision)
{
	struct Case {
		int64_t in;
		int sub;
		RoundMode mode;
		int64_t out;
	};
	// The step is 1920 / sub ticks. With sub 3 the steps near 1000 are 640 and 1280, and 1280 is
	// closer (280 against 360). With sub 7 the step is not whole, so going up from 1645 must land
	// on the next beat at 1920; adding a fixed 274 would give 1919. A sub of 0 leaves the value as
	// it is.
	Case const cases[] = {
		{ 100, 4, RoundNearest, 0 },
		{ 300, 4, RoundNearest, 480 },
		{ 240, 4, RoundNearest, 480 }, /* halves go up */
		{ 480, 4, RoundNearest, 480 },
		{ 480, 4, RoundUpMaybe, 480 },
		{ 480, 4, RoundUpAlways, 960 },
		{ 480, 4, RoundDownMaybe, 480 },
		{ 480, 4, RoundDownAlways, 0 },
		{ 0, 4, RoundDownAlways, -480 },
		{ 481, 4, RoundUpMaybe, 960 },
		{ 481, 4, RoundDownAlways, 480 },
		{ 1900, 4, RoundUpMaybe, 1920 },
		{ 1000, 3, RoundNearest, 1280 },
		{ 1000, 3, RoundDownMaybe, 640 },
		/* sevenths are anchored on each beat: 0 274 548 822 1097 1371 1645 */
		{ 1920 + 1096, 7, RoundUpMaybe, 1920 + 1097 },
		{ 1920 + 1645, 7, RoundUpAlways, 3840 },
		{ 3840, 7, RoundDownAlways, 1920 + 1645 },
		{ -100, 1, RoundNearest, 0 },
		{ -1000, 1, RoundNearest, -1920 },
		{ 777, 0, RoundNearest, 777 },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.out, Beats::ticks (c.in).round_to_subdivision (c.sub, c.mode).to_ticks ()) << c.in << " / " << c.sub << " mode " << (int) c.mode;
	}
}

TEST (BeatsTest, TextRoundTripAndJunk)
{
	for (int64_t t : { (int64_t) 0, (int64_t) 1, (int64_t) 1919, (int64_t) 1920, (int64_t) -1, (int64_t) -3841, (int64_t) 123456789012LL }) {
		Beats b = Beats::ticks (t);
		Beats r;
		ASSERT_TRUE (r.string_to (b.str ())) << b.str ();
		EXPECT_EQ (b, r);
	}
	// Starts from a non-zero value so that a failed parse that had already written a part would
	// show.
	Beats keep (1, 1);
	for (char const* junk : { "", "1", "1:", ":3", "a:b", "1:2x", "1;2" }) {
		EXPECT_FALSE (keep.string_to (junk)) << junk;
		EXPECT_EQ (Beats (1, 1), keep);
	}
}

TEST (BBT, CheckedConstructionAndText)
{
	EXPECT_THROW (BBT_Time::checked (0, 1, 0), IllegalBBTTimeException);
	EXPECT_THROW (BBT_Time::checked (1, 0, 0), IllegalBBTTimeException);
	EXPECT_THROW (BBT_Time::checked (1, 1, 1920), IllegalBBTTimeException);
	EXPECT_NO_THROW (BBT_Time::checked (1, 1, 1919));
	EXPECT_STREQ ("illegal BBT time (bars or beats were zero, or ticks was too large)", IllegalBBTTimeException ().what ());
	BBT_Time t (0, 0, 0); /* the plain constructor never throws */
	EXPECT_FALSE (t.is_valid ());
	EXPECT_EQ ("5|2|960", BBT_Time (5, 2, 960).str ());
	BBT_Time r;
	ASSERT_TRUE (r.string_to ("12|3|45"));
	EXPECT_EQ (BBT_Time (12, 3, 45), r);
	EXPECT_FALSE (r.string_to ("12|3"));
	EXPECT_FALSE (r.string_to ("12|3|x"));
	EXPECT_EQ (BBT_Time (12, 3, 45), r);
	EXPECT_TRUE (BBT_Time (1, 2, 0) < BBT_Time (1, 2, 1));
	// Bars outrank beats and ticks, however large those are.
	EXPECT_TRUE (BBT_Time (2, 1, 0) > BBT_Time (1, 4, 1919));
	// Times count bars and beats from 1 and offsets from 0, so 2|2|10 becomes 1, 1, 10.
	EXPECT_EQ (BBT_Offset (1, 1, 10), BBT_Offset (BBT_Time (2, 2, 10)));
}

TEST (MeterTest, QuartersAndRounding)
{
	Meter const m44 (4, 4);
	Meter const m68 (6, 8);
	Meter const m34 (3, 4);
	EXPECT_EQ (Beats (4, 0), m44.quarters_per_bar ());
	EXPECT_EQ (Beats (3, 0), m68.quarters_per_bar ());
	EXPECT_EQ (Beats (0, 960), m68.to_quarters (BBT_Offset (0, 1, 0)));
	// Two bars of 3 quarters plus three eighths of 960 ticks: 6 + 1.5 = 7.5 quarters.
	EXPECT_EQ (Beats (7, 960), m68.to_quarters (BBT_Offset (2, 3, 0)));
	EXPECT_EQ (BBT_Offset (2, 3, 0), m68.to_bbt (Beats (7, 960)));

	// Beat 3 is exactly half way through a 4/4 bar, and halves go up; one tick less goes down.
	EXPECT_EQ (BBT_Time (4, 1, 0), m44.round_to_bar (BBT_Time (3, 3, 0)));
	EXPECT_EQ (BBT_Time (3, 1, 0), m44.round_to_bar (BBT_Time (3, 2, 1919)));
	EXPECT_EQ (BBT_Time (3, 1, 0), m44.round_up_to_bar (BBT_Time (3, 1, 0)));
	EXPECT_EQ (BBT_Time (4, 1, 0), m44.round_up_to_bar (BBT_Time (3, 1, 1)));
	EXPECT_EQ (BBT_Time (3, 1, 0), m44.round_down_to_bar (BBT_Time (3, 4, 1919)));

	/* a remainder of 960 ticks or more rounds up, carrying into the next bar */
	EXPECT_EQ (BBT_Time (3, 3, 0), m44.round_to_beat (BBT_Time (3, 2, 1000)));
	EXPECT_EQ (BBT_Time (3, 2, 0), m44.round_to_beat (BBT_Time (3, 2, 959)));
	EXPECT_EQ (BBT_Time (4, 1, 0), m34.round_to_beat (BBT_Time (3, 3, 960)));

	// 960 + 960 ticks carry one beat, giving beat 5 of a 3-beat bar, which becomes beat 2 of bar
	// 5.
	EXPECT_EQ (BBT_Time (5, 2, 0), m34.bbt_add (BBT_Time (4, 3, 960), BBT_Offset (0, 1, 960)));
	EXPECT_EQ (BBT_Time (3, 3, 960), m34.bbt_subtract (BBT_Time (4, 1, 0), BBT_Offset (0, 0, 960)));
	EXPECT_EQ (BBT_Offset (1, 1, 960), m34.bbt_delta (BBT_Time (5, 2, 960), BBT_Time (4, 1, 0)));
	// Swapping the arguments negates each field; nothing is borrowed between them.
	EXPECT_EQ (BBT_Offset (-1, -1, -960), m34.bbt_delta (BBT_Time (4, 1, 0), BBT_Time (5, 2, 960)));

	Meter const silly (0, 300); /* kept within 1..127 */
	EXPECT_EQ (1, silly.divisions_per_bar ());
	EXPECT_EQ (127, silly.note_value ());
}

TEST (TempoTest, SpeedsAndSuperclocks)
{
	Tempo const t (120.0, 4);
	// 282240000 × 60 / 120.
	EXPECT_EQ (141120000, t.superclocks_per_note_type ());
	EXPECT_DOUBLE_EQ (120.0, t.note_types_per_minute ());
	EXPECT_FALSE (t.ramped ());
	EXPECT_EQ (Tempo::Constant, t.type ());
	Tempo const e (120.0, 8);
	// 120 eighth notes a minute last as long as 60 quarters.
	EXPECT_DOUBLE_EQ (60.0, e.quarter_notes_per_minute ());
	Tempo const r (100.0, 150.0, 4);
	EXPECT_TRUE (r.ramped ());
	EXPECT_EQ (Tempo::Ramped, r.type ());
	/* halves away from zero; zero or negative speeds are taken as 0.01 */
	EXPECT_EQ (std::llround (282240000.0 * 60 / 7.0), Tempo::double_npm_to_scpn (7.0));
	EXPECT_EQ (Tempo::double_npm_to_scpn (0.01), Tempo::double_npm_to_scpn (0.0));
	EXPECT_EQ (Tempo::double_npm_to_scpn (0.01), Tempo::double_npm_to_scpn (-5));
	// Unclamped, so high a speed would round to a note of zero superclocks.
	EXPECT_GE (Tempo::double_npm_to_scpn (1e30), 1);
	EXPECT_EQ (t, Tempo (120.0, 120.0, 141120000, 141120000, 4, false, false));
	// A single differing flag is enough to make two tempos unequal.
	EXPECT_NE (t, Tempo (120.0, 120.0, 141120000, 141120000, 4, true, false));
}

TEST (Coverage, InclusiveAndExclusiveEnds)
{
	struct Case {
		int sa, ea, sb, eb;
		OverlapType inc, exc;
	};
	// The first range stays at 10..20 while the second moves. 0..10 shares only the point 10, so
	// it overlaps just when ends are included. 10..15 counts as OverlapStart, because
	// OverlapInternal needs both ends strictly inside.
	Case const cases[] = {
		{ 10, 20, 0, 5, OverlapNone, OverlapNone },
		{ 10, 20, 0, 10, OverlapStart, OverlapNone },
		{ 10, 20, 20, 30, OverlapEnd, OverlapNone },
		{ 10, 20, 5, 15, OverlapStart, OverlapStart },
		{ 10, 20, 15, 25, OverlapEnd, OverlapEnd },
		{ 10, 20, 12, 18, OverlapInternal, OverlapInternal },
		{ 10, 20, 10, 20, OverlapExternal, OverlapExternal },
		{ 10, 20, 0, 30, OverlapExternal, OverlapExternal },
		{ 10, 20, 10, 15, OverlapStart, OverlapStart },
		{ 10, 20, 15, 20, OverlapEnd, OverlapEnd },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.inc, coverage_inclusive_ends (c.sa, c.ea, c.sb, c.eb)) << c.sb << ".." << c.eb;
		EXPECT_EQ (c.exc, coverage_exclusive_ends (c.sa, c.ea, c.sb, c.eb)) << c.sb << ".." << c.eb;
	}
	EXPECT_EQ (4, (int) OverlapExternal);
}

#include "zelt/string_convert.h"

#include "temporal/timecode.h"

TEST (Enums, HaveStoredNames)
{
	EXPECT_EQ ("BeatTime", ZELT::to_string (BeatTime));
	// Starts at the other value, so the check below proves that string_to wrote to it.
	TimeDomain d = AudioTime;
	ASSERT_TRUE (ZELT::string_to (std::string ("BeatTime"), d));
	EXPECT_EQ (BeatTime, d);
	EXPECT_EQ ("timecode_2997drop", ZELT::to_string (Timecode::timecode_2997drop));
	Timecode::TimecodeFormat f = Timecode::timecode_25;
	ASSERT_TRUE (ZELT::string_to (std::string ("timecode_30drop"), f));
	EXPECT_EQ (Timecode::timecode_30drop, f);
	EXPECT_EQ ("Constant", ZELT::to_string (Tempo::Constant));
	EXPECT_EQ ("RoundUpMaybe", ZELT::to_string (RoundUpMaybe));
	EXPECT_FALSE (ZELT::string_to (std::string ("NoSuchDomain"), d));
}

TEST (Superclock, RateReadsAsValueAndCall)
{
	superclock_t const a = superclock_ticks_per_second;
	EXPECT_EQ (282240000, a);
	EXPECT_EQ (282240000, superclock_ticks_per_second ());
	EXPECT_EQ (564480000, 2 * superclock_ticks_per_second);
	// The rate converts to a plain number inside a floating-point division, so the half is kept.
	EXPECT_DOUBLE_EQ (0.5, 141120000.0 / superclock_ticks_per_second);
}
