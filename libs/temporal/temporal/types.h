#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <ostream>

namespace Temporal {

/** Audio time is counted in superclock ticks: a fixed number of ticks per
 *  second that every common sample rate divides exactly. */
typedef int64_t superclock_t;
typedef int64_t samplepos_t;
typedef int64_t samplecnt_t;

/** Ticks of the superclock per second (282 240 000). It is a multiple of
 *  8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400,
 *  192000, 352800 and 384000, and of the 24, 25 and 30 fps frame rates. */
extern superclock_t const _superclock_ticks_per_second;

/** `superclock_ticks_per_second` reads as the rate both as a call and as a value. */
struct SuperclockRate {
	constexpr superclock_t operator() () const { return 282240000; }
	constexpr operator superclock_t () const { return 282240000; }
};
inline constexpr SuperclockRate superclock_ticks_per_second {};

/** Beat-time ticks per quarter note. */
static constexpr int32_t ticks_per_beat = 1920;

enum TimeDomain {
	AudioTime = 0,
	BeatTime = 1,
};

/** How a position is rounded to a grid or step:
 *  -2 down unless already on a step, -1 down and always moving,
 *   0 to the nearest step, 1 up and always moving, 2 up unless already on a step. */
enum RoundMode {
	RoundDownMaybe = -2,
	RoundDownAlways = -1,
	RoundNearest = 0,
	RoundUpAlways = 1,
	RoundUpMaybe = 2,
};

/** How two ranges overlap (see coverage_inclusive_ends / coverage_exclusive_ends). */
enum OverlapType {
	OverlapNone = 0,     ///< no overlap
	OverlapInternal = 1, ///< the second range lies wholly inside the first
	OverlapStart = 2,    ///< the second range covers the start of the first
	OverlapEnd = 3,      ///< the second range covers the end of the first
	OverlapExternal = 4, ///< the second range covers the whole of the first
};

/** The most recent sample rate of the audio engine. It reads as an int both
 *  as a value (`most_recent_engine_sample_rate`) and as a call
 *  (`most_recent_engine_sample_rate()`); the engine stores a new rate with
 *  set_most_recent_engine_sample_rate(). The default is 48000. */
struct EngineSampleRate {
	int operator() () const { return _rate.load (std::memory_order_relaxed); }
	operator int () const { return _rate.load (std::memory_order_relaxed); }
	std::atomic<int> _rate{48000};
};
extern EngineSampleRate most_recent_engine_sample_rate;
void set_most_recent_engine_sample_rate (int sample_rate);

/** a × b ÷ c with a 128-bit intermediate product, truncated toward zero. */
inline int64_t int128_muldiv (int64_t a, int64_t b, int64_t c)
{
	return (int64_t) (((__int128) a * (__int128) b) / (__int128) c);
}

/** a × b ÷ c with a 128-bit intermediate product, rounded to nearest
 *  (halves away from zero). */
inline int64_t int128_muldiv_round (int64_t a, int64_t b, int64_t c)
{
	__int128 p = (__int128) a * (__int128) b;
	__int128 d = c;
	if (d < 0) { p = -p; d = -d; }
	if (p >= 0) {
		return (int64_t) ((p + d / 2) / d);
	}
	return (int64_t) (-((-p + d / 2) / d));
}

/** superclocks → samples: s × rate ÷ superclock rate, truncated toward zero. */
inline samplepos_t superclock_to_samples (superclock_t s, int sample_rate)
{
	return int128_muldiv (s, sample_rate, superclock_ticks_per_second ());
}

/** samples → superclocks, rounded to nearest (exact for every rate that
 *  divides the superclock rate). */
inline superclock_t samples_to_superclock (samplepos_t s, int sample_rate)
{
	return int128_muldiv_round (s, superclock_ticks_per_second (), sample_rate);
}

/** Superclock ticks of one sample at a rate, rounded to nearest. */
inline superclock_t superclock_ticks_per_sample (int sample_rate)
{
	return (superclock_ticks_per_second () + sample_rate / 2) / sample_rate;
}

/** A ratio of two 64-bit integers (new length over old length and such). */
template <typename T>
class _ratio_t {
public:
	_ratio_t () : _numerator (1), _denominator (1) {}
	_ratio_t (T n, T d) : _numerator (n), _denominator (d) {}
	explicit _ratio_t (T n) : _numerator (n), _denominator (1) {}
	template <typename U>
	_ratio_t (_ratio_t<U> const& o) : _numerator ((T) o.numerator ()), _denominator ((T) o.denominator ()) {}

	T numerator () const { return _numerator; }
	T denominator () const { return _denominator; }

	bool is_unity () const { return _numerator == _denominator; }
	bool is_zero () const { return _numerator == 0; }
	double to_double () const { return _denominator ? (double) _numerator / (double) _denominator : 0.0; }

	/** v × ratio, 128-bit intermediate, truncated toward zero; v when the denominator is 0. */
	T scale (T v) const { return _denominator ? (T) int128_muldiv (v, _numerator, _denominator) : v; }

	bool operator== (_ratio_t const& o) const { return (__int128) _numerator * o._denominator == (__int128) o._numerator * _denominator; }
	bool operator!= (_ratio_t const& o) const { return !(*this == o); }

private:
	T _numerator;
	T _denominator;
};

/** 64-bit numerator and denominator (the same type as _ratio_t<long long>). */
typedef _ratio_t<long long> ratio_t;

template <typename T>
std::ostream& operator<< (std::ostream& o, _ratio_t<T> const& r)
{
	return o << r.numerator () << '/' << r.denominator ();
}

/** How range [sb, eb] overlaps range [sa, ea], both ends included. */
template <typename T>
OverlapType coverage_inclusive_ends (T sa, T ea, T sb, T eb)
{
	if (ea < sa || eb < sb) {
		return OverlapNone;
	}
	if (eb < sa || sb > ea) {
		return OverlapNone;
	}
	if (sb <= sa && eb >= ea) {
		return OverlapExternal;
	}
	if (sb > sa && eb < ea) {
		return OverlapInternal;
	}
	if (sb <= sa) {
		return OverlapStart;
	}
	if (eb >= ea) {
		return OverlapEnd;
	}
	return OverlapInternal;
}

/** How range [sb, eb) overlaps range [sa, ea): the ends are excluded. */
template <typename T>
OverlapType coverage_exclusive_ends (T sa, T ea, T sb, T eb)
{
	if (!(sa < ea) || !(sb < eb)) {
		return OverlapNone;
	}
	if (!(sb < ea) || !(sa < eb)) {
		return OverlapNone;
	}
	if (!(sa < sb) && !(eb < ea)) {
		return OverlapExternal;
	}
	if (sa < sb && eb < ea) {
		return OverlapInternal;
	}
	if (!(sa < sb)) {
		return OverlapStart;
	}
	return OverlapEnd;
}

std::ostream& operator<< (std::ostream&, TimeDomain);

} // namespace Temporal
