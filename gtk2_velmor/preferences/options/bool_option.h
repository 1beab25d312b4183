#pragma once

/* A check box bound to one bool option through its getter and setter. A
 * setter that reports no change puts the box back to the getter's value. */

#include <functional>

#include <gtkmm/checkbutton.h>

#include "preferences/options/option_editor_component.h"

class BoolOption : public Option
{
public:
	BoolOption (std::string const& id, std::string const& name, std::function<bool ()> get, std::function<bool (bool)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::CheckButton& tip_widget () override { return *_button; }
	std::string const& key () const { return _id; }

	void set_sensitive (bool yn) { _button->set_sensitive (yn); }

protected:
	virtual void toggled ();

	std::function<bool ()> _get;
	std::function<bool (bool)> _set;
	Gtk::CheckButton* _button;
	Gtk::Label* _label;
};
