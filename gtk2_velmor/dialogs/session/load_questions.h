#pragma once

/* The questions a session load may need answered: a file name that matches
 * several files, and the name and folder of a session copy; a source file
 * that cannot be found is asked about by MissingFileDialog. */

#include <string>
#include <vector>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/radiobutton.h>

#include "windows/velmor_dialog.h"

#include "dialogs/session/missing_file_dialog.h"

// Run modally by the main window when the engine asks, while a session
// loads, which of several files is meant.
class AmbiguousFileDialog : public VelmorDialog
{
public:
	AmbiguousFileDialog (std::string const& file, std::vector<std::string> const& candidates);

	/* the index of the first checked candidate, 0 when none is */
	int get_which () const;

	std::vector<Gtk::RadioButton*>& choices () { return _buttons; }
	/* a press on a place: a double click answers with it */
	bool rb_button_press (GdkEventButton*);

private:
	// one per candidate, in the order given (managed by the dialog)
	std::vector<Gtk::RadioButton*> _buttons;
};

// The "Save As" questions; run modally by the main window.
class SaveAsDialog : public VelmorDialog
{
public:
	SaveAsDialog ();

	// the folder the copy goes into, and the copy's name
	std::string new_parent_folder () const;
	std::string new_name () const;
	void set_name (std::string const&);
	bool switch_to () const { return switch_to_button.get_active (); }
	bool copy_media () const { return copy_media_button.get_active (); }
	bool copy_external () const { return copy_external_button.get_active (); }
	bool include_media () const { return !no_include_media.get_active (); }

	Gtk::Entry& name_entry () { return new_name_entry; }
	Gtk::FileChooserButton& folder () { return new_parent_folder_selector; }
	Gtk::CheckButton& empty_button () { return no_include_media; }
	// OK needs a legal name that no folder in the chosen one has yet
	bool ok_sensitive () const;
	// an empty name: OK waits for one to be typed
	void clear_name ();

private:
	Gtk::Entry new_name_entry;
	Gtk::FileChooserButton new_parent_folder_selector;
	Gtk::CheckButton switch_to_button;
	Gtk::CheckButton copy_media_button;
	Gtk::CheckButton copy_external_button;
	Gtk::CheckButton no_include_media;
	Gtk::Button* ok_button;

	// OK follows the name and folder as they change
	void name_entry_changed ();
};
