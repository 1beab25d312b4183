/*
 * Implements time positions and durations that hold either superclocks or beat ticks, with a flag
 * telling which. Values in the same domain combine by plain arithmetic; mixed ones go through the
 * current tempo map and the result keeps the left operand's domain. Since the length of a beat
 * depends on where it lies, a duration carries a position, and the two span helpers measure a
 * stretch by looking up both of its ends. Converted results hold for the map in use at that
 * moment. Comparison across domains is done in superclocks.
 */
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "temporal/tempo.h"
#include "temporal/timeline.h"

using namespace Temporal;

/* --- timepos_t --- */

timepos_t
timepos_t::from_samples_at_engine_rate (samplepos_t samples)
{
	return from_superclock (samples_to_superclock (samples, most_recent_engine_sample_rate ()));
}

// Keeps the distance and drops its position, so the comparisons with a timecnt_t below treat the
// duration as a point counted from zero.
timepos_t::timepos_t (timecnt_t const& c)
	: _val (c.distance ().val ())
	, _beats (c.distance ().is_beats ())
{
}

timepos_t
timepos_t::smallest_step (TimeDomain d)
{
	if (d == BeatTime) {
		return from_ticks (1);
	}
	return from_superclock (superclock_ticks_per_sample (most_recent_engine_sample_rate ()));
}

void
timepos_t::set_time_domain (TimeDomain d)
{
	if (d == time_domain ()) {
		return;
	}
	if (d == BeatTime) {
		// The value is converted before the flag changes, since _ticks and _superclocks read the
		// flag to tell what _val holds.
		_val = _ticks ();
		_beats = true;
	} else {
		_val = _superclocks ();
		_beats = false;
	}
}

superclock_t
timepos_t::_superclocks () const
{
	if (!_beats) {
		return _val;
	}
	// Zero is the same point in both domains, so no map is needed.
	if (_val == 0) {
		return 0;
	}
	return TempoMap::use ()->superclock_at (Beats::ticks (_val));
}

int64_t
timepos_t::_ticks () const
{
	if (_beats) {
		return _val;
	}
	if (_val == 0) {
		return 0;
	}
	return TempoMap::use ()->quarters_at_superclock (_val).to_ticks ();
}

// Steps back one tick or one sample and stops at zero; positions at or below zero come back
// unchanged.
timepos_t
timepos_t::decrement () const
{
	if (_val <= 0) {
		return *this;
	}
	if (_beats) {
		return timepos_t (true, _val - 1);
	}
	int64_t v = _val - superclock_ticks_per_sample (most_recent_engine_sample_rate ());
	return timepos_t (false, v < 0 ? 0 : v);
}

timepos_t
timepos_t::increment () const
{
	if (_beats) {
		return timepos_t (true, _val + 1);
	}
	return timepos_t (false, _val + superclock_ticks_per_sample (most_recent_engine_sample_rate ()));
}

/* superclocks spanned by `ticks` beat ticks starting at audio position `sc` */
static superclock_t
beat_span_in_superclocks (superclock_t sc, int64_t ticks)
{
	// Both ends are looked up in the same map. At a steady 120 quarter notes a minute, 1920 ticks
	// span half a second, 141120000 superclocks; with tempo changes the figure depends on sc.
	TempoMap::SharedPtr map (TempoMap::use ());
	Beats const q = map->quarters_at_superclock (sc);
	return map->superclock_at (q + Beats::ticks (ticks)) - map->superclock_at (q);
}

/* ticks spanned by `sc_dist` superclocks starting at beat position `ticks` */
static int64_t
audio_span_in_ticks (int64_t ticks, superclock_t sc_dist)
{
	TempoMap::SharedPtr map (TempoMap::use ());
	superclock_t const s = map->superclock_at (Beats::ticks (ticks));
	return map->quarters_at_superclock (s + sc_dist).to_ticks () - ticks;
}

// Runs from this position to other, so it is negative when other is earlier.
timecnt_t
timepos_t::distance (timepos_t const& other) const
{
	if (_beats == other._beats) {
		return timecnt_t (timepos_t (_beats, other._val - _val), *this);
	}
	if (_beats) {
		return timecnt_t (timepos_t (true, other.ticks () - _val), *this);
	}
	return timecnt_t (timepos_t (false, other.superclocks () - _val), *this);
}

// Uses the distance of d alone; in mixed domains it is measured back from here, not from d's own
// position.
timepos_t
timepos_t::earlier (timecnt_t const& d) const
{
	timepos_t const& dist (d.distance ());
	if (dist._beats == _beats) {
		return timepos_t (_beats, _val - dist._val);
	}
	if (_beats) {
		/* an audio duration that ends here */
		return from_ticks (_val + audio_span_in_ticks (_val, -dist._val));
	}
	/* a beat duration that ends here */
	return from_superclock (_val + beat_span_in_superclocks (_val, -dist._val));
}

// Here other is a point, not a duration: it is converted at its own place on the timeline and the
// two coordinates are subtracted.
timepos_t
timepos_t::earlier (timepos_t const& other) const
{
	if (other._beats == _beats) {
		return timepos_t (_beats, _val - other._val);
	}
	if (_beats) {
		return timepos_t (true, _val - other.ticks ());
	}
	return timepos_t (false, _val - other.superclocks ());
}

timepos_t
timepos_t::earlier (Beats const& b) const
{
	return earlier (timecnt_t (b, *this));
}

timepos_t
timepos_t::earlier (BBT_Offset const& offset) const
{
	return *this + (-offset);
}

timepos_t&
timepos_t::shift_earlier (timecnt_t const& d)
{
	*this = earlier (d);
	return *this;
}

timepos_t&
timepos_t::shift_earlier (timepos_t const& o)
{
	*this = earlier (o);
	return *this;
}

timepos_t&
timepos_t::shift_earlier (Beats const& b)
{
	*this = earlier (b);
	return *this;
}

timepos_t
timepos_t::operator+ (timecnt_t const& d) const
{
	return *this + d.distance ();
}

// Treats other as a duration starting here, so a mixed-domain value is converted by its span from
// this position, unlike in earlier (timepos_t).
timepos_t
timepos_t::operator+ (timepos_t const& other) const
{
	if (other._beats == _beats) {
		return timepos_t (_beats, _val + other._val);
	}
	if (_beats) {
		return timepos_t (true, _val + audio_span_in_ticks (_val, other._val));
	}
	return timepos_t (false, _val + beat_span_in_superclocks (_val, other._val));
}

timepos_t
timepos_t::operator+ (Beats const& b) const
{
	return *this + timepos_t (b);
}

// Goes through bars and beats because a bar has no fixed length: the map walks the offset from the
// BBT of this position.
timepos_t
timepos_t::operator+ (BBT_Offset const& offset) const
{
	TempoMap::SharedPtr map (TempoMap::use ());
	BBT_Argument const start (map->bbt_at (*this));
	BBT_Argument const end (map->bbt_walk (start, offset));
	Beats const q (map->quarters_at (end));
	if (_beats) {
		return timepos_t (q);
	}
	/* keep the audio position's offset within its tick */
	superclock_t const here = map->superclock_at (map->quarters_at (start));
	return from_superclock (_val + (map->superclock_at (q) - here));
}

timepos_t&
timepos_t::operator+= (timecnt_t const& d)
{
	return *this = *this + d;
}

timepos_t&
timepos_t::operator+= (timepos_t const& d)
{
	return *this = *this + d;
}

timepos_t&
timepos_t::operator+= (Beats const& b)
{
	return *this = *this + b;
}

timepos_t&
timepos_t::operator+= (BBT_Offset const& b)
{
	return *this = *this + b;
}

bool
timepos_t::operator< (timecnt_t const& c) const
{
	return *this < timepos_t (c);
}

bool
timepos_t::operator> (timecnt_t const& c) const
{
	return *this > timepos_t (c);
}

bool
timepos_t::operator<= (timecnt_t const& c) const
{
	return *this <= timepos_t (c);
}

bool
timepos_t::operator>= (timecnt_t const& c) const
{
	return *this >= timepos_t (c);
}

bool
timepos_t::expensive_lt (timepos_t const& o) const
{
	if (_beats == o._beats) {
		return _val < o._val;
	}
	return superclocks () < o.superclocks ();
}

bool
timepos_t::expensive_eq (timepos_t const& o) const
{
	if (_beats == o._beats) {
		return _val == o._val;
	}
	// A zero matches only another zero, decided without a map lookup.
	if (_val == 0 || o._val == 0) {
		return _val == 0 && o._val == 0;
	}
	return superclocks () == o.superclocks ();
}

std::string
timepos_t::str () const
{
	std::ostringstream os;
	// One quarter note is written "b1920"; 'a' stands before superclocks.
	os << (_beats ? 'b' : 'a') << _val;
	return os.str ();
}

static bool
parse_int64 (char const* p, int64_t& v)
{
	if (!*p) {
		return false;
	}
	char* end = nullptr;
	// strtoll leaves errno alone on success, so a stale value would look like an overflow.
	errno = 0;
	long long r = std::strtoll (p, &end, 10);
	if (end == p || *end != '\0' || errno) {
		return false;
	}
	v = r;
	return true;
}

// A prefix letter picks the domain; a bare number is taken as samples. The object stays as it was
// when parsing fails.
bool
timepos_t::string_to (std::string const& s)
{
	if (s.empty ()) {
		return false;
	}
	int64_t v;
	switch (s[0]) {
	case 'a':
		if (!parse_int64 (s.c_str () + 1, v)) {
			return false;
		}
		_val = v;
		_beats = false;
		return true;
	case 'b':
		if (!parse_int64 (s.c_str () + 1, v)) {
			return false;
		}
		_val = v;
		_beats = true;
		return true;
	default:
		break;
	}
	if (!parse_int64 (s.c_str (), v)) {
		return false;
	}
	*this = timepos_t ((samplepos_t) v);
	return true;
}

std::ostream&
Temporal::operator<< (std::ostream& o, timepos_t const& t)
{
	return o << t.str ();
}

/* --- timecnt_t --- */

void
timecnt_t::set_time_domain (TimeDomain d)
{
	if (d == time_domain ()) {
		return;
	}
	// Only the distance is converted; the position keeps its own domain.
	if (d == BeatTime) {
		_distance = timepos_t::from_ticks (compute_beats ().to_ticks ());
	} else {
		_distance = timepos_t::from_superclock (compute_superclocks ());
	}
}

superclock_t
timecnt_t::compute_superclocks () const
{
	if (_distance.is_superclock ()) {
		return _distance.val ();
	}
	if (_distance.val () == 0) {
		return 0;
	}
	if (_position.is_superclock ()) {
		return beat_span_in_superclocks (_position.val (), _distance.val ());
	}
	TempoMap::SharedPtr map (TempoMap::use ());
	Beats const q (_position.beats ());
	return map->superclock_at (q + _distance.beats ()) - map->superclock_at (q);
}

Beats
timecnt_t::compute_beats () const
{
	if (_distance.is_beats ()) {
		return _distance.beats ();
	}
	if (_distance.val () == 0) {
		return Beats ();
	}
	if (_position.is_beats ()) {
		return Beats::ticks (audio_span_in_ticks (_position.val (), _distance.val ()));
	}
	TempoMap::SharedPtr map (TempoMap::use ());
	superclock_t const s = _position.val ();
	// Converts both ends and subtracts, so a tempo change inside the stretch is counted.
	return map->quarters_at_superclock (s + _distance.val ()) - map->quarters_at_superclock (s);
}

timepos_t
timecnt_t::end (TimeDomain d) const
{
	timepos_t e (end ());
	e.set_time_domain (d);
	return e;
}

// The result keeps the left operand's position. In mixed domains o is converted at its own
// position, not at the end of this duration.
timecnt_t
timecnt_t::operator+ (timecnt_t const& o) const
{
	if (o.time_domain () == time_domain ()) {
		return timecnt_t (timepos_t (_distance._beats, _distance.val () + o._distance.val ()), _position);
	}
	timecnt_t c (o);
	c.set_time_domain (time_domain ());
	return timecnt_t (timepos_t (_distance._beats, _distance.val () + c._distance.val ()), _position);
}

timecnt_t
timecnt_t::operator- (timecnt_t const& o) const
{
	return *this + (-o);
}

// Within one domain the positions play no part, so equal distances at different places are equal.
// Across domains each position affects the superclock length.
bool
timecnt_t::operator== (timecnt_t const& o) const
{
	if (o.time_domain () == time_domain ()) {
		return _distance.val () == o._distance.val ();
	}
	return superclocks () == o.superclocks ();
}

bool
timecnt_t::operator< (timecnt_t const& o) const
{
	if (o.time_domain () == time_domain ()) {
		return _distance.val () < o._distance.val ();
	}
	return superclocks () < o.superclocks ();
}

std::string
timecnt_t::str () const
{
	return _distance.str () + "@" + _position.str ();
}

// Reads what str writes, such as "b1920@a0"; without '@' the position is built from the distance's
// domain alone. Both parts are parsed into locals first, so a failure changes nothing here.
bool
timecnt_t::string_to (std::string const& s)
{
	std::string::size_type at = s.find ('@');
	timepos_t d;
	timepos_t p;
	if (at == std::string::npos) {
		if (!d.string_to (s)) {
			return false;
		}
		p = timepos_t (d.time_domain ());
	} else {
		if (!d.string_to (s.substr (0, at)) || !p.string_to (s.substr (at + 1))) {
			return false;
		}
	}
	_distance = d;
	_position = p;
	return true;
}

std::ostream&
Temporal::operator<< (std::ostream& o, timecnt_t const& t)
{
	return o << t.str ();
}
