#pragma once

/* A drop-down of values of any type bound to an option of that type; the
 * stored value is matched with ==. A stored value among no choice leaves the
 * drop-down as it was. */

#include <functional>
#include <vector>

#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_component.h"

template <typename T>
class ComboOption : public Option
{
public:
	ComboOption (std::string const& id, std::string const& name, std::function<T ()> get, std::function<bool (T)> set)
		: Option (id, name)
		, _get (get)
		, _set (set)
	{
		_label = Gtk::manage (new Gtk::Label (name + ":"));
		_label->set_alignment (0, 0.5);
		_combo = Gtk::manage (new Gtk::ComboBoxText);
		_combo->signal_changed ().connect (sigc::mem_fun (*this, &ComboOption::changed));
	}

	void set_state_from_config () override
	{
		if (!_get) {
			return;
		}
		T const v = _get ();
		for (size_t i = 0; i < _choices.size (); ++i) {
			if (_choices[i] == v) {
				if (_combo->get_active_row_number () != int (i)) {
					_combo->set_active (int (i));
				}
				return;
			}
		}
	}

	void add_to_page (OptionEditorPage* p) override { add_widgets_to_page (p, _label, _combo); }

	void add (T value, std::string const& text)
	{
		_choices.push_back (value);
		_combo->append_text (text);
		if (Gtk::Widget* c = _combo->get_child ()) {
			c->set_size_request (20, -1);
		}
	}

	void clear ()
	{
		_combo->clear_items ();
		_choices.clear ();
	}

	void set_sensitive (bool yn) { _combo->set_sensitive (yn); }
	Gtk::ComboBoxText& tip_widget () override { return *_combo; }
	std::vector<T> const& choices () const { return _choices; }

private:
	void changed ()
	{
		int const r = _combo->get_active_row_number ();
		if (r >= 0 && r < int (_choices.size ()) && _set) {
			_set (_choices[r]);
		}
	}

	std::function<T ()> _get;
	std::function<bool (T)> _set;
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
	std::vector<T> _choices;
};
