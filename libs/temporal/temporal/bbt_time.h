#pragma once

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>

#include "temporal/types.h"

namespace Temporal {

/** Thrown by BBT_Time::checked for a bar or beat of zero or a tick count
 *  outside one beat. */
class IllegalBBTTimeException : public std::exception {
public:
	const char* what () const noexcept override { return "illegal BBT time (bars or beats were zero, or ticks was too large)"; }
};

/** A musical position: bar and beat counted from 1, ticks within the beat
 *  (1920 per beat of the meter). Positions before the first bar have bars
 *  of 0 or less. */
struct BBT_Time {
	int32_t bars;
	int32_t beats;
	int32_t ticks;

	constexpr BBT_Time () : bars (1), beats (1), ticks (0) {}
	constexpr BBT_Time (int32_t ba, int32_t be, int32_t t) : bars (ba), beats (be), ticks (t) {}

	/** As the three-value constructor, but throws IllegalBBTTimeException for
	 *  a zero bar or beat, or ticks outside 0..1919. */
	static BBT_Time checked (int32_t ba, int32_t be, int32_t t);

	bool is_valid () const { return bars != 0 && beats > 0 && ticks >= 0 && ticks < ticks_per_beat; }
	bool is_bar () const { return beats == 1 && ticks == 0; }
	bool is_beat () const { return ticks == 0; }

	bool operator== (BBT_Time const& o) const { return bars == o.bars && beats == o.beats && ticks == o.ticks; }
	bool operator!= (BBT_Time const& o) const { return !(*this == o); }
	bool operator< (BBT_Time const& o) const { return bars < o.bars || (bars == o.bars && (beats < o.beats || (beats == o.beats && ticks < o.ticks))); }
	bool operator<= (BBT_Time const& o) const { return !(o < *this); }
	bool operator> (BBT_Time const& o) const { return o < *this; }
	bool operator>= (BBT_Time const& o) const { return !(*this < o); }

	/** "bars|beats|ticks", e.g. "5|2|960". */
	std::string str () const;
	std::string to_s () const { return str (); }
	bool string_to (std::string const&);
};

/** A musical distance: bars, beats and ticks counted from 0. */
struct BBT_Offset {
	int32_t bars;
	int32_t beats;
	int32_t ticks;

	constexpr BBT_Offset () : bars (0), beats (0), ticks (0) {}
	constexpr BBT_Offset (int32_t ba, int32_t be, int32_t t) : bars (ba), beats (be), ticks (t) {}
	/** The distance from 1|1|0 to a position. */
	explicit constexpr BBT_Offset (BBT_Time const& t) : bars (t.bars - 1), beats (t.beats - 1), ticks (t.ticks) {}

	bool is_zero () const { return bars == 0 && beats == 0 && ticks == 0; }

	BBT_Offset operator- () const { return BBT_Offset (-bars, -beats, -ticks); }
	BBT_Offset operator+ (BBT_Offset const& o) const { return BBT_Offset (bars + o.bars, beats + o.beats, ticks + o.ticks); }
	BBT_Offset operator- (BBT_Offset const& o) const { return BBT_Offset (bars - o.bars, beats - o.beats, ticks - o.ticks); }
	BBT_Offset operator* (int n) const { return BBT_Offset (bars * n, beats * n, ticks * n); }

	bool operator== (BBT_Offset const& o) const { return bars == o.bars && beats == o.beats && ticks == o.ticks; }
	bool operator!= (BBT_Offset const& o) const { return !(*this == o); }
	bool operator< (BBT_Offset const& o) const { return bars < o.bars || (bars == o.bars && (beats < o.beats || (beats == o.beats && ticks < o.ticks))); }
	bool operator<= (BBT_Offset const& o) const { return !(o < *this); }
	bool operator> (BBT_Offset const& o) const { return o < *this; }
	bool operator>= (BBT_Offset const& o) const { return !(*this < o); }

	/** "bars|beats|ticks", e.g. "0|0|480". */
	std::string str () const;
	std::string to_s () const { return str (); }
	bool string_to (std::string const&);
};

std::ostream& operator<< (std::ostream&, BBT_Time const&);
std::ostream& operator<< (std::ostream&, BBT_Offset const&);
std::istream& operator>> (std::istream&, BBT_Time&);
std::istream& operator>> (std::istream&, BBT_Offset&);

} // namespace Temporal
