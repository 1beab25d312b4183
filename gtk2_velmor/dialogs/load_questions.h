#pragma once

/* The questions a session load may need answered: a source file that cannot
 * be found, a file name that matches several files, and the name and folder
 * of a session copy. */

#include <string>
#include <vector>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/radiobutton.h>

#include "velmor/process/data_type.h"

#include "config/velmor_dialog.h"

namespace VELMOR {
class Session;
}

class MissingFileDialog : public VelmorDialog
{
public:
	MissingFileDialog (Gtk::Window* parent, VELMOR::Session*, std::string const& path, VELMOR::DataType type);

	/* 0: look again (the chosen folder was added to the search path),
	 * -1: skip this file, 3: skip all missing files, 1: stop loading */
	int get_action ();

	Gtk::RadioButton& use_folder_button () { return use_chosen; }
	Gtk::RadioButton& skip_button () { return just_skip; }
	Gtk::RadioButton& skip_all_button () { return skip_all; }
	Gtk::RadioButton& stop_button () { return stop_loading; }
	Gtk::FileChooserButton& chooser () { return folder_chooser; }

private:
	VELMOR::Session* _session;
	VELMOR::DataType _type;
	Gtk::RadioButton use_chosen;
	Gtk::RadioButton just_skip;
	Gtk::RadioButton skip_all;
	Gtk::RadioButton stop_loading;
	Gtk::FileChooserButton folder_chooser;
};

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
	std::vector<Gtk::RadioButton*> _buttons;
};

class SaveAsDialog : public VelmorDialog
{
public:
	SaveAsDialog ();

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
	bool ok_sensitive () const;

private:
	Gtk::Entry new_name_entry;
	Gtk::FileChooserButton new_parent_folder_selector;
	Gtk::CheckButton switch_to_button;
	Gtk::CheckButton copy_media_button;
	Gtk::CheckButton copy_external_button;
	Gtk::CheckButton no_include_media;
	Gtk::Button* ok_button;

	void name_entry_changed ();
	void clear_name ();
};
