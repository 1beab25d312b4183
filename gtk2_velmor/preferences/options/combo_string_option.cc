/*
 * Offers texts supplied at run time and stores the chosen text itself, not its position.
 * set_popdown_strings fills the list first; set_state_from_config then selects the stored text
 * under Filling, so that changed does not write it back.
 */
#include "preferences/options/combo_string_option.h"

ComboStringOption::ComboStringOption (std::string const& id, std::string const& name, std::function<std::string ()> get, std::function<bool (std::string)> set)
	: Option (id, name)
	, _get (get)
	, _set (set)
{
	_label = Gtk::manage (new Gtk::Label (name + ":"));
	_label->set_alignment (0, 0.5);
	_combo = Gtk::manage (new Gtk::ComboBoxText);
	_combo->signal_changed ().connect (sigc::mem_fun (*this, &ComboStringOption::changed));
}

void
ComboStringOption::set_popdown_strings (std::vector<std::string> const& strings)
{
	_combo->clear_items ();
	for (std::string const& s : strings) {
		_combo->append_text (s);
	}
}

void
ComboStringOption::clear ()
{
	_combo->clear_items ();
}

void
ComboStringOption::set_state_from_config ()
{
	Filling f (*this);
	_combo->set_active_text (_get ? _get () : std::string ());
}

void
ComboStringOption::changed ()
{
	// Emptying the list can signal a change with no active row (-1); the row test keeps that from
	// storing an empty text.
	if (_set && !_filling && _combo->get_active_row_number () >= 0) {
		_set (_combo->get_active_text ());
	}
}

void
ComboStringOption::add_to_page (OptionEditorPage* p)
{
	add_widgets_to_page (p, _label, _combo);
}
