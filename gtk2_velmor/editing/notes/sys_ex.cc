/*
 * Wraps one canvas flag: the constructor builds and labels it and routes its events to
 * event_handler, and the small display methods pass straight through to it. Deleting starts here
 * but is carried out by the view, which is handed this object.
 */
#include <cstdio>

#include "canvas/flag.h"

#include "zedor2ezu/keyboard.h"

#include "config/ui_config.h"
#include "config/utils.h"

#include "editing/notes/midi_view.h"
#include "editing/notes/sys_ex.h"

using namespace VelmorCanvas;

SysEx::SysEx (MidiView& v, Item* parent, std::string const& text, double height, double x, double y, SysExPtr const& ev)
	: _view (v)
	, _sysex (ev)
	, _flag (new Flag (parent, height, UIConfiguration::instance ().color ("midi sysex outline"),
	                   UIConfiguration::instance ().color_mod ("midi sysex fill", "midi sysex fill"), Duple (x, y)))
{
	_flag->set_name ("sysex");
	// A raw pointer back to this object, for code that has only the canvas item; it is valid no
	// longer than this object lives.
	_flag->set_data ("sysex", this);
	_flag->Event.connect (sigc::mem_fun (*this, &SysEx::event_handler));
	_flag->set_font_description (VELMOR_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_small_font_name ()));
	_flag->set_text (text);
}

bool
SysEx::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_SCROLL:
		// Sideways scrolling returns false and so is not taken.
		return ev->scroll.direction == GDK_SCROLL_UP || ev->scroll.direction == GDK_SCROLL_DOWN;
	case GDK_BUTTON_PRESS:
		if (Zedor2ezu::Keyboard::is_delete_event (&ev->button)) {
			/* the view drops this item with the event: nothing of it is
			 * touched after the call */
			_view.delete_sysex (this);
			return true;
		}
		return false;
	default:
		return false;
	}
}

SysEx::~SysEx ()
{
	delete _flag;
}

std::string
SysEx::text_of (uint8_t const* buf, uint32_t size)
{
	std::string s;
	for (uint32_t i = 0; i < size; ++i) {
		// A byte prints as at most two digits, so with the terminator three of the four places are
		// used.
		char b[4];
		snprintf (b, sizeof (b), "%x", buf[i]);
		if (i) {
			s += ' ';
		}
		s += b;
	}
	return s;
}

std::string
SysEx::text () const
{
	return _flag->text ();
}

void
SysEx::show ()
{
	_flag->show ();
}

void
SysEx::hide ()
{
	_flag->hide ();
}

bool
SysEx::visible () const
{
	return _flag->visible ();
}

void
SysEx::set_height (double h)
{
	_flag->set_height (h);
}

void
SysEx::move_to (double x, double y)
{
	_flag->set_position (Duple (x, y));
}

void
SysEx::set_ignore_events (bool yn)
{
	_flag->set_ignore_events (yn);
}
