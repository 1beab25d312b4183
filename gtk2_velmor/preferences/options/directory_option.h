#pragma once

/* A folder chooser bound to a text option holding a folder path. */

#include <functional>

#include <gtkmm/filechooserbutton.h>

#include "preferences/options/option_editor_component.h"

class DirectoryOption : public Option
{
public:
	DirectoryOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::FileChooserButton& tip_widget () override { return _file_chooser; }

private:
	void selection_changed ();

	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	Gtk::FileChooserButton _file_chooser;
	sigc::connection _changed_connection;
};
