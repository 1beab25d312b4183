/*
 * The box and the option are kept equal from both sides: a click goes out through the setter, a
 * changed key comes back through the getter. Each path compares before it moves the box.
 */
#include "preferences/bool_option.h"

BoolOption::BoolOption (std::string const& key, std::string const& label, std::function<bool ()> get, std::function<bool (bool)> set)
	: _key (key)
	, _get (get)
	, _set (set)
	, _button (label)
{
	_button.signal_toggled ().connect (sigc::mem_fun (*this, &BoolOption::toggled));
}

void
BoolOption::parameter_changed (std::string const& key)
{
	if (key == _key) {
		bool const v = _get ();
		if (_button.get_active () != v) {
			_button.set_active (v);
		}
	}
}

void
BoolOption::toggled ()
{
	// Putting the box back emits toggled again, so the setter is then called once more with the
	// getter's value; the comparison ends the exchange once both agree.
	if (!_set (_button.get_active ())) {
		bool const v = _get ();
		if (_button.get_active () != v) {
			_button.set_active (v);
		}
	}
}
