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

// The usual row for an enumerated option (T is the enum); owned by the editor
// it is added to, GUI thread. A choice reaches the option at once.
template <typename T>
class ComboOption : public Option
{
public:
	// get and set read and write the option; the choices come with add()
	ComboOption (std::string const& id, std::string const& name, std::function<T ()> get, std::function<bool (T)> set)
		: Option (id, name)
		, _get (get)
		, _set (set)
	{
		// the label and the drop-down are managed by the page they go on
		_label = Gtk::manage (new Gtk::Label (name + ":"));
		_label->set_alignment (0, 0.5);
		_combo = Gtk::manage (new Gtk::ComboBoxText);
		_combo->signal_changed ().connect (sigc::mem_fun (*this, &ComboOption::changed));
	}

	// the stored value chosen, when it is among the choices
	void set_state_from_config () override
	{
		if (_choices.empty ()) {
			return;
		}
		Filling f (*this);
		/* without a getter the option reads as T's zero value */
		T const v = _get ? _get () : T ();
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

	// a choice: the value the option takes and the text shown
	void add (T value, std::string const& text)
	{
		_choices.push_back (value);
		_combo->append_text (text);
		if (Gtk::Widget* c = _combo->get_child ()) {
			// a narrow minimum, so that a long text does not widen the page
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
	// a choice made: the option takes its value
	void changed ()
	{
		int const r = _combo->get_active_row_number ();
		if (r >= 0 && r < int (_choices.size ()) && _set && !_filling) {
			_set (_choices[r]);
		}
	}

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<T ()> _get;
	std::function<bool (T)> _set;
	// the label and the drop-down, managed by the page
	Gtk::Label* _label;
	Gtk::ComboBoxText* _combo;
	// the values, in the drop-down's order
	std::vector<T> _choices;
};
