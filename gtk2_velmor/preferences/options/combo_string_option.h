#pragma once

/* A drop-down of texts bound to a text option. */

#include <functional>
#include <vector>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

class ComboStringOption : public Option
{
public:
	ComboStringOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::ComboBoxText& tip_widget () override { return *_combo; }

	void set_popdown_strings (std::vector<std::string> const&);
	void clear ();
	void set_sensitive (bool yn) { _combo->set_sensitive (yn); }

private:
	void changed ();

	std::function<std::string ()> _get;
	std::function<bool (std::string)> _set;
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
};
