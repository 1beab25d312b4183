/*
 * Places a button that runs a given action, with an optional label before it, in a new table row.
 */
#include <gtkmm/alignment.h>
#include <gtkmm/table.h>

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/rc_action_button.h"

RcActionButton::RcActionButton (std::string const& button_text, std::function<void ()> action, std::string const& label)
{
	_button = Gtk::manage (new Gtk::Button (button_text));
	// The lambda keeps its own copy of the action, so it outlasts the constructor's argument; with
	// an empty action a click does nothing.
	_button->signal_clicked ().connect ([action] () { if (action) action (); });
	if (!label.empty ()) {
		_label = Gtk::manage (new Gtk::Label (label));
		_label->set_alignment (1.0, 0.5);
	}
}

void
RcActionButton::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (_note.empty () ? n + 1 : n + 2, 3);
	Gtk::Alignment* a = Gtk::manage (new Gtk::Alignment (0, 0.5, 0, 1));
	a->add (*_button);
	if (_label) {
		p->table.attach (*_label, 1, 2, n, n + 1, Gtk::FILL, Gtk::FILL | Gtk::EXPAND);
		p->table.attach (*a, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	} else {
		// Without a label the button's cell starts in the label's column and spans both.
		p->table.attach (*a, 1, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	}
	maybe_add_note (p, n + 1);
}
