#pragma once

/* A folder chooser bound to a text option holding a folder path. */

#include <functional>

#include <gtkmm/filechooserbutton.h>

#include "preferences/options/option_editor_component.h"

// Owned by the editor it is added to; the folder chosen reaches the option as
// soon as the chooser reports it.
class DirectoryOption : public Option
{
public:
	DirectoryOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	// the chooser shows the stored folder (its own change signal held back meanwhile)
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::FileChooserButton& tip_widget () override { return _file_chooser; }

private:
	// a folder chosen: the option takes its path (a leading "~" made the home folder)
	void selection_changed ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	// a folder chooser (the row's own widget)
	Gtk::FileChooserButton _file_chooser;
	sigc::connection _changed_connection;
};
