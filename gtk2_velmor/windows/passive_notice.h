#pragma once

/* A notice that only tells ("please wait"): it stands in front while the
 * program works, but a click lands in the window behind it and the keyboard
 * stays where it was, so that nothing the user gives meanwhile is lost to it.
 * No window manager manages it (one would frame it, take the clicks on it
 * for itself and focus it as a new window). */

#include <gtkmm/frame.h>
#include <gtkmm/box.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

// Made by whatever makes the user wait in the GUI thread; GUI thread only.
class PassiveNotice : public Gtk::Window
{
public:
	// `message` in markup; centred on `over` where given, else on the screen
	explicit PassiveNotice (Glib::ustring const& message, Gtk::Window* over = nullptr);

	// in front at once, taking neither clicks nor keys
	void present ();

	Glib::ustring text () const { return _message.get_text (); }

private:
	Gtk::Frame _frame;
	Gtk::HBox _row;
	Gtk::Image _icon;
	Gtk::Label _message;
};
