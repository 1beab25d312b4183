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

template <typename T>
class SpinOption : public Option
{
public:
	typedef typename std::conditional<std::is_same<T, double>::value, double, float>::type Scale;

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
		_box = Gtk::manage (new Gtk::HBox (false, 4));
		_box->pack_start (*_spin, true, true, 0);
		if (!unit.empty ()) {
			_box->pack_start (*Gtk::manage (new Gtk::Label (unit)), false, false, 0);
		}
		_spin->signal_value_changed ().connect (sigc::mem_fun (*this, &SpinOption::changed));
	}

	void set_state_from_config () override
	{
		if (_get) {
			_spin->set_value (_get () / _scale);
		}
	}

	void add_to_page (OptionEditorPage* p) override { add_widgets_to_page (p, _label, _box, false); }

	void changed ()
	{
		if (!_set) {
			return;
		}
		if (std::is_same<T, double>::value) {
			_set (T (_spin->get_value () * _scale));
		} else {
			_set (T (T (_spin->get_value ()) * _scale));
		}
	}

	Gtk::SpinButton& tip_widget () override { return *_spin; }
	void set_sensitive (bool yn) { _spin->set_sensitive (yn); }

private:
	std::function<T ()> _get;
	std::function<bool (T)> _set;
	Scale _scale;
	Gtk::Label* _label;
	Gtk::HBox* _box;
	Gtk::SpinButton* _spin;
};
