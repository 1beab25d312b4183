/*
 * Draws and hit-tests shapes made from lists of points: lines, polygons, smoothed curves and the
 * two curves of a crossfade. Points are kept in item coordinates, and drawing adds the item's
 * window origin to them. A change of extent is made between begin_change and end_change with the
 * bounding box marked dirty, and compute_bounding_box works it out anew. Curves keep a second
 * list, _samples, which resample rebuilds from _points for drawing and hit-testing. Polygon can
 * also keep its drawing as a picture and stamp that while its inputs stay the same.
 */
#include <algorithm>
#include <cmath>

#include "canvas/curve.h"
#include "canvas/poly_line.h"
#include "canvas/polygon.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

// The smallest box around the points, with no room for a stroke. It starts from the first point
// rather than from zero, so x values of 50 to 80 give 50 to 80 and not 0 to 80.
static Rect
points_extent (Points const& pts)
{
	if (pts.empty ()) {
		return Rect ();
	}
	Rect r (pts[0].x, pts[0].y, pts[0].x, pts[0].y);
	for (auto const& p : pts) {
		r.x0 = std::min (r.x0, p.x);
		r.y0 = std::min (r.y0, p.y);
		r.x1 = std::max (r.x1, p.x);
		r.y1 = std::max (r.y1, p.y);
	}
	return r;
}

/* ---------------------------------------------------------------- PolyItem */

PolyItem::PolyItem (Canvas* c)
	: Item (c), Outline (static_cast<Item&> (*this))
{
}

PolyItem::PolyItem (Item* parent)
	: Item (parent), Outline (static_cast<Item&> (*this))
{
}

void
PolyItem::compute_bounding_box () const
{
	Rect r = points_extent (_points);
	// A stroke reaches half its width to each side of the line, and half a pixel more leaves room
	// for smoothed edges: a width of 3 adds 2 on every side.
	_bounding_box = _points.empty () ? Rect () : r.expand (0.5 + _outline_width * 0.5);
	_bounding_box_dirty = false;
}

void
PolyItem::set (Points const& pts)
{
	if (pts == _points) {
		return;
	}
	begin_change ();
	_points = pts;
	set_bounding_box_dirty ();
	end_change ();
}

void
PolyItem::add_point (Duple const& d)
{
	begin_change ();
	_points.push_back (d);
	set_bounding_box_dirty ();
	end_change ();
}

void
PolyItem::pop_back ()
{
	if (_points.empty ()) {
		return;
	}
	begin_change ();
	_points.pop_back ();
	set_bounding_box_dirty ();
	end_change ();
}

void
PolyItem::clear_points ()
{
	set (Points ());
}

Duple
PolyItem::window_point (size_t i) const
{
	return item_to_window (_points[i], false);
}

// Adds the open path to the context without painting it; stroke or fill is up to the caller.
void
PolyItem::render_path (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	if (_points.empty ()) {
		return;
	}
	Duple origin = item_to_window (Duple (0, 0), false);
	cr->move_to (_points[0].x + origin.x, _points[0].y + origin.y);
	for (size_t i = 1; i < _points.size (); ++i) {
		cr->line_to (_points[i].x + origin.x, _points[i].y + origin.y);
	}
}

/* ---------------------------------------------------------------- PolyLine */

PolyLine::PolyLine (Canvas* c)
	: PolyItem (c), Fill (static_cast<Item&> (*this)), _fill_y1 (0), _steps (false), _threshold (-1)
{
	_fill = false;
}

PolyLine::PolyLine (Item* parent)
	: PolyItem (parent), Fill (static_cast<Item&> (*this)), _fill_y1 (0), _steps (false), _threshold (-1)
{
	_fill = false;
}

// With steps on, each y is held until the next point's x and then jumps: (0, 1) and (10, 5) become
// (0, 1), (10, 1), (10, 5), so n points give 2n - 1. The corners added take their x and y from
// existing points, so the bounding box needs no extra room for them.
Points
PolyLine::effective_points () const
{
	if (!_steps || _points.size () < 2) {
		return _points;
	}
	Points out;
	out.reserve (_points.size () * 2);
	out.push_back (_points[0]);
	for (size_t i = 1; i < _points.size (); ++i) {
		out.push_back (Duple (_points[i].x, _points[i - 1].y));
		out.push_back (_points[i]);
	}
	return out;
}

void
PolyLine::line_path (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	Points pts = effective_points ();
	if (pts.empty ()) {
		return;
	}
	Duple origin = item_to_window (Duple (0, 0), false);
	cr->move_to (pts[0].x + origin.x, pts[0].y + origin.y);
	for (size_t i = 1; i < pts.size (); ++i) {
		cr->line_to (pts[i].x + origin.x, pts[i].y + origin.y);
	}
}

void
PolyLine::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_points.size () < 2) {
		return;
	}
	if (_fill && !_transparent) {
		Duple origin = item_to_window (Duple (0, 0), false);
		line_path (cr);
		Points pts = effective_points ();
		// From the last point the path goes to the level _fill_y1, then back along it to the first
		// point's x, so the fill lies between the line and that level.
		cr->line_to (pts.back ().x + origin.x, _fill_y1 + origin.y);
		cr->line_to (pts.front ().x + origin.x, _fill_y1 + origin.y);
		cr->close_path ();
		setup_fill_context (cr);
		cr->fill ();
	}
	if (_outline && _outline_width > 0) {
		line_path (cr);
		setup_outline_context (cr);
		// Round joins stay within half the width of the points, which the bounding box has room
		// for; mitred corners could stick out of it.
		cr->set_line_join (Cairo::LINE_JOIN_ROUND);
		cr->stroke ();
	}
	render_children (area, cr);
}

void
PolyLine::compute_bounding_box () const
{
	PolyItem::compute_bounding_box ();
	if (_fill && !_points.empty ()) {
		Rect r = _bounding_box;
		r.y0 = std::min (r.y0, _fill_y1);
		r.y1 = std::max (r.y1, _fill_y1);
		_bounding_box = r;
	}
	_bounding_box_dirty = false;
}

bool
PolyLine::covers (Duple const& p) const
{
	// A threshold of zero or more is used as it is. A negative one means it follows the outline,
	// with a minimum that keeps thin lines easy to hit: width 1 gives 2, width 6 gives 4.
	const double t = _threshold >= 0 ? _threshold : std::max (2.0, _outline_width * 0.5 + 1.0);
	Points pts = effective_points ();
	if (pts.size () == 1) {
		return distance_to_segment (p, pts[0], pts[0]) <= t;
	}
	for (size_t i = 1; i < pts.size (); ++i) {
		if (distance_to_segment (p, pts[i - 1], pts[i]) <= t) {
			return true;
		}
	}
	return false;
}

void
PolyLine::set_fill_y1 (Coord y)
{
	if (y == _fill_y1) {
		return;
	}
	begin_change ();
	_fill_y1 = y;
	set_bounding_box_dirty ();
	end_change ();
}

void
PolyLine::set_steps (bool yn)
{
	if (yn == _steps) {
		return;
	}
	begin_change ();
	_steps = yn;
	set_bounding_box_dirty ();
	end_change ();
}

void
PolyLine::set_covers_threshold (double t)
{
	_threshold = t;
}

/* ---------------------------------------------------------------- Polygon */

Polygon::Polygon (Canvas* c)
	: PolyItem (c), Fill (static_cast<Item&> (*this))
{
}

Polygon::Polygon (Item* parent)
	: PolyItem (parent), Fill (static_cast<Item&> (*this))
{
}

// The origin is the item's place in the window when drawing directly, or a place inside the
// picture when render_picture calls this. Cairo's fill and stroke use up the path, so it is laid
// again for each. At least one point is needed.
void
Polygon::draw_shape (Cairo::RefPtr<Cairo::Context> const& cr, Duple const& origin) const
{
	auto path = [&] {
		cr->move_to (_points[0].x + origin.x, _points[0].y + origin.y);
		for (size_t i = 1; i < _points.size (); ++i) {
			cr->line_to (_points[i].x + origin.x, _points[i].y + origin.y);
		}
		cr->close_path ();
	};
	if (_fill && !_transparent) {
		path ();
		setup_fill_context (cr);
		cr->fill ();
	}
	if (_outline && _outline_width > 0) {
		path ();
		setup_outline_context (cr);
		cr->stroke ();
	}
}

void
Polygon::set_drawn_from_picture (bool yn)
{
	if (yn == _from_picture) {
		return;
	}
	begin_change ();
	_from_picture = yn;
	_picture.clear ();
	// The box changes with the mode, as a picture has a wider margin: an outline of width 2 takes
	// 12 on each side instead of 1.5.
	set_bounding_box_dirty ();
	end_change ();
}

double
Polygon::picture_margin () const
{
	/* room for the outline and its mitred corners (cairo's miter limit
	 * of 10 reaches five widths out), and for the place within a pixel */
	return ((_outline && _outline_width > 0) ? _outline_width * 5.0 : 0.0) + 2.0;
}

void
Polygon::compute_bounding_box () const
{
	if (!_from_picture || _points.empty ()) {
		PolyItem::compute_bounding_box ();
		return;
	}
	_bounding_box = points_extent (_points).expand (picture_margin ());
	_bounding_box_dirty = false;
}

// Stamps the polygon from the kept picture, making it again first if it is out of date. Returns
// false, having drawn nothing, for a pattern or for a matrix that is more than a shift by whole
// pixels, which would blur the picture; render then draws the shape directly.
bool
Polygon::render_picture (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	cairo_matrix_t m;
	cairo_get_matrix (cr->cobj (), &m);
	if (_pattern || m.xx != 1.0 || m.yy != 1.0 || m.xy != 0.0 || m.yx != 0.0 || m.x0 != std::floor (m.x0) || m.y0 != std::floor (m.y0)) {
		return false;
	}
	const Duple origin = item_to_window (Duple (0, 0), false);
	// The origin is split into whole pixels and a rest: 12.25 gives 12 and 0.25, -0.5 gives -1 and
	// 0.5. Only the rest goes into the picture, so moving the item by whole pixels reuses it.
	const double ox = std::floor (origin.x);
	const double oy = std::floor (origin.y);
	const Duple within (origin.x - ox, origin.y - oy);
	// 1 for the fill plus 2 for the outline, so that switching either one makes the picture again
	// even if colours and width are unchanged.
	const int parts = ((_fill && !_transparent) ? 1 : 0) | ((_outline && _outline_width > 0) ? 2 : 0);
	if (!_picture || _picture_points != _points || _picture_fill != _fill_color || _picture_outline != _outline_color || _picture_width != _outline_width
	    || _picture_parts != parts || _picture_within.x != within.x || _picture_within.y != within.y) {
		const Rect ext = points_extent (_points);
		const double margin = picture_margin ();
		// Points from 0 to 10, a rest of 0.25 and a margin of 12 give _picture_x = floor (-11.75)
		// = -12 and a width of 23 + 12 = 35. The shape is drawn shifted by 12.25, and stamping at
		// ox - 12 brings it back to ox + 0.25.
		_picture_x = (int) std::floor (ext.x0 + within.x - margin);
		_picture_y = (int) std::floor (ext.y0 + within.y - margin);
		const int w = (int) std::ceil (ext.x1 + within.x + margin) - _picture_x;
		const int h = (int) std::ceil (ext.y1 + within.y + margin) - _picture_y;
		_picture = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (1, w), std::max (1, h));
		Cairo::RefPtr<Cairo::Context> pc = Cairo::Context::create (_picture);
		draw_shape (pc, Duple (within.x - _picture_x, within.y - _picture_y));
		_picture->flush ();
		// Notes what the picture was drawn from, for the comparison above. Any further input
		// draw_shape comes to use must be added in both places.
		_picture_points = _points;
		_picture_fill = _fill_color;
		_picture_outline = _outline_color;
		_picture_width = _outline_width;
		_picture_parts = parts;
		_picture_within = within;
	}
	cr->set_source (_picture, ox + _picture_x, oy + _picture_y);
	cr->rectangle (ox + _picture_x, oy + _picture_y, _picture->get_width (), _picture->get_height ());
	cr->fill ();
	return true;
}

void
Polygon::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_points.size () >= 2) {
		if (!_from_picture || !render_picture (cr)) {
			draw_shape (cr, item_to_window (Duple (0, 0), false));
		}
	}
	render_children (area, cr);
}

// Counts the edges crossed by a line running right from p; an odd count means inside. In a square
// from 0 to 10, (5, 5) crosses just the edge at x = 10. With the outline on, points near an edge
// count too.
bool
Polygon::covers (Duple const& p) const
{
	const size_t n = _points.size ();
	if (n < 3) {
		return false;
	}
	bool inside = false;
	for (size_t i = 0, j = n - 1; i < n; j = i++) {
		Duple const& a = _points[i];
		Duple const& b = _points[j];
		// The first test holds only for edges whose ends lie on opposite sides of p.y, so
		// horizontal edges are skipped and the division is never by zero.
		if (((a.y > p.y) != (b.y > p.y)) && (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)) {
			inside = !inside;
		}
	}
	if (inside) {
		return true;
	}
	if (_outline) {
		for (size_t i = 0, j = n - 1; i < n; j = i++) {
			if (distance_to_segment (p, _points[j], _points[i]) <= std::max (1.0, _outline_width * 0.5)) {
				return true;
			}
		}
	}
	return false;
}

/* ---------------------------------------------------------------- Curve */

Curve::Curve (Canvas* c)
	: PolyItem (c), Fill (static_cast<Item&> (*this)), _points_per_segment (16)
{
	_fill = false;
}

Curve::Curve (Item* parent)
	: PolyItem (parent), Fill (static_cast<Item&> (*this)), _points_per_segment (16)
{
	_fill = false;
}

// A Catmull-Rom spline: the curve passes through the input points, and the neighbours of each set
// its slope there. A segment gives per_segment samples from its first point on, so 4 points at 16
// give 3 * 16 + 1 = 49. Too few points or samples give a plain copy. out is cleared before in is
// read, so the two must not be the same list.
void
Curve::interpolate (Points const& in, uint32_t per_segment, Points& out)
{
	out.clear ();
	const size_t n = in.size ();
	if (n < 3 || per_segment < 2) {
		out = in;
		return;
	}
	out.reserve ((n - 1) * per_segment + 1);
	for (size_t i = 0; i + 1 < n; ++i) {
		// The first and last segments lack an outer neighbour, so the end point itself is used
		// twice.
		Duple const& p0 = in[i == 0 ? 0 : i - 1];
		Duple const& p1 = in[i];
		Duple const& p2 = in[i + 1];
		Duple const& p3 = in[i + 2 < n ? i + 2 : n - 1];
		for (uint32_t s = 0; s < per_segment; ++s) {
			const double t = (double) s / per_segment;
			const double t2 = t * t;
			const double t3 = t2 * t;
			auto cr = [&] (double a, double b, double c, double d) {
				return 0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
			};
			double x = cr (p0.x, p1.x, p2.x, p3.x);
			/* keep x monotonic within the segment for time-based curves */
			if (p2.x >= p1.x) {
				x = std::max (p1.x, std::min (p2.x, x));
			}
			// y is not held back as x is and may overshoot: heights 0, 10, 10, 0 give 11.25
			// halfway between the two tens.
			out.push_back (Duple (x, cr (p0.y, p1.y, p2.y, p3.y)));
		}
	}
	// t stops short of 1 in each segment, so the last point is still to be added.
	out.push_back (in.back ());
}

void
Curve::resample ()
{
	interpolate (_points, _points_per_segment, _samples);
}

void
Curve::set (Points const& pts)
{
	begin_change ();
	_points = pts;
	resample ();
	set_bounding_box_dirty ();
	end_change ();
}

void
Curve::set_points_per_segment (uint32_t n)
{
	if (n == _points_per_segment) {
		return;
	}
	begin_change ();
	_points_per_segment = n;
	resample ();
	set_bounding_box_dirty ();
	end_change ();
}

void
Curve::compute_bounding_box () const
{
	// Both lists count: samples can overshoot the points, and a FramedCurve's samples can leave
	// out its first point, the frame corner.
	Rect r = points_extent (_samples).extend (points_extent (_points));
	_bounding_box = (_points.empty ()) ? Rect () : r.expand (0.5 + _outline_width * 0.5);
	_bounding_box_dirty = false;
}

void
Curve::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_samples.size () >= 2) {
		Duple o = item_to_window (Duple (0, 0), false);
		auto path = [&] () {
			cr->move_to (_samples[0].x + o.x, _samples[0].y + o.y);
			for (size_t i = 1; i < _samples.size (); ++i) {
				cr->line_to (_samples[i].x + o.x, _samples[i].y + o.y);
			}
		};
		if (_fill && !_transparent) {
			// The fill ends level with the greatest y among the samples, which is the curve's
			// lowest place on screen.
			Rect e = points_extent (_samples);
			path ();
			cr->line_to (_samples.back ().x + o.x, e.y1 + o.y);
			cr->line_to (_samples.front ().x + o.x, e.y1 + o.y);
			cr->close_path ();
			setup_fill_context (cr);
			cr->fill ();
		}
		if (_outline && _outline_width > 0) {
			path ();
			setup_outline_context (cr);
			cr->stroke ();
		}
	}
	render_children (area, cr);
}

bool
Curve::covers (Duple const& p) const
{
	const double t = std::max (2.0, _outline_width * 0.5 + 1.0);
	for (size_t i = 1; i < _samples.size (); ++i) {
		if (distance_to_segment (p, _samples[i - 1], _samples[i]) <= t) {
			return true;
		}
	}
	return false;
}

/* ---------------------------------------------------------------- FramedCurve */

FramedCurve::FramedCurve (Canvas* c)
	: Curve (c)
{
	_fill = true;
}

FramedCurve::FramedCurve (Item* parent)
	: Curve (parent)
{
	_fill = true;
}

void
FramedCurve::resample ()
{
	_samples.clear ();
	if (_points.size () < 3) {
		_samples = _points;
		return;
	}
	/* the first point is a frame corner; smooth the rest */
	Points inner (_points.begin () + 1, _points.end ());
	// With three points inner holds two, which interpolate copies as they are, so smoothing starts
	// at four.
	interpolate (inner, _points_per_segment, _samples);
}

bool
FramedCurve::covers (Duple const& p) const
{
	// Being near the curve is enough whether or not there is a fill; the area below is tested only
	// when there is one.
	if (Curve::covers (p)) {
		return true;
	}
	if (!_fill || _points.size () < 3 || _samples.empty ()) {
		return false;
	}
	/* the area drawn: from the frame's corner along the curve and back
	 * down to the frame's base */
	const double base = _points.front ().y;
	Points area;
	area.push_back (Duple (_points.front ().x, base));
	area.insert (area.end (), _samples.begin (), _samples.end ());
	area.push_back (Duple (_samples.back ().x, base));
	bool inside = false;
	for (size_t i = 0, j = area.size () - 1; i < area.size (); j = i++) {
		Duple const& a = area[i];
		Duple const& b = area[j];
		if (((a.y > p.y) != (b.y > p.y)) && (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)) {
			inside = !inside;
		}
	}
	return inside;
}

namespace {

/* The parts of a path (window coordinates) between xl and xr: each
 * segment cut at those edges, the parts joined along them. A curve may
 * reach millions of pixels past the window, where the drawing library's
 * fixed-point coordinates no longer hold. */
Points
clip_to_columns (Points const& in, double xl, double xr)
{
	Points out;
	// One segment's end is often the next one's start, so a repeated point is dropped.
	auto add = [&out] (Duple const& d) {
		if (out.empty () || !(out.back () == d)) {
			out.push_back (d);
		}
	};
	if (in.size () == 1) {
		if (in[0].x >= xl && in[0].x <= xr) {
			out.push_back (in[0]);
		}
		return out;
	}
	for (size_t i = 1; i < in.size (); ++i) {
		Duple const& q = in[i - 1];
		Duple const& p = in[i];
		double t0 = 0;
		double t1 = 1;
		// A vertical segment has no width to divide by, so it is kept or left out whole.
		if (p.x == q.x) {
			if (q.x < xl || q.x > xr) {
				continue;
			}
		} else {
			// Where the segment meets each edge, as a share of its length; min and max let it run
			// either way. From (0, 0) to (100, 50) with edges at 20 and 60 the shares are 0.2 and
			// 0.6, giving (20, 10) and (60, 30). A segment from x = 0 to 10 ends up with t0 = 2
			// and t1 = 1 and is skipped.
			const double ta = (xl - q.x) / (p.x - q.x);
			const double tb = (xr - q.x) / (p.x - q.x);
			t0 = std::max (0.0, std::min (ta, tb));
			t1 = std::min (1.0, std::max (ta, tb));
			if (t0 > t1) {
				continue;
			}
		}
		add (Duple (q.x + (p.x - q.x) * t0, q.y + (p.y - q.y) * t0));
		add (Duple (q.x + (p.x - q.x) * t1, q.y + (p.y - q.y) * t1));
	}
	return out;
}

} // namespace

void
FramedCurve::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_points.size () >= 2 && !_samples.empty ()) {
		Duple o = item_to_window (Duple (0, 0), false);
		const bool framed = _points.size () >= 3;
		const double base = _points.front ().y + o.y;
		Points drawn;
		if (framed) {
			drawn.push_back (Duple (_points.front ().x + o.x, base));
		}
		for (auto const& s : _samples) {
			drawn.push_back (Duple (s.x + o.x, s.y + o.y));
		}
		// The cut is made two pixels outside the area, so the upright edges it gives the fill stay
		// out of view.
		const Points shown = clip_to_columns (drawn, area.x0 - 2, area.x1 + 2);
		if (_fill && !_transparent && !shown.empty ()) {
			cr->move_to (shown.front ().x, base);
			for (auto const& s : shown) {
				cr->line_to (s.x, s.y);
			}
			cr->line_to (shown.back ().x, base);
			cr->close_path ();
			setup_fill_context (cr);
			cr->fill ();
		}
		/* the outline follows the curve only, not the frame's corner */
		if (_outline && _outline_width > 0 && _samples.size () >= 2) {
			// Cut again from the curve alone: the first cut may have removed or moved the corner,
			// so dropping the first point of shown would not do.
			const Points line = clip_to_columns (framed ? Points (drawn.begin () + 1, drawn.end ()) : drawn, area.x0 - 2, area.x1 + 2);
			if (line.size () >= 2) {
				cr->move_to (line[0].x, line[0].y);
				for (size_t i = 1; i < line.size (); ++i) {
					cr->line_to (line[i].x, line[i].y);
				}
				setup_outline_context (cr);
				cr->stroke ();
			}
		}
	}
	render_children (area, cr);
}

/* ---------------------------------------------------------------- XFadeCurve */

XFadeCurve::XFadeCurve (Canvas* c, XFadePosition pos)
	: Item (c), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _xfade_position (pos), _show_background_fade (true)
{
}

XFadeCurve::XFadeCurve (Item* parent, XFadePosition pos)
	: Item (parent), Fill (static_cast<Item&> (*this)), Outline (static_cast<Item&> (*this)), _xfade_position (pos), _show_background_fade (true)
{
}

void
XFadeCurve::set_inout (Points const& in, Points const& out)
{
	if (in == _in && out == _out) {
		return;
	}
	begin_change ();
	_in = in;
	_out = out;
	set_bounding_box_dirty ();
	end_change ();
}

void
XFadeCurve::show_background_fade (bool yn)
{
	if (yn == _show_background_fade) {
		return;
	}
	// The flag changes the shading and not the extent, so the bounding box stays valid.
	begin_visual_change ();
	_show_background_fade = yn;
	end_visual_change ();
}

void
XFadeCurve::compute_bounding_box () const
{
	Rect r = points_extent (_in).extend (points_extent (_out));
	_bounding_box = (_in.empty () && _out.empty ()) ? Rect () : r.expand (0.5 + _outline_width * 0.5);
	_bounding_box_dirty = false;
}

void
XFadeCurve::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_in.size () < 2 || _out.size () < 2) {
		render_children (area, cr);
		return;
	}
	Duple o = item_to_window (Duple (0, 0), false);
	// Only a forward run with start set begins a new piece of path. A reverse run carries on from
	// where the path stands, which joins the end of _in to the end of _out and makes one closed
	// shape of the two.
	auto path = [&] (Points const& p, bool reverse, bool start) {
		if (!reverse) {
			for (size_t i = 0; i < p.size (); ++i) {
				if (i == 0 && start) {
					cr->move_to (p[i].x + o.x, p[i].y + o.y);
				} else {
					cr->line_to (p[i].x + o.x, p[i].y + o.y);
				}
			}
		} else {
			for (size_t i = p.size (); i-- > 0;) {
				cr->line_to (p[i].x + o.x, p[i].y + o.y);
			}
		}
	};
	/* Between the curves: the shaded part of the crossfade. At the start
	 * the fading-in curve bounds it from above, at the end the fading-out
	 * one; either way it is the area enclosed by the two. */
	if (_fill && !_transparent && _show_background_fade) {
		path (_in, false, true);
		path (_out, true, false);
		cr->close_path ();
		setup_fill_context (cr);
		cr->fill ();
	}
	if (_outline && _outline_width > 0) {
		// Cairo's stroke clears the path but keeps the source and line width, so one setup serves
		// both curves. Stroking them apart leaves their ends unjoined.
		setup_outline_context (cr);
		path (_in, false, true);
		cr->stroke ();
		path (_out, false, true);
		cr->stroke ();
	}
	render_children (area, cr);
}

} // namespace VelmorCanvas
