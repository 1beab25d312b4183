#pragma once

/* A spin button bound to a number option; the option holds the number shown
 * times a scale (whole numbers are truncated). */

#include <functional>
#include <type_traits>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"

// Owned by the editor it is added to, GUI thread; every change of the spin
// button reaches the option at once.
template <typename T>
class SpinOption : public Option
{
public:
	// the scale's type: double for double options, float otherwise
	typedef typename std::conditional<std::is_same<T, double>::value, double, float>::type Scale;

	// lower to upper, step and page: in the units shown; unit: a label after the
	// spin button; digits: decimals shown
	SpinOption (std::string const& id, std::string const& name, std::function<T ()> get, std::function<bool (T)> set,
	            T lower, T upper, T step, T page, std::string const& unit = std::string (), Scale scale = 1, unsigned digits = 0)
		: Option (id, name)
		, _get (get)
		, _set (set)
		, _scale (scale)
	{
		_label = Gtk::manage (new Gtk::Label (name + ":"));
		_label->set_alignment (0, 0.5);
		_spin = Gtk::manage (new Gtk::SpinButton (0, 0));
		_spin->set_range (lower, upper);
		_spin->set_increments (step, page);
		_spin->set_digits (digits);
		// the spin button and the unit label side by side (managed by the page)
		_box = Gtk::manage (new Gtk::HBox (false, 4));
		_box->pack_start (*_spin, true, true, 0);
		if (!unit.empty ()) {
			_box->pack_start (*Gtk::manage (new Gtk::Label (unit)), false, false, 0);
		}
		_spin->signal_value_changed ().connect (sigc::mem_fun (*this, &SpinOption::changed));
	}

	// the stored value divided by the scale
	void set_state_from_config () override
	{
		/* without a getter the option reads as 0 */
		Filling f (*this);
		T const v = _get ? _get () : T ();
		_spin->set_value (v / _scale);
	}

	void add_to_page (OptionEditorPage* p) override { add_widgets_to_page (p, _label, _box, false); }

	// the spin button changed: the option takes the value times the scale
	void changed ()
	{
		if (!_set || _filling) {
			return;
		}
		// a whole-number option is cut to a whole number before it is scaled
		if (std::is_same<T, double>::value) {
			_set (T (_spin->get_value () * _scale));
		} else {
			_set (T (T (_spin->get_value ()) * _scale));
		}
	}

	Gtk::SpinButton& tip_widget () override { return *_spin; }
	void set_sensitive (bool yn) { _spin->set_sensitive (yn); }

private:
	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<T ()> _get;
	std::function<bool (T)> _set;
	// the option's value per unit shown
	Scale _scale;
	// the label, the spin button with its unit (in _box), managed by the page
	Gtk::Label* _label;
	Gtk::HBox* _box;
	// the spin button (managed, inside _box)
	Gtk::SpinButton* _spin;
};
