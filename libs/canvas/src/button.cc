/*
 * Draws a push button as a filled rectangle with a text child, and turns pointer events into a
 * click signal. The constructors share init, which builds the child and connects the event
 * handler. Changes of label, font or padding go through fit, which takes the size from
 * size_request, sets the rectangle and centres the text. The fill depends on the pointer being
 * inside and on the highlight.
 */
#include "canvas/button.h"

#include <algorithm>
#include <cmath>

#include "canvas/text.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

Button::Button (Canvas* c, std::string const& label)
	: Rectangle (c)
{
	init (label);
}

Button::Button (Item* parent, std::string const& label)
	: Rectangle (parent)
{
	init (label);
}

Button::Button (Item* parent, std::string const& label, Pango::FontDescription const& fd)
	: Rectangle (parent)
{
	init (label);
	set_font_description (fd);
}

Button::~Button ()
{
}

void
Button::init (std::string const& label)
{
	_normal = 0x404040ff;
	_prelight = 0x606060ff;
	_inside = false;
	_pressed = false;
	_highlight = false;
	_padding = 4;
	set_fill_color (_normal);
	set_outline_color (0x202020ff);
	set_corner_radius (3);
	_text = new Text (this);
	// The canvas passes over items that ignore events, so the pointer picks the button itself and
	// not its label.
	_text->set_ignore_events (true);
	_text->set_color (0xe0e0e0ff);
	_text->set (label);
	fit ();
	Event.connect (sigc::mem_fun (*this, &Button::event_handler));
}

void
Button::fit ()
{
	Distance w, h;
	size_request (w, h);
	set (Rect (0, 0, w, h));
	place_label ();
}

void
Button::set_label (std::string const& s)
{
	_text->set (s);
	fit ();
}

void
Button::set_text_color (Color c)
{
	_text->set_color (c);
}

void
Button::set_highlight (bool yn)
{
	_highlight = yn;
	set_fill_color ((_inside || _highlight) ? _prelight : _normal);
}

void
Button::set_padding (Distance p)
{
	_padding = std::max (0.0, p);
	fit ();
}

std::string
Button::label () const
{
	return _text->text ();
}

void
Button::set_font_description (Pango::FontDescription const& fd)
{
	_text->set_font_description (fd);
	fit ();
}

void
Button::set_colors (Color fill, Color prelight_fill, Color text)
{
	_normal = fill;
	_prelight = prelight_fill;
	_text->set_color (text);
	set_fill_color ((_inside || _highlight) ? _prelight : _normal);
}

void
Button::size_request (Distance& w, Distance& h) const
{
	// Text 30.2 wide with padding 4 gives 31 + 8 + 4 = 43.
	w = std::ceil (_text->text_width ()) + 2 * _padding + 4;
	h = std::ceil (_text->text_height ()) + 2 * _padding;
}

void
Button::_size_allocate (Rect const& r)
{
	set (Rect (0, 0, r.width (), r.height ()));
	place_label ();
}

void
Button::place_label ()
{
	Rect r = get ();
	_text->set_position (Duple (std::round (r.x0 + (r.width () - _text->text_width ()) / 2),
	                            std::round (r.y0 + (r.height () - _text->text_height ()) / 2)));
}

bool
Button::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		_inside = true;
		set_fill_color (_prelight);
		return false;
	case GDK_LEAVE_NOTIFY:
		// The pointer went into a child of the button, so it still counts as inside.
		if (ev->crossing.detail == GDK_NOTIFY_INFERIOR) {
			return false;
		}
		_inside = false;
		set_fill_color (_highlight ? _prelight : _normal);
		return false;
	case GDK_BUTTON_PRESS:
		if (ev->button.button == 1) {
			_pressed = true;
			// With the grab, the release arrives here even if the pointer has left the button.
			grab ();
			return true;
		}
		return false;
	case GDK_BUTTON_RELEASE:
		if (ev->button.button == 1 && _pressed) {
			_pressed = false;
			ungrab ();
			// A release outside the rectangle ends the press without a click.
			Duple p = window_to_item (Duple (ev->button.x, ev->button.y));
			if (get ().contains (p)) {
				signal_clicked ();
			}
			return true;
		}
		return false;
	default:
		return false;
	}
}

} // namespace VelmorCanvas
