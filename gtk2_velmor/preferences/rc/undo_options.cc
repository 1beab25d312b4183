/*
 * Ties the two check boxes and two spin buttons of the undo row to three configuration values, in
 * both directions. A click or an edit by the user goes through a signal handler to a setter of the
 * configuration; parameter_changed goes the other way and refills the widgets under a Filling
 * guard. The handlers share the _filling flag and return at once while it is set, so a refill
 * writes nothing back.
 */
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/rc/undo_options.h"

UndoOptions::UndoOptions (VELMOR::RCConfiguration* c)
	: _rc_config (c)
	, _limit_undo_button (_("Limit undo history to"))
	, _limit_undo_adjustment (0, 0, 512, 1, 10, 0)
	, _limit_undo_spin (_limit_undo_adjustment)
	, _save_undo_button (_("Save undo history of"))
	, _save_undo_adjustment (0, 0, 512, 1, 10, 0)
	, _save_undo_spin (_save_undo_adjustment)
{
	_limit_undo_button.signal_toggled ().connect (sigc::mem_fun (*this, &UndoOptions::limit_undo_toggled));
	_limit_undo_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &UndoOptions::limit_undo_changed));
	_save_undo_button.signal_toggled ().connect (sigc::mem_fun (*this, &UndoOptions::save_undo_toggled));
	_save_undo_spin.signal_value_changed ().connect (sigc::mem_fun (*this, &UndoOptions::save_undo_changed));
}

void
UndoOptions::parameter_changed (std::string const& p)
{
	// Has to exist before the first widget call, because set_active and set_value emit the signals
	// connected in the constructor. A stored depth of 1000, for instance, is clamped to 512 by the
	// spin button, and without the guard limit_undo_changed would store that 512.
	Filling f (*this);
	if (p == "history-depth") {
		int32_t const depth = _rc_config->get_history_depth ();
		_limit_undo_button.set_active (depth != 0);
		_limit_undo_spin.set_sensitive (depth != 0);
		_limit_undo_spin.set_value (depth);
	} else if (p == "save-history") {
		bool const x = _rc_config->get_save_history ();
		_save_undo_button.set_active (x);
		_save_undo_spin.set_sensitive (x);
	} else if (p == "save-history-depth") {
		_save_undo_spin.set_value (_rc_config->get_save_history_depth ());
	}
}

void
UndoOptions::set_state_from_config ()
{
	parameter_changed ("save-history");
	parameter_changed ("history-depth");
	parameter_changed ("save-history-depth");
}

void
UndoOptions::limit_undo_toggled ()
{
	if (_filling) {
		return;
	}
	bool const x = _limit_undo_button.get_active ();
	_limit_undo_spin.set_sensitive (x);
	// Ticking gives 16, unticking 0. The set_value below reaches limit_undo_changed by itself when
	// the number differs; the direct write also covers an equal number, for which the spin button
	// emits nothing.
	int32_t const n = x ? 16 : 0;
	_limit_undo_spin.set_value (n);
	_rc_config->set_history_depth (n);
}

void
UndoOptions::limit_undo_changed ()
{
	if (_filling) {
		return;
	}
	_rc_config->set_history_depth (_limit_undo_spin.get_value_as_int ());
}

void
UndoOptions::save_undo_toggled ()
{
	if (_filling) {
		return;
	}
	_rc_config->set_save_history (_save_undo_button.get_active ());
}

void
UndoOptions::save_undo_changed ()
{
	if (_filling) {
		return;
	}
	_rc_config->set_save_history_depth (_save_undo_spin.get_value_as_int ());
}

void
UndoOptions::add_to_page (OptionEditorPage* p)
{
	// The new rows go below those already on the page: with n = 5 the table grows to 7 rows, and
	// rows 5 and 6 are filled.
	int const n = p->table.property_n_rows ();
	p->table.resize (n + 2, 3);

	p->table.attach (_limit_undo_button, 1, 2, n, n + 1, Gtk::FILL);
	Gtk::HBox* box = Gtk::manage (new Gtk::HBox (false, 4));
	box->pack_start (_limit_undo_spin, false, false);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("commands")));
	l->set_alignment (0, 0.5);
	box->pack_start (*l, true, true);
	p->table.attach (*box, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND);

	p->table.attach (_save_undo_button, 1, 2, n + 1, n + 2, Gtk::FILL);
	box = Gtk::manage (new Gtk::HBox (false, 4));
	box->pack_start (_save_undo_spin, false, false);
	l = Gtk::manage (new Gtk::Label (_("commands")));
	l->set_alignment (0, 0.5);
	box->pack_start (*l, true, true);
	p->table.attach (*box, 2, 3, n + 1, n + 2, Gtk::FILL | Gtk::EXPAND);
}
