#pragma once

/* A two-entry drop-down bound to a bool option: the false text first. */

#include <functional>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// Used where a yes/no option reads better as two phrases ("in all modes" /
// "only in Draw and Internal Edit modes"). Like every row, owned by the
// editor it is added to; a choice reaches the option at once.
class BoolComboOption : public Option
{
public:
	// t_text: the entry for true (second), f_text: the entry for false (first)
	BoolComboOption (std::string const& id, std::string const& name, std::string const& t_text, std::string const& f_text,
	                 std::function<bool ()> get, std::function<bool (bool)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::ComboBoxText& tip_widget () override { return *_combo; }

	void set_sensitive (bool yn) { _combo->set_sensitive (yn); }

private:
	// the first entry (false text) stores false, the second true
	void changed ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<bool ()> _get;
	std::function<bool (bool)> _set;
	// label and drop-down, managed by the page
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
};
