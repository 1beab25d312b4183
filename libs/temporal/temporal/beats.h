#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <type_traits>

#include "temporal/types.h"

namespace Temporal {

/** Musical time: a signed count of ticks, 1920 ticks to the quarter-note beat. */
class Beats {
public:
	static constexpr int32_t PPQN = ticks_per_beat;

	constexpr Beats () : _ticks (0) {}
	/** b whole beats plus t ticks (t may be negative or exceed one beat). */
	constexpr Beats (int64_t b, int64_t t) : _ticks (b * PPQN + t) {}

	static constexpr Beats ticks (int64_t t) { return Beats (0, t); }
	static constexpr Beats beats (int64_t b) { return Beats (b, 0); }
	/** Nearest tick to a beat count given as a real number. */
	static Beats from_double (double beats) { return ticks ((int64_t) std::llround (beats * PPQN)); }
	static constexpr Beats one_tick () { return ticks (1); }
	static constexpr Beats max () { return ticks (std::numeric_limits<int64_t>::max () / 4); }
	static constexpr Beats lowest () { return ticks (-(std::numeric_limits<int64_t>::max () / 4)); }

	constexpr int64_t to_ticks () const { return _ticks; }
	/** Ticks at another resolution (ticks per beat), truncated toward zero. */
	int64_t to_ticks (uint32_t ppqn) const { return int128_muldiv (_ticks, ppqn, PPQN); }
	/** Whole beats, truncated toward zero. */
	constexpr int64_t get_beats () const { return _ticks / PPQN; }
	/** Ticks within the beat (same sign as the value). */
	constexpr int32_t get_ticks () const { return (int32_t) (_ticks % PPQN); }
	double to_double () const { return (double) _ticks / PPQN; }

	constexpr bool is_zero () const { return _ticks == 0; }
	constexpr bool is_negative () const { return _ticks < 0; }
	constexpr bool is_positive () const { return _ticks > 0; }
	constexpr explicit operator bool () const { return _ticks != 0; }

	Beats abs () const { return ticks (_ticks < 0 ? -_ticks : _ticks); }
	Beats diff (Beats const& o) const { return (*this - o).abs (); }

	/** Whole beat rounding. Negative values round the same way on the number line. */
	Beats round_to_beat () const;
	Beats round_up_to_beat () const;
	Beats round_down_to_beat () const;
	Beats prev_beat () const { return round_down_to_beat () == *this ? *this - beats (1) : round_down_to_beat (); }
	Beats next_beat () const { return round_up_to_beat () == *this ? *this + beats (1) : round_up_to_beat (); }

	/** Round to a grid of `subdivisions` steps per beat (1920 / subdivisions
	 *  ticks each, integer division). `dir` is a RoundMode: 0 nearest (halves
	 *  up), positive rounds later, negative earlier; ±2 leave a value that is
	 *  already on the grid alone, ±1 always move by at least one step.
	 *  A subdivision of 0 or less leaves the value unchanged. */
	Beats round_to_subdivision (int subdivisions, RoundMode dir) const;

	constexpr Beats operator- () const { return ticks (-_ticks); }
	constexpr Beats operator+ (Beats const& o) const { return ticks (_ticks + o._ticks); }
	constexpr Beats operator- (Beats const& o) const { return ticks (_ticks - o._ticks); }
	Beats& operator+= (Beats const& o) { _ticks += o._ticks; return *this; }
	Beats& operator-= (Beats const& o) { _ticks -= o._ticks; return *this; }

	/** Scaling by a number of times (not by another time value). */
	template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
	constexpr Beats operator* (N n) const { return ticks (_ticks * (int64_t) n); }
	template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
	constexpr Beats operator/ (N n) const { return ticks (_ticks / (int64_t) n); }
	Beats operator* (double d) const { return ticks ((int64_t) std::llround (_ticks * d)); }
	Beats operator/ (double d) const { return ticks ((int64_t) std::llround (_ticks / d)); }
	Beats operator* (ratio_t const& r) const { return ticks (r.scale (_ticks)); }
	Beats operator/ (ratio_t const& r) const { return ticks (int128_muldiv (_ticks, r.denominator (), r.numerator ())); }
	/** How many times o fits into this value (truncated toward zero); 0 when o is zero. */
	int64_t operator/ (Beats const& o) const { return o._ticks ? _ticks / o._ticks : 0; }
	Beats operator% (Beats const& o) const { return o._ticks ? ticks (_ticks % o._ticks) : *this; }

	constexpr bool operator== (Beats const& o) const { return _ticks == o._ticks; }
	constexpr bool operator!= (Beats const& o) const { return _ticks != o._ticks; }
	constexpr bool operator< (Beats const& o) const { return _ticks < o._ticks; }
	constexpr bool operator<= (Beats const& o) const { return _ticks <= o._ticks; }
	constexpr bool operator> (Beats const& o) const { return _ticks > o._ticks; }
	constexpr bool operator>= (Beats const& o) const { return _ticks >= o._ticks; }

	/** Text form "beats:ticks" (e.g. "3:960", "-1:-480"); read back by string_to. */
	std::string str () const;
	std::string to_s () const { return str (); }
	bool string_to (std::string const&);

private:
	int64_t _ticks;
};

template <typename N, typename = typename std::enable_if<std::is_integral<N>::value>::type>
constexpr Beats operator* (N n, Beats const& b) { return b * n; }

std::ostream& operator<< (std::ostream&, Beats const&);
std::istream& operator>> (std::istream&, Beats&);

} // namespace Temporal
