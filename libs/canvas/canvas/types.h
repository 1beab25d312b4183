/* Geometry types of the canvas: coordinates, points and rectangles. */
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

namespace VelmorCanvas {

typedef double Coord;
typedef double Distance;
/* Packed colour 0xRRGGBBAA, the same packing the GTK extension library uses. */
typedef uint32_t Color;

/* The largest coordinate an item may use; sums saturate here instead of
 * overflowing, so "runs to the end of the canvas" is simply COORD_MAX. */
extern const Coord COORD_MAX;

/* a + b, saturating at COORD_MAX (and at -COORD_MAX). */
Coord safe_add (Coord a, Coord b);

struct Duple {
	Coord x;
	Coord y;

	Duple () : x (0), y (0) {}
	Duple (Coord x_, Coord y_) : x (x_), y (y_) {}

	Duple translate (Duple const& d) const { return Duple (safe_add (x, d.x), safe_add (y, d.y)); }
	Duple operator- () const { return Duple (-x, -y); }
	Duple operator+ (Duple const& o) const { return translate (o); }
	Duple operator- (Duple const& o) const { return translate (-o); }
	Duple operator* (double s) const { return Duple (x * s, y * s); }
	Duple operator/ (double s) const { return Duple (x / s, y / s); }
	bool operator== (Duple const& o) const { return x == o.x && y == o.y; }
	bool operator!= (Duple const& o) const { return !(*this == o); }
};

/* An axis-aligned rectangle from (x0, y0) to (x1, y1). A rectangle whose
 * x1 <= x0 or y1 <= y0 is empty: it has no area and meets nothing. */
struct Rect {
	Coord x0;
	Coord y0;
	Coord x1;
	Coord y1;

	Rect () : x0 (0), y0 (0), x1 (0), y1 (0) {}
	Rect (Coord x0_, Coord y0_, Coord x1_, Coord y1_) : x0 (x0_), y0 (y0_), x1 (x1_), y1 (y1_) {}

	Distance width () const { return x1 - x0; }
	Distance height () const { return y1 - y0; }
	bool empty () const { return !(x1 > x0) || !(y1 > y0); }
	explicit operator bool () const { return !empty (); }

	Duple origin () const { return Duple (x0, y0); }
	Duple center () const { return Duple ((x0 + x1) * 0.5, (y0 + y1) * 0.5); }

	/* The common part, empty when they do not meet. */
	Rect intersection (Rect const& o) const;
	bool intersects (Rect const& o) const { return !intersection (o).empty (); }
	/* The smallest rectangle holding both; an empty side is ignored. */
	Rect extend (Rect const& o) const;
	Rect translate (Duple const& d) const;
	Rect expand (Distance amount) const;
	Rect expand (Distance top, Distance right, Distance bottom, Distance left) const;
	Rect shrink (Distance amount) const { return expand (-amount); }
	/* Half-open test: x0 <= x < x1 and y0 <= y < y1. */
	bool contains (Duple const& p) const;
	/* The same rectangle with x0 <= x1 and y0 <= y1. */
	Rect fix () const;

	bool operator== (Rect const& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
	bool operator!= (Rect const& o) const { return !(*this == o); }
};

typedef std::vector<Duple> Points;

std::ostream& operator<< (std::ostream&, Duple const&);
std::ostream& operator<< (std::ostream&, Rect const&);

/* Distance from point p to the segment a-b. */
double distance_to_segment (Duple const& p, Duple const& a, Duple const& b);

} // namespace VelmorCanvas
