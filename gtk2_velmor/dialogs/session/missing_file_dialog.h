#pragma once

/* "Missing File": asked while a session loads, for each source file that
 * cannot be found. The user adds a folder to look in and tries again, skips
 * the file or every missing file, or stops the load. */

#include <string>

#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>

#include "velmor/process/data_type.h"

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Session;
}

// Run modally by the main window when the engine asks during a load (GUI thread).
class MissingFileDialog : public VelmorDialog
{
public:
	// path: the file as the session names it; type: which search path a folder joins
	MissingFileDialog (Gtk::Window* parent, VELMOR::Session*, std::string const& path, VELMOR::DataType type);

	/* After "Done": 0 to look again (the chosen folder was added to the
	 * search path, or made the folder to look in for a file given by an
	 * absolute path), -1 to skip this file, 3 to skip all missing files, 1 to
	 * stop loading. */
	int get_action ();

	/* the chosen folder appended to the session's search path of the type,
	 * unless the path holds it already */
	void add_chosen ();
	/* the chosen folder made the session's folder to look in for missing
	 * files given by an absolute path */
	void set_absolute ();

	Gtk::RadioButton& add_chosen_choice () { return add_chosen_button; }
	Gtk::RadioButton& skip_button () { return skip_file_button; }
	Gtk::RadioButton& skip_all_choice () { return skip_all_button; }
	Gtk::RadioButton& stop_choice () { return stop_loading_button; }
	Gtk::FileChooserButton& folder_chooser () { return chooser; }
	Gtk::Label& message () { return message_label; }

private:
	VELMOR::Session* _session;
	VELMOR::DataType data_type;
	// the session names the file by an absolute path
	bool path_is_absolute;

	Gtk::FileChooserButton chooser;
	Gtk::RadioButton add_chosen_button;
	Gtk::RadioButton stop_loading_button;
	Gtk::RadioButton skip_all_button;
	Gtk::RadioButton skip_file_button;
	Gtk::Label message_label;
};
