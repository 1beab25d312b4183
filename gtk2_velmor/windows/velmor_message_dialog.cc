/*
 * Builds the message box with or without a parent, and makes the splash screen step back during
 * run () and between show () and hide (). A flag remembers that this box moved the splash, so the
 * destructor can bring it forward again if the box goes while still shown.
 */
#include "app_hooks/gui_shell.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"
#include "windows/work_area.h"

VelmorMessageDialog::VelmorMessageDialog (Glib::ustring const& msg, bool markup, Gtk::MessageType type, Gtk::ButtonsType buttons, bool modal)
	: Gtk::MessageDialog (msg, markup, type, buttons, modal)
	, _splash_pushed (false)
{
	set_position (UIConfiguration::instance ().get_default_window_position ());
	place ();
	set_keep_above (true);
}

VelmorMessageDialog::VelmorMessageDialog (Gtk::Window& parent, Glib::ustring const& msg, bool markup, Gtk::MessageType type, Gtk::ButtonsType buttons, bool modal)
	: Gtk::MessageDialog (parent, msg, markup, type, buttons, modal)
	, _splash_pushed (false)
{
	set_transient_for (parent);
	set_position (UIConfiguration::instance ().get_default_window_position ());
	place ();
}

VelmorMessageDialog::VelmorMessageDialog (Gtk::Window* parent, Glib::ustring const& msg, bool markup, Gtk::MessageType type, Gtk::ButtonsType buttons, bool modal)
	: Gtk::MessageDialog (msg, markup, type, buttons, modal)
	, _splash_pushed (false)
{
	// A null parent is accepted and leaves the box transient for no window.
	if (parent) {
		set_transient_for (*parent);
	}
	set_position (UIConfiguration::instance ().get_default_window_position ());
	place ();
}

void
VelmorMessageDialog::place ()
{
	/* as every dialog: whole on the screen, shown again where it was left */
	WorkArea::keep_whole_on_screen (*this);
	WorkArea::reopen_where_left (*this);
}

VelmorMessageDialog::~VelmorMessageDialog ()
{
	pop_splash ();
}

int
VelmorMessageDialog::run ()
{
	// Gtk::Dialog::run () shows the box through GTK itself, not through the show () below, so the
	// splash has to be moved here.
	push_splash ();
	int const r = Gtk::Dialog::run ();
	pop_splash ();
	return r;
}

void
VelmorMessageDialog::show ()
{
	push_splash ();
	Gtk::Widget::show ();
}

void
VelmorMessageDialog::hide ()
{
	Gtk::Widget::hide ();
	pop_splash ();
}

void
VelmorMessageDialog::push_splash ()
{
	if (GUIShell::splash_visible ()) {
		GUIShell::splash_pop_back_for (*this);
		// This is a flag, not a count: show () followed by run () pushes twice, and the first
		// pop_splash () undoes both.
		_splash_pushed = true;
	}
}

void
VelmorMessageDialog::pop_splash ()
{
	if (_splash_pushed) {
		if (GUIShell::splash_exists ()) {
			GUIShell::splash_pop_front_for (*this);
		}
		_splash_pushed = false;
	}
}
