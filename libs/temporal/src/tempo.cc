/*
 * Converts positions between superclocks, quarter-note Beats and bar|beat|tick, given a tempo or
 * meter and the point where it starts. TempoPoint links superclocks with Beats, MeterPoint links
 * Beats with bars, and Meter does the arithmetic within bars. Tempo is kept as whole superclocks
 * per note, so constant sections are computed in integers; ramps need floating point. Products are
 * formed in 128 bits before dividing. The cut buffer and the text output for these types come at
 * the end.
 */
#include <cmath>
#include <ostream>

#include "temporal/tempo.h"

#include "arith.h"

using namespace Temporal;
using Temporal::detail::floor_div;
using Temporal::detail::floor_div128;
using Temporal::detail::round_div128;

// Keeps values within a positive int8_t, which is how Meter stores them, and away from zero, since
// they are used as divisors.
static int
clamp_small (int v)
{
	if (v < 1) {
		return 1;
	}
	if (v > 127) {
		return 127;
	}
	return v;
}

/* --- Tempo --- */

superclock_t
Tempo::double_npm_to_scpn (double npm)
{
	// Written as a negation so that NaN, for which every comparison is false, is caught too.
	if (!(npm > 0.0) || !std::isfinite (npm)) {
		npm = 0.01;
	}
	double const v = (double) superclock_ticks_per_second () * 60.0 / npm;
	// llround has no defined result for a value outside its range, so very slow tempos are capped
	// first.
	if (v >= 9.0e18) {
		return (superclock_t) 9000000000000000000LL;
	}
	long long const r = std::llround (v);
	// The result is used as a divisor, so it must not be 0.
	return r < 1 ? 1 : r;
}

Tempo::Tempo (double npm, int note_type)
	: _npm (npm)
	, _enpm (npm)
	, _superclocks_per_note_type (double_npm_to_scpn (npm))
	, _end_superclocks_per_note_type (double_npm_to_scpn (npm))
	, _note_type (clamp_small (note_type))
	, _locked_to_meter (false)
	, _continuing (false)
{
}

Tempo::Tempo (double npm, double enpm, int note_type)
	: _npm (npm)
	, _enpm (enpm)
	, _superclocks_per_note_type (double_npm_to_scpn (npm))
	, _end_superclocks_per_note_type (double_npm_to_scpn (enpm))
	, _note_type (clamp_small (note_type))
	, _locked_to_meter (false)
	, _continuing (false)
{
}

// Given superclock values take precedence, which keeps a tempo exact where recomputing it from npm
// could round differently. Zero or less means not given, and the value is then derived from npm.
Tempo::Tempo (double npm, double enpm, superclock_t spnt, superclock_t end_spnt, int note_type, bool locked_to_meter, bool continuing)
	: _npm (npm)
	, _enpm (enpm)
	, _superclocks_per_note_type (spnt > 0 ? spnt : double_npm_to_scpn (npm))
	, _end_superclocks_per_note_type (end_spnt > 0 ? end_spnt : double_npm_to_scpn (enpm))
	, _note_type (clamp_small (note_type))
	, _locked_to_meter (locked_to_meter)
	, _continuing (continuing)
{
}

// Derived from the stored superclocks and not from _npm, so it reflects the rounded value that
// positions are computed with.
double
Tempo::note_types_per_minute () const
{
	return 60.0 * (double) superclock_ticks_per_second () / (double) _superclocks_per_note_type;
}

double
Tempo::end_note_types_per_minute () const
{
	return 60.0 * (double) superclock_ticks_per_second () / (double) _end_superclocks_per_note_type;
}

double
Tempo::quarter_notes_per_minute () const
{
	// 120 eighths a minute are 120 × 4 / 8 = 60 quarters a minute.
	return note_types_per_minute () * 4.0 / _note_type;
}

double
Tempo::end_quarter_notes_per_minute () const
{
	return end_note_types_per_minute () * 4.0 / _note_type;
}

bool
Tempo::operator== (Tempo const& o) const
{
	// Only the integer values are compared. Two tempos whose npm differ by less than the rounding
	// are equal.
	return _superclocks_per_note_type == o._superclocks_per_note_type
		&& _end_superclocks_per_note_type == o._end_superclocks_per_note_type
		&& _note_type == o._note_type
		&& _locked_to_meter == o._locked_to_meter
		&& _continuing == o._continuing;
}

void
Tempo::set_superclocks_per_note_type (superclock_t s)
{
	// _npm is recomputed along with the superclocks so that the two stay in step.
	_superclocks_per_note_type = s < 1 ? 1 : s;
	_npm = note_types_per_minute ();
}

void
Tempo::set_end_superclocks_per_note_type (superclock_t s)
{
	_end_superclocks_per_note_type = s < 1 ? 1 : s;
	_enpm = end_note_types_per_minute ();
}

/* --- Meter --- */

Meter::Meter (int divisions_per_bar, int note_value)
	: _divisions_per_bar ((int8_t) clamp_small (divisions_per_bar))
	, _note_value ((int8_t) clamp_small (note_value))
{
}

Beats
Meter::to_quarters (BBT_Offset const& o) const
{
	// Counts in ticks of the meter's own beat, then scales to quarters: one bar of 6/8 is 6 × 1920
	// = 11520, and × 4 / 8 gives 5760 ticks, three quarters.
	__int128 const div_ticks = ((__int128) o.bars * _divisions_per_bar + o.beats) * ticks_per_beat + o.ticks;
	return Beats::ticks ((int64_t) round_div128 (div_ticks * 4, _note_value));
}

BBT_Offset
Meter::to_bbt (Beats const& q) const
{
	int64_t const div_ticks = (int64_t) floor_div128 ((__int128) q.to_ticks () * _note_value, 4);
	// Flooring leaves beats and ticks non-negative, with only the bars negative: one tick before
	// zero in 4/4 is -1 bars, 3 beats, 1919 ticks.
	int64_t const bars = floor_div (div_ticks, ticks_per_bar ());
	int64_t const rem = div_ticks - bars * ticks_per_bar ();
	return BBT_Offset ((int32_t) bars, (int32_t) (rem / ticks_per_beat), (int32_t) (rem % ticks_per_beat));
}

/* bars + the position (beats from 1, ticks) brought within one bar */
static BBT_Time
normalise (int64_t bars, int64_t div_ticks_in_bar, int64_t ticks_per_bar)
{
	// The floor makes the carry work backwards as well. In 4/4, 2|1|0 less one beat has -1920
	// ticks in the bar; the carry is -1, 5760 remain, and the result is 1|4|0.
	int64_t const carry = floor_div (div_ticks_in_bar, ticks_per_bar);
	int64_t const rem = div_ticks_in_bar - carry * ticks_per_bar;
	return BBT_Time ((int32_t) (bars + carry), (int32_t) (rem / ticks_per_beat + 1), (int32_t) (rem % ticks_per_beat));
}

BBT_Time
Meter::bbt_add (BBT_Time const& t, BBT_Offset const& o) const
{
	// Widened to 64 bits before adding, so that large bar numbers do not overflow on the way.
	int64_t const bars = (int64_t) t.bars + o.bars;
	int64_t const in_bar = ((int64_t) t.beats - 1 + o.beats) * ticks_per_beat + t.ticks + o.ticks;
	return normalise (bars, in_bar, ticks_per_bar ());
}

BBT_Time
Meter::bbt_subtract (BBT_Time const& t, BBT_Offset const& o) const
{
	return bbt_add (t, -o);
}

BBT_Offset
Meter::bbt_delta (BBT_Time const& a, BBT_Time const& b) const
{
	int64_t d = (((int64_t) a.bars - b.bars) * _divisions_per_bar + ((int64_t) a.beats - b.beats)) * ticks_per_beat + ((int64_t) a.ticks - b.ticks);
	// Splits the magnitude and restores the sign at the end, so all parts share one sign, unlike
	// to_bbt(). In 4/4, from 1|2|960 back to 1|1|0 is -(0|1|960).
	bool const neg = d < 0;
	if (neg) {
		d = -d;
	}
	BBT_Offset r ((int32_t) (d / ticks_per_bar ()), (int32_t) ((d % ticks_per_bar ()) / ticks_per_beat), (int32_t) (d % ticks_per_beat));
	return neg ? -r : r;
}

BBT_Time
Meter::round_to_bar (BBT_Time const& t) const
{
	// Adding an empty offset brings the beats and ticks into the bar, so the lines below can rely
	// on a normalised position.
	BBT_Time const n = bbt_add (t, BBT_Offset ());
	int64_t const in_bar = (int64_t) (n.beats - 1) * ticks_per_beat + n.ticks;
	// Doubling avoids halving an odd bar length. The exact middle goes up: in 4/4, 1|3|0 becomes
	// 2|1|0.
	if (in_bar * 2 >= ticks_per_bar ()) {
		return BBT_Time (n.bars + 1, 1, 0);
	}
	return BBT_Time (n.bars, 1, 0);
}

BBT_Time
Meter::round_up_to_bar (BBT_Time const& t) const
{
	BBT_Time const n = bbt_add (t, BBT_Offset ());
	if (n.beats == 1 && n.ticks == 0) {
		return n;
	}
	return BBT_Time (n.bars + 1, 1, 0);
}

BBT_Time
Meter::round_down_to_bar (BBT_Time const& t) const
{
	BBT_Time const n = bbt_add (t, BBT_Offset ());
	return BBT_Time (n.bars, 1, 0);
}

BBT_Time
Meter::round_to_beat (BBT_Time const& t) const
{
	BBT_Time n = bbt_add (t, BBT_Offset ());
	if (n.ticks >= ticks_per_beat / 2) {
		// Goes through bbt_add() because the next beat may lie in the next bar: 1|4|960 in 4/4
		// becomes 2|1|0.
		return bbt_add (BBT_Time (n.bars, n.beats, 0), BBT_Offset (0, 1, 0));
	}
	n.ticks = 0;
	return n;
}

BBT_Time
Meter::round_up_to_beat (BBT_Time const& t) const
{
	BBT_Time n = bbt_add (t, BBT_Offset ());
	if (n.ticks > 0) {
		return bbt_add (BBT_Time (n.bars, n.beats, 0), BBT_Offset (0, 1, 0));
	}
	return n;
}

BBT_Time
Meter::round_down_to_beat (BBT_Time const& t) const
{
	BBT_Time n = bbt_add (t, BBT_Offset ());
	n.ticks = 0;
	return n;
}

/* --- TempoPoint --- */

/* results are kept within the range of timeline values */
static superclock_t
saturate (__int128 v)
{
	__int128 const lim = timepos_t::max_value;
	if (v > lim) {
		return (superclock_t) lim;
	}
	if (v < -lim) {
		return (superclock_t) -lim;
	}
	return (superclock_t) v;
}

static int64_t
saturate_double (double v)
{
	double const lim = (double) timepos_t::max_value;
	// The negated test also catches NaN, and what gets past both checks is small enough for
	// llround.
	if (!(v < lim)) {
		return timepos_t::max_value;
	}
	if (!(v > -lim)) {
		return -timepos_t::max_value;
	}
	return (int64_t) std::llround (v);
}

superclock_t
TempoPoint::superclock_at (Beats const& qn) const
{
	int64_t const dq = qn.to_ticks () - _quarters.to_ticks ();
	// The ramp applies only after the point; positions before it use the constant formula with the
	// start tempo.
	if (_omega != 0.0 && dq > 0) {
		double const spq0 = superclocks_per_quarter_note ();
		double const b = (double) dq / ticks_per_beat;
		// Along a ramp the rate is r0 + omega × b quarters per superclock. Integrating 1 / rate
		// over b gives ln (1 + omega × b / r0) / omega, and spq0 is 1 / r0. log1p keeps its
		// precision when x is tiny, as on gentle ramps.
		double const x = _omega * b * spq0;
		// The logarithm exists only above -1, where the rate is still positive; otherwise the
		// constant formula is used.
		if (x > -1.0) {
			return saturate ((__int128) _sclock + saturate_double (std::log1p (x) / _omega));
		}
	}
	/* constant: dq × superclocks per note type × note type ÷ (4 × 1920) */
	__int128 const num = (__int128) dq * _superclocks_per_note_type * _note_type;
	return saturate ((__int128) _sclock + round_div128 (num, (__int128) 4 * ticks_per_beat));
}

Beats
TempoPoint::quarters_at_superclock (superclock_t s) const
{
	superclock_t const dt = s - _sclock;
	if (_omega != 0.0 && dt > 0) {
		double const spq0 = superclocks_per_quarter_note ();
		// The inverse of the ramp in superclock_at(), solved for b. The two formulas must be
		// changed together or round trips drift apart.
		double const b = std::expm1 (_omega * (double) dt) / (_omega * spq0);
		return Beats::ticks (saturate ((__int128) _quarters.to_ticks () + saturate_double (b * ticks_per_beat)));
	}
	__int128 const num = (__int128) dt * 4 * ticks_per_beat;
	// Neither factor of the divisor can be 0, since both are kept at 1 or more.
	return Beats::ticks (saturate ((__int128) _quarters.to_ticks () + round_div128 (num, (__int128) _superclocks_per_note_type * _note_type)));
}

superclock_t
TempoPoint::superclocks_per_note_type_at (timepos_t const& t) const
{
	if (_omega == 0.0) {
		return _superclocks_per_note_type;
	}
	// Ramps are linear over beats, so an audio time is converted first.
	Beats const q = t.is_beats () ? t.beats () : quarters_at_superclock (t.val ());
	double const b = (double) (q - _quarters).to_ticks () / ticks_per_beat;
	if (b <= 0.0) {
		return _superclocks_per_note_type;
	}
	double const r0 = 1.0 / superclocks_per_quarter_note ();
	double const r1 = 1.0 / end_superclocks_per_quarter_note ();
	double r = r0 + _omega * b;
	// Past the end of the ramp the rate stays at its end value, whether the ramp speeds up or
	// slows down.
	if ((r1 > r0 && r > r1) || (r1 < r0 && r < r1)) {
		r = r1;
	}
	double const spq = 1.0 / r;
	// Back from quarters to the tempo's own note type: an eighth takes 4 / 8 of a quarter's
	// superclocks.
	long long const spnt = std::llround (spq * 4.0 / _note_type);
	return spnt < 1 ? 1 : spnt;
}

/* --- MeterPoint --- */

BBT_Time
MeterPoint::bbt_at (Beats const& qn) const
{
	int64_t const dq = qn.to_ticks () - _quarters.to_ticks ();
	int64_t const div_ticks = (int64_t) floor_div128 ((__int128) dq * _note_value, 4);
	// The point itself may lie inside a bar, so its own offset is added before the result is split
	// into bars. In 6/8, one quarter after 1|1|0 is two beats on, at 1|3|0.
	int64_t const start_in_bar = (int64_t) (_bbt.beats - 1) * ticks_per_beat + _bbt.ticks;
	return normalise (_bbt.bars, start_in_bar + div_ticks, ticks_per_bar ());
}

Beats
MeterPoint::quarters_at (BBT_Time const& b) const
{
	// Measured from the point, so only the difference is scaled; widening first keeps distant bars
	// from overflowing.
	__int128 const div_ticks = (((__int128) b.bars - _bbt.bars) * _divisions_per_bar + ((__int128) b.beats - _bbt.beats)) * ticks_per_beat + ((__int128) b.ticks - _bbt.ticks);
	return _quarters + Beats::ticks ((int64_t) round_div128 (div_ticks * 4, _note_value));
}

/* --- TempoMapCutBuffer --- */

TempoMapCutBuffer::TempoMapCutBuffer (timecnt_t const& d)
	: _duration (d)
{
}

// The buffer owns the points in its three lists, so they must not be deleted elsewhere or still be
// used after it is gone.
TempoMapCutBuffer::~TempoMapCutBuffer ()
{
	for (auto p : _tempos) {
		delete p;
	}
	for (auto p : _meters) {
		delete p;
	}
	for (auto p : _bartimes) {
		delete p;
	}
}

void
TempoMapCutBuffer::dump (std::ostream& o) const
{
	o << "TempoMapCutBuffer @ " << (void const*) this << " duration " << _duration << "\n";
	// The start meter is printed on the strength of the start tempo alone, so the two have to be
	// set together.
	if (_start_tempo) {
		o << "  start tempo " << *_start_tempo << "  start meter " << *_start_meter << "\n";
	}
	for (auto p : _tempos) {
		o << "  " << *p << "\n";
	}
	for (auto p : _meters) {
		o << "  " << *p << "\n";
	}
	for (auto p : _bartimes) {
		o << "  " << *p << "\n";
	}
}

/* --- text output --- */

std::ostream&
Temporal::operator<< (std::ostream& o, Tempo const& t)
{
	o << t.note_types_per_minute () << " 1/" << t.note_type () << " per minute";
	if (t.ramped ()) {
		o << " ramped to " << t.end_note_types_per_minute ();
	}
	if (t.continuing ()) {
		o << " continuing";
	}
	if (t.locked_to_meter ()) {
		o << " locked";
	}
	return o;
}

std::ostream&
Temporal::operator<< (std::ostream& o, Meter const& m)
{
	// An int8_t would be printed as a character, hence the casts.
	return o << (int) m.divisions_per_bar () << '/' << (int) m.note_value ();
}

std::ostream&
Temporal::operator<< (std::ostream& o, Point const& p)
{
	return o << "@" << p.sclock () << " " << p.beats () << " " << p.bbt ();
}

std::ostream&
Temporal::operator<< (std::ostream& o, TempoPoint const& t)
{
	// The casts pick the output operators of the base classes; without them the call would come
	// back to this function without end.
	o << "Tempo " << static_cast<Tempo const&> (t) << " " << static_cast<Point const&> (t);
	if (t.actually_ramped ()) {
		o << " omega " << t.omega ();
	}
	return o;
}

std::ostream&
Temporal::operator<< (std::ostream& o, MeterPoint const& m)
{
	return o << "Meter " << static_cast<Meter const&> (m) << " " << static_cast<Point const&> (m);
}

std::ostream&
Temporal::operator<< (std::ostream& o, MusicTimePoint const& m)
{
	// Prints the name, then each of the three base parts through its own operator, chosen by the
	// casts.
	return o << "MusicTime \"" << m.name () << "\" " << static_cast<Tempo const&> (m) << " " << static_cast<Meter const&> (m) << " " << static_cast<Point const&> (m);
}
