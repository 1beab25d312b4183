#pragma once

/* A drop-down of texts bound to a text option. */

#include <functional>
#include <vector>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// For options whose choices are only known at run time; owned by the editor
// it is added to. The texts offered are the values stored.
class ComboStringOption : public Option
{
public:
	ComboStringOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::ComboBoxText& tip_widget () override { return *_combo; }

	// the texts offered (clear empties them); set_state_from_config then
	// chooses the stored one
	void set_popdown_strings (std::vector<std::string> const&);
	void clear ();
	void set_sensitive (bool yn) { _combo->set_sensitive (yn); }

private:
	// a choice made: the option takes its text
	void changed ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	// label and drop-down, managed by the page
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
};
