/*
 * The box and the action each listen to the other's toggled signal, and the option itself keeps no
 * value. A change on one side is copied to the other, whose own signal then finds both equal and
 * stops.
 */
#include <gtkmm/label.h>
#include <gtkmm/toggleaction.h>

#include "preferences/options/check_option.h"

CheckOption::CheckOption (std::string const& /*id*/, std::string const& name, Glib::RefPtr<Gtk::Action> act)
{
	_button = Gtk::manage (new Gtk::CheckButton);
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (name);
	_button->add (*l);
	_button->signal_toggled ().connect (sigc::mem_fun (*this, &CheckOption::toggled));
	set_related_action (act);
	if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act)) {
		// The box takes the action's state before the action's signal is connected; the comparison
		// in toggled finds no difference to pass on.
		_button->set_active (t->get_active ());
		t->signal_toggled ().connect (sigc::mem_fun (*this, &CheckOption::action_toggled));
	}
}

void
CheckOption::action_toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_action)) {
		if (_button->get_active () != t->get_active ()) {
			_button->set_active (t->get_active ());
		}
	}
}

void
CheckOption::toggled ()
{
	if (Glib::RefPtr<Gtk::ToggleAction> t = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (_action)) {
		// Without this comparison the two handlers would keep calling each other.
		if (t->get_active () != _button->get_active ()) {
			t->set_active (_button->get_active ());
		}
	}
}

void
CheckOption::add_to_page (OptionEditorPage* p)
{
	add_widget_to_page (p, _button);
}
