#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "velmor/export/export_preset.h"

#include "text/i18n.h"
#include "windows/velmor_message_dialog.h"
#include "export/export_preset_selector.h"

using namespace VELMOR;

ExportPresetSelector::ExportPresetSelector (bool read_only)
	: Gtk::HBox (false, 6)
	, _save_button (Gtk::Stock::SAVE)
	, _remove_button (Gtk::Stock::DELETE)
	, _new_button (Gtk::Stock::NEW)
	, _ignore (false)
{
	pack_start (*Gtk::manage (new Gtk::Label (_("Preset"))), false, false);
	pack_start (_combo, true, true);
	if (!read_only) {
		pack_start (_save_button, false, false);
		pack_start (_remove_button, false, false);
		pack_start (_new_button, false, false);
	} else {
		entry ().set_editable (false);
	}
	_combo.signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::chosen));
	_save_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::save_preset));
	_remove_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::remove_preset));
	_new_button.signal_clicked ().connect (sigc::mem_fun (*this, &ExportPresetSelector::create_new));
	entry ().signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::update_buttons));
	update_buttons ();
}

void
ExportPresetSelector::set_manager (ManagerPtr m)
{
	_manager = m;
	_current = _previous = m ? m->current_preset () : VELMOR::ExportPresetPtr ();
	fill ();
}

void
ExportPresetSelector::fill ()
{
	_ignore = true;
	_combo.clear_items ();
	for (auto const& p : _manager->get_presets ()) {
		_combo.append_text (p->name ());
	}
	if (ExportPresetPtr cur = _manager->current_preset ()) {
		entry ().set_text (cur->name ());
	}
	_ignore = false;
	update_buttons ();
}

void
ExportPresetSelector::update_buttons ()
{
	const std::string t = entry ().get_text ();
	bool name_is_new = true;
	if (_manager) {
		for (auto const& p : _manager->get_presets ()) {
			if (p->name () == t) {
				name_is_new = false;
			}
		}
	}
	/* typed text stands for the preset last chosen, saved or made only
	 * while it still names it */
	if (!_ignore) {
		_current = (_previous && _previous->name () == t) ? _previous : VELMOR::ExportPresetPtr ();
	}
	_save_button.set_sensitive ((bool) _manager && (bool) _current);
	_remove_button.set_sensitive ((bool) _manager && (bool) _current);
	_new_button.set_sensitive ((bool) _manager && !_current && !t.empty () && name_is_new && ExportPreset::valid_name (t));
}

void
ExportPresetSelector::chosen ()
{
	if (_ignore || !_manager) {
		return;
	}
	/* typing in the entry chooses nothing: only a row of the list loads */
	const int row = _combo.get_active_row_number ();
	int n = 0;
	for (auto const& p : _manager->get_presets ()) {
		if (n++ == row) {
			_current = _previous = p;
			if (!_manager->load_preset (p)) {
				VelmorMessageDialog m (_("The selected preset did not load successfully!\nPerhaps it references a format that has been removed?"), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
				m.run ();
			}
			/* the list again, the text standing for the preset: the row is
			 * no longer active, so choosing it again is a choice again */
			fill ();
			/* what the preset did load, the owner takes over either way */
			CriticalSelectionChanged ();
			return;
		}
	}
	update_buttons ();
}

bool
ExportPresetSelector::select (std::string const& name)
{
	int n = 0;
	for (auto const& p : _manager->get_presets ()) {
		if (p->name () == name) {
			_combo.set_active (n);
			return true;
		}
		++n;
	}
	return false;
}

void
ExportPresetSelector::save_preset ()
{
	if (!_manager || !_current) {
		return;
	}
	_current = _previous = _manager->save_preset (entry ().get_text ());
	fill ();
}

void
ExportPresetSelector::create_new ()
{
	const std::string t = entry ().get_text ();
	if (!_manager || _current || !ExportPreset::valid_name (t)) {
		return;
	}
	_current = _previous = _manager->new_preset (t);
	fill ();
}

void
ExportPresetSelector::remove_preset ()
{
	if (!_manager || !_current) {
		return;
	}
	const std::string q = _("Do you really want to remove this preset?");
	bool yes;
	if (QuestionRunner) {
		yes = QuestionRunner (q);
	} else {
		Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ());
		VelmorMessageDialog d (top, q, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, false);
		yes = d.run () == Gtk::RESPONSE_YES;
	}
	if (!yes) {
		return;
	}
	_manager->remove_preset ();
	_current = _previous = VELMOR::ExportPresetPtr ();
	_ignore = true;
	entry ().set_text ("");
	_ignore = false;
	fill ();
}
