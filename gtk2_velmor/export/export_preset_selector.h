#pragma once

/* The export presets: choose one to load all of the dialog's settings, save
 * the settings into the chosen one, make a new one under a new name, remove
 * the chosen one (after asking). Save and Remove act on the preset the text
 * stands for: the one last chosen, saved or made, while the text still
 * names it; New takes a name no preset has. */

#include <functional>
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
	void create_new ();
	void remove_preset ();
	/* chooses a preset by name (as picking it in the list does) */
	bool select (std::string const& name);
	Gtk::Entry& entry () { return *_combo.get_entry (); }
	/* the list of presets (a read-only selector's owner may show it alone) */
	Gtk::ComboBoxEntryText& combo () { return _combo; }
	Gtk::Button& save_button () { return _save_button; }
	Gtk::Button& remove_button () { return _remove_button; }
	Gtk::Button& new_button () { return _new_button; }
	/* the preset Save and Remove act on (none while the text names no
	 * preset chosen, saved or made here) */
	VELMOR::ExportPresetPtr current () const { return _current; }

	sigc::signal<void> CriticalSelectionChanged;
	/* asks the question of a removal (a question box when unset) */
	std::function<bool (std::string const&)> QuestionRunner;

private:
	ManagerPtr _manager;
	Gtk::ComboBoxEntryText _combo;
	Gtk::Button _save_button;
	Gtk::Button _remove_button;
	Gtk::Button _new_button;
	VELMOR::ExportPresetPtr _current;
	VELMOR::ExportPresetPtr _previous;
	bool _ignore;

	void fill ();
	void chosen ();
	void update_buttons ();
};
