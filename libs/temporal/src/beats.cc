/*
 * Rounds Beats to whole beats or to a grid within the beat, and converts them to and from
 * "beats:ticks" text. Positions are signed tick counts, so the work rests on floor division, which
 * keeps the grid regular across zero.
 */
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <sstream>

#include "temporal/beats.h"

#include "arith.h"

using namespace Temporal;
using Temporal::detail::floor_div;

Beats
Beats::round_to_beat () const
{
	// Halves go up on both sides of zero: 960 ticks become 1920, and -960 become 0.
	return ticks (floor_div (_ticks + PPQN / 2, PPQN) * PPQN);
}

Beats
Beats::round_up_to_beat () const
{
	// Negating twice turns the floor into a ceiling: 1 tick goes to 1920, -100 to 0.
	return ticks (-floor_div (-_ticks, PPQN) * PPQN);
}

Beats
Beats::round_down_to_beat () const
{
	return ticks (floor_div (_ticks, PPQN) * PPQN);
}

static inline int64_t
subdivision_start (int64_t k, int subdivisions)
{
	return (k * Beats::PPQN) / subdivisions;
}

Beats
Beats::round_to_subdivision (int subdivisions, RoundMode dir) const
{
	if (subdivisions <= 0) {
		return *this;
	}
	// With more than one point per tick, grid points would coincide.
	if (subdivisions > PPQN) {
		subdivisions = PPQN;
	}

	/* grid points lie at beat + floor (k × 1920 ÷ subdivisions), k = 0 .. subdivisions-1 */
	int64_t const beat = floor_div (_ticks, PPQN);
	int64_t const r = _ticks - beat * PPQN;
	int64_t k = (r * subdivisions) / PPQN;
	// Grid points are floored, so the estimate can be one short. With 7 subdivisions point 1 lies
	// at 274, but 274 × 7 / 1920 gives k = 0.
	if (k + 1 < subdivisions && subdivision_start (k + 1, subdivisions) <= r) {
		++k;
	}
	int64_t const down = beat * PPQN + subdivision_start (k, subdivisions);
	// After the last point of a beat, k + 1 equals subdivisions and yields the start of the next
	// beat.
	int64_t const up = (down == _ticks) ? down : beat * PPQN + subdivision_start (k + 1, subdivisions);
	bool const on_grid = (down == _ticks);

	switch (dir) {
	case RoundDownMaybe:
		return ticks (down);
	case RoundUpMaybe:
		return ticks (up);
	case RoundDownAlways:
		if (on_grid) {
			int64_t const pk = k - 1;
			// At the start of a beat, the previous point is the last one of the beat before; for
			// triplets that is its tick 1280.
			if (pk < 0) {
				return ticks ((beat - 1) * PPQN + subdivision_start (subdivisions - 1, subdivisions));
			}
			return ticks (beat * PPQN + subdivision_start (pk, subdivisions));
		}
		return ticks (down);
	case RoundUpAlways:
		if (on_grid) {
			return ticks (beat * PPQN + subdivision_start (k + 1, subdivisions));
		}
		return ticks (up);
	case RoundNearest:
	default:
		break;
	}
	if (on_grid) {
		return *this;
	}
	/* halves go up */
	return ticks ((_ticks - down) < (up - _ticks) ? down : up);
}

std::string
Beats::str () const
{
	std::ostringstream os;
	os << *this;
	return os.str ();
}

bool
Beats::string_to (std::string const& s)
{
	char const* p = s.c_str ();
	char* end = nullptr;
	errno = 0;
	long long b = std::strtoll (p, &end, 10);
	if (end == p || *end != ':' || errno) {
		return false;
	}
	char const* q = end + 1;
	long long t = std::strtoll (q, &end, 10);
	if (end == q || *end != '\0' || errno) {
		return false;
	}
	// Bounding b first keeps b * PPQN from overflowing. The ticks part may exceed one beat:
	// "1:2000" is 3920 ticks.
	long long const limit = max ().to_ticks () / PPQN;
	if (b > limit || b < -limit || t > limit || t < -limit) {
		return false;
	}
	_ticks = (int64_t) b * PPQN + (int64_t) t;
	return true;
}

std::ostream&
Temporal::operator<< (std::ostream& o, Beats const& b)
{
	return o << b.get_beats () << ':' << b.get_ticks ();
}

std::istream&
Temporal::operator>> (std::istream& i, Beats& b)
{
	std::string s;
	i >> s;
	if (!b.string_to (s)) {
		i.setstate (std::ios::failbit);
	}
	return i;
}
