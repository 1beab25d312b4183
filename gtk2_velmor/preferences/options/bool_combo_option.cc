/*
 * The bool travels as a row number, 0 for false and 1 for true, so the order in which the two
 * texts are appended must not change.
 */
#include "preferences/options/bool_combo_option.h"

BoolComboOption::BoolComboOption (std::string const& id, std::string const& name, std::string const& t_text, std::string const& f_text,
                                  std::function<bool ()> get, std::function<bool (bool)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
{
	_label = Gtk::manage (new Gtk::Label (name + ":"));
	_label->set_alignment (0, 0.5);
	_combo = Gtk::manage (new Gtk::ComboBoxText);
	_combo->append_text (f_text);
	_combo->append_text (t_text);
	_combo->signal_changed ().connect (sigc::mem_fun (*this, &BoolComboOption::changed));
}

void
BoolComboOption::set_state_from_config ()
{
	// While this guard lives, the changed signal set off by set_active is not written back to the
	// option.
	Filling f (*this);
	_combo->set_active ((_get && _get ()) ? 1 : 0);
}

void
BoolComboOption::changed ()
{
	if (_set && !_filling) {
		_set (_combo->get_active_row_number () != 0);
	}
}

void
BoolComboOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _combo);
}
