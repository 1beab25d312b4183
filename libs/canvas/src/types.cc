/*
 * Provides the coordinate arithmetic for points and rectangles, in which COORD_MAX stands for an
 * unlimited extent. Moving and growing a rectangle go through safe_add (), so an unlimited edge
 * stays unlimited. The rectangle operations return new values and leave their operands alone.
 */
#include "canvas/types.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace VelmorCanvas {

/* Far below DBL_MAX so that a few additions stay finite, far above any pixel
 * a session can reach. */
const Coord COORD_MAX = 1.7e307;

// Saturates instead of overflowing, and a limit sticks: COORD_MAX plus -5 is still COORD_MAX. The
// upper limit is tested first, so COORD_MAX plus -COORD_MAX gives COORD_MAX.
Coord
safe_add (Coord a, Coord b)
{
	if (a >= COORD_MAX || b >= COORD_MAX) {
		return COORD_MAX;
	}
	if (a <= -COORD_MAX || b <= -COORD_MAX) {
		return -COORD_MAX;
	}
	Coord r = a + b;
	if (r > COORD_MAX) {
		return COORD_MAX;
	}
	if (r < -COORD_MAX) {
		return -COORD_MAX;
	}
	return r;
}

Rect
Rect::intersection (Rect const& o) const
{
	Rect r (std::max (x0, o.x0), std::max (y0, o.y0), std::min (x1, o.x1), std::min (y1, o.y1));
	if (r.empty ()) {
		return Rect ();
	}
	return r;
}

Rect
Rect::extend (Rect const& o) const
{
	// An empty rectangle adds nothing; without these tests its corners would be drawn into the
	// union.
	if (empty ()) {
		return o;
	}
	if (o.empty ()) {
		return *this;
	}
	return Rect (std::min (x0, o.x0), std::min (y0, o.y0), std::max (x1, o.x1), std::max (y1, o.y1));
}

Rect
Rect::translate (Duple const& d) const
{
	return Rect (safe_add (x0, d.x), safe_add (y0, d.y), safe_add (x1, d.x), safe_add (y1, d.y));
}

Rect
Rect::expand (Distance amount) const
{
	return expand (amount, amount, amount, amount);
}

Rect
Rect::expand (Distance top, Distance right, Distance bottom, Distance left) const
{
	return Rect (safe_add (x0, -left), safe_add (y0, -top), safe_add (x1, right), safe_add (y1, bottom));
}

bool
Rect::contains (Duple const& p) const
{
	// The right and bottom edges are outside: a range from 10 to 50 holds 10 but not 50, so
	// neighbours sharing an edge do not both claim a point.
	return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

Rect
Rect::fix () const
{
	return Rect (std::min (x0, x1), std::min (y0, y1), std::max (x0, x1), std::max (y0, y1));
}

std::ostream&
operator<< (std::ostream& o, Duple const& d)
{
	return o << '(' << d.x << ", " << d.y << ')';
}

std::ostream&
operator<< (std::ostream& o, Rect const& r)
{
	return o << '[' << r.x0 << ", " << r.y0 << " - " << r.x1 << ", " << r.y1 << ']';
}

double
distance_to_segment (Duple const& p, Duple const& a, Duple const& b)
{
	/* Segments may run to COORD_MAX, whose square does not fit a double:
	 * work with the unit direction and lengths from hypot. */
	const double dx = b.x - a.x;
	const double dy = b.y - a.y;
	const double len = std::hypot (dx, dy);
	// Without a usable length there is no direction to divide by, so the distance to a is
	// returned. The negated test catches NaN as well as zero.
	if (!(len > 0) || !std::isfinite (len)) {
		return std::hypot (p.x - a.x, p.y - a.y);
	}
	const double ux = dx / len;
	const double uy = dy / len;
	double t = (p.x - a.x) * ux + (p.y - a.y) * uy;
	// Keeps the nearest point on the segment. From (0, 0) to (10, 0) with p at (13, 4), t drops
	// from 13 to 10 and the distance is 5.
	t = std::max (0.0, std::min (len, t));
	const double cx = a.x + t * ux - p.x;
	const double cy = a.y + t * uy - p.y;
	return std::hypot (cx, cy);
}

} // namespace VelmorCanvas
