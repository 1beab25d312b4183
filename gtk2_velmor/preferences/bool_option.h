#pragma once

/* A check box bound to one bool option through its getter and setter. A
 * setter that reports no change puts the box back to the getter's value. */

#include <functional>
#include <string>

#include <gtkmm/checkbutton.h>

class BoolOption
{
public:
	BoolOption (std::string const& key, std::string const& label, std::function<bool ()> get, std::function<bool (bool)> set);

	/* the option `key` changed: the box follows when it is this option */
	void parameter_changed (std::string const& key);
	Gtk::CheckButton& tip_widget () { return _button; }
	std::string const& key () const { return _key; }

private:
	void toggled ();

	std::string _key;
	std::function<bool ()> _get;
	std::function<bool (bool)> _set;
	Gtk::CheckButton _button;
};
