#pragma once

/* A list of folders held in one text option, ':' between them: the session
 * folder first (always searched), one editable line per folder with a remove
 * button, and a chooser that adds one. A ':' inside a folder's name is
 * written as "\:" so that it survives being read back. */

#include <functional>
#include <list>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// The session properties' audio and MIDI search paths; owned by the editor,
// GUI thread. A folder added or removed, or a line's edit (on Enter or when
// the line is left), writes the whole list to the session's setting.
class SearchPathOption : public Option
{
public:
	// session_folder: shown first, never removable (it is not stored in the option)
	SearchPathOption (std::string const& id, std::string const& name, std::string const& session_folder,
	                  std::function<std::string ()> get, std::function<bool (std::string)> set);
	~SearchPathOption () override;

	// the lines made anew from the stored list
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::FileChooserButton& tip_widget () override { return _add_chooser; }

	// One folder's line; owned by the option (its list).
	struct PathEntry : public Gtk::Entry {
		PathEntry (std::string const& path, bool removable = true);
		Gtk::Button remove_button;
		Gtk::HBox box;
	};

	std::list<PathEntry*> const& paths () const { return _paths; }
	// a line at the end; an edit of it is written on Enter or when it is left
	void add_path (std::string const& path, bool removable = true);
	// the line goes (deleted once its button's click is over) and the list is written
	void remove_path (PathEntry*);
	/* a folder chosen to be added */
	void path_chosen (std::string const&);
	/* the list as the lines show it, written */
	void changed ();

private:
	// every line deleted (the session folder's label too)
	void clear ();

	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	// the lines in order (owned)
	std::list<PathEntry*> _paths;
	// a folder chosen here is added (path_chosen)
	Gtk::FileChooserButton _add_chooser;
	Gtk::VBox _vbox;
	Gtk::VBox _path_box;
	Gtk::Label _session_label;
};
