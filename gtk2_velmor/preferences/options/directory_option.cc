/*
 * Shows a stored folder in a chooser button and writes a newly selected one back. The path goes
 * through poor_mans_glob in both directions.
 */
#include <gtkmm/label.h>

#include "zelt/file_utils.h"
#include "zedor2ezu/utils.h"

#include "preferences/options/directory_option.h"

DirectoryOption::DirectoryOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
	, _file_chooser (Gtk::FILE_CHOOSER_ACTION_OPEN)
{
	Zedor2ezu::add_volume_shortcuts (_file_chooser);
	_file_chooser.set_action (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	_changed_connection = _file_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &DirectoryOption::selection_changed));
}

void
DirectoryOption::set_state_from_config ()
{
	Filling f (*this);
	_changed_connection.block ();
	_file_chooser.set_current_folder (ZELT::poor_mans_glob (_get ? _get () : std::string ()));
	_changed_connection.unblock ();
}

void
DirectoryOption::selection_changed ()
{
	std::string const f = _file_chooser.get_filename ();
	// The chooser returns an empty name while nothing is selected; storing that would wipe the
	// option's folder.
	if (_set && !_filling && !f.empty ()) {
		_set (ZELT::poor_mans_glob (f));
	}
}

void
DirectoryOption::add_to_page (OptionEditorPage* p)
{
	Gtk::Label* label = Gtk::manage (new Gtk::Label (_name));
	label->set_alignment (0, 0.5);
	label->set_name ("OptionsLabel");
	// The chooser is a member and lives as long as this object, while the label is managed and
	// goes with its container.
	add_widgets_to_page (p, label, &_file_chooser);
}
