#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "velmor/export/export_preset.h"

#include "config/i18n.h"
#include "config/velmor_message_dialog.h"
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
	_new_button.signal_clicked ().connect ([this] () {
		if (_manager && ExportPreset::valid_name (entry ().get_text ())) {
			_manager->new_preset (entry ().get_text ());
			fill ();
		}
	});
	entry ().signal_changed ().connect (sigc::mem_fun (*this, &ExportPresetSelector::update_buttons));
}

void
ExportPresetSelector::set_manager (ManagerPtr m)
{
	_manager = m;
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
	_save_button.set_sensitive (ExportPreset::valid_name (t));
	_new_button.set_sensitive (ExportPreset::valid_name (t));
	_remove_button.set_sensitive ((bool) _manager && (bool) _manager->current_preset ());
}

void
ExportPresetSelector::chosen ()
{
	if (_ignore || !_manager) {
		return;
	}
	const std::string t = entry ().get_text ();
	for (auto const& p : _manager->get_presets ()) {
		if (p->name () == t) {
			if (!_manager->load_preset (p)) {
				VelmorMessageDialog m (_("The selected preset did not load successfully!\nPerhaps it references a format that has been removed?"), false, Gtk::MESSAGE_WARNING, Gtk::BUTTONS_OK, true);
				m.run ();
			}
			/* what the preset did load, the owner takes over either way */
			CriticalSelectionChanged ();
			break;
		}
	}
	update_buttons ();
}

bool
ExportPresetSelector::select (std::string const& name)
{
	for (auto const& p : _manager->get_presets ()) {
		if (p->name () == name) {
			entry ().set_text (name);
			return true;
		}
	}
	return false;
}

void
ExportPresetSelector::save_preset ()
{
	if (!_manager || !ExportPreset::valid_name (entry ().get_text ())) {
		return;
	}
	_manager->save_preset (entry ().get_text ());
	fill ();
}

void
ExportPresetSelector::remove_preset ()
{
	if (!_manager || !_manager->current_preset ()) {
		return;
	}
	_manager->remove_preset ();
	entry ().set_text ("");
	fill ();
}
