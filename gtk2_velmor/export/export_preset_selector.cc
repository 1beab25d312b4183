#include <gtkmm/cellrenderertext.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "velmor/export/export_preset.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "export/export_preset_selector.h"

using namespace VELMOR;

ExportPresetSelector::ExportPresetSelector (bool read_only)
	: Gtk::HBox (false, 0)
	, _read_only (read_only)
	, _entry_combo (nullptr)
	, _save_button (Gtk::Stock::SAVE)
	, _remove_button (Gtk::Stock::REMOVE)
	, _new_button (Gtk::Stock::NEW)
{
	/* the list keeps itself in name order, whatever order the manager has */
	_list = Gtk::ListStore::create (_cols);
	_list->set_sort_column (_cols.label, Gtk::SORT_ASCENDING);

	Gtk::Label* label = Gtk::manage (new Gtk::Label (_("Preset")));
	label->set_alignment (0.0, 0.5);
	pack_start (*label, false, false, 0);

	if (read_only) {
		/* choose only: a plain list, no text to type */
		_combo.reset (new Gtk::ComboBox (_list));
		Gtk::CellRendererText* cell = Gtk::manage (new Gtk::CellRendererText);
		cell->property_editable () = false;
		_combo->pack_start (*cell, true);
		_combo->add_attribute (cell->property_text (), _cols.label);
		pack_start (*_combo, true, true, 6);
		_select_connection = _combo->signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::selection_changed));
	} else {
		_entry_combo = new Gtk::ComboBoxEntry (_list, _cols.label);
		_combo.reset (_entry_combo);
		pack_start (*_combo, true, true, 6);
		pack_start (_save_button, false, false, 0);
		pack_start (_remove_button, false, false, 6);
		pack_start (_new_button, false, false, 0);
		_save_button.set_sensitive (false);
		_remove_button.set_sensitive (false);
		_new_button.set_sensitive (false);
		_select_connection = _combo->signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::update_selection));
		/* typing after the first letter leaves the combo without a row and
		 * so without a change of its own: the text's changes count too (a
		 * row chosen sets the text while it is active, and is taken once,
		 * by the combo's change) */
		_entry_connection = entry ().signal_changed ().connect ([this] () {
			if (!_combo->get_active ()) {
				update_selection ();
			}
		});
		_save_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::save_current));
		_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::remove_current));
		_new_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::create_new));
	}
	show_all_children ();
}

ExportPresetSelector::~ExportPresetSelector ()
{
	_select_connection.disconnect ();
	_entry_connection.disconnect ();
}

void
ExportPresetSelector::block (bool yn)
{
	_select_connection.block (yn);
	_entry_connection.block (yn);
}

std::string
ExportPresetSelector::text () const
{
	return _entry_combo ? std::string (_entry_combo->get_entry ()->get_text ()) : std::string ();
}

void
ExportPresetSelector::set_manager (ManagerPtr m)
{
	_manager = m;
	_current = m ? m->current_preset () : VELMOR::ExportPresetPtr ();
	sync_with_manager ();
}

void
ExportPresetSelector::sync_with_manager ()
{
	block (true);
	_list->clear ();
	if (_manager) {
		for (auto const& p : _manager->get_presets ()) {
			Gtk::TreeModel::iterator i = _list->append ();
			(*i)[_cols.preset] = p;
			(*i)[_cols.label] = p->name ();
		}
		if (_current) {
			for (auto const& row : _list->children ()) {
				if (ExportPresetPtr (row[_cols.preset]) == _current) {
					_combo->set_active (row);
					break;
				}
			}
		}
	}
	block (false);
}

std::vector<std::string>
ExportPresetSelector::listed () const
{
	std::vector<std::string> out;
	for (auto const& row : _list->children ()) {
		out.push_back (Glib::ustring (row[_cols.label]));
	}
	return out;
}

void
ExportPresetSelector::load (ExportPresetPtr p)
{
	if (_manager->load_preset (p)) {
		return;
	}
	/* over the list's window: the quick export shows the list without this row */
	Gtk::Window* top = dynamic_cast<Gtk::Window*> (_combo->get_toplevel ());
	VelmorMessageDialog m (top, _("The selected preset did not load successfully!\nPerhaps it references a format that has been removed?"), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, false);
	m.run ();
}

void
ExportPresetSelector::selection_changed ()
{
	Gtk::TreeModel::iterator i = _combo->get_active ();
	if (!i || !_manager) {
		return;
	}
	_current = (*i)[_cols.preset];
	load (_current);
	sync_with_manager ();
	/* what the preset did load, the owner takes over either way */
	CriticalSelectionChanged ();
}

void
ExportPresetSelector::update_selection ()
{
	const std::string t = text ();
	Gtk::TreeModel::iterator i = _combo->get_active ();
	if (i && _manager) {
		/* chosen from the list */
		_current = _previous = (*i)[_cols.preset];
		load (_current);
		sync_with_manager ();
		CriticalSelectionChanged ();
		/* the text again, the row no longer active: choosing it again is
		 * a choice again */
		block (true);
		entry ().set_text ("");
		entry ().set_text (t);
		block (false);
	} else {
		/* typed text stands for the preset last chosen, saved or made only
		 * while it still names it */
		_current = (_previous && _previous->name () == t) ? _previous : VELMOR::ExportPresetPtr ();
	}
	update_buttons ();
}

void
ExportPresetSelector::update_buttons ()
{
	const std::string t = text ();
	bool name_is_new = true;
	if (_manager) {
		for (auto const& p : _manager->get_presets ()) {
			if (p->name () == t) {
				name_is_new = false;
			}
		}
	}
	_save_button.set_sensitive ((bool) _current);
	_remove_button.set_sensitive ((bool) _current);
	_new_button.set_sensitive (!_current && !t.empty () && name_is_new && ExportPreset::valid_name (t));
}

bool
ExportPresetSelector::select (std::string const& name)
{
	for (auto const& row : _list->children ()) {
		if (Glib::ustring (row[_cols.label]) == name) {
			_combo->set_active (row);
			return true;
		}
	}
	return false;
}

bool
ExportPresetSelector::select (ExportPresetPtr p)
{
	for (auto const& row : _list->children ()) {
		if (ExportPresetPtr (row[_cols.preset]) == p) {
			_combo->set_active (row);
			return true;
		}
	}
	return false;
}

void
ExportPresetSelector::save_current ()
{
	if (!_manager || _read_only) {
		return;
	}
	_current = _previous = _manager->save_preset (text ());
	/* its row active, it is loaded as a choice from the list is, and the
	 * owner follows */
	sync_with_manager ();
	update_selection ();
}

void
ExportPresetSelector::create_new ()
{
	const std::string t = text ();
	if (!_manager || _read_only || !ExportPreset::valid_name (t)) {
		return;
	}
	_current = _previous = _manager->new_preset (t);
	sync_with_manager ();
	update_selection ();
}

void
ExportPresetSelector::remove_current ()
{
	if (!_manager || _read_only || !_current) {
		return;
	}
	const std::string q = _("Do you really want to remove this preset?");
	bool yes;
	if (QuestionRunner) {
		yes = QuestionRunner (q);
	} else {
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (_combo->get_toplevel ());
		VelmorMessageDialog d (top, q, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
		yes = d.run () == Gtk::RESPONSE_YES;
	}
	if (!yes) {
		return;
	}
	_manager->remove_preset ();
	_current = _previous = VELMOR::ExportPresetPtr ();
	entry ().set_text ("");
	sync_with_manager ();
	update_buttons ();
}
