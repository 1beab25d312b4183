#pragma once

/* The export presets: choose one to load all of the dialog's settings, save
 * the current ones under a name, remove one. */

#include <memory>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxentrytext.h>

#include "velmor/export/export_profile_manager.h"

class ExportPresetSelector : public Gtk::HBox
{
public:
	typedef std::shared_ptr<VELMOR::ExportProfileManager> ManagerPtr;

	/* read_only: choose only (no save, new or remove) */
	explicit ExportPresetSelector (bool read_only = false);

	void set_manager (ManagerPtr);
	void save_preset ();
	void remove_preset ();
	/* chooses a preset by name (as picking it in the list does) */
	bool select (std::string const& name);
	Gtk::Entry& entry () { return *_combo.get_entry (); }
	/* the list of presets (a read-only selector's owner may show it alone) */
	Gtk::ComboBoxEntryText& combo () { return _combo; }

	sigc::signal<void> CriticalSelectionChanged;

private:
	ManagerPtr _manager;
	Gtk::ComboBoxEntryText _combo;
	Gtk::Button _save_button;
	Gtk::Button _remove_button;
	Gtk::Button _new_button;
	bool _ignore;

	void fill ();
	void chosen ();
	void update_buttons ();
};
