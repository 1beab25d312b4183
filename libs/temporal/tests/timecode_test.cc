/*
 * Checks the conversions between audio samples and timecode labels, together with stepping,
 * rounding down, text and format names. The round trips turn a label into its first sample with
 * timecode_to_sample, go back with sample_to_timecode and require the same label. Time carries its
 * own rate and drop flag, so timecode_to_sample takes neither, whereas sample_to_timecode is given
 * both. In these calls the first flag turns on the offset and the second the subframes; the last
 * two arguments are the offset's sign and size.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "temporal/timecode.h"

using namespace Timecode;

namespace {

double const df_rate = 30000.0 / 1001.0;

Time
tc (uint32_t h, uint32_t m, uint32_t s, uint32_t f, double rate, bool drop, bool neg = false)
{
	return Time (neg, h, m, s, f, 0, rate, drop);
}

bool
same_label (Time const& a, Time const& b)
{
	return a.negative == b.negative && a.hours == b.hours && a.minutes == b.minutes && a.seconds == b.seconds && a.frames == b.frames;
}

} // namespace

TEST (TimecodeDropFrame, AWholeHourAt2997)
{
	int const sr = 48000;
	Time label (df_rate);
	ASSERT_TRUE (label.drop);
	int64_t last_sample = -1;
	/* every frame of the hour, in order: the label of the frame's first sample,
	 * that label's sample, and stepping the label with increment agree */
	for (int64_t n = 0; n < 107892; ++n) {
		int64_t sample;
		// A frame lasts 1601.6 samples: frame 1 begins at 1601.6 and so gets sample 1602, while
		// frame 5 begins at exactly 8008.
		timecode_to_sample (label, sample, false, false, sr, 0, false, 0);
		ASSERT_GT (sample, last_sample) << n;
		last_sample = sample;
		/* the first sample at or after the frame's start */
		ASSERT_EQ ((int64_t) std::ceil (n * 1001.0 * sr / 30000.0 - 1e-9), sample) << n;

		Time back (df_rate);
		sample_to_timecode (sample, back, false, false, df_rate, true, sr, 0, false, 0);
		ASSERT_TRUE (same_label (label, back)) << timecode_format_time (label) << " vs " << timecode_format_time (back);
		// One sample earlier belongs to the frame before, so its label must differ. Sample 0 has
		// no earlier frame in this hour.
		if (sample > 0) {
			Time before (df_rate);
			sample_to_timecode (sample - 1, before, false, false, df_rate, true, sr, 0, false, 0);
			ASSERT_FALSE (same_label (label, before)) << n;
		}
		/* labels 00 and 01 exist only in every tenth minute */
		if (label.seconds == 0 && label.minutes % 10 != 0) {
			ASSERT_GE (label.frames, 2u) << timecode_format_time (label);
		}
		increment (label, 80);
	}
	/* 107892 frames make exactly one hour of labels */
	EXPECT_EQ (" 01:00:00;00", timecode_format_time (label));

	Time t (df_rate);
	// Adding 29999 before the integer division rounds up to the frame's first sample. Frame 1800
	// opens minute 1, whose labels start at 02; frame 17982 is ten minutes, 18000 less 9 times 2.
	sample_to_timecode ((1800LL * 1001 * sr + 29999) / 30000, t, false, false, df_rate, true, sr, 0, false, 0);
	EXPECT_EQ (" 00:01:00;02", timecode_format_time (t));
	sample_to_timecode ((17982LL * 1001 * sr + 29999) / 30000, t, false, false, df_rate, true, sr, 0, false, 0);
	EXPECT_EQ (" 00:10:00;00", timecode_format_time (t));
	/* one hour of audio is one hour of drop-frame timecode */
	sample_to_timecode (3600LL * sr, t, false, false, df_rate, true, sr, 0, false, 0);
	EXPECT_EQ (" 01:00:00;00", timecode_format_time (t));
	/* frame 107892 starts at sample 172799827.2 */
	sample_to_timecode (172799827, t, false, false, df_rate, true, sr, 0, false, 0);
	EXPECT_EQ (" 00:59:59;29", timecode_format_time (t));
	sample_to_timecode (172799828, t, false, false, df_rate, true, sr, 0, false, 0);
	EXPECT_EQ (" 01:00:00;00", timecode_format_time (t));

	/* a label that drop-frame skips counts as the next one */
	int64_t a, b;
	timecode_to_sample (tc (0, 1, 0, 0, df_rate, true), a, false, false, sr, 0, false, 0);
	timecode_to_sample (tc (0, 1, 0, 2, df_rate, true), b, false, false, sr, 0, false, 0);
	EXPECT_EQ (a, b);
}

TEST (TimecodeDropFrame, StepsAcrossMinuteBoundaries)
{
	Time t = tc (0, 0, 59, 29, df_rate, true);
	// The return value names the largest field that rolled over, and the minute change skips 00
	// and 01.
	EXPECT_EQ (MINUTES, increment (t, 80));
	EXPECT_EQ (" 00:01:00;02", timecode_format_time (t));
	decrement (t, 80);
	EXPECT_EQ (" 00:00:59;29", timecode_format_time (t));
	t = tc (0, 9, 59, 29, df_rate, true);
	increment (t, 80);
	EXPECT_EQ (" 00:10:00;00", timecode_format_time (t));
	t = tc (0, 0, 59, 10, df_rate, true);
	increment_seconds (t, 80);
	EXPECT_EQ (" 00:01:00;10", timecode_format_time (t));
	t = tc (0, 1, 0, 15, df_rate, true);
	// Rounding down to second 0 of this minute can't give frame 00, which has no label here, so it
	// stops at 02. hours_floor below lands on minute 0, where nothing is skipped, and does reach
	// 00.
	seconds_floor (t);
	EXPECT_EQ (" 00:01:00;02", timecode_format_time (t));
	t = tc (0, 3, 30, 15, df_rate, true);
	minutes_floor (t);
	EXPECT_EQ (" 00:03:00;02", timecode_format_time (t));
	increment_minutes (t, 80);
	EXPECT_EQ (" 00:04:00;02", timecode_format_time (t));
	t = tc (1, 59, 30, 15, df_rate, true);
	hours_floor (t);
	EXPECT_EQ (" 01:00:00;00", timecode_format_time (t));
	EXPECT_EQ (HOURS, increment_hours (t, 80));
	EXPECT_EQ (" 02:00:00;00", timecode_format_time (t));
}

TEST (TimecodeNonDrop, RoundTripsAtCommonRates)
{
	for (double rate : { 24.0, 25.0, 30.0, 24000.0 / 1001.0, 60000.0 / 1001.0, 29.97, 60.0 }) {
		for (int sr : { 44100, 48000, 96000 }) {
			Time t (rate);
			// The constructor switches drop on at 29.97, so it has to be cleared for the non-drop
			// round trip.
			t.drop = false;
			for (int i = 0; i < 3000; ++i) {
				int64_t s;
				timecode_to_sample (t, s, false, false, sr, 0, false, 0);
				Time back (rate);
				sample_to_timecode (s, back, false, false, rate, false, sr, 0, false, 0);
				ASSERT_TRUE (same_label (t, back)) << rate << " " << sr << " " << timecode_format_time (t) << " vs " << timecode_format_time (back);
				increment (t, 80);
			}
		}
	}
	/* an hour of audio at 23.976 is 86313 frames: 00:59:56:09 */
	Time t (24000.0 / 1001.0);
	// 3600 * 24000 / 1001 is about 86313.69, so frame 86313 is under way; that is 3596 * 24 + 9,
	// and 3596 seconds are 59:56.
	sample_to_timecode (3600LL * 48000, t, false, false, 24000.0 / 1001.0, false, 48000, 0, false, 0);
	EXPECT_EQ (" 00:59:56:09", timecode_format_time (t));
}

TEST (TimecodeConversions, SubframesOffsetsAndNegatives)
{
	int const sr = 48000;
	/* subframes: 80 per frame at 25 fps, 24 samples each */
	Time t (25.0);
	// Sample 19373 is 10 frames of 1920, 7 subframes of 24 and 5 samples over. The remainder is
	// lost, so the way back gives 19368, or 19200 when subframes are switched off.
	sample_to_timecode (1920 * 10 + 24 * 7 + 5, t, false, true, 25.0, false, sr, 80, false, 0);
	EXPECT_EQ (10u, t.frames);
	EXPECT_EQ (7u, t.subframes);
	int64_t s;
	timecode_to_sample (t, s, false, true, sr, 80, false, 0);
	EXPECT_EQ (1920 * 10 + 24 * 7, s);
	timecode_to_sample (t, s, false, false, sr, 80, false, 0);
	EXPECT_EQ (1920 * 10, s);
	sample_to_timecode (1920 * 10 + 24 * 7 + 5, t, false, false, 25.0, false, sr, 80, false, 0);
	EXPECT_EQ (0u, t.subframes);

	/* one second before zero reads -00:00:01:00 */
	sample_to_timecode (-sr, t, false, false, 25.0, false, sr, 0, false, 0);
	EXPECT_TRUE (t.negative);
	EXPECT_EQ ("-00:00:01:00", timecode_format_time (t));
	timecode_to_sample (t, s, false, false, sr, 0, false, 0);
	EXPECT_EQ (-sr, s);

	/* an offset of one hour: sample 0 is -01:00:00:00, with a negative offset +01:00:00:00 */
	int64_t const hour = 3600LL * sr;
	// A positive offset is subtracted from the sample position, here 0 minus one hour; the sign
	// flag adds it instead. The way back needs the same flag and size to return to the starting
	// sample.
	sample_to_timecode (0, t, true, false, 25.0, false, sr, 0, false, hour);
	EXPECT_EQ ("-01:00:00:00", timecode_format_time (t));
	sample_to_timecode (0, t, true, false, 25.0, false, sr, 0, true, hour);
	EXPECT_EQ (" 01:00:00:00", timecode_format_time (t));
	timecode_to_sample (t, s, true, false, sr, 0, true, hour);
	EXPECT_EQ (0, s);
	sample_to_timecode (hour + sr, t, true, false, 25.0, false, sr, 0, false, hour);
	EXPECT_EQ (" 00:00:01:00", timecode_format_time (t));
	timecode_to_sample (t, s, true, false, sr, 0, false, hour);
	EXPECT_EQ (hour + sr, s);

	/* stepping through zero */
	Time n = tc (0, 0, 0, 1, 25.0, false, true);
	// The fields hold a magnitude with the sign kept apart, so counting up from -1 frame shrinks
	// the frame field and has to clear the sign on reaching zero.
	increment (n, 80);
	EXPECT_EQ (" 00:00:00:00", timecode_format_time (n));
	decrement (n, 80);
	EXPECT_EQ ("-00:00:00:01", timecode_format_time (n));
	n = tc (0, 0, 0, 0, 25.0, false);
	n.subframes = 0;
	decrement_subframes (n, 80);
	EXPECT_TRUE (n.negative);
	EXPECT_EQ (1u, n.subframes);
	increment_subframes (n, 80);
	EXPECT_FALSE (n.negative);
	EXPECT_TRUE (n.is_zero ());
	Time p = tc (0, 0, 0, 24, 25.0, false);
	p.subframes = 79;
	// Subframe 79 of 80 and frame 24 of 25 are the last ones, so one step carries through both
	// into seconds.
	EXPECT_EQ (SECONDS, increment_subframes (p, 80));
	EXPECT_EQ (" 00:00:01:00", timecode_format_time (p));
	EXPECT_EQ (0u, p.subframes);
}

TEST (TimecodeText, FormatAndParse)
{
	EXPECT_EQ (" 01:02:03:04", timecode_format_time (tc (1, 2, 3, 4, 25.0, false)));
	EXPECT_EQ (12u, timecode_format_time (tc (1, 2, 3, 4, df_rate, true)).size ());
	EXPECT_EQ ("-00:00:00;05", timecode_format_time (tc (0, 0, 0, 5, df_rate, true, true)));

	/* 1,000,000 "samples" per second and 100 frames per second: hundredths */
	EXPECT_EQ (" 00:01:05:25", timecode_format_sampletime (65250000, 1e6, 100, false));
	/* the rate as both sample rate and frame rate counts frames */
	EXPECT_EQ (" 00:00:02:05", timecode_format_sampletime (55, 25, 25, false));

	struct Case {
		char const* text;
		bool ok;
		bool neg;
		uint32_t h, m, s, f;
		bool drop;
	};
	Case const cases[] = {
		{ " 01:02:03:04", true, false, 1, 2, 3, 4, false },
		{ "01:02:03:04", true, false, 1, 2, 3, 4, false },
		{ "-00:00:01:00", true, true, 0, 0, 1, 0, false },
		{ " 00:10:00;02", true, false, 0, 10, 0, 2, true },
		{ "00:00:00.05", true, false, 0, 0, 0, 5, false },
		{ "00:60:00:00", false, false, 0, 0, 0, 0, false },
		{ "00:00:60:00", false, false, 0, 0, 0, 0, false },
		{ "00:00:00:30", false, false, 0, 0, 0, 0, false },
		{ "00:00:00", false, false, 0, 0, 0, 0, false },
		{ "aa:00:00:00", false, false, 0, 0, 0, 0, false },
		{ "00:00:00:00x", false, false, 0, 0, 0, 0, false },
		{ "", false, false, 0, 0, 0, 0, false },
	};
	for (auto const& c : cases) {
		// The rate sets the frame limit: at 30 fps the last frame is 29, so 00:00:00:30 is
		// refused.
		Time t (30.0);
		t.drop = false;
		// 9 is the hour in none of the cases: a successful parse has to overwrite it, and a failed
		// one has to leave it.
		t.hours = 9;
		bool const ok = parse_timecode_format (c.text, t);
		EXPECT_EQ (c.ok, ok) << c.text;
		if (ok) {
			EXPECT_EQ (c.neg, t.negative) << c.text;
			EXPECT_EQ (c.h, t.hours) << c.text;
			EXPECT_EQ (c.m, t.minutes) << c.text;
			EXPECT_EQ (c.s, t.seconds) << c.text;
			EXPECT_EQ (c.f, t.frames) << c.text;
			EXPECT_EQ (c.drop, t.drop) << c.text;
		} else {
			EXPECT_EQ (9u, t.hours) << c.text; /* left alone */
		}
	}
}

TEST (TimecodeFormats, NamesRatesAndDropFlags)
{
	struct Case {
		TimecodeFormat f;
		char const* name;
		double fps;
		bool drop;
	};
	// 29.97 stands for 30000/1001, about 29.97003, while 29.97000 is the literal 29.97, so the two
	// need separate names to survive the trip back from text.
	Case const cases[] = {
		{ timecode_23976, "23.976", 24000.0 / 1001.0, false },
		{ timecode_24, "24", 24.0, false },
		{ timecode_24976, "24.975", 25000.0 / 1001.0, false },
		{ timecode_25, "25", 25.0, false },
		{ timecode_2997, "29.97", 30000.0 / 1001.0, false },
		{ timecode_2997drop, "29.97 drop", 30000.0 / 1001.0, true },
		{ timecode_2997000, "29.97000", 29.97, false },
		{ timecode_2997000drop, "29.97000 drop", 29.97, true },
		{ timecode_30, "30", 30.0, false },
		{ timecode_30drop, "30 drop", 30.0, true },
		{ timecode_5994, "59.94", 60000.0 / 1001.0, false },
		{ timecode_60, "60", 60.0, false },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (c.name, timecode_format_name (c.f));
		EXPECT_DOUBLE_EQ (c.fps, timecode_to_frames_per_second (c.f));
		EXPECT_EQ (c.drop, timecode_has_drop_frames (c.f));
		TimecodeFormat back;
		ASSERT_TRUE (timecode_format_from_name (c.name, back));
		EXPECT_EQ (c.f, back);
	}
	// Pins two numeric values; an enumerator inserted ahead of them would shift them and fail
	// here.
	EXPECT_EQ (5, (int) timecode_2997drop);
	EXPECT_EQ (9, (int) timecode_30drop);
	EXPECT_DOUBLE_EQ (30.0, Time::default_rate);
	EXPECT_FALSE (Time ().drop);
	EXPECT_TRUE (Time (29.97).drop);
	EXPECT_TRUE (Time (df_rate).drop);
}

TEST (TimecodeConversions, NonsenseRatesDoNotBreak)
{
	Time t (0.0);
	int64_t s = 123;
	// Frame rate, sample rate and subframe count are natural divisors in this arithmetic, so the
	// calls have to cope with zero for each. The check below asks for a non-negative sample, not a
	// particular one.
	sample_to_timecode (48000, t, false, true, 0.0, false, 0.0, 0, false, 0);
	timecode_to_sample (t, s, false, true, 0.0, 0, false, 0);
	EXPECT_GE (s, 0);
	sample_to_timecode (48000, t, false, true, -25.0, true, -48000.0, 80, false, 0);
	increment (t, 0);
	decrement (t, 0);
	increment_subframes (t, 0);
	EXPECT_FALSE (timecode_format_time (t).empty ());
	EXPECT_EQ ("???", timecode_format_name ((TimecodeFormat) 42));
	TimecodeFormat f = timecode_25;
	EXPECT_FALSE (timecode_format_from_name ("31.5", f));
	EXPECT_EQ (timecode_25, f);
}

TEST (TimecodeDropFrame, ThirtyDropRunsAheadOfTheClock)
{
	/* 30 fps with drop-frame labels: an hour of audio is 108000 frames, 108 labels past the hour */
	Time t (30.0);
	// An hour of labels uses up 107892 frames, so 108 of the 108000 remain, and 108 = 3 * 30 + 18
	// gives 3 seconds and 18 frames.
	sample_to_timecode (3600LL * 48000, t, false, false, 30.0, true, 48000, 0, false, 0);
	EXPECT_EQ (" 01:00:03;18", timecode_format_time (t));
	int64_t s;
	timecode_to_sample (t, s, false, false, 48000, 0, false, 0);
	EXPECT_EQ (3600LL * 48000, s);
}
