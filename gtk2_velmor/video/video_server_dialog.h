#pragma once

/* The form offered when the configured video server does not answer: the
 * server program, the folder it serves, where it listens and its cache size.
 * The caller reads the values back and launches the server. */

#include <string>

#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Session;
}

// Asked by VELMOR_UI before it starts the video server, run modally on the
// stack; Execute answers accept. GUI thread only.
class VideoServerDialog : public VelmorDialog
{
public:
	// Fills in the server found on the search path (a warning when none is) and
	// the configured folder; without one, or for "/", the folder holding the
	// session.
	VideoServerDialog (VELMOR::Session*);
	~VideoServerDialog ();

	// the folder the server serves, ending in "/" once a chooser has set it
	std::string get_docroot () { return docroot_entry.get_text (); }

	/* Why the server is not running, shown above the form (the server
	 * program not found, or why a start without the dialog failed); empty
	 * hides it. */
	void set_reason (std::string const&);
	std::string reason () const { return reason_label.get_text (); }
	bool server_program_found () const { return _found; }

	/* read by the application object after the dialog was run */
	Gtk::Label executable_label;
	Gtk::Entry executable_entry;
	Gtk::Button executable_browse_button;
	Gtk::Label docroot_label;
	Gtk::Entry docroot_entry;
	Gtk::Button docroot_browse_button;
	// "127.0.0.1" (the default) or "0.0.0.0"
	Gtk::ComboBoxText address_combo;
	// 1025..65535, 1554 at first; greyed without the advanced video set-up
	Gtk::Adjustment port_adjustment;
	Gtk::SpinButton port_spinner;
	// the cache size the server is started with (32..32768, 256 at first)
	Gtk::Adjustment cache_adjustment;
	Gtk::SpinButton cache_spinner;
	// ticked: do not ask again (the configuration's show-dialog flag is off)
	Gtk::CheckButton dont_show_check;

	/* Whether the folder row is part of the dialog. */
	// only with the advanced video set-up
	bool docroot_row_shown () const { return _docroot_row; }

	/* the two choosers, for their buttons and for tests */
	void open_executable_chooser ();
	void open_docroot_chooser ();
	/* what a chooser answer puts into the entries */
	// an empty name leaves the entry as it is
	void executable_chosen (std::string const& filename);
	// a trailing "/" is added
	void docroot_chosen (std::string const& folder);

protected:
	void on_show ();

private:
	Gtk::Label reason_label;
	bool _docroot_row;
	bool _found = false;
};
