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

#include "config/velmor_dialog.h"

namespace VELMOR {
class Session;
}

class VideoServerDialog : public VelmorDialog
{
public:
	VideoServerDialog (VELMOR::Session*);
	~VideoServerDialog ();

	std::string get_docroot () { return docroot_entry.get_text (); }

	/* read by the application object after the dialog was run */
	Gtk::Label executable_label;
	Gtk::Entry executable_entry;
	Gtk::Button executable_browse_button;
	Gtk::Label docroot_label;
	Gtk::Entry docroot_entry;
	Gtk::Button docroot_browse_button;
	Gtk::ComboBoxText address_combo;
	Gtk::Adjustment port_adjustment;
	Gtk::SpinButton port_spinner;
	Gtk::Adjustment cache_adjustment;
	Gtk::SpinButton cache_spinner;
	Gtk::CheckButton dont_show_check;

	/* Whether the folder row is part of the dialog. */
	bool docroot_row_shown () const { return _docroot_row; }

	/* the two choosers, for their buttons and for tests */
	void open_executable_chooser ();
	void open_docroot_chooser ();
	/* what a chooser answer puts into the entries */
	void executable_chosen (std::string const& filename);
	void docroot_chosen (std::string const& folder);

protected:
	void on_show ();

private:
	bool _docroot_row;
};
