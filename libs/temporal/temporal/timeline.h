#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include "temporal/bbt_time.h"
#include "temporal/beats.h"
#include "temporal/types.h"

namespace Temporal {

class timecnt_t;

/** A position on the timeline, either in audio time (superclock ticks) or in
 *  beat time (Beats ticks). Values of the two domains compare and combine
 *  through the calling thread's current tempo map (TempoMap::use()); a zero
 *  position of either domain equals a zero position of the other. */
class timepos_t {
public:
	/** Zero in audio time. */
	constexpr timepos_t () : _val (0), _beats (false) {}
	/** Zero in the given domain. */
	explicit constexpr timepos_t (TimeDomain d) : _val (0), _beats (d == BeatTime) {}
	/** An audio-time position from a sample count at the engine's most
	 *  recent sample rate. */
	template <typename N, typename std::enable_if<std::is_integral<N>::value && !std::is_same<N, bool>::value, int>::type = 0>
	explicit timepos_t (N samples) : timepos_t (from_samples_at_engine_rate ((samplepos_t) samples)) {}
	/** A beat-time position. */
	explicit constexpr timepos_t (Beats const& b) : _val (b.to_ticks ()), _beats (true) {}
	/** The position that lies the distance's magnitude after zero, in the
	 *  distance's domain. */
	explicit timepos_t (timecnt_t const&);

	static constexpr timepos_t from_superclock (superclock_t s) { return timepos_t (false, s); }
	static constexpr timepos_t from_ticks (int64_t ticks) { return timepos_t (true, ticks); }
	static timepos_t from_samples (samplepos_t s, int sample_rate) { return from_superclock (samples_to_superclock (s, sample_rate)); }
	static constexpr timepos_t zero (bool is_beats) { return timepos_t (is_beats, 0); }
	static constexpr timepos_t zero (TimeDomain d) { return timepos_t (d == BeatTime, 0); }
	/** The largest position of a domain. */
	static constexpr timepos_t max (TimeDomain d) { return timepos_t (d == BeatTime, max_value); }
	/** One step of a domain: one tick in beat time, one sample's worth of
	 *  superclocks (rounded) at the engine's rate in audio time. */
	static timepos_t smallest_step (TimeDomain d);
	/** An audio-time position from a sample count at the engine's most recent rate. */
	static timepos_t from_samples_at_engine_rate (samplepos_t samples);

	TimeDomain time_domain () const { return _beats ? BeatTime : AudioTime; }
	bool is_beats () const { return _beats; }
	bool is_superclock () const { return !_beats; }
	/** Converts the value to another domain through the tempo map. */
	void set_time_domain (TimeDomain);

	/** The raw value: superclocks or ticks, as the domain says. */
	constexpr int64_t val () const { return _val; }

	superclock_t superclocks () const { return _beats ? _superclocks () : _val; }
	/** The superclock value of a beat-time position, through the tempo map. */
	superclock_t _superclocks () const;
	int64_t ticks () const { return _beats ? _val : _ticks (); }
	int64_t _ticks () const;
	Beats beats () const { return Beats::ticks (ticks ()); }
	/** Samples at the engine's most recent sample rate (truncated). */
	samplepos_t samples () const { return superclock_to_samples (superclocks (), most_recent_engine_sample_rate ()); }

	bool is_zero () const { return _val == 0; }
	bool is_positive () const { return _val > 0; }
	bool is_negative () const { return _val < 0; }
	timepos_t abs () const { return timepos_t (_beats, _val < 0 ? -_val : _val); }
	timepos_t operator- () const { return timepos_t (_beats, -_val); }

	/** One unit earlier (one tick or one sample's worth of superclocks), never below zero. */
	timepos_t decrement () const;
	/** One unit later. */
	timepos_t increment () const;

	/** The distance from this position to another, as a duration in this
	 *  position's domain that starts here (other − this). */
	timecnt_t distance (timepos_t const& other) const;

	/** The position the distance earlier than this one, in this position's domain. */
	timepos_t earlier (timecnt_t const& distance) const;
	/** The position `other` (taken as a distance from this position) earlier. */
	timepos_t earlier (timepos_t const& other) const;
	timepos_t earlier (Beats const& distance) const;
	/** The position that lies bars, beats and ticks earlier, walking the tempo map. */
	timepos_t earlier (BBT_Offset const& offset) const;

	timepos_t& shift_earlier (timecnt_t const& distance);
	timepos_t& shift_earlier (timepos_t const& other);
	timepos_t& shift_earlier (Beats const& distance);

	/** The value scaled by a ratio, in the same domain. */
	timepos_t scale (ratio_t const& r) const { return timepos_t (_beats, r.scale (_val)); }

	timepos_t operator+ (timecnt_t const&) const;
	/** `other` taken as a distance that starts at this position. */
	timepos_t operator+ (timepos_t const& other) const;
	timepos_t operator+ (Beats const&) const;
	/** The position bars, beats and ticks later, walking the tempo map. */
	timepos_t operator+ (BBT_Offset const&) const;
	timepos_t& operator+= (timecnt_t const&);
	timepos_t& operator+= (timepos_t const&);
	timepos_t& operator+= (Beats const&);
	timepos_t& operator+= (BBT_Offset const&);

	bool operator== (timepos_t const& o) const { return (_beats == o._beats) ? (_val == o._val) : expensive_eq (o); }
	bool operator!= (timepos_t const& o) const { return !(*this == o); }
	bool operator< (timepos_t const& o) const { return (_beats == o._beats) ? (_val < o._val) : expensive_lt (o); }
	bool operator> (timepos_t const& o) const { return o < *this; }
	bool operator<= (timepos_t const& o) const { return !(o < *this); }
	bool operator>= (timepos_t const& o) const { return !(*this < o); }

	/** A position against a duration: compares with the duration's magnitude
	 *  taken as a position from zero. */
	bool operator< (timecnt_t const&) const;
	bool operator> (timecnt_t const&) const;
	bool operator<= (timecnt_t const&) const;
	bool operator>= (timecnt_t const&) const;

	/** Comparisons across domains, through the tempo map. */
	bool expensive_lt (timepos_t const&) const;
	bool expensive_gt (timepos_t const& o) const { return o.expensive_lt (*this); }
	bool expensive_lte (timepos_t const& o) const { return !o.expensive_lt (*this); }
	bool expensive_gte (timepos_t const& o) const { return !expensive_lt (o); }
	bool expensive_eq (timepos_t const&) const;

	/** Text form: "a" + superclocks or "b" + ticks (e.g. "a282240000",
	 *  "b1920"). string_to reads that form, and a bare integer as samples at
	 *  the engine's rate; it returns false and leaves the value unchanged on
	 *  anything else. */
	std::string str () const;
	std::string to_s () const { return str (); }
	bool string_to (std::string const&);

	static constexpr int64_t max_value = INT64_C (0x3fffffffffffffff);

private:
	constexpr timepos_t (bool b, int64_t v) : _val (v), _beats (b) {}
	friend class timecnt_t;

	int64_t _val;
	bool _beats;
};

/** A duration: a distance in audio or beat time, together with the position
 *  it starts at (needed to turn a beat distance into audio time and back). */
class timecnt_t {
public:
	/** Zero audio time at zero. */
	timecnt_t () : _distance (), _position () {}
	/** Zero in a domain, at zero. */
	explicit timecnt_t (TimeDomain d) : _distance (d), _position (d) {}
	/** A distance (its magnitude and domain taken from the position value)
	 *  starting at a position. */
	timecnt_t (timepos_t const& distance, timepos_t const& position) : _distance (distance), _position (position) {}
	/** A distance starting at zero of its own domain. */
	explicit timecnt_t (timepos_t const& distance) : _distance (distance), _position (distance.time_domain ()) {}
	timecnt_t (timecnt_t const& other, timepos_t const& position) : _distance (other._distance), _position (position) {}
	/** An audio-time duration of a sample count (engine's rate), starting at a position. */
	template <typename N, typename std::enable_if<std::is_integral<N>::value && !std::is_same<N, bool>::value, int>::type = 0>
	explicit timecnt_t (N samples, timepos_t const& position = timepos_t ()) : _distance ((samplepos_t) samples), _position (position) {}
	/** A beat-time duration, starting at a position (zero beats by default). */
	explicit timecnt_t (Beats const& b, timepos_t const& position = timepos_t (BeatTime)) : _distance (b), _position (position) {}

	static timecnt_t from_superclock (superclock_t s, timepos_t const& pos = timepos_t ()) { return timecnt_t (timepos_t::from_superclock (s), pos); }
	static timecnt_t from_ticks (int64_t ticks, timepos_t const& pos = timepos_t (BeatTime)) { return timecnt_t (timepos_t::from_ticks (ticks), pos); }
	static timecnt_t from_samples (samplepos_t s, int sample_rate, timepos_t const& pos = timepos_t ()) { return from_superclock (samples_to_superclock (s, sample_rate), pos); }
	static timecnt_t zero (TimeDomain d) { return timecnt_t (d); }
	static timecnt_t max (TimeDomain d) { return timecnt_t (timepos_t::max (d), timepos_t (d)); }

	timepos_t const& distance () const { return _distance; }
	timepos_t const& position () const { return _position; }
	void set_position (timepos_t const& p) { _position = p; }
	/** The raw value of the distance (superclocks or ticks). */
	int64_t magnitude () const { return _distance.val (); }
	void set_magnitude (int64_t v) { _distance._val = v; }

	TimeDomain time_domain () const { return _distance.time_domain (); }
	/** Converts the distance to another domain at its position. */
	void set_time_domain (TimeDomain);

	superclock_t superclocks () const { return _distance.is_superclock () ? _distance.val () : compute_superclocks (); }
	/** The distance in superclocks, through the tempo map at the position. */
	superclock_t compute_superclocks () const;
	Beats beats () const { return _distance.is_beats () ? _distance.beats () : compute_beats (); }
	/** The distance in beats, through the tempo map at the position. */
	Beats compute_beats () const;
	int64_t ticks () const { return beats ().to_ticks (); }
	samplepos_t samples () const { return superclock_to_samples (superclocks (), most_recent_engine_sample_rate ()); }

	/** Where the duration ends: position + distance, in the position's domain. */
	timepos_t end () const { return _position + *this; }
	timepos_t end (TimeDomain d) const;

	timecnt_t scale (ratio_t const& r) const { return timecnt_t (_distance.scale (r), _position); }
	timecnt_t abs () const { return timecnt_t (_distance.abs (), _position); }

	bool is_zero () const { return _distance.is_zero (); }
	bool is_positive () const { return _distance.is_positive (); }
	bool is_negative () const { return _distance.is_negative (); }

	timecnt_t operator- () const { return timecnt_t (-_distance, _position); }
	/** Sums and differences keep this duration's domain and position; the
	 *  other duration is converted at its own position when domains differ. */
	timecnt_t operator+ (timecnt_t const&) const;
	timecnt_t operator- (timecnt_t const&) const;
	timecnt_t& operator+= (timecnt_t const& o) { return *this = *this + o; }
	timecnt_t& operator-= (timecnt_t const& o) { return *this = *this - o; }
	timecnt_t operator* (ratio_t const& r) const { return scale (r); }
	timecnt_t operator/ (ratio_t const& r) const { return scale (ratio_t (r.denominator (), r.numerator ())); }
	template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
	timecnt_t operator* (N n) const { return timecnt_t (timepos_t (_distance.is_beats (), _distance.val () * (int64_t) n), _position); }
	template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
	timecnt_t operator/ (N n) const { return timecnt_t (timepos_t (_distance.is_beats (), _distance.val () / (int64_t) n), _position); }

	/** Durations compare by length (the positions do not take part). */
	bool operator== (timecnt_t const&) const;
	bool operator!= (timecnt_t const& o) const { return !(*this == o); }
	bool operator< (timecnt_t const&) const;
	bool operator> (timecnt_t const& o) const { return o < *this; }
	bool operator<= (timecnt_t const& o) const { return !(o < *this); }
	bool operator>= (timecnt_t const& o) const { return !(*this < o); }

	/** Text form "distance@position" with both parts as timepos_t::str (). */
	std::string str () const;
	std::string to_s () const { return str (); }
	bool string_to (std::string const&);

private:
	timepos_t _distance;
	timepos_t _position;
};

/** A bars|beats|ticks value together with the position it counts from: bar
 *  numbers are those in force after the last bars-and-beats reference point at
 *  or before the reference. */
struct BBT_Argument : public BBT_Time {
	BBT_Argument () : BBT_Time (), _reference () {}
	BBT_Argument (BBT_Time const& bbt) : BBT_Time (bbt), _reference () {}
	BBT_Argument (int32_t ba, int32_t be, int32_t t) : BBT_Time (ba, be, t), _reference () {}
	BBT_Argument (timepos_t const& reference, BBT_Time const& bbt) : BBT_Time (bbt), _reference (reference) {}

	timepos_t const& reference () const { return _reference; }
	void set_reference (timepos_t const& r) { _reference = r; }

private:
	timepos_t _reference;
};

std::ostream& operator<< (std::ostream&, timepos_t const&);
std::ostream& operator<< (std::ostream&, timecnt_t const&);

} // namespace Temporal
