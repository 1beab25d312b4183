/*
 * Lays out, measures and draws text with Pango, and lets a variant of it follow the pointer.
 * Setters that affect the layout store their value and call changed (), which marks the layout and
 * the bounding box stale. The work waits until a size or a drawing is asked for, when
 * ensure_layout () rebuilds the cached layout and both sizes together. TrackingText listens to the
 * canvas's pointer signal and derives its position from the pointer, its offset and the measured
 * size.
 */
#include "canvas/text.h"

#include <algorithm>
#include <cmath>

#include <pango/pangocairo.h>
#include <pangomm/layout.h>

#include "canvas/canvas.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

std::map<std::string, double> Text::_height_maps;

void ensure_pango_wrappers ();

static Glib::RefPtr<Pango::Context>
fallback_context ()
{
	ensure_pango_wrappers ();
	static Glib::RefPtr<Pango::Context> ctx;
	if (!ctx) {
		// Glib::wrap takes over the reference that the create call returns, and the static pointer
		// holds this one context for later calls.
		ctx = Glib::wrap (pango_font_map_create_context (pango_cairo_font_map_get_default ()));
	}
	return ctx;
}

Text::Text (Canvas* c)
	: Item (c)
{
}

Text::Text (Item* parent)
	: Item (parent)
{
}

Text::~Text ()
{
	delete _font;
}

void
Text::drop_height_maps ()
{
	_height_maps.clear ();
}

// Heights are kept per font description in a map shared by all texts, so a font is measured once
// until drop_height_maps () empties the map.
double
Text::font_height (Pango::FontDescription const& fd, Glib::RefPtr<Pango::Context> const& ctx)
{
	const std::string key = fd.to_string ();
	auto i = _height_maps.find (key);
	if (i != _height_maps.end ()) {
		return i->second;
	}
	Glib::RefPtr<Pango::Layout> l = Pango::Layout::create (ctx ? ctx : fallback_context ());
	l->set_font_description (fd);
	/* tall capitals, accents and descenders */
	l->set_text ("ÅÉjgpqy|(");
	int w, h;
	l->get_pixel_size (w, h);
	_height_maps[key] = h;
	return h;
}

void
Text::ensure_layout () const
{
	if (!_need_layout && _layout) {
		return;
	}
	Glib::RefPtr<Pango::Context> ctx = _canvas ? _canvas->get_pango_context () : Glib::RefPtr<Pango::Context> ();
	if (!ctx) {
		ctx = fallback_context ();
	}
	_layout = Pango::Layout::create (ctx);
	if (_font) {
		_layout->set_font_description (*_font);
	}
	_layout->set_text (_text);
	_layout->set_alignment (_alignment);
	// Pango widths are ints in units of 1/PANGO_SCALE pixel. COORD_MAX means no limit and would
	// not fit after scaling, hence the test before the cast.
	if (_wrap && _clamped_width < COORD_MAX) {
		_layout->set_width ((int) (_clamped_width * PANGO_SCALE));
		_layout->set_wrap (Pango::WRAP_WORD_CHAR);
	} else if (_width > 0) {
		_layout->set_width ((int) (_width * PANGO_SCALE));
	}
	int w, h;
	_layout->get_pixel_size (w, h);
	_text_width = w;
	// An unwrapped text takes up at least the width set for it, but the clamp has the last word:
	// letters 60 wide with _width 100 give 100, and a clamp of 80 brings that down to 80.
	if (_width > 0 && !_wrap) {
		_text_width = std::max ((double) w, _width);
	}
	_text_width = std::min (_text_width, _clamped_width);
	double fh = font_height (_font ? *_font : ctx->get_font_description (), ctx);
	// A single line is at least as high as the sample in font_height (), so its height does not
	// shrink with low letters. With several lines the layout's own height stands.
	_text_height = (_layout->get_line_count () > 1) ? (double) h : std::max ((double) h, fh);
	_need_layout = false;
}

double
Text::text_width () const
{
	ensure_layout ();
	return _text_width;
}

double
Text::text_height () const
{
	ensure_layout ();
	return _text_height;
}

void
Text::compute_bounding_box () const
{
	if (_text.empty ()) {
		_bounding_box = Rect ();
	} else {
		ensure_layout ();
		/* exact, so that width () is the text's width; an outline
		 * reaches a pixel beyond the letters */
		_bounding_box = Rect (0, 0, _text_width, _text_height);
		if (_outline) {
			_bounding_box = _bounding_box.expand (1.0);
		}
	}
	_bounding_box_dirty = false;
}

void
Text::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	if (!_text.empty ()) {
		ensure_layout ();
		Duple o = item_to_window (Duple (0, 0), true);
		cr->save ();
		// The margin of one pixel leaves room for the outline: a stroke 2 wide, centred on the
		// letter edges, reaches 1 beyond them, as the bounding box allows for.
		Rect clip (o.x - 1, o.y - 1, o.x + _text_width + 1, o.y + _text_height + 1);
		clip = clip.intersection (area);
		if (!clip.empty ()) {
			cr->rectangle (clip.x0, clip.y0, clip.width (), clip.height ());
			cr->clip ();
			cr->move_to (o.x, o.y);
			if (_outline) {
				_layout->add_to_cairo_context (cr);
				set_source_rgba (cr, _outline_color);
				cr->set_line_width (2.0);
				cr->stroke ();
				// stroke () clears the path and the current point, so the origin is set again.
				// Filling last covers the half of the outline that lies inside the letters.
				cr->move_to (o.x, o.y);
			}
			set_source_rgba (cr, _color);
			_layout->show_in_cairo_context (cr);
		}
		cr->restore ();
	}
	render_children (area, cr);
}

void
Text::changed ()
{
	begin_change ();
	_need_layout = true;
	set_bounding_box_dirty ();
	end_change ();
}

void
Text::set (std::string const& s)
{
	if (s == _text) {
		return;
	}
	_text = s;
	changed ();
}

void
Text::set_font_description (Pango::FontDescription const& fd)
{
	delete _font;
	_font = new Pango::FontDescription (fd);
	changed ();
}

Pango::FontDescription
Text::font_description () const
{
	return _font ? *_font : Pango::FontDescription ();
}

void
Text::set_color (Color c)
{
	if (c == _color) {
		return;
	}
	// A colour changes neither layout nor size, so the cached layout stays valid and changed () is
	// not called.
	begin_visual_change ();
	_color = c;
	end_visual_change ();
}

void
Text::set_alignment (Pango::Alignment a)
{
	if (a == _alignment) {
		return;
	}
	_alignment = a;
	changed ();
}

void
Text::set_width (Distance w)
{
	if (w == _width) {
		return;
	}
	_width = w;
	changed ();
}

void
Text::clamp_width (Distance w)
{
	if (w == _clamped_width) {
		return;
	}
	_clamped_width = std::max (0.0, w);
	changed ();
}

void
Text::set_outline (bool yn, Color c)
{
	if (yn == _outline && c == _outline_color) {
		return;
	}
	_outline = yn;
	_outline_color = c;
	changed ();
}

void
Text::set_wrap (bool yn)
{
	if (yn == _wrap) {
		return;
	}
	_wrap = yn;
	changed ();
}

/* ---------------------------------------------------------------- TrackingText */

TrackingText::TrackingText (Canvas* c)
	: Text (c)
{
	init ();
}

TrackingText::TrackingText (Item* parent)
	: Text (parent)
{
	init ();
}

void
TrackingText::init ()
{
	_track_x = true;
	_track_y = true;
	_offset = Duple (10, 10);
	set_ignore_events (true);
	hide ();
	if (_canvas) {
		_motion = _canvas->MouseMotion.connect (sigc::mem_fun (*this, &TrackingText::pointer_motion));
	}
}

void
TrackingText::show_and_track (bool track_x, bool track_y)
{
	// Both flags must be set before reposition (), which reads them.
	_track_x = track_x;
	_track_y = track_y;
	show ();
	raise_to_top ();
	reposition ();
}

void
TrackingText::set_offset (Duple const& d)
{
	_offset = d;
	reposition ();
}

void
TrackingText::set_x_offset (double x)
{
	_offset.x = x;
	reposition ();
}

void
TrackingText::set_y_offset (double y)
{
	_offset.y = y;
	reposition ();
}

void
TrackingText::pointer_motion (Duple const&)
{
	// A hidden text is not moved on every motion; show_and_track () places it afresh.
	if (visible ()) {
		reposition ();
	}
}

void
TrackingText::reposition ()
{
	if (!_canvas || !_parent) {
		return;
	}
	Duple pointer = _canvas->last_pointer ();
	Rect visible = _canvas->visible_area ();
	Duple target = pointer.translate (_offset);
	const double tw = text_width ();
	const double th = text_height ();
	/* keep the text on screen: flip to the other side of the pointer */
	if (target.x + tw > visible.x1) {
		target.x = pointer.x - _offset.x - tw;
	}
	if (target.y + th > visible.y1) {
		target.y = pointer.y - _offset.y - th;
	}
	// Comes after the flip, so that a text too large for either side keeps its left and top edges
	// in view.
	target.x = std::max (visible.x0, target.x);
	target.y = std::max (visible.y0, target.y);
	Duple in_parent = _parent->window_to_item (target);
	// Starting from the present position leaves an untracked axis where it is.
	Duple p = position ();
	if (_track_x) {
		p.x = in_parent.x;
	}
	if (_track_y) {
		p.y = in_parent.y;
	}
	set_position (p);
}

} // namespace VelmorCanvas
