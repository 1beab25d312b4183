#pragma once

/* The message box for warnings, errors and questions; it moves a visible
 * splash screen out of the way while it is shown. */

#include <gtkmm/messagedialog.h>

// Made on the stack wherever the program tells or asks something (errors,
// confirmations, the load questions); GUI thread only.
class VelmorMessageDialog : public Gtk::MessageDialog
{
public:
	VelmorMessageDialog (Glib::ustring const& message, bool use_markup = false,
	                     Gtk::MessageType type = Gtk::MESSAGE_INFO, Gtk::ButtonsType buttons = Gtk::BUTTONS_OK,
	                     bool modal = false);
	VelmorMessageDialog (Gtk::Window& parent, Glib::ustring const& message, bool use_markup = false,
	                     Gtk::MessageType type = Gtk::MESSAGE_INFO, Gtk::ButtonsType buttons = Gtk::BUTTONS_OK,
	                     bool modal = false);
	VelmorMessageDialog (Gtk::Window* parent, Glib::ustring const& message, bool use_markup = false,
	                     Gtk::MessageType type = Gtk::MESSAGE_INFO, Gtk::ButtonsType buttons = Gtk::BUTTONS_OK,
	                     bool modal = false);
	~VelmorMessageDialog () override;

	// modal; the splash screen steps back while it runs (and while it is shown)
	int run ();
	void show ();
	void hide ();

	void push_splash ();
	void pop_splash ();

	bool splash_pushed () const { return _splash_pushed; }

private:
	bool _splash_pushed;

	// kept whole on the screen, shown again where it was left
	void place ();
};
