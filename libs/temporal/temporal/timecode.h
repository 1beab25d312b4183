#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace Timecode {

/** The largest unit that an increment or decrement carried into. */
enum Wrap {
	NONE = 0,
	FRAMES,
	SECONDS,
	MINUTES,
	HOURS,
};

/** Timecode formats (the numbers are stored in session files). */
enum TimecodeFormat {
	timecode_23976 = 0,       ///< 24000/1001 fps
	timecode_24 = 1,
	timecode_24976 = 2,       ///< 25000/1001 fps ("24.975")
	timecode_25 = 3,
	timecode_2997 = 4,        ///< 30000/1001 fps, non-drop
	timecode_2997drop = 5,    ///< 30000/1001 fps, drop-frame
	timecode_2997000 = 6,     ///< exactly 29.97 fps, non-drop
	timecode_2997000drop = 7, ///< exactly 29.97 fps, drop-frame
	timecode_30 = 8,
	timecode_30drop = 9,      ///< 30 fps labelled as drop-frame
	timecode_5994 = 10,       ///< 60000/1001 fps
	timecode_60 = 11,
};

/** A timecode value. `rate` is the frame rate (frames per second, possibly
 *  fractional); `drop` says whether frame labels are dropped (29.97 drop:
 *  frames 0 and 1 of every minute that is not a multiple of ten). */
struct Time {
	bool negative;
	uint32_t hours;
	uint32_t minutes;
	uint32_t seconds;
	uint32_t frames;
	uint32_t subframes;
	double rate;
	bool drop;

	/** The rate of a Time made without one: 30 fps. */
	static double const default_rate;

	/** Zero at a rate; drop-frame when rint (100 × rate) is 2997. */
	explicit Time (double a_rate = default_rate);
	Time (bool neg, uint32_t h, uint32_t m, uint32_t s, uint32_t f, uint32_t sf, double a_rate, bool a_drop)
		: negative (neg), hours (h), minutes (m), seconds (s), frames (f), subframes (sf), rate (a_rate), drop (a_drop) {}

	bool is_zero () const { return hours == 0 && minutes == 0 && seconds == 0 && frames == 0 && subframes == 0; }

	bool operator== (Time const& o) const;
	bool operator!= (Time const& o) const { return !(*this == o); }

	/** As timecode_format_time. */
	std::string str () const;
};

/** Advance by one frame (carrying; drop-frame labels are skipped). Going
 *  up from -00:00:00:01 gives 00:00:00:00 (not negative). */
Wrap increment (Time& timecode, uint32_t subframes_per_frame);
/** Back by one frame; below zero the value becomes negative. */
Wrap decrement (Time& timecode, uint32_t subframes_per_frame);
Wrap increment_subframes (Time& timecode, uint32_t subframes_per_frame);
Wrap decrement_subframes (Time& timecode, uint32_t subframes_per_frame);
Wrap increment_seconds (Time& timecode, uint32_t subframes_per_frame);
Wrap increment_minutes (Time& timecode, uint32_t subframes_per_frame);
Wrap increment_hours (Time& timecode, uint32_t subframes_per_frame);

/** Clear the fields below frames (subframes). */
void frames_floot (Time& timecode);
void frames_floor (Time& timecode);
/** Clear the fields below seconds / minutes / hours. On a drop-frame minute
 *  that is not a multiple of ten, the frames become 2 (the first label). */
void seconds_floor (Time& timecode);
void minutes_floor (Time& timecode);
void hours_floor (Time& timecode);

double timecode_to_frames_per_second (TimecodeFormat);
bool timecode_has_drop_frames (TimecodeFormat);
/** "23.976", "24", "24.975", "25", "29.97", "29.97 drop", "29.97000",
 *  "29.97000 drop", "30", "30 drop", "59.94", "60". */
std::string timecode_format_name (TimecodeFormat);
/** The format of a name given by timecode_format_name; false when unknown. */
bool timecode_format_from_name (std::string const& name, TimecodeFormat&);

/** Twelve characters for hours below 100: sign (' ' or '-'), "HH:MM:SS",
 *  ':' (';' for drop-frame), "FF". E.g. " 01:00:00;00". */
std::string timecode_format_time (Time const&);
/** A sample position as timecode text (no offset, no subframes). */
std::string timecode_format_sampletime (int64_t sample, double sample_rate, double timecode_fps, bool timecode_drop_frames);

/** Reads "[-|+| ]HH:MM:SS:FF" (';' or '.' also accepted as the last
 *  separator; ';' marks drop-frame) into `TC`, keeping its rate. False, and
 *  `TC` unchanged, for anything else or out-of-range fields. */
bool parse_timecode_format (std::string const& tc, Time& TC);

/** Samples → timecode. The rate and drop flag of the result are the given
 *  ones. With use_offset the offset is taken off the sample position
 *  (added when offset_is_negative); positions before zero give negative
 *  timecode. Without use_subframes the subframes are 0. */
void sample_to_timecode (int64_t sample, Time& timecode, bool use_offset, bool use_subframes,
                         double timecode_frames_per_second, bool timecode_drop_frames,
                         double sample_rate, uint32_t subframes_per_frame,
                         bool offset_is_negative, int64_t offset_samples);

/** Timecode → samples: the first sample at or after the start of the frame
 *  (plus the subframes when use_subframes), so that sample_to_timecode of the
 *  result gives the timecode back. A negative timecode gives a negative
 *  position; use_offset adds the offset back (subtracts it when
 *  offset_is_negative). An invalid drop-frame label counts as the next
 *  valid one. */
void timecode_to_sample (Time const& timecode, int64_t& sample, bool use_offset, bool use_subframes,
                         double sample_rate, uint32_t subframes_per_frame,
                         bool offset_is_negative, int64_t offset_samples);

std::ostream& operator<< (std::ostream&, Time const&);

} // namespace Timecode
