/*
 * Converts between sample positions and hours:minutes:seconds:frames labels, steps labels by a
 * unit, and reads and writes them as text. A label is a sign plus a magnitude, so the stepping
 * helpers work on magnitudes and the public functions pick the direction from the sign. Sample
 * conversions turn both rates into integer ratios and pass through a frame count, where
 * label_to_frames and frames_to_label handle drop-frame numbering from the label's rate and drop.
 * The number of subframes in a frame is not stored, so callers have to pass a consistent value.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "temporal/timecode.h"

#include "arith.h"

using namespace Timecode;
using Temporal::detail::floor_div128;

double const Time::default_rate = 30.0;

// Drop-frame starts on for rates that round to 29.97: 30000/1001 gives lrint (2997.003) = 2997. A
// caller wanting non-drop there has to clear it.
Time::Time (double a_rate)
	: negative (false)
	, hours (0)
	, minutes (0)
	, seconds (0)
	, frames (0)
	, subframes (0)
	, rate (a_rate)
	, drop (std::lrint (100.0 * a_rate) == 2997)
{
}

bool
Time::operator== (Time const& o) const
{
	return negative == o.negative && hours == o.hours && minutes == o.minutes && seconds == o.seconds && frames == o.frames && subframes == o.subframes && rate == o.rate && drop == o.drop;
}

std::string
Time::str () const
{
	return timecode_format_time (*this);
}

std::ostream&
Timecode::operator<< (std::ostream& o, Time const& t)
{
	return o << timecode_format_time (t);
}

namespace {

struct Ratio {
	int64_t num;
	int64_t den;
};

Ratio
reduce (int64_t n, int64_t d)
{
	int64_t const g = std::gcd (n, d);
	return g ? Ratio { n / g, d / g } : Ratio { n, d };
}

/* frames per second as an exact ratio: n×1000/1001 rates, rates with two
 * decimals, else micro-frame precision */
Ratio
fps_ratio (double fps)
{
	if (!(fps > 0.0) || !std::isfinite (fps)) {
		return Ratio { 30, 1 };
	}
	double const x = fps * 1001.0;
	long long const r = std::llround (x);
	// 30000/1001 times 1001 lands on 30000 and matches. 29.97 gives 29999.97, which just misses
	// the tolerance, and becomes 2997/100 below.
	if (std::fabs (x - (double) r) < 1e-6 * x && r % 1000 == 0 && r % 1001 != 0) {
		/* 24000/1001, 30000/1001, 60000/1001 ... */
		return reduce (r, 1001);
	}
	double const y = fps * 100.0;
	long long const s = std::llround (y);
	if (std::fabs (y - (double) s) < 1e-9 * y) {
		return reduce (s, 100);
	}
	return reduce (std::llround (fps * 1e6), 1000000);
}

Ratio
rate_ratio (double sr)
{
	if (!(sr > 0.0) || !std::isfinite (sr)) {
		return Ratio { 48000, 1 };
	}
	return reduce (std::llround (sr * 1000.0), 1000);
}

// Frame labels per second, which is 30 for 29.97. The minimum of 1 keeps divisions by this value
// valid.
uint32_t
nominal_fps (double rate)
{
	long n = std::lrint (rate);
	return n < 1 ? 1 : (uint32_t) n;
}

/* frame labels dropped at each minute that is not a multiple of ten */
uint32_t
dropped_per_minute (double rate)
{
	/* 2 at 30 fps, 4 at 60 fps */
	uint32_t const n = nominal_fps (rate);
	return n <= 30 ? 2 : 4;
}

/* the frame count of a label, counted from zero (labels that do not exist
 * in drop-frame count as the next one that does) */
int64_t
label_to_frames (Time const& t)
{
	int64_t const nom = nominal_fps (t.rate);
	int64_t frames = t.frames;
	int64_t const total_minutes = (int64_t) t.hours * 60 + t.minutes;
	if (t.drop) {
		int64_t const d = dropped_per_minute (t.rate);
		if (t.seconds == 0 && (t.minutes % 10) != 0 && frames < d) {
			frames = d;
		}
		// Nine of each ten minutes lose d labels. At 29.97 drop, 00:01:00;02 gives 60 * 30 + 2 - 2
		// * (1 - 0) = 1800, and 00:00:59;29 gives 1799.
		return ((int64_t) t.hours * 3600 + (int64_t) t.minutes * 60 + t.seconds) * nom + frames - d * (total_minutes - total_minutes / 10);
	}
	return ((int64_t) t.hours * 3600 + (int64_t) t.minutes * 60 + t.seconds) * nom + frames;
}

// Inverse of label_to_frames for a count of zero or more; sign and subframes are left to the
// caller.
void
frames_to_label (int64_t n, Time& t)
{
	int64_t const nom = nominal_fps (t.rate);
	if (t.drop) {
		int64_t const d = dropped_per_minute (t.rate);
		int64_t const per10 = nom * 600 - d * 9;
		int64_t const per_min = nom * 60 - d;
		int64_t const tens = n / per10;
		int64_t const m = n % per10;
		n += d * 9 * tens;
		// The first minute of ten has d more labels than the others, hence m - d. With nom 30, n =
		// 1800 gives (1800 - 2) / 1798 = 1, so n becomes 1802, which splits into 00:01:00;02.
		if (m >= d) {
			n += d * ((m - d) / per_min);
		}
	}
	t.frames = (uint32_t) (n % nom);
	int64_t secs = n / nom;
	t.seconds = (uint32_t) (secs % 60);
	t.minutes = (uint32_t) ((secs / 60) % 60);
	t.hours = (uint32_t) (secs / 3600);
}

bool
is_zero_magnitude (Time const& t)
{
	return t.hours == 0 && t.minutes == 0 && t.seconds == 0 && t.frames == 0 && t.subframes == 0;
}

/* the first valid frame label of the current second */
void
fix_drop_label (Time& t)
{
	if (t.drop && t.seconds == 0 && (t.minutes % 10) != 0) {
		uint32_t const d = dropped_per_minute (t.rate);
		if (t.frames < d) {
			t.frames = d;
		}
	}
}

// Adds one frame and returns the largest unit that rolled over. Hours do not wrap at 24.
Wrap
magnitude_increment (Time& t)
{
	uint32_t const nom = nominal_fps (t.rate);
	Wrap w = NONE;
	if (++t.frames >= nom) {
		t.frames = 0;
		w = SECONDS;
		if (++t.seconds >= 60) {
			t.seconds = 0;
			w = MINUTES;
			if (++t.minutes >= 60) {
				t.minutes = 0;
				w = HOURS;
				++t.hours;
			}
		}
	}
	// Runs after the carry, which may land on a skipped label: 00:00:59;29 goes to 00:01:00;02.
	fix_drop_label (t);
	return w;
}

Wrap
magnitude_decrement (Time& t)
{
	/* t must not be zero */
	uint32_t const nom = nominal_fps (t.rate);
	// The first label of a shortened minute has to borrow as frame 0 does, so 00:01:00;02 steps
	// back to 00:00:59;29 and not to the skipped ;01.
	bool const at_drop_start = t.drop && t.seconds == 0 && (t.minutes % 10) != 0 && t.frames <= dropped_per_minute (t.rate);
	Wrap w = NONE;
	if (t.frames == 0 || at_drop_start) {
		t.frames = nom - 1;
		w = SECONDS;
		if (t.seconds == 0) {
			t.seconds = 59;
			w = MINUTES;
			if (t.minutes == 0) {
				t.minutes = 59;
				w = HOURS;
				if (t.hours > 0) {
					--t.hours;
				}
			} else {
				--t.minutes;
			}
		} else {
			--t.seconds;
		}
	} else {
		--t.frames;
	}
	return w;
}

} // namespace

Wrap
Timecode::increment (Time& t, uint32_t)
{
	if (t.negative) {
		if (is_zero_magnitude (t)) {
			t.negative = false;
			return magnitude_increment (t);
		}
		t.subframes = 0;
		Wrap w = magnitude_decrement (t);
		if (is_zero_magnitude (t)) {
			t.negative = false;
		}
		return w;
	}
	return magnitude_increment (t);
}

Wrap
Timecode::decrement (Time& t, uint32_t)
{
	// Below zero, going back makes the magnitude larger; from zero it gives minus one frame.
	if (t.negative || is_zero_magnitude (t)) {
		t.negative = true;
		return magnitude_increment (t);
	}
	return magnitude_decrement (t);
}

Wrap
Timecode::increment_subframes (Time& t, uint32_t subframes_per_frame)
{
	if (subframes_per_frame == 0) {
		return increment (t, subframes_per_frame);
	}
	if (t.negative) {
		if (t.subframes > 0) {
			if (--t.subframes == 0 && is_zero_magnitude (t)) {
				t.negative = false;
			}
			return NONE;
		}
		if (is_zero_magnitude (t)) {
			t.negative = false;
			// With one subframe per frame the remainder is 0, which means a whole frame has to be
			// added.
			t.subframes = 1 % subframes_per_frame;
			return t.subframes ? NONE : magnitude_increment (t);
		}
		Wrap w = magnitude_decrement (t);
		// Borrows a frame: with 100 subframes, minus one frame becomes minus 0 frames and 99
		// subframes.
		t.subframes = subframes_per_frame - 1;
		return w == NONE ? FRAMES : w;
	}
	if (++t.subframes >= subframes_per_frame) {
		t.subframes = 0;
		Wrap w = magnitude_increment (t);
		return w == NONE ? FRAMES : w;
	}
	return NONE;
}

// Computes t - 1 as -((-t) + 1), so the borrow and sign rules stay in increment_subframes.
Wrap
Timecode::decrement_subframes (Time& t, uint32_t subframes_per_frame)
{
	Time m (t);
	m.negative = !t.negative;
	Wrap w = increment_subframes (m, subframes_per_frame);
	m.negative = !m.negative;
	if (is_zero_magnitude (m)) {
		m.negative = false;
	}
	t = m;
	return w;
}

namespace {

// From zero up this works on the label and keeps the frame number; below zero it uses the frame
// count, as the step may cross zero.
Wrap
increment_unit (Time& t, uint32_t seconds_in_unit)
{
	if (t.negative) {
		/* through the frame count, with nominal unit lengths */
		int64_t n = -label_to_frames (t);
		// At 30 fps, -00:00:00:10 plus a second is -10 + 30 = 20, giving 00:00:00:20.
		n += (int64_t) seconds_in_unit * nominal_fps (t.rate);
		t.subframes = 0;
		t.negative = n < 0;
		frames_to_label (n < 0 ? -n : n, t);
		return seconds_in_unit >= 3600 ? HOURS : (seconds_in_unit >= 60 ? MINUTES : SECONDS);
	}
	Wrap w = SECONDS;
	uint64_t secs = (uint64_t) t.seconds + (seconds_in_unit % 60);
	uint64_t mins = (uint64_t) t.minutes + (seconds_in_unit / 60) % 60;
	uint64_t hrs = (uint64_t) t.hours + seconds_in_unit / 3600;
	if (seconds_in_unit >= 60) {
		w = MINUTES;
	}
	if (seconds_in_unit >= 3600) {
		w = HOURS;
	}
	if (secs >= 60) {
		secs -= 60;
		++mins;
		if (w < MINUTES) {
			w = MINUTES;
		}
	}
	if (mins >= 60) {
		mins -= 60;
		++hrs;
		w = HOURS;
	}
	t.seconds = (uint32_t) secs;
	t.minutes = (uint32_t) mins;
	t.hours = (uint32_t) hrs;
	// The kept frame number may not exist in the new minute: 00:00:59;00 plus one second becomes
	// 00:01:00;02.
	fix_drop_label (t);
	return w;
}

} // namespace

Wrap
Timecode::increment_seconds (Time& t, uint32_t)
{
	return increment_unit (t, 1);
}

Wrap
Timecode::increment_minutes (Time& t, uint32_t)
{
	return increment_unit (t, 60);
}

Wrap
Timecode::increment_hours (Time& t, uint32_t)
{
	return increment_unit (t, 3600);
}

void
Timecode::frames_floot (Time& t)
{
	t.subframes = 0;
	if (is_zero_magnitude (t)) {
		t.negative = false;
	}
}

void
Timecode::frames_floor (Time& t)
{
	frames_floot (t);
}

void
Timecode::seconds_floor (Time& t)
{
	t.frames = 0;
	t.subframes = 0;
	// Frame 0 may be a skipped label: in drop-frame, 00:01:00;15 floors to 00:01:00;02.
	fix_drop_label (t);
	if (is_zero_magnitude (t)) {
		t.negative = false;
	}
}

void
Timecode::minutes_floor (Time& t)
{
	t.seconds = 0;
	seconds_floor (t);
}

void
Timecode::hours_floor (Time& t)
{
	/* minute 0 keeps all its frame labels */
	t.minutes = 0;
	minutes_floor (t);
}

// Drop variants share the rate of their non-drop partner, so the rate alone does not identify a
// format; timecode_has_drop_frames gives the other half.
double
Timecode::timecode_to_frames_per_second (TimecodeFormat f)
{
	switch (f) {
	case timecode_23976:
		return 24000.0 / 1001.0;
	case timecode_24:
		return 24.0;
	case timecode_24976:
		return 25000.0 / 1001.0;
	case timecode_25:
		return 25.0;
	case timecode_2997:
	case timecode_2997drop:
		return 30000.0 / 1001.0;
	case timecode_2997000:
	case timecode_2997000drop:
		return 29.97;
	case timecode_30:
	case timecode_30drop:
		return 30.0;
	case timecode_5994:
		return 60000.0 / 1001.0;
	case timecode_60:
		return 60.0;
	}
	return 30.0;
}

bool
Timecode::timecode_has_drop_frames (TimecodeFormat f)
{
	return f == timecode_2997drop || f == timecode_2997000drop || f == timecode_30drop;
}

// Indexed by the TimecodeFormat value, so order and count have to follow the enum up to
// timecode_60.
static char const* const format_names[] = {
	"23.976", "24", "24.975", "25", "29.97", "29.97 drop", "29.97000", "29.97000 drop", "30", "30 drop", "59.94", "60",
};

std::string
Timecode::timecode_format_name (TimecodeFormat f)
{
	int const i = (int) f;
	if (i < 0 || i > (int) timecode_60) {
		return "???";
	}
	return format_names[i];
}

bool
Timecode::timecode_format_from_name (std::string const& name, TimecodeFormat& f)
{
	for (int i = 0; i <= (int) timecode_60; ++i) {
		if (name == format_names[i]) {
			f = (TimecodeFormat) i;
			return true;
		}
	}
	return false;
}

std::string
Timecode::timecode_format_time (Time const& t)
{
	char buf[64];
	// A positive time starts with a space, which parse_timecode_format accepts. Subframes are not
	// written, so they are lost in a round trip through text.
	std::snprintf (buf, sizeof (buf), "%c%02u:%02u:%02u%c%02u", t.negative ? '-' : ' ', t.hours, t.minutes, t.seconds, t.drop ? ';' : ':', t.frames);
	return buf;
}

std::string
Timecode::timecode_format_sampletime (int64_t sample, double sample_rate, double timecode_fps, bool timecode_drop_frames)
{
	Time t (timecode_fps);
	sample_to_timecode (sample, t, false, false, timecode_fps, timecode_drop_frames, sample_rate, 0, false, 0);
	return timecode_format_time (t);
}

// TC.rate has to be set beforehand, as it bounds the frame number. Nothing in TC changes unless
// the whole text is accepted.
bool
Timecode::parse_timecode_format (std::string const& tc, Time& TC)
{
	char const* p = tc.c_str ();
	while (*p == '\t') {
		++p;
	}
	bool negative = false;
	if (*p == '-') {
		negative = true;
		++p;
	} else if (*p == '+' || *p == ' ') {
		++p;
	}
	unsigned long v[4];
	char last_sep = ':';
	for (int i = 0; i < 4; ++i) {
		// strtoul would itself skip spaces and take a sign, so a digit is required first.
		if (*p < '0' || *p > '9') {
			return false;
		}
		char* end = nullptr;
		v[i] = std::strtoul (p, &end, 10);
		// Also catches overflow, where strtoul returns ULONG_MAX, and keeps the later casts to 32
		// bits exact.
		if (v[i] > 0xffffffUL) {
			return false;
		}
		p = end;
		if (i < 3) {
			if (*p == ':' || (i == 2 && (*p == ';' || *p == '.'))) {
				last_sep = *p;
				++p;
			} else {
				return false;
			}
		}
	}
	while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
		++p;
	}
	if (*p != '\0') {
		return false;
	}
	uint32_t const nom = nominal_fps (TC.rate);
	if (v[1] >= 60 || v[2] >= 60 || v[3] >= nom) {
		return false;
	}
	TC.negative = negative;
	TC.hours = (uint32_t) v[0];
	TC.minutes = (uint32_t) v[1];
	TC.seconds = (uint32_t) v[2];
	TC.frames = (uint32_t) v[3];
	TC.subframes = 0;
	// A ';' turns drop-frame on; the other separators leave TC.drop as it was.
	if (last_sep == ';') {
		TC.drop = true;
	}
	if (is_zero_magnitude (TC)) {
		TC.negative = false;
	}
	return true;
}

void
Timecode::sample_to_timecode (int64_t sample, Time& timecode, bool use_offset, bool use_subframes,
                              double timecode_frames_per_second, bool timecode_drop_frames,
                              double sample_rate, uint32_t subframes_per_frame,
                              bool offset_is_negative, int64_t offset_samples)
{
	if (use_offset) {
		// The offset comes off before the sign is taken, so it can move the position across zero;
		// timecode_to_sample applies it the other way round.
		sample = offset_is_negative ? sample + offset_samples : sample - offset_samples;
	}
	bool const negative = sample < 0;
	__int128 const s = negative ? -(__int128) sample : (__int128) sample;

	Ratio const f = fps_ratio (timecode_frames_per_second);
	Ratio const r = rate_ratio (sample_rate);

	/* frames = s × fps ÷ rate = s × f.num × r.den ÷ (f.den × r.num) */
	__int128 const num = s * f.num * r.den;
	__int128 const den = (__int128) f.den * r.num;
	// Truncates the magnitude. At 30 fps and 48000 Hz, sample 2400 gives 72000 / 48000 = 1 with
	// remainder 24000, which is subframe 50 of 100.
	__int128 const frame = num / den;
	__int128 const rem = num - frame * den;

	timecode.rate = timecode_frames_per_second;
	timecode.drop = timecode_drop_frames;
	timecode.negative = negative;
	frames_to_label ((int64_t) frame, timecode);
	timecode.subframes = (use_subframes && subframes_per_frame) ? (uint32_t) ((rem * subframes_per_frame) / den) : 0;
	if (is_zero_magnitude (timecode)) {
		timecode.negative = false;
	}
}

void
Timecode::timecode_to_sample (Time const& timecode, int64_t& sample, bool use_offset, bool use_subframes,
                              double sample_rate, uint32_t subframes_per_frame,
                              bool offset_is_negative, int64_t offset_samples)
{
	Ratio const f = fps_ratio (timecode.rate);
	Ratio const r = rate_ratio (sample_rate);

	uint32_t const spf = (use_subframes && subframes_per_frame) ? subframes_per_frame : 1;
	uint32_t const sub = (use_subframes && subframes_per_frame) ? std::min (timecode.subframes, subframes_per_frame - 1) : 0;

	/* the first sample at or after (frames + sub ÷ spf) ÷ fps seconds */
	__int128 const pos = (__int128) label_to_frames (timecode) * spf + sub;
	__int128 const num = pos * f.den * r.num;
	__int128 const den = (__int128) spf * f.num * r.den;
	// Negating around the floor division rounds up. Frame 1 at 30000/1001 and 48000 Hz starts at
	// 1601.6, so this gives 1602; 1601 would read back as frame 0 in sample_to_timecode.
	__int128 s = -floor_div128 (-num, den);

	if (timecode.negative) {
		s = -s;
	}
	sample = (int64_t) s;
	if (use_offset) {
		sample = offset_is_negative ? sample - offset_samples : sample + offset_samples;
	}
}
