#pragma once

/* A check box bound to one bool option through its getter and setter. A
 * setter that reports no change puts the box back to the getter's value. */

#include <functional>

#include <gtkmm/checkbutton.h>

#include "preferences/options/option_editor_component.h"

// The most common row of both preference editors; owned by the editor it is
// added to. A click reaches the option at once.
class BoolOption : public Option
{
public:
	// get and set read and write the option; set gives false when nothing changed
	BoolOption (std::string const& id, std::string const& name, std::function<bool ()> get, std::function<bool (bool)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::CheckButton& tip_widget () override { return *_button; }
	std::string const& key () const { return _id; }

	void set_sensitive (bool yn) { _button->set_sensitive (yn); }

protected:
	// the box changed: the option takes it (or the box goes back)
	virtual void toggled ();

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<bool ()> _get;
	std::function<bool (bool)> _set;
	// managed by the page (the label is the button's)
	Gtk::CheckButton* _button;
	Gtk::Label* _label;
};
