#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/child_index.h"
#include "canvas/note.h"
#include "canvas/utils.h"

#include "editing/notes/note_group.h"

using namespace VelmorCanvas;

namespace {

Coord
round_coord (Coord c)
{
	return (c >= COORD_MAX || c <= -COORD_MAX) ? c : std::round (c);
}

} // namespace

NoteGroup::NoteGroup (Item* parent)
	: Container (parent)
{
}

void
NoteGroup::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (render_alpha () < 1.0) {
		/* a faded group draws through its own layer */
		Container::render (area, cr);
		return;
	}
	start_gathering ();
	auto& fills = _fills;
	auto& bars = _bars;
	auto& others = _others;
	/* the notes are children of this group: one offset to the window for all */
	const Duple origin = canvas_origin ().translate (-scroll_offset ());

	auto gather = [&] (Item const* child) {
		if (!child->visible ()) {
			return;
		}
		VelmorCanvas::Note const* n = dynamic_cast<VelmorCanvas::Note const*> (child);
		const bool plain_outline = n && (!n->outline () || n->outline_width () <= 0 || n->outline_what () == Rectangle::ALL ||
		                                 n->outline_what () == Rectangle::NOTHING);
		if (!n || !plain_outline || n->corner_radius () > 0 || !n->items ().empty ()) {
			others.push_back (child);
			return;
		}
		/* as the note draws itself: its window rectangle, limited near the area */
		Rect self = n->get ().fix ().translate (origin.translate (n->position ()));
		self.x0 = round_coord (self.x0);
		self.y0 = round_coord (self.y0);
		self.x1 = round_coord (self.x1);
		self.y1 = round_coord (self.y1);
		if (self.empty ()) {
			return;
		}
		/* the velocity bar goes by the whole note, the fill and outline by the part near the area */
		const Rect whole = self;
		const double ow = (n->outline () && n->outline_what () == Rectangle::ALL) ? n->outline_width () : 0;
		self = self.intersection (area.expand (n->outline_width () + 2.0));
		if (self.empty ()) {
			return;
		}
		/* an opaque outline of whole pixels that leaves no inside (a
		 * narrow or low note: a whole session on the screen) covers the
		 * note's fill and bar: they would not show */
		const bool solid_edge = ow > 0 && ow == std::floor (ow) && (n->outline_color () & 0xff) == 0xff;
		const bool covered = solid_edge && self.width () > ow && self.height () > ow && (self.width () <= 2 * ow || self.height () <= 2 * ow);
		if (n->fill () && !n->transparent () && !covered) {
			Rect f = self.intersection (area);
			if (!f.empty ()) {
				fills[n->fill_color ()].push_back (f);
			}
		}
		const double v = n->visual_velocity ();
		if (v > 0 && whole.width () > 4 && whole.height () > 4 && !covered) {
			const double inset = n->outline () ? n->outline_width () + 1 : 1;
			Rect bar (whole.x0 + inset, whole.y0 + inset, whole.x0 + inset + (whole.width () - 2 * inset) * v, whole.y1 - inset);
			bar = bar.intersection (area);
			if (!bar.empty ()) {
				bars[change_alpha (contrasting_text_color (n->fill_color ()), 0.5)].push_back (bar);
			}
		}
		if (ow > 0) {
			const double h = ow * 0.5;
			Edges& e = _edges[EdgeKind (n->outline_color (), ow)];
			e.rings.push_back (Rect (self.x0 + h, self.y0 + h, self.x1 - h, self.y1 - h));
			/* the stroke of a rectangle of whole pixels in whole pixels is
			 * its ring, and a note as wide (or high) as its edge is one
			 * line along it: boxes, filled, cover just what the stroke
			 * does, and far cheaper */
			if (!e.boxable) {
				/* a stroke is needed for this kind anyway */
			} else if (ow != std::floor (ow)) {
				e.boxable = false;
			} else if (self.width () > ow && self.height () > ow) {
				if (self.width () <= 2 * ow || self.height () <= 2 * ow) {
					e.boxes.push_back (self);
				} else {
					e.boxes.push_back (Rect (self.x0, self.y0, self.x1, self.y0 + ow));
					e.boxes.push_back (Rect (self.x0, self.y1 - ow, self.x1, self.y1));
					e.boxes.push_back (Rect (self.x0, self.y0 + ow, self.x0 + ow, self.y1 - ow));
					e.boxes.push_back (Rect (self.x1 - ow, self.y0 + ow, self.x1, self.y1 - ow));
				}
			} else if (self.width () == ow && self.height () > ow) {
				e.boxes.push_back (Rect (self.x0, self.y0 + h, self.x1, self.y1 - h));
			} else if (self.height () == ow && self.width () > ow) {
				e.boxes.push_back (Rect (self.x0 + h, self.y0, self.x1 - h, self.y1));
			} else {
				e.boxable = false;
			}
		}
		if (_canvas) {
			++_canvas->items_rendered;
		}
	};
	/* a strip of the region (the playhead, a note edited): only the notes
	 * near it, in their stacking order (with room for the outlines and the
	 * rounding: a note is drawn where its rectangle, rounded, meets the
	 * area grown by its outline) */
	_index.for_each_to_draw (*this, area, origin, 16.0, gather);

	for (auto const& f : fills) {
		if (f.second.empty ()) {
			continue;
		}
		for (Rect const& r : f.second) {
			cr->rectangle (r.x0, r.y0, r.width (), r.height ());
		}
		set_source_rgba (cr, f.first);
		cr->fill ();
	}
	for (auto const& b : bars) {
		if (b.second.empty ()) {
			continue;
		}
		for (Rect const& r : b.second) {
			cr->rectangle (r.x0, r.y0, r.width (), r.height ());
		}
		set_source_rgba (cr, b.first);
		cr->fill ();
	}
	/* the edges a colour and width at a time, as before: as boxes where
	 * every edge of that kind can be, else stroked (one operation for a
	 * kind either way, so see-through edges blend as they did) */
	for (auto const& o : _edges) {
		Edges const& e = o.second;
		if (e.rings.empty ()) {
			continue;
		}
		if (e.boxable) {
			for (Rect const& r : e.boxes) {
				cr->rectangle (r.x0, r.y0, r.width (), r.height ());
			}
			set_source_rgba (cr, o.first.first);
			cr->fill ();
			continue;
		}
		for (Rect const& r : e.rings) {
			cr->rectangle (r.x0, r.y0, r.width (), r.height ());
		}
		set_source_rgba (cr, o.first.first);
		cr->set_line_width (o.first.second);
		cr->stroke ();
	}

	/* the rest, in their own order and way */
	for (Item const* child : others) {
		render_child (*child, area, cr);
	}
}

void
NoteGroup::start_gathering () const
{
	/* the colours of a region's notes are few; past these many kinds
	 * (colours changed over and over) the lists start again */
	const size_t max_kinds = 256;
	if (_fills.size () > max_kinds || _bars.size () > max_kinds || _edges.size () > max_kinds) {
		_fills.clear ();
		_bars.clear ();
		_edges.clear ();
	}
	for (auto& f : _fills) {
		f.second.clear ();
	}
	for (auto& b : _bars) {
		b.second.clear ();
	}
	for (auto& e : _edges) {
		e.second.rings.clear ();
		e.second.boxes.clear ();
		e.second.boxable = true;
	}
	_others.clear ();
}
