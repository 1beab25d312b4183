#pragma once

/* Tells the keyboard object which window has the keys: shared by the dialog
 * and tool window bases. */

#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include "zedor2ezu/keyboard.h"

namespace VELMOR_UI_UTILS {

inline void
// the window gains (or loses) the keys; nothing before the keyboard object exists
keyboard_focus_in (GdkEventFocus* ev, Gtk::Window* win)
{
	if (Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::_the_keyboard->focus_in_window (ev, win);
	}
}

/* a modal window keeps the keys while it loses the focus */
inline void
keyboard_focus_out (GdkEventFocus* ev, Gtk::Window* win)
{
	if (!win->get_modal () && Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::_the_keyboard->focus_out_window (ev, win);
	}
}

inline void
// the window goes (unmapped): it no longer has the keys
keyboard_leave (Gtk::Window* win)
{
	if (Zedor2ezu::Keyboard::_the_keyboard) {
		Zedor2ezu::Keyboard::_the_keyboard->leave_window (nullptr, win);
	}
}

/* A toplevel (Gtk::Window or Gtk::Dialog) that reports the focus it gains
 * and loses to the keyboard object. */
template <typename Base>
class KeyboardTracked : public Base
{
public:
	using Base::Base;

protected:
	bool on_focus_in_event (GdkEventFocus* ev) override
	{
		keyboard_focus_in (ev, this);
		return Base::on_focus_in_event (ev);
	}

	bool on_focus_out_event (GdkEventFocus* ev) override
	{
		keyboard_focus_out (ev, this);
		return Base::on_focus_out_event (ev);
	}
};

} /* namespace VELMOR_UI_UTILS */
