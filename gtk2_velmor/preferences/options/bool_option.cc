/*
 * Clicks go to the setter, and values read from the option go to the box under a guard that keeps
 * them from being written back.
 */
#include <gtkmm/label.h>

#include "preferences/options/bool_option.h"

BoolOption::BoolOption (std::string const& id, std::string const& name, std::function<bool ()> get, std::function<bool (bool)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
{
	_button = Gtk::manage (new Gtk::CheckButton);
	_label = Gtk::manage (new Gtk::Label);
	_label->set_markup (name);
	_button->add (*_label);
	// Set before the signal is connected, so the starting value does not reach the setter.
	_button->set_active (_get ? _get () : false);
	_button->signal_toggled ().connect (sigc::mem_fun (*this, &BoolOption::toggled));
}

void
BoolOption::set_state_from_config ()
{
	Filling f (*this);
	bool const v = _get ? _get () : false;
	if (_button->get_active () != v) {
		_button->set_active (v);
	}
}

void
BoolOption::toggled ()
{
	if (_filling) {
		return;
	}
	// A missing setter counts as a refusal, so the box returns to the getter's value.
	if (!_set || !_set (_button->get_active ())) {
		set_state_from_config ();
	}
}

void
BoolOption::add_to_page (OptionEditorPage* p)
{
	add_widget_to_page (p, _button);
}
