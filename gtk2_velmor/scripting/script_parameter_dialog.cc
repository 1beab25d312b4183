/*
 * Builds a form with a name and one row per declared parameter, and writes each edit straight into
 * the caller's records, where it stays even after Cancel. Edits of the name or a value run
 * parameters_ok again, which decides whether Add is sensitive. The reserved names and the
 * parameters are held by reference, so both vectors must outlive the dialog.
 */
#include <algorithm>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "text/i18n.h"

#include "scripting/script_parameter_dialog.h"

using namespace VELMOR;

ScriptParameterDialog::ScriptParameterDialog (std::string const& title, LuaScriptInfoPtr const& spi, std::vector<std::string> const& reserved,
                                              LuaScriptParamList& params)
	: VelmorDialog (title, false, false)
	, _table (4, 3, false)
	, _reserved (reserved)
	, _params (params)
{
	_name_entry.set_text (spi ? spi->name : std::string ());
	// A non-empty name seeded by the caller takes precedence over the script's own name.
	for (auto const& p : _params) {
		if (p->preseeded && p->name == "x-script-name" && !p->value.empty ()) {
			_name_entry.set_text (p->value);
		}
	}
	// Connected after the name is filled in, because the handler uses _add, which is not set until
	// the buttons are made.
	_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &ScriptParameterDialog::update_sensitivity));

	const Gtk::AttachOptions EF = Gtk::EXPAND | Gtk::FILL;
	_table.set_row_spacings (6);
	_table.set_col_spacings (6);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("<b>Name:</b>"), Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
	l->set_use_markup ();
	_table.attach (*l, 0, 1, 0, 1, EF, EF);
	_table.attach (_name_entry, 1, 2, 0, 1, EF, EF);

	// Both vectors keep the indices of _params; the _checks slot of a required parameter stays
	// null.
	_entries.assign (_params.size (), nullptr);
	_checks.assign (_params.size (), nullptr);
	if (!_params.empty ()) {
		l = Gtk::manage (new Gtk::Label (_("<b>Instance Parameters</b>"), Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		l->set_use_markup ();
		_table.attach (*l, 0, 2, 1, 2, EF, EF);
	}
	for (size_t i = 0; i < _params.size (); ++i) {
		LuaScriptParamPtr const& p = _params[i];
		Gtk::Entry* e = Gtk::manage (new Gtk::Entry ());
		e->set_text (p->dflt);
		_entries[i] = e;
		if (p->optional) {
			Gtk::CheckButton* c = Gtk::manage (new Gtk::CheckButton (p->title));
			// An optional parameter starts switched on when it has a default. This does not touch
			// is_set, which changes when the user toggles the box.
			c->set_active (!p->dflt.empty ());
			e->set_sensitive (!p->dflt.empty ());
			c->signal_toggled ().connect ([this, i, c, e] () { active_changed (i, c, e); });
			_checks[i] = c;
			// Row 0 holds the name and row 1 the heading, so parameter 0 goes into row 2. The
			// table grows by itself beyond its initial four rows.
			_table.attach (*c, 0, 1, i + 2, i + 3, EF, EF);
		} else {
			Gtk::Label* t = Gtk::manage (new Gtk::Label (p->title, Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
			_table.attach (*t, 0, 1, i + 2, i + 3, EF, EF);
		}
		// Connected after set_text, so showing the default does not write to the parameter's
		// value.
		e->signal_changed ().connect ([this, i, e] () { value_changed (i, e); });
		_table.attach (*e, 1, 2, i + 2, i + 3, EF, EF);
	}

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_add = add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	get_vbox ()->pack_start (_table, true, true);
	show_all ();
	_add->set_sensitive (parameters_ok ());
}

bool
ScriptParameterDialog::need_interaction () const
{
	if (!parameters_ok ()) {
		return true;
	}
	for (auto const& p : _params) {
		// A required parameter that was not seeded must be shown to the user even if its value
		// would pass parameters_ok.
		if (!p->optional && !p->preseeded) {
			return true;
		}
	}
	return false;
}

bool
ScriptParameterDialog::parameters_ok () const
{
	const std::string n = name ();
	if (n.empty ()) {
		return false;
	}
	if (std::find (_reserved.begin (), _reserved.end (), n) != _reserved.end ()) {
		return false;
	}
	for (auto const& p : _params) {
		if (!p->optional && p->value.empty ()) {
			return false;
		}
	}
	return true;
}

void
ScriptParameterDialog::update_sensitivity ()
{
	_add->set_sensitive (parameters_ok ());
}

void
ScriptParameterDialog::active_changed (size_t i, Gtk::CheckButton* c, Gtk::Entry* e)
{
	// The typed text stays in value when the box is cleared. Add needs no update, as parameters_ok
	// does not look at is_set.
	_params[i]->is_set = c->get_active ();
	e->set_sensitive (c->get_active ());
}

void
ScriptParameterDialog::value_changed (size_t i, Gtk::Entry* e)
{
	_params[i]->value = e->get_text ();
	update_sensitivity ();
}
