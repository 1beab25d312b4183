/* Arrow, flag, lollipop, arcs, line sets, rectangle sets, notes. */
#include <algorithm>
#include <cmath>

#include "canvas/arrow.h"
#include "canvas/circle.h"
#include "canvas/flag.h"
#include "canvas/line.h"
#include "canvas/line_set.h"
#include "canvas/lollipop.h"
#include "canvas/note.h"
#include "canvas/polygon.h"
#include "canvas/rect_set.h"
#include "canvas/rectangle.h"
#include "canvas/text.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

/* ---------------------------------------------------------------- Arrow */

Arrow::Arrow (Canvas* c)
	: Container (c)
{
	setup ();
}

Arrow::Arrow (Item* parent)
	: Container (parent)
{
	setup ();
}

void
Arrow::setup ()
{
	// The line is made at once because the other methods use it without a test. The head polygons
	// stay null until first shown, so code that touches them must check the pointer.
	_line = new Line (this);
	for (int i = 0; i < 2; ++i) {
		_heads[i].polygon = nullptr;
		_heads[i].show = false;
		_heads[i].outward = true;
		_heads[i].height = 4;
		_heads[i].width = 4;
	}
}

void
Arrow::set_show_head (int which, bool yn)
{
	if (which < 0 || which > 1) {
		return;
	}
	_heads[which].show = yn;
	if (yn) {
		// A head is created the first time it is shown and afterwards only hidden, so it is
		// reused. It takes the line's current colour here because set_color () reaches only
		// polygons that already exist.
		if (!_heads[which].polygon) {
			_heads[which].polygon = new Polygon (this);
			_heads[which].polygon->set_outline_color (_line->outline_color ());
			_heads[which].polygon->set_fill_color (_line->outline_color ());
		}
		_heads[which].polygon->show ();
		// Height, width and direction may have been set while there was no polygon; they were just
		// stored then, and take effect here.
		setup_polygon (which);
	} else if (_heads[which].polygon) {
		_heads[which].polygon->hide ();
	}
}

bool
Arrow::head_shown (int which) const
{
	return which >= 0 && which <= 1 && _heads[which].show;
}

void
Arrow::set_head_outward (int which, bool yn)
{
	if (which < 0 || which > 1) {
		return;
	}
	_heads[which].outward = yn;
	setup_polygon (which);
}

void
Arrow::set_head_height (int which, Distance h)
{
	if (which < 0 || which > 1) {
		return;
	}
	_heads[which].height = h;
	setup_polygon (which);
}

void
Arrow::set_head_width (int which, Distance w)
{
	if (which < 0 || which > 1) {
		return;
	}
	_heads[which].width = w;
	setup_polygon (which);
}

// Rebuilds the triangle of one head from the line's end and the stored sizes; without a polygon it
// does nothing. With height and width 4, an outward head 0 at (10, 0) gets (8, 4), (10, 0), (12,
// 4), so its tip is on the line's end. Turned inward, its base is at y 0 and its tip at 4. The
// directions take y0 to be the upper end.
void
Arrow::setup_polygon (int which)
{
	Head& h = _heads[which];
	if (!h.polygon) {
		return;
	}
	const Coord x = _line->x0 ();
	const Coord y = which == 0 ? _line->y0 () : _line->y1 ();
	/* from the end into the line: down for head 0, up for head 1 */
	const double dir = (which == 0) ? 1.0 : -1.0;
	double tip_y, base_y;
	if (h.outward) {
		tip_y = y;
		base_y = y + dir * h.height;
	} else {
		base_y = y;
		tip_y = y + dir * h.height;
	}
	Points pts;
	pts.push_back (Duple (x - h.width / 2, base_y));
	pts.push_back (Duple (x, tip_y));
	pts.push_back (Duple (x + h.width / 2, base_y));
	h.polygon->set (pts);
}

void
Arrow::set_x (Coord x)
{
	// Both ends get the same x, which keeps the line vertical and lets x () and setup_polygon ()
	// read x0 alone. Both heads hang on that x, whereas the y setters need to rebuild just the
	// head at their own end.
	_line->set (Duple (x, _line->y0 ()), Duple (x, _line->y1 ()));
	setup_polygon (0);
	setup_polygon (1);
}

void
Arrow::set_y0 (Coord y)
{
	_line->set_y0 (y);
	setup_polygon (0);
}

void
Arrow::set_y1 (Coord y)
{
	_line->set_y1 (y);
	setup_polygon (1);
}

Coord
Arrow::x () const
{
	return _line->x0 ();
}

Coord
Arrow::y0 () const
{
	return _line->y0 ();
}

Coord
Arrow::y1 () const
{
	return _line->y1 ();
}

void
Arrow::set_color (Color c)
{
	_line->set_outline_color (c);
	for (auto& h : _heads) {
		if (h.polygon) {
			h.polygon->set_outline_color (c);
			h.polygon->set_fill_color (c);
		}
	}
}

void
Arrow::set_outline_width (Distance w)
{
	_line->set_outline_width (w);
	for (auto& h : _heads) {
		if (h.polygon) {
			h.polygon->set_outline_width (w);
		}
	}
}

bool
Arrow::covers (Duple const& p) const
{
	/* The whole arrow, line and heads, is one target. */
	if (_line->covers (_line->parent_to_item (p))) {
		return true;
	}
	for (auto const& h : _heads) {
		// The show flag is tested too, since a hidden head keeps its polygon and would otherwise
		// still be hit. The point comes in the arrow's coordinates and each child needs it in its
		// own.
		if (h.polygon && h.show && h.polygon->covers (h.polygon->parent_to_item (p))) {
			return true;
		}
	}
	return false;
}

/* ---------------------------------------------------------------- Flag */

Flag::Flag (Item* parent, Distance height, Color outline_color, Color fill_color, Duple position, bool invert)
	: Container (parent, position)
	, _height (height)
	, _invert (invert)
{
	_line = new Line (this);
	_line->set_outline_color (outline_color);
	_line->set_ignore_events (true);
	_rectangle = new Rectangle (this);
	_rectangle->set_outline_color (outline_color);
	_rectangle->set_fill_color (fill_color);
	_rectangle->set_ignore_events (true);
	_text = new Text (this);
	_text->set_color (contrasting_text_color (fill_color));
	_text->set_ignore_events (true);
	// Needs all three children in place, so it comes last.
	setup_geometry ();
}

// Sizes the box around the text with 2 units of room left and right and 1 above and below, and
// must run after every change of text, font or height. A text of 20.3 by 12 gives a box of 25 by
// 14. On a flag 50 high the inverted form puts that box at y 36 to 50 and the text at (2, 37), so
// it hangs at the foot of the line instead of the top.
void
Flag::setup_geometry ()
{
	const double tw = _text->text ().empty () ? 0 : _text->text_width ();
	const double th = _text->text ().empty () ? 0 : _text->text_height ();
	const double bw = std::ceil (tw) + 4;
	const double bh = std::ceil (th) + 2;
	_line->set (Duple (0, 0), Duple (0, _height));
	if (_invert) {
		_rectangle->set (Rect (0, _height - bh, bw, _height));
		_text->set_position (Duple (2, _height - bh + 1));
	} else {
		_rectangle->set (Rect (0, 0, bw, bh));
		_text->set_position (Duple (2, 1));
	}
	// Without text the box would still be 4 by 2 because of the padding, so it is hidden and only
	// the line remains.
	if (_text->text ().empty ()) {
		_rectangle->hide ();
	} else {
		_rectangle->show ();
	}
}

void
Flag::set_text (std::string const& s)
{
	_text->set (s);
	setup_geometry ();
}

std::string
Flag::text () const
{
	return _text->text ();
}

void
Flag::set_height (Distance h)
{
	_height = h;
	setup_geometry ();
}

Pango::FontDescription
Flag::font_description () const
{
	return _text->font_description ();
}

void
Flag::set_font_description (Pango::FontDescription const& fd)
{
	_text->set_font_description (fd);
	setup_geometry ();
}

void
Flag::set_outline_color (Color c)
{
	_line->set_outline_color (c);
	_rectangle->set_outline_color (c);
}

void
Flag::set_fill_color (Color c)
{
	_rectangle->set_fill_color (c);
	// The text colour is derived from the fill, so it has to follow each change of it to stay
	// readable.
	_text->set_color (contrasting_text_color (c));
}

double
Flag::width () const
{
	// With the box hidden the flag is just its line, counted as 1 wide.
	return _rectangle->visible () ? _rectangle->get ().width () : 1.0;
}

bool
Flag::covers (Duple const& p) const
{
	if (_rectangle->visible () && _rectangle->covers (_rectangle->parent_to_item (p))) {
		return true;
	}
	return _line->covers (_line->parent_to_item (p));
}

/* ---------------------------------------------------------------- Lollipop */

Lollipop::Lollipop (Canvas* c)
	: Item (c), Outline (static_cast<Item&> (*this)), Fill (static_cast<Item&> (*this)), _length (0), _radius (4)
{
	// Set in the body because _fill belongs to the Fill base, which an initializer list here can't
	// set directly. The head is thus a ring unless filling is turned on.
	_fill = false;
}

Lollipop::Lollipop (Item* parent)
	: Item (parent), Outline (static_cast<Item&> (*this)), Fill (static_cast<Item&> (*this)), _length (0), _radius (4)
{
	_fill = false;
}

void
Lollipop::set (Duple const& top, Coord length, Coord radius)
{
	if (top == _top && length == _length && radius == _radius) {
		return;
	}
	begin_change ();
	_top = top;
	_length = length;
	_radius = std::max (0.0, radius);
	set_bounding_box_dirty ();
	end_change ();
}

void
Lollipop::set_x (Coord x)
{
	// Going through set () keeps the no-change test and the stale mark on the bounding box in one
	// place.
	set (Duple (x, _top.y), _length, _radius);
}

void
Lollipop::set_length (Coord l)
{
	set (_top, l, _radius);
}

void
Lollipop::compute_bounding_box () const
{
	const double m = _outline_width * 0.5 + 0.5;
	// The lower edge is whichever reaches further, head or stem: with top y 10, radius 4 and
	// length 2 it is 14, not 12. The margin adds half the outline and half a pixel on each side.
	_bounding_box = Rect (_top.x - _radius, _top.y - _radius, _top.x + _radius, std::max (_top.y + _radius, _top.y + _length)).expand (m);
	_bounding_box_dirty = false;
}

void
Lollipop::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	Duple t = item_to_window (_top, false);
	const bool odd = ((int) std::round (_outline_width)) % 2 == 1;
	// An odd line width is centred on a pixel and an even one on a pixel edge, which keeps the
	// stem sharp. For t.x 10.3, width 1 draws at 10.5 and fills column 10; width 2 draws at 10 and
	// fills columns 9 and 10.
	const double sx = std::round (t.x) + (odd ? 0.5 : 0.0);
	setup_outline_context (cr);
	// The stem starts at the rim of the head, not its centre, so it doesn't show through an
	// unfilled ring.
	cr->move_to (sx, t.y + _radius);
	cr->line_to (sx, t.y + _length);
	cr->stroke ();
	cr->arc (sx, t.y, _radius, 0, 2 * M_PI);
	if (_fill && !_transparent) {
		setup_fill_context (cr);
		// Keeps the circle's path for the stroke below; a plain fill () would clear it.
		cr->fill_preserve ();
	}
	// Filling set its own source on the context, so the outline has to be set up again.
	setup_outline_context (cr);
	cr->stroke ();
	render_children (area, cr);
}

bool
Lollipop::covers (Duple const& p) const
{
	const double dx = p.x - _top.x;
	const double dy = p.y - _top.y;
	// Compares squares to avoid a root, and allows one unit beyond the radius to make a small head
	// easier to hit.
	if (dx * dx + dy * dy <= (_radius + 1) * (_radius + 1)) {
		return true;
	}
	// The stem accepts points up to 2 units away even when it is drawn thinner.
	return distance_to_segment (p, _top, Duple (_top.x, _top.y + _length)) <= std::max (2.0, _outline_width);
}

/* ---------------------------------------------------------------- Arc, Circle */

Arc::Arc (Canvas* c)
	: Item (c), Outline (static_cast<Item&> (*this)), Fill (static_cast<Item&> (*this)), _radius (0), _arc_degrees (360), _start_degrees (0)
{
}

Arc::Arc (Item* parent)
	: Item (parent), Outline (static_cast<Item&> (*this)), Fill (static_cast<Item&> (*this)), _radius (0), _arc_degrees (360), _start_degrees (0)
{
}

void
Arc::compute_bounding_box () const
{
	if (_radius <= 0) {
		_bounding_box = Rect ();
	} else {
		// Covers the full circle whatever the angles are. That is why set_arc () and set_start ()
		// need only a visual change, while centre and radius must mark the box stale.
		_bounding_box = Rect (_center.x - _radius, _center.y - _radius, _center.x + _radius, _center.y + _radius).expand (_outline_width * 0.5 + 0.5);
	}
	_bounding_box_dirty = false;
}

void
Arc::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (_radius > 0) {
		Duple c = item_to_window (_center, false);
		const double start = _start_degrees * M_PI / 180.0;
		const double end = (_start_degrees + _arc_degrees) * M_PI / 180.0;
		const bool full = std::fabs (_arc_degrees) >= 360.0;
		if (_fill && !_transparent) {
			if (!full) {
				// Starting at the centre makes cairo join it to the arc's start, and close_path ()
				// leads back, giving a pie slice. A full circle must not have that spoke.
				cr->move_to (c.x, c.y);
			}
			cr->arc (c.x, c.y, _radius, start, end);
			cr->close_path ();
			setup_fill_context (cr);
			cr->fill ();
		}
		if (_outline && _outline_width > 0) {
			// A full circle is drawn half a line width inward so that its outline stays within the
			// radius. A partial arc is centred on the radius, and the bounding box leaves room for
			// its outer half.
			cr->arc (c.x, c.y, _radius - (full ? _outline_width * 0.5 : 0), start, end);
			setup_outline_context (cr);
			cr->stroke ();
		}
	}
	render_children (area, cr);
}

bool
Arc::covers (Duple const& p) const
{
	const double dx = p.x - _center.x;
	const double dy = p.y - _center.y;
	if (dx * dx + dy * dy > _radius * _radius) {
		return false;
	}
	if (std::fabs (_arc_degrees) >= 360.0) {
		return true;
	}
	double a = std::atan2 (dy, dx) * 180.0 / M_PI;
	double s = std::fmod (_start_degrees, 360.0);
	// Gives the point's angle past the start, in 0 to 360; adding 720 keeps the value positive
	// before fmod. With start 350 and a sweep of 20, a point at 5 degrees gives 375, then 15, and
	// is inside, although the arc crosses zero.
	double rel = std::fmod (a - s + 720.0, 360.0);
	return _arc_degrees >= 0 ? rel <= _arc_degrees : (360.0 - rel) <= -_arc_degrees;
}

void
Arc::set_center (Duple const& c)
{
	if (c == _center) {
		return;
	}
	begin_change ();
	_center = c;
	set_bounding_box_dirty ();
	end_change ();
}

void
Arc::set_radius (Coord r)
{
	if (r == _radius) {
		return;
	}
	begin_change ();
	_radius = std::max (0.0, r);
	set_bounding_box_dirty ();
	end_change ();
}

void
Arc::set_arc (double degrees)
{
	begin_visual_change ();
	_arc_degrees = degrees;
	end_visual_change ();
}

void
Arc::set_start (double degrees)
{
	begin_visual_change ();
	_start_degrees = degrees;
	end_visual_change ();
}

Circle::Circle (Canvas* c)
	: Arc (c)
{
}

Circle::Circle (Item* parent)
	: Arc (parent)
{
}

/* ---------------------------------------------------------------- LineSet */

LineSet::LineSet (Canvas* c, Orientation o)
	: Item (c), _orientation (o), _extent (0), _sorted (true), _batch (0)
{
}

LineSet::LineSet (Item* parent, Orientation o)
	: Item (parent), _orientation (o), _extent (0), _sorted (true), _batch (0)
{
}

// Sorts lazily, so adding many lines costs one sort. Callers that use front (), back () or a
// binary search must call this first. The sort is stable, so lines at the same position keep the
// order they were added in and the latest is drawn on top.
void
LineSet::sort_if_needed () const
{
	if (!_sorted) {
		std::stable_sort (_lines.begin (), _lines.end (), [] (Line const& a, Line const& b) { return a.pos < b.pos; });
		_sorted = true;
	}
}

void
LineSet::compute_bounding_box () const
{
	if (_lines.empty ()) {
		_bounding_box = Rect ();
	} else {
		sort_if_needed ();
		// The widest line need not be an outer one, so its full width is used as a margin at both
		// ends.
		double wmax = 0;
		for (auto const& l : _lines) {
			wmax = std::max (wmax, l.width);
		}
		const double lo = _lines.front ().pos - wmax;
		const double hi = _lines.back ().pos + wmax;
		if (_orientation == Vertical) {
			_bounding_box = Rect (lo, 0, hi, _extent).expand (0.5);
		} else {
			_bounding_box = Rect (0, lo, _extent, hi).expand (0.5);
		}
	}
	_bounding_box_dirty = false;
}

void
LineSet::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	sort_if_needed ();
	Rect local = window_to_item (area);
	// The search goes by line position alone, so 8 extra units on each side catch lines that lie
	// just outside the area but are wide enough to reach in.
	const double lo = (_orientation == Vertical ? local.x0 : local.y0) - 8;
	const double hi = (_orientation == Vertical ? local.x1 : local.y1) + 8;
	auto first = std::lower_bound (_lines.begin (), _lines.end (), lo, [] (Line const& l, double v) { return l.pos < v; });
	for (auto i = first; i != _lines.end () && i->pos <= hi; ++i) {
		set_source_rgba (cr, i->color);
		cr->set_line_width (i->width);
		const bool odd = ((int) std::round (i->width)) % 2 == 1;
		if (_orientation == Vertical) {
			Duple a = item_to_window (Duple (i->pos, 0), true);
			const double x = a.x + (odd ? 0.5 : 0.0);
			// Both ends are held to the area, so a very long extent never turns into a very long
			// stroke.
			cr->move_to (x, std::max (area.y0, a.y));
			cr->line_to (x, std::min (area.y1, item_to_window (Duple (i->pos, _extent), false).y));
		} else {
			Duple a = item_to_window (Duple (0, i->pos), true);
			const double y = a.y + (odd ? 0.5 : 0.0);
			cr->move_to (std::max (area.x0, a.x), y);
			cr->line_to (std::min (area.x1, item_to_window (Duple (_extent, i->pos), false).x), y);
		}
		cr->stroke ();
	}
	render_children (area, cr);
}

bool
LineSet::covers (Duple const& p) const
{
	sort_if_needed ();
	const double v = _orientation == Vertical ? p.x : p.y;
	const double along = _orientation == Vertical ? p.y : p.x;
	if (along < 0 || along > _extent) {
		return false;
	}
	// Narrows the search to lines within 4 units; the loop then applies the real tolerance, half
	// the width plus 0.5 but at least 1. A line of width 1 is hit up to 1 unit away, one of width
	// 4 up to 2.5.
	auto i = std::lower_bound (_lines.begin (), _lines.end (), v - 4, [] (Line const& l, double x) { return l.pos < x; });
	for (; i != _lines.end () && i->pos <= v + 4; ++i) {
		if (std::fabs (i->pos - v) <= std::max (1.0, i->width * 0.5 + 0.5)) {
			return true;
		}
	}
	return false;
}

void
LineSet::set_extent (Distance e)
{
	if (e == _extent) {
		return;
	}
	begin_change ();
	_extent = e;
	set_bounding_box_dirty ();
	end_change ();
}

void
LineSet::begin_add ()
{
	// Batches may nest: only the outermost begin_add () opens a change, and only its matching
	// end_add () closes it. Everything added or cleared between them shares that one change.
	if (_batch++ == 0) {
		begin_change ();
	}
}

void
LineSet::add_coord (Coord pos, Distance width, Color c)
{
	if (_batch == 0) {
		begin_change ();
	}
	// Looking at the last line is enough, because the flag is never set back to true here. Adding
	// 5, 3, 4 clears it at 3, and 4 leaves it cleared until the next sort.
	if (!_lines.empty () && pos < _lines.back ().pos) {
		_sorted = false;
	}
	_lines.push_back (Line (pos, width, c));
	set_bounding_box_dirty ();
	if (_batch == 0) {
		end_change ();
	}
}

void
LineSet::end_add ()
{
	// An end_add () without a matching begin_add () is ignored, so the count can't go below zero.
	if (_batch > 0 && --_batch == 0) {
		set_bounding_box_dirty ();
		end_change ();
	}
}

void
LineSet::clear ()
{
	if (_lines.empty ()) {
		return;
	}
	if (_batch == 0) {
		begin_change ();
	}
	_lines.clear ();
	// An empty list is in order, so lines added next in rising order need no sort.
	_sorted = true;
	set_bounding_box_dirty ();
	if (_batch == 0) {
		end_change ();
	}
}

/* ---------------------------------------------------------------- RectSet */

RectSet::RectSet (Canvas* c)
	: Item (c), _batch (0)
{
}

RectSet::RectSet (Item* parent)
	: Item (parent), _batch (0)
{
}

void
RectSet::compute_bounding_box () const
{
	Rect u;
	for (auto const& r : _rects) {
		// The union starts from an empty Rect, and if it is still empty at the end no half pixel
		// margin is added.
		u = u.extend (r.rect.fix ());
	}
	_bounding_box = u.empty () ? Rect () : u.expand (0.5);
	_bounding_box_dirty = false;
}

void
RectSet::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	// Rects are painted in the order they were added, so a later one covers an earlier one where
	// they overlap. Each is cut to the area and filled on its own because each has its own colour.
	for (auto const& r : _rects) {
		Rect w = item_to_window (r.rect.fix (), true).intersection (area);
		if (w.empty ()) {
			continue;
		}
		set_source_rgba (cr, r.color);
		cr->rectangle (w.x0, w.y0, w.width (), w.height ());
		cr->fill ();
	}
	render_children (area, cr);
}

void
RectSet::begin_add ()
{
	if (_batch++ == 0) {
		begin_change ();
	}
}

void
RectSet::add_rect (int index, Rect const& r, Color c)
{
	if (_batch == 0) {
		begin_change ();
	}
	// The index is stored without a lookup, so using one twice adds a second rect instead of
	// replacing the first.
	_rects.push_back (ResetRect (index, r, c));
	set_bounding_box_dirty ();
	if (_batch == 0) {
		end_change ();
	}
}

void
RectSet::end_add ()
{
	if (_batch > 0 && --_batch == 0) {
		set_bounding_box_dirty ();
		end_change ();
	}
}

void
RectSet::clear ()
{
	if (_batch == 0) {
		begin_change ();
	}
	_rects.clear ();
	set_bounding_box_dirty ();
	if (_batch == 0) {
		end_change ();
	}
}

/* ---------------------------------------------------------------- Note */

bool Note::_show_velocity_bars = true;

Note::Note (Canvas* c)
	: Rectangle (c), _velocity (0), _velocity_color (0), _velocity_color_set (false)
{
}

Note::Note (Item* parent)
	: Rectangle (parent), _velocity (0), _velocity_color (0), _velocity_color_set (false)
{
}

void
Note::set_show_velocity_bars (bool yn)
{
	// One static flag serves all notes; visual_velocity () reads it at render time and gives 0
	// when bars are off, while each note keeps its real velocity.
	_show_velocity_bars = yn;
}

double
Note::visual_velocity () const
{
	return _show_velocity_bars ? _velocity : 0.0;
}

void
Note::set_velocity (double v)
{
	// Held to 0 to 1 because render () multiplies the bar's length by it, and a larger value would
	// run past the note.
	v = std::max (0.0, std::min (1.0, v));
	if (v == _velocity) {
		return;
	}
	begin_visual_change ();
	_velocity = v;
	end_visual_change ();
}

void
Note::set_velocity_color (Color c)
{
	begin_visual_change ();
	_velocity_color = c;
	// A separate flag is needed because 0 is also a value a caller may pass as a colour. Until it
	// is set, render () picks a colour that contrasts with the fill.
	_velocity_color_set = true;
	end_visual_change ();
}

void
Note::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	Rect self = get_self_for_render ();
	render_self (area, cr, self);
	const double v = visual_velocity ();
	if (v > 0 && self.width () > 4 && self.height () > 4) {
		/* an inner bar, inset by the outline, as long as the velocity */
		const double inset = _outline ? _outline_width + 1 : 1;
		// For a note from x 0 to 24 with an outline of 1 the inset is 2, which leaves 20 of room;
		// velocity 0.5 then gives a bar from 2 to 12.
		Rect bar (self.x0 + inset, self.y0 + inset, self.x0 + inset + (self.width () - 2 * inset) * v, self.y1 - inset);
		Rect draw = bar.intersection (area);
		if (!draw.empty ()) {
			Color c = _velocity_color_set ? _velocity_color : contrasting_text_color (_fill_color);
			// Half alpha lets the note's own fill show through the bar.
			set_source_rgba (cr, change_alpha (c, 0.5));
			cr->rectangle (draw.x0, draw.y0, draw.width (), draw.height ());
			cr->fill ();
		}
	}
	render_children (area, cr);
}

} // namespace VelmorCanvas
